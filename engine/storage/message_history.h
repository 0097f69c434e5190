// The message history: the last pages the player has read, kept so that the history view can page
// back through them and replay their voices, and so that a saved game can carry them. The page
// wait appends one entry per page; the oldest entries fall off once 99 are held.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct HistoryEntry {
  // The message window's text rectangle as the window keeps it (origin and size). Saved games
  // store these four numbers in this order in their left, top, right, bottom slots.
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t windowOpen = 0;
  std::string text;             // the tagged page text, at most historyTextLimit bytes
  std::array<char, 28> voice{};  // voice file name, NUL-padded; empty when the page had none
};

constexpr size_t historyCapacity = 99;
constexpr size_t historyTextLimit = 4095;
constexpr size_t historyVoiceLimit = 27;  // characters kept of a voice name (plus its NUL)

// The engine's history: its entries, oldest first, and whether a history request opens the view.
struct MessageHistory {
  std::deque<std::unique_ptr<HistoryEntry>> entries;
  // Off until the script switches it on (SYSTEM HISTMSGMODE=1) or a game is loaded.
  std::atomic<int32_t> viewEnabled{0};
};

// The operations below work on the running engine's history.

// Builds an entry from the page and appends it; drops the oldest entry when the history would
// hold 100. An empty text gives an entry with an empty rectangle, window flag 0 and no text.
// Game thread (or the UI thread while the game thread is paused, when a game is loaded).
void appendHistory(int32_t x, int32_t y, int32_t w, int32_t h, int32_t windowOpen, const char* text,
                   const char* voice);
// Appends a ready entry as a loaded game restores it (same capacity rule).
void appendHistoryEntry(std::unique_ptr<HistoryEntry> entry);
// Destroys every entry, then tells the engine's history listener (the history view, which drops
// its saved page copy when it is showing).
void clearHistory();
size_t historyCount();
// Entry i, 0 the oldest; null when i is out of range.
const HistoryEntry* historyEntry(size_t i);
// Bytes that a saved game needs for the last `count` entries (49 plus the text length each).
size_t historyBytes(size_t count);
