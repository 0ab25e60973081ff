// Display texts of numeric cells, differential formats, page selection and
// the reset of a cached workbook.
#ifndef VK_XLS_CELLFRMT_H
#define VK_XLS_CELLFRMT_H

#include <cstddef>
#include <cstdint>

#include "vkkrn_io.h"

struct XlsWorkbook;
struct XlsXf;
struct DrawFontDesc;
struct NumFmtDateParts;

// One cell: what the formatter reads first, then the sheet model's fields.
// One per stored cell (400,000 in a large workbook): wide fields first so
// nothing is padded, rows and XF indexes as the records store them (16
// bits), the column (a MULRK's columns can run past 16 bits) with the kind
// and marks in one word. Position, width and height come from the sheet's
// rows, columns and merged ranges (XlsCellBoxOf), fill and border marks
// from the XF (XlsView_CellMarks), and the merged range of the few cells in
// one from the sheet's list (XlsCellMergedRange): nothing a cell can derive
// is stored.
// Packed to 4 bytes: an array of them has no padding between cells.
#pragma pack(push, 4)
struct XlsCell {
  // NaN (bits 0x7FFFFFFFFFFFFFFF) until a value is set. A shared-string
  // cell has no number: its string's index rides in the low 32 bits of the
  // NaN (XlsCellSharedString), so the value stays NaN.
  double value = 0;
  // Where its text (UTF-8) starts in its sheet's texts (XlsCellText); 0 for
  // none. An offset, not a pointer: half the bytes for every cell.
  uint32_t textAt = 0;
  uint16_t xfIndex = 0;
  uint16_t row = 0;
  int32_t column : 20;     // at most 65535 + 10921 (the entries a MULRK can hold)
  uint32_t kind : 4;       // XlsCellKind
  uint32_t blank : 1;
  uint32_t placement : 2;  // kXlsCellPlaced, kXlsCellSpans
  uint32_t inRange : 1;    // the sheet's cellRanges hold its merged range
  XlsCell() : column(0), kind(0), blank(0), placement(0), inRange(0) {}
};
#pragma pack(pop)
static_assert(sizeof(XlsCell) <= 20, "XlsCell grew");

// Placement marks: x, y and height from the cell's column and row; the
// height of its merged range instead of its row's.
constexpr int8_t kXlsCellPlaced = 1, kXlsCellSpans = 2;

// Working buffers hold 255 characters and a terminator.
constexpr int kXlsTextBuffer = 256;

// What the cells of one pass over a loaded sheet share: the texts and kinds
// of the last few number formats looked up (neighbouring cells often take
// turns between styles), and the digit, '#' and '.' widths of the last few fonts.
// Only for a pass in which formats and fonts do not change.
struct XlsFormatMemo {
  static constexpr int kFormats = 8;
  struct Format {
    int32_t id = INT32_MIN;
    int32_t kind = 0;
    wchar_t text[kXlsTextBuffer];
    // A sections format split and cleaned once (parsed 0 until then): each
    // section's integer and fraction patterns as spans of patterns.
    struct Section {
      int16_t integerAt, integerLength, fractionAt, fractionLength;
      int8_t textOnly, thousands;
    };
    int32_t parsed = 0, sectionCount = 0;
    Section sections[3];
    wchar_t patterns[kXlsTextBuffer];
    // The code in UTF-8 for the shared renderer of its full rules (empty
    // when the code holds none of the marks those rules need).
    char utf8[kXlsTextBuffer * 3];
  };
  Format formats[kFormats];
  int32_t nextFormat = 0;  // the entry replaced next
  // By XF font index: styles that differ only in their number format
  // often each name their own copy of one font.
  static constexpr int kFonts = 4;
  struct FontWidths {
    int32_t fontKey = INT32_MIN;
    double zeroWidth = 0, hashWidth = 0, pointWidth = 0;
  };
  FontWidths fonts[kFonts];
  int32_t nextFont = 0;  // the entry replaced next
};

// The texts of one sheet's cells back to back in one block, each found by
// its offset (XlsCell::textAt). Byte 0 is never a text's, so offset 0 means
// none. Plain data: copied with its sheet, freed once.
struct XlsTextArena {
  char* data = nullptr;  // V_LocalFree
  uint32_t used = 0, size = 0;
  // Room for bytes at the end: its offset in *at and its address (valid
  // until the next Allocate), or null out of memory or past 4 GB.
  char* Allocate(size_t bytes, uint32_t* at);
  // A copy of text (bytes long, a terminator added); its offset, 0 when
  // out of memory or past 4 GB.
  uint32_t Add(const char* text, size_t bytes);
  const char* At(uint32_t at) const { return at && at < used ? data + at : nullptr; }
  // Gives back the block's unused end.
  void Compact();
  void Free();
};

// The text of a cell whose texts are texts (null for none).
inline const char* XlsCellText(const XlsTextArena* texts, const XlsCell& cell) {
  return texts && cell.textAt ? texts->At(cell.textAt) : nullptr;
}

// The display text into arena (an invalid parameter without one; a text
// the cell had stays there unused). width: the cell's (XlsCellBoxOf), in
// the units texts are measured in; General fits its digits to it.
int XlsFormatCellValue(XlsWorkbook* workbook, XlsCell* cell, double width, XlsFormatMemo* memo,
                       XlsTextArena* arena);
// The font of an XF (font index 4 is never stored; an index outside the
// table takes the first font; "Calibri" 14.666 pixels without fonts).
void XlsXfFont(const XlsWorkbook* workbook, const XlsXf* xf, DrawFontDesc* out);
// 1 when the text is final (overflow marks, scientific), 0 for a plain number.
int XlsFormatGeneral(XlsWorkbook* workbook, const XlsCell* cell, double width, wchar_t* out, double value,
                     XlsFormatMemo* memo = nullptr);
void XlsFormatSections(XlsWorkbook* workbook, const XlsCell* cell, double width, const wchar_t* format,
                       wchar_t* out, double value, XlsFormatMemo* memo = nullptr);
// swprintf into out; negative (and an empty out) when the text does not fit.
int XlsFormatWide(wchar_t* out, int count, const wchar_t* format, ...);
// Date and time codes, and Japanese era codes.
void XlsFormatDate(XlsWorkbook* workbook, const wchar_t* format, wchar_t* out, double value);
void XlsFormatJapaneseDate(XlsWorkbook* workbook, const wchar_t* format, wchar_t* out, double value);
// selector null: the long date; "Ddd", "dddd", "MMMM". Names follow the
// environment's LC_TIME through a locale object (no process-wide switch).
int XlsFormatDateName(const NumFmtDateParts* parts, const wchar_t* selector, wchar_t* out, int count);
// The era of a date: its name (two characters, or none before 1900) and year.
void XlsJapaneseEra(int32_t year, int32_t month, int32_t day, const wchar_t** name, int32_t* eraYear);

struct XlsDxfExtension {
  int32_t type;
  uint16_t fontScheme;
  uint16_t indent;
  int16_t tint;
  uint32_t colour;
};

struct XlsDxf {
  uint32_t hasNumberFormat, isUserFormat, hasFont, hasAlignment, hasBorder, hasPattern;
  uint8_t builtInFormat;
  int32_t* userFormat;  // V_LocalFree
  int32_t* fontName;    // V_LocalFree
  int32_t fontHeight;
  int16_t fontWeight;
  int32_t italic, underline, strikeout;
  int32_t fontColour;
  int32_t horizontalAlignment;
  int32_t verticalAlignment;
  uint8_t rotation;
  uint8_t readingOrder;
  int32_t wrap, justifyLast, shrinkToFit, mergeCells, newBorder;
  uint8_t leftStyle, rightStyle, topStyle, bottomStyle, diagonalStyle;
  int32_t diagonalDown, diagonalUp;
  uint32_t leftColour, rightColour, topColour, bottomColour, diagonalColour;
  uint8_t fillPattern, fillForeIndex, fillBackIndex;
  uint16_t extensionCount;
  XlsDxfExtension* extensions;  // V_LocalFree
};

// One DXFN block (and its extension list) of length bytes at the stream's
// position; on 1 the stream stands at the block's end. Nothing past the
// block is read: a part the length cannot hold gives -7.
int XlsReadDxf(XlsWorkbook* workbook, VKRHANDLE* stream, int32_t length, XlsDxf* dxf);
void XlsFreeDxf(XlsDxf* dxf);

// The host's page to a sheet and a page inside it: 1, -13, -9 when the
// page order holds no entry for it.
int XlsSelectPage(XlsWorkbook* workbook);

#endif
