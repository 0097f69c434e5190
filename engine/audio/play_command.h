// The PLAY tag: starts, stops, pauses, resumes and fades music, sound effects, CD tracks, MIDI
// files and video. Game thread.
#pragma once
#include <cstdint>

class Engine;

int32_t playCommand(Engine& engine, char* tagText);
// Starts the current CD track (sent and awaited with `wait`, else posted). True on success.
bool startCdTrack(bool wait);
