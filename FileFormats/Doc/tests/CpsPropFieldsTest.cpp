// Field recognition: field types, hidden instructions, TOC and hyperlink
// marks, formula text, form fields, hidden runs, and hostile nesting.
#include <gtest/gtest.h>

#include <string>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocPictures.h"
#include "FIBPropTables.h"

namespace {

constexpr char16_t B = 0x13, S = 0x14, E = 0x15;

struct Story {
  DocStory story{};
  explicit Story(const std::u16string& text) {
    EXPECT_EQ(DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0), 1);
    for (size_t i = 0; i < text.size(); ++i) {
      DocCharRecord& c = story.chars[i];
      c.ch = text[i];
      c.width = c.fineWidth = c.height = 10;
      c.run = -1;
    }
  }
  ~Story() { CpsProp_FreeStory(&story); }
  DocCharRecord& operator[](size_t i) { return story.chars[i]; }
  int32_t Parse(int32_t* flag = nullptr) { return CpsProp_ParseFieldCodes(&story, 0, story.charCount, flag); }
  // The characters that still take width.
  std::u16string Visible() {
    std::u16string out;
    for (int32_t i = 0; i < story.charCount; ++i)
      if (story.chars[i].width > 0) out += static_cast<char16_t>(story.chars[i].ch);
    return out;
  }
};

TEST(DocFields, TypesOfInstructions) {
  const struct { std::u16string instruction; int32_t type; } cases[] = {
      {u" PAGE ", 33},        {u" page \\* roman", 33}, {u" PAGEREF _Toc1 \\h ", 0}, {u" NUMPAGES ", 26},
      {u" DATE \\@ \"d\" ", 31}, {u" DOCVARIABLE x ", 64}, {u" IF 1 = 1 a b ", 7},   {u" REF bm ", 0},
      {u" SHAPE ", 95},       {u" HYPERLINK \"u\" ", 88}, {u" FORMTEXT ", 70},     {u" AUTHOR ", 0},
      {u" PAG", 0},
  };
  for (const auto& c : cases) {
    Story s(u"a" + std::u16string(1, B) + c.instruction + std::u16string(1, S) + u"RES" + std::u16string(1, E) + u"b");
    int32_t numPages = 0;
    ASSERT_EQ(s.Parse(&numPages), 1);
    EXPECT_EQ(DocChar_Extra(s[1]).fieldType, c.type) << std::string(c.instruction.begin(), c.instruction.end());
    EXPECT_EQ(numPages, c.type == 26 ? 1 : 0);
    // Hidden instruction text never takes width: only the result shows.
    EXPECT_EQ(s.Visible(), u"aRESb") << std::string(c.instruction.begin(), c.instruction.end());
    for (size_t i = 2; i < 2 + c.instruction.size(); ++i) EXPECT_EQ(s[i].kind, kDocCharHidden);
  }
}

// A document variable's result is hidden for the page before its lines are
// made (its end and what follows keep their room); other fields keep theirs.
TEST(DocFields, DocVariableResultsAreHiddenForThePage) {
  const std::u16string variable = std::u16string(1, B) + u" DOCVARIABLE x " + std::u16string(1, S) + u"RES" +
                                  std::u16string(1, E);
  const std::u16string page = std::u16string(1, B) + u" PAGE " + std::u16string(1, S) + u"7" + std::u16string(1, E);
  Story s(u"a" + variable + u"b" + page + u"c" + variable + u"d");
  ASSERT_EQ(s.Parse(), 1);
  ASSERT_EQ(s.Visible(), u"aRESb7cRESd");
  ASSERT_EQ(CpsProp_HideDocVariableResults(&s.story, 0, s.story.charCount), 1);
  EXPECT_EQ(s.Visible(), u"ab7cd");
  for (int32_t i = 0; i < s.story.charCount; ++i) {
    if (s[i].ch == 'R') {
      EXPECT_EQ(s[i].kind, kDocCharHidden) << i;
    }
  }
  // Only fields that begin in the range: the second variable keeps its result.
  Story part(u"a" + variable + u"b" + variable);
  ASSERT_EQ(part.Parse(), 1);
  ASSERT_EQ(CpsProp_HideDocVariableResults(&part.story, 0, 2), 1);
  EXPECT_EQ(part.Visible(), u"abRES");
  // A field nested in the variable's result is hidden with it, and so is the
  // rest of the result after it.
  Story nested(u"a" + std::u16string(1, B) + u" DOCVARIABLE x " + std::u16string(1, S) + u"R" + page + u"S" +
               std::u16string(1, E) + u"b");
  ASSERT_EQ(nested.Parse(), 1);
  ASSERT_EQ(CpsProp_HideDocVariableResults(&nested.story, 0, nested.story.charCount), 1);
  EXPECT_EQ(nested.Visible(), u"ab");
  EXPECT_EQ(CpsProp_HideDocVariableResults(nullptr, 0, 1), VK_ERR_INVALID_PARAMETER);
}

TEST(DocFields, FormulaTextIsCollected) {
  Story s(std::u16string(1, B) + u" =2+" + std::u16string(1, B) + u" REF x " + std::u16string(1, S) + u"3" +
          std::u16string(1, E) + std::u16string(1, S) + u"5" + std::u16string(1, E));
  ASSERT_EQ(s.Parse(), 1);
  EXPECT_EQ(DocChar_Extra(s[0]).fieldType, 32);
  ASSERT_NE(DocChar_Extra(s[0]).fieldText, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(DocChar_Extra(s[0]).fieldText), DocChar_Extra(s[0]).fieldTextLength), u"2+3");
  EXPECT_EQ(s.Visible(), u"5");
}

TEST(DocFields, TocFieldKnowsItsEndAndMarksHyperlinks) {
  const std::u16string link = std::u16string(1, B) + u"HYPERLINK \\l a" + std::u16string(1, S) + u"Intro" +
                              std::u16string(1, E);
  Story s(std::u16string(1, B) + u" TOC \\o " + std::u16string(1, S) + link + std::u16string(1, E) + u"x");
  ASSERT_EQ(s.Parse(), 1);
  EXPECT_EQ(DocChar_Extra(s[0]).fieldType, 13);
  const int32_t end = s.story.charCount - 2;
  EXPECT_EQ(DocChar_Extra(s[0]).fieldEnd, end);
  const int32_t linkBegin = 10;
  EXPECT_EQ(DocChar_Extra(s[linkBegin]).fieldType, 88);
  int32_t marked = 0;
  for (int32_t i = 0; i < s.story.charCount; ++i) marked += s[i].tocHyperlink;
  EXPECT_EQ(marked, 5);  // "Intro"
  EXPECT_EQ(s[end + 1].tocHyperlink, 0);
  EXPECT_EQ(s.Visible(), u"Introx");
}

// A contents field whose end is missing, or whose result nests fields
// past any depth recorded, still shows its entries and marks no character
// past the story.
TEST(DocFields, MalformedTocFieldShowsItsEntries) {
  const std::u16string toc = std::u16string(1, B) + u" TOC \\o " + std::u16string(1, S);
  const std::u16string entries = u"Intro\t2\rScope\t3\r";
  const struct {
    const char* name;
    std::u16string text;
    std::u16string visible;
  } cases[] = {
      {"unterminated", toc + entries, u"Intro\t2\rScope\t3\r"},
      {"nested past the depth", toc + std::u16string(300, B) + u" PAGE " + std::u16string(300, E) + entries +
                                    std::u16string(1, E) + u"x",
       u"Intro\t2\rScope\t3\rx"},
      {"stray ends first", std::u16string(5, E) + toc + entries + std::u16string(1, E), u"Intro\t2\rScope\t3\r"},
  };
  for (const auto& c : cases) {
    Story s(c.text);
    ASSERT_EQ(s.Parse(), 1) << c.name;
    EXPECT_EQ(s.Visible(), c.visible) << c.name;
    for (int32_t i = 0; i < s.story.charCount; ++i) {
      const int32_t end = DocChar_Extra(s[i]).fieldEnd;
      EXPECT_LT(end, s.story.charCount) << c.name << " at " << i;
    }
  }
}

TEST(DocFields, FormCheckBoxes) {
  // Without its form-data character: type 71.
  Story bare(std::u16string(1, B) + u" FORMCHECKBOX " + std::u16string(1, S) + std::u16string(1, E));
  ASSERT_EQ(bare.Parse(), 1);
  EXPECT_EQ(DocChar_Extra(bare[0]).fieldType, 71);

  // With one: the separator becomes the check box and takes its data.
  Story s(std::u16string(1, B) + u" FORMCHECKBOX " + u"\u0001" + std::u16string(1, S) + std::u16string(1, E));
  const int32_t data = 15, sep = 16;
  ASSERT_EQ(s[data].ch, 1);
  s[data].kind = kDocCharCheckBox;
  s[data].width = s[data].height = 14;
  DocPictureRecord* box = static_cast<DocPictureRecord*>(V_LocalAllocInit(1, sizeof(DocPictureRecord), __LINE__, __FILE__));
  DocStory_CharExtra(&s.story, data)->picture = box;
  box->checked = 1;
  box->checkBoxSize = 20;
  ++s.story.attachments;
  ASSERT_EQ(s.Parse(), 1);
  EXPECT_EQ(s[sep].kind, kDocCharCheckBox);
  ASSERT_NE(DocChar_Extra(s[sep]).picture, nullptr);
  EXPECT_EQ(DocChar_Extra(s[sep]).picture->checked, 1);
  EXPECT_EQ(DocChar_Extra(s[sep]).picture->checkBoxSize, 20);
  EXPECT_EQ(s[sep].width, 14);
  EXPECT_EQ(s[0].height, 14);
  EXPECT_EQ(s[sep + 1].height, 14);
  EXPECT_EQ(s[data].kind, kDocCharHidden);
  EXPECT_EQ(s.Visible(), std::u16string(1, S));
}

TEST(DocFields, HiddenAndDeletedRunsDisappear) {
  Story s(u"ab" + std::u16string(1, B) + u"cd");
  DocRunRecord* run = DocStory_AppendRun(&s.story, nullptr);
  ASSERT_NE(run, nullptr);
  run->hidden = 1;
  DocRunRecord* del = DocStory_AppendRun(&s.story, nullptr);
  ASSERT_NE(del, nullptr);
  del->deleted = 1;
  s[0].run = 0;
  s[2].run = 0;  // a field begin in hidden text keeps its kind
  s[4].run = 1;
  s[2].kind = kDocCharField;
  ASSERT_EQ(s.Parse(), 1);
  EXPECT_EQ(s[0].kind, kDocCharHidden);
  EXPECT_EQ(s[0].height, 0);
  EXPECT_EQ(s[2].kind, kDocCharField);
  EXPECT_EQ(s[4].kind, kDocCharHidden);
  EXPECT_EQ(s[1].width, 10);
}

// A form text field's runs are marked for its grey when the field is read,
// from its begin to its end, but where their paragraph turns the shading
// off; runs outside it, and other fields' runs, stay unmarked.
TEST(DocFields, FormTextRunsAreMarkedForShadingWhenRead) {
  struct Case {
    const char16_t* instruction;
    int32_t paragraphOff;
    uint8_t field, before, after;
  } const cases[] = {{u" FORMTEXT ", 0, 1, 0, 0}, {u" FORMTEXT ", 1, 0, 0, 0}, {u" REF x ", 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instruction, c.instruction + std::char_traits<char16_t>::length(c.instruction)));
    const std::u16string instruction(c.instruction);
    Story s(u"a" + std::u16string(1, B) + instruction + std::u16string(1, S) + u"val" + std::u16string(1, E) + u"b");
    for (int32_t k = 0; k < 3; ++k) ASSERT_NE(DocStory_AppendRun(&s.story, nullptr), nullptr);
    DocParaRecord* plain = DocStory_AppendParagraph(&s.story, nullptr);
    ASSERT_NE(plain, nullptr);
    DocParaRecord* field = DocStory_AppendParagraph(&s.story, nullptr);
    ASSERT_NE(field, nullptr);
    field->noFormShading = c.paragraphOff;
    const int32_t end = s.story.charCount - 2;
    for (int32_t i = 0; i < s.story.charCount; ++i) {
      s[i].run = i == 0 ? 0 : i <= end ? 1 : 2;
      s[i].paragraph = i == 0 || i > end ? 0 : 1;
    }
    ASSERT_EQ(s.Parse(), 1);
    EXPECT_EQ(s.story.runs[0].formShaded, c.before);
    EXPECT_EQ(s.story.runs[1].formShaded, c.field);
    EXPECT_EQ(s.story.runs[2].formShaded, c.after);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(s.story.runs[k].highlighted, 0);
  }
}

TEST(DocFields, HostileNestingStaysBounded) {
  std::u16string deep(1000, B);
  deep += u" PAGE ";
  std::u16string text = deep + std::u16string(1000, E) + std::u16string(300, S) + u"z" + std::u16string(1, B);
  Story s(text);
  ASSERT_EQ(s.Parse(), 1);
  EXPECT_EQ(s.Visible(), u"z");
  // Ranges past the story and empty ranges are harmless.
  EXPECT_EQ(CpsProp_ParseFieldCodes(&s.story, -5, 1 << 30, nullptr), 1);
  EXPECT_EQ(CpsProp_ParseFieldCodes(&s.story, 10, 3, nullptr), 1);
  EXPECT_NE(CpsProp_ParseFieldCodes(nullptr, 0, 1, nullptr), 1);
}

}  // namespace
