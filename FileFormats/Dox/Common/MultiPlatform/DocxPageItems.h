// What the pagination hands to each page record: numbering snapshots and the
// footnote area carried over a page end.
#ifndef VK_DOCX_PAGE_ITEMS_H
#define VK_DOCX_PAGE_ITEMS_H

#include <cstdint>

#include "DocxStructs.h"

constexpr int kDocxListLevels = 9;

// An abstract numbering definition with its level counters as the layout
// advances them; values is an owned int array of valueCount entries.
struct DocxAbstractNum {
  int32_t abstractId;
  int32_t levelCounters[kDocxListLevels];
  int32_t levelStarts[kDocxListLevels];
  int32_t* values;  // numIds whose start overrides were applied
  int32_t valueCount;
  int32_t valueCapacity;
  DocxNode levelNodes[kDocxListLevels];  // each level's w:lvl, or null
  int32_t levelCount;
  char styleLink[kDocxNameCapacity];
};

// count whole copies, each with its own values array, into *out (*outCount =
// count; nothing for an empty source). On an allocation failure *out is
// null, *outCount 0 and the answer VK_ERR_NO_MEMORY; else VK_SUCCESS.
[[nodiscard]] int DocxCopyAbstractNumArray(const DocxAbstractNum* source, int32_t count, DocxAbstractNum** out,
                              int32_t* outCount);
// The nine level counters of each record into the records of target.
void DocxCopyAbstractNumCounters(const DocxAbstractNum* source, int32_t count, DocxAbstractNum* target);
void DocxFreeAbstractNumArray(DocxAbstractNum* array, int32_t count);

#endif
