// Shift-JIS (code page 932) helpers. All engine text is CP932; the outside world (file names on
// disk, logs, SDL text input) is UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// True when `byte` starts a two-byte character in code page 932 (0x81-0x9F, 0xE0-0xFC).
inline bool isLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// True when `byte` can be the second byte of a two-byte character (0x40-0x7E, 0x80-0xFC); it
// may be 0x5C, the byte of "", which is then no separator.
inline bool isTrailByte(uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

// Converts CP932 text to UTF-8. Bytes that do not decode become U+FFFD; never fails.
std::string sjisToUtf8(std::string_view sjis);

// Converts UTF-8 text to CP932. Characters CP932 lacks become "?"; never fails. With `firstBad`,
// it is set to the input offset of the first such character (npos when there is none).
std::string utf8ToSjis(std::string_view utf8, size_t* firstBad = nullptr);

// Text written in UTF-8 where Shift-JIS is expected: when `text` holds bytes beyond ASCII and is
// valid UTF-8 throughout (Japanese in Shift-JIS next to never is, its trail bytes break the
// sequences), the offset of its first byte beyond ASCII; npos otherwise.
size_t firstUtf8Character(std::string_view text);

// Upper-cases single-byte ASCII letters and leaves two-byte characters whole.
std::string upperSjis(std::string_view sjis);

}  // namespace platform
