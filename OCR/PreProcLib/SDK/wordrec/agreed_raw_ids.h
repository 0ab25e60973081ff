// Characters the agreed-choice, zone and mode rules name by their raw
// position in the English character set (see raw_char_ids.h; the same
// uses are listed in tools/langdata/raw_id_uses.tsv).
#ifndef ENGINE_AGREED_RAW_IDS_H
#define ENGINE_AGREED_RAW_IDS_H

#include <stdint.h>

namespace raw_ids {

// Small or thin characters a tiny single outline may really be.
constexpr int32_t kAgreedTinyKeepers[11] = {8, 26, 32, 34, 46, 72, 77, 86, 94, 97, 106};  // - = | . ` ; ^ ~ ! ' l

// Field data: the set's first position (the blank) read for a stroke or a dash.
constexpr int32_t kFieldBlank = 0;

// The Japanese similar-character step (Japanese character set only).
constexpr int32_t kJaRescored = 1370;                          // re-scored by its outline features
constexpr int32_t kJaGroupA[3] = {88, 2935, 1969};             // low, middle, high
constexpr int32_t kJaGroupB[6] = {11, 39, 1558, 2534, 2891, 3377};  // small marks: low 11, high 3377
constexpr int32_t kJaPairFirst = 1141, kJaPairSecond = 2888;   // a part below a larger one
constexpr int32_t kJaFixed = 1718;
constexpr int32_t kJaFixedKin[5] = {390, 654, 2512, 2613, 3700};  // read for it
constexpr int32_t kJaCapitalPair[2] = {78, 70};
constexpr int32_t kJaPostDot = 147, kJaPostDotInsert = 2980;
constexpr int32_t kJaThreePart = 2317, kJaThreeStroke = 332;

}  // namespace raw_ids

#endif
