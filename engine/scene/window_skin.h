// Window type records and the skin file "ORGWIN.INI" that describes the skinned message window:
// one record per window type with its images, text rectangle, colours, system button values and
// click-mark layout. The parser takes the file's bytes and never reads past them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"

// The seven system buttons of a skin, in the order hitTestSystemButton answers them (1 to 7).
enum SystemButton { SysMenu = 1, HistoryBack, HistoryForward, QuickSave, QuickLoad, HideWindow, SkipText };

struct WindowType {
  std::string normalImage, overImage, clickImage;  // skin images (NORMAL=, OVER=, CLICK=)
  int32_t putX = 0, putY = 0;                      // where the skin goes on the screen
  BlitRect textRect;                               // text rectangle on the screen
  int32_t fontSize = 26;
  int32_t margin = 10;                             // BORDER=
  uint32_t colour = 0;                             // window colour, 0xRRGGBB
  std::array<uint8_t, 7> buttonValues{};           // skin mask alpha of SYSMENU ... SKIPMSG
  uint8_t mouseFrames = 0;                         // mouse cursor animation frames
  int32_t mouseSpeed = 1000;                       // ms per mouse cursor frame
  int32_t markX = 0, markY = 0;                    // click mark position on the screen
  int32_t markW = 16, markH = 16;                  // one click-mark frame
  int32_t markLastFrame = 15;                      // number of click-mark frames − 1
  int32_t markSpeed = 100;                         // ms per click-mark frame
  uint32_t textColour = 0xFFFFFF;
  uint32_t secondColour = 0xFFA0A0;                // text colour while the history view shows
};

// A font size the font layer can draw: a size outside its heights is clamped into them, with a
// warning (a huge size would also overflow the line layout).
int32_t renderableFontSize(int32_t size);

// The built-in window's one record for a screen of the given size.
WindowType builtinWindowType(int32_t screenWidth, int32_t screenHeight, uint32_t colour,
                             int32_t markFrames, int32_t markSpeed, int32_t mouseFrames);

// Parses the skin file. A line holding "[" and a number n appends a record when fewer than n + 1
// exist; other lines set keys of the last appended record. MSGRECT= and CLICKMARKPOS= are
// relative to PUT= whichever comes first in the record.
std::vector<WindowType> parseSkinFile(const char* text, size_t size);
