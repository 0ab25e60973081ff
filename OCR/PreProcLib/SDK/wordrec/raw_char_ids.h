// Characters the rules name by their raw position in the English character
// set rather than by text. Each constant says which character the
// language data's order puts there; tools/langdata/raw_id_uses.tsv lists
// the same uses, and a test holds the two together.
#ifndef ENGINE_RAW_CHAR_IDS_H
#define ENGINE_RAW_CHAR_IDS_H

#include <stdint.h>

namespace raw_ids {

// Three-outline blobs: a descender letter read before a letter (g before x
// or q), and a tall letter read before an x-height one (B before e).
constexpr int32_t kThreeOutlineFirst = 16;                    // g
constexpr int32_t kThreeOutlineSecond[2] = {45, 48};          // x, q
constexpr int32_t kThreeOutlineTallFirst = 2;                 // B
constexpr int32_t kThreeOutlineTallSecond = 7;                // e
// Small or thin characters a tiny single outline may really be.
constexpr int32_t kTinyKeepers[11] = {8, 26, 32, 34, 46, 72, 77, 86, 94, 97, 106};  // - = | . ` ; ^ ~ ! ' l
// The entry rules: a small mark on the baseline becomes a full stop unless
// it already reads as one of the marks.
constexpr int32_t kBaselineDot = 34;                          // .
constexpr int32_t kMarkKeepers[6] = {8, 23, 34, 46, 77, 86};  // - : . ` ^ ~
constexpr int32_t kNotCPair[2] = {69, 33};                    // G, <
constexpr int32_t kOpenRight = 33;                            // <
constexpr int32_t kHighMarks[2] = {79, 84};                   // opening and closing single quote
constexpr int32_t kHighMarkTarget = 97;                       // '
constexpr int32_t kStackedF = 107;                            // the fi ligature
// Japanese small marks (Japanese character set only).
constexpr int32_t kJapaneseSmallDot = 11;
constexpr int32_t kJapaneseSmallCircle = 3377;

}  // namespace raw_ids

#endif
