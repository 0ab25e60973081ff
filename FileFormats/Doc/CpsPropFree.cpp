// Releasing what the story reading made: the stories' attached records, list
// labels and numbers, and the glyph cache. Apart from the readers so that
// freeing a document never needs the measuring services.
#include <cstring>

#include "CpsPropStory.h"
#include "DocFloatingObject.h"
#include "DocPictures.h"
#include "FIBPropStream.h"
#include "FIBPropTables.h"

using namespace docread;

// Safe on null. Each pointer is cleared once its record is released, and the story itself goes
// last because the walk reads its character records.
void CpsProp_FreeStory(DocStory* story) {
  if (!story) return;
  // The count of attached records lets the walk end at the last one rather
  // than read every character record of a long story.
  int64_t left = story->attachments;
  // The walk also covers the two records past charCount, and stops as soon as every counted
  // attachment has been met.
  for (int32_t i = 0; story->chars && left > 0 && i < story->charCount + 2; ++i) {
    DocCharRecord& c = story->chars[i];
    if (!c.rowLayouts && !c.extra) continue;
    // A row layout array counts as one attachment however many rows it holds.
    left -= c.rowLayouts != nullptr;
    DocTableRow_FreeRecords(c.rowLayouts, c.rowLayoutCount);
    c.rowLayouts = nullptr;
    c.rowLayoutCount = 0;
    DocCharExtra* e = c.extra;
    if (!e) continue;
    // Counted while the pointers are still set: a story with one note and one picture starts at 2
    // and ends the walk at the character holding the last of them.
    left -= (e->listLabel != nullptr) + (e->note != nullptr) + (e->fieldText != nullptr) + (e->picture != nullptr) +
            (e->object != nullptr);
    CpsProp_FreeListLabel(e->listLabel);
    Free(e->note);
    Free(e->fieldText);
    if (e->picture) DocPictures_Free(e->picture);
    DocShapes_FreeFloatingObject(&c);
    e->listLabel = nullptr;
    e->note = nullptr;
    e->fieldText = nullptr;
    e->fieldTextLength = 0;
    e->picture = nullptr;
  }
  DocStory_Free(story);
}

// Every call on a thread returns the same cell, reset to its defaults, so what was written through
// an earlier reference is lost.
DocTableCellLayout& DocRowCells_Spare() {
  thread_local DocTableCellLayout spare;
  spare = DocTableCellLayout{};
  return spare;
}

int32_t DocTableRow_SetCellCount(DocTableRowLayout* row, int32_t count) {
  if (!row) return VK_ERR_NULL_POINTER;
  count = count < 0 ? 0 : count > kDocMaxRowCells ? kDocMaxRowCells : count;
  DocRowCells& cells = row->cells;
  const int32_t want = count - kDocInlineRowCells;
  // The block only grows: a lower count keeps it, and a count of kDocInlineRowCells + 3 needs room
  // for 3 cells.
  if (want > 0 && (!cells.overflow || cells.overflowCount < want)) {
    int32_t status = VK_SUCCESS;
    auto* grown = static_cast<DocTableCellLayout*>(Alloc(sizeof(DocTableCellLayout) * want, &status));
    if (!grown) {
      // The old block is untouched here, so the row falls back to the cells it can really hold.
      row->cellCount = cells.Capacity();
      return status;
    }
    if (cells.overflow && cells.overflowCount > 0)
      std::memcpy(grown, cells.overflow, sizeof(DocTableCellLayout) * cells.overflowCount);
    Free(cells.overflow);
    cells.overflow = grown;
    cells.overflowCount = want;
  }
  row->cellCount = count;
  return VK_SUCCESS;
}

void DocTableRow_FreeCells(DocTableRowLayout* row) {
  if (!row) return;
  Free(row->cells.overflow);
  row->cells.overflow = nullptr;
  row->cells.overflowCount = 0;
}

int32_t DocTableRow_Copy(DocTableRowLayout* to, const DocTableRowLayout* from) {
  if (!to || !from) return VK_ERR_NULL_POINTER;
  if (to == from) return VK_SUCCESS;
  DocTableCellLayout* own = to->cells.overflow;
  int32_t ownCount = own ? to->cells.overflowCount : 0;
  // A byte copy of from shares its block: to takes a block of its own.
  if (own && own == from->cells.overflow) {
    // The block belongs to from, so it is forgotten rather than freed.
    own = nullptr;
    ownCount = 0;
  }
  const int32_t need = from->cells.overflow && from->cells.overflowCount > 0 ? from->cells.overflowCount : 0;
  // A block is reused only when its size matches exactly.
  if (own && ownCount != need) {
    Free(own);
    own = nullptr;
    ownCount = 0;
  }
  int32_t status = VK_SUCCESS;
  if (need > 0 && !own) {
    own = static_cast<DocTableCellLayout*>(Alloc(sizeof(DocTableCellLayout) * need, &status));
    ownCount = own ? need : 0;
  }
  // This overwrites to's block pointer with from's, so own is put back right after; otherwise both
  // rows would free one block.
  std::memcpy(to, from, sizeof *to);
  to->cells.overflow = own;
  to->cells.overflowCount = ownCount;
  if (own) std::memcpy(own, from->cells.overflow, sizeof(DocTableCellLayout) * need);
  // Without a block only the inline cells were copied, so the count must not reach past them.
  if (status != VK_SUCCESS && to->cellCount > kDocInlineRowCells) to->cellCount = kDocInlineRowCells;
  return status;
}

void DocTableRow_FreeRecords(DocTableRowLayout* rows, int32_t count) {
  if (!rows) return;
  for (int32_t i = 0; i < count; ++i) DocTableRow_FreeCells(&rows[i]);
  Free(rows);
}

void CpsProp_FreeListLabel(DocListLabel* label) {
  if (!label) return;
  // The text is reached through the label, so it goes before the record that holds the label.
  Free(label->levelText);
  Free(CpsProp_LabelRecord(label));
}

void FIBProp_FreeListNumberRecords(DocListNumber* chain) {
  while (chain) {
    // Read before the node is freed.
    DocListNumber* next = chain->next;
    Free(chain->text);
    PropPars_FreeChp(&chain->chp);
    Free(chain);
    chain = next;
  }
}

void CpsProp_FreeGlyphCache(DocReader* reader) {
  if (!reader || !reader->glyphs) return;
  // The entries hang off the cache, so they go first; the cleared pointer makes a second call do
  // nothing.
  for (DocGlyphBucket& b : reader->glyphs->buckets) Free(b.entries);
  Free(reader->glyphs);
  reader->glyphs = nullptr;
}
