/*
 * Turns the raw bytes of a scenario into Shift-JIS text, a line index and a list of tags, and adds
 * a finding for each problem it meets on the way. The encoding is settled first, because the
 * offsets kept in the tags count bytes of the final text. The tags are cut next, and those that
 * are neither broken nor comments then get their attributes split. Findings take their line and
 * column from the index, so it is built again whenever the text is replaced.
 */
#include "engine/check/scenario_scan.h"

#include <algorithm>

#include "platform/sjis.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A lead byte at the very end counts as one byte, so a step never passes the end of the text. The
// byte after a lead is not tested here.
size_t characterLength(std::string_view text, size_t at) {
  return isSjisLead(text[at]) && at + 1 < text.size() ? 2 : 1;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

// The offset of the first byte that is no Shift-JIS, or npos.
size_t firstNonSjis(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    auto byte = static_cast<uint8_t>(text[at]);
    // ASCII and the half-width katakana (0xA1 to 0xDF) stand alone. A lead byte without a valid
    // trail byte, or at the end of the text, is reported at its own offset.
    if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) {
      ++at;
    } else if (platform::isLeadByte(byte) && at + 1 < text.size() && platform::isTrailByte(static_cast<uint8_t>(text[at + 1]))) {
      at += 2;
    } else {
      return at;
    }
  }
  return std::string_view::npos;
}

// Brings the file to Shift-JIS as the engine reads it, saying what it had to do.
void settleEncoding(std::string_view bytes, ScannedScenario& scenario, std::vector<Finding>& findings) {
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    std::string_view utf8 = bytes.substr(kUtf8Mark.size());
    size_t bad = std::string_view::npos;
    std::string sjis = platform::utf8ToSjis(utf8, &bad);
    if (bad != std::string_view::npos) {
      // The offset in `bad` counts in the UTF-8 bytes after the mark, so that text and its lines
      // stand in until the finding has its position. The Shift-JIS text then replaces them, and
      // the index is rebuilt below.
      scenario.text = std::string(utf8);
      scenario.lines.build(scenario.text);
      findings.push_back(scenario.findingAt(bad, FindingLevel::Error,
                                            "a character that has no Shift-JIS form: the engine refuses this file"));
      scenario.text = platform::utf8ToSjis(utf8.substr(0, bad));  // the rest is not read
    } else {
      scenario.text = std::move(sjis);
    }
    scenario.lines.build(scenario.text);
    return;
  }
  scenario.text = std::string(bytes);
  scenario.lines.build(scenario.text);
  // Japanese in Shift-JIS is next to never valid UTF-8 (its trail bytes break the sequences), while
  // Japanese in UTF-8 often passes as Shift-JIS byte by byte: UTF-8 is what decides.
  if (size_t nonAscii = platform::firstUtf8Character(bytes); nonAscii != std::string_view::npos) {
    // Counted in the UTF-8 text, whose lines are the file's lines.
    findings.push_back(scenario.findingAt(nonAscii, FindingLevel::Error,
                                          "the file is UTF-8 without the byte order mark: the engine reads it as "
                                          "Shift-JIS; save it as Shift-JIS or as UTF-8 with the mark"));
    // Scanning goes on with the converted text, so the tags of a file without the mark are still
    // cut and checked.
    scenario.text = platform::utf8ToSjis(bytes);
    scenario.lines.build(scenario.text);
    return;
  }
  size_t bad = firstNonSjis(bytes);
  if (bad != std::string_view::npos) findings.push_back(scenario.findingAt(bad, FindingLevel::Error, "a byte that is not Shift-JIS"));
}

// The tags of the text, cut as the reader cuts them; comments are skipped whole.
void cutTags(ScannedScenario& scenario, std::vector<Finding>& findings) {
  const std::string& text = scenario.text;
  size_t at = 0;
  while (at < text.size()) {
    // A zero byte ends the scenario: tags after it are not cut.
    if (text[at] == '\0') break;
    if (text[at] != '<') {
      at += characterLength(text, at);
      continue;
    }
    ScannedTag tag;
    tag.offset = at;
    // The first ">" closes the tag, even between quotes; such a tag is then left with an unpaired
    // quote and marked broken below.
    size_t close = at + 1;
    while (close < text.size() && text[close] != '>' && text[close] != '\0') close += characterLength(text, close);
    // With no ">" before a zero byte or the end, there is no tag to keep and nowhere to resume, so
    // cutting stops here.
    if (close >= text.size() || text[close] != '>') {
      findings.push_back(scenario.findingAt(at, FindingLevel::Error, "a tag without its closing \">\""));
      return;
    }
    tag.text = text.substr(at + 1, close - at - 1);
    size_t nameEnd = tag.text.find(' ');
    tag.name = upperAscii(tag.text.substr(0, nameEnd));
    // Points at the space after the name, or at the ">" when there is none. For "<FONT SIZE=24>"
    // at offset 10 the name is 4 long, which gives 15.
    tag.argumentsOffset = at + 1 + (nameEnd == std::string::npos ? tag.text.size() : nameEnd);
    at = close + 1;
    tag.end = at;
    if (tag.name == "!--") {
      // The comment ends at the first " -->" whose ">" is this tag's or a later one.
      size_t end = text.find(" -->", close >= 3 ? close - 3 : 0);
      // In "<!-- a>b -->" the first ">" is at 6, the search starts at 3 and finds the end at 8, so
      // scanning resumes at 12. Without an end mark it resumes just after the first ">".
      if (end != std::string::npos) at = end + 4;
      tag.end = at;
      scenario.tags.push_back(std::move(tag));
      continue;
    }
    if (tag.text.find_first_of("\r\n") != std::string::npos) {
      size_t lineEnd = tag.text.find_first_of("\r\n");
      findings.push_back(scenario.findingAt(tag.offset, FindingLevel::Error,
                                            "the tag " + platform::sjisToUtf8(tag.text.substr(0, lineEnd)) +
                                                " is not closed on its line: a \">\" is missing"));
      tag.broken = true;
    }
    // Holds the offset of the quote still open, and is cleared by its partner. In A="x" B="y the
    // quotes stand at 2, 4 and 8, so 8 remains and the finding points at that last quote.
    size_t unpaired = std::string::npos;
    for (size_t i = 0; i < tag.text.size(); i += characterLength(tag.text, i))
      if (tag.text[i] == '"') unpaired = unpaired == std::string::npos ? i : std::string::npos;
    if (unpaired != std::string::npos && !tag.broken) {
      findings.push_back(scenario.findingAt(tag.offset + 1 + unpaired, FindingLevel::Error,
                                            "a quote that is not closed in its tag"));
      tag.broken = true;
    }
    scenario.tags.push_back(std::move(tag));
  }
}

}  // namespace

bool isSjisLead(char byte) { return platform::isLeadByte(static_cast<uint8_t>(byte)); }

void LineIndex::build(std::string_view text) {
  // Only a view is kept: the text must outlive the index and stay unchanged, or build must run
  // again.
  text_ = text;
  starts_.assign(1, 0);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts_.push_back(i + 1);
}

void LineIndex::position(size_t offset, int& line, int& column) const {
  auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  size_t start = *(next - 1);
  line = static_cast<int>(next - starts_.begin());
  column = 1;
  for (size_t at = start; at < offset && at < text_.size(); at += characterLength(text_, at)) ++column;
}

Finding ScannedScenario::findingAt(size_t offset, FindingLevel level, std::string message) const {
  Finding finding;
  finding.file = display;
  finding.level = level;
  finding.text = std::move(message);
  lines.position(offset, finding.line, finding.column);
  return finding;
}

// A value runs to the first space outside quotes. TEXT="a b" WAIT gives the key TEXT= with the
// value "a b", quotes kept, then the flag word WAIT with an empty value and a value offset of 0.
// Each round consumes at least one byte, even for a lone "=", so the loop ends.
std::vector<ScannedAttribute> splitAttributes(std::string_view arguments, size_t argumentsOffset) {
  std::vector<ScannedAttribute> attributes;
  size_t at = 0;
  while (at < arguments.size()) {
    if (arguments[at] == ' ') {
      ++at;
      continue;
    }
    ScannedAttribute attribute;
    attribute.offset = argumentsOffset + at;
    size_t keyEnd = at;
    while (keyEnd < arguments.size() && arguments[keyEnd] != ' ' && arguments[keyEnd] != '=')
      keyEnd += characterLength(arguments, keyEnd);
    attribute.key = upperAscii(arguments.substr(at, keyEnd - at));
    at = keyEnd;
    if (at < arguments.size() && arguments[at] == '=') {
      attribute.key += '=';
      ++at;
      attribute.valueOffset = argumentsOffset + at;
      bool quoted = false;
      size_t valueEnd = at;
      while (valueEnd < arguments.size() && (quoted || arguments[valueEnd] != ' ')) {
        if (arguments[valueEnd] == '"') quoted = !quoted;
        valueEnd += characterLength(arguments, valueEnd);
      }
      attribute.value = std::string(arguments.substr(at, valueEnd - at));
      at = valueEnd;
    }
    attributes.push_back(std::move(attribute));
  }
  return attributes;
}

void scanScenario(std::string_view bytes, ScannedScenario& scenario, std::vector<Finding>& findings) {
  settleEncoding(bytes, scenario, findings);
  cutTags(scenario, findings);
  // Tags are appended by the cutting step, so the scenario should arrive with an empty list.
  // Broken tags and comments stay in it without attributes.
  for (ScannedTag& tag : scenario.tags) {
    if (tag.broken || tag.name == "!--") continue;
    std::string_view arguments(tag.text);
    // The arguments offset counts in the scenario; taking off the tag's offset and its "<" turns
    // it into an index in the tag's own text, such as 15 - 10 - 1 = 4.
    arguments.remove_prefix(tag.argumentsOffset - tag.offset - 1);
    tag.attributes = splitAttributes(arguments, tag.argumentsOffset);
  }
}
