/*
 * Tries to cut one blob in two and puts the blob back together when the result does not hold up.
 * The public chop functions differ in their seam source and share one attempt, which links an
 * empty right blob, asks the source for a seam, applies it and checks the pieces. On success the
 * right piece stays in the chain and the seam goes to the caller; without a seam, or after a
 * rejected cut, the chain is restored and the caller gets null with a good status. Optional marks
 * on the ring points let a rejected cut drop the points it added.
 */
#include "wordrec/chopper.h"

#include <string.h>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"
#include "ccstruct/chop_blob.h"
#include "wordrec/char_rules.h"
#include "wordrec/seam_apply.h"
#include "wordrec/seam_search.h"

namespace {

// The edges count as inside, and y grows upwards, so bottom is the smaller value.
bool box_holds(const CHOP_OUTLINE* o, const EDGE_POINT* p) {
  return p->x >= o->box_left && p->x <= o->box_right && p->y >= o->box_bottom && p->y <= o->box_top;
}

// Every outline level by level: the list, then the children of each
// level's first outline.
template <typename F>
void for_each_level_outline(CHOP_OUTLINE* first, F visit) {
  for (CHOP_OUTLINE* level = first; level; level = level->child_outlines)
    for (CHOP_OUTLINE* o = level; o; o = o->next_outline) visit(o);
}

// The step is derived from this point and the next, so it must be renewed whenever either moves or
// the link between them changes.
void set_step(EDGE_POINT* p) {
  p->step_x = static_cast<int16_t>(p->next_point->x - p->x);
  p->step_y = static_cast<int16_t>(p->next_point->y - p->y);
}

// A source that declines returns ENGINE_OK and leaves the seam null. It runs with the empty right
// blob already linked after the blob.
typedef int (*SEAM_SOURCE)(void* context, sdk_instance* instance, CHOP_BLOB* blob, CHOP_SEAM** seam);

// The attempt common to every seam source.
int attempt(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams, SEAM_SOURCE source,
            void* context, CHOP_SEAM** out) {
  *out = nullptr;
  CHOP_BLOB* blob = blob_at(word->first_blob, index);
  if (!blob || index < 0) return VK_ERR_INVALID_PARAMETER;
  const bool marks = instance->engine->mark_ring_starts;
  // Marking has to precede the source and the cut, so that points present beforehand can be told
  // from those that come later.
  if (marks) mark_blob_points(blob->first_outline);
  CHOP_BLOB* right = new_blob_record();
  if (!right) return ENGINE_NO_MEMORY;
  right->next_blob = blob->next_blob;
  blob->next_blob = right;
  // Reads the right blob's link, so it must run before that record is freed or rejoined.
  auto unlink = [&]() { blob->next_blob = right->next_blob; };
  CHOP_SEAM* seam = nullptr;
  int status = source(context, instance, blob, &seam);
  if (status != ENGINE_OK) {
    // A marker is a special pointer value, not a record, and must not be released.
    if (seam && !is_seam_marker(seam)) release_seam(seam);
    unlink();
    free_blob_record(right);
    return status;
  }
  if (seam) {
    status = apply_seam_to_blob(blob, right, seam);
    if (status != ENGINE_OK) {
      release_seam(seam);
      return status;
    }
    // The left piece must have kept an outline too; cut_is_sound tests that for the right piece
    // alone.
    if (blob->first_outline && cut_is_sound(instance, word, index, seams, blob, right, seam)) {
      *out = seam;
      return ENGINE_OK;
    }
    unlink();
    // The rejoin needs the seam to undo the cut, so the seam is released afterwards, whatever the
    // status.
    status = rejoin_blob_pieces(blob, right, seam);
    release_seam(seam);
    if (status != ENGINE_OK) return status;
  } else {
    unlink();
    free_blob_record(right);
  }
  // Safe to prune at this point because the blob is whole again: its rings are rejoined and no
  // seam of this attempt remains in use.
  if (marks) drop_unmarked_points(blob->first_outline);
  return ENGINE_OK;
}

struct M_SHAPE_CONTEXT {
  const char* first_piece;
  const char* second_piece;
  const int32_t* end_x;
  const int32_t* end_y;
};

int m_shape_source(void* context, sdk_instance* instance, CHOP_BLOB* blob, CHOP_SEAM** seam) {
  const auto* c = static_cast<const M_SHAPE_CONTEXT*>(context);
  int status;
  if (strcmp(c->first_piece, "n") == 0 && strcmp(c->second_piece, "i") == 0)
    status = find_m_seam_for_n_i(instance, blob, "m", "n", "i", c->end_x, c->end_y, seam);
  else
    status = find_m_seam_after_cut(instance, blob, "m", 0, c->end_y, seam);
  if (status != ENGINE_OK) return status;
  // Just the no-rule marker leads to the general search. A null seam from the m rules stands as
  // the answer that there is no cut.
  if (*seam == kSeamNoRule) return find_blob_seam(instance, blob, seam);
  return ENGINE_OK;
}

// The character's rules, then the general search when they give no seam.
int rules_then_general(sdk_instance* instance, CHOP_BLOB* blob, const char* character, CHOP_SEAM** seam) {
  int status = chop_by_character_rules(instance, blob, character, 0, seam);
  if (status != ENGINE_OK) return status;
  // Null and marker both mean the rules gave no cut. The seam is then reset, so a marker cannot
  // pass for a result of the general search.
  if (*seam && !is_seam_marker(*seam)) return ENGINE_OK;
  *seam = nullptr;
  return find_blob_seam(instance, blob, seam);
}

int when_shaped_source(void*, sdk_instance* instance, CHOP_BLOB* blob, CHOP_SEAM** seam) {
  if (!n_split_allowed(instance, blob)) return ENGINE_OK;
  return rules_then_general(instance, blob, "n", seam);
}

int unless_shaped_source(void*, sdk_instance* instance, CHOP_BLOB* blob, CHOP_SEAM** seam) {
  if (looks_like_q(instance, blob)) return ENGINE_OK;
  return rules_then_general(instance, blob, "q", seam);
}

}  // namespace

// Gives one seam without splits per pair of neighbours, so n blobs make n - 1 seams, and one blob
// or none makes an empty array. The output stays null on failure.
int make_word_seams(sdk_instance*, const CHOP_BLOB* first, SEAM_ARRAY** out) {
  *out = nullptr;
  SEAM_ARRAY* seams = nullptr;
  int status = new_seam_array(&seams);
  if (status != ENGINE_OK) return status;
  for (const CHOP_BLOB* b = first; b && b->next_blob; b = b->next_blob) {
    TPOINT ltl, lbr, rtl, rbr;
    blob_bounding_box(b, &ltl, &lbr);
    blob_bounding_box(b->next_blob, &rtl, &rbr);
    CHOP_SEAM* seam = nullptr;
    // The seam lies midway between the left blob's right edge and the next blob's left edge: edges
    // at 40 and 46 give 43.
    status = make_seam(0.0f, static_cast<int16_t>((lbr.x + rtl.x) / 2), nullptr, nullptr, nullptr, &seam);
    if (status == ENGINE_OK) status = append_seam(seams, seam, &seams);
    if (status != ENGINE_OK) {
      release_seam(seam);
      release_seam_array(seams);
      return status;
    }
  }
  *out = seams;
  return ENGINE_OK;
}

int chop_blob_m_shape(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                      const char* first_piece, const char* second_piece, const int32_t* end_x, const int32_t* end_y,
                      CHOP_SEAM** out) {
  // Null names become empty strings because the source compares them with strcmp. The context can
  // live on the stack, as attempt calls the source before it returns.
  M_SHAPE_CONTEXT context = {first_piece ? first_piece : "", second_piece ? second_piece : "", end_x, end_y};
  return attempt(instance, word, index, seams, m_shape_source, &context, out);
}

int chop_blob_when_shaped(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                          CHOP_SEAM** out) {
  return attempt(instance, word, index, seams, when_shaped_source, nullptr, out);
}

int chop_blob_unless_shaped(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                            CHOP_SEAM** out) {
  return attempt(instance, word, index, seams, unless_shaped_source, nullptr, out);
}

// Both ends of a split must lie in the box of the same outline; ends spread over two outlines do
// not count. This tests boxes, not ring membership, and a seam without splits passes.
bool blob_holds_seam(const CHOP_BLOB* blob, const CHOP_SEAM* seam) {
  for (int slot = 0; slot < 3; ++slot) {
    const CHOP_SPLIT* split = seam_split(seam, slot);
    if (!split) continue;
    bool held = false;
    for (const CHOP_OUTLINE* o = blob->first_outline; o && !held; o = o->next_outline)
      held = box_holds(o, split->end_a) && box_holds(o, split->end_b);
    if (!held) return false;
  }
  return true;
}

bool piece_boxes_nest(const CHOP_BLOB* a, const CHOP_BLOB* b) {
  TPOINT atl, abr, btl, bbr;
  blob_bounding_box(a, &atl, &abr);
  blob_bounding_box(b, &btl, &bbr);
  auto inside = [](TPOINT itl, TPOINT ibr, TPOINT otl, TPOINT obr) {
    // Shared edges count, so equal boxes nest. A top-left corner has the larger y, hence the
    // reversed comparisons.
    return itl.x >= otl.x && ibr.x <= obr.x && itl.y <= otl.y && ibr.y >= obr.y;
  };
  return inside(atl, abr, btl, bbr) || inside(btl, bbr, atl, abr);
}

// Every ring closes within a sane number of steps.
static bool rings_closed(const CHOP_BLOB* blob) {
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    const EDGE_POINT* p = o->first_point;
    if (!p) return false;
    // The guard ends the walk on a ring that runs into a loop without coming back to its first
    // point.
    int32_t guard = 0;
    do {
      p = p->next_point;
      if (!p || ++guard > 1000000) return false;
    } while (p != o->first_point);
  }
  return true;
}

bool cut_is_sound(sdk_instance* instance, const CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                  const CHOP_BLOB* blob, const CHOP_BLOB* right, const CHOP_SEAM* seam) {
  if (!right || !right->first_outline || piece_boxes_nest(blob, right) || !rings_closed(right)) return false;
  // A division of whole outlines has no seam, so the box and ring tests above are all that apply.
  if (!seam) return true;
  if (!blob_holds_seam(blob, seam) || !blob_holds_seam(right, seam)) return false;
  // A new seam that shares points with an earlier one is refused.
  for (int32_t i = 0; i < seam_count(seams); ++i)
    if (seams_share_points(seam_at(seams, i), seam)) return false;
  return seam_fits_at(instance, seams, index, blob, word->first_blob);
}

void mark_blob_points(CHOP_OUTLINE* first) {
  for_each_level_outline(first, [](CHOP_OUTLINE* o) {
    EDGE_POINT* p = o->first_point;
    if (!p) return;
    do {
      p->chop_mark = 1;
      p = p->next_point;
    } while (p != o->first_point);
    // Set after the walk, which has just given this point a 1. The 2 lets drop_unmarked_points
    // find the old start even if first_point has moved since.
    o->first_point->chop_mark = 2;
  });
}

void drop_unmarked_points(CHOP_OUTLINE* first) {
  for_each_level_outline(first, [](CHOP_OUTLINE* o) {
    EDGE_POINT* start = o->first_point;
    if (!start) return;
    EDGE_POINT* p = start;
    do {
      if (p->chop_mark == 2) {
        start = p;
        break;
      }
      p = p->next_point;
    } while (p != o->first_point);
    // The walk begins after start and ends at it, so start is never removed and the ring keeps at
    // least one point.
    p = start->next_point;
    while (p != start) {
      EDGE_POINT* next = p->next_point;
      if (p->chop_mark == 0) {
        EDGE_POINT* before = p->prev_point;
        before->next_point = next;
        next->prev_point = before;
        // The point before now leads straight to the next one: with x values 0, 5 and 9 and the
        // middle point dropped, its step_x goes from 5 to 9.
        set_step(before);
        free_edge_point(p);
      }
      p = next;
    }
    // The ring gets its marked start back, and the copied coordinates must follow it.
    o->first_point = start;
    o->start_point.x = start->x;
    o->start_point.y = start->y;
  });
}

// Works on the outlines of the given list and does not descend to their children.
void shift_points_at_x(CHOP_OUTLINE* first, int16_t x, int16_t offset) {
  for (CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    if (o->box_left > x || x > o->box_right || !o->first_point) continue;
    EDGE_POINT* p = o->first_point;
    do {
      if (p->x == x) {
        p->x = static_cast<int16_t>(x + offset);
        // Moving a point alters the step into it and the step out of it. When the next point also
        // lies on x, the step out is set again once that one moves, so the last value is right.
        if (p->prev_point != p) set_step(p->prev_point);
        if (p->next_point != p) set_step(p);
      }
      p = p->next_point;
    } while (p != o->first_point);
    // A box edge lying exactly on x moves with the points: a box from 20 to 35, with x 20 and
    // offset 2, becomes 22 to 35.
    if (o->box_left == x) o->box_left = static_cast<int16_t>(x + offset);
    if (o->box_right == x) o->box_right = static_cast<int16_t>(x + offset);
  }
}
