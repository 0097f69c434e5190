// The guide stays true: every tag of the tag table has a section naming each of its attributes,
// every settings key the engine reads is described, every example tag is one the engine knows,
// and the first game of the guide plays as the guide says.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/check/game_check.h"
#include "engine/tag_attributes.h"
#include "engine/tag_rows.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_program.h"

namespace {

std::string source(const std::string& relative) { return readText(std::filesystem::path(NVQ_SOURCE_DIR) / relative); }

std::string guide() { return source("docs/making-a-game.md"); }

// The text of the guide's section that starts with `heading` (a whole line), up to the next
// heading of the same or a higher level.
std::string section(const std::string& text, const std::string& heading) {
  size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  std::string level = heading.substr(0, heading.find(' ') + 1);
  size_t end = start + 1;
  while ((end = text.find("\n#", end + 1)) != std::string::npos) {
    size_t hashes = text.find_first_not_of('#', end + 1) - end - 1;
    if (hashes <= level.size() - 1) break;
  }
  return text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// Tag name -> the text of its section in the reference ("### `A`, `B`" gives both names).
std::map<std::string, std::string> tagSections() {
  std::string reference = section(guide(), "## Tag reference");
  std::map<std::string, std::string> sections;
  std::regex heading("\n### (.*)\n");
  for (std::sregex_iterator it(reference.begin(), reference.end(), heading), end; it != end; ++it) {
    size_t bodyStart = static_cast<size_t>(it->position() + it->length());
    size_t bodyEnd = reference.find("\n### ", bodyStart);
    std::string body = reference.substr(bodyStart, bodyEnd == std::string::npos ? std::string::npos : bodyEnd - bodyStart);
    std::string names = (*it)[1];
    std::regex name("`([^`]+)`");
    for (std::sregex_iterator n(names.begin(), names.end(), name), nEnd; n != nEnd; ++n) sections[(*n)[1]] = body;
  }
  return sections;
}

TEST(MakingAGame, TheTagReferenceHasASectionForEveryTagNamingEachAttribute) {
  std::map<std::string, std::string> sections = tagSections();
  std::set<std::string> tableNames;
  for (const TagRow& row : builtInTagRows()) {
    if (!row.name) continue;
    tableNames.insert(row.name);
    EXPECT_EQ(sections.count(row.name), 1u) << row.name << " has no heading in the tag reference";
  }
  for (const TagAttribute& attribute : builtInTagAttributes()) {
    if (!attribute.key || sections.count(attribute.tag) == 0) continue;
    EXPECT_NE(sections[attribute.tag].find(std::string("`") + attribute.key + "`"), std::string::npos)
        << attribute.tag << " " << attribute.key << " is not described";
  }
  for (const auto& [name, body] : sections) EXPECT_EQ(tableNames.count(name), 1u) << name << " is no tag of the table";
}

TEST(MakingAGame, EveryExampleTagIsKnownWithAttributesItTakes) {
  std::string examples;
  std::string reference = section(guide(), "## Tag reference");
  std::regex exampleLine("\n    (<[^\n]*)");
  for (std::sregex_iterator it(reference.begin(), reference.end(), exampleLine), end; it != end; ++it)
    examples += std::string((*it)[1]) + "\n";
  ASSERT_FALSE(examples.empty());
  GameFixture game;
  game.ini("START.TXT").extensionSettings().scenario("START.TXT", examples);
  for (const Finding& finding : checkGame(game.dir())) {
    EXPECT_EQ(finding.text.find("unknown tag"), std::string::npos) << finding.line << ": " << finding.text;
    EXPECT_EQ(finding.text.find("does not take"), std::string::npos) << finding.line << ": " << finding.text;
    EXPECT_EQ(finding.text.find("not closed"), std::string::npos) << finding.line << ": " << finding.text;
  }
}

// Every key the start-up reads from the settings files, taken from the code that reads them.
TEST(MakingAGame, EverySettingsKeyTheEngineReadsIsDescribed) {
  std::string text = guide();
  std::string ini = section(text, "## `nvq.ini`");
  std::string configuration = source("engine/shell/configuration.cpp");
  std::regex iniKey("get(?:Int|String)?\\(\"(GameData|Debug)\", \"([A-Za-z0-9]+)\"");
  int iniKeys = 0;
  for (std::sregex_iterator it(configuration.begin(), configuration.end(), iniKey), end; it != end; ++it, ++iniKeys)
    EXPECT_NE(ini.find("| `" + std::string((*it)[1]) + "` | `" + std::string((*it)[2]) + "` |"), std::string::npos)
        << (*it)[1] << " " << (*it)[2] << " of nvq.ini";
  EXPECT_GE(iniKeys, 5);
  std::string extension = section(text, "## The extension settings file `MES/NVQEX.INI`");
  std::string settings = source("engine/shell/extension_settings.cpp");
  std::regex extensionKey("findKey\\(l, \"([A-Z]+=)\"\\)");
  int extensionKeys = 0;
  for (std::sregex_iterator it(settings.begin(), settings.end(), extensionKey), end; it != end; ++it, ++extensionKeys)
    EXPECT_NE(extension.find("| `" + std::string((*it)[1]) + "` |"), std::string::npos) << (*it)[1];
  EXPECT_GE(extensionKeys, 10);
}

// The files of the guide's first game: code blocks whose info names a file ("```ini nvq.ini").
std::map<std::string, std::string> firstGameFiles() {
  std::string first = section(guide(), "## A first game");
  std::map<std::string, std::string> files;
  std::regex block("```[a-z]+ ([A-Za-z0-9_./]+)\n([^`]*)```");
  for (std::sregex_iterator it(first.begin(), first.end(), block), end; it != end; ++it) files[(*it)[1]] = (*it)[2];
  return files;
}

TEST(MakingAGame, TheFirstGameIsTenLinesAndPlaysAsTheGuideSays) {
  std::map<std::string, std::string> files = firstGameFiles();
  ASSERT_EQ(files.size(), 3u);
  const std::string& start = files["MES/START.TXT"];
  EXPECT_EQ(std::count(start.begin(), start.end(), '\n'), 10);
  GameFixture game;
  for (const auto& [name, text] : files) game.textFile(name, text);
  EXPECT_EQ(findingsAsText(checkGame(game.dir())), "");
  // The player turns the page, takes the second row (the first Down highlights the first) and
  // turns the last page.
  game.file("input.txt", bytesOf("click\nkey Down\nkey Down\nkey Return\nclick\n"));
  ProgramRun run = runGame(game.dir(), {"--exit-on-stop", "--input", game.path("input.txt").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(logLines(run, "T"), (std::vector<std::string>{"Hello! This is my first game.", "Coffee it is."}));
  EXPECT_EQ(varValue(run, "DRINK"), "num\t2");
}

}  // namespace
