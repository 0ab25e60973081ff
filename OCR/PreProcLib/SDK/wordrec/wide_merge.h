// Joining the pieces of one wide-script character (a radical and the rest,
// strokes that do not touch) before a word is read: per blob, whether it
// reads better alone or joined with the next one, two or more blobs.
#ifndef ENGINE_WIDE_MERGE_H
#define ENGINE_WIDE_MERGE_H

#include <stdint.h>

#include "ccstruct/choices.h"
#include "ccstruct/seg_records.h"
#include "cutil/generic_vector.h"

struct sdk_instance;

constexpr int32_t kWideMergeMaxCandidates = 8;

// What the decision sees for start blob t and candidate lengths 0..n.
struct WIDE_MERGE_CANDIDATES {
  int32_t n = 0;
  int32_t best = 0;
  float J[kWideMergeMaxCandidates + 1] = {};  // joined t..t+k, first certainty
  float M[kWideMergeMaxCandidates + 1] = {};  // lowest single certainty over t..t+k
  int32_t ID[kWideMergeMaxCandidates + 1] = {};
  int32_t pair_id = -1;          // t+1 joined with t+2
  float pair_certainty = -10000.0f;
  int32_t id0 = -1, id1 = -1;    // first ids of t and t+1
  float c0 = 0, c1 = 0, c2 = 0;  // first certainties of t, t+1, t+2
  int32_t limit1 = 0;            // join limit of t+1
  bool kind3 = false;            // both id0 and id1 have kind 3
};

// Number of following blobs to merge into t.
int32_t wide_merge_count_chinese(const WIDE_MERGE_CANDIDATES& c);
int32_t wide_merge_count_japanese(const WIDE_MERGE_CANDIDATES& c);

// 1, 2 when the working arrays cannot be made, or a classification status.
// The kind table (one byte per character id) comes with the Japanese data.
int merge_wide_script_pieces(void* recognizer, sdk_instance* instance, CHOP_WORD* word,
                             GenericVector<BLOB_CHOICE_LIST*>* choices, int32_t blob_count,
                             const uint8_t* kinds = nullptr, int32_t kind_count = 0);

#endif
