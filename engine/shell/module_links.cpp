// The operations the engine hands the extension module, each with the plain signature the module
// calls it through, and the exchange that hands them over.
#include "engine/shell/module_links.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/sound_manager.h"
#include "engine/engine.h"
#include "engine/saved_games.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"
#include "engine/script/waits.h"
#include "engine/shell/module_loader.h"
#include "engine/shell/player_actions.h"
#include "engine/shell/window_procedure.h"
#include "platform/hardware.h"
#include "platform/sjis.h"

namespace {

constexpr intptr_t kYes = 6, kNo = 7;

// Levels map in three bands: 0 and below is Info, 1 is Warning, and 2 or more is Error, so level 5
// still logs as an error. The arguments are variadic and nothing here checks them against the
// format, so the module's format must match what it passes.
void linkTrace(int32_t level, const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  traceV(level <= 0 ? TraceLevel::Info : level == 1 ? TraceLevel::Warning : TraceLevel::Error, format, args);
  va_end(args);
}

// Only slots 1 to 99 are accepted, and anything else returns 0 before a save starts. The test has
// to come before the cast to 16 bits: 65537 would otherwise turn into slot 1.
int32_t linkSaveGame(int32_t slot) {
  if (slot < 1 || slot > 99) return 0;
  // Starts false, so the user settings are written only when `saveGame` reports that it wrote the
  // system values.
  bool systemValuesWritten = false;
  int32_t saved = saveGame(engine(), static_cast<uint16_t>(slot), &systemValuesWritten);
  // A save also writes the user settings back, as the menu's save does.
  if (systemValuesWritten) engine().userSettings.save(engine().extension.registryKey, engine().config.installFolder);
  return saved;
}

// These setters keep only the low 16 bits of the module's number, so 65536 arrives as 0. No range
// is checked here.
void linkSetCommandCode(int32_t c) { setCommandCode(static_cast<uint16_t>(c)); }
void linkSetMode(int32_t m) { setMode(static_cast<uint16_t>(m)); }
void linkSetState(int32_t c, int32_t m) { setState(static_cast<uint16_t>(c), static_cast<uint16_t>(m)); }
int32_t linkGetCommandCode() { return getCommandCode(); }
int32_t linkGetMode() { return getMode(); }
// The argument is part of the signature the module calls with and is ignored.
int32_t linkClearInput(int32_t) { return engine().input.clear(); }

// The record is reset and then filled from one snapshot, so the two unused fields read as zero.
// The idle wait at the end comes after the copy: an action that arrives during it shows up in the
// next call, not in this record. Pointer coordinates alone do not count as an action.
void linkReadInput(ModuleInputRecord* out) {
  if (out == nullptr) return;
  InputSnapshot input;
  engine().input.read(input);
  *out = ModuleInputRecord{};
  out->x = input.x;
  out->y = input.y;
  out->down = input.down;
  out->up = input.up;
  out->left = input.left;
  out->right = input.right;
  out->historyForward = input.historyForward;
  out->historyBack = input.historyBack;
  out->click = input.click;
  out->cancel = input.cancel;
  out->advance = input.advance;
  out->backspace = input.backspace;
  out->typedChar = input.typedChar;
  // A screen that found nothing to do waits for the player here, as the script's waits do, so
  // that the automation's next action comes now.
  if (!input.click && !input.cancel && !input.advance && !input.up && !input.down && !input.left && !input.right &&
      !input.backspace && !input.typedChar)
    engine().input.waitForPlayer(10);
}

void linkMarkDirty(const ModuleRect* rect) {
  // Null is a real argument here and is passed on to `markDirty`, unlike in the links that return
  // at once on null.
  if (rect == nullptr) return markDirty(nullptr);
  CornerRect r{rect->left, rect->top, rect->right, rect->bottom};
  markDirty(&r);
}

// The whole file and a NUL in a block the module frees with free(); null when not found.
uint8_t* linkReadResource(const char* name, int32_t kind, int32_t record, uint32_t* size) {
  if (name == nullptr) return nullptr;
  auto block = readResourceBlock(name, static_cast<ResourceKind>(kind), record != 0);
  // The size is reported in 32 bits and one byte is added for the NUL, so the largest block
  // accepted is 4294967294 bytes.
  if (!block || block->size > UINT32_MAX - 1) return nullptr;
  // Must be `malloc`, because the module releases the copy with `free`. The engine's own block
  // ends with this call.
  auto* copy = static_cast<uint8_t*>(std::malloc(block->size + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, block->data(), block->size);
  copy[block->size] = 0;
  // The size leaves out the NUL: a 100-byte file gives a 101-byte allocation and reports 100. The
  // pointer may be null, and on failure the module's variable is left as it was.
  if (size != nullptr) *size = static_cast<uint32_t>(block->size);
  return copy;
}

const char* linkFindKey(const char* text, const char* key) {
  return text != nullptr && key != nullptr ? findKey(text, key) : nullptr;
}
int32_t linkReadValue(const char* p, char* out) { return p != nullptr ? readValue(p, out) : 0; }
// A null value does not clear the variable; the call then does nothing.
void linkSetString(const char* name, const char* value) {
  if (name != nullptr && value != nullptr) setStringVariable(name, value);
}
void linkSetNumber(const char* name, int32_t value) {
  if (name != nullptr) setNumericVariable(name, value);
}
// With a null name the result is 0 and the output buffer is not touched.
int32_t linkGetVariable(const char* name, char* out) { return name != nullptr ? getVariable(name, out) : 0; }
void linkRequestRedraw(int32_t flag) { requestRedraw(flag); }
// Reading does not clear the request, so the module can ask repeatedly.
int32_t linkRedrawRequested() { return engine().state.redrawRequest.load(); }

// A label with a one-pixel black shadow below and to the right, in the font of link 35.
void linkShadowText(const ModuleTextRecord* record, uint32_t colour) {
  if (record == nullptr || record->surface == nullptr || record->surface->picture == nullptr || !record->text) return;
  // Empty until the module has called `linkGiveWindowFont`; before that, labels are skipped
  // without a message.
  const FontHandle& font = engine().module.labelFont;
  Picture& picture = *record->surface->picture;
  if (!font || picture.pixels() == nullptr) return;
  const std::string_view text(record->text);
  // The shadow goes first, so that the coloured text covers it where the two overlap.
  font->draw(picture.pixels(), picture.stride(), picture.width(), picture.height(), record->x + 1, record->y + 1,
             text, 0x000000);
  int advance = font->draw(picture.pixels(), picture.stride(), picture.width(), picture.height(), record->x,
                           record->y, text, colour);
  // The extra pixel on the right and at the bottom takes in the shadow. A label at (100, 50) with
  // an advance of 80 and a font height of 26 marks (100, 50) to (181, 77).
  ModuleRect dirty{record->x, record->y, record->x + advance + 1, record->y + font->pixelHeight() + 1};
  linkMarkDirty(&dirty);
}

// The settings the settings screen changes apply at once and go back to the user settings.
void linkSetMessageSpeed(int32_t speed) {
  engine().messageSettings.msgSpeed = speed;
  // Changes only the settings in memory; a write to storage happens in `linkSaveGame`.
  engine().userSettings.msgSpeed = static_cast<uint32_t>(speed);
}
int32_t linkGetMessageSpeed() { return engine().messageSettings.msgSpeed.load(); }
void linkSetTransitionSetting(int32_t setting) {
  engine().transitions.settings.user = setting;
  // The kept setting is a single byte, so values from 0 to 255 are the ones that survive whole.
  engine().userSettings.chgMode = static_cast<uint8_t>(setting);
}
int32_t linkGetTransitionSetting() { return engine().transitions.settings.user; }
// The volume links pass the number on unscaled and unchecked, so the module has to work in the
// sound functions' own units.
void linkSetMusicVolume(int32_t v) { setMusicVolume(v); }
int32_t linkGetMusicVolume() { return getMusicVolume(); }
void linkSetEffectVolume(int32_t v) { setEffectVolume(v); }
int32_t linkGetEffectVolume() { return getEffectVolume(); }
void linkSetVoiceVolume(int32_t v) { setVoiceVolume(v); }
int32_t linkGetVoiceVolume() { return getVoiceVolume(); }
void linkSetMessageSkip(int32_t on) {
  engine().waits.msgSkip = on;
  engine().userSettings.msgSkip = static_cast<uint32_t>(on);
}
int32_t linkGetMessageSkip() { return engine().waits.msgSkip.load(); }

// A null face becomes an empty one, and a face too long for the array is cut with its terminator
// kept.
FontRecord fontRecordOf(const char* face, int32_t height, int32_t weight) {
  FontRecord record;
  std::snprintf(record.face.data(), record.face.size(), "%s", face != nullptr ? face : "");
  record.height = height;
  record.weight = weight;
  return record;
}

void linkSetMessageFont(const char* face, int32_t height, int32_t weight) {
  engine().state.messageFont = fontRecordOf(face, height, weight);
  // Taken from the record rather than from `face`, so the stored name is the same, possibly cut,
  // name that is in use.
  engine().userSettings.msgFont = engine().state.messageFont.face.data();
  // `msgWidth` receives the weight. The height goes into the live record alone.
  engine().userSettings.msgWidth = static_cast<uint32_t>(weight);
}

// The face goes into a buffer of at least 256 bytes.
void linkGetMessageFont(char* face, int32_t* height, int32_t* weight) {
  const FontRecord& font = engine().state.messageFont;
  // The bound is the size of the engine's array, not of the module's buffer, which must therefore
  // be at least as large. Each of the three outputs may be null when the module does not want it.
  if (face != nullptr) std::snprintf(face, font.face.size(), "%s", font.face.data());
  if (height != nullptr) *height = font.height;
  if (weight != nullptr) *weight = font.weight;
}

void linkGiveWindowFont(const char* face, int32_t height, int32_t weight) {
  FontRecord record = fontRecordOf(face, height, weight);
  // The message window gets the height and weight exactly as given. The defaults below apply to
  // the label font alone: height 0 with weight 700 reaches the window as 0 and 700, but makes a
  // label font of 26 and 700.
  if (engine().messageWindow) engine().messageWindow->setFontRecord(record);
  FontSpec spec;
  std::snprintf(spec.face, sizeof spec.face, "%s", record.face.data());
  spec.height = height > 0 ? height : 26;
  spec.weight = weight > 0 ? weight : 400;
  // Replaces the font that `linkShadowText` draws with from now on.
  engine().module.labelFont = makeFont(spec);
}

// Headless, the answer is the next `button` action of the automation ("Yes" or "はい" answer
// yes); without one, no, so that a run never overwrites or loads by itself.
int32_t linkAskYesNo(const char* caption, const char* text) {
  // The module's text is CP932, while the dialog and the log line below are put together in UTF-8.
  // Null counts as empty text.
  const std::string captionUtf8 = platform::sjisToUtf8(caption != nullptr ? caption : "");
  const std::string textUtf8 = platform::sjisToUtf8(text != nullptr ? text : "");
  if (engine().config.headless) {
    PlayerActionRunner* runner = engine().run.runner.load();
    // Without a runner the label stays empty, which is logged as "No" and answers no.
    std::string label = runner != nullptr ? runner->pressButton() : "";
    trace(TraceLevel::Info, "%s", platform::utf8ToSjis(captionUtf8 + ": " + textUtf8 + " -> " +
                                                       (label.empty() ? "No" : label))
                                      .c_str());
    // The match is exact: a label such as "YES" answers no.
    return label == "Yes" || label == "yes" || label == "はい" ? kYes : kNo;
  }
  // In a window, the engine's own dialog, drawn in the game's fonts, on the UI thread.
  YesNoQuestion question{captionUtf8, textUtf8};
  // The question lives on this stack frame and only its address travels, so it must be sent and
  // its answer awaited. A posted message could be read after the frame is gone.
  const intptr_t yes = engine().mainWindowQueue.send({wm::YesNoQuestion, 0, reinterpret_cast<intptr_t>(&question)}, 0);
  return yes != 0 ? kYes : kNo;
}

// A load request is announced to the runner before the message is posted, because once posted it
// may be handled at any moment. If posting fails, `loadDone` takes the announcement back, so the
// runner does not wait for a load that will not come.
int32_t linkPostToMainWindow(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  PlayerActionRunner* runner = engine().run.runner.load();
  const bool load = message == moduleLink::LoadSlotMessage;
  if (load && runner != nullptr) runner->loadRequested();
  const bool posted = engine().windowHost->post(message, wparam, lparam);
  if (load && !posted && runner != nullptr) runner->loadDone();
  return posted ? 1 : 0;
}

template <typename Function>
intptr_t value(Function* function) {
  // The signature is lost in the integer, so the module must cast back to exactly the type of the
  // function sent under that number.
  return reinterpret_cast<intptr_t>(function);
}

// The value the engine sends under link n (1-45).
intptr_t valueOfLink(uint32_t n) {
  Engine& e = engine();
  ExtensionModule& module = e.module;
  switch (n) {
    case moduleLink::Trace: return value(linkTrace);
    case moduleLink::SaveGame: return value(linkSaveGame);
    // The message number itself, not an address. The module posts it through the window record of
    // link 43, where `linkPostToMainWindow` recognises it.
    case moduleLink::LoadMessage: return moduleLink::LoadSlotMessage;
    case moduleLink::SetCommandCode: return value(linkSetCommandCode);
    case moduleLink::SetMode: return value(linkSetMode);
    case moduleLink::SetState: return value(linkSetState);
    case moduleLink::GetCommandCode: return value(linkGetCommandCode);
    case moduleLink::GetMode: return value(linkGetMode);
    case moduleLink::ClearInput: return value(linkClearInput);
    case moduleLink::ReadInput: return value(linkReadInput);
    case moduleLink::MarkDirty: return value(linkMarkDirty);
    case moduleLink::ReadResource: return value(linkReadResource);
    case moduleLink::FindKey: return value(linkFindKey);
    case moduleLink::ReadValue: return value(linkReadValue);
    case moduleLink::SetStringVariable: return value(linkSetString);
    case moduleLink::SetNumericVariable: return value(linkSetNumber);
    case moduleLink::GetVariable: return value(linkGetVariable);
    case moduleLink::RequestRedraw: return value(linkRequestRedraw);
    case moduleLink::RedrawRequested: return value(linkRedrawRequested);
    case moduleLink::ShadowText: return value(linkShadowText);
    case moduleLink::SetMessageSpeed: return value(linkSetMessageSpeed);
    case moduleLink::GetMessageSpeed: return value(linkGetMessageSpeed);
    case moduleLink::SetTransitionSetting: return value(linkSetTransitionSetting);
    case moduleLink::GetTransitionSetting: return value(linkGetTransitionSetting);
    case moduleLink::SetMusicVolume: return value(linkSetMusicVolume);
    case moduleLink::GetMusicVolume: return value(linkGetMusicVolume);
    case moduleLink::SetEffectVolume: return value(linkSetEffectVolume);
    case moduleLink::GetEffectVolume: return value(linkGetEffectVolume);
    case moduleLink::SetVoiceVolume: return value(linkSetVoiceVolume);
    case moduleLink::GetVoiceVolume: return value(linkGetVoiceVolume);
    case moduleLink::SetMessageSkip: return value(linkSetMessageSkip);
    case moduleLink::GetMessageSkip: return value(linkGetMessageSkip);
    case moduleLink::SetMessageFont: return value(linkSetMessageFont);
    case moduleLink::GetMessageFont: return value(linkGetMessageFont);
    case moduleLink::GiveWindowFont: return value(linkGiveWindowFont);
    case moduleLink::AskYesNo: return value(linkAskYesNo);
    case moduleLink::GlidePointer: return value(glidePointer);
    // The picture links send the address of the engine's own object, not a copy, so the module
    // draws into and reads the live picture.
    case moduleLink::ScreenPicture: return reinterpret_cast<intptr_t>(&e.pictures.ScreenPicture);
    case moduleLink::BackLayer: return reinterpret_cast<intptr_t>(&e.pictures.BackLayer);
    case moduleLink::ScenePicture: return reinterpret_cast<intptr_t>(&e.pictures.ScenePicture);
    case moduleLink::SnapshotPicture: return reinterpret_cast<intptr_t>(&e.pictures.SnapshotPicture);
    case moduleLink::Configuration: {
      // The record belongs to the engine's `module` and not to this call, because the module may
      // go on reading it through the pointer.
      ModuleConfigRecord& record = module.configRecord;
      record = ModuleConfigRecord{};
      record.screenWidth = e.config.screenWidth;
      record.screenHeight = e.config.screenHeight;
      std::string folder = e.config.installFolder.string();
      // "/games/a" becomes "/games/a/". An empty folder stays empty, since adding the slash would
      // turn it into the root directory.
      if (!folder.empty() && folder.back() != '/') folder += '/';
      std::snprintf(record.installFolder, sizeof record.installFolder, "%s", folder.c_str());
      return reinterpret_cast<intptr_t>(&record);
    }
    case moduleLink::MainWindow:
      module.windowRecord.post = linkPostToMainWindow;
      return reinterpret_cast<intptr_t>(&module.windowRecord);
    // 1 only when the system values allow it and the processor has it; the hardware is not probed
    // when it is not allowed.
    case moduleLink::VectorBlend: return e.systemValues.mmxAllowed && platform::probeHardware().mmx ? 1 : 0;
    // The name the interpreter opens next: the map screen writes its target there.
    case moduleLink::ScenarioName: return reinterpret_cast<intptr_t>(e.state.scenarioRef.data());
    default: return 0;
  }
}

}  // namespace

void performModuleLinks(ModuleLinkFunction link) {
  if (link == nullptr) return;
  // Kept for the later calls, `sendScreenTextSurface` and `moduleSystemReport`.
  engine().module.link = link;
  for (uint32_t n = 1; n <= moduleLink::LastSentAtLoad; ++n) link(n, valueOfLink(n));
  // Handler slots 4-15 of the engine state: modes 11-20, 21, then 22-31.
  auto& handlers = engine().state.screenHandlers;
  // Link 47 fills slot 4, link 48 slot 5 and link 58 slot 15. Slots 0 to 3 are left alone, as the
  // loader binds them by name. A link the module answers with 0 leaves its slot null.
  for (uint32_t n = moduleLink::MapScreen; n <= moduleLink::LastExtraScreen; ++n)
    handlers[4 + (n - moduleLink::MapScreen)] = reinterpret_cast<ScreenHandler>(link(n, 0));
  for (uint32_t n = moduleLink::FirstTag; n <= moduleLink::LastTag; ++n) {
    // Cleared anew for each tag, so no name carries over from the one before.
    char name[moduleLink::TagNameBuffer] = {};
    auto handler = reinterpret_cast<ModuleTagHandler>(link(n, reinterpret_cast<intptr_t>(name)));
    // A null handler means this number has no tag; later numbers are still asked.
    if (handler == nullptr) continue;
    name[sizeof name - 1] = 0;  // a name the module did not end is cut, never read past
    // The slot follows the link number and not the count of tags found: link 59 is slot 0 and link
    // 88 is slot 29, even when numbers between are empty.
    int slot = static_cast<int>(n - moduleLink::FirstTag);
    if (!registerModuleTag(name, slot, handler))
      trace(TraceLevel::Warning, "module tag %s (link %u) is not added: the name is taken", name, n);
  }
}

void sendScreenTextSurface() {
  ExtensionModule& module = engine().module;
  if (module.link == nullptr) return;
  // The surface record lasts as long as `module`, because the module puts its address into the
  // text records it later passes to `linkShadowText`.
  module.screenSurface.picture = &engine().pictures.ScreenPicture;
  module.link(moduleLink::ScreenTextSurface, reinterpret_cast<intptr_t>(&module.screenSurface));
}

std::string moduleSystemReport() {
  ExtensionModule& module = engine().module;
  if (module.link == nullptr) return {};
  auto* text = reinterpret_cast<char*>(module.link(moduleLink::SystemReport, 0));
  if (text == nullptr) return {};
  // The module hands over ownership of the text, so it is copied first and then released with
  // `free`. The module must have allocated it with the matching `malloc`.
  std::string report(text);
  std::free(text);
  return report;
}

std::string moduleFoundMemoryTool() {
  ExtensionModule& module = engine().module;
  if (!module.library.isOpen()) return {};
  // Looked up again each time: the check asks the library itself, not the link kept at load.
  auto link = reinterpret_cast<ModuleLinkFunction>(module.library.symbol("ModuleLink"));
  if (link == nullptr) return {};
  char name[moduleLink::ToolNameBuffer] = {};
  if (link(moduleLink::MemoryToolCheck, reinterpret_cast<intptr_t>(name)) == 0) return {};
  name[sizeof name - 1] = 0;
  // An empty result means that nothing was found, so a find without a name is returned as "?" to
  // stay distinct.
  return name[0] != 0 ? std::string(name) : std::string("?");
}
