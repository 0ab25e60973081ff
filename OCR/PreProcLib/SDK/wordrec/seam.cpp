/*
 * Builds, joins and frees seams, cuts outline rings at their splits, and keeps the reach values of
 * a word's seam array in step with its blobs. A seam owns its split records, while the splits
 * merely point at ring points. A cut gives each of its two points a twin at the same position, so
 * points are compared by position and a cut is undone by taking the twins out. When a blob has
 * been cut, seam_fits_at tells beforehand whether insert_seam_at would lose sight of a
 * neighbouring seam's ends.
 */
#include "wordrec/seam.h"

#include <stdlib.h>

#include <initializer_list>

#include "Engine/sdk_instance.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

template <typename RECORD>
RECORD* new_zeroed() {
  return static_cast<RECORD*>(V_LocalAllocInit(1, sizeof(RECORD), __LINE__, __FILE__));
}

void free_zeroed(void* record) {
  if (record) V_LocalFree(record, __LINE__, __FILE__);
}

// Compares coordinates, not addresses, since a cut leaves two points at one position.
bool same_position(const EDGE_POINT* p, const EDGE_POINT* q) { return p->x == q->x && p->y == q->y; }

bool box_holds(const CHOP_OUTLINE* outline, const EDGE_POINT* p) {
  return p->x >= outline->box_left && p->x <= outline->box_right && p->y >= outline->box_bottom &&
         p->y <= outline->box_top;
}

// Tests the box of each outline, not one box around the blob, so a point in the space between two
// outlines is not held.
bool blob_box_holds(const CHOP_BLOB* blob, const EDGE_POINT* p) {
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline)
    if (box_holds(o, p)) return true;
  return false;
}

// Has to run again whenever the point or its successor moves or next_point changes.
void set_step(EDGE_POINT* p) {
  p->step_x = static_cast<int16_t>(p->next_point->x - p->x);
  p->step_y = static_cast<int16_t>(p->next_point->y - p->y);
}

// Marks as found every split of the seam that lies in the blob; true when
// all are found.
bool find_splits_in(const CHOP_SEAM* seam, const CHOP_BLOB* blob, bool found[3]) {
  // Marks from blobs visited earlier stay set, so the splits of one seam may be spread over
  // several neighbours.
  bool all = true;
  for (int slot = 0; slot < 3; ++slot) {
    if (!found[slot]) found[slot] = blob_holds_split(seam_split(seam, slot), blob);
    all = all && found[slot];
  }
  return all;
}

// An empty slot starts as found; blob_holds_split says false for a null split, so it would
// otherwise block the search for good.
void start_found(const CHOP_SEAM* seam, bool found[3]) {
  for (int slot = 0; slot < 3; ++slot) found[slot] = seam_split(seam, slot) == nullptr;
}

// Zero steps give the blob itself; null comes back when the list ends first.
const CHOP_BLOB* blob_after(const CHOP_BLOB* blob, int32_t steps) {
  for (; blob && steps > 0; --steps) blob = blob->next_blob;
  return blob;
}

// Caps at the top of the int8_t range and lets the -1 of a failed search through.
int8_t as_reach(int reach) { return static_cast<int8_t>(reach > 127 ? 127 : reach); }

}  // namespace

// The seam takes over the splits only on success. When memory runs out, *out is null and the
// splits still belong to the caller. The reach fields are not set here.
int make_seam(float score, int16_t cut_x, CHOP_SPLIT* first, CHOP_SPLIT* second, CHOP_SPLIT* third,
              CHOP_SEAM** out) {
  CHOP_SEAM* seam = new_zeroed<CHOP_SEAM>();
  *out = seam;
  if (!seam) return ENGINE_NO_MEMORY;
  seam->score = score;
  seam->cut_x = cut_x;
  seam->first_split = first;
  seam->second_split = second;
  seam->third_split = third;
  return ENGINE_OK;
}

int make_split(EDGE_POINT* end_a, EDGE_POINT* end_b, CHOP_SPLIT** out) {
  CHOP_SPLIT* split = new_zeroed<CHOP_SPLIT>();
  *out = split;
  if (!split) return ENGINE_NO_MEMORY;
  split->end_a = end_a;
  split->end_b = end_b;
  return ENGINE_OK;
}

void release_split(CHOP_SPLIT* split) { free_zeroed(split); }

// Frees the splits with the seam, so a split must never sit in two seams; join_seams copies them
// for that reason.
void release_seam(CHOP_SEAM* seam) {
  if (!seam) return;
  release_split(seam->first_split);
  release_split(seam->second_split);
  release_split(seam->third_split);
  free_zeroed(seam);
}

int new_seam_array(SEAM_ARRAY** out) { return array_new(nullptr, kSeamArrayStartSize, out); }

// The caller should go on with *out, which starts as the old array and is then handed to
// array_push.
int append_seam(SEAM_ARRAY* array, CHOP_SEAM* seam, SEAM_ARRAY** out) {
  *out = array;
  return array_push(nullptr, array, seam, out);
}

void release_seam_array(SEAM_ARRAY* array) {
  if (!array) return;
  for (int64_t i = 0; i < array->count; ++i) release_seam(static_cast<CHOP_SEAM*>(array->entries[i]));
  array_free(array);
}

CHOP_SPLIT* seam_split(const CHOP_SEAM* seam, int slot) {
  if (!seam) return nullptr;
  switch (slot) {
    case 0: return seam->first_split;
    case 1: return seam->second_split;
    case 2: return seam->third_split;
    default: return nullptr;
  }
}

// Counts up to the first empty slot, relying on slots being filled from the first.
int seam_split_count(const CHOP_SEAM* seam) {
  if (!seam || !seam->first_split) return 0;
  if (!seam->second_split) return 1;
  return seam->third_split ? 3 : 2;
}

namespace {

// Links the point between two others that need not be neighbours, which is what lets
// cut_outline_between cross two links. Only the new point and its predecessor get new steps, as
// the successor still leads where it did.
void link_edge_point(EDGE_POINT* point, int16_t x, int16_t y, EDGE_POINT* successor, EDGE_POINT* predecessor) {
  point->x = x;
  point->y = y;
  point->hidden = 0;
  point->chop_mark = 0;
  point->next_point = successor;
  point->prev_point = predecessor;
  predecessor->next_point = point;
  successor->prev_point = point;
  set_step(point);
  set_step(predecessor);
}

}  // namespace

int insert_edge_point(int16_t x, int16_t y, EDGE_POINT* successor, EDGE_POINT* predecessor, EDGE_POINT** out) {
  EDGE_POINT* point = new_edge_point();
  if (out) *out = point;
  if (!point) return ENGINE_NO_MEMORY;
  link_edge_point(point, x, y, successor, predecessor);
  return ENGINE_OK;
}

// Both points are obtained before either is linked: a ring left half cut
// would no longer be a ring.
int cut_outline_between(EDGE_POINT* a, EDGE_POINT* b) {
  EDGE_POINT* copy_of_a = new_edge_point();
  EDGE_POINT* copy_of_b = new_edge_point();
  if (!copy_of_a || !copy_of_b) {
    free_edge_point(copy_of_a);
    free_edge_point(copy_of_b);
    return ENGINE_NO_MEMORY;
  }
  // Both successors are read before linking, because the first link already overwrites
  // b->next_point. A ring a, p, b, q becomes the rings a', p, b and b', q, a; if a and b lie in
  // separate rings, the same links join them into one.
  EDGE_POINT* a1 = a->next_point;
  EDGE_POINT* b1 = b->next_point;
  link_edge_point(copy_of_a, a->x, a->y, a1, b);
  link_edge_point(copy_of_b, b->x, b->y, b1, a);
  return ENGINE_OK;
}

// Expects the twins to follow directly: a's successor must be the copy of b and b's the copy of a,
// as cut_outline_between leaves them. The steps come last because they read the restored
// successors.
void uncut_outline_between(EDGE_POINT* a, EDGE_POINT* b) {
  EDGE_POINT* copy_of_b = a->next_point;
  EDGE_POINT* copy_of_a = b->next_point;
  copy_of_b->next_point->prev_point = b;
  copy_of_a->next_point->prev_point = a;
  a->next_point = copy_of_a->next_point;
  b->next_point = copy_of_b->next_point;
  free_edge_point(copy_of_b);
  free_edge_point(copy_of_a);
  set_step(a);
  set_step(b);
}

bool seam_touches_split(const CHOP_SEAM* seam, const CHOP_SPLIT* split) {
  for (int slot = 0; slot < 3; ++slot) {
    const CHOP_SPLIT* own = seam_split(seam, slot);
    if (!own) continue;
    for (const EDGE_POINT* end : {own->end_a, own->end_b})
      if (same_position(end, split->end_a) || same_position(end, split->end_b)) return true;
  }
  return false;
}

// The answer is also false when either seam is missing or seam2 has no split; the first empty slot
// of seam2 ends the search.
bool seams_share_points(const CHOP_SEAM* seam1, const CHOP_SEAM* seam2) {
  if (!seam1 || !seam2 || !seam2->first_split) return false;
  for (int slot = 0; slot < 3; ++slot) {
    const CHOP_SPLIT* split = seam_split(seam2, slot);
    if (!split) return false;
    if (seam_touches_split(seam1, split)) return true;
  }
  return false;
}

void merge_seam_into(CHOP_SEAM* destination, CHOP_SEAM* source) {
  destination->score += source->score;
  // Cuts at 100 and 131 give 115. join_seams uses the same arithmetic, so both ways lead to the
  // same column.
  destination->cut_x = static_cast<int16_t>(static_cast<int16_t>(destination->cut_x + source->cut_x) / 2);
  CHOP_SPLIT** slots[3] = {&destination->first_split, &destination->second_split, &destination->third_split};
  int free_slot = 0;
  while (free_slot < 3 && *slots[free_slot]) ++free_slot;
  for (CHOP_SPLIT* split : {source->first_split, source->second_split, source->third_split}) {
    if (!split) continue;
    if (free_slot < 3)
      *slots[free_slot++] = split;
    else
      release_split(split);  // more than three: the caller broke its promise, drop rather than leak
  }
  // Frees the record alone, since release_seam would free the splits that have just moved over.
  free_zeroed(source);
}

bool seams_can_join(const CHOP_SEAM* seam1, const CHOP_SEAM* seam2) {
  // Lets through pairs with at most three splits in total: 1 and 1, or 2 and 1, pass; 2 and 2, or
  // 3 and 1, do not. A seam without splits joins with any other.
  bool allowed = (!seam1->third_split && !seam2->second_split) || (!seam1->second_split && !seam2->third_split) ||
                 !seam1->first_split || !seam2->first_split;
  return allowed && !seams_share_points(seam1, seam2);
}

// The seam a copy of seam1 merged with a copy of seam2 would be
// (merge_seam_into), made without the second copy's seam record: joins are
// tried hundreds of thousands of times a page.
int join_seams(const CHOP_SEAM* seam1, const CHOP_SEAM* seam2, CHOP_SEAM** out) {
  *out = nullptr;
  if (!seams_can_join(seam1, seam2)) return ENGINE_OK;
  // Starting from null lets the failure path release all three slots, wherever the copying
  // stopped.
  CHOP_SPLIT* splits[3] = {};
  auto copy_into = [&](int slot, const CHOP_SPLIT* split) {
    return make_split(split->end_a, split->end_b, &splits[slot]) == ENGINE_OK;
  };
  bool made = true;
  for (int slot = 0; slot < 3 && made; ++slot)
    if (const CHOP_SPLIT* split = seam_split(seam1, slot)) made = copy_into(slot, split);
  int free_slot = 0;
  while (free_slot < 3 && splits[free_slot]) ++free_slot;
  for (int slot = 0; slot < 3 && made; ++slot) {
    const CHOP_SPLIT* split = seam_split(seam2, slot);
    if (split && free_slot < 3) made = copy_into(free_slot++, split);
  }
  float score = seam1->score;
  score += seam2->score;
  const int16_t cut_x = static_cast<int16_t>(static_cast<int16_t>(seam1->cut_x + seam2->cut_x) / 2);
  // make_seam takes nothing over when it fails, so the copies are freed here. seam1 and seam2 stay
  // untouched in either case, and the new seam gets its reach values from seam1 alone.
  if (!made || make_seam(score, cut_x, splits[0], splits[1], splits[2], out) != ENGINE_OK) {
    for (CHOP_SPLIT* split : splits) release_split(split);
    *out = nullptr;
    return ENGINE_NO_MEMORY;
  }
  (*out)->reach_left = seam1->reach_left;
  (*out)->reach_right = seam1->reach_right;
  return ENGINE_OK;
}

// The two ends may lie in the boxes of different outlines of the blob.
bool blob_holds_split(const CHOP_SPLIT* split, const CHOP_BLOB* blob) {
  if (!split || !blob) return false;
  return blob_box_holds(blob, split->end_a) && blob_box_holds(blob, split->end_b);
}

// Starts at the seam's right neighbour and returns how many blobs beyond it are needed until each
// split has been found, or -1 when the list ends first. With one split in the neighbour and
// another in the next blob, the result is 1.
int seam_reach_right(const CHOP_SEAM* seam, const CHOP_BLOB* blob) {
  bool found[3];
  start_found(seam, found);
  int passed = 0;
  if (found[0] && found[1] && found[2]) return 0;
  for (; blob; blob = blob->next_blob, ++passed)
    if (find_splits_in(seam, blob, found)) return passed;
  return -1;
}

// Blobs are linked forwards only, so the walk back from the given blob
// counts its way from the first blob each step; the state lives in the
// instance as the walk is defined to keep it there.
int seam_reach_left(sdk_instance* instance, const CHOP_SEAM* seam, const CHOP_BLOB* first_blob,
                    const CHOP_BLOB* blob) {
  SEAM_WALK_STATE& walk = instance->seam_walk;
  // The marks live in the instance and still hold the previous walk, so they are set afresh.
  start_found(seam, walk.found);
  int32_t index = 0;
  const CHOP_BLOB* b = first_blob;
  while (b && b != blob) {
    b = b->next_blob;
    ++index;
  }
  // The given blob is null or not in the list.
  if (!b) return -1;
  walk.width = 0;
  // From the blob at index 3 the walk visits 3, 2, 1 and 0; a last split found in blob 2 gives a
  // width of 1.
  for (walk.depth = index; walk.depth >= 0; --walk.depth) {
    if (find_splits_in(seam, blob_after(first_blob, walk.depth), walk.found)) return walk.width;
    ++walk.width;
  }
  return -1;
}

// Dry run of insert_seam_at: false if a reach that it would measure anew comes out as -1. Both
// expect the blob list to hold the two pieces already, with the right one following cut_blob.
bool seam_fits_at(sdk_instance* instance, const SEAM_ARRAY* seams, int32_t index, const CHOP_BLOB* cut_blob,
                  const CHOP_BLOB* first_blob) {
  int32_t count = seam_count(seams);
  const CHOP_BLOB* right_neighbour = first_blob ? first_blob->next_blob : nullptr;
  for (int32_t i = 0; i < index && i < count; ++i, right_neighbour = right_neighbour ? right_neighbour->next_blob : nullptr) {
    const CHOP_SEAM* seam = seam_at(seams, i);
    // Seam i has blob i + 1 on its right, so this holds when the furthest blob it reaches is the
    // cut one, number index. Its ends may now lie in either piece or in neither.
    if (i + seam->reach_right == index - 1 && seam_reach_right(seam, right_neighbour) == -1) return false;
  }
  const CHOP_BLOB* left_neighbour = cut_blob ? cut_blob->next_blob : nullptr;
  for (int32_t j = index; j < count; ++j, left_neighbour = left_neighbour ? left_neighbour->next_blob : nullptr) {
    const CHOP_SEAM* seam = seam_at(seams, j);
    // The mirrored case: the furthest blob that seam j reaches on its left is number index.
    if (j - seam->reach_left == index && seam_reach_left(instance, seam, first_blob, left_neighbour) == -1)
      return false;
  }
  return true;
}

int insert_seam_at(sdk_instance* instance, SEAM_ARRAY* seams, int32_t index, CHOP_SEAM* seam,
                   const CHOP_BLOB* cut_blob, const CHOP_BLOB* first_blob, SEAM_ARRAY** out) {
  *out = seams;
  int32_t count = seam_count(seams);
  // An index equal to the count appends.
  if (index < 0 || index > count) return VK_ERR_INVALID_PARAMETER;
  const CHOP_BLOB* right_neighbour = first_blob ? first_blob->next_blob : nullptr;
  for (int32_t i = 0; i < index; ++i, right_neighbour = right_neighbour ? right_neighbour->next_blob : nullptr) {
    CHOP_SEAM* old = seam_at(seams, i);
    // With index 3 and i 1, a reach of 2 goes past the cut blob and grows to 3, a reach of 1 ends
    // in it and is measured again, and a reach of 0 stays.
    if (i + old->reach_right >= index)
      old->reach_right = as_reach(old->reach_right + 1);
    else if (i + old->reach_right == index - 1)
      old->reach_right = as_reach(seam_reach_right(old, right_neighbour));
  }
  const CHOP_BLOB* left_neighbour = cut_blob ? cut_blob->next_blob : nullptr;
  for (int32_t j = index; j < count; ++j, left_neighbour = left_neighbour ? left_neighbour->next_blob : nullptr) {
    CHOP_SEAM* old = seam_at(seams, j);
    // With index 3 and j 5, a reach of 3 goes past the cut blob and grows to 4, while a reach of 2
    // ends in it and is measured again.
    if (j - old->reach_left < index)
      old->reach_left = as_reach(old->reach_left + 1);
    else if (j - old->reach_left == index)
      old->reach_left = as_reach(seam_reach_left(instance, old, first_blob, left_neighbour));
  }
  // Comes last because the loops above number the seams as they stood before the insertion. The
  // new seam's own reach values are left to the caller.
  return array_insert_at(nullptr, seams, index, seam, out);
}
