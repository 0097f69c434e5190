// The shell's overlay on a window of SDL's dummy driver, fed the system's own events: a key that
// closes an open menu is the menu's, press and release, and the game never sees half of it (the
// game acts on Escape's release: it would hide the message window as the menu closes).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/main_window.h"
#include "platform/ui_overlay.h"
#include "platform/ui_state.h"

using namespace platform;

namespace {

void pushKey(SDL_Keycode key, uint32_t type) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.keysym.mod = static_cast<uint16_t>(SDL_GetModState());
  event.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : nullptr);
  SDL_PushEvent(&event);
}

void pushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
  SDL_PushEvent(&event);
}

// A dialog of the kind with `fields` empty name fields and these buttons.
UiDialog testDialog(UiDialog::Kind kind, size_t fields, std::vector<UiButton> buttons) {
  UiDialog dialog;
  dialog.kind = kind;
  dialog.caption = "dialog";
  dialog.serial = 1;
  dialog.fieldLabels.assign(fields, "name");
  dialog.fieldNotes.assign(fields, "");
  dialog.fields.assign(fields, "");
  dialog.buttons = std::move(buttons);
  return dialog;
}

struct OverlayWindow {
  MainWindow window;
  UiState state;
  std::vector<WindowEvent> seen;  // what reached the game
  std::unique_ptr<UiOverlay> overlay;

  OverlayWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WindowOptions options;
    options.titleUtf8 = "overlay keys";
    options.width = 320;
    options.height = 240;
    options.placement = {0, 0, 320, 240};
    std::string error;
    opened = window.open(options, error);
    unsetenv("SDL_VIDEODRIVER");
    UiMenu menu;
    menu.title = "システム";
    for (const char* label : {"セーブ", "ロード"}) {
      UiMenuItem item;
      item.label = label;
      item.command = static_cast<uint32_t>(menu.items.size() + 1);
      menu.items.push_back(item);
    }
    state.menuBar = {menu};
    state.menuBarShown = true;
    overlay = std::make_unique<UiOverlay>(window, state);
    window.setOverlay(overlay.get());
    std::vector<uint8_t> black(320 * 240 * 3);
    window.present(black.data(), 320 * 3, 320, 240, 0, 0, 320, 240);
  }
  ~OverlayWindow() {
    window.setOverlay(nullptr);
    window.close();
  }
  // A few display refreshes: the overlay takes a frame or two to show what it was asked.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      window.pumpEvents(0, [this](const WindowEvent& e) { seen.push_back(e); });
    }
  }
  int keysSeen(int key) const {
    int n = 0;
    for (const WindowEvent& e : seen)
      if ((e.type == WindowEvent::KeyDown || e.type == WindowEvent::KeyUp) && e.key == key) ++n;
    return n;
  }
  bool opened = false;
};

}  // namespace

TEST(UiOverlayKeys, EscapeClosesAnOpenMenuAndTheGameSeesNeitherItsPressNorItsRelease) {
  OverlayWindow w;
  ASSERT_TRUE(w.opened);
  w.settle();
  w.state.menuToOpen = "システム";
  w.settle();
  pushKey(SDLK_ESCAPE, SDL_KEYDOWN);
  w.settle();
  pushKey(SDLK_ESCAPE, SDL_KEYUP);
  w.settle();
  EXPECT_EQ(w.keysSeen(vk::Escape), 0) << "the key belonged to the menu";

  // The menu is closed: the next Escape is the game's, press and release.
  pushKey(SDLK_ESCAPE, SDL_KEYDOWN);
  pushKey(SDLK_ESCAPE, SDL_KEYUP);
  w.settle();
  EXPECT_EQ(w.keysSeen(vk::Escape), 2);
}

// A dialog with fields opens with the first field taking the keys, as the system's dialogs do:
// the player types a name at once, and Return in the field presses the dialog's default button.
TEST(UiOverlayKeys, TypedTextGoesToTheFirstFieldAndReturnPressesTheDefaultButton) {
  struct Case {
    UiDialog::Kind kind;
    size_t fields;
  } cases[] = {{UiDialog::SaveFile, 1}, {UiDialog::Rename, 2}};
  for (const Case& c : cases) {
    OverlayWindow w;
    ASSERT_TRUE(w.opened);
    w.state.dialog = testDialog(c.kind, c.fields, {{"OK", 1}, {"Cancel", 2}});
    w.settle();
    pushText("abc");
    w.settle();
    EXPECT_EQ(w.state.dialog->fields[0], "abc") << c.kind;
    EXPECT_EQ(w.state.dialog->pressed, -1) << c.kind;
    pushKey(SDLK_RETURN, SDL_KEYDOWN);
    w.settle();
    pushKey(SDLK_RETURN, SDL_KEYUP);
    w.settle();
    EXPECT_EQ(w.state.dialog->pressed, 1) << c.kind;
    EXPECT_EQ(w.keysSeen(vk::Return), 0) << "the key belonged to the dialog";
  }
}

// A button's mnemonic key presses it, as in the system's dialogs: Y for はい(&Y), N for いいえ(&N).
// While a field takes the keys, the letter is typed there and only Alt with it presses the button.
TEST(UiOverlayKeys, AButtonsMnemonicKeyPressesIt) {
  struct Case {
    UiDialog::Kind kind;
    SDL_Keycode key;
    bool alt;
    int pressed;
  } cases[] = {
      {UiDialog::YesNo, SDLK_y, false, 6},   {UiDialog::YesNo, SDLK_n, false, 7},
      {UiDialog::YesNo, SDLK_q, false, -1},  {UiDialog::SaveFile, SDLK_s, false, -1},
      {UiDialog::SaveFile, SDLK_s, true, 1},
  };
  for (const Case& c : cases) {
    OverlayWindow w;
    ASSERT_TRUE(w.opened);
    bool save = c.kind == UiDialog::SaveFile;
    w.state.dialog = save ? testDialog(c.kind, 1, {{"保存(&S)", 1}, {"キャンセル", 2}})
                          : testDialog(c.kind, 0, {{"はい(&Y)", 6}, {"いいえ(&N)", 7}});
    if (!save) w.state.dialog->focus = 1;
    w.settle();
    if (c.alt) SDL_SetModState(KMOD_LALT);
    pushKey(c.key, SDL_KEYDOWN);
    w.settle();
    pushKey(c.key, SDL_KEYUP);
    w.settle();
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(w.state.dialog->pressed, c.pressed) << SDL_GetKeyName(c.key) << (c.alt ? " with Alt" : "");
    EXPECT_EQ(w.keysSeen(static_cast<int>(std::toupper(c.key))), 0) << "the game sees no key of a dialog";
  }
}

// Alt with a menu's letter opens that menu: the keys that follow are the menu's (Escape closes it
// unseen by the game), and the game sees neither the letter nor Escape.
TEST(UiOverlayKeys, AltWithAMenusLetterOpensIt) {
  OverlayWindow w;
  ASSERT_TRUE(w.opened);
  w.state.menuBar.front().title = "システム(&S)";
  w.settle();
  SDL_SetModState(KMOD_LALT);
  pushKey(SDLK_s, SDL_KEYDOWN);
  w.settle();
  pushKey(SDLK_s, SDL_KEYUP);
  SDL_SetModState(KMOD_NONE);
  w.settle();
  pushKey(SDLK_ESCAPE, SDL_KEYDOWN);
  w.settle();
  pushKey(SDLK_ESCAPE, SDL_KEYUP);
  w.settle();
  EXPECT_EQ(w.keysSeen('S'), 0);
  EXPECT_EQ(w.keysSeen(vk::Escape), 0) << "the open menu took Escape";
}

// Return chooses the highlighted item of an open menu, and the game sees neither its press nor
// its release.
TEST(UiOverlayKeys, ReturnChoosesTheHighlightedMenuItem) {
  OverlayWindow w;
  ASSERT_TRUE(w.opened);
  w.settle();
  w.state.menuToOpen = "システム";
  w.settle();
  pushKey(SDLK_DOWN, SDL_KEYDOWN);
  w.settle();
  pushKey(SDLK_DOWN, SDL_KEYUP);
  w.settle();
  pushKey(SDLK_RETURN, SDL_KEYDOWN);
  w.settle();
  pushKey(SDLK_RETURN, SDL_KEYUP);
  w.settle();
  EXPECT_EQ(w.state.chosenCommands.size(), 1u);
  EXPECT_EQ(w.keysSeen(vk::Return), 0);
  // The menu has closed: the next Return is the game's.
  pushKey(SDLK_RETURN, SDL_KEYDOWN);
  w.settle();
  pushKey(SDLK_RETURN, SDL_KEYUP);
  w.settle();
  EXPECT_EQ(w.keysSeen(vk::Return), 2);
  EXPECT_EQ(w.state.chosenCommands.size(), 1u);
}

// A key pressed and released at once, before the overlay drew a frame (as an on-screen keyboard
// sends it), still counts: Return presses the dialog's focused button.
TEST(UiOverlayKeys, AKeyPressedAndReleasedAtOnceCounts) {
  OverlayWindow w;
  ASSERT_TRUE(w.opened);
  w.state.dialog = testDialog(UiDialog::YesNo, 0, {{"はい(&Y)", 6}, {"いいえ(&N)", 7}});
  w.settle();
  pushKey(SDLK_RETURN, SDL_KEYDOWN);
  pushKey(SDLK_RETURN, SDL_KEYUP);
  w.settle();
  EXPECT_EQ(w.state.dialog->pressed, 6);
}
