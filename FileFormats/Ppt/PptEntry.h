// The information block kept in the host's slot, the settings the plug-in
// works with, and the load road up to the renderer.
#ifndef VK_PPT_ENTRY_H
#define VK_PPT_ENTRY_H

#include <cstdint>

#include "vkfil.h"

struct PptPresentation;

constexpr uint32_t kPptTag = 0x00505054u;  // "TPP"
// Pages are drawn into one bitmap: larger sides are refused.
constexpr int64_t kPptMaxPagePixels = 32767;

struct PptCacheBlock {
  uint32_t tag;
  int32_t slideCount;
  int32_t width;
  int32_t height;
  RenderSettings* settings;
  char* password;
  // The slide size in master units the page size comes from, so a change of
  // resolution computes the size as fltLoad draws it.
  int32_t slideWidth;
  int32_t slideHeight;
};

void PptSettings_FromHost(const RenderSettings* host, UnitConvertFunction convert, RenderSettings* out);
PptCacheBlock* PptCacheBlock_New();
void PptCacheBlock_FreeContents(PptCacheBlock* block);
void PptCacheBlock_Release(PptCacheBlock** block);

// Everything fltLoad reads before drawing: the streams (decrypted), the
// persist directory, the Document, every slide and the current slide's master.
int32_t PptReader_LoadSlides(PptPresentation* p);

#endif
