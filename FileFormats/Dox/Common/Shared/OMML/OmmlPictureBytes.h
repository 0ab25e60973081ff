// The stored pictures of the tall math symbols (PNG bytes), generated at
// build time in the order of the symbol table of OmmlSymbols.cpp.
#ifndef VK_OMML_PICTURE_BYTES_H
#define VK_OMML_PICTURE_BYTES_H

#include <cstdint>

struct OmmlPictureBytes {
  const unsigned char* bytes;
  int32_t count;
};

extern const OmmlPictureBytes kOmmlSymbolPictureBytes[15];

#endif
