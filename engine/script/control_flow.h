// Labels, jumps, subroutines and click interrupts: the tags A, RETURN and ON, the subroutine
// stack, the interrupt check at the start of every step and the back-to-title command.
// The engine owns the state (`engine().controlFlow`). Game thread, except returnToTitle (UI
// thread while the game thread is paused).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Engine;

struct ReturnRecord {
  std::string file;   // the scenario file at the time of the call
  std::string label;  // the calling tag's own label
};

struct ControlFlowState {
  // Deeper than any real game calls: a call beyond it is a script that recurses without end,
  // which is stopped before it takes all memory.
  static constexpr size_t kMaxSubroutineDepth = 10000;
  std::vector<ReturnRecord> subroutines;  // pushed and popped at the back
  // The last label passed or jumped to, as "FILE#LABEL", for the debug tools' restart there.
  std::string lastLabel;
  // Interrupt targets; a target whose first byte is a double quote is disarmed.
  std::array<char, 256> leftTarget{'"'};
  std::array<char, 256> rightTarget{'"'};
  // The title scenario for the back-to-title command (the settings' `Select`, CP932); the shell
  // fills it at start-up.
  std::string titleScenario;
};

int32_t tagA(Engine& engine, char* tagText);
int32_t tagReturn(Engine& engine, char* tagText);
int32_t tagOn(Engine& engine, char* tagText);

// Fires an armed interrupt for a pending click (left target) or cancel (right target): the jump
// is made and the input cleared. True when one fired.
bool checkInterrupts();
// Jumps to `target` ("#LABEL" or a file) as a fired interrupt does: the jump is traced, a wait
// in progress is abandoned and the input is cleared, so that the click is not seen again.
void interruptJump(const std::string& target);
void returnToTitle();
