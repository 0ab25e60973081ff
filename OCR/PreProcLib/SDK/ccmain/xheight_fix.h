// A word's own x-height and cap height from its blobs' heights (small
// capitals, superscripts and mixed sizes do not fit the row's), a trial
// x-height to recognise it again at, and the check of every accepted
// character's height against them: case-ambiguous letters may change case,
// characters that fit neither height are rejected.
#ifndef ENGINE_XHEIGHT_FIX_H
#define ENGINE_XHEIGHT_FIX_H

#include <stdint.h>

struct sdk_instance;
struct WERD_RES;
struct POLY_BLOB;
class HISTOGRAM;

// Heights are baseline-normalised (baseline 64, x-height 128), measured as
// a blob's box top - 64.

// The trial x-height in image units, 0 when no change is proposed. 1, or 2.
int re_estimate_x_ht(sdk_instance* instance, WERD_RES* word, float* trial_x_height);
// 1, 2 when out of memory, or a failure status.
int fix_case_by_height(sdk_instance* instance, WERD_RES* word);
// text: one character (at most 24 bytes, its case may change in place);
// confirmed (25 bytes): the character, or empty when the height fits
// neither case. Always 1.
int check_char_height(const sdk_instance* instance, char* text, float height, char* confirmed, const WERD_RES* word,
                      float x_height, float cap_height);

// Median for more than two values, mean for one or two, 0 when empty.
float histogram_centre(const HISTOGRAM& histogram);
bool is_dodgy_blob(const sdk_instance* instance, const POLY_BLOB* blob);
void estimate_ambiguous_heights(const sdk_instance* instance, const HISTOGRAM& ambiguous, float* x_estimate,
                                float* cap_estimate);
void refine_heights_by_case(const sdk_instance* instance, WERD_RES* word, float* x_estimate, float* cap_estimate);
void reject_doubtful_case_chars(const sdk_instance* instance, WERD_RES* word);
// (128 / fraction of caps - 128) x tolerance.
float xht_margin(const sdk_instance* instance);

#endif
