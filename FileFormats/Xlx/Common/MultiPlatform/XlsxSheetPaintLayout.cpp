// What the painter needs of a sheet, decided once in the sheet load while the
// worksheet tree is there: cell rectangles with merged sizes, the automatic
// heights of rows with wrapped text, row styles, and the data-bar and icon-set
// rules with their extremes. Pages painted at the same time only read them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "FormulaTypes.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxView.h"
#include "pugixml.hpp"
#include "vkstatus.h"

namespace xlsx_paint_layout_detail {

// Hostile sheets may hold very many rules or ranges; beyond these the rest
// draw nothing of their own.
constexpr size_t kMaxVisualRules = 256;
constexpr size_t kMaxRuleRanges = 4096;
constexpr const char* kX14Uri = "{78C0D931-6437-407d-A8EE-F0AAD7539E65}";

bool BorderHasEdge(const XlsxBorder& border) {
  for (const XlsxBorderSide& side : border.edges)
    if (side.lineKind != 5) return true;
  return false;
}

// Whether a cell's formats paint a fill or a border edge: such rows keep
// their height, whatever order pages are painted in.
bool PaintsFillOrBorder(const XlsxWorkbook* workbook, const XlsxCell* cell) {
  const VuviVodurezeduzov::StyleSheet* styles = workbook->styles;
  if (!styles) return false;
  if (const XlsxDxf* dxf = styles->Dxf(cell->dxf)) {
    if ((dxf->flags & kDxfFill) && dxf->fill.kind != kFillNone) return true;
    if ((dxf->flags & kDxfBorder) && BorderHasEdge(dxf->border)) return true;
  }
  const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style);
  if (!format) return false;
  if (format->applyFill && styles->fills && format->fillId >= 0 && format->fillId < styles->fillCount &&
      styles->fills[format->fillId].kind != kFillNone)
    return true;
  if (format->applyBorder && styles->borders && format->borderId >= 0 && format->borderId < styles->borderCount &&
      BorderHasEdge(styles->borders[format->borderId]))
    return true;
  return false;
}

void ParseRanges(const char* sqref, std::vector<XlsxCfRange>* out) {
  if (!sqref) return;
  const char* p = sqref;
  char token[64];
  while (*p && out->size() < kMaxRuleRanges) {
    while (*p == ' ') ++p;
    size_t n = 0;
    while (p[n] && p[n] != ' ') ++n;
    if (n == 0) break;
    if (n < sizeof token) {
      std::memcpy(token, p, n);
      token[n] = 0;
      XlsxCfRange r{};
      XlsxParseRange(token, &r.firstRow, &r.lastRow, &r.firstColumn, &r.lastColumn);
      if (r.firstRow > 0 && r.firstColumn > 0 && r.lastRow >= r.firstRow && r.lastColumn >= r.firstColumn)
        out->push_back(r);
    }
    p += n;
  }
}

bool InRanges(const std::vector<XlsxCfRange>& ranges, uint32_t column, uint32_t row) {
  for (const XlsxCfRange& r : ranges)
    if (static_cast<int64_t>(row) >= r.firstRow && static_cast<int64_t>(row) <= r.lastRow &&
        static_cast<int64_t>(column) >= r.firstColumn && static_cast<int64_t>(column) <= r.lastColumn)
      return true;
  return false;
}

bool HasNumber(const XlsxCell* cell) {
  return !cell->noValue && (cell->kind == kXlsxCellNumber || cell->kind == kXlsxCellDate) &&
         std::isfinite(cell->number);
}

void ReadDataBars(XlsxSheet* sheet, XlsxWorkbook* workbook, const pugi::xml_node& worksheet) {
  XlsxSheetCells& cells = *sheet->cells;
  size_t rangeTotal = 0;
  for (pugi::xml_node cf = worksheet.child("conditionalFormatting"); cf && cells.dataBars.size() < kMaxVisualRules;
       cf = cf.next_sibling("conditionalFormatting")) {
    const pugi::xml_node rule = cf.child("cfRule");
    if (std::strcmp(rule.attribute("type").as_string(), "dataBar") != 0) continue;
    XlsxDataBarRule bar;
    ParseRanges(cf.attribute("sqref").as_string(), &bar.ranges);
    rangeTotal += bar.ranges.size();
    if (bar.ranges.empty() || rangeTotal > kMaxRuleRanges) continue;
    const pugi::xml_node color = rule.child("dataBar").child("color");
    if (color) {
      bar.color = workbook->ReadColor(color);
      bar.hasColor = 1;
    }
    cells.dataBars.push_back(std::move(bar));
  }
}

void ReadIconRules(XlsxSheet* sheet, const pugi::xml_node& worksheet) {
  XlsxSheetCells& cells = *sheet->cells;
  size_t rangeTotal = 0;
  for (pugi::xml_node ext = worksheet.child("extLst").child("ext"); ext; ext = ext.next_sibling("ext")) {
    if (std::strcmp(ext.attribute("uri").as_string(), kX14Uri) != 0) continue;
    const pugi::xml_node list = ext.child("x14:conditionalFormattings");
    for (pugi::xml_node cf = list.child("x14:conditionalFormatting");
         cf && cells.iconRules.size() < kMaxVisualRules; cf = cf.next_sibling("x14:conditionalFormatting")) {
      const pugi::xml_node rule = cf.child("x14:cfRule");
      const pugi::xml_node sqref = cf.child("xm:sqref");
      if (!rule || !sqref) continue;
      const char* type = rule.attribute("type").as_string(nullptr);
      if (type && std::strcmp(type, "iconSet") != 0) continue;
      XlsxIconRule icon;
      ParseRanges(sqref.text().as_string(), &icon.ranges);
      rangeTotal += icon.ranges.size();
      if (icon.ranges.empty() || rangeTotal > kMaxRuleRanges) continue;
      const pugi::xml_node set = rule.child("x14:iconSet");
      if (set) {
        icon.hasIconSet = 1;
        // The attribute's default is true: cells written without it keep their values.
        icon.showValue = set.attribute("showValue").as_bool(true) ? 1 : 0;
        int32_t k = 0;
        for (pugi::xml_node cfvo = set.child("x14:cfvo"); cfvo; cfvo = cfvo.next_sibling("x14:cfvo"), ++k) {
          if (k == 0) continue;
          if (k > 4) break;
          icon.thresholds[k - 1] = static_cast<int32_t>(std::strtol(cfvo.child("xm:f").text().as_string("0"), nullptr, 10));
          icon.thresholdCount = k;
        }
        for (pugi::xml_node i = set.child("x14:cfIcon"); i; i = i.next_sibling("x14:cfIcon")) {
          if (icon.iconCount < 3) {
            std::strncpy(icon.iconSets[icon.iconCount], i.attribute("iconSet").as_string(), 15);
            icon.iconIds[icon.iconCount] = i.attribute("iconId") ? i.attribute("iconId").as_int(-1) : -1;
          }
          ++icon.iconCount;
          if (icon.iconCount > 16) break;
        }
      }
      cells.iconRules.push_back(std::move(icon));
    }
  }
}

// The extremes of every data bar from one walk over the cells per rule.
void AssignVisuals(XlsxSheet* sheet) {
  XlsxSheetCells& cells = *sheet->cells;
  const size_t count = cells.list.size();
  cells.cellDataBar.assign(cells.dataBars.empty() ? 0 : count, -1);
  cells.cellIcon.assign(cells.iconRules.empty() ? 0 : count, -1);
  for (size_t r = 0; r < cells.dataBars.size(); ++r) {
    XlsxDataBarRule& bar = cells.dataBars[r];
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
      const XlsxCell* cell = cells.list[i];
      if (!cell || !InRanges(bar.ranges, cell->column, cell->row)) continue;
      if (cells.cellDataBar[i] < 0) cells.cellDataBar[i] = static_cast<int32_t>(r);
      if (!HasNumber(cell)) continue;
      if (first) {
        bar.minimum = bar.maximum = cell->number;
        first = false;
      } else {
        bar.minimum = std::min(bar.minimum, cell->number);
        bar.maximum = std::max(bar.maximum, cell->number);
      }
    }
  }
  for (size_t r = 0; r < cells.iconRules.size(); ++r)
    for (size_t i = 0; i < count; ++i) {
      const XlsxCell* cell = cells.list[i];
      if (cell && cells.cellIcon[i] < 0 && InRanges(cells.iconRules[r].ranges, cell->column, cell->row))
        cells.cellIcon[i] = static_cast<int32_t>(r);
    }
}

double SheetScale(const XlsxSheet* sheet) { return sheet->geometry.scaled ? sheet->geometry.scale : 1.0; }

// An upper bound of the text's width (an em per byte): it only widens the
// visibility test of cells whose text may run onto the page.
// The font height comes once per style, as every cell is bounded.
class TextWidthBound {
 public:
  TextWidthBound(const XlsxWorkbook* workbook, double scale) : workbook_(workbook), scale_(scale) {}
  float operator()(const XlsxCell* cell);

 private:
  const XlsxWorkbook* workbook_;
  double scale_;
  std::map<int32_t, double> heights_;
  int32_t lastStyle_ = 0;
  double lastHeight_ = 0;
  bool any_ = false;
};

float TextWidthBound::operator()(const XlsxCell* cell) {
  const XlsxWorkbook* workbook = workbook_;
  if (!any_ || cell->style != lastStyle_) {
    auto known = heights_.find(cell->style);
    if (known == heights_.end()) {
      DrawFontDesc font;
      XlsxView_CellFont(workbook, cell->style, scale_, &font, nullptr);
      known = heights_.emplace(cell->style, font.height).first;
    }
    lastStyle_ = cell->style;
    lastHeight_ = known->second;
    any_ = true;
  }
  const char* text = cell->text ? cell->text : cell->rich ? cell->rich->text : nullptr;
  size_t length = text ? std::strlen(text) : 0;
  if (!text && cell->kind == kXlsxCellSharedString && workbook->sharedStrings && cell->sharedString >= 0 &&
      cell->sharedString < workbook->sharedStrings->count && workbook->sharedStrings->items[cell->sharedString].text)
    length = std::strlen(workbook->sharedStrings->items[cell->sharedString].text);
  return static_cast<float>(static_cast<double>(length) * lastHeight_);
}

// A string cell whose lines are one line of its style's font whatever its
// text: ASCII without line breaks, no run fonts, no conditional or table
// format over it, not shrunk, turned, filled, justified or distributed.
// Such cells of one style share one measured line height.
bool PlainOneLine(const XlsxWorkbook* workbook, const XlsxCell* cell) {
  if (cell->dxf >= 0 || XlsxCell_TableDxf(cell)) return false;
  if (const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style)) {
    const XlsxAlignment& a = format->alignment;
    if (a.shrinkToFit || a.wrapText || a.textRotation != 0 || a.horizontal == 4 || a.horizontal == 5 ||
        a.horizontal == 7 || a.vertical == 3 || a.vertical == 4)
      return false;
  }
  const XlsxRichString* string = nullptr;
  if (cell->kind == kXlsxCellInlineString) {
    string = cell->rich;
  } else if (workbook->sharedStrings && cell->sharedString >= 0 &&
             cell->sharedString < workbook->sharedStrings->count) {
    string = &workbook->sharedStrings->items[cell->sharedString];
  }
  if (!string || !string->text || !*string->text) return false;
  for (int32_t i = 0; i < string->runCount && string->runs; ++i)
    if (string->runs[i].font) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(string->text); *p; ++p)
    if (*p >= 0x80 || *p == '\n' || *p == '\r') return false;
  return true;
}

// The merged range of cells visited in row order: ranges join the active
// list when their first row is reached and leave it after their last, so a
// sheet of many small ranges costs what its cells cost.
class MergedRangeSweep {
 public:
  explicit MergedRangeSweep(XlsxSheet* sheet) : sheet_(sheet) {
    for (int32_t i = 0; i < sheet->mergedRangeCount; ++i) order_.push_back(i);
    std::stable_sort(order_.begin(), order_.end(), [sheet](int32_t a, int32_t b) {
      return sheet->mergedRanges[a].firstRow < sheet->mergedRanges[b].firstRow;
    });
  }
  // The first range (in the sheet's order) holding the cell, or -1.
  int32_t Find(uint32_t column, uint32_t row) {
    if (row != row_) {
      row_ = row;
      while (next_ < order_.size() && sheet_->mergedRanges[order_[next_]].firstRow <= row) active_.push_back(order_[next_++]);
      active_.erase(std::remove_if(active_.begin(), active_.end(),
                                   [this, row](int32_t i) { return sheet_->mergedRanges[i].lastRow < row; }),
                    active_.end());
      std::sort(active_.begin(), active_.end());
    }
    for (int32_t i : active_) {
      const XlsxMergedRange& r = sheet_->mergedRanges[i];
      if (r.firstColumn <= column && column <= r.lastColumn) return i;
    }
    return -1;
  }

 private:
  XlsxSheet* sheet_;
  std::vector<int32_t> order_, active_;
  size_t next_ = 0;
  uint32_t row_ = 0;
};

}  // namespace xlsx_paint_layout_detail

int XlsxSheet::TextOverflowSpan(XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t index) {
  if (!sheet || !workbook || !sheet->cells || index < 0 || static_cast<size_t>(index) >= sheet->cells->list.size())
    return VK_ERR_INVALID_PARAMETER;
  const XlsxCellList& list = sheet->cells->list;
  XlsxCell* cell = list[static_cast<size_t>(index)];
  auto centredAcross = [workbook](const XlsxCell* c) {
    const XlsxCellFormat* format = XlsxView_CellFormat(workbook, c->style);
    return format && format->applyAlignment && format->alignment.horizontal == 6;
  };
  // Only a centred-across-selection text spans; the followers are the empty
  // cells right after it that carry the same alignment (a missing cell is a
  // plain one and ends the span).
  if (!cell || cell->noValue || cell->merged || !centredAcross(cell)) return VK_SUCCESS;
  uint32_t column = cell->column;
  if (pugi::xml_node_struct* element = XlsxCell_Element(cell)) {
    // XML cells: the following c elements of the row, which hold the empty
    // followers a plain style keeps out of the cell list.
    for (pugi::xml_node c = pugi::xml_node(element).next_sibling("c"); c; c = c.next_sibling("c")) {
      int32_t first = 0, row = 0, last = 0, lastRow = 0;
      if (!XlsxParseCellRange(c.attribute("r").as_string(), &first, &row, &last, &lastRow) ||
          static_cast<uint32_t>(first) != column + 1 || XlsxCellNode_IsEmpty(c) == 0)
        break;
      XlsxCell probe;
      probe.style = c.attribute("s") ? c.attribute("s").as_int(0) : 0;
      if (!centredAcross(&probe)) break;
      column = static_cast<uint32_t>(first);
      cell->width += sheet->geometry.ColumnWidth(first);
    }
    return VK_SUCCESS;
  }
  for (size_t i = static_cast<size_t>(index) + 1; i < list.size(); ++i) {
    const XlsxCell* next = list[i];
    if (!next || next->row != cell->row || next->column != column + 1 || !next->noValue || next->merged ||
        !centredAcross(next))
      break;
    column = next->column;
    cell->width += sheet->geometry.ColumnWidth(static_cast<int32_t>(column));
  }
  return VK_SUCCESS;
}

int XlsxSheet_LayoutForPaint(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  namespace d = xlsx_paint_layout_detail;
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  if (!sheet->cells || sheet->cells->laidOut) return VK_SUCCESS;
  try {
    XlsxSheetCells& cells = *sheet->cells;
    XlsxSheetGeometry& g = sheet->geometry;
    pugi::xml_node worksheet;
    if (sheet->xml) worksheet = sheet->xml->child("worksheet");
    // Rows that keep their height, and row styles.
    std::vector<uint8_t> fixedRow(static_cast<size_t>(g.rowCount) + 1, 0);
    // Rows whose height the file stores (ht) keep it against their fonts.
    std::vector<uint8_t> storedRow(static_cast<size_t>(g.rowCount) + 1, 0);
    for (pugi::xml_node row = worksheet.child("sheetData").child("row"); row; row = row.next_sibling("row")) {
      const long long r = row.attribute("r").as_llong(0);
      if (r < 1 || r > kXlsxMaxRows) continue;
      if (row.attribute("customHeight").as_bool() && r <= g.rowCount) fixedRow[static_cast<size_t>(r)] = 1;
      if ((row.attribute("ht") || row.attribute("customHeight").as_bool()) && r <= g.rowCount)
        storedRow[static_cast<size_t>(r)] = 1;
      if (row.attribute("customFormat").as_bool() && row.attribute("s"))
        cells.rowStyles[static_cast<uint32_t>(r)] = row.attribute("s").as_int(0);
    }
    for (const XlsxCell* cell : cells.list) {
      if (!cell) continue;
      if (cell->row <= static_cast<uint32_t>(g.rowCount) && d::PaintsFillOrBorder(workbook, cell)) fixedRow[cell->row] = 1;
    }
    const double scale = d::SheetScale(sheet);
    // Automatic heights: rows with wrapped text grow to its lines; rows
    // without a stored height fit their tallest font, a line of it at the
    // wrapped rows' spacing (a sheet without XML rows stores them all). Both
    // only raise heights, so one walk in row order does both.
    d::MergedRangeSweep growthRanges(sheet);
    std::map<int32_t, double> styleLines;  // line height of each style's font
    std::map<int32_t, double> plainLines;  // of each style's plain one-line strings
    int32_t n = 0;
    for (XlsxCell* cell : cells.list) {
      if (++n % 1000 == 0) {
        const int status = XlsxCallStatusCallback(workbook->statusCallback);
        if (status != VK_SUCCESS) return status;
      }
      if (!cell || cell->noValue || cell->row < 1 || cell->row > static_cast<uint32_t>(g.rowCount)) continue;
      const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style);
      const bool wrapped = format && format->alignment.wrapText;
      if (wrapped ? fixedRow[cell->row] : (!worksheet || storedRow[cell->row])) continue;
      if (g.IsRowHidden(static_cast<int32_t>(cell->row))) continue;
      if (growthRanges.Find(cell->column, cell->row) >= 0) continue;
      double needed = 0;
      if (wrapped) {
        cell->width = g.ColumnWidth(static_cast<int32_t>(cell->column));
        XlsxTextLines* lines = nullptr;
        const int status = XlsxView_CellLines(workbook, sheet, workbook->drawEngine, cell, 1, &lines);
        if (status != VK_SUCCESS) return status;
        needed = 1.25 * XlsxTextLines_LineHeightSum(lines);
        XlsxTextLines_Free(lines);
      } else {
        double line = 0;
        const bool rich = (cell->kind == kXlsxCellSharedString || cell->kind == kXlsxCellInlineString) && !cell->text;
        const bool plain = rich && d::PlainOneLine(workbook, cell);
        const auto measured = plain ? plainLines.find(cell->style) : plainLines.end();
        if (measured != plainLines.end()) {
          line = measured->second;
        } else if (rich) {
          XlsxTextLines* lines = nullptr;
          const int status = XlsxView_CellLines(workbook, sheet, workbook->drawEngine, cell, 0, &lines);
          if (status != VK_SUCCESS) return status;
          line = XlsxTextLines_LineHeightSum(lines);
          XlsxTextLines_Free(lines);
          if (plain && line > 0) plainLines.emplace(cell->style, line);
        } else {
          auto known = styleLines.find(cell->style);
          if (known == styleLines.end()) {
            DrawFontDesc font;
            XlsxView_CellFont(workbook, cell->style, scale, &font, nullptr);
            known = styleLines.emplace(cell->style, std::abs(double(font.logHeight))).first;
          }
          line = known->second;
        }
        needed = 1.25 * line;
      }
      if (g.RowHeight(static_cast<int32_t>(cell->row)) < needed)
        g.SetRowHeight(static_cast<int32_t>(cell->row), static_cast<float>(needed));
    }
    // Rectangles and merged sizes from the final geometry. The range records
    // take their last-row and last-column formats; whether a range is still
    // all empty is kept here, so the reader's records stay as they were.
    d::TextWidthBound textWidthBound(workbook, scale);
    std::vector<int32_t> openBefore;
    for (int32_t i = 0; i < sheet->mergedRangeCount; ++i) openBefore.push_back(sheet->mergedRanges[i].open);
    d::MergedRangeSweep ranges(sheet);
    // Cells whose text may span the empty cells after it (centred across
    // the selection): few, so they are spanned after the walk.
    std::vector<int32_t> spanning;
    int32_t position = -1;
    for (XlsxCell* cell : cells.list) {
      ++position;
      if (!cell) continue;
      const int32_t row = static_cast<int32_t>(cell->row), column = static_cast<int32_t>(cell->column);
      cell->y = g.RowY(row);
      cell->width = g.ColumnWidth(column);
      cell->height = g.RowHeight(row);
      // What the reader's merged-range step records, found by the sweep.
      const int32_t index = ranges.Find(cell->column, cell->row);
      cell->merged = index >= 0 ? 1 : 0;
      if (XlsxCell_SetMergedIndex(cell, index, &cells.arena) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
      if (index >= 0) {
        XlsxMergedRange& r = sheet->mergedRanges[index];
        if (cell->column == r.lastColumn) {
          r.rightStyle = cell->style;
          r.rightDifferential = cell->dxf;
        }
        if (cell->row == r.lastRow) {
          r.bottomStyle = cell->style;
          r.bottomDifferential = cell->dxf;
        }
        if (!cell->noValue) r.open = 0;
        if (cell->row == r.firstRow && cell->column == r.firstColumn) {
          cell->width = g.ColumnSpanWidth(static_cast<int32_t>(r.firstColumn), static_cast<int32_t>(r.lastColumn));
          cell->height = g.RowSpanHeight(static_cast<int32_t>(r.firstRow), static_cast<int32_t>(r.lastRow));
        }
      }
      if (!cell->noValue) {
        cell->textWidth = textWidthBound(cell);
        const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style);
        const int32_t h = format && format->applyAlignment ? format->alignment.horizontal : -1;
        cell->rightAligned = (h == 3 || ((h <= 0) && (cell->kind == kXlsxCellNumber || cell->kind == kXlsxCellDate)))
                                 ? 1 : 0;
        if (h == 6 && !cell->merged) spanning.push_back(position);
      }
    }
    for (const int32_t i : spanning) {
      const int status = XlsxSheet::TextOverflowSpan(sheet, workbook, i);
      if (status != VK_SUCCESS) return status;
    }
    cells.mergedAllEmpty.assign(openBefore.size(), 0);
    for (int32_t i = 0; i < sheet->mergedRangeCount; ++i) {
      cells.mergedAllEmpty[static_cast<size_t>(i)] = sheet->mergedRanges[i].open;
      sheet->mergedRanges[i].open = openBefore[static_cast<size_t>(i)];
    }
    d::ReadDataBars(sheet, workbook, worksheet);
    d::ReadIconRules(sheet, worksheet);
    d::AssignVisuals(sheet);
    cells.laidOut = 1;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

namespace xlsx_paint_layout_detail {

// The list positions [first, last) of the cells whose rows reach into the
// band of sheet pixels [top, bottom): rows come in order, and so do their
// tops.
void CellsOfBand(const XlsxCellList& list, double top, double bottom, size_t* first, size_t* last) {
  size_t low = 0, high = list.size();
  while (low < high) {  // the first cell whose row ends below top
    const size_t mid = low + (high - low) / 2;
    const XlsxCell* cell = list[mid];
    if (cell->y + std::max(cell->height, 0.0f) <= top) low = mid + 1;
    else high = mid;
  }
  *first = low;
  high = list.size();
  while (low < high) {  // the first cell whose row starts at or past bottom
    const size_t mid = low + (high - low) / 2;
    if (list[mid]->y < bottom) low = mid + 1;
    else high = mid;
  }
  *last = low;
}

// The texts of the cells of blocks first to last (of kTextBlock positions)
// not made yet.
int MakeBlockTexts(XlsxSheet* sheet, XlsxWorkbook* workbook, size_t first, size_t last) {
  XlsxSheetCells& cells = *sheet->cells;
  const size_t blocks = (cells.list.size() + XlsxSheetCells::kTextBlock - 1) / XlsxSheetCells::kTextBlock;
  if (cells.textBlocksMade.size() != blocks) cells.textBlocksMade.assign(blocks, 0);
  TextWidthBound textWidthBound(workbook, SheetScale(sheet));
  for (size_t block = first; block <= last && block < blocks; ++block) {
    if (cells.textBlocksMade[block]) continue;
    const size_t end = std::min(cells.list.size(), (block + 1) * XlsxSheetCells::kTextBlock);
    for (size_t i = block * XlsxSheetCells::kTextBlock; i < end; ++i) {
      XlsxCell* cell = cells.list[i];
      if (i % 1000 == 999) {
        const int status = XlsxCallStatusCallback(workbook->statusCallback);
        if (status != VK_SUCCESS) return status;
      }
      if (!cell || cell->text || (cell->kind != kXlsxCellNumber && cell->kind != kXlsxCellDate)) continue;
      const int status = XlsxSheet::FormatCellText(sheet, workbook, cell);
      if (status != VK_SUCCESS) return status;
      if (!cell->noValue) cell->textWidth = textWidthBound(cell);
    }
    cells.textBlocksMade[block] = 1;
  }
  if (std::find(cells.textBlocksMade.begin(), cells.textBlocksMade.end(), 0) == cells.textBlocksMade.end()) {
    cells.textsPending = 0;
    std::vector<double>().swap(cells.textColumnWidths);
    std::vector<uint8_t>().swap(cells.textBlocksMade);
  }
  return VK_SUCCESS;
}

// The blocks (first, last) holding the cells printed page `pageInSheet`
// shows; false when the sheet's pages do not make their own texts.
bool PageBlocks(const XlsxSheet* sheet, int32_t pageInSheet, size_t ranges[2][2]) {
  const XlsxSheetCells* cells = sheet->cells;
  if (!cells || !cells->textsByPage || !sheet->pages || pageInSheet < 0 || pageInSheet >= sheet->pageCount)
    return false;
  const XlsxPageRect& page = sheet->pages[pageInSheet];
  const PrintTitleBands titles = PrintTitleBandsOf(sheet);
  // A pixel more each side than the painter's cut: a cell it leaves to the
  // neighbour page costs a text, a text missing would be lost.
  const double bands[2][2] = {{page.y - 1.0, page.y + page.height + 1.0},
                              {titles.y - 1.0, titles.y + titles.height + 1.0}};
  for (int b = 0; b < 2; ++b) {
    size_t first = 0, last = 0;
    if (b == 0 || titles.height > 0) CellsOfBand(cells->list, bands[b][0], bands[b][1], &first, &last);
    // No cell: an empty range of blocks.
    ranges[b][0] = last > first ? first / XlsxSheetCells::kTextBlock : 1;
    ranges[b][1] = last > first ? (last - 1) / XlsxSheetCells::kTextBlock : 0;
  }
  return true;
}

}  // namespace xlsx_paint_layout_detail

int XlsxSheet_FinishCellTexts(XlsxSheet* sheet, XlsxWorkbook* workbook) {
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  if (!sheet->cells || !sheet->cells->textsPending) return VK_SUCCESS;
  try {
    return xlsx_paint_layout_detail::MakeBlockTexts(sheet, workbook, 0, SIZE_MAX);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int XlsxSheet_FinishPageTexts(XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t pageInSheet) {
  namespace d = xlsx_paint_layout_detail;
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  if (!sheet->cells || !sheet->cells->textsPending) return VK_SUCCESS;
  size_t ranges[2][2];
  if (!d::PageBlocks(sheet, pageInSheet, ranges)) return XlsxSheet_FinishCellTexts(sheet, workbook);
  try {
    int status = VK_SUCCESS;
    for (int b = 0; b < 2 && status == VK_SUCCESS; ++b)
      if (ranges[b][0] <= ranges[b][1]) status = d::MakeBlockTexts(sheet, workbook, ranges[b][0], ranges[b][1]);
    return status;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int XlsxSheet_PageTextsPending(const XlsxSheet* sheet, int32_t pageInSheet) {
  namespace d = xlsx_paint_layout_detail;
  if (!sheet || !sheet->cells || !sheet->cells->textsPending) return 0;
  size_t ranges[2][2];
  if (!d::PageBlocks(sheet, pageInSheet, ranges)) return 1;
  const std::vector<uint8_t>& made = sheet->cells->textBlocksMade;
  for (int b = 0; b < 2; ++b)
    for (size_t block = ranges[b][0]; block <= ranges[b][1]; ++block)
      if (block >= made.size() || !made[block]) return 1;
  return 0;
}
