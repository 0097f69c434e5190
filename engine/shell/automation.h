// Player actions read from a file (--input), performed one by one whenever the game waits for the
// player: clicks, keys, text, pointer moves, the wheel, engine-clock waits, screenshots, saving
// and loading a slot, menu items, dialog buttons, the debug tools' controls, the window's close button and quitting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PlayerAction {
  enum Kind { Click, RightClick, Key, KeyDown, KeyUp, Text, Move, Wheel, Wait, Shot, Screen, Save, Load, Button, Menu, Tools, Close, Quit };
  Kind kind = Click;
  bool hasPosition = false;
  int x = 0, y = 0;
  int key = 0;       // virtual-key number
  int amount = 0;    // wheel: +1 up, -1 down; wait: milliseconds; save, load: the slot
  std::string text;  // text (UTF-8), file name of a shot, label of a button, a menu item or a tools control
  std::string typed;  // tools: the text typed into the control's field (UTF-8), when given
  int line = 0;
};

// Parses the action file. Returns false with `error` naming the line for a malformed action.
bool parsePlayerActions(const std::string& text, std::vector<PlayerAction>& out, std::string& error);
