/*
 * Reorders or relabels the leading choices of a classified blob for MICR digits and
 * machine-readable zones. Each active hook rejects null arguments, packs its ids and choices into
 * CHOICE_SLOTS, where index 0 stays unused, and passes them to its stage. The stage checks that
 * the slots it needs are filled, builds a frame and a RULES view of it, and applies the rules.
 * Scores are generally checked before shape tests, so that a clear winner is left alone.
 */
#include "wordrec/mode_rules.h"

#include <math.h>

#include "ccstruct/chop_blob.h"
#include "wordrec/shape_rule_kit.h"

using namespace shape_rule_kit;

namespace {

void init_frame(SHAPE_RULE_FRAME* f, RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                const CHOP_BLOB* blob, CHOICE_SLOTS* slots) {
  shape_frame_begin(f, recogniser, instance, blob, slots);
  shape_frame_box(f);
}

// True for the two ids at ranks one and two in either order; set_pair then fixes the order,
// whichever way round they stood.
bool pair(const RULES& r, int32_t a, int32_t b) {
  return (r.is(1, a) && r.is(2, b)) || (r.is(1, b) && r.is(2, a));
}

void set_pair(const RULES& r, int32_t first, int32_t second) {
  r.set(1, first);
  r.set(2, second);
}

// The filler rule comes first and falls through. Each look-alike block after it returns once its
// pair has matched, even if its tests decide nothing, so at most one pair is treated.
void run_mrz(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  BLOB_CHOICE* rec = r.rec(1);
  if (rec->certainty < -4 && r.test(208, nullptr, 0) == '<' && char_known(c.less_than)) {
    promote(r.s->list, c.less_than);
    rec->certainty = clamp_cert(rec->certainty + 2);
    rec->rating = clamp_rat(rec->rating - 20);
  }
  // Read after the filler rule, which may have changed both the order and the first choice's
  // scores.
  const float c1 = r.cert(1), c2 = r.cert(2), r1 = r.rat(1), r2 = r.rat(2);
  if (pair(r, c.O, c.digit_0)) {
    // Only a close contest is reopened: certainties -3 and -4.5 with ratings 30 and 36 differ by
    // 1.5 and 6 and pass. A first choice ahead by 2 or more in certainty stands.
    if (!(c1 - c2 < 2 && fabsf(r2 - r1) < 10)) return;
    const int t212 = r.test(212, nullptr, 0), t216 = r.test(216, nullptr, 0);
    if (t212 == '0' && t216 != 'Q') {
      set_pair(r, c.digit_0, c.O);
      boost(rec, 1, 5);
    } else if (t212 == 'O' && t216 != 'Q') {
      set_pair(r, c.O, c.digit_0);
      // Q wins over the pair only if test 212 has no opinion or Q is already third or fourth;
      // otherwise the order stays.
      boost(rec, 1, 5);
    } else if (t216 == 'Q' && (t212 == 0 || r.is(3, c.Q) || r.is(4, c.Q)) && char_known(c.Q)) {
      promote(r.s->list, c.Q);
      boost(rec, 1, 5);
    }
    return;
  }
  if (pair(r, c.digit_0, c.D)) {
    // The limits are tighter than for O against 0: less than 1 in certainty and less than 5 in
    // rating.
    if (!(c1 - c2 < 1 && fabsf(r2 - r1) < 5)) return;
    const int t210 = r.test(210, nullptr, 0);
    if (t210 == '0') {
      set_pair(r, c.digit_0, c.D);
      boost(rec, 1, 5);
    } else if (t210 == 'D') {
      set_pair(r, c.D, c.digit_0);
      // When test 210 is undecided, a non-zero answer of 212 merely opens the way to 211, whose
      // answer picks 0, D or, for any other non-zero code, O.
      boost(rec, 1, 5);
    } else if (r.test(212, nullptr, 0) != 0) {
      const int t211 = r.test(211, nullptr, 0);
      if (t211 == 0) return;
      const int32_t x = t211 == '0' ? c.digit_0 : t211 == 'D' ? c.D : c.O;
      if (!char_known(x)) return;
      promote_walk(r.s->list, x, 1, char_known(c.less_than) ? c.less_than : kNoStop);
      boost(rec, 1, 5);
    }
    return;
  }
  if ((r.is(1, c.digit_0) || r.is(1, c.O)) && r.is(2, c.Q)) {
    if (c1 - c2 < 1 && fabsf(r2 - r1) < 10 && r.test(216, nullptr, 0) == 'Q') {
      promote(r.s->list, c.Q);
      boost(rec, 1, 5);
    }
    return;
  }
  if (r.is(1, c.digit_2) && r.is(2, c.Z)) {
    // Needs a doubtful first choice, below -4. The swap leaves the scores unboosted, unlike the
    // other pairs.
    if (!(c1 < -4 && c1 - c2 < 3)) return;
    if (r.test(213, nullptr, 0) == 'Z' || r.test(109) == 'z') set_pair(r, c.Z, c.digit_2);
    return;
  }
  const SHAPE_RULE_FRAME* f = r.f;
  if (f->outline_count == 1 && r.is(1, c.G) && r.is(2, c.E)) {
    if (!(c1 - c2 < 1 && c2 > -7)) return;
    int32_t kx, kx3, ky;
    mrz_crossings(f->first, f->left + f->width / 2, f->left + (3 * f->width) / 4, f->bottom + f->height / 2, &kx,
                  &kx3, &ky);
    // Six crossings in a column mean three horizontal strokes, as in an E, and two at mid height
    // mean a single stroke there. A zero from test 140 suffices as well.
    if ((kx == 6 && ky == 2 && kx3 == 6) || r.test(140, nullptr, 0) == 0) {
      promote(r.s->list, c.E);
      boost(rec, 1, 5);
    }
    return;
  }
  // H must be followed by M at a small gap, or by a second H with the first below -5; test 214
  // then has to see an M.
  if (r.is(1, c.H) && ((r.is(2, c.M) && c1 < -4 && c1 - c2 < 2) || (r.is(2, c.H) && c1 < -5)) &&
      r.test(214, nullptr, 0) == 'M') {
    promote(r.s->list, c.M);
    boost(rec, 1, 5);
  }
}

}  // namespace

void mrz_crossings(const CHOP_OUTLINE* outline, int32_t x1, int32_t x3, int32_t y1, int32_t* kx, int32_t* kx3,
                   int32_t* ky) {
  *kx = *kx3 = *ky = 0;
  const EDGE_POINT* start = outline ? outline->first_point : nullptr;
  if (!start) return;
  const EDGE_POINT* p = start;
  do {
    const EDGE_POINT* q = p->next_point;
    if (!q) return;
    // A vertex exactly on a column counts for neither of its edges, while the half-open test for
    // y1 counts a pass through a vertex once. With the limit at 5, the path 3, 5, 7 gives 0 in x
    // and 1 in y.
    if ((p->x < x1 && q->x > x1) || (p->x > x1 && q->x < x1)) ++*kx;
    if ((p->x < x3 && q->x > x3) || (p->x > x3 && q->x < x3)) ++*kx3;
    if ((p->y < y1 && q->y >= y1) || (q->y < y1 && p->y >= y1)) ++*ky;
    p = q;
  } while (p != start);
}

void micr_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                      CHOICE_SLOTS* slots) {
  if (!instance || !blob || !blob->first_outline || !slots) return;
  for (int k = 1; k <= 3; ++k)
    if (!slots->rec[k] || !slots->id[k]) return;
  SHAPE_RULE_FRAME frame;
  init_frame(&frame, recogniser, instance, blob, slots);
  RULES r(&frame);
  const CHAR_ID_TABLE& c = r.c;
  if (!r.is(1, c.digit_6) || !char_known(c.digit_8)) return;
  const CHOP_OUTLINE* large[4] = {};
  if (large_outlines(&frame, large, 3) != 3) return;  // an eight has three loops, no more
  if (r.test(133, frame.first, 0, 0, const_cast<CHOP_OUTLINE**>(large)) != '8') return;
  const int32_t id1 = r.id(1), id2 = r.id(2), id3 = r.id(3);
  // Only ids move; scores stay with their ranks. Ids 6, 8, 3 become 8, 6, 3, and 6, 5, 8 become 8,
  // 5, 6. With no 8 among them, 6, 5, 3 become 8, 5, 3 and the six is dropped.
  if (id1 != id2 && id2 == c.digit_8) {
    slots->rec[1]->unichar_id = c.digit_8;
    slots->rec[2]->unichar_id = id1;
    return;
  }
  slots->rec[1]->unichar_id = c.digit_8;
  if (id1 != id3 && id3 == c.digit_8) slots->rec[3]->unichar_id = id1;
}

void mrz_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                     CHOICE_SLOTS* slots) {
  // The list must be present and non-empty here, because promotions work on it and not just on the
  // four slots.
  if (!instance || !blob || !blob->first_outline || !slots || !slots->list || slots->list->is_empty()) return;
  for (int k = 1; k <= 4; ++k)
    if (!slots->rec[k] || !slots->id[k]) return;
  SHAPE_RULE_FRAME frame;
  init_frame(&frame, recogniser, instance, blob, slots);
  run_mrz(RULES(&frame));
}

void apply_micr_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                      BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3, BLOB_CHOICE* choice3) {
  if (!id1 || !id2 || !id3 || !choice1 || !choice2 || !choice3) return;
  // This mode supplies three choices, so the third also fills slot 4. The list is null, which the
  // MICR stage never touches.
  CHOICE_SLOTS slots = {{nullptr, id1, id2, id3, id3}, {nullptr, choice1, choice2, choice3, choice3}, nullptr};
  micr_rules_stage(static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser), instance, blob, &slots);
}

// The mode has no rules yet: the hook changes nothing.
void apply_cmc7_rules(void*, sdk_instance*, const CHOP_BLOB*) {}

void apply_mrz_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                     BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3, BLOB_CHOICE* choice3,
                     int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list) {
  if (!id1 || !id2 || !id3 || !id4 || !choice1 || !choice2 || !choice3 || !choice4) return;
  CHOICE_SLOTS slots = {{nullptr, id1, id2, id3, id4}, {nullptr, choice1, choice2, choice3, choice4}, list};
  mrz_rules_stage(static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser), instance, blob, &slots);
}
