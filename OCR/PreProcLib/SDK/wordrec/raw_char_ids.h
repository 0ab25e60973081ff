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
// Second block.
constexpr int32_t kRoundCapitalD = 68;                        // D, after 0 and U
// The template check of English letters and digits: a height class per id
// 0..107 (tall, descending, excluded from the check, else x-height) and the
// ids its rules name.
constexpr int32_t kTemplateIdCount = 108;
constexpr int32_t kHeightTall[] = {1,  2,  5,  10, 11, 12, 13, 14, 15, 17, 18, 21, 24, 27, 28, 31, 32, 34, 35, 37,
                                   38, 41, 42, 43, 44, 46, 47, 50, 51, 53, 54, 55, 56, 57, 58, 60, 61, 62, 64, 65,
                                   66, 67, 68, 69, 70, 73, 74, 75, 77, 79, 80, 82, 84, 87, 89, 91, 94, 98, 102, 106};
constexpr int32_t kHeightDescending[] = {16, 29, 48, 63, 81};
constexpr int32_t kHeightExcluded[] = {0, 22, 25, 30, 33, 45, 49, 72, 76, 78, 83, 88, 96, 100};
constexpr int32_t kTemplateCapitalI = 70;                         // I, penalised when it repeats low
constexpr int32_t kTemplateRepeatLow[2] = {13, 51};               // Z, 2
constexpr int32_t kTemplateSkip[2] = {38, 60};                    // Y, O
constexpr int32_t kTemplateTrusted[15] = {4, 6, 7, 10, 11, 12, 13, 20, 37, 47, 51, 53, 56, 71, 99};
constexpr int32_t kTemplateQuote = 37;                            // "
constexpr int32_t kTemplateB = 2, kTemplateEight = 44, kTemplateA = 54;
constexpr int32_t kTemplateNarrow[2] = {87, 49};                  // ), k
constexpr int32_t kTemplateNarrowRivals[2] = {60, 38};            // O, Y
constexpr int32_t kTemplateNoVerdict[5] = {70, 51, 71, 78, 99};   // I 2 » \ “
constexpr int32_t kTemplateNoVerdictLow[12] = {4, 6, 7, 10, 11, 12, 13, 20, 25, 47, 53, 56};
constexpr int32_t kTemplateBrokenDescender = 63;                  // y
constexpr int32_t kTemplateOutlineCount = 57;                     // 4
constexpr int32_t kTemplateTop = 9;                               // z
constexpr int32_t kTemplateBaseline = 66;                         // R
constexpr int32_t kTemplatePair[2] = {18, 40};                    // M, w

// Japanese small marks (Japanese character set only).
constexpr int32_t kJapaneseSmallDot = 11;
constexpr int32_t kJapaneseSmallCircle = 3377;

}  // namespace raw_ids

#endif
