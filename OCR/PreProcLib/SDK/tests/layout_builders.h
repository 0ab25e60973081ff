// Test helpers for the page layout: nodes with boxes, blocks of rectangle
// blobs.
#ifndef ENGINE_TEST_LAYOUT_BUILDERS_H
#define ENGINE_TEST_LAYOUT_BUILDERS_H

#include <vector>

#include "poly_shapes.h"
#include "ccstruct/blob_box.h"
#include "ccstruct/poly_blob.h"
#include "layout/block_services.h"
#include "layout/layout_graph.h"
#include "layout/layout_line.h"
#include "layout/layout_records.h"
#include "page_builders.h"

inline void SetNodeBox(LAYOUT_NODE* n, int l, int b, int r, int t) {
  n->own_box = LAYOUT_BOX{int16_t(t), int16_t(b), int16_t(r), int16_t(l)};
  n->search_box = n->own_box;
  n->centre_x = (l + r) / 2;
  n->centre_y = (b + t) / 2;
  n->links_changed = 1;
}

// Puts n at the end of line l, whose last node so far is prev (null for
// none); prev becomes n.
inline void AppendToLine(LAYOUT_LINE* l, LAYOUT_NODE* n, LAYOUT_NODE*& prev) {
  n->line = l;
  if (prev)
    prev->next_in_line = n;
  else
    l->first_node = n;
  prev = n;
}

inline BLOBNBOX* RectBox(int l, int b, int r, int t) { return new BLOBNBOX(RectBlob(l, b, r, t)); }

// A blob of several rectangles (each its own outline).
inline BLOBNBOX* RectsBox(const std::vector<BOX16>& rects) {
  CHAIN_OUTLINE_LIST list;
  for (const BOX16& r : rects) list.append_element(MakeRect(r.left, r.bottom, r.right, r.top));
  return new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
}

inline int ListLength(const BLOBNBOX_LIST& l) { return l.length(); }

// Frees the blobs of a list with their outlines.
inline void FreeBlobs(SLINK_LIST* list) {
  while (!list->is_empty()) {
    SLINK_ITERATOR it(list);
    auto* b = static_cast<BLOBNBOX*>(it.extract());
    C_BLOB::destroyer(b->outline_blob);
    BLOBNBOX::destroyer(b);
  }
}

// A glyph of thin strokes: a left bar and a foot (stroke about 2), so that
// it is not solid ink.
inline BLOBNBOX* StrokeGlyph(int l, int b, int w, int h) {
  return RectsBox({BOX16(int16_t(l), int16_t(b), int16_t(l + 2), int16_t(b + h)),
                   BOX16(int16_t(l + 2), int16_t(b), int16_t(l + w), int16_t(b + 2))});
}

// After a region builder ran: its blocks go while their blobs stay with the
// nodes, and the pass's restore takes every blob back.
inline void ReleaseBuiltRegions(std::vector<LAYOUT_REGION>* outputs, BLOBNBOX_LIST* small_parts, LAYOUT_PASS* pass) {
  for (LAYOUT_REGION& r : *outputs)
    if (r.block) {
      forget_list(&r.block->blob_list);
      delete r.block->source_block;
      delete r.block;
      r.block = nullptr;
    }
  forget_list(small_parts);
  layout_pass_restore(pass);
}

#endif
