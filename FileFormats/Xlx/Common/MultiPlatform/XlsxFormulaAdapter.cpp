/*
 * Gives the formula evaluator its access to a workbook and one sheet's cells, and manages the
 * lifetime of the evaluator the workbook holds. The sheet pass walks cells by list position, asks
 * for each cell's formula and writes results back, while formulas in progress look cells up by
 * column and row. A reference to another sheet goes through a child view, which may first load
 * that sheet with a temporary evaluator put in the workbook's place. Child views share the
 * workbook and report load failures to the root view, where Status() picks them up. Look-ups that
 * walk the cell map take the workbook's lock for reading when there is one.
 */
#include "XlsxFormulaAdapter.h"

#include <pugixml.hpp>

#include <strings.h>

#include <cmath>
#include <cstring>
#include <new>

#include "ChartReaders.h"
#include "FormulaEvaluator.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxTables.h"

#include "vkkrn.h"
#include "vkstatus.h"

using VuviVodurezeduzov::FormulaCell;
using VuviVodurezeduzov::FormulaEvaluator;

namespace xlsx_formula_adapter_detail {

// Sheets loaded ahead of their turn, one inside another, at most this deep on
// one thread: a chain of references through many sheets stays on the stack.
constexpr int kMaxNestedSheetLoads = 8;
// Counted per thread, so loads on different threads don't use up each other's depth. With the
// limit at 8, a ninth load nested inside eight others is refused.
thread_local int gNestedSheetLoads = 0;

// Overwrites the whole of *out, so nothing from an earlier cell survives; index is left at its
// default, and CellAt sets it afterwards. The cell's value is taken as it stands: a caller that
// needs a stored value read from the file has to do that first, as FindCell does.
void FillFormulaCell(const XlsxCell& c, int32_t sheet, FormulaCell* out) {
  *out = FormulaCell();
  out->sheet = sheet;
  out->column = c.column;
  out->row = c.row;
  out->kind = static_cast<uint8_t>(c.kind);
  out->number = c.number;
  // An inline string keeps its text in the rich block and has none without that block; other kinds
  // use the cell's own text.
  out->text = c.kind == kXlsxCellInlineString ? (c.rich ? c.rich->text : nullptr) : c.text;
  out->sharedString = c.sharedString;
  out->placeholder = c.placeholder;
  const pugi::xml_node_struct* element = XlsxCell_Element(&c);
  const char* formula = XlsxCell_Formula(&c);
  // A formula can sit in three places: the XML element's "f" child, the cell's formula text, or
  // the block kept in the arena. An "f" element counts even when it is empty, because a cell that
  // follows a shared formula may carry only the index.
  const bool hasFormula = (element && pugi::xml_node(const_cast<pugi::xml_node_struct*>(element)).child("f")) ||
                          (formula && *formula) || XlsxCell_ArenaFormula(&c);
  // Stays 1 until MarkEvaluated sets the flag on the cell, so a formula already worked out is not
  // offered as pending again.
  out->pendingFormula = !c.evaluated && hasFormula ? 1 : 0;
}

}  // namespace xlsx_formula_adapter_detail

// Neither pointer is owned, and both must outlive the view.
XlsxWorkbookFormulas::XlsxWorkbookFormulas(XlsxWorkbook* workbook, XlsxSheet* sheet)
    : workbook_(workbook), sheet_(sheet) {}

XlsxWorkbookFormulas::~XlsxWorkbookFormulas() {
  // The token lists handed out by SharedFormula belong to this view, so pointers to them end here.
  // An entry may be null after a failed allocation, which delete accepts.
  for (auto& entry : compiled_) delete entry.second;
}

// A view without a fixed sheet follows workbook_->currentSheet at the time of each call, so
// changing that index also changes what such a view shows. An index outside 0..sheetCount-1 gives
// null.
XlsxSheet* XlsxWorkbookFormulas::Sheet() const {
  if (sheet_) return sheet_;
  if (!workbook_ || !workbook_->sheets || workbook_->currentSheet < 0 ||
      workbook_->currentSheet >= workbook_->sheetCount)
    return nullptr;
  return &workbook_->sheets[workbook_->currentSheet];
}

// Finds the model cell behind a FormulaCell. The list position is tried first and costs no search;
// it is trusted only if the cell there has the same column and row, so a missing or outdated index
// falls back to the search by place.
XlsxCell* XlsxWorkbookFormulas::CellOf(const FormulaCell& cell) const {
  XlsxSheet* sheet = Sheet();
  if (!sheet || !sheet->cells) return nullptr;
  const auto& list = sheet->cells->list;
  if (cell.index >= 0 && static_cast<size_t>(cell.index) < list.size()) {
    XlsxCell* c = list[static_cast<size_t>(cell.index)];
    if (c && c->column == cell.column && c->row == cell.row) return c;
  }
  return XlsxSheet_FindCell(sheet, workbook_, cell.column, cell.row);
}

ReaderWriterLock* XlsxWorkbookFormulas::Lock() { return workbook_ ? workbook_->lock : nullptr; }

const char* XlsxWorkbookFormulas::CurrentSheetName() {
  XlsxSheet* sheet = Sheet();
  return sheet ? sheet->name : nullptr;
}

// The index is the sheet's distance from the start of the workbook's array, so a sheet passed to
// the constructor must be an element of that array and not a copy.
int32_t XlsxWorkbookFormulas::CurrentSheetIndex() {
  XlsxSheet* sheet = Sheet();
  return sheet ? static_cast<int32_t>(sheet - workbook_->sheets) : -1;
}

// Runs a full load of one sheet in the middle of another's pass. The evaluator and the current
// sheet are swapped out for the load and put back on success and failure alike; without that the
// outer formula would go on with the wrong sheet and a freed evaluator.
int XlsxWorkbookFormulas::LoadReferencedSheet(int32_t index) {
  namespace d = xlsx_formula_adapter_detail;
  // The refusal uses the "not found" status, which SheetNamed doesn't record as a failure: the
  // reference goes unresolved, but the outer pass continues.
  if (d::gNestedSheetLoads >= d::kMaxNestedSheetLoads) return VK_FALSE_OR_NOT_FOUND;
  // The evaluator in use is in the middle of a formula: the sheet's own pass
  // runs on another, which the names and print areas are read into again.
  VuviVodurezeduzov::FormulaEvaluator* outer = workbook_->evaluator;
  const int32_t current = workbook_->currentSheet;
  // Cleared first, so that if no new evaluator can be made the free below gets null and leaves the
  // outer one alone.
  workbook_->evaluator = nullptr;
  // Set before the evaluator is made, since its set-up uses a view without a fixed sheet, which
  // follows this index.
  workbook_->currentSheet = index;
  ++d::gNestedSheetLoads;
  int status = XlsxWorkbook_CreateEvaluator(workbook_);
  if (status == VK_SUCCESS) status = XlsxSheet_LoadFromPackage(&workbook_->sheets[index], workbook_);
  --d::gNestedSheetLoads;
  FormulaEvaluator_Free(VK_SRC, workbook_->evaluator);
  workbook_->evaluator = outer;
  workbook_->currentSheet = current;
  return status;
}

// Resolves a sheet name to a view, comparing without regard to case and taking the first match.
// The view's own name gives the view itself; null means an unknown name or a sheet with no cells
// to show.
VuviVodurezeduzov::FormulaWorkbook* XlsxWorkbookFormulas::SheetNamed(const char* name) {
  if (!name || !workbook_ || !workbook_->sheets) return nullptr;
  int32_t index = -1;
  for (int32_t i = 0; i < workbook_->sheetCount && index < 0; ++i)
    if (workbook_->sheets[i].name && !strcasecmp(workbook_->sheets[i].name, name)) index = i;
  if (index < 0) return nullptr;
  XlsxSheet* sheet = &workbook_->sheets[index];
  if (sheet == Sheet()) return this;
  // Only a sheet that was never started is loaded here. One whose load is under way is left alone,
  // so two sheets that refer to each other don't load one another without end.
  if (sheet->loadState == kXlsxSheetNotLoaded && !sheet->cells && workbook_->package) {
    const int status = LoadReferencedSheet(index);
    // The first failure is kept and later ones don't replace it. It goes to the root view because
    // that is the one whose Status() the pass asks.
    if (status != VK_SUCCESS && status != VK_FALSE_OR_NOT_FOUND && root_->failure_ == VK_SUCCESS)
      root_->failure_ = status;
  }
  // A sheet whose load is under way shows the cells it has read.
  if (sheet->loadState != kXlsxSheetLoaded && sheet->loadState != kXlsxSheetLoading) return nullptr;
  if (!sheet->cells) return nullptr;
  // One view is kept for each sheet index, so repeated references reuse its cached extent and
  // compiled formulas. The pointer returned stays valid as long as this view does.
  std::unique_ptr<XlsxWorkbookFormulas>& view = others_[index];
  if (!view) {
    view.reset(new XlsxWorkbookFormulas(workbook_, sheet));
    view->root_ = root_;
  }
  return view.get();
}

// Returns 1 with *out filled, or 0 when there is no such cell or its value can't be read.
int XlsxWorkbookFormulas::FindCell(uint32_t column, uint32_t row, FormulaCell* out) {
  if (!out) return 0;
  XlsxCell* c = XlsxSheet_FindCell(Sheet(), workbook_, column, row);
  if (!c) return 0;
  // Only a value never read is read: a read after a result was stored would
  // bring the stale stored value back.
  if (c->kind == kXlsxCellUnknown && XlsxWorkbook_ReadCellValueIfPresent(workbook_, c) != VK_SUCCESS) return 0;
  xlsx_formula_adapter_detail::FillFormulaCell(*c, CurrentSheetIndex(), out);
  return 1;
}

int XlsxWorkbookFormulas::UpdateCellFormula(FormulaEvaluator* evaluator, const FormulaCell& cell) {
  return IsBinary() ? VuviVodurezeduzov::XlsxSheet_EvaluateXlsbCell(evaluator, this, cell)
                    : VuviVodurezeduzov::XlsxSheet_EvaluateCellFormula(evaluator, this, cell);
}

// The table is indexed from 0, and an index outside it gives null, so a bad index in a cell is
// treated as having no text.
const char* XlsxWorkbookFormulas::SharedString(int32_t index) {
  const XlsxSharedStrings* table = workbook_ ? workbook_->sharedStrings : nullptr;
  if (!table || !table->items || index < 0 || index >= table->count) return nullptr;
  return table->items[index].text;
}

// Returns 0 for an empty sheet and leaves the outputs untouched. With cells at B2, F3 and D5 the
// result is columns 2 to 6 and rows 2 to 5.
int XlsxWorkbookFormulas::UsedExtent(uint32_t* firstColumn, uint32_t* firstRow, uint32_t* lastColumn,
                                     uint32_t* lastRow) {
  XlsxSheet* sheet = Sheet();
  if (!sheet || !sheet->cells || !firstColumn || !firstRow || !lastColumn || !lastRow) return 0;
  RwLockGuard hold;
  if (workbook_->lock && hold.AcquireRead(workbook_->lock) != VK_SUCCESS) return 0;
  const XlsxCellMap& map = sheet->cells->map;
  if (map.empty()) return 0;
  if (extentCount_ != map.size()) {
    // The map is ordered by row and then by column, so its ends give the first and last row at
    // once. Columns have no such order across rows and need the full walk, which is why the result
    // is cached.
    extent_[1] = map.begin()->first.row;
    extent_[3] = map.rbegin()->first.row;
    extent_[0] = UINT32_MAX;
    extent_[2] = 0;
    for (const auto& entry : map) {
      if (entry.first.column < extent_[0]) extent_[0] = entry.first.column;
      if (entry.first.column > extent_[2]) extent_[2] = entry.first.column;
    }
    extentCount_ = map.size();
  }
  *firstColumn = extent_[0];
  *firstRow = extent_[1];
  *lastColumn = extent_[2];
  *lastRow = extent_[3];
  return 1;
}

// Finds the first cell at or after *column, *row in row order, within the column range and down to
// lastRow. The start itself counts, so a caller must step past a found cell before asking again.
// On 0 the two positions are unchanged.
int XlsxWorkbookFormulas::NextCellInRange(uint32_t firstColumn, uint32_t lastColumn, uint32_t lastRow,
                                          uint32_t* column, uint32_t* row) {
  XlsxSheet* sheet = Sheet();
  if (!sheet || !sheet->cells || !column || !row) return 0;
  RwLockGuard hold;
  if (workbook_->lock && hold.AcquireRead(workbook_->lock) != VK_SUCCESS) return 0;
  const XlsxCellMap& map = sheet->cells->map;
  uint32_t c = *column, r = *row;
  while (r <= lastRow) {
    if (c < firstColumn) c = firstColumn;
    // Past the right edge, the search goes on at the left edge of the next row. The check for the
    // largest row number keeps ++r from wrapping to 0 and starting over.
    if (c > lastColumn) {
      if (r == UINT32_MAX) return 0;
      c = firstColumn;
      ++r;
      continue;
    }
    // Jumps over gaps instead of testing each place. For columns 2 to 4 starting at column 2, row
    // 4, with cells at column 6, row 4 and column 3, row 9: the first look-up lands on column 6,
    // too far right, so row 5 is tried; that look-up lands in row 9, and the next one returns
    // column 3, row 9.
    const auto it = map.lower_bound(XlsxCellKey{c, r});
    if (it == map.end()) return 0;
    if (it->first.row == r && it->first.column <= lastColumn) {
      *column = it->first.column;
      *row = r;
      return 1;
    }
    if (it->first.row == r) {
      if (r == UINT32_MAX) return 0;
      ++r;
    } else {
      // The rows between hold no cells at all, so they are skipped in one step.
      r = it->first.row;
    }
    c = firstColumn;
  }
  return 0;
}

int XlsxWorkbookFormulas::HasPackagePart() {
  const XlsxPackage* package = workbook_ ? workbook_->package : nullptr;
  return package && (package->isXlsb || package->workbookXml) ? 1 : 0;
}

int XlsxWorkbookFormulas::IsBinary() { return workbook_ && workbook_->package && workbook_->package->isXlsb ? 1 : 0; }

// Non-zero only for a binary workbook whose name array exists, which is what lets ReadBinaryName
// cast that array and index it.
int32_t XlsxWorkbookFormulas::BinaryNameCount() {
  return IsBinary() && workbook_->definedNames ? workbook_->definedNameCount : 0;
}

// The BrtName record of the index, read on first use as formulas do.
int XlsxWorkbookFormulas::ReadBinaryName(int32_t index, VuviVodurezeduzov::FormulaBinaryName* out) {
  if (!out || index < 0 || index >= BinaryNameCount()) return VK_ERR_INVALID_PARAMETER;
  *out = VuviVodurezeduzov::FormulaBinaryName();
  // The array entry doubles as the cache: once its name is set, later calls skip the record table.
  XlsbDefinedName* entry = &static_cast<XlsbDefinedName*>(workbook_->definedNames)[index];
  if (!entry->name) {
    XlsbRecordTable* table = XlsbWorkbookTable(workbook_);
    const int first = table ? XlsxMapLookupLocked(table, workbook_, kXlsbName) : -1;
    // Name records are expected to follow one another, so name i is at first + i; the key test
    // below catches a record of another type. The sum is made in 64 bits so that a large index
    // can't overflow it.
    if (first >= 0 && int64_t(first) + index < table->count) {
      XlsbRecord* record = &table->records[first + index];
      // A name that cannot be read names nothing; the others still count.
      if (record->key == kXlsbName && record->data && XlsbReadDefinedName(workbook_, record, entry) == VK_ERR_NO_MEMORY)
        return VK_ERR_NO_MEMORY;
    }
  }
  const char* name = entry->name;
  // Built-in names may carry the prefix their XML form writes.
  if (name && (entry->flags & 0x20) && !std::strncmp(name, "_xlnm.", 6)) name += 6;
  out->name = name;
  out->formula = entry->formula;
  // The sheet index is unsigned in the record. Values that don't fit a positive int32_t,
  // 0xFFFFFFFF among them, become -1.
  out->sheetIndex = entry->sheetIndex == 0xFFFFFFFFu || entry->sheetIndex > 0x7FFFFFFFu ? -1
                                                                                       : int32_t(entry->sheetIndex);
  return 1;
}

pugi::xml_node XlsxWorkbookFormulas::WorkbookDocument() {
  const XlsxPackage* package = workbook_ ? workbook_->package : nullptr;
  return package && package->workbookXml ? pugi::xml_node(*package->workbookXml) : pugi::xml_node();
}

// Returns -1 when the workbook has no table array, as distinct from 0 for an empty one. The list
// is built once per view, so tables added afterwards don't show in it.
int32_t XlsxWorkbookFormulas::TableCount() {
  if (!workbook_ || !workbook_->tables) return -1;
  if (!tablesMade_) {
    tablesMade_ = true;
    const int32_t count = workbook_->tableCount > 0 ? workbook_->tableCount : 0;
    tableInfos_.resize(static_cast<size_t>(count));
    // Both vectors get their full size before being filled: each info keeps a pointer into its own
    // name list, which must not move.
    tableColumns_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const VuviVodurezeduzov::TableBase* base = workbook_->tables[i];
      VuviVodurezeduzov::FormulaTableInfo& info = tableInfos_[static_cast<size_t>(i)];
      // A missing table keeps its default entry, so positions still match the workbook's array.
      if (!base) continue;
      info.kind = base->isPivot ? 1 : 0;
      info.name = base->name;
      info.sheetName = base->sheetName;
      info.firstColumn = base->firstColumn;
      info.firstRow = base->firstRow;
      info.lastColumn = base->lastColumn;
      info.lastRow = base->lastRow;
      info.singleCell = base->firstColumn == base->lastColumn && base->firstRow == base->lastRow;
      info.totalsRowCount = base->showTotalsRow ? 1 : 0;
      // The cast below holds only for ordinary tables. A pivot table therefore gets no header row
      // or column names here.
      if (base->isPivot) continue;
      const auto* table = static_cast<const VuviVodurezeduzov::Table*>(base);
      info.headerRowCount = table->showHeaderRow ? 1 : 0;
      std::vector<const char*>& names = tableColumns_[static_cast<size_t>(i)];
      for (int32_t c = 0; table->columns && c < table->columnCount; ++c) names.push_back(table->columns[c].name);
      info.columnCount = static_cast<int32_t>(names.size());
      info.columnNames = names.empty() ? nullptr : names.data();
    }
  }
  return static_cast<int32_t>(tableInfos_.size());
}

// TableCount() is called for its effect too, as it builds the list on first use. An entry without
// a name gives null, so callers must expect gaps.
const VuviVodurezeduzov::FormulaTableInfo* XlsxWorkbookFormulas::Table(int32_t index) {
  if (index < 0 || TableCount() <= index) return nullptr;
  const VuviVodurezeduzov::FormulaTableInfo& info = tableInfos_[static_cast<size_t>(index)];
  return info.name ? &info : nullptr;
}

VuviVodurezeduzov::FormulaWorkbook* XlsxWorkbookFormulas::Formulas() { return this; }

int32_t XlsxWorkbookFormulas::CellCount() {
  XlsxSheet* sheet = Sheet();
  return sheet && sheet->cells ? static_cast<int32_t>(sheet->cells->list.size()) : 0;
}

int XlsxWorkbookFormulas::CellAt(int32_t index, FormulaCell* out) {
  XlsxSheet* sheet = Sheet();
  if (!out || !sheet || !sheet->cells || index < 0 || static_cast<size_t>(index) >= sheet->cells->list.size())
    return 0;
  const XlsxCell* c = sheet->cells->list[static_cast<size_t>(index)];
  if (!c) return 0;
  xlsx_formula_adapter_detail::FillFormulaCell(*c, CurrentSheetIndex(), out);
  // Without this, CellOf would have to search by column and row for each later call about the same
  // cell.
  out->index = index;  // the formula pass's look-ups of this cell take it from its place
  return 1;
}

// Returns 0 only when the cell is missing or out is null. A cell without a formula gives 1 with
// the default state, so the caller has to look at the type.
int XlsxWorkbookFormulas::FormulaState(const FormulaCell& cell, VuviVodurezeduzov::XlsxFormulaState* out) {
  using namespace VuviVodurezeduzov;
  XlsxCell* c = CellOf(cell);
  if (!c || !out) return 0;
  *out = XlsxFormulaState();
  out->evaluated = c->evaluated;
  if (IsBinary()) {
    const char* formula = XlsxCell_Formula(c);
    out->type = formula && *formula ? kXlsxFormulaNormal : kXlsxFormulaNone;
    out->recalc = c->formulaState;
    out->text = formula;
    return 1;
  }
  pugi::xml_node_struct* element = XlsxCell_Element(c);
  const pugi::xml_node f = element ? pugi::xml_node(element).child("f") : pugi::xml_node();
  // No "f" element, either because the XML has gone or because the formula was kept apart from it:
  // the arena block then answers, if there is one.
  if (!f) {
    const XlsxCellFormula* kept = XlsxCell_ArenaFormula(c);
    if (!kept) return 1;
    out->type = kept->shared ? kXlsxFormulaShared : kept->array ? kXlsxFormulaArray : kXlsxFormulaNormal;
    out->sharedIndex = kept->shared ? kept->sharedIndex : -1;
    out->recalc = kept->recalc;
    out->uncomputed = c->noValue ? 1 : 0;
    const char* text = XlsxCell_Formula(c);
    out->text = *text ? text : nullptr;
    return 1;
  }
  // A non-negative index makes the formula shared, whatever else its attributes say.
  const int32_t sharedIndex = XlsxFormula_SharedIndex(f);
  if (sharedIndex >= 0) {
    out->type = kXlsxFormulaShared;
    out->sharedIndex = sharedIndex;
  } else {
    out->type = !std::strcmp(f.attribute("t").as_string(), "array") ? kXlsxFormulaArray : kXlsxFormulaNormal;
  }
  out->recalc = f.attribute("ca").as_bool() ? 1 : 0;
  out->uncomputed = c->noValue ? 1 : 0;
  // Empty text becomes null, which tells a cell that only follows a shared formula from one with
  // text of its own.
  out->text = *f.child_value() ? f.child_value() : nullptr;
  return 1;
}

// Gives the master's place and text along with this view's token list for the index. The list
// starts empty and the same one is returned for each cell with that index, so what is compiled for
// one cell is there for the next.
int XlsxWorkbookFormulas::SharedFormula(int32_t si, VuviVodurezeduzov::XlsxSharedFormula* out) {
  XlsxSheet* sheet = Sheet();
  if (!sheet || !sheet->cells || !out) return 0;
  {
    // The lock covers only the look-up in the sheet's map; compiled_ belongs to this view and is
    // used after the lock is released.
    RwLockGuard hold;
    if (workbook_->lock && hold.AcquireRead(workbook_->lock) != VK_SUCCESS) return 0;
    const auto found = sheet->cells->sharedFormulas.find(si);
    if (found == sheet->cells->sharedFormulas.end() || !found->second.text || !found->second.range ||
        !found->second.range->valid)
      return 0;
    out->masterColumn = static_cast<uint32_t>(found->second.range->firstCol);
    out->masterRow = static_cast<uint32_t>(found->second.range->firstRow);
    out->text = found->second.text;
  }
  ::FormulaTokenList*& list = compiled_[si];
  if (!list) list = new (std::nothrow) ::FormulaTokenList();
  if (!list) return 0;
  out->compiled = list;
  return 1;
}

void XlsxWorkbookFormulas::MarkEvaluated(const FormulaCell& cell) {
  if (XlsxCell* c = CellOf(cell)) c->evaluated = 1;
}

// Stores only the parts the update marks as set. A cell that can't be found counts as done and
// gives 1, so the pass doesn't stop for it.
int XlsxWorkbookFormulas::ApplyResult(const FormulaCell& cell, const VuviVodurezeduzov::XlsxResultUpdate& update) {
  XlsxCell* c = CellOf(cell);
  if (!c) return 1;
  if (update.setText) {
    // The copy is made before the old text is freed: if memory runs out the cell keeps its text,
    // and an update that points at the cell's own text is still readable.
    char* text = XlsxStrDup(update.text ? update.text : "");
    if (!text) return VK_ERR_NO_MEMORY;
    XlsxCell_FreeText(c);
    c->text = text;
  }
  if (update.setKind) c->kind = update.kind;
  if (update.setNumber) c->number = update.number;
  c->noValue = 0;
  return 1;
}

// A recorded load failure comes before the host's callback and stays for the life of the view.
int XlsxWorkbookFormulas::Status() {
  if (failure_ != VK_SUCCESS) return failure_;
  return XlsxCallStatusCallback(workbook_ ? workbook_->statusCallback : nullptr);
}

// Replaces workbook->evaluator without freeing the previous one, so a caller must have freed it or
// set it aside, as LoadReferencedSheet does.
int XlsxWorkbook_CreateEvaluator(XlsxWorkbook* workbook) {
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  auto* evaluator = new (std::nothrow) FormulaEvaluator();
  if (!evaluator) return VK_ERR_NO_MEMORY;
  // Registered before Init, so the failure path can use FormulaEvaluator_Free, which removes the
  // registration.
  V_ResourceAdd(VK_RESOURCE_OBJECT, evaluator, VK_SRC);
  int status;
  try {
    // The view ends with this block, so the evaluator must not hold on to it after Init.
    XlsxWorkbookFormulas book(workbook, nullptr);
    status = evaluator->Init(&book);
  } catch (...) {
    status = VK_ERR_READER_EXCEPTION;
  }
  if (status != VK_SUCCESS) {
    FormulaEvaluator_Free(VK_SRC, evaluator);
    return status;
  }
  // Published only after a successful Init; on failure the workbook's pointer is unchanged.
  workbook->evaluator = evaluator;
  return VK_SUCCESS;
}

const char* XlsxWorkbook_PrintArea(XlsxWorkbook* workbook) {
  if (!workbook || !workbook->evaluator) return nullptr;
  XlsxWorkbookFormulas book(workbook, nullptr);
  return workbook->evaluator->GetPrintArea(&book);
}

const char* XlsxWorkbook_PrintTitles(XlsxWorkbook* workbook) {
  if (!workbook || !workbook->evaluator) return nullptr;
  XlsxWorkbookFormulas book(workbook, nullptr);
  return workbook->evaluator->GetPrintTitles(&book);
}

// VK_SRC supplies both line and file, so calls look as if they had two arguments. Null is
// accepted, which lets callers free an evaluator that was never made.
void FormulaEvaluator_Free(int line, const char* file, FormulaEvaluator* evaluator) {
  if (!evaluator) return;
  evaluator->Destroy();
  V_ResourceRemove(VK_RESOURCE_OBJECT, evaluator, line, file);
  delete evaluator;
}
