// The DOCX plug-in's front end: the cache block kept in the host's slot, the
// bodies of fltInfo, fltLoad and fltFreeData, and the row hand-over.
#ifndef VK_DOCX_H
#define VK_DOCX_H

#include <atomic>
#include <cstdint>

#include "DocxStructs.h"
#include "ReaderWriterLock.h"

constexpr uint32_t kDoxmTag = VK_TAG('D', 'O', 'X', 'M');

// The parse of one package with the settings it was made with.
struct DoxmBlock {
  uint32_t tag = kDoxmTag;
  DocxLoadContext* context = nullptr;
  RenderSettings settings{};
  std::atomic<UnitConvertFunction> unitConvert{nullptr};
  // 0 after a rebuild failed: both entries then treat the block as absent.
  int32_t usable = 0;
  // Parsed for an open that counts later: not usable until its pages are laid out.
  int32_t pagesPending = 0;
  ReaderWriterLock lock;
};

// A new tracked block with its lock; null without memory.
DoxmBlock* DoxmBlock_New();
void DoxmBlock_Free(DoxmBlock* block);

// The slot's DOXM block, directly or in the first matching list entry.
DoxmBlock* Docx_FindCachedBlock(const FilterDataSlot* slot);

int Docx_GetInfo(FilterInfoRecord* record);
int Docx_LoadPage(FilterLoadRecord* record);
int Docx_FreeData(void* data, int32_t flag);
int Docx_ReadFileMetaDataItems(MetaDataRequest* request);

int Docx_OpenPackage(FilterLoadRecord* load, VKRHANDLE file, DocxLoadContext* context, RenderSettings* settings);
int32_t Docx_ClampPageNumber(int32_t requested, int32_t count);
int Docx_SendBitmapRows(FilterLoadRecord* load, BITMAPHANDLE* bitmap);

#endif
