// The screen capture: the frame the player sees, written as a 24-bit bitmap file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {
class MainWindow;
}

// A 24-bit bottom-up bitmap file of packed blue, green, red rows (width × 3 bytes each).
std::vector<uint8_t> encodeBitmap(const uint8_t* bgr, int width, int height);
// Writes the window's last presented frame to `path`; false when there is none or it cannot be
// written (the file then stays as it was).
bool captureScreen(platform::MainWindow& window, const std::filesystem::path& path);
