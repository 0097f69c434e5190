// The scenario language's start-up and reset: its tag handlers and hooks are installed by
// registerScriptTags (registration.h); resetLanguageState starts a clean run.
#pragma once

// Empties both variable stores and the constant names, sets the random range back to 10, empties
// the subroutine stack, disarms the interrupts, forgets a wait and ends the auto-click threads.
void resetLanguageState();
