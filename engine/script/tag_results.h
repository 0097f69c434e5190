// Whether a built-in tag's step ends (the loop presents the screen and honours pauses) or
// continues at once with the next step.
#pragma once
#include <cstdint>

bool tagEndsStep(uint16_t tagCode);
