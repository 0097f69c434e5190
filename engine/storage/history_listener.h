// What the message history tells the part that shows it: the history view implements it, on the
// thread that empties the history (the game thread, or the UI thread while the game thread is
// paused).
#pragma once

class HistoryListener {
 public:
  virtual ~HistoryListener() = default;
  // Every entry has gone.
  virtual void historyCleared() = 0;
};

class NullHistoryListener : public HistoryListener {
 public:
  void historyCleared() override {}
};
