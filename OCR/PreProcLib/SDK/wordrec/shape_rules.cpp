/*
 * Fills one frame with measurements of a blob and sends it down a fixed chain of rule blocks that
 * reorder, rewrite or re-score the leading four character choices. apply_shape_rules packs loose
 * pointers into slots, and shape_rules_stage checks them, binds the frame and runs the prologue
 * ahead of the blocks, which read the box, scale and large-outline count it leaves there. A block
 * that returns RULE_END stops the chain, so an earlier block takes precedence over a later one.
 * Results reach the caller only through the choice records, ids and list it passed in.
 */
#include "wordrec/shape_rules.h"

#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccstruct/choices.h"
#include "ccstruct/chop_blob.h"
#include "wordrec/raw_char_ids.h"
#include "wordrec/shape_rule_kit.h"
#include "wordrec/shape_test_table.h"

using shape_rule_kit::box_height;
using shape_rule_kit::box_width;

namespace {

// Union box of the outlines added so far. The sides mean nothing while any is false: the first add
// copies a box outright, since widening from the zero defaults would pull the origin into it.
struct PART_BOX {
  bool any = false;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  void add(const CHOP_OUTLINE* o) {
    if (!any) {
      left = o->box_left, top = o->box_top, right = o->box_right, bottom = o->box_bottom;
      any = true;
      return;
    }
    if (o->box_left < left) left = o->box_left;
    if (o->box_right > right) right = o->box_right;
    if (o->box_top > top) top = o->box_top;
    if (o->box_bottom < bottom) bottom = o->box_bottom;
  }
};

// One pass of the side-mark analysis: true when the part on the candidate
// side (left for pass 1) is a small mark apart from the rest.
bool side_mark_pass(SHAPE_RULE_FRAME* f, bool right_candidate, int32_t* gap, uint8_t* low) {
  // The split stands a third of the width in from the candidate side: for left 0 and right 90 it
  // is 30 in the left pass and 60 in the right pass. An outline goes whole to one part, by the
  // centre of its box.
  const int32_t s = right_candidate ? (f->left + 2 * f->right) / 3 : (2 * f->left + f->right) / 3;
  PART_BOX a, b;
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline)
    ((o->box_left + o->box_right) / 2 < s ? a : b).add(o);
  // With one part empty the pass leaves *gap as it was. Otherwise the gap is written even if the
  // pass then fails, and it is negative when the parts overlap sideways.
  if (!a.any || !b.any) return false;
  *gap = b.left - a.right;
  const PART_BOX& m = right_candidate ? b : a;
  // The gap must exceed a tenth of the height, or a twentieth if it also exceeds 0.08 of the
  // width. At 200 high and 100 wide a gap of 11 passes by the second route, and the mark must stay
  // under 60 both ways.
  const double h = f->height, w = f->width;
  const int32_t g = *gap;
  if (!(f->height > 125 && (g > 0.1 * h || (g > 0.05 * h && g > 0.08 * w)) && (m.right - m.left) < 0.3 * h &&
        (m.top - m.bottom) < 0.3 * h))
    return false;
  // With bottom 60 and height 150, a mark wholly below 110 is low and one wholly above 160 is not.
  // A mark between them counts only if the gap is over an eighth of the height.
  if (m.top < f->bottom + f->height / 3) {
    *low = 1;
  } else if (m.bottom > f->bottom + (2 * f->height) / 3) {
    *low = 0;
  } else if (g > 0.125 * h) {
    *low = 0;
  } else {
    return false;
  }
  return true;
}

bool in_list(int32_t id, const int32_t* list, int n) {
  for (int i = 0; i < n; ++i)
    if (list[i] == id) return true;
  return false;
}

// The three-outline case: a part inside the largest and one above it.
RULE_OUTCOME three_outline_case(SHAPE_RULE_FRAME* f) {
  // Needs a blob of exactly three outlines, which the prologue checks before the call.
  const CHOP_OUTLINE* o[3] = {f->first, f->first->next_outline, f->first->next_outline->next_outline};
  int32_t area[3];
  int largest = -1, smallest = -1;
  int32_t most = 0, least = 1000000;
  for (int i = 0; i < 3; ++i) {
    area[i] = box_width(o[i]) * box_height(o[i]);
    if (area[i] > most) most = area[i], largest = i;
    if (area[i] < least) least = area[i], smallest = i;
  }
  // Strict comparisons give ties to the earlier outline, so three equal areas make largest and
  // smallest the same index. The subtraction below finds the remaining index only when the two
  // differ: 0 and 2 leave 1.
  if (largest < 0 || smallest < 0 || largest == smallest) return RULE_NEXT;
  const int middle = 3 - largest - smallest;
  const CHOP_OUTLINE *big = o[largest], *mid = o[middle], *small = o[smallest];
  auto inside = [big](const CHOP_OUTLINE* x) {
    return x->box_left > big->box_left && x->box_right < big->box_right && x->box_bottom > big->box_bottom &&
           x->box_top < big->box_top;
  };
  // Either of the two lesser parts may be the inner one. The other must clear the top of the large
  // box entirely, and a large area of 8000 needs a smallest one below 2000.
  if (4 * area[smallest] < area[largest] &&
      ((inside(mid) && small->box_bottom > big->box_top) || (inside(small) && mid->box_bottom > big->box_top))) {
    swap_choices(f->slots, 2);
    return RULE_END;
  }
  return RULE_NEXT;
}

}  // namespace

int32_t crossings_at_height(const CHOP_OUTLINE* outline, int32_t y) {
  int32_t n = 0;
  const EDGE_POINT* start = outline ? outline->first_point : nullptr;
  if (!start) return 0;
  const EDGE_POINT* p = start;
  do {
    const EDGE_POINT* q = p->next_point;
    if (!q) break;
    // Both ends must lie strictly on opposite sides: at y = 20 a step from 10 to 30 counts once,
    // while 10, 20, 30 counts nothing.
    if ((p->y < y && y < q->y) || (p->y > y && y > q->y)) ++n;
    p = q;
  } while (p != start);
  return n;
}

int32_t large_outlines(const SHAPE_RULE_FRAME* f, const CHOP_OUTLINE** out, int room) {
  // For W 100 and H 140 the limit is 12, so a box needs at least 13 each way. The count goes on
  // past room and can exceed the number of pointers stored.
  const int32_t t = (f->width + f->height) / 20;
  int32_t n = 0;
  for (int i = 0; i < room; ++i) out[i] = nullptr;
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline)
    if (box_width(o) > t && box_height(o) > t) {
      if (n < room) out[n] = o;
      ++n;
    }
  return n;
}

void shape_frame_box(SHAPE_RULE_FRAME* f) {
  TPOINT tl, br;
  blob_bounding_box(f->blob, &tl, &br);
  f->left = tl.x, f->top = tl.y, f->right = br.x, f->bottom = br.y;
  // Both end points count, so left 10 and right 109 give a width of 100.
  f->width = static_cast<int16_t>(f->right - f->left + 1);
  f->height = static_cast<int16_t>(f->top - f->bottom + 1);
  f->outline_count = 0;
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline) ++f->outline_count;
}

void shape_frame_begin(SHAPE_RULE_FRAME* f, RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                       const CHOP_BLOB* blob, CHOICE_SLOTS* slots) {
  f->recogniser = recogniser;
  f->instance = instance;
  f->blob = blob;
  f->first = blob->first_outline;
  f->slots = slots;
  f->ids = &instance->char_ids;
}

void side_mark_analysis(SHAPE_RULE_FRAME* f) {
  f->side_mark = SIDE_MARK{0, 0, 0, 0};
  if (f->outline_count < 2) return;
  int32_t gap = 0;
  uint8_t low = 0;
  // The right side is tried only when the left fails. A failed pass may still have left its gap
  // behind, so part_gap can be non-zero while present is 0.
  bool found = side_mark_pass(f, false, &gap, &low) || side_mark_pass(f, true, &gap, &low);
  f->side_mark.part_gap = gap;
  if (found) {
    f->side_mark.present = 1;
    f->side_mark.low = low;
    f->side_mark.far = gap > 0.125 * static_cast<double>(f->height) ? 1 : 0;
  }
}

void shape_frame_measure(SHAPE_RULE_FRAME* f) {
  shape_frame_box(f);
  f->scale = recogniser_scale(f->recogniser);
  // Keeps the division below defined. A height of 128 at scale 8 gives a pixel height of 16.
  if (f->scale == 0) f->scale = 1.0f;
  f->pixel_height = static_cast<float>(f->height) / f->scale;
  f->ink_area = 0;
  f->half_perimeter = 0;
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline) {
    f->ink_area += shape_rule_kit::shape_measure(f, 240, o);
    f->half_perimeter += shape_rule_kit::shape_measure(f, 242, o);
  }
  const CHOP_OUTLINE* large[2];
  f->large_count = large_outlines(f, large);
  side_mark_analysis(f);
}

RULE_OUTCOME shape_rule_prologue(SHAPE_RULE_FRAME* f) {
  // The frame is created without initial values, so the grid must be cleared before a block uses
  // it.
  memset(f->grid, 0, sizeof f->grid);
  shape_frame_measure(f);

  CHOICE_SLOTS* s = f->slots;
  const int32_t id1 = *s->id[1], id2 = *s->id[2];
  const sdk_instance* in = f->instance;
  auto raw = [f, in](int32_t id) { return raw_id_usable(f->recogniser, in, id); };
  if (f->outline_count == 3) {
    const bool g_pair = raw(raw_ids::kThreeOutlineFirst) && id1 == raw_ids::kThreeOutlineFirst &&
                        ((raw(raw_ids::kThreeOutlineSecond[0]) && id2 == raw_ids::kThreeOutlineSecond[0]) ||
                         (raw(raw_ids::kThreeOutlineSecond[1]) && id2 == raw_ids::kThreeOutlineSecond[1]));
    const bool b_pair = raw(raw_ids::kThreeOutlineTallFirst) && id1 == raw_ids::kThreeOutlineTallFirst &&
                        raw(raw_ids::kThreeOutlineTallSecond) && id2 == raw_ids::kThreeOutlineTallSecond;
    if ((g_pair || b_pair) && three_outline_case(f) == RULE_END) return RULE_END;
  }
  if (f->outline_count == 1) {
    // A tiny blob stretched tall by normalisation: only small or thin
    // characters stay credible.
    if (in->raw_id_rules && f->pixel_height < 8.0f && static_cast<double>(f->height) > 102.4)
      for (int k = 1; k <= 4; ++k)
        if (!in_list(*s->id[k], raw_ids::kTinyKeepers, 11)) demote(s->rec[k], 8, 2, false);
    return RULE_NEXT;
  }
  // A strip 10 wide must be over 90 high to get here. Three outlines make the first choice a colon
  // whatever it was; four or more only weaken choices when a is first or E is third.
  if (f->outline_count > 2 && f->height > 9 * f->width) {
    const CHAR_ID_TABLE& ids = *f->ids;
    if (f->outline_count == 3) {
      if (char_known(ids.colon)) {
        set_choice(s, 1, ids.colon);
        // Certainty is kept at or below 0 and rating at or above 0, so shrinking both strengthens
        // the choice. A strip 8 wide must be at least 161 high.
        if (f->width <= 8 && f->height > 20 * f->width) {
          s->rec[1]->certainty *= 0.5f;
          s->rec[1]->rating *= 0.25f;
        }
      }
    } else {
      if (char_known(ids.a) && id1 == ids.a)
        for (int k = 1; k <= 4; ++k) demote(s->rec[k], 8, 2, false);
      if (char_known(ids.E) && *s->id[3] == ids.E)
        for (int k = 1; k <= 4; ++k) demote(s->rec[k], 8, 2, false);
    }
  }
  return RULE_NEXT;
}

void shape_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                       CHOICE_SLOTS* slots) {
  // The later rules dereference the first outline and walk the list from its first entry, so both
  // must exist before the frame is bound.
  if (!instance || !blob || !blob->first_outline || !slots || !slots->list || slots->list->is_empty()) return;
  SHAPE_RULE_FRAME frame;  // the edge grid lives in the call's own storage
  SHAPE_RULE_FRAME* f = &frame;
  shape_frame_begin(f, recogniser, instance, blob, slots);
  if (shape_rule_prologue(f) == RULE_END || shape_rules_first_block(f) == RULE_END) return;
  if (shape_rules_round_block(f) == RULE_END || shape_rules_sign_block(f) == RULE_END) return;
  if (shape_rules_second_block(f) == RULE_END) return;
  if (shape_rules_third_block(f) == RULE_END) return;
  shape_rules_last_block(f);
}

void apply_shape_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                       BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                       BLOB_CHOICE* choice3, int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list) {
  if (!id1 || !id2 || !id3 || !id4 || !choice1 || !choice2 || !choice3 || !choice4) return;
  // Index 0 stays null so that slot k is choice k, counted from 1.
  CHOICE_SLOTS slots = {{nullptr, id1, id2, id3, id4}, {nullptr, choice1, choice2, choice3, choice4}, list};
  shape_rules_stage(static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser), instance, blob, &slots);
}
