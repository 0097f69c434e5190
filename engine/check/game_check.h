// The scenario checker: reads every scenario of a game (loose or packed) without playing it and
// finds what would go wrong when it is played: unknown tags and attributes, unclosed quotes and
// tags, IF blocks that do not pair, jumps to files or labels that do not exist, pictures, sounds,
// voices and videos that are missing, variables read but never set, files that are not
// Shift-JIS, and pages that do not fit the message window.
#pragma once
#include <filesystem>
#include <vector>

#include "engine/check/findings.h"

// Checks the game installed in `gameDir` on the running engine, whose configuration and resources
// it takes over. Findings come sorted by file, line and column.
std::vector<Finding> checkGame(const std::filesystem::path& gameDir);

// The program's "check" command: [GAME_DIR] [--format text|json]. Prints the findings and returns
// 0 when none is an error, 1 when one is, 2 for bad usage.
int runCheckCommand(int argc, char** argv);
