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

}  // namespace raw_ids

#endif
