// Choices: SELECT shows up to nine texts in the message window, the choice step follows the
// pointer and the arrow keys with an inverted highlight and stores the number of the chosen row.
// The choice and the text input draw through the engine's text window. The engine owns the choice
// (`engine().choice`). Game thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Engine;

// The running choice: what SELECT set up and what the choice step has made of it.
struct ChoiceState {
  int32_t shownRow = -1;     // row drawn highlighted, −1 none
  int32_t selectedRow = -1;  // row under the pointer or chosen by keys; count when below the rows
  std::string resultName;    // numeric variable that receives 1 to count
  int32_t count = 0;         // 0 when no choice runs
  int32_t autoSelect = -1;   // 1-based row to choose by itself, −1 none
  int32_t autoSelectDelay = 0;  // ms before the auto-click on that row (SELECT SPEED=)
  int32_t interrupted = 0;   // the script left mode 4 during the choice
  std::vector<std::string> texts;
};

// The engine's choice (`engine().choice`).
class Choice : public ChoiceState {
 public:
  // Forgets the running choice (its end, a loaded game); the highlight colour stays.
  void abandon() { static_cast<ChoiceState&>(*this) = ChoiceState{}; }

  // Channels that the choice highlight inverts (SYSTEM SELECTBARCOLOR=); all three at start.
  std::atomic<uint32_t> highlightMask{7};
};

int32_t tagSelect(Engine& engine, char* tagText);   // SELECT (4109): draws the choices, code 4111
int32_t choiceStep(Engine& engine, char* tagText);  // 4111: one step of the running choice

// What the game loop and the mode switch do to the running choice.
void rehighlightChoice();       // invert the shown row again after the screen was redrawn
void markChoiceInterrupted();
void resetChoiceHighlight();    // shown −1, selected 0: the next step draws the highlight afresh

// Reads a variable name after `key`: quoted (case kept, up to the next quote or space) or bare
// (up to the next space or quote). Empty when the key is missing.
std::string readVariableName(const char* tagText, const char* key);
