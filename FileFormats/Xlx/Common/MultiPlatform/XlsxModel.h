// The in-memory model of an opened workbook: the package, the sheet list, the
// workbook record every reader receives, its snapshot kept between filter
// calls and the load context cached in the host's slot.
#ifndef VK_XLX_XLSXMODEL_H
#define VK_XLX_XLSXMODEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ReaderWriterLock.h"
#include "XlsxDrawing.h"
#include "XlsxSheetGeometry.h"
#include "vkfil.h"
#include "vkkrn_io.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi
namespace vkdrw {
class Engine;
}
namespace VuviVodurezeduzov {
class StyleSheet;
class FormulaEvaluator;
class TableBase;
struct XlsxCfBlock;
}  // namespace VuviVodurezeduzov
struct XlsxSharedStrings;
struct XlsxSheetCells;
struct XlsxCell;
struct XlsxWorkbook;
struct XlsbPageSetup;

// 'xlsx' as a multi-character constant: the bytes read "xslx" in memory.
constexpr uint32_t kXlsxContextTag = 0x786C7378;
constexpr int32_t kXlsxFormatXlsb = 403;
constexpr size_t kXlsxSheetNameSize = 256;
constexpr size_t kXlsxTempPathSize = 264;
// Bytes one package may hand out of its parts in total (every part read
// counts); beyond it the package is refused as unreadable.
constexpr uint64_t kXlsxDefaultPackageLimit = 512ull << 20;

// Load flags word of the host records.
enum XlsxLoadFlag : uint32_t {
  kXlsxFlagCustomLayout = 0x1,
  kXlsxFlagNoPageGrid = 0x2,
  kXlsxFlagIncludeHidden = 0x4,
  kXlsxFlagFitOnePageWide = 0x8,
  kXlsxFlagPageOrder = 0x10,
  kXlsxFlagUseMargins = 0x20,
  kXlsxFlagShowGridLines = 0x40,
  kXlsxFlagSheetPaper = 0x80,  // each sheet's own paper and margins (modes 1 and 2)
};

// The render settings converted to inches.
struct XlsxPageGeometry {
  uint32_t size;
  double pageWidth, pageHeight;
  double left, top, right, bottom;
  int32_t unitMode;
  int32_t resolutionX, resolutionY;
  int32_t pageSizeMode;
};

struct XlsxViewParams {
  int32_t hasPageSetup;
  double pageWidth, pageHeight;  // inches
  int32_t pageNumber;            // 1-based
  uint32_t resolutionX, resolutionY;
  int32_t pageMode;  // 0 whole sheets, 1 page size given, 2 custom layout
  int32_t pageSizeMode;
  int32_t pageGrid;
  int32_t pageOrder;
  int32_t fitOnePageWide;
  int32_t useMargins;
  int32_t showGridLines;
  int32_t includeHiddenSheets;
  uint32_t gridLineColor;
  int32_t sheetPaper;
  double marginTop, marginBottom, marginLeft, marginRight;  // inches
  int32_t tempFileFlag;
  char tempPath[260];
};

// What the open call reports.
struct XlsxWorkbookOutput {
  int32_t width, height;
  int32_t pageCount;
  int32_t bitsPerPixel;
  int32_t formatId;
};

// One child of a relationship part; five heap texts (the id first, so the
// records are searchable with NamedArray_Find).
struct XlsxRelationship {
  char* id;
  char* type;
  char* folder;
  char* name;
  char* path;
};
static_assert(sizeof(XlsxRelationship) == 40, "relationship records are 40 bytes");

// A `sheet` element of the workbook: its relationship id and sheet id.
struct XlsxSheetEntry {
  char* relationshipId;
  char* sheetId;
};

// Where a part lives: full path, file name and folder (heap texts).
struct XlsxPartLocation {
  char* path;
  char* name;
  char* folder;
};

struct XlsxPackage {
  // Zip directory.
  char** partNames;
  uint32_t* partSizes;
  int64_t entryCount;
  // Extraction budget of the package and what it has handed out.
  uint64_t byteLimit;
  uint64_t bytesRead;
  XlsxRelationship* rootRelationships;
  int32_t rootRelationshipCount;
  XlsxRelationship* workbookRelationships;
  int32_t workbookRelationshipCount;
  XlsxSheetEntry* sheetEntries;
  int32_t sheetEntryCount;
  XlsxRelationship* themeRelationships;
  int32_t themeRelationshipCount;
  XlsxPartLocation workbookPart;
  XlsxPartLocation themePart;
  XlsxPartLocation stylesPart;
  XlsxPartLocation sharedStringsPart;
  int32_t isXlsb;
  pugi::xml_document* workbookXml;
  pugi::xml_document* stylesXml;
  pugi::xml_document* themeXml;
  pugi::xml_document* sharedStringsXml;
  // Record tables of the binary workbook, styles and shared-string parts.
  struct XlsbRecordTable* workbookTable;
  struct XlsbRecordTable* stylesTable;
  struct XlsbRecordTable* sharedStringsTable;
};

// A painter translates by (-x, -y) and clips to (0, 0, width, height).
struct XlsxPageRect {
  int32_t width, height;  // content size in pixels
  int32_t x, y;           // offset inside the sheet
};

// The print titles of a sheet in sheet pixels: the band of title rows (y,
// height) and of title columns (x, width); a size of 0 when there is none.
// A printed page that starts past a band shows it before its own cells.
struct PrintTitleBands {
  int32_t x = 0, width = 0, y = 0, height = 0;
};
struct XlsxSheet;
PrintTitleBands PrintTitleBandsOf(const XlsxSheet* sheet);
// More pages than this for one sheet are refused.
constexpr int32_t kXlsxMaxPagesPerSheet = 100000;

// The fields of a worksheet that the sheet list fills; the content readers
// add theirs.
struct XlsxSheet {
  char* name;
  int32_t nameLength;
  int32_t state;  // 0 visible, 1 hidden, 2 very hidden
  XlsxPartLocation part;
  XlsxRelationship* relationships;
  int32_t relationshipCount;
  pugi::xml_document* xml;
  // The part's bytes while its rows wait unparsed (the document holds an
  // empty sheetData): the cell reader parses them a batch at a time, so the
  // whole tree of a large sheet never exists. Null once read.
  uint8_t* rowsText;
  uint64_t rowsOffset, rowsLength;
  XlsxPartLocation drawingPart;
  XlsxRelationship* drawingRelationships;
  int32_t drawingRelationshipCount;
  pugi::xml_document* drawingXml;
  XlsxPartLocation vmlPart;
  XlsxRelationship* vmlRelationships;
  int32_t vmlRelationshipCount;
  pugi::xml_document* vmlXml;
  void* xlsbTable;  // XlsbRecordTable of a binary sheet part
  struct XlsbSheetLayout* xlsbLayout;
  XlsxPageRect* pages;
  int32_t pageCount;
  int32_t firstPage;  // 1-based
  uint32_t backgroundColor;  // 0xFFFFFFFF (-1) when no column style gives one
  XlsxSheetGeometry geometry;
  XlsxMergedRange* mergedRanges;
  int32_t mergedRangeCount;
  double scale;  // page scale, kept across reads
  int32_t empty;
  int32_t contentFirstRow, contentLastRow, contentFirstColumn, contentLastColumn;
  // The print area: first column, first row, last column, last row (1-based); zeros for none.
  int32_t printArea[4];
  // Rows and columns printed on every page (first, last; 0 when none).
  int32_t titleRows[2], titleColumns[2];
  // A printed page of a sheet with a header or footer is its whole paper:
  // the left and top margins and the paper's width and height in pixels
  // (zeros: the page is its cells' part of the printable area).
  int32_t paperFrame[4];
  struct XlsxHeaderFooter* headerFooter;  // null without header or footer text
  double textExtent;  // right edge of the widest cell text
  double usedWidth, usedHeight;
  // First row, last row, first column, last column of the cells worth showing.
  uint32_t usedRange[4];
  XlsxSheetCells* cells;
  char* backgroundPictureId;
  int32_t hasBackgroundPicture;
  int32_t showZeros;
  double defaultRowHeight;    // points
  double defaultColumnWidth;  // characters
  int32_t defaultColumnStyle;
  int32_t hasDefaultFont;
  double defaultFontPoints;
  DrawFontDesc defaultFont;
  // The default font with the theme's major and minor faces.
  DrawFontDesc majorFont, minorFont;
  // The sheet's tables, owned here (XlsxSheet_ReadTables).
  VuviVodurezeduzov::TableBase** tables;
  int32_t tableCount;
  // The sheet's conditional formats in priority order, owned here
  // (XlsxSheet_LoadConditionalFormats); null when it has none.
  struct XlsxSheetCfList* conditionalFormats;
  int32_t loadState;  // XlsxSheetLoadState

  static void Init(XlsxSheet* sheet);
  static void Clear(XlsxSheet* sheet);
  static int Load(XlsxSheet* sheet, XlsxWorkbook* workbook);
  // Cell values, the formulas marked for recalculation and the display texts
  // of number cells: 1 or the first failing status (-284 an exception).
  static int ComputeCellTexts(XlsxSheet* sheet, XlsxWorkbook* workbook);
  // A number or date cell's display text from its number, number format and
  // column width (other cells keep theirs): 1, -13 null arguments, -1.
  static int FormatCellText(XlsxSheet* sheet, XlsxWorkbook* workbook, XlsxCell* cell);
  // A centred-across-selection cell's width grown by the following empty
  // cells of its row with that alignment: 1, -13 an index outside the cells.
  static int TextOverflowSpan(XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t index);
  // The fonts and number formats of the tables' styles onto the cells with a
  // value and no conditional format (later elements and tables win): 1, -13
  // without a style sheet, -1 out of memory.
  static int ApplyTableStyles(XlsxSheet* sheet, XlsxWorkbook* workbook);
  // The sheet's conditional formats, from `conditionalFormatting` elements
  // and their x14 forms in `extLst`, or from the binary records, appended to
  // the list, which is then ordered (stably) by the priority of each
  // format's last rule: 1 or the first failure.
  static int ReadX14ConditionalFormats(XlsxSheet* sheet, XlsxWorkbook* workbook,
                                       std::vector<VuviVodurezeduzov::XlsxCfBlock>* list);

  // Merged ranges of `mergeCells`: 1 or -1.
  static int ReadMergedCells(XlsxSheet* sheet, XlsxWorkbook* workbook);
  static int IsInMergedRange(const XlsxSheet* sheet, uint32_t column, uint32_t row);
  static void ApplyMergedRange(XlsxSheet* sheet, XlsxMergedCellState* cell, uint32_t column, uint32_t row);
  static int IsColumnHiddenInXml(const XlsxSheet* sheet, uint32_t column);
  // Page scale from `pageSetup`/`pageSetUpPr`. binarySetup: an XLSB sheet's
  // page set-up, read once by the load (defaults for an XML sheet).
  static void ReadPageSetup(XlsxSheet* sheet, XlsxWorkbook* workbook, const XlsbPageSetup& binarySetup);
  static int ReadPageSetupInPageMode(XlsxSheet* sheet, XlsxWorkbook* workbook, const XlsbPageSetup& binarySetup);
  // Page rectangles: 1, -1 no memory, -13 no printable area or too many pages.
  static int ComputePages(XlsxSheet* sheet, XlsxWorkbook* workbook, const XlsbPageSetup& binarySetup);
  // Default sizes, zero display and the whole-sheet column style: 1.
  static int ReadSheetFormat(XlsxSheet* sheet, XlsxWorkbook* workbook);
  // Cells of `sheetData`: 1, -9 a row number out of range, -13 a made
  // reference past the sheet, or the status callback's result.
  static int ReadSheetData(XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t printArea, uint32_t printLastColumn,
                           uint32_t printLastRow);
  static void ReadSharedFormula(XlsxSheet* sheet, XlsxWorkbook* workbook, const pugi::xml_node& formula);
  // Cells, anchors, OLE objects and controls, used range, extent, geometry.
  static int LoadContent(XlsxSheet* sheet, XlsxWorkbook* workbook);
  static int BuildGeometry(XlsxSheet* sheet, XlsxWorkbook* workbook);
};

// The owned members of a parsed workbook, kept in the context.
// A sheet is loaded in the workbook's order, or earlier when a formula of a
// sheet before it refers to it.
enum XlsxSheetLoadState : int32_t {
  kXlsxSheetNotLoaded = 0,
  kXlsxSheetLoading = 1,
  kXlsxSheetLoaded = 2,
  kXlsxSheetLoadFailed = 3,
};

struct XlsxWorkbookSnapshot {
  XlsxPackage* package;
  XlsxSheet* sheets;
  VuviVodurezeduzov::FormulaEvaluator* evaluator;
  VuviVodurezeduzov::TableBase** tables;
  int32_t tableCount;
  VuviVodurezeduzov::StyleSheet* styles;
  XlsxSharedStrings* sharedStrings;
  char* sheetNames;
  int32_t sheetCount;
  void* definedNames;
  int32_t definedNameCount;
};

struct XlsxWorkbook {
  VKRHANDLE packageFile;
  const uint8_t* packageData;
  uint64_t packageSize;
  XlsxPackage* package;
  XlsxSheet* sheets;
  char* sheetNames;  // kXlsxSheetNameSize per sheet element
  int32_t sheetCount;
  VuviVodurezeduzov::StyleSheet* styles;
  XlsxSharedStrings* sharedStrings;
  VuviVodurezeduzov::FormulaEvaluator* evaluator;
  int32_t tableCount;
  VuviVodurezeduzov::TableBase** tables;
  void* definedNames;
  int32_t definedNameCount;
  int32_t includeHiddenSheets;
  int32_t currentSheet;
  int32_t pageInSheet;
  ReaderWriterLock* lock;
  // Page parameters.
  double pageWidthPx, pageHeightPx;
  int32_t pageNumber;
  uint32_t resolutionX, resolutionY;
  uint32_t pageMode, pageSizeMode;
  double marginTopPx, marginBottomPx, marginLeftPx, marginRightPx;
  FilterInfoRecord* infoRecord;
  FilterLoadRecord* loadRecord;
  int32_t isInfoCall;
  StatusCallbackRecord* statusCallback;
  vkdrw::Engine* drawEngine;
  uint32_t formatId;
  int32_t pageCount;
  XlsxGroupTransform groupTransform;
  uint32_t pageGrid, pageOrder, fitOnePageWide, useMargins;
  int32_t chartsStarted;
  int32_t showHiddenRowsColumns;
  int32_t showGridLines;
  uint32_t gridLineColor;
  double pageClip[4];
  int32_t pageClipResult;
  int32_t pageContent[4];
  int32_t packageIsTempFile;
  uint64_t byteLimit;  // package extraction budget; 0 = the default
  uint32_t sheetPaper;  // pages of each sheet's own paper and margins

  // Colours (0xAABBGGRR).
  uint32_t ReadColor(const pugi::xml_node& element) const;
  uint32_t ReadIndexedColor(int32_t index) const;
  uint32_t ReadThemeColor(int32_t index) const;
  void ReadFill(const pugi::xml_node& fillElement, struct XlsxFill* fill, int32_t differential) const;
  // XLSB style fields (Xlsb/XlsbFields.cpp).
  int ReadXlsbColor(const uint8_t** cursor, const uint8_t* end, uint32_t* color, int32_t* automatic) const;
  int ParseXlsbBorder(struct XlsbRecord* record) const;
  int ReadXlsbFill(const struct XlsbRecord* record, struct XlsxFill* fill) const;
  int ReadXlsbDxf(const struct XlsbRecord* record, struct XlsxDxf* dxf) const;
  int ParseXlsbFont(struct XlsbRecord* record, int32_t* automaticColor) const;

  int OpenPackage(const char* path, int32_t tempFile);
  int ReadSheetList();
  int ReadRelationships(const char* folder, const char* name, XlsxRelationship** out, int32_t* count);
  // The background of the current sheet, for automatic colours.
  uint32_t CurrentSheetBackground() const;
};

struct XlsxLoadContext {
  uint32_t tag;
  uint32_t loadFlags;
  int32_t pageCount;
  RenderSettings settings;
  XlsxWorkbookSnapshot* snapshot;
  vkdrw::Engine* drawEngine;
  int32_t infoCallFlag;
  int32_t decrypted;
  char tempPath[kXlsxTempPathSize];
  uint32_t formatId;
  ReaderWriterLock lock;
};

// Context.
int XlsxLoadContext_Create(XlsxLoadContext** out, const RenderSettings* settings, uint32_t loadFlags);
int XlsxLoadContext_Reset(XlsxLoadContext* context, const RenderSettings* settings, uint32_t loadFlags);
int XlsxLoadContext_Free(XlsxLoadContext* context);
// Parses done by this module since it was loaded (for tests and benchmarks).
uint64_t XlsxLoadContext_ParseCount();

void XlsxWorkbook_SetPageParams(XlsxWorkbook* workbook, const XlsxViewParams* view);
int XlsxSheets_FindSheetOfPage(const XlsxSheet* sheets, int32_t count, int32_t page);
// The sheet (0-based) and the page inside it of a 1-based page.
void XlsxWorkbook_LocatePage(const XlsxSheet* sheets, int32_t count, uint32_t pageMode, int32_t page,
                             int32_t* sheetIndex, int32_t* pageInSheet);

// Release operations (null is ignored).
void XlsxPackage_Free(int line, const char* file, XlsxPackage* package);
void XlsxSheets_Free(int line, const char* file, XlsxSheet* sheets, int32_t count);
// After the sheet load: cell values taken from the worksheet tree, which is
// then freed (the cells no longer point into it). 1 or -1 no memory.
int XlsxSheet_ReleaseXml(XlsxSheet* sheet, XlsxWorkbook* workbook);
// The sheet's unparsed rows, once read or not wanted.
void XlsxSheet_FreeRowsText(XlsxSheet* sheet);
void XlsxSheet_FreeConditionalFormats(XlsxSheet* sheet);
// The sheet load with the worksheet tree parsed for it and released after
// it: 1 or the failure of the part, the load or the release.
int XlsxSheet_LoadFromPackage(XlsxSheet* sheet, XlsxWorkbook* workbook);
void XlsxRelationships_Free(XlsxRelationship* records, int32_t count);
void XlsxPartLocation_Free(XlsxPartLocation* location);
// Frees what a workbook owns (not the lock, not the host records).
void XlsxWorkbook_Close(XlsxWorkbook* workbook);
void XlsxWorkbookSnapshot_Free(XlsxWorkbookSnapshot* snapshot);

// The entry points' steps (the exports wrap them).
int Xlsx_GetInfo(FilterInfoRecord* record, int32_t infoCallFlag);
int Xlsx_LoadPage(FilterLoadRecord* record);
void XlsxPageGeometry_FromSettings(XlsxPageGeometry* geometry, const RenderSettings* settings,
                                   UnitConvertFunction convert, int32_t screenResolution);

// Opening and rendering.
int XlsxLoadContext_OpenWorkbook(FilterInfoRecord* record, const XlsxViewParams* view, XlsxWorkbookOutput* output,
                                 XlsxLoadContext* context, int32_t reopen);
// Whether page `page` (1-based) still lacks number texts an info call left
// for the page loads (a printed page needs its own cells', other pages and
// drawings every cell's); the caller holds the context's lock.
int XlsxLoadContext_TextsPending(const XlsxLoadContext* context, int32_t page);
// Makes them, under the context's write hold: 1 or the failure.
int XlsxLoadContext_FinishCellTexts(XlsxLoadContext* context, FilterLoadRecord* record, int32_t page);
int XlsxLoadPage(FilterLoadRecord* record, const XlsxViewParams* view, BITMAPHANDLE* bitmap, int32_t engineOutput,
                 int32_t reopen);

// The anchor of an OLE object or a control of a sheet: its relationship id
// and the cells (1-based) and offsets of its two corners.
struct XlsxOleAnchor {
  char relationshipId[64];
  int32_t fromColumn, fromColumnOffset, fromRow, fromRowOffset;
  int32_t toColumn, toColumnOffset, toRow, toRowOffset;
};
// kind 0 an OLE object, 1 a control.
void XlsxReadOleObjectAnchor(const pugi::xml_node& element, int32_t kind, XlsxOleAnchor* anchor);

// A growable list of pointer-sized slots.
struct XlsxList {
  void** slots;
  int32_t length;
  int32_t capacity;
};
// Makes room for one more slot and counts it: 1, -1 no memory, -13 no holder.
int XlsxGrowList(XlsxList** holder);
void XlsxList_Free(XlsxList** holder);

// Small shared services.
int XlsxCallStatusCallback(const StatusCallbackRecord* status);
int XlsxGrowBuffer(void** holder, size_t elementSize, int32_t currentCount, int32_t newCount);
void* XlsxRealloc(void* pointer, size_t size);
int XlsxContainsNoCase(const char* text, const char* part);
// Heap copy on the kernel allocator; null for null or no memory.
char* XlsxStrDup(const char* text);
char* XlsxStrDupN(const char* text, size_t length);
void XlsxStrFree(char** text);

#endif
