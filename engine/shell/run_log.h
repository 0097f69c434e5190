// The automation log (--log): every trace line of every level and every reported error, one per
// line as LEVEL<TAB>TEXT in UTF-8. Any thread.
#pragma once
#include <string>

bool openRunLog(const std::string& path);
void writeRunLog(const std::string& level, const std::string& sjisText);
void closeRunLog();
