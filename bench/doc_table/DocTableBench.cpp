// Splitting and drawing a long DOC table over its pages: rows of three cells
// of two lines, the first column one vertical merge down the whole table,
// paginated at a 500-pixel page body (each row that passes the bottom is
// split and its continuation starts the next page, every row's merged
// heights refreshed as the pagination does) and every row record drawn at
// 150 dpi into a page bitmap. The anchor is the same work on a tenth of the
// rows, side by side in one run; goal: 5,000 rows cost at most 10x 500.
// The layout's line metrics and line drawing are the recording doubles of
// the tests. Exits non-zero on a miss.
//
// Both sizes start from the same cache state: each round builds its table,
// then empties the caches before the clock starts. Built and timed at once,
// the 500-row table (2.2 MB of records) stayed in the processor's cache from
// set-up while the 5,000-row one (22 MB) did not, and the ratio measured
// cache size rather than growth (10.3-10.4x then, most of the excess the
// first touch of the large table's records). The sizes alternate over many
// rounds (small, large, large, small, ...) so a busy spell of the machine
// falls on both alike, and the ratio is that of the medians.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "DocTable.h"
#include "TableCalls.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"

namespace {

constexpr int kRounds = 24;  // 12 of each size
constexpr double kGoal = 10.0;
// 12 rows and the first line of the 13th; the next page its second line and
// 12 rows. Each 25 rows fill two pages alike, so 500 rows are exactly a tenth
// of the work of 5,000 (40 pages against 400, a split on each); a body of
// 1,030 pixels gave 20 pages against 197.
constexpr double kBody = 500;

struct Table {
  DocStory story{};
  std::vector<int32_t> rows;

  explicit Table(int32_t count) {
    const int32_t perRow = 3 * 6 + 1;
    DocStory_Allocate(&story, count * perRow, kDocStoryMain, 0);
    int32_t status = 1;
    *DocStory_AppendParagraph(&story, &status) = DocParaRecord{};
    for (int32_t r = 0; r < count; ++r) {
      const int32_t first = r * perRow;
      for (int32_t i = 0; i < perRow; ++i) {
        DocCharRecord& c = story.chars[first + i];
        c.ch = 'a';
        c.height = c.lineHeight = 20;
        c.width = 10;
        c.tableDepth = 1;
        c.lineEnd = i % 3 == 2 || i == perRow - 1;
        if (i % 6 == 5 || i == perRow - 1) c.kind = kDocCharCellMark;
      }
      story.chars[first].rowStart = 1;
      DocTableRow* row = static_cast<DocTableRow*>(V_LocalAllocInit(1, sizeof(DocTableRow), VK_SRC));
      story.chars[first].rowLayouts = row;
      story.chars[first].rowLayoutCount = 1;
      row->firstChar = first;
      row->lastChar = first + perRow - 1;
      row->cellCount = 3;
      row->firstRow = r == 0;
      row->lastRow = r == count - 1;
      row->previousRow = r ? first - perRow : 0;
      row->computedHeight = row->computedHeightFine = 40;
      row->topBorder.style = row->bottomBorder.style = 1;
      row->topBorderWidth = row->bottomBorderWidth = 1;
      for (int32_t k = 0; k < 4; ++k) row->tableBorders[k] = DocBorderRecord{0, 1, 1, 1.0, 0, 0};
      for (int32_t i = 0; i < 3; ++i) {
        DocTableCell& cell = row->cells[i];
        cell.firstChar = first + 6 * i;
        cell.endChar = first + 6 * i + 6;
        cell.contentHeight = cell.contentHeightFine = 40;
        cell.width = 2880;
        cell.textWidth = 2700;
        row->cells[i].columnLeft = DocBorderRecord{2880 * i, 1, 1, 1.0, 0, 0};
        row->cells[i].columnTop = DocBorderRecord{0, 1, 1, 1.0, 0, 0};
      }
      DocTableCell& merged = row->cells[0];
      merged.verticalMerge = r == 0 ? kDocMergeStarts : r == count - 1 ? kDocMergeEnds : kDocMergeContinues;
      merged.flags = uint16_t((r == 0 ? 3 : 1) << 5);
      merged.shaded = 1;
      merged.shadingColour = 0xFFE0E0E0u;
      rows.push_back(first);
    }
  }
  ~Table() {
    for (int32_t i = 0; i < story.charCount + 2; ++i)
      DocTableRow_FreeRecords(story.chars[i].rowLayouts, story.chars[i].rowLayoutCount);
    DocStory_Free(&story);
  }
};

struct Page {
  std::vector<uint8_t> pixels;
  BITMAPHANDLE bitmap{};
  vkdrw::Engine* engine = nullptr;
  DocSection section{};
  DocLayout document{};
  DocPageContext ctx{};
  Page() {
    const int32_t w = 1275, h = 1650, line = ((w * 24 + 31) / 32) * 4;
    pixels.assign(size_t(line) * h, 255);
    bitmap.uStructSize = VK_BITMAPHANDLE_SIZE;
    bitmap.Width = w;
    bitmap.Height = h;
    bitmap.BitsPerPixel = 24;
    bitmap.BytesPerLine = line;
    bitmap.Data = pixels.data();
    bitmap.DataSize = int64_t(pixels.size());
    bitmap.ViewPerspective = VK_VIEW_TOPLEFT;
    bitmap.Order = VK_ORDER_BGR;
    bitmap.Flags = VK_BMF_ALLOCATED;
    bitmap.XResolution = bitmap.YResolution = 150;
    V_Drw_FromBitmap(1, &engine, &bitmap);
    section.pageWidth = 12240;
    section.currentColumn = 1;
    section.columnWidths[0] = 9360;
    ctx.layout = &document;
    ctx.fineDivisor = 3.75;
    ctx.twipsPerPixel = 9.6;
    ctx.dpi = ctx.outputResolution = ctx.layoutResolution = 150;
    ctx.engine = engine;
    ctx.section = &section;
    ctx.topLimit = 0;
    ctx.bottomLimit = kBody;
  }
  ~Page() { V_Drw_Destroy(engine); }
};

// Writes over a buffer far larger than any cache, so that what set-up left
// in the caches is gone. The machines the benches ran on report a 32 MB
// last-level cache, yet a 96 MB write left part of the small table cached
// (500 rows in 4.05-4.15 ms after it, 4.12-4.29 ms after 512 MB; the row
// heights bench shows it more plainly).
void EmptyCaches() {
  static std::vector<unsigned char> flush(512u << 20);
  static unsigned char round = 0;
  ++round;
  for (size_t i = 0; i < flush.size(); i += 64) flush[i] = static_cast<unsigned char>(flush[i] + round);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Paginates and draws a table made beforehand (its records are not timed,
// and the caches are emptied after making them); the number of pages and
// the seconds taken.
int32_t SplitAndDraw(int32_t count, long* check, double* seconds) {
  Table table(count);
  Page page;
  EmptyCaches();
  const auto started = vkbench::Clock::now();
  DocStory* story = &table.story;
  std::vector<int32_t> onPage;
  int32_t pages = 1;
  double y = 0;
  const auto drawPage = [&]() {
    page.ctx.penY = 0;
    for (const int32_t at : onPage) {
      DocTableRow* row = &story->chars[at].rowLayouts[0];
      const double saved = row->computedHeightFine;
      page.ctx.cellBaseX = 96;
      DocTable_DrawTable(&page.ctx, story, row, 1, 0);
      page.ctx.penY += row->computedHeightFine;
      row->computedHeightFine = saved;
    }
    onPage.clear();
    TableCalls::Get().Clear();
  };
  for (size_t r = 0; r < table.rows.size(); ++r) {
    int32_t at = table.rows[r];
    DocTable_MarkRowSplit(story, &story->chars[at].rowLayouts[0], 1);
    while (true) {
      const double h = story->chars[at].rowLayouts[0].computedHeight;
      if (y + h <= kBody) {
        onPage.push_back(at);
        y += h;
        break;
      }
      const int32_t last = DocTable_LayoutRows(&page.ctx, story, at, story->charCount, 1, kBody, y);
      if (last >= at) onPage.push_back(at);
      drawPage();
      ++pages;
      y = 0;
      if (last < at) continue;  // moved whole to the next page
      if (last + 1 >= story->charCount || !story->chars[last + 1].rowLayouts) break;
      at = last + 1;
    }
  }
  drawPage();
  *seconds = vkbench::Seconds(started);
  *check += long(story->chars[table.rows[0]].rowLayouts[0].cells[0].mergedHeight / 40);
  return pages;
}

}  // namespace

int main() {
  long check = 0;
  int32_t smallPages = 0, largePages = 0;
  std::vector<double> smalls, larges;
  for (int round = 0; round < kRounds; ++round) {
    double t = 0;
    if ((round & 1) == (round >> 1 & 1)) {
      smallPages = SplitAndDraw(500, &check, &t);
      smalls.push_back(t);
    } else {
      largePages = SplitAndDraw(5000, &check, &t);
      larges.push_back(t);
    }
  }
  const double small = Median(smalls), large = Median(larges);
  const double ratio = large / small;
  std::printf("doc_table: 500 rows on %d pages %.2f ms, 5,000 rows on %d pages %.2f ms (medians), ratio %.2f (goal <= %.1f) [%ld]\n",
              smallPages, small * 1e3, largePages, large * 1e3, ratio, kGoal, check / (kRounds / 2));
  return ratio <= kGoal ? 0 : 1;
}
