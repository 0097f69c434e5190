// The random generator behind _SYS_RAND: the Mersenne Twister MT19937 with its 1998 reference
// seeding (a linear congruential fill with multiplier 69069; 4357 when never seeded). Any thread.
#pragma once
#include <cstdint>

void seedRandom(uint32_t seed);
// The next 32-bit number; a generator that was never seeded seeds itself with 4357 first.
uint32_t nextRandom();
// Seeds with the wall clock's milliseconds (start-up), so that every run gets its own sequence.
void seedRandomFromTime();
