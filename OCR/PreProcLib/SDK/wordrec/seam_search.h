// The seam search: candidate split points of a blob's outlines paired into
// scored splits, combined into seams of up to three splits, and the best
// seam kept that neither cuts off a tiny piece nor crosses an outline. The
// general search looks at the sharpest inside corners; the column searches
// at splits along one vertical line.
#ifndef ENGINE_SEAM_SEARCH_H
#define ENGINE_SEAM_SEARCH_H

#include <stdint.h>

#include "cutil/plain_list.h"
#include "cutil/priority_heap.h"
#include "wordrec/seam.h"

struct sdk_instance;

constexpr int32_t kCandidateCapacity = 50;
constexpr int32_t kSeamQueueCapacity = 150;
constexpr int32_t kSeamPileCapacity = 150;
constexpr float kRejectedSeamScore = 9999.0f;

// How a queue run accepts seams.
enum SEAM_RUN_KIND {
  kSeamRunChecked,    // within the reject limit and clear of the outlines; stops early
  kSeamRunToEnd,      // clear of the outlines, any score, until the queue is empty
  kSeamRunUnchecked,  // every better seam, until the queue is empty
};

// One search: the blob, the candidate points, the seam queue and pile and
// the best seam so far (a copy the search owns until it hands it back).
struct SEAM_SEARCH {
  sdk_instance* instance = nullptr;
  CHOP_BLOB* blob = nullptr;
  EDGE_POINT* candidates[kCandidateCapacity] = {};
  int32_t candidate_count = 0;
  HEAP* queue = nullptr;
  POINTER_ARRAY* pile = nullptr;
  CHOP_SEAM* best = nullptr;
};

int find_blob_seam(sdk_instance* instance, CHOP_BLOB* blob, CHOP_SEAM** out);
int find_seam_at_column(sdk_instance* instance, CHOP_BLOB* blob, int16_t x, CHOP_SEAM** out);
int find_seam_at_shape_column(sdk_instance* instance, CHOP_BLOB* blob, int32_t unused1, int32_t unused2,
                              CHOP_SEAM** out);
int column_seam_search(sdk_instance* instance, CHOP_BLOB* blob, int16_t x, bool reject_step, CHOP_SEAM** out);

int pair_candidate_points(SEAM_SEARCH* search);
int pair_vertical_points(SEAM_SEARCH* search);
int pair_vertical_points_loose(SEAM_SEARCH* search);
int pair_vertical_points_with_fallback(SEAM_SEARCH* search);
// Takes over the split (none: only the queue is run).
int run_seam_queue(SEAM_SEARCH* search, CHOP_SPLIT* split, float score, SEAM_RUN_KIND kind);
int seam_total_score(const sdk_instance* instance, const CHOP_SEAM* seam, int16_t left_x, int16_t right_x,
                     float* score);
void queue_seam_keep_best(sdk_instance* instance, HEAP* queue, CHOP_SEAM* seam, float score);
int join_seam_with_pile(sdk_instance* instance, HEAP* queue, const POINTER_ARRAY* pile, const CHOP_SEAM* seam);
bool split_is_clear(const sdk_instance* instance, const CHOP_SPLIT* split, const CHOP_SEAM* best,
                    const CHOP_BLOB* blob);
void free_seam_pile(POINTER_ARRAY* pile);
void free_seam_queue(HEAP* queue);
int build_column_seam(sdk_instance* instance, CHOP_OUTLINE* first, int16_t x, int32_t low, int32_t high,
                      int32_t kind, CHOP_SEAM** out);

#endif
