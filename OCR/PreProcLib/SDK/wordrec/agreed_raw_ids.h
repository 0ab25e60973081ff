// Characters the agreed-choice, zone and mode rules name by their raw
// position in the English character set (see raw_char_ids.h, whose tiny
// single-outline keepers these rules share; the same uses are listed in
// tools/langdata/raw_id_uses.tsv).
#ifndef ENGINE_AGREED_RAW_IDS_H
#define ENGINE_AGREED_RAW_IDS_H

#include <stdint.h>

#include "wordrec/raw_char_ids.h"

namespace raw_ids {

// Field data: the set's first position (the blank) read for a stroke or a dash.
constexpr int32_t kFieldBlank = 0;

// The Japanese similar-character step (Japanese character set only).
constexpr int32_t kJaRescored = 1370;                          // re-scored by its outline features
constexpr int32_t kJaGroupA[3] = {88, 2935, 1969};             // low, middle, high
// Small marks; the first and last are the low dot and the high circle.
constexpr int32_t kJaGroupB[6] = {kJapaneseSmallDot, 39, 1558, 2534, 2891, kJapaneseSmallCircle};
constexpr int32_t kJaPairFirst = 1141, kJaPairSecond = 2888;   // a part below a larger one
constexpr int32_t kJaFixed = 1718;
constexpr int32_t kJaFixedKin[5] = {390, 654, 2512, 2613, 3700};  // read for it
constexpr int32_t kJaCapitalPair[2] = {78, 70};
constexpr int32_t kJaPostDot = 147, kJaPostDotInsert = 2980;
constexpr int32_t kJaThreePart = 2317, kJaThreeStroke = 332;

}  // namespace raw_ids

#endif
