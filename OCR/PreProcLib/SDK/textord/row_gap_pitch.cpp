/*
 * Sizes a row's gaps and then its character pitch, both from histograms of the distances between
 * neighbouring blob boxes. The gap step stores a non-space and a space size twice over, once for a
 * proportional and once for a fixed-pitch reading. The pitch step starts from the fixed-pitch
 * pair, so the gap clusters must be computed first. It samples the row with and without merging
 * close boxes, picks the more convincing set and stores a weak verdict. Too little evidence is no
 * error: the status is 1 and *ok stays false.
 */
#include "textord/row_gap_pitch.h"

#include <math.h>
#include <stdlib.h>

#include "ccstruct/statistics.h"
#include "cutil/engine_qsort.h"
#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"
#include "textord/pitch_fields.h"
#include "textord/word_break.h"
#include "vkstatus.h"

using box_measures::box_width;

namespace {

constexpr int32_t kMostClusters = 10;

// Width of the middle half of the samples, so a few stray distances hardly move it.
float spread(const HISTOGRAM& h) { return h.ile(0.75f) - h.ile(0.25f); }

}  // namespace

int compute_row_gap_clusters(sdk_instance* instance, TO_ROW* row, int32_t n, bool testing, bool* ok) {
  (void)testing;
  if (!instance || !instance->engine || !row || !ok) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  *ok = false;
  HISTOGRAM gaps;
  int status = gaps.init(0, n);
  if (status != 1) return status;
  if (row->blob_list.is_empty()) return 1;
  BLOBNBOX* first = row->blob_list.first_box();
  int32_t right = first->box.right;
  for (SLINK* p = first->next; p != first; p = p->next) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(p);
    // A joined box also leaves the right edge alone, so the gap is measured across it.
    if (b->joined) continue;
    int32_t gap = b->box.left - right;
    if (gap < n) gaps.add(gap, 1);
    right = b->box.right;
  }
  if (gaps.total() == 0) return 1;
  const float x = row->x_height;
  // Adding 1.5 before truncation rounds and adds one: 2.3 gives 3, and a product near 0 still
  // gives 1.
  status = gaps.smooth(static_cast<int32_t>(x * e->gap_smooth_xheights + 1.5));
  if (status != 1) return status;
  // One slot more than the limit, since results are read from index 1 up.
  HISTOGRAM clusters[kMostClusters + 1];
  int32_t count = 0, previous;
  do {
    previous = count;
    // The count goes back in with each pass; the loop ends when a pass finds nothing new or 10
    // clusters exist, the capacity of m.
    status = gaps.cluster(kMostClusters, clusters, &count,
                          static_cast<int32_t>(static_cast<float>(e->gap_cluster_lower_xheights * x)),
                          static_cast<float>(e->gap_cluster_upper_xheights * x), static_cast<float>(e->space_kern_ratio));
    if (status != 1) return status;
  } while (count > previous && count <= 9);
  if (count == 0) return 1;
  float m[kMostClusters];
  for (int32_t i = 0; i < count; ++i) m[i] = clusters[i + 1].ile(0.5f);
  // The scans below take the first median past a limit, which only works in ascending order.
  engine_qsort(m, static_cast<size_t>(count), sizeof(float), compare_floats_ascending);

  const float L = static_cast<float>(e->kern_gap_xheights * x);
  const float default_space = static_cast<float>(e->space_kern_ratio) * L;
  // Worked case: with L = 6 and medians 2, 4 and 15, j stops at 2, so the non-space is 4 and the
  // space is 15 if that reaches the least space width, else the default.
  if (m[0] < L) {
    int32_t j = 0;
    while (j < count && m[j] < L) ++j;
    if (j == count) {
      row_pr_nonspace(row) = m[count - 1];
      row_pr_space(row) = default_space;
    } else {
      row_pr_nonspace(row) = m[j - 1];
      row_pr_space(row) = default_space;
      const float least = static_cast<float>(e->prop_space_min_xheights * x);
      for (int32_t i = j; i < count; ++i)
        if (m[i] >= least) {
          row_pr_space(row) = m[i];
          break;
        }
    }
  } else if (count == 1) {
    row_pr_nonspace(row) = L;
    row_pr_space(row) = m[0];
  } else {
    row_pr_nonspace(row) = m[0];
    row_pr_space(row) = m[1];
  }
  const float F = static_cast<float>(e->fp_space_min_xheights * x);
  if (m[0] >= F) {
    row_fp_nonspace(row) = F;
    row_fp_space(row) = m[0];
  } else {
    int32_t j = 0;
    while (j < count && m[j] < F) ++j;
    if (j < count) {
      // m[0] is below F here, so j is at least 1 and m[j - 1] exists.
      row_fp_nonspace(row) = m[j - 1];
      row_fp_space(row) = m[j];
    } else {
      row_fp_nonspace(row) = m[count - 1];
      row_fp_space(row) = x;
    }
  }
  *ok = true;
  return 1;
}

// Grows a pending box over close neighbours and closes it at a gap of at least merge_gap. A sample
// needs two closed boxes in succession, both near one pitch wide, with a gap below gap_threshold
// between them, so word spaces give none.
bool collect_gap_and_pitch_samples(TO_ROW* row, HISTOGRAM* gaps, HISTOGRAM* pitches, float pitch, float gap_threshold,
                                   int32_t merge_gap) {
  gaps->clear();
  pitches->clear();
  if (!row || row->blob_list.is_empty()) return false;
  BLOBNBOX* first = row->blob_list.first_box();
  BOX16 pending = first->box;
  bool previous_valid = false;
  int32_t previous_right = 0, previous_centre = 0;
  SLINK* p = first;
  for (;;) {
    p = p->next;
    BLOBNBOX* b = static_cast<BLOBNBOX*>(p);
    // The walk ends on meeting the first box again. The joined and merge_gap tests are waived
    // there: skipping a joined first box would loop forever, and the last pending box has no real
    // gap after it.
    const bool wrapped = b == first;
    if (!wrapped && b->joined) continue;
    const int32_t gap = b->box.left - pending.right;
    if ((gap < merge_gap && !wrapped) || !b->has_blob()) {
      pending += b->box;
    } else {
      const int32_t w = box_width(pending);
      const float ratio = static_cast<float>(w) / pitch;
      // With a pitch of 20 a width of 15 is taken; one of 35 is not and breaks the chain.
      if (0.4 < ratio && ratio < 1.6) {
        const int32_t centre = static_cast<int32_t>(pending.left + w * 0.5);
        if (previous_valid) {
          gaps->add(pending.left - previous_right, 1);
          pitches->add(centre - previous_centre, 1);
        }
        previous_valid = gap_threshold > gap;
        previous_right = pending.right;
        previous_centre = centre;
      } else {
        previous_valid = false;
        previous_right = pending.right;
      }
      pending = b->box;
    }
    if (wrapped) break;
  }
  return gaps->total() > 2;
}

int estimate_row_pitch(sdk_instance* instance, TO_ROW* row, int32_t n, int32_t merge_gap, TO_TEXT_BLOCK* block,
                       bool testing, bool* ok) {
  (void)testing;
  if (!instance || !instance->engine || !row || !block || !ok) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  *ok = false;
  HISTOGRAM gaps, pitches;
  int status = gaps.init(0, n);
  if (status == 1) status = pitches.init(0, n);
  if (status != 1) return status;
  row_fixed_pitch(row) = 0;
  const float x = row->x_height;
  float s = row_fp_space(row);
  if (s > 1.6f * x) s = x;
  const float t = s < row_fp_nonspace(row) ? s : row_fp_nonspace(row);
  const float g = 0.5f * (t + s);

  // Start values above n mark a set without samples; both still above n further down means
  // undecided.
  float gA = 0.0001f, pA = 2.0f * n, mA = s;
  if (collect_gap_and_pitch_samples(row, &gaps, &pitches, s, g, merge_gap)) {
    gA = spread(gaps);
    pA = spread(pitches);
    mA = pitches.ile(0.5f);
  }
  float gB = 0.0001f, pB = 3.0f * n;
  // A merge gap of 0 joins only boxes that overlap sideways. If the median pitch then falls below
  // g, the assumed pitch was too large and sampling is repeated with that median.
  if (collect_gap_and_pitch_samples(row, &gaps, &pitches, s, g, 0)) {
    gB = spread(gaps);
    pB = spread(pitches);
    const float mB = pitches.ile(0.5f);
    if (mB < g && collect_gap_and_pitch_samples(row, &gaps, &pitches, mB, mB, 0)) {
      gB = spread(gaps);
      pB = spread(pitches);
    }
  }
  if (pB > n && pA > n) {
    row_pitch_decision(row) = PITCH_UNDECIDED;
    return 1;
  }
  float gap_spread = gA, pitch_spread = pA, median = mA;
  // Compares gap spread over pitch spread by cross products, avoiding a division by zero. Gap and
  // pitch spreads of 6 and 2 beat 4 and 2, since 12 >= 8.
  if (gB * pA >= pB * gA) {
    gap_spread = spread(gaps);
    pitch_spread = spread(pitches);
    median = pitches.ile(0.5f);
  }
  const double bx = block->block_x_height;
  // In fixed pitch the centres step evenly while the gaps vary with letter width, so the pitch
  // spread must be small against both the gap spread and the x-height.
  const bool fixed = gap_spread * e->gap_pitch_spread_ratio > pitch_spread &&
                     e->pitch_spread_max_xheights * bx > pitch_spread && e->pitch_max_xheights * bx > median;
  row_pitch_decision(row) = fixed ? PITCH_WEAK_FIXED : PITCH_WEAK_PROPORTIONAL;
  row_fixed_pitch(row) = median;
  row->kerning = gaps.ile(0.5f);
  int32_t w = static_cast<int32_t>(t + median) / 2;
  if (static_cast<float>(w) > median) w = static_cast<int32_t>(median);
  row_min_space(row) = w;
  row_max_nonspace(row) = w;
  row_space_threshold(row) = w;
  row->spacing = median;
  *ok = true;
  return 1;
}
