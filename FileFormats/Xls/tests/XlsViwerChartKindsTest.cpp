// Every chart kind of a LibreOffice-written workbook (make_chart_kinds_fixture.py)
// drawn through the XLS chart step, judged against LibreOffice: the series
// values of its XLSX conversion (read by xlsx_charts.py) give the bar, slice
// and marker counts, kinds and sizes (line, radar, scatter), bar lengths
// and slice angles, and the fills of points with their own format;
// pdftotext of its PDF gives the words of titles, legends and axis labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChartModel.h"
#include "Common/XlsViwerObjects.h"
#include "XlsViwerTestSupport.h"
#include "Wrksheet.h"
#include "vkstatus.h"

namespace xls_viwer_chart_kinds_test {

// LibreOffice's view of one chart: its kind, grouping and each series' values.
struct LoChart {
  std::string kind, grouping;
  std::vector<std::vector<double>> series;
  std::vector<std::string> symbols;  // "none", "square" ...; "-" without one
  std::vector<double> symbolPoints;  // marker sizes in points, 0 when not given
  std::vector<std::map<int, std::string>> fills;  // points' own fills: index -> RRGGBB
};

std::map<std::string, LoChart> ReadLoCharts(const std::string& dump) {
  std::map<std::string, LoChart> out;
  std::ifstream in(dump);
  std::string line;
  LoChart* current = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("chart ", 0) == 0) {
      const size_t t = line.find(" title="), l = line.find(" legend=");
      const std::string title = line.substr(t + 7, l - t - 7);
      std::istringstream words(line);
      std::string word;
      current = &out[title];
      words >> word >> current->kind >> current->grouping;
    } else if (current && line.rfind("  series ", 0) == 0) {
      const size_t v = line.find(" values="), c = line.find(" categories=");
      std::vector<double> values;
      std::stringstream list(line.substr(v + 8, c - v - 8));
      std::string item;
      while (std::getline(list, item, ','))
        if (!item.empty()) values.push_back(std::atof(item.c_str()));
      current->series.push_back(values);
      const size_t m = line.find(" marker="), slash = line.rfind('/');
      current->symbols.push_back(m == std::string::npos ? "-" : line.substr(m + 8, slash - m - 8));
      current->symbolPoints.push_back(m == std::string::npos ? 0 : std::atof(line.c_str() + slash + 1));
      std::map<int, std::string> fills;
      const size_t f = line.find(" points=");
      std::stringstream pointList(f == std::string::npos ? "" : line.substr(f + 8));
      while (std::getline(pointList, item, ','))
        if (item.find(':') != std::string::npos) fills[std::atoi(item.c_str())] = item.substr(item.find(':') + 1);
      current->fills.push_back(fills);
    }
  }
  return out;
}

class KindsRecorder : public ChartRecorder {
 public:
  using ChartRecorder::ChartRecorder;
  std::vector<vkdrw::RectD> bars, squares, triangles, circles;
  std::vector<double> sweeps;
  std::vector<std::string> barFills, sweepFills;  // RRGGBB of the brush each was drawn with
  // The colour of the last brush made: the chart makes each bar's and slice's just before it.
  std::string LastBrush() const {
    for (auto c = calls.rbegin(); c != calls.rend(); ++c)
      if (c->rfind("brush ", 0) == 0 && c->size() >= 14) {
        std::string rgb = c->substr(8, 6);
        for (char& ch : rgb) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return rgb;
      }
    return "-";
  }
  std::string words;
  int32_t DrawRectangleRect(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::RectD* r) override {
    bars.push_back(*r);
    barFills.push_back(b ? LastBrush() : "-");
    return RecordingEngine::DrawRectangleRect(p, b, r);
  }
  int32_t DrawRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h) override {
    if (w > 0 && w < 20 && std::fabs(w - h) < 0.01) squares.push_back({x, y, w, h});
    return RecordingEngine::DrawRectangle(p, b, x, y, w, h);
  }
  int32_t DrawPolygon(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::PointD* pts, int32_t n, int32_t m) override {
    if (n == 3) {
      const double left = std::min({pts[0].x, pts[1].x, pts[2].x}), right = std::max({pts[0].x, pts[1].x, pts[2].x});
      triangles.push_back({left, pts[0].y, right - left, 0});
    }
    return RecordingEngine::DrawPolygon(p, b, pts, n, m);
  }
  int32_t DrawEllipse(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h) override {
    if (w > 0 && w < 20 && std::fabs(w - h) < 0.01) circles.push_back({x, y, w, h});
    return RecordingEngine::DrawEllipse(p, b, x, y, w, h);
  }
  int32_t DrawPie(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h, double start,
                  double sweep) override {
    sweeps.push_back(sweep);
    sweepFills.push_back(b ? LastBrush() : "-");
    return ChartRecorder::DrawPie(p, b, x, y, w, h, start, sweep);
  }
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* at,
                       vkdrw::StringFormat* fm) override {
    words += " " + std::string(t, size_t(std::max(n, 0)));
    return RecordingEngine::DrawStringAt(t, n, f, b, at, fm);
  }
  int32_t DrawStringInRect(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::RectD* r,
                           vkdrw::StringFormat* fm) override {
    words += " " + std::string(t, size_t(std::max(n, 0)));
    return RecordingEngine::DrawStringInRect(t, n, f, b, r, fm);
  }
};

std::set<std::string> WordsOf(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.insert(w);
  return out;
}

class XlsChartKinds : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string python = std::getenv("VK_PYTHON") ? std::getenv("VK_PYTHON") : "/usr/bin/python3";
    const char* const formats[2] = {"xlsx", "pdf"};
    dir_ = new std::string(XlsViwerLibreOffice("chart_kinds.xls", formats, 2,
                                               python + " '" + XlsViwerSource("xlsx_charts.py") +
                                                   "' chart_kinds.xlsx want.txt --markers && pdftotext chart_kinds.pdf words.txt",
                                               "xls_chart_kinds"));
    ok_ = !dir_->empty();
  }
  static void TearDownTestSuite() {
    XlsViwerRemove(*dir_);
    delete dir_;
  }
  static std::string* dir_;
  static bool ok_;
};
std::string* XlsChartKinds::dir_ = nullptr;
bool XlsChartKinds::ok_ = false;

TEST_F(XlsChartKinds, CountsLengthsAnglesAndWordsAsLibreOfficeHasThem) {
  ASSERT_TRUE(ok_);
  const std::map<std::string, LoChart> want = ReadLoCharts(*dir_ + "/want.txt");
  std::ifstream pdfWords(*dir_ + "/words.txt");
  const std::set<std::string> loWords =
      WordsOf(std::string((std::istreambuf_iterator<char>(pdfWords)), std::istreambuf_iterator<char>()));
  XlsViwerBook book("chart_kinds.xls");
  book.wb.engine = nullptr;  // the page engine measures
  ASSERT_EQ(book.status, VK_SUCCESS);
  ASSERT_GT(book.wb.sheetCount, 0);
  const XlsDrawing* drawing = book.wb.sheets[0].drawing;
  ASSERT_NE(drawing, nullptr);
  std::set<std::string> checked;
  for (int32_t i = 0; drawing->shapes && i < drawing->capacity; ++i) {
    const ChartSpace* chart = drawing->shapes[i].chart;
    if (!chart || !chart->title || !chart->title->text) continue;
    const std::string title = chart->title->text;
    SCOPED_TRACE(title);
    ChartTestCanvas canvas(640, 400);
    ASSERT_TRUE(canvas.ok());
    KindsRecorder recorder(canvas.engine());
    const XlsObjectRect rect{0, 0, 600, 360};
    ASSERT_EQ(XlsView_DrawChart(&book.wb, &recorder, chart, &rect, 1.0), 1);
    // Titles and legend entries are drawn and are words of LibreOffice's page.
    const std::set<std::string> ours = WordsOf(recorder.words);
    std::vector<std::string> expected = {title.substr(0, title.find(' '))};
    // Pie legends name the categories.
    for (int s = 0; chart->chartType != 6 && s < chart->seriesCount; ++s)
      if (chart->series[s].name) expected.push_back(chart->series[s].name);
    // Category axes label their categories (pies name them in the legend).
    const ChartSeries* first = chart->seriesCount > 0 ? &chart->series[0] : nullptr;
    if (first && !first->data.levels.empty() && !first->data.levels[0].empty() && first->data.levels[0][0] &&
        chart->chartType >= 1 && chart->chartType <= 6)
      expected.push_back(first->data.levels[0][0]);
    for (const std::string& w : expected) {
      EXPECT_TRUE(ours.count(w)) << w << " in" << recorder.words;
      EXPECT_TRUE(loWords.count(w)) << w;
    }
    auto found = want.find(title);
    if (found == want.end()) continue;  // LibreOffice's XLSX drops some kinds
    const LoChart& lo = found->second;
    size_t points = 0;
    double largest = 0, sum = 0;
    for (const auto& values : lo.series)
      for (double v : values) ++points, largest = std::max(largest, std::fabs(v)), sum += v;
    const bool horizontal = chart->groupOptions && chart->groupOptions->horizontal;
    if (lo.kind == "barChart" && chart->chartType == 2) {
      std::vector<double> lengths;
      std::vector<std::string> fills;
      for (size_t b = 0; b < recorder.bars.size(); ++b) {
        const vkdrw::RectD& r = recorder.bars[b];
        const double length = horizontal ? r.width : r.height;
        if (length > 0.5) lengths.push_back(length), fills.push_back(recorder.barFills[b]);
      }
      EXPECT_EQ(lengths.size(), points);
      if (lo.grouping == "clustered" && !lengths.empty()) {
        // Points with their own fill are drawn in it (bars series by series,
        // empty cells have none).
        size_t bar = 0;
        for (size_t k = 0; k < lo.series.size(); ++k) {
          const ChartSeries& ours = chart->series[k];
          for (size_t p = 0; p < ours.data.points.size(); ++p) {
            if (ours.data.points[p].missing) continue;
            auto own = lo.fills[k].find(int(p));
            if (own != lo.fills[k].end() && bar < fills.size()) {
              EXPECT_EQ(fills[bar], own->second) << "series " << k << " point " << p;
            }
            ++bar;
          }
        }
        // Bars series by series in the order of their values.
        const double tallest = *std::max_element(lengths.begin(), lengths.end());
        size_t k = 0;
        for (const auto& values : lo.series)
          for (double v : values)
            if (k < lengths.size()) EXPECT_NEAR(lengths[k++] / tallest, std::fabs(v) / largest, 0.02) << k;
      }
      checked.insert(title);
    } else if (lo.kind == "pieChart") {
      ASSERT_EQ(recorder.sweeps.size(), points);
      size_t k = 0;
      for (double v : lo.series[0]) EXPECT_NEAR(std::fabs(recorder.sweeps[k++]), v / sum * 360, 1.0) << k;
      // Every slice in LibreOffice's colour of that point.
      for (const auto& own : lo.fills[0])
        if (size_t(own.first) < recorder.sweepFills.size()) {
          EXPECT_EQ(recorder.sweepFills[size_t(own.first)], own.second) << "slice " << own.first;
        }
      EXPECT_EQ(lo.fills[0].size(), points);
      checked.insert(title);
    } else if (lo.kind == "lineChart" || lo.kind == "radarChart" || lo.kind == "scatterChart") {
      // Each series with a marker symbol has one marker per point (empty
      // cells have none) and one beside its legend entry, of its kind; the
      // largest (the legend's are smaller) has LibreOffice's size.
      static const char* const kSymbols[10] = {"none", "square", "diamond", "triangle", "x",
                                               "star", "dash",   "dot",     "circle",   "plus"};
      std::map<std::string, size_t> markers;
      std::map<std::string, double> sizes;
      ASSERT_EQ(int(lo.symbols.size()), chart->seriesCount);
      for (size_t k = 0; k < lo.symbols.size(); ++k) {
        const int32_t symbol = chart->series[k].marker.symbol;
        ASSERT_TRUE(symbol >= 0 && symbol < 10) << k;
        EXPECT_EQ(kSymbols[symbol], lo.symbols[k]) << k;
        if (lo.symbols[k] == "none") continue;
        // Diamonds are squares turned through 45 degrees.
        const std::string shape = lo.symbols[k] == "diamond" ? "square" : lo.symbols[k];
        markers[shape] += lo.series[k].size() + 1;
        sizes[shape] = lo.symbols[k] == "diamond" ? lo.symbolPoints[k] / std::sqrt(2.0) : lo.symbolPoints[k];
      }
      const std::map<std::string, const std::vector<vkdrw::RectD>*> drawn = {
          {"square", &recorder.squares}, {"triangle", &recorder.triangles}, {"circle", &recorder.circles}};
      for (const auto& kind : drawn) {
        SCOPED_TRACE(kind.first);
        EXPECT_EQ(kind.second->size(), markers[kind.first]);
        if (kind.second->empty() || !(sizes[kind.first] > 0)) continue;
        double widest = 0;
        for (const vkdrw::RectD& r : *kind.second) widest = std::max(widest, r.width);
        // LibreOffice writes whole points: one point and the pixel rounding.
        EXPECT_NEAR(widest, sizes[kind.first] * book.wb.resolution / 72, book.wb.resolution / 72.0 + 0.5);
      }
      checked.insert(title);
    }
  }
  for (const char* title : {"Column Chart", "Bar Chart", "Stacked Chart", "Percent Chart", "Pie Chart", "Line Chart",
                            "Radar Chart", "Scatter Chart", "Marker Chart", "Point Chart", "Slice Chart"})
    EXPECT_TRUE(checked.count(title)) << title;
}

}  // namespace xls_viwer_chart_kinds_test
