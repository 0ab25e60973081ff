// Table words of the translator: row definitions, cells, rows, horizontal
// and vertical merges, and tables nested by \itap, \nestcell and \nestrow.
#include <cstring>

#include "RtfFilter.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// Deepest nesting level kept; a deeper \itap counts as this level.
constexpr int32_t kMaxTableLevel = 64;

// The open cell is the one at index cellCount; content goes there until \cell or \nestcell raises
// the count. Pass either a paragraph or a nested row: the item kind follows from whether a
// paragraph is given.
int AppendToCell(RtfDocument* document, RtfTableRow* row, RtfParagraph* paragraph, RtfTableRow* nested) {
  int status = RtfArray_GrowRowCells(&row->cells, row->cellCount, &row->cellCapacity, &document->memoryCounter);
  if (status != VK_SUCCESS) return status;
  // Bind the reference only after the grow, which gets the address of row->cells and so may
  // replace the array.
  RtfTableCell& cell = row->cells[row->cellCount];
  status = RtfArray_GrowContentItems(&cell.items, cell.itemCount, &cell.itemCapacity, &document->memoryCounter, 10);
  if (status != VK_SUCCESS) return status;
  RtfContentItem& item = cell.items[cell.itemCount++];
  item.kind = paragraph ? kRtfItemParagraph : kRtfItemRow;
  item.paragraph = paragraph;
  item.row = nested;
  return VK_SUCCESS;
}

// Makes sure a paragraph without text still has run 0, so the character formatting and deleted
// state in force at its end are kept. runCount does not change, so the paragraph still counts as
// empty. A paragraph that already has runs is left alone.
int GiveRunArray(RtfDocument* document, RtfParserState* story, RtfParagraph* paragraph) {
  if (paragraph->runs) return VK_SUCCESS;
  const int status = RtfArray_GrowRuns(&paragraph->runs, 0, &paragraph->runCapacity, &document->memoryCounter);
  if (status != VK_SUCCESS) return status;
  RtfCharProps_Copy(&paragraph->runs[0].charProps, &story->group.charProps);
  paragraph->runs[0].deleted = static_cast<uint32_t>(story->group.deleted);
  return VK_SUCCESS;
}

// The current paragraph into the current cell of `row`.
int EndCellParagraph(RtfDocument* document, RtfParserState* story, RtfTableRow* row, bool runArray) {
  // Until the append succeeds the paragraph belongs to the story alone. Afterwards the cell holds
  // it, so the story needs a fresh one before more text arrives; if that allocation fails,
  // curParagraph is left null.
  RtfParagraph* paragraph = story->curParagraph;
  int status = RtfTranslator_StoreParagraphProps(story, paragraph);
  if (status == VK_SUCCESS && runArray) status = GiveRunArray(document, story, paragraph);
  if (status == VK_SUCCESS) status = AppendToCell(document, row, paragraph, nullptr);
  if (status != VK_SUCCESS) return status;
  story->curParagraph = RtfParagraph_New();
  return story->curParagraph ? VK_SUCCESS : RtfMem_Failed(sizeof(RtfParagraph));
}

// Level 1 is story->curRow and is not stored here, so level 2 has index 0 and level 3 index 1. The
// result is null below level 2, past the end of the array, or for a slot whose row was already
// closed, so callers have to test it.
RtfTableRow* NestedRow(RtfParserState* story, int32_t level) {
  const int32_t index = level - 2;
  if (!story->nestedRows || index < 0 || index >= story->nestedRowCount) return nullptr;
  return story->nestedRows[index];
}

// Cells store only their right edge, so a cell starts where the one before it ends. With edges
// 1000 and 3000, cell 1 starts at 1000 and cell 0 at 0.
int32_t CellLeft(const RtfTableRow* row, int32_t index) {
  return index > 0 ? row->cells[index - 1].cellDef.right : 0;
}

// At most one entry has a given edge, because OpenMerge reuses a matching entry.
RtfOpenMerge* FindOpenMerge(RtfParserState* story, int32_t edge) {
  for (int32_t i = 0; i < story->openMergeCount; ++i)
    if (story->openMerges[i].rightEdge == edge) return &story->openMerges[i];
  return nullptr;
}

// A vertical merge continued: through the open merges of the story's table
// when it keeps them, else by walking back over the rows.
bool ExtendMerge(RtfParserState* story, RtfContentItem* items, int32_t itemCount, int32_t index, int32_t edge,
                 bool tracked) {
  if (tracked) {
    if (RtfOpenMerge* open = FindOpenMerge(story, edge)) {
      ++open->start->cellDef.vMergeSpan;
      return true;
    }
    // A list with room left has recorded each start, so a missing edge means there is nothing to
    // continue. A full list may have turned starts away, and then the rows have to be walked.
    if (story->openMergeCount < kRtfMaxOpenMerges) return false;
  }
  return RtfTable_ExtendVerticalMerge(items, itemCount, index, edge) != 0;
}

// A new start takes over the entry of an older merge with the same right edge, so later
// continuations count towards the new cell. The entry points into row->cells, so that array must
// not move while the merge is open; \row sees to this by giving the story a new current row.
void OpenMerge(RtfParserState* story, RtfTableCell* cell) {
  RtfOpenMerge* open = FindOpenMerge(story, cell->cellDef.right);
  if (!open && story->openMergeCount < kRtfMaxOpenMerges) open = &story->openMerges[story->openMergeCount++];
  if (open) *open = RtfOpenMerge{cell->cellDef.right, cell};
}

// Copies the definitions into the row's cells and resolves merges against
// the content list the row goes into (the story's own list keeps its open
// merges; a cell's list of a nested table is walked).
void ApplyDefinitions(RtfParserState* story, bool tracked, RtfTableRow* row, const RtfCellProps* defs,
                      int32_t capacity, RtfContentItem* items, int32_t itemCount) {
  // Index of the cell that absorbs horizontally merged neighbours. It starts at 0, so a merged
  // cell with no \clmgf before it joins cell 0.
  int32_t first = 0;
  RtfTableRow* previous = itemCount > 0 && items[itemCount - 1].kind == kRtfItemRow ? items[itemCount - 1].row
                                                                                      : nullptr;
  // A merge never runs across anything but rows.
  if (tracked && !previous) story->openMergeCount = 0;
  // Cells beyond the definitions get none, and definitions beyond the cells are ignored.
  const int32_t count = row->cellCount < capacity ? row->cellCount : capacity;
  for (int32_t i = 0; i < count && row->cells; ++i) {
    RtfTableCell& cell = row->cells[i];
    RtfCellProps_Copy(&cell.cellDef, &defs[i]);
    if (cell.cellDef.mergeFirst) first = i;
    // With edges 1000, 2000 and 3000, \clmgf on cell 0 and \clmrg on the others, cell 0 ends up
    // with edge 3000. Cells 1 and 2 stay in the array, marked mergedAway, so indexes still match
    // the definitions. Only the row's last cell hands over its right border.
    if (cell.cellDef.merged && first < i) {
      cell.mergedAway = 1;
      row->cells[first].cellDef.right = cell.cellDef.right;
      if (i == row->cellCount - 1) row->cells[first].cellDef.borderRight = cell.cellDef.borderRight;
    }
    if (cell.cellDef.vMerged) {
      // A continuation that finds no start above drops its flag and is kept as an ordinary cell.
      if (!ExtendMerge(story, items, itemCount, i, cell.cellDef.right, tracked)) cell.cellDef.vMerged = 0;
    } else if (previous) {
      // A cell that continues nothing ends the merges it touches in the row above.
      RtfTableRow_MarkMergeEnds(previous, row, i);
    }
  }
  // Merges started in this row are open for the rows below (after the
  // continuations above were counted, so a cell never extends itself).
  for (int32_t i = 0; tracked && i < count && row->cells; ++i)
    if (row->cells[i].cellDef.vMergeFirst && !row->cells[i].cellDef.vMerged) OpenMerge(story, &row->cells[i]);
}
}  // namespace

// Only an exact edge matches, and the first match wins. A null row gives -1, as does a missing
// edge.
int RtfTableRow_FindCellByEdge(int32_t rightEdge, const RtfTableRow* row) {
  for (int32_t i = 0; row && i < row->cellCount; ++i)
    if (row->cells[i].cellDef.right == rightEdge) return i;
  return -1;
}

// Walks up from the newest row and stops at the first item that is not a row. The same index is
// tried before the search by edge, since rows may differ in their number of cells. Rows without a
// matching start are passed over: with a start in row 0 and continuations in rows 1 and 2, row 2
// skips row 1 and raises the span in row 0 from 2 to 3.
int RtfTable_ExtendVerticalMerge(RtfContentItem* items, int32_t itemCount, int32_t cellIndex, int32_t rightEdge) {
  for (int32_t k = itemCount - 1; k >= 0 && items[k].kind == kRtfItemRow && items[k].row; --k) {
    RtfTableRow* row = items[k].row;
    RtfTableCell* cell = nullptr;
    if (cellIndex < row->cellCount && row->cells[cellIndex].cellDef.right == rightEdge) {
      cell = &row->cells[cellIndex];
    } else {
      const int found = RtfTableRow_FindCellByEdge(rightEdge, row);
      if (found >= 0) cell = &row->cells[found];
    }
    if (cell && cell->cellDef.vMergeFirst) {
      ++cell->cellDef.vMergeSpan;
      return 1;
    }
  }
  return 0;
}

// Finds the cells of the previous row that begin within this cell's width. For a cell from 1000 to
// 3000 above which the edges are 1000, 2000 and 3000, cell 0 begins too early, cell 1 becomes
// first, and cell 2 reaches 3000 and becomes last. Both results are -1 when no cell begins in that
// range.
void RtfTableRow_FindCoveredCells(const RtfTableRow* row, int32_t cellIndex, const RtfTableRow* previous,
                                  int32_t* first, int32_t* last) {
  *first = *last = -1;
  const int32_t left = CellLeft(row, cellIndex);
  const int32_t right = row->cells[cellIndex].cellDef.right;
  for (int32_t j = 0; j < previous->cellCount; ++j) {
    const int32_t l = CellLeft(previous, j);
    if (*first < 0) {
      if (l >= left && l < right) *first = j;
      else continue;
    }
    if (l >= left && l < right && previous->cells[j].cellDef.right >= right) {
      *last = j;
      return;
    }
  }
  // No covered cell reached the right edge, so the range shrinks to its first cell.
  if (*first >= 0) *last = *first;
}

// Cells that line up by index and edge are settled directly; otherwise the whole covered range is
// marked. Only continuation cells get the end mark, so a start with no continuation stays
// unmarked.
void RtfTableRow_MarkMergeEnds(RtfTableRow* previous, const RtfTableRow* row, int32_t cellIndex) {
  if (cellIndex < previous->cellCount &&
      previous->cells[cellIndex].cellDef.right == row->cells[cellIndex].cellDef.right) {
    if (previous->cells[cellIndex].cellDef.vMerged) previous->cells[cellIndex].cellDef.vMergeEnd = 1;
    return;
  }
  int32_t first = -1, last = -1;
  RtfTableRow_FindCoveredCells(row, cellIndex, previous, &first, &last);
  for (int32_t j = first; j >= 0 && j <= last; ++j)
    if (previous->cells[j].cellDef.vMerged) previous->cells[j].cellDef.vMergeEnd = 1;
}

int RtfTranslator_EndTableParagraph(RtfDocument* document, RtfParserState* story) {
  int status = VK_SUCCESS;
  if (story->tableLevel >= 2) {
    RtfTableRow* row = NestedRow(story, story->tableLevel);
    // Without an open row at this level nothing is stored, and the paragraph stays current.
    if (row) status = EndCellParagraph(document, story, row, true);
  } else if (story->tableLevel == 1) {
    status = EndCellParagraph(document, story, story->curRow, true);
  } else {
    RtfParagraph* paragraph = story->curParagraph;
    status = RtfTranslator_StoreParagraphProps(story, paragraph);
    if (status == VK_SUCCESS) status = GiveRunArray(document, story, paragraph);
    if (status == VK_SUCCESS)
      status = RtfTranslator_AppendItem(document, story, kRtfItemParagraph, paragraph, nullptr, nullptr);
    if (status != VK_SUCCESS) return status;
    story->curParagraph = RtfParagraph_New();
    if (!story->curParagraph) return RtfMem_Failed(sizeof(RtfParagraph));
  }
  if (status != VK_SUCCESS) return status;
  return Rtf_StatusCheck(document->statusRecord);
}

int RtfTranslator_TableWord(RtfDocument* document, const RtfToken* token, RtfParserState* story, int* handled) {
  RtfGroupState& g = story->group;
  const bool nested = story->inTable && story->tableLevel > 1;
  *handled = 1;
  int status = VK_SUCCESS;
  switch (token->keyword.id) {
    case kRtfKw_trowd:
      std::memset(&g.rowProps, 0, sizeof g.rowProps);
      // A new definition starts again at its first cell.
      if (nested) {
        std::memset(&g.nestedRowProps, 0, sizeof g.nestedRowProps);
        // The cell words only ever set merge flags to 1, so old definitions must be zeroed or
        // their merges would carry into this row. The memory and capacity are kept for reuse.
        if (g.nestedCells) std::memset(g.nestedCells, 0, sizeof(RtfCellProps) * g.nestedCellCapacity);
        g.nestedCellCount = 0;
      } else {
        if (g.cells) std::memset(g.cells, 0, sizeof(RtfCellProps) * g.cellCapacity);
        g.cellCount = 0;
      }
      return VK_SUCCESS;
    case kRtfKw_tcelld:
      if (nested) {
        // The definition being built sits at index nestedCellCount; without a slot for it there is
        // nothing to clear.
        if (g.nestedCells && g.nestedCellCount < g.nestedCellCapacity)
          std::memset(&g.nestedCells[g.nestedCellCount], 0, sizeof(RtfCellProps));
      } else if (g.cells && g.cellCount < g.cellCapacity) {
        std::memset(&g.cells[g.cellCount], 0, sizeof(RtfCellProps));
      }
      return VK_SUCCESS;
    case kRtfKw_intbl:
      story->inTable = 1;
      g.paraProps.inTable = 1;
      // \row leaves the level at 1 unless it was the last row, so the \intbl of a second row does
      // not mark that row as first again.
      if (story->tableLevel == 0) {
        story->curRow->firstRow = 1;
        story->tableLevel = 1;
      }
      return VK_SUCCESS;
    case kRtfKw_itap: {
      int32_t level = token->param < 0 ? 0 : token->param;
      if (level > kMaxTableLevel) level = kMaxTableLevel;
      g.paraProps.tableLevel = static_cast<int16_t>(level);
      if (level > 1 && story->tableLevel < level) {
        if (story->tableLevel == 0) {
          story->inTable = 1;
          story->curRow->firstRow = 1;
          story->tableLevel = 1;
        }
        // Has to be read before the realloc below fills in nestedRows.
        const bool created = story->nestedRows == nullptr;
        if (story->nestedRowCount < level - 1) {
          const size_t bytes = sizeof(RtfTableRow*) * static_cast<size_t>(level - 1);
          auto* grown = static_cast<RtfTableRow**>(RtfMem_Realloc(story->nestedRows, bytes, __LINE__));
          if (!grown) return RtfMem_Failed(bytes);
          // New slots must be null: the loop below creates rows only in empty slots, and \nestrow
          // frees those that are not.
          for (int32_t i = story->nestedRowCount; i < level - 1; ++i) grown[i] = nullptr;
          story->nestedRows = grown;
          story->nestedRowCount = level - 1;
        }
        RtfTableRow* marked = nullptr;
        for (int32_t l = story->tableLevel + 1; l <= level; ++l) {
          // A row left unfinished at this level is carried on, as when \itap3 is followed by
          // \itap2 and \itap3 again.
          if (story->nestedRows[l - 2]) continue;
          story->nestedRows[l - 2] = RtfTableRow_New(&document->memoryCounter);
          if (!story->nestedRows[l - 2]) return RtfMem_Failed(sizeof(RtfTableRow));
        }
        if (!story->nestedTableStarted) {
          // In a new array the row of the requested level is marked: \itap3 straight from level 0
          // creates rows for levels 2 and 3 and marks level 3. Otherwise it is the row one below
          // the current level. The loop above has filled both slots.
          marked = created ? story->nestedRows[level - 2] : story->nestedRows[story->tableLevel - 1];
          marked->firstRow = 1;
          story->nestedTableStarted = 1;
        }
      }
      story->tableLevel = level;
      return VK_SUCCESS;
    }
    case kRtfKw_cell: {
      // A \cell right after a \nestcell, still inside the nested table,
      // ends nothing (LibreOffice writes one after tables nested three deep).
      if (story->tableLevel >= 2 && story->curParagraph && story->curParagraph->runCount == 0 &&
          NestedRow(story, story->tableLevel))
        return VK_SUCCESS;
      status = EndCellParagraph(document, story, story->curRow, true);
      if (status != VK_SUCCESS) return status;
      // Raising the count closes the cell, so the next paragraph opens a new one.
      ++story->curRow->cellCount;
      g.cellCount = 0;
      return Rtf_StatusCheck(document->statusRecord);
    }
    case kRtfKw_nestcell: {
      if (story->tableLevel < 2) return VK_SUCCESS;
      RtfTableRow* row = NestedRow(story, story->tableLevel);
      if (!row) return VK_SUCCESS;
      status = EndCellParagraph(document, story, row, false);
      if (status != VK_SUCCESS) return status;
      ++row->cellCount;
      return Rtf_StatusCheck(document->statusRecord);
    }
    case kRtfKw_row: {
      story->inTable = 0;
      RtfTableRow* row = story->curRow;
      RtfRowProps_Copy(&row->rowProps, &g.rowProps);
      row->deleted = static_cast<uint32_t>(g.deleted);
      // This must come before the append, because the last item is taken as the row above. The
      // capacity is passed, not g.cellCount, which \cell has already set back to 0.
      ApplyDefinitions(story, true, row, g.cells, g.cells ? g.cellCapacity : 0, story->items, story->itemCount);
      status = RtfTranslator_AppendItem(document, story, kRtfItemRow, nullptr, row, nullptr);
      if (status != VK_SUCCESS) return status;
      // The level falls to 0 only here, so the next \intbl starts a new table.
      if (g.rowProps.lastRow) {
        row->lastRow = 1;
        story->tableLevel = 0;
      }
      story->curRow = RtfTableRow_New(&document->memoryCounter);
      if (!story->curRow) return RtfMem_Failed(sizeof(RtfTableRow));
      g.cellCount = 0;
      return Rtf_StatusCheck(document->statusRecord);
    }
    case kRtfKw_nestrow: {
      if (story->tableLevel < 2) return VK_SUCCESS;
      const int32_t level = story->tableLevel;
      RtfTableRow* row = NestedRow(story, level);
      RtfTableRow* parent = level == 2 ? story->curRow : NestedRow(story, level - 1);
      if (!row || !parent) return VK_SUCCESS;
      RtfRowProps_Copy(&row->rowProps, &g.nestedRowProps);
      row->deleted = static_cast<uint32_t>(g.deleted);
      // The parent's open cell may not exist yet when the nested table is its first content, so it
      // is created before its item list is read.
      status = RtfArray_GrowRowCells(&parent->cells, parent->cellCount, &parent->cellCapacity,
                                     &document->memoryCounter);
      if (status != VK_SUCCESS) return status;
      RtfTableCell& host = parent->cells[parent->cellCount];
      ApplyDefinitions(story, false, row, g.nestedCells, g.nestedCells ? g.nestedCellCapacity : 0, host.items,
                       host.itemCount);
      if (g.nestedRowProps.lastRow) {
        row->lastRow = 1;
        if (level == 2) story->nestedTableStarted = 0;
      }
      status = AppendToCell(document, parent, nullptr, row);
      if (status != VK_SUCCESS) return status;
      // The parent cell now holds the row; a pointer left in this slot would make the loop below
      // free it as well.
      story->nestedRows[level - 2] = nullptr;
      if (level == 2) {
        // Closing a level 2 row also drops deeper rows that never met their \nestrow, and then the
        // array itself.
        for (int32_t i = 0; i < story->nestedRowCount; ++i) {
          if (!story->nestedRows[i]) continue;
          RtfTableRow_Free(story->nestedRows[i]);
          RtfMem_Free(story->nestedRows[i], __LINE__);
        }
        RtfMem_Free(story->nestedRows, __LINE__);
        story->nestedRows = nullptr;
        story->nestedRowCount = 0;
      }
      // Back to the parent's level, so the next \itap2 finds a lower level and creates a fresh
      // row. nestedTableStarted keeps that row from being marked first.
      story->tableLevel = level - 1;
      g.nestedCellCount = 0;
      return Rtf_StatusCheck(document->statusRecord);
    }
    default:
      *handled = 0;
      return VK_SUCCESS;
  }
}
