// A sheet model read from the input (cells, XFs, fonts, merged ranges,
// shared strings with runs, tables, pivot tables), then one page painted.
// Layout, little-endian, every count capped:
//   header: rows, columns, fonts, xfs, cells, merged, strings, tables,
//           pivots (u8 each), stripe size, stripe step (u8), flags (u8:
//           1 batched borders, 2 gridlines, 4 build year 1997)
//   font:   height (i16, tenths of a pixel), char set, bold (u8)
//   xf:     font (i16), horizontal, vertical, wrap, indent, fill kind,
//           five border styles, diagonals (u8 each)
//   cell:   row, column (u16), xf (i16), kind (u8), shared string (i16),
//           spans (i16: non-zero marks the cell as spanning its merged
//           range), text length (u16, up to 32767), pattern length
//           (u8) and pattern bytes repeated into the text (a whole text of
//           up to 255 bytes)
//   merged: first row, last row, first column, last column (u16), xf (i16)
//   string: run count (u8), has-runs (u8), runs {position, font} (u16
//           each), text length (u16), pattern length (u8), pattern
//   table:  first row, last row, first column, last column (u16), header,
//           stripes (u8)
//   pivot:  first row, last row, first column, last column, first data row (u16)
#include <cstdint>
#include <string>

#include "XlsViwerModel.h"
#include "WorkbookTableStyles.h"

namespace xls_paint_fuzz_detail {

class ModelReader {
public:
  ModelReader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t U8() { return at_ < n_ ? p_[at_++] : 0; }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | U8() << 8);
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  std::string Text() {
    const uint16_t length = U16() & 0x7FFF;
    const uint8_t patternLength = U8();
    std::string pattern;
    for (uint8_t i = 0; i < patternLength; ++i) {
      const uint8_t b = U8();
      pattern += static_cast<char>(b ? b : 'a');
    }
    if (pattern.empty()) pattern = "w";
    std::string out;
    out.reserve(length);
    while (out.size() < length) out += pattern;
    out.resize(length);
    return out;
  }

private:
  const uint8_t* p_;
  size_t n_, at_ = 0;
};

}  // namespace xls_paint_fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  xls_paint_fuzz_detail::ModelReader in(data, size);
  const int32_t rows = in.U8() % 64 + 1, columns = in.U8() % 32 + 1;
  const int32_t fonts = in.U8() % 16, xfs = in.U8() % 32, cells = in.U8() % 48, merged = in.U8() % 6;
  const int32_t strings = in.U8() % 32, tables = in.U8() % 3, pivots = in.U8() % 3;
  const uint8_t stripeSize = in.U8(), stripeStep = in.U8(), flags = in.U8();
  XlsViwerModel m(rows, columns, 48, 18);
  m.fonts.resize(static_cast<size_t>(fonts) + 1);
  for (int32_t i = 1; i <= fonts; ++i) {
    XlsFont& f = m.fonts[i];
    f.height = in.I16() / 10.0;
    f.cellHeight = -static_cast<int32_t>(f.height + 0.5);
    f.charSet = in.U8();
    f.weight = in.U8() & 1 ? 700 : 400;
  }
  for (int32_t i = 0; i < xfs; ++i) {
    XlsXf& xf = m.Xf(i);
    xf.font = in.I16();
    xf.horizontal = in.U8() % 9;
    xf.vertical = in.U8() % 6;
    xf.wrap = in.U8() & 1;
    xf.indent = in.U8() % 16;
    xf.fillKind = in.U8() % 4;
    xf.patternColour = 0xFF00C0FFu;
    xf.patternBackground = 0xFFFFC000u;
    xf.hatch = xf.fillKind == 2 ? 3 : 0;
    for (XlsXfEdge& e : xf.edges) e = {in.U8() % 6, 2, 0xFF000000u};
    const uint8_t diagonals = in.U8();
    xf.diagonalDown = diagonals & 1;
    xf.diagonalUp = diagonals >> 1 & 1;
  }
  for (int32_t i = 0; i < cells; ++i) {
    const uint16_t row = in.U16(), column = in.U16();
    const int16_t xf = in.I16();
    const uint8_t kind = in.U8();
    const int16_t shared = in.I16();
    const int16_t width = in.I16();
    const std::string text = in.Text();
    XlsCell& c = m.Add(row, column, kind == 1 ? nullptr : text.c_str(), xf, kind == 6 ? 3.25 : NAN);
    if (kind == 7) {
      c.kind = kXlsCellShared;
      XlsCellSetSharedString(&c, shared);
      c.textAt = 0;
    }
    if (width != 0) c.placement |= kXlsCellSpans;  // the width of its (maybe missing) merged range
    if (in.U8() & 1) m.MergeLast(in.U8() % 8);
  }
  for (int32_t i = 0; i < merged; ++i) {
    XlsMergedRange r;
    r.firstRow = in.U16();
    r.lastRow = in.U16();
    r.firstColumn = in.U16();
    r.lastColumn = in.U16();
    r.lastColumnXf = in.I16();
    m.merged.push_back(r);
  }
  for (int32_t i = 0; i < strings; ++i) {
    const uint8_t runCount = in.U8() % 8;
    const bool hasRuns = in.U8() & 1;
    std::vector<uint16_t> runs;
    for (uint8_t r = 0; r < runCount; ++r) {
      runs.push_back(in.U16());
      runs.push_back(in.U16());
    }
    const std::string text = in.Text();
    m.AddShared(0, 0, text.c_str(), hasRuns ? runs : std::vector<uint16_t>());
    m.cells.pop_back();  // only the string entry
    m.entries.back().runCount = runCount;  // may claim runs without an array
  }
  int32_t names[2][24] = {};
  const char* styleNames[2] = {"TableStyleMedium9", "PivotStyleMedium27"};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; styleNames[k][j]; ++j) names[k][j] = static_cast<uint8_t>(styleNames[k][j]);
  for (int32_t i = 0; i < tables; ++i) {
    XlsTable t;
    for (uint16_t& a : t.area) a = in.U16();
    t.headerRows = in.U8() & 1;
    t.rowStripes = in.U8() & 1;
    t.styleName = names[0];
    m.tables.push_back(t);
  }
  for (int32_t i = 0; i < pivots; ++i) {
    XlsPivotView v;
    for (int a = 0; a < 4; ++a) v.area[a] = in.U16();
    v.area[5] = in.U16();
    v.styleName = names[1];
    m.pivots.push_back(v);
  }
  m.workbook.batchedBorders = flags & 1;
  m.workbook.gridLines = flags >> 1 & 1;
  m.workbook.bofYear = flags & 4 ? 1997 : 2003;
  m.Publish();
  // Custom sizes come from files: zero ones among them.
  if (XlsTableStyles* set = m.globals.tableStyles) {
    for (XlsTableStyle* style : {set->styles ? set->styles->Find(names[0]) : nullptr})
      for (int32_t e = 0; style && e < style->count; ++e) {
        if (style->elements[e].type == 5) style->elements[e].band = stripeSize % 4;
        if (style->elements[e].type == 7) style->elements[e].band = stripeStep % 4;
      }
  }
  if (m.MakeEngine()) {
    if (XlsView_DrawTableStyles(&m.workbook, m.engine) == 1) XlsView_PaintCells(&m.workbook, m.engine);
    if (m.engine->made != m.engine->disposed) __builtin_trap();
  }
  return 0;
}
