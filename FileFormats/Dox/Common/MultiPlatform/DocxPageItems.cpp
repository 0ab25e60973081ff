/*
 * Keeps page state apart from the running layout, which goes on changing it. Numbering definitions
 * are copied whole, each copy owning its values array until the matching free, or have just their
 * level counters copied into records that already exist. The footnote area's heights move from the
 * document to the current page's record.
 */
#include "DocxPageItems.h"

#include <cstring>

#include "vkkrn.h"

int DocxCopyAbstractNumArray(const DocxAbstractNum* source, int32_t count, DocxAbstractNum** out,
                             int32_t* outCount) {
  if (!out || !outCount) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  *outCount = 0;
  if (!source || count <= 0) return VK_SUCCESS;
  auto* copies = static_cast<DocxAbstractNum*>(V_LocalAllocInit(count, sizeof(DocxAbstractNum), VK_SRC));
  if (!copies) return VK_ERR_NO_MEMORY;
  *out = copies;
  *outCount = count;
  for (int32_t i = 0; i < count; ++i) {
    copies[i] = source[i];
    // The assignment copied the source's pointer; left in place, both arrays would free the same
    // block.
    copies[i].values = nullptr;
    copies[i].valueCapacity = 0;
    if (source[i].values && source[i].valueCount > 0) {
      copies[i].values =
          static_cast<int32_t*>(V_LocalAlloc(static_cast<size_t>(source[i].valueCount) * sizeof(int32_t), 1, VK_SRC));
      if (!copies[i].values) {
        // No copy at all, so callers see the failure (a copy without the
        // lists begun would apply their start overrides again).
        for (int32_t j = i; j < count; ++j) copies[j].values = nullptr;
        DocxFreeAbstractNumArray(copies, count);
        *out = nullptr;
        *outCount = 0;
        return VK_ERR_NO_MEMORY;
      }
      // Capacity is what was allocated here, not the source's: 3 values in room for 8 give 3.
      copies[i].valueCapacity = source[i].valueCount;
      std::memcpy(copies[i].values, source[i].values, static_cast<size_t>(source[i].valueCount) * sizeof(int32_t));
    }
  }
  return VK_SUCCESS;
}

// The target must hold at least count records; their values and start numbers stay.
void DocxCopyAbstractNumCounters(const DocxAbstractNum* source, int32_t count, DocxAbstractNum* target) {
  if (!source || !target) return;
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(target[i].levelCounters, source[i].levelCounters, sizeof target[i].levelCounters);
}

void DocxFreeAbstractNumArray(DocxAbstractNum* array, int32_t count) {
  if (!array) return;
  // The lists go first, as their pointers live in the array.
  for (int32_t i = 0; i < count; ++i) V_LocalFree(array[i].values, VK_SRC);
  V_LocalFree(array, VK_SRC);
}

void DocxDocument::StoreFootnoteAreaState() {
  // Without a used area or a page record nothing is stored and the height is kept.
  DocxPageRecord* page = footnoteAreaUsed ? CurrentPageRecord() : nullptr;
  if (!page) return;
  DocxPageRecord& record = *page;
  record.footnoteAreaHeight = footnoteAreaHeight;
  record.footnoteSeparatorHeight = footnoteSeparatorHeight;
  record.footnoteStateSaved = 1;
  // The next page's area starts from zero.
  footnoteAreaHeight = 0;
}
