// The cells of a sheet: the ordered cell map, shared formulas, cell values,
// rich strings and the workbook's shared-string table.
#ifndef VK_XLX_XLSXCELLS_H
#define VK_XLX_XLSXCELLS_H

#include <cstdint>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "FormulaWorkbook.h"
#include "XlsxFormulaGroups.h"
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

class XlsxCellArena;

// Row first, then column.
struct XlsxCellKey {
  uint32_t column, row;
  bool operator<(const XlsxCellKey& other) const {
    return row != other.row ? row < other.row : column < other.column;
  }
};

// What few cells have: the element of a cell read from the tree later, the
// table style's font and number format over it (owned by the style sheet,
// decided at sheet load), its formula text, its merged range.
struct XlsxCellRare {
  pugi::xml_node_struct* element;
  const XlsxDxf* tableDxf;
  char* formula;
  int32_t mergedIndex;  // into the sheet's merged ranges, or -1
  // One block of a formula group, shared by its cells (XlsxFormulaGroups.h):
  // a setter gives the cell a copy of its own first.
  int32_t sharedBlock;
};

// A sheet holds hundreds of thousands of cells: the record is packed (72
// bytes), the column in 16 bits (a sheet has 16,384), the kind and small
// states in bits beside it, sizes in single precision (row heights are
// floats already), its top in double (its left is its column's, kept once
// per column: XlsxCell_X), what few cells have behind one pointer. A cell's
// place in the list is not kept: it is found from its row and column.
struct XlsxCell {
  uint16_t column = 0;
  uint16_t kind : 4;  // kXlsxCellUnknown ... kXlsxCellFormulaString
  // kXlsxCellTextInArena, kXlsxCellRichInArena, kXlsxCellHasFormula,
  // kXlsxCellFormulaInArena, kXlsxCellRareInArena, kXlsxCellRichShared.
  uint16_t storeBits : 6;
  uint16_t noValue : 1;
  uint16_t merged : 1;
  uint16_t rightAligned : 1;
  uint16_t formulaState : 1;  // the formula asks to be calculated again
  uint16_t evaluated : 1;
  // Made by the conditional-format pass at an empty position of a range.
  uint16_t placeholder : 1;
  uint32_t row = 0;
  int32_t style = -1;
  int32_t sharedString = -1;
  int32_t dxf = -1;
  float width = 0, height = 0;
  float textWidth = 0;
  double number = __builtin_nan("");
  double y = 0;
  char* text = nullptr;
  XlsxRichString* rich = nullptr;
  XlsxCellRare* rare = nullptr;  // see XlsxCell_Element and its kin

  XlsxCell()
      : kind(kXlsxCellUnknown), storeBits(0), noValue(1), merged(0), rightAligned(0), formulaState(0), evaluated(0),
        placeholder(0) {}
};
static_assert(sizeof(void*) != 8 || sizeof(XlsxCell) == 72, "the cell record grew");
static_assert(kXlsxCellFormulaString < 16, "a cell kind needs more than four bits");
// The map refuses columns past this (a sheet's columns end at 16,384).
constexpr uint32_t kXlsxCellMaxColumn = 0xFFFF;
// The text, or the rich string's block, is the sheet arena's (freed with it).
constexpr uint8_t kXlsxCellTextInArena = 1;
constexpr uint8_t kXlsxCellRichInArena = 2;
// The cell's XML element has a formula (read once, with the cell).
constexpr uint8_t kXlsxCellHasFormula = 4;
// The formula is the text of an XlsxCellFormula in the sheet arena.
constexpr uint8_t kXlsxCellFormulaInArena = 8;
// The rare fields' block is the sheet arena's, else the heap's.
constexpr uint8_t kXlsxCellRareInArena = 16;
// The rich string is a plain one the arena shares among its cells.
constexpr uint8_t kXlsxCellRichShared = 32;

inline pugi::xml_node_struct* XlsxCell_Element(const XlsxCell* cell) {
  return cell->rare ? cell->rare->element : nullptr;
}
inline const XlsxDxf* XlsxCell_TableDxf(const XlsxCell* cell) { return cell->rare ? cell->rare->tableDxf : nullptr; }
inline char* XlsxCell_Formula(const XlsxCell* cell) { return cell->rare ? cell->rare->formula : nullptr; }
inline int32_t XlsxCell_MergedIndex(const XlsxCell* cell) { return cell->rare ? cell->rare->mergedIndex : -1; }
// Setters: 1, or -1 without memory (a null value needs none). The rare block
// comes from `arena` when given (a sheet's cells), else from the heap.
int XlsxCell_SetElement(XlsxCell* cell, pugi::xml_node_struct* element, XlsxCellArena* arena = nullptr);
int XlsxCell_SetTableDxf(XlsxCell* cell, const XlsxDxf* dxf, XlsxCellArena* arena = nullptr);
int XlsxCell_SetMergedIndex(XlsxCell* cell, int32_t index, XlsxCellArena* arena = nullptr);
// The cell takes `text` (a heap text, or null), freeing the formula it had.
int XlsxCell_SetFormula(XlsxCell* cell, char* text, XlsxCellArena* arena = nullptr);
// Texts, as XlsxCellData_Free, and the heap's rare block.
void XlsxCell_Free(XlsxCell* cell);
void XlsxCellData_Free(XlsxCell* cell);

// What the formula pass needs of an f element whose cell element went with
// its batch of rows (a kept copy of each formula cell's element cost a few
// hundred bytes). The text, zero-terminated, follows the record.
struct XlsxCellFormula {
  int32_t sharedIndex;  // si, or -1
  uint8_t shared, array, recalc;
  // A cell written without a result takes the kind of its empty value only
  // if the formula pass leaves it unknown, as when its element stays.
  int8_t emptyKind;
};
// The f element into the sheet arena, as the cell's formula: 1 or -1.
// emptyKind: the kind of the cell's empty value (see XlsxCellFormula).
int XlsxCell_KeepFormula(XlsxCell* cell, const pugi::xml_node& f, XlsxCellArena* arena, int8_t emptyKind);
// The si of an f element of a shared formula, or -1. A file's negative si is
// not shared: those numbers are the reader's own groups'.
int32_t XlsxFormula_SharedIndex(const pugi::xml_node& f);
// The cell's formula becomes its group's (a block of XlsxFormulaGroups).
void XlsxCell_ShareFormula(XlsxCell* cell, XlsxCellRare* block);
// A formula group's shared block and formula record in the arena, or null
// without memory.
XlsxCellRare* XlsxCellArena_FormulaBlock(XlsxCellArena* arena, const XlsxCellFormula& record, const char* text);
// Drops the cell's text, whether the heap's or the arena's.
void XlsxCell_FreeText(XlsxCell* cell);
// The cell's kept formula, or null.
const XlsxCellFormula* XlsxCell_ArenaFormula(const XlsxCell* cell);
// At the tree's end: a kept-formula cell still unknown takes its empty value.
void XlsxCell_FinishFormulaValue(XlsxCell* cell);

struct XlsxSharedFormula {
  char* text;
  ChartCellRange* range;  // the "ref" of the master cell
};

// The map nodes of one sheet come from a few large blocks released together
// with the sheet: no heap block, and no free, per cell.
class XlsxCellArena {
 public:
  XlsxCellArena();
  XlsxCellArena(const XlsxCellArena&) = delete;
  XlsxCellArena& operator=(const XlsxCellArena&) = delete;
  ~XlsxCellArena();
  // Throws std::bad_alloc, as the standard allocator does.
  void* Allocate(size_t bytes, size_t alignment);
  // A copy of `length` bytes and a terminating zero, or null without memory.
  char* CopyText(const char* text, size_t length);
  // Plain inline strings (one text, no runs of their own) are shared by the
  // cells that repeat them, as a shared-string table would: the string met
  // before with this text, or null.
  static constexpr size_t kPlainStringLength = 64, kPlainStrings = 4096;
  XlsxRichString* FindPlainString(std::string_view text) const;
  // Throws std::bad_alloc; past kPlainStrings texts the new ones are not kept.
  void KeepPlainString(std::string_view text, XlsxRichString* string);
  // The sheet's cells are read: the block made ahead goes, and none is made
  // again (what is allocated later is small).
  void StopGrowing();

 private:
  struct BlockAhead;
  void* TakeHugeBlock();
  // The next huge block, faulted in by a helper thread while the reader
  // fills this one (the kernel clearing fresh pages was a fifth of a
  // million-cell sheet's read).
  std::unique_ptr<BlockAhead> ahead_;
  bool growing_ = true;
  std::map<std::string, XlsxRichString*, std::less<>> plainStrings_;
  std::vector<void*> blocks_;
  char* at_ = nullptr;
  size_t left_ = 0;
  size_t nextBlock_ = 4096;
};

// What iterating the cell map yields: the cell's key and the cell.
struct XlsxCellEntry {
  XlsxCellKey first;
  XlsxCell& second;
};

// The cells of a sheet in row-then-column order: cell records from the
// sheet's arena (their addresses never change), indexed by short sorted
// chunks of pointers. Cells read in order are appended; the few placed out
// of order (placeholders, unsorted files) move at most one chunk. The key of
// each cell is its own column and row.
class XlsxCellMap {
 public:
  static constexpr uint32_t kChunk = 128;
  struct Chunk {
    uint32_t count;
    XlsxCell* cells[kChunk];
  };
  class iterator {
   public:
    iterator() = default;
    iterator(const XlsxCellMap* map, size_t chunk, uint32_t at) : map_(map), chunk_(chunk), at_(at) {}
    XlsxCellEntry& operator*() const { return *Stash(); }
    XlsxCellEntry* operator->() const { return Stash(); }
    iterator& operator++() {
      if (++at_ >= map_->chunks_[chunk_]->count) {
        ++chunk_;
        at_ = 0;
      }
      return *this;
    }
    bool operator==(const iterator& other) const { return chunk_ == other.chunk_ && at_ == other.at_; }
    bool operator!=(const iterator& other) const { return !(*this == other); }
    XlsxCell* Cell() const { return map_->chunks_[chunk_]->cells[at_]; }

   private:
    friend class XlsxCellMap;
    // The entry lives in the iterator, as a reference to it stays valid
    // while the iterator does (a range-for holds its iterator).
    XlsxCellEntry* Stash() const {
      XlsxCell* cell = Cell();
      return new (entry_) XlsxCellEntry{XlsxCellKey{cell->column, cell->row}, *cell};
    }
    const XlsxCellMap* map_ = nullptr;
    size_t chunk_ = 0;
    uint32_t at_ = 0;
    alignas(XlsxCellEntry) mutable unsigned char entry_[sizeof(XlsxCellEntry)] = {};
  };
  using const_iterator = iterator;

  explicit XlsxCellMap(XlsxCellArena* arena) : arena_(arena) {}
  XlsxCellMap(const XlsxCellMap&) = delete;
  XlsxCellMap& operator=(const XlsxCellMap&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() const { return iterator(this, 0, 0); }
  iterator end() const { return iterator(this, chunks_.size(), 0); }
  // The last entry: the only use of a reverse walk is the last key.
  iterator rbegin() const { return empty() ? end() : iterator(this, chunks_.size() - 1, chunks_.back()->count - 1); }
  iterator lower_bound(const XlsxCellKey& key) const;
  iterator find(const XlsxCellKey& key) const;
  size_t count(const XlsxCellKey& key) const { return find(key) != end() ? 1 : 0; }
  // A copy of `cell` under `key` (which becomes its column and row), or the
  // cell already there. Throws std::bad_alloc.
  std::pair<iterator, bool> emplace(const XlsxCellKey& key, const XlsxCell& cell);
  iterator emplace_hint(iterator, const XlsxCellKey& key, const XlsxCell& cell) { return emplace(key, cell).first; }
  // Fills every chunk but the last, so that the cell at a position is found
  // by division; a chunk split by a later insertion undoes it.
  void Compact();
  // The cell at `position` (below size()) in key order.
  XlsxCell* At(size_t position) const {
    if (compact_) return chunks_[position / kChunk]->cells[position % kChunk];
    return AtSlowly(position);
  }

 private:
  XlsxCell* AtSlowly(size_t position) const;
  XlsxCellArena* arena_;
  std::vector<Chunk*> chunks_;
  size_t size_ = 0;
  bool compact_ = true;
};

// The sheet's cells by position in key order, read from the map's index (a
// list of its own cost 8 bytes a cell).
class XlsxCellList {
 public:
  class iterator {
   public:
    explicit iterator(XlsxCellMap::iterator at) : at_(at) {}
    XlsxCell* operator*() const { return at_.Cell(); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return at_ != other.at_; }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    XlsxCellMap::iterator at_;
  };
  explicit XlsxCellList(const XlsxCellMap* map) : map_(map) {}
  XlsxCellList(const XlsxCellList&) = delete;
  XlsxCellList& operator=(const XlsxCellList&) = delete;
  size_t size() const { return map_->size(); }
  bool empty() const { return map_->empty(); }
  XlsxCell* operator[](size_t position) const { return map_->At(position); }
  iterator begin() const { return iterator(map_->begin()); }
  iterator end() const { return iterator(map_->end()); }

 private:
  const XlsxCellMap* map_;
};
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
  XlsxCellMap map{&arena};
  XlsxCellList list{&map};
  XlsxSharedFormulaMap sharedFormulas;
  XlsxFormulaGroups formulaGroups;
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
  // Some cell of the XML sheet has an f element: the formula pass has work.
  int32_t hasFormulas = 0;
  // Number texts an info call left for the first page load (describing a
  // sheet needs its geometry, not its texts), with the column widths they
  // are fitted to, taken before the page scale.
  int32_t textsPending = 0;
  std::vector<double> textColumnWidths;
  // Printed pages make the texts of their own cells only (those of a block
  // of list positions at a time, kTextBlock cells, flagged when made).
  int32_t textsByPage = 0;
  std::vector<uint8_t> textBlocksMade;
  static constexpr size_t kTextBlock = 4096;
};
// The cell's left edge: its column's (column widths are final once laid out).
inline double XlsxCell_X(const XlsxSheet* sheet, const XlsxCell* cell) {
  return sheet->geometry.ColumnX(static_cast<int32_t>(cell->column));
}
// The texts the info call left, and the text-width bounds of their cells,
// under the workbook's write hold: 1, -1, or the status callback's result.
int XlsxSheet_FinishCellTexts(XlsxSheet* sheet, XlsxWorkbook* workbook);
// Those of the cells printed page `pageInSheet` shows (its band and its
// print titles' rows), or all of them when pages do not make their own:
// as XlsxSheet_FinishCellTexts.
int XlsxSheet_FinishPageTexts(XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t pageInSheet);
// Whether that page still lacks texts (under a read hold).
int XlsxSheet_PageTextsPending(const XlsxSheet* sheet, int32_t pageInSheet);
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
// With the sheet's arena, an inline string is kept there (freed with the sheet).
int XlsxWorkbook_ReadCellValue(XlsxWorkbook* workbook, XlsxCell* cell, XlsxCellArena* arena = nullptr);
int XlsxWorkbook_ReadCellValueIfPresent(XlsxWorkbook* workbook, XlsxCell* cell, XlsxCellArena* arena = nullptr);
// The cell under a read hold, or null.
XlsxCell* XlsxSheet_FindCell(XlsxSheet* sheet, XlsxWorkbook* workbook, uint32_t column, uint32_t row);

#endif
