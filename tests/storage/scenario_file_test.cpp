/*
 * Checks how scenario text is folded to capitals in place, and how a scenario file is found,
 * converted where needed, folded and handed back. Each result is judged together with what was
 * reported: the fixture's sinks put errors into a list, with the place current at that moment.
 * Both suite names are aliases of the one storage fixture, so each test starts with its own folder
 * and an empty list. Expected Japanese text is spelt as Shift-JIS bytes, since the engine works on
 * those and not on the UTF-8 of this source.
 */
#include "engine/storage/scenario_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/storage/storage_test_support.h"

namespace {

using storage_test::StorageTest;

// "閉じ符号が見つかりません。\n怪しい所はﾌｧｲﾙ『" + file + "』の以下の付近\n『" + excerpt + "』"
std::string unclosedQuoteText(const std::string& file, const std::string& excerpt) {
  // The literal is broken after \x81 because the next character, B, is also a hex digit and would
  // be taken into the escape. Keep such breaks when editing the bytes.
  return "\x95\xC2\x82\xB6\x95\x84\x8D\x86\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
         "B\n\x89\xF6\x82\xB5\x82\xA2\x8F\x8A\x82\xCD\xCC\xA7\xB2\xD9\x81w" +
         file + "\x81x\x82\xCC\x88\xC8\x89\xBA\x82\xCC\x95t\x8B\xDF\n\x81w" + excerpt + "\x81x";
}

using FoldScenarioCase = StorageTest;

// Folding depends on two states, inside a tag and inside quotes, and the text begins inside a tag.
// In <set a="x>y"b> the quoted > is passed over, so the b behind the closing quote is still tag
// text and becomes B.
TEST_F(FoldScenarioCase, FoldsTagTextOutsideQuotesOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<bg src=\"a.jpg\" fade=4>hello world<p>", "<BG SRC=\"a.jpg\" FADE=4>hello world<P>"},
      {"abc>def<ghi>jkl", "ABC>def<GHI>jkl"},                     // before the first ">" is tag text
      {"<p>he said \"hi<p>", "<P>he said \"hi<P>"},              // quotes between tags mean nothing
      {"<a>no more tags", "<A>no more tags"},
      {"<x \x83\x61y>\x83\x61z", "<X \x83\x61Y>\x83\x61z"},      // the trail byte 0x61 of "ヂ" is no "a"
      {"<set a=\"x>y\"b>", "<SET A=\"x>y\"B>"},                   // a ">" inside quotes does not end the tag
      {"<if a><else>", "<IF A><ELSE>"},
  };
  for (const Case& c : cases) {
    // Folding writes into the buffer it is given, so the literal is copied first.
    std::string text = c.in;
    EXPECT_TRUE(foldScenarioCase(text.data(), text.size(), "T.TXT")) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
  // Checked once for all cases: the lone quote between two tags must not be reported either.
  EXPECT_TRUE(errors.empty());
}

// A failed fold is not undone. The tag text before the open quote stays in capitals, and from that
// quote on nothing changes, so the later <p> stays small.
TEST_F(FoldScenarioCase, UnclosedQuoteReportsItsPlaceAndLeavesTheRestUnfolded) {
  std::string text = "<select text=\"yes\" text=\"no>\n<p>after";
  EXPECT_FALSE(foldScenarioCase(text.data(), text.size(), "START.TXT"));
  EXPECT_EQ(text, "<SELECT TEXT=\"yes\" TEXT=\"no>\n<p>after");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, errorCode::UnclosedQuote);
  EXPECT_EQ(errors[0].text, unclosedQuoteText("START.TXT", "\"no>\n<p>after"));
}

TEST_F(FoldScenarioCase, TheFirstQuoteThatSpansATagEndIsShown) {
  // The quote after "a=" is closed only by the one after "c=", across a ">": that is where the
  // missing quote belongs, even though the walk fails later.
  std::string text = "<set a=\"b>text<set c=\"d\">more";
  EXPECT_FALSE(foldScenarioCase(text.data(), text.size(), "S.TXT"));
  ASSERT_EQ(errors.size(), 1u);
  // The quote after a= pairs with the one after c=, which leaves d outside quotes, and it becomes
  // D. The quote after d then finds no partner. The excerpt begins at the first quote but shows
  // the text as already folded, hence the capital D.
  EXPECT_EQ(errors[0].text, unclosedQuoteText("S.TXT", "\"b>text<set c=\"D\">more"));
  EXPECT_EQ(text, "<SET A=\"b>text<set c=\"D\">more");
}

TEST_F(FoldScenarioCase, TheExcerptStartsAtTheQuoteThatIsReallyUnclosed) {
  struct Case {
    const char* what;
    std::string text;
    std::string excerpt;
    std::string place;  // of the quote, the column in characters
  } cases[] = {
      {"a value that rightly holds a \">\" comes first",
       "<set a=\"x>y\" b=1>text<a href=\"next>more<p>", "\"next>more<p>", "Q.TXT:1:30"},
      {"a value with a \">\" before the unclosed one, whose partner is the next value's",
       "<set a=\"x>y\">\nt<a href=\"b>t<set c=\"d\">end", "\"b>t<set c=\"D\">end", "Q.TXT:2:10"},
      {"closed values in the same tag and the last one unclosed",
       "<select text=\"yes\" text=\"no>\n<p>after", "\"no>\n<p>after", "Q.TXT:1:25"},
      {"a comparison of quoted values before the unclosed one, after two-byte characters",
       "<if a=\"1\"==\"1\">\n\x82\xa0\x82\xa2<a href=\"b>y", "\"b>y", "Q.TXT:2:11"},
  };
  for (const Case& c : cases) {
    // The fixture lives for the whole test, so without this the second case would find two errors.
    errors.clear();
    std::string text = c.text;
    EXPECT_FALSE(foldScenarioCase(text.data(), text.size(), "Q.TXT")) << c.what;
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(errors[0].text, unclosedQuoteText("Q.TXT", c.excerpt)) << c.what;
    // Columns count from 1 and by character, not by byte. In the last case two two-byte characters
    // and the eight characters of <a href= come first, so the quote is at column 11, where bytes
    // would give 13.
    EXPECT_EQ(errors[0].place, c.place) << c.what;
  }
}

// The limit of 128 bytes includes the opening quote. With 126 letters behind it 127 bytes are
// used, and a two-byte character would end at 129, so it is left out whole. With 125 letters it
// ends exactly at 128 and is kept.
TEST_F(FoldScenarioCase, ExcerptStopsAt128BytesWithoutHalvingACharacter) {
  struct Case {
    const char* what;
    std::string tail;
    size_t excerptBytes;
  } cases[] = {
      {"long single-byte text", std::string(300, 'y'), 128},
      {"a two-byte character across the limit", std::string(126, 'y') + "\x82\xA0" + "zz", 127},
      {"a two-byte character ending at the limit", std::string(125, 'y') + "\x82\xA0" + "zz", 128},
      {"short text", "yy", 3},
  };
  for (const Case& c : cases) {
    errors.clear();
    std::string text = "<a x=\"" + c.tail;
    // No NUL behind the text: the excerpt must end where the text does.
    std::vector<char> bytes(text.begin(), text.end());
    EXPECT_FALSE(foldScenarioCase(bytes.data(), bytes.size(), "L.TXT")) << c.what;
    ASSERT_EQ(errors.size(), 1u) << c.what;
    // The quote is the sixth byte of <a x=" and so stands at offset 5, where the expected excerpt
    // begins.
    EXPECT_EQ(errors[0].text, unclosedQuoteText("L.TXT", text.substr(5, c.excerptBytes))) << c.what;
  }
}

TEST_F(FoldScenarioCase, StopsAtTheTerminatingNul) {
  // The explicit length keeps the NUL and the <c> behind it in the string; without it the literal
  // would end at the NUL.
  std::string text("<a>x<b\0<c>", 10);
  EXPECT_TRUE(foldScenarioCase(text.data(), text.size(), "N.TXT"));
  EXPECT_EQ(text, std::string("<A>x<B\0<c>", 10));
  // The missing second byte must neither be looked for past the end nor count as an error.
  std::string cut = "<a \x83";  // a lead byte whose second byte is missing
  EXPECT_TRUE(foldScenarioCase(cut.data(), cut.size(), "N.TXT"));
  EXPECT_EQ(cut, "<A \x83");
}

using LoadScenarioFile = StorageTest;

TEST_F(LoadScenarioFile, ReadsFoldsAndRecords) {
  put("MES/START.TXT", "<msgopen>Hello<p>");
  put("ROOTONLY.TXT", "<bg src=\"x.jpg\">");
  // The name is asked for in small letters though the file has capitals, and the read is found on
  // record under the capital name.
  auto text = loadScenarioFile("start.txt", "");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->text(), "<MSGOPEN>Hello<P>");
  EXPECT_TRUE(wasResourceRead("START.TXT"));

  auto root = loadScenarioFile("ROOTONLY.TXT", "START.TXT");
  ASSERT_NE(root, nullptr) << "folder mode finds a scenario in the install folder root";
  EXPECT_STREQ(root->text(), "<BG SRC=\"x.jpg\">");
  EXPECT_TRUE(errors.empty());
}

// The second argument is the scenario that asked for the file; it serves the message, which names
// it first.
TEST_F(LoadScenarioFile, MissingFileReportsErrorFiveNamingBothFiles) {
  EXPECT_EQ(loadScenarioFile("NEXT.TXT", "START.TXT"), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, errorCode::MissingResource);
  EXPECT_EQ(errors[0].text,
            "\xCC\xA7\xB2\xD9[START.TXT]\x82\xA9\x82\xE7\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\xCC\xA7\xB2\xD9"
            "[NEXT.TXT]\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
  EXPECT_FALSE(closeRequestedByError()) << "the window stays open";
}

TEST_F(LoadScenarioFile, UnclosedQuoteGivesNothing) {
  // The quote is never closed before the file ends, so the load gives null rather than half-folded
  // text. Unlike a missing file, this error also asks for the window to close.
  put("MES/BAD.TXT", "<select a=\"one");
  EXPECT_EQ(loadScenarioFile("BAD.TXT", "START.TXT"), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, errorCode::UnclosedQuote);
  EXPECT_EQ(errors[0].place, "BAD.TXT:1:11") << "the place of the quote";
  EXPECT_TRUE(closeRequestedByError());
}

// A scenario kept in UTF-8 with its byte order mark is read as the Shift-JIS it stands for; one
// with a character Shift-JIS lacks is refused with an error naming the file and the line. Without
// the mark the bytes are taken as Shift-JIS, as they always were.
TEST_F(LoadScenarioFile, AUtf8ScenarioWithItsMarkBecomesShiftJis) {
  put("MES/UTF8.TXT", "\xEF\xBB\xBF<msgopen>\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF<p>");
  auto text = loadScenarioFile("UTF8.TXT", "");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->text(), "<MSGOPEN>\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD<P>");
  // The size is that of the converted text: 22 bytes, from a file of 30 with its three-byte mark,
  // as each of the five kana shrinks from three bytes to two.
  EXPECT_EQ(text->size, std::strlen(text->text()));

  // The face is on the third line behind the six characters of "three ", which gives 3:7.
  put("MES/EMOJI.TXT", "\xEF\xBB\xBFone\ntwo\nthree \xF0\x9F\x98\x80\n");
  EXPECT_EQ(loadScenarioFile("EMOJI.TXT", ""), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  // "ﾌｧｲﾙ[EMOJI.TXT]の3行目に、Shift-JISにない文字があります"
  EXPECT_EQ(errors[0].text,
            "\xCC\xA7\xB2\xD9[EMOJI.TXT]\x82\xCC" "3\x8Ds\x96\xDA\x82\xC9\x81\x41Shift-JIS\x82\xC9\x82\xC8\x82\xA2"
            "\x95\xB6\x8E\x9A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7");
  EXPECT_EQ(errors[0].place, "EMOJI.TXT:3:7") << "the column counts the characters before it";

  put("MES/PLAIN.TXT", "\x82\xB1<p>");
  auto plain = loadScenarioFile("PLAIN.TXT", "");
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->text(), "\x82\xB1<P>");
}

}  // namespace
