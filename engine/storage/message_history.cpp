/*
 * Keeps the running engine's page history as a queue, oldest first. New and restored entries go
 * through the same append, which enforces the capacity. Nothing here locks, so callers must keep
 * to the threads the header names.
 */
#include "engine/storage/message_history.h"

#include <cstring>

#include "engine/engine.h"

void appendHistoryEntry(std::unique_ptr<HistoryEntry> entry) {
  if (!entry) return;
  auto& entries = engine().history.entries;
  entries.push_back(std::move(entry));
  while (entries.size() > historyCapacity) entries.pop_front();
}

void appendHistory(int32_t x, int32_t y, int32_t w, int32_t h, int32_t windowOpen, const char* text,
                   const char* voice) {
  auto entry = std::make_unique<HistoryEntry>();
  if (text && *text) {
    entry->x = x;
    entry->y = y;
    entry->w = w;
    entry->h = h;
    entry->windowOpen = windowOpen;
    entry->text.assign(text, strnlen(text, historyTextLimit));
  }
  // At most 27 of the 28 zeroed bytes are filled, so the name stays NUL-terminated.
  if (voice) std::memcpy(entry->voice.data(), voice, strnlen(voice, historyVoiceLimit));
  appendHistoryEntry(std::move(entry));
}

void clearHistory() {
  engine().history.entries.clear();
  // Told last, so the listener finds the history already empty.
  engine().historyListener->historyCleared();
}

size_t historyCount() { return engine().history.entries.size(); }

const HistoryEntry* historyEntry(size_t i) {
  const auto& entries = engine().history.entries;
  return i < entries.size() ? entries[i].get() : nullptr;
}

size_t historyBytes(size_t count) {
  const auto& entries = engine().history.entries;
  // Without this the start index below would wrap. With 3 entries and a count of 2, entries 1 and
  // 2 are summed.
  if (count > entries.size()) count = entries.size();
  size_t bytes = 0;
  for (size_t i = entries.size() - count; i < entries.size(); ++i) bytes += 49 + entries[i]->text.size();
  return bytes;
}
