#include "engine/check/page_fit.h"

#include <string>

#include "engine/engine.h"
#include "engine/scene/message_window.h"
#include "engine/scene/message_window_markup.h"
#include "engine/script/reader.h"

namespace {

// The tag text as the engine's loader leaves it: upper case outside double quotes.
std::string folded(const std::string& text) {
  std::string out = text;
  bool quoted = false;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '"') quoted = !quoted;
    else if (isSjisLead(out[i])) ++i;
    else if (!quoted && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  }
  return out;
}

// Types one character; true when the page is full: the wrap that the typing loop reports as a
// full page, or a character whose line (after BR or LOCATE) reaches below the text area.
bool typeOverflows(MessageWindow& window, const char* ch, int length) {
  bool wrappedOver = window.typeCharacter(ch, length);
  return wrappedOver || window.belowTextArea();
}

bool isPageEnd(const std::string& name) { return name == "P" || name == "SELECT" || name == "INPUT"; }

}  // namespace

PageFitCheck::PageFitCheck() {
  const Engine& owner = engine();
  int32_t w = owner.config.screenWidth, h = owner.config.screenHeight;
  if (owner.extension.messageWindowKind == 1) {
    window_ = makeSkinnedWindow(w, h);
    if (window_->loadSettings() == 0) window_.reset();
  }
  if (!window_) window_ = makeBuiltinWindow(w, h);
  const ExtensionSettings& extension = owner.extension;
  window_->setBreakLists({extension.noLineHead, extension.noLineFuta, extension.talkStartChar});
}

PageFitCheck::~PageFitCheck() = default;

// The rows of a choice stand one line apart from the top of the text area, below its margin: the
// rows past its bottom are drawn outside the window, where the pointer cannot choose them.
void PageFitCheck::checkChoiceRows(const ScannedScenario& scenario, const ScannedTag& tag, const std::string& folded,
                                   std::vector<Finding>& findings) {
  const MessageWindow& window = *window_;
  int rows = 0;
  for (int n = 1; n <= 9; ++n)
    if (findKey(folded.c_str(), ("ALT" + std::to_string(n) + "=").c_str())) rows = n;
  const int64_t line = std::max(window.fontSize(), 1), room = int64_t{window.textRect().h} - window.margin();
  if (rows == 0 || int64_t{rows} * line <= room) return;
  findings.push_back(scenario.findingAt(tag.offset, FindingLevel::Warning,
                                        "the choice's " + std::to_string(rows) + " rows do not fit in the message window: it holds " +
                                            std::to_string(std::max<int64_t>(room / line, 0)) +
                                            " at this font size (use a smaller FONT SIZE or fewer choices)"));
}

void PageFitCheck::check(const ScannedScenario& scenario, std::vector<Finding>& findings) {
  MessageWindow& window = *window_;
  window.setOpen(false);
  window.selectType(0);
  window.resetFont();
  window.cursor() = TextCursor{};
  bool reported = false;  // one finding per page
  size_t at = 0;
  const std::string& text = scenario.text;
  auto type = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < text.size() && text[i] != '\0';) {
      int length = isSjisLead(text[i]) && i + 1 < to ? 2 : 1;
      if (text[i] != '\r' && text[i] != '\n' && !reported && typeOverflows(window, text.data() + i, length)) {
        findings.push_back(scenario.findingAt(i, FindingLevel::Warning,
                                              "the page does not fit in the message window: the text runs below "
                                              "its last line (end the page with P earlier)"));
        reported = true;
      }
      i += static_cast<size_t>(length);
    }
  };
  for (const ScannedTag& tag : scenario.tags) {
    type(at, tag.offset);
    at = tag.end;
    if (tag.broken) continue;
    const std::string& name = tag.name;
    std::string t = folded(tag.text);
    if (name == "MSGOPEN" || name == "MSG" || name == "MES") {
      if (const char* p = findKey(t.c_str(), "TYPE=")) window.selectType(readValue(p, nullptr));
      if (const char* p = findKey(t.c_str(), "BORDER=")) window.setMargin(readValue(p, nullptr));
      window.setOpen(true);
    } else if (name == "MSGCLOSE" || name == "/MSG" || name == "/MES") {
      window.setOpen(false);
      window.cursor() = TextCursor{};
      reported = false;
    } else if (name == "BR") {
      window.lineBreak();
    } else if (isPageEnd(name)) {
      if (name == "SELECT") checkChoiceRows(scenario, tag, t, findings);
      window.cursor() = TextCursor{};
      window.resetPageText();
      reported = false;
    } else if (name == "FONT") {
      applyFontTag(window, t.c_str());
    } else if (name == "/FONT") {
      window.resetFont();
    } else if (name == "LOCATE") {
      applyLocate(t.c_str(), window.cursor());
    }
  }
  type(at, text.size());
}
