/*
 * Checks the scanners that find tags, attributes, quotes, comments, style rules and symbols in a
 * range given by pointers or by pointer and length. They answer with pointers into the same text,
 * so the tests compare offsets or the piece between two pointers, and the exact spot matters: some
 * results stand on the '<', others just behind what was found. One test takes its expected values
 * from a fixture table and skips without it, and the last one feeds ten MiB of a single character
 * to three of the scanners.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HtmlFixtures.h"
#include "HtmlPrepareTools.h"

namespace {

// Keeps the wanted tag away from the end of the range, with ordinary text behind it.
std::string Pad(const std::string& s) { return s + std::string(40, ' ') + "<p>tail text</p>"; }

struct AttributeCase {
  const char* tag;
  const char* name;
  const char* value;  // null: not found
};

TEST(HtmlScanner, FindAttributeFollowsItsRules) {
  // A name may follow a hyphen, so data-src answers for src, but not a letter, so xsrc does not;
  // srcset is a different name too. Case and spaces around '=' do not matter. A name inside
  // another attribute's quotes is passed over. A missing value or a quote that never closes means
  // not found, and a backslashed quote neither ends the value nor is unescaped.
  const AttributeCase cases[] = {
      {"<img data-src=\"x\" src=\"y\">", "src", "x"},
      {"<img xsrc=\"x\" src=\"y\">", "src", "y"},
      {"<img SRC = \"my pic.png\" alt=a>", "src", "my pic.png"},
      {"<img src=a.png>", "src", "a.png"},
      {"<img alt='src=no' src=\"yes\">", "src", "yes"},
      {"<img srcset=\"x 2x\" src=y>", "src", "y"},
      {"<img alt=\"q\">", "src", nullptr},
      {"<img src>", "src", nullptr},
      {"<img src=\"open>", "src", nullptr},
      {"<img title=\"a \\\" b\" src=z>", "title", "a \\\" b"},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.tag);
    const char* value = nullptr;
    const char* end = nullptr;
    int found = HtmlPrep_FindAttribute(c.tag, c.tag + std::strlen(c.tag), c.name, &value, &end);
    if (!c.value) {
      EXPECT_EQ(found, 0);
      continue;
    }
    ASSERT_EQ(found, 1);
    EXPECT_EQ(std::string(value, end), c.value);
  }
}

TEST(HtmlScanner, FindAttributeAgreesWithLxmlOnGeneratedTags) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  auto rows = htmlfixtures::ReadTsv(dir + "/attributes.tsv");
  // A fixed row count, so that a table cut short fails instead of quietly testing less.
  ASSERT_EQ(rows.size(), 2000u);
  int judged = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    // The columns are the tag in hex, the attribute name, the expected value in hex or "-" for not
    // found, and who supplied the answer.
    const std::string tag = htmlfixtures::FromHex(row[0]);
    SCOPED_TRACE(tag + " / " + row[1] + " / " + row[3]);
    const char* value = nullptr;
    const char* end = nullptr;
    int found = HtmlPrep_FindAttribute(tag.data(), tag.data() + tag.size(), row[1].c_str(), &value, &end);
    if (row[2] == "-") {
      EXPECT_EQ(found, 0);
    } else {
      ASSERT_EQ(found, 1);
      EXPECT_EQ(std::string(value, end), htmlfixtures::FromHex(row[2]));
    }
    judged += row[3] == "lxml";
  }
  // At least 1501 answers must come from lxml, or the comparison would say little about agreeing
  // with it.
  EXPECT_GT(judged, 1500);
}

TEST(HtmlScanner, FindTagSkipsLongerNamesQuotesAndComments) {
  std::string text = Pad("<image x=\"1\"/><img src=\"a\">");
  const char* hit = HtmlPrep_FindTag(text.data(), text.data() + text.size(), '<', "img", 3, 0);
  ASSERT_NE(hit, nullptr);
  // The result points at the name, one behind the '<': the image tag is 14 characters long, so the
  // img tag starts at 14 and the hit is 15.
  EXPECT_EQ(hit - text.data(), static_cast<ptrdiff_t>(text.find("<img ")) + 1);

  // The first <img stands in a comment and the second in a quoted title, so only the third counts.
  std::string hidden = Pad("<!-- <img src=a> --><p title=\"<img\"><img src=b>");
  hit = HtmlPrep_FindTag(hidden.data(), hidden.data() + hidden.size(), '<', "img", 3, 0);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit - hidden.data(), static_cast<ptrdiff_t>(hidden.find("<img src=b")) + 1);

  // An apostrophe in running text opens nothing.
  std::string prose = Pad("<p>don't stop</p><img src=c>");
  EXPECT_NE(HtmlPrep_FindTag(prose.data(), prose.data() + prose.size(), '<', "img", 3, 0), nullptr);

  // A comment without an end hides everything up to the end of the range.
  std::string open = "<!-- never closed <img src=x> and more text after it";
  EXPECT_EQ(HtmlPrep_FindTag(open.data(), open.data() + open.size(), '<', "img", 3, 0), nullptr);
}

TEST(HtmlScanner, TagEndAndNextTag) {
  std::string tag = "<a title=\"x>y\" href='>'>rest";
  // The search starts behind "<a". Both quoted '>' are passed over, and the result points just
  // behind the real one.
  const char* end = HtmlPrep_FindTagEnd(tag.data() + 2, tag.data() + tag.size());
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(end), "rest");

  // The comment is skipped together with its div, and a '<' followed by a space is plain text.
  // Unlike FindTag, the result here stands on the '<', with nameEnd behind the name; a further
  // search can go on from nameEnd.
  std::string text = "<!-- <div> < b --> plain < <p class=x>";
  const char* nameEnd = nullptr;
  const char* next = HtmlPrep_NextTag(text.data(), text.data() + text.size(), &nameEnd);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(std::string(next, nameEnd), "<p");
  EXPECT_EQ(HtmlPrep_NextTag(nameEnd, text.data() + text.size(), &nameEnd), nullptr);
}

TEST(HtmlScanner, QuoteAndCommentPrimitives) {
  std::string closed = "a \"b\" 'c' d";
  const char* resume = nullptr;
  EXPECT_EQ(HtmlPrep_FindOpenQuote(closed.data(), closed.data() + closed.size(), &resume), 0);
  std::string open = "a \"b\" 'c d";
  EXPECT_EQ(HtmlPrep_FindOpenQuote(open.data(), open.data() + open.size(), &resume), 1);
  // resume stands just behind the quote that was left open, here the apostrophe before the c.
  EXPECT_EQ(resume, open.data() + open.find('\'') + 1);

  std::string comment = "x <!-- y --> z <!-- w";
  const char* start = nullptr;
  ASSERT_EQ(HtmlPrep_FindOpenComment(comment.data(), comment.data() + comment.size(), &start), 1);
  EXPECT_EQ(start, comment.data() + comment.rfind("<!--"));
  EXPECT_EQ(HtmlPrep_FindCommentEnd(comment.data(), comment.data() + comment.size()),
            comment.data() + comment.find("-->") + 3);
  std::string none = "no end here at all";
  EXPECT_EQ(HtmlPrep_FindCommentEnd(none.data(), none.data() + none.size()), nullptr);
  // The first --> is inside quotes and does not count. The second does, so the result is the end
  // of the text.
  std::string quoted = "\"-->\" then -->";
  EXPECT_EQ(HtmlPrep_FindCommentEnd(quoted.data(), quoted.data() + quoted.size()),
            quoted.data() + quoted.size());
  EXPECT_EQ(HtmlPrep_InQuoteOrComment(comment.data(), comment.data() + comment.size(), &resume), 1);
  // The first quote follows a backslash and is passed over; the result lies behind the second.
  const char* escaped = "\\\"x\"";
  EXPECT_EQ(HtmlPrep_FindUnescaped('"', escaped, escaped + 4), escaped + 4);
}

TEST(HtmlScanner, AfterTagCssRuleAndCuts) {
  std::string page = "<html><head>\r\n\n<title>t</title></head><body>x</body></html>";
  // Line breaks after the tag are skipped too. A page without the tag gives its own start and not
  // null, so there is still a place to insert at.
  const char* after = HtmlPrep_AfterTag(page.data(), page.size(), "head", 4);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after - page.data(), static_cast<ptrdiff_t>(page.find("<title>")));
  std::string headless = "<p>no head</p>";
  EXPECT_EQ(HtmlPrep_AfterTag(headless.data(), headless.size(), "head", 4), headless.data());

  // Rules are written without braces: a selector line, then indented lines. "xdiv.a" must not
  // match, and the body ends before the first line that is not indented, without its line break.
  std::string css = "xdiv.a\n  wrong\ndiv.a\n  page: a\n  margin: 0\nnext rule";
  const char* rule = nullptr;
  const char* ruleEnd = nullptr;
  ASSERT_EQ(HtmlPrep_FindCssRule(css.data(), css.data() + css.size(), "div.a", 5, &rule, &ruleEnd), 1);
  EXPECT_EQ(std::string(rule, ruleEnd), "  page: a\n  margin: 0");

  std::string strip = "<script type=x>var a;</script><p>keep</p><SCRIPT>b</SCRIPT>";
  std::string buffer = strip;
  // text borrows the bytes of buffer. Stripping shortens text.length and sets a zero there, while
  // buffer keeps its old size, so the result has to be read through text.
  HtmlText text{&buffer[0], buffer.size()};
  HtmlPrep_StripElementContent(&text, "<script", "<SCRIPT", "</script>", "</SCRIPT>");
  EXPECT_EQ(std::string(text.data, text.length), "<script type=x></script><p>keep</p><SCRIPT></SCRIPT>");
  EXPECT_EQ(text.data[text.length], '\0');

  // The name in the comment must not match, and the spaces around '=' must not prevent a match.
  // The range covers the element from its opening to its closing tag.
  std::string symbols = "<svg><symbol id=\"other\"></symbol><!-- \"icon\" --><symbol viewBox=\"0 0 1 1\" id = "
                        "\"icon\"><path/></symbol></svg>";
  const char* s = nullptr;
  const char* e = nullptr;
  ASSERT_EQ(HtmlPrep_FindSymbolElement(symbols.data(), symbols.size(), "icon", 4, &s, &e), 1);
  EXPECT_EQ(std::string(s, e), "<symbol viewBox=\"0 0 1 1\" id = \"icon\"><path/></symbol>");
  EXPECT_EQ(HtmlPrep_FindSymbolElement(symbols.data(), symbols.size(), "none", 4, &s, &e), 0);
}

// Hostile texts finish in one pass (a quadratic scan would not end in the
// test's time).
TEST(HtmlScanner, HostileTextsScanInLinearTime) {
  const size_t n = 10u << 20;
  for (char fill : {'<', '"', '\''}) {
    std::string text(n, fill);
    EXPECT_EQ(HtmlPrep_FindTag(text.data(), text.data() + n, '<', "img", 3, 0), nullptr);
    const char* value = nullptr;
    EXPECT_EQ(HtmlPrep_FindAttribute(text.data(), text.data() + n, "src", &value, nullptr), 0);
    const char* nameEnd = nullptr;
    const char* tag = HtmlPrep_NextTag(text.data(), text.data() + n, &nameEnd);
    if (fill == '<') {
      // A '<' followed by another '<' does count as a tag start here, unlike one followed by a
      // space, so the very first byte is the answer.
      EXPECT_EQ(tag, text.data());
    } else {
      EXPECT_EQ(tag, nullptr);
    }
  }
}

}  // namespace
