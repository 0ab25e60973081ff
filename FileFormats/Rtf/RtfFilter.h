// The RTF plug-in's entry: identification, the "RTFM" cache block kept in
// the host's filter-data slot under its reader-writer lock, the parse for
// new render settings, and the file-information block.
#ifndef VK_RTF_RTFFILTER_H
#define VK_RTF_RTFFILTER_H

#include <cstdint>

#include "ReaderWriterLock.h"
#include "vkfil.h"
#include "vkkrn_io.h"

struct RtfDocument;

constexpr uint32_t kRtfmTag = VK_TAG('R', 'T', 'F', 'M');

struct RtfmBlock {
  uint32_t tag = kRtfmTag;
  uint32_t zero = 0;
  RtfDocument* document = nullptr;
  RenderSettings renderSettings{};
  UnitConvertFunction unitConvert = nullptr;
  ReaderWriterLock lock;
};

int Rtf_GetInfo(FilterInfoRecord* record);
int Rtf_LoadPage(FilterLoadRecord* record);
// 1 for RTF, -9 for another file, -7 for a short file or no handle.
int Rtf_IsRtfFile(VKRHANDLE file);
int Rtf_ParseDocument(VKRHANDLE file, RtfDocument* document);
int32_t Rtf_ClampPage(int32_t requested, int32_t pageCount);
int Rtf_StatusCheck(const StatusCallbackRecord* status);
void RtfmBlock_Destroy(RtfmBlock* block);
void RtfmBlock_DestroyIfTagged(void* block);

#endif
