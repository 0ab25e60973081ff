// The first pass for Chinese, Japanese and Korean words. A character often
// falls apart into pieces that row making turned into words of their own
// and marked as a run; the run's first word is rebuilt from the pieces (or
// from itself turned a quarter turn) before it is read once and finished
// like any first-pass word.
//
// A word's run marks: `WERD::rerow_mark` is set on the first word of a run
// (its merge-run start), `WERD::rerow_value` counts the following pieces of
// the run, `WERD::rerow_flag` is 1 for a word turned a quarter turn.
#ifndef ENGINE_CJK_FIRST_PASS_H
#define ENGINE_CJK_FIRST_PASS_H

#include <stdint.h>

#include "ccmain/first_pass_steps.h"

class NORM_TRANSFORM;
struct CHOP_WORD;
struct WERD;

// 1 or the first failing step's status (2 out of memory; -16 while a page
// adaption step is not installed). A word without blobs is left as it is.
int run_word_first_pass_cjk(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row,
                            TEXT_BLOCK* block, uint8_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                            CHAR_SAMPLE_LIST* samples, PAGE_RESULT_ITERATOR* page);
// The same for the first word of a run: the merge decision first, then the
// reading under the fitted hypothesis of the chosen candidate.
int run_word_first_pass_cjk_merged(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row,
                                   TEXT_BLOCK* block, uint8_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                                   CHAR_SAMPLE_LIST* samples, PAGE_RESULT_ITERATOR* page);

// Rewrites the run's first word from the chosen candidate (and empties the
// pieces it took in); the iterator stands on the word before and after.
int decide_cjk_word_merge(sdk_instance* instance, WERD_RES* word, TEXT_ROW* row, TEXT_BLOCK* block,
                          PAGE_RESULT_ITERATOR* page, Recognizer* recogniser);

// One candidate: a word of one blob made of one or more words' blobs, its
// baseline fitted into its fourth hypothesis, its normalised copy, its
// segmentation form and its transform. All null when the words had no blob.
struct MERGED_CANDIDATE {
  WERD* word = nullptr;
  WERD* copy = nullptr;
  CHOP_WORD* chop = nullptr;
  NORM_TRANSFORM* transform = nullptr;
  MERGED_CANDIDATE() = default;
  MERGED_CANDIDATE(const MERGED_CANDIDATE&) = delete;
  MERGED_CANDIDATE& operator=(const MERGED_CANDIDATE&) = delete;
  ~MERGED_CANDIDATE() { release(); }
  void release();
};
// words: count entries, null ones skipped; 1, 2, or a step's failure with
// nothing handed out.
int build_merged_word_candidate(sdk_instance* instance, WERD_RES* const* words, int32_t count, TEXT_ROW* row,
                                TEXT_BLOCK* block, Recognizer* recogniser, bool rotate, MERGED_CANDIDATE* out);

// The certainties the merge decision compares (-10000 for a missing or
// unread candidate). n words in the run; a[i] word i alone, p[k-1] the
// first k words merged, r[i] word i turned (read only for i <= max(1, m),
// m the most certain p); q words 1 and 2 merged.
constexpr int32_t kCjkMaxRun = 64;
constexpr float kCjkUnread = -10000.0f;
struct CJK_MERGE_SCORES {
  int32_t n = 0;
  int32_t run_length = 0;         // merge-run length of the first word
  bool word1_exists = false;
  int32_t word1_run_length = 0;   // merge-run length of word 1
  bool exists[kCjkMaxRun + 1] = {};  // word i of the run exists on the page
  float a[kCjkMaxRun] = {}, p[kCjkMaxRun] = {}, r[kCjkMaxRun] = {};
  float q = kCjkUnread;
};
// The most certain prefix (first on ties).
int32_t cjk_best_prefix(const CJK_MERGE_SCORES& s);
// How many following words join the first (0: the first alone), and whether
// the first word alone turned a quarter turn is taken instead.
int32_t choose_cjk_merge(const CJK_MERGE_SCORES& s, bool* rotated);

#endif
