// Buttons: the BUTTON tag, the table of image buttons it fills, the poll that redraws their looks
// as the pointer moves over them, and the jump a clicked button makes. The engine owns the table
// (`engine().buttons`). Game thread.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "engine/graphics/picture.h"

class Engine;

// Where a look is cut from: a scenario buffer (0: none) and the top-left corner in it; the size
// is the button's draw rectangle's.
struct ButtonLook {
  int32_t buffer = 0;
  int32_t x = 0, y = 0;
};

struct ButtonRecord {
  BlitRect draw{};  // on the screen
  ButtonLook normal, over, click;
  uint32_t overMode = 256, clickMode = 256;
  std::array<char, 256> link{};  // "#LABEL", a scenario file, or empty for none
  bool highlighted = false;      // the over or the click look is on the screen
};

struct ButtonTable {
  static constexpr int32_t kCapacity = 129;
  std::array<ButtonRecord, kCapacity> records{};
  int32_t count = 0;
  int32_t hover = -1;       // the button showing its over look, or -1
  int32_t clickShown = -1;  // the button showing its click look until the pointer leaves it, or -1
  int32_t lastX = -1, lastY = -1;  // the pointer at the last poll

  void clear() { *this = ButtonTable{}; }
};

int32_t tagButton(Engine& engine, char* tagText);

// Redraws the looks for the pointer and answers the number (index + 1) of the button a click
// hit, or 0. `click`: whether there is a click, when the caller has decided it (the page wait
// gives the click that ended the page, and no other); empty: the pending click of the input.
int32_t pollButtons(Engine& engine, std::optional<bool> click = std::nullopt);
// Jumps to the button's link as a click interrupt does: input cleared, waits abandoned. Nothing
// happens for a button without a link (false).
bool followButtonLink(Engine& engine, int32_t index);
void clearButtons(Engine& engine);
