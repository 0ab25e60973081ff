#include "ccmain/control_lists.h"

#include <new>

#include "ccstruct/chain_outline.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/seg_records.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/engine_string.h"

int make_blank_string(int32_t count, STRING** out) {
  if (!out) return -13;
  *out = nullptr;
  STRING* text = new (std::nothrow) STRING;
  if (!text) return 2;
  for (int32_t i = 0; i < count; ++i) {
    int status = (*text += " ");
    if (status != 1) {
      delete text;
      return status;
    }
  }
  *out = text;
  return 1;
}

int copy_outline_element(const SLINK* source, SLINK** out) {
  if (!out) return -13;
  *out = nullptr;
  if (!source) return -13;
  return OUTLINE::copier(source, out);
}

int copy_chain_outline_element(const SLINK* source, SLINK** out) {
  if (!out) return -13;
  *out = nullptr;
  if (!source) return -13;
  return CHAIN_OUTLINE::copier(source, out);
}

// The outline's destructor empties its child list with this same deleter.
void free_chain_outline_element(SLINK* outline) {
  if (outline) CHAIN_OUTLINE::destroyer(outline);
}

int32_t count_row_blobs(const TEXT_ROW* row) {
  if (!row) return 0;
  int32_t count = 0;
  for_each_element<WERD>(row->words, [&](WERD* word) {
    // Only outline-coded words count: a polygonal word's list holds other blobs.
    if (!word->polygonal()) count += word->blobs.length();
  });
  return count;
}

void free_chop_outline(CHOP_OUTLINE* outline) {
  if (!outline) return;
  free_edge_loop(outline->first_point);
  free_outline_record(outline);
}

void free_chop_outline_tree(CHOP_OUTLINE* outline) {
  // Siblings are walked in a loop, children recursively: a long sibling
  // chain must not deepen the stack.
  while (outline) {
    CHOP_OUTLINE* next = outline->next_outline;
    free_chop_outline_tree(outline->child_outlines);
    free_chop_outline(outline);
    outline = next;
  }
}

void free_chop_blob(CHOP_BLOB* blob) {
  if (!blob) return;
  free_chop_outline_tree(blob->first_outline);
  free_blob_record(blob);
}
