// Level fades of playing sounds, stepped by one periodic timer thread. Each player has its own
// fade, so fading every sound at once fades each of them; a new fade of a player replaces its
// running one.
#pragma once
#include <cstdint>

class WavePlayer;

// Moves the player's level to `target` (0 to 128) by steps of one, spread over `durationMs`
// (without a duration, one step a millisecond). A fade to the current level only ends a running
// fade of that player. Any thread.
void startLevelFade(WavePlayer* player, int target, uint32_t durationMs);
// Ends the player's fade; after it returns the timer no longer touches the player.
void cancelLevelFade(WavePlayer* player);
bool levelFadeRunning(WavePlayer* player);
// Ends the timer thread (process end and tests); a later fade starts it again.
void stopLevelFadeTimer();
