// Fuzzy spaces: runs of words joined by gaps that may or may not be spaces
// are tried with the closest words joined step by step, recognised again,
// and the spacing that scores best is kept; single words are also tried
// split at their noisiest blob (a noise dot taken for a character).
#ifndef ENGINE_FUZZY_SPACES_H
#define ENGINE_FUZZY_SPACES_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct sdk_instance;
struct WERD_RES;
struct ROW_RES;
struct BLOCK_RESULT;
struct PAGE_RESULT;
struct POLY_BLOB;
struct TEXT_ROW;

// Every word done: the spacing needs no search.
constexpr int16_t kPerfectSpacing = 999;

// A list of word results in row order; the list owns them.
typedef std::vector<WERD_RES*> WORD_RUN;

// 1, or a failure status (-16 while recognition or the dictionary is not
// installed and a word needs it).
int fix_fuzzy_spaces(sdk_instance* instance, int32_t word_count, PAGE_RESULT* page);
int fix_fuzzy_space_list(sdk_instance* instance, WORD_RUN* run, ROW_RES* row, BLOCK_RESULT* block);
int match_current_words(sdk_instance* instance, WORD_RUN* run, ROW_RES* row, BLOCK_RESULT* block);
int eval_word_spacing(sdk_instance* instance, const WORD_RUN& run, const TEXT_ROW* row, int16_t* score);
// 1, 2 when out of memory; fewer than two visible words empty the run.
int join_closest_words(sdk_instance* instance, WORD_RUN* run);

// Replaces run[index] by its best split; *count: the words now in its place.
int split_noisy_word(sdk_instance* instance, WORD_RUN* run, size_t index, ROW_RES* row, BLOCK_RESULT* block,
                     size_t* count);
int fix_noise_space_list(sdk_instance* instance, WORD_RUN* run, ROW_RES* row, BLOCK_RESULT* block);
int eval_noise_spacing(sdk_instance* instance, const WORD_RUN& run, const TEXT_ROW* row, int16_t* score);
int break_noisiest_word(sdk_instance* instance, WORD_RUN* run);
// Index of the blob to split at, or -1; its score.
int32_t noisiest_blob(const sdk_instance* instance, WERD_RES* word, float* score);
float blob_noise_score(const sdk_instance* instance, const POLY_BLOB* blob);

bool spacing_word_done(const sdk_instance* instance, WERD_RES* word);
bool is_digit_or_number_punct(const sdk_instance* instance, WERD_RES* word, int32_t index);
bool uniformly_spaced(const sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row);
// A deep copy of a word result (null when out of memory).
WERD_RES* copy_word_result(const WERD_RES* source);
void free_run(WORD_RUN* run);

#endif
