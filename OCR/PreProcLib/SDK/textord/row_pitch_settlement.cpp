/*
 * Settles a row's tentative pitch verdict from two sources: votes of rows with similar height
 * across the blocks, and how regularly the row's own blobs fill a pitch grid. Rows already firmly
 * fixed or proportional return early. For the others a winning vote supplies the pitch, then the
 * grid measurements go through threshold tests, and borderline rows fall back on the share of
 * blobs in fixed-pitch rows. Failing rows become proportional, with pitch 0 and no cells; passing
 * rows get pitch, spacing and character cells. Verdicts are written into the rows, so those
 * settled earlier influence the votes for later ones.
 */
#include "textord/row_pitch_settlement.h"

#include <math.h>

#include "ccstruct/list_elements.h"
#include "ccstruct/statistics.h"
#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"
#include "textord/cell_regularity.h"
#include "textord/pitch_cells.h"
#include "textord/pitch_fields.h"
#include "textord/word_break.h"
#include "vkstatus.h"

namespace {

bool single_use(const ROW_CELL_REGULARITY& r) {
  return r.nearest_single_use && r.first_single_use && r.last_single_use;
}

bool test_t1(const ROW_CELL_REGULARITY& r) {
  return r.nearest_fit >= 0.9 && r.first_fit >= 0.9 && r.last_fit >= 0.9 && r.blended_fit >= 0.9 &&
         r.gap_regularity >= 0.9 && r.cell_count >= r.largest_fit_base && single_use(r);
}

// Used below 25 cells. Less evidence calls for more: 0.925 instead of 0.9, at least 10 cells and
// every small mark centred.
bool test_t2(const ROW_CELL_REGULARITY& r) {
  return r.cell_count >= 10 && r.nearest_fit >= 0.925 && r.first_fit >= 0.925 && r.last_fit >= 0.925 &&
         r.gap_regularity >= 0.925 && r.cell_count >= r.largest_fit_base && single_use(r) &&
         r.centred_small_marks == r.small_marks;
}

// Used from 25 cells up, once the caller has found first_fit and blended_fit to be at least 0.9,
// so neither is asked for here.
bool test_t3(const ROW_CELL_REGULARITY& r) {
  return r.last_fit >= 0.9 && r.gap_regularity >= 0.9 && r.cell_count >= r.largest_fit_base && single_use(r) &&
         r.centred_small_marks == r.small_marks;
}

// Pitch and cells are cleared along with the decision, so no fixed-pitch remains stay on a
// proportional row.
void make_proportional(TO_ROW* row, int32_t confidence) {
  row_pitch_decision(row) = PITCH_CORRECTED_PROPORTIONAL;
  row_pitch_confidence(row) = confidence;
  row_fixed_pitch(row) = 0;
  row_char_cells(row).clear();
}

}  // namespace

// Blobs wider than a cell yet narrower than one and a half: a quarter of the
// row's letter-sized blobs so placed make the grid a count of touching
// groups, not of characters (serif capitals whose feet join by pairs: their
// centres fall at an even 1.5 letters).
bool blobs_overfill_cells(const TO_ROW* row, double pitch) {
  if (!row || !(pitch > 0)) return false;
  int32_t letters = 0, overfull = 0;
  for_each_element<BLOBNBOX>(const_cast<TO_ROW*>(row)->blob_list, [&](BLOBNBOX* b) {
    // Low blobs such as dots and dashes are not letters and would dilute the share.
    if (box_measures::box_height(b->box) < 0.6 * row->x_height) return;
    const int32_t w = box_measures::box_width(b->box);
    ++letters;
    // With a pitch of 20, widths from 23 to 29 count as overfull.
    if (w > 1.1 * pitch && w < 1.5 * pitch) ++overfull;
  });
  // 3 overfull blobs among 12 letters are enough, among 13 they are not. The minimum of 3 keeps
  // one or two wide blobs in a short row from deciding.
  return overfull >= 3 && 4 * overfull >= letters;
}

namespace {

float row_height(const TO_ROW* row, bool with_capitals) {
  return with_capitals ? row->x_height + row->ascender_rise : row->x_height;
}

}  // namespace

int settle_row_pitch(sdk_instance* instance, TO_ROW* row, TO_TEXT_BLOCK* block, TO_TEXT_BLOCK_LIST* blocks,
                     int32_t row_number, int32_t block_number) {
  (void)row_number;
  if (!instance || !instance->engine || !row || !block || !blocks) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  const int32_t decision = row_pitch_decision(row);
  if (decision == PITCH_FIXED) return 1;
  if (decision == PITCH_PROPORTIONAL) {
    row_fixed_pitch(row) = 0;
    row_char_cells(row).clear();
    return 1;
  }
  const int32_t top = static_cast<int32_t>(ceil(row->x_height * e->pitch_max_gap_xheights));
  HISTOGRAM same, other;
  int status = same.init(0, top);
  if (status == 1) status = other.init(0, top);
  if (status != 1) return status;

  const bool capitals = row_has_capitals(row) != 0;
  const double h = row_height(row, capitals);
  const int32_t weight = e->pitch_vote_weight;
  // Blob counts indexed by decision, 1 to 6; slot 0 stays unused.
  int64_t tally[7] = {};
  int32_t v_same = 0, v_other = 0;
  int32_t own_block_rows = 0;
  int32_t k = 0;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* b) {
    ++k;
    const bool in_block = k == block_number;
    for_each_element<TO_ROW>(b->row_list, [&](TO_ROW* r) {
      if (in_block) ++own_block_rows;
      const int32_t d = row_pitch_decision(r);
      if (d < 1 || d > 6) return;
      // The tally takes rows of every height, while the votes below come only from rows close to
      // this one's height.
      tally[d] += r->blob_list.length();
      // Uses this row's capitals flag, not r's own, so that both heights are measured alike.
      const double h2 = row_height(r, capitals);
      if (!(h2 > h * (1 - e->row_height_tolerance) && h2 < h * (1 + e->row_height_tolerance))) return;
      int32_t& votes = in_block ? v_same : v_other;
      HISTOGRAM& pitches = in_block ? same : other;
      const int32_t pitch = static_cast<int32_t>(row_fixed_pitch(r));
      switch (d) {
        case PITCH_FIXED:
          votes += weight;
          pitches.add(pitch, weight);
          break;
        case PITCH_WEAK_FIXED:
        case PITCH_CORRECTED_FIXED:
          votes += 1;
          pitches.add(pitch, 1);
          break;
        case PITCH_PROPORTIONAL:
          votes -= weight;
          break;
        // Whatever else passed the 1 to 6 check is one vote against fixed pitch.
        default:
          votes -= 1;
          break;
      }
    });
  });
  // Rows of the row's own block, plus one: weak evidence is trusted only in
  // small blocks.
  const int32_t row_counter = own_block_rows + 1;

  bool voted = false;
  // The own block must outvote a single firm row: with a weight of 5, one fixed row gives 5 and
  // fails, while one more weakly fixed row makes 6. Other blocks are asked only when this fails,
  // and there a surplus of 1 is enough.
  if (v_same > weight) {
    row_fixed_pitch(row) = same.ile(0.5f);
    voted = true;
  } else if (v_other >= 1) {
    row_fixed_pitch(row) = other.ile(0.5f);
    voted = true;
  }
  if (voted) {
    row_pitch_decision(row) = PITCH_CORRECTED_FIXED;
    row_pitch_voted(row) = 1;
  }
  row_pitch_confidence(row) = 0;
  // Without votes there is nothing to overturn an earlier correction to proportional.
  if (!voted && decision == PITCH_CORRECTED_PROPORTIONAL) {
    row_fixed_pitch(row) = 0;
    row_char_cells(row).clear();
    return 1;
  }

  ROW_CELL_REGULARITY R;
  bool measured = false;
  auto measure = [&]() {
    R = ROW_CELL_REGULARITY();
    measured = true;
    return measure_row_cell_regularity(instance, row, &R);
  };
  enum { PITCH_AND_SPACING, WEAK_TEST } next = PITCH_AND_SPACING;
  if (voted || decision == PITCH_CORRECTED_FIXED) {
    // A voted row, or a corrected fixed row without votes.
    status = measure();
    if (status != 1) return status;
    // Votes alone do not make a row fixed; its own blobs must fit the grid as well.
    if (!test_t1(R) || blobs_overfill_cells(row, R.grid_pitch)) {
      make_proportional(row, 100);
      return 1;
    }
    if (R.cell_count >= 25 ? test_t3(R) : test_t2(R))
      row_pitch_confidence(row) = R.cell_count >= 25 ? 90 : 50;
    else
      next = WEAK_TEST;
  } else {
    status = measure();
    if (status != 1) return status;
    const int32_t n = R.cell_count;
    if (blobs_overfill_cells(row, R.grid_pitch)) {
      make_proportional(row, 90);
      return 1;
    }
    if (n < 25) {
      if (test_t2(R)) {
        row_pitch_decision(row) = PITCH_CORRECTED_FIXED;
        row_pitch_confidence(row) = 50;
      } else {
        next = WEAK_TEST;
      }
    } else if (R.first_fit >= 0.9 && R.blended_fit >= 0.9) {
      if (test_t3(R)) {
        row_pitch_decision(row) = PITCH_CORRECTED_FIXED;
        row_pitch_confidence(row) = 90;
      } else if (R.nearest_fit >= 0.9 && R.last_fit >= 0.9 && R.gap_regularity >= 0.9 &&
                 n >= R.largest_fit_base && single_use(R)) {
        // This is all that test_t1 asks, so test_t3 can have failed only on small marks that are
        // off centre. The blob tally decides.
        next = WEAK_TEST;
      } else {
        make_proportional(row, 90);
        return 1;
      }
    } else {
      make_proportional(row, 90);
      return 1;
    }
  }
  if (next == WEAK_TEST) {
    const int32_t n = R.cell_count;
    const int64_t all = tally[1] + tally[2] + tally[3] + tally[4] + tally[5] + tally[6];
    const int64_t fixed = tally[1] + tally[2] + tally[5];
    // Fixed pitch survives only with at most 4 rows in the own block, 25 or more tallied blobs and
    // over 65 percent of them in fixed rows: 70 of 100 passes, 60 does not. Under 15 cells the
    // gaps must be regular too.
    if (row_counter > 5 || all < 25 || fixed <= 0.65 * all || (n < 15 && R.gap_regularity < 0.9)) {
      // Confidence -1 marks a verdict on fewer than 10 cells; otherwise the 0 set earlier stays.
      make_proportional(row, n < 10 ? -1 : row_pitch_confidence(row));
      return 1;
    }
    row_pitch_decision(row) = PITCH_CORRECTED_FIXED;
    if (n < 10) row_pitch_confidence(row) = -1;
  }

  // Pitch and spacing of a fixed row.
  const float least = static_cast<float>(e->min_corrected_pitch);
  // A pitch that is missing or too small is replaced by the median of the votes or the measured
  // grid pitch, and raised to the least allowed value if still below it.
  if (row_fixed_pitch(row) < least) {
    float pitch;
    if (v_same > 0)
      pitch = same.ile(0.5f);
    else if (v_same < 0 || v_other < 1)
      pitch = measured ? static_cast<float>(R.grid_pitch) : 0.0f;
    else
      pitch = other.ile(0.5f);
    row_fixed_pitch(row) = pitch < least ? least : pitch;
  }
  const float w = row_fixed_pitch(row);
  row->spacing = w;
  row->kerning = 0.25f * w;
  // A pitch of 40 gives a kerning of 10, a least space of 24, a greatest non-space of 16 and a
  // threshold of 20.
  row_min_space(row) = static_cast<int32_t>(0.6f * w);
  row_max_nonspace(row) = static_cast<int32_t>(0.4f * w);
  row_space_threshold(row) = (row_min_space(row) + row_max_nonspace(row)) / 2;
  // Cells found earlier are kept; the search runs only for a row without any.
  if (!row_char_cells(row).is_empty()) return 1;
  float pitch = w, occupied = 0, spread = 0;
  status = search_row_pitch(instance, row, &row->projection, row->projection_left, row->projection_right, &pitch,
                            &occupied, &row_char_cells(row), false, &spread);
  // The search may refine the pitch, while the spacing fields above keep the value it started
  // from.
  row_fixed_pitch(row) = pitch;
  return status;
}
