// Helpers for the page row-making tests: blobs from ASCII art, a block over
// a whole page, flat baselines, and blocks found on a drawn page.
#ifndef ENGINE_TEST_PAGE_ROWS_SUPPORT_H
#define ENGINE_TEST_PAGE_ROWS_SUPPORT_H

#include <string>
#include <vector>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"
#include "textord_fixture.h"

// One blob of all the art's outlines (the art's row 0 is the top; y up).
inline C_BLOB* ArtBlob(TextordFixture* f, const std::vector<std::string>& art) {
  CHAIN_OUTLINE_LIST outlines;
  if (f->Scan(art, &outlines) != 1) return nullptr;
  return new C_BLOB(&outlines, 1.0f, 1.0f);
}

// A block in progress whose source block covers the box; owns the source.
struct PageBlock {
  TEXT_BLOCK_LIST sources;
  TO_TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK* Add(int left, int bottom, int right, int top, float row_size) {
    TEXT_BLOCK* source = new TEXT_BLOCK;
    source->init("", 1, 0, 0, int16_t(left), int16_t(bottom), int16_t(right), int16_t(top));
    sources.append_element(source);
    TO_TEXT_BLOCK* block = new TO_TEXT_BLOCK(source);
    block->row_size = row_size;
    blocks.append_element(block);
    return block;
  }
};

inline void FlatBaseline(TO_ROW* row, double y) {
  int32_t starts[2] = {-32768, 32767};
  double coefficients[3] = {0, 0, y};
  row->baseline.build(1, starts, coefficients);
}

#endif
