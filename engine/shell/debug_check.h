// The debug check value: the number that the initialisation file's `Debug` key must hold to turn
// on debug mode for one game. It is derived from the extension settings file as stored and from
// the package setting, so that a value made for one game, or for its folder build, does nothing
// for another: the CRC-32 (zlib's) of the file's bytes up to its first NUL, continued over one
// byte, '1' in package mode and '0' in folder mode.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t debugCheckValue(const char* settingsText, size_t size, bool packageMode);
