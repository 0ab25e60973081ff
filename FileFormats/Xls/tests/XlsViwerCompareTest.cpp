// The cell pass over a LibreOffice-saved XLS (make_paint_fixture.py) against
// LibreOffice's own print of it rendered by pdftoppm at 96 dpi: the sheet's
// cells are found on the reference page by the red fill of A1, then the
// blurred similarity of the cell area and the fill colours at cell centres
// are compared. Several threads painting the sheet give the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/XlsViwer.h"
#include "DrawText.h"
#include "PageCompare.h"
#include "RecordingEngine.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "XlsPaintBook.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

using page_compare::DeltaE;
using page_compare::PagePixels;
using page_compare::Ssim;

std::string PaintFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// Paints the used area of the current sheet as the page painter does for
// the cells: white page, table styles, then the cell pass. The workbook
// view fields are copied so that concurrent callers share only the model.
// A drawn word: its text and centre on our page.
struct DrawnWord {
  std::string text;
  double x, y;
};

// The fonts of the laid-out runs of every value cell, by run text.
std::map<std::string, DrawFontDesc> RunFonts(const XlsWorkbook& wb, vkdrw::Engine* engine) {
  std::map<std::string, DrawFontDesc> fonts;
  const XlsSheet* sheet = XlsView_CurrentSheet(&wb);
  for (int32_t i = 0; sheet && i < sheet->cellCount; ++i) {
    XlsTextLines lines;
    if (!sheet->cells[i].blank && XlsView_LayoutCellText(&wb, engine, &sheet->cells[i], &lines) == VK_SUCCESS)
      for (int32_t l = 0; l < lines.count; ++l)
        for (int32_t r = 0; r < lines.lines[l].count; ++r)
          if (lines.lines[l].runs[r].text) fonts[lines.lines[l].runs[r].text] = lines.lines[l].runs[r].font;
    XlsTextLines_Free(&lines);
  }
  return fonts;
}

// The words of the recorded text calls, placed by measuring their runs.
void WordsOfCalls(const XlsWorkbook& wb, vkdrw::Engine* engine, const std::vector<std::string>& calls,
                  std::vector<DrawnWord>* out) {
  const std::map<std::string, DrawFontDesc> fonts = RunFonts(wb, engine);
  for (const std::string& call : calls) {
    if (call.compare(0, 6, "text '") != 0) continue;
    const size_t end = call.rfind("' at ");
    const std::string run = call.substr(6, end - 6);
    double x = 0, y = 0;
    const auto font = fonts.find(run);
    if (font == fonts.end() || std::sscanf(call.c_str() + end + 5, "%lf,%lf", &x, &y) != 2) continue;
    for (size_t at = 0; at < run.size();) {
      const size_t start = run.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      const size_t stop = std::min(run.find(' ', start), run.size());
      DrawTextSize before{}, through{};
      if (start > 0) DrawObjs_MeasureText(engine, run.c_str(), static_cast<int32_t>(start), &font->second, &before);
      DrawObjs_MeasureText(engine, run.c_str(), static_cast<int32_t>(stop), &font->second, &through);
      out->push_back({run.substr(start, stop - start), x + (before.width + through.width) / 2,
                      y + std::abs(font->second.logHeight) * 0.5});
      at = stop;
    }
  }
}

int PaintSheet(const XlsWorkbook& shared, int32_t width, int32_t height, PagePixels* out,
               std::vector<std::string>* texts = nullptr, std::vector<DrawnWord>* words = nullptr) {
  XlsWorkbook* wb = new XlsWorkbook();
  // Only the model pointers and settings the painters read.
  wb->globals = shared.globals;
  wb->sharedStrings = shared.sharedStrings;
  wb->sheets = shared.sheets;
  wb->sheetCount = shared.sheetCount;
  wb->currentSheet = shared.currentSheet;
  wb->bofYear = shared.bofYear;
  wb->resolution = shared.resolution;
  wb->viewRegion[2] = width;
  wb->viewRegion[3] = height;
  BITMAPHANDLE bitmap{};
  int status = V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, height, 24, 1, nullptr, 1,
                              nullptr, 0);
  if (status != VK_SUCCESS) {
    delete wb;
    return status;
  }
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine), 0xFF);
  for (int32_t y = 0; y < height; ++y) V_PutBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
  vkdrw::Engine* engine = nullptr;
  status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap);
  if (status == VK_SUCCESS) {
    wb->batchedBorders = engine->GetEngineKind() != 1 && engine->GetEngineKind() != 2;
    RecordingEngine recorder(engine);
    vkdrw::Engine* target = texts || words ? static_cast<vkdrw::Engine*>(&recorder) : engine;
    status = XlsView_DrawTableStyles(wb, target);
    if (status == VK_SUCCESS) status = XlsView_PaintCells(wb, target);
    if (texts)
      for (const std::string& call : recorder.With("text '")) texts->push_back(call.substr(6, call.rfind("' at ") - 6));
    if (words) WordsOfCalls(*wb, engine, recorder.calls, words);
    V_Drw_Destroy(engine);
  }
  out->width = width;
  out->height = height;
  out->bgr.assign(static_cast<size_t>(width) * height * 3, 0);
  for (int32_t y = 0; y < height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    std::copy(row.begin(), row.begin() + static_cast<size_t>(width) * 3, out->bgr.begin() + static_cast<size_t>(y) * width * 3);
  }
  V_FreeBitmap(&bitmap);
  wb->globals = nullptr;
  wb->sharedStrings = nullptr;
  wb->sheets = nullptr;
  delete wb;
  return status;
}

// The top-left pixel of A1's red fill on the reference page.
bool FindAnchor(const PagePixels& page, int32_t* ax, int32_t* ay) {
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      if (p[2] > 220 && p[1] < 40 && p[0] < 40) {
        *ax = x;
        *ay = y;
        return true;
      }
    }
  return false;
}

// Our cells against LibreOffice's part of the page that holds them.
PagePixels Crop(const PagePixels& page, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  PagePixels out;
  out.width = w;
  out.height = h;
  out.bgr.assign(static_cast<size_t>(w) * h * 3, 0xFF);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (x0 + x >= 0 && y0 + y >= 0 && x0 + x < page.width && y0 + y < page.height)
        std::copy(page.At(x0 + x, y0 + y), page.At(x0 + x, y0 + y) + 3,
                  out.bgr.begin() + (static_cast<size_t>(y) * w + x) * 3);
  return out;
}

class XlsViwerAgainstLibreOffice : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(book.status, VK_SUCCESS);
    ASSERT_GT(book.wb.sheetCount, 0);
    sheet = &book.wb.sheets[0];
    ASSERT_NE(sheet->geometry, nullptr);
    book.wb.currentSheet = 0;
    width = static_cast<int32_t>(sheet->geometry->ExtentWidth()) + 1;
    height = static_cast<int32_t>(sheet->geometry->ExtentHeight()) + 1;
    ASSERT_EQ(page_compare::LoadReference(PaintFixture("paint.png"), &theirs), VK_SUCCESS);
    ASSERT_TRUE(FindAnchor(theirs, &ax, &ay));
  }
  XlsPaintBook book{PaintFixture("paint.xls")};
  const XlsSheet* sheet = nullptr;
  int32_t width = 0, height = 0, ax = 0, ay = 0;
  PagePixels theirs;
};

TEST_F(XlsViwerAgainstLibreOffice, BlurredSimilarityOfTheCellArea) {
  PagePixels ours;
  ASSERT_EQ(PaintSheet(book.wb, width, height, &ours), VK_SUCCESS);
  // A pixel or two of rounding between the two placements.
  double best = 0;
  for (int32_t dy = -2; dy <= 2; ++dy)
    for (int32_t dx = -2; dx <= 2; ++dx)
      best = std::max(best, Ssim(ours, Crop(theirs, ax + dx, ay + dy, width, height), 0, 0, width, height));
  std::printf("paint.xls: blurred similarity %.3f over %dx%d\n", best, width, height);
  EXPECT_GE(best, 0.85);
}

TEST_F(XlsViwerAgainstLibreOffice, FillColoursAtCellCentres) {
  PagePixels ours;
  ASSERT_EQ(PaintSheet(book.wb, width, height, &ours), VK_SUCCESS);
  std::ifstream fills(PaintFixture("paint.fills.tsv"));
  int count = 0;
  for (int32_t r, c; fills >> r >> c;) {
    std::string hex;
    fills >> hex;
    const uint32_t rgb = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    const uint8_t want[3] = {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)};
    const XlsSheetGeometry* g = sheet->geometry;
    ASSERT_LT(c, g->columnCount);
    ASSERT_LT(r, g->rowCount);
    // Off the letter: the centre of the cell's right half.
    const int32_t x = static_cast<int32_t>(g->columns[c].x + g->columns[c].width * 0.75);
    const int32_t y = static_cast<int32_t>(g->rows[r].y + g->rows[r].height * 0.5);
    EXPECT_LE(DeltaE(ours.At(x, y), want), 3.0) << r << "," << c;
    EXPECT_LE(DeltaE(ours.At(x, y), theirs.At(ax + x, ay + y)), 3.0) << r << "," << c;
    ++count;
  }
  EXPECT_EQ(count, 5);
}

// The words drawn are LibreOffice's words of the page, less its header
// (the sheet name) and footer (the page number).
TEST_F(XlsViwerAgainstLibreOffice, WordsOfThePage) {
  PagePixels ours;
  std::vector<std::string> runs;
  ASSERT_EQ(PaintSheet(book.wb, width, height, &ours, &runs), VK_SUCCESS);
  std::map<std::string, int> drawn, printed;
  for (const std::string& run : runs) {
    std::istringstream words(run);
    for (std::string w; words >> w;) ++drawn[w];
  }
  std::ifstream in(PaintFixture("paint.words.tsv"));
  std::string key;
  int32_t pages = 0;
  in >> key >> pages;
  EXPECT_EQ(pages, 1) << "the sheet's cells fit one page";
  for (std::string w; in >> w;) ++printed[w];
  --printed["Paint"];
  --printed["Page"];
  --printed["1"];
  for (auto it = printed.begin(); it != printed.end();) it = it->second == 0 ? printed.erase(it) : std::next(it);
  EXPECT_EQ(drawn, printed);
}

// Hebrew and Arabic letters (UTF-8 lead bytes of U+0580 to U+07FF).
bool RightToLeft(const std::string& word) {
  for (unsigned char c : word)
    if (c >= 0xD6 && c <= 0xDF) return true;
  return false;
}

// Word centres against pdftotext's boxes of LibreOffice's page, ours moved
// by the place of A1 on it: F1 of the words within 0.05 inch. Right-to-left
// words are left out: LibreOffice places them by the paragraph's direction,
// the painter by the font's character set (the unit tests hold that rule).
TEST_F(XlsViwerAgainstLibreOffice, WordCentresWithinATwentiethOfAnInch) {
  PagePixels ours;
  std::vector<DrawnWord> drawn;
  ASSERT_EQ(PaintSheet(book.wb, width, height, &ours, nullptr, &drawn), VK_SUCCESS);
  std::ifstream in(PaintFixture("paint.bbox.tsv"));
  std::vector<DrawnWord> printed;
  for (DrawnWord w; in >> w.text >> w.x >> w.y;)
    if (w.y > ay && w.y < ay + height && !RightToLeft(w.text)) printed.push_back(w);  // not the header or footer
  drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](const DrawnWord& w) { return RightToLeft(w.text); }),
              drawn.end());
  ASSERT_FALSE(printed.empty());
  const double tolerance = 0.05 * 96;
  std::vector<bool> used(printed.size(), false);
  int matched = 0;
  double worst = 0;
  for (const DrawnWord& w : drawn) {
    for (size_t i = 0; i < printed.size(); ++i) {
      if (used[i] || printed[i].text != w.text) continue;
      const double dx = w.x + ax - printed[i].x, dy = w.y + ay - printed[i].y;
      if (dx * dx + dy * dy <= tolerance * tolerance) {
        used[i] = true;
        ++matched;
        worst = std::max(worst, std::sqrt(dx * dx + dy * dy));
        break;
      }
      std::printf("%s: off by %.1f, %.1f px\n", w.text.c_str(), dx, dy);
    }
  }
  const double precision = drawn.empty() ? 0 : static_cast<double>(matched) / drawn.size();
  const double recall = static_cast<double>(matched) / printed.size();
  const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
  std::printf("paint.xls: word F1 %.3f (%d of %zu drawn, %zu printed), farthest %.2f px\n", f1, matched,
              drawn.size(), printed.size(), worst);
  EXPECT_GE(f1, 0.98);
}

// Eight threads painting the one loaded sheet give the one thread's pixels.
TEST_F(XlsViwerAgainstLibreOffice, ThreadsPaintTheSamePixels) {
  PagePixels single;
  ASSERT_EQ(PaintSheet(book.wb, width, height, &single), VK_SUCCESS);
  std::vector<PagePixels> pages(8);
  std::vector<int> results(8, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < pages.size(); ++i)
    threads.emplace_back([&, i] { results[i] = PaintSheet(book.wb, width, height, &pages[i]); });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(results[i], VK_SUCCESS) << i;
    EXPECT_TRUE(pages[i].bgr == single.bgr) << i;
  }
}

}  // namespace
