/*
 * Searches a blob for the seam, made of up to three splits, that cuts it best, a lower score being
 * better. Candidate ring points are ordered through a heap and paired into splits; run_seam_queue
 * scores the resulting seams, keeps a copy of the best in SEAM_SEARCH and joins seams with earlier
 * ones from the pile. Queue and pile must be open before pairing starts, and finish_search closes
 * them and hands the best seam to the caller. build_column_seam stands apart: it makes a seam at a
 * given column without scoring alternatives.
 */
#include "wordrec/seam_search.h"

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "wordrec/column_profile.h"
#include "wordrec/shape_cuts.h"
#include "wordrec/split_geometry.h"

namespace {

const WORDREC_ENGINE_SETTINGS& settings_of(const sdk_instance* instance) { return *instance->engine; }

// In 64 bits: points far apart on a large page overflow 32.
int64_t weighted_length(const sdk_instance* instance, const EDGE_POINT* p, const EDGE_POINT* q) {
  const int64_t dx = int64_t(p->x) - q->x, dy = int64_t(p->y) - q->y;
  // The result is a squared length, and so are the limits it is compared with. With a weight of 3,
  // a dx of 4 and a dy of 5 give 3 * 16 + 25 = 73.
  return settings_of(instance).x_distance_weight * dx * dx + dy * dy;
}

// o lies inside the corner at p.
bool inside_corner(const sdk_instance* instance, const EDGE_POINT* p, const EDGE_POINT* o) {
  if (points_coincide(instance, o, p->prev_point) || points_coincide(instance, o, p->next_point)) return false;
  // o may turn up to 20 less than the next ring point does: for a corner of 60, o must turn by at
  // least 40.
  return turn_angle(p->prev_point, p, p->next_point) - turn_angle(p->prev_point, p, o) <= 20;
}

float split_score(const sdk_instance* instance, const CHOP_SPLIT* split) {
  return split_length_grade(instance, split) + split_sharpness_grade(instance, split);
}

void release_seam_data(void* seam) { release_seam(static_cast<CHOP_SEAM*>(seam)); }

// The copy has its own split records but refers to the same ring points, so it is valid only as
// long as the blob's rings are. On failure the splits made so far are released and *out stays
// null.
int copy_seam_with_score(const CHOP_SEAM* seam, float score, CHOP_SEAM** out) {
  *out = nullptr;
  CHOP_SPLIT* splits[3] = {};
  for (int slot = 0; slot < 3; ++slot) {
    const CHOP_SPLIT* split = seam_split(seam, slot);
    if (split && make_split(split->end_a, split->end_b, &splits[slot]) != ENGINE_OK) {
      for (CHOP_SPLIT* made : splits) release_split(made);
      return ENGINE_NO_MEMORY;
    }
  }
  if (make_seam(score, seam->cut_x, splits[0], splits[1], splits[2], out) != ENGINE_OK) {
    for (CHOP_SPLIT* made : splits) release_split(made);
    return ENGINE_NO_MEMORY;
  }
  (*out)->reach_left = seam->reach_left;
  (*out)->reach_right = seam->reach_right;
  return ENGINE_OK;
}

void split_y_range(const CHOP_SPLIT* split, int16_t* low, int16_t* high) {
  *low = std::min(split->end_a->y, split->end_b->y);
  *high = std::max(split->end_a->y, split->end_b->y);
}

// Ranges that only touch count as apart: 10 to 20 and 20 to 30 do not overlap.
bool ranges_apart(int16_t a, int16_t b, int16_t c, int16_t d) { return b <= c || a >= d; }

void collect_candidates(SEAM_SEARCH* search, HEAP* heap) {
  float key;
  void* data;
  search->candidate_count = 0;
  // Drains the heap even after the array is full, so points beyond the capacity are dropped and
  // the caller can free the heap alone. The points themselves belong to the outlines.
  while (HeapPop(heap, &key, &data) == 0)
    if (search->candidate_count < kCandidateCapacity)
      search->candidates[search->candidate_count++] = static_cast<EDGE_POINT*>(data);
}

int open_queue_and_pile(SEAM_SEARCH* search) {
  int status = array_new(nullptr, kSeamPileCapacity, &search->pile);
  if (status != ENGINE_OK) return status;
  status = MakeHeap(kSeamQueueCapacity, &search->queue);
  if (status != ENGINE_OK) {
    array_free(search->pile);
    // Cleared because finish_search also runs after a failed column search and would free the pile
    // a second time.
    search->pile = nullptr;
  }
  return status;
}

void close_queue_and_pile(SEAM_SEARCH* search) {
  free_seam_queue(search->queue);
  free_seam_pile(search->pile);
  search->queue = nullptr;
  search->pile = nullptr;
}

// Hands the best seam over, or releases it after a failure or past the
// reject limit.
int finish_search(SEAM_SEARCH* search, int status, bool reject_step, CHOP_SEAM** out) {
  close_queue_and_pile(search);
  if (status != ENGINE_OK) {
    release_seam(search->best);
    search->best = nullptr;
    return status;
  }
  // Applied only when the caller asks for it; a score equal to the limit still passes.
  if (reject_step && search->best && search->best->score > search->instance->seam_reject_limit) {
    release_seam(search->best);
    search->best = nullptr;
  }
  *out = search->best;
  // The caller owns the seam from here on, so the search gives up its pointer.
  search->best = nullptr;
  return ENGINE_OK;
}

bool good_enough(const SEAM_SEARCH* search) {
  return search->best && search->best->score < settings_of(search->instance).good_seam_score;
}

// Pairs each candidate with a point straight above or below it on some outline. The strict form
// stops as soon as the best seam is good enough; the loose form tries every candidate, and
// fallback adds the plain projection for candidates that found no partner.
int pair_vertical(SEAM_SEARCH* search, bool loose, bool fallback) {
  sdk_instance* instance = search->instance;
  // The limit applies to a squared length, so three times the limit lets splits grow only about
  // 1.7 times as long.
  const int32_t limit = settings_of(instance).split_length_limit * (loose ? 3 : 1);
  for (int32_t i = 0; i < search->candidate_count; ++i) {
    EDGE_POINT* p = search->candidates[i];
    if (!p) continue;
    if (!loose && good_enough(search)) return ENGINE_OK;
    EDGE_POINT* partner = nullptr;
    for (CHOP_OUTLINE* o = search->blob->first_outline; o; o = o->next_outline) {
      // partner is passed on from outline to outline, so the choice builds up over the whole blob
      // and is final only after the loop.
      int status = project_point_vertically(instance, p, o->first_point, &partner, loose ? false : !search->best);
      if (status != ENGINE_OK) return status;
    }
    if (!partner && fallback) {
      for (CHOP_OUTLINE* o = search->blob->first_outline; o; o = o->next_outline) {
        int status = project_point_vertically_plain(instance, p, o->first_point, &partner);
        if (status != ENGINE_OK) return status;
      }
    }
    // Neighbours on a ring are already joined by an edge, so a split between them would separate
    // nothing.
    if (!partner || p == partner->next_point || partner == p->next_point) continue;
    if (weighted_length(instance, p, partner) >= limit) continue;
    CHOP_SPLIT* split = nullptr;
    if (make_split(p, partner, &split) != ENGINE_OK) return ENGINE_NO_MEMORY;
    SEAM_RUN_KIND kind = !loose ? kSeamRunChecked : (fallback ? kSeamRunUnchecked : kSeamRunToEnd);
    // The split belongs to run_seam_queue from this call on, whatever status comes back.
    int status = run_seam_queue(search, split, split_score(instance, split), kind);
    if (status != ENGINE_OK) return status;
  }
  return ENGINE_OK;
}

}  // namespace

void free_seam_queue(HEAP* queue) { FreeHeapData(queue, release_seam_data); }

// The pile owns its seams, so they are released along with the array.
void free_seam_pile(POINTER_ARRAY* pile) {
  if (!pile) return;
  for (int64_t i = 0; i < pile->count; ++i) release_seam(static_cast<CHOP_SEAM*>(pile->entries[i]));
  array_free(pile);
}

// Takes ownership of seam in every case: it is queued or released. In a full queue whose worst key
// is 50, a score of 40 replaces that worst seam, while a score of 50 or more is released and the
// worst goes back.
void queue_seam_keep_best(sdk_instance* instance, HEAP* queue, CHOP_SEAM* seam, float score) {
  if (HeapSize(queue) < queue->capacity) {
    HeapPush(instance, queue, seam, score);
    return;
  }
  float worst_key;
  void* worst;
  if (HeapPopLargest(queue, &worst_key, &worst) != 0) {
    release_seam(seam);
    return;
  }
  if (score < worst_key) {
    release_seam(static_cast<CHOP_SEAM*>(worst));
    HeapPush(instance, queue, seam, score);
  } else {
    release_seam(seam);
    HeapPush(instance, queue, worst, worst_key);
  }
}

// Adds to the seam's own score the box grade of its first split, measured while the second and
// third splits are really cut into the rings. The rings are changed during the call and restored
// before it returns, also when a cut fails; *score is then 0.
int seam_total_score(const sdk_instance* instance, const CHOP_SEAM* seam, int16_t left_x, int16_t right_x,
                     float* score) {
  *score = 0.0f;
  if (!seam->first_split) return ENGINE_OK;
  int status = ENGINE_OK;
  bool second_cut = false, third_cut = false;
  if (seam->second_split) {
    status = cut_outline_between(seam->second_split->end_a, seam->second_split->end_b);
    second_cut = status == ENGINE_OK;
  }
  if (status == ENGINE_OK && seam->third_split) {
    status = cut_outline_between(seam->third_split->end_a, seam->third_split->end_b);
    third_cut = status == ENGINE_OK;
  }
  if (status == ENGINE_OK) *score = seam->score + split_box_grade(instance, seam->first_split, left_x, right_x);
  // Undone in the reverse order of cutting, and only for cuts that succeeded.
  if (third_cut) uncut_outline_between(seam->third_split->end_a, seam->third_split->end_b);
  if (second_cut) uncut_outline_between(seam->second_split->end_a, seam->second_split->end_b);
  return status;
}

bool split_is_clear(const sdk_instance* instance, const CHOP_SPLIT* split, const CHOP_SEAM*, const CHOP_BLOB* blob) {
  if (!split) return true;
  const EDGE_POINT* a = split->end_a;
  const EDGE_POINT* b = split->end_b;
  if (piece_is_small(instance, a, b)) return false;
  int16_t min_x = std::min(a->x, b->x), max_x = std::max(a->x, b->x);
  int16_t min_y = std::min(a->y, b->y), max_y = std::max(a->y, b->y);
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    // Comparing boxes first spares the walk round rings the split cannot reach. Boxes that just
    // touch are still checked.
    if (max_x >= o->box_left && o->box_right >= min_x && max_y >= o->box_bottom && o->box_top >= min_y &&
        segment_crosses_ring(a, b, o->first_point))
      return false;
  }
  return true;
}

// Joins seam with every pile seam that is near enough in x, adds up to less than the reject limit
// and has splits at other heights, and queues the results. Only first and second splits are
// compared by height. seam stays with the caller.
int join_seam_with_pile(sdk_instance* instance, HEAP* queue, const POINTER_ARRAY* pile, const CHOP_SEAM* seam) {
  if (!seam->first_split) return ENGINE_OK;
  int16_t s1_low, s1_high, s2_low, s2_high;
  split_y_range(seam->first_split, &s1_low, &s1_high);
  if (seam->second_split)
    split_y_range(seam->second_split, &s2_low, &s2_high);
  else
    s2_low = s1_low, s2_high = s1_high;
  for (int64_t i = 0; i < pile->count; ++i) {
    const CHOP_SEAM* other = static_cast<const CHOP_SEAM*>(pile->entries[i]);
    // Cut columns 100 and 119 may be joined, 100 and 120 may not.
    if (abs(seam->cut_x - other->cut_x) > 19 || seam->score + other->score >= instance->seam_reject_limit) continue;
    if (!other->first_split) continue;
    int16_t p1_low, p1_high;
    split_y_range(other->first_split, &p1_low, &p1_high);
    if (!ranges_apart(s1_low, s1_high, p1_low, p1_high) || !ranges_apart(s2_low, s2_high, p1_low, p1_high)) continue;
    if (other->second_split) {
      int16_t p2_low, p2_high;
      split_y_range(other->second_split, &p2_low, &p2_high);
      if (!ranges_apart(s1_low, s1_high, p2_low, p2_high) || !ranges_apart(s2_low, s2_high, p2_low, p2_high))
        continue;
    }
    // A full queue drops a joined seam no better than its worst at once:
    // such a seam is not made. The queue goes through the steps
    // queue_seam_keep_best takes (its worst taken out, and put back or
    // replaced).
    if (HeapSize(queue) >= queue->capacity && seams_can_join(seam, other)) {
      float worst_key;
      void* worst;
      if (HeapPopLargest(queue, &worst_key, &worst) != 0) continue;
      if (!(seam->score + other->score < worst_key)) {
        HeapPush(instance, queue, worst, worst_key);
        continue;
      }
      CHOP_SEAM* joined = nullptr;
      int status = join_seams(seam, other, &joined);
      if (status != ENGINE_OK) {
        // Puts the worst seam back before leaving, so that the queue still owns it and releases it
        // on closing.
        HeapPush(instance, queue, worst, worst_key);
        return status;
      }
      release_seam(static_cast<CHOP_SEAM*>(worst));
      HeapPush(instance, queue, joined, joined->score);
      continue;
    }
    CHOP_SEAM* joined = nullptr;
    int status = join_seams(seam, other, &joined);
    if (status != ENGINE_OK) return status;
    if (joined) queue_seam_keep_best(instance, queue, joined, joined->score);
  }
  return ENGINE_OK;
}

// Queues a seam for split, if there is one, then takes seams off the queue until one is good
// enough, the queue is empty or, for a checked run, the next key is too high. Owns split from the
// start. What remains in queue and pile is kept for later runs of the same search.
int run_seam_queue(SEAM_SEARCH* search, CHOP_SPLIT* split, float score, SEAM_RUN_KIND kind) {
  sdk_instance* instance = search->instance;
  const float good = settings_of(instance).good_seam_score;
  const float reject = instance->seam_reject_limit;
  if (split) {
    CHOP_SEAM* seam = nullptr;
    if (make_seam(score, split->end_a->x, split, nullptr, nullptr, &seam) != ENGINE_OK) {
      release_split(split);
      return ENGINE_NO_MEMORY;
    }
    queue_seam_keep_best(instance, search->queue, seam, score);
    // A poor split is left in the queue without being worked on; a later run without a split may
    // still pick it up.
    if (kind == kSeamRunChecked && score > good) return ENGINE_OK;
  }
  TPOINT top_left, bottom_right;
  blob_bounding_box(search->blob, &top_left, &bottom_right);
  for (;;) {
    float key;
    void* data;
    if (HeapPop(search->queue, &key, &data) != 0) return ENGINE_OK;
    CHOP_SEAM* seam = static_cast<CHOP_SEAM*>(data);
    float s = 0.0f;
    int status = seam_total_score(instance, seam, top_left.x, bottom_right.x, &s);
    if (status != ENGINE_OK) {
      release_seam(seam);
      return status;
    }
    // Only a checked run holds a new best to the reject limit. The other kinds take whatever beats
    // the present best, and the unchecked kind also skips the test for crossed outlines.
    if ((!search->best || search->best->score > s) && (kind != kSeamRunChecked || s < reject)) {
      bool clear = kind == kSeamRunUnchecked ||
                   split_is_clear(instance, seam->first_split, kind == kSeamRunChecked ? search->best : nullptr,
                                  search->blob);
      if (clear) {
        // A copy is kept because the seam itself is either released below or goes to the pile for
        // joining.
        CHOP_SEAM* copy = nullptr;
        if (copy_seam_with_score(seam, s, &copy) != ENGINE_OK) {
          release_seam(seam);
          return ENGINE_NO_MEMORY;
        }
        release_seam(search->best);
        search->best = copy;
      } else {
        release_seam(seam);
        seam = nullptr;
        s = kRejectedSeamScore;
        if (good > kRejectedSeamScore) return ENGINE_OK;
      }
    }
    if (seam) {
      if (s < good) {
        release_seam(seam);
        return ENGINE_OK;
      }
      // Once the pile is full, seams are dropped without joining. No new seams then enter the
      // queue, which bounds the loop.
      if (search->pile->count > kSeamPileCapacity - 1) {
        release_seam(seam);
      } else {
        // Joined before it is added to the pile, so that a seam never meets itself there.
        status = join_seam_with_pile(instance, search->queue, search->pile, seam);
        if (status == ENGINE_OK) status = array_push(nullptr, search->pile, seam, &search->pile);
        if (status != ENGINE_OK) {
          release_seam(seam);
          return status;
        }
      }
    }
    if (kind == kSeamRunChecked) {
      // The heap's first entry is at index 1. An empty queue gives -1, which passes the test below
      // and ends the run at the next pop.
      float next = HeapSize(search->queue) > 0 ? search->queue->entries[1].key : -1.0f;
      // After a new split the run stops at the first key above good; without a split it works on
      // up to the reject limit.
      if (next > reject || (next > good && split)) return ENGINE_OK;
    }
  }
}

// Tries each pair of candidates once, so four candidates give six pairs, and stops at the first
// good enough seam. The length and neighbour tests come before the angle tests, and each point
// must lie inside the other's corner.
int pair_candidate_points(SEAM_SEARCH* search) {
  sdk_instance* instance = search->instance;
  const int32_t limit = settings_of(instance).split_length_limit;
  for (int32_t i = 0; i < search->candidate_count; ++i) {
    EDGE_POINT* p = search->candidates[i];
    if (!p) continue;
    for (int32_t j = i + 1; j < search->candidate_count; ++j) {
      EDGE_POINT* q = search->candidates[j];
      if (!q) continue;
      if (weighted_length(instance, p, q) >= limit) continue;
      if (p->next_point == q || q->next_point == p) continue;
      if (!inside_corner(instance, p, q) || !inside_corner(instance, q, p)) continue;
      CHOP_SPLIT* split = nullptr;
      if (make_split(p, q, &split) != ENGINE_OK) return ENGINE_NO_MEMORY;
      int status = run_seam_queue(search, split, split_score(instance, split), kSeamRunChecked);
      if (status != ENGINE_OK) return status;
      if (good_enough(search)) return ENGINE_OK;
    }
  }
  return ENGINE_OK;
}

int pair_vertical_points(SEAM_SEARCH* search) { return pair_vertical(search, false, false); }
int pair_vertical_points_loose(SEAM_SEARCH* search) { return pair_vertical(search, true, false); }
int pair_vertical_points_with_fallback(SEAM_SEARCH* search) { return pair_vertical(search, true, true); }

// Pairs candidates with each other first, then vertically, and finally works through the seams
// left in the queue if nothing good was found. ENGINE_OK with a null *out means the blob has no
// acceptable seam.
int find_blob_seam(sdk_instance* instance, CHOP_BLOB* blob, CHOP_SEAM** out) {
  *out = nullptr;
  SEAM_SEARCH search;
  search.instance = instance;
  search.blob = blob;
  HEAP* heap = nullptr;
  int status = MakeHeap(kCandidateCapacity, &heap);
  if (status != ENGINE_OK) return status;
  for (CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) collect_outline_split_points(instance, o, heap);
  collect_candidates(&search, heap);
  FreeHeap(heap);
  status = open_queue_and_pile(&search);
  if (status != ENGINE_OK) return status;
  status = pair_candidate_points(&search);
  if (status == ENGINE_OK) status = pair_vertical_points(&search);
  if (status == ENGINE_OK && (!search.best || search.best->score > settings_of(instance).good_seam_score))
    status = run_seam_queue(&search, nullptr, search.best ? search.best->score : kRejectedSeamScore, kSeamRunChecked);
  return finish_search(&search, status, true, out);
}

namespace {

// Steps common to the column searches: points on the line, candidates on
// it, the loose pairing and the run to the end.
int column_search_steps(SEAM_SEARCH* search, int16_t x) {
  sdk_instance* instance = search->instance;
  // Has to come before the candidates are collected, since those are taken from ring points lying
  // on column x. An early return leaves the clean-up to finish_search, which both callers run for
  // any status.
  int status = insert_blob_points_at_x(search->blob->first_outline, x);
  if (status != ENGINE_OK) return status;
  HEAP* heap = nullptr;
  status = MakeHeap(kCandidateCapacity, &heap);
  if (status != ENGINE_OK) return status;
  for (CHOP_OUTLINE* o = search->blob->first_outline; o; o = o->next_outline)
    add_split_points_at_x(instance, o, heap, x);
  collect_candidates(search, heap);
  FreeHeap(heap);
  status = open_queue_and_pile(search);
  if (status != ENGINE_OK) return status;
  status = pair_vertical_points_loose(search);
  if (status == ENGINE_OK && (!search->best || search->best->score > settings_of(instance).good_seam_score))
    status = run_seam_queue(search, nullptr, search->best ? search->best->score : kRejectedSeamScore, kSeamRunToEnd);
  return status;
}

}  // namespace

int column_seam_search(sdk_instance* instance, CHOP_BLOB* blob, int16_t x, bool reject_step, CHOP_SEAM** out) {
  *out = nullptr;
  SEAM_SEARCH search;
  search.instance = instance;
  search.blob = blob;
  int status = column_search_steps(&search, x);
  return finish_search(&search, status, reject_step, out);
}

// Gives a seam at column x more readily than column_seam_search: when the normal steps find
// nothing it pairs again with the plain projection and without the test for crossed outlines, and
// the reject limit is not applied.
int find_seam_at_column(sdk_instance* instance, CHOP_BLOB* blob, int16_t x, CHOP_SEAM** out) {
  *out = nullptr;
  SEAM_SEARCH search;
  search.instance = instance;
  search.blob = blob;
  int status = column_search_steps(&search, x);
  if (status == ENGINE_OK && !search.best) {
    // Uses the same candidates, queue and pile, so seams already in the pile can still be joined
    // with the new ones.
    status = pair_vertical_points_with_fallback(&search);
    if (status == ENGINE_OK && !search.best)
      status = run_seam_queue(&search, nullptr, kRejectedSeamScore, kSeamRunUnchecked);
  }
  return finish_search(&search, status, false, out);
}

int find_seam_at_shape_column(sdk_instance* instance, CHOP_BLOB* blob, int32_t, int32_t, CHOP_SEAM** out) {
  *out = nullptr;
  BLOB_FRAME frame = blob_frame(blob->first_outline);
  int16_t column = 0;
  if (!char_shape_test_36(instance, blob->first_outline, frame.left, frame.bottom, frame.width, frame.height, &column))
    return ENGINE_OK;
  return column_seam_search(instance, blob, column, true, out);
}

// Makes a seam at column x from the ring crossings strictly between low and high: two splits when
// kind is 2, otherwise one. It works from the lowest crossings upwards and does not grade the
// result.
int build_column_seam(sdk_instance* instance, CHOP_OUTLINE* first, int16_t x, int32_t low, int32_t high,
                      int32_t kind, CHOP_SEAM** out) {
  *out = nullptr;
  int status = insert_blob_points_at_x(first, x);
  if (status != ENGINE_OK) return status;
  int32_t heights[6] = {};
  int32_t found = 0;
  for (CHOP_OUTLINE* o = first; o && found < 6; o = o->next_outline) {
    const EDGE_POINT* p = o->first_point;
    do {
      const EDGE_POINT* q = p->next_point;
      // Counts an edge that reaches x from the left but not one that starts on it going right, so
      // a ring running 5, 10, 15 is counted once at x 10. Upright edges never pass, which keeps
      // step_x from being zero in the division.
      if ((p->x < x && x <= q->x) || (q->x < x && x <= p->x)) {
        // From (0, 0) to (10, 20), column 4 gives 0 + 4 * 20 / 10 = 8.
        int32_t y = p->y + (x - p->x) * p->step_y / p->step_x;
        if (low < y && y < high) heights[found++] = y;
      }
      p = q;
    } while (p != o->first_point && found < 6);
  }
  sort_values(heights, heights + found);
  const int32_t needed = kind == 2 ? 4 : 2;
  EDGE_POINT* nearest[4] = {};
  for (int32_t i = 0; i < needed; ++i) {
    int64_t bound = 999999;
    for (CHOP_OUTLINE* o = first; o; o = o->next_outline) {
      EDGE_POINT* p = o->first_point;
      do {
        int64_t dx = p->x - x, dy = p->y - heights[i];
        if (dx * dx + dy * dy < bound) {
          bound = dx * dx + dy * dy;
          nearest[i] = p;
        }
        p = p->next_point;
      } while (p != o->first_point);
    }
  }
  for (int32_t i = 0; i < needed; ++i) {
    // A height without a near point, or two heights sharing one, ends with ENGINE_OK and a null
    // *out.
    if (!nearest[i]) return ENGINE_OK;
    for (int32_t j = 0; j < i; ++j)
      if (nearest[i] == nearest[j]) return ENGINE_OK;
  }
  CHOP_SPLIT* first_split = nullptr;
  CHOP_SPLIT* second_split = nullptr;
  if (make_split(nearest[0], nearest[1], &first_split) != ENGINE_OK) return ENGINE_NO_MEMORY;
  if (kind == 2 && make_split(nearest[2], nearest[3], &second_split) != ENGINE_OK) {
    release_split(first_split);
    return ENGINE_NO_MEMORY;
  }
  // The seam gets the good-seam score itself in place of a grade. When it cannot be made, the
  // splits still belong here and are released.
  if (make_seam(settings_of(instance).good_seam_score, first_split->end_a->x, first_split, second_split, nullptr,
                out) != ENGINE_OK) {
    release_split(first_split);
    release_split(second_split);
    return ENGINE_NO_MEMORY;
  }
  return ENGINE_OK;
}
