// A question with the answers yes and no, shown as a box over the desktop.
#pragma once
#include <string>

namespace platform {

// Caption and text in UTF-8. True for yes; no, a closed box or no display answer false.
bool askYesNo(const std::string& captionUtf8, const std::string& textUtf8);

}  // namespace platform
