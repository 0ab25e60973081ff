#include "ccstruct/seg_records.h"

#include <string.h>

#include <type_traits>

#include "ccstruct/point_list.h"
#include "vkkrn_memory.h"

static_assert(sizeof(POLY_POINT_ELEMENT) == 40, "polygon corner record");

namespace {

// Zeroed here, where the size is known and the clearing is a few stores,
// rather than by the allocator's memset call: the records are small and
// made by the hundred thousand a page.
template <typename RECORD>
RECORD* new_record() {
  static_assert(std::is_trivially_copyable<RECORD>::value, "a record is plain bytes");
  RECORD* record = static_cast<RECORD*>(V_LocalAlloc(1, sizeof(RECORD), __LINE__, __FILE__));
  if (record) memset(static_cast<void*>(record), 0, sizeof(RECORD));
  return record;
}

void free_record(void* record) {
  if (record) V_LocalFree(record, __LINE__, __FILE__);
}

}  // namespace

CHOP_WORD* new_word_record() { return new_record<CHOP_WORD>(); }
CHOP_BLOB* new_blob_record() { return new_record<CHOP_BLOB>(); }
CHOP_OUTLINE* new_outline_record() { return new_record<CHOP_OUTLINE>(); }
EDGE_POINT* new_edge_point() { return new_record<EDGE_POINT>(); }

void free_word_record(CHOP_WORD* word) { free_record(word); }

CHOP_BLOB* free_blob_record(CHOP_BLOB* blob) {
  if (!blob) return nullptr;
  CHOP_BLOB* next = blob->next_blob;
  free_record(blob);
  return next;
}

void free_outline_record(CHOP_OUTLINE* outline) { free_record(outline); }

EDGE_POINT* free_edge_point(EDGE_POINT* point) {
  if (!point) return nullptr;
  EDGE_POINT* next = point->next_point;
  free_record(point);
  return next;
}

void delete_record40(DLINK* element) { delete static_cast<POLY_POINT_ELEMENT*>(element); }
