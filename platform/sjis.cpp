#include "platform/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// iconv descriptors are not thread-safe; one converter per direction, guarded.
struct Converter {
  iconv_t cd;
  std::mutex lock;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  // Closed when the program ends or when a library holding this copy (the extension module) is
  // unloaded, which would otherwise leave the descriptor behind.
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    cd = reinterpret_cast<iconv_t>(-1);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
};

// Bytes of the UTF-8 sequence at `p` that a bad conversion skips: a whole well-formed sequence
// (a character CP932 lacks), else only the lead byte and the continuation bytes behind it.
size_t utf8SequenceLength(const char* p, size_t left) {
  auto c = static_cast<uint8_t>(p[0]);
  size_t want = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (c >= 0xF8) want = 1;
  size_t k = 1;
  while (k < want && k < left && (static_cast<uint8_t>(p[k]) & 0xC0) == 0x80) ++k;
  return k;
}

std::string convert(Converter& conv, std::string_view in, const char* badOutput, size_t badInputStep,
                    size_t* firstBad = nullptr) {
  std::string out;
  if (conv.cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::lock_guard guard(conv.lock);
  iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[1024];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(conv.cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or truncated input: emit a replacement and skip the offending bytes.
      if (firstBad && *firstBad == std::string_view::npos) *firstBad = static_cast<size_t>(src - in.data());
      out += badOutput;
      size_t step = badInputStep;
      if (badInputStep == 0) {
        step = utf8SequenceLength(src, srcLeft);
      } else if (isLeadByte(static_cast<uint8_t>(*src)) && srcLeft >= 2 && isTrailByte(static_cast<uint8_t>(src[1]))) {
        step = 2;  // a lead byte with a byte that cannot follow it leaves that byte to decode alone
      }
      if (step > srcLeft) step = srcLeft;
      src += step;
      srcLeft -= step;
      iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  iconv(conv.cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, static_cast<size_t>(dst - buffer));
  return out;
}

}  // namespace

std::string sjisToUtf8(std::string_view sjis) {
  static Converter conv("UTF-8", "CP932");
  return convert(conv, sjis, "\xEF\xBF\xBD", 1);
}

std::string utf8ToSjis(std::string_view utf8, size_t* firstBad) {
  static Converter conv("CP932", "UTF-8");
  if (firstBad) *firstBad = std::string_view::npos;
  return convert(conv, utf8, "?", 0, firstBad);
}

std::string upperSjis(std::string_view sjis) {
  std::string out(sjis);
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<uint8_t>(out[i]);
    if (isLeadByte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

size_t firstUtf8Character(std::string_view text) {
  size_t first = std::string_view::npos;
  for (size_t at = 0; at < text.size();) {
    auto byte = static_cast<uint8_t>(text[at]);
    size_t extra = byte < 0x80 ? 0 : (byte & 0xE0) == 0xC0 ? 1 : (byte & 0xF0) == 0xE0 ? 2 : (byte & 0xF8) == 0xF0 ? 3 : 9;
    if (extra == 9 || at + extra >= text.size() + (extra == 0 ? 1 : 0)) return std::string_view::npos;
    for (size_t i = 1; i <= extra; ++i)
      if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80) return std::string_view::npos;
    if (extra > 0 && first == std::string_view::npos) first = at;
    at += extra + 1;
  }
  return first;
}

}  // namespace platform
