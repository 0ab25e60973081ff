// Binary workbook parts: record tables indexed by record key, the field
// readers of the records the workbook model needs, and formulas turned back
// into A1 text.
#ifndef VK_XLX_XLSBREADER_H
#define VK_XLX_XLSBREADER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "../XlsxSheetGeometry.h"

struct ChartString;
struct XlsxWorkbook;
struct XlsxFill;
struct XlsxDxf;

// Record keys: the raw bytes of the record-type field, continuation bits kept.
enum XlsbRecordKey : int32_t {
  kXlsbRowHdr = 0,
  kXlsbCellBlank = 1,
  kXlsbCellRk = 2,
  kXlsbCellError = 3,
  kXlsbCellBool = 4,
  kXlsbCellReal = 5,
  kXlsbCellSt = 6,
  kXlsbCellIsst = 7,
  kXlsbFmlaString = 8,
  kXlsbFmlaNum = 9,
  kXlsbFmlaBool = 10,
  kXlsbFmlaError = 11,
  // The compact cells: as kXlsbCellBlank to kXlsbCellIsst, without their
  // column (the one after the row's previous cell).
  kXlsbShortBlank = 12,
  kXlsbShortIsst = 18,
  kXlsbSstItem = 19,
  kXlsbName = 39,
  kXlsbFont = 43,
  kXlsbFmt = 44,
  kXlsbFill = 45,
  kXlsbBorder = 46,
  kXlsbXf = 47,
  kXlsbColInfo = 60,
  kXlsbCellRString = 62,
  kXlsbBundleSh = 412,
  kXlsbBeginSst = 415,
  kXlsbSupSelf = 741,
  kXlsbExternSheet = 746,
  kXlsbDxf = 1019,
};

struct XlsbRecord {
  int32_t key;
  int32_t size;    // declared data size
  uint8_t* data;   // the bytes the part held (stored of them), or null
  int32_t stored;  // bytes of data; the rest of size reads as zeros
  void* parsed;    // structure of a field reader, by key

  // Parsers that keep their structure in the record and free its bytes:
  // 1, -13 (no data, wrong key or size), -9 (sizes that disagree), -1.
  static int ParseSheetInfo(XlsbRecord* record);
  static int ParseExternSheet(XlsbRecord* record);
  static int ParseCountPair(XlsbRecord* record);
  // startOffset 0 for a shared-string item, 8 for a rich-string cell.
  static int ParseRichString(XlsbRecord* record, int32_t startOffset);
};

struct XlsbRecordTable {
  std::map<int32_t, int32_t>* keyMap;
  XlsbRecord* records;
  int32_t count;

  // 1 (also for an empty part), -13 no path, -9 a record header cut short,
  // -1 no memory, or the part reader's failure.
  static int Load(XlsbRecordTable* table, XlsxWorkbook* workbook, const char* partPath);
  // Loads from bytes in memory (the part reader hands over the same).
  static int LoadBytes(XlsbRecordTable* table, XlsxWorkbook* workbook, const uint8_t* bytes, size_t size);
  static void Clear(XlsbRecordTable* table);
};

// A new empty table (kernel object) and its release; null is ignored.
XlsbRecordTable* XlsbRecordTable_New(int line, const char* file);
void XlsbRecordTable_Free(int line, const char* file, XlsbRecordTable* table);

// Index of the first record with the key, -1 when none or no workbook.
int XlsxMapLookupLocked(const XlsbRecordTable* table, XlsxWorkbook* workbook, int32_t key);
// Number of records with the key from the index on.
int32_t XlsbRunLength(const XlsbRecordTable* table, int32_t index, int32_t key);

// 1 read, 0 the data ended first.
int XlsbReadRecordKey(const uint8_t** cursor, const uint8_t* end, int32_t* key);
int XlsbReadRecordSize(const uint8_t** cursor, const uint8_t* end, int32_t* size);

// One XLWideString at the cursor into a new UTF-8 text (null for count 0,
// the null string, a cut string or skip mode). 1, -13, -1.
int XlsbReadWideString(int nullable, int skip, const uint8_t** cursor, const uint8_t* end, char** text);
// The 16-bit-count form, inside [cursor, end). 1, -13, -9 cut, -1.
int XlsbReadShortWideString(const uint8_t** cursor, const uint8_t* end, char** text);
// UTF-16 units to a new UTF-8 text, surrogate pairs joined; null for none.
int XlsbUtf16ToUtf8(const uint8_t* units, size_t count, char** text);
void XlsbText_Free(char** text);

// Parsed structures kept in records.
struct XlsbBorderInfo {
  int32_t diagonalDown;
  int32_t diagonalUp;  // 0 or 2
  struct Edge {
    int32_t style;
    uint32_t color;
  } edges[5];  // top, bottom, left, right, diagonal
};

struct XlsbFontInfo {
  uint16_t height;  // twentieths of a point
  uint16_t flags;
  uint16_t weight;
  uint16_t script;
  uint8_t underline;
  uint8_t family;
  uint8_t charset;
  uint32_t color;
  uint8_t scheme;
  char* name;
};

struct XlsbRichString {
  char* text;
  int32_t runCount;
  uint16_t* runStarts;  // UTF-16 offsets
  uint16_t* runFonts;
  char* phoneticText;
  int32_t phoneticRunCount;
};

struct XlsbDefinedName {
  uint32_t flags;
  uint8_t shortcutKey;
  uint32_t sheetIndex;
  char* name;
  char* formula;
  char* comment;
  char* texts[4];
};

struct XlsbSheetInfo {
  uint32_t state;
  uint32_t sheetId;
  char* relationshipId;
  char* name;
};

struct XlsbXti {
  int32_t supportingLink;
  int32_t firstSheet;
  int32_t lastSheet;
};

struct XlsbExternSheet {
  uint32_t count;
  XlsbXti* entries;
};

struct XlsbCountPair {
  uint32_t first, second;
};

struct XlsbColumnInfo {
  int32_t firstColumn, lastColumn;  // 1-based
  double width;                     // characters
  int32_t styleIndex, bestFit, collapsed, userWidth, hidden, outlineLevel, phonetic;
};

struct XlsbRowInfo {
  int32_t row;  // 1-based
  int32_t styleIndex, customFormat, collapsed, customHeight, hidden;
  double height;  // points
  int32_t outlineLevel, phonetic;
};

struct XlsbCellPrefix {
  int32_t column;  // 1-based
  uint32_t styleIndex;
  int32_t phonetic;
};

// The workbook's XLSB colour, border, fill, dxf and font readers are members
// of XlsxWorkbook (they resolve indexed and theme colours).
int XlsbReadColumnInfo(XlsbRecord* record, XlsbColumnInfo* info);
int XlsbReadRowHeader(XlsbRecord* record, XlsbRowInfo* info);
int XlsbReadCellPrefix(const uint8_t** cursor, const uint8_t* end, XlsbCellPrefix* prefix);
// The prefix of a compact cell record (style and flags only): its column is
// the one after previousColumn (1-based, 0 at a row's start).
int XlsbReadShortCellPrefix(const uint8_t** cursor, const uint8_t* end, int32_t previousColumn,
                            XlsbCellPrefix* prefix);
double XlsbDecodeRk(const uint32_t* rk);
// Frees what a parsed structure of the key owns, then the structure.
void XlsbParsed_Free(int32_t key, void* parsed);
void XlsbDefinedName_Clear(XlsbDefinedName* entry);

// Formulas.
struct XlsbFormulaCell {
  int32_t column, row;  // 1-based
};
// Longest formula text produced; longer ones are refused (-9).
constexpr size_t kXlsbMaxFormulaText = 65536;
// Deepest nesting of operators, parentheses and calls; deeper ones are
// refused (-9) before their texts are copied level by level.
constexpr int32_t kXlsbMaxFormulaNesting = 1024;
int XlsbFormulaToText(XlsxWorkbook* workbook, const uint8_t** cursor, const uint8_t* end,
                      const XlsbFormulaCell* cell, ChartString* out);
int XlsbAppendSheetPrefix(XlsxWorkbook* workbook, uint16_t externSheetIndex, ChartString* out);
int XlsbReadDefinedName(XlsxWorkbook* workbook, XlsbRecord* record, XlsbDefinedName* entry);
const char* XlsbErrorText(int32_t code);
const char* XlsbFunctionName(int32_t index);
const char* XlsbMacroFunctionName(int32_t index);
// Fixed argument count of a function index (0 for none).
int32_t XlsbFixedArgumentCount(int32_t index);

// Style records of a binary styles part into the style sheet's records.
struct XlsxBorder;
struct XlsxFont;
namespace VuviVodurezeduzov {
class StyleSheet;
class TableBase;
}
void XlsxBorder_FromXlsb(XlsxBorder* border, const XlsbBorderInfo* info);
int XlsxBorder_ReadXlsb(XlsxBorder* border, const XlsxWorkbook* workbook, XlsbRecord* record);
int XlsxFont_ReadXlsb(XlsxFont* font, const XlsxWorkbook* workbook, XlsbRecord* record, int32_t useBuiltInDefault,
                      const XlsxFont* defaultFont);
int XlsxReadCellFormatsXlsb(VuviVodurezeduzov::StyleSheet* sheet, const XlsbRecordTable* table, int32_t countIndex,
                            int32_t styleFormats);

// Workbook opening: sheet entries of the workbook part, a binary part of a
// relationship type (0 when there is none or it is not binary), the sheets.
struct XlsxPartLocation;
struct XlsxSheet;
struct XlsxGeometrySetup;
struct XlsbSheetLayout;
int XlsbWorkbook_ReadSheetEntries(XlsxWorkbook* workbook);
int XlsbWorkbook_OpenBinaryPart(XlsxWorkbook* workbook, const char* type, XlsxPartLocation* location,
                                XlsbRecordTable** table);
int XlsbWorkbook_ReadSheets(XlsxWorkbook* workbook);
// The workbook's defined-name entries, one per BrtName record, read when a
// formula first names them; and their release (null ignored).
int XlsbDefinedNames_Init(XlsxWorkbook* workbook);
void XlsbDefinedNames_Free(void** names, int32_t* count);

// A binary sheet: format and columns, merged ranges, cells with their rows,
// then the columns and rows given to its geometry.
int XlsbSheet_ReadFormat(XlsxSheet* sheet, XlsxWorkbook* workbook);
int XlsbSheet_ReadMergedCells(XlsxSheet* sheet, XlsxWorkbook* workbook);
int XlsbSheet_ReadSheetData(XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t printArea, uint32_t printLastColumn,
                            uint32_t printLastRow);
int XlsbSheet_ReadTables(XlsxSheet* sheet, XlsxWorkbook* workbook);
// Table parts (and, with withPivots, binary pivot parts first) of a binary
// sheet: their count (bounded per sheet), and their reading into slots from
// *filled up to room; 1 or the first failure (what was read stays).
int XlsbSheet_CountTables(const XlsxSheet* sheet, XlsxWorkbook* workbook, int withPivots);
int XlsbSheet_ReadTablesInto(const XlsxSheet* sheet, XlsxWorkbook* workbook, int withPivots,
                             VuviVodurezeduzov::TableBase** slots, int32_t room, int32_t* filled);
void XlsbSheet_PrepareGeometry(XlsxSheet* sheet, XlsxGeometrySetup* setup);
// The page scale of BrtPageSetup (its second field, percent) and the
// fit-to-page flag of BrtWsProp; the paper (code and orientation), page
// order and first page number of BrtPageSetup and the margins of
// BrtMargins, in inches.
struct XlsbPageSetup {
  int32_t hasScale = 0;
  uint32_t scalePercent = 0;
  int32_t fitToPage = 0;
  int32_t paperSize = 1;  // Letter without a record
  int32_t landscape = 0;
  int32_t overThenDown = 0;  // page order: across first
  double margins[4] = {0.7, 0.7, 0.75, 0.75};  // left, right, top, bottom
  double headerMargin = 0.3, footerMargin = 0.3;
  int32_t usePageStart = 0;  // fUsePage: pages are numbered from pageStart
  int32_t pageStart = 1;
};
void XlsbSheet_ReadPageSetup(XlsxSheet* sheet, XlsxWorkbook* workbook, XlsbPageSetup* setup);
// The sheet's header and footer record: its six codes (odd, even and first
// page header and footer, UTF-8 in codes, V_LocalFree'd by XlsbText_Free)
// and flags (1 different odd and even pages, 2 a different first page).
// 1 with the record, 0 without, -1.
int XlsbSheet_ReadHeaderFooter(XlsxSheet* sheet, XlsxWorkbook* workbook, char* codes[6], int32_t* flags);
void XlsbSheet_ApplyRows(XlsxSheet* sheet, XlsxWorkbook* workbook);
void XlsbSheetLayout_Free(XlsbSheetLayout** layout);
struct XlsbSheetLayout {
  std::vector<XlsbRowInfo> rows;
  std::vector<XlsxColumnInfo> columns;
};

// The workbook's binary parts (tables owned by the package).
XlsbRecordTable* XlsbWorkbookTable(const XlsxWorkbook* workbook);

#endif
