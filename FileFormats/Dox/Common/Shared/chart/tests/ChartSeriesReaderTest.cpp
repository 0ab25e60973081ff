/*
 * Feeds small c:ser fragments to Chart_ParseSeries and checks the names, points, category levels
 * and data points that come out. ReadSeries does the parsing in its constructor and releases the
 * series in its destructor, so a test just inspects the result. The values come from the caches
 * and literals in the XML, or from a host callback placed in the context. The last test skips the
 * parser and calls CopyValues on series built by hand.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ChartReaders.h"
#include "vkkrn_memory.h"

namespace {

// Zeroing leaves the data callback null, so a series read with this context relies on its own XML.
// Tests that want a host set the callback and userData on their copy.
ChartDrawContext SeriesContext() {
  ChartDrawContext context;
  std::memset(&context, 0, sizeof context);
  context.dpi = 96;
  context.scale = 1;
  return context;
}

// One c:ser read into a series that releases itself.
struct ReadSeries {
  pugi::xml_document doc;
  ChartSeries series{};
  int status = 0;
  // The fragment is wrapped in a c:ser element, so callers pass just its children. The context is
  // a by-value copy, but userData is a pointer, so a test still sees what the callback recorded in
  // its host.
  ReadSeries(const std::string& xml, ChartDrawContext context = SeriesContext(), int dateAxis = 0) {
    EXPECT_TRUE(doc.load_string(("<c:ser xmlns:c='c' xmlns:a='a'>" + xml + "</c:ser>").c_str()));
    status = Chart_ParseSeries(&series, doc.first_child(), 0, dateAxis, nullptr, &context);
  }
  ~ReadSeries() { series.Release(); }
  const std::vector<ChartPoint>& points() const { return series.data.points; }
  // at() throws for a missing level or slot, so a test can tell a slot that exists but is null,
  // shown as "(null)", from one that was never made.
  std::string level(size_t l, size_t i) const {
    const char* t = series.data.levels.at(l).at(i);
    return t ? t : "(null)";
  }
};

TEST(ChartSeriesReader, NamesAndDefaults) {
  ReadSeries unnamed("<c:order val='2'/><c:val><c:numLit><c:ptCount val='1'/></c:numLit></c:val>");
  EXPECT_EQ(unnamed.status, 1);
  // The default name is the order plus one: order 2 gives "Series3".
  EXPECT_STREQ(unnamed.series.name, "Series3");
  EXPECT_EQ(unnamed.series.nameDefaulted, 1);
  EXPECT_EQ(unnamed.series.marker.symbol, 11);
  EXPECT_EQ(unnamed.series.marker.size, 9);
  EXPECT_EQ(unnamed.series.lineFill.lineWidth, 4);
  EXPECT_EQ(unnamed.series.lineFill.lineAuto, 1);
  ReadSeries named("<c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache><c:pt idx='0'><c:v>Sales</c:v></c:pt>"
                   "</c:strCache></c:strRef></c:tx>");
  EXPECT_STREQ(named.series.name, "Sales");
  // The reference is split at the exclamation mark: the sheet goes into one field and the cell
  // address into the other.
  EXPECT_STREQ(named.series.nameRange.sheet, "Sheet1");
  EXPECT_STREQ(named.series.nameRange.text, "$B$1");
  ReadSeries literal("<c:tx><c:v>Lit</c:v></c:tx>");
  EXPECT_STREQ(literal.series.name, "Lit");
  ReadSeries empty("<c:tx/>");
  // An empty c:tx counts as a given name, so the result is an empty text and not a default such as
  // "Series1".
  EXPECT_STREQ(empty.series.name, "");
  EXPECT_EQ(empty.series.nameDefaulted, 0);
}

TEST(ChartSeriesReader, CachesAndLiterals) {
  ReadSeries lit("<c:cat><c:strLit><c:ptCount val='2'/><c:pt idx='0'><c:v>a</c:v></c:pt><c:pt idx='1'><c:v>b</c:v>"
                 "</c:pt></c:strLit></c:cat><c:val><c:numLit><c:ptCount val='2'/><c:pt idx='0'><c:v>1.5</c:v></c:pt>"
                 "<c:pt idx='1'><c:v>-2</c:v></c:pt></c:numLit></c:val>");
  ASSERT_EQ(lit.points().size(), 2u);
  EXPECT_EQ(lit.points()[0].y, 1.5);
  EXPECT_EQ(lit.points()[1].y, -2);
  // Text categories have no numeric x, so x is the point's position counted from 1; the second
  // point gets 2.
  EXPECT_EQ(lit.points()[1].x, 2);
  EXPECT_EQ(lit.level(0, 1), "b");
  // The limits cover the y values of the series: 1.5 and -2 give a minimum of -2 and a maximum of
  // 1.5.
  EXPECT_EQ(lit.series.data.yMin, -2);
  EXPECT_EQ(lit.series.data.yMax, 1.5);
  // Years as numbers on a line chart's categories are texts numbered 1 to 3.
  ReadSeries years("<c:cat><c:numRef><c:f>S!$A$2:$A$4</c:f><c:numCache><c:ptCount val='3'/><c:pt idx='0'><c:v>2019</c:v>"
                   "</c:pt><c:pt idx='1'><c:v>2020</c:v></c:pt><c:pt idx='2'><c:v>2021</c:v></c:pt></c:numCache>"
                   "</c:numRef></c:cat><c:val><c:numLit><c:ptCount val='3'/></c:numLit></c:val>");
  ASSERT_EQ(years.points().size(), 3u);
  EXPECT_EQ(years.level(0, 2), "2021");
  EXPECT_EQ(years.points()[2].x, 3);
  // Five points of value 0, all present.
  ReadSeries zeros("<c:val><c:numRef><c:f>S!$B$1:$B$5</c:f><c:numCache><c:ptCount val='5'/></c:numCache></c:numRef></c:val>");
  ASSERT_EQ(zeros.points().size(), 5u);
  for (const ChartPoint& p : zeros.points()) EXPECT_EQ(p.missing, 0);
  // Scatter: a gap in the x cache is 0, not missing.
  ReadSeries scatter("<c:xVal><c:numLit><c:ptCount val='3'/><c:pt idx='0'><c:v>5</c:v></c:pt><c:pt idx='2'><c:v>7</c:v>"
                     "</c:pt></c:numLit></c:xVal><c:yVal><c:numLit><c:ptCount val='3'/><c:pt idx='0'><c:v>1</c:v></c:pt>"
                     "<c:pt idx='1'><c:v>nan</c:v></c:pt></c:numLit></c:yVal>");
  ASSERT_EQ(scatter.points().size(), 3u);
  EXPECT_EQ(scatter.points()[1].x, 0);
  EXPECT_EQ(scatter.points()[2].x, 7);
  // The text "nan" in the cache marks the point as missing and leaves y at 0, so code that uses y
  // must look at the flag to tell this from a real zero.
  EXPECT_EQ(scatter.points()[1].missing, 1);
  EXPECT_EQ(scatter.points()[1].y, 0);
  // Multi-level categories: one level per c:lvl.
  ReadSeries levels("<c:cat><c:multiLvlStrRef><c:f>S!$A$2:$B$3</c:f><c:multiLvlStrCache><c:ptCount val='2'/>"
                    "<c:lvl><c:pt idx='0'><c:v>Jan</c:v></c:pt><c:pt idx='1'><c:v>Feb</c:v></c:pt></c:lvl>"
                    "<c:lvl><c:pt idx='0'><c:v>Q1</c:v></c:pt></c:lvl></c:multiLvlStrCache></c:multiLvlStrRef></c:cat>"
                    "<c:val><c:numLit><c:ptCount val='2'/></c:numLit></c:val>");
  // Each level gets as many slots as the point count, even if it has fewer texts. The second one
  // holds just "Q1", so its slot 1 exists and is null.
  ASSERT_EQ(levels.series.data.levels.size(), 2u);
  EXPECT_EQ(levels.level(0, 1), "Feb");
  EXPECT_EQ(levels.level(1, 0), "Q1");
  EXPECT_EQ(levels.level(1, 1), "(null)");
}

TEST(ChartSeriesReader, DataPoints) {
  ReadSeries s("<c:dPt><c:idx val='1'/><c:spPr><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill></c:spPr></c:dPt>"
               "<c:dPt><c:idx val='7'/><c:bubble3D val='1'/></c:dPt>"
               "<c:val><c:numLit><c:ptCount val='5'/></c:numLit></c:val>");
  ASSERT_EQ(s.series.dataPointCount, 2);
  // The point refers to the entry inside dataPoints and not to a copy, so that array has to live
  // as long as the points. Entries are stored in document order and linked through c:idx: entry 0
  // belongs to point 1.
  EXPECT_EQ(s.points()[1].dataPoint, &s.series.dataPoints[0]);
  // The RGB value sits in the upper three bytes and FF fills the lowest one, so FF0000 becomes
  // FF0000FF.
  EXPECT_EQ(s.series.dataPoints[0].lineFill.fill.colour, 0xFF0000FFu);
  EXPECT_EQ(s.series.dataPoints[1].bubble3D, 1);
  for (const ChartPoint& p : s.points())
    EXPECT_NE(p.dataPoint, &s.series.dataPoints[1]);  // idx 7 is beyond the points
}

// Extreme counts and indices must neither fail the read nor size the points beyond
// kChartMaxPoints.
TEST(ChartSeriesReader, HostileCounts) {
  const int64_t before = V_GetMemoryBlockCount();
  const char* hostile[] = {
      "<c:val><c:numRef><c:f>Sheet1!$A$1:$A$1048576</c:f><c:numCache><c:ptCount val='3'/></c:numCache></c:numRef></c:val>",
      "<c:val><c:numLit><c:ptCount val='2147483647'/></c:numLit></c:val>",
      "<c:val><c:numLit><c:pt idx='4294967295'><c:v>1</c:v></c:pt></c:numLit></c:val>",
      "<c:val><c:numLit><c:ptCount val='-5'/></c:numLit></c:val>",
  };
  for (const char* xml : hostile) {
    // Declared inside the loop so that each series is released before the next is read, and all of
    // them before the final block count.
    ReadSeries s(xml);
    EXPECT_EQ(s.status, 1);
    EXPECT_LE(s.points().size(), size_t(kChartMaxPoints)) << xml;
  }
  {
    // The reference spans 1048576 rows but the cache declares 3 points, and the cache decides. The
    // braces around this release the series before the block count is compared.
    ReadSeries column(hostile[0]);
    EXPECT_EQ(column.points().size(), 3u);  // the cache says what it holds
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), before);
}

// A host serving cells: values 10, 20, 30 and texts "r1", "r2", "r3".
struct HostCells {
  // What the callback saw, kept for the tests: how often it ran, the last kind, and the number of
  // levels at the last text request.
  int calls = 0;
  int lastKind = 0;
  int maxLevels = 0;
};

// Stands in for the host. Numbers depend on the position alone, so point 2 gets 10 * 3 = 30, and
// texts likewise, with slot 0 getting "r1" in every level.
int ServeCells(void* user, const ChartCellRange* range, int values, int kind, int, std::vector<ChartPoint>* points,
               ChartSeriesData* data) {
  HostCells* host = static_cast<HostCells*>(user);
  // Counted before the range is checked, so a refused request counts as well and a total of 0
  // means the callback was never entered.
  ++host->calls;
  host->lastKind = kind;
  if (!range || !range->valid) return -13;
  if (kind == 1) {
    for (size_t i = 0; i < points->size(); ++i) (values ? (*points)[i].y : (*points)[i].x) = 10.0 * double(i + 1);
    return 1;
  }
  host->maxLevels = int(data->levels.size());
  for (auto& level : data->levels)
    for (size_t i = 0; i < level.size(); ++i) {
      const std::string text = "r" + std::to_string(i + 1);
      level[i] = ChartMem_StrDup(text.c_str());
    }
  return 1;
}

TEST(ChartSeriesReader, HostCallbackServesTheCells) {
  HostCells host;
  ChartDrawContext context = SeriesContext();
  context.userData = &host;
  context.dataCallback = ServeCells;
  ReadSeries s("<c:cat><c:strRef><c:f>Sheet1!$A$2:$A$4</c:f><c:strCache><c:ptCount val='3'/><c:pt idx='0'><c:v>old</c:v>"
               "</c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef><c:f>Sheet1!$B$2:$B$4</c:f><c:numCache>"
               "<c:ptCount val='3'/><c:pt idx='0'><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val>",
               context);
  // One request for the categories and one for the values.
  EXPECT_EQ(host.calls, 2);
  ASSERT_EQ(s.points().size(), 3u);
  EXPECT_EQ(s.points()[2].y, 30);
  // The limit has to be worked out after the host has answered: the cache held just 1, while the
  // host's third value is 30.
  EXPECT_EQ(s.series.data.yMax, 30);
  EXPECT_EQ(s.level(0, 0), "r1");
  EXPECT_EQ(s.points()[2].x, 3);
  // A text range over the whole sheet does not size thousands of levels.
  HostCells wide;
  // A fresh host starts its counters at zero. The earlier series was read with its own copy of the
  // context and is not affected.
  context.userData = &wide;
  ReadSeries big("<c:cat><c:strRef><c:f>A1:XFD1048576</c:f></c:strRef></c:cat>"
                 "<c:val><c:numRef><c:f>Sheet1!$B$2:$B$4</c:f></c:numRef></c:val>",
                 context);
  // The reference is 16384 columns wide, so one level per column would go far past the limit. The
  // value range beside it must still give its three points.
  EXPECT_LE(wide.maxLevels, kChartMaxLevels);
  EXPECT_EQ(big.points().size(), 3u);
  // A pivot chart never asks the host.
  HostCells pivotHost;
  context.userData = &pivotHost;
  pugi::xml_document doc;
  doc.load_string("<c:ser xmlns:c='c'><c:val><c:numRef><c:f>S!A1:A2</c:f><c:numCache><c:ptCount val='2'/>"
                  "</c:numCache></c:numRef></c:val></c:ser>");
  ChartSeries pivotSeries{};
  // The third argument marks the pivot chart. ReadSeries passes 0 there, so this series is parsed
  // directly and released by hand. The callback is still installed, which means that the flag
  // alone keeps it from being called.
  EXPECT_EQ(Chart_ParseSeries(&pivotSeries, doc.first_child(), 1, 0, nullptr, &context), 1);
  EXPECT_EQ(pivotHost.calls, 0);
  pivotSeries.Release();
}

TEST(ChartSeriesReader, CopiedCategories) {
  ChartSeries first{};
  first.data.points.assign(2, ChartPoint{0, 0, 0, nullptr});
  first.data.points[0].x = 4;
  first.data.points[1].x = 9;
  ChartSeries second{};
  second.data.points.assign(3, ChartPoint{0, 0, 0, nullptr});
  // The x values are copied by position, and the source has one point fewer. Points 0 and 1 take 4
  // and 9, while point 2 keeps its 0.
  second.CopyValues(&first, 1);
  EXPECT_EQ(second.data.points[1].x, 9);
  EXPECT_EQ(second.data.points[2].x, 0);
  // Point 2 received nothing and its 0 is left out of the limits, or the minimum would be 0
  // instead of 4.
  EXPECT_EQ(second.data.xMin, 4);
  EXPECT_EQ(second.data.xMax, 9);
  // Without a source the points are numbered from 1, replacing the copied values: three points get
  // 1, 2 and 3, and the maximum follows.
  second.CopyValues(nullptr, 0);
  EXPECT_EQ(second.data.points[2].x, 3);
  EXPECT_EQ(second.data.xMax, 3);
}

}  // namespace
