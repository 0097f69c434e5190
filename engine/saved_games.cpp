#include "engine/saved_games.h"

#include <cstdio>
#include <cstring>

#include "engine/audio/cd_player.h"
#include "engine/audio/midi_player.h"
#include "engine/audio/play_command.h"
#include "engine/audio/sound_threads.h"
#include "engine/engine.h"
#include "engine/scene/buttons.h"
#include "engine/scene/backgrounds.h"
#include "engine/scene/effects.h"
#include "engine/scene/sprites.h"
#include "engine/script/interpreter.h"
#include "engine/script/reader.h"
#include "engine/script/variables.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr const char* kTempName = "NVQSAVE.TMP";
// "セーブファイルが壊れています" (CP932)
constexpr const char kBrokenSaveText[] =
    "\x83Z\x81[\x83u\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// "ロード" (CP932): the caption of the box that refuses a broken slot
constexpr const char kLoadCaption[] = "\x83\x8d\x81[\x83h";
// " 00/00(00:00)  －－－－－－－－－－" (CP932)
constexpr const char kEmptySlotLabel[] =
    " 00/00(00:00)  \x81|\x81|\x81|\x81|\x81|\x81|\x81|\x81|\x81|\x81|";
// "キャンセル" (CP932)
constexpr const char kCancelLabel[] = "\x83L\x83\x83\x83\x93\x83Z\x83\x8b";
// Compared with the upper 16 bits of the state word when saving, and set together with the Next
// code at the end of a load.
constexpr uint16_t kScriptMode = 4;
// Limits what the label parser is given; the menu still reads the whole file from disk.
constexpr size_t kLabelReadBytes = 256;

// The tags at the front of a saved page (its font and position), without the page's text: the
// script types the page again from its first text run, which is where the slot resumes, so
// keeping the text would show it twice.
std::string leadingMarkup(const std::string& page) {
  size_t at = 0;
  while (at < page.size() && page[at] == '<') {
    size_t end = page.find('>', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return page.substr(0, at);
}

// The strnlen bound lets a field that fills its array without a terminating zero convert without
// reading past its end.
std::string fixedText(const char* data, size_t capacity) { return std::string(data, strnlen(data, capacity)); }

// Tag handlers take a mutable char*, so the text goes into a writable, zero-terminated copy that
// lives only for the call.
void runTagText(Engine& engine, int32_t (*handler)(Engine&, char*), const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  handler(engine, buffer.data());
}

}  // namespace

// %02u is a minimum width: 5 gives SAVE05.DAT and 100 gives SAVE100.DAT. The longest name,
// SAVE65535.DAT, has 13 characters and fits the array.
std::string slotFileName(uint16_t slot) {
  char name[16];
  std::snprintf(name, sizeof name, "SAVE%02u.DAT", static_cast<unsigned>(slot));
  return name;
}

SaveSlot collectSaveSlot(Engine& engine) {
  SaveSlot slot;
  EngineState& state = engine.state;
  slot.title = engine.system.sceneTitle();
  // Ties the slot to this game; loadGame compares it with the first 79 bytes of the same note.
  slot.identity = engine.config.packageNotes[0];
  slot.scenarioName = fixedText(state.openFileName.data(), state.openFileName.size());
  slot.backgroundName = engine.backgrounds.currentName;
  slot.resumeOffset = state.resumeOffset;
  slot.blockState = static_cast<uint8_t>(state.conditionState);
  // The track takes the low seven bits and the loop flag the top bit. Track 5 looping is stored as
  // 0x85; without a track the byte is 0 whatever the flag says. restoreSaveSlot splits it the same
  // way.
  int track = engine.sound.cdTrack & 0x7F;
  slot.cdState = static_cast<uint8_t>(track | (track != 0 && engine.sound.cdMidiLoop ? 0x80 : 0));
  // Loaded once, so that the command code and the mode below come from the same moment.
  uint32_t word = state.stateWord.load();
  slot.commandCode = static_cast<uint16_t>(word & 0xFFFF);
  if (engine.messageWindow) {
    const MessageWindow& window = *engine.messageWindow;
    // Outside script mode the slot records the window's previous open state instead of its present
    // one.
    bool open = (word >> 16) == kScriptMode ? window.isOpen() : window.previousOpen();
    slot.windowOpen = open ? 1 : 0;
    slot.pageText = window.pageText();
  }
  slot.effectType = static_cast<uint8_t>(engine.effects.overlay.type);
  slot.effectPower = static_cast<uint8_t>(engine.effects.overlay.power);
  slot.effectSpeed = static_cast<uint16_t>(engine.effects.overlay.speed);
  // System variables are copied too; restoreSaveSlot filters them out when it reads the slot back.
  for (const auto& [name, value] : engine.variables.numbers) slot.numbers.emplace_back(name, value);
  for (const auto& [name, value] : engine.variables.strings) slot.strings.emplace_back(name, value);
  if (state.scenarioText)
    slot.scenarioText.assign(state.scenarioText->data(), state.scenarioText->data() + state.scenarioText->size);
  for (const auto& entry : engine.history.entries) {
    slot.history.push_back({entry->windowOpen, entry->x, entry->y, entry->w, entry->h, entry->text,
                            fixedText(entry->voice.data(), entry->voice.size())});
  }
  // Stored from last to first, and restoreSaveSlot adds them in the stored order, so the two loops
  // have to change together.
  const auto& characters = engine.sprites.characters();
  for (auto it = characters.rbegin(); it != characters.rend(); ++it)
    slot.characters.push_back({it->alias, it->x, it->width, it->imageName});
  // The list is a run of fixed-size records; an incomplete record at the end is ignored.
  std::vector<uint8_t> media = listPlayingMedia();
  for (size_t at = 0; at + kMediaRecordBytes <= media.size(); at += kMediaRecordBytes)
    slot.sounds.push_back(unpackSoundRecord(media.data() + at));
  return slot;
}

int saveGame(Engine& engine, uint16_t slot, bool* systemValuesWritten) {
  // Cleared first, so the early returns below leave it false.
  if (systemValuesWritten) *systemValuesWritten = false;
  std::vector<uint8_t> file;
  // The file is built completely in memory, so a failure here has not touched the disk.
  if (!writeSlot(collectSaveSlot(engine), file)) {
    // Only a failed compression gets here in practice: the counts of a running game fit.
    reportError(errorCode::InternalError, "SaveData");
    return 0;
  }
  auto target = platform::resolveGamePathForWrite(engine.config.installFolder, slotFileName(slot));
  if (!target || !platform::writeFileSafely(*target, file.data(), file.size(), kTempName)) {
    reportError(errorCode::DiskWriteFailed, kDiskWriteFailedText);
    return 0;
  }
  // A failure here does not change the result: the slot is already saved, and the caller learns of
  // it only through the flag.
  bool written = saveSystemValues() == 1;
  if (systemValuesWritten) *systemValuesWritten = written;
  return 1;
}

void restoreSaveSlot(Engine& engine, const SaveSlot& slot) {
  EngineState& state = engine.state;
  std::snprintf(state.openFileName.data(), state.openFileName.size(), "%s", slot.scenarioName.c_str());
  std::snprintf(state.scenarioRef.data(), state.scenarioRef.size(), "%s", slot.scenarioName.c_str());
  engine.system.setSceneTitle(slot.title);
  engine.windowHost->captionChanged();
  if (engine.messageWindow) {
    engine.textWindow->setOpen(false);
    engine.messageWindow->setFontRecord(state.messageFont);
    engine.textWindow->clearText();
  }
  // A game saved before its first background comes back on black, as it was shown then, not on
  // the background of the game left behind (and not as a tag naming no file, which is an error).
  const std::string& background = slot.backgroundName;
  runTagText(engine, backgroundTag, "BACKGROUND SRC=\"" + (background.empty() ? std::string("#000000") : background) + "\"");
  engine.backgrounds.currentName = background;
  state.conditionState = slot.blockState;
  engine.sound.cdTrack = slot.cdState & 0x7F;
  engine.sound.cdMidiLoop = (slot.cdState & 0x80) != 0;

  auto text = std::make_unique<ResourceBlock>();
  text->bytes.assign(slot.scenarioText.begin(), slot.scenarioText.end());
  text->bytes.push_back(0);
  text->size = slot.scenarioText.size();
  setScenarioText(std::move(text));

  engine.effects.overlay.type = slot.effectType;
  engine.effects.overlay.power = slot.effectPower;
  engine.effects.overlay.speed = slot.effectSpeed;
  char effect[80];
  std::snprintf(effect, sizeof effect, "EFFECT TYPE=%d POWER=%d SPEED=%d", slot.effectType, slot.effectPower,
                slot.effectSpeed);
  runTagText(engine, effectTag, effect);

  for (const auto& [name, value] : slot.numbers)
    if (!isSystemVariableName(name)) engine.variables.numbers[name] = value;
  for (const auto& [name, value] : slot.strings)
    if (!isSystemVariableName(name)) engine.variables.strings[name] = value;
  if (engine.messageWindow) engine.messageWindow->setPageText(leadingMarkup(slot.pageText));
  buildLabelIndex();
  engine.controlFlow.lastLabel.clear();  // a label passed before the load is not behind this place
  engine.observer->openedScenario(state.openFileName.data(), state.scenarioText->text());

  for (const SavedHistoryEntry& saved : slot.history) {
    auto entry = std::make_unique<HistoryEntry>();
    entry->x = saved.left;
    entry->y = saved.top;
    entry->w = saved.right;
    entry->h = saved.bottom;
    entry->windowOpen = saved.windowOpen;
    entry->text = saved.text.substr(0, historyTextLimit);
    std::snprintf(entry->voice.data(), entry->voice.size(), "%s", saved.voice.c_str());
    appendHistoryEntry(std::move(entry));
  }

  engine.sprites.removeCharacter(nullptr);
  for (const SavedCharacter& saved : slot.characters)
    engine.sprites.addCharacter({saved.alias, saved.x, saved.width, saved.image}, 0);
  // The background and the characters are shown at once, not by the transition the tag started,
  // pixel for pixel as the saved page showed them.
  engine.transitions.cancel();
  ScreenPictures& pictures = engine.pictures;
  copyPixels(pictures.BackLayer, pictures.ScenePicture);
  recomposeScene();
  copyPixels(pictures.ScreenPicture, pictures.ScenePicture);
  copyPixels(pictures.SnapshotPicture, pictures.ScreenPicture);
  markAll();

  state.readPos = slot.resumeOffset <= state.textLength ? slot.resumeOffset : state.textLength;
  state.resumeOffset = 0;
  // The page read again from here is a new page: its first run gives the resume offset anew
  // (a flag left set by the page shown before the load would keep the offset at 0).
  state.firstTextFlag = 0;
  if (engine.messageWindow) engine.textWindow->setOpen((slot.windowOpen & 1) != 0);

  for (const SavedSound& sound : slot.sounds) {
    if (sound.channel.rfind("TALK", 0) == 0) continue;  // voices are not restored
    if (sound.channel == "sequencer") {
      stopMidi();
      engine.sound.cdMidiLoop = (sound.flags & savedSoundFlag::Loop) != 0;
      playMidi(sound.name, engine.sound.cdMidiLoop);
      noteMediaStart();
      continue;
    }
    bool music = sound.channel == kMusicAlias;
    if (music) engine.sound.musicFile = sound.name;
    int volume = music ? getMusicVolume() : getEffectVolume();
    if (volume == 0) continue;
    startWave(sound.name.c_str(), sound.channel.c_str(), (sound.flags & savedSoundFlag::Loop) != 0, volume, 3);
    noteMediaStart();
  }

  const SavedHistoryEntry* last = slot.history.empty() ? nullptr : &slot.history.back();
  if (engine.messageWindow && last && !last->voice.empty()) {
    engine.messageWindow->setVoiceName(last->voice.c_str());
    if (getVoiceVolume() != 0)
      engine.soundControl->playVoice(last->voice.c_str(), engine.messageWindow->playId().c_str());
  }
  // "ロード" and the scenario now running, for the debug tools.
  trace(TraceLevel::Info, "%s", std::string(30, '-').c_str());
  trace(TraceLevel::Info, "%s", "\x83\x8d\x81[\x83h");
  trace(TraceLevel::Info, "%s", state.openFileName.data());

  setState(code::Next, kScriptMode);
  state.redrawRequest = 1;
  if (engine.messageWindow) {
    if (engine.messageWindow->isOpen()) {
      engine.textWindow->redrawText();
    } else {
      engine.textWindow->resetPageText();
    }
  }
  engine.input.clear();
  // Posted: the UI thread that loads handles the CD message after this returns.
  if (engine.sound.cdTrack != 0) startCdTrack(false);
}

void loadGame(Engine& engine, uint16_t slot) {
  // The file is read and checked before anything is given up: a broken slot leaves the game as
  // it was, its variables and sounds included.
  SaveSlot saved;
  std::vector<uint8_t> bytes;
  bool good = platform::readGameFile(engine.config.installFolder, slotFileName(slot), bytes) && readSlot(bytes.data(), bytes.size(), saved) &&
              saved.identity == engine.config.packageNotes[0].substr(0, 79);
  if (!good) {
    reportError(errorCode::Notice, kBrokenSaveText, kLoadCaption);
    return;
  }

  clearButtons(engine);
  if (engine.sound.cdPlaying) {
    // Handled here: this is the main window's thread.
    cdControl(cdop::Stop, 0);
    engine.sound.cdPlaying = false;
  }
  engine.soundControl->stopAllSounds();
  saveSystemValues();
  eraseAllVariables();
  engine.readTexts.clear();
  loadSystemValues();
  clearHistory();
  engine.history.viewEnabled = 1;
  restoreSaveSlot(engine, saved);
}

std::vector<SlotMenuItem> buildSlotMenu(Engine& engine, bool forLoad, bool withCancel) {
  std::vector<SlotMenuItem> items;
  for (int slot = 1; slot <= kSlotMenuSlots; ++slot) {
    SlotMenuItem item;
    // Slot 3 gets 40195 for saving and 40451 for loading; with 24 slots the two ranges do not
    // meet.
    item.id = (forLoad ? kLoadMenuItemBase : kSaveMenuItemBase) + static_cast<uint32_t>(slot);
    item.label = kEmptySlotLabel;
    auto path = platform::resolveGamePath(engine.config.installFolder, slotFileName(static_cast<uint16_t>(slot)));
    std::vector<uint8_t> bytes;
    auto written = path ? platform::lastWriteSeconds(*path) : std::nullopt;
    // A slot whose file cannot be found or read ends in the else branch. One that reads but yields
    // no title keeps the empty label and stays enabled.
    if (written && platform::readWholeFile(*path, bytes)) {
      std::string title;
      if (readSlotLabelTitle(bytes.data(), std::min(bytes.size(), kLabelReadBytes), title)) {
        platform::LocalTime time = platform::localTimeAt(*written);
        char label[320];
        // A title too long for the array is cut off, and the label stays terminated.
        std::snprintf(label, sizeof label, " %02d/%02d(%02d:%02d)  %s", time.month, time.day, time.hour, time.minute,
                      title.c_str());
        item.label = label;
      }
    } else {
      // An empty slot can be saved to but not loaded from.
      item.enabled = !forLoad;
    }
    items.push_back(std::move(item));
  }
  if (withCancel) items.push_back({0, kCancelLabel, true});
  return items;
}
