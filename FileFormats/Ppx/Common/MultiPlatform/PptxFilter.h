// The plug-in's cache block and the work behind its entry points.
#ifndef VK_PPX_PPTXFILTER_H
#define VK_PPX_PPTXFILTER_H

#include <cstdint>

#include "Pptx.h"
#include "PptxPartsOnce.h"
#include "vkexport.h"
#include "vkfil.h"

constexpr uint32_t kXppBlockTag = 0x00505058u;  // "XPP\0" in memory
constexpr int32_t kXppTempPathSize = 264;

// One parsed file, kept in the host's filter-data slot between calls. Page
// loads that find it only read it.
struct XppBlock {
  uint32_t tag;
  int32_t width, height;
  int32_t pageCount;
  int32_t bitsPerPixel;
  char tempPath[kXppTempPathSize];
  int32_t decrypted;        // 1: the block owns the decrypted copy at tempPath
  int32_t includeHidden;
  RenderSettings* settings; // the settings of the parse (owned)
  PptxPresentation presentation;
  PptxPartsOnce partsOnce;  // built and destroyed by XppBlock_New and XppBlock_Free
};

// Screen resolutions (96 when the kernel has none).
void Pptx_ScreenResolution(int32_t* x, int32_t* y);
void Pptx_BuildRenderSettings(RenderSettings* out, const RenderSettings* host, UnitConvertFunction convert,
                              int32_t screenX, int32_t screenY);
int Pptx_DecryptIfNeeded(const char* fileName, VKRHANDLE handle, PasswordSource* password, FilterDataSlot* slot,
                         FilterInfoRecord* record, char* path, int32_t* decrypted);
// The request of a call from its settings, page and hidden-slides choice.
PptxRenderRequest Pptx_RequestFrom(const RenderSettings* settings, int32_t page, int32_t includeHidden);
// 1 when the slide-options record asks for hidden slides.
int32_t Pptx_IncludeHidden(const void* slideOptions);

XppBlock* XppBlock_New();
int XppBlock_FreeContents(XppBlock* block);
void XppBlock_Free(XppBlock* block);

int PptxFilter_GetInfo(FilterInfoRecord* record);
int PptxFilter_LoadPage(FilterLoadRecord* record);
int PptxFilter_FreeData(void* block, int32_t flag);
int PptxFilter_ReadMetaData(MetaDataRequest* request);

extern "C" {
VK_EXPORT int fltInfo(FilterInfoRecord* record);
VK_EXPORT int fltLoad(FilterLoadRecord* record);
VK_EXPORT int fltFreeData(void* block, int32_t flag);
VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request);
}

#endif
