// INDEX fields with a column switch: the section holding one is cut into
// continuous parts with the index's own columns; fields that cannot be set
// apart (no end, in a table, across a section, a section of columns) leave
// the sections as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CpsPropLayout.h"
#include "DocLoad.h"
#include "Read.h"
#include "vkkrn_memory.h"

namespace {

struct Cut {
  int32_t first, limit, columns, newPage;
};

// The main story of text (\x13 etc. as field marks) in one section of the
// given column count, or in two sections split at splitAt; the sections
// after the call.
std::vector<Cut> SplitOf(const std::u16string& text, int32_t columns = 1, int32_t tableFrom = -1,
                         int32_t splitAt = -1, std::vector<int32_t>* widths = nullptr,
                         int64_t* work = nullptr) {
  DocReader reader;
  DocLayout layout{};
  reader.layout = &layout;
  std::vector<DocCharRecord> chars(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    chars[i].ch = text[i];
    if (tableFrom >= 0 && static_cast<int32_t>(i) >= tableFrom) chars[i].tableDepth = 1;
  }
  DocStory& story = layout.stories[kDocStoryMain];
  story.chars = chars.data();
  story.charCount = static_cast<int32_t>(chars.size());
  const int32_t count = splitAt > 0 ? 2 : 1;
  layout.sections =
      static_cast<DocSection*>(V_LocalAllocInit(count, sizeof(DocSection), __LINE__, __FILE__));
  layout.sectionCount = count;
  for (int32_t k = 0; k < count; ++k) {
    DocSection& s = layout.sections[k];
    s.firstCp = k == 0 ? 0 : splitAt;
    s.limitCp = count == 2 && k == 0 ? splitAt : story.charCount;
    s.pageWidth = 11906;
    s.leftMargin = s.rightMargin = 1134;
    s.columnCount = columns;
    s.newPage = 2;
    s.restartNumbering = 1;
    s.marginals[kDocDefaultHeader].ownStory = 1;
  }
  EXPECT_EQ(DocRead_SplitIndexColumns(&reader, work), VK_SUCCESS);
  std::vector<Cut> cuts;
  for (int32_t k = 0; k < layout.sectionCount; ++k) {
    const DocSection& s = layout.sections[k];
    cuts.push_back({s.firstCp, s.limitCp, s.columnCount, s.newPage});
    // The headers stay owned once, by the first part.
    EXPECT_EQ(s.marginals[kDocDefaultHeader].ownStory, k == 0 || s.newPage != 0 ? 1 : 0) << k;
    EXPECT_EQ(s.restartNumbering, k == 0 || s.newPage != 0 ? 1 : 0) << k;
    if (widths && s.columnCount > 1) *widths = {s.columnWidths[0], s.columnSpacings[0], s.columnWidths[s.columnCount]};
  }
  story.chars = nullptr;
  V_LocalFree(layout.sections, __LINE__, __FILE__);
  layout.sections = nullptr;
  return cuts;
}

bool Same(const std::vector<Cut>& a, const std::vector<Cut>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].first != b[i].first || a[i].limit != b[i].limit || a[i].columns != b[i].columns ||
        a[i].newPage != b[i].newPage)
      return false;
  return true;
}

TEST(DocIndexColumns, TheIndexGetsASectionOfItsColumns) {
  // "Head\r" 0-4, the field's paragraphs 5-24, "After\r" 25-30.
  const std::u16string text = u"Head\r\x13 INDEX \\c \"2\" \x14" u"A\rab\x15\rAfter\r";
  const int32_t begin = 5, after = static_cast<int32_t>(text.find(u"After"));
  struct Case {
    const char* name;
    std::u16string text;
    int32_t columns, tableFrom, splitAt;
    std::vector<Cut> want;
  };
  const int32_t n = static_cast<int32_t>(text.size());
  const std::vector<Case> cases = {
      {"middle", text, 1, -1, -1, {{0, begin, 1, 2}, {begin, after, 2, 0}, {after, n, 1, 0}}},
      {"at the start", text.substr(begin), 1, -1, -1, {{0, after - begin, 2, 2}, {after - begin, n - begin, 1, 0}}},
      {"at the end", text.substr(0, after), 1, -1, -1, {{0, begin, 1, 2}, {begin, after, 2, 0}}},
      {"many columns held to ten", u"\x13INDEX \\c 99\x14x\x15\r", 1, -1, -1, {{0, 16, 10, 2}}},
      {"lower-case switch", u"\x13 INDEX \\C 3 \x14x\x15\r", 1, -1, -1, {{0, 17, 3, 2}}},
      {"one column", u"\x13 INDEX \\c 1 \x14x\x15\r", 1, -1, -1, {{0, 17, 1, 2}}},
      {"no switch", u"\x13 INDEX \\h \"A\" \x14x\x15\r", 1, -1, -1, {{0, -1, 1, 2}}},
      {"another field", u"\x13 TOC \\c 2 \x14x\x15\r", 1, -1, -1, {{0, -1, 1, 2}}},
      {"no end", u"Head\r\x13 INDEX \\c 2 \x14x\r", 1, -1, -1, {{0, -1, 1, 2}}},
      {"no paragraph mark after", u"\x13 INDEX \\c 2 \x14x\x15", 1, -1, -1, {{0, -1, 1, 2}}},
      {"in a table", text, 1, 3, -1, {{0, n, 1, 2}}},
      {"section of columns", text, 2, -1, -1, {{0, n, 2, 2}}},
      {"across two sections", text, 1, -1, 10, {{0, 10, 1, 2}, {10, n, 1, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<Cut> got = SplitOf(c.text, c.columns, c.tableFrom, c.splitAt);
    std::vector<Cut> want = c.want;
    // A limit of -1: the story's end.
    for (Cut& w : want)
      if (w.limit < 0) w.limit = static_cast<int32_t>(c.text.size());
    EXPECT_TRUE(Same(got, want)) << c.name << ": " << got.size() << " sections";
  }
  // Two columns of an A4 text 17 cm wide, 708 twips apart; the rest unset.
  std::vector<int32_t> widths;
  SplitOf(text, 1, -1, -1, &widths);
  EXPECT_EQ(widths, (std::vector<int32_t>{(11906 - 2 * 1134 - 708) / 2, 708, 0}));
}

TEST(DocIndexColumns, EveryIndexOfTheStoryIsSetApart) {
  const std::u16string one = u"\x13 INDEX \\c 2 \x14x\x15\r";
  const std::u16string text = u"a\r" + one + u"b\r" + one + u"c\r";
  const std::vector<Cut> got = SplitOf(text);
  ASSERT_EQ(got.size(), 5u);
  const int32_t columns[] = {1, 2, 1, 2, 1};
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].columns, columns[k]) << k;
    if (k > 0) { EXPECT_EQ(got[k].first, got[k - 1].limit) << k; }
  }
  EXPECT_EQ(got.back().limit, static_cast<int32_t>(text.size()));
}

TEST(DocIndexColumns, ManyFieldsThatCannotBeSetApartCostLinearWork) {
  // Fields with no end, and ended fields in paragraphs closed by a cell mark
  // or holding a page break, each once scanned the story to its end or their
  // paragraph again: 200k of them were ~10^10 steps.
  const std::u16string ended = u"\x13INDEX \\c 2\x14x\x15";
  struct Case {
    const char* name;
    std::u16string unit, tail;
  };
  const std::vector<Case> cases = {
      {"no end", u"\x13INDEX \\c 2", u"\r"},
      {"cell mark", ended, u"\x07"},
      {"page break", ended + u"\x0C", u"\r"},
  };
  for (const Case& c : cases) {
    std::u16string text;
    for (int32_t k = 0; k < 200000; ++k) text += c.unit;
    text += c.tail;
    int64_t work = 0;
    const std::vector<Cut> got = SplitOf(text, 1, -1, -1, nullptr, &work);
    EXPECT_EQ(got.size(), 1u) << c.name;
    EXPECT_LE(work, 4 * static_cast<int64_t>(text.size())) << c.name;
  }
}

}  // namespace
