// The zoning result as callers read it: kernel blocks in the public
// records of vkimgcor.h, and their release.
#ifndef VKIMGCOR_ZONERESULT_H
#define VKIMGCOR_ZONERESULT_H

#include "PageLayout.h"
#include "vkimgcor.h"

namespace vkimgcor {

// Each call answers VK_SUCCESS or VK_ERR_NO_MEMORY with nothing left
// allocated.
int ExportAreas(const PageLayout& layout, bool withOrientation, pVKZONEAREA* areas, int32_t* count);
int ExportRects(const std::vector<Rect>& rects, VK_RECT** out, int32_t* count);
// `bands` as PassBands takes it.
int ExportCleanedBitmap(const BITMAPHANDLE& source, const InkMask& cleaned, BITMAPHANDLE& out, size_t bands = 0);
void FreeAreas(pVKZONEAREA areas, int32_t count);

}  // namespace vkimgcor

#endif
