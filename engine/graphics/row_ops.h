// Row operations of the transitions. The fades from white and black: every byte of a destination row moves `step`
// toward the scene's byte. They return a value that is 0 only when every byte of the row now
// equals the scene's (vector routines when the processor has them, same bytes as the plain rule).
#pragma once
#include <cstdint>

// dst = max(dst − step, src), never below 0.
uint32_t fadeRowDown(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t step);
// dst = min(dst + step, src).
uint32_t fadeRowUp(uint8_t* dst, const uint8_t* src, int32_t bytes, uint32_t step);

// dst[i] = src[i] where mask[i] is 0xFF; mask bytes are 0 or 0xFF.
void copyRowMasked(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t bytes);

// dst = (src * a + under * (256 - a)) >> 8: the row blend from a third row, in one pass (a is
// masked to its low byte as in the row blends).
void blendRowOver(uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t bytes, uint32_t a);

// The alpha blit's rule over `pixels` pixels of a row where on[j] is 0xFF (on[j] is 0 or 0xFF):
// dst = (src × m + dst × (256 − m)) >> 8 with m = alpha[j]; m = 0 leaves dst as it is.
void alphaRowMasked(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, const uint8_t* on, int32_t pixels);
