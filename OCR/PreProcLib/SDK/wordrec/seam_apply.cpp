/*
 * Divides the outlines of a blob into a left and a right piece, and puts them together again. With
 * a seam, the rings are cut at its splits, new outline records are added for the resulting rings,
 * the list is shared out by box centre and surplus records are dropped; rejoining runs the same
 * way backwards. Without a seam, the list is only sorted into two groups by box edges, trying one
 * rule after another and merging the groups again when a rule fails. Outline records are moved
 * between lists, not copied, so an outline belongs to one list at a time.
 */
#include "wordrec/seam_apply.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "wordrec/column_profile.h"

namespace {

// Appends the outline to a list kept by its head and tail.
struct OUTLINE_CHAIN {
  CHOP_OUTLINE* head = nullptr;
  CHOP_OUTLINE* tail = nullptr;
  int32_t count = 0;
  void add(CHOP_OUTLINE* outline) {
    // Overwrites the link to the rest of the old list, so a caller walking that list must fetch
    // the next outline first.
    outline->next_outline = nullptr;
    if (tail)
      tail->next_outline = outline;
    else
      head = outline;
    tail = outline;
    ++count;
  }
};

CHOP_OUTLINE* last_outline(CHOP_OUTLINE* list) {
  while (list && list->next_outline) list = list->next_outline;
  return list;
}

// Takes an empty list on either side; a null tail_list leaves the list as it is.
void append_list(CHOP_OUTLINE** list, CHOP_OUTLINE* tail_list) {
  if (!*list)
    *list = tail_list;
  else
    last_outline(*list)->next_outline = tail_list;
}

// Moves the right group back behind the list.
void undo_division(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group) {
  append_list(list, *right_group);
  *right_group = nullptr;
}

int16_t centre_x(const CHOP_OUTLINE* outline) {
  return static_cast<int16_t>((outline->box_left + outline->box_right) / 2);
}

// An empty blob has its centre at 0, because outline_list_box reports zeros for it.
int16_t blob_centre_x(const CHOP_BLOB* blob) {
  int16_t left, top, right, bottom;
  outline_list_box(blob->first_outline, &left, &top, &right, &bottom);
  return static_cast<int16_t>((left + right) / 2);
}

// Walks once round from a. Two null points count as the same ring.
bool same_ring(const EDGE_POINT* a, const EDGE_POINT* b) {
  if (!a || !b) return a == b;
  const EDGE_POINT* p = a;
  do {
    if (p == b) return true;
    p = p->next_point;
  } while (p && p != a);
  return false;
}

// Leaves the box unset; it has to be computed before the record is sorted or compared.
CHOP_OUTLINE* new_ring_record(EDGE_POINT* point) {
  CHOP_OUTLINE* outline = new_outline_record();
  if (!outline) return nullptr;
  outline->first_point = point;
  outline->start_point.x = point->x;
  outline->start_point.y = point->y;
  outline->child_outlines = nullptr;
  outline->next_outline = nullptr;
  return outline;
}

// Sets the marks of the overlap test: a ring point left of the limit that
// lies above `bottom` or below both.
bool ring_passes_beside(const CHOP_OUTLINE* outline, bool left_of, int16_t limit, int16_t bottom, int16_t top) {
  bool above = false, below = false;
  const EDGE_POINT* p = outline->first_point;
  if (!p) return false;
  do {
    bool beside = left_of ? p->x < limit : p->x > limit;
    if (beside) {
      // The first branch wins: with bottom 10 and top 50, a point at y 30 sets above, and only a
      // point at y 10 or lower sets below. The ring has to pass on both sides of that edge.
      if (p->y > bottom)
        above = true;
      else if (p->y < top)
        below = true;
    }
    p = p->next_point;
  } while (p && p != outline->first_point);
  return above && below;
}

// Multiplies plain edge differences, so a list one column wide has area 0.
int32_t box_area(const CHOP_OUTLINE* list) {
  int16_t l, t, r, b;
  outline_list_box(list, &l, &t, &r, &b);
  return (static_cast<int32_t>(r) - l) * (static_cast<int32_t>(t) - b);
}

int16_t lowest_bottom(const CHOP_OUTLINE* list) {
  int16_t lowest = list ? list->box_bottom : 0;
  for (; list; list = list->next_outline)
    if (list->box_bottom < lowest) lowest = list->box_bottom;
  return lowest;
}

}  // namespace

// y grows upwards: top is the largest value and bottom the smallest. An empty list gives four
// zeros.
void outline_list_box(const CHOP_OUTLINE* list, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
  if (!list) {
    *left = *top = *right = *bottom = 0;
    return;
  }
  *left = list->box_left;
  *top = list->box_top;
  *right = list->box_right;
  *bottom = list->box_bottom;
  for (list = list->next_outline; list; list = list->next_outline) {
    if (list->box_left < *left) *left = list->box_left;
    if (list->box_top > *top) *top = list->box_top;
    if (list->box_right > *right) *right = list->box_right;
    if (list->box_bottom < *bottom) *bottom = list->box_bottom;
  }
}

// Tries twice to get the two records that one split needs and gives them back at once. Nothing is
// reserved; it lets apply_seam_to_blob give up before a ring has been touched.
int outline_memory_available() {
  for (int round = 0; round < 2; ++round) {
    CHOP_OUTLINE* a = new_outline_record();
    CHOP_OUTLINE* b = new_outline_record();
    free_outline_record(a);
    free_outline_record(b);
    if (!a || !b) return ENGINE_NO_MEMORY;
  }
  return ENGINE_OK;
}

void compute_outline_box(CHOP_OUTLINE* outline) {
  const EDGE_POINT* p = outline->first_point;
  // An outline without points keeps the box it had.
  if (!p) return;
  int16_t left = p->x, right = p->x, top = p->y, bottom = p->y;
  do {
    if (p->x < left) left = p->x;
    if (p->x > right) right = p->x;
    if (p->y > top) top = p->y;
    if (p->y < bottom) bottom = p->y;
    p = p->next_point;
  } while (p && p != outline->first_point);
  outline->box_left = left;
  outline->box_top = top;
  outline->box_right = right;
  outline->box_bottom = bottom;
}

void compute_blob_outline_boxes(CHOP_BLOB* blob) {
  for (CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) compute_outline_box(o);
}

// Two records of one ring have the same box; a second ring that merely has
// the same box is kept, so that no ring is ever lost.
void drop_duplicate_outlines(CHOP_BLOB* blob) {
  for (CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    CHOP_OUTLINE* previous = o;
    CHOP_OUTLINE* later = o->next_outline;
    while (later) {
      CHOP_OUTLINE* after = later->next_outline;
      // The cheap box comparison spares most walks round the ring. It only works on fresh boxes,
      // so they must be computed before duplicates are dropped.
      if (later->box_left == o->box_left && later->box_top == o->box_top && later->box_right == o->box_right &&
          later->box_bottom == o->box_bottom && same_ring(o->first_point, later->first_point)) {
        // previous stays where it is, since the outline after the removed one now follows it.
        previous->next_outline = after;
        free_outline_record(later);
      } else {
        previous = later;
      }
      later = after;
    }
  }
}

// Swaps only the outline lists, so both blob records keep their place among the blobs. Equal
// centres change nothing.
void order_pieces_left_to_right(CHOP_BLOB* blob, CHOP_BLOB* right_piece) {
  if (blob_centre_x(blob) > blob_centre_x(right_piece)) {
    CHOP_OUTLINE* swap = blob->first_outline;
    blob->first_outline = right_piece->first_outline;
    right_piece->first_outline = swap;
  }
}

// An outline centred exactly on x goes right: a box from 10 to 21 has centre 15 and goes right for
// x 15. Either piece may end up empty, and what right_piece held before is overwritten.
void divide_outlines_by_centre(CHOP_BLOB* blob, CHOP_BLOB* right_piece, int16_t x) {
  OUTLINE_CHAIN left, right;
  CHOP_OUTLINE* o = blob->first_outline;
  while (o) {
    CHOP_OUTLINE* next = o->next_outline;
    (centre_x(o) < x ? left : right).add(o);
    o = next;
  }
  blob->first_outline = left.head;
  right_piece->first_outline = right.head;
}

// Cuts the ring and appends one record for each end of the split. The record of the uncut ring
// stays in the list, so one ring may now have two records until drop_duplicate_outlines runs.
int cut_split_into_outlines(CHOP_OUTLINE** list, const CHOP_SPLIT* split) {
  int status = cut_outline_between(split->end_a, split->end_b);
  if (status != ENGINE_OK) return status;
  // The records start at the split's own ends rather than at the twins, which
  // uncut_outline_between frees later.
  CHOP_OUTLINE* first = new_ring_record(split->end_a);
  if (!first) return ENGINE_NO_MEMORY;
  compute_outline_box(first);
  append_list(list, first);
  CHOP_OUTLINE* second = new_ring_record(split->end_b);
  if (!second) return ENGINE_NO_MEMORY;
  compute_outline_box(second);
  append_list(list, second);
  return ENGINE_OK;
}

// Restores the links and puts two records in front of the list. They have no box yet;
// rejoin_blob_pieces computes the boxes once the splits are undone.
int uncut_split_in_blob(CHOP_BLOB* blob, const CHOP_SPLIT* split) {
  uncut_outline_between(split->end_a, split->end_b);
  CHOP_OUTLINE* first = new_ring_record(split->end_a);
  if (!first) return ENGINE_NO_MEMORY;
  first->next_outline = blob->first_outline;
  blob->first_outline = first;
  CHOP_OUTLINE* second = new_ring_record(split->end_b);
  if (!second) return ENGINE_NO_MEMORY;
  second->next_outline = blob->first_outline;
  blob->first_outline = second;
  return ENGINE_OK;
}

int apply_seam_to_blob(CHOP_BLOB* blob, CHOP_BLOB* right_piece, const CHOP_SEAM* seam) {
  if (outline_memory_available() != ENGINE_OK) return ENGINE_NO_MEMORY;
  // A seam without splits just shares out whole outlines, so no box changes and no duplicate can
  // arise.
  if (!seam->first_split) {
    divide_outlines_by_centre(blob, right_piece, seam->cut_x);
    return ENGINE_OK;
  }
  for (int slot = 0; slot < 3; ++slot) {
    const CHOP_SPLIT* split = seam_split(seam, slot);
    if (!split) break;
    int status = cut_split_into_outlines(&blob->first_outline, split);
    if (status != ENGINE_OK) return status;
  }
  // Records from before the cut still carry the box of the whole ring.
  compute_blob_outline_boxes(blob);
  // Dividing before dropping duplicates works because two records of one ring now have equal boxes
  // and so land in the same piece.
  divide_outlines_by_centre(blob, right_piece, seam->cut_x);
  drop_duplicate_outlines(blob);
  drop_duplicate_outlines(right_piece);
  order_pieces_left_to_right(blob, right_piece);
  // By now the pieces are finished; a failure here only reports that memory has run short.
  return outline_memory_available();
}

// Frees right_piece, so the caller must not use it afterwards. A null seam leaves both blobs as
// they are.
int rejoin_blob_pieces(CHOP_BLOB* blob, CHOP_BLOB* right_piece, const CHOP_SEAM* seam) {
  if (!seam) return ENGINE_OK;
  if (!blob->first_outline) {
    blob->first_outline = right_piece->first_outline;
    right_piece->first_outline = nullptr;
  }
  append_list(&blob->first_outline, right_piece->first_outline);
  right_piece->first_outline = nullptr;
  free_blob_record(right_piece);
  int count = seam_split_count(seam);
  // Three splits are undone last first, two in the order they were cut. The row is chosen by the
  // number of splits.
  static const int kOrder[4][3] = {{}, {0}, {0, 1}, {2, 1, 0}};
  for (int i = 0; i < count; ++i) {
    int status = uncut_split_in_blob(blob, seam_split(seam, kOrder[count][i]));
    if (status != ENGINE_OK) return status;
  }
  compute_blob_outline_boxes(blob);
  drop_duplicate_outlines(blob);
  return outline_memory_available();
}

// Sends outlines that end before x to the left group and the others to the right. The division is
// undone if an outline on the right has points left of the left group's edge on both sides of its
// bottom.
void divide_outlines_by_right_edge(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t x) {
  OUTLINE_CHAIN left, right;
  for (CHOP_OUTLINE* o = *list; o;) {
    CHOP_OUTLINE* next = o->next_outline;
    (o->box_right < x ? left : right).add(o);
    o = next;
  }
  *list = left.head;
  *right_group = right.head;
  if (!left.head || !right.head) return;
  int16_t l, t, r, b;
  outline_list_box(left.head, &l, &t, &r, &b);
  for (const CHOP_OUTLINE* o = right.head; o; o = o->next_outline) {
    if (ring_passes_beside(o, true, r, b, t)) {
      undo_division(list, right_group);
      return;
    }
  }
}

// Mirror of divide_outlines_by_right_edge: only outlines that start beyond x go right, and an
// outline on the left must not reach past the right group's left edge in the same way. A check of
// unequal areas follows.
void divide_outlines_by_left_edge(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t x) {
  OUTLINE_CHAIN left, right;
  for (CHOP_OUTLINE* o = *list; o;) {
    CHOP_OUTLINE* next = o->next_outline;
    (o->box_left > x ? right : left).add(o);
    o = next;
  }
  *list = left.head;
  *right_group = right.head;
  if (!left.head || !right.head) return;
  int16_t rl, rt, rr, rb;
  outline_list_box(right.head, &rl, &rt, &rr, &rb);
  for (const CHOP_OUTLINE* o = left.head; o; o = o->next_outline) {
    if (ring_passes_beside(o, false, rl, rb, rt)) {
      undo_division(list, right_group);
      return;
    }
  }
  // With more than two outlines, a group under a tenth of the other's area must come down to y 128
  // or lower. Areas of 3000 and 200 with the small group's bottom at 150 put the list back
  // together.
  if (left.count + right.count <= 2) return;
  int64_t left_area = box_area(left.head);
  int64_t right_area = box_area(right.head);
  if (10 * right_area < left_area) {
    if (lowest_bottom(right.head) > 128) undo_division(list, right_group);
  } else if (right_area > 10 * left_area) {
    if (lowest_bottom(left.head) > 128) undo_division(list, right_group);
  }
}

// For x 50, a box from 45 to 80 goes right (5 < 30) and one from 20 to 60 goes left (30 against
// 10). Equal distances go left, and no overlap is checked.
void divide_outlines_by_nearer_edge(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t x) {
  OUTLINE_CHAIN left, right;
  for (CHOP_OUTLINE* o = *list; o;) {
    CHOP_OUTLINE* next = o->next_outline;
    (abs(o->box_left - x) < abs(o->box_right - x) ? right : left).add(o);
    o = next;
  }
  *list = left.head;
  *right_group = right.head;
}

// Looks for a clear vertical gap among 2 to 10 outlines. A result of 1 means that a column was
// chosen; right_group can still be null if divide_outlines_by_right_edge undid its division.
int divide_outlines_by_gap(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t* x) {
  int16_t l, t, r, b;
  outline_list_box(*list, &l, &t, &r, &b);
  int32_t n = outline_count(*list);
  if (n <= 1 || n > 10) return 0;
  const CHOP_OUTLINE* left_touching = nullptr;
  const CHOP_OUTLINE* right_touching = nullptr;
  for (const CHOP_OUTLINE* o = *list; o; o = o->next_outline) {
    // An outline touching both edges counts as the left one only, so another has to touch the
    // right edge.
    if (!left_touching && o->box_left == l)
      left_touching = o;
    else if (!right_touching && o->box_right == r)
      right_touching = o;
  }
  if (!left_touching || !right_touching) return 0;
  int16_t height = static_cast<int16_t>(t - b + 1);
  bool middle = false;
  int16_t ml = 0, mr = 0;
  for (const CHOP_OUTLINE* o = *list; o; o = o->next_outline) {
    if (o == left_touching || o == right_touching) continue;
    // The remaining outlines are treated as a single block from ml to mr.
    if (!middle || o->box_left < ml) ml = o->box_left;
    if (!middle || o->box_right > mr) mr = o->box_right;
    middle = true;
  }
  double least = 0.2 * height;
  int32_t cut;
  if (!middle) {
    // Overlapping outlines give a negative gap and fail. At height 60 the gap must be at least 12:
    // edges at 30 and 44 leave 14 and put the cut at 37.
    int32_t gap = right_touching->box_left - left_touching->box_right;
    if (gap < least) return 0;
    cut = (right_touching->box_left + left_touching->box_right) / 2;
  } else {
    int32_t left_gap = ml - left_touching->box_right;
    int32_t right_gap = right_touching->box_left - mr;
    // The wider gap wins, provided it is wide enough; equal gaps give no cut.
    if (left_gap > right_gap && left_gap >= least)
      cut = (ml + left_touching->box_right) / 2;
    else if (right_gap > left_gap && right_gap >= least)
      cut = (right_touching->box_left + mr) / 2;
    else
      return 0;
  }
  *x = static_cast<int16_t>(cut);
  divide_outlines_by_right_edge(list, right_group, *x);
  return 1;
}

// Tries the rules in turn and returns 1 with the rule and column that left both groups filled.
// Mode 1 uses the gap search alone and leaves *rule at 0.
int divide_outlines_without_cutting(CHOP_OUTLINE** list, CHOP_OUTLINE** right_group, int16_t* x, int32_t* rule,
                                    int32_t mode, bool flag) {
  *rule = 0;
  if (mode == 1) return *list ? divide_outlines_by_gap(list, right_group, x) : 0;
  if (!*list) return 0;
  int16_t l, t, g, b;
  outline_list_box(*list, &l, &t, &g, &b);
  int32_t n = outline_count(*list);
  int32_t w = g - l;
  *rule = 1;
  *x = static_cast<int16_t>(l + w / 3);
  // Three outlines in a blob much taller than wide get the halving rule first. The check on w
  // keeps the division from running on zero.
  if (w != 0 && n == 3 && flag && static_cast<float>(t - b) / static_cast<float>(w) > 1.35f) {
    int strokes = 0;
    bool compact = false;
    for (const CHOP_OUTLINE* o = *list; o; o = o->next_outline) {
      int32_t oh = o->box_top - o->box_bottom;
      int32_t ow = o->box_right - o->box_left;
      // A 200 by 110 outline misses 1.85 times its width (203.5) but passes as a stroke through
      // the relaxed 1.75 (192.5).
      if (oh >= 1.85 * ow || (oh > 199 && oh >= 1.75 * ow))
        ++strokes;
      else if (o->box_bottom > 180 && fabs(static_cast<double>(oh - ow)) < fmax(0.1 * ow, (t - b) / 30.0))
        compact = true;
    }
    if (compact && (strokes == 1 || strokes == 2)) {
      *rule = 3;
      *x = static_cast<int16_t>(g - w / 2);
      divide_outlines_by_nearer_edge(list, right_group, *x);
      if (*list && *right_group) return 1;
      undo_division(list, right_group);
    }
  }
  // For a blob from 0 to 90, rule 1 uses column 30, rule 2 column 60 and rule 3 column 45.
  divide_outlines_by_right_edge(list, right_group, *x);
  if (*list && *right_group) return 1;
  // Each failed rule merges the groups again, because the next one sorts only what is in *list.
  // The order of the outlines may change on the way.
  undo_division(list, right_group);
  *rule = 2;
  *x = static_cast<int16_t>(g - w / 3);
  divide_outlines_by_left_edge(list, right_group, *x);
  if (flag) {
    if (*list && *right_group) return 1;
    undo_division(list, right_group);
    *rule = 3;
    *x = static_cast<int16_t>(g - w / 2);
    divide_outlines_by_nearer_edge(list, right_group, *x);
  }
  // Judges rule 2 when flag is clear and rule 3 when it is set.
  if (*list && *right_group) return 1;
  undo_division(list, right_group);
  *rule = 0;
  *x = 1000;
  return 0;
}
