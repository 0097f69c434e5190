// Typing the text run in the command buffer, paced by the message window's character delay.
#pragma once
#include <cstdint>

// One typing step (command code 3): 1 while the run is not finished or skipping, else 0.
int32_t typeTextStep();
