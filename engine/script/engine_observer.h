// What the engine tells the tools that watch a run: the debug tools' trace, link and variable
// views and the automation's log. The shell implements it; the interpreter and the scene call it
// on the game thread. Nobody watching is the usual case, and the null observer drops everything.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class EngineObserver {
 public:
  virtual ~EngineObserver() = default;
  // A scenario file was opened; `text` is its whole text.
  virtual void openedScenario(const char* fileName, const char* text) = 0;
  // The interpreter read the span of the scenario text at `offset`.
  virtual void span(uint32_t offset, uint32_t length) = 0;
  // A jump or a return to `target` ("FILE#LABEL" or "#LABEL").
  virtual void jump(const char* target) = 0;
  // A text run once it has been typed.
  virtual void typedRun(const char* run) = 0;
  // A SET, a choice or a text input assigned this variable.
  virtual void variableChanged(const char* name) = 0;
  // Variables were removed: the whole list must be read again.
  virtual void variablesRefreshed() = 0;
  // The sprite list or the scene has changed.
  virtual void characterListChanged() = 0;

  // What the player is shown besides typed text, for readers of the shown text; most watchers
  // want none of it. Texts are CP932.
  virtual void choiceOffered(const std::vector<std::string>& rows) {}
  virtual void choiceMade(int32_t row, const std::string& text) {}  // row from 1
  virtual void inputPrompted(const std::string& text) {}            // the field's first text
  virtual void pageEnded() {}
  virtual void historyPageShown(const std::string& pageText) {}    // the page's tagged text
};

class NullEngineObserver : public EngineObserver {
 public:
  void openedScenario(const char*, const char*) override {}
  void span(uint32_t, uint32_t) override {}
  void jump(const char*) override {}
  void typedRun(const char*) override {}
  void variableChanged(const char*) override {}
  void variablesRefreshed() override {}
  void characterListChanged() override {}
};
