// The map readers over arbitrary field data: the first byte picks Map Coded
// Font format 1 or 2 or Map Data Resource, the rest is the field's data; the
// same bytes then name a code page.
#include <cstdint>
#include <cstring>

#include "AfpDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  AfpDocument d;
  AfpDocument_Init(&d);
  const uint8_t* body = data + 1;
  const int32_t n = static_cast<int32_t>(size - 1);
  // Two passes: the lists append, and format 1 empties what the others made.
  for (int pass = 0; pass < 2; ++pass) {
    switch ((data[0] + pass) % 3) {
      case 0: ReadMcf1Groups(&d, body, n); break;
      case 1: ReadCodedFontGroups(&d, body, n); break;
      default: ReadDataResourceGroups(&d, body, n); break;
    }
  }
  for (const CodedFontEntry* e = d.fontNames; e; e = e->next) AfpFontFaceFromFgid(&d, e->fgid);
  if (n >= 8) {
    char name[8];
    std::memcpy(name, body, 8);
    SelectCodePageByName(&d, name);
  }
  AfpFreeLists(&d);
  return 0;
}
