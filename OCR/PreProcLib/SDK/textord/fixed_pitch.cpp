/*
 * Decides whether text rows are set in fixed or proportional pitch. compute_fixed_pitch drives it:
 * prepare_block_pitch sets a block's spacing limits, takes repeated characters out of the rows and
 * estimates row pitches; vote_block_pitch then classifies the rows and lets them vote; finally
 * settle_row_pitch runs for the rows with the block decisions in place. Results pass between these
 * stages in fields of the rows and blocks, so the order matters. A status of 1 means success, and
 * other values are handed back to the caller.
 */
#include "textord/fixed_pitch.h"

#include <math.h>

#include "ccstruct/blob_box_geometry.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/statistics.h"
#include "ccutil/error_code.h"
#include "Engine/sdk_instance.h"
#include "textord/box_run_words.h"
#include "textord/pitch_cells.h"
#include "textord/pitch_fields.h"
#include "textord/repeated_runs.h"
#include "textord/row_gap_pitch.h"
#include "textord/row_pitch_settlement.h"
#include "vkstatus.h"

namespace {

constexpr uint16_t W_DONT_CHOP = 0x100;
constexpr uint16_t W_REP_CHAR = 0x200;

// Reports a bad height and carries on. The negated test also catches a NaN, which x_height <= 0
// would miss.
void check_row_xheight(const TO_ROW* row) {
  if (!(row->x_height > 0)) ASSERT_FAILED.error("compute_fixed_pitch", ERR_CONTINUE, "row->xheight > 0");
}

}  // namespace

// Turns runs of boxes sharing a nonzero group_id into words kept apart in the row's repeated-word
// list. A group_count of -1 means the row has not been marked yet, so it is marked here first; 0
// means there is nothing to take out.
int make_repeated_char_words(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  return for_each_element_status<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    if (row->blob_list.is_empty()) return 1;
    if (row->group_count == -1) {
      int status = mark_repeated_runs(instance, row, recogniser, block->block_x_height);
      if (status != 1) return status;
    }
    if (row->group_count == 0) return 1;
    BLOBNBOX_IT it(&row->blob_list);
    SLINK* first = it.data();
    bool at_start = true;
    // Boxes of a run leave the row as its word is made, so the walk ends
    // when it comes back to the row's first box or the row is empty.
    for (int32_t guard = row->blob_list.length(); guard > 0 && !it.empty(); --guard) {
      BLOBNBOX* box = static_cast<BLOBNBOX*>(it.data());
      const int32_t set = box->group_id;
      // Ungrouped and joined boxes stay in the row; passing one also means later words no longer
      // open the row.
      if (set == 0 || box->joined) {
        it.forward();
        at_start = false;
        if (it.data() == row->blob_list.first() || it.data() == first) break;
        continue;
      }
      // Counts neighbours with the same id, stopping at the row's first box because the list is
      // circular. Ids 0, 5, 5, 5, 0 give a run of 3 from the second box.
      int32_t run = 1;
      for (SLINK* p = box->next; p != row->blob_list.first() && static_cast<BLOBNBOX*>(p)->group_id == set;
           p = p->next)
        ++run;
      // True when the run reaches the row's end. This and starts_row must be worked out before the
      // word is made, since that takes the boxes out of the list being followed.
      const bool wraps = [&] {
        SLINK* p = box;
        for (int32_t i = 0; i < run; ++i) p = p->next;
        return p == row->blob_list.first();
      }();
      const bool starts_row = box == row->blob_list.first();
      WERD* word = nullptr;
      // at_start is needed besides starts_row: with ids 5, 5, 7, 7, taking out the 5s makes a 7
      // the row's first box, yet its word does not open the row.
      int status = make_word_from_box_run(&it, run, starts_row && at_start, false, false, 1, &word);
      if (status != 1) return status;
      word->set_flag(W_DONT_CHOP, true);
      word->set_flag(W_REP_CHAR, true);
      row_repeated_words(row).append_element(word);
      at_start = false;
      if (wraps || it.empty()) break;
      // The old first box may just have left with the word, so the stopping point is read again.
      first = row->blob_list.first();
    }
    return 1;
  });
}

// Estimates a pitch for each row. A status other than 1 is a failure, whereas ok == false only
// means that the row gave no usable estimate.
int compute_block_row_pitches(sdk_instance* instance, TO_TEXT_BLOCK* block, bool testing) {
  if (!instance || !instance->engine || !block) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  return for_each_element_status<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    check_row_xheight(row);
    int status = compute_projection(instance, row);
    if (status != 1) return status;
    const int32_t n = static_cast<int32_t>(ceil(row->x_height * e->pitch_max_gap_xheights));
    bool ok = false;
    status = compute_row_gap_clusters(instance, row, n, testing, &ok);
    if (status != 1) return status;
    if (ok) {
      status = estimate_row_pitch(instance, row, n, e->close_blob_gap + 1, block, testing, &ok);
      if (status != 1) return status;
    }
    if (ok) {
      // A pitch of 0 with ok set marks a row without fixed pitch, which takes its spacing from the
      // proportional estimates.
      if (row_fixed_pitch(row) == 0) {
        row->spacing = row_pr_space(row);
        row->kerning = row_pr_nonspace(row);
      }
    } else {
      // The zero pitch also makes vote_block_pitch leave this row unclassified, so it stays
      // undecided in the count.
      row_fixed_pitch(row) = 0;
      row_pitch_decision(row) = PITCH_UNDECIDED;
    }
    return 1;
  });
}

int prepare_block_pitch(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t block_number, bool testing,
                        void* recogniser) {
  (void)block_number;
  if (!instance || !instance->engine || !block) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  const float h = block->block_x_height;
  // These defaults are set before the check for rows, so an empty block gets them too. The space
  // follows from the kern: a height of 20, a kern factor of 0.25 and a ratio of 2 would give a
  // kern of 5 and a space of 10.
  block_min_space(block) = static_cast<int32_t>(floor(h * e->block_min_space_xheights));
  block_min_space_float(block) = static_cast<float>(block_min_space(block));
  block_max_nonspace_float(block) = static_cast<float>(ceil(h * e->block_max_nonspace_xheights));
  block_fixed_pitch(block) = 0;
  block_kern_size(block) = h * static_cast<float>(e->kern_gap_xheights);
  block_space_size(block) = block_kern_size(block) * static_cast<float>(e->space_kern_ratio);
  if (block->row_list.is_empty()) return 1;
  if (!(h > 0)) ASSERT_FAILED.error("prepare_block_pitch", ERR_CONTINUE, "block->xheight > 0");
  // Must come before the pitch estimates, so that they work on rows from which the repeated runs
  // have been taken.
  int status = make_repeated_char_words(instance, block, recogniser);
  if (status != 1) return status;
  return compute_block_row_pitches(instance, block, testing);
}

int try_page_fixed_pitch(sdk_instance* instance, const int16_t page_size[2], TO_TEXT_BLOCK_LIST* blocks,
                         bool* page_decided, float gradient) {
  (void)instance;
  (void)page_size;
  (void)blocks;
  (void)gradient;
  if (!page_decided) return VK_ERR_INVALID_PARAMETER;
  // The page as a whole never settles the pitch: every block votes.
  *page_decided = false;
  return 1;
}

// Refines the row's pitch and grades it by how large the spread is relative to that pitch. It
// needs the projection made by compute_block_row_pitches and a starting pitch in the row.
int classify_row_pitch(sdk_instance* instance, TO_ROW* row) {
  if (!instance || !instance->engine || !row) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  float pitch = row_fixed_pitch(row), occupied = 0, spread = 0;
  int status = search_row_pitch(instance, row, &row->projection, row->projection_left, row->projection_right, &pitch,
                                &occupied, &row_char_cells(row), false, &spread);
  row_fixed_pitch(row) = pitch;
  if (status != 1) return status;
  const double p = pitch;
  int32_t decision;
  // Limits scale with the pitch: a factor of 0.1 at pitch 20 would allow a spread below 2. A row
  // within the side limit that misses the second limit or has capitals drops to weak fixed in the
  // next branch.
  if (spread < e->fixed_side_sync_spread * p && spread < e->fixed_sync_spread * p && !row_has_capitals(row)) {
    // An exact fit on a short row counts only as weak: 8 boxes with 7 occupied and spread 0 give
    // weak fixed, while the same row with a small nonzero spread gives fixed.
    decision = row->blob_list.length() <= 11 && occupied < 10 && spread == 0 ? PITCH_WEAK_FIXED : PITCH_FIXED;
  } else if (spread < e->fixed_side_sync_spread * p) {
    decision = PITCH_WEAK_FIXED;
  } else if (spread < e->weak_prop_sync_spread * p) {
    decision = PITCH_WEAK_PROPORTIONAL;
  } else {
    decision = PITCH_PROPORTIONAL;
  }
  row_pitch_decision(row) = decision;
  return 1;
}

// counts must have room for 7 entries; decisions outside 0 to 6 are left out.
void count_row_pitch_decisions(TO_TEXT_BLOCK* block, int32_t counts[7]) {
  for (int i = 0; i < 7; ++i) counts[i] = 0;
  for_each_element<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    int32_t d = row_pitch_decision(row);
    if (d >= 0 && d <= 6) ++counts[d];
  });
}

// Classifies the rows that have a pitch, then sets the block's decision from the counts. Weak rows
// matter only when there is no firm row of either kind.
int vote_block_pitch(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  if (!instance || !instance->engine || !block) return VK_ERR_INVALID_PARAMETER;
  int status = for_each_element_status<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    check_row_xheight(row);
    return row_fixed_pitch(row) > 0 ? classify_row_pitch(instance, row) : 1;
  });
  if (status != 1) return status;
  int32_t c[7];
  count_row_pitch_decisions(block, c);
  const int32_t w = instance->engine->pitch_vote_weight;
  const int32_t F = c[PITCH_FIXED], PF = c[PITCH_WEAK_FIXED], P = c[PITCH_PROPORTIONAL],
                PP = c[PITCH_WEAK_PROPORTIONAL];
  int32_t decision;
  // One side must outnumber the other by more than w times. With w = 3, 7 fixed against 2
  // proportional gives fixed (6 < 7), but 6 against 2 stays undecided. A single firm row with none
  // against it decides the block.
  if (w * P < F)
    decision = PITCH_FIXED;
  else if (P > w * F)
    decision = PITCH_PROPORTIONAL;
  else if (F > 0 || P > 0)
    decision = PITCH_UNDECIDED;
  else if (w * PP < PF)
    decision = PITCH_WEAK_FIXED;
  else if (PP > w * PF)
    decision = PITCH_WEAK_PROPORTIONAL;
  else
    decision = PITCH_UNDECIDED;
  block_pitch_decision(block) = decision;
  return 1;
}

int compute_fixed_pitch(sdk_instance* instance, const int16_t page_size[2], TO_TEXT_BLOCK_LIST* blocks, bool testing,
                        void* recogniser, float gradient, double unused) {
  (void)unused;
  if (!instance || !instance->engine || !blocks) return VK_ERR_INVALID_PARAMETER;
  int32_t number = 0;
  // The whole list is prepared before the voting, and voted on before any row is settled, because
  // settle_row_pitch receives the full block list.
  int status = for_each_element_status<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    return prepare_block_pitch(instance, block, ++number, testing, recogniser);
  });
  if (status != 1) return status;
  bool decided = false;
  status = try_page_fixed_pitch(instance, page_size, blocks, &decided, gradient);
  if (status != 1) return status;
  if (!decided) {
    status = for_each_element_status<TO_TEXT_BLOCK>(
        *blocks, [&](TO_TEXT_BLOCK* block) { return vote_block_pitch(instance, block); });
    if (status != 1) return status;
  }
  // Numbering starts again for this pass; blocks, and rows within each block, count from 1.
  number = 0;
  return for_each_element_status<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    ++number;
    int32_t row_number = 0;
    return for_each_element_status<TO_ROW>(block->row_list, [&](TO_ROW* row) {
      return settle_row_pitch(instance, row, block, blocks, ++row_number, number);
    });
  });
}
