// The shell's overlay on a window of SDL's dummy driver, fed the system's own events: a key that
// closes an open menu is the menu's, press and release, and the game never sees half of it (the
// game acts on Escape's release: it would hide the message window as the menu closes).
#include <gtest/gtest.h>

#include <SDL.h>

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
  event.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : nullptr);
  SDL_PushEvent(&event);
}

void pushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
  SDL_PushEvent(&event);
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
    UiDialog dialog;
    dialog.kind = c.kind;
    dialog.caption = "dialog";
    dialog.serial = 1;
    dialog.fieldLabels.assign(c.fields, "name");
    dialog.fieldNotes.assign(c.fields, "");
    dialog.fields.assign(c.fields, "");
    dialog.buttons = {{"OK", 1}, {"Cancel", 2}};
    w.state.dialog = dialog;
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
