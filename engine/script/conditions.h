// Conditional blocks: the IF tag. The single block state lives in the engine state record
// (0 none, 1 true branch, 2 skipping, 3 after ELSE without IF); ELSE and ENDIF are run by the
// dispatcher itself. Game thread.
#pragma once
#include <cstdint>

class Engine;

int32_t tagIf(Engine& engine, char* tagText);

// Equality of two Shift-JIS texts as the engine's text comparison sees it: 0 when equal.
int compareScenarioText(const char* a, const char* b);
