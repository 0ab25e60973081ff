/*
 * Merges a second reading of a word into the first, one character at a time, matching them by
 * their place in the image. For each character of the second reading the code finds the run of
 * first-reading characters beneath it, weighs certainty and rating under rules that depend on the
 * kind of word and on known confusions, and either keeps the run or puts the new character in its
 * place. Character ids, blobs and choice lists are parallel sequences, so each replacement must
 * edit all three at the same index. Certainties are negative and better near zero; ratings are
 * better when low.
 */
#include "ccmain/second_opinion.h"

#include <stdlib.h>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccmain/list_positions.h"
#include "ccmain/normalised_copies.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"

namespace {

// Marks a certainty that was not set; it is tested by exact equality.
constexpr float kUnsetCertainty = -20.0f;
constexpr int32_t kMrzKind = 2;

enum WordKind { kAlphabetic, kNumeric, kMixed };

int32_t width_of(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
int32_t height_of(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }

bool has_property(const CHAR_CODE_SET* set, int32_t id, bool digit) {
  if (id < 0 || id >= set->slot_count) return false;
  return digit ? set->slots[id].is_digit : set->slots[id].is_alpha;
}

// An index without a blob gives a null box, which width_of and height_of count as 0.
BOX16 normalised_box(WERD* word, int32_t i) {
  const POLY_BLOB* blob = static_cast<const POLY_BLOB*>(list_element_at(&word->blobs, i));
  return blob ? blob->bounding_box() : BOX16();
}

// Each reading has its own normalisation, so boxes of the two can be compared only after going
// back to image coordinates.
BOX16 image_box(const WORD_READING& r, int32_t i) { return denormalise_box(normalised_box(r.outword, i), r.transform); }

// The limit of the rating excess for the certainty difference (numeric words).
float excess_limit(float d) {
  // The more certain the second reading is, the more its rating may exceed the first's: at d =
  // -2.5 by up to 7, at d = 0 by only 2.5.
  if (d < -3.0f) return 10.0f;
  if (d < -2.0f) return 7.0f;
  if (d < -0.5f) return 5.0f;
  return 2.5f;
}

struct Pair {
  // The second reading's character and choice, the first reading's run.
  int32_t w2;
  const BLOB_CHOICE* c2;
  int32_t m;
  // Over the run, r1 is the sum of the ratings and k1 the best certainty. d is k1 less the
  // second's certainty, so it is negative when the second is more certain.
  float r1, k1, d;
  // The last and the first character of the run, which are the same one when m is 1.
  const BLOB_CHOICE* a;
  const BLOB_CHOICE* f;
  BOX16 b1, b2, p1;
  int32_t h1;
  bool neighbour_digit;
  int32_t larger_gap;
};

}  // namespace

// Changes both readings in place: adopted characters leave the second one. An error midway is
// returned without undoing the replacements already made.
int merge_second_opinion(const CHAR_CODE_SET* set, const sdk_instance* instance, const WORD_LINE_FIT* fit,
                         WORD_READING* first, WORD_READING* second) {
  if (!set || !instance || !fit || !first || !second) return VK_ERR_INVALID_PARAMETER;
  WORD_READING& one = *first;
  WORD_READING& two = *second;
  if (!one.choice || !one.outword || !one.lists || !one.transform || !two.choice || !two.outword || !two.lists ||
      !two.transform)
    return VK_ERR_INVALID_PARAMETER;
  const CHAR_ID_TABLE& id = instance->char_ids;

  // Totals of the second reading, derived from its lists when it has none.
  float c2_total = two.choice->certainty, s2_total = two.choice->rating;
  bool derived = false;
  if (two.choice->certainty == kUnsetCertainty) {
    int32_t n = two.lists->length(), v = 0;
    float least = 0.0f, sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
      const BLOB_CHOICE* c = top_choice_at(two.lists, i);
      if (!c || c->certainty == kUnsetCertainty) continue;
      ++v;
      if (c->certainty < least) least = c->certainty;
      sum += c->rating;
    }
    // With no usable certainty at all, the second reading has nothing to argue with and the first
    // stays as it is.
    if (v == 0) return 1;
    c2_total = least;
    s2_total = static_cast<float>(n / v) * sum;
    derived = true;
  }
  const float c1_total = one.choice->certainty, s1_total = one.choice->rating;
  // Against a first reading of certainty -4 and rating 40, a second of -2 and 30 is class 1 (or 4
  // if its totals were derived), -5 and 30 is class 2, and -2 and 45 is class 3. Ties also fall to
  // class 3.
  int comparison = 3;
  if (c2_total > c1_total && s2_total < s1_total)
    comparison = derived ? 4 : 1;
  else if (c2_total < c1_total && s2_total < s1_total)
    comparison = 2;

  // Kind of the first reading.
  int32_t letters = 0, digits = 0, symbols = 0, count = one.lists->length();
  for (int32_t i = 0; i < count; ++i) {
    const BLOB_CHOICE* c = top_choice_at(one.lists, i);
    if (!c) continue;
    int32_t u = c->unichar_id;
    if (has_property(set, u, false))
      ++letters;
    else if (has_property(set, u, true))
      ++digits;
    else if (u >= 0 && (u == id.percent || u == id.plus || u == id.backslash || u == id.slash || u == id.comma ||
                        u == id.full_stop || u == id.dollar))
      ++symbols;
  }
  const int32_t half = count / 2;
  // A strict majority is needed: of 4 characters, 2 letters still make a mixed word and 3 an
  // alphabetic one.
  const WordKind kind = letters > half ? kAlphabetic : (digits > half ? kNumeric : kMixed);
  const int32_t numeric_count = digits + symbols;
  if (one.choice->length() == 0 || two.choice->length() == 0) return 1;

  const bool mrz = sdk_get_recognition_mode(instance) == kMrzKind;
  const bool id_document = instance->recognition_image_type == 1;
  // A negative wanted id matches nothing, so a character without a valid id cannot trigger its
  // rule.
  auto is = [](int32_t u, int32_t wanted) { return wanted >= 0 && u == wanted; };
  bool replaced_any = false;
  int32_t i = 0, j = 0;
  // Neither index moves back. A kept run advances j alone, and the search below moves i on; a
  // replacement removes entry j from the second reading and so advances i alone.
  while (j < two.choice->length() && i < one.choice->length()) {
    BOX16 p2 = image_box(two, j);
    BOX16 p1 = image_box(one, i);
    // Moves on to the first-reading character that starts at or after the second's left edge, but
    // not to one that starts at or beyond its right edge.
    while (p1.left < p2.left) {
      if (i + 1 < one.outword->blobs.length() && image_box(one, i + 1).left < p2.right) {
        ++i;
        p1 = image_box(one, i);
      } else {
        break;
      }
    }
    // Overlap: the first reading's character lies under the second's.
    bool pass = p2.left <= p1.left && p2.right >= p1.right;
    if (!pass) {
      int32_t overlap = (p1.right < p2.right ? p1.right : p2.right) - (p1.left > p2.left ? p1.left : p2.left);
      int32_t w = width_of(p1);
      if (w == 0) {
        pass = overlap == 0;
      } else {
        // At least 0.8 of the first's width must be covered: for 10 to 20, a second box from 11 to
        // 30 covers 0.9 and passes, one from 13 covers 0.7 and fails.
        float o = static_cast<float>(overlap) / static_cast<float>(w);
        pass = o >= 0.8f && o <= 1.0f;
      }
    }
    if (!pass) {
      ++j;
      continue;
    }
    Pair q;
    q.p1 = p1;
    q.h1 = height_of(p1);
    q.b1 = normalised_box(one.outword, i);
    q.b2 = normalised_box(two.outword, j);
    const BLOB_CHOICE* before = i > 0 ? top_choice_at(one.lists, i - 1) : nullptr;
    const BLOB_CHOICE* after = i + 1 < count ? top_choice_at(one.lists, i + 1) : nullptr;
    q.neighbour_digit = (before && has_property(set, before->unichar_id, true)) ||
                        (after && has_property(set, after->unichar_id, true));
    int32_t gap_before = 0, gap_after = 0;
    if (i > 0) {
      int32_t g = p1.left - image_box(one, i - 1).right;
      gap_before = g > 0 ? g : 0;
    }
    if (i + 1 < one.outword->blobs.length()) {
      int32_t g = image_box(one, i + 1).left - p1.right;
      gap_after = g > 0 ? g : 0;
    }
    q.larger_gap = gap_before > gap_after ? gap_before : gap_after;
    // The run of first-reading characters under the second's.
    const BLOB_CHOICE* start = top_choice_at(one.lists, i);
    // The run takes in further characters as long as they end within the second's right edge, as
    // when two narrow shapes were read where the second saw one wide character.
    q.m = 1;
    q.r1 = start ? start->rating : 0.0f;
    q.k1 = start ? start->certainty : 0.0f;
    while (i + q.m < one.outword->blobs.length() && image_box(one, i + q.m).right <= p2.right) {
      const BLOB_CHOICE* c = top_choice_at(one.lists, i + q.m);
      if (c) {
        q.r1 += c->rating;
        // Ratings add up but the best certainty counts: ratings 4 and 5 with certainties -3 and -2
        // give r1 = 9 and k1 = -2.
        if (c->certainty > q.k1) q.k1 = c->certainty;
      }
      ++q.m;
    }
    q.a = top_choice_at(one.lists, i + q.m - 1);
    q.f = start;
    q.w2 = two.choice->unichar_ids[j];
    q.c2 = top_choice_at(two.lists, j);
    bool replace = false;
    if (!q.a || !q.f) {
      replace = false;
    } else if ((is(q.a->unichar_id, id.K) || is(q.a->unichar_id, id.k)) && q.m == 1 && q.k1 > -5.0f) {
      replace = false;
    } else if (!q.c2) {
      replace = false;
    } else {
      const BLOB_CHOICE& c2 = *q.c2;
      const int32_t a_id = q.a->unichar_id;
      // For example, k1 = -4 against -2.5 gives d = -1.5, in the second reading's favour.
      q.d = q.k1 - c2.certainty;
      const float d = q.d, r1 = q.r1, k1 = q.k1;
      // The confusions tested next keep the first reading outright: decided skips the scoring
      // rules while replace is still false.
      bool decided = false;
      if (mrz && (is(a_id, id.S) || is(a_id, id.s)) && is(c2.unichar_id, id.dollar) && q.m == 1) {
        decided = true;
      } else if (is(a_id, id.i) && is(q.w2, id.digit_5) && q.m == 1 &&
                 (q.p1.null_box() || 3 * width_of(q.p1) <= height_of(q.p1))) {
        // An i at least three times as tall as wide is too narrow for a 5: a box 6 wide and 20
        // high qualifies, since 18 <= 20.
        decided = true;
      } else if ((abs(height_of(q.b1) - height_of(q.b2)) > 15 || abs(q.b1.top - q.b2.top) > 15) && is(a_id, id.g) &&
                 is(q.w2, id.digit_8) && q.m == 1 && !q.neighbour_digit && q.larger_gap < q.h1 / 4) {
        // A g whose normalised height or top differs from the 8 by more than 15 stays, provided no
        // digit stands beside it and the gaps around it are under a quarter of its height.
        decided = true;
      }
      if (!decided) {
        // A box wider than tall speaks for an underscore or hyphen rather than an L.
        const bool wide_p1 = !q.p1.null_box() && width_of(q.p1) > height_of(q.p1);
        bool last_rule = false;
        if (comparison == 1) {
          if ((is(a_id, id.comma) || is(a_id, id.vertical_bar)) && is(c2.unichar_id, id.digit_1) && q.m == 1 &&
              q.h1 < 0.8f * fit->x_height && c2.rating > r1 - 5.0f)
            replace = false;
          else
            replace = !(d > 0.75f && c2.rating > r1);
        } else if (comparison == 4) {
          // The totals were only derived here, so each character has to prove itself, and in
          // alphabetic words with a clear lead in certainty.
          if (kind == kAlphabetic) {
            replace = c2.certainty >= -2.7f && d <= -1.0f && c2.rating <= r1;
          } else if (is(a_id, id.S) && is(c2.unichar_id, id.digit_5) && k1 > -2.5f && d < 0.5f &&
                     c2.rating - r1 < 4.0f) {
            replace = true;
          } else {
            replace = d <= 0.0f && c2.rating <= r1;
          }
        } else if (comparison == 2 && kind == kAlphabetic) {
          if (c2.certainty < -3.0f || d > -1.0f || c2.rating > r1)
            replace = false;
          else if (is(a_id, id.L) && (is(c2.unichar_id, id.underscore) || is(c2.unichar_id, id.hyphen)) && q.m == 1 &&
                   k1 > -3.0f)
            replace = wide_p1;
          else
            replace = true;
        } else if (comparison == 2 && kind == kNumeric) {
          // Several pieces under one reasonably certain character are taken for a split digit,
          // whatever the rating says.
          if (c2.certainty >= -5.0f && q.m > 1) {
            replace = true;
          } else {
            bool keep;
            // A second reading that is weak as a whole loses at a smaller deficit, 0.5 instead of
            // 1.
            if (c2_total <= -4.0f)
              keep = d > 0.5f;
            else if (is(a_id, id.B) && is(c2.unichar_id, id.digit_8) && q.m == 1 && k1 > -3.0f)
              keep = d > 0.4f && c2.rating - r1 > 4.0f;
            else
              keep = d > 1.0f;
            replace = !keep;
          }
        } else if (comparison == 2) {
          // With derived totals the gain in rating must at least match the gain in certainty. For
          // k1 = -3 against -2 the ratio is 1.5: ratings 12 and 6 give 2 and replace, 8 and 6 give
          // 1.33 and keep.
          if (derived)
            replace = d > -0.5f ? false : k1 / c2.certainty <= r1 / c2.rating;
          else
            replace = !(d > 0.0f || c2.rating > r1);
        } else if (kind == kNumeric) {
          // When id_document is set, a run whose certainty is at most half as far from zero holds
          // out: k1 = -1.5 against -4 goes on to the rules below.
          if (c2.certainty >= -5.0f && q.m > 1 && !(id_document && k1 >= 0.5f * c2.certainty)) {
            replace = true;
          } else if ((is(q.f->unichar_id, id.s) || is(q.f->unichar_id, id.S)) && is(c2.unichar_id, id.digit_5)) {
            replace = !(d > 1.0f || c2.rating - r1 > 5.0f);
          } else if (is(q.f->unichar_id, id.o) && is(c2.unichar_id, id.digit_0) && c2.certainty > -2.5f) {
            replace = !(d > 1.0f || c2.rating - r1 > 7.5f);
          } else {
            // An excess of 6 is accepted at d = -2.5, where the limit is 7, but an excess of 3 is
            // refused at d = 0.1, where it is 2.5. A rating better by 7.5 or more wins regardless
            // of d.
            float e = c2.rating - r1;
            if (e <= -7.5f)
              replace = true;
            else if (d > 0.25f)
              replace = false;
            else
              replace = !(e > excess_limit(d));
          }
        } else {
          // Class 3, mixed words and the alphabetic words the first test passes on.
          bool go_on = true;
          if (kind == kAlphabetic &&
              (c2.certainty < -2.5f || d > -2.0f || k1 / c2.certainty > r1 / c2.rating)) {
            // Alphabetic words are the hardest to change: the new character needs a certainty of
            // -2.5 or better, a lead of at least 2 and a matching gain in rating.
            replace = false;
            go_on = false;
          }
          if (go_on) {
            if (derived) {
              replace = d > -0.75f ? false : k1 / c2.certainty <= r1 / c2.rating;
            } else if ((is(a_id, id.s) || is(a_id, id.S)) &&
                       (is(c2.unichar_id, id.digit_5) || is(c2.unichar_id, id.digit_8))) {
              // A digit of doubtful certainty needs the larger lead before it replaces an S.
              replace = c2.certainty > -4.0f ? d <= -0.5f : d <= -0.75f;
            } else if (numeric_count > half && is(a_id, id.l) && is(c2.unichar_id, id.digit_1)) {
              // Where digits and number symbols prevail, the 1 is preferred to an l unless it is
              // clearly worse.
              replace = !(d > 0.5f || c2.certainty < -3.0f || c2.rating - r1 > 4.0f);
            } else if (is(a_id, id.L) && (is(c2.unichar_id, id.underscore) || is(c2.unichar_id, id.hyphen)) &&
                       q.m == 1 && !wide_p1) {
              if (k1 > -3.0f || (q.a->rating < -3.0f * q.a->certainty && q.a->certainty > -6.0f))
                replace = false;
              else
                last_rule = true;
            } else {
              last_rule = true;
            }
          }
          if (last_rule) replace = d <= -0.75f;
        }
      }
    }
    if (!replace) {
      // The index i stays, so the next character of the second reading can still be matched
      // against this run.
      ++j;
      continue;
    }
    // The second reading's character takes the place of the run.
    int status = one.choice->insert_unichar_id(q.w2, two.choice->blob_counts[j], i);
    // Tested before anything is removed, so a failed insertion loses no character from either
    // reading.
    if (status != 1) return status;
    two.choice->remove_unichar_ids(j, 1);
    // The insertion at i pushed the run up by one, so it now starts at i + 1; the blobs and lists
    // below follow the same pattern.
    one.choice->remove_unichar_ids(i + 1, q.m);
    POLY_BLOB* moved = static_cast<POLY_BLOB*>(list_unlink_at(&two.outword->blobs, j));
    if (moved) {
      // The outline is still in the second reading's normalisation. It has to go through image
      // coordinates into the first's, with the row's baseline spline, or later box comparisons
      // would be wrong.
      moved->baseline_denormalise(two.transform);
      moved->baseline_normalise(one.transform, &fit->spline);
      moved->bounding_box_recomputed();
      list_insert_at(&one.outword->blobs, i, moved);
    }
    for (int32_t k = 0; k < q.m; ++k) {
      SLINK* gone = list_unlink_at(&one.outword->blobs, i + 1);
      if (gone) POLY_BLOB::destroyer(gone);
    }
    if (q.m == 1) {
      auto* from = static_cast<BLOB_CHOICE_LIST*>(ptr_list_take_at(two.lists, j));
      auto* to = static_cast<BLOB_CHOICE_LIST*>(ptr_list_data_at(one.lists, i));
      // One for one, only the second's top choice moves, to the head of the list, and the first's
      // own choices remain behind it as alternatives.
      if (from && to && !from->is_empty()) list_insert_at(to, 0, list_unlink_at(from, 0));
      BLOB_CHOICE_LIST::delete_list(from);
    } else {
      auto* from = static_cast<BLOB_CHOICE_LIST*>(ptr_list_take_at(two.lists, j));
      // For a longer run no single list corresponds, so the second's whole list moves in and the
      // run's lists are deleted.
      if (ptr_list_insert_at(one.lists, i, from) != 1) {
        BLOB_CHOICE_LIST::delete_list(from);
        return ENGINE_NO_MEMORY;
      }
      for (int32_t k = 0; k < q.m; ++k) BLOB_CHOICE_LIST::delete_list(ptr_list_take_at(one.lists, i + 1));
    }
    // A replaced run shortens the lists, and this bound guards the look at the following
    // neighbour.
    count = one.lists->length();
    replaced_any = true;
    ++i;
  }
  if (!replaced_any) return 1;
  int status = one.choice->string_and_lengths(set, &one.choice->text, &one.choice->unichar_lengths);
  if (status != 1) return status;
  float least = 0.0f, sum = 0.0f;
  for (int32_t k = 0, n = one.lists->length(); k < n; ++k) {
    const BLOB_CHOICE* c = top_choice_at(one.lists, k);
    if (!c) continue;
    if (c->certainty < least) least = c->certainty;
    sum += c->rating;
  }
  // The word is as certain as its weakest character, and its rating is the sum over all top
  // choices.
  one.choice->certainty = least;
  one.choice->rating = sum;
  // Adopted blobs were unlinked from the second reading, so an empty list means none of its
  // characters was left over.
  if (two.outword->blobs.is_empty()) one.choice->permuter = 5;
  return 1;
}
