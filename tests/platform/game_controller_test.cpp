// Controller buttons as the player's mouse and keys, and as a dialog's buttons.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/game_controller.h"

namespace {

using platform::ControllerAction;
using platform::WindowEvent;

SDL_Event button(uint8_t which, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = which;
  return e;
}

TEST(GameControllers, ButtonsBecomeClicksKeysAndTheMenu) {
  platform::GameControllers pads;
  ControllerAction out;
  // A released: a left click at the pointer; B: a right click.
  ASSERT_TRUE(pads.translate(button(SDL_CONTROLLER_BUTTON_A, false), 30, 40, false, out));
  ASSERT_EQ(out.events.size(), 2u);
  EXPECT_EQ(out.events[0].type, WindowEvent::MouseDown);
  EXPECT_EQ(out.events[1].type, WindowEvent::MouseUp);
  EXPECT_EQ(out.events[1].button, 1);
  EXPECT_EQ(out.events[1].x, 30);
  EXPECT_EQ(out.events[1].y, 40);
  ASSERT_TRUE(pads.translate(button(SDL_CONTROLLER_BUTTON_B, false), 0, 0, false, out));
  ASSERT_EQ(out.events.size(), 2u);
  EXPECT_EQ(out.events[1].button, 2);

  struct Case {
    uint8_t button;
    bool down;
    WindowEvent::Type type;
    int key;
  } keys[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, true, WindowEvent::KeyDown, platform::vk::Up},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, WindowEvent::KeyUp, platform::vk::Down},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, WindowEvent::KeyUp, platform::vk::Left},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false, WindowEvent::KeyUp, platform::vk::Right},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false, WindowEvent::KeyUp, platform::vk::Prior},
      // The right shoulder is held like Ctrl: its press is the skip key's press.
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true, WindowEvent::KeyDown, platform::vk::Control},
  };
  for (const Case& c : keys) {
    ASSERT_TRUE(pads.translate(button(c.button, c.down), 0, 0, false, out));
    ASSERT_EQ(out.events.size(), 1u) << int(c.button);
    EXPECT_EQ(out.events[0].type, c.type) << int(c.button);
    EXPECT_EQ(out.events[0].key, c.key) << int(c.button);
  }
  ASSERT_TRUE(pads.translate(button(SDL_CONTROLLER_BUTTON_START, true), 0, 0, false, out));
  EXPECT_TRUE(out.openMenu);

  // With a dialog open, A presses its focused button and B its last one; the game sees nothing.
  ASSERT_TRUE(pads.translate(button(SDL_CONTROLLER_BUTTON_A, false), 0, 0, true, out));
  EXPECT_TRUE(out.events.empty());
  EXPECT_EQ(out.dialogButton, 1);
  ASSERT_TRUE(pads.translate(button(SDL_CONTROLLER_BUTTON_B, false), 0, 0, true, out));
  EXPECT_EQ(out.dialogButton, 2);

  // Other events are not the controllers'.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  EXPECT_FALSE(pads.translate(key, 0, 0, false, out));
}

}  // namespace
