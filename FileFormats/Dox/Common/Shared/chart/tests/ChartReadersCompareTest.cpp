// Chart parts written by openpyxl and by LibreOffice (make_chart_parts.py)
// read with our readers, against what python3-lxml reads from the same XML;
// and openpyxl's parts, which carry no cached values, read with a host
// callback serving the cells openpyxl wrote.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ChartReaders.h"

namespace {

// The order is significant: the index plus one is the chart type. For example, c:pie3DChart at
// index 9 becomes type 10, the value tested below to skip the series.
const char* const kCompareGroupNames[16] = {"c:areaChart",    "c:barChart",    "c:lineChart",   "c:radarChart",
                                     "c:scatterChart", "c:pieChart",    "c:bar3DChart",  "c:line3DChart",
                                     "c:ofPieChart",   "c:pie3DChart",  "c:area3DChart", "c:bubbleChart",
                                     "c:doughnutChart", "c:stockChart", "c:surface3DChart", "c:surfaceChart"};

// Fifteen significant digits hide binary rounding and drop trailing zeros, so 0.1 prints as "0.1"
// and 5.0 as "5". The host test compares this text directly with the cell text, so a change of
// format here breaks it.
std::string ChartCompareNumber(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// A range on sheet Data with text $B$1 and valid 1 becomes "Data|$B$1|1". A null sheet leaves the
// first field empty.
std::string RangeLine(const ChartCellRange& r) {
  return std::string(r.sheet ? r.sheet : "") + "|" + r.text + "|" + std::to_string(r.valid);
}

// The sheet openpyxl wrote: (row, column) -> text.
using SheetCells = std::map<std::pair<int, int>, std::string>;

// Fills slots that the reader has already sized and never resizes them. Kind 1 writes numbers into
// the points, to y when values is set and to x otherwise; other kinds write category texts into
// the first level.
int ServeSheetCells(void* user, const ChartCellRange* range, int values, int kind, int singleRow,
                    std::vector<ChartPoint>* points, ChartSeriesData* data) {
  const SheetCells& cells = *static_cast<const SheetCells*>(user);
  if (!range || !range->valid || !range->sheet || std::strcmp(range->sheet, "Data")) return -13;
  // For a single cell the last row and column are ignored and the first ones stand in for them.
  const int lastRow = range->singleCell ? range->firstRow : range->lastRow;
  const int lastCol = range->singleCell ? range->firstCol : range->lastCol;
  if (kind == 1) {
    size_t i = 0;
    // singleRow decides whether the walk goes right or down. Rows 2 to 4 of one column give i = 0,
    // 1, 2, then row 5 ends the loop. The index moves on past empty cells too, so later values
    // stay at their own points.
    for (int row = range->firstRow, col = range->firstCol; i < points->size() && row <= lastRow && col <= lastCol;
         ++i, singleRow ? ++col : ++row) {
      auto cell = cells.find({row, col});
      if (cell != cells.end()) (values ? (*points)[i].y : (*points)[i].x) = std::strtod(cell->second.c_str(), nullptr);
    }
    return 1;
  }
  if (data->levels.empty()) return -13;
  std::vector<char*>& level = data->levels[0];
  for (size_t i = 0; i < level.size() && range->firstRow + int(i) <= lastRow; ++i) {
    auto cell = cells.find({range->firstRow + int(i), range->firstCol});
    if (cell == cells.end()) continue;
    // The slot may already hold a text, which has to be freed before its pointer is overwritten. A
    // slot whose cell is empty keeps what it had.
    ChartMem_Free(level[i]);
    level[i] = ChartMem_StrDup(cell->second.c_str());
  }
  return 1;
}

// Reads one part and flattens the result into text lines to be matched against an .expected file.
// The order of the lines is part of that contract: type, series, axes, legend, title. The struct
// owns the models it reads and frees them in its destructor.
struct ReadChartPart {
  pugi::xml_document doc;
  ChartDrawContext context;
  std::vector<ChartSeries> series;
  std::vector<ChartAxis> axes;
  ChartLegend* legend = nullptr;
  ChartTitle* title = nullptr;
  int chartType = 0;
  std::vector<std::string> lines;

  explicit ReadChartPart(const std::string& path, SheetCells* cells = nullptr) {
    // Without cells the callback stays null, so the reader has just the part's own contents to go
    // by.
    std::memset(&context, 0, sizeof context);
    context.dpi = 96;
    context.scale = 1;
    if (cells) {
      context.userData = cells;
      context.dataCallback = ServeSheetCells;
    }
    EXPECT_TRUE(doc.load_file(path.c_str())) << path;
    const pugi::xml_node chart = doc.child("c:chartSpace").child("c:chart");
    const pugi::xml_node plot = chart.child("c:plotArea");
    pugi::xml_node group;
    // The search follows the table, not the document: a plot with both a bar and a line group is
    // read as bar. If no group matches, the type stays 0 and there are no series.
    for (int i = 0; i < 16 && !group; ++i)
      if ((group = plot.child(kCompareGroupNames[i]))) chartType = i + 1;
    lines.push_back("type=" + std::to_string(chartType));
    // Axes are read before the series because Chart_ParseSeries needs to know whether the plot has
    // a date axis.
    int dateAxis = 0;
    for (const char* kind : {"c:catAx", "c:dateAx", "c:serAx", "c:valAx"})
      for (pugi::xml_node ax = plot.child(kind); ax; ax = ax.next_sibling(kind)) {
        axes.emplace_back();
        // Defaults go in first, so whatever the element does not set keeps its default value.
        axes.back().SetConstructionDefaults();
        dateAxis |= !std::strcmp(kind, "c:dateAx");
        EXPECT_EQ(Chart_ReadAxis(&axes.back(), &context, ax, 10), 1);
      }
    if (chartType != 10) {
      int count = 0;
      // Counting first lets the vector be sized once. Growing it inside the loop could move the
      // elements and invalidate the pointer to the previous series that is passed along.
      for (pugi::xml_node s = group.child("c:ser"); s; s = s.next_sibling("c:ser")) ++count;
      series.resize(size_t(count));
      int i = 0;
      for (pugi::xml_node s = group.child("c:ser"); s; s = s.next_sibling("c:ser"), ++i) {
        // The first series has no predecessor and gets null. Series are numbered by their place in
        // the group, not by their c:order.
        EXPECT_EQ(Chart_ParseSeries(&series[size_t(i)], s, 0, dateAxis, i ? &series[size_t(i - 1)] : nullptr, &context), 1);
        AddSeriesLines(i, series[size_t(i)]);
      }
    }
    for (size_t j = 0; j < axes.size(); ++j) {
      const ChartAxis& a = axes[j];
      // Indexed by a.kind, so the names must stay in the order of its values, 0 to 3.
      static const char* const kKinds[] = {"catAx", "dateAx", "serAx", "valAx"};
      // A limit prints as "-" unless its flag is set, which tells an automatic limit from an
      // explicit 0. The major unit is printed for kinds 1 and 3, date and value axes, and there 0
      // counts as not given.
      lines.push_back("ax" + std::to_string(j) + "=" + kKinds[a.kind] + "," + std::to_string(a.axisId) + "," +
                      std::to_string(a.crossAxisId) + "," + std::to_string(a.position) + "," +
                      std::to_string(a.deleted) + "," + std::to_string(a.orientation) + "," +
                      (a.maxSet ? ChartCompareNumber(a.max) : "-") + "," + (a.minSet ? ChartCompareNumber(a.min) : "-") + "," + a.formatCode + "," +
                      ((a.kind == 1 || a.kind == 3) && a.majorUnit != 0 ? ChartCompareNumber(a.majorUnit) : "-"));
    }
    if (const pugi::xml_node legendElement = chart.child("c:legend")) {
      legend = ChartLegend_New();
      // Set before reading, so 3 is what gets printed if the reader leaves the position alone.
      legend->position = 3;
      EXPECT_EQ(Chart_ReadLegend(legend, legendElement, &context), 1);
      lines.push_back("legend=" + std::to_string(legend->position));
    } else {
      // An absent legend or title still yields a line, which keeps the following lines aligned
      // with the expected ones.
      lines.push_back("legend=none");
    }
    if (const pugi::xml_node titleElement = chart.child("c:title")) {
      title = ChartTitle_New();
      EXPECT_EQ(Chart_ReadTitle(title, titleElement, &context, 0), 1);
      // A title that exists without text gives "title=", which differs from "title=(none)" for no
      // title at all.
      lines.push_back(std::string("title=") + (title->text ? title->text : ""));
    } else {
      lines.push_back("title=(none)");
    }
  }

  void AddSeriesLines(int i, const ChartSeries& s) {
    const std::string p = "ser" + std::to_string(i) + ".";
    lines.push_back(p + "name=" + (s.name ? s.name : ""));
    lines.push_back(p + "nameRef=" + RangeLine(s.nameRange));
    lines.push_back(p + "valRef=" + RangeLine(s.data.valueRange));
    lines.push_back(p + "catRef=" + RangeLine(s.data.categoryRange));
    lines.push_back(p + "n=" + std::to_string(s.data.points.size()));
    std::string ys, xs;
    for (const ChartPoint& point : s.data.points) {
      // No formatted number is empty, so an empty ys means the first point. Values 1 and 2.5 give
      // "1;2.5".
      ys += (ys.empty() ? "" : ";") + ChartCompareNumber(point.y);
      xs += (xs.empty() ? "" : ";") + ChartCompareNumber(point.x);
    }
    lines.push_back(p + "y=" + ys);
    lines.push_back(p + "x=" + xs);
    for (size_t l = 0; l < s.data.levels.size(); ++l) {
      std::string texts;
      // The separator depends on the index because the first text may itself be empty. A null slot
      // prints as "~" to set it apart from an empty text: null followed by "b" gives "~;b".
      for (size_t k = 0; k < s.data.levels[l].size(); ++k)
        texts += (k ? ";" : "") + std::string(s.data.levels[l][k] ? s.data.levels[l][k] : "~");
      lines.push_back(p + "cat" + std::to_string(l) + "=" + texts);
    }
  }

  // The vectors destroy just their elements, so texts and titles held through raw pointers are
  // released here. legend and title are still null if the chart had none.
  ~ReadChartPart() {
    for (ChartSeries& s : series) s.Release();
    for (ChartAxis& a : axes) {
      ChartTitle_Delete(a.title);
      ChartMem_Free(a.formatCode);
    }
    ChartLegend_Delete(legend);
    ChartTitle_Delete(title);
  }
};

// A file that cannot be opened gives no lines, and the comparison then fails, since a part that
// was read always has some.
std::vector<std::string> ReadExpectedLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The parts are generated once for the whole suite. An empty dir_ means they could not be made,
// and each test checks for that and skips.
class ChartReadersCompare : public testing::Test {
protected:
  static void SetUpTestSuite() {
    const char* python = std::getenv("VK_PYTHON");
    const char* script = std::getenv("VK_CHART_PARTS_SCRIPT");
    if (!python || !script || access("/usr/bin/soffice", X_OK) != 0) return;
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // string literal.
    char dirTemplate[] = "/tmp/vk_chart_parts_XXXXXX";
    if (!mkdtemp(dirTemplate)) return;
    dir_ = dirTemplate;
    if (std::system((std::string(python) + " " + script + " " + dir_).c_str()) != 0) dir_.clear();
  }
  static void TearDownTestSuite() {
    // With dir_ empty there is nothing to remove, and the command is not run.
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  static std::vector<std::string> Parts(const char* prefix) {
    std::vector<std::string> names;
    if (DIR* d = opendir((dir_ + "/parts").c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // rfind from position 0 tests for a prefix. The size check comes before the substr call
        // because size() - 4 would wrap around for shorter names.
        if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".xml") names.push_back(name);
      }
      closedir(d);
    }
    return names;
  }
  static std::string dir_;
};
std::string ChartReadersCompare::dir_;

TEST_F(ChartReadersCompare, ReadersAgreeWithAnIndependentReading) {
  if (dir_.empty()) GTEST_SKIP() << "fixtures could not be made (LibreOffice, openpyxl or lxml missing)";
  int parts = 0;
  for (const char* tool : {"openpyxl_", "libreoffice_", "lodocx_"}) {
    const std::vector<std::string> names = Parts(tool);
    // The minimum keeps an empty or half-filled directory from passing with nothing compared.
    EXPECT_GE(names.size(), 15u) << tool;
    for (const std::string& name : names) {
      // Dropping the four characters of ".xml" gives the stem shared by both files:
      // "openpyxl_a.xml" leads to "openpyxl_a.expected".
      const std::string base = dir_ + "/parts/" + name.substr(0, name.size() - 4);
      ReadChartPart ours(base + ".xml");
      const std::vector<std::string> expected = ReadExpectedLines(base + ".expected");
      EXPECT_EQ(ours.lines, expected) << name;
      ++parts;
    }
  }
  std::printf("compared %d chart parts\n", parts);
}

TEST_F(ChartReadersCompare, HostCallbackGivesTheSheetsValues) {
  if (dir_.empty()) GTEST_SKIP() << "fixtures could not be made";
  SheetCells cells;
  {
    // Row and column are read as numbers and the rest of the line as the value, so a text
    // containing spaces stays whole.
    std::ifstream in(dir_ + "/cells.tsv");
    int row, col;
    std::string value;
    while (in >> row >> col && std::getline(in >> std::ws, value)) cells[std::make_pair(row, col)] = value;
  }
  ASSERT_EQ(cells.size(), 34u);
  int checked = 0;
  for (const std::string& name : Parts("openpyxl_")) {
    ReadChartPart ours(dir_ + "/parts/" + name, &cells);
    for (const ChartSeries& s : ours.series) {
      const ChartCellRange& r = s.data.valueRange;
      ASSERT_EQ(r.valid, 1) << name;
      // One point per row of the range: rows 2 to 7 must give six points. Stopping here on a
      // mismatch also keeps the loop below from pairing points with the wrong cells.
      ASSERT_EQ(s.data.points.size(), size_t(r.lastRow - r.firstRow + 1)) << name;
      for (size_t i = 0; i < s.data.points.size(); ++i) {
        // An empty cell leaves its point at 0.
        const auto cell = cells.find(std::make_pair(r.firstRow + int(i), r.firstCol));
        const std::string sheetValue = cell == cells.end() ? "0" : cell->second;
        EXPECT_EQ(ChartCompareNumber(s.data.points[i].y), sheetValue) << name << " point " << i;
        ++checked;
      }
      const ChartCellRange& c = s.data.categoryRange;
      // Applies to categories taken from column 1 that produced a level; the first text stands for
      // the rest.
      if (c.valid && c.firstCol == 1 && !s.data.levels.empty()) {
        ASSERT_FALSE(s.data.levels[0].empty());
        const std::string sheetText = cells[std::make_pair(c.firstRow, 1)];
        EXPECT_STREQ(s.data.levels[0][0], sheetText.c_str()) << name;
      }
    }
  }
  // Proves that the loops really compared points, as they would also pass with no parts or no
  // series.
  EXPECT_GT(checked, 100);
}

}  // namespace
