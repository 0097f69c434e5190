// Whether the pages of a scenario fit the message window they are typed into: the text is laid out
// by the engine's own message window of the game's kind, with its window types, margins, font
// sizes and line-breaking rules, as the typing loop lays it out.
#pragma once
#include <memory>
#include <vector>

#include "engine/check/findings.h"
#include "engine/check/scenario_scan.h"

class MessageWindow;

class PageFitCheck {
 public:
  // Makes the message window of the running engine's game (its settings must have been read).
  PageFitCheck();
  ~PageFitCheck();
  PageFitCheck(const PageFitCheck&) = delete;
  PageFitCheck& operator=(const PageFitCheck&) = delete;

  // Types the scenario from its start into a closed window of type 0, page by page, and notes
  // each page that runs below the window's last line and each choice whose rows do not fit.
  void check(const ScannedScenario& scenario, std::vector<Finding>& findings);

 private:
  std::unique_ptr<MessageWindow> window_;
  void checkChoiceRows(const ScannedScenario& scenario, const ScannedTag& tag, const std::string& folded,
                       std::vector<Finding>& findings);
};
