// Column widths of a table without w:tblGrid: per-column minimum,
// preferred and maximum widths from the cells, then fixed or autofit
// distribution over the room the table has.
#include <pugixml.hpp>

#include <cmath>
#include <algorithm>
#include <cstring>

#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxMeasureCache.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTableLayout.h"
#include "DocxText.h"
#include "DrawText.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_table_grid_detail {

// These are offsets into one flat array of column metrics: minimums in 1 to 150, preferred widths
// in 151 to 300, maximums in 301 to 450. The bands lie kDocxMaxGridColumns apart, so a column
// index of 150 or more would write into the next band.
constexpr int32_t kMinOffset = 1, kPrefOffset = 151, kMaxOffset = 301;
// A grid column beside a wrap area keeps at least this width (pixels).
constexpr double kNarrowestColumn = 4;

bool IsCalled(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

// Raises widest to the longest single word and whole to the longest paragraph set on one line, for
// the paragraphs directly in parent or inside its w:sdt content. Both values only grow, so the
// caller zeroes them first and the recursion shares them.
void Extents(DocxDocument* d, const DrawFontDesc* desc, const pugi::xml_node& parent, double* widest, double* whole,
             int32_t depth) {
  if (depth > kDocxMaxSdtRowNesting) return;
  for (pugi::xml_node p = parent.first_child(); p; p = p.next_sibling()) {
    if (IsCalled(p, "w:sdt")) {
      Extents(d, desc, p.child("w:sdtContent"), widest, whole, depth + 1);
      continue;
    }
    if (!IsCalled(p, "w:p")) continue;
    double line = 0;
    for (const pugi::xpath_node& t : p.select_nodes(".//w:t")) {
      const char* text = t.node().text().get();
      // The cap leaves room for the loop below, whose index runs one past length and must not
      // overflow.
      const int32_t length = static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX - 1));
      int32_t start = 0;
      // The pass at i == length stands for a blank after the text and closes the last word: "ab
      // cd" gives words at i = 2 and i = 5, but adds one blank only.
      for (int32_t i = 0; i <= length; ++i) {
        // Line ends are blanks between words, as the text is read.
        if (i < length && text[i] != ' ' && text[i] != '\n' && text[i] != '\r') continue;
        if (i > start) {
          DrawTextSize word{};
          DocxMeasure_Text(d, text + start, i - start, desc, &word);
          if (word.width > *widest) *widest = word.width;
          line += word.width;
        }
        if (i < length) {
          DrawTextSize blank{};
          DocxMeasure_Text(d, " ", 1, desc, &blank);
          line += blank.width;
        }
        start = i + 1;
      }
    }
    if (line > *whole) *whole = line;
  }
}

}  // namespace docx_table_grid_detail

// Folds one cell into the metrics. A single-column cell raises its column's three values; a
// spanning cell only spreads what its columns still lack, so its preferred width is not used. With
// span 2, a need of 100 and minimums of 30 and 40, each column gains 15.
void DocxTable_AddColumnMetrics(double* m, int32_t c, int32_t span, double wMin, double wMax, double preferred,
                                double marginLeft, double marginRight) {
  using namespace docx_table_grid_detail;
  if (!m || c < 0 || c >= kDocxMaxGridColumns) return;
  if (span < 1) span = 1;
  const double low = wMin + marginLeft + marginRight;
  // The maximum never falls below the minimum, even when the caller passes them the wrong way
  // round.
  const double high = (wMax > wMin ? wMax : wMin) + marginLeft + marginRight;
  if (span < 2) {
    if (low > m[kMinOffset + c]) m[kMinOffset + c] = low;
    if (high > m[kMaxOffset + c]) m[kMaxOffset + c] = high;
    if (preferred > m[kPrefOffset + c]) m[kPrefOffset + c] = preferred;
    return;
  }
  const int32_t end = c + span < kDocxMaxGridColumns ? c + span : kDocxMaxGridColumns;
  double sumMin = 0, sumMax = 0;
  for (int32_t i = c; i < end; ++i) sumMin += m[kMinOffset + i], sumMax += m[kMaxOffset + i];
  if (low > sumMin)
    for (int32_t i = c; i < end; ++i) m[kMinOffset + i] += (low - sumMin) / span;
  if (high > sumMax)
    for (int32_t i = c; i < end; ++i) m[kMaxOffset + i] += (high - sumMax) / span;
}

// Starts each column at the larger of its minimum and preferred width, then grows the columns
// towards available, or shrinks those that stand above their minimum. visits may be null;
// otherwise it receives the number of shrinking steps.
void DocxTable_AutofitColumns(const double* mn, const double* pref, const double* mx, int32_t n, double available,
                              double tableWidth, double columnWidth, int32_t nested, double* grid, int32_t* visits) {
  if (visits) *visits = 0;
  if (!mn || !pref || !mx || !grid || n <= 0) return;
  if (n > kDocxMaxGridColumns) n = kDocxMaxGridColumns;
  int32_t k = 0;
  double total = 0;
  for (int32_t i = 0; i < n; ++i) {
    grid[i] = mn[i] > pref[i] ? mn[i] : pref[i];
    // k counts the columns that can still give up width before reaching their minimum.
    if (pref[i] > mn[i]) ++k;
    total += grid[i];
  }
  if (total < available) {
    double s2 = 0;
    for (int32_t i = 0; i < n; ++i) s2 += pref[i] > mx[i] ? pref[i] : mx[i];
    // A nested table already as wide as its contents ask for is not stretched to fill its cell.
    if (s2 > 0 && !(nested && total == s2))
      for (int32_t i = 0; i < n; ++i) {
        // A column whose content has one possible width, with no larger preferred width, gains
        // nothing from more room.
        if (mx[i] >= pref[i] && mx[i] == mn[i]) continue;
        const double m = pref[i] > mx[i] ? pref[i] : mx[i];
        // This comes to m * available / s2: weights of 100 and 300 with 600 available give 150 and
        // 450.
        grid[i] = m + m / s2 * (available - s2);
      }
    return;
  }
  if (total == available) return;
  double excess = total - available;
  double per = k > 0 ? excess / k : 0;
  int32_t count = 0, i = 0;
  // Columns give up equal shares in turn. Widths 60 and 140 with minimums of 50 and 140 available
  // have an excess of 60, so per is 30: the first can give only 10, per becomes 50, and the second
  // drops to 90. The visit cap bounds the loop whatever rounding leaves in excess.
  while (count < kDocxShrinkVisits && excess > 0 && per > 0) {
    ++count;
    if (grid[i] - per >= mn[i]) {
      grid[i] -= per;
      excess -= per;
    } else if (grid[i] > mn[i]) {
      excess -= grid[i] - mn[i];
      grid[i] = mn[i];
      --k;
      per = k > 0 ? excess / k : 0;
    }
    if (++i >= n) i = 0;
  }
  if (visits) *visits = count;
  // With every column at its minimum, a table not set wider than the text column is cut below the
  // minimums in proportion: 100 and 300 with 40 too much become 90 and 270.
  if (k == 0 && excess > 0 && tableWidth <= columnWidth) {
    double sum = 0;
    for (int32_t c = 0; c < n; ++c) sum += grid[c];
    if (sum > 0)
      for (int32_t c = 0; c < n; ++c) grid[c] -= grid[c] / sum * excess;
  }
  for (int32_t c = 0; c < n; ++c)
    if (!std::isfinite(grid[c]) || grid[c] < 0) grid[c] = 0;
}

// Takes the same amount off each column so that the table ends where the wrap area begins, and
// returns 1 if the grid changed. Three columns of 100 starting at 50, with areaX 290, lose 20
// each. The floor on a column's width can leave the table reaching past areaX.
int32_t DocxTable_FitGridBeside(DocxTableFormat* format, double divMarginLeft, double areaX) {
  using namespace docx_table_grid_detail;
  if (!format || format->gridColumnCount <= 0) return 0;
  const double start = format->tableIndent + divMarginLeft;
  if (areaX <= start) return 0;  // the area lies left of the table: its grid stays
  double sum = 0;
  for (int32_t i = 0; i < format->gridColumnCount; ++i) sum += format->gridWidths[i];
  const double d = (sum + start - areaX) / format->gridColumnCount;
  if (d <= 0) return 0;
  for (int32_t i = 0; i < format->gridColumnCount; ++i) {
    const double narrowed = format->gridWidths[i] - d;
    format->gridWidths[i] = narrowed > kNarrowestColumn ? narrowed : kNarrowestColumn;
  }
  return 1;
}

// Needs the row nodes already collected in layout. It fills the column metrics, then the grid
// widths and column count that placing the table and measuring its rows rely on.
int DocxDocument_MeasureTableGrid(DocxDocument* d, DocxTableFormat* format, DocxTableLayout* layout,
                                  DocxNode table) {
  using namespace docx_table_grid_detail;
  if (!d || !format || !layout) return VK_ERR_INVALID_PARAMETER;
  double* m = layout->colMetrics;
  std::memset(m, 0, sizeof layout->colMetrics);
  DrawFontDesc desc;
  std::memset(&desc, 0, sizeof desc);
  const bool measure = d->measureEngine && d->defaultRun;
  // One font, the default run's, measures all cells; without it or a measuring engine, text counts
  // as zero wide and only margins and preferred widths remain.
  if (measure) DocxDocument::MakeFontDesc(&desc, d, d->defaultRun, nullptr, 0, 0, d->resolution, 0, 0);
  DocxNode* cells = static_cast<DocxNode*>(V_LocalAlloc(kDocxMaxRowCells, sizeof(DocxNode), VK_SRC));
  if (!cells) return VK_ERR_NO_MEMORY;
  int32_t columns = 0;
  for (int32_t r = 0; r < layout->rowCount; ++r) {
    const int32_t count = DocxTable_CollectCells(layout->rows[r].rowNode, cells, kDocxMaxRowCells);
    int64_t c = 0;
    for (int32_t j = 0; j < count && c < kDocxMaxGridColumns; ++j) {
      DocxTableFormat cell;
      // Each cell is read into a copy, so its properties reach neither the table's format nor the
      // next cell. The copy shares the condFormats pointer and must not free it.
      std::memcpy(&cell, format, sizeof cell);
      cell.gridSpan = 0;
      cell.cellWidth = 0;
      cell.cellMargins = cell.defaultCellMargins;
      cell.gridColumnCount = kDocxMaxGridColumns;  // spans as written, limited to the grid's maximum
      const pugi::xml_node tc(cells[j]);
      const int status = DocxDocument_ReadCellProps(d, tc.child("w:tcPr").first_child().internal_object(), &cell, 0);
      if (status != VK_SUCCESS) {
        V_LocalFree(cells, VK_SRC);
        return status;
      }
      double widest = 0, whole = 0;
      if (measure) Extents(d, &desc, tc, &widest, &whole, 0);
      const int32_t span = cell.gridSpanRead > 0 ? cell.gridSpanRead : 1;
      DocxTable_AddColumnMetrics(m, static_cast<int32_t>(c), span, widest, whole, cell.cellWidth, cell.cellMargins.left,
                                 cell.cellMargins.right);
      c += span;
    }
    // The row reaching furthest sets the column count.
    if (c > columns) columns = c > kDocxMaxGridColumns ? kDocxMaxGridColumns : static_cast<int32_t>(c);
    const int status = DocxCallStatusCallback(d->status);
    if (status != VK_SUCCESS) {
      V_LocalFree(cells, VK_SRC);
      return status;
    }
  }
  V_LocalFree(cells, VK_SRC);
  layout->maxCells = columns;
  const DocxSectionProps* s = d->currentSection;
  // In a multi-column section the room is the column's.
  const double columnWidth = s ? DocxFlow_ColumnWidth(s, d->currentColumn) : 0;
  const double W = format->tableWidth;
  if (format->layoutType == 0) {
    double sum = 0;
    for (int32_t i = 0; i < columns; ++i) sum += format->gridWidths[i] = m[kPrefOffset + i];
    // Fixed widths are scaled to the table's own width: 100 and 200 in a table of 600 become 200
    // and 400. A width of 0 means none was given.
    if (W != 0 && sum > 0 && sum != W)
      for (int32_t i = 0; i < columns; ++i) format->gridWidths[i] += format->gridWidths[i] / sum * (W - sum);
  } else {
    double available = W;
    // Without a width of its own, a nested table fills its cell and others the text column.
    if (available == 0) available = layout->nested && layout->cellWidth > 0 ? layout->cellWidth : columnWidth;
    DocxTable_AutofitColumns(m + kMinOffset, m + kPrefOffset, m + kMaxOffset, columns, available, W, columnWidth,
                             layout->nested, format->gridWidths, nullptr);
  }
  format->gridColumnCount = columns;
  return VK_SUCCESS;
}
