// The second reading of a zone's raised and lowered characters: cut out on
// a white image of their own, recognised again, merged back by place, and
// the degree-sign rules after it.
#ifndef VKOCR_SUPERSCRIPTPASS_H
#define VKOCR_SUPERSCRIPTPASS_H

#include <cstdint>
#include <vector>

#include "vkocr.h"

namespace vkocr {

struct OcrZoneCharactersHandle;

// Merges the second-pass characters (page pixels) into the zone's list at
// the listed indices; second-pass characters used are removed. 1 or -1.
int32_t RecognitionData_MergeSecondPass(OcrZoneCharactersHandle* second, OcrZoneCharactersHandle* zone,
                                        const std::vector<int32_t>& listed);
void RecognitionData_ReplaceSingle(OcrCharacterRecord& old, const OcrCharacterRecord& reading);
// The old character at index read as second-pass characters first..last;
// insertions add to shift. 1 or -1.
int32_t RecognitionData_ReplaceOneBySeveral(const OcrZoneCharactersHandle* second, OcrZoneCharactersHandle* zone,
                                            int32_t index, int32_t first, int32_t last, int32_t* shift);
// The old characters at listed positions from..to read as one; removals
// subtract from shift. 1 or -1.
int32_t RecognitionData_ReplaceSeveralByOne(const OcrCharacterRecord& reading, OcrZoneCharactersHandle* zone,
                                            const std::vector<int32_t>& listed, int32_t from, int32_t to,
                                            int32_t* shift);
void RecognitionData_DegreeSignRules(OcrZoneCharactersRecord* list);

}  // namespace vkocr

#endif
