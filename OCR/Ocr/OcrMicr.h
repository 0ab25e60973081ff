// Splitting a recognised MICR line (E-13B or CMC-7) into its banking fields.
#ifndef VKOCR_OCRMICR_H
#define VKOCR_OCRMICR_H

#include <cstdint>

#include "vkocr.h"

namespace vkocr {

// Fills the record's fields from one zone's characters in reading order;
// a line whose font cannot be told leaves them empty. Always 1.
int32_t Micr_ParseLine(const OcrCharacterRecord* characters, uint32_t count, OcrMicrDataRecord* record);

}  // namespace vkocr

#endif
