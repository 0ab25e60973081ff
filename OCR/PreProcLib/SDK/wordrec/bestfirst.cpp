/*
 * Searches for the best way to group a word's chopped pieces into characters, then applies the
 * grouping found. A state is a bit pattern over the joints between pieces. States wait in a queue
 * by priority, are scored through the classifier and the dictionary, and spawn neighbours that
 * differ in one joint, while a closed table stops repeats. The ratings matrix keeps the choices of
 * each piece span, so states with a common character share one classification.
 * rebuild_word_from_state later joins the pieces for good, working from the end of the word so
 * that the numbers of earlier pieces stay valid.
 */
#include "wordrec/bestfirst.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "cutil/priority_heap.h"
#include "dict/choice_access.h"
#include "dict/choice_vector.h"
#include "vkstatus.h"
#include "wordrec/matchtab.h"
#include "wordrec/seam.h"

namespace {

// Characters counted as wide when the word's average wide width is taken:
// ids of the English character set of the language data.
constexpr int32_t kWideIds[28] = {3,  44, 20, 17, 7,  16, 2,  61, 4,  6,  30, 82, 9,  19,
                                  21, 60, 91, 49, 105, 35, 22, 54, 36, 39, 66, 55, 45, 56};
bool wide_id(int32_t id) {
  for (int32_t w : kWideIds)
    if (w == id) return true;
  return false;
}

// One bit per scaling rule, so a cell can be scaled once by each, a hundredfold in all.
constexpr uint8_t kScaledByWidth = 1, kScaledByRating = 2;

// The array holds the count, then width and gap by turns. Three pieces give {3, w0, g0, w1, g1,
// w2}, which is 2 * n entries because the last piece has no gap.
int32_t width_of(const int32_t* widths, int32_t i) { return widths[1 + 2 * i]; }
// Gap after item i; 0 after the last.
int32_t gap_after(const int32_t* widths, int32_t i) { return i + 1 < widths[0] ? widths[2 + 2 * i] : 0; }
// Adds the gaps inside the span but not the one after it. For {3, 20, 4, 30, -2, 10} the span 0 to
// 1 is 54 wide and the span 0 to 2 is 62; a negative gap stands for overlapping boxes.
int32_t span_width(const int32_t* widths, int32_t start, int32_t end) {
  int32_t sum = 0;
  for (int32_t i = start; i <= end && i < widths[0]; ++i) {
    sum += width_of(widths, i);
    if (i < end) sum += gap_after(widths, i);
  }
  return sum;
}

// A full stop beside a letter or figure is a character of its own: a small
// round piece on the baseline (baseline 64, x-height 128 units), clear of the
// rest of the span. Merged in, it reads as the letter alone and the point is
// lost ("2766.16" as "2766 16"), most often before the page's own shapes are
// learnt.
bool span_swallows_full_stop(CHOP_BLOB* pieces, const SEAM_ARRAY* seams, int32_t start, int32_t end) {
  // A single piece has nothing to be merged with, so a stop standing alone is never refused.
  if (end <= start) return false;
  constexpr int16_t kBaseline = 64, kBaselineSlack = 16, kMostSize = 40;
  auto box = [&](int32_t i, TPOINT* top_left, TPOINT* bottom_right) {
    const CHOP_BLOB* blob = blob_at(pieces, i);
    if (!blob) return false;
    blob_bounding_box(blob, top_left, bottom_right);
    return true;
  };
  // A piece the chopper cut off a ring (of a "%", say) is no point: only a
  // whole blob, no seam with a cut on either side.
  auto cut_at = [&](int32_t joint) {
    // The joints before the first piece and after the last do not exist and count as uncut.
    if (joint < 0 || joint >= seam_count(seams)) return false;
    const CHOP_SEAM* seam = seam_at(seams, joint);
    return seam && seam_split_count(seam) > 0;
  };
  auto whole = [&](int32_t i) { return !cut_at(i - 1) && !cut_at(i); };
  // A point is one solid outline: the ring of a "%" or an old-style "0" has a hole.
  auto solid = [&](int32_t i) {
    const CHOP_BLOB* blob = blob_at(pieces, i);
    const CHOP_OUTLINE* o = blob ? blob->first_outline : nullptr;
    return o && !o->next_outline && !o->child_outlines;
  };
  auto stop_like = [&](const TPOINT& top_left, const TPOINT& bottom_right) {
    const int32_t width = bottom_right.x - top_left.x, height = top_left.y - bottom_right.y;
    if (width <= 0 || height <= 0 || width > kMostSize || height > kMostSize) return false;
    // Neither side may be more than one and a half times the other: 20 by 30 passes, 20 by 31 does
    // not.
    if (2 * width > 3 * height || 2 * height > 3 * width) return false;
    return bottom_right.y >= kBaseline - kBaselineSlack && bottom_right.y <= kBaseline + kBaselineSlack;
  };
  TPOINT tl, br, other_tl, other_br;
  // The last piece after the others.
  if (whole(end) && solid(end) && box(end, &tl, &br) && stop_like(tl, br)) {
    // The start value doubles as a mark for no box found, in which case nothing is decided. The
    // point must begin strictly to the right of all the other pieces.
    int32_t right = INT16_MIN;
    for (int32_t i = start; i < end; ++i)
      if (box(i, &other_tl, &other_br) && other_br.x > right) right = other_br.x;
    if (right != INT16_MIN && tl.x > right) return true;
  }
  // The first piece before the others.
  if (whole(start) && solid(start) && box(start, &tl, &br) && stop_like(tl, br)) {
    // The mirror case: the point must end strictly left of every other box in the span.
    int32_t left = INT16_MAX;
    for (int32_t i = start + 1; i <= end; ++i)
      if (box(i, &other_tl, &other_br) && other_tl.x < left) left = other_tl.x;
    if (left != INT16_MAX && br.x < left) return true;
  }
  return false;
}

// Characters drawn with a point of their own ("%" has its lower ring).
bool holds_point(const SEARCH_DEPS& deps, int32_t id) {
  const CHAR_CODE_SET* set = deps.dict ? &deps.dict->char_set() : nullptr;
  const char* text = set && id >= 0 ? set->id_to_unichar(id) : nullptr;
  // The test of text[0] is needed because strchr also finds the terminating zero. Only one-byte
  // texts can match, and an unknown id or a missing dictionary gives false.
  return text && text[0] && !text[1] && strchr("%!?;:", text[0]);
}

// part1 holds the upper 32 bits and part2 the lower, so the pair can be compared and flipped as
// one number.
uint64_t bits_of(const SegmentationState* s) { return (static_cast<uint64_t>(s->part1) << 32) | s->part2; }
void set_bits(SegmentationState* s, uint64_t bits) {
  s->part1 = static_cast<uint32_t>(bits >> 32);
  s->part2 = static_cast<uint32_t>(bits);
}

// Characters of a state as piece counts (zero-terminated); the count of
// characters.
int32_t state_characters(const SegmentationState* state, int32_t joints, uint8_t* chunks) {
  bin_to_chunks(state, joints, chunks);
  int32_t n = 0;
  while (n < kChunkTextSize && chunks[n]) ++n;
  return n;
}

bool list_empty(const BLOB_CHOICE_LIST* list) { return !list || list->is_empty(); }

void scale_choices(BLOB_CHOICE_LIST* list) {
  // Certainties are negative, so the factor worsens both values. The order within the list stays
  // the same.
  for (BLOB_CHOICE* c = first_choice(list); c; c = next_choice(list, c)) {
    c->rating *= 10.0f;
    c->certainty *= 10.0f;
  }
}

// The choice lists of each character of the state, from the matrix
// (classifying groups met for the first time). A character without choices
// rejects the state.
int state_character_choices(const SEARCH_DEPS& deps, sdk_instance* instance, SEGMENT_CONTEXT* ctx,
                            const SegmentationState* state, int32_t joints, BLOB_CHOICE_LIST_VECTOR* lists,
                            bool* rejected) {
  *rejected = false;
  // Walks the state's characters from left to right, with pos as the first piece of the current
  // one. On rejection the lists and spans collected so far are incomplete and must not be used.
  uint8_t chunks[kChunkTextSize];
  int32_t count = state_characters(state, joints, chunks);
  const int32_t* widths = ctx->chunk_widths;
  const int32_t dim = ctx->ratings->dimension;
  ctx->span_count = 0;
  int32_t pos = 0;
  for (int32_t c = 0; c < count; ++c) {
    int32_t end = pos + chunks[c] - 1;
    // A span past the matrix has no cell, so the state is rejected and not treated as an error.
    if (end >= dim) {
      *rejected = true;
      return ENGINE_OK;
    }
    // Sums the best ratings of the single pieces, read from the diagonal of the matrix, for
    // comparison with the rating of the joined character below. Pieces without choices add
    // nothing.
    float piece_sum = 0.0f;
    for (int32_t i = pos; i <= end; ++i) {
      const BLOB_CHOICE* f = first_choice(matrix_cell(ctx->ratings, i, i));
      if (f) piece_sum += f->rating;
    }
    BLOB_CHOICE_LIST* list = nullptr;
    int status = piece_span_choices(deps.recognizer, instance, ctx->ratings, ctx->pieces, ctx->seams, pos, end, &list);
    if (status != ENGINE_OK) return status;
    if (list_empty(list)) {
      *rejected = true;
      return ENGINE_OK;
    }
    const BLOB_CHOICE* first = first_choice(list);
    // Merging a full stop into its neighbour is refused unless the best choice is a character that
    // has a point of its own.
    if (span_swallows_full_stop(ctx->pieces, ctx->seams, pos, end) && !holds_point(deps, first->unichar_id)) {
      *rejected = true;
      return ENGINE_OK;
    }
    uint8_t& scaled = ctx->scaled_cells[pos + static_cast<size_t>(end) * dim];
    // Each rule scales a cell once: the cell is shared by every state that
    // holds the same character, and scaling it again at each evaluation
    // would compound.
    if (!(scaled & kScaledByWidth) && instance->script_class == 2 && ctx->wide_char_width > 0 && end == pos + 1 &&
        gap_after(widths, pos) > 5 && ctx->wide_char_count > 5 &&
        ctx->wide_char_width * 100 < first->value_a * 74 && wide_id(first->unichar_id)) {
      // Applies to two pieces with a real gap that read as a wide character but come out much
      // wider than the word's usual one. With an average of 60 and a value_a of 90, 6000 is below
      // 6660 and the choices are scaled.
      scale_choices(list);
      scaled |= kScaledByWidth;
    }
    // A joined reading far worse than its parts is pushed back further. Pieces rated 4 and 5 set
    // the limit at 27, so a joined rating of 28 becomes 280. A single piece with a positive rating
    // cannot exceed three times itself.
    if (!(scaled & kScaledByRating) && first->rating > 3.0f * piece_sum && gap_after(widths, pos) > 5) {
      scale_choices(list);
      scaled |= kScaledByRating;
    }
    if (ctx->span_count < MAX_NUM_CHUNKS) {
      // Recorded after the scaling, so the span carries the scaled values. The widths are copied
      // later if this state becomes the best.
      CHAR_SPAN_RECORD& r = ctx->spans[ctx->span_count++];
      r.rating = first->rating;
      r.certainty = first->certainty;
      r.span_width = span_width(widths, pos, end);
      r.gap_after = gap_after(widths, end);
    }
    // The vector gets the list itself and not a copy, so later changes to the cell show in both.
    if ((status = lists->push_back(list)) != ENGINE_OK) return status;
    pos = end + 1;
  }
  return ENGINE_OK;
}

bool queue_has_room(const HEAP* heap) { return HeapSize(heap) < heap->capacity; }

// Queues a copy of the state, which the heap owns once the push succeeds. A full queue or a failed
// push drops the state quietly and still answers ENGINE_OK; only a failed copy is reported.
int queue_state(sdk_instance* instance, HEAP* heap, const SegmentationState* state, float priority) {
  if (!queue_has_room(heap)) return ENGINE_OK;
  SegmentationState* copy = nullptr;
  int status = new_state(state, &copy);
  if (status != ENGINE_OK) return status;
  if (HeapPush(instance, heap, copy, priority) != ENGINE_OK) free_state(copy);
  return ENGINE_OK;
}

// Evaluates rec->this_state: reads it through the dictionary and keeps the
// best state. keep_going is false once the stopper accepts the best choice.
int score_segmentation_state(const SEARCH_DEPS& deps, sdk_instance* instance, SEGMENT_CONTEXT* ctx,
                             SEARCH_RECORD* rec, int16_t* ambiguity, bool* keep_going) {
  // The dictionary updates both choices in place, so the old ratings are the only way to tell
  // afterwards whether this state improved anything.
  const float best_before = rec->best_choice->rating, raw_before = rec->raw_choice->rating;
  *keep_going = false;
  ++rec->states_evaluated;
  uint8_t chunks[kChunkTextSize];
  bin_to_chunks(rec->this_state, rec->joint_count, chunks);
  deps.dict->set_current_segmentation(chunks);
  BLOB_CHOICE_LIST_VECTOR lists;
  bool rejected = false;
  int status = state_character_choices(deps, instance, ctx, rec->this_state, rec->joint_count, &lists, &rejected);
  if (status != ENGINE_OK) return status;
  float priority = 0.0f;
  // A rejected state leaves both ratings as they were, so the two update blocks below are skipped
  // and the search goes on.
  if (rejected) {
    *keep_going = true;
  } else {
    priority = state_priority(ctx, rec->this_state, rec->joint_count);
    float limit = best_before;
    status = deps.dict->permute_characters(instance, lists, rec->best_choice, rec->raw_choice, &limit);
    if (status != ENGINE_OK) return status;
    bool modified = false, acceptable = false;
    status = deps.dict->AcceptableChoice(instance, &lists, rec->best_choice, ambiguity, true, &modified, &acceptable);
    if (status != ENGINE_OK) return status;
    *keep_going = !acceptable;
  }
  // A better raw reading hints that the joints just changed were right. The bits in which this
  // state differs from the last guided one are carried over to the best state. With guided 0100,
  // this state 0110 and best 1000, only the third bit differs and the new candidate is 1010. An
  // all-zero guided state means that there is none yet.
  if (rec->raw_choice->rating != raw_before) {
    if (bits_of(rec->guided_state) != 0 && rec->best_choice->rating == best_before) {
      uint64_t agree = ~(bits_of(rec->this_state) ^ bits_of(rec->guided_state));
      SegmentationState guided;
      set_bits(&guided, (bits_of(rec->best_state) & agree) | (bits_of(rec->this_state) & ~agree));
      if (!state_visited(rec->closed_states, &guided)) {
        float p = state_priority(ctx, &guided, rec->joint_count);
        // The priority is halved so that this candidate is tried sooner than a plain neighbour of
        // equal merit.
        if (p < 2.0f * priority && (status = queue_state(instance, rec->open_queue, &guided, p / 2.0f)) != ENGINE_OK)
          return status;
      }
    }
    *rec->guided_state = *rec->this_state;
  }
  // Keeps the state together with its character widths, so best_state and best_widths describe the
  // same segmentation. A state that was read but brought no improvement resets the ambiguity to -1
  // instead.
  if (rec->best_choice->rating != best_before) {
    rec->states_before_best = rec->states_evaluated;
    *rec->best_state = *rec->this_state;
    int32_t n = ctx->span_count;
    int32_t* widths = new (std::nothrow) int32_t[2 * (n > 0 ? n : 1)];
    if (!widths) return ENGINE_NO_MEMORY;
    widths[0] = n;
    for (int32_t i = 0; i < n; ++i) {
      widths[1 + 2 * i] = ctx->spans[i].span_width;
      if (i + 1 < n) widths[2 + 2 * i] = ctx->spans[i].gap_after;
    }
    // The old array goes only after the new one is filled, so a failed allocation leaves the
    // earlier widths in place.
    delete[] ctx->best_widths;
    ctx->best_widths = widths;
  } else if (!rejected && ambiguity) {
    *ambiguity = -1;
  }
  return ENGINE_OK;
}

// Queues the states that differ from the current one in a single joint. Joint 0 is the highest bit
// in use: with four joints, k = 0 flips the value 8 and k = 3 the value 1. The shift is defined
// only for up to 64 joints.
int expand_search_state(sdk_instance* instance, const SEGMENT_CONTEXT* ctx, SEARCH_RECORD* rec, float threshold) {
  for (int32_t k = 0; k < rec->joint_count; ++k) {
    SegmentationState flipped;
    set_bits(&flipped, bits_of(rec->this_state) ^ (uint64_t{1} << (rec->joint_count - 1 - k)));
    if (state_visited(rec->closed_states, &flipped)) continue;
    float p = state_priority(ctx, &flipped, rec->joint_count);
    // Lower priorities are better, so neighbours at or above the threshold are dropped for now.
    // They are not marked as visited and can be reached again from another state.
    if (p >= threshold || !queue_has_room(rec->open_queue)) continue;
    int status = queue_state(instance, rec->open_queue, &flipped, p);
    if (status != ENGINE_OK) return status;
  }
  return ENGINE_OK;
}

void close_search(SEARCH_RECORD* rec) {
  // States still waiting are released with free, so whatever is queued must come from a matching
  // allocation.
  FreeHeapData(rec->open_queue, free);
  rec->open_queue = nullptr;
  free_state(rec->this_state);
  free_state(rec->first_state);
  free_state(rec->best_state);
  free_state(rec->guided_state);
  rec->this_state = rec->first_state = rec->best_state = rec->guided_state = nullptr;
}

// Removes every choice that is a character fragment.
void drop_fragment_choices(const CHAR_CODE_SET* set, BLOB_CHOICE_LIST* list) {
  // The list is rebuilt only if it holds a fragment at all. Ids outside the character set are
  // kept, and the list may end up empty.
  if (!set || list_empty(list)) return;
  GenericVector<BLOB_CHOICE*> keep;
  bool any = false;
  for (BLOB_CHOICE* c = first_choice(list); c; c = next_choice(list, c)) {
    bool fragment = c->unichar_id >= 0 && c->unichar_id < set->slot_count && set->slots[c->unichar_id].fragment;
    if (fragment) any = true;
  }
  if (!any) return;
  GenericVector<BLOB_CHOICE*> all;
  for (BLOB_CHOICE* c = first_choice(list); c; c = next_choice(list, c)) all.push_back(c);
  // Clearing last detaches the elements without freeing them; from here on the array alone keeps
  // track of them until they are appended again or deleted.
  list->last = nullptr;
  for (int i = 0; i < all.size(); ++i) {
    BLOB_CHOICE* c = all[i];
    bool fragment = c->unichar_id >= 0 && c->unichar_id < set->slot_count && set->slots[c->unichar_id].fragment;
    c->next = nullptr;
    if (fragment) delete c;
    else list->append_element(c);
  }
}

// Inserts the choice before the first one whose rating is not lower.
void insert_by_rating(BLOB_CHOICE_LIST* list, BLOB_CHOICE* choice) {
  // Rebuilds the list with the new choice in place and takes ownership of it. Among equal ratings
  // the new one comes first: 5 put into 2, 5, 9 lands before the old 5.
  GenericVector<BLOB_CHOICE*> all;
  for (BLOB_CHOICE* c = first_choice(list); c; c = next_choice(list, c)) all.push_back(c);
  list->last = nullptr;
  bool placed = false;
  for (int i = 0; i < all.size(); ++i) {
    if (!placed && !(all[i]->rating < choice->rating)) {
      list->append_element(choice);
      placed = true;
    }
    all[i]->next = nullptr;
    list->append_element(all[i]);
  }
  if (!placed) list->append_element(choice);
}

// Joins pieces [start, start + count) of the word for good: their outlines
// go to the first, the other records are freed.
void join_pieces(CHOP_BLOB* first, int32_t start, int32_t count) {
  // start counts the pieces as they are now, after any earlier joins. Fewer than two pieces leave
  // the word unchanged.
  CHOP_BLOB* blob = blob_at(first, start);
  if (!blob || count < 2) return;
  CHOP_OUTLINE** tail = &blob->first_outline;
  while (*tail) tail = &(*tail)->next_outline;
  CHOP_BLOB* piece = blob->next_blob;
  for (int32_t i = 1; piece && i < count; ++i) {
    *tail = piece->first_outline;
    while (*tail) tail = &(*tail)->next_outline;
    // The outlines now belong to the first blob, so the record must let go of them before it is
    // freed.
    piece->first_outline = nullptr;
    piece = free_blob_record(piece);
  }
  blob->next_blob = piece;
}

// Hides the cuts of the original joints [from, to) that lie inside the span.
void conceal_span(const SEAM_ARRAY* seams, int32_t from, int32_t to) {
  for (int32_t k = from; k < to && k < seam_count(seams); ++k) {
    const CHOP_SEAM* seam = seam_at(seams, k);
    // Seams that reach beyond the span stay visible. For joints 2 to 4, a seam at 3 with
    // reach_right 2 ends at 5 and is left alone, as it also concerns pieces outside the character.
    if (seam && k - seam->reach_left >= from && k + seam->reach_right < to) conceal_seam(seam);
  }
}

// One character made of the current pieces [at, at + count), whose span in
// the original numbering is cell (cell_start, cell_end) of the matrix.
int merge_and_classify(const SEARCH_DEPS& deps, sdk_instance* instance, CHOP_BLOB* first, const SEAM_ARRAY* seams,
                       int32_t at, int32_t count, int32_t cell_start, int32_t cell_end, RATINGS_MATRIX* matrix,
                       BLOB_CHOICE_LIST** out) {
  *out = nullptr;
  // A stored result is copied, since the matrix keeps its own lists and the caller frees or
  // changes what it gets here.
  BLOB_CHOICE_LIST* copy = nullptr;
  if (matrix && cell_end < matrix->dimension) {
    BLOB_CHOICE_LIST* cell = matrix_cell(matrix, cell_start, cell_end);
    if (cell) {
      copy = new (std::nothrow) BLOB_CHOICE_LIST;
      if (!copy) return ENGINE_NO_MEMORY;
      int status = copy->deep_copy(*cell);
      if (status != ENGINE_OK) {
        delete copy;
        return status;
      }
    }
  }
  if (count > 1) {
    // The seams keep the original numbering while the pieces are counted as they stand now, which
    // is why both positions are passed in. Classification follows the join because it needs the
    // finished blob, and it is skipped if the matrix had an answer. A single piece without a cell
    // yields a null list and ENGINE_OK.
    conceal_span(seams, cell_start, cell_end);
    join_pieces(first, at, count);
    if (!copy) {
      CHOP_BLOB* blob = blob_at(first, at);
      CHOP_BLOB* previous = at > 0 ? blob_at(first, at - 1) : nullptr;
      int status = classify_segment_blob(deps.recognizer, instance, previous, blob, blob ? blob->next_blob : nullptr,
                                         &copy);
      if (status != ENGINE_OK) return status;
    }
  }
  *out = copy;
  return ENGINE_OK;
}

}  // namespace

// Builds the count, width and gap array that span_width reads. The caller releases it with
// delete[].
int make_piece_widths(const CHOP_BLOB* first, int32_t** out) {
  *out = nullptr;
  PIECE_BOX* boxes = nullptr;
  int32_t n = 0;
  int status = collect_piece_boxes(first, &boxes, &n);
  if (status != ENGINE_OK) return status;
  // An empty word still gets two entries, so that the count can be stored.
  int32_t* widths = new (std::nothrow) int32_t[2 * (n > 0 ? n : 1)];
  if (!widths) {
    delete[] boxes;
    return ENGINE_NO_MEMORY;
  }
  widths[0] = n;
  for (int32_t i = 0; i < n; ++i) {
    widths[1 + 2 * i] = boxes[i].bottom_right.x - boxes[i].top_left.x;
    // The result is negative where neighbouring boxes overlap.
    if (i + 1 < n) widths[2 + 2 * i] = boxes[i + 1].top_left.x - boxes[i].bottom_right.x;
  }
  delete[] boxes;
  *out = widths;
  return ENGINE_OK;
}

// Estimates how promising a state is without classifying anything; lower is better. Characters
// whose cell is still empty add only their width cost. With ratings 12.7 and 8.2 over piece
// weights 2 and 3, the rating part is 20 / 5 = 4.
float state_priority(const SEGMENT_CONTEXT* ctx, const SegmentationState* state, int32_t joints) {
  uint8_t chunks[kChunkTextSize];
  int32_t count = state_characters(state, joints, chunks);
  double width_cost = 0.0;
  // 32-bit sums: sixteen bits overflow on long words of poorly read pieces.
  int32_t rating_sum = 0, weight_sum = 0;
  int32_t pos = 0;
  for (int32_t c = 0; c < count; ++c) {
    int32_t end = pos + chunks[c] - 1;
    // Width is free up to 256 units. A span of 320 costs 0.5, which the factor of 1000 below turns
    // into 500, so overwide characters outweigh ordinary ratings.
    double cost = span_width(ctx->chunk_widths, pos, end) / 128.0 - 2.0;
    if (cost > 0) width_cost += cost;
    if (ctx->ratings && end < ctx->ratings->dimension) {
      const BLOB_CHOICE* f = first_choice(matrix_cell(const_cast<RATINGS_MATRIX*>(ctx->ratings), pos, end));
      if (f) {
        float r = f->rating;
        // 2147483520 is the largest float below 2^31, and converting anything greater to int32_t
        // is undefined, so the value is limited first.
        rating_sum += r >= 2147483520.0f ? INT32_MAX : (r <= -2147483520.0f ? INT32_MIN : static_cast<int32_t>(r));
        for (int32_t i = pos; i <= end; ++i) weight_sum += ctx->piece_weights[i];
      }
    }
    pos = end + 1;
  }
  // The divisor is at least 1, which covers unclassified states and weights that sum to zero or
  // less.
  return static_cast<float>(width_cost * 1000.0 + static_cast<double>(rating_sum) / (weight_sum > 1 ? weight_sum : 1));
}

// Runs the search from the caller's state, scoring one state per round. It ends when the stopper
// accepts a reading, the budget is used up, the queue runs dry or a step fails.
int search_segmentations(const SEARCH_DEPS& deps, sdk_instance* instance, SEGMENT_CONTEXT* ctx, WORD_CHOICE* best,
                         WORD_CHOICE* raw, SegmentationState* state, int16_t* ambiguity) {
  if (!deps.dict || !instance || !ctx || !ctx->ratings || !best || !raw || !state) return VK_ERR_INVALID_PARAMETER;
  SEARCH_RECORD rec;
  rec.joint_count = ctx->ratings->dimension - 1;
  if (rec.joint_count < 0) rec.joint_count = 0;
  rec.best_choice = best;
  rec.raw_choice = raw;
  int status = ENGINE_OK;
  if ((status = new_state(state, &rec.this_state)) != ENGINE_OK || (status = new_state(state, &rec.first_state)) != ENGINE_OK ||
      (status = new_state(state, &rec.best_state)) != ENGINE_OK || (status = new_state(state, &rec.guided_state)) != ENGINE_OK ||
      (status = MakeHeap(instance->segmentation_state_budget * 20, &rec.open_queue)) != ENGINE_OK ||
      (status = init_state_table(instance, &rec.closed_states)) != ENGINE_OK) {
    close_search(&rec);
    return status;
  }
  // Zero marks that no guided state exists yet; score_segmentation_state tests for it.
  set_bits(rec.guided_state, 0);
  // Starts so high that practically any reading of the first state counts as an improvement.
  best->rating = 100000.0f;
  bool keep_going = true;
  // Scoring the start state fills its matrix cells, so the priority taken next for the threshold
  // includes real ratings. The state is not yet in the closed table, and the loop scores it once
  // more.
  status = score_segmentation_state(deps, instance, ctx, &rec, ambiguity, &keep_going);
  float floor = instance->engine ? instance->engine->search_priority_floor : 1.0f;
  float threshold = 2.0f * state_priority(ctx, rec.this_state, rec.joint_count);
  if (threshold < floor) threshold = floor;
  while (status == ENGINE_OK) {
    if (!state_visited(rec.closed_states, rec.this_state)) {
      status = score_segmentation_state(deps, instance, ctx, &rec, ambiguity, &keep_going);
      if (status != ENGINE_OK) break;
      add_state(rec.closed_states, rec.this_state);
      if (!keep_going || rec.states_evaluated > instance->segmentation_state_budget) break;
      float p = state_priority(ctx, rec.this_state, rec.joint_count);
      // The threshold can only shrink. A state of priority 5 allows neighbours below 10, and a
      // later one of priority 3 lowers that to 6.
      if (2.0f * p < threshold) threshold = 2.0f * p;
      if ((status = expand_search_state(instance, ctx, &rec, threshold)) != ENGINE_OK) break;
    }
    void* next = nullptr;
    // A nonzero answer means there is nothing left to try. Otherwise the popped state passes to
    // the record, so the previous one is freed first.
    if (HeapPop(rec.open_queue, nullptr, &next) != 0) break;
    free_state(rec.this_state);
    rec.this_state = static_cast<SegmentationState*>(next);
  }
  // The caller's state changes only on success.
  if (status == ENGINE_OK) *state = *rec.best_state;
  close_search(&rec);
  return status;
}

// Prepares all that the search needs for one word: the matrix, the widths, the piece weights and
// the usual wide character width. On success the matrix passes to the caller, including any scaled
// ratings; on failure it is freed and matrix_out stays null.
int search_word_segmentation(const SEARCH_DEPS& deps, sdk_instance* instance, CHOP_BLOB* first,
                             const SEAM_ARRAY* seams, SegmentationState* state, WORD_CHOICE* best, WORD_CHOICE* raw,
                             int16_t* ambiguity, RATINGS_MATRIX** matrix_out) {
  if (matrix_out) *matrix_out = nullptr;
  if (!deps.dict || !instance || !first || !state || !best || !raw || !matrix_out) return VK_ERR_INVALID_PARAMETER;
  SEGMENT_CONTEXT ctx;
  ctx.pieces = first;
  ctx.seams = seams;
  int status = build_ratings_matrix(instance, first, &ctx.ratings);
  const int32_t n = ctx.ratings ? ctx.ratings->dimension : 0;
  if (status == ENGINE_OK) status = make_piece_widths(first, &ctx.chunk_widths);
  // Starts as the widths of the uncut pieces and is replaced whenever a state becomes the best.
  if (status == ENGINE_OK) status = make_piece_widths(first, &ctx.best_widths);
  if (status == ENGINE_OK) {
    // Both arrays start at zero, so a piece without choices has no weight and no cell counts as
    // scaled.
    ctx.piece_weights = new (std::nothrow) int16_t[n > 0 ? n : 1]();
    ctx.scaled_cells = new (std::nothrow) uint8_t[n > 0 ? static_cast<size_t>(n) * n : 1]();
    if (!ctx.piece_weights || !ctx.scaled_cells) status = ENGINE_NO_MEMORY;
  }
  for (int32_t i = 0; status == ENGINE_OK && i < n; ++i) {
    BLOB_CHOICE_LIST* list = nullptr;
    // Classifies each piece alone before the search, which fills the diagonal that
    // state_character_choices adds up.
    status = piece_span_choices(deps.recognizer, instance, ctx.ratings, first, seams, i, i, &list);
    const BLOB_CHOICE* f = first_choice(list);
    // A piece without choices weighs nothing.
    if (status == ENGINE_OK && f && f->certainty != 0.0f) {
      // Certainty is negative, so the sign is turned to make the weight positive: rating 6 and
      // certainty -4 give 15. The value is limited to what int16_t can hold.
      double w = -trunc(10.0 * f->rating / f->certainty);
      ctx.piece_weights[i] = static_cast<int16_t>(w > 32767 ? 32767 : (w < -32768 ? -32768 : w));
    }
  }
  // The average is taken only from long words that read well. Twelve characters need a certainty
  // sum above -30.
  if (status == ENGINE_OK && raw->length() > 10 && raw->certainty_sum > -2.5f * raw->length()) {
    int32_t sum = 0, count = 0;
    for (int32_t i = 0; i < raw->length(); ++i) {
      int32_t w = raw->value_a ? raw->value_a[i] : 0;
      if (w > 10 && wide_id(raw->unichar_ids[i])) {
        sum += w;
        ++count;
      }
    }
    // Without a usable wide character the average stays unset, and the rule that depends on it
    // does not apply.
    if (count > 0) {
      ctx.wide_char_width = static_cast<int16_t>(sum / count);
      ctx.wide_char_count = static_cast<int16_t>(count);
    }
  }
  if (status == ENGINE_OK) status = search_segmentations(deps, instance, &ctx, best, raw, state, ambiguity);
  delete[] ctx.chunk_widths;
  delete[] ctx.best_widths;
  delete[] ctx.piece_weights;
  delete[] ctx.scaled_cells;
  if (status == ENGINE_OK) *matrix_out = ctx.ratings;
  else free_ratings_matrix(ctx.ratings);
  return status;
}

// Makes one character of pieces start to end. The numbers serve both as positions in the word and
// as matrix cell, so any merging already done must lie to the right of the span.
int merge_span_and_classify(const SEARCH_DEPS& deps, sdk_instance* instance, CHOP_BLOB* first,
                            const SEAM_ARRAY* seams, int32_t start, int32_t end, RATINGS_MATRIX* matrix,
                            BLOB_CHOICE_LIST_VECTOR* old_vector, BLOB_CHOICE_LIST** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!first || start < 0 || end < start) return VK_ERR_INVALID_PARAMETER;
  // Without a matrix, a lone piece takes over its old list. The slot is cleared so that freeing
  // the old vector later does not free the list as well.
  if (start == end && old_vector && !matrix) {
    if (start < old_vector->size()) {
      *out = (*old_vector)[start];
      (*old_vector)[start] = nullptr;
    }
    return ENGINE_OK;
  }
  return merge_and_classify(deps, instance, first, seams, start, end - start + 1, start, end, matrix, out);
}

// Applies a state to the word and builds one choice list per character of the best choice. Where
// the dictionary joined several state characters into one, their fragment choices are combined
// into a new choice for the whole. On success old_vector is either handed back or freed, so the
// caller goes on with out alone.
int rebuild_word_from_state(const SEARCH_DEPS& deps, sdk_instance* instance, CHOP_BLOB* first,
                            const SEAM_ARRAY* seams, const SegmentationState* state,
                            BLOB_CHOICE_LIST_VECTOR* old_vector, bool always_rebuild, const WORD_CHOICE* best,
                            RATINGS_MATRIX* matrix, BLOB_CHOICE_LIST_VECTOR** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!instance || !first || !state || !best) return VK_ERR_INVALID_PARAMETER;
  const CHAR_CODE_SET* set = deps.dict ? &deps.dict->char_set() : nullptr;
  uint8_t chunks[kChunkTextSize];
  const int32_t count = state_characters(state, seam_count(seams), chunks);
  // Fragment length of each state character: l state characters joined by
  // the dictionary into one of the best choice give l bytes of l.
  uint8_t frag[kChunkTextSize] = {};
  int32_t filled = 0;
  bool joined = false;
  // For blob counts 1, 2, 1 over four state characters, frag becomes 1, 2, 2, 1 and joined is set.
  for (int32_t i = 0; i < best->length() && filled < count; ++i) {
    int32_t l = best->blob_counts ? best->blob_counts[i] : 1;
    if (l < 1) l = 1;
    for (int32_t k = 0; k < l && filled < count; ++k) frag[filled++] = static_cast<uint8_t>(l);
    if (l >= 2) joined = true;
  }
  // A best choice that does not cover the state reads as single characters.
  if (best->length() == 0 || filled != count) {
    for (int32_t i = 0; i < count; ++i) frag[i] = 1;
    joined = false;
  }
  // Nothing needs to be combined, so the old vector itself is returned and the pieces stay as they
  // are.
  if (!joined && !always_rebuild) {
    *out = old_vector;
    return ENGINE_OK;
  }
  int32_t entries = 0;
  // Steps over whole characters: frag 1, 2, 2, 1 gives three entries.
  for (int32_t i = 0; i < count; i += frag[i]) ++entries;
  auto* vector = new (std::nothrow) BLOB_CHOICE_LIST_VECTOR;
  if (!vector || vector->reserve(entries > 0 ? entries : 1) != ENGINE_OK) {
    delete vector;
    return ENGINE_NO_MEMORY;
  }
  // The slots are created empty because the loop below fills them from the last to the first.
  for (int32_t i = 0; i < entries; ++i) vector->push_back(nullptr);
  int32_t starts[kChunkTextSize];
  // Position of each state character's first piece: chunks 2, 1, 3 give starts 0, 2, 3.
  for (int32_t i = 0, pos = 0; i < count; ++i) {
    starts[i] = pos;
    pos += chunks[i];
  }
  // From the last character to the first: merging never renumbers the
  // pieces still to come.
  int status = ENGINE_OK;
  int32_t entry = entries;
  int32_t c = count - 1;
  while (status == ENGINE_OK && c >= 0) {
    int32_t l = frag[c];
    // Keeps the group from reaching back past the first character.
    if (l > c + 1) l = c + 1;
    --entry;
    BLOB_CHOICE_LIST* list = nullptr;
    if (l == 1) {
      status = merge_span_and_classify(deps, instance, first, seams, starts[c], starts[c] + chunks[c] - 1, matrix,
                                       old_vector, &list);
    } else {
      // The whole character's text from the best choice.
      char text[kCharCodeTextMax + 1] = {};
      // unichar_lengths holds one byte per character with the size of its text. With sizes 1, 2,
      // 1, entry 1 begins at offset 1 and takes two bytes.
      int32_t offset = 0;
      const char* lengths = const_cast<WORD_CHOICE*>(best)->unichar_lengths.string();
      for (int32_t i = 0; i < entry && lengths && lengths[i]; ++i) offset += static_cast<uint8_t>(lengths[i]);
      int32_t len = lengths && lengths[entry] ? static_cast<uint8_t>(lengths[entry]) : 0;
      const char* whole = const_cast<WORD_CHOICE*>(best)->text.string();
      if (whole && len > 0 && len <= kCharCodeTextMax && offset + len <= static_cast<int32_t>(strlen(whole)))
        memcpy(text, whole + offset, static_cast<size_t>(len));
      float rating = 0.0f, certainty = -FLT_MAX;
      int16_t width = 0, bottom = 0, top = 0;
      const int32_t first_char = c - l + 1;
      // Goes through the parts from right to left and joins each part's own pieces on the way.
      // Ratings of matching fragments are added, the highest certainty wins, and the box values
      // end up as those of the leftmost match.
      for (int32_t g = c, piece_pos = l - 1; g >= first_char && status == ENGINE_OK; --g, --piece_pos) {
        BLOB_CHOICE_LIST* part = nullptr;
        status = merge_span_and_classify(deps, instance, first, seams, starts[g], starts[g] + chunks[g] - 1, matrix,
                                         old_vector, &part);
        for (BLOB_CHOICE* ch = first_choice(part); status == ENGINE_OK && ch; ch = next_choice(part, ch)) {
          const CHAR_FRAGMENT* f =
              set && ch->unichar_id >= 0 && ch->unichar_id < set->slot_count ? set->slots[ch->unichar_id].fragment
                                                                            : nullptr;
          // A fragment counts only if it belongs to the same character, sits at this position and
          // comes from a split into the same number of parts.
          if (!f || strcmp(f->text, text) != 0 || f->piece_index != piece_pos || f->piece_count != l) continue;
          rating += ch->rating;
          if (ch->certainty > certainty) certainty = ch->certainty;
          width = ch->value_a;
          bottom = ch->value_b;
          top = ch->value_c;
          break;
        }
        delete_blob_choice_list(part);
      }
      if (status == ENGINE_OK) {
        const int32_t cell_start = starts[first_char], cell_end = starts[c] + chunks[c] - 1;
        // Each part is a single piece by now, so l pieces are joined here, while the matrix cell
        // still spans the original numbering.
        status = merge_and_classify(deps, instance, first, seams, starts[first_char], l, cell_start, cell_end,
                                    matrix, &list);
      }
      if (status == ENGINE_OK) {
        // The group may have no list of its own, so one is made to take the combined choice.
        if (!list) list = new (std::nothrow) BLOB_CHOICE_LIST;
        BLOB_CHOICE* made = list ? new (std::nothrow) BLOB_CHOICE(set ? set->unichar_to_id(text) : -1, 0, 0, width,
                                                                  bottom, rating, certainty, top)
                                 : nullptr;
        if (!made) {
          status = ENGINE_NO_MEMORY;
        } else {
          insert_by_rating(list, made);
        }
      }
    }
    if (status == ENGINE_OK) {
      // Fragments have served their purpose once the parts are combined and must not appear as
      // characters in the result.
      drop_fragment_choices(set, list);
      (*vector)[entry] = list;
    } else {
      delete_blob_choice_list(list);
    }
    c -= l;
  }
  // The new vector goes with all the lists placed in it so far; old_vector remains with the
  // caller.
  if (status != ENGINE_OK) {
    delete_blob_choice_vector(vector);
    return status;
  }
  delete_blob_choice_vector(old_vector);
  *out = vector;
  return ENGINE_OK;
}
