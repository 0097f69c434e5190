// The scenario buffers' tags: MAKEBUF, ERASEBUF, BGLOAD and BGCOPY, and copyBuffer, the copy
// between buffers, the back layer and the screen. Game thread.
#pragma once
#include <cstdint>

#include "engine/graphics/picture.h"

class Engine;

int32_t makeBufTag(Engine& engine, char* tagText);
int32_t eraseBufTag(Engine& engine, char* tagText);
int32_t bgLoadTag(Engine& engine, char* tagText);
int32_t bgCopyTag(Engine& engine, char* tagText);

// Blits from source s (1 to 32 a buffer, 0 BackLayer) to destination d (1 to 32 a buffer, 0
// ScreenPicture, negative BackLayer and then ScreenPicture), each blit with its destination as
// underlay; between two buffers with alpha planes the destination's alpha accumulates the
// source's. Marks the destination rectangle. Any other pair does nothing.
void copyBuffer(int32_t d, const BlitRect& dRect, int32_t s, const BlitRect& sRect, uint32_t mode);

// Exchanges the images of two pictures. Pictures of the same size swap their pixels and keep
// their alpha planes; otherwise each takes the other's size, pixels and alpha plane.
void exchangeImages(Picture& a, Picture& b);
