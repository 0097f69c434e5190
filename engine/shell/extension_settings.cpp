#include "engine/shell/extension_settings.h"

#include <cstring>
#include <string>

#include "engine/script/reader.h"

namespace {

std::string readString(const char* value) {
  char out[256] = {};
  readValue(value, out);
  return out;
}

// Keys that finish a line: the first of them that the line contains is the only one applied.
bool applyFinishingKey(const std::string& line, ExtensionSettings& out) {
  const char* l = line.c_str();
  if (const char* v = findKey(l, "KEY=")) {
    if (out.registryKey.empty()) out.registryKey = "Software" + readString(v);
    return true;
  }
  if (const char* v = findKey(l, "TITLE=")) {
    out.title = readString(v);
    return true;
  }
  if (const char* v = findKey(l, "RESOURCE=")) {
    out.resource = readString(v);
    return true;
  }
  return false;
}

bool applyLaterFinishingKey(const std::string& line, ExtensionSettings& out) {
  const char* l = line.c_str();
  if (const char* v = findKey(l, "SCREENSIZE=")) {
    // Two integers separated by a comma; without the comma nothing is stored.
    if (const char* comma = std::strchr(v, ',')) {
      out.screenWidth = readValue(v, nullptr);
      out.screenHeight = readValue(comma + 1, nullptr);
      out.screenSizeGiven = true;
    }
    return true;
  }
  if (const char* v = findKey(l, "CDNAME=")) {
    if (out.cdName.empty()) out.cdName = readString(v);
    return true;
  }
  if (findKey(l, "SPECIALBUILD=")) return true;
  if (const char* v = findKey(l, "MSGWND=")) {
    out.messageWindowKind = readValue(v, nullptr);
    return true;
  }
  if (const char* v = findKey(l, "FULLSCREENMODE=")) {
    out.fullScreenMode = readValue(v, nullptr) == 1 ? 1 : 0;
    return true;
  }
  return false;
}

void applyLine(const std::string& line, ExtensionSettings& out) {
  if (applyFinishingKey(line, out)) return;
  const char* l = line.c_str();
  if (const char* v = findKey(l, "HELP=")) out.help = readString(v);
  if (const char* v = findKey(l, "ICON=")) out.icon = readString(v);
  if (applyLaterFinishingKey(line, out)) return;
  if (const char* v = findKey(l, "NOLINEHEAD=")) out.noLineHead = readString(v);
  if (const char* v = findKey(l, "NOLINEFUTA=")) out.noLineFuta = readString(v);
  if (const char* v = findKey(l, "TALKSTARTCHAR=")) out.talkStartChar = readString(v);
  if (const char* v = findKey(l, "CANRUNFROMCD=")) out.canRunFromCd = readValue(v, nullptr) & 0xFFFF;
}

}  // namespace

void parseExtensionSettings(const char* text, ExtensionSettings& out) {
  const char* p = text;
  for (;;) {
    // Lines end with CR LF; a bare LF is taken too, for files written on this platform.
    const char* end = std::strchr(p, '\n');
    if (!end) break;  // a last line without a line end is not read
    size_t length = static_cast<size_t>(end - p);
    if (length > 0 && p[length - 1] == '\r') --length;
    if (length == 0 || length >= 256) break;
    applyLine(std::string(p, length), out);
    p = end + 1;
  }
}
