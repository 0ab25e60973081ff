/*
 * Tries to split one blob of a word into two neighbouring blobs, either by cutting through its
 * outlines along a seam or by sharing whole outlines between two pieces, called a division here.
 * One STEP carries the state: an empty right record is linked in behind the blob first, then a
 * seam is searched by character code. With a seam, a division may be read by the recognizer and
 * weighed against the cut; without one, divisions are tried under stricter conditions. Clearing
 * the STEP's right pointer marks that the right record stays in the word or has been dealt with.
 */
#include "wordrec/chop_improve.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "dict/choice_access.h"
#include "vkstatus.h"
#include "wordrec/arch_stem_tests.h"
#include "wordrec/char_rules.h"
#include "wordrec/chopper.h"
#include "wordrec/cut_checks.h"
#include "wordrec/matchtab.h"
#include "wordrec/seam_apply.h"
#include "wordrec/seam_search.h"

namespace {

// Holds only for a text of exactly one byte. The length tests matter: strchr would find the
// terminator for an empty text, and a multi-byte character could match on its first byte.
bool one_of(const char* text, const char* chars) {
  return text && text[0] && !text[1] && strchr(chars, text[0]) != nullptr;
}

int count_list(const CHOP_OUTLINE* o) {
  int n = 0;
  for (; o; o = o->next_outline) ++n;
  return n;
}

void append_outlines(CHOP_OUTLINE** list, CHOP_OUTLINE* more) {
  while (*list) list = &(*list)->next_outline;
  *list = more;
}

// A point stores the vector to its successor, so moving a point makes two steps stale: its own and
// that of the point before it.
void outline_step(EDGE_POINT* p) {
  p->step_x = static_cast<int16_t>(p->next_point->x - p->x);
  p->step_y = static_cast<int16_t>(p->next_point->y - p->y);
}

// Points moved one unit off a piece's inner edge, so that they can be put
// back exactly.
struct EDGE_SHIFTS {
  // When the record is full, further points stay where they are, so that each moved point can be
  // put back.
  static constexpr int kMax = 512;
  EDGE_POINT* points[kMax];
  int16_t offset[kMax];
  int count = 0;
};

// Outlines whose box does not reach column x are skipped, and the box is computed again after the
// move because the piece's bounding box is taken from the outlines.
void shift_recorded(CHOP_OUTLINE* list, int16_t x, int16_t d, EDGE_SHIFTS* record) {
  for (CHOP_OUTLINE* o = list; o; o = o->next_outline) {
    if (o->box_left > x || x > o->box_right || !o->first_point) continue;
    EDGE_POINT* p = o->first_point;
    do {
      if (p->x == x && record->count < EDGE_SHIFTS::kMax) {
        p->x = static_cast<int16_t>(x + d);
        record->points[record->count] = p;
        record->offset[record->count++] = d;
        outline_step(p->prev_point);
        outline_step(p);
      }
      p = p->next_point;
    } while (p != o->first_point);
    compute_outline_box(o);
  }
}

// Needs the recorded points to be alive still, since it finds them by pointer. A point moved from
// 50 to 49 has offset -1 recorded and returns to 50. Both pieces then get new outline boxes, as
// either may hold moved points.
void unshift(CHOP_BLOB* a, CHOP_BLOB* b, EDGE_SHIFTS* record) {
  for (int i = record->count - 1; i >= 0; --i) {
    EDGE_POINT* p = record->points[i];
    p->x = static_cast<int16_t>(p->x - record->offset[i]);
    outline_step(p->prev_point);
    outline_step(p);
  }
  record->count = 0;
  compute_blob_outline_boxes(a);
  if (b) compute_blob_outline_boxes(b);
}

struct BOX {
  int left = 0, top = 0, right = 0, bottom = 0;
};

BOX box_of(const CHOP_BLOB* blob) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  BOX b;
  b.left = tl.x, b.top = tl.y, b.right = br.x, b.bottom = br.y;
  return b;
}

bool same_box(const BOX& a, const BOX& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Result of classifying one piece. It owns the choice list and frees it, so it must not be copied,
// while text points into the character set and needs that to outlive it.
struct PIECE_READ {
  BLOB_CHOICE_LIST* list = nullptr;
  const char* text = "";
  int32_t id = -1;
  float certainty = 0.0f, rating = 0.0f;
  bool good = false;
  ~PIECE_READ() { free_choice_list(list); }
  // Everything is reset before the new list is looked at, so an empty or null list leaves id -1,
  // an empty text that strcmp can still take, and good false.
  void take(BLOB_CHOICE_LIST* l, const CHAR_CODE_SET* set) {
    free_choice_list(list);
    list = l;
    const BLOB_CHOICE* f = first_choice(l);
    text = "";
    id = -1;
    certainty = 0.0f;
    rating = 0.0f;
    good = false;
    if (!f) return;
    id = f->unichar_id;
    certainty = f->certainty;
    rating = f->rating;
    // The id is checked against the slot count before it is used as an index; an id outside the
    // set keeps the empty text.
    if (set && id >= 0 && id < set->slot_count) {
      text = set->slots[id].text;
      good = set->slots[id].is_alpha || set->slots[id].is_digit;
    }
  }
};

// State of one attempt on one blob. previous and follower are the neighbours handed to the
// recognizer; follower is also what the blob is linked to again when a cut is undone.
struct STEP {
  sdk_instance* instance;
  CHOP_WORD* word;
  int32_t index;
  const SEAM_ARRAY* seams;
  const CHOP_IMPROVE_INPUT* in;
  void* recognizer;
  const CHAR_CODE_SET* set;
  uint8_t* left_flag;
  uint8_t* right_flag;
  CHOP_BLOB* previous = nullptr;
  CHOP_BLOB* blob = nullptr;
  // Non-null only while this step still has to take the record out of the word. It is cleared once
  // a seam is handed back or the cut checks take over.
  CHOP_BLOB* right = nullptr;
  CHOP_BLOB* follower = nullptr;
  BOX box;
  // tall counts the outlines that start low and are at least 60 high; n counts the outlines at the
  // top level of the blob.
  int H = 0, W = 0, centre = 0, n = 0, tall = 0, mode = 0;
  bool single = false, marks = false;
  // Results of the shape tests in search_seam, handed to the cut checks; 0 means no test was made
  // or its result was withdrawn.
  char n_shape = 0, h_shape = 0;
  EDGE_SHIFTS shifts;  // shifts made for a classification, undone after it
  bool shift_left = false, shift_right = false;
  int16_t shift_left_x = 0, shift_right_x = 0;

  bool micr_like() const { return mode == 1 || mode == 4; }
  float cw() const { return in->cw; }
  int code() const { return in->code; }
};

// Links the record into the word before any outlines are assigned, because divisions and cuts fill
// it in place. When no record can be had, the word's chain is unchanged.
int make_right_piece(STEP* s) {
  CHOP_BLOB* right = new_blob_record();
  if (!right) return ENGINE_NO_MEMORY;
  right->next_blob = s->blob->next_blob;
  s->blob->next_blob = right;
  right->split_hint = 0;
  s->blob->split_hint = 0;
  right->word_flag = static_cast<int8_t>(s->word->word_flag);
  s->blob->word_flag = static_cast<int8_t>(s->word->word_flag);
  s->right = right;
  return ENGINE_OK;
}

// Ends the step without a seam: the right record goes, added points go.
int end_without_seam(STEP* s, int status) {
  // The right record's outlines go back to the blob and its list is emptied before it is freed, so
  // none of them is lost with it. Nothing is done here when the record was already handed on.
  if (s->right) {
    append_outlines(&s->blob->first_outline, s->right->first_outline);
    s->right->first_outline = nullptr;
    s->blob->next_blob = s->right->next_blob;
    free_blob_record(s->right);
    s->right = nullptr;
  }
  // This comes after the outlines are joined, so that points added to outlines of either piece are
  // reached.
  if (s->marks) drop_unmarked_points(s->blob->first_outline);
  return status;
}

// Only the outlines return; the right record stays linked, ready for a cut or another division.
// They are appended at the end, so their order in the list can differ from before.
void put_division_back(STEP* s) {
  append_outlines(&s->blob->first_outline, s->right->first_outline);
  s->right->first_outline = nullptr;
}

// Which piece of a division would keep the whole blob box (and so lean on
// the other piece's side): remembered for the edge shifts.
void note_edge_shifts(STEP* s) {
  // With a blob box from 10 to 50, a left piece filling that whole box has its points at x = 50
  // marked for a move to 49, and such a right piece has those at x = 10 marked for a move to 11.
  // Blobs narrower than 4 are left alone, and a piece without outlines is not measured.
  s->shift_left = s->shift_right = false;
  if (s->W < 4) return;
  if (s->blob->first_outline && same_box(box_of(s->blob), s->box)) {
    s->shift_left = true;
    s->shift_left_x = static_cast<int16_t>(s->box.right);
  }
  if (s->right->first_outline && same_box(box_of(s->right), s->box)) {
    s->shift_right = true;
    s->shift_right_x = static_cast<int16_t>(s->box.left);
  }
}

void apply_edge_shifts(STEP* s, EDGE_SHIFTS* record) {
  if (s->shift_left) shift_recorded(s->blob->first_outline, s->shift_left_x, -1, record);
  if (s->shift_right) shift_recorded(s->right->first_outline, s->shift_right_x, 1, record);
}

// The record is local and dropped on return, so these shifts cannot be undone; call it only for a
// division that is being handed back.
void make_shifts_permanent(STEP* s) {
  EDGE_SHIFTS record;
  apply_edge_shifts(s, &record);
}

int divide(STEP* s, bool flag, int16_t* x, int32_t* rule) {
  *x = 0;
  return divide_outlines_without_cutting(&s->blob->first_outline, &s->right->first_outline, x, rule, s->mode, flag);
}

// A division cuts no outline, so its seam carries a score and a column but no splits.
int seam_without_splits(float score, int16_t x, CHOP_SEAM** out) {
  return make_seam(score, x, nullptr, nullptr, nullptr, out);
}

// Classifies the two pieces of a division with the temporary edge shifts.
int classify_division(STEP* s, bool stroke, bool guarded, PIECE_READ* left, PIECE_READ* right) {
  // The pieces are read with their shared edge moved apart, and the real outlines come back before
  // returning. The right piece is read only when reading the left one succeeded.
  note_edge_shifts(s);
  apply_edge_shifts(s, &s->shifts);
  BLOB_CHOICE_LIST* list = nullptr;
  int status = classify_chopped_piece(s->recognizer, s->instance, s->previous, s->blob, s->right, &list);
  left->take(list, s->set);
  if (status == ENGINE_OK) {
    list = nullptr;
    // Both hints concern the right piece alone: they are set after the left piece was read and
    // cleared as soon as the right one is done, so that they do not leak into later
    // classifications.
    if (stroke) s->instance->classify_piece_hint = 1;
    if (guarded) s->right->split_hint = 1;
    status = classify_chopped_piece(s->recognizer, s->instance, s->blob, s->right, s->follower, &list);
    s->instance->classify_piece_hint = 0;
    s->right->split_hint = 0;
    right->take(list, s->set);
  }
  // This runs on failure too, because the callers then join the outlines and would otherwise keep
  // the moved points.
  unshift(s->blob, s->right, &s->shifts);
  return status;
}

// Reads the pieces of a real cut, which needs no edge shifts. The lists are taken before the
// status is looked at, so that a list returned with a failure is freed as well.
int classify_seam_pieces(STEP* s, PIECE_READ* left, PIECE_READ* right) {
  BLOB_CHOICE_LIST* list = nullptr;
  int status = classify_chopped_piece(s->recognizer, s->instance, s->previous, s->blob, s->right, &list);
  left->take(list, s->set);
  if (status != ENGINE_OK) return status;
  list = nullptr;
  status = classify_chopped_piece(s->recognizer, s->instance, s->blob, s->right, s->follower, &list);
  right->take(list, s->set);
  return status;
}

// Hands over the seam together with the facts gathered about the blob before it was cut. The right
// record is not passed on its own; it stands in the chain between blob and follower.
int run_cut_checks(STEP* s, CHOP_SEAM* seam, CHOP_SEAM** out) {
  CUT_CHECK_INPUT in;
  in.code = s->in->code;
  in.char_id = s->in->char_id;
  in.cw = s->in->cw;
  in.rw = s->in->rw;
  in.height = s->H;
  in.width = s->W;
  in.single = s->single;
  in.outline_count = s->n;
  in.generation = s->in->generation;
  in.n_shape = s->n_shape;
  in.h_shape = s->h_shape;
  CHOP_BLOB* right = s->right;
  s->right = nullptr;  // the checks own the cut from here
  int status = check_chop_cut(s->instance, s->word, s->index, s->seams, s->previous, s->blob, s->follower, seam,
                              s->recognizer, s->set, in, out);
  (void)right;
  return status;
}

// Applies a seam found for the blob and hands it to the cut checks.
int apply_and_check(STEP* s, CHOP_SEAM* seam, CHOP_SEAM** out) {
  // Consumes the seam: it is released here when the cut fails and goes to the cut checks
  // otherwise.
  int status = apply_seam_to_blob(s->blob, s->right, seam);
  if (status != ENGINE_OK) {
    release_seam(seam);
    return status;
  }
  return run_cut_checks(s, seam, out);
}

// ---- no seam ---------------------------------------------------------------

bool five_outline_pattern(STEP* s, const CHOP_OUTLINE** upper_left, const CHOP_OUTLINE** lower_left) {
  // The first outline touching the blob's bottom becomes the base and the others are sorted into
  // four quarters around the middle and the centre. With five outlines, two in the same quarter
  // leave another quarter empty, so the pattern fails.
  const CHOP_OUTLINE *base = nullptr, *ul = nullptr, *ll = nullptr, *ur = nullptr, *lr = nullptr;
  int middle = (s->box.top + s->box.bottom) / 2;
  for (const CHOP_OUTLINE* o = s->blob->first_outline; o; o = o->next_outline) {
    if (o->box_bottom == s->box.bottom && !base) {
      base = o;
      continue;
    }
    bool upper = o->box_bottom > middle, left = o->box_left < s->centre;
    (upper ? (left ? ul : ur) : (left ? ll : lr)) = o;
  }
  *upper_left = ul;
  *lower_left = ll;
  // The base must span the full height, and on each side a small outline must sit above an upright
  // one more than twice as high: with a lower outline 100 high, the upper one may be at most 49.
  if (!base || !ul || !ll || !ur || !lr) return false;
  auto w = [](const CHOP_OUTLINE* o) { return o->box_right - o->box_left; };
  auto h = [](const CHOP_OUTLINE* o) { return o->box_top - o->box_bottom; };
  return ll->box_top < ul->box_bottom && lr->box_top < ur->box_bottom && base->box_top == s->box.top &&
         h(ll) >= w(ll) && h(lr) >= w(lr) && 2 * h(ul) < h(ll) && 2 * h(ur) < h(lr);
}

// Looks at the first two outlines of the list and needs exactly two tall ones in the blob. They
// must be side by side: with x ranges 0 to 60 and 50 to 120 the overlap is 10, below a third of
// the narrower width 60, so they pass if they also share more than half of the lesser height. A
// gap gives a negative overlap and passes too.
int two_tall_outlines(STEP* s, CHOP_SEAM** out) {
  const CHOP_OUTLINE* a = s->blob->first_outline;
  const CHOP_OUTLINE* b = a ? a->next_outline : nullptr;
  if (s->tall != 2 || !a || !b) return end_without_seam(s, ENGINE_OK);
  int wa = a->box_right - a->box_left, wb = b->box_right - b->box_left;
  int ha = a->box_top - a->box_bottom, hb = b->box_top - b->box_bottom;
  int min_w = wa < wb ? wa : wb, min_h = ha < hb ? ha : hb;
  int x_overlap = (a->box_right < b->box_right ? a->box_right : b->box_right) -
                  (a->box_left > b->box_left ? a->box_left : b->box_left);
  int y_overlap = (a->box_top < b->box_top ? a->box_top : b->box_top) -
                  (a->box_bottom > b->box_bottom ? a->box_bottom : b->box_bottom);
  if (wa < 46 || wb < 46 || !(x_overlap < min_w / 3.0) || !(y_overlap > min_h / 2.0))
    return end_without_seam(s, ENGINE_OK);
  int16_t x;
  int32_t rule;
  if (!divide(s, true, &x, &rule)) return end_without_seam(s, ENGINE_OK);
  CHOP_SEAM* seam = nullptr;
  int status = seam_without_splits(49.0f, x, &seam);
  if (status != ENGINE_OK) {
    put_division_back(s);
    return end_without_seam(s, status);
  }
  return run_cut_checks(s, seam, out);
}

// Hands back a division kept here: edge shifts made for good, no cut checks.
int hand_back_division(STEP* s, int16_t x, float score, CHOP_SEAM** out) {
  // The seam is made before the edge shifts because those are permanent: if making it fails, the
  // outlines go back unchanged. Afterwards the right record stays in the word as the second piece.
  CHOP_SEAM* seam = nullptr;
  int status = seam_without_splits(score, x, &seam);
  if (status != ENGINE_OK) {
    put_division_back(s);
    return end_without_seam(s, status);
  }
  note_edge_shifts(s);
  make_shifts_permanent(s);
  *out = seam;
  s->right = nullptr;
  return ENGINE_OK;
}

int guarded_division(STEP* s, CHOP_SEAM** out) {
  const int m = s->n;
  const bool mw = s->code() == 'M' || s->code() == 'W';
  const CHOP_OUTLINE *ul = nullptr, *ll = nullptr;
  // The pattern has to be tested before the division, as it needs the blob's full outline list.
  // The two outlines it returns are used only when it holds.
  bool five = mw && m == 5 && s->cw() < -8 && s->H >= 220 && s->W >= 180 && five_outline_pattern(s, &ul, &ll);
  if (!(mw && m == 5) && (m < 2 || m > 6)) return two_tall_outlines(s, out);
  s->right->word_flag = s->blob->word_flag;
  int16_t x;
  int32_t rule;
  if (!divide(s, true, &x, &rule)) return end_without_seam(s, ENGINE_OK);
  // After the division the pattern counts only if the left piece is exactly the small upper
  // outline and the upright one below it, in either order.
  if (five) {
    const CHOP_OUTLINE* a = s->blob->first_outline;
    five = count_list(a) == 2 && ((a == ul && a->next_outline == ll) || (a == ll && a->next_outline == ul));
  }
  PIECE_READ left, right;
  int status = classify_division(s, false, true, &left, &right);
  if (status != ENGINE_OK) {
    put_division_back(s);
    return end_without_seam(s, status);
  }
  const float cl = left.certainty, cr = right.certainty, rw = s->in->rw;
  // Such a left piece read as "i" with a certainty above -5 settles it, whatever the right piece
  // reads as.
  bool keep = five && strcmp(left.text, "i") == 0 && cl > -5;
  if (!keep) {
    // A right certainty above -5 is enough to keep the division. A left one above -5 is enough
    // only with three tall outlines and cw below 10.
    bool doubtful = (s->tall != 3 || s->cw() >= 10 || cl <= -5) && cr <= -5;
    if (!doubtful) {
      keep = true;
    } else if (cl >= -7 && cr >= -7) {
      // Readings that are doubtful but not below -7 need further support. One form is cost: with
      // rw at 80, the two ratings together may reach 40.
      const bool both_good = left.good && right.good, both_fair = cl >= -5 && cr >= -5;
      const bool cheap = rw >= 50 && left.rating + right.rating <= 0.5 * rw;
      if (s->code() != 'f') {
        keep = both_good || both_fair || cheap;
      } else {
        // For 'f' a low rating sum alone is not enough: there must also be a comma on the left, an
        // apostrophe on the right, or two good or fair readings.
        keep = (s->cw() <= -9 || both_good || both_fair || cheap) &&
               (strcmp(left.text, ",") == 0 || strcmp(right.text, "'") == 0 || both_good || both_fair);
      }
    }
  }
  if (!keep) {
    put_division_back(s);
    return end_without_seam(s, ENGINE_OK);
  }
  return hand_back_division(s, x, -1.0f, out);
}

int two_outline_analysis(STEP* s, CHOP_SEAM** out) {
  CHOP_OUTLINE* a = s->blob->first_outline;
  CHOP_OUTLINE* b = a->next_outline;
  CHOP_OUTLINE *l = nullptr, *r = nullptr;
  // The left edges must lie on opposite sides of the centre; an outline starting exactly at the
  // centre gives no pair.
  if (a->box_left < s->centre && b->box_left > s->centre) l = a, r = b;
  else if (b->box_left < s->centre && a->box_left > s->centre) l = b, r = a;
  if (!l) return two_tall_outlines(s, out);
  // The ratios below are integer divisions, so "greater than 2" means at least 3: a right outline
  // 120 high passes at width 40 (120 / 40 = 3) but not at 41, where the quotient is 2.
  const int hr = r->box_top - r->box_bottom, wr = r->box_right - r->box_left, hl = l->box_top - l->box_bottom;
  // A right outline of no height is a dash, not a stem (its ratio would divide by zero).
  bool stem = r->box_left < r->box_right && hr > 0 &&
              ((hr > 100 && r->box_bottom > 55 && r->box_top < 195 && l->box_top > 205 && l->box_bottom > 55 &&
                hr / wr > 2) ||
               (hr < 100 && (hr / wr > 1 || hr / 10 >= abs(hr - wr)) && hl / hr > 2 &&
                r->box_top < hl / 3 + l->box_bottom && r->box_bottom > 55 && l->box_top > 205));
  const bool pound = strcmp(s->in->text, "\xC2\xA3") == 0;
  bool small_mark = pound;
  if (stem) {
    int16_t x;
    int32_t rule;
    if (divide(s, false, &x, &rule)) {
      // This division only serves to measure where the right piece begins. The outlines are then
      // joined again so that a seam can be searched in the whole blob.
      int16_t rl, rt, rr, rb;
      outline_list_box(s->right->first_outline, &rl, &rt, &rr, &rb);
      put_division_back(s);
      *s->left_flag = 1;
      *s->right_flag = 1;
      CHOP_SEAM* seam = nullptr;
      // The column lies one unit left of the right piece: a piece starting at 81 gives column 80.
      int status = find_seam_at_column(s->instance, s->blob, static_cast<int16_t>(rl - 1), &seam);
      if (status != ENGINE_OK) {
        release_seam(seam);
        return end_without_seam(s, status);
      }
      if (seam) {
        status = apply_seam_to_blob(s->blob, s->right, seam);
        if (status != ENGINE_OK) {
          release_seam(seam);
          return status;
        }
        *out = seam;
        s->right = nullptr;
        return ENGINE_OK;
      }
      // No seam runs through that column, so the outlines, joined for the search, are divided
      // again and this division is the result.
      divide(s, false, &x, &rule);
      CHOP_SEAM* made = nullptr;
      if ((status = seam_without_splits(-1.0f, x, &made)) != ENGINE_OK) {
        put_division_back(s);
        return end_without_seam(s, status);
      }
      if (s->W > 3) {
        note_edge_shifts(s);
        make_shifts_permanent(s);
      }
      *out = made;
      s->right = nullptr;
      return ENGINE_OK;
    }
    // Reached when the right outline looked like a stem but no division was possible; in that case
    // 'f' gets the small mark test below as well.
    small_mark = pound || s->code() == 'f';
  }
  if (!small_mark) return two_tall_outlines(s, out);
  // The right outline's height and width are both measured against the left one's height: with a
  // left outline 150 high, the right one must be under 50 high and under 30 wide.
  if (hr < hl / 3 && wr < hl / 5 && (hr >= wr || hr / 10 >= abs(hr - wr)) && l->box_bottom > 59 &&
      l->box_bottom >= r->box_bottom) {
    // Made before the list is taken apart, so a failure leaves the blob's outlines linked as they
    // were.
    CHOP_SEAM* seam = nullptr;
    int status = seam_without_splits(-1.0f, r->box_left, &seam);
    if (status != ENGINE_OK) return end_without_seam(s, status);
    // The blob has just these two outlines here, so clearing both links leaves one outline in each
    // piece.
    l->next_outline = nullptr;
    r->next_outline = nullptr;
    s->blob->first_outline = l;
    s->right->first_outline = r;
    *out = seam;
    s->right = nullptr;
    return ENGINE_OK;
  }
  return two_tall_outlines(s, out);
}

// Chooses how far a division is tested when no seam was found. In generation 0 with mode 1 and cw
// below -6 it is accepted unread; the guarded form has the recognizer confirm it; the remaining
// cases rest on outline geometry.
int no_seam_handling(STEP* s, CHOP_SEAM** out) {
  const int gen = s->in->generation;
  const float cw = s->cw();
  if (gen == 0 && cw < -6 && s->mode == 1) {
    int16_t x;
    int32_t rule;
    if (divide(s, false, &x, &rule)) return hand_back_division(s, x, -1.0f, out);
    return two_tall_outlines(s, out);
  }
  if ((gen == 0 && !s->micr_like() && (cw < -7 || (s->code() == 'H' && s->n != 1 && cw < -5))) ||
      (gen == 1 && s->n == 3 && cw <= -8 && s->H > 200 && s->H > 1.4 * s->W && s->code() == '#'))
    return guarded_division(s, out);
  if (cw < -5.5 && !s->micr_like() && s->n == 2) return two_outline_analysis(s, out);
  return two_tall_outlines(s, out);
}

// ---- seam handling ------------------------------------------------------------

bool stroke_pattern(STEP* s) {
  // Tests for a slender stroke to the right of a main outline, optionally with a third outline
  // above the stroke. It only reads the boxes, so it must run while the blob still has its
  // undivided list.
  if (s->micr_like() || (s->n != 2 && s->n != 3)) return false;
  const CHOP_OUTLINE *left = nullptr, *stroke = nullptr, *third = nullptr;
  const CHOP_OUTLINE* all[3] = {};
  int k = 0;
  for (const CHOP_OUTLINE* o = s->blob->first_outline; o && k < 3; o = o->next_outline) all[k++] = o;
  if (s->n == 2) {
    if (all[0]->box_left < s->centre && all[1]->box_left > s->centre) left = all[0], stroke = all[1];
    else if (all[1]->box_left < s->centre && all[0]->box_left > s->centre) left = all[1], stroke = all[0];
    else return false;
  } else {
    int li = -1;
    // Of three outlines, the main one is the one touching the blob's left edge; both others must
    // start right of the centre.
    for (int i = 0; i < 3; ++i)
      if (all[i]->box_left == s->box.left) li = i;
    if (li < 0) return false;
    const CHOP_OUTLINE* o1 = all[(li + 1) % 3];
    const CHOP_OUTLINE* o2 = all[(li + 2) % 3];
    if (o1->box_left <= s->centre || o2->box_left <= s->centre) return false;
    left = all[li];
    // The outline lying wholly below the other is the stroke: with one topping out at 150 and the
    // other starting at 180, the first is the stroke and the second is the third outline.
    if (o1->box_top < o2->box_bottom) stroke = o1, third = o2;
    else if (o2->box_top < o1->box_bottom) stroke = o2, third = o1;
    else return false;
  }
  const int hs = stroke->box_top - stroke->box_bottom, ws = stroke->box_right - stroke->box_left;
  if (hs < 101) return false;
  // A stroke without width counts as extremely slender instead of dividing by zero.
  const float r = ws != 0 ? static_cast<float>(hs) / static_cast<float>(ws) : 1e9f;
  const bool left_tall = left->box_top >= 206 && left->box_bottom >= 56;
  const int lw = left->box_right - left->box_left, lh = left->box_top - left->box_bottom;
  const float left_ratio = lw != 0 ? static_cast<float>(lh) / static_cast<float>(lw) : 1e9f;
  bool step4 = false;
  // Strokes higher than 110 get by with a ratio of 2: 120 by 50 gives 2.4 and passes, while 105 by
  // 50 gives 2.1 and goes to the stricter branch, which needs a third outline.
  if (r >= 2.9f || (hs > 110 && r >= 2.0f)) {
    if (stroke->box_top > 194 || stroke->box_bottom < 56) return false;
    // A tall left outline beside a slender stroke is enough, with or without a third outline.
    if (left_tall) return true;
    if (s->n == 2) return false;
    step4 = true;
  } else {
    if (s->n == 2 || stroke->box_top > 194 || stroke->box_bottom < 56) return false;
    step4 = true;
  }
  if (!step4 || !third) return false;
  // With a tall left outline only ratios below 2.9 get this far, so the third outline's position
  // has to make up for the thicker stroke.
  if (left_tall)
    return third->box_left >= left->box_right && third->box_bottom >= stroke->box_top && r >= 2.6f &&
           left_ratio >= 1.8f;
  // Here the left outline failed the tall test although it must reach 221, so its bottom lies
  // below 56. This case also demands cw below -9 and a stroke that begins before the left outline
  // ends.
  return s->cw() < -9 && stroke->box_bottom > 55 && stroke->box_top <= 194 && left->box_top >= 221 &&
         third->box_left >= left->box_right && third->box_bottom >= stroke->box_top &&
         stroke->box_left < left->box_right && r >= 2.4f && left_ratio >= 1.5f;
}

// The outline starting left of the centre and the one starting right of it.
bool left_right_pair(STEP* s, const CHOP_OUTLINE** left, const CHOP_OUTLINE** right) {
  // Looks at the first two outlines only, so it describes the whole blob just when there are two.
  // The output pointers are set only on success.
  const CHOP_OUTLINE* a = s->blob->first_outline;
  const CHOP_OUTLINE* b = a ? a->next_outline : nullptr;
  if (!a || !b) return false;
  if (a->box_left < s->centre && b->box_left > s->centre) *left = a, *right = b;
  else if (b->box_left < s->centre && a->box_left > s->centre) *left = b, *right = a;
  else return false;
  return true;
}

// For a blob spanning x 0 to 90 and y 60 to 240, the outline must start at 60 or further right,
// top out below 120 and be at most 60 high.
bool low_small_right(STEP* s, const CHOP_OUTLINE* r) {
  return r->box_left >= (s->box.left + 2 * s->box.right) / 3 && r->box_top < (s->box.top + 2 * s->box.bottom) / 3 &&
         r->box_top - r->box_bottom <= (s->box.top - s->box.bottom) / 3;
}

// USE_DIVISION_LINE differs from USE_DIVISION in that a seam just left of the right piece is tried
// first, with the division as fallback.
enum DECISION { KEEP_SEAM, USE_DIVISION, USE_DIVISION_LINE };

DECISION decide(const STEP* s, const PIECE_READ& ld, const PIECE_READ& rd, const PIECE_READ& ls,
                const PIECE_READ& rs, float cLd, float cRd, bool good_l, bool good_r, bool foot) {
  const float cLs = ls.certainty, cRs = rs.certainty;
  // The sums use cLd and cRd rather than the certainties in ld and rd, because the caller may have
  // raised them by up to one.
  const float Sd = cLd + cRd, Ss = cLs + cRs;
  const int m = s->n;
  bool F2 = false;
  const bool have_set = s->set != nullptr;
  const bool ld_letter = have_set && ld.id >= 0 && ld.id < s->set->slot_count && s->set->slots[ld.id].is_alpha;
  const bool rd_stop = strcmp(rd.text, ",") == 0 || strcmp(rd.text, ".") == 0;
  enum { S3, S4, S5, S6, S6B, S7, S8, S9 } at = S3;
  // Pairs of thin characters are easily confused, so they are compared by their sums first, unless
  // the cut's right piece reads as something that is not bar-like.
  if (one_of(ld.text, "tFf1l|VW") && one_of(rd.text, "i1l|") && one_of(ls.text, "tf1l|\\")) {
    if (!one_of(rs.text, "i1l|/A7")) {
      at = S3;
      goto run;
    }
    // For F, f, V and W the division wins even when the cut leads by less than 3: with Ss at -5
    // and Sd at -7, -5 is below -4 and the division is taken.
    if (Sd > Ss || (one_of(ld.text, "FfVW") && Ss < Sd + 3)) return USE_DIVISION_LINE;
  }
  // A cut that gives two "i" readings is suspect; with more than two outlines the foot evidence is
  // dropped and only certainties count.
  if (strcmp(ls.text, "i") == 0 && strcmp(rs.text, "i") == 0) {
    if (m > 2) {
      foot = false;
      F2 = false;
      at = S6;
    } else if (strcmp(ld.text, "f") == 0 && one_of(rd.text, "i1l|") && Ss < Sd + 1) {
      return USE_DIVISION_LINE;
    } else {
      at = S4;
    }
  }
run:
  // Each state either returns or moves to one later in the enum, never back, so the loop ends; a
  // new transition must keep to that.
  for (;;) {
    switch (at) {
      case S3:
        // With more than two outlines, the division's left reading must beat both readings of the
        // cut, or only the sum test in S9 can still save it.
        if (m > 2) {
          if (cLd > cLs && cLd > cRs) {
            foot = false;
            at = S7;
          } else {
            at = S9;
          }
        } else {
          at = S4;
        }
        break;
      case S4:
        // When the left piece is no letter, the foot evidence is used up here: it can pick the
        // next state but no longer counts in S8.
        if (!ld_letter) {
          if (foot && have_set) {
            foot = false;
            at = S6;
          } else {
            foot = false;
            at = cLd <= cLs ? S9 : S6B;
          }
        } else if (!rd_stop) {
          if (foot) at = S5;
          else at = (cLd <= cLs || cLd <= cRs || cLs >= cRd) ? S9 : S7;
        } else {
          // F2 marks a letter followed by a comma or full stop where the division reads well and
          // the cut badly. Certainties of -2 and -1 against -7 and -4 meet it, since -7 is below
          // -6 and neither cut reading comes near the division's.
          F2 = cLd > -3.5f && cRd > -3.0f && (cLs < -6 || cRs < -6) && (cLd > cLs || cLd > cRs) && cLs < cLd + 1 &&
               cRs < cLd + 1 && cLs < cRd && cRd > cRs;
          at = foot ? S5 : S6;
        }
        break;
      // Foot evidence survives only a strong case: with the stop read well, cRd must exceed the
      // mean of the two cut readings by more than 1.5. For cRd -1 against -7 and -4, -2 is above
      // -8 and it stays.
      case S5:
        at = S6;
        if (!(rd_stop && cLd > -4 && cRd > -4 && (cLs < -6 || cRs < -6))) {
          foot = false;
        } else if (cLd > cLs) {
          if (cRs >= cLd + 1) {
            foot = false;
            at = S6B;
          } else {
            foot = cRs < cLd + 1 && 2 * cRd > 3 + cLs + cRs;
          }
        } else if (cLd <= cRs) {
          foot = false;
        } else if (cLs >= cLd + 1) {
          foot = false;
          at = S8;
        } else {
          foot = cRs < cLd + 1 && 2 * cRd > 3 + cLs + cRs;
        }
        break;
      case S6:
        at = cLd > cLs ? S6B : S8;
        break;
      case S6B:
        at = cLd > cRs ? S7 : S8;
        break;
      case S7:
        // The right piece of the division must beat both readings of the cut; the paths leading
        // here have already compared the left one.
        if (cLs < cRd && cRs < cRd) return USE_DIVISION;
        at = S8;
        break;
      case S8:
        // The last place where F2 or foot can win without the sum test.
        if (F2 || foot) return USE_DIVISION;
        at = S9;
        break;
      case S9:
        // Two good readings win with a lead above 5. A lead above 3, such as -6 against -10, is
        // enough only if no cut reading is a point or more above either division reading.
        if (good_l && good_r && Sd > Ss + 3 &&
            (Sd > Ss + 5 || (cLs < cLd + 1 && cRs < cLd + 1 && cLs < cRd + 1 && cRs < cRd + 1)))
          return USE_DIVISION;
        return KEEP_SEAM;
    }
  }
}

// Decides between the seam found and a division. The division is made and read first, then undone
// so that the cut can be made and read, and the loser is undone; each stage needs the outlines the
// previous one restored.
int seam_handling(STEP* s, CHOP_SEAM* seam, CHOP_SEAM** out) {
  const float cw = s->cw();
  const int gen = s->in->generation;
  bool stroke = false;
  if (cw < -5.5f || (s->code() == 'H' && cw < -4 && s->n > 1)) stroke = stroke_pattern(s);
  const CHOP_OUTLINE *l = nullptr, *r = nullptr;
  bool foot_tested = false, foot = false, tee = false;
  // Looks for a second outline that is small and low at the right in tall E, F and f shapes. The
  // result is passed on to decide, whereas the similar test for T below only causes a division to
  // be tried.
  if (gen < 2 && s->n == 2 &&
      ((s->code() == 'E' && cw < -5 && s->H > 1.2 * s->W) ||
       ((s->code() == 'F' || s->code() == 'f') && cw < -4 && s->H > 1.75 * s->W))) {
    foot_tested = true;
    foot = left_right_pair(s, &l, &r) && low_small_right(s, r);
  }
  if (gen == 0 && s->n == 2 && !foot_tested && s->code() == 'T' && cw < -5 && fabs(s->H - s->W) < 0.1 * s->H)
    tee = left_right_pair(s, &l, &r) && low_small_right(s, r);
  const bool pattern = stroke || foot || tee;
  bool try_division = false, tall_rule = false;
  if (s->n < 2 || s->n > 6 || s->micr_like()) {
    try_division = pattern;
  } else {
    tall_rule = true;
    try_division = pattern;
  }
  if (!try_division)
    try_division = (gen == 0 && cw < -7) || (gen == 0 && cw < -6 && s->mode == 1) ||
                   (gen == 1 && s->n == 3 && s->H > 200 && cw <= -8 && s->H > 1.38 * s->W && s->code() == '#');
  // Without a reason to suspect the cut, the recognizer calls for the comparison are spared and
  // the seam is applied at once.
  if (!try_division) return apply_and_check(s, seam, out);

  s->right->word_flag = s->blob->word_flag;
  int16_t x;
  int32_t rule;
  if (!divide(s, tall_rule, &x, &rule)) return apply_and_check(s, seam, out);
  int16_t rl, rt, rr, rb;
  // The right piece's left edge has to be noted now, since the outlines are joined again before
  // the column search uses it.
  outline_list_box(s->right->first_outline, &rl, &rt, &rr, &rb);
  PIECE_READ ld, rd;
  int status = classify_division(s, stroke, false, &ld, &rd);
  if (status != ENGINE_OK) {
    put_division_back(s);
    release_seam(seam);
    return end_without_seam(s, status);
  }
  // Kept because the same division may be made again at the end, when its edge shifts are applied
  // without measuring the boxes anew.
  const bool shift_left = s->shift_left, shift_right = s->shift_right;
  const int16_t shift_left_x = s->shift_left_x, shift_right_x = s->shift_right_x;
  float cLd = ld.certainty, cRd = rd.certainty;
  bool good_l = ld.good, good_r = rd.good;
  if (s->set) {
    // A vertical bar beside a letter or digit makes both readings count as good. The test for bar
    // >= 0 keeps an absent bar, id -1, from matching a piece with no reading.
    const int32_t bar = s->instance->char_ids.vertical_bar;
    if ((ld.id == bar && bar >= 0 && rd.good) || (rd.id == bar && bar >= 0 && ld.good)) good_l = good_r = true;
  } else {
    good_l = good_r = false;
  }
  // Divisions by rule 3 get both certainties raised by one, capped at 0: -5.5 becomes -4.5 and
  // -0.4 becomes 0.
  if (good_l && good_r && rule == 3 && (cLd < -5 || cRd < -5)) {
    cLd = cLd + 1 > 0 ? 0 : cLd + 1;
    cRd = cRd + 1 > 0 ? 0 : cRd + 1;
  }
  // The seam was found for the whole blob, so its outlines must be together again before the cut.
  put_division_back(s);
  if ((status = apply_seam_to_blob(s->blob, s->right, seam)) != ENGINE_OK) {
    release_seam(seam);
    return status;
  }
  // At this value the left reading is not compared at all, and the cut goes straight to the
  // checks.
  if (ld.certainty == -1000.0f) return run_cut_checks(s, seam, out);
  PIECE_READ ls, rs;
  if ((status = classify_seam_pieces(s, &ls, &rs)) != ENGINE_OK) {
    // The cut is undone before leaving: pieces rejoined, the blob linked to its follower again,
    // then the seam released, as the rejoining still needs it.
    rejoin_blob_pieces(s->blob, s->right, seam);
    s->right = nullptr;
    s->blob->next_blob = s->follower;
    release_seam(seam);
    if (s->marks) drop_unmarked_points(s->blob->first_outline);
    return status;
  }
  DECISION d = decide(s, ld, rd, ls, rs, cLd, cRd, good_l, good_r, foot);
  if (d == KEEP_SEAM) return run_cut_checks(s, seam, out);

  // The division wins: undo the cut and divide again.
  const float score = seam->score;
  status = rejoin_blob_pieces(s->blob, s->right, seam);
  s->right = nullptr;
  s->blob->next_blob = s->follower;
  // The score was copied beforehand because the replacement seam takes it over and this one is
  // gone from here on.
  release_seam(seam);
  if (status != ENGINE_OK) return status;
  // Points left over from the cut are removed and the remaining ones marked afresh, so that a
  // later clean-up drops only what is added from now on.
  if (s->marks) {
    drop_unmarked_points(s->blob->first_outline);
    mark_blob_points(s->blob->first_outline);
  }
  // The earlier right record went with the undone cut, so the second attempt needs a new one.
  if ((status = make_right_piece(s)) != ENGINE_OK) return end_without_seam(s, status);
  if (d == USE_DIVISION_LINE || stroke) {
    CHOP_SEAM* line = nullptr;
    status = find_seam_at_column(s->instance, s->blob, static_cast<int16_t>(rl - 1), &line);
    if (status != ENGINE_OK) {
      release_seam(line);
      return end_without_seam(s, status);
    }
    if (line) {
      if ((status = apply_seam_to_blob(s->blob, s->right, line)) != ENGINE_OK) {
        release_seam(line);
        return status;
      }
      *out = line;
      s->right = nullptr;
      return ENGINE_OK;
    }
  }
  // Reached for a plain division and also when no seam was found at the column. If no division
  // comes about, the step ends with the blob whole and no seam.
  if (!divide(s, tall_rule, &x, &rule)) return end_without_seam(s, ENGINE_OK);
  CHOP_SEAM* made = nullptr;
  if ((status = seam_without_splits(score, x, &made)) != ENGINE_OK) {
    put_division_back(s);
    return end_without_seam(s, status);
  }
  s->shift_left = shift_left, s->shift_right = shift_right;
  s->shift_left_x = shift_left_x, s->shift_right_x = shift_right_x;
  make_shifts_permanent(s);
  if (stroke) *s->left_flag = *s->right_flag = 1;
  *out = made;
  s->right = nullptr;
  return ENGINE_OK;
}

// ---- the seam search by character -------------------------------------------

bool tall_d(const STEP* s) {
  // The second outline must lie strictly inside the first, and the first must be narrower than 0.7
  // of its height: at 190 high, at most 132 wide.
  const CHOP_OUTLINE* a = s->blob->first_outline;
  const CHOP_OUTLINE* b = a ? a->next_outline : nullptr;
  if (s->n != 2 || !b) return false;
  bool inside = b->box_left > a->box_left && b->box_right < a->box_right && b->box_top < a->box_top &&
                b->box_bottom > a->box_bottom;
  return inside && a->box_bottom >= 60 && a->box_bottom <= 68 && a->box_top >= 252 &&
         10 * (a->box_right - a->box_left) < 7 * (a->box_top - a->box_bottom);
}

// The character rules can answer with a marker instead of a seam. A marker must not be read or
// released as one, so its kind is tested before any use.
bool real_seam(const CHOP_SEAM* s) { return s && !is_seam_marker(s); }

// Gives a real seam or null, never a marker. The cases differ in how they combine the character
// rules with the general search, and the shape results they leave in the STEP are for the cut
// checks.
int search_seam(STEP* s, CHOP_SEAM** found) {
  *found = nullptr;
  const int code = s->code();
  const float cw = s->cw(), rw = s->in->rw;
  const bool flag = s->word->word_flag != 0;
  CHOP_SEAM* res = nullptr;
  auto cs = [&](CHOP_SEAM** r) { return chop_by_character_rules(s->instance, s->blob, s->in->text, 0, r); };
  auto gs = [&](CHOP_SEAM** r) { return find_blob_seam(s->instance, s->blob, r); };
  auto generic = [&](CHOP_SEAM** r) {
    int st = gs(r);
    // The column search is a last resort for large blobs at least as wide as high. With cw at -8
    // it also needs rw above 40.
    if (st == ENGINE_OK && !*r && cw < -6.5 && rw > -5 * cw && s->H >= 128 && s->W >= s->H)
      st = find_seam_at_shape_column(s->instance, s->blob, code, 0, r);
    return st;
  };
  // Rules, then the general search when the rules gave no seam.
  auto rules_then_general = [&](CHOP_SEAM** r) {
    int st = cs(r);
    if (st != ENGINE_OK) return st;
    if (!real_seam(*r)) {
      *r = nullptr;
      st = gs(r);
    }
    return st;
  };
  int status = ENGINE_OK;
  auto drop = [](CHOP_SEAM** r) {
    release_seam(*r);
    *r = nullptr;
  };
  switch (code) {
    case 'M':
    case 'm':
    case 'd':
      status = cs(&res);
      if (status != ENGINE_OK) break;
      if (real_seam(res)) {
        // With the word flag set, a seam for 'd' is given up when it needs two splits, or when the
        // blob is narrow and cw is above -4.6; at a height of 210, narrow means at most 134 wide.
        if (code == 'd' && flag && res->first_split &&
            (res->second_split || (cw > -4.6f && s->W <= static_cast<int>(0.64 * s->H))))
          drop(&res);
      } else if (res == kSeamNoRule) {
        // Only kSeamNoRule opens the general search. Another marker, or null, means the character
        // stays without a seam.
        res = nullptr;
        if (code == 'd' && flag && cw < -4.5f && tall_d(s)) break;
        status = gs(&res);
        // The seam of the general search is held to a width band instead: at a height of 210, one
        // with a single split is dropped for widths from 134 to 140.
        if (status == ENGINE_OK && res && code == 'd' && flag && res->first_split &&
            (res->second_split ||
             (static_cast<int>(0.64 * s->H) <= s->W && s->W <= static_cast<int>(0.67 * s->H))))
          drop(&res);
      } else {
        res = nullptr;
      }
      break;
    case 'n':
      // Measured before the search because it needs the uncut outlines. The result is withdrawn
      // when a rule supplies the seam and kept when the general search has to.
      s->n_shape = static_cast<char>(char_shape_test_164(s->instance, s->blob->first_outline,
                                                         static_cast<int16_t>(s->box.left),
                                                         static_cast<int16_t>(s->box.bottom),
                                                         static_cast<int16_t>(s->W), static_cast<int16_t>(s->H)));
      status = cs(&res);
      if (status != ENGINE_OK) break;
      if (real_seam(res)) {
        s->n_shape = 0;
      } else {
        res = nullptr;
        status = gs(&res);
      }
      break;
    case 'H':
    case 'L':
    case 'a':
    case 'e':
    case 'w':
      if (s->single && cw > -3)
        s->h_shape = static_cast<char>(char_shape_test_174(s->instance, s->blob->first_outline,
                                                           static_cast<int16_t>(s->box.left),
                                                           static_cast<int16_t>(s->box.bottom),
                                                           static_cast<int16_t>(s->W), static_cast<int16_t>(s->H)));
      status = cs(&res);
      if (status != ENGINE_OK) break;
      if (real_seam(res)) {
        s->n_shape = 0;
      } else if (!res) {
        // In this group it is a null answer that leads to the general search, while a marker ends
        // it without a seam.
        status = gs(&res);
      } else {
        res = nullptr;
      }
      break;
    case 'N':
    case 'h':
      status = cs(&res);
      if (status != ENGINE_OK) break;
      if (res == kSeamNoRule) {
        res = nullptr;
        status = gs(&res);
      } else {
        // The rules have decided here, so the shape results are withdrawn; a whole-character
        // marker becomes no seam.
        s->n_shape = s->h_shape = 0;
        if (res == kSeamWholeCharacter) res = nullptr;
      }
      // A seam with a single split is given up for an 'h' whose first outline has no child
      // outline, if the blob is narrow or consists of several outlines.
      if (status == ENGINE_OK && code == 'h' && real_seam(res) && !s->blob->first_outline->child_outlines && flag &&
          res->first_split && !res->second_split && (s->W <= 0.55 * s->H || s->n != 1))
        drop(&res);
      break;
    case 'W':
    case '&':
      status = rules_then_general(&res);
      break;
    case 'R':
      status = cw < -6 ? rules_then_general(&res) : generic(&res);
      break;
    case 'f':
      status = cw < -6.5f ? rules_then_general(&res) : generic(&res);
      break;
    case 'J':
      if (s->n == 2 && cw < -5.5f) {
        // The order is reversed for a 'J' of two outlines: the general search goes first and the
        // rules fill in when it finds nothing.
        status = gs(&res);
        if (status == ENGINE_OK && !res) {
          status = cs(&res);
          if (status == ENGINE_OK && !real_seam(res)) res = nullptr;
        }
      } else {
        status = generic(&res);
      }
      break;
    case 'E':
      // Two outlines qualify only with a width between about 0.71 of the height and the height
      // itself: at 140 high, from 101 to 139 wide.
      if (cw < -5 && rw > -4 * cw && (s->n == 1 || (s->n == 2 && s->W < s->H && 1.4 * s->W > s->H)))
        status = rules_then_general(&res);
      else
        status = generic(&res);
      break;
    case -17:
      if (s->single && cw < -6.5f && !s->instance->wide_script) {
        status = cs(&res);
        if (status == ENGINE_OK && res == kSeamNoRule) {
          res = nullptr;
          status = gs(&res);
        } else if (status == ENGINE_OK && !real_seam(res)) {
          res = nullptr;
        }
      } else {
        status = generic(&res);
      }
      break;
    case 'b':
    case '6':
    case '8':
      status = cs(&res);
      if (status != ENGINE_OK) break;
      if (real_seam(res)) {
        s->n_shape = s->h_shape = 0;
      } else {
        res = nullptr;
        // This fallback includes the column search for wide blobs, which the plain general search
        // leaves out.
        status = generic(&res);
      }
      break;
    default:
      status = generic(&res);
      break;
  }
  if (status != ENGINE_OK) {
    if (real_seam(res)) release_seam(res);
    return status;
  }
  *found = real_seam(res) ? res : nullptr;
  return ENGINE_OK;
}

}  // namespace

// Returns ENGINE_OK with a null seam when the blob is to stay whole; a seam means the word now
// holds one blob more. The two flags are written only where a stem or stroke is split off, so the
// caller has to set them beforehand.
int improve_chop_of_blob(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                         const CHOP_IMPROVE_INPUT& in, void* recognizer, const CHAR_CODE_SET* charset,
                         CHOP_SEAM** seam_out, uint8_t* left_flag, uint8_t* right_flag) {
  if (!seam_out) return VK_ERR_INVALID_PARAMETER;
  *seam_out = nullptr;
  if (!instance || !word || !left_flag || !right_flag || index < 0) return VK_ERR_INVALID_PARAMETER;
  STEP s;
  s.instance = instance;
  s.word = word;
  s.index = index;
  s.seams = seams;
  s.in = &in;
  s.recognizer = recognizer;
  s.set = charset;
  s.left_flag = left_flag;
  s.right_flag = right_flag;
  if (!in.text) return VK_ERR_INVALID_PARAMETER;
  CHOP_BLOB* blob = word->first_blob;
  for (int32_t i = 0; blob && i < index; ++i) {
    s.previous = blob;
    blob = blob->next_blob;
  }
  // An index past the last blob, or a blob without outlines, is not an error: there is simply
  // nothing to split.
  if (!blob || !blob->first_outline) return ENGINE_OK;
  s.blob = blob;
  s.n = count_list(blob->first_outline);
  s.single = s.n == 1;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline)
    if (o->box_bottom <= 68 && o->box_top - o->box_bottom > 59) ++s.tall;
  s.box = box_of(blob);
  s.H = s.box.top - s.box.bottom;
  s.W = s.box.right - s.box.left;
  s.centre = (s.box.left + s.box.right) / 2;
  int32_t mode = sdk_get_recognition_mode(instance);
  s.mode = mode < 0 ? 0 : mode;

  const float cw = in.cw, rw = in.rw;
  // The early exits stand before anything is changed, so they need no clean-up. A single-outline W
  // goes on at cw -4.5 only if rw is above 22.5.
  if (in.code == 'W' && s.single && !(cw <= -5 || (cw <= -4 && rw > -5 * cw))) return ENGINE_OK;
  if (in.generation == 0 && s.W < 1.5 * s.H && (s.mode == 2 || (s.mode == 3 && cw >= -10))) return ENGINE_OK;

  s.marks = instance->engine && instance->engine->mark_ring_starts;
  // Marks the points present now, so that those added during the search can be told apart and
  // dropped if no seam results.
  if (s.marks) mark_blob_points(blob->first_outline);
  int status = make_right_piece(&s);
  if (status != ENGINE_OK) return status;
  // Taken from the new record, because the blob's own link already leads to that record.
  s.follower = s.right->next_blob;

  if (word->word_flag) {
    for (const CHOP_OUTLINE* o = blob->first_outline; o && o->next_outline; o = o->next_outline) {
      // Neighbours in the outline list may overlap by up to 7: a right edge at 100 and a next left
      // edge at 95 pass, 90 does not. In flagged words such a pair is enough to accept a division
      // without reading it.
      if (o->next_outline->box_left - o->box_right < -7) continue;
      int16_t x;
      int32_t rule;
      if (divide(&s, true, &x, &rule)) return hand_back_division(&s, x, -1.0f, seam_out);
    }
  }

  CHOP_SEAM* seam = nullptr;
  status = search_seam(&s, &seam);
  if (status != ENGINE_OK) return end_without_seam(&s, status);
  if (seam) return seam_handling(&s, seam, seam_out);
  return no_seam_handling(&s, seam_out);
}
