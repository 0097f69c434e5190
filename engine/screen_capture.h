// The screen capture: the composed frame written as a 24-bit Windows bitmap, the file the
// "save the screen" menu command makes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

class Engine;
class Picture;

// The bitmap file of `picture`: the 14-byte file header, the 40-byte information header, then
// the rows from the bottom one up, each padded to a multiple of 4 bytes as the picture stores it.
std::vector<uint8_t> encodeBitmapFile(const Picture& picture);

// Writes the displayed frame to `path` (the player's chosen file). 1 on success; 0 after the
// disk-write message, with no file left behind. The caller has stopped the game thread and asks
// for the redraw.
int captureScreen(Engine& engine, const std::filesystem::path& path);
