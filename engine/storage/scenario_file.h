// Loading a scenario file: read it as a resource (recorded) and fold its tag text to upper case.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/storage/resources.h"

// Returns the folded text, or null after error 5 (not found; the caller stops the script) or
// error 11 (an unclosed quote). `previousName` is the scenario that asked, for the message.
std::unique_ptr<ResourceBlock> loadScenarioFile(std::string_view name, std::string_view previousName);

// Folds the text between tags' "<" and ">" (and before the first ">") to upper case outside
// double quotes. On an unclosed quote reports error 11 naming `fileName` and returns false.
bool foldScenarioCase(char* text, size_t length, std::string_view fileName);
