#include "layout/block_services.h"

#include "ccstruct/text_block.h"
#include "layout/region_dissolve.h"

void update_block_box_from_blobs(TO_TEXT_BLOCK* block) {
  if (!block) return;
  BOX16 box;
  for (int i = 0; i < 5; ++i)
    for_each_element<BLOBNBOX>(*block->size_class_lists(i), [&](BLOBNBOX* b) { box += b->box; });
  if (block->source_block) block->source_block->outline.box = box;
}

namespace {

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

int compare_by_second_field(const void* a, const void* b) {
  const int32_t* ra = *static_cast<const int32_t* const*>(a);
  const int32_t* rb = *static_cast<const int32_t* const*>(b);
  // Compared, not subtracted: the difference of two int32 can overflow.
  return (ra[1] > rb[1]) - (ra[1] < rb[1]);
}

void delete_list_head(SLINK_LIST* head) { delete head; }

void no_operation() {}

void destroy_region_block(TO_TEXT_BLOCK* block) {
  if (!block) return;
  TEXT_BLOCK* source = block->source_block;
  block->source_block = nullptr;
  delete source;
  delete block;
}

void move_list_to_end(SLINK_LIST* from, SLINK_LIST* to) {
  if (!from || !to || from == to || from->is_empty()) return;
  SLINK* from_first = from->last->next;
  if (to->is_empty()) {
    to->last = from->last;
  } else {
    SLINK* to_first = to->last->next;
    to->last->next = from_first;
    from->last->next = to_first;
    to->last = from->last;
  }
  from->last = nullptr;
}
