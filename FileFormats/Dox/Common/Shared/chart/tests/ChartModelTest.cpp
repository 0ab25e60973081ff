/*
 * Checks that the chart model's strings and text fields keep their contents, lengths and return
 * codes right, and that the objects built on them give back their memory. Status codes follow one
 * pattern throughout: 1 for success, -13 for a null argument that is not allowed. The string tests
 * start from the unset state, null text with length -1, and look for a return to it. The last test
 * builds a chart by hand, frees it, and compares the allocator's block count with the count taken
 * at the start.
 */
#include "ChartModel.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "vkkrn_memory.h"

namespace {

std::string ModelText(const ChartString& s) { return s.text ? std::string(s.text) : std::string("(null)"); }

// Matches are taken from left to right without overlapping, so "aaa" with "aa" replaced by "b"
// gives "ba". An empty pattern matches nothing and still succeeds.
TEST(ChartModel, StringReplace) {
  const struct {
    const char *text, *pattern, *replacement, *expected;
  } cases[] = {
      {"banana", "a", "bb", "bbbnbbnbb"}, {"aaa", "aa", "b", "ba"},   {"banana", "x", "y", "banana"},
      {"banana", "", "y", "banana"},      {"banana", "a", "a", "banana"}, {"abcabc", "abc", "", ""},
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    ChartString s{nullptr, -1};
    ASSERT_EQ(s.Set(c.text), 1);
    EXPECT_EQ(s.Replace(c.pattern, c.replacement), 1);
    EXPECT_EQ(ModelText(s), c.expected) << c.text << " " << c.pattern;
    // The length leaves out the terminator. Removing all of "abcabc" leaves an empty text of
    // length 0, not the unset state with its -1.
    EXPECT_EQ(s.length, int(std::strlen(c.expected)));
    s.Release();
  }
  ChartString s{nullptr, -1};
  // The null pattern is refused even though this string is unset, while a valid replacement on an
  // unset string succeeds and leaves it unset.
  EXPECT_EQ(s.Replace(nullptr, "x"), -13);
  EXPECT_EQ(s.Replace("a", "b"), 1);
  EXPECT_EQ(s.length, -1);
}

TEST(ChartModel, StringReplaceToAndMove) {
  ChartString source{nullptr, -1}, out{nullptr, -1};
  source.Set("banana");
  EXPECT_EQ(source.ReplaceTo("x", "y", &out), 1);
  EXPECT_EQ(ModelText(out), "banana");
  EXPECT_EQ(source.ReplaceTo("an", "AN", &out), 1);
  EXPECT_EQ(ModelText(out), "bANANa");
  EXPECT_EQ(ModelText(source), "banana");
  // Source and destination are the same object here, so ReplaceTo must not drop the old text
  // before it has finished reading it.
  EXPECT_EQ(source.ReplaceTo("x", "y", &source), 1);
  EXPECT_EQ(ModelText(source), "banana");
  EXPECT_EQ(source.ReplaceTo("a", "o", &source), 1);
  EXPECT_EQ(ModelText(source), "bonono");
  EXPECT_EQ(source.ReplaceTo("a", nullptr, &out), -13);
  // Moving hands the text over and leaves the source unset, so just one of the two strings has to
  // release it.
  out.MoveFrom(&source);
  EXPECT_EQ(ModelText(out), "bonono");
  EXPECT_EQ(source.text, nullptr);
  EXPECT_EQ(source.length, -1);
  // A move onto itself must keep the text; clearing the source as in an ordinary move would lose
  // it.
  out.MoveFrom(&out);
  EXPECT_EQ(ModelText(out), "bonono");
  EXPECT_EQ(out.Set(nullptr), 1);
  EXPECT_EQ(out.length, -1);
}

TEST(ChartModel, TextHelpers) {
  char* field = nullptr;
  // A null field address is an error, but a null value is a normal way to clear a field, as the
  // later call shows.
  EXPECT_EQ(Chart_SetStr(nullptr, "x"), -13);
  EXPECT_EQ(Chart_SetStr(&field, "Sales"), 1);
  EXPECT_EQ(ChartStr_Append(&field, " 2024"), 1);
  EXPECT_EQ(ChartStr_Append(&field, nullptr), 1);
  EXPECT_STREQ(field, "Sales 2024");
  EXPECT_EQ(Chart_SetStr(&field, nullptr), 1);
  EXPECT_EQ(field, nullptr);
  char* lower = Str_DupLower("ABC");
  EXPECT_STREQ(lower, "abc");
  ChartMem_Free(lower);
  // Empty input gives null rather than an allocated empty string, so callers must be ready for
  // null.
  EXPECT_EQ(Str_DupLower(""), nullptr);
  EXPECT_EQ(Str_DupLower(nullptr), nullptr);
  // Two null names do not compare as equal: the result is -1, not 0.
  EXPECT_EQ(Chart_CompareNames(nullptr, nullptr), -1);
  EXPECT_EQ(Chart_CompareNames("a", nullptr), 1);
  EXPECT_EQ(Chart_CompareNames("a", "a"), 0);
  EXPECT_LT(Chart_CompareNames("a", "b"), 0);
}

TEST(ChartModel, FreeReleasesEverything) {
  // Taken before the first allocation, so that any block still held after Free shows up as a
  // difference.
  const int64_t blocksBefore = V_GetMemoryBlockCount();
  ChartSpace space;
  std::memset(&space, 0, sizeof space);
  space.title = ChartTitle_New();
  ASSERT_NE(space.title, nullptr);
  Chart_SetStr(&space.title->text, "Title");
  space.title->paragraphs = static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph)));
  space.title->paragraphCount = 1;
  space.title->paragraphs[0].runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun)));
  space.title->paragraphs[0].runCount = 1;
  Chart_SetStr(&space.title->paragraphs[0].runs[0].text, "Title");
  // Counts are set by hand next to each array and must match it, since a bare pointer carries no
  // size.
  space.axisCount = 2;
  space.axes = ChartAxes_New(2);
  space.axes[0].SetConstructionDefaults();
  EXPECT_EQ(space.axes[0].deleted, 1);
  EXPECT_EQ(space.axes[0].baseTimeUnit, -1);
  Chart_SetStr(&space.axes[0].formatCode, "General");
  space.axes[1].title = ChartTitle_New();
  space.seriesCount = 1;
  space.series = ChartSeriesArray_New(1);
  Chart_SetStr(&space.series[0].name, "S");
  // One level with two slots, the first left null, so Free also meets a category without text.
  space.series[0].data.levels.assign(1, std::vector<char*>(2, nullptr));
  space.series[0].data.levels[0][1] = ChartMem_StrDup("b");
  space.series[0].dataPoints = ChartDataPoints_New(3);
  space.series[0].dataPointCount = 3;
  space.legend = ChartLegend_New();
  space.legend->entries = static_cast<ChartLegendEntry*>(ChartMem_Alloc(sizeof(ChartLegendEntry)));
  space.axisIds = static_cast<int32_t*>(ChartMem_Alloc(8));
  space.Free();
  EXPECT_EQ(space.title, nullptr);
  EXPECT_EQ(space.axes, nullptr);
  EXPECT_EQ(space.series, nullptr);
  EXPECT_EQ(space.legend, nullptr);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocksBefore);
  space.Free();  // twice is harmless
  // The pie has its own Free. The category array and its strings are separate blocks, and both
  // must go for the count to match.
  ChartPie3D pie;
  std::memset(&pie, 0, sizeof pie);
  pie.categoryCount = 2;
  pie.categories = static_cast<char**>(ChartMem_Alloc(2 * sizeof(char*)));
  pie.categories[0] = ChartMem_StrDup("a");
  pie.values = static_cast<double*>(ChartMem_Alloc(16));
  pie.Free();
  EXPECT_EQ(V_GetMemoryBlockCount(), blocksBefore);
}

}  // namespace
