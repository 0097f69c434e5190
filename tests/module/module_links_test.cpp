// The link exchange between the engine and the module: every link number, what travels under it
// from the engine, and what the module answers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/engine.h"
#include "engine/script/interpreter.h"
#include "engine/script/registration.h"
#include "engine/script/variables.h"
#include "engine/shell/module_links.h"
#include "engine/shell/module_loader.h"
#include "module/engine_links.h"
#include "platform/shared_library.h"
#include "tests/support/script_harness.h"

namespace {

struct Call {
  uint32_t n;
  intptr_t value;
};
// The engine calls the module through a plain function pointer, which has no place for a test's
// own data, so the record is global. A test clears it before it performs the links.
std::vector<Call> calls;

// A module that keeps what it is sent and answers like the real one: two screens, three tags.
int32_t fakeScreen(int32_t) { return 7; }
int32_t fakeTag(char*) { return 1; }
// Each call is noted and then stored the way the module does it, so the tests can compare what was
// sent with what was kept. Screens and tags are answered with function addresses; 0 says that the
// number offers nothing.
intptr_t recordingModule(uint32_t n, intptr_t value) {
  calls.push_back({n, value});
  lyre::storeEngineLink(n, value);  // the module's own keeping, built from its sources
  if (n == 47 || n == 48) return reinterpret_cast<intptr_t>(fakeScreen);
  // For a tag link the value is the address of a buffer for the tag's name. The module writes the
  // name there and returns the handler: link 60 copies names[1], "SETMAP". Without a buffer the
  // link is answered with 0.
  if (n >= 59 && n <= 61 && value != 0) {
    const char* names[] = {"SETCHAR", "SETMAP", "CHECKSCORE"};
    std::strcpy(reinterpret_cast<char*>(value), names[n - 59]);
    return reinterpret_cast<intptr_t>(fakeTag);
  }
  return 0;
}

template <typename Function>
Function as(intptr_t value) {
  return reinterpret_cast<Function>(value);
}

template <typename T>
intptr_t stored(T value) {
  // The branch has to be chosen at compile time: a pointer needs reinterpret_cast and a number
  // static_cast, and neither cast compiles for both.
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<intptr_t>(value);
  } else {
    return static_cast<intptr_t>(value);
  }
}

// Where the module keeps each link, read back as the value it was sent.
intptr_t keptByModule(uint32_t n) {
  const lyre::EngineLinks& k = lyre::engineLinks();
  // The index is the link number, so the order of this list is part of the test. Slot 0 is a
  // filler because the links start at 1, and the last entry, screenText, stands at 46.
  const intptr_t kept[] = {
      0, stored(k.trace), stored(k.saveGame), stored(k.loadMessage), stored(k.setCommandCode), stored(k.setMode),
      stored(k.setState), stored(k.getCommandCode), stored(k.getMode), stored(k.clearInput), stored(k.readInput),
      stored(k.markDirty), stored(k.readResource), stored(k.findKey), stored(k.readValue),
      stored(k.setStringVariable), stored(k.setNumericVariable), stored(k.getVariable), stored(k.requestRedraw),
      stored(k.redrawRequested), stored(k.shadowText), stored(k.setMessageSpeed), stored(k.getMessageSpeed),
      stored(k.setTransitionSetting), stored(k.getTransitionSetting), stored(k.setMusicVolume),
      stored(k.getMusicVolume), stored(k.setEffectVolume), stored(k.getEffectVolume), stored(k.setVoiceVolume),
      stored(k.getVoiceVolume), stored(k.setMessageSkip), stored(k.getMessageSkip), stored(k.setMessageFont),
      stored(k.getMessageFont), stored(k.giveWindowFont), stored(k.askYesNo), stored(k.glidePointer),
      stored(k.screenPicture), stored(k.backLayer), stored(k.scenePicture), stored(k.snapshotPicture),
      stored(k.config), stored(k.mainWindow), stored(k.vectorBlend), stored(k.scenarioName), stored(k.screenText)};
  // Numbers from 47 up lie past the end and give 0: there the module answers and keeps nothing
  // from the engine.
  return n < std::size(kept) ? kept[n] : 0;
}

// Each link's number on the engine's side and the module's, and a check that the engine's value
// under it does what the link stands for.
struct LinkCase {
  // The number is written out as a literal, so a change of the constant on either side is noticed
  // even if both sides change together.
  uint32_t number;
  uint32_t engineSide;
  uint32_t moduleSide;
  // Receives the value as the module kept it. It is empty where only the numbers are compared.
  std::function<void(intptr_t)> check;
};

std::vector<LinkCase> linkCases() {
  Engine& e = engine();
  // The address itself is compared, so the module has to work on the engine's own picture and not
  // on a copy.
  auto picture = [](const Picture& p) { return [&p](intptr_t v) { EXPECT_EQ(as<const Picture*>(v), &p); }; };
  // Sets the value on the engine's side and reads it back through the link, as the module would.
  auto getter = [](std::function<void(int32_t)> set) {
    return [set](intptr_t v) {
      set(37);
      EXPECT_EQ(as<int32_t (*)()>(v)(), 37);
    };
  };
  // The opposite way: the link sets the value and the engine's side is read. It uses 41 where the
  // getters use 37, so a value left over from a getter cannot pass for a successful set.
  auto setter = [](std::function<int32_t()> get) {
    return [get](intptr_t v) {
      as<void (*)(int32_t)>(v)(41);
      EXPECT_EQ(get(), 41);
    };
  };
  using namespace moduleLink;
  namespace m = lyre::engineLink;
  using lyre::ConfigRecord, lyre::CornerRectangle, lyre::InputRecord, lyre::MainWindowRecord, lyre::TextSurface;
  return {
      {1, Trace, m::Trace, [](intptr_t v) { EXPECT_NE(v, 0); }},
      {2, SaveGame, m::SaveGame, [](intptr_t v) { EXPECT_EQ(as<int32_t (*)(int32_t)>(v)(0), 0) << "slot 0 is no slot"; }},
      {3, LoadMessage, m::LoadMessage, [](intptr_t v) { EXPECT_EQ(v, 32785); }},
      {4, SetCommandCode, m::SetCommandCode, setter([] { return int32_t{getCommandCode()}; })},
      {5, SetMode, m::SetMode, [](intptr_t v) {
         // The link takes a wide number, although the mode itself is kept in 16 bits.
         as<void (*)(int32_t)>(v)(7);
         EXPECT_EQ(getMode(), 7);
       }},
      {6, SetState, m::SetState, [](intptr_t v) {
         // One call has to set both the command code and the mode; they are read back separately.
         as<void (*)(int32_t, int32_t)>(v)(5001, 10);
         EXPECT_EQ(getCommandCode(), 5001);
         EXPECT_EQ(getMode(), 10);
       }},
      {7, GetCommandCode, m::GetCommandCode, getter([](int32_t x) { setCommandCode(static_cast<uint16_t>(x)); })},
      {8, GetMode, m::GetMode, getter([](int32_t x) { setState(1, static_cast<uint16_t>(x)); })},
      {9, ClearInput, m::ClearInput, [&e](intptr_t v) {
         // The flag is raised first, so that the 0 read afterwards is the work of the call.
         e.input.change([](InputFlags& f, void*) { f.down = 1; }, nullptr);
         EXPECT_EQ(as<int32_t (*)(int32_t)>(v)(1), 1);
         EXPECT_EQ(e.input.flags().down, 0);
       }},
      {10, ReadInput, m::ReadInput, [&e](intptr_t v) {
         e.input.setPointerPosition(12, 34);
         e.input.change([](InputFlags& f, void*) { f.left = 1; f.cancel = 1; f.typedChar = 'q'; }, nullptr);
         // The record starts zeroed and only some of the flags are set, so a field copied to the
         // wrong place shows: click must stay 0 while left and cancel are 1.
         InputRecord record{};
         as<void (*)(InputRecord*)>(v)(&record);
         EXPECT_EQ(record.x, 12);
         EXPECT_EQ(record.y, 34);
         EXPECT_EQ(record.left, 1);
         EXPECT_EQ(record.cancel, 1);
         EXPECT_EQ(record.click, 0);
         EXPECT_EQ(record.typedChar, 'q');
       }},
      {11, MarkDirty, m::MarkDirty, [&e](intptr_t v) {
         // The region is emptied first, so its box comes from this rectangle alone. The third
         // number is a right edge, not a width: the box must end at 30 and not at 10 + 30 = 40.
         e.state.updateRegion.clear();
         CornerRectangle r{10, 20, 30, 40};
         as<void (*)(const CornerRectangle*)>(v)(&r);
         EXPECT_EQ(e.state.updateRegion.box.right, 30);
       }},
      {12, ReadResource, m::ReadResource, [](intptr_t v) { EXPECT_EQ(as<uint8_t* (*)(const char*, int32_t, int32_t, uint32_t*)>(v)("NONE.TXT", 0, 0, nullptr), nullptr); }},
      {13, FindKey, m::FindKey, [](intptr_t v) {
         const char* text = "SETMAP SRC=\"A\"";
         // The result points just behind the key. "SETMAP " takes 7 characters and "SRC=" 4, so it
         // is text + 11, the opening quote of the value.
         EXPECT_EQ(as<const char* (*)(const char*, const char*)>(v)(text, "SRC="), text + 11);
       }},
      {14, ReadValue, m::ReadValue, [](intptr_t v) { EXPECT_EQ(as<int32_t (*)(const char*, char*)>(v)("12+3", nullptr), 15); }},
      {15, SetStringVariable, m::SetStringVariable, [](intptr_t v) {
         as<void (*)(const char*, const char*)>(v)("$NAME", "abc");
         // The buffer is zeroed and has room for 256 bytes; the string comes back through it,
         // while a number is the return value, as in the next case.
         char out[256] = {};
         getVariable("$NAME", out);
         EXPECT_STREQ(out, "abc");
       }},
      {16, SetNumericVariable, m::SetNumericVariable, [](intptr_t v) {
         as<void (*)(const char*, int32_t)>(v)("SCORE", 9);
         EXPECT_EQ(getVariable("SCORE", nullptr), 9);
       }},
      {17, GetVariable, m::GetVariable, [](intptr_t v) {
         setNumericVariable("HK_P", 4);
         EXPECT_EQ(as<int32_t (*)(const char*, char*)>(v)("HK_P", nullptr), 4);
         // A name that was never set reads as 0 and is not an error.
         EXPECT_EQ(as<int32_t (*)(const char*, char*)>(v)("MISSING", nullptr), 0);
       }},
      {18, RequestRedraw, m::RequestRedraw, setter([&e] { return e.state.redrawRequest.load(); })},
      {19, RedrawRequested, m::RedrawRequested, getter([](int32_t x) { requestRedraw(x); })},
      {20, ShadowText, m::ShadowText, [](intptr_t v) { EXPECT_NE(v, 0); }},
      {21, SetMessageSpeed, m::SetMessageSpeed, setter([&e] { return static_cast<int32_t>(e.userSettings.msgSpeed); })},
      {22, GetMessageSpeed, m::GetMessageSpeed, getter([&e](int32_t x) { e.messageSettings.msgSpeed = x; })},
      {23, SetTransitionSetting, m::SetTransitionSetting, setter([&e] { return int32_t{e.userSettings.chgMode}; })},
      {24, GetTransitionSetting, m::GetTransitionSetting, getter([&e](int32_t x) { e.transitions.settings.user = x; })},
      {25, SetMusicVolume, m::SetMusicVolume, setter([&e] { return e.sound.musicVolume.load(); })},
      {26, GetMusicVolume, m::GetMusicVolume, getter([&e](int32_t x) { e.sound.musicVolume = x; })},
      {27, SetEffectVolume, m::SetEffectVolume, setter([&e] { return e.sound.effectVolume.load(); })},
      {28, GetEffectVolume, m::GetEffectVolume, getter([&e](int32_t x) { e.sound.effectVolume = x; })},
      {29, SetVoiceVolume, m::SetVoiceVolume, setter([&e] { return e.sound.voiceVolume.load(); })},
      {30, GetVoiceVolume, m::GetVoiceVolume, getter([&e](int32_t x) { e.sound.voiceVolume = x; })},
      {31, SetMessageSkip, m::SetMessageSkip, setter([&e] { return static_cast<int32_t>(e.userSettings.msgSkip); })},
      {32, GetMessageSkip, m::GetMessageSkip, getter([&e](int32_t x) { e.waits.msgSkip = x; })},
      {33, SetMessageFont, m::SetMessageFont, [&e](intptr_t v) {
         as<void (*)(const char*, int32_t, int32_t)>(v)("Face", 20, 700);
         // One call reaches two places: the font in use and the user's settings, where the face is
         // stored as well.
         EXPECT_STREQ(e.state.messageFont.face.data(), "Face");
         EXPECT_EQ(e.state.messageFont.weight, 700);
         EXPECT_EQ(e.userSettings.msgFont, "Face");
       }},
      {34, GetMessageFont, m::GetMessageFont, [&e](intptr_t v) {
         e.state.messageFont.face = {'G', 0};
         e.state.messageFont.height = 18;
         // The caller supplies the room for the face name and the two numbers; the link fills them
         // in and returns nothing.
         char face[256] = {};
         int32_t height = 0, weight = 0;
         as<void (*)(char*, int32_t*, int32_t*)>(v)(face, &height, &weight);
         EXPECT_STREQ(face, "G");
         EXPECT_EQ(height, 18);
       }},
      {35, GiveWindowFont, m::GiveWindowFont, [](intptr_t v) { EXPECT_NE(v, 0); }},
      {36, AskYesNo, m::AskYesNo, [&e](intptr_t v) {
         // Without a display there is nobody to answer, so the question returns at once and does
         // not hold up the test.
         e.config.headless = true;
         EXPECT_EQ(as<int32_t (*)(const char*, const char*)>(v)("Q", "Save?"), 7) << "unanswered is no";
       }},
      {37, GlidePointer, m::GlidePointer, [](intptr_t v) { EXPECT_NE(v, 0); }},
      {38, ScreenPicture, m::ScreenPicture, picture(e.pictures.ScreenPicture)},
      {39, BackLayer, m::BackLayer, picture(e.pictures.BackLayer)},
      {40, ScenePicture, m::ScenePicture, picture(e.pictures.ScenePicture)},
      {41, SnapshotPicture, m::SnapshotPicture, picture(e.pictures.SnapshotPicture)},
      {42, Configuration, m::Configuration, [](intptr_t v) {
         const auto* record = as<const ConfigRecord*>(v);
         EXPECT_EQ(record->screenWidth, 800);
         EXPECT_EQ(record->screenHeight, 600);
         // The test sets the folder without a final slash; the record carries it with one, so the
         // module can append a file name directly.
         EXPECT_STREQ(record->installFolder, "/games/one/");
       }},
      {43, MainWindow, m::MainWindow, [](intptr_t v) {
         EXPECT_EQ(as<const MainWindowRecord*>(v)->post(32785, 3, 0), 0) << "no main window takes it";
       }},
      {44, VectorBlend, m::VectorBlend, [](intptr_t v) { EXPECT_TRUE(v == 0 || v == 1); }},
      {45, ScenarioName, m::ScenarioName, [&e](intptr_t v) { EXPECT_EQ(as<const char*>(v), e.state.scenarioRef.data()); }},
      {46, ScreenTextSurface, m::ScreenTextSurface, [&e](intptr_t v) {
         // The record refers to the screen picture itself, so text drawn through it lands on the
         // engine's screen.
         EXPECT_EQ(as<const TextSurface*>(v)->picture, &e.pictures.ScreenPicture);
       }},
      {47, MapScreen, m::MapScreen, nullptr},
      {48, SelectionScreen, m::SelectionScreen, nullptr},
      {49, FirstExtraScreen, m::FirstExtraScreen, nullptr},
      {58, LastExtraScreen, m::LastExtraScreen, nullptr},
      {59, FirstTag, m::FirstTag, nullptr},
      {88, LastTag, m::LastTag, nullptr},
      {1001, SystemReport, m::SystemReport, nullptr},
  };
}

TEST(ModuleLinks, EveryLinkNumberCarriesItsOperationOnBothSides) {
  // The module's table keeps its values from one test to the next. Emptying it makes sure that
  // what is read below was stored by this run.
  lyre::engineLinks() = lyre::EngineLinks{};
  GameFixture game;
  ScriptHarness harness(game);
  // The sizes and the folder are set before the links are performed; the check of link 42 expects
  // to find them in the configuration record.
  engine().config.screenWidth = 800;
  engine().config.screenHeight = 600;
  engine().config.installFolder = "/games/one";
  calls.clear();
  performModuleLinks(recordingModule);
  setState(code::ParkedForScreen, 10);
  // Link 46 is sent apart from the others, so it has to be called here for its number to appear
  // among the calls.
  sendScreenTextSurface();

  // The order is compared as a whole list, so a number sent twice, left out or moved fails as
  // well. With 45 numbers, then 42, then the late 46, there are 88 calls.
  std::vector<uint32_t> order;
  for (const Call& c : calls) order.push_back(c.n);
  std::vector<uint32_t> expected;
  for (uint32_t n = 1; n <= 45; ++n) expected.push_back(n);
  // The loop starts at 47 because 46 comes last.
  for (uint32_t n = 47; n <= 88; ++n) expected.push_back(n);
  expected.push_back(46);
  EXPECT_EQ(order, expected) << "1-45, 47-58 and 59-88 at load in that order; 46 on entering a screen";

  for (const LinkCase& c : linkCases()) {
    SCOPED_TRACE("link " + std::to_string(c.number));
    EXPECT_EQ(c.engineSide, c.number);
    EXPECT_EQ(c.moduleSide, c.number);
    // For the numbers without a check only the two constants are compared: the module answers
    // them, so the engine's value has nothing to be tried on.
    if (!c.check) continue;
    auto sent = std::find_if(calls.begin(), calls.end(), [&](const Call& call) { return call.n == c.number; });
    // Must stop the test here, because the lines below read through sent.
    ASSERT_NE(sent, calls.end());
    // The module keeps the value where it calls it from, and calls it as the engine meant.
    const intptr_t kept = keptByModule(c.number);
    EXPECT_EQ(kept, sent->value);
    // The checks run in the order of the list on one engine and leave their changes behind, so a
    // check that needs a certain state sets it up itself.
    c.check(kept);
  }
}

// The records that cross the boundary have one layout on both sides.
TEST(ModuleLinks, TheRecordsMatchFieldForField) {
  // The records travel as bare addresses in an intptr_t, so the compiler cannot notice when the
  // two definitions drift apart. Comparing offsets and sizes does that instead.
  struct Field {
    const char* name;
    size_t engineSide, moduleSide;
  };
// The field's name is used for the message and for both offsets, so an entry cannot compare two
// different fields by mistake.
#define NVQ_INPUT_FIELD(f) Field{#f, offsetof(ModuleInputRecord, f), offsetof(lyre::InputRecord, f)}
  const Field inputFields[] = {NVQ_INPUT_FIELD(x),         NVQ_INPUT_FIELD(y),      NVQ_INPUT_FIELD(down),
                               NVQ_INPUT_FIELD(up),        NVQ_INPUT_FIELD(left),   NVQ_INPUT_FIELD(right),
                               NVQ_INPUT_FIELD(historyForward), NVQ_INPUT_FIELD(historyBack),
                               NVQ_INPUT_FIELD(click),     NVQ_INPUT_FIELD(cancel), NVQ_INPUT_FIELD(advance),
                               NVQ_INPUT_FIELD(backspace), NVQ_INPUT_FIELD(typedChar)};
#undef NVQ_INPUT_FIELD
  for (const Field& f : inputFields) EXPECT_EQ(f.engineSide, f.moduleSide) << f.name;
  // 14 × 4 = 56 bytes. The fixed offset also fails when a number is added to both sides at once,
  // which the comparison of the two sides would not show.
  EXPECT_EQ(offsetof(ModuleInputRecord, typedChar), 14 * sizeof(int32_t)) << "fourteen numbers, then the typed byte";
  EXPECT_EQ(sizeof(ModuleConfigRecord), sizeof(lyre::ConfigRecord));
  // Equal sizes alone would not reveal two fields that had changed places, so the folder's offset
  // is compared too.
  EXPECT_EQ(offsetof(ModuleConfigRecord, installFolder), offsetof(lyre::ConfigRecord, installFolder));
  EXPECT_EQ(offsetof(ModuleTextRecord, y), offsetof(lyre::TextRecord, y));
  EXPECT_EQ(sizeof(ModuleRect), sizeof(lyre::CornerRectangle));
}

TEST(ModuleLinks, TheModulesAnswersBecomeScreenHandlersAndTags) {
  GameFixture game;
  ScriptHarness harness(game);
  calls.clear();
  performModuleLinks(recordingModule);
  // Handlers are looked up by position: the answers to links 47 and 48 land in slots 4 and 5. The
  // fake answers 0 to links 49 to 58, so the slots from 6 on must stay empty.
  const auto& handlers = engine().state.screenHandlers;
  EXPECT_EQ(handlers[4], fakeScreen) << "link 47: modes 11-20";
  EXPECT_EQ(handlers[5], fakeScreen) << "link 48: mode 21";
  for (size_t i = 6; i < handlers.size(); ++i) EXPECT_EQ(handlers[i], nullptr) << i;
  for (const Call& c : calls) {
    // Tag links are sent a buffer even when the module has no tag for them, so a module can tell a
    // request for a name by a value other than 0.
    if (c.n >= 59) {
      EXPECT_NE(c.value, 0) << "tag link " << c.n << " gets a name buffer";
    }
  }
  // The command codes follow the link numbers: 4500 + (n - 59), so link 61 gives 4502.
  EXPECT_EQ(engine().tags.names.at("SETCHAR"), 4500);
  EXPECT_EQ(engine().tags.names.at("SETMAP"), 4501);
  EXPECT_EQ(engine().tags.names.at("CHECKSCORE"), 4502);
  EXPECT_EQ(moduleTagHandler(4502), fakeTag);
  // Link 62 was answered with 0, so the code after the last tag has no handler.
  EXPECT_EQ(moduleTagHandler(4503), nullptr);
}

// The module as built: its answers to every link number it owns.
TEST(ModuleLinks, TheBuiltModuleAnswersItsLinkNumbers) {
  // Has to stay open until the end of the test, because the addresses fetched from it below are
  // valid only while the library is loaded.
  platform::SharedLibrary library;
  std::string error;
  ASSERT_TRUE(library.open(NVQ_OWN_MODULE, error)) << error;
  // The single entry point: the link numbers below go through this one function, and its answers
  // are compared with the symbols the library exports.
  auto link = reinterpret_cast<ModuleLinkFunction>(library.symbol("ModuleLink"));
  ASSERT_NE(link, nullptr);
  for (const char* name : {"SystemCall", "SelectScreen", "LoadScreen", "SaveScreen", "SelectMap", "CheckCHECKSCORE",
                           "CheckSETCHAR", "CheckSETMAP"})
    EXPECT_NE(library.symbol(name), nullptr) << name;
  // A name exported by accident could be bound to a symbol of the same name elsewhere in the
  // process, so the library must not show it.
  EXPECT_EQ(library.symbol("libraryState"), nullptr) << "the module's own graphics library stays inside it";

  EXPECT_EQ(link(47, 0), reinterpret_cast<intptr_t>(library.symbol("SelectMap")));
  EXPECT_EQ(link(48, 0), reinterpret_cast<intptr_t>(library.symbol("SelectScreen")));
  // The ten numbers from 49 to 58 are asked for at load, but this module has no screens for them.
  for (uint32_t n = 49; n <= 58; ++n) EXPECT_EQ(link(n, 0), 0) << n;
  struct TagCase {
    uint32_t n;
    const char* name;
    const char* handler;
  } tags[] = {{59, "SETCHAR", "CheckSETCHAR"}, {60, "SETMAP", "CheckSETMAP"}, {61, "CHECKSCORE", "CheckCHECKSCORE"}};
  for (const TagCase& t : tags) {
    // The buffer is new and zeroed for each tag, so a name left by the tag before cannot pass for
    // an answer.
    char buffer[64] = {};
    EXPECT_EQ(link(t.n, reinterpret_cast<intptr_t>(buffer)), reinterpret_cast<intptr_t>(library.symbol(t.handler)));
    EXPECT_STREQ(buffer, t.name);
    // The handler is given out only together with a name to register it under.
    EXPECT_EQ(link(t.n, 0), 0) << "no buffer, no tag";
  }
  // Real buffers are passed here too, so the 0 means that there is no tag and not that there was
  // no buffer.
  for (uint32_t n = 62; n <= 88; ++n) {
    char buffer[64] = {};
    EXPECT_EQ(link(n, reinterpret_cast<intptr_t>(buffer)), 0) << n;
  }
  // The report comes as an address in the return value and belongs to the caller, who releases it
  // with free.
  auto* report = reinterpret_cast<char*>(link(1001, 0));
  ASSERT_NE(report, nullptr);
  // The text is copied before the memory is freed, since the messages below still print it.
  std::string text(report);
  std::free(report);
  // The line break is part of what is searched for, so OS: must stand at the start of a line and
  // not at the very beginning of the report.
  EXPECT_NE(text.find("\r\nOS:"), std::string::npos) << text;
  EXPECT_NE(text.find("MEMORY:"), std::string::npos) << text;
}

}  // namespace
