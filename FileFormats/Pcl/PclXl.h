// PCL XL (PCL 6) streams: the binary stream of tagged values, attributes,
// embedded data and operators, read into the page drawing.
#ifndef VK_PCL_PCLXL_H
#define VK_PCL_PCLXL_H

#include <cstdint>

#include "PclState.h"

// Reads page `page` (1-based, clamped) of the PCL XL stream in `file` into
// s->drawing (user units, Y up) and sets s->pageWidth/pageLength in 1/300
// inch. *pageCount gets the number of BeginPage operators of the stream.
constexpr int32_t kPclXlFormat = VK_FMT_PCLXL;

int LoadPclXlPage(PclInterpreterState* s, VKRHANDLE file, int32_t page, int32_t* pageCount);

// Parses a stream held in memory (the fuzz target and tests use it).
int ParsePclXlBuffer(PclInterpreterState* s, const uint8_t* data, int64_t size, int32_t page,
                     int32_t* pageCount);

#endif
