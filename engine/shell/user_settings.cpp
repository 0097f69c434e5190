/*
 * Carries the player's settings between the struct and the platform's settings store. Loading
 * starts from the defaults, lets each stored value that is present and passes its check override
 * one, and then replaces the whole struct. Saving writes the values back under the same names, so
 * a name or format changed on one side must change on the other. With an empty key, loading gives
 * the defaults and saving does nothing.
 */
#include "engine/shell/user_settings.h"

#include "engine/core/report.h"
#include "engine/engine.h"
#include "engine/storage/system_values.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"

void UserSettings::load(const std::string& registryKey, uint32_t fullScreenDefault) {
  // Filled apart from `*this`, so values from an earlier load cannot linger where the store has
  // none.
  UserSettings s;
  s.fullScreen = fullScreenDefault;
  s.msgFont = platform::utf8ToSjis("ＭＳ ゴシック");
  if (!registryKey.empty()) {
    platform::SettingsStore store(registryKey);
    // Leaves the default in place when the store has no such number.
    auto number = [&](const char* name, uint32_t& value) {
      if (auto v = store.getNumber(name)) value = *v;
    };
    number("CDPlay", s.cdPlay);
    number("FullScreen", s.fullScreen);
    // An empty name, or one of 256 bytes or more, keeps the default face.
    if (auto v = store.getString("MsgFont"); v && !v->empty() && v->size() < 256) s.msgFont = *v;
    number("MsgWidth", s.msgWidth);
    number("MsgSpeed", s.msgSpeed);
    if (auto v = store.getBinary("WndType"); v && v->size() == 1) s.wndType = (*v)[0];
    number("MsgSkip", s.msgSkip);
    number("BGMVol", s.bgmVol);
    number("EffectVol", s.effectVol);
    number("TalkVol", s.talkVol);
    if (auto v = store.getBinary("ChgMode"); v && v->size() == 1) s.chgMode = (*v)[0];
    // The bytes 0x70, 0x50, 0xA0, 0 give 0xA07050; the fourth is not used. Any other length keeps
    // the default and leaves `msgBkColorGiven` false.
    if (auto v = store.getBinary("MsgBkColor"); v && v->size() == 4) {
      // Stored as the colour's four bytes, lowest first: blue, green, red, 0.
      s.msgBkColor = (*v)[0] | ((*v)[1] << 8) | ((*v)[2] << 16);
      s.msgBkColorGiven = true;
    }
    number("MsgTrans", s.msgTrans);
    if (auto v = store.getString("Scaling"); v && (*v == "sharp" || *v == "whole" || *v == "smooth")) s.scaling = *v;
    // Read through unsigned locals because `number` takes a `uint32_t`: a stored 0xFFFFFFF6
    // becomes -10.
    uint32_t x = 0, y = 0;
    number("WindowX", x);
    number("WindowY", y);
    s.windowX = static_cast<int32_t>(x);  // stored as its 32 bits: a place left of or above the desktop's origin
    s.windowY = static_cast<int32_t>(y);
    number("WindowWidth", s.windowWidth);
    number("WindowHeight", s.windowHeight);
    number("SafeFlashes", s.safeFlashes);
    number("ReadAloud", s.readAloud);
    number("ReadableWindow", s.readableWindow);
    // A stored 9 becomes 4; 0 stays off.
    if (s.readableWindow > kMostReadableFactor) s.readableWindow = kMostReadableFactor;
    s.safeFlashes = s.safeFlashes != 0 ? 1 : 0;
    s.readAloud = s.readAloud != 0 ? 1 : 0;
    if (auto v = store.getString("TextSocket")) s.textSocket = *v;
    if (auto v = store.getString("TextLog")) s.textLog = *v;
    // Width and height stand or fall together: 1280 by 0 becomes 0 by 0, which means no size is
    // known yet.
    if (s.windowWidth > 16384 || s.windowHeight > 16384 || s.windowWidth == 0 || s.windowHeight == 0)
      s.windowWidth = s.windowHeight = 0;
  }
  *this = s;
}

bool UserSettings::save(const std::string& registryKey, const std::filesystem::path& installFolder) const {
  // This false comes without a trace line or message, unlike the one after a failed write.
  if (registryKey.empty()) return false;
  const UserSettings& s = *this;
  platform::SettingsStore store(registryKey);
  store.setNumber("CDPlay", s.cdPlay);
  store.setNumber("FullScreen", s.fullScreen);
  store.setString("MsgFont", s.msgFont);
  store.setNumber("MsgWidth", s.msgWidth);
  store.setNumber("MsgSpeed", s.msgSpeed);
  // A single byte, as `load` ignores the value at any other length.
  store.setBinary("WndType", {s.wndType});
  store.setNumber("MsgSkip", s.msgSkip);
  store.setNumber("BGMVol", s.bgmVol);
  store.setNumber("EffectVol", s.effectVol);
  store.setNumber("TalkVol", s.talkVol);
  store.setBinary("ChgMode", {s.chgMode});
  // Written only when a colour was given, so the built-in default does not turn into a stored
  // choice.
  if (s.msgBkColorGiven)
    store.setBinary("MsgBkColor", {static_cast<uint8_t>(s.msgBkColor), static_cast<uint8_t>(s.msgBkColor >> 8),
                                   static_cast<uint8_t>(s.msgBkColor >> 16), 0});
  store.setNumber("MsgTrans", s.msgTrans);
  store.setString("Scaling", s.scaling);
  // Without a size the place is not written either, as it means nothing alone.
  if (s.windowWidth > 0 && s.windowHeight > 0) {
    store.setNumber("WindowX", static_cast<uint32_t>(s.windowX));
    store.setNumber("WindowY", static_cast<uint32_t>(s.windowY));
    store.setNumber("WindowWidth", s.windowWidth);
    store.setNumber("WindowHeight", s.windowHeight);
  }
  store.setNumber("SafeFlashes", s.safeFlashes);
  store.setNumber("ReadAloud", s.readAloud);
  store.setNumber("ReadableWindow", s.readableWindow);
  store.setString("TextSocket", s.textSocket);
  store.setString("TextLog", s.textLog);
  // Written for others to read: `load` does not take it back.
  store.setString("InstallFolder", platform::utf8ToSjis(installFolder.string()));
  if (store.save()) return true;
  // A full or read-only disk is told like the other failed writes.
  trace(TraceLevel::Error, "the user settings could not be written to %s", store.filePath().string().c_str());
  // The player sees a message only when the game does not run from a CD; the trace line above is
  // written in both cases.
  if (!engine().systemValues.runFromCd) reportError(errorCode::DiskWriteFailed, kDiskWriteFailedText);
  return false;
}
