// A chart substream (BOF of type 0x0020 to its EOF) read into the shared
// chart model: chart kind and group options, series with their names and
// data references, axes, titles, legend and data labels, mapped by meaning.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ChartModel.h"
#include "ChartReaders.h"
#include "ChartString.h"
#include "NumFmt.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace wrksheet_chart_detail {

// Blocks nest a few levels in real charts; counts are bounded so that a
// hostile substream cannot make us allocate beyond what it holds.
constexpr int32_t kMaxChartBlockDepth = 32;
constexpr size_t kMaxChartSeries = 4096;
constexpr size_t kMaxChartTexts = 4096;
constexpr int32_t kMaxNestedSubstreams = 4;
// 1048576 points, shared by the charts of one load through ChartCellIndex::pointBudget.
constexpr int64_t kMaxChartPointsPerLoad = 1 << 20;
constexpr uint32_t kChartOpaqueBlack = 0xFF000000u, kChartOpaqueWhite = 0xFFFFFFFFu, kChartAxisGrey = 0xFF868686u;

// Assembled byte by byte, so the data may lie at odd addresses; the caller has checked that the
// bytes exist.
uint16_t ChU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t ChI16(const uint8_t* p) { return static_cast<int16_t>(ChU16(p)); }
uint32_t ChU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
double ChF64(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// d points into the substream's buffer and is not owned, so a record is usable just as long as
// that buffer.
struct ChartRecord {
  uint16_t type = 0, size = 0;
  const uint8_t* d = nullptr;
};

// Walks the records of a byte range; at is the offset of the next record header (type, size, then
// data). All block readers share one cursor, so whatever one of them consumes is gone for its
// caller.
struct ChartCursor {
  const uint8_t* bytes;
  int64_t length;
  int64_t at;
  int Next(ChartRecord* r) {
    // Written as length - 4 so that a range shorter than a header fails as well.
    if (at < 0 || at > length - 4) return VK_ERR_FILE_READ;
    r->type = ChU16(bytes + at);
    r->size = ChU16(bytes + at + 2);
    r->d = bytes + at + 4;
    // The record must lie wholly inside the range: with 10 bytes, a record at 0 of size 7 would
    // need 11 and fails. The cursor then stays on it, and the fields of r must not be used.
    if (at + 4 + r->size > length) return VK_ERR_FILE_READ;
    at += 4 + r->size;
    return VK_SUCCESS;
  }
  // Looks at the next type without moving, which tells a record that owns a block from one that
  // does not.
  bool PeekBegin() const { return at >= 0 && at <= length - 4 && ChU16(bytes + at) == 0x1033; }
};

// The records of a block to its matching END, nested blocks included.
int SkipChartBlock(ChartCursor* c) {
  // A record without a block is no error, so this may be called after any record.
  if (!c->PeekBegin()) return VK_SUCCESS;
  // Depth is counted, not recursed into, so no nesting limit is needed. The first record read is
  // the BEGIN itself, which raises depth to 1 before the loop's test.
  int64_t depth = 0;
  ChartRecord r;
  do {
    const int status = c->Next(&r);
    if (status != VK_SUCCESS) return status;
    if (r.type == 0x1033) ++depth;
    else if (r.type == 0x1034) --depth;
    else if (r.type == 0x000A) return VK_ERR_FORMAT;  // EOF inside a block
  } while (depth > 0);
  return VK_SUCCESS;
}

// The block after the record just read: each child record goes to f, whose
// own block is skipped when f left it.
template <typename F>
int ReadChartBlock(ChartCursor* c, int32_t depth, F f) {
  // Without a BEGIN the callback never runs and the caller's defaults stand.
  if (!c->PeekBegin()) return VK_SUCCESS;
  // Bounds the recursion: f gets depth + 1 and passes it on when it reads a nested block, so a
  // chain of blocks ends in an error beyond 32 levels.
  if (depth > kMaxChartBlockDepth) return VK_ERR_FORMAT;
  ChartRecord r;
  // Reads the BEGIN; the loop's first Next then replaces it with the first child.
  int status = c->Next(&r);
  for (;;) {
    // An error from the callback or from skipping its block arrives here and leaves through the
    // next line, without reading on.
    if (status == VK_SUCCESS) status = c->Next(&r);
    if (status != VK_SUCCESS) return status;
    // END has been consumed, so the cursor stands on the record after the block.
    if (r.type == 0x1034) return VK_SUCCESS;
    if (r.type == 0x000A) return VK_ERR_FORMAT;
    status = f(r, depth + 1);
    // A callback that read its child's block leaves no BEGIN here; one that ignored it does.
    // Without this skip, the ignored block's records would be taken for children of this one.
    if (status == VK_SUCCESS && c->PeekBegin()) status = SkipChartBlock(c);
  }
}

// A short string (count byte, option byte, characters) at p, as UTF-8.
int ChartShortString(const uint8_t* p, uint32_t have, int32_t biff5, std::string* out) {
  // Cleared first, so a failure leaves an empty string and not the previous text.
  out->clear();
  if (have < 1) return VK_ERR_FILE_READ;
  const uint32_t count = p[0];
  if (biff5) {
    if (have < 1 + count) return VK_ERR_FILE_READ;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t ch = p[1 + i];
      if (ch < 0x80) {
        out->push_back(static_cast<char>(ch));
      } else {
        // A byte from 0x80 up is taken as the code point of the same number and written as two
        // UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
        out->push_back(static_cast<char>(0xC0 | ch >> 6));
        out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      }
    }
    return VK_SUCCESS;
  }
  // The count is one byte, so at most 255 characters arrive.
  int32_t wide[256];
  uint32_t got = 0;
  uint64_t consumed = 0;
  const int status = BiffParseShortString(p, have, have, wide, &got, &consumed);
  if (status != VK_SUCCESS) return status;
  // A 16-bit character takes at most three bytes in UTF-8; one more byte is kept for a terminator.
  char utf8[256 * 3 + 1];
  const size_t n = XlsWideToUtf8Into(utf8, wide, got);
  out->assign(utf8, n);
  return VK_SUCCESS;
}

// hasText tells an empty string from a text record that carries no string; FillModel treats the
// two differently when it looks for a title.
struct ChartText {
  std::string text;
  int32_t hasText = 0;
  uint16_t link = 0;  // OBJECTLINK: 1 chart title, 2 value axis, 3 category axis, 4 point, 7 series axis
  uint16_t linkSeries = 0;
};

// Rows and columns are zero-based, and a single cell has equal corners. relative holds first row,
// first column, last row, last column, where 1 means that no dollar sign is written. BIFF8
// references leave sheet at -1 and name it through ixti.
struct ChartRef {
  uint16_t ixti = 0, firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  int32_t sheet = -1;  // BIFF5: the sheet index itself (no XTI)
  int32_t relative[4] = {};
};

// The line, area and marker of one DATAFORMAT: a whole series' or one point's.
struct ChartLookItem {
  // Zero flags mean automatic; a colour below counts only when its flag is set.
  int32_t fillSet = 0, lineSet = 0;
  uint32_t fillColour = 0, lineColour = 0;
  // MARKERFORMAT; automatic when none was read.
  int32_t markerSet = 0, markerSymbol = 0, markerNoFill = 0, markerNoBorder = 0;
  int64_t markerTwips = -1;  // -1: the record carries no size (BIFF5)
  uint32_t markerLine = 0, markerFill = 0;
};

struct ChartPointLookItem : ChartLookItem {
  uint32_t point = 0;
};

// What the records say about one series, before it goes into the shared model. The inherited look
// is that of the whole series; points holds the exceptions.
struct ChartSeriesItem : ChartLookItem {
  std::string name;
  int32_t defaultName = 1, hasNameText = 0;
  uint16_t categoryType = 0, valueCount = 0;
  std::vector<ChartRef> refs[3];  // name, values, categories
  // Both stay -1 until a DATAFORMAT for the whole series sets them along with hasFormat.
  int32_t seriesIndex = -1, seriesNumber = -1;
  int32_t hasFormat = 0;
  int32_t hasLabels = 0;
  ChartDataLabels labels{};
  int32_t groupIndex = 0;
  // In record order and possibly with repeats; SetPointLooks sorts them and drops the duplicates.
  std::vector<ChartPointLookItem> points;  // formats of single points, by point
};

struct ChartAxisItem {
  uint16_t type = 0xFFFF;  // 0 category, 1 value, 2 series
  int32_t reversed = 0, logarithmic = 0, crossesAtMax = 0, dateAxis = 0;
  int32_t between = 1;  // CATSERRANGE fBetween: the value axis crosses between categories
  // Each flag says that the value of the same name was fixed in the file; without it the value is
  // not passed to the model.
  int32_t minSet = 0, maxSet = 0, majorSet = 0, minorSet = 0, crossSet = 0;
  double min = 0, max = 0, major = 0, minor = 0, cross = 0;
  int32_t majorGrid = 0, minorGrid = 0;
  int32_t numberFormat = -1;  // IFMTRECORD
  int32_t majorTick = 2, minorTick = 0, labelPos = 3;  // out, none, next to the axis
  std::string title;
};

// A FRAME's block: its LINEFORMAT, AREAFORMAT and GELFRAME fill colour.
struct ChartFrameItem {
  int32_t present = 0;
  int32_t lineAuto = 1, lineStyle = 0, lineWidth = 1;
  uint32_t lineColour = 0xFF000000u;
  int32_t areaAuto = 1, noFill = 0;
  uint32_t areaColour = 0xFFFFFFFFu;
  int32_t hasFillColour = 0;
  uint32_t fillColour = 0;
};

// set turns 1 with the first record that names a chart kind, which closes the group to later
// formats. grouping is 2 or 3 for stacked groups.
struct ChartGroupItem {
  int32_t set = 0, type = 0, is3D = 0, horizontal = 0, grouping = 0, varyColors = 0;
  int32_t gap = 150, overlap = 0, startAngle = 0, holeSize = 0, bubble = 0, filledRadar = 0;
};

// Everything gathered between BOF and EOF. XlsReadChartSubstream fills the leading fields by
// position, so adding or moving a field before chartFrame means changing that initialiser too.
struct ChartReadState {
  XlsWorkbook* wb;
  ChartCursor c;
  std::vector<ChartText> texts;  // chart level
  std::vector<ChartSeriesItem> series;
  ChartAxisItem axes[3];
  int32_t axisCount = 0;
  ChartGroupItem group;
  int32_t secondaryAxes = 0;
  int32_t legend = 0, legendPosition = 3;
  int32_t pivot = 0;
  int32_t scatterBubble = 0;
  ChartFrameItem chartFrame, plotFrame;  // the chart area's and the plot area's
  std::string pivotName;  // SXVIEWLINK: the pivot table the chart's data comes from
};

// BIFF line patterns 6-8 are grey-tinted solid lines; the pen knows 0-5.
int32_t ChartPenStyle(uint16_t pattern) { return pattern <= 5 ? pattern : 0; }

// Starts from fresh defaults, so a later FRAME replaces an earlier one whole. A child that is too
// short is ignored and leaves its part automatic, while one that is too long fails the chart.
int ReadFrame(ChartReadState* s, const ChartRecord& r, int32_t depth, ChartFrameItem* frame) {
  if (r.size < 4) return VK_ERR_INVALID_PARAMETER;
  *frame = ChartFrameItem();
  frame->present = 1;
  return ReadChartBlock(&s->c, depth, [&](const ChartRecord& child, int32_t) -> int {
    const uint8_t* d = child.d;
    if (child.type == 0x1007) {
      if (child.size > 12) return VK_ERR_INVALID_PARAMETER;
      if (child.size < 10) return VK_SUCCESS;
      frame->lineAuto = ChU16(d + 8) & 1;
      if (!frame->lineAuto) {
        // The three low bytes are the colour and the top byte is forced to opaque: stored bytes 10
        // 20 30 00 (hex) give 0xFF302010.
        frame->lineColour = 0xFF000000u | (ChU32(d) & 0xFFFFFF);
        frame->lineStyle = ChartPenStyle(ChU16(d + 4));
        // Signed, because a hairline is stored as -1; it falls to one pixel like every weight
        // other than 1 and 2.
        const int16_t weight = ChI16(d + 6);
        // Hairline and narrow lines one pixel, medium two, wide three.
        frame->lineWidth = weight == 1 ? 2 : weight == 2 ? 3 : 1;
      }
    } else if (child.type == 0x100A) {
      if (child.size > 16) return VK_ERR_INVALID_PARAMETER;
      if (child.size < 12) return VK_SUCCESS;
      frame->areaAuto = ChU16(d + 10) & 1;
      if (!frame->areaAuto) {
        frame->areaColour = 0xFF000000u | (ChU32(d) & 0xFFFFFF);
        // Pattern 0 is an area without fill, whatever its colour says.
        frame->noFill = ChU16(d + 8) == 0;
      }
    } else if (child.type == 0x1066) {
      // The OfficeArt fill colour property (0x0181) among the record's words.
      for (uint32_t i = 0; i + 6 <= child.size; i += 2)
        if (ChU16(d + i) == 0x0181) {
          // The identifier is followed by a 4-byte value, hence the loop's limit of i + 6. The
          // search steps by two bytes because the property's position in the record is not fixed;
          // the first match wins.
          frame->hasFillColour = 1;
          frame->fillColour = 0xFF000000u | (ChU32(d + i + 2) & 0xFFFFFF);
          break;
        }
    }
    return VK_SUCCESS;
  });
}

// Collects the string and the link of one text from its block. The link says which chart element
// the text belongs to and may come before or after the string, so it is acted on later.
int ReadObjectText(ChartReadState* s, int32_t depth, ChartText* t) {
  return ReadChartBlock(&s->c, depth, [&](const ChartRecord& r, int32_t) -> int {
    if (r.type == 0x100D) {
      if (r.size < 4) return VK_ERR_INVALID_PARAMETER;
      const int status = ChartShortString(r.d + 2, r.size - 2u, s->wb->biff5, &t->text);
      if (status == VK_SUCCESS) t->hasText = 1;
      return status;
    }
    if (r.type == 0x1027) {
      if (r.size < 6) return VK_ERR_INVALID_PARAMETER;
      t->link = ChU16(r.d);
      t->linkSeries = ChU16(r.d + 2);
    } else if (r.type == 0x1050) {
      // Checked but not kept: a run count and 4 bytes for each run must fill the record exactly,
      // so 3 runs need 14 bytes.
      if (r.size < 2 || r.size != 2 + 4 * ChU16(r.d)) return VK_ERR_FORMAT;
    }
    return VK_SUCCESS;
  });
}

int ReadText(ChartReadState* s, const ChartRecord& r, int32_t depth, std::vector<ChartText>* list) {
  if (r.size > 32) return VK_ERR_INVALID_PARAMETER;
  if (list->size() >= kMaxChartTexts) return VK_ERR_FORMAT;
  // A text without a string is stored too, because FillModel counts the chart-level texts to
  // recognise an automatic title.
  ChartText t;
  const int status = ReadObjectText(s, depth, &t);
  if (status != VK_SUCCESS) return status;
  list->push_back(std::move(t));
  return VK_SUCCESS;
}

// BIFF5 tokens: 3-D references carry the sheet index after 10 bytes (EXTERNSHEET
// index, negative for this workbook, and reserved), rows with the relative flags in bits 15 and 14, and
// 8-bit columns; 2-D references take 3 or 6 bytes.
int ReadDataReference5(const uint8_t* p, const uint8_t* end, std::vector<ChartRef>* refs) {
  // Collects the references of a BIFF5 formula, at most 256 per list, and steps over the other
  // tokens.
  while (p < end && refs->size() < 256) {
    const uint8_t token = *p++;
    // The low five bits drop the token's class, so 0x3A, 0x5A and 0x7A are all treated as 0x1A.
    const uint8_t base = token & 0x1F;
    // Union and parenthesis tokens have no operand, so the next byte is already a token.
    if (token == 0x10 || token == 0x15) continue;
    const std::ptrdiff_t left = end - p;
    if (base == 0x1A || base == 0x1B) {
      const bool area = base == 0x1B;
      // Operand sizes: a 14-byte sheet part, then two rows and two column bytes for an area (14 +
      // 4 + 2 = 20), or one of each for a cell (14 + 2 + 1 = 17).
      if (left < (area ? 20 : 17)) return VK_ERR_FORMAT;
      const int16_t book = ChI16(p);
      const uint16_t first = ChU16(p + 10), last = ChU16(p + 12);
      const uint16_t r1 = ChU16(p + 14), r2 = area ? ChU16(p + 16) : r1;
      const uint8_t c1 = p[area ? 18 : 16], c2 = area ? p[19] : c1;
      // Advanced before the sheet is judged, so a rejected reference is still stepped over in
      // full.
      p += area ? 20 : 17;
      // A positive EXTERNSHEET index names another workbook; 0xFFFF a deleted sheet.
      if (book > 0 || first == 0xFFFF || first != last) continue;
      ChartRef ref;
      ref.sheet = first;
      // The low 14 bits are the row: 0xC004 is row 4 with both the row and the column relative.
      ref.firstRow = r1 & 0x3FFF;
      ref.lastRow = r2 & 0x3FFF;
      ref.firstColumn = c1;
      ref.lastColumn = c2;
      ref.relative[0] = r1 >> 15 & 1;
      ref.relative[1] = r1 >> 14 & 1;
      ref.relative[2] = r2 >> 15 & 1;
      ref.relative[3] = r2 >> 14 & 1;
      refs->push_back(ref);
      continue;
    }
    std::ptrdiff_t skip = 0;
    if (base == 0x1C) skip = 17;
    else if (base == 0x1D) skip = 20;
    else if (base == 0x04 || base == 0x0A || base == 0x0C) skip = 3;
    else if (base == 0x05 || base == 0x0B || base == 0x0D) skip = 6;
    else if (base == 0x09) skip = 2;
    // A cut operand of a skipped token ends the scan and keeps the references found so far, unlike
    // a cut 3-D reference, which is a format error.
    if (skip > left) break;
    p += skip;
  }
  return VK_SUCCESS;
}

// BRAI formula tokens: the 3-D cell and area references.
int ReadDataReference(ChartReadState* s, const ChartRecord& r, ChartSeriesItem* item) {
  // Layout: id and reference type in one byte each, 4 bytes not used here, the token length at 6
  // and the tokens from 8.
  if (r.size < 6) return VK_ERR_INVALID_PARAMETER;
  const uint8_t id = r.d[0], refType = r.d[1];
  // Ids 0, 1 and 2 select the name, values and categories in refs. Other ids, and series parts
  // that are not taken from cells, are passed over without error.
  if (id > 2 || refType != 2 || r.size < 8) return VK_SUCCESS;
  uint32_t length = ChU16(r.d + 6);
  const uint8_t* p = r.d + 8;
  const uint8_t* end = r.d + r.size;
  // The tokens end at the declared length or at the record's end, whichever comes first.
  if (length < static_cast<uint32_t>(end - p)) end = p + length;
  std::vector<ChartRef>& refs = item->refs[id];
  if (s->wb->biff5) return ReadDataReference5(p, end, &refs);
  while (p < end && refs.size() < 256) {
    const uint8_t token = *p++;
    const uint8_t base = token & 0x1F;
    ChartRef ref;
    if (token == 0x10 || token == 0x15) continue;
    if (base == 0x1A) {
      if (end - p < 6) return VK_ERR_FORMAT;
      ref.ixti = ChU16(p);
      // A single cell fills both corners, so later code handles nothing but ranges.
      ref.firstRow = ref.lastRow = ChU16(p + 2);
      const uint16_t col = ChU16(p + 4);
      ref.firstColumn = ref.lastColumn = col & 0xFF;
      // In BIFF8 the flags sit in the column word: bit 15 for the row, bit 14 for the column.
      // 0x4001 is column B, relative, with an absolute row.
      ref.relative[0] = ref.relative[2] = col >> 15 & 1;
      ref.relative[1] = ref.relative[3] = col >> 14 & 1;
      refs.push_back(ref);
      p += 6;
    } else if (base == 0x1B) {
      if (end - p < 10) return VK_ERR_FORMAT;
      ref.ixti = ChU16(p);
      ref.firstRow = ChU16(p + 2);
      ref.lastRow = ChU16(p + 4);
      const uint16_t c1 = ChU16(p + 6), c2 = ChU16(p + 8);
      ref.firstColumn = c1 & 0xFF;
      ref.lastColumn = c2 & 0xFF;
      ref.relative[0] = c1 >> 15 & 1;
      ref.relative[1] = c1 >> 14 & 1;
      ref.relative[2] = c2 >> 15 & 1;
      ref.relative[3] = c2 >> 14 & 1;
      refs.push_back(ref);
      p += 10;
    } else if (base == 0x19 || base == 0x1C) {
      p += 6;
    } else if (base == 0x1D) {
      p += 10;
    } else if (base == 0x09) {
      p += 2;
    }
  }
  return VK_SUCCESS;
}

// Reads the format of a whole series (point number 0xFFFF) or of one point. Both go through look,
// which refers to the series itself or to a local item that is appended once its block has been
// read without error.
int ReadDataFormat(ChartReadState* s, const ChartRecord& r, int32_t depth, ChartSeriesItem* item) {
  if (r.size != 8) return VK_ERR_INVALID_PARAMETER;
  const uint16_t point = ChU16(r.d);
  const bool whole = point == 0xFFFF;
  ChartPointLookItem single;
  single.point = point;
  ChartLookItem* look = whole ? static_cast<ChartLookItem*>(item) : &single;
  if (whole) {
    // A point's format does not touch these, so the series keeps the numbers of its own format.
    item->seriesIndex = ChU16(r.d + 2);
    item->seriesNumber = ChU16(r.d + 4);
    item->hasFormat = 1;
  }
  const int status = ReadChartBlock(&s->c, depth, [&](const ChartRecord& child, int32_t) -> int {
    if (child.type == 0x100C && child.size >= 2) {
      if (!whole) return VK_SUCCESS;  // labels are kept for the whole series
      const uint16_t flags = ChU16(child.d);
      // 0x73 is the union of the five bits read below. Flags of 0x11 show the value and the
      // category name.
      item->hasLabels = (flags & 0x73) != 0;
      item->labels.showVal = flags & 1;
      item->labels.showPercent = flags >> 1 & 1;
      item->labels.showCatName = flags >> 4 & 1;
      item->labels.showBubbleSize = flags >> 5 & 1;
      item->labels.showSerName = flags >> 6 & 1;
    } else if (child.type == 0x100A) {
      if (child.size > 16) return VK_ERR_INVALID_PARAMETER;
      // The fill counts when it is not automatic and its pattern is not 0; otherwise the colour is
      // left unset.
      if (child.size >= 12 && !(ChU16(child.d + 10) & 1) && ChU16(child.d + 8) != 0) {
        look->fillSet = 1;
        look->fillColour = 0xFF000000u | (ChU32(child.d) & 0xFFFFFF);
      }
    } else if (child.type == 0x1007) {
      if (child.size > 12) return VK_ERR_INVALID_PARAMETER;
      if (child.size >= 10 && !(ChU16(child.d + 8) & 1)) {
        look->lineSet = 1;
        look->lineColour = 0xFF000000u | (ChU32(child.d) & 0xFFFFFF);
      }
    } else if (child.type == 0x1009) {
      // Border and fill colours, kind, flags; BIFF8 adds palette indexes and
      // the size in twips.
      if (child.size > 20) return VK_ERR_INVALID_PARAMETER;
      if (child.size < 12) return VK_SUCCESS;
      const uint16_t kind = ChU16(child.d + 8), flags = ChU16(child.d + 10);
      look->markerSet = !(flags & 1) && kind <= 9;  // other kinds: automatic
      look->markerSymbol = kind;
      look->markerNoFill = flags >> 4 & 1;
      look->markerNoBorder = flags >> 5 & 1;
      look->markerLine = 0xFF000000u | (ChU32(child.d) & 0xFFFFFF);
      look->markerFill = 0xFF000000u | (ChU32(child.d + 4) & 0xFFFFFF);
      // Just the 20-byte form carries a size; -1 makes SetMarker fall back to 7 points.
      look->markerTwips = child.size >= 20 ? static_cast<int64_t>(ChU32(child.d + 16)) : -1;
    }
    return VK_SUCCESS;
  });
  if (status != VK_SUCCESS || whole) return status;
  // No series has more points than this.
  if (item->points.size() >= static_cast<size_t>(kChartMaxPoints)) return VK_SUCCESS;
  item->points.push_back(single);
  return VK_SUCCESS;
}

// Builds the series in a local item and appends it after its whole block has been read, so a
// failed block adds nothing to the list.
int ReadSeries(ChartReadState* s, const ChartRecord& r, int32_t depth) {
  if (r.size > 12) return VK_ERR_INVALID_PARAMETER;
  if (s->series.size() >= kMaxChartSeries) return VK_ERR_FORMAT;
  ChartSeriesItem item;
  if (r.size >= 8) {
    item.categoryType = ChU16(r.d);
    item.valueCount = ChU16(r.d + 6);
  }
  const int status = ReadChartBlock(&s->c, depth, [&](const ChartRecord& child, int32_t d) -> int {
    switch (child.type) {
      case 0x1006: return ReadDataFormat(s, child, d, &item);
      case 0x100D: {
        if (child.size < 4) return VK_ERR_INVALID_PARAMETER;
        const int st = ChartShortString(child.d + 2, child.size - 2u, s->wb->biff5, &item.name);
        // A name given as text clears the default flag, which keeps ResolveChart from replacing it
        // with the text of the name cell.
        item.defaultName = 0;
        item.hasNameText = 1;
        return st;
      }
      case 0x1045:
        if (child.size >= 2) item.groupIndex = ChU16(child.d);
        return VK_SUCCESS;
      case 0x1051: return ReadDataReference(s, child, &item);
      case 0x1043:
        if (child.size < 2) return VK_ERR_INVALID_PARAMETER;
        return VK_SUCCESS;
      default: return VK_SUCCESS;
    }
  });
  if (status != VK_SUCCESS) return status;
  if (item.defaultName) {
    char name[32];
    // Series number 2 gives "Series3"; without a format the name is "Series1". defaultName stays
    // 1, so a referenced name cell can still replace it.
    std::snprintf(name, sizeof name, "Series%d", (item.hasFormat ? item.seriesNumber : 0) + 1);
    item.name = name;
  }
  s->series.push_back(std::move(item));
  return VK_SUCCESS;
}

// The caller has checked that the record is 18 bytes long, which the read of the type relies on.
int ReadAxis(ChartReadState* s, const ChartRecord& r, int32_t depth, ChartAxisItem* axis) {
  axis->type = ChU16(r.d);
  return ReadChartBlock(&s->c, depth, [&](const ChartRecord& child, int32_t) -> int {
    const uint8_t* d = child.d;
    switch (child.type) {
      case 0x1020:
        if (child.size >= 8) {
          // One flag word: bit 0 puts the crossing between categories, bit 1 at the maximum, and
          // bit 2 reverses the axis.
          axis->reversed = ChU16(d + 6) >> 2 & 1, axis->crossesAtMax = ChU16(d + 6) >> 1 & 1;
          axis->between = ChU16(d + 6) & 1;
        }
        break;
      case 0x101F: {
        // Five doubles take 40 bytes and the flag word the last two.
        if (child.size < 42) return VK_ERR_INVALID_PARAMETER;
        const uint16_t o = ChU16(d + 40);
        axis->min = ChF64(d), axis->max = ChF64(d + 8), axis->major = ChF64(d + 16), axis->minor = ChF64(d + 24);
        axis->cross = ChF64(d + 32);
        // The low five bits mean automatic, so they are inverted: 0x1E leaves bit 0 clear, which
        // fixes the minimum and keeps the other four automatic.
        axis->minSet = !(o & 1), axis->maxSet = !(o >> 1 & 1), axis->majorSet = !(o >> 2 & 1);
        axis->minorSet = !(o >> 3 & 1), axis->crossSet = !(o >> 4 & 1);
        // These three bits are not inverted.
        axis->logarithmic = o >> 5 & 1, axis->reversed = o >> 6 & 1, axis->crossesAtMax = o >> 7 & 1;
        break;
      }
      case 0x1062:
        if (child.size >= 18) axis->dateAxis = ChU16(d + 16) >> 4 & 1;
        break;
      case 0x101E:
        if (child.size > 30) return VK_ERR_INVALID_PARAMETER;
        if (child.size >= 3) axis->majorTick = d[0], axis->minorTick = d[1], axis->labelPos = d[2];
        break;
      case 0x1021: {
        if (child.size < 2) return VK_ERR_INVALID_PARAMETER;
        const uint16_t which = ChU16(d);
        // Kinds 0 and 3 are valid but not kept; 1 and 2 switch the gridlines on.
        if (which > 3) return VK_ERR_FORMAT;
        if (which == 1) axis->majorGrid = 1;
        if (which == 2) axis->minorGrid = 1;
        break;
      }
      case 0x1007:
        if (child.size > 12) return VK_ERR_INVALID_PARAMETER;
        break;
      case 0x104E:
        // Kept as an id; FillModel looks up its code in the workbook.
        if (child.size >= 2) axis->numberFormat = ChU16(d);
        break;
      default: break;
    }
    return VK_SUCCESS;
  });
}

int ReadChartFormat(ChartReadState* s, const ChartRecord& r, int32_t depth) {
  if (r.size != 20) return VK_ERR_INVALID_PARAMETER;
  // The first group that names a chart kind is the one kept. Later groups are skipped whole, since
  // the model has room for one.
  if (s->group.set) return SkipChartBlock(&s->c);
  ChartGroupItem& g = s->group;
  g = ChartGroupItem();
  g.varyColors = ChU16(r.d + 16) & 1;
  int status = ReadChartBlock(&s->c, depth, [&](const ChartRecord& child, int32_t d) -> int {
    const uint8_t* p = child.d;
    switch (child.type) {
      case 0x1017: {
        if (child.size != 6) return VK_ERR_INVALID_PARAMETER;
        const uint16_t o = ChU16(p + 4);
        g.set = 1, g.type = 2;
        // The overlap changes its sign between the record and the model: a stored -100 becomes
        // 100.
        g.overlap = -ChI16(p), g.gap = ChI16(p + 2);
        g.horizontal = o & 1;
        // Bit 1 stacks and bit 2 makes it a share of the whole: 2 gives grouping 3, 6 gives 2, and
        // bit 2 alone gives 0.
        g.grouping = (o & 2) ? ((o & 4) ? 2 : 3) : 0;
        break;
      }
      case 0x1018:
      case 0x101A: {
        if (child.size < 2) return VK_ERR_INVALID_PARAMETER;
        const uint16_t o = ChU16(p);
        g.set = 1, g.type = child.type == 0x1018 ? 3 : 1;
        // Lines and areas keep the same two flags one bit lower: 1 gives grouping 3, 3 gives 2.
        g.grouping = (o & 1) ? ((o & 2) ? 2 : 3) : 0;
        break;
      }
      case 0x1019:
        if (child.size < 6) return VK_ERR_INVALID_PARAMETER;
        g.set = 1, g.type = 6;
        // A hole size other than 0 is what later turns the pie into a doughnut in ModelChartType.
        g.startAngle = ChU16(p), g.holeSize = ChU16(p + 2);
        break;
      case 0x101B:
        if (child.size > 6) {
          g.set = 1, g.type = 5, g.bubble = s->scatterBubble;
          return VK_ERR_INVALID_PARAMETER;
        }
        // An empty record is allowed and reuses the bubble flag read last, which is why that flag
        // lives in the state and not in the group.
        if (child.size > 0) {
          if (child.size < 6) return VK_ERR_FILE_READ;
          s->scatterBubble = ChU16(p + 4) & 1;
        }
        g.set = 1, g.type = 5, g.bubble = s->scatterBubble;
        break;
      case 0x103E:
      case 0x1040:
        g.set = 1, g.type = 4, g.filledRadar = child.type == 0x1040;
        break;
      case 0x103F:
        g.set = 1, g.type = 16;
        break;
      // Kept apart from the kind, as it may come before or after the kind's record; ModelChartType
      // combines the two.
      case 0x103A: g.is3D = 1; break;
      case 0x1015:
        if (child.size != 20) return VK_ERR_INVALID_PARAMETER;
        s->legend = 1;
        // Positions above 4 fall back to 3, the default.
        s->legendPosition = p[16] <= 4 ? p[16] : 3;
        return ReadChartBlock(&s->c, d, [&](const ChartRecord& inner, int32_t dd) -> int {
          if (inner.type == 0x1025) {
            // Legend texts are read to check them and move past them, then dropped. Added to the
            // chart-level texts, they would upset the count that marks an automatic title.
            std::vector<ChartText> dropped;
            return ReadText(s, inner, dd, &dropped);
          }
          return VK_SUCCESS;
        });
      default: break;
    }
    return VK_SUCCESS;
  });
  // An unstacked flat bar group gets 1, not 0. This waits for the end of the block because the 3-D
  // record may follow the bar record.
  if (status == VK_SUCCESS && g.type == 2 && !g.is3D && g.grouping == 0) g.grouping = 1;
  return status;
}

int ReadAxisParent(ChartReadState* s, const ChartRecord& r, int32_t depth) {
  if (r.size != 18) return VK_ERR_INVALID_PARAMETER;
  const uint16_t index = ChU16(r.d);
  // The secondary group is read for its chart kind only when the primary
  // one has none; its axes and texts are not kept.
  const bool primary = index == 0;
  // Index 1 is read just when an earlier record announced two axis groups; any other group is
  // skipped.
  if (!primary && !(index == 1 && s->secondaryAxes)) return SkipChartBlock(&s->c);
  std::vector<ChartText> texts;
  int32_t axisCount = 0;
  // Held locally, so that an error or a secondary group leaves the axes in the state untouched.
  ChartAxisItem axes[3];
  const int status = ReadChartBlock(&s->c, depth, [&](const ChartRecord& child, int32_t d) -> int {
    switch (child.type) {
      case 0x101D:
        if (child.size != 18) return VK_ERR_INVALID_PARAMETER;
        // The state has three slots; the blocks of further axes are skipped.
        if (axisCount >= 3) return SkipChartBlock(&s->c);
        return ReadAxis(s, child, d, &axes[axisCount++]);
      case 0x1014: return ReadChartFormat(s, child, d);
      case 0x1025: return ReadText(s, child, d, &texts);
      // A secondary group's frame is left unread here, and ReadChartBlock then skips its block.
      case 0x1032: return primary ? ReadFrame(s, child, d, &s->plotFrame) : VK_SUCCESS;
      default: return VK_SUCCESS;
    }
  });
  if (status != VK_SUCCESS || !primary) return status;
  // Titles are matched after the block has ended, because a text and its axis may come in either
  // order. The first text with a string wins for each axis.
  for (const ChartText& t : texts) {
    if (!t.hasText) continue;
    for (int32_t i = 0; i < axisCount; ++i) {
      if ((t.link == 3 && axes[i].type == 0) || (t.link == 2 && axes[i].type == 1) ||
          (t.link == 7 && axes[i].type == 2)) {
        if (axes[i].title.empty()) axes[i].title = t.text;
        break;
      }
    }
  }
  for (int32_t i = 0; i < axisCount; ++i) s->axes[i] = axes[i];
  s->axisCount = axisCount;
  return VK_SUCCESS;
}

// A reference as A1 text with its sheet ("'Data'!$A$2:$A$5").
std::string ChartRefText(const XlsWorkbook* wb, const ChartRef& ref) {
  // Writes the reference as text because the shared model takes its ranges in that form. When the
  // sheet cannot be named, the text has just the cells.
  std::string out;
  const XlsGlobals* g = wb->globals;
  // BIFF5 gives the sheet index itself, BIFF8 an entry of the XTI table that has to be looked up
  // first.
  const bool direct = ref.sheet >= 0;
  if (g && (direct || (g->xtis && ref.ixti < static_cast<uint16_t>(g->xtiCount > 0 ? g->xtiCount : 0)))) {
    const int32_t first = direct ? ref.sheet : g->xtis[ref.ixti].firstSheet;
    if (first >= 0 && first < g->sheetCount && g->sheets && g->sheets[first].name) {
      char* name = nullptr;
      if (XlsWideToUtf8(&name, g->sheets[first].name) == VK_SUCCESS && name) {
        out = "'";
        for (const char* p = name; *p; ++p) {
          // An apostrophe in the name is doubled, as quoted sheet names require: Bob's becomes
          // 'Bob''s'!.
          if (*p == '\'') out += '\'';
          out += *p;
        }
        out += "'!";
      }
      if (name) V_LocalFree(name, __LINE__, __FILE__);
    }
  }
  auto cell = [&](uint16_t col, uint16_t row, int32_t rowRel, int32_t colRel) {
    char buf[24];
    char letters[4] = {};
    // Letters are base 26 without a zero and come out last letter first. Column 26 gives c = 27:
    // 'A', then (27 - 1) / 26 = 1 gives 'A' again, so AA.
    uint32_t c = col + 1u;
    int n = 0;
    char tmp[4];
    while (c > 0 && n < 3) {
      tmp[n++] = static_cast<char>('A' + (c - 1) % 26);
      c = (c - 1) / 26;
    }
    for (int i = 0; i < n; ++i) letters[i] = tmp[n - 1 - i];
    // Rows go from zero-based to one-based, and a relative part loses its dollar sign.
    std::snprintf(buf, sizeof buf, "%s%s%s%u", colRel ? "" : "$", letters, rowRel ? "" : "$", row + 1u);
    return std::string(buf);
  };
  out += cell(ref.firstColumn, ref.firstRow, ref.relative[0], ref.relative[1]);
  if (ref.firstRow != ref.lastRow || ref.firstColumn != ref.lastColumn)
    out += ":" + cell(ref.lastColumn, ref.lastRow, ref.relative[2], ref.relative[3]);
  return out;
}

int SetRange(const XlsWorkbook* wb, const std::vector<ChartRef>& refs, ChartCellRange* range) {
  // No reference leaves the range as it was, which is not an error.
  if (refs.empty()) return VK_SUCCESS;
  // The shared model holds one range: the first area of a union is kept.
  const std::string text = ChartRefText(wb, refs[0]);
  Chart_ParseCellRange(range, text.c_str());
  // The text named a sheet but the range has none, which is taken as a failed copy of the name.
  return (text.find('!') != std::string::npos && !range->sheet) ? VK_ERR_NO_MEMORY : VK_SUCCESS;
}

// Black Arial of size pt at the load's resolution: the chart texts' font
// when no font record is kept.
void ChartTextDefaults(ChartTextProps* props, double pt, int32_t resolution) {
  ChartRunProps& run = props->runProps;
  // The name is cleared first, since the copy of five letters brings no terminator.
  std::memset(run.font.faceName, 0, sizeof run.font.faceName);
  std::memcpy(run.font.faceName, "Arial", 5);
  // Points to pixels: 10 points at 96 dpi are 13.33 pixels, which gives a logical height of -13. A
  // resolution that is not positive counts as 96.
  run.font.height = (resolution > 0 ? resolution : 96) * pt / 72;
  // Negative by the Windows font convention, where it means the height of the characters and not
  // of the cell.
  run.font.logHeight = -static_cast<int32_t>(std::lround(run.font.height));
  run.font.weight = 400;
  run.sizePt = pt;
  run.fill = ChartFill{0, kChartOpaqueBlack, {}};
}

int SetTitle(ChartTitle** slot, const std::string& text) {
  // The slot stays as it was for an empty text, so callers test the pointer before they style the
  // title.
  if (text.empty()) return VK_SUCCESS;
  ChartTitle* title = ChartTitle_New();
  if (!title) return VK_ERR_NO_MEMORY;
  *slot = title;
  // The title is already in its slot here, so a failed copy leaves it with the chart, whose owner
  // frees it.
  if (Chart_SetStr(&title->text, text.c_str()) != 1) return VK_ERR_NO_MEMORY;
  title->textLength = static_cast<int32_t>(text.size());
  title->hasText = 1;
  title->layout.automatic = 1;
  // Line style 5 draws no line and fill kind 1 no fill, so the title has no box.
  title->lineFill.lineStyle = 5;
  title->lineFill.fill.kind = 1;
  return VK_SUCCESS;
}

// A formatted series marker: its kind, its size at the load's resolution
// (7 points without a size), and unless it is none its own border and fill.
void SetMarker(const ChartLookItem& in, int32_t resolution, ChartMarker* marker) {
  const double dpi = resolution > 0 ? resolution : 96;
  // A twip is 1/1440 inch: 100 twips at 96 dpi are 6.67 pixels, and the rounding below makes 7 of
  // them.
  const double pixels = in.markerTwips < 0 ? dpi * 7 / 72 : static_cast<double>(in.markerTwips) * dpi / 1440;
  // At least one pixel, so that the drawing step never takes a none marker
  // for an unformatted one; at most what any page can show.
  marker->size = static_cast<int32_t>(std::min(4096.0, std::max(1.0, pixels + 0.5)));
  marker->symbol = in.markerSymbol;
  // A marker of kind none needs no border or fill, but its size has been set, which tells it from
  // an unformatted one.
  if (marker->symbol == 0) return;
  ChartLineFill& lf = marker->lineFill;
  lf.lineAuto = 0, lf.fillAuto = 0, lf.widthAuto = 0;
  lf.lineStyle = in.markerNoBorder ? 5 : 0;
  lf.lineWidth = 1;
  lf.lineColour = in.markerLine;
  lf.fill = ChartFill{in.markerNoFill ? 1 : 0, in.markerFill, {}};
}

// Formats of single points over the series' look, one per point (a later
// format of a point wins), in point order as the pie drawing takes them.
int SetPointLooks(const ChartSeriesItem& in, int32_t dpi, ChartSeries* out) {
  // Builds the model's point list from pointers into in.points, which must not change meanwhile.
  // FillModel calls it after the series' own line, fill and marker are set, because each point
  // starts as a copy of them.
  if (in.points.empty()) return VK_SUCCESS;
  std::vector<const ChartPointLookItem*> order;
  order.reserve(in.points.size());
  for (const ChartPointLookItem& p : in.points) order.push_back(&p);
  // The sort must be stable: formats of the same point keep their record order, which lets the
  // next loop take the last one. Points 4, 2, 4 become 2, 4, 4, and the second 4 is kept.
  std::stable_sort(order.begin(), order.end(),
                   [](const ChartPointLookItem* a, const ChartPointLookItem* b) { return a->point < b->point; });
  size_t kept = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (i + 1 == order.size() || order[i + 1]->point != order[i]->point) order[kept++] = order[i];
  out->dataPoints = ChartDataPoints_New(static_cast<int>(kept));
  if (!out->dataPoints) return VK_ERR_NO_MEMORY;
  out->dataPointCount = static_cast<int32_t>(kept);
  for (size_t i = 0; i < kept; ++i) {
    const ChartPointLookItem& in1 = *order[i];
    ChartDataPoint& dp = out->dataPoints[i];
    dp = ChartDataPoint{};
    dp.idx = in1.point;
    dp.hasLineFill = 1;
    dp.lineFill = out->lineFill;
    // A colour that the point did not set is 0 and is marked automatic here, so it is not taken
    // for black.
    dp.lineFill.fillAuto = !in1.fillSet;
    dp.lineFill.lineAuto = !in1.lineSet;
    dp.lineFill.fill.colour = in1.fillColour;
    dp.lineFill.lineColour = in1.lineColour;
    dp.marker = out->marker;
    dp.hasMarker = in1.markerSet;
    // Overrides the copied series marker just when the point has a marker format of its own.
    if (in1.markerSet) SetMarker(in1, dpi, &dp.marker);
  }
  return VK_SUCCESS;
}

// Points take their own formats once they are read.
void AttachPointLooks(ChartSeries* s) {
  // Links each format to its point by number; numbers past the last point are ignored. It has to
  // run after points has been assigned, because that assignment resets the links.
  for (int32_t j = 0; s->dataPoints && j < s->dataPointCount; ++j)
    if (s->dataPoints[j].idx < s->data.points.size()) s->data.points[s->dataPoints[j].idx].dataPoint = &s->dataPoints[j];
}

// The shared model's chart kinds by meaning.
int32_t ModelChartType(const ChartGroupItem& g) {
  // Combines the kind with the 3-D, bubble and hole flags: kind 2 gives 2, or 7 in 3-D. A hole
  // takes precedence over 3-D, and a group without a known kind gives 0.
  switch (g.type) {
    case 1: return g.is3D ? 11 : 1;
    case 2: return g.is3D ? 7 : 2;
    case 3: return g.is3D ? 8 : 3;
    case 4: return 4;
    case 5: return g.bubble ? 12 : 5;
    case 6: return g.holeSize ? 13 : (g.is3D ? 10 : 6);
    case 16: return g.is3D ? 15 : 16;
    default: return 0;
  }
}

// Turns the gathered state into the shared model. It runs at the EOF, when the order of the
// records no longer matters. On failure the chart stays partly filled.
int FillModel(ChartReadState* s, ChartSpace* chart) {
  const ChartGroupItem& g = s->group;
  chart->chartType = ModelChartType(g);
  chart->grouping = g.grouping;
  chart->pivotChart = s->pivot;
  if (s->pivot && !s->pivotName.empty() && !(chart->pivotSource = ChartMem_StrDup(s->pivotName.c_str())))
    return VK_ERR_NO_MEMORY;
  chart->plotLayout.automatic = 1;
  // Chart area: the frame's line (automatic: solid black), one pixel wide,
  // filled white when automatic. Plot area: its own frame, or no line over
  // the chart area's fill.
  const ChartFrameItem& area = s->chartFrame;
  // The fill colour from the OfficeArt data takes precedence over that of the AREAFORMAT.
  const uint32_t areaFill = area.present && !area.areaAuto ? (area.hasFillColour ? area.fillColour : area.areaColour)
                                                            : kChartOpaqueWhite;
  chart->lineFill.lineStyle = area.present && !area.lineAuto ? area.lineStyle : 0;
  chart->lineFill.lineWidth = 1;
  chart->lineFill.lineColour = area.present && !area.lineAuto ? area.lineColour : kChartOpaqueBlack;
  chart->lineFill.fill = ChartFill{area.present && !area.areaAuto && area.noFill ? 1 : 0, areaFill, {}};
  const ChartFrameItem& plot = s->plotFrame;
  if (plot.present) {
    chart->plotLineFill.lineStyle = plot.lineAuto ? 0 : plot.lineStyle;
    chart->plotLineFill.lineWidth = plot.lineAuto ? 1 : plot.lineWidth;
    chart->plotLineFill.lineColour = plot.lineAuto ? kChartOpaqueBlack : plot.lineColour;
    // An automatic plot area shows the chart area's fill, so that one must be worked out first.
    const uint32_t plotFill = plot.areaAuto ? areaFill : (plot.hasFillColour ? plot.fillColour : plot.areaColour);
    chart->plotLineFill.fill = ChartFill{!plot.areaAuto && plot.noFill ? 1 : 0, plotFill, {}};
  } else {
    chart->plotLineFill.lineStyle = 5;
    chart->plotLineFill.fill = ChartFill{0, areaFill, {}};
  }
  const int32_t dpi = s->wb->resolution;
  ChartTextDefaults(&chart->textProps, 10, dpi);
  chart->groupOptions = static_cast<ChartGroupOptions*>(ChartMem_Alloc(sizeof(ChartGroupOptions)));
  if (!chart->groupOptions) return VK_ERR_NO_MEMORY;
  ChartGroupOptions* o = chart->groupOptions;
  o->varyColors = g.varyColors;
  o->is3D = g.is3D;
  o->horizontal = g.horizontal;
  o->gapWidth = g.gap;
  o->overlap = g.overlap;
  o->firstSliceAngle = static_cast<uint32_t>(g.startAngle);
  // Binary radar and scatter groups show their markers; lines follow each
  // series' own line format (a scatter of style 0 would draw nothing).
  o->radarStyle = g.filledRadar ? 0 : 1;  // filled, marker
  o->scatterStyle = 2;                    // line and marker
  // Title: the chart-title text, else the first chart-level text with a string.
  const ChartText* title = nullptr;
  // A text linked to the chart title wins over the position in the list.
  for (const ChartText& t : s->texts)
    if (t.hasText && t.link == 1) {
      title = &t;
      break;
    }
  // The fallback leaves out link 4, since the label of a single point is no title.
  for (size_t i = 0; !title && i < s->texts.size(); ++i)
    if (s->texts[i].hasText && s->texts[i].link != 4) title = &s->texts[i];
  // Three chart-level texts without a string: an automatic title, the only
  // series' own name, else "Chart Title".
  std::string automatic;
  // Reached when neither search found a string, so the third text merely stands in to switch the
  // automatic title on.
  if (!title && s->texts.size() == 3) {
    title = &s->texts[2];
    automatic = s->series.size() == 1 && !s->series[0].defaultName ? s->series[0].name : "Chart Title";
  }
  if (title) {
    const int status = SetTitle(&chart->title, title->hasText ? title->text : automatic);
    if (status != VK_SUCCESS) return status;
    if (chart->title) ChartTextDefaults(&chart->title->textProps, 13, dpi);  // none for an empty text
  }
  if (s->legend) {
    chart->legend = ChartLegend_New();
    if (!chart->legend) return VK_ERR_NO_MEMORY;
    chart->legend->position = s->legendPosition;
    chart->legend->layout.automatic = 1;
    chart->legend->lineFill.lineStyle = 5;
    chart->legend->lineFill.fill.kind = 1;
    ChartTextDefaults(&chart->legend->textProps, 10, dpi);
  }
  if (s->axisCount > 0) {
    chart->axes = ChartAxes_New(s->axisCount);
    if (!chart->axes) return VK_ERR_NO_MEMORY;
    chart->axisCount = s->axisCount;
    // Every axis belongs to the one chart group kept.
    chart->axisIds = static_cast<int32_t*>(ChartMem_Alloc(sizeof(int32_t) * static_cast<size_t>(s->axisCount)));
    if (!chart->axisIds) return VK_ERR_NO_MEMORY;
    chart->axisIdCount = s->axisCount;
    // Ids run from 1 and match the axisId given to each axis below.
    for (int32_t i = 0; i < s->axisCount; ++i) chart->axisIds[i] = i + 1;
    for (int32_t i = 0; i < s->axisCount; ++i) {
      ChartAxis& a = chart->axes[i];
      const ChartAxisItem& x = s->axes[i];
      a.SetConstructionDefaults();
      a.deleted = 0;
      ChartTextDefaults(&a.textProps, 10, dpi);
      // The model's kinds are 0 category, 1 date, 2 series and 3 value.
      a.kind = x.type == 1 ? 3 : x.type == 2 ? 2 : (x.dateAxis ? 1 : 0);
      if (x.dateAxis) chart->hasDateAxis = 1;
      const bool valueAxis = x.type == 1;
      // True when both sides agree: in a column chart the category axis is horizontal and the
      // value axis is not; horizontal bars swap the two.
      a.horizontal = valueAxis == (g.horizontal != 0);
      a.position = a.horizontal ? 1 : 2;
      a.axisId = static_cast<uint32_t>(i + 1);
      // The first axis crosses the second, and every other axis crosses the first.
      a.crossAxisId = static_cast<uint32_t>(i == 0 ? 2 : 1);
      a.orientation = x.reversed;
      a.hasMajorGridlines = x.majorGrid;
      a.hasMinorGridlines = x.minorGrid;
      a.majorTickMark = x.majorTick;
      a.minorTickMark = x.minorTick;
      a.tickLabelPos = x.labelPos;
      a.line.lineStyle = 0;
      a.line.lineWidth = 1;
      a.line.lineColour = kChartAxisGrey;
      // Copied after the axis line is complete, so the gridlines get the same grey one-pixel line.
      a.majorGridlines = a.line;
      a.minorGridlines = a.line;
      // The axis' number format by its workbook id, else "General".
      char* code = nullptr;
      const int32_t* wide = x.numberFormat >= 0 ? s->wb->GetNumberFormat(x.numberFormat) : nullptr;
      // A code that cannot be converted is dropped, and the axis falls back to "General" without
      // failing the chart.
      if (wide && XlsWideToUtf8(&code, wide) != VK_SUCCESS && code) {
        V_LocalFree(code, __LINE__, __FILE__);
        code = nullptr;
      }
      const int set = Chart_SetStr(&a.formatCode, code ? code : "General");
      // Freed before the result is tested, so that the error return does not leak it.
      if (code) V_LocalFree(code, __LINE__, __FILE__);
      if (set != 1) return VK_ERR_NO_MEMORY;
      NumFmt_Classify(a.formatCode, &a.formatClass);
      if (valueAxis) {
        // Limits, units and logarithmic scale go to value axes alone. Units that were not fixed
        // keep their construction defaults.
        a.minSet = x.minSet, a.min = x.min;
        a.maxSet = x.maxSet, a.max = x.max;
        if (x.majorSet) a.majorUnit = x.major;
        if (x.minorSet) a.minorUnit = x.minor;
        if (x.logarithmic) a.logBase = 10;
        if (x.crossSet) a.crossesAtSet = 1, a.crossesAt = x.cross;
      }
      if (x.crossesAtMax) a.crosses = 2;
      if (x.type == 2) a.skip = 1;
      // The category axis says where the value axis crosses it; the shared
      // model keeps that on the value axis (0 between categories, 1 on them).
      if (valueAxis)
        for (int32_t k = 0; k < s->axisCount; ++k)
          if (k != i && s->axes[k].type == 0) a.crossBetween = s->axes[k].between ? 0 : 1;
      const int status = SetTitle(&a.title, x.title);
      if (status != VK_SUCCESS) return status;
      if (a.title) ChartTextDefaults(&a.title->textProps, 10, dpi);
    }
  }
  if (!s->series.empty()) {
    const int count = static_cast<int>(s->series.size());
    chart->series = ChartSeriesArray_New(count);
    if (!chart->series) return VK_ERR_NO_MEMORY;
    // Set once the array exists, so the count never covers series that were not allocated.
    chart->seriesCount = count;
    for (int i = 0; i < count; ++i) {
      ChartSeries& out = chart->series[i];
      const ChartSeriesItem& in = s->series[static_cast<size_t>(i)];
      out.chartType = chart->chartType;
      // Without a format of its own, a series is numbered by its place in the list.
      out.idx = static_cast<uint32_t>(in.hasFormat ? in.seriesIndex : i);
      out.order = static_cast<uint32_t>(in.hasFormat ? in.seriesNumber : i);
      // Lets ResolveChart replace the made-up name with the text of the name cell.
      out.nameDefaulted = in.defaultName;
      if (Chart_SetStr(&out.name, in.name.c_str()) != 1) return VK_ERR_NO_MEMORY;
      out.hasDataLabels = in.hasLabels;
      out.dataLabels = in.labels;
      out.lineFill.fillAuto = !in.fillSet;
      out.lineFill.lineAuto = !in.lineSet;
      out.lineFill.widthAuto = 1;
      out.lineFill.fill.kind = 0;
      out.lineFill.fill.colour = in.fillColour;
      out.lineFill.lineColour = in.lineColour;
      if (in.markerSet) SetMarker(in, dpi, &out.marker);
      // Has to follow the look and marker above, which the points copy.
      int status = SetPointLooks(in, dpi, &out);
      if (status == VK_SUCCESS) status = SetRange(s->wb, in.refs[0], &out.nameRange);
      if (status == VK_SUCCESS) status = SetRange(s->wb, in.refs[1], &out.data.valueRange);
      // A category type of 3 or a single cell gives no usable category range.
      const std::vector<ChartRef>& cats = in.refs[2];
      // The test runs from the first corner of the first area to the last corner of the last one,
      // so a union of several cells still counts as a range.
      const bool usable = in.categoryType != 3 && !cats.empty() &&
                          !(cats.front().firstRow == cats.back().lastRow &&
                            cats.front().firstColumn == cats.back().lastColumn);
      if (status == VK_SUCCESS && usable) status = SetRange(s->wb, cats, &out.data.categoryRange);
      if (status != VK_SUCCESS) return status;
    }
  }
  return VK_SUCCESS;
}

// The main loop: the readers of series, axis groups, texts and frames consume their own blocks, so
// open follows just the block of the CHART record.
int ReadChartRecords(ChartReadState* s, ChartSpace* chart) {
  ChartRecord r;
  int64_t open = 0;  // the CHART block, balanced by the EOF
  for (;;) {
    int status = s->c.Next(&r);
    if (status != VK_SUCCESS) return status;
    switch (r.type) {
      // The model is filled only when every BEGIN counted here has met its END; the cursor is then
      // just past the EOF.
      case 0x000A: return open == 0 ? FillModel(s, chart) : VK_ERR_FORMAT;
      case 0x1002:
        if (r.size != 16) return VK_ERR_INVALID_PARAMETER;
        break;
      case 0x1033: ++open; break;
      case 0x1034:
        if (--open < 0) return VK_ERR_FORMAT;
        break;
      case 0x1003: status = ReadSeries(s, r, 1); break;
      case 0x1041: status = ReadAxisParent(s, r, 1); break;
      case 0x1025: status = ReadText(s, r, 1, &s->texts); break;
      case 0x1032: status = ReadFrame(s, r, 1, &s->chartFrame); break;
      case 0x1046:
        if (r.size < 2) return VK_ERR_INVALID_PARAMETER;
        // Has to be known before the secondary axis group arrives, because ReadAxisParent decides
        // by it.
        s->secondaryAxes = ChU16(r.d) == 2;
        break;
      case 0x00A1:
        if (r.size != 34) return VK_ERR_FORMAT;
        break;
      case 0x0858: {
        // Record type and flags, a character count, a high-byte flag and
        // the characters (those past the record are dropped).
        if (r.size < 7) return VK_ERR_INVALID_PARAMETER;
        s->pivot = 1;
        const uint32_t wide = r.d[6] & 1;
        // The smallest of the declared count, the characters the record holds and the buffer's
        // limit. A 17-byte record with 16-bit characters holds (17 - 7) >> 1 = 5.
        const uint32_t count = std::min<uint32_t>({ChU16(r.d + 4), (r.size - 7u) >> wide, 255u});
        int32_t chars[256];
        for (uint32_t i = 0; i < count; ++i) chars[i] = wide ? ChU16(r.d + 7 + 2 * i) : r.d[7 + i];
        char utf8[256 * 3 + 1];
        s->pivotName.assign(utf8, XlsWideToUtf8Into(utf8, chars, count));
        break;
      }
      case 0x0809: {
        // A substream inside the chart is skipped whole, nesting bounded.
        int32_t nested = 1;
        // Starts at 1 for the BOF just read and ends with the matching EOF, so the inner EOF is
        // not taken for the chart's own.
        while (nested > 0 && status == VK_SUCCESS) {
          status = s->c.Next(&r);
          if (status != VK_SUCCESS) break;
          if (r.type == 0x0809 && ++nested > kMaxNestedSubstreams) status = VK_ERR_FORMAT;
          if (r.type == 0x000A) --nested;
        }
        break;
      }
      default: break;
    }
    // The CHART record's block holds the chart's records; other blocks
    // left by their record (DAT, unknown ones) are skipped.
    if (status == VK_SUCCESS && r.type != 0x1002 && s->c.PeekBegin()) status = SkipChartBlock(&s->c);
    if (status != VK_SUCCESS) return status;
  }
}

// Cells of the loaded sheets by position, built for the sheets that a
// chart's references name.
struct ChartCellIndex {
  // The four vectors run in parallel by sheet index. Names are converted once; the cells of a
  // sheet are indexed when a reference first needs them.
  std::vector<std::string> names;  // UTF-8 sheet names by sheet index
  // Row 4, column 2 has the key 4 << 8 | 2 = 1026, so sorting by key sorts by row and then by
  // column.
  std::vector<std::vector<std::pair<uint32_t, int32_t>>> cells;  // (row << 8 | column, cell index), sorted
  std::vector<char> built;
  std::vector<std::pair<int32_t, int32_t>> last;  // last cell row and column (1-based) by sheet
  // Points of all charts of one load: a file of many series over whole
  // columns would otherwise take gigabytes.
  int64_t pointBudget = kMaxChartPointsPerLoad;
};

void ChartSheetNames(const XlsWorkbook* wb, ChartCellIndex* index) {
  // The smaller of the two counts, so that an index is valid both for the loaded sheets and for
  // the global list.
  const int32_t count = std::max(0, std::min(wb->sheetCount, wb->globals->sheetCount));
  if (index->names.empty()) {
    index->names.resize(static_cast<size_t>(count));
    index->cells.resize(static_cast<size_t>(count));
    index->built.assign(static_cast<size_t>(count), 0);
    index->last.assign(static_cast<size_t>(count), {0, 0});
    for (int32_t i = 0; i < count; ++i) {
      char* utf8 = nullptr;
      // A name that is absent or cannot be converted stays empty but keeps its place, so the
      // positions still equal the sheet indexes.
      if (wb->globals->sheets[i].name && XlsWideToUtf8(&utf8, wb->globals->sheets[i].name) == VK_SUCCESS && utf8)
        index->names[static_cast<size_t>(i)] = utf8;
      if (utf8) V_LocalFree(utf8, __LINE__, __FILE__);
    }
  }
}

// Builds the position index of sheet i's cells once.
void ChartSheetCells(const XlsWorkbook* wb, ChartCellIndex* index, int32_t i) {
  if (index->built[static_cast<size_t>(i)]) return;
  const XlsSheet& sheet = wb->sheets[i];
  auto& list = index->cells[static_cast<size_t>(i)];
  list.reserve(static_cast<size_t>(std::max(sheet.cellCount, 0)));
  auto& last = index->last[static_cast<size_t>(i)];
  for (int32_t c = 0; sheet.cells && c < sheet.cellCount; ++c) {
    const XlsCell& cell = sheet.cells[c];
    list.emplace_back(static_cast<uint32_t>(cell.row) << 8 | (cell.column & 0xFF), c);
    // Kept one-based to be compared directly with the one-based ends of a range.
    last.first = std::max(last.first, cell.row + 1);
    last.second = std::max(last.second, (cell.column & 0xFF) + 1);
  }
  // Stable, so that several records for one cell keep their order and ChartCellAt finds the first
  // of them.
  std::stable_sort(list.begin(), list.end(),
                   [](const std::pair<uint32_t, int32_t>& a, const std::pair<uint32_t, int32_t>& b) {
                     return a.first < b.first;
                   });
  index->built[static_cast<size_t>(i)] = 1;
}

// Compares the names byte for byte, case included. The sheet's cells are indexed before its number
// is returned, so a caller can use ChartCellAt and last at once.
int32_t ChartSheetOf(const XlsWorkbook* wb, ChartCellIndex* index, const char* name) {
  if (!name || !wb->globals || !wb->globals->sheets) return -1;
  ChartSheetNames(wb, index);
  for (size_t i = 0; i < index->names.size(); ++i)
    if (index->names[i] == name) {
      ChartSheetCells(wb, index, static_cast<int32_t>(i));
      return static_cast<int32_t>(i);
    }
  return -1;
}

const XlsCell* ChartCellAt(const XlsWorkbook* wb, const ChartCellIndex& index, int32_t sheet, int32_t row,
                           int32_t column) {
  const auto& list = index.cells[static_cast<size_t>(sheet)];
  const uint32_t key = static_cast<uint32_t>(row) << 8 | static_cast<uint32_t>(column & 0xFF);
  // The lowest possible cell index makes the search stop at the first entry with the key. Row and
  // column are zero-based, and the sheet must have been indexed.
  auto it = std::lower_bound(list.begin(), list.end(), std::make_pair(key, INT32_MIN));
  if (it == list.end() || it->first != key) return nullptr;
  return &wb->sheets[sheet].cells[it->second];
}

// c: a cell of the sheet's (ChartCellAt).
const char* ChartCellText(const XlsWorkbook* wb, int32_t sheet, const XlsCell* c) {
  // The cell's own text comes first, then its shared string. A cell with neither, such as a plain
  // number, gives null. The text belongs to the workbook, so callers copy it.
  if (!c || sheet < 0 || sheet >= wb->sheetCount) return nullptr;
  if (const char* text = XlsCellText(&wb->sheets[sheet].cellTexts, *c)) return text;
  const int32_t shared = XlsCellSharedString(*c);
  if (shared >= 0 && wb->sharedStrings && shared < wb->sharedStrings->unique)
    return wb->sharedStrings->entries[shared].text;
  return nullptr;
}

// A NaN is what a cell holds before a number is stored, so it counts as no number even in a number
// cell.
bool ChartCellIsNumber(const XlsCell* c) {
  return c && (c->kind == kXlsCellNumber || c->kind == kXlsCellDateTime) && !std::isnan(c->value);
}

// A pivot chart's source: the first sheet whose name occurs in the pivot
// table name the chart gives and that holds a pivot table.
int32_t ChartPivotSheet(const XlsWorkbook* wb, ChartCellIndex* index, const char* source) {
  if (!source || !wb->globals || !wb->globals->sheets) return -1;
  ChartSheetNames(wb, index);
  const std::string text = source;
  for (size_t i = 0; i < index->names.size(); ++i) {
    const XlsSheet& sheet = wb->sheets[i];
    // An empty name would be found in any text, so it is ruled out first.
    if (index->names[i].empty() || text.find(index->names[i]) == std::string::npos || !sheet.pivotViews ||
        sheet.pivotCount < 1)
      continue;
    ChartSheetCells(wb, index, static_cast<int32_t>(i));
    return static_cast<int32_t>(i);
  }
  return -1;
}

// A pivot chart's series without references: from the pivot's first data
// row down, categories in its first column, values in its first data column
// plus the series' position; the last row (the grand total) is not a point.
int ReadPivotSeries(const XlsWorkbook* wb, ChartCellIndex* index, int32_t sheet, int32_t position, ChartSeries* s) {
  const uint16_t* area = wb->sheets[sheet].pivotViews[0].area;
  const int32_t firstRow = area[5], lastRow = area[1], categoryColumn = area[2];
  const int32_t valueColumn = area[6] + position;
  // Binary sheets have 256 columns; the cell index keys on eight bits.
  if (valueColumn > 0xFF || categoryColumn > 0xFF) return VK_SUCCESS;
  // The difference leaves out the last row: first data row 3 and last row 8 give 5 points, rows 3
  // to 7.
  const int64_t n = std::min<int64_t>({static_cast<int64_t>(lastRow) - firstRow, kChartMaxPoints, index->pointBudget});
  if (n <= 0) return VK_SUCCESS;
  // Taken from the budget of the whole load, so the charts resolved later get what is left.
  index->pointBudget -= n;
  s->data.points.assign(static_cast<size_t>(n), ChartPoint{0, 0, 0, nullptr});
  // One level with a slot for each point; a slot stays null where the category cell has no text.
  s->data.levels.assign(1, std::vector<char*>(static_cast<size_t>(n), nullptr));
  bool first = true;
  for (int64_t k = 0; k < n; ++k) {
    const int32_t row = firstRow + static_cast<int32_t>(k);
    ChartPoint& p = s->data.points[static_cast<size_t>(k)];
    p.x = static_cast<double>(k + 1);
    const XlsCell* c = ChartCellAt(wb, *index, sheet, row, valueColumn);
    if (ChartCellIsNumber(c)) {
      p.y = c->value;
      // The first number sets both limits; starting from 0 would stretch the range of values that
      // all lie above or below it.
      if (first || p.y < s->data.yMin) s->data.yMin = p.y;
      if (first || p.y > s->data.yMax) s->data.yMax = p.y;
      first = false;
    } else {
      // The point keeps its place with y at 0, so the later points still line up with their
      // categories.
      p.missing = 1;
    }
    const char* text = ChartCellText(wb, sheet, ChartCellAt(wb, *index, sheet, row, categoryColumn));
    if (!text) continue;
    char*& slot = s->data.levels[0][static_cast<size_t>(k)];
    slot = ChartMem_StrDup(text);
    if (!slot) return VK_ERR_NO_MEMORY;
  }
  s->data.xMin = 1;
  s->data.xMax = static_cast<double>(n);
  return VK_SUCCESS;
}

// The chart's x and y extents over its series (stacked groups by their sums),
// swapped for horizontal bars, as the renderer scales the axes by them.
void ChartExtents(ChartSpace* chart) {
  if (chart->seriesCount < 1) return;
  const bool stacked = chart->grouping == 2 || chart->grouping == 3;
  size_t longest = 0;
  for (int i = 0; i < chart->seriesCount; ++i) {
    const ChartSeriesData& data = chart->series[i].data;
    // The first series sets the limits and the others widen them.
    chart->xMin = i ? std::min(chart->xMin, data.xMin) : data.xMin;
    chart->xMax = i ? std::max(chart->xMax, data.xMax) : data.xMax;
    chart->yMin = i ? std::min(chart->yMin, data.yMin) : data.yMin;
    chart->yMax = i ? std::max(chart->yMax, data.yMax) : data.yMax;
    longest = std::max(longest, data.points.size());
  }
  if (stacked) {
    // Sums start from 0, so the extent of a stacked group includes the zero line: sums of 5 and 8
    // give 0 to 8.
    chart->yMin = chart->yMax = 0;
    for (size_t p = 0; p < longest; ++p) {
      double sum = 0;
      for (int i = 0; i < chart->seriesCount; ++i)
        if (p < chart->series[i].data.points.size()) sum += chart->series[i].data.points[p].y;
      chart->yMin = std::min(chart->yMin, sum);
      chart->yMax = std::max(chart->yMax, sum);
    }
  }
  if (chart->groupOptions && chart->groupOptions->horizontal) {
    // The values of horizontal bars run along x, so both pairs change places once they are
    // complete.
    std::swap(chart->xMin, chart->yMin);
    std::swap(chart->xMax, chart->yMax);
  }
}

// Names, values and categories of the series from the cells they reference.
int ResolveChart(const XlsWorkbook* wb, ChartCellIndex* index, ChartSpace* chart) {
  // A null chart passes through untouched, so callers hand over every slot without a test.
  for (int32_t i = 0; chart && i < chart->seriesCount; ++i) {
    ChartSeries& s = chart->series[i];
    if (s.nameDefaulted && s.nameRange.valid) {
      const int32_t sheet = ChartSheetOf(wb, index, s.nameRange.sheet);
      // Ranges are one-based and the cell index is zero-based, hence the - 1 here and below.
      const char* text = sheet >= 0 ? ChartCellText(wb, sheet, ChartCellAt(wb, *index, sheet, s.nameRange.firstRow - 1,
                                                                            s.nameRange.firstCol - 1))
                                    : nullptr;
      if (text) {
        if (Chart_SetStr(&s.name, text) != 1) return VK_ERR_NO_MEMORY;
        s.nameDefaulted = 0;
      }
    }
    const ChartCellRange& v = s.data.valueRange;
    // Without any reference, a pivot chart takes its data from the pivot table, the series'
    // position choosing the column.
    if (!v.valid && !s.data.categoryRange.valid && chart->pivotChart) {
      const int32_t pivot = ChartPivotSheet(wb, index, chart->pivotSource);
      const int status = pivot >= 0 ? ReadPivotSeries(wb, index, pivot, i, &s) : VK_SUCCESS;
      if (status != VK_SUCCESS) return status;
      AttachPointLooks(&s);
      continue;
    }
    const int32_t sheet = v.valid ? ChartSheetOf(wb, index, v.sheet) : -1;
    // Without a sheet for its values the series keeps no points, and its categories are not read
    // either.
    if (sheet < 0) continue;
    int32_t lastRow = v.singleCell ? v.firstRow : v.lastRow, lastCol = v.singleCell ? v.firstCol : v.lastCol;
    // Cells past the sheet's last cell are all missing: the range ends there.
    lastRow = std::min(lastRow, index->last[static_cast<size_t>(sheet)].first);
    // A reference to $A$1:$A$65536 on a sheet whose last cell is in row 20 shrinks to 20 rows,
    // which also spares the point budget.
    lastCol = std::min(lastCol, index->last[static_cast<size_t>(sheet)].second);
    const int64_t rows = static_cast<int64_t>(lastRow) - v.firstRow + 1, cols = static_cast<int64_t>(lastCol) - v.firstCol + 1;
    // The range starts past the sheet's last cell, so nothing is left of it.
    if (rows <= 0 || cols <= 0) continue;
    const int64_t n = std::min<int64_t>({rows * cols, kChartMaxPoints, index->pointBudget});
    if (n <= 0) continue;
    index->pointBudget -= n;
    s.data.points.assign(static_cast<size_t>(n), ChartPoint{0, 0, 0, nullptr});
    bool first = true;
    for (int64_t k = 0; k < n; ++k) {
      // A single column is walked downwards, otherwise the walk goes to the right: $B$2:$B$5 reads
      // column 1 at rows 1 to 4, zero-based.
      const XlsCell* c = ChartCellAt(wb, *index, sheet, static_cast<int32_t>(v.firstRow - 1 + (cols == 1 ? k : 0)),
                                     static_cast<int32_t>(v.firstCol - 1 + (cols == 1 ? 0 : k)));
      ChartPoint& p = s.data.points[static_cast<size_t>(k)];
      p.x = static_cast<double>(k + 1);
      if (!ChartCellIsNumber(c)) {
        p.missing = 1;
        continue;
      }
      p.y = c->value;
      if (first || p.y < s.data.yMin) s.data.yMin = p.y;
      if (first || p.y > s.data.yMax) s.data.yMax = p.y;
      first = false;
    }
    s.data.xMin = 1;
    s.data.xMax = static_cast<double>(n);
    // Done before the categories, because a series without usable categories leaves the loop
    // early.
    AttachPointLooks(&s);
    const ChartCellRange& cr = s.data.categoryRange;
    const int32_t catSheet = cr.valid ? ChartSheetOf(wb, index, cr.sheet) : -1;
    if (catSheet < 0) continue;
    // The direction comes from the category range itself, so categories in a row can go with
    // values in a column.
    const int32_t catCols = (cr.singleCell ? cr.firstCol : cr.lastCol) - cr.firstCol + 1;
    // As many slots as there are values: surplus categories are not read, and lacking ones stay
    // null.
    s.data.levels.assign(1, std::vector<char*>(static_cast<size_t>(n), nullptr));
    for (int64_t k = 0; k < n; ++k) {
      const XlsCell* c = ChartCellAt(wb, *index, catSheet, static_cast<int32_t>(cr.firstRow - 1 + (catCols == 1 ? k : 0)),
                                     static_cast<int32_t>(cr.firstCol - 1 + (catCols == 1 ? 0 : k)));
      const char* text = ChartCellText(wb, catSheet, c);
      if (!text) continue;
      char*& slot = s.data.levels[0][static_cast<size_t>(k)];
      slot = ChartMem_StrDup(text);
      if (!slot) return VK_ERR_NO_MEMORY;
    }
  }
  // Needs the limits of every series, so it follows the loop.
  if (chart) ChartExtents(chart);
  return VK_SUCCESS;
}

}  // namespace wrksheet_chart_detail

namespace wch = wrksheet_chart_detail;

// The storage comes from ChartMem_Alloc without a constructor call, so it has to go back through
// XlsFreeChart and not through delete.
ChartSpace* XlsNewChart() { return static_cast<ChartSpace*>(ChartMem_Alloc(sizeof(ChartSpace))); }

void XlsFreeChart(ChartSpace* chart) {
  if (!chart) return;
  // The contents go first, while the structure that points to them still exists.
  chart->Free();
  ChartMem_Free(chart);
}

int XlsReadChartSubstream(XlsWorkbook* wb, const uint8_t* bytes, int64_t length, int64_t* at, ChartSpace* chart) {
  if (!wb || !bytes || !at || !chart) return VK_ERR_INVALID_PARAMETER;
  try {
    // Filled by position in the order of ChartReadState's fields; the 3 is the default legend
    // position. Fields after scatterBubble take their own defaults.
    wch::ChartReadState state{wb, {bytes, length, *at}, {}, {}, {}, 0, {}, 0, 0, 3, 0, 0};
    const int status = wch::ReadChartRecords(&state, chart);
    *at = state.c.at;
    // After an error status the offset has been handed back as well, and shows how far the reading
    // came. After an exception it keeps its starting value.
    return status;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsResolveChartData(XlsWorkbook* wb) {
  if (!wb) return VK_ERR_INVALID_PARAMETER;
  try {
    // One index serves the whole workbook, so each sheet is indexed at most once and all charts
    // draw on the same point budget.
    wch::ChartCellIndex index;
    for (int32_t i = 0; wb->sheets && i < wb->sheetCount; ++i) {
      XlsSheet& sheet = wb->sheets[i];
      int status = wch::ResolveChart(wb, &index, sheet.chart);
      // Walks the full capacity and not a count of used shapes; entries without a chart are passed
      // on as null and do nothing.
      for (int32_t k = 0; status == VK_SUCCESS && sheet.drawing && sheet.drawing->shapes && k < sheet.drawing->capacity; ++k)
        status = wch::ResolveChart(wb, &index, sheet.drawing->shapes[k].chart);
      for (int32_t k = 0; status == VK_SUCCESS && sheet.objects && k < sheet.objectCount; ++k)
        status = wch::ResolveChart(wb, &index, sheet.objects[k].chart);
      // The first failure ends the run; charts resolved before it keep their data.
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
