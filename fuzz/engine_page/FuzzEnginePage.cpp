// Stored engine pages from outside: read the block list, build its page
// result and walk it, ask each block's outline for scan lines, write it back.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"

// Eight bytes are the least that can fill the count read below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!in) return 0;
  int64_t count = 0;
  if (fread(&count, 8, 1, in) == 1) {
    TEXT_BLOCK_LIST page;
    // The count is copied over the list object's own storage before de_serialise runs, which then
    // reads from offset 8 of the input. An eight-byte input therefore supplies a count and nothing
    // after it.
    memcpy(static_cast<void*>(&page), &count, 8);
    if (page.de_serialise(in) == 1) {
      PAGE_RESULT result;
      // The page result lives only in this scope, so it is gone before the page is written back.
      if (result.init(&page) == 1) {
        PAGE_RESULT_ITERATOR it(&result);
        for (WERD_RES* w = it.word; w; w = it.forward()) {
          volatile int16_t sink = w->source_word->bounding_box().left;
          (void)sink;
          it.rej_stat_word();
        }
      }
      for_each_element<TEXT_BLOCK>(page, [](TEXT_BLOCK* b) {
        PAGE_BLOCK_LINE_ITER lines(&b->outline);
        int16_t width = 0;
        // Four consecutive lines starting at the box's bottom: a bottom of 10 asks for 10, 11, 12
        // and 13.
        for (int32_t k = 0; k < 4; ++k) lines.get_line(static_cast<int16_t>(b->outline.box.bottom + k), &width);
        for_each_element<TEXT_ROW>(b->rows, [](TEXT_ROW* r) { r->recalc_bounding_box(); });
      });
      char* out = nullptr;
      size_t out_size = 0;
      FILE* stream = open_memstream(&out, &out_size);
      if (stream) {
        page.serialise(stream);
        fclose(stream);
      }
      free(out);
    }
  }
  fclose(in);
  return 0;
}
