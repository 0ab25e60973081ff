/*
 * These helpers refresh a block's box, count region extents into profiles, splice, drop or free
 * lists, and average a region's blobs. The list code works on a ring whose head points at the last
 * element, with last->next as the first and a null last for an empty list. Ownership differs
 * between them: forget_list frees nothing, while destroy_region_block deletes the block and its
 * source.
 */
#include "layout/block_services.h"

#include "ccstruct/text_block.h"
#include "layout/picture_regions.h"
#include "layout/region_dissolve.h"

void update_block_box_from_blobs(TO_TEXT_BLOCK* block) {
  if (!block) return;
  BOX16 box;
  for (int i = 0; i < 5; ++i)
    for_each_element<BLOBNBOX>(*block->size_class_lists(i), [&](BLOBNBOX* b) { box += b->box; });
  if (block->source_block) block->source_block->outline.box = box;
}

namespace {

// Both end buckets are counted: with origin 0 and width 10, an extent from 25 to 47 raises buckets
// 2, 3 and 4. An extent that starts past the last bucket adds nothing, because first then exceeds
// the clipped last.
void add_extent(int32_t* profile, int32_t count, int32_t low, int32_t high, int32_t origin, int32_t width) {
  if (!profile || count <= 0 || width <= 0) return;
  int32_t first = (low - origin) / width;
  int32_t last = (high - origin) / width;
  if (last >= count) last = count - 1;
  if (first < 0) first = 0;
  for (int32_t i = first; i <= last; ++i) ++profile[i];
}

}  // namespace

void add_region_x_extent_to_profile(int32_t* profile, int32_t bucket_count, const LAYOUT_REGION* region,
                                    int32_t origin, int32_t bucket_width) {
  if (region) add_extent(profile, bucket_count, region->box.left, region->box.right, origin, bucket_width);
}

void add_region_y_extent_to_profile(int32_t* profile, int32_t bucket_count, const LAYOUT_REGION* region,
                                    int32_t origin, int32_t bucket_width) {
  if (region) add_extent(profile, bucket_count, region->box.bottom, region->box.top, origin, bucket_width);
}

void smooth_profile_guarded(int32_t* profile, int32_t length, int32_t window) {
  if (!profile || window <= 1 || window > length) return;
  smooth_profile(profile, length, window);
}

// The sorted array holds pointers, so each argument is dereferenced once to reach its record.
// Equal fields give 0.
int compare_by_second_field(const void* a, const void* b) {
  const int32_t* ra = *static_cast<const int32_t* const*>(a);
  const int32_t* rb = *static_cast<const int32_t* const*>(b);
  // Compared, not subtracted: the difference of two int32 can overflow.
  return (ra[1] > rb[1]) - (ra[1] < rb[1]);
}

void delete_list_head(SLINK_LIST* head) { delete head; }

void no_operation() {}

void forget_list(SLINK_LIST* list) {
  SLINK* last = list->last;
  if (!last) return;
  SLINK* p = last->next;
  // Opening the ring first gives the walk a null to stop at; otherwise it would come round again.
  last->next = nullptr;
  while (p) {
    SLINK* next = p->next;
    p->next = nullptr;
    p = next;
  }
  list->last = nullptr;
}

void destroy_region_block(TO_TEXT_BLOCK* block) {
  if (!block) return;
  TEXT_BLOCK* source = block->source_block;
  // Cleared before the deletes so that the block's destructor cannot see a pointer to the freed
  // text block.
  block->source_block = nullptr;
  delete source;
  delete block;
}

void move_list_to_end(SLINK_LIST* from, SLINK_LIST* to) {
  // Moving a list onto itself has to be refused, because the final reset of from->last would lose
  // every element.
  if (!from || !to || from == to || from->is_empty()) return;
  SLINK* from_first = from->last->next;
  if (to->is_empty()) {
    to->last = from->last;
  } else {
    // Joins the two rings without visiting the elements: x, y followed by a, b links y to a and b
    // back to x, and b becomes the last.
    SLINK* to_first = to->last->next;
    to->last->next = from_first;
    from->last->next = to_first;
    to->last = from->last;
  }
  // Without this both heads would refer to the same ring.
  from->last = nullptr;
}

void measure_region_blobs(LAYOUT_REGION* r, bool stroke_from_block) {
  BOX16 box;
  int64_t widths = 0, heights = 0, sides = 0;
  double strokes = 0;
  int32_t k = 0;
  auto visit = [&](BLOBNBOX* b) {
    box += b->box;
    ++k;
    strokes += b->layout_node ? b->layout_node->stroke_width : b->stroke_width;
    // A blob with an inverted box still counts in k and in the stroke sum, but adds nothing to the
    // size sums.
    if (b->box.right < b->box.left || b->box.top < b->box.bottom) return;
    const int32_t w = b->box.right - b->box.left, h = b->box.top - b->box.bottom;
    widths += w;
    heights += h;
    // The longer side is averaged per blob, not taken from the other means: blobs of 10 by 4 and 3
    // by 8 give width 6, height 6 and side 9.
    sides += w > h ? w : h;
  };
  if (r->block) {
    for_each_element<BLOBNBOX>(r->block->blob_list, visit);
  } else {
    for (LAYOUT_NODE* n = r->first_node; n; n = n->next_in_line)
      if (n->blob) visit(n->blob);
  }
  if (k == 0) return;
  r->blob_box = box;
  r->list_blob_count = k;
  r->list_blob_width = static_cast<int32_t>(widths / k);
  r->list_blob_height = static_cast<int32_t>(heights / k);
  r->list_blob_side = static_cast<int32_t>(sides / k);
  r->list_blob_stroke = stroke_from_block && r->block ? block_stroke_width(r->block) : strokes / k;
  // Fills the region's own stroke width only while it is still 0, so a value set earlier is kept.
  if (r->stroke_width == 0) r->stroke_width = r->list_blob_stroke;
}
