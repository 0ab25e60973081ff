// The cells of a sheet: the ordered cell map, shared formulas, cell values,
// rich strings and the workbook's shared-string table.
#ifndef VK_XLX_XLSXCELLS_H
#define VK_XLX_XLSXCELLS_H

#include <cstdint>
#include <cstddef>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "FormulaWorkbook.h"
#include "XlsxModel.h"

namespace pugi {
struct xml_node_struct;
}
struct XlsxFont;
struct XlsxDxf;
struct ChartCellRange;

// Value kinds are the evaluator's; 0 and 1 are the reader's own states.
using VuviVodurezeduzov::kXlsxCellBoolean;
using VuviVodurezeduzov::kXlsxCellDate;
using VuviVodurezeduzov::kXlsxCellError;
using VuviVodurezeduzov::kXlsxCellFormulaString;
using VuviVodurezeduzov::kXlsxCellInlineString;
using VuviVodurezeduzov::kXlsxCellNumber;
using VuviVodurezeduzov::kXlsxCellSharedString;
constexpr int32_t kXlsxCellUnknown = 0;
constexpr int32_t kXlsxCellBlank = 1;

struct XlsxTextRun {
  char* text;      // null for a run without text
  XlsxFont* font;  // null without a font of its own
};

struct XlsxRichString {
  int32_t runCount;
  // 0: runs and texts are blocks of their own; 1: the run texts and the
  // joined text live in the runs block; 2: so do the runs, behind the record.
  int32_t packed;
  XlsxTextRun* runs;
  char* text;  // all runs joined; null without text

  // si or is element: 1, -1 no memory, or a font reader's failure.
  static int Read(XlsxRichString* string, XlsxWorkbook* workbook, const pugi::xml_node& element);
  // A shared-string item or rich-string cell of a binary part (Xlsb/).
  static int ReadXlsb(XlsxRichString* string, struct XlsbRecord* record,
                      const VuviVodurezeduzov::StyleSheet* styles);
  static void Clear(XlsxRichString* string);
};

struct XlsxSharedStrings {
  int32_t count;
  XlsxRichString* items;
  int32_t loaded;

  static int Read(XlsxSharedStrings* table, XlsxWorkbook* workbook, const pugi::xml_document* document);
  static int Load(XlsxSharedStrings* table, XlsxWorkbook* workbook, const pugi::xml_document* document);
  static int ReadXlsb(XlsxSharedStrings* table, XlsxWorkbook* workbook, struct XlsbRecordTable* records,
                      const VuviVodurezeduzov::StyleSheet* styles);
  static void Clear(XlsxSharedStrings* table);
};
void XlsxSharedStrings_Free(XlsxSharedStrings* table);
// The workbook's table from its shared-strings part, made and read once.
int XlsxSharedStrings_LoadForWorkbook(XlsxWorkbook* workbook);

// Row first, then column.
struct XlsxCellKey {
  uint32_t column, row;
  bool operator<(const XlsxCellKey& other) const {
    return row != other.row ? row < other.row : column < other.column;
  }
};

struct XlsxCell {
  int32_t ordinal = -1;
  int32_t kind = kXlsxCellUnknown;
  uint32_t column = 0, row = 0;
  pugi::xml_node_struct* element = nullptr;
  int32_t style = -1;
  int32_t sharedString = -1;
  double number = __builtin_nan("");
  char* text = nullptr;
  XlsxRichString* rich = nullptr;
  double textWidth = 0;
  double x = 0, y = 0, width = 0, height = 0;
  const XlsxMergedRange* mergedRange = nullptr;
  // The table style's font and number format over the cell (owned by the
  // style sheet), decided at sheet load.
  const XlsxDxf* tableDxf = nullptr;
  char* formula = nullptr;
  int32_t mergedIndex = -1;
  int32_t dxf = -1;
  // Small states side by side: a sheet holds hundreds of thousands of cells.
  int8_t noValue = 1;
  int8_t merged = 0;
  uint8_t rightAligned = 0;
  int8_t formulaState = 0;
  int8_t evaluated = 0;
  // Made by the conditional-format pass at an empty position of a range.
  int8_t placeholder = 0;
};
void XlsxCellData_Free(XlsxCell* cell);

struct XlsxSharedFormula {
  char* text;
  ChartCellRange* range;  // the "ref" of the master cell
};

// The map nodes of one sheet come from a few large blocks released together
// with the sheet: no heap block, and no free, per cell.
class XlsxCellArena {
 public:
  XlsxCellArena() = default;
  XlsxCellArena(const XlsxCellArena&) = delete;
  XlsxCellArena& operator=(const XlsxCellArena&) = delete;
  ~XlsxCellArena();
  // Throws std::bad_alloc, as the standard allocator does.
  void* Allocate(size_t bytes, size_t alignment);

 private:
  std::vector<void*> blocks_;
  char* at_ = nullptr;
  size_t left_ = 0;
  size_t nextBlock_ = 4096;
};

template <typename T>
struct XlsxCellAllocator {
  using value_type = T;
  XlsxCellArena* arena;
  explicit XlsxCellAllocator(XlsxCellArena* owner) : arena(owner) {}
  template <typename U>
  XlsxCellAllocator(const XlsxCellAllocator<U>& other) : arena(other.arena) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(arena->Allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T*, size_t) {}  // freed with the arena
  template <typename U>
  bool operator==(const XlsxCellAllocator<U>& other) const {
    return arena == other.arena;
  }
  template <typename U>
  bool operator!=(const XlsxCellAllocator<U>& other) const {
    return arena != other.arena;
  }
};

using XlsxCellMap = std::map<XlsxCellKey, XlsxCell, std::less<XlsxCellKey>,
                             XlsxCellAllocator<std::pair<const XlsxCellKey, XlsxCell>>>;
using XlsxSharedFormulaMap = std::map<int32_t, XlsxSharedFormula>;

// A conditional visual of the sheet: its cell ranges (first row, last row,
// first column, last column) and what it draws.
struct XlsxCfRange {
  int32_t firstRow, lastRow, firstColumn, lastColumn;
};
struct XlsxDataBarRule {
  std::vector<XlsxCfRange> ranges;
  uint32_t color = 0;
  int32_t hasColor = 0;
  double minimum = 0, maximum = 0;  // over the numbers of the ranges, once
};
struct XlsxIconRule {
  std::vector<XlsxCfRange> ranges;
  int32_t hasIconSet = 0;
  int32_t showValue = 1;  // a missing showValue means true
  int32_t thresholds[4] = {0, 0, 0, 0};
  int32_t thresholdCount = 0;
  int32_t iconCount = 0;
  char iconSets[3][16] = {};
  int32_t iconIds[3] = {-1, -1, -1};
};

// What a sheet holds beyond its plain fields (made on the first cell).
struct XlsxSheetCells {
  XlsxCellArena arena;  // before the map, which it outlives
  XlsxCellMap map{XlsxCellMap::allocator_type(&arena)};
  std::vector<XlsxCell*> list;
  XlsxSharedFormulaMap sharedFormulas;
  std::vector<pugi::xml_node_struct*> anchors;
  std::vector<XlsxOleAnchor> oleObjects;
  // The relationship id of the sheet's slicer list (its last one), kept from
  // the sheet XML, which is released after the load.
  std::string slicerListId;
  // Decided by the sheet load for the painter, which only reads them.
  std::map<uint32_t, int32_t> rowStyles;  // rows with customFormat: their s
  std::vector<XlsxDataBarRule> dataBars;
  std::vector<XlsxIconRule> iconRules;
  std::vector<int32_t> cellDataBar;  // per list position: rule or -1
  std::vector<int32_t> cellIcon;     // per list position: rule or -1
  std::vector<int32_t> mergedAllEmpty;  // per merged range: no cell has a value
  int32_t laidOut = 0;
};
// Cell rectangles, merged sizes, text widths, grown row heights, row styles
// and conditional visuals, while the worksheet tree is still there: 1, -1, or
// the status callback's result.
int XlsxSheet_LayoutForPaint(XlsxSheet* sheet, XlsxWorkbook* workbook);
void XlsxSheetCells_Free(XlsxSheetCells** cells);

// The caller holds the workbook write lock. An existing key keeps its cell
// (the new one's buffers are freed) and is returned.
XlsxCellMap::iterator XlsxCellMap_Insert(XlsxCellMap* map, XlsxCellMap::iterator hint, const XlsxCellKey& key,
                                         XlsxCell* cell);
XlsxSharedFormulaMap::iterator XlsxSharedFormulaMap_Insert(XlsxSharedFormulaMap* map, int32_t index,
                                                           const char* text);

int XlsxCellNode_IsEmpty(const pugi::xml_node& element);
// Value fields of an XML cell from its `c` element: 1 or -1.
int XlsxWorkbook_ReadCellValue(XlsxWorkbook* workbook, XlsxCell* cell);
int XlsxWorkbook_ReadCellValueIfPresent(XlsxWorkbook* workbook, XlsxCell* cell);
// The cell under a read hold, or null.
XlsxCell* XlsxSheet_FindCell(XlsxSheet* sheet, XlsxWorkbook* workbook, uint32_t column, uint32_t row);

#endif
