// The interpreter: the tag table, the dispatcher, the typing of text runs, the game thread's loop,
// the mode switch and the pause handshake.
#pragma once
#include <cstdint>

#include "engine/script/engine_state.h"
#include "engine/script/tag_table.h"

// Engine modes of the state word's high half.
namespace mode {
constexpr uint16_t SelectScreen = 2, SystemCall = 3, Script = 4, WindowHidden = 5, History = 6,
                   EndRequested = 7, End = 8, LoadScreen = 9, SaveScreen = 10;
}

int32_t dispatchStep();
void setCommandCode(uint16_t code);
void setMode(uint16_t mode);
void setState(uint16_t code, uint16_t mode);
uint16_t getCommandCode();
uint16_t getMode();
void requestRedraw(int32_t flag);
void markDirty(const CornerRect* rect);  // null: the whole screen; the game thread, or while it is paused
// Any thread: the game thread's next presentation shows the whole screen again.
void askWholeScreenPresent();
int32_t getPauseRequest();
void setPauseRequest(int32_t value);

// One loop turn of the game thread, without blocking: Paused when a pause request was answered
// at the end of the turn (the caller waits for it to clear), Ended after mode 8. Lets tests drive
// the loop step by step.
enum class TurnResult { Continue, Paused, Ended };
TurnResult gameThreadTurn();
// The game thread's entry point: start-up, then turns until mode 8. Returns 32769.
int gameThreadMain();
