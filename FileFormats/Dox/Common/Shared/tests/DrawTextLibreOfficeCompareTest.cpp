// Tables and text runs drawn here against LibreOffice's rendering of the same
// content in an RTF document written by the test: the table's border lines
// must lie where LibreOffice draws them, and the ink of each text run (in a
// cell or on its own) must cover the same box within a few pixels at 96 dpi.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawText.h"
#include "DrawingCanvas.h"
#include "GraphicsTable.h"
#include "RenderedPages.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"

namespace {

// The resolution is repeated as numbers elsewhere: pdftoppm runs with -r 96 and WriteRtf
// multiplies pixels by 15 (1440 / 96). All three must change together, or the page size check in
// SetUpTestSuite fails.
constexpr int kDpi = 96;
constexpr int kPageW = 4 * kDpi, kPageH = 3 * kDpi;  // 4 x 3 in
constexpr int kMargin = 720;                          // twips: 0.5 in on every side
// One fifteenth of a pixel per twip, so the 720-twip margin is 48 px.
constexpr double kPx = kDpi / 1440.0;                 // pixels per twip

double Px(int twips) { return twips * kPx; }

// The table: column right edges and exact row heights in twips, from the
// margin; every cell has four single 1 pt borders and 108-twip side padding.
const int kColumnEdges[] = {1440, 3600, 4320};
const int kRowHeights[] = {720, 1080};
constexpr int kPadding = 108;
// RTF puts the text of the first cell at \trleft: the table itself starts
// one padding further left.
constexpr int kTableLeft = kMargin - kPadding;
constexpr int kBorderTwips = 20;
const char* const kCellText[2][3] = {{"A1", "Bq", "C1"}, {"Hx", "B2", "gy"}};

struct TextRun {
  const char* face;
  int points;
  bool bold, italic;
  const char* text;
  bool underline = false, strikeout = false;
  int spacingTwips = 0;  // added after every character
};
// The position in this list ties three things together: run i uses font \f i in the RTF, stands on
// its own page after the table, and is compared with pages_[i + 1]. The table's cells use \f0, so
// the first entry must keep the face that the table test draws with.
const TextRun kRuns[] = {
    {"Liberation Sans", 24, false, false, "Hxgy Office"},
    {"Liberation Serif", 18, false, false, "Typed text run"},
    {"Liberation Mono", 12, false, false, "mono 0123 []"},
    {"DejaVu Sans", 30, true, false, "Bold"},
    {"Liberation Sans", 20, false, true, "Italic fj"},
    {"Times New Roman", 16, false, false, "Times New Roman"},
    {"Courier New", 14, false, false, "Courier New"},
    {"Liberation Sans", 9, false, false, "small print, 9 pt"},
    {"Liberation Sans", 20, false, false, "Underlined", true},
    {"Liberation Serif", 20, false, false, "Struck out", false, true},
    {"Liberation Sans", 16, false, false, "Spaced out", false, false, 60},
    {"DejaVu Serif", 16, false, false, "Spaced wide", false, false, 200},
};
constexpr int kRunCount = int(sizeof kRuns / sizeof kRuns[0]);

// One byte per pixel, row after row, 0 for black. Dark does no range check, so callers must stay
// inside w and h. Antialiased edge pixels count as ink from just over half coverage of black on
// white.
struct Gray {
  int w = 0, h = 0;
  std::vector<uint8_t> v;
  bool Dark(int x, int y) const { return v[size_t(y) * w + x] < 128; }
};

struct Canvas : DrawingCanvas {
  Canvas() : DrawingCanvas(kPageW, kPageH, true) {}
  // The bytes are read as three per pixel with no padding between rows. Averaging the channels
  // makes their order irrelevant.
  Gray ToGray() const {
    Gray g;
    g.w = kPageW;
    g.h = kPageH;
    g.v.resize(size_t(kPageW) * kPageH);
    for (size_t i = 0; i < g.v.size(); ++i)
      g.v[i] = uint8_t((bytes[i * 3] + bytes[i * 3 + 1] + bytes[i * 3 + 2]) / 3);
    return g;
  }
};

// Starts inside out, so the first pixel met by min and max sets all four edges. Boxes from InkIn
// have inclusive right and bottom edges.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// The search area excludes x1 and y1 and is clipped to the image. With no dark pixel the box keeps
// its starting values and Empty() is true.
Box InkIn(const Gray& g, int x0, int y0, int x1, int y1) {
  Box b;
  for (int y = std::max(0, y0); y < std::min(g.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(g.w, x1); ++x)
      if (g.Dark(x, y)) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Centres of the lines across a band: rows (or columns) where most of the
// band is dark, consecutive ones merged.
std::vector<double> LineCentres(const Gray& g, bool horizontal, int from, int to) {
  const int n = horizontal ? g.h : g.w;
  std::vector<double> centres;
  int start = -1;
  // Runs one step past the last row or column, so that a line touching the image edge is still
  // closed and recorded.
  for (int i = 0; i <= n; ++i) {
    int dark = 0;
    if (i < n)
      for (int k = from; k < to; ++k) dark += horizontal ? g.Dark(k, i) : g.Dark(i, k);
    // Strictly more than half of the band must be dark, which tells a border from the strokes of a
    // short cell text. The band itself isn't clipped, so from and to must lie inside the image.
    const bool line = i < n && dark * 2 > (to - from);
    if (line && start < 0) start = i;
    if (!line && start >= 0) {
      // Pixel i covers i to i + 1, hence the half. Rows 48 and 49 end at i = 50 and give (48 + 49)
      // / 2 + 0.5 = 49.0; row 48 alone gives 48.5.
      centres.push_back((start + i - 1) / 2.0 + 0.5);
      start = -1;
    }
  }
  return centres;
}

DrawFontDesc DescFor(const char* face, int points, bool bold, bool italic) {
  DrawFontDesc d{};
  // Points to pixels: 24 pt becomes 32 px. For 16 pt the height stays 21.33 while the whole-number
  // height below becomes -21.
  d.height = points * kDpi / 72.0;
  d.logHeight = -int32_t(std::lround(d.height));
  d.weight = bold ? 700 : 400;
  d.italic = italic ? 1 : 0;
  // The record was zeroed and the last byte is left out of the copy, so a long name is cut but
  // still terminated.
  std::strncpy(d.faceName, face, sizeof d.faceName - 1);
  return d;
}

std::string WriteRtf() {
  std::ostringstream rtf;
  rtf << "{\\rtf1\\ansi\\deff0{\\fonttbl";
  for (int i = 0; i < kRunCount; ++i) rtf << "{\\f" << i << " " << kRuns[i].face << ";}";
  // Paper size in twips at 15 per pixel: 384 px gives 5760, which is 4 in.
  rtf << "}\\paperw" << kPageW * 15 << "\\paperh" << kPageH * 15 << "\\margl" << kMargin
      << "\\margr" << kMargin << "\\margt" << kMargin << "\\margb" << kMargin << "\n";
  // Page 1: the table.
  for (int r = 0; r < 2; ++r) {
    // The minus sign after \trrh makes the height exact; a positive value would be a minimum that
    // the text could stretch.
    rtf << "\\trowd\\trgaph0\\trleft0\\trrh-" << kRowHeights[r] << "\\trpaddl" << kPadding
        << "\\trpaddr" << kPadding << "\\trpaddt0\\trpaddb0\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
    // Each \cellx ends the definition of one cell, so its four borders have to come before it, and
    // all definitions come before the row's text.
    for (int c = 0; c < 3; ++c)
      rtf << "\\clbrdrt\\brdrs\\brdrw" << kBorderTwips << "\\clbrdrl\\brdrs\\brdrw" << kBorderTwips
          << "\\clbrdrb\\brdrs\\brdrw" << kBorderTwips << "\\clbrdrr\\brdrs\\brdrw" << kBorderTwips
          << "\\cellx" << kColumnEdges[c];
    rtf << "\n";
    // \fs counts half points: 24 is the 12 pt font that the table test asks for.
    for (int c = 0; c < 3; ++c)
      rtf << "\\pard\\plain\\intbl\\sb0\\sa0\\f0\\fs24 " << kCellText[r][c] << "\\cell";
    rtf << "\\row\n";
  }
  // A 1 pt empty paragraph ends the table; the first run then moves to page 2 through its own
  // \pagebb.
  rtf << "\\pard\\plain\\sb0\\sa0\\fs2\\par\n";
  // One run per page after it.
  for (int i = 0; i < kRunCount; ++i) {
    const TextRun& run = kRuns[i];
    // \plain drops the formatting of the previous run, so bold or underline can't carry over to
    // the next page.
    rtf << "\\pard\\plain\\pagebb\\sb0\\sa0\\f" << i << "\\fs" << run.points * 2
        << (run.bold ? "\\b" : "") << (run.italic ? "\\i" : "") << (run.underline ? "\\ul" : "")
        << (run.strikeout ? "\\strike" : "");
    if (run.spacingTwips != 0) rtf << "\\expndtw" << run.spacingTwips;
    // The space only ends the last control word and isn't drawn. The text goes in unescaped, so an
    // entry of kRuns must not contain a backslash or a brace.
    rtf << " " << run.text << "\\par\n";
  }
  rtf << "}";
  return rtf.str();
}

class DrawTextLibreOffice : public ::testing::Test {
 protected:
  // Converts once for both tests. Each failed step just returns with ready_ still false, and SetUp
  // turns that into a skip when a tool is absent or a failure when the conversion broke.
  static void SetUpTestSuite() {
    if (!HaveTool("/usr/bin/soffice") || !HaveTool("/usr/bin/pdftoppm")) return;
    // mkdtemp writes the chosen name into its argument, so this has to be a writable array.
    char dirTemplate[] = "/tmp/vk_drawtext_lo_XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return;
    dir_ = dirTemplate;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // soffice reads it.
    std::ofstream(dir_ + "/runs.rtf", std::ios::binary) << WriteRtf();
    // A profile inside the test's own directory keeps user settings and an already running
    // LibreOffice out of the result; the timeout ends a conversion that hangs.
    const std::string convert = "cd " + dir_ + " && timeout 300 soffice -env:UserInstallation=file://" +
                                dir_ + "/profile --headless --convert-to pdf --outdir " + dir_ +
                                " runs.rtf >/dev/null 2>&1";
    if (std::system(convert.c_str()) != 0) return;
    if (std::system(("pdftoppm -gray -r 96 " + dir_ + "/runs.pdf " + dir_ + "/page").c_str()) != 0)
      return;
    // pdftoppm pads page numbers to the width of the page count. Twelve runs and the table make 13
    // pages, so the first is page-01; the unpadded name serves a document of fewer than ten.
    for (int i = 1; i <= kRunCount + 1; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/page-%d.pgm", i);
      Gray g;
      if (!ReadPgm(dir_ + name, &g.w, &g.h, &g.v)) {
        std::snprintf(name, sizeof name, "/page-%02d.pgm", i);
        if (!ReadPgm(dir_ + name, &g.w, &g.h, &g.v)) return;
      }
      if (g.w != kPageW || g.h != kPageH) return;
      pages_.push_back(std::move(g));
    }
    ready_ = true;
  }
  static void TearDownTestSuite() {
    // ready_ is set only after dir_ has been filled in, so rm never runs on an empty path. After a
    // failed test or conversion the directory stays for inspection.
    if (ready_ && !keep_) std::system(("rm -rf " + dir_).c_str());
  }
  void SetUp() override {
    if (!HaveTool("/usr/bin/soffice") || !HaveTool("/usr/bin/pdftoppm"))
      GTEST_SKIP() << "LibreOffice or pdftoppm missing";
    ASSERT_TRUE(ready_) << "LibreOffice did not render " << dir_ << "/runs.rtf";
  }
  void TearDown() override {
    if (HasFailure()) keep_ = true;
  }

  static inline std::string dir_;
  // Page 0 is the table; page i + 1 is run i.
  static inline std::vector<Gray> pages_;
  static inline bool ready_ = false, keep_ = false;
};

// Builds the table from the same twip values as the RTF, then compares line positions first and
// cell text second. Properties are set on each cell before its text is drawn, because the cell's
// margins shift the text.
TEST_F(DrawTextLibreOffice, TableBordersLieWhereLibreOfficeDrawsThem) {
  Canvas canvas;
  GraphicsTable* table = GraphicsTable_Create(VK_SRC, canvas.engine);
  ASSERT_NE(table, nullptr);
  table->Open();
  ASSERT_EQ(table->AddRows(2), 1);
  const DrawFontDesc font = DescFor("Liberation Sans", 12, false, false);
  double top = Px(kMargin);
  std::vector<Box> cellBoxes;
  for (int r = 0; r < 2; ++r) {
    GraphicsRow* row = table->GetRow(r);
    row->Open();
    ASSERT_EQ(row->AddCells(3), 1);
    int left = 0;
    for (int c = 0; c < 3; ++c) {
      GraphicsCell* cell = row->GetCell(c);
      cell->Open();
      GraphicsCellProperties p{};
      // Column edges are right edges, so each cell starts at the previous one: the second begins
      // at (612 + 1440) / 15 = 136.8 px and is 144 px wide.
      p.x = Px(kTableLeft + left);
      p.y = top;
      p.width = Px(kColumnEdges[c] - left);
      p.height = Px(kRowHeights[r]);
      p.leftMargin = p.rightMargin = Px(kPadding);
      // The text starts below the top border line.
      p.topMargin = Px(kBorderTwips);
      for (GraphicsCellBorder& b : p.borders) b = GraphicsCellBorder{};
      for (int side : {kCellBorderTop, kCellBorderBottom, kCellBorderLeft, kCellBorderRight}) {
        p.borders[side].present = 1;
        p.borders[side].width = 1;  // 20 twips at 96 dpi: 1.33 px, drawn 1 px
        p.borders[side].color = 0;
      }
      cell->SetProperties(&p);
      // The point given is the cell's corner and the cell adds its margins: 40.8 + 7.2 = 48 px for
      // the first cell, exactly the page margin where the RTF text starts.
      EXPECT_EQ(DrawObjs_DrawTextToTarget(canvas.engine, cell, kCellText[r][c],
                                          int32_t(std::strlen(kCellText[r][c])), &font, 0xFF000000,
                                          p.x, p.y, 0, 0, 0, 0, 0, nullptr),
                1);
      cellBoxes.push_back(Box{int(p.x), int(p.y), int(p.x + p.width), int(p.y + p.height)});
      left = kColumnEdges[c];
    }
    top += Px(kRowHeights[r]);
  }
  EXPECT_EQ(table->Close(), 1);
  GraphicsTable_Free(VK_SRC, table);

  const Gray ours = canvas.ToGray();
  const Gray& theirs = pages_[0];
  // Bands stop 4 px short of the table's outer edges, so a small offset of the outer borders
  // doesn't leave part of a band outside the table. Here x runs from 44 to 324 and y from 52 to
  // 164.
  const int x0 = int(Px(kTableLeft)) + 4, x1 = int(Px(kTableLeft + kColumnEdges[2])) - 4;
  const int y0 = int(Px(kMargin)) + 4, y1 = int(Px(kMargin + kRowHeights[0] + kRowHeights[1])) - 4;
  const std::vector<double> oursH = LineCentres(ours, true, x0, x1);
  const std::vector<double> theirsH = LineCentres(theirs, true, x0, x1);
  const std::vector<double> oursV = LineCentres(ours, false, y0, y1);
  const std::vector<double> theirsV = LineCentres(theirs, false, y0, y1);
  // Neighbouring cells share a border, so two rows give three lines and three columns four; a
  // doubled border would fail here. The counts also protect the indexing below.
  ASSERT_EQ(oursH.size(), 3u);
  ASSERT_EQ(theirsH.size(), 3u);
  ASSERT_EQ(oursV.size(), 4u);
  ASSERT_EQ(theirsV.size(), 4u);
  double worst = 0;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(oursH[i], theirsH[i], 1.0) << "horizontal line " << i;
    worst = std::max(worst, std::fabs(oursH[i] - theirsH[i]));
  }
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(oursV[i], theirsV[i], 1.0) << "vertical line " << i;
    worst = std::max(worst, std::fabs(oursV[i] - theirsV[i]));
  }
  // The text of each cell, inside the cell's borders.
  double worstText = 0;
  for (size_t i = 0; i < cellBoxes.size(); ++i) {
    const Box& c = cellBoxes[i];
    // The inset keeps border pixels out of the text's box. Both images are cropped by the same
    // rectangle, so the edges can be compared directly.
    const Box a = InkIn(ours, c.left + 3, c.top + 3, c.right - 2, c.bottom - 2);
    const Box b = InkIn(theirs, c.left + 3, c.top + 3, c.right - 2, c.bottom - 2);
    // A blank cell must stop here: comparing two untouched boxes would give zero differences and
    // pass.
    ASSERT_FALSE(a.Empty() || b.Empty()) << "cell " << i;
    for (int d : {a.left - b.left, a.top - b.top, a.right - b.right, a.bottom - b.bottom}) {
      EXPECT_LE(std::abs(d), 2) << "cell " << i;
      worstText = std::max(worstText, double(std::abs(d)));
    }
  }
  std::printf("table lines: largest offset %.2f px; cell text: largest edge offset %.0f px\n",
              worst, worstText);
}

// Each run gets a fresh canvas and has a page to itself, so the ink of the whole page is the ink
// of the run, including its underline or strike line.
TEST_F(DrawTextLibreOffice, RunInkCoversWhatLibreOfficeCovers) {
  double worst = 0;
  for (int i = 0; i < kRunCount; ++i) {
    const TextRun& run = kRuns[i];
    SCOPED_TRACE(run.text);
    Canvas canvas;
    DrawFontDesc desc = DescFor(run.face, run.points, run.bold, run.italic);
    desc.underline = run.underline ? 1 : 0;
    desc.strikeout = run.strikeout ? 1 : 0;
    const int32_t length = int32_t(std::strlen(run.text));
    // The spacing goes to the drawing call in pixels: 60 twips are 4 px, 200 are 13.33 px.
    if (run.spacingTwips != 0)
      EXPECT_EQ(DrawObjs_DrawTextCharSpaced(canvas.engine, run.text, length, &desc, 0, 0xFF000000,
                                            Px(kMargin), Px(kMargin), Px(run.spacingTwips)),
                1);
    else
      EXPECT_EQ(DrawObjs_DrawText(canvas.engine, run.text, length, &desc, 0xFF000000, 0, Px(kMargin),
                                  Px(kMargin), 0, 0, 0, 0, nullptr),
                1);
    const Gray ours = canvas.ToGray();
    const Box a = InkIn(ours, 0, 0, kPageW, kPageH);
    const Box b = InkIn(pages_[size_t(i) + 1], 0, 0, kPageW, kPageH);
    ASSERT_FALSE(a.Empty() || b.Empty());
    for (int d : {a.left - b.left, a.top - b.top, a.right - b.right, a.bottom - b.bottom}) {
      EXPECT_LE(std::abs(d), 2) << "ours " << a.left << "," << a.top << "-" << a.right << ","
                                << a.bottom << " LibreOffice " << b.left << "," << b.top << "-"
                                << b.right << "," << b.bottom;
      worst = std::max(worst, double(std::abs(d)));
    }
  }
  std::printf("%d runs: largest ink edge offset %.0f px\n", kRunCount, worst);
}

}  // namespace
