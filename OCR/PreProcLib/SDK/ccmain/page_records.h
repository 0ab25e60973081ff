// Reading the page's records back from the result buffer for the page-level
// passes: how many there are, and a record's size.
#ifndef ENGINE_PAGE_RECORDS_H
#define ENGINE_PAGE_RECORDS_H

#include <stdint.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccutil/result_buffer.h"

// Records held, never more than the buffer has room for.
inline int32_t page_record_count(sdk_instance* instance) {
  OCR_RESULT_HEADER* header = resbuf_header(instance);
  if (!header || header->count <= 0) return 0;
  return std::min<int32_t>(header->count, (instance->result_buffer_size - kResultHeaderSize) / kResultRecordSize);
}

// The larger of a record's height and width.
inline int32_t page_record_size(const OCR_CHAR_RECORD* r) { return std::max(r->bottom - r->top, r->right - r->left); }

#endif
