/*
 * Computes the debug check value as a CRC-32 over the settings text and then one mode byte; a null
 * text counts as empty, so the sum then covers the mode byte alone.
 */
#include "engine/shell/debug_check.h"

#include <zlib.h>

#include <cstring>

uint32_t debugCheckValue(const char* settingsText, size_t size, bool packageMode) {
  const void* nul = settingsText ? std::memchr(settingsText, 0, size) : nullptr;
  size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - settingsText) : (settingsText ? size : 0);
  uLong crc = crc32(0L, Z_NULL, 0);
  if (length > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(settingsText), static_cast<uInt>(length));
  const Bytef mode = packageMode ? '1' : '0';
  crc = crc32(crc, &mode, 1);
  return static_cast<uint32_t>(crc);
}
