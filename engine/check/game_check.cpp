/*
 * Checks a whole game without playing it: it reads the configuration, scans each scenario once,
 * and compares tags, attributes, files, jumps and variables with what the engine's tables and
 * resources offer. A scenario's own tags are judged as it is loaded. Jump targets and variable
 * reads are only collected then, because their answer may lie in a file read later, and checkAll
 * settles them at the end. Script text is handled as Shift-JIS and becomes UTF-8 when it enters a
 * finding. The configuration must be read before the checker is built, and the findings are sorted
 * by place last.
 */
#include "engine/check/game_check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "engine/audio/midi_player.h"
#include "engine/check/page_fit.h"
#include "engine/check/scenario_scan.h"
#include "engine/core/report.h"
#include "engine/engine.h"
#include "engine/shell/configuration.h"
#include "engine/storage/resources.h"
#include "engine/tag_attributes.h"
#include "engine/tag_rows.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// Counts the bytes of the whole reference, file, '#' and label together: 31 pass and 32 do not.
// checkTarget applies it only when a file is named.
constexpr size_t kMaxScenarioRef = 31;

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Only the name is put in upper case, so `suffix` must be given in upper case already.
bool endsWithNoCase(const std::string& name, std::string_view suffix) {
  return name.size() >= suffix.size() && platform::upperSjis(name.substr(name.size() - suffix.size())) == suffix;
}

// The text of a value written as one quoted literal, or nothing.
std::optional<std::string> literal(const std::string& value) {
  // The first quote after the opening one must be the last character. So `"A"` gives A and `""`
  // gives an empty text, while `"A"+"B"` and a lone quote give nothing and are left to be read as
  // expressions.
  if (value.size() < 2 || value[0] != '"' || value.find('"', 1) != value.size() - 1) return std::nullopt;
  return value.substr(1, value.size() - 2);
}

std::string utf8(std::string_view sjis) { return platform::sjisToUtf8(sjis); }

// The least number of inserted, removed or replaced bytes that turns `a` into `b`; ENDF and ENDIF
// are 1 apart. One row of the usual table is enough, as each cell needs only its upper, left and
// upper-left neighbours.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      // Here row[j] is still the previous row's value, row[j - 1] is already this row's, and
      // `diagonal` keeps the previous row's left neighbour, which has been overwritten.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A jump written in a tag, checked once every file it may name has been read.
struct PendingTarget {
  // The upper-case key of `scenarios_`, not the display name, since checkTarget looks the file up
  // by it.
  std::string scenario;  // the file the jump is written in
  size_t offset = 0;
  // The text between the quotes, as FILE, FILE#LABEL or #LABEL.
  std::string target;
};

// Holds what is learned across all scenarios. load() fills the collections file by file, and
// checkAll() draws the conclusions that need every file, so it is called once, after any separate
// load().
class GameChecker {
 public:
  // The map keeps pointers to the rows, so both tables must outlive the checker. Whether the
  // extension's tags count is decided here, once, from the engine's state at this moment.
  explicit GameChecker(std::vector<Finding>& findings) : findings_(findings) {
    for (const TagAttribute& row : builtInTagAttributes()) tags_[row.tag].push_back(&row);
    if (!engine().extension.resource.empty())
      for (const TagAttribute& row : extensionTagAttributes()) tags_[row.tag].push_back(&row);
  }

  void checkAll(const std::vector<std::string>& names) {
    for (const std::string& name : names) load(name);
    // checkTarget can load a scenario whose own jumps are appended to `pending_`. The index and
    // the size read anew on each pass take those in, and the copy stays valid when the vector
    // moves its elements. The loop ends because a file already loaded adds nothing more.
    for (size_t i = 0; i < pending_.size(); ++i) checkTarget(PendingTarget(pending_[i]));  // may load more files
    // Runs after the jumps, since a file reached only by a jump may hold the assignment that
    // clears a warning. Names beginning with _SYS_ are exempt.
    for (const auto& [name, finding] : firstReads_) {
      if (sets_.count(name) != 0 || name.rfind("_SYS_", 0) == 0) continue;
      Finding unset = finding;
      unset.text = "the variable " + utf8(name) + " is read but never set in any scenario";
      findings_.push_back(unset);
    }
  }

  // The scenario `name`, read and checked the first time it is asked for; null when it is missing.
  const ScannedScenario* load(const std::string& name) {
    // Names that differ only in case share one entry, so a file is scanned and reported once.
    std::string key = platform::upperSjis(name);
    if (auto found = scenarios_.find(key); found != scenarios_.end()) return found->second.get();
    auto block = readResourcePages(key, resourceKind::Scenario, false);
    if (!block) {
      // The null entry remembers the failure: later jumps to the same file get their answer
      // without another read.
      scenarios_[key] = nullptr;
      return nullptr;
    }
    auto scenario = std::make_unique<ScannedScenario>();
    scenario->name = key;
    scenario->display = displayName(name);
    scanScenario(std::string_view(block->text(), block->size), *scenario, findings_);
    // The pointer stays good after the move, because the map owns the scenario through a
    // unique_ptr and later insertions do not move the object itself.
    const ScannedScenario* result = scenario.get();
    scenarios_[key] = std::move(scenario);
    checkTags(*result);
    pageFit_.check(*result, findings_);
    return result;
  }

 private:
  std::string displayName(const std::string& name) const {
    const Config& config = engine().config;
    if (config.packageMode && engine().resources.directory.count(platform::upperSjis(name)) != 0) return utf8(name);
    auto path = config.packageMode ? std::nullopt : platform::resolveGamePath(config.installFolder, "MES\\" + name);
    if (!path) path = platform::resolveGamePath(config.installFolder, name);
    if (!path) return utf8(name);
    return path->lexically_relative(config.installFolder).generic_string();
  }

  void add(const ScannedScenario& scenario, size_t offset, FindingLevel level, std::string text) {
    findings_.push_back(scenario.findingAt(offset, level, std::move(text)));
  }

  // Walks the tags in file order with a single open IF instead of a stack, because blocks do not
  // nest. For IF, IF, ENDIF, ENDIF the second IF is an error, the first ENDIF closes the block and
  // the second ENDIF gets a warning.
  void checkTags(const ScannedScenario& scenario) {
    size_t openIf = std::string::npos;
    bool elseSeen = false;
    for (const ScannedTag& tag : scenario.tags) {
      if (tag.broken) continue;
      auto rows = tags_.find(tag.name);
      if (rows == tags_.end()) {
        // tag.offset is one before the start of the tag's text, so the column points at the name
        // itself.
        add(scenario, tag.offset + 1, FindingLevel::Error, "unknown tag " + utf8(tag.name) + suggestion(tag.name));
        continue;
      }
      if (tag.name == "IF") {
        if (openIf != std::string::npos)
          add(scenario, tag.offset, FindingLevel::Error,
              "IF inside an open IF block: blocks do not nest, and the inner ENDIF ends both");
        // The newer IF replaces the older one, so a block left open at the end is reported at the
        // last IF.
        openIf = tag.offset;
        elseSeen = false;
      } else if (tag.name == "ELSE") {
        if (openIf == std::string::npos)
          add(scenario, tag.offset, FindingLevel::Warning, "ELSE without an open IF block: what follows runs");
        else if (elseSeen)
          add(scenario, tag.offset, FindingLevel::Error, "a second ELSE in one IF block");
        elseSeen = true;
      } else if (tag.name == "ENDIF" || tag.name == "/IF") {
        if (openIf == std::string::npos)
          add(scenario, tag.offset, FindingLevel::Warning, utf8(tag.name) + " without an open IF block");
        openIf = std::string::npos;
      }
      // This tag counts as a write to SEL; without the entry, scripts that read SEL after it could
      // be warned about a variable never set.
      if (tag.name == "CHECKSCORE") sets_.insert("SEL");
      if (tag.name == "A") checkAnchor(scenario, tag);
      checkArguments(scenario, tag, rows->second);
    }
    if (openIf != std::string::npos)
      add(scenario, openIf, FindingLevel::Error, "IF without ENDIF: the block runs to the end of the file");
  }

  // Labels are found only when quoted, and a call returns just after its NAME= value.
  void checkAnchor(const ScannedScenario& scenario, const ScannedTag& tag) {
    auto has = [&](const char* key) {
      return std::find_if(tag.attributes.begin(), tag.attributes.end(),
                          [&](const ScannedAttribute& a) { return a.key == key; });
    };
    auto name = has("NAME=");
    // labelsOf accepts quoted names only, so a jump to an unquoted label would be reported as
    // well, at the jump.
    if (name != tag.attributes.end() && !literal(name->value))
      add(scenario, name->valueOffset, FindingLevel::Error,
          "a label is written in double quotes: NAME=\"" + utf8(name->value) + "\"");
    // Only SUB= without HREF= is held to the rules of a call; other anchors are done here.
    if (has("SUB=") == tag.attributes.end() || has("HREF=") != tag.attributes.end()) return;
    if (name == tag.attributes.end())
      add(scenario, tag.offset, FindingLevel::Error, "a subroutine call needs NAME= with its own label to return to");
    else if (name + 1 != tag.attributes.end())
      add(scenario, name->offset, FindingLevel::Error,
          "NAME= must be the last attribute of a subroutine call: the return comes back just after it");
  }

  std::string suggestion(const std::string& name) const {
    std::string best;
    // Starting at 3 admits names at most two edits away. The strict comparison keeps the
    // alphabetically first of equally near tags, as the map is sorted.
    size_t bestDistance = 3;
    for (const auto& [known, rows] : tags_) {
      size_t distance = editDistance(name, known);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = known;
      }
    }
    return best.empty() ? std::string() : " (did you mean " + best + "?)";
  }

  void checkArguments(const ScannedScenario& scenario, const ScannedTag& tag, const std::vector<const TagAttribute*>& rows) {
    std::string_view arguments(tag.text);
    // Both offsets count from the start of the file, while the text begins one after tag.offset.
    // With the tag at 100 and its arguments at 104, 3 bytes are dropped. The minimum keeps the
    // removal inside the view, which would otherwise be undefined.
    arguments.remove_prefix(std::min(arguments.size(), tag.argumentsOffset - tag.offset - 1));
    // A first row without a key marks a tag whose arguments are free text, and that row's role
    // alone says how to read them. For other tags each row needs a key, since the search below and
    // keysOf use it as a string.
    if (rows.front()->key == nullptr) {
      switch (rows.front()->role) {
        case AttributeRole::Assignment: checkAssignment(scenario, tag, arguments); return;
        case AttributeRole::Expression: readNames(scenario, arguments, tag.argumentsOffset); return;
        case AttributeRole::Condition: checkCondition(scenario, tag, arguments); return;
        case AttributeRole::Erasure:
        case AttributeRole::Comment: return;
        default:
          if (!tag.attributes.empty())
            add(scenario, tag.attributes.front().offset, FindingLevel::Error, utf8(tag.name) + " takes no attributes");
          return;
      }
    }
    for (const ScannedAttribute& attribute : tag.attributes) {
      auto row = std::find_if(rows.begin(), rows.end(), [&](const TagAttribute* r) { return attribute.key == r->key; });
      if (row == rows.end()) {
        add(scenario, attribute.offset, FindingLevel::Error,
            utf8(tag.name) + " does not take " + utf8(attribute.key) + keysOf(rows));
        continue;
      }
      checkValue(scenario, tag, attribute, (*row)->role);
    }
  }

  static std::string keysOf(const std::vector<const TagAttribute*>& rows) {
    std::string keys;
    for (const TagAttribute* row : rows) keys += (keys.empty() ? "" : " ") + std::string(row->key);
    return " (it takes " + keys + ")";
  }

  // A case that returns has dealt with the value completely. One that breaks leaves it to
  // readNames at the end, which treats it as an expression and notes its variables; that is the
  // way of unquoted targets, media and voices.
  void checkValue(const ScannedScenario& scenario, const ScannedTag& tag, const ScannedAttribute& attribute,
                  AttributeRole role) {
    const std::string& value = attribute.value;
    auto text = literal(value);
    switch (role) {
      case AttributeRole::Flag:
      case AttributeRole::Word:
      case AttributeRole::Label:
        return;
      case AttributeRole::SetsVariable: {
        std::string name = text ? *text : value;
        name = name.substr(0, name.find_first_of(" \""));
        if (!name.empty()) sets_.insert(name);
        return;
      }
      case AttributeRole::Target:
        if (text) {
          // The target is only queued, as its file may not be read yet. An empty one is accepted
          // in ON; elsewhere it is queued too, and checkTarget reports it.
          if (!text->empty() || tag.name != "ON") pending_.push_back({scenario.name, attribute.valueOffset, *text});
          return;
        }
        break;
      case AttributeRole::Picture:
        if (text && !text->empty() && (*text)[0] != '#' &&
            !readResourceBlock(*text, resourceKind::Image, false))
          add(scenario, attribute.valueOffset, FindingLevel::Error, "the picture " + utf8(*text) + " is missing");
        // An unquoted value starting with '#' or a digit is no variable. Stopping here also keeps
        // readNames from taking the letter in a value like 0A for a variable A.
        if (text || value.empty() || value[0] == '#' || isDigit(value[0])) return;
        break;
      case AttributeRole::Media:
        if (text) {
          checkMedia(scenario, attribute.valueOffset, *text);
          return;
        }
        break;
      case AttributeRole::Voice:
        if (text) {
          if (!text->empty() && !readResourcePages(*text, resourceKind::Voice, false))
            add(scenario, attribute.valueOffset, FindingLevel::Error, "the voice " + utf8(*text) + " is missing");
          return;
        }
        break;
      default:
        break;
    }
    readNames(scenario, value, attribute.valueOffset);
  }

  // The kind comes from text anywhere in the name, not from the extension, so the order of the
  // tests matters: MIDNIGHT.WAV contains MID and is looked for as a MIDI file. A name with CDA is
  // accepted without looking for a file.
  void checkMedia(const ScannedScenario& scenario, size_t offset, const std::string& name) {
    std::string upper = platform::upperSjis(name);
    auto has = [&](std::initializer_list<const char*> words) {
      return std::any_of(words.begin(), words.end(), [&](const char* w) { return upper.find(w) != std::string::npos; });
    };
    // The kind is the first of these texts in the name, as PLAY chooses it.
    if (has({"CDA"})) return;
    bool found = true;
    const char* kind = "sound";
    if (has({"MID"})) {
      found = !mediaPath(name).empty();
      kind = "MIDI file";
    } else if (has({"WAV", "MP3", "RMP", "MP2", "MP1"})) {
      found = readResourcePages(name, resourceKind::Sound, false) != nullptr;
    } else if (has({"AVI", "WMV", "MPG"})) {
      found = !mediaPath(name).empty();
      kind = "video";
    } else {
      add(scenario, offset, FindingLevel::Error, "PLAY plays no file of this kind: " + utf8(name));
      return;
    }
    if (!found) add(scenario, offset, FindingLevel::Error, std::string("the ") + kind + " " + utf8(name) + " is missing");
  }

  // Splits the target at the first '#'. "#TOP" means label TOP in the same file, and "B.TXT" only
  // needs the file to exist. Only "" and "#" leave both parts empty. The length is tested before
  // loading, so an overlong reference is reported once and opens nothing.
  void checkTarget(const PendingTarget& pending) {
    // The entry exists and is not null, because a jump is queued only while its own scenario is
    // being checked, after load() has stored it.
    const ScannedScenario* from = scenarios_.at(pending.scenario).get();
    size_t hash = pending.target.find('#');
    std::string file = pending.target.substr(0, hash);
    std::string label = hash == std::string::npos ? "" : pending.target.substr(hash + 1);
    const ScannedScenario* to = from;
    if (!file.empty()) {
      if (pending.target.size() > kMaxScenarioRef) {
        add(*from, pending.offset, FindingLevel::Error,
            "the jump target " + utf8(pending.target) + " is longer than 31 bytes");
        return;
      }
      to = load(file);
      if (!to) {
        add(*from, pending.offset, FindingLevel::Error, "the scenario " + utf8(file) + " is missing");
        return;
      }
    }
    if (label.empty() && file.empty()) {
      add(*from, pending.offset, FindingLevel::Error, "an empty jump target");
    } else if (!label.empty() && labelsOf(*to).count(label) == 0) {
      add(*from, pending.offset, FindingLevel::Error,
          "the label " + utf8(label) + " is not in " + (to == from ? std::string("this file") : to->display) +
              ": the jump ends the script");
    }
  }

  // Label names are compared exactly, case included, and a label written twice counts once.
  static std::set<std::string> labelsOf(const ScannedScenario& scenario) {
    std::set<std::string> labels;
    for (const ScannedTag& tag : scenario.tags) {
      if (tag.name != "A") continue;
      for (const ScannedAttribute& attribute : tag.attributes)
        if (auto text = literal(attribute.value); text && attribute.key == "NAME=") labels.insert(*text);
    }
    return labels;
  }

  void checkAssignment(const ScannedScenario& scenario, const ScannedTag& tag, std::string_view arguments) {
    size_t start = arguments.find_first_not_of(' ');
    size_t equals = arguments.find('=');
    // An '=' at or before the first character that is not a blank leaves no name, as in "=5".
    if (start == std::string_view::npos || equals == std::string_view::npos || equals <= start) {
      add(scenario, tag.offset, FindingLevel::Error, utf8(tag.name) + " is written NAME=value");
      return;
    }
    // For "COUNT = COUNT+1" the '=' is at 6, the cut gives "COUNT " and the next line drops the
    // blank. The right side then starts at 7, and the offset passed on grows by the same 7, so
    // findings keep their true column.
    std::string name(arguments.substr(start, equals - start));
    name = platform::upperSjis(name.substr(0, name.find(' ')));
    sets_.insert(name);
    readNames(scenario, arguments.substr(equals + 1), tag.argumentsOffset + equals + 1);
  }

  void checkCondition(const ScannedScenario& scenario, const ScannedTag& tag, std::string_view arguments) {
    size_t op = arguments.find_first_of("=!<]");
    if (op == std::string_view::npos) {
      add(scenario, tag.offset, FindingLevel::Error, "the condition has no operator (==, !=, <, <=, ], ]=)");
      return;
    }
    char c = arguments[op];
    // '=' and '!' always take two characters, '<' and ']' only when '=' follows. "A<=10" has its
    // right side at 3 and "A<B" at 2, while in "A=1" the 1 is swallowed and no right side remains.
    bool two = c == '=' || c == '!' || (op + 1 < arguments.size() && arguments[op + 1] == '=');
    if (c == '=' && (op + 1 >= arguments.size() || arguments[op + 1] != '='))
      add(scenario, tag.argumentsOffset + op, FindingLevel::Warning,
          "equality is written ==: a single = also swallows the character after it");
    readNames(scenario, arguments.substr(0, op), tag.argumentsOffset);
    // With "A=" the sum would be 3 in a text of 2; the limit keeps the substr below from throwing.
    size_t right = std::min(arguments.size(), op + (two ? 2 : 1));
    if (right < arguments.size() && arguments[right] != '"')
      readNames(scenario, arguments.substr(right), tag.argumentsOffset + right);
  }

  // Notes every variable an expression reads.
  void readNames(const ScannedScenario& scenario, std::string_view expression, size_t offset) {
    // Quoted texts, '#' values and numbers are stepped over first, so that letters inside them are
    // not taken for variables. A quote that never closes ends the reading.
    for (size_t i = 0; i < expression.size();) {
      char c = expression[i];
      if (c == '"') {
        size_t close = expression.find('"', i + 1);
        i = close == std::string_view::npos ? expression.size() : close + 1;
      } else if (c == '#') {
        for (++i; i < expression.size() && isHexDigit(expression[i]);) ++i;
      } else if (isDigit(c)) {
        while (i < expression.size() && isDigit(expression[i])) ++i;
      } else if (isNameStart(c)) {
        size_t start = i;
        while (i < expression.size() && (isNameStart(expression[i]) || isDigit(expression[i]))) ++i;
        std::string name = platform::upperSjis(expression.substr(start, i - start));
        // One place per variable is kept, the first met in loading order. Its text stays empty
        // until checkAll knows whether the variable is ever set.
        if (firstReads_.count(name) == 0) firstReads_[name] = scenario.findingAt(offset + start, FindingLevel::Warning, "");
      } else {
        // A two-byte character is skipped whole, because its second byte can be an ASCII letter:
        // in 0x83 0x41 the 0x41 would otherwise be read as a variable A.
        i += isSjisLead(c) && i + 1 < expression.size() ? 2 : 1;
      }
    }
  }

  std::vector<Finding>& findings_;
  PageFitCheck pageFit_;
  std::map<std::string, std::vector<const TagAttribute*>> tags_;
  std::map<std::string, std::unique_ptr<ScannedScenario>> scenarios_;  // null: missing
  std::vector<PendingTarget> pending_;
  // Variables written anywhere in the game. Neither the order of the scripts nor whether a branch
  // can run is considered.
  std::set<std::string> sets_;
  std::map<std::string, Finding> firstReads_;
};

// The scenario files a game ships: the texts of MES\, or of the packages.
std::vector<std::string> shippedScenarios() {
  std::vector<std::string> names;
  const Config& config = engine().config;
  if (config.packageMode) {
    for (const auto& [name, entry] : engine().resources.directory)
      if (endsWithNoCase(name, ".TXT")) names.push_back(name);
  } else if (auto folder = platform::resolveGamePath(config.installFolder, "MES")) {
    for (const std::string& file : platform::filesInFolder(*folder))
      if (endsWithNoCase(file, ".TXT")) names.push_back(platform::utf8ToSjis(file));
  }
  // The sorted order makes the place kept for a variable's first read independent of how the
  // folder was listed.
  std::sort(names.begin(), names.end());
  return names;
}

// A finding about the initialisation file, on the line of `key` when it has one.
Finding iniFinding(const std::string& key, std::string text) {
  // Line and column stay 1 when the file cannot be read or has no such key.
  Finding finding;
  finding.file = engine().config.iniName;
  finding.text = std::move(text);
  std::vector<uint8_t> bytes;
  if (auto path = platform::resolveGamePath(engine().config.installFolder, engine().config.iniName);
      path && platform::readWholeFile(*path, bytes)) {
    std::string ini(bytes.begin(), bytes.end());
    std::string upper = platform::upperSjis(ini);
    for (size_t at = 0, line = 1; at < upper.size(); ++line) {
      size_t end = upper.find('\n', at);
      // The key must stand at the very start of a line and be followed at once by '=': "Start" is
      // compared as the six characters "START=", in any case.
      if (upper.compare(at, key.size() + 1, platform::upperSjis(key) + "=") == 0) {
        finding.line = static_cast<int>(line);
        break;
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return finding;
}

}  // namespace

std::vector<Finding> checkGame(const std::filesystem::path& gameDir) {
  std::vector<Finding> findings;
  Engine& owner = engine();
  // Set before readConfiguration, so that the configuration is read with this folder in place.
  owner.config.installFolder = gameDir;
  // Start-up's own reports (a missing initialisation file, a broken package) are findings too.
  setReportSinks(ReportSinks{
      [&findings](TraceLevel level, const std::string& text) {
        if (level == TraceLevel::Error) findings.push_back(Finding{engine().config.iniName, 1, 1, FindingLevel::Error, utf8(text)});
      },
      [&findings](int code, const std::string& text) {
        findings.push_back(Finding{engine().config.iniName, 1, 1, FindingLevel::Error, utf8(errorMessage(code, text))});
      }});
  GameConfiguration configuration;
  bool configured = readConfiguration(configuration);
  // Both sinks hold a reference to the local `findings`, so they must be gone before any return.
  // Removing them here also keeps reports made during the scan out of the list.
  setReportSinks({});
  if (!configured) {
    // A failed start always leaves at least one error, so the command cannot exit with 0.
    if (!hasErrors(findings)) findings.push_back(Finding{owner.config.iniName, 1, 1, FindingLevel::Error, "the game cannot start"});
    return findings;
  }
  GameChecker checker(findings);
  // These two scenarios are loaded ahead of the shipped ones, and an empty name is passed over.
  // When one is missing, the finding points to its key in the initialisation file.
  for (auto [key, name] : {std::pair{"Start", configuration.startScenario}, {"Select", owner.controlFlow.titleScenario}})
    if (!name.empty() && !checker.load(name))
      findings.push_back(iniFinding(key, "the scenario " + utf8(name) + " is missing"));
  checker.checkAll(shippedScenarios());
  // Findings at the same place keep the order in which they were made.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
  });
  return findings;
}
