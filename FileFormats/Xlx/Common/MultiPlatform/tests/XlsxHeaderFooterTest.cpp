// Header and footer codes as XLSX sheets write them, cut into their left,
// centre and right sections of styled runs with the fields filled in.
#include <gtest/gtest.h>

#include <string>

#include "SheetHeaderFooter.h"

namespace {

// Parses header and footer codes against one fixed set of field values, so each expected string
// can be worked out by hand. The parse returns three sections, indexed 0 left, 1 centre and 2
// right, each a list of styled runs whose joined text is compared. Further tests check the style
// carried from run to run, the split of a file path into name and folder, and the limits on bad
// input. The last one holds the quick text check to the parse's own answer.
SheetHeaderFields Fields() {
  SheetHeaderFields fields;
  fields.page = 3;
  fields.pages = 12;
  fields.date = "01/02/2027";
  fields.time = "10:20:30";
  fields.file = "book.xlsx";
  fields.path = "/data/";
  fields.sheet = "Sales";
  return fields;
}

struct SectionCase {
  const char* code;
  const char* left;
  const char* centre;
  const char* right;
};

// With page 3, "&P+2" gives 5 and "&P-1" gives 2. Text before any section code goes to the centre,
// and a section named twice is appended to, so "left" and "more" join.
TEST(XlsxHeaderFooter, SectionsTakeTheirTextsAndFields) {
  for (const SectionCase& c : {
           SectionCase{"&LQuarterly &A&CPage &P of &N&RConfidential", "Quarterly Sales", "Page 3 of 12", "Confidential"},
           SectionCase{"No section code", "", "No section code", ""},
           SectionCase{"&R&D &T&L&F&Z", "book.xlsx/data/", "", "01/02/2027 10:20:30"},
           SectionCase{"&CPage &P+2, back &P-1", "", "Page 5, back 2", ""},
           SectionCase{"&CA && B", "", "A & B", ""},
           SectionCase{"&C&KFF0000Red &K03+050theme", "", "Red theme", ""},
           SectionCase{"&C&G&12&\"Arial,Bold\"&Bx&B", "", "x", ""},
           SectionCase{"&Lleft&Cmid&Lmore", "leftmore", "mid", ""},
           SectionCase{"&C", "", "", ""},
           SectionCase{"&CTrailing &", "", "Trailing ", ""},
           SectionCase{"&\"unclosed", "", "", ""},
       }) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code;
    const SheetHeaderText text = SheetHeader_Parse(code.c_str(), code.size(), Fields());
    EXPECT_EQ(SheetHeader_SectionText(text.sections[0]), c.left);
    EXPECT_EQ(SheetHeader_SectionText(text.sections[1]), c.centre);
    EXPECT_EQ(SheetHeader_SectionText(text.sections[2]), c.right);
  }
}

TEST(XlsxHeaderFooter, FontCodesStyleTheRunsAfterThem) {
  // The second font code clears face, bold and italic but leaves the size at 14. "&B" is a toggle:
  // the first turns bold on for " bold", the second off before " under".
  const std::string code = "&C&\"Arial,Bold Italic\"&14Big&\"-,Regular\"&B bold&B&U under&S&Rplain";
  const SheetHeaderText text = SheetHeader_Parse(code.c_str(), code.size(), Fields());
  // The "&S" before "&R" has no text after it, so it adds no fourth run.
  ASSERT_EQ(text.sections[1].size(), 3u);
  const SheetHeaderRun& big = text.sections[1][0];
  EXPECT_EQ(big.text, "Big");
  EXPECT_EQ(big.face, "Arial");
  EXPECT_EQ(big.points, 14);
  EXPECT_TRUE(big.bold && big.italic);
  const SheetHeaderRun& bold = text.sections[1][1];
  EXPECT_EQ(bold.text, " bold");
  EXPECT_EQ(bold.face, "");  // "-" keeps the default face
  EXPECT_EQ(bold.points, 14);
  EXPECT_TRUE(bold.bold);
  EXPECT_FALSE(bold.italic);
  EXPECT_TRUE(text.sections[1][2].underline && !text.sections[1][2].bold);
  EXPECT_EQ(text.sections[1][2].text, " under");
  // A new section starts with the default font.
  ASSERT_EQ(text.sections[2].size(), 1u);
  // Underline is still on when "&R" comes, so this fails if style leaks between sections.
  EXPECT_FALSE(text.sections[2][0].bold || text.sections[2][0].underline);
  EXPECT_EQ(text.sections[2][0].points, 0);
}

TEST(XlsxHeaderFooter, FileFieldsAreTheNameAndItsFolder) {
  SheetHeaderFields fields;
  SheetHeader_FileFields("/data/books/q1.xlsx", &fields);
  EXPECT_EQ(fields.file, "q1.xlsx");
  EXPECT_EQ(fields.path, "/data/books/");
  // The same fields are reused, so a bare name must clear the folder left by the call before.
  SheetHeader_FileFields("q1.xlsx", &fields);
  EXPECT_EQ(fields.file, "q1.xlsx");
  EXPECT_EQ(fields.path, "");
  SheetHeader_FileFields("C:\\books\\q2.xls", &fields);
  EXPECT_EQ(fields.file, "q2.xls");
  EXPECT_EQ(fields.path, "C:\\books\\");
  SheetHeader_FileFields(nullptr, &fields);
  EXPECT_TRUE(fields.file.empty() && fields.path.empty());
}

TEST(XlsxHeaderFooter, BadCodesAreBounded) {
  EXPECT_TRUE(SheetHeader_Parse(nullptr, 10, Fields()).Empty());
  // Sizes outside 1-409 points are ignored; a code longer than the bound is cut.
  const std::string sizes = "&C&0a&999b";
  const SheetHeaderText text = SheetHeader_Parse(sizes.c_str(), sizes.size(), Fields());
  for (const SheetHeaderRun& run : text.sections[1]) EXPECT_EQ(run.points, 0) << run.text;
  // Keeps the loop above from passing on an empty section: the refused digits vanish, the letters
  // stay.
  EXPECT_EQ(SheetHeader_SectionText(text.sections[1]), "ab");
  std::string huge = "&C" + std::string(3 * kSheetHeaderMaxBytes, 'x');
  const SheetHeaderText cut = SheetHeader_Parse(huge.c_str(), huge.size(), Fields());
  // The bound counts the code's bytes, "&C" included, hence two fewer x's.
  EXPECT_EQ(SheetHeader_SectionText(cut.sections[1]).size(), kSheetHeaderMaxBytes - 2);
  const std::string page = "&P+99999999999999";
  EXPECT_FALSE(SheetHeader_Parse(page.c_str(), page.size(), Fields()).Empty());
}

// The quick answer for codes without text is the parse's answer for every code.
TEST(XlsxHeaderFooter, HasTextAgreesWithTheParse) {
  // The explicit length 7 keeps the bytes after the NUL, which a plain literal would lose.
  const std::string codes[] = {"", "&L&C&R", "&L", "&", "&C&", " ", "&L ", "&Cx", "&P", "&L&\"Arial\"&12",
                               "&B", "&&", "&l", std::string("&C\0tail", 7), "text"};
  for (const std::string& code : codes) {
    const bool parsed = !SheetHeader_Parse(code.c_str(), code.size(), SheetHeaderFields()).Empty();
    EXPECT_EQ(SheetHeader_HasText(&code, 1), parsed) << code;
  }
  const std::string six[6] = {"", "&L&R", "", "", "", "&RPage &P"};
  EXPECT_TRUE(SheetHeader_HasText(six, 6));
  // Only the sixth string holds text, so a count of 5 must stop before it.
  EXPECT_FALSE(SheetHeader_HasText(six, 5));
  EXPECT_FALSE(SheetHeader_HasText(nullptr, 6));
}

}  // namespace
