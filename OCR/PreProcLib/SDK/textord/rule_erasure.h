// Thin horizontal rules merged with text into one component (underlines
// touching descenders, rules struck through words): the rule is traced
// column by column through the blob, the columns where a stroke crosses it
// are kept, and the rest of it is whitened in the page image. Every treated
// blob's box is recorded in the instance's erased_rule_boxes.
#ifndef ENGINE_RULE_ERASURE_H
#define ENGINE_RULE_ERASURE_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

// Horizontal cracks of one blob box: (w + 1) columns of (h + 1) cells,
// column after column; +1 under a run of ink, -1 over it.
struct EDGE_GRID {
  BOX16 box;
  int32_t width = 0;   // w
  int32_t height = 0;  // h
  int32_t* cells = nullptr;
  EDGE_GRID() = default;
  EDGE_GRID(const EDGE_GRID&) = delete;
  EDGE_GRID& operator=(const EDGE_GRID&) = delete;
  ~EDGE_GRID();
  int init(BOX16 blob_box);  // zeroed; 1 or 2
  int32_t& cell(int32_t col, int32_t row) { return cells[col * (height + 1) + row]; }
};

// *found: whether any blob of the page was treated.
int erase_rules_in_page(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, bool* found);
// page_blocks: the page's blocks, so that each blob of the instance's lists
// is examined with the one block that holds it (the first when none does);
// null examines them all with this block. *count: blobs treated.
int erase_rules_in_block(sdk_instance* instance, TO_TEXT_BLOCK* block, const TO_TEXT_BLOCK_LIST* page_blocks,
                         int32_t* count);
// The shape a rule blob needs (wider than high, at least min_width wide, a
// perimeter of at most three widths); measure_rule_blob finds no rule in
// any other blob, so callers can skip its grid.
bool may_be_rule_blob(const C_BLOB* blob, float min_width);
int measure_rule_blob(sdk_instance* instance, TO_TEXT_BLOCK* block, const C_BLOB* blob, float min_width,
                      EDGE_GRID* grid, bool* is_rule, int32_t* thickness, int32_t* lower_edge);
// *erased: whether the rule could be traced (and so was erased).
int erase_rule_in_blob(sdk_instance* instance, TO_TEXT_BLOCK* block, const C_BLOB* blob, int32_t thickness,
                       int32_t lower_edge, EDGE_GRID* grid, bool* erased);
void mark_horizontal_edges(const CHAIN_OUTLINE_LIST* outlines, EDGE_GRID* grid, BOX16 box);

// The block whose source box holds the box's centre; the first block when
// none does. A blob of the instance's lists is dealt with once per page,
// with this block.
const TO_TEXT_BLOCK* owning_block(const TO_TEXT_BLOCK_LIST* blocks, BOX16 box);

#endif
