// One worksheet substream: two passes over its records (counts, then the
// rows, columns, merged ranges and cells), then extents, geometry, cell
// rectangles and display texts, and the page rectangles.
#include "Wrksheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DrawText.h"
#include "SheetHeaderFooter.h"
#include "SheetPaper.h"
#include "Workbook.h"
#include "Common/XlsViwer.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace wrksheet_detail {

// The format nests one chart substream in a sheet; deeper nesting is hostile.
constexpr int32_t kMaxSubstreamDepth = 4;
// CutPages compares the product of page columns and page rows with this before it allocates the
// marks and the rectangles: 1000 by 1000 pages still pass, 1001 by 1000 are refused.
constexpr int64_t kMaxSheetPages = 1000000;

// Puts the value together byte by byte, low byte first, so p needs no alignment: the bytes 34 12
// give 0x1234. The caller must have checked that two bytes are there.
uint16_t SheetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The bytes are widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t SheetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A record in the stream bytes: header at at, data after it.
struct SheetRecord {
  BiffHeader h;
  // Borrowed: points into the stream bytes, so a record must not outlive them.
  const uint8_t* data = nullptr;
  int64_t next = 0;
};

// Bounds both the header and the body. A header at 100 with length 8 has its data at 104 and its
// next at 112, so a stream of 112 bytes passes and one of 111 fails. On that second failure r is
// already filled in, so callers go by the status and not by the fields.
int RecordAt(const uint8_t* bytes, int64_t length, int64_t at, SheetRecord* r) {
  // Written as a subtraction from length, so a huge at cannot overflow. A stream shorter than 4
  // bytes makes the bound negative, and even at 0 is refused.
  if (at < 0 || at > length - 4) return VK_ERR_FILE_READ;
  r->h.type = SheetU16(bytes + at);
  r->h.length = SheetU16(bytes + at + 2);
  r->data = bytes + at + 4;
  r->next = at + 4 + r->h.length;
  return r->next > length ? VK_ERR_FILE_READ : VK_SUCCESS;
}

// A record's body with the bodies of the CONTINUE records after it.
std::vector<uint8_t> JoinContinues(const uint8_t* bytes, int64_t length, const SheetRecord& r) {
  std::vector<uint8_t> out(r.data, r.data + r.h.length);
  SheetRecord part;
  // Stops at the first record of another type or at one that cannot be read; neither is an error
  // here. The caller's own position does not move, so its loop still meets these CONTINUE records
  // and has to pass over them.
  for (int64_t at = r.next; RecordAt(bytes, length, at, &part) == VK_SUCCESS && part.h.type == 0x003C; at = part.next)
    out.insert(out.end(), part.data, part.data + part.h.length);
  return out;
}

// The CONTINUE records right after r (at most a bound: a string needs few)
// as parts; *end is the first record after all of them.
constexpr size_t kMaxStringParts = 1024;
// Unlike JoinContinues this copies no bytes: the parts point into the stream. Both passes hand in
// their loop position as end, so they resume after the text's continuations and do not take them
// for something else.
std::vector<XlsBytePart> ContinueParts(const uint8_t* bytes, int64_t length, const SheetRecord& r, int64_t* end) {
  std::vector<XlsBytePart> parts;
  SheetRecord part;
  *end = r.next;
  while (RecordAt(bytes, length, *end, &part) == VK_SUCCESS && part.h.type == 0x003C) {
    // Past the bound the parts are dropped but the walk goes on, so *end still lands after the
    // last CONTINUE record.
    if (parts.size() < kMaxStringParts) parts.push_back(XlsBytePart{part.data, part.h.length});
    *end = part.next;
  }
  return parts;
}

// From the record after an embedded BOF to after its EOF (nested ones too).
int SkipSubstream(const uint8_t* bytes, int64_t length, int64_t* at) {
  // The caller has already read the opening BOF, so one level is open. With one nested substream
  // the depth goes 1, 2, 1, 0, and *at stops right after the EOF that closes the first level.
  int32_t depth = 1;
  SheetRecord r;
  while (depth > 0) {
    const int status = RecordAt(bytes, length, *at, &r);
    if (status != VK_SUCCESS) return status;
    *at = r.next;
    // The depth grows just for a BOF, since the second operand runs after the type matched. Depth
    // 4 is accepted and a further BOF inside it fails, which bounds the nesting but not the number
    // of substreams side by side.
    if (r.h.type == 0x0809 && ++depth > kMaxSubstreamDepth) return VK_ERR_FORMAT;
    if (r.h.type == 0x000A) --depth;
  }
  return VK_SUCCESS;
}

template <typename T>
T* NewZeroed(int64_t count) {
  // Null stands for an empty request as well as for a failed one. Callers that may ask for zero
  // entries must test the count too, as ReadSheetRecords does with rowTotal && !sheet->rows.
  if (count <= 0) return nullptr;
  return static_cast<T*>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(T), __LINE__, __FILE__));
}

void FreeBlock(void* p) {
  if (p) V_LocalFree(p, __LINE__, __FILE__);
}

// An index out of range, such as the -1 of a row without a format, falls back to entry 0. Null
// therefore means that the workbook has no formats at all, and callers check for just that.
const XlsXf* SheetXf(const XlsWorkbook* wb, int32_t index) {
  const XlsGlobals* g = wb->globals;
  if (!g || !g->xfs || g->xfCount <= 0) return nullptr;
  return &g->xfs[index >= 0 && index < g->xfCount ? index : 0];
}

DrawFontDesc FontOf(const XlsWorkbook* wb, const XlsXf* xf) {
  DrawFontDesc d{};
  XlsXfFont(wb, xf, &d);
  return d;
}

// Reports no failure: without an engine, or when measuring fails, the size is an estimate from the
// byte count and the font.
double MeasureWidth(const XlsWorkbook* wb, const char* text, const DrawFontDesc& font) {
  DrawTextSize size{0, 0};
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  if (wb->engine && DrawObjs_MeasureText(wb->engine, text, n, &font, &size) == VK_SUCCESS) return size.width;
  DrawObjs_EstimateTextSize(n, &font, &size);
  return size.width;
}

// The built-in Print_Area of sheet index: its range.
const XlsNameArea3d* PrintAreaRange(const XlsWorkbook* wb, int32_t sheet) {
  const XlsGlobals* g = wb->globals;
  if (!g || !g->names) return nullptr;
  for (int32_t i = 0; i < g->nameCount; ++i) {
    const XlsName& n = g->names[i];
    // A built-in name carries a one-character text holding its code, here 6, so the second
    // character must be the terminator. The name's sheet number counts from 1: sheet index 0 looks
    // for 1.
    if (!(n.flags & 0x20) || n.sheet != sheet + 1 || !n.text || n.text[0] != 6 || n.text[1] != 0) continue;
    // Accepts a formula of one single area. A union of several areas is passed over, and the sheet
    // is then treated as having no print area unless a later name fits.
    if (n.tokenCount != 1 || !n.tokens || !n.tokens[0].area) continue;
    return n.tokens[0].area;
  }
  return nullptr;
}

// The built-in Print_Titles of sheet index: a band of whole rows and one of
// whole columns, each an area of the name's formula (a union of two).
void PrintTitles(const XlsWorkbook* wb, int32_t sheet, int32_t rows[2], int32_t columns[2]) {
  // -1 means no title. PlaceTitleBands tests the first entry of each pair, so both pairs must be
  // reset before any early return.
  rows[0] = rows[1] = columns[0] = columns[1] = -1;
  const XlsGlobals* g = wb->globals;
  if (!g || !g->names) return;
  for (int32_t i = 0; i < g->nameCount; ++i) {
    const XlsName& n = g->names[i];
    if (!(n.flags & 0x20) || n.sheet != sheet + 1 || !n.text || n.text[0] != 7 || n.text[1] != 0) continue;
    // Tokens that hold no area, such as the operator joining the two bands, are stepped over by
    // the null test below.
    for (int32_t t = 0; n.tokens && t < n.tokenCount; ++t) {
      const XlsNameArea3d* a = n.tokens[t].area;
      if (!a || a->firstRow > a->lastRow || a->firstColumn > a->lastColumn) continue;
      // Columns 0 to 255 or beyond make an area a band of whole rows: rows 1 and 2 of the sheet
      // arrive as firstRow 0, lastRow 1 and give rows = {0, 1}. The first band of each sort wins,
      // and an area covering the entire sheet is taken as rows while that slot is free.
      if (a->firstColumn == 0 && a->lastColumn >= 0xFF && rows[0] < 0) {
        rows[0] = a->firstRow;
        rows[1] = a->lastRow;
      } else if (a->firstRow == 0 && a->lastRow >= 0xFFFF && columns[0] < 0) {
        columns[0] = a->firstColumn;
        columns[1] = a->lastColumn;
      }
    }
    // The first matching name settles it, even when none of its areas was a usable band.
    return;
  }
}

// The bands the print titles take, from the sheet's geometry: none when the
// titles lie past it or would leave a page no room.
void PlaceTitleBands(XlsSheet* sheet, double pageWidth, double pageHeight) {
  sheet->titleBand = {};
  const XlsSheetGeometry* g = sheet->geometry;
  if (!g) return;
  const int32_t* r = sheet->titleRows;
  const int32_t* c = sheet->titleColumns;
  if (r[0] >= 0 && g->rows && r[1] < g->rowCount) {
    // The height runs from the top of the first title row to the bottom of the last: rows 0 and 1
    // of 20 pixels give y 0 and h 40. Hidden title rows give h 0, and the band stays empty.
    const double y = g->rows[r[0]].y, h = g->rows[r[1]].y + g->rows[r[1]].height - y;
    if (h > 0 && h < pageHeight) sheet->titleBand.height = h, sheet->titleBand.yShift = y;
  }
  if (c[0] >= 0 && g->columns && c[1] < g->columnCount) {
    // Both edges are rounded, not the width, in line with the rounded page starts that CutAxis
    // gives columns. Edges at 64.4 and 192.6 become 64 and 193, a band of 129.
    const double x = std::round(g->columns[c[0]].x);
    const double w = std::round(g->columns[c[1]].x + g->columns[c[1]].width) - x;
    if (w > 0 && w < pageWidth) sheet->titleBand.width = w, sheet->titleBand.xShift = x;
  }
}

// Its last row and column.
bool PrintArea(const XlsWorkbook* wb, int32_t sheet, uint16_t* lastRow, uint16_t* lastColumn) {
  const XlsNameArea3d* area = PrintAreaRange(wb, sheet);
  // The outputs stay untouched here, so the caller has to go by the return value before it uses
  // them.
  if (!area) return false;
  *lastRow = area->lastRow;
  *lastColumn = area->lastColumn;
  return true;
}

// The breaks of a HORIZONTALPAGEBREAKS or VERTICALPAGEBREAKS record: a count,
// then 6 bytes a break (BIFF8) whose first field is the row or column.
int ReadPageBreaks(const uint8_t* d, uint16_t n, uint16_t** out, int32_t* count) {
  // A list already read is kept and a second record of the same kind ignored; replacing *out would
  // lose the first block. Too short a record counts as having no breaks.
  if (n < 2 || *out) return VK_SUCCESS;
  const int32_t listed = SheetU16(d);
  const int32_t fit = (n - 2) / 6;
  // Takes the smaller of the announced count and what the body holds: 20 bytes have room for (20 -
  // 2) / 6 = 3 breaks, even if the record announces 5.
  const int32_t k = listed < fit ? listed : fit;
  if (k <= 0) return VK_SUCCESS;
  *out = NewZeroed<uint16_t>(k);
  if (!*out) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < k; ++i) (*out)[i] = SheetU16(d + 2 + 6 * i);
  // CutAxis looks breaks up with a binary search, which needs them in ascending order whatever the
  // order in the record.
  std::sort(*out, *out + k);
  *count = k;
  return VK_SUCCESS;
}

// Cuts an extent back to the print area only when it reaches more than 2000 entries past it. With
// an area ending at 100, a value of 2100 is kept and 2101 becomes 100.
uint16_t Clip(uint16_t value, bool area, uint16_t areaLast) {
  return area && value > areaLast && value - areaLast > 2000 ? areaLast : value;
}

// Cuts one axis into page spans: sizes of entries 0..last (beyond known
// entries: fallback), page length P. rounded: the row rule.
int CutAxis(const double* sizes, int32_t known, int32_t last, double fallback, double P, bool rows,
            XlsPageRect** out, int32_t* count, double* total, int32_t first = 0, const uint16_t* breaks = nullptr,
            int32_t breakCount = 0, bool bounded = false, int32_t titleLast = -1, double titleSize = 0) {
  // Tolerance for sums of fractional sizes: a page filled to within this distance counts as full,
  // so rounding noise opens no sliver of a page.
  constexpr double e = 1e-5;
  // A page that starts past the print titles shows them: its own entries
  // get the room they leave.
  const double P0 = P;
  // The room depends on the entry a page starts with. With pages of 1000, titles of 40 and
  // titleLast 1, a page starting at entry 0 or 1 holds 1000 and one starting at entry 2 holds 960.
  // The floor of 1 keeps the room positive.
  auto roomFrom = [&](int32_t start) { return titleSize > 0 && start > titleLast ? std::max(1.0, P0 - titleSize) : P0; };
  P = roomFrom(first);
  int32_t capacity = 5 + 5;
  int32_t n = 0;
  double* starts = NewZeroed<double>(capacity);
  double* lengths = NewZeroed<double>(capacity);
  if (!starts || !lengths) {
    FreeBlock(starts);
    FreeBlock(lengths);
    return VK_ERR_NO_MEMORY;
  }
  auto push = [&](double length, double start) -> bool {
    if (n == capacity) {
      // Doubling: a sheet of thousands of page columns is not copied once per five.
      const int32_t grown = capacity * 2;
      double* s2 = static_cast<double*>(XlsRealloc(starts, static_cast<size_t>(grown), sizeof(double)));
      if (!s2) return starts = nullptr, false;
      starts = s2;
      double* l2 = static_cast<double*>(XlsRealloc(lengths, static_cast<size_t>(grown), sizeof(double)));
      if (!l2) return lengths = nullptr, false;
      lengths = l2;
      // Raised after both arrays have grown, so the one test of n against capacity holds for the
      // two of them.
      capacity = grown;
    }
    starts[n] = start;
    lengths[n] = length;
    ++n;
    return true;
  };
  // acc is the filled length of the open page, x its start, and sum the length of all that lies
  // before it. Whenever a page is closed, sum takes its length first and x is then derived from
  // sum.
  double acc = 0, x = 0, sum = 0;
  // A print area starts at its first entry.
  for (int32_t i = 0; i < first; ++i) sum += i < known ? sizes[i] : fallback;
  // The entries before a print area count as distance, so the first page starts at the area's own
  // position on the sheet and not at 0.
  if (first > 0) x = rows ? sum : std::round(sum);
  bool ok = true;
  for (int32_t i = first; i <= last && ok; ++i) {
    // Rows keep their exact heights: rounding each one would let the page
    // edges drift off the row boundaries (a third of a pixel per row).
    const double w = i < known ? sizes[i] : fallback;
    // A break at the very first entry, or one that follows only entries of size 0, is ignored,
    // since it would close an empty page.
    if (i > first && acc > 0 && breaks && std::binary_search(breaks, breaks + breakCount, static_cast<uint16_t>(i))) {
      // A manual break: this entry starts a page.
      ok = push(acc, x);
      sum += acc;
      x = rows ? sum : std::round(sum);
      acc = 0;
      P = roomFrom(i);
      if (!ok) break;
    }
    // An entry as large as an empty page, or larger, gets a page of its own in its full size: with
    // P 1000, a row of 1500 makes a page of 1500 and is not split. The next page starts with the
    // entry after it.
    if (std::fabs(acc) < e && (std::fabs(w - P) < e || w > P)) {
      ok = push(w, x);
      sum += w;
      x = sum;
      P = roomFrom(i + 1);
    } else if (std::fabs(acc - P) < e || acc + w > P) {
      // Closes the page with what it holds, not with P, so pages end on entry boundaries. Three
      // entries of 400 with P 1000: the third would make 1200, so a page of 800 starting at 0 is
      // closed, and the third opens the next one at 800.
      ok = push(acc, x);
      sum += acc;
      x = rows ? sum : std::round(sum);
      acc = w;
      P = roomFrom(i);
    } else {
      acc += w;
    }
  }
  // What is left forms the last page. A remainder of 400 with P 1000 becomes a full page of 1000,
  // or one of 400 when a print area bounds the axis.
  if (ok && acc > 0) {
    // A print area ends where it ends.
    ok = push(bounded ? acc : P, x);
    if (!rows || bounded) sum += bounded ? acc : P;
  }
  // An axis whose entries are all of size 0 closes no page: one page of P.
  if (ok && n == 0) {
    // Back to the whole page length, because P may have been reduced by the titles while the
    // entries were walked.
    P = P0;
    ok = push(P, 0);
    sum = P;
  }
  if (!ok) {
    FreeBlock(starts);
    FreeBlock(lengths);
    return VK_ERR_NO_MEMORY;
  }
  // n is at least 1 by now, so null can only mean a failed allocation.
  XlsPageRect* spans = NewZeroed<XlsPageRect>(n);
  if (!spans) {
    FreeBlock(starts);
    FreeBlock(lengths);
    return VK_ERR_NO_MEMORY;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Spans use the two horizontal fields for either axis: in a row span width is the page's
    // height and xShift its top. CutPages and SpanAt read them that way.
    spans[i].width = lengths[i];
    spans[i].xShift = starts[i];
  }
  FreeBlock(starts);
  FreeBlock(lengths);
  *out = spans;
  *count = n;
  *total = sum;
  return VK_SUCCESS;
}

// The merged ranges over each row, in record order, so that a cell looks at
// the ranges of its own row only. Not built when the ranges would list more
// than kMaxEntries rows in all.
struct MergeRowIndex {
  // Bounds memory for tall ranges. A range over all 65536 rows takes as many entries, so 61 of
  // them still fit and 62 do not.
  static constexpr int64_t kMaxEntries = 4000000;
  // Offsets into entries for the rows up to the last one a range covers
  // (not all 65536: a sheet's ranges mostly end near its top).
  std::vector<int32_t> starts;
  // Indices into the merged ranges, grouped by row; row r owns the entries from starts[r] up to
  // starts[r + 1].
  std::vector<int32_t> entries;
  // False also when the ranges were too many to list. LoadSheet then falls back to trying them all
  // for a cell, within a budget.
  bool Built() const { return !starts.empty(); }
  // The ranges over a row (none past the last covered row).
  int32_t Count(uint32_t row) const {
    // The test against row + 1 keeps both lookups inside starts, whose last element is the end of
    // the last covered row and not a row itself.
    return row + 1 < starts.size() ? starts[row + 1] - starts[row] : 0;
  }
  const int32_t* First(uint32_t row) const {
    return row + 1 < starts.size() ? entries.data() + starts[row] : nullptr;
  }
  void Build(const XlsMergedRange* ranges, int32_t count) {
    if (count <= 0) return;
    int64_t total = 0;
    uint32_t lastRow = 0;
    for (int32_t i = 0; i < count; ++i)
      if (ranges[i].lastRow >= ranges[i].firstRow) {
        total += ranges[i].lastRow - ranges[i].firstRow + 1;
        lastRow = std::max<uint32_t>(lastRow, ranges[i].lastRow);
      }
    // Returning with starts still empty is what marks the index as not built.
    if (total > kMaxEntries) return;
    // One slot for a row up to lastRow and one for the end. The loop below counts row r in slot r
    // + 1, so that the running sum turns the counts into starting offsets in place.
    std::vector<int32_t> counts(size_t(lastRow) + 2, 0);
    for (int32_t i = 0; i < count; ++i)
      for (uint32_t r = ranges[i].firstRow; r <= ranges[i].lastRow; ++r) ++counts[r + 1];
    // Range 0 over rows 0 to 1 and range 1 over row 1 give counts 0, 1, 2 and then offsets 0, 1,
    // 3. The entries become 0, 0, 1: row 0 has one range, row 1 has two.
    for (size_t r = 1; r < counts.size(); ++r) counts[r] += counts[r - 1];
    entries.resize(static_cast<size_t>(total));
    // A moving write position for each row, kept apart so that the offsets survive. Ranges are
    // placed in record order, which the rows' lists inherit; LoadSheet takes the first match and
    // depends on that order.
    std::vector<int32_t> fill(counts.begin(), counts.end() - 1);
    for (int32_t i = 0; i < count; ++i)
      for (uint32_t r = ranges[i].firstRow; r <= ranges[i].lastRow; ++r) entries[static_cast<size_t>(fill[r]++)] = i;
    // Done last: if an allocation above throws, the index still reads as not built.
    starts.swap(counts);
  }
};

// A header or footer text of n bytes at d: BIFF8's unicode string (count,
// flags, 8- or 16-bit characters), BIFF5's byte-counted one; UTF-8, cut at
// the record's end.
std::string HeaderText(const uint8_t* d, uint32_t n, bool biff5) {
  // The shortest usable body is the count alone in BIFF5 and the count plus the flags byte in
  // BIFF8. Anything shorter gives an empty text, and nothing below reads before the start of the
  // characters.
  if (!d || n < (biff5 ? 1u : 3u)) return std::string();
  const uint32_t count = biff5 ? d[0] : SheetU16(d);
  const bool wide = !biff5 && (d[2] & 1);
  const uint32_t start = biff5 ? 1 : 3;
  // Whole characters that the body has room for. A BIFF8 text of 9 bytes announcing 5 wide
  // characters has room for (9 - 3) / 2 = 3, so three are taken.
  const uint32_t fits = (n - start) / (wide ? 2 : 1);
  std::vector<int32_t> chars(std::min(count, fits));
  for (size_t i = 0; i < chars.size(); ++i) chars[i] = wide ? SheetU16(d + start + 2 * i) : d[start + i];
  // A 16-bit unit needs at most three bytes in UTF-8. The extra byte keeps &out[0] valid for an
  // empty text, and the resize then cuts the buffer to the size the converter returns.
  std::string out(chars.size() * 3 + 1, '\0');
  out.resize(XlsWideToUtf8Into(&out[0], chars.data(), chars.size()));
  return out;
}

}  // namespace wrksheet_detail

namespace wsd = wrksheet_detail;

// ---- sheet model ----

const XlsRow* XlsSheet::FindRow(uint32_t row) const {
  // A binary search, so it relies on rows being in ascending order of row number. They are stored
  // in the order of their records.
  if (!rows || rowCount <= 0) return nullptr;
  int32_t lo = 0, hi = rowCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (rows[mid].row == row) return &rows[mid];
    if (rows[mid].row < row) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

bool XlsSheet::RowHidden(uint32_t row) const {
  const XlsRow* r = FindRow(row);
  return r && r->hidden;
}

const XlsColInfo* XlsSheet::FindColumnInfo(uint32_t column) const {
  // Either way the first info over the column wins. The map answers in one step, and without it
  // the infos are scanned in order; the two must agree, which is why IndexColumnInfos hands a
  // column out once.
  if (columnInfoOf) {
    if (column > 0xFFFF) return nullptr;
    const int32_t i = columnInfoOf[column];
    return i >= 0 ? &columns[i] : nullptr;
  }
  for (int32_t i = 0; columns && i < columnCount; ++i)
    if (column >= columns[i].firstColumn && column <= columns[i].lastColumn) return &columns[i];
  return nullptr;
}

bool XlsSheet::ColumnHidden(uint32_t column) const {
  const XlsColInfo* info = FindColumnInfo(column);
  return info && (info->options & 1);
}

// Must run after the column infos are read and before the geometry is built, since BuildGeometry
// asks FindColumnInfo for every column. It may be called again, as the old map is released first.
int XlsSheet::IndexColumnInfos() {
  wsd::FreeBlock(columnInfoOf);
  columnInfoOf = nullptr;
  // A few infos are looked through directly; the map pays off for many.
  if (!columns || columnCount <= 64) return VK_SUCCESS;
  int32_t* map = static_cast<int32_t*>(V_LocalAlloc(65536, sizeof(int32_t), __LINE__, __FILE__));
  std::vector<int32_t> next;
  try {
    // One entry more than there are columns. Entry 65536 links to itself for good, so a search
    // starting after column 65535 ends there, beyond any 16-bit last column.
    next.resize(65537);
  } catch (...) {
    wsd::FreeBlock(map);
    return VK_ERR_NO_MEMORY;
  }
  if (!map) return VK_ERR_NO_MEMORY;
  for (int32_t c = 0; c < 65536; ++c) map[c] = -1;
  // Each column is taken by the first info over it: the columns still free
  // are found through links to the next free one (each column taken once).
  for (int32_t c = 0; c <= 65536; ++c) next[static_cast<size_t>(c)] = c;
  // Follows the links from c to the first column nobody has taken. A free column links to itself.
  auto freeFrom = [&](int32_t c) {
    int32_t root = c;
    while (next[static_cast<size_t>(root)] != root) root = next[static_cast<size_t>(root)];
    // A second walk points the links just passed straight at the result. Later searches over the
    // same stretch are then short, even when many infos overlap.
    while (next[static_cast<size_t>(c)] != root) {
      const int32_t up = next[static_cast<size_t>(c)];
      next[static_cast<size_t>(c)] = root;
      c = up;
    }
    return root;
  };
  for (int32_t i = 0; i < columnCount; ++i) {
    const int32_t last = columns[i].lastColumn;
    // With info 0 over columns 2 to 4 and info 1 over 3 to 6, the first takes 2, 3 and 4. The
    // second starts at 3, is led on to 5, and takes 5 and 6.
    for (int32_t c = freeFrom(columns[i].firstColumn); c <= last; c = freeFrom(c + 1)) {
      map[c] = i;
      next[static_cast<size_t>(c)] = c + 1;
    }
  }
  // Published once complete. Until then columnInfoOf is null, and FindColumnInfo scans the infos.
  columnInfoOf = map;
  return VK_SUCCESS;
}

bool XlsSheetHasHeaderFooter(const XlsSheet* sheet) {
  // The six texts are header and footer, then those of the even pages, then those of the first
  // page, in the order ReadSheetRecords stores them.
  return sheet && SheetHeader_HasText(sheet->headerFooter, 6);
}

// Releases all that the sheet owns, including what a load that failed halfway left behind.
// Pointers are nulled and counts cleared, so a second call finds nothing to do. Blocks from the V_
// allocator go through FreeBlock, those from new through delete, and the two must not be mixed.
void XlsSheet::Free() {
  XlsFreeChart(chart);
  chart = nullptr;
  wsd::FreeBlock(rowBreaks);
  rowBreaks = nullptr;
  wsd::FreeBlock(columnBreaks);
  columnBreaks = nullptr;
  rowBreakCount = columnBreakCount = 0;
  if (cells) {
    wsd::FreeBlock(cells);
    cells = nullptr;
  }
  cellTexts.Free();
  cellCount = cellCapacity = 0;
  wsd::FreeBlock(rows);
  rows = nullptr;
  rowCount = 0;
  wsd::FreeBlock(columns);
  columns = nullptr;
  columnCount = 0;
  wsd::FreeBlock(columnInfoOf);
  columnInfoOf = nullptr;
  wsd::FreeBlock(merged);
  merged = nullptr;
  mergedCount = mergedCapacity = 0;
  wsd::FreeBlock(cellRanges);
  cellRanges = nullptr;
  cellRangeCount = 0;
  wsd::FreeBlock(backgroundPicture);
  backgroundPicture = nullptr;
  backgroundPictureSize = 0;
  wsd::FreeBlock(pages);
  pages = nullptr;
  pageCount = 0;
  // The elements own memory of their own, so they are released one by one before the array goes.
  // The same holds for the objects and tables below.
  for (int32_t i = 0; pivotViews && i < pivotCount; ++i) XlsFreePivotView(&pivotViews[i]);
  delete[] pivotViews;
  pivotViews = nullptr;
  pivotCount = 0;
  for (int32_t i = 0; objects && i < objectCount; ++i) objects[i].Free();
  delete[] objects;
  objects = nullptr;
  objectCount = 0;
  if (drawing) {
    drawing->Free();
    delete drawing;
    drawing = nullptr;
  }
  for (int32_t i = 0; tables && i < tableCount; ++i) XlsFreeTable(&tables[i]);
  delete[] tables;
  tables = nullptr;
  tableCount = 0;
  if (geometry) {
    geometry->Free();
    delete geometry;
    geometry = nullptr;
  }
}

// ---- geometry ----

double XlsSheetGeometry::RowSpanHeight(int32_t r1, int32_t r2) const {
  // An inverted span, or one reaching outside the geometry, has height 0.
  if (r2 < r1 || r1 < 0 || r2 >= rowCount) return 0;
  if (r1 == r2) return rows[r1].height;
  // Measured between edges, so hidden rows inside the span add nothing. With tops at 0, 20 and 40
  // and a total of 60, rows 1 to 2 give 60 - 20 = 40; the last row has no successor, hence the
  // total.
  return (r2 == rowCount - 1 ? totalHeight : rows[r2 + 1].y) - rows[r1].y;
}

double XlsSheetGeometry::ColumnSpanWidth(int32_t c1, int32_t c2) const {
  if (c2 < c1 || c1 < 0 || c2 >= columnCount) return 0;
  if (c1 == c2) return columns[c1].width;
  return (c2 == columnCount - 1 ? totalWidth : columns[c2 + 1].x) - columns[c1].x;
}

void XlsSheetGeometry::ApplyScale(double scale) {
  // The flag keeps a second call from scaling twice. A scale of 1 leaves early without setting it.
  if (scaled || std::fabs(scale - 1.0) < 1e-5) return;
  scaled = 1;
  for (int32_t i = 0; i < columnCount; ++i) {
    columns[i].x *= scale;
    columns[i].width *= scale;
  }
  for (int32_t i = 0; i < rowCount; ++i) {
    rows[i].y *= scale;
    rows[i].height *= scale;
  }
  totalWidth *= scale;
  totalHeight *= scale;
}

XlsCellBox XlsCellBoxOf(const XlsSheet* sheet, const XlsCell& cell) {
  XlsCellBox box;
  const XlsSheetGeometry* g = sheet ? sheet->geometry : nullptr;
  if (!g) return box;
  // Without this flag the cell lies outside the geometry, and its box keeps the defaults.
  if (cell.placement & kXlsCellPlaced) {
    if (g->columns && cell.column >= 0 && cell.column < g->columnCount) {
      box.x = g->columns[cell.column].x;
      box.width = g->columns[cell.column].width;
    }
    if (g->rows && cell.row < g->rowCount) {
      box.y = g->rows[cell.row].y;
      box.height = g->rows[cell.row].height;
    }
  }
  // Position stays that of the cell's own column and row; a merged range changes just the size.
  // The flag picks the cells that stand for their range, so other cells in the range keep their
  // own size.
  const int32_t m = cell.placement & kXlsCellSpans ? XlsCellMergedRange(sheet, cell) : -1;
  if (m >= 0 && sheet->merged && m < sheet->mergedCount) {
    const XlsMergedRange& range = sheet->merged[m];
    if (g->columns) box.width = g->ColumnSpanWidth(range.firstColumn, range.lastColumn);
    if (g->rows) box.height = g->RowSpanHeight(range.firstRow, range.lastRow);
  }
  return box;
}

// Finds the cell's index from its address, so the argument must be the element inside sheet->cells
// itself. A copy of a cell gives -1, as does a cell outside any range.
int32_t XlsCellMergedRange(const XlsSheet* sheet, const XlsCell& cell) {
  if (!cell.inRange || !sheet || !sheet->cells || !sheet->cellRanges || sheet->cellRangeCount <= 0) return -1;
  // Compared as integers, because ordering pointers that may belong to different arrays is not
  // defined by the language.
  const uintptr_t at = reinterpret_cast<uintptr_t>(&cell), first = reinterpret_cast<uintptr_t>(sheet->cells);
  if (at < first || sheet->cellCount <= 0 || at >= first + static_cast<uintptr_t>(sheet->cellCount) * sizeof(XlsCell))
    return -1;
  const int32_t index = static_cast<int32_t>((at - first) / sizeof(XlsCell));
  const XlsCellRange* begin = sheet->cellRanges;
  const XlsCellRange* end = begin + sheet->cellRangeCount;
  // The list is sorted by cell index, which LoadSheet ensures by adding entries while it walks the
  // cells in order.
  const XlsCellRange* found =
      std::lower_bound(begin, end, index, [](const XlsCellRange& r, int32_t i) { return r.cell < i; });
  return found != end && found->cell == index ? found->range : -1;
}

namespace wrksheet_detail {
// The high word of a NaN whose low word is a shared string's index.
constexpr uint32_t kSharedStringNaN = 0x7FFFFFFFu;
}  // namespace wrksheet_detail

int32_t XlsCellSharedString(const XlsCell& cell) {
  // Kind and bit pattern must both match. A cell of this kind whose value is an ordinary number
  // gives -1 and not a meaningless index.
  if (cell.kind != kXlsCellShared) return -1;
  uint64_t bits = 0;
  std::memcpy(&bits, &cell.value, sizeof bits);
  if (static_cast<uint32_t>(bits >> 32) != wrksheet_detail::kSharedStringNaN) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// Stores the index in the bits of the value: index 5 becomes 0x7FFFFFFF00000005. The kind is left
// alone, so the caller has to set it, or XlsCellSharedString will not see the index.
void XlsCellSetSharedString(XlsCell* cell, int32_t index) {
  if (!cell) return;
  const uint64_t bits = uint64_t{wrksheet_detail::kSharedStringNaN} << 32 | static_cast<uint32_t>(index);
  std::memcpy(&cell->value, &bits, sizeof bits);
}

// The width part of XlsCellBoxOf. LoadSheet works the same value out in its cell loop, before the
// list that XlsCellMergedRange searches exists, so a change here has to be made there too.
double XlsCellWidth(const XlsSheet* sheet, const XlsCell& cell) {
  const XlsSheetGeometry* g = sheet ? sheet->geometry : nullptr;
  if (!g || !g->columns) return 0;
  const int32_t m = cell.placement & kXlsCellSpans ? XlsCellMergedRange(sheet, cell) : -1;
  if (m >= 0 && sheet->merged && m < sheet->mergedCount) {
    const XlsMergedRange& range = sheet->merged[m];
    return g->ColumnSpanWidth(range.firstColumn, range.lastColumn);
  }
  if ((cell.placement & kXlsCellPlaced) && cell.column >= 0 && cell.column < g->columnCount)
    return g->columns[cell.column].width;
  return 0;
}

// Releases the arrays but not the object, which belongs to the sheet. BuildGeometry also calls it
// when just one of the two arrays could be allocated.
void XlsSheetGeometry::Free() {
  wsd::FreeBlock(columns);
  wsd::FreeBlock(rows);
  columns = nullptr;
  rows = nullptr;
  columnCount = rowCount = 0;
  valid = 0;
}

namespace wrksheet_detail {

// Needs the used range, the rows and the column infos in place. Both arrays start at row 0 and
// column 0, not at the used range, so row and column numbers index them directly.
int BuildGeometry(XlsWorkbook* wb, XlsSheet* sheet, XlsSheetGeometry* g) {
  const int32_t resolution = wb->resolution > 0 ? wb->resolution : 96;
  g->resolution = resolution;
  g->firstRow = sheet->usedRange[0];
  g->firstColumn = sheet->usedRange[2];
  // The font of format 0 sets the unit of column widths: the width of its digit 0.
  DrawFontDesc font = FontOf(wb, SheetXf(wb, 0));
  g->digitWidth = MeasureWidth(wb, "0", font);
  // The default of 8 characters with a digit of 7 pixels gives 8.5 * 7 = 59.5 pixels.
  g->defaultColumnPixels = (sheet->defaultColumnWidth + 0.5) * g->digitWidth;
  // Heights are in twentieths of a point, 1440 to the inch: the default of 300 makes 20 pixels at
  // 96 dots per inch.
  g->defaultRowPixels = sheet->defaultRowHeight * static_cast<double>(resolution) / 1440.0;
  // The used range holds the last row itself, hence one more for the count.
  g->rowCount = sheet->usedRange[1] + 1;
  g->columnCount = sheet->usedRange[3] + 1;
  g->rows = NewZeroed<XlsGeometryRow>(g->rowCount);
  g->columns = NewZeroed<XlsGeometryColumn>(g->columnCount);
  if (!g->rows || !g->columns) {
    g->Free();
    return VK_ERR_NO_MEMORY;
  }
  for (int32_t i = 0; i < g->rowCount; ++i) {
    g->rows[i].height = g->defaultRowPixels;
    g->rows[i].xfIndex = -1;
  }
  for (int32_t i = 0; sheet->rows && i < sheet->rowCount; ++i) {
    const XlsRow& r = sheet->rows[i];
    // Rows below the used range have no entry in the array and must be dropped here.
    if (r.row >= g->rowCount) continue;
    XlsGeometryRow& e = g->rows[r.row];
    e.customHeight = r.customHeight;
    e.formatted = r.formatted;
    e.xfIndex = r.xfIndex;
    e.hidden = r.hidden;
    // The top bit is not part of the height.
    const uint16_t h = r.height & 0x7FFF;
    // A hidden row has height 0, so the rows after it close up. Heights outside 2 to 8192 are not
    // believed and give way to the default.
    e.height = r.hidden ? 0 : (h < 2 || h > 8192) ? g->defaultRowPixels : h * static_cast<double>(resolution) / 1440.0;
  }
  double y = 0;
  for (int32_t i = 0; i < g->rowCount; ++i) {
    if (i == g->firstRow) g->leadingHeight = y;
    g->rows[i].y = y;
    y += g->rows[i].height;
  }
  g->totalHeight = y;
  for (int32_t c = 0; c < g->columnCount; ++c) {
    const XlsColInfo* info = sheet->FindColumnInfo(static_cast<uint32_t>(c));
    XlsGeometryColumn& e = g->columns[c];
    if (!info) {
      e.width = g->defaultColumnPixels;
      continue;
    }
    e.hidden = info->options & 1;
    // Column widths are in 1/256 of a character: 2560 with a digit of 7 pixels gives 10 * 7 = 70.
    e.width = e.hidden ? 0 : info->width / 256.0 * g->digitWidth;
    if (e.width < g->digitWidth && (info->options & 1)) e.width = 0;
  }
  double x = 0;
  for (int32_t c = 0; c < g->columnCount; ++c) {
    if (c == g->firstColumn) g->leadingWidth = x;
    g->columns[c].x = x;
    x += g->columns[c].width;
  }
  g->totalWidth = x;
  // Positions count from column A and row 1, so the leading part is inside the totals.
  g->leadingWidth = 0;
  g->leadingHeight = 0;
  g->valid = 1;
  return VK_SUCCESS;
}

// Cell records whose column lies past the 256 columns of the format (the
// last column of a MULRK or MULBLANK is its last field).
constexpr uint16_t kLastColumn = 255;
// Such a record is dropped whole by the second pass. One too short to hold its column field gives
// false and is left to the cell reader to judge.
bool CellPastLastColumn(uint16_t type, const uint8_t* d, uint16_t n) {
  switch (type) {
    case 0x0006: case 0x0201: case 0x0203: case 0x0204: case 0x0205: case 0x00FD: case 0x027E:
      return n >= 4 && SheetU16(d + 2) > kLastColumn;
    case 0x00BD: case 0x00BE:
      // The first column is the second field and the last column the final two bytes, so either
      // may be out of range.
      return n >= 6 && (SheetU16(d + 2) > kLastColumn || SheetU16(d + n - 2) > kLastColumn);
    default: return false;
  }
}

// The span of an axis holding position x, or -1 outside them all.
int32_t SpanAt(const XlsPageRect* spans, int32_t count, double x) {
  int32_t low = 0, high = count - 1, found = -1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    // Remembers the last span starting at or before x, which needs spans in ascending order. With
    // spans 0 to 800 and 800 to 1600, x = 800 belongs to the second, and x = 1600 to none because
    // of the test after the loop.
    if (spans[mid].xShift <= x) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  if (found >= 0 && x >= spans[found].xShift + spans[found].width) return -1;
  return found;
}

// Which pages of the grid of spans show something: a value, a border or a
// drawing. A spreadsheet prints no others.
void MarkContentPages(const XlsWorkbook* wb, const XlsSheet* sheet, const XlsPageRect* columnSpans, int32_t across,
                      const XlsPageRect* rowSpans, int32_t down, std::vector<uint8_t>* marked) {
  const XlsSheetGeometry* g = sheet->geometry;
  // Leaves all marks at 0, which CutPages takes as a reason to keep all pages.
  if (!g || !g->columns || !g->rows || across < 1 || down < 1) return;
  // Takes inclusive corners, clamps them to the geometry and marks the pages under them. The
  // second corner cannot end up before the first: inverted corners shrink to one row or column.
  auto mark = [&](int64_t c1, int64_t r1, int64_t c2, int64_t r2) {
    c1 = std::max<int64_t>(0, std::min<int64_t>(c1, g->columnCount - 1));
    c2 = std::max<int64_t>(c1, std::min<int64_t>(c2, g->columnCount - 1));
    r1 = std::max<int64_t>(0, std::min<int64_t>(r1, g->rowCount - 1));
    r2 = std::max<int64_t>(r1, std::min<int64_t>(r2, g->rowCount - 1));
    const double x1 = g->columns[c1].x, x2 = g->columns[c2].x + g->columns[c2].width;
    const double y1 = g->rows[r1].y, y2 = g->rows[r2].y + g->rows[r2].height;
    if (!(x2 > x1) || !(y2 > y1)) return;  // hidden
    // The far edge is pulled in a little, so content ending exactly where the next page starts
    // does not mark that page.
    int32_t a = SpanAt(columnSpans, across, x1), b = SpanAt(columnSpans, across, x2 - 1e-6);
    int32_t top = SpanAt(rowSpans, down, y1), bottom = SpanAt(rowSpans, down, y2 - 1e-6);
    // A start found on no page means the first page if it lies before the cut area and one past
    // the last otherwise. The ends are treated the other way round, so content wholly outside the
    // area gives an empty loop, while content reaching into it is marked.
    if (a < 0) a = x1 < columnSpans[0].xShift ? 0 : across;
    if (b < 0) b = x2 <= columnSpans[0].xShift ? -1 : across - 1;
    if (top < 0) top = y1 < rowSpans[0].xShift ? 0 : down;
    if (bottom < 0) bottom = y2 <= rowSpans[0].xShift ? -1 : down - 1;
    for (int32_t j = top; j <= bottom; ++j)
      for (int32_t i = a; i <= b; ++i) (*marked)[static_cast<size_t>(j) * across + i] = 1;
  };
  for (int32_t k = 0; sheet->cells && k < sheet->cellCount; ++k) {
    const XlsCell& cell = sheet->cells[k];
    bool shows = cell.kind != kXlsCellBlank && cell.kind != kXlsCellNone && !cell.blank;
    if (!shows) {
      const XlsXf* xf = SheetXf(wb, cell.xfIndex);
      for (int e = 0; xf && e < 5 && !shows; ++e) shows = xf->edges[e].kind != 5;
    }
    if (!shows) continue;
    int64_t c2 = cell.column, r2 = cell.row;
    // A cell in a merged range marks everything from itself to the range's last corner, so a range
    // running over a page edge keeps the pages on both sides.
    const int32_t range = XlsCellMergedRange(sheet, cell);
    if (range >= 0 && range < sheet->mergedCount && sheet->merged) {
      c2 = sheet->merged[range].lastColumn;
      r2 = sheet->merged[range].lastRow;
    }
    mark(cell.column, cell.row, c2, r2);
  }
  if (const XlsDrawing* d = sheet->drawing) {
    // current is the index of the last shape, so the count is one more, held to the size of the
    // array.
    const int32_t shapes = d->shapes ? std::min(d->current + 1, d->capacity) : 0;
    for (int32_t k = 0; k < shapes; ++k) {
      const XlsShape& shape = d->shapes[k];
      if (shape.hasClientAnchor)
        mark(shape.clientAnchor[1], shape.clientAnchor[3], shape.clientAnchor[5], shape.clientAnchor[7]);
    }
  }
  for (int32_t k = 0; sheet->objects && k < sheet->objectCount; ++k) {
    const XlsObject5& o = sheet->objects[k];
    mark(o.anchor[0], o.anchor[2], o.anchor[4], o.anchor[6]);
  }
}

// Looks the print area and titles up through wb->loadingSheet, which must be the index of this
// very sheet. Sets the page rectangles and, in most modes, replaces the sheet's width and height
// by those of the cut.
int CutPages(XlsWorkbook* wb, XlsSheet* sheet) {
  sheet->titleBand = {};
  const double resolution = wb->resolution > 0 ? wb->resolution : 96;
  double PW0 = wb->pageWidth * resolution, PH = wb->pageHeight * resolution;
  if (wb->sheetPaper) {
    // The printable area of the sheet's own paper.
    const SheetPaper paper = SheetPaper_Make(sheet->paperSize, sheet->landscape != 0, sheet->margins[0],
                                             sheet->margins[1], sheet->margins[2], sheet->margins[3]);
    // Adding 0.5 and taking the floor gives whole pixels: 7 inches between the margins at 96 dots
    // per inch make 672.
    PW0 = std::floor((paper.width - paper.left - paper.right) * resolution + 0.5);
    PH = std::floor((paper.height - paper.top - paper.bottom) * resolution + 0.5);
  }
  // All zero means that the page has no frame of paper around it; it is filled in for paged output
  // with a header or footer.
  std::memset(sheet->paperFrame, 0, sizeof sheet->paperFrame);
  if (wb->sheetPaper && wb->layoutMode == 2 && XlsSheetHasHeaderFooter(sheet)) {
    const SheetPaper paper = SheetPaper_Make(sheet->paperSize, sheet->landscape != 0, sheet->margins[0],
                                             sheet->margins[1], sheet->margins[2], sheet->margins[3]);
    sheet->paperFrame[0] = static_cast<int32_t>(std::floor(paper.left * resolution + 0.5));
    sheet->paperFrame[1] = static_cast<int32_t>(std::floor(paper.top * resolution + 0.5));
    sheet->paperFrame[2] = static_cast<int32_t>(std::floor(paper.width * resolution + 0.5));
    sheet->paperFrame[3] = static_cast<int32_t>(std::floor(paper.height * resolution + 0.5));
  }
  // Outside layout mode 2 the sheet is one single page and no cutting takes place.
  if (wb->layoutMode != 2) {
    sheet->pages = NewZeroed<XlsPageRect>(1);
    if (!sheet->pages) return VK_ERR_NO_MEMORY;
    sheet->pageCount = 1;
    if (sheet->empty || wb->sheetPaper) {
      sheet->width = PW0;
      sheet->height = PH;
    }
    sheet->pages[0] = {sheet->width, sheet->height, 0, 0};
    // The printable-area page of a sheet with a print area shows the area.
    const XlsNameArea3d* area = wb->sheetPaper ? PrintAreaRange(wb, wb->loadingSheet) : nullptr;
    const XlsSheetGeometry* g = sheet->geometry;
    if (area && g && g->columns && g->rows && area->firstColumn <= area->lastColumn &&
        area->firstRow <= area->lastRow && area->lastColumn < g->columnCount && area->lastRow < g->rowCount) {
      const double x = g->columns[area->firstColumn].x, y = g->rows[area->firstRow].y;
      const double w = g->columns[area->lastColumn].x + g->columns[area->lastColumn].width - x;
      const double h = g->rows[area->lastRow].y + g->rows[area->lastRow].height - y;
      // The shift is negative, so an area starting at x = 128 is moved by -128 to the page's left
      // edge. An area larger than the paper is cut off at the paper's size.
      if (w > 0 && h > 0) sheet->pages[0] = {std::min(w, PW0), std::min(h, PH), -x, -y};
    }
    return VK_SUCCESS;
  }
  const double PW = wb->onePageAcross ? sheet->width : PW0;
  // Margins that together exceed the paper leave no positive size to cut with.
  if (PW <= 0 || PH <= 0) return VK_ERR_INVALID_PARAMETER;
  int32_t across = 0, down = 0;
  XlsPageRect* columnSpans = nullptr;
  XlsPageRect* rowSpans = nullptr;
  if (wb->uniformGrid) {
    // Rounds up to whole pages: a width of 1700 on pages of 800 gives (1700 + 799) / 800, cut to
    // 3. The uniform grid pays no regard to rows and columns, so a page edge may run through a
    // cell.
    across = std::max(1, static_cast<int32_t>((sheet->width + PW - 1) / PW));
    down = std::max(1, static_cast<int32_t>((sheet->height + PH - 1) / PH));
    columnSpans = NewZeroed<XlsPageRect>(across);
    rowSpans = NewZeroed<XlsPageRect>(down);
    if (!columnSpans || !rowSpans) {
      FreeBlock(columnSpans);
      FreeBlock(rowSpans);
      return VK_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < across; ++i) columnSpans[i] = {PW, 0, i * PW, 0};
    for (int32_t j = 0; j < down; ++j) rowSpans[j] = {PH, 0, j * PH, 0};
    sheet->width = across * PW;
    sheet->height = down * PH;
  } else {
    const XlsSheetGeometry* g = sheet->geometry;
    const XlsNameArea3d* area = PrintAreaRange(wb, wb->loadingSheet);
    // An inverted area does not bound anything; the cut then runs from the first row and column to
    // the end of the used range.
    const bool bounded = area && area->firstRow <= area->lastRow && area->firstColumn <= area->lastColumn;
    const int32_t lastColumn = bounded ? area->lastColumn : sheet->usedRange[3];
    const int32_t lastRow = bounded ? area->lastRow : sheet->usedRange[1];
    const int32_t firstColumn = bounded ? area->firstColumn : 0, firstRow = bounded ? area->firstRow : 0;
    // The titles must be found and placed before the cut, because pages starting past them have
    // less room for their own entries.
    PrintTitles(wb, wb->loadingSheet, sheet->titleRows, sheet->titleColumns);
    PlaceTitleBands(sheet, PW, PH);
    const XlsPageRect& titles = sheet->titleBand;
    // Null here is no error: CutAxis is then told that it knows 0 sizes and uses the default size
    // throughout.
    double* widths = NewZeroed<double>(g ? g->columnCount : 0);
    double* heights = NewZeroed<double>(g ? g->rowCount : 0);
    for (int32_t i = 0; widths && i < g->columnCount; ++i) widths[i] = g->columns[i].width;
    for (int32_t i = 0; heights && i < g->rowCount; ++i) heights[i] = g->rows[i].height;
    const double defaultWidth = g ? g->defaultColumnPixels : 0, defaultHeight = g ? g->defaultRowPixels : 0;
    int status = VK_SUCCESS;
    double total = 0;
    if (wb->onePageAcross) {
      columnSpans = NewZeroed<XlsPageRect>(1);
      if (!columnSpans) status = VK_ERR_NO_MEMORY;
      else columnSpans[0] = {sheet->width, 0, 0, 0};
      across = 1;
    } else {
      status = CutAxis(widths, widths ? g->columnCount : 0, lastColumn, defaultWidth, PW, false, &columnSpans,
                       &across, &total, firstColumn, sheet->columnBreaks, sheet->columnBreakCount, bounded,
                       sheet->titleColumns[1], titles.width);
      if (status == VK_SUCCESS) sheet->width = total;
    }
    if (status == VK_SUCCESS) {
      status = CutAxis(heights, heights ? g->rowCount : 0, lastRow, defaultHeight, PH, true, &rowSpans, &down,
                       &total, firstRow, sheet->rowBreaks, sheet->rowBreakCount, bounded, sheet->titleRows[1],
                       titles.height);
      if (status == VK_SUCCESS) sheet->height = total;
    }
    // Released before the status is looked at, so the error path below has just the spans left to
    // free.
    FreeBlock(widths);
    FreeBlock(heights);
    if (status != VK_SUCCESS) {
      FreeBlock(columnSpans);
      FreeBlock(rowSpans);
      return status;
    }
  }
  // Multiplied in 64 bits: two axes of 65536 pages would overflow a 32-bit product before the
  // limit could catch it.
  int64_t n = static_cast<int64_t>(across) * down;
  // Page rectangles are bounded: a sheet no printer would print in a lifetime
  // (ranges and column infos reaching column 65535) is refused.
  if (n > kMaxSheetPages) {
    FreeBlock(columnSpans);
    FreeBlock(rowSpans);
    return VK_ERR_FORMAT;
  }
  std::vector<uint8_t> marked;
  if (!wb->uniformGrid) {
    // One mark per page in row order, page (i, j) at j * across + i. MarkContentPages and the put
    // function must use the same formula.
    marked.assign(static_cast<size_t>(n), 0);
    MarkContentPages(wb, sheet, columnSpans, across, rowSpans, down, &marked);
    int64_t shown = 0;
    for (uint8_t m : marked) shown += m;
    // A sheet whose content lies on no page keeps them all.
    if (shown == 0) marked.clear();
    else n = shown;
  }
  sheet->pages = NewZeroed<XlsPageRect>(n);
  if (!sheet->pages) {
    FreeBlock(columnSpans);
    FreeBlock(rowSpans);
    return VK_ERR_NO_MEMORY;
  }
  int32_t k = 0;
  auto put = [&](int32_t i, int32_t j) {
    if (!marked.empty() && !marked[static_cast<size_t>(j) * across + i]) return;
    // A page past the print titles grows by them; the painter puts them first.
    const XlsPageRect& titles = sheet->titleBand;
    const double titleW = XlsPageTitleWidth(titles, columnSpans[i].xShift);
    const double titleH = XlsPageTitleHeight(titles, rowSpans[j].xShift);
    // Shifts are negated span starts: a page whose rows start at 800 moves its content up by 800.
    sheet->pages[k++] = {columnSpans[i].width + titleW, rowSpans[j].width + titleH, -columnSpans[i].xShift,
                         -rowSpans[j].xShift};
  };
  // A sheet printed on its own paper takes its own page order (down, then
  // over, unless it says otherwise, as spreadsheets print).
  const bool ownOrder = wb->sheetPaper && !wb->uniformGrid;
  // Both orders visit the same pages, and skipped pages leave no gap, since k advances just for
  // pages that are written.
  if (ownOrder ? !sheet->overThenDown : wb->downThenAcross) {
    for (int32_t i = 0; i < across; ++i)
      for (int32_t j = 0; j < down; ++j) put(i, j);
  } else {
    for (int32_t j = 0; j < down; ++j)
      for (int32_t i = 0; i < across; ++i) put(i, j);
  }
  sheet->pageCount = k;
  FreeBlock(columnSpans);
  FreeBlock(rowSpans);
  return VK_SUCCESS;
}

}  // namespace wrksheet_detail

// ---- the substream ----

int XlsWorkbook::ReadSheetRecords() {
  // Walks the substream three times from the same start: once for the bytes of drawing data, once
  // to count and read the drawing, and once to fill the arrays allocated from those counts. The
  // second and third walks have to step over the same continuations and nested substreams, or the
  // counts would not fit.
  XlsSheet* sheet = &sheets[loadingSheet];
  const uint8_t* bytes = streamBytes;
  const int64_t length = streamLength;
  wsd::SheetRecord r;
  int status = wsd::RecordAt(bytes, length, sheet->substreamOffset, &r);
  if (status != VK_SUCCESS) return status;
  if (r.h.type != 0x0809) return VK_ERR_FORMAT;
  // The substream type read below is the second field of the BOF, bytes 2 and 3.
  if (r.h.length < 4) return VK_ERR_FILE_READ;
  const uint16_t substream = wsd::SheetU16(r.data + 2);
  switch (substream) {
    case 0x0010:
    case 0x0040: sheet->kind = 0; break;
    case 0x0020: {
      // A chart sheet: its chart is the page content, one page of the host's size.
      sheet->kind = 2;
      sheet->chart = XlsNewChart();
      if (!sheet->chart) return VK_ERR_NO_MEMORY;
      int64_t at = r.next;
      status = XlsReadChartSubstream(this, bytes, length, &at, sheet->chart);
      if (status != VK_SUCCESS) return status;
      return XlsCallStatusCallback(this);
    }
    case 0x0005:
    case 0x0006:
    // Not an error: LoadSheet sees the mark, returns success at once and leaves the sheet without
    // pages.
    case 0x0100: sheet->skip = 1; return VK_SUCCESS;
    default: return VK_ERR_FORMAT;
  }
  const int64_t start = r.next;
  sheet->drawing = new (std::nothrow) XlsDrawing();
  if (!sheet->drawing) return VK_ERR_NO_MEMORY;
  XlsDrawing* drawing = sheet->drawing;
  // The drawing, pivot and table readers read from the stream and not from the bytes, so the
  // stream must stand at the record's body first. This relies on both having the same offsets.
  auto atData = [&](const wsd::SheetRecord& record) {
    const int64_t offset = record.data - bytes;
    return V_RedirectedSeek(stream, offset, VK_SEEK_SET) == offset ? VK_SUCCESS : VK_ERR_FILE_READ;
  };
  // After a reader that takes the record's continuation parts (and records
  // of its own type that follow directly): the first record after them.
  auto runEnd = [&](const wsd::SheetRecord& record) {
    // The loops must not meet records again that a reader has already taken in, so they resume
    // from this offset.
    int64_t end = record.next;
    wsd::SheetRecord part;
    while (wsd::RecordAt(bytes, length, end, &part) == VK_SUCCESS &&
           (part.h.type == 0x003C || part.h.type == record.h.type))
      end = part.next;
    return end;
  };
  // A substream that is no chart is skipped and the slot left as it was. A new chart goes into the
  // slot before it is read, so a failed read leaves it with its owner to be freed.
  auto readEmbeddedChart = [&](const wsd::SheetRecord& bof, int64_t* next, ChartSpace** slot) {
    if (bof.h.length < 4 || wsd::SheetU16(bof.data + 2) != 0x0020) return wsd::SkipSubstream(bytes, length, next);
    *slot = XlsNewChart();
    // The cast gives all returns of the lambda one type, which its deduced return type requires.
    if (!*slot) return static_cast<int>(VK_ERR_NO_MEMORY);
    return XlsReadChartSubstream(this, bytes, length, next, *slot);
  };
  // The bytes of the sheet's drawing records bound the shapes an FDG may
  // announce (a shape container takes at least 8 of them).
  int64_t drawingBytes = 0;
  // Faults just end this walk. The next one starts at the same place, meets them again and reports
  // them.
  for (int64_t at = start;;) {
    if (wsd::RecordAt(bytes, length, at, &r) != VK_SUCCESS) break;
    at = r.next;
    if (r.h.type == 0x00EC || r.h.type == 0x003C) drawingBytes += r.h.length;
    if (r.h.type == 0x0809 && wsd::SkipSubstream(bytes, length, &at) != VK_SUCCESS) break;
    if (r.h.type == 0x000A) break;
  }
  // First pass: counts and the drawing.
  int64_t cells = 0, rowTotal = 0, columnTotal = 0, mergedTotal = 0, pivotTotal = 0, tableTotal = 0, objectTotal = 0;
  for (int64_t at = start;;) {
    status = wsd::RecordAt(bytes, length, at, &r);
    if (status != VK_SUCCESS) return status;
    at = r.next;
    const uint16_t n = r.h.length;
    switch (r.h.type) {
      // Cells past the last column are counted here but dropped in the second pass, so the total
      // is an upper bound for the cells stored.
      case 0x0006: case 0x0201: case 0x00FD: case 0x0203: case 0x0205: case 0x027E: ++cells; break;
      case 0x0204:
        ++cells;
        [[fallthrough]];
      case 0x0207:
        // Text that goes on in CONTINUE records is no drawing.
        wsd::ContinueParts(bytes, length, r, &at);
        break;
      // The second argument is the bytes one cell takes: 6 for a format index with a packed
      // number, 2 for a format index alone.
      case 0x00BD: cells += XlsMultiCellCount(n, 6); break;
      case 0x00BE: cells += XlsMultiCellCount(n, 2); break;
      case 0x0208: ++rowTotal; break;
      case 0x007D: ++columnTotal; break;
      case 0x00B0: ++pivotTotal; break;
      case 0x0872: ++tableTotal; break;
      case 0x00E5:
        if (n < 2) return VK_ERR_FILE_READ;
        // No more ranges than the body holds: the capacity stays bounded by the file.
        mergedTotal += std::min<int64_t>(wsd::SheetU16(r.data), (n - 2) / 8);
        break;
      case 0x0809: {
        // BIFF8: the chart substream after the OBJ of a chart shape is its chart.
        XlsShape* shape = !biff5 && drawing->shapes && drawing->current >= 0 && drawing->current < drawing->capacity
                              ? &drawing->shapes[drawing->current]
                              : nullptr;
        // Relies on record order: the shape and its OBJ record come before the chart's BOF, so the
        // current shape is the one the chart belongs to. A shape that already has a chart keeps
        // it, and the substream is skipped.
        status = shape && shape->objectType == 5 && !shape->chart ? readEmbeddedChart(r, &at, &shape->chart)
                                                                   : wsd::SkipSubstream(bytes, length, &at);
        if (status != VK_SUCCESS) return status;
        break;
      }
      case 0x003C:
        // A CONTINUE that holds OfficeArt records is parsed as drawing.
        if (n < 8) break;
        // The type of an OfficeArt record is the second 16-bit field of its 8-byte header. A known
        // type breaks out of this inner switch and falls through to the drawing case, while
        // continue goes to the next record of the outer loop.
        switch (wsd::SheetU16(r.data + 2)) {
          case 0xF003: case 0xF004: case 0xF005: case 0xF009: case 0xF00A: case 0xF00B: case 0xF00D: case 0xF00F:
          case 0xF010: case 0xF011: case 0xF11D: case 0xF121: case 0xF122: break;
          default: continue;
        }
        [[fallthrough]];
      case 0x00EC:
        if (biff5) break;
        status = atData(r);
        if (status == VK_SUCCESS) status = XlsReadOfficeArt(drawing, stream, r.h, drawingBytes / 8);
        if (status != VK_SUCCESS) return status;
        at = runEnd(r);
        break;
      case 0x001C:
        if (biff5) break;
        status = atData(r);
        if (status == VK_SUCCESS) status = XlsReadNote(drawing, stream, r.h);
        if (status != VK_SUCCESS) return status;
        break;
      case 0x01B6:
        if (biff5) break;
        status = atData(r);
        if (status == VK_SUCCESS) status = XlsReadTextObject(drawing, stream, r.h);
        if (status != VK_SUCCESS) return status;
        at = runEnd(r);
        break;
      case 0x005D:
        // Objects of the older format are just counted here; the second pass reads them once their
        // array exists.
        if (biff5) {
          ++objectTotal;
          break;
        }
        status = atData(r);
        if (status == VK_SUCCESS) status = XlsReadObject8(drawing, stream, r.h);
        if (status != VK_SUCCESS) return status;
        break;
      default: break;
    }
    // Tested after the switch, so the walk ends at the sheet's own EOF. Those of nested substreams
    // were consumed by the skip or by the chart reader.
    if (r.h.type == 0x000A) break;
  }
  status = XlsCallStatusCallback(this);
  if (status != VK_SUCCESS) return status;
  // Must come before the casts to 32 bits further down.
  if (cells > INT32_MAX || rowTotal > INT32_MAX || mergedTotal > INT32_MAX) return VK_ERR_FORMAT;
  sheet->rows = wsd::NewZeroed<XlsRow>(rowTotal);
  sheet->columns = wsd::NewZeroed<XlsColInfo>(columnTotal);
  sheet->merged = wsd::NewZeroed<XlsMergedRange>(mergedTotal);
  sheet->cells = wsd::NewZeroed<XlsCell>(cells);
  // Null is a failure just where the count is not zero, as NewZeroed gives null for an empty
  // request too.
  if ((rowTotal && !sheet->rows) || (columnTotal && !sheet->columns) || (mergedTotal && !sheet->merged) ||
      (cells && !sheet->cells))
    return VK_ERR_NO_MEMORY;
  if (pivotTotal > 0) {
    sheet->pivotViews = new (std::nothrow) XlsPivotView[pivotTotal];
    if (!sheet->pivotViews) return VK_ERR_NO_MEMORY;
    sheet->pivotCount = static_cast<int32_t>(pivotTotal);
  }
  if (tableTotal > 0) {
    sheet->tables = new (std::nothrow) XlsTable[tableTotal];
    if (!sheet->tables) return VK_ERR_NO_MEMORY;
    sheet->tableCount = static_cast<int32_t>(tableTotal);
  }
  if (biff5 && objectTotal > 0) {
    sheet->objects = new (std::nothrow) XlsObject5[objectTotal];
    if (!sheet->objects) return VK_ERR_NO_MEMORY;
    sheet->objectCount = static_cast<int32_t>(objectTotal);
  }
  // Raised before use when a record of their kind comes, so -1 means none yet and the value then
  // names the most recent one, to which the detail records belong.
  int32_t pivotIndex = -1, tableIndex = -1, objectIndex = -1;
  XlsPivotPending pending;
  auto currentObject = [&]() -> XlsObject5* {
    return sheet->objects && objectIndex >= 0 && objectIndex < sheet->objectCount ? &sheet->objects[objectIndex]
                                                                                  : nullptr;
  };
  sheet->rowCount = static_cast<int32_t>(rowTotal);
  sheet->columnCount = static_cast<int32_t>(columnTotal);
  sheet->mergedCapacity = static_cast<int32_t>(mergedTotal);
  sheet->cellCapacity = static_cast<int32_t>(cells);
  sheet->cellTexts.Free();
  // Writes into the sheet's own array; its count starts at 0 and becomes cellCount after the loop.
  XlsCellArray array{sheet->cells, 0, sheet->cellCapacity, &sheet->cellTexts};
  int32_t rowIndex = -1, columnIndex = -1;
  for (int64_t at = start;;) {
    status = wsd::RecordAt(bytes, length, at, &r);
    if (status != VK_SUCCESS) break;
    at = r.next;
    const uint16_t n = r.h.length;
    const uint8_t* d = r.data;
    // A cell past the format's last column (IV) is no cell of the sheet.
    if (wsd::CellPastLastColumn(r.h.type, d, n)) continue;
    switch (r.h.type) {
      case 0x0006: case 0x0201: case 0x0203: case 0x0205: case 0x00FD: case 0x027E: case 0x00BD: case 0x00BE:
        status = XlsReadCellRecord(d, r.h, biff5, &array);
        break;
      case 0x0204: {
        const std::vector<XlsBytePart> parts = wsd::ContinueParts(bytes, length, r, &at);
        status = XlsReadCellRecord(d, r.h, biff5, &array, parts.data(), static_cast<int32_t>(parts.size()));
        break;
      }
      case 0x0207: {
        const std::vector<XlsBytePart> parts = wsd::ContinueParts(bytes, length, r, &at);
        // A STRING record has no cell address. It belongs to the formula cell stored last, and
        // counts only if that cell is waiting for a text result.
        if (array.count > 0 && array.cells[array.count - 1].kind == kXlsCellStringResult) {
          XlsCell* c = &array.cells[array.count - 1];
          char* text = nullptr;
          status = XlsReadCellStringParts(d, n, 0, biff5, parts.data(), static_cast<int32_t>(parts.size()), &text);
          if (status == VK_SUCCESS) {
            // Position 0 stands for no text, so a 0 returned for an actual text can only be a
            // failure to store it.
            c->textAt = text ? sheet->cellTexts.Add(text, std::strlen(text)) : 0;
            if (text && !c->textAt) status = VK_ERR_NO_MEMORY;
          }
          if (text) V_LocalFree(text, __LINE__, __FILE__);
        }
        break;
      }
      case 0x0208:
        // Raised for each record, while the bound keeps the writes inside what the first pass
        // counted.
        if (sheet->rows && ++rowIndex < sheet->rowCount) {
          if (n < 16) {
            status = VK_ERR_INVALID_PARAMETER;
            break;
          }
          XlsRow& row = sheet->rows[rowIndex];
          row.row = wsd::SheetU16(d);
          row.firstColumn = wsd::SheetU16(d + 2);
          row.lastColumnPlusOne = wsd::SheetU16(d + 4);
          row.height = wsd::SheetU16(d + 6);
          const uint16_t options = wsd::SheetU16(d + 12);
          // Bits 5, 6 and 7 of the options: 0x0060 means hidden with a height of its own, but no
          // format of its own. Without bit 7 the format field is not used, and xfIndex becomes -1.
          row.hidden = options >> 5 & 1;
          row.customHeight = options >> 6 & 1;
          row.formatted = options >> 7 & 1;
          row.xfIndex = row.formatted ? (wsd::SheetU16(d + 14) & 0x0FFF) : -1;
        }
        break;
      case 0x007D:
        if (sheet->columns && ++columnIndex < sheet->columnCount) {
          if (n < 10) {
            status = VK_ERR_FORMAT;
            break;
          }
          XlsColInfo& c = sheet->columns[columnIndex];
          c.firstColumn = wsd::SheetU16(d);
          c.lastColumn = wsd::SheetU16(d + 2);
          c.width = wsd::SheetU16(d + 4);
          c.xfIndex = wsd::SheetU16(d + 6);
          c.options = wsd::SheetU16(d + 8);
          // An info reaching column 256, one past the last real column, describes the whole sheet.
          // Its colour becomes the background, against which LoadSheet later compares blank cells.
          if (c.lastColumn == 256) {
            const XlsXf* xf = wsd::SheetXf(this, c.xfIndex);
            if (xf && xf->fillKind != 1) sheet->backgroundColour = static_cast<int32_t>(xf->patternColour);
          }
        }
        break;
      case 0x0055:
        if (n < 2) status = VK_ERR_FILE_READ;
        else sheet->defaultColumnWidth = std::min<uint16_t>(wsd::SheetU16(d), 255);
        break;
      case 0x0225: {
        if (n < 2) {
          status = VK_ERR_INVALID_PARAMETER;
          break;
        }
        if (n < 4) {
          status = VK_ERR_FILE_READ;
          break;
        }
        const uint16_t h = wsd::SheetU16(d + 2);
        // 0 and heights above 8179 are replaced by the default of 300, that is 15 points.
        sheet->defaultRowHeight = (h == 0 || h > 8179) ? 300 : h;
        break;
      }
      case 0x00E5:
        if (sheet->mergedCount < sheet->mergedCapacity) {
          if (n < 2) {
            status = VK_ERR_INVALID_PARAMETER;
            break;
          }
          const uint16_t count = wsd::SheetU16(d);
          // The count has to fit the format's limit, the record's body and the space from the
          // first pass, which counted no more ranges than the body holds. A record that announces
          // too many fails here and is not cut short.
          if (count > 1026 || n < 2 + 8 * count || sheet->mergedCount + count > sheet->mergedCapacity) {
            status = VK_ERR_FORMAT;
            break;
          }
          for (uint16_t i = 0; i < count; ++i) {
            XlsMergedRange& m = sheet->merged[sheet->mergedCount++];
            const uint8_t* e = d + 2 + 8 * i;
            m.firstRow = wsd::SheetU16(e);
            m.lastRow = wsd::SheetU16(e + 2);
            m.firstColumn = wsd::SheetU16(e + 4);
            m.lastColumn = wsd::SheetU16(e + 6);
            // Set until a cell with content has taken the range's full width in LoadSheet.
            m.spanPending = 1;
            m.lastColumnXf = -1;
          }
        }
        break;
      case 0x00A1:
        if (layoutMode == 2 || sheetPaper) {
          // Covers the footer margin, the last field read here, which ends at byte 32.
          if (n < 34) {
            status = VK_ERR_FORMAT;
            break;
          }
          // fLeftToRight: the pages go over, then down.
          sheet->overThenDown = wsd::SheetU16(d + 10) & 1;
          // The header and footer distances; fUsePage: the first page's own number.
          std::memcpy(&sheet->headerMargin, d + 16, sizeof(double));
          std::memcpy(&sheet->footerMargin, d + 24, sizeof(double));
          // Read as signed: the bytes FF FF mean -1 and not 65535.
          if (wsd::SheetU16(d + 10) & 0x80) sheet->firstPageNumber = static_cast<int16_t>(wsd::SheetU16(d + 4));
          // fNoPls: paper, scale and orientation were never set.
          if (!(wsd::SheetU16(d + 10) & 4)) {
            // In percent: 85 becomes 0.85.
            const uint16_t scale = wsd::SheetU16(d + 2);
            // A scale the format does not allow (0 makes every page empty) is 100 %.
            if (layoutMode == 2) sheet->printScale = (scale < 10 || scale > 400) ? 1.0 : scale / 100.0;
            sheet->paperSize = wsd::SheetU16(d);
            // The bit stands for portrait, so the flag is its opposite.
            sheet->landscape = (wsd::SheetU16(d + 10) & 2) ? 0 : 1;
          }
        }
        break;
      case 0x0014:
      case 0x0015:
        if (layoutMode == 2) sheet->headerFooter[r.h.type == 0x0014 ? 0 : 1] = wsd::HeaderText(d, n, biff5);
        break;
      case 0x089C:
        // The first and even pages' own texts after the future-record
        // header (12 bytes), a view id (16), flags and four counts.
        if (layoutMode == 2 && n >= 38) {
          const uint16_t flags = wsd::SheetU16(d + 28);
          sheet->differentOddEven = flags & 1;
          sheet->differentFirst = (flags >> 1) & 1;
          uint32_t at = 38;
          // Even header, even footer, first header, first footer.
          for (int i = 0; i < 4; ++i) {
            // A text with count 0 takes no bytes in the body, so the offset stays where it is for
            // the next one. After a text that ran past the end, the offset equals n, and the rest
            // are skipped here as well.
            if (wsd::SheetU16(d + 30 + 2 * i) == 0 || at + 3 > n) continue;
            const uint32_t count = wsd::SheetU16(d + at);
            const uint32_t bytes = 3 + count * ((d[at + 2] & 1) ? 2 : 1);
            sheet->headerFooter[2 + i] = wsd::HeaderText(d + at, n - at, false);
            // Steps over the count, the flags and the characters: five 8-bit characters take 3 + 5
            // = 8 bytes, so 38 becomes 46. Comparing with the bytes left, not with the sum, holds
            // the offset to the body.
            at = bytes > n - at ? n : at + bytes;
          }
        }
        break;
      case 0x001B:
        if (layoutMode == 2) status = wsd::ReadPageBreaks(d, n, &sheet->rowBreaks, &sheet->rowBreakCount);
        break;
      case 0x001A:
        if (layoutMode == 2) status = wsd::ReadPageBreaks(d, n, &sheet->columnBreaks, &sheet->columnBreakCount);
        break;
      case 0x0026:
      case 0x0027:
      case 0x0028:
      case 0x0029:
        if (n >= 8) {
          double inches = 0;
          std::memcpy(&inches, d, sizeof inches);
          // The four record types follow each other, so the difference gives the index: left,
          // right, top, bottom. CutPages passes them on in this order.
          sheet->margins[r.h.type - 0x0026] = inches;
        }
        break;
      case 0x00E9: {
        if (n < 8) {
          status = VK_ERR_FORMAT;
          break;
        }
        if (wsd::SheetU16(d) != 9) break;
        const std::vector<uint8_t> joined = wsd::JoinContinues(bytes, length, r);
        const int64_t total = static_cast<int64_t>(joined.size());
        // The first 8 bytes are the picture's own header, and the announced size is held to what
        // the joined records contain after it. n is at least 8, so this is not negative.
        const int64_t pixels = std::min<int64_t>(wsd::SheetU32(d + 4), total - 8);
        uint8_t* bmp = wsd::NewZeroed<uint8_t>(pixels + 14);
        if (!bmp) {
          status = VK_ERR_NO_MEMORY;
          break;
        }
        bmp[0] = 'B';
        bmp[1] = 'M';
        // Offset of the pixels: the 14-byte file header put in front here plus a 12-byte bitmap
        // header at the start of the data. The record holds the picture without its file header.
        bmp[10] = 26;
        if (pixels > 0) std::memcpy(bmp + 14, joined.data() + 8, static_cast<size_t>(pixels));
        wsd::FreeBlock(sheet->backgroundPicture);
        sheet->backgroundPicture = bmp;
        sheet->backgroundPictureSize = static_cast<int32_t>(pixels + 14);
        break;
      }
      case 0x0809: {
        // BIFF5: the chart substream after the OBJ of a chart object is its chart.
        XlsObject5* object = biff5 ? currentObject() : nullptr;
        status = object && object->objectType == 5 && !object->chart
                     ? readEmbeddedChart(r, &at, &object->chart)
                     : wsd::SkipSubstream(bytes, length, &at);
        break;
      }
      case 0x005D:
        // Counts objects just as the first pass did, so the index cannot run ahead of the array
        // without being caught by the bound.
        if (biff5 && ++objectIndex < sheet->objectCount)
          status = XlsReadObject5(globals, d, n, &sheet->objects[objectIndex]);
        break;
      case 0x007F:
        if (biff5 && currentObject()) {
          // Picture data is often larger than one record, so it is joined with its continuations
          // before it is read.
          const std::vector<uint8_t> joined = wsd::JoinContinues(bytes, length, r);
          status = XlsReadObjectPicture(joined.data(), static_cast<uint32_t>(joined.size()), currentObject());
        }
        break;
      case 0x00A9:
        if (biff5 && currentObject()) status = XlsReadObjectPoints(d, n, currentObject());
        break;
      case 0x00B0:
        // The index is raised first, even if the seek then fails. The assignment inside the
        // condition carries a seek error out to the check after the switch.
        if (++pivotIndex < sheet->pivotCount && (status = atData(r)) == VK_SUCCESS)
          status = XlsReadPivotView(stream, r.h, &sheet->pivotViews[pivotIndex]);
        break;
      case 0x0864:
        if (sheet->pivotCount > 0 && (status = atData(r)) == VK_SUCCESS)
          status = XlsReadPivotAddition(stream, r.h, sheet, &pending);
        break;
      case 0x0872:
        if (++tableIndex < sheet->tableCount && (status = atData(r)) == VK_SUCCESS)
          status = XlsReadTableFeature(stream, r.h, &sheet->tables[tableIndex]);
        break;
      case 0x0877:
        // Belongs to the table feature read last; a list that comes before any feature is ignored.
        if (tableIndex >= 0 && tableIndex < sheet->tableCount && (status = atData(r)) == VK_SUCCESS)
          status = XlsReadTableList(this, stream, r.h, &sheet->tables[tableIndex]);
        break;
      default: break;
    }
    if (status != VK_SUCCESS) break;
    if (r.h.type == 0x000A) break;
  }
  // Reached on errors too, because the loop above leaves by break and not by return. A new early
  // return in it would leak the pending pivot data.
  XlsFreePivotPending(&pending);
  sheet->cellCount = array.count;
  // The columns are complete just now, and FindColumnInfo may be asked from here on.
  if (status == VK_SUCCESS) status = sheet->IndexColumnInfos();
  return status;
}

// The steps build on one another: records, extents, geometry, scale, cell widths and texts, then
// pages. On failure nothing is released here; what was allocated stays with the sheet for
// XlsSheet::Free.
int XlsWorkbook::LoadSheet() {
  if (!sheets || loadingSheet < 0 || loadingSheet >= sheetCount || !globals || !globals->sheets)
    return VK_ERR_INVALID_PARAMETER;
  XlsSheet* sheet = &sheets[loadingSheet];
  try {
    // Defaults go in before the records are read, since a sheet need not contain records for them.
    sheet->defaultRowHeight = 300;
    sheet->defaultColumnWidth = 8;
    sheet->empty = 1;
    sheet->backgroundColour = -1;
    sheet->printScale = 1.0;
    sheet->substreamOffset = static_cast<int64_t>(globals->sheets[loadingSheet].position);
    int status = ReadSheetRecords();
    if (status != VK_SUCCESS || sheet->skip) return status;
    if (sheet->kind == 2) {
      const double resolution = this->resolution > 0 ? this->resolution : 96;
      sheet->width = pageWidth * resolution;
      sheet->height = pageHeight * resolution;
      sheet->pages = wsd::NewZeroed<XlsPageRect>(1);
      if (!sheet->pages) return VK_ERR_NO_MEMORY;
      sheet->pages[0] = {sheet->width, sheet->height, 0, 0};
      sheet->pageCount = 1;
      return XlsCallStatusCallback(this);
    }
    status = XlsCallStatusCallback(this);
    if (status != VK_SUCCESS) return status;
    // Cell extent.
    uint16_t ext[4] = {0, 0, 0, 0};
    bool started = false;
    if (sheet->cellCount > 0) sheet->empty = 0;
    int32_t lastRow = -1;  // cells come row by row: one row lookup per row
    bool lastRowHidden = false;
    for (int32_t i = 0; i < sheet->cellCount; ++i) {
      const XlsCell& c = sheet->cells[i];
      // Hidden cells do not stretch the extent unless hidden content is to be shown.
      if (showHidden == 0) {
        if (c.row != lastRow) {
          lastRow = c.row;
          lastRowHidden = sheet->RowHidden(c.row);
        }
        if (lastRowHidden || sheet->ColumnHidden(c.column)) continue;
      }
      // The first cell seeds all four limits. Starting from zeros would tie the minimum to row 0
      // and column 0 even if the content began at row 50.
      if (!started) {
        ext[0] = ext[1] = static_cast<uint16_t>(c.row);
        ext[2] = ext[3] = static_cast<uint16_t>(c.column);
        started = true;
      }
      if (c.blank) {
        const XlsXf* xf = wsd::SheetXf(this, c.xfIndex);
        // A blank cell that just repeats the sheet's background, or has no format, does not
        // stretch the extent.
        if (!xf || static_cast<int32_t>(xf->patternColour) == sheet->backgroundColour ||
            static_cast<int32_t>(xf->patternBackground) == sheet->backgroundColour)
          continue;
      }
      ext[0] = std::min<uint16_t>(ext[0], static_cast<uint16_t>(c.row));
      ext[1] = std::max<uint16_t>(ext[1], static_cast<uint16_t>(c.row));
      ext[2] = std::min<uint16_t>(ext[2], static_cast<uint16_t>(c.column));
      ext[3] = std::max<uint16_t>(ext[3], static_cast<uint16_t>(c.column));
    }
    uint16_t areaRow = 0, areaColumn = 0;
    const bool area = wsd::PrintArea(this, loadingSheet, &areaRow, &areaColumn);
    if (sheet->mergedCount > 0) sheet->empty = 0;
    for (int32_t i = 0; i < sheet->mergedCount; ++i) {
      const XlsMergedRange& m = sheet->merged[i];
      if (!started) {
        ext[0] = m.firstRow;
        ext[1] = m.lastRow;
        ext[2] = m.firstColumn;
        ext[3] = m.lastColumn;
        started = true;
      }
      ext[0] = std::min(ext[0], m.firstRow);
      ext[2] = std::min(ext[2], m.firstColumn);
      // A range's far edge is held to the print area first: one reaching row 65535 with an area
      // ending at row 99 counts as ending at 99. It does not shrink an extent the cells already
      // reached.
      ext[1] = std::max<uint16_t>(ext[1], area ? std::min(m.lastRow, areaRow) : m.lastRow);
      ext[3] = std::max<uint16_t>(ext[3], area ? std::min(m.lastColumn, areaColumn) : m.lastColumn);
    }
    sheet->cellExtent[0] = ext[0];
    sheet->cellExtent[2] = ext[2];
    sheet->cellExtent[1] = wsd::Clip(ext[1], area, areaRow);
    sheet->cellExtent[3] = wsd::Clip(ext[3], area, areaColumn);
    // Used range: the extent before clipping, widened by the anchored shapes.
    const XlsDrawing* drawing = sheet->drawing;
    if (drawing && drawing->shapes && drawing->current >= 0) sheet->empty = 0;
    for (int32_t i = 0; drawing && drawing->shapes && i <= drawing->current && i < drawing->capacity; ++i) {
      const XlsShape& shape = drawing->shapes[i];
      if (!shape.hasClientAnchor) continue;
      const uint16_t* a = shape.clientAnchor;
      // Odd entries of the anchor are first column, first row, last column and last row, at 1, 3,
      // 5 and 7. The even ones play no part in the extent.
      if (!started) {
        ext[0] = a[3];
        ext[1] = a[7];
        ext[2] = a[1];
        ext[3] = a[5];
        started = true;
      }
      ext[0] = std::min(ext[0], a[3]);
      ext[2] = std::min(ext[2], a[1]);
      ext[1] = std::max(ext[1], a[7]);
      ext[3] = std::max(ext[3], a[5]);
    }
    for (int32_t i = 0; sheet->objects && i < sheet->objectCount; ++i) {
      const XlsObject5& o = sheet->objects[i];
      if (!o.visible) continue;
      sheet->empty = 0;
      if (!started) {
        ext[0] = o.anchor[2];
        ext[1] = o.anchor[6];
        ext[2] = o.anchor[0];
        ext[3] = o.anchor[4];
        started = true;
      }
      ext[0] = std::min(ext[0], o.anchor[2]);
      ext[2] = std::min(ext[2], o.anchor[0]);
      ext[1] = std::max(ext[1], o.anchor[6]);
      ext[3] = std::max(ext[3], o.anchor[4]);
    }
    // Unlike cellExtent this includes drawings and objects. It sets the size of the geometry,
    // while cellExtent decides which blank cells are still looked at.
    sheet->usedRange[0] = ext[0];
    sheet->usedRange[2] = ext[2];
    sheet->usedRange[1] = wsd::Clip(ext[1], area, areaRow);
    sheet->usedRange[3] = wsd::Clip(ext[3], area, areaColumn);
    status = XlsCallStatusCallback(this);
    if (status != VK_SUCCESS) return status;
    // Geometry.
    sheet->geometry = new (std::nothrow) XlsSheetGeometry();
    if (!sheet->geometry) return VK_ERR_NO_MEMORY;
    status = wsd::BuildGeometry(this, sheet, sheet->geometry);
    if (status != VK_SUCCESS) return status;
    if (!sheet->geometry->valid) return 0;
    status = XlsCallStatusCallback(this);
    if (status != VK_SUCCESS) return status;
    XlsSheetGeometry* g = sheet->geometry;
    // Scaled before the cells are visited, so cell and span widths below are already at print
    // scale. The text fonts are scaled separately to match.
    if (layoutMode == 2) g->ApplyScale(sheet->printScale);
    wsd::MergeRowIndex mergeIndex;
    mergeIndex.Build(sheet->merged, sheet->mergedCount);
    // Limits the comparisons when the row index could not be built. A cell costs as many as there
    // are ranges: with 10,000 ranges the budget lasts for 20,000 cells.
    int64_t mergeBudget = 200000000;
    // Cells: rectangles, merged ranges, display texts, the widest text edge.
    int32_t edgeRow = -1;
    double lastTextRight = 0;
    XlsViewMetricCache measured;  // keeps the measuring font between cells
    XlsFormatMemo formats;        // the last number format and font widths
    std::vector<XlsCellRange> inRanges;  // in cell order
    wsd::FreeBlock(sheet->cellRanges);
    sheet->cellRanges = nullptr;
    sheet->cellRangeCount = 0;
    // The fonts of the last few measured texts (by XF font index): neighbouring
    // cells often take turns between styles that each name a copy of one font.
    constexpr int32_t kTextFonts = 4;
    int32_t textFontKeys[kTextFonts] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    DrawFontDesc textFonts[kTextFonts]{};
    int32_t nextTextFont = 0;
    for (int32_t i = 0; i < sheet->cellCount; ++i) {
      XlsCell& c = sheet->cells[i];
      c.inRange = 0;
      if (c.blank && (c.row > sheet->cellExtent[1] || c.column > sheet->cellExtent[3])) continue;
      double width = 0;  // as XlsCellWidth derives it
      if (c.row < g->rowCount && c.column < g->columnCount) {
        c.placement = kXlsCellPlaced;
        width = g->columns[c.column].width;
        if (i == 0) sheet->widestTextEdge = width;
      }
      // Candidates: the ranges over the cell's row (record order), or all.
      const int32_t* candidates = nullptr;
      int32_t candidateCount = sheet->mergedCount;
      // With the index a cell tries the ranges over its own row; without it k itself is the range
      // number.
      if (mergeIndex.Built()) {
        candidates = mergeIndex.First(c.row);
        candidateCount = mergeIndex.Count(c.row);
      } else if (mergeBudget < candidateCount) {
        candidateCount = 0;  // a hostile number of tall ranges: the rest are not looked at
      } else {
        mergeBudget -= candidateCount;
      }
      for (int32_t k = 0; k < candidateCount; ++k) {
        const int32_t m = candidates ? candidates[k] : k;
        XlsMergedRange& range = sheet->merged[m];
        if (c.row < range.firstRow || c.row > range.lastRow || c.column < range.firstColumn ||
            c.column > range.lastColumn)
          continue;
        try {
          // i rises through the loop and a cell is added at most once, which gives the sorted list
          // that XlsCellMergedRange searches.
          inRanges.push_back({i, m});
        } catch (const std::bad_alloc&) {
          return VK_ERR_NO_MEMORY;
        }
        c.inRange = 1;
        if (c.column == range.lastColumn) range.lastColumnXf = c.xfIndex;
        // Cells get the full width until one with content has had it. In a range whose first cell
        // is blank and second holds a value, both are marked; a third keeps its own width.
        if (range.spanPending) {
          c.placement |= kXlsCellSpans;
          width = g->ColumnSpanWidth(range.firstColumn, range.lastColumn);
          if (!c.blank) range.spanPending = 0;
        }
        // The first range in record order wins when ranges overlap.
        break;
      }
      if (c.kind == kXlsCellNumber || c.kind == kXlsCellDateTime) {
        // Comes after the merged range is known, because the display text of a number is made for
        // the width it has to fit.
        status = XlsFormatCellValue(this, &c, width, &formats, &sheet->cellTexts);
        if (status < 0) return status;
      }
      if (!c.blank) {
        const double cellX = (c.placement & kXlsCellPlaced) ? g->columns[c.column].x : 0;
        double right = cellX + width;
        const XlsXf* xf = wsd::SheetXf(this, c.xfIndex);
        const char* text = XlsCellText(&sheet->cellTexts, c);
        const int32_t shared = XlsCellSharedString(c);
        if (!text && shared >= 0 && sharedStrings && shared < sharedStrings->unique)
          text = sharedStrings->entries[shared].text;
        // Wrapped text stays inside its cell's width and so cannot push the edge further out.
        if (xf && !xf->wrap) {
          if (text) {
            const DrawFontDesc* textFont = nullptr;
            for (int32_t k = 0; k < kTextFonts && !textFont; ++k)
              if (textFontKeys[k] == xf->font) textFont = &textFonts[k];
            if (!textFont) {
              const int32_t slot = nextTextFont;
              nextTextFont = (nextTextFont + 1) % kTextFonts;
              // The oldest of the four slots is overwritten in turn. INT32_MIN marks a slot not
              // yet used.
              textFontKeys[slot] = xf->font;
              textFonts[slot] = wsd::FontOf(this, xf);
              textFonts[slot].height *= sheet->printScale;
              textFont = &textFonts[slot];
            }
            lastTextRight = cellX + XlsView_MeasureWidth(this, nullptr, text, static_cast<int32_t>(std::strlen(text)),
                                                       *textFont, &measured);
          }
          right = std::max(right, lastTextRight);
        }
        if (right > sheet->widestTextEdge || c.row == edgeRow) {
          sheet->widestTextEdge = right;
          edgeRow = c.row;
        }
      }
      // Gives the host a chance to stop the load halfway through and at the end; a sheet of one
      // cell reports at the end only.
      if (i + 1 == sheet->cellCount / 2 || i + 1 == sheet->cellCount) {
        status = XlsCallStatusCallback(this);
        if (status != VK_SUCCESS) return status;
      }
    }
    sheet->cellTexts.Compact();
    if (!inRanges.empty()) {
      sheet->cellRanges =
          static_cast<XlsCellRange*>(V_LocalAlloc(inRanges.size(), sizeof(XlsCellRange), __LINE__, __FILE__));
      if (!sheet->cellRanges) return VK_ERR_NO_MEMORY;
      std::copy(inRanges.begin(), inRanges.end(), sheet->cellRanges);
      sheet->cellRangeCount = static_cast<int32_t>(inRanges.size());
    }
    const double resolution = this->resolution > 0 ? this->resolution : 96;
    // The sheet is at least 8.5 by 11 inches, 816 by 1056 pixels at 96 dots per inch, however
    // little it holds. The width also covers text that runs out of the last column.
    sheet->height = std::max(g->ExtentHeight(), 11.0 * resolution);
    sheet->width = std::max({g->ExtentWidth(), 8.5 * resolution, sheet->widestTextEdge});
    status = XlsView_PrepareSheet(this, sheet);
    if (status != VK_SUCCESS) return status;
    // Comes last because it needs the final width and height, the geometry and the list of cells
    // in merged ranges.
    return wsd::CutPages(this, sheet);
  } catch (...) {
    // The containers used while loading can throw, for example when memory runs out. Here that
    // becomes a status, so no exception leaves the loader.
    return VK_ERR_READER_EXCEPTION;
  }
}
