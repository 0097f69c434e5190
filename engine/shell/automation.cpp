/*
 * Turns the text of an action file into PlayerAction records, one line at a time. The first word
 * of a line is the verb; it picks the kind and how the rest is read, as integers by readInt or as
 * free text by restOfLine. Both helpers consume the same stream, so the order of the reads is the
 * order of the fields on the line. Blank lines and lines that start with # yield nothing. Parsing
 * stops at the first bad line, and the actions read before it stay in the output.
 */
#include "engine/shell/automation.h"

#include <cstdlib>
#include <sstream>

#include "platform/main_window.h"

namespace {

bool readInt(std::istringstream& in, int& value) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  // The whole word must be a number: for "12px" strtol stops at the p, so the word is refused and
  // value keeps what it had.
  if (*end != 0) return false;
  value = static_cast<int>(v);
  return true;
}

// The rest of the line, without surrounding spaces; a double-quoted text loses its quotes.
std::string restOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  size_t b = rest.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  rest = rest.substr(b);
  size_t e = rest.find_last_not_of(" \t\r");
  // When the rest is only a carriage return, nothing is found, e is npos and e + 1 wraps to 0,
  // which gives an empty text.
  rest = rest.substr(0, e + 1);
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return rest;
}

}  // namespace

bool parsePlayerActions(const std::string& text, std::vector<PlayerAction>& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in an error matches the line in the file.
    ++number;
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') continue;
    PlayerAction action;
    action.line = number;
    bool ok = true;
    if (verb == "click" || verb == "rclick") {
      action.kind = verb == "click" ? PlayerAction::Click : PlayerAction::RightClick;
      int x, y;
      // The position is optional, but a first number makes the second one required.
      if (readInt(in, x)) {
        ok = readInt(in, y);
        action.hasPosition = true;
        action.x = x;
        action.y = y;
      }
    } else if (verb == "key" || verb == "key+" || verb == "key-") {
      action.kind = verb == "key" ? PlayerAction::Key : verb == "key+" ? PlayerAction::KeyDown : PlayerAction::KeyUp;
      action.text = restOfLine(in);
      action.key = platform::keyCodeFromName(action.text);
      ok = action.key != 0;
    } else if (verb == "text") {
      action.kind = PlayerAction::Text;
      action.text = restOfLine(in);
    } else if (verb == "move") {
      action.kind = PlayerAction::Move;
      action.hasPosition = true;
      ok = readInt(in, action.x) && readInt(in, action.y);
    } else if (verb == "wheel") {
      action.kind = PlayerAction::Wheel;
      std::string direction = restOfLine(in);
      ok = direction == "up" || direction == "down";
      // Words other than "up" and "down" also give -1 here, but the check above has already failed
      // their line.
      action.amount = direction == "up" ? 1 : -1;
    } else if (verb == "wait") {
      action.kind = PlayerAction::Wait;
      ok = readInt(in, action.amount) && action.amount >= 0;
    } else if (verb == "shot" || verb == "screen") {
      action.kind = verb == "shot" ? PlayerAction::Shot : PlayerAction::Screen;
      action.text = restOfLine(in);
      ok = !action.text.empty();
    } else if (verb == "save" || verb == "load") {
      action.kind = verb == "save" ? PlayerAction::Save : PlayerAction::Load;
      // Slot 0 is the system values, never a game.
      ok = readInt(in, action.amount) && action.amount >= 1 && action.amount <= 99;
    } else if (verb == "button" || verb == "menu") {
      action.kind = verb == "button" ? PlayerAction::Button : PlayerAction::Menu;
      action.text = restOfLine(in);
      ok = !action.text.empty();
    } else if (verb == "tools") {
      // tools LABEL [TEXT]: the label is one word; the rest is typed into it.
      action.kind = PlayerAction::Tools;
      // The label is required; the text after it may be missing, which leaves typed empty.
      ok = static_cast<bool>(in >> action.text);
      action.typed = restOfLine(in);
    } else if (verb == "close") {
      action.kind = PlayerAction::Close;
    } else if (verb == "quit") {
      action.kind = PlayerAction::Quit;
    } else {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
    out.push_back(action);
  }
  return true;
}
