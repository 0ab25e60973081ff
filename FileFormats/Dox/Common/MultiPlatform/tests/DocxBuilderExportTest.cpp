/*
 * Checks how paragraph and run properties turn into DocBuilder records, and how a field
 * instruction is recognised. Two helpers hand out zeroed, initialised property records; a test
 * overrides some fields, exports into a zeroed record and compares the result. The expected
 * numbers thus pin down the unit conversions and code tables the exporter has to keep.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "DocBuilder.h"
#include "DocxBuilderExport.h"
#include "DocxProps.h"

namespace docx_builder_export_test {

// The records are large; the heap keeps the test's stack small.
std::unique_ptr<DocxParaProps> DefaultParagraph() {
  auto para = std::make_unique<DocxParaProps>();
  // Zeroing comes before Init, so a field Init does not set still reads as 0; the other order
  // would wipe the defaults.
  std::memset(para.get(), 0, sizeof *para);
  DocxParaProps::Init(para.get(), 0);
  return para;
}

std::unique_ptr<DocxRunProps> DefaultRun() {
  auto run = std::make_unique<DocxRunProps>();
  std::memset(run.get(), 0, sizeof *run);
  DocxRunProps::Init(run.get());
  return run;
}

TEST(DocxBuilderExport, HangingIndentExactSpacingAndDefaultJustification) {
  auto para = DefaultParagraph();
  // 720 and 360 twips at 150 dpi.
  para->indentLeft = 150;
  para->indentHanging = 37.5;
  para->firstLineKind = 2;
  para->lineRule = 1;
  para->line = 360;
  para->spaceAfter = 12;
  para->spaceAfterLines = 4;
  para->spaceBefore = 6;
  para->tabCount = 2;
  para->tabStops[0].position = 150;
  para->tabStops[1].position = 225;
  DocBuilderParagraph record = {};
  // Positions are divided by 150, and the hanging part comes off the left indent: (150 - 37.5) /
  // 150 = 0.75. With lineRule 1 the line gives 360 / 1440 = 0.25. The spacings fit a halved sum:
  // (12 + 4) / 2 = 8 and 6 / 2 = 3.
  DocxParser_ExportParagraphFormat(para.get(), &record);
  EXPECT_DOUBLE_EQ(record.indents.left, 0.75);
  EXPECT_DOUBLE_EQ(record.indents.hanging, 0.25);
  EXPECT_EQ(record.indents.kind, 2);
  EXPECT_DOUBLE_EQ(record.lineSpacing, 0.25);
  EXPECT_EQ(record.alignment, 5u);  // "start"
  EXPECT_DOUBLE_EQ(record.spaceAfter, 8);
  EXPECT_DOUBLE_EQ(record.spaceBefore, 3);
  ASSERT_EQ(record.tabCount, 2);
  EXPECT_DOUBLE_EQ(record.tabs[0], 1);
  EXPECT_DOUBLE_EQ(record.tabs[1], 1.5);
  EXPECT_EQ(record.listFlag, 0);
  EXPECT_EQ(record.listId, 0);
}

TEST(DocxBuilderExport, JustificationTableAndLists) {
  // Indexed by justification code; code 12 gives 0, as code 0 does.
  const uint32_t expected[] = {0, 5, 1, 2, 6, 3, 9, 4, 7, 8, 10, 11, 0};
  for (int32_t code = 0; code <= 12; ++code) {
    auto para = DefaultParagraph();
    para->justification = code;
    // Under the default lineRule the line counts in 240ths: 480 / 240 = 2.0.
    para->line = 480;
    para->labelLevel = 2;
    para->labelNumId = 7;
    para->labelKind = 3;
    DocBuilderParagraph record = {};
    DocxParser_ExportParagraphFormat(para.get(), &record);
    EXPECT_EQ(record.alignment, expected[code]) << code;
    EXPECT_DOUBLE_EQ(record.lineSpacing, 2.0);
    EXPECT_EQ(record.listFlag, 1);
    EXPECT_EQ(record.listLevel, 2);
    EXPECT_EQ(record.listId, 7);
    EXPECT_EQ(record.listType, 3);
  }
}

TEST(DocxBuilderExport, RunRecordFromRunProperties) {
  auto run = DefaultRun();
  run->size = 23;  // 11.5 points round up
  run->bold = 1;
  run->strike = 1;
  run->doubleStrike = 1;
  run->vertAlign = 2;
  run->highlight = 1;
  run->underline = 1;
  // The last non-empty name in the semicolon list is the one exported.
  std::strcpy(run->fontAscii, "Symbol;Wingdings;;");
  DocBuilderTextProps record = {};
  DocxRunProps_ToTextProps(run.get(), &record);
  EXPECT_EQ(record.size, 12u);
  EXPECT_EQ(record.bold, 1);
  EXPECT_EQ(record.strike, 1);  // single wins
  EXPECT_EQ(record.script, 2);
  EXPECT_EQ(record.highlight, 2);
  EXPECT_NE(record.highlightColor, 0);
  EXPECT_EQ(record.underline, 12);
  EXPECT_STREQ(record.family, "Wingdings");

  struct Case {
    int32_t underline, expected;
  };
  for (const Case c : {Case{0, 0}, Case{6, 1}, Case{17, 17}, Case{18, 12}, Case{400, 12}}) {
    run->underline = c.underline;
    DocBuilderTextProps r = {};
    DocxRunProps_ToTextProps(run.get(), &r);
    EXPECT_EQ(r.underline, c.expected) << c.underline;
  }
  // fontAscii still holds its list, so getting the East Asian name shows that the hint picks the
  // slot.
  run->fontHint = 1;
  std::strcpy(run->fontEastAsia, "MS Mincho");
  DocBuilderTextProps east = {};
  DocxRunProps_ToTextProps(run.get(), &east);
  EXPECT_STREQ(east.family, "MS Mincho");
  EXPECT_EQ(east.fontSlotKind, 1);
}

TEST(DocxFieldInstruction, FirstWordDecides) {
  struct Case {
    const char* instruction;
    const char* name;
    int answer;
  };
  // With a name, the whole first word must equal it, so FORMTEXT does not match FORM. Without one,
  // PAGE, NUMPAGES and texts with an equals sign give 1, while lower-case page gives 0.
  const Case cases[] = {
      {" PAGE \\* MERGEFORMAT", nullptr, 1},
      {" PAGE \\* MERGEFORMAT", "PAGE", 1},
      {"page", nullptr, 0},
      {"=SUM(A1:B2)", nullptr, 1},
      {"SUM(A1:B2)", nullptr, 0},
      {"X=(1+2)", nullptr, 1},
      {"HYPERLINK \"https://example.org\"", nullptr, 0},
      {"HYPERLINK \"https://example.org\"", "HYPERLINK", 1},
      {"FORMTEXT", "FORM", 0},
      {"", nullptr, 0},
      {"    ", "PAGE", 0},
      {"NUMPAGES", nullptr, 1},
  };
  for (const Case& c : cases) {
    // 9 is neither answer, so a call that leaves the result unwritten fails.
    int answer = 9;
    EXPECT_EQ(DocxParser_IsFieldInstruction(c.instruction, c.name, &answer), 1);
    EXPECT_EQ(answer, c.answer) << "'" << c.instruction << "' " << (c.name ? c.name : "(none)");
  }
}

}  // namespace docx_builder_export_test
