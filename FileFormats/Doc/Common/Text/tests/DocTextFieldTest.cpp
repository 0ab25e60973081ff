// Field results: page numbers in the section's formats, the page count,
// DATE pictures under a pinned clock, formulas, hyperlink targets,
// DOCVARIABLE, FORMTEXT shading, check boxes and stored results in pieces.
#include <cstdlib>
#include <vector>

#include "vkfil.h"

#include "DocTextHarness.h"

namespace {

// 2026-03-05 14:07:09 local time.
time_t PinnedClock() {
  struct tm t {};
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 7;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  return mktime(&t);
}

std::string Strftime(const char* format) {
  const time_t now = PinnedClock();
  struct tm local;
  localtime_r(&now, &local);
  char out[256] = {};
  std::strftime(out, sizeof out, format, &local);
  return out;
}

class DocTextFieldTest : public DocTextHarness {
 protected:
  // A story of the text with the field begin at 0 of the given kind; the
  // end is the last character.
  void MakeField(const std::u16string& text, int32_t kind) {
    MakeStory(text, 10);
    DocStory_CharExtra(&story, 0)->fieldType = kind;
  }
  int32_t Draw() { return DocField_Draw(&ctx, &target, &story, 0, story.charCount - 1, kDocPlaceIndent, 0); }
};

struct PageCase {
  uint8_t restart;
  int16_t start;
  int32_t secondary, firstPage, basePage;
  int16_t baseNumber;
  int32_t page, format;
  const char* shown;
};

TEST_F(DocTextFieldTest, PageNumbersFollowTheSection) {
  const PageCase cases[] = {
      {1, 5, 0, 9, 0, 0, 9, 0, "5"},      // a restart at 5 on the section's first page
      {1, 5, 0, 9, 0, 0, 11, 0, "7"},
      {1, 0, 3, 2, 0, 0, 2, 0, "3"},      // start 0: the alternative start
      {0, 0, 0, 0, 3, 10, 7, 0, "14"},    // continued: page - base page + base number
      {1, 7, 0, 1, 0, 0, 1, 57, "- 7 -"},
      {1, 7, 0, 1, 0, 0, 1, 2, "vii"},
      {1, 7, 0, 1, 0, 0, 1, 1, "VII"},
      {1, 7, 0, 1, 0, 0, 1, 4, "g"},
      {1, 7, 0, 1, 0, 0, 1, 3, "G"},
      {1, 7, 0, 1, 0, 0, 1, 30, "7"},     // other formats: decimal
  };
  for (const PageCase& c : cases) {
    MakeField(u"\x13 PAGE \x14" u"1\x15", kDocFieldPage);
    ClearRecording();
    section.restartNumbering = c.restart;
    section.startNumber = c.start;
    section.secondaryStart = c.secondary;
    section.firstPageIndex = c.firstPage;
    section.numberingBasePage = c.basePage;
    section.numberAtBase = c.baseNumber;
    section.pageNumberFormat = c.format;
    ctx.pageNumber = c.page;
    ctx.currentX = 0;
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(AllText(), c.shown) << c.format << " page " << c.page;
    EXPECT_GT(ctx.currentX, 0);
    EXPECT_TRUE(Doubles().paragraphs.empty());  // the stored "1" is not drawn
  }
}

TEST_F(DocTextFieldTest, NumPagesShowsTheCountAndLeavesTableCellsAlone) {
  MakeField(u"\x13 NUMPAGES \x14" u"1\x15", kDocFieldNumPages);
  layout.pageCount = 12;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(AllText(), "12");
  // In digits whatever the section's page numbers are, as Word shows it.
  for (const int32_t format : {2, 4, 57}) {
    ClearRecording();
    section.pageNumberFormat = format;
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(AllText(), "12") << format;
  }
  section.pageNumberFormat = 0;
  // Drawn into a table cell, it leaves its begin record as it was: the
  // record is the layout's, which other pages' drawing reads.
  const DocCharRecord before = story.chars[0];
  const DocDrawTarget cell{kDocTargetCell, nullptr};
  ASSERT_EQ(DocField_Draw(&ctx, &cell, &story, 0, story.charCount - 1, kDocPlaceCell, 0), 1);
  EXPECT_EQ(std::memcmp(&before, &story.chars[0], sizeof before), 0);
}

TEST(DocFieldDate, PicturesUnderAPinnedClock) {
  DocField_SetClock(PinnedClock);
  struct Case {
    const char* code;
    std::string shown;
  } cases[] = {
      {" DATE \\@ \"dddd, MMMM d, yyyy\" ", Strftime("%A, %B 5, %Y")},  // "d": no leading zero
      {" DATE \\@ \"M/d/yy dd.MM\" ", Strftime("3/5/%y 05.03")},
      {" DATE \\@ \"h:mm am/pm\" ", Strftime("%I:%M ") + "PM"},
      {" DATE ", Strftime("%m/%d/%Y")},
      {" DATE \\@ \"yyyy%x\" ", "2026%x"},  // a '%' of the picture stays a '%'
      {" DATE \\@ \"%n%e%%\" ", "%n%e%%"},
      {" DATE \\@ \"%d\" ", "%5"},  // the '%' literal, then the day (no leading zero)
      {" TIME \\@ \"yyyy\" ", Strftime("%m/%d/%Y")},
      // LibreOffice's pictures: the switch touching its quote, escaped and
      // quoted literals (an empty pair of quotes among them).
      {" DATE \\@\"yyyy\\-MM\\-dd\" ", Strftime("%Y-%m-%d")},
      {" DATE \\@\"dddd, ''d\\ MMMM\\ yyyy\" ", Strftime("%A, 5 %B %Y")},
      {" DATE \\@ \"'day' d 'of' MMMM\" ", Strftime("day 5 of %B")},
      {" DATE \\@ \"yyyy\\%\" ", "2026%"},
      {" DATE \\@x\"yyyy\" ", Strftime("%m/%d/%Y")},  // not the switch
  };
  for (const Case& c : cases) {
    char out[256];
    ASSERT_EQ(DocField_FormatDate(c.code, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), c.shown) << c.code;
  }
  char small[4];
  EXPECT_EQ(DocField_FormatDate(" DATE ", small, sizeof small), 1);
  EXPECT_STREQ(small, "");
  DocField_SetClock(nullptr);
}

TEST_F(DocTextFieldTest, FieldStringsBecomeItemsInTextOutputMode) {
  DocField_SetClock(PinnedClock);
  MakeField(u"\x13 DATE \\@ \"yyyy\" \x14" u"1999\x15", kDocFieldDate);
  ctx.textOutput = 1;
  ctx.currentX = 10;
  ASSERT_EQ(Draw(), 1);
  EXPECT_TRUE(Recorded().empty());
  ASSERT_EQ(ctx.textItemCount, 4);
  EXPECT_EQ(ctx.textItems[0].ch, u'2');
  EXPECT_EQ(ctx.textItems[0].x, 10);
  EXPECT_EQ(ctx.textItems[3].ch, u'6');
  EXPECT_GT(ctx.textItems[3].x, ctx.textItems[2].x);
}

TEST_F(DocTextFieldTest, DateFieldsDrawTheDateNeverTheStoredResult) {
  DocField_SetClock(PinnedClock);
  MakeField(u"\x13 DATE \\@ \"yyyy\" \x14" u"1999\x15", kDocFieldDate);
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(AllText(), "2026");
  EXPECT_TRUE(Doubles().paragraphs.empty());
  // Without a separator the stored-result path draws nothing of the code.
  MakeField(u"\x13 DATE \x15", kDocFieldDate);
  ClearRecording();
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(AllText(), "");
  EXPECT_TRUE(Doubles().paragraphs.empty());
}

TEST(DocFieldFormula, Values) {
  struct Case {
    const char* code;
    const char* shown;
  } cases[] = {
      {" 2 + 3 \\# \"0.00\"", "5"}, {"5/2", "2.5"},       {"3>2", "1"},          {"2>3", "0"},
      {"{ 4 } * { 5 }", "20"},      {"10000000000", "10000000000"}, {"-3000000000", "-3000000000"},
      {"1e20", "100000000000000000000"},
  };
  for (const Case& c : cases) {
    char* result = nullptr;
    ASSERT_EQ(DocField_EvaluateFormula(c.code, &result), 1) << c.code;
    ASSERT_NE(result, nullptr) << c.code;
    EXPECT_STREQ(result, c.shown) << c.code;
    V_LocalFree(result, VK_SRC);
  }
  char* result = nullptr;
  EXPECT_EQ(DocField_EvaluateFormula("", &result), 1);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(DocField_EvaluateFormula("\\# \"0\"", &result), 1);
  EXPECT_EQ(result, nullptr);
}

TEST_F(DocTextFieldTest, FormulaFieldsDrawTheirValue) {
  MakeField(u"\x13 = 2 + 3 \x14" u"9\x15", kDocFieldFormula);
  const std::u16string code = u" 2 + 3 \\# \"0.00\"";
  DocStory_CharExtra(&story, 0)->fieldText = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(code.c_str()));
  DocStory_CharExtra(&story, 0)->fieldTextLength = static_cast<int32_t>(code.size());
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(AllText(), "5");
  DocStory_CharExtra(&story, 0)->fieldText = nullptr;
  DocStory_CharExtra(&story, 0)->fieldTextLength = 0;
  EXPECT_EQ(Draw(), -1);
}

TEST_F(DocTextFieldTest, HyperlinkTargetsBecomeLinksOfTheResult) {
  struct Case {
    std::u16string text;
    std::string link;
  } cases[] = {
      {u"\x13 HYPERLINK \"HTTP://EXAMPLE.COM/\" \x14" u"site\x15", "HTTP://EXAMPLE.COM/"},
      {u"\x13 HYPERLINK \"https://a.b\" \x14" u"site\x15", "https://a.b"},
      {u"\x13 HYPERLINK \"http://a\" \x14" u"site\x15", ""},  // 8 bytes: no link
      {u"\x13 HYPERLINK \"ftp://example.com\" \x14" u"site\x15", ""},
  };
  for (const Case& c : cases) {
    MakeField(c.text, kDocFieldHyperlink);
    Doubles().Reset();
    ASSERT_EQ(Draw(), 1);
    ASSERT_EQ(Doubles().paragraphs.size(), 1u);
    EXPECT_EQ(Doubles().paragraphs[0].link, c.link);
    EXPECT_EQ(Doubles().paragraphs[0].first, story.charCount - 5);
    EXPECT_EQ(Doubles().paragraphs[0].last, story.charCount - 2);
    // The text after the field is not a link.
    EXPECT_EQ(ctx.hyperlinkOn, 0);
    EXPECT_EQ(ctx.hyperlinkUrl, nullptr);
  }
  // A target past the buffer is cut, and a field without result drops the link.
  std::u16string longTarget = u"\x13 HYPERLINK \"http://";
  longTarget += std::u16string(2000, u'a');
  longTarget += u"\" \x15";
  MakeField(longTarget, kDocFieldHyperlink);
  Doubles().Reset();
  ASSERT_EQ(Draw(), 1);
  EXPECT_TRUE(Doubles().paragraphs.empty());
  EXPECT_EQ(ctx.hyperlinkUrl, nullptr);
}

// A document variable shows nothing; its result was hidden when it was
// read, so the drawing leaves the story as it finds it.
TEST_F(DocTextFieldTest, DocVariablesDrawNothingAndWriteNothing) {
  MakeField(u"\x13 DOCVARIABLE x \x14secret\x15" u"after", kDocFieldDocVariable);
  std::vector<DocCharRecord> before(story.chars, story.chars + story.charCount);
  ASSERT_EQ(DocField_Draw(&ctx, &target, &story, 0, 23, kDocPlaceIndent, 0), 1);
  for (int32_t i = 0; i < story.charCount; ++i) {
    EXPECT_EQ(story.chars[i].kind, before[i].kind) << i;
    EXPECT_EQ(story.chars[i].width, before[i].width) << i;
  }
  EXPECT_TRUE(Doubles().paragraphs.empty());
  EXPECT_TRUE(Recorded().empty());
}

// A form text field's result is drawn and its run left as it was read: the
// grey comes from the run's mark, set when the field was read.
TEST_F(DocTextFieldTest, FormTextIsDrawnWithoutWritingItsRun) {
  for (const uint8_t marked : {0, 1}) {
    MakeField(u"\x13 FORMTEXT \x14value\x15", kDocFieldFormText);
    Run().formShaded = marked;
    Doubles().Reset();
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Run().highlighted, 0);
    EXPECT_EQ(Run().highlightColour, 0u);
    EXPECT_EQ(Run().formShaded, marked);
    ASSERT_EQ(Doubles().paragraphs.size(), 1u);
    EXPECT_EQ(Doubles().paragraphs[0].first, 12);
    EXPECT_EQ(Doubles().paragraphs[0].last, 16);
  }
}

TEST_F(DocTextFieldTest, StoredResultsAreDrawnInPiecesWithoutALostCharacter) {
  MakeField(u"\x13 REF x \x14" u"0123456789\x15", kDocFieldRef);
  ctx.defaultWrapWidth = 35;
  ASSERT_EQ(Draw(), 1);
  const std::vector<DrawnParagraph>& pieces = Doubles().paragraphs;
  ASSERT_EQ(pieces.size(), 3u);
  int32_t next = 9;
  for (const DrawnParagraph& p : pieces) {
    EXPECT_EQ(p.first, next);
    EXPECT_EQ(p.finalLine, 1);  // a piece spreads none of the line's room
    next = p.last + 1;
  }
  EXPECT_EQ(next, 19);
  EXPECT_EQ(pieces[0].last, 12);
  EXPECT_DOUBLE_EQ(pieces[0].width, 0);  // the character that reaches the wrap width ends the piece
  EXPECT_DOUBLE_EQ(pieces[2].width, 20);
}

// Without a wrap width (the body, a header, a note) a stored result is one
// piece, not a character a call, and takes no share of a justified line's
// room (it need not end the line): a locked date's and a reference's.
TEST_F(DocTextFieldTest, StoredResultsWithoutAWrapWidthAreOnePiece) {
  struct Case {
    std::u16string text;
    int32_t kind;
    int32_t first, last;
  } cases[] = {
      {u"\x13 DATE \x14" u"14 March 2026\x15", kDocFieldDate, 8, 20},
      {u"\x13 REF x \x14" u"0123456789\x15", kDocFieldRef, 9, 18},
  };
  for (const Case& c : cases) {
    MakeField(c.text, c.kind);
    DocStory_CharExtra(&story, 0)->fieldLocked = 1;
    ctx.defaultWrapWidth = 0;
    Doubles().Reset();
    ASSERT_EQ(Draw(), 1);
    const std::vector<DrawnParagraph>& pieces = Doubles().paragraphs;
    ASSERT_EQ(pieces.size(), 1u) << c.kind;
    EXPECT_EQ(pieces[0].first, c.first);
    EXPECT_EQ(pieces[0].last, c.last);
    EXPECT_EQ(pieces[0].finalLine, 1);
  }
}

TEST_F(DocTextFieldTest, NestedFieldCodeIsSkippedAndItsResultDrawn) {
  // { IF { REF a \h } = 1 "yes" } result: yes
  MakeField(u"\x13 IF \x13 REF \x14" u"1\x15 = 1 \x14yes\x15", kDocFieldIf);
  story.chars[3].kind = kDocCharCheckBox;  // an object in the code is drawn on its own
  ASSERT_EQ(Draw(), 1);
  const std::vector<DrawnParagraph>& pieces = Doubles().paragraphs;
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].first, 3);
  EXPECT_EQ(pieces[0].last, 3);
  EXPECT_EQ(pieces[1].first, 20);
  EXPECT_EQ(pieces[1].last, 22);
}

TEST_F(DocTextFieldTest, FormFieldsOnTheirMarksAreDrawn) {
  // The box or chosen entry stands on the mark after the form data: the
  // separator when the field has one, else the end; the result still draws.
  struct Case {
    std::u16string text;
    int32_t mark;
    uint8_t kind;
    size_t pieces;
  } cases[] = {
      {u"\x13 FORMCHECKBOX \x01\x14\x15", 16, kDocCharCheckBox, 1},
      {u"\x13 FORMDROPDOWN \x01\x14\x15", 16, kDocCharDropDown, 1},
      {u"\x13 FORMCHECKBOX \x01\x15", 16, kDocCharCheckBox, 1},
      {u"\x13 FORMDROPDOWN \x01\x14" u"ab\x15", 16, kDocCharDropDown, 2},
  };
  for (const Case& c : cases) {
    MakeField(c.text, kDocFieldRef);
    story.chars[c.mark].kind = c.kind;
    Doubles().Reset();
    ASSERT_EQ(Draw(), 1);
    const std::vector<DrawnParagraph>& pieces = Doubles().paragraphs;
    ASSERT_EQ(pieces.size(), c.pieces);
    EXPECT_EQ(pieces[0].first, c.mark);
    EXPECT_EQ(pieces[0].last, c.mark);
  }
  // A mark of the result (not the code) is not drawn as a box.
  MakeField(u"\x13 REF x \x14" u"ab\x15", kDocFieldRef);
  story.chars[11].kind = kDocCharCheckBox;
  Doubles().Reset();
  ASSERT_EQ(Draw(), 1);
  ASSERT_EQ(Doubles().paragraphs.size(), 1u);
  EXPECT_EQ(Doubles().paragraphs[0].first, 9);
}

TEST_F(DocTextFieldTest, CheckBoxesAdvanceByTheirWidth) {
  MakeField(u"\x13 FORMCHECKBOX \x15", kDocFieldFormCheckBox);
  story.chars[0].width = 14;
  ASSERT_EQ(Draw(), 1);
  ASSERT_EQ(Doubles().checkBoxes.size(), 1u);
  EXPECT_DOUBLE_EQ(ctx.currentX, 14);
  Doubles().checkBoxStatus = -9;
  EXPECT_EQ(Draw(), -9);
  EXPECT_DOUBLE_EQ(ctx.currentX, 14);
}

TEST_F(DocTextFieldTest, TheHostCanStopFieldDrawing) {
  MakeField(u"\x13 REF x \x14result\x15", kDocFieldRef);
  StatusCallbackRecord status{};
  status.Callback = [](int32_t, void*) -> int32_t { return 0; };
  ctx.status = &status;
  EXPECT_EQ(Draw(), 0);
  EXPECT_TRUE(Doubles().paragraphs.empty());
  ctx.status = nullptr;
}

TEST_F(DocTextFieldTest, CharactersThatAreNotFieldsAreLeft) {
  MakeField(u"plain", kDocFieldPage);
  EXPECT_EQ(Draw(), 1);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(DocField_Draw(&ctx, &target, &story, 9, 10, kDocPlaceIndent, 0), -13);
}

}  // namespace
