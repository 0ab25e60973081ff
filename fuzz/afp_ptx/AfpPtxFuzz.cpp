// The presentation-text walk over arbitrary text data: a document at 96 dpi
// on a letter page, its text state zeroed, and the recording run drawer.
#include <cstdint>
#include <cstring>

#include "AfpDocument.h"
#include "AfpPendingDoubles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65535 - 8) return 0;
  AfpDocument d;
  AfpDocument_Init(&d);
  d.xFactor = d.yFactor = 15.0;
  d.pageGeometry.width = 816;
  d.pageGeometry.height = 1056;
  d.textGeometry.xUnits = d.textGeometry.yUnits = 14400;
  ResetTextState(&d);
  AfpTest_Runs().Clear();
  d.header.length = static_cast<uint16_t>(8 + size);
  if (PrepareTextBuffers(&d) == 1) {
    if (size) std::memcpy(d.textData, data, size);
    AfpWalkTextData(&d);
  }
  AfpFreeLists(&d);
  AfpTest_Runs().Clear();
  return 0;
}
