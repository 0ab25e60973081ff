// The plug-in's entry points. Nothing parsed is kept between calls: the
// slot holds a "TPP" block with the slide count, the page size, the slide
// size it came from, the normalised settings and the password that worked.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FilterData.h"
#include "OLEFormatMetaData.h"
#include "PptViwer.h"
#include "PptEntry.h"
#include "PptPresentation.h"
#include "vkexport.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

namespace {

void CopyName(char* out, const char* name) { std::snprintf(out, 264, "%s", name ? name : ""); }

int32_t SlideWidth(const PptPresentation& p) {
  int32_t v;
  std::memcpy(&v, p.documentAtom, 4);
  return v;
}

int32_t SlideHeight(const PptPresentation& p) {
  int32_t v;
  std::memcpy(&v, p.documentAtom + 4, 4);
  return v;
}

int32_t CopyPassword(char** to, const char* from) {
  if (!from) return VK_SUCCESS;
  const size_t n = std::strlen(from);
  *to = static_cast<char*>(V_LocalAllocInit(1, n + 1, __LINE__, __FILE__));
  if (!*to) return VK_ERR_NO_MEMORY;
  std::memcpy(*to, from, n);
  return VK_SUCCESS;
}

// Opening, decryption, persist directory, Document and slide offsets.
int32_t ReadPresentation(PptPresentation* p) {
  int32_t status = PptPrser_OpenStorage(p, 0);
  if (status != VK_SUCCESS) return status;
  if (!p->encrypted && (status = PptPrser_ReadPersistDirectory(p)) != VK_SUCCESS) return status;
  if ((status = PptPrser_ReadDocument(p)) != VK_SUCCESS) return status;
  if (!p->hasDocumentAtom) return VK_ERR_FORMAT;
  return PptPrser_CollectSlideOffsets(p);
}

// Page pixels of a slide size in master units; a size that is no page is -9.
int32_t PagePixels(int32_t units, int32_t dpi, int32_t* out) {
  const int64_t pixels = static_cast<int64_t>(units) * dpi / 576;
  if (units <= 0 || dpi <= 0 || pixels < 1 || pixels > kPptMaxPagePixels) return VK_ERR_FORMAT;
  *out = static_cast<int32_t>(pixels);
  return VK_SUCCESS;
}

void FillInfo(FilterFileInfo* info, const PptCacheBlock& block, int32_t page) {
  if (!info) return;
  info->Format = VK_FMT_PPT;
  info->BitsPerPixel = 24;
  info->PageNumber = page < 1 ? 1 : (page > block.slideCount ? block.slideCount : page);
  info->TotalPages = block.slideCount;
  info->Width = block.width;
  info->Height = block.height;
  info->One = 1;
  info->ColorHint = 1;
  const uint32_t row = (static_cast<uint32_t>(block.width) * 24u + 7u) / 8u;
  info->SizeDisk = static_cast<uint64_t>(block.height) * row;
  info->XResolution = block.settings->XResolution;
  info->YResolution = block.settings->YResolution;
  info->HasInches = 1;
  // The slide's own size: the settings' paper (8.5 x 11 in) is no page of a
  // presentation, and hosts size the page they ask for from these inches.
  info->PageWidthInches = block.slideWidth / 576.0;
  info->PageHeightInches = block.slideHeight / 576.0;
  info->InchesUnit = 1;
}

int32_t SizeFromSlide(PptCacheBlock* block) {
  int32_t w = 0, h = 0;
  int32_t status = PagePixels(block->slideWidth, block->settings->XResolution, &w);
  if (status == VK_SUCCESS) status = PagePixels(block->slideHeight, block->settings->YResolution, &h);
  if (status != VK_SUCCESS) return status;
  block->width = w;
  block->height = h;
  return VK_SUCCESS;
}

int32_t Info(FilterInfoRecord* record) {
  if (!record || !record->Options) return VK_ERR_INVALID_PARAMETER;
  auto* cached = static_cast<PptCacheBlock*>(record->Slot ? FilterData_FindBlock(record->Slot, kPptTag) : nullptr);
  if (cached && cached->settings) {
    RenderSettings normal;
    PptSettings_FromHost(&record->Settings, record->UnitConvert, &normal);
    // Compared normalised, so a record that differs only where the
    // normalising fills in (a zero resolution) keeps the block as it is.
    if (std::memcmp(&normal, cached->settings, sizeof normal) != 0) {
      const RenderSettings old = *cached->settings;
      *cached->settings = normal;
      const int32_t status = SizeFromSlide(cached);
      if (status != VK_SUCCESS) {
        *cached->settings = old;
        return status;
      }
    }
    FillInfo(record->FileInfo, *cached, record->Options->PageNumber);
    return VK_SUCCESS;
  }
  PptCacheBlock* block = PptCacheBlock_New();
  if (!block) return VK_ERR_NO_MEMORY;
  block->settings = static_cast<RenderSettings*>(V_LocalAllocInit(1, sizeof(RenderSettings), __LINE__, __FILE__));
  if (!block->settings) {
    PptCacheBlock_Release(&block);
    return VK_ERR_NO_MEMORY;
  }
  PptSettings_FromHost(&record->Settings, record->UnitConvert, block->settings);
  PptPresentation p{};
  p.info = record;
  p.infoMode = 1;
  CopyName(p.fileName, record->FileName);
  p.handle = static_cast<VKRHANDLE>(record->File);
  p.settings = *block->settings;
  p.requestedPage = record->Options->PageNumber;
  int32_t status = p.handle == VK_INVALID_RHANDLE ? VK_ERR_INVALID_PARAMETER : ReadPresentation(&p);
  if (status == VK_SUCCESS && p.password && !block->password) status = CopyPassword(&block->password, p.password);
  if (status == VK_SUCCESS) {
    block->slideWidth = SlideWidth(p);
    block->slideHeight = SlideHeight(p);
    block->slideCount = static_cast<int32_t>(p.slideCount);
    if (p.slideCount > 0) status = SizeFromSlide(block);
  }
  PptPresentation_Release(&p);
  if (status != VK_SUCCESS || block->slideCount == 0) {
    PptCacheBlock_Release(&block);
    return status;
  }
  FillInfo(record->FileInfo, *block, record->Options->PageNumber);
  FilterDataSlot* slot = record->Slot;
  if (slot && (!slot->Block || FilterData_FindBlock(slot, kPptTag) || FilterData_Tag(slot->Block) == kPptTag)) {
    if (FilterData_AddBlock(slot, VK_KIND_DEFAULT, block, 0) == VK_SUCCESS) block = nullptr;
  }
  PptCacheBlock_Release(&block);
  return VK_SUCCESS;
}

int32_t Load(FilterLoadRecord* record) {
  if (!record || !record->Options) return VK_ERR_INVALID_PARAMETER;
  auto* cached = static_cast<PptCacheBlock*>(record->Slot ? FilterData_FindBlock(record->Slot, kPptTag) : nullptr);
  PptPresentation p{};
  p.load = record;
  // The resolution the load asks for draws the page; the block's copy
  // stands in only for a record that gives none.
  if (cached && cached->settings && record->Settings.XResolution <= 0 && record->Settings.YResolution <= 0)
    p.settings = *cached->settings;
  else
    PptSettings_FromHost(&record->Settings, record->UnitConvert, &p.settings);
  int32_t status = cached ? CopyPassword(&p.password, cached->password) : VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  CopyName(p.fileName, record->FileName);
  p.requestedPage = record->Options->PageNumber;
  p.handle = record->FileName ? V_RedirectedOpenA(record->FileName, 0, 256) : VK_INVALID_RHANDLE;
  if (p.handle == VK_INVALID_RHANDLE) {
    PptPresentation_Release(&p);
    return VK_ERR_FILE_OPEN;
  }
  status = PptReader_LoadSlides(&p);
  if (status == VK_SUCCESS) status = PptViwer_RenderSlide(&p);
  PptPresentation_Release(&p);
  V_RedirectedClose(p.handle);
  return status;
}

}  // namespace

void PptSettings_FromHost(const RenderSettings* host, UnitConvertFunction convert, RenderSettings* out) {
  *out = *host;
  uint32_t dpi = std::max(static_cast<uint32_t>(host->XResolution), static_cast<uint32_t>(host->YResolution));
  // A resolution past any real device is taken as unusable too.
  if (dpi == 0 || dpi > 100000) {
    const int32_t screen = V_GetScreenDpiX();
    dpi = screen < 1 ? 96 : static_cast<uint32_t>(screen);
  }
  out->XResolution = out->YResolution = static_cast<int32_t>(dpi);
  if (host->PageSizeMode != 0 && convert) {
    out->PageSizeMode = 1;
    out->PageWidth = convert(1, static_cast<int32_t>(dpi), host->Unit, static_cast<int32_t>(dpi), 1, host->PageWidth);
    out->PageHeight = convert(0, static_cast<int32_t>(dpi), host->Unit, static_cast<int32_t>(dpi), 1, host->PageHeight);
    out->Unit = 1;
  } else {
    out->PageSizeMode = 0;
    out->Unit = 1;
    out->PageWidth = 8.5;
    out->PageHeight = 11.0;
  }
}

PptCacheBlock* PptCacheBlock_New() {
  auto* block = static_cast<PptCacheBlock*>(V_GlobalAllocInit(sizeof(PptCacheBlock), __LINE__, __FILE__));
  if (!block) return nullptr;
  block->tag = kPptTag;
  block->width = 640;
  block->height = 480;
  return block;
}

void PptCacheBlock_FreeContents(PptCacheBlock* block) {
  if (!block) return;
  if (block->settings) V_LocalFree(block->settings, __LINE__, __FILE__);
  if (block->password) {
    std::memset(block->password, 0, std::strlen(block->password));
    V_LocalFree(block->password, __LINE__, __FILE__);
  }
  block->settings = nullptr;
  block->password = nullptr;
}

void PptCacheBlock_Release(PptCacheBlock** block) {
  if (!block || !*block) return;
  PptCacheBlock_FreeContents(*block);
  V_GlobalFree(*block);
  *block = nullptr;
}

int32_t PptReader_LoadSlides(PptPresentation* p) {
  int32_t status = ReadPresentation(p);
  if (status != VK_SUCCESS) return status;
  if (p->slideCount == 0) return VK_ERR_FORMAT;
  p->slides = static_cast<PptSlideEntry*>(PptAlloc(sizeof(PptSlideEntry) * p->slideCount));
  if (!p->slides) return VK_ERR_NO_MEMORY;
  p->slideEntryCount = p->slideCount;
  for (uint32_t n = 1; n <= p->slideCount; ++n)
    if ((status = PptPrser_ReadSlide(p, n)) != VK_SUCCESS) return status;
  if (p->currentSlide && p->currentSlide->MasterIdRef() != 0) {
    p->readingMaster = 1;
    status = PptPrser_ReadSlideMaster(p);
    p->readingMaster = 0;
    if (status < 1) return status;
  }
  return VK_SUCCESS;
}

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  try {
    return Info(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  try {
    return Load(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  if (flag != 0 || !block) return VK_SUCCESS;
  if (FilterData_Tag(block) != kPptTag) return VK_SUCCESS;
  auto* own = static_cast<PptCacheBlock*>(block);
  PptCacheBlock_Release(&own);
  return VK_SUCCESS;
}

VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request) {
  if (!request) return VK_ERR_INVALID_PARAMETER;
  try {
    return MetaData_ReadSummaryInformation(request, PptPrser_DecryptDocument);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // extern "C"

