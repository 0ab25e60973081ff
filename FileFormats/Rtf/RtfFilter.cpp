/*
 * Answers the host's two requests for RTF input: describing a document and rendering one page of
 * it. The description request parses the file and, for a full request, leaves the parsed document
 * in the host's slot as a block. The render request looks for that block first and parses the file
 * itself only when there is none. Calls that share a block use it under its lock, and a change of
 * render settings takes the write side. A document that does not end up in the slot is freed
 * before the call returns.
 */
#include "RtfFilter.h"

#include <cstring>
#include <new>

#include "FilterContract.h"
#include "FilterData.h"
#include "ModuleGlue.h"
#include "RtfLayout.h"
#include "RtfLoad.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "vkstatus.h"

namespace {


// Returns a block with its lock and document ready, or null with the reason in *status, which is
// written either way.
RtfmBlock* NewBlock(int* status) {
  auto* block = NewTrackedObject<RtfmBlock>(__LINE__, kRtfTrackName);
  if (!block) {
    *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  *status = block->lock.Init();
  if (*status == VK_SUCCESS) {
    block->document = RtfDocument_New();
    if (!block->document) *status = VK_ERR_NO_MEMORY;
  }
  if (*status != VK_SUCCESS) {
    // The document is still null here when the lock's Init failed, so the destroy path has to cope
    // with a half-built block.
    RtfmBlock_Destroy(block);
    return nullptr;
  }
  return block;
}

RtfmBlock* FindBlock(const FilterDataSlot* slot) {
  return slot ? static_cast<RtfmBlock*>(FilterData_FindBlock(slot, kRtfmTag)) : nullptr;
}

// Compares raw bytes, so a difference in any field counts as new settings.
bool SameSettings(const RenderSettings& a, const RenderSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int32_t PixelsOf(double value) {
  // The negated test also catches NaN; casting NaN or an out-of-range double to int32_t is
  // undefined.
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (value > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

void FillFileInfo(FilterInfoRecord* record, RtfDocument* document, int32_t resolution) {
  FilterFileInfo* info = record->FileInfo;
  if (!info) return;
  info->Format = VK_FMT_RTF;
  int32_t page = 1;
  const FilterLoadOptions* options = record->Options;
  // While pageCount is still 0 the request is ignored and page stays 1.
  if (options && options->PageNumber > 0 && document->pageCount > 0)
    page = Rtf_ClampPage(options->PageNumber, document->pageCount);
  // The paper of the page's section (the first section's before pagination).
  if (!record->DocCore && document->sections && document->sectionCount > 0) {
    int32_t section = 0;
    const RtfLayoutContext* layout = document->layout;
    // Pages count from 1 but the array from 0. A section index out of range falls back to the
    // first section.
    if (layout && layout->pages && page <= layout->pageCount) section = layout->pages[page - 1].section;
    if (section < 0 || section >= document->sectionCount) section = 0;
    const RtfSectionProps& props = document->sections[section].props;
    // Twips to pixels, fraction dropped: a width of 12240 at resolution 150 gives 8.5 * 150 =
    // 1275.
    info->Width = PixelsOf(props.pageWidth / 1440.0 * resolution);
    info->Height = PixelsOf(props.pageHeight / 1440.0 * resolution);
  }
  int32_t bits = 24;
  if (record->BitsPerPixel > 0 && record->BitsPerPixel <= 24) bits = record->BitsPerPixel;
  info->BitsPerPixel = bits;
  const int64_t width = info->Width > 0 ? info->Width : 0;
  const int64_t height = info->Height > 0 ? info->Height : 0;
  // Each row is rounded up to whole bytes: 1275 pixels take 3825 bytes at 24 bits and 160 at 1
  // bit. The 64-bit operands keep the product from overflowing int32_t.
  info->SizeDisk = static_cast<uint64_t>(height * ((width * bits + 7) / 8));
  std::memset(info->Compression, 0, sizeof info->Compression);
  std::memcpy(info->Compression, "None", 4);
  info->One = 1;
  info->ColorHint = 1;
  info->PageNumber = page;
  info->TotalPages = document->pageCount;
  info->XResolution = info->YResolution = resolution;
  info->HasInches = 1;
  // The caller has already replaced a resolution of 0 by 150, so this cannot divide by zero.
  info->PageWidthInches = static_cast<double>(info->Width) / resolution;
  info->PageHeightInches = static_cast<double>(info->Height) / resolution;
  info->InchesUnit = 1;
  if (record->Options) record->Options->XResolution = record->Options->YResolution = resolution;
}

void FillPendingInfo(FilterInfoRecord* record, int32_t resolution) {
  FilterFileInfo* info = record->FileInfo;
  if (!info) return;
  info->Format = VK_FMT_RTF;
  info->PageNumber = 1;
  info->TotalPages = 0;
  info->XResolution = info->YResolution = resolution;
  // Or-ed in, so flags already set in the record survive.
  info->Flags |= VK_FI_PAGES_PENDING;
}
}  // namespace

int Rtf_StatusCheck(const StatusCallbackRecord* status) { return Filter_PollStatus(status); }

int32_t Rtf_ClampPage(int32_t requested, int32_t pageCount) {
  if (requested <= 0 || pageCount <= 0) return 1;
  if (requested <= pageCount) return requested;
  // With 10 pages, a request for 12 gives 10, but 32000 gives 1; in a document of 32000 pages or
  // more it is an ordinary page number.
  return requested == 32000 ? 1 : pageCount;
}

int Rtf_IsRtfFile(VKRHANDLE file) {
  if (file == VK_INVALID_RHANDLE || file == 0) return VK_ERR_FILE_READ;
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_READ;
  uint8_t head[5] = {};
  // A file shorter than five bytes is a read failure, not a format mismatch.
  if (V_RedirectedRead(file, head, 5) != 5) return VK_ERR_FILE_READ;
  V_RedirectedSeek(file, 0, VK_SEEK_SET);
  static const uint8_t kMagic[5] = {0x7B, 0x5C, 0x72, 0x74, 0x66};
  return std::memcmp(head, kMagic, 5) == 0 ? VK_SUCCESS : VK_ERR_FORMAT;
}

int Rtf_ParseDocument(VKRHANDLE file, RtfDocument* document) {
  try {
    return RtfParser_ParseFile(file, document);
  } catch (...) {
    // Turns any exception, memory failure included, into a status that Rtf_GetInfo tests for by
    // name.
    return VK_ERR_EXCEPTION;
  }
}

void RtfmBlock_Destroy(RtfmBlock* block) {
  if (!block) return;
  RtfDocument_Free(block->document);
  block->document = nullptr;
  DeleteTrackedObject(__LINE__, kRtfTrackName, block);
}

void RtfmBlock_DestroyIfTagged(void* block) {
  // The pointer arrives untyped; the tag is compared before the cast so that a block of another
  // kind is left alone.
  if (block && FilterData_Tag(block) == kRtfmTag) RtfmBlock_Destroy(static_cast<RtfmBlock*>(block));
}

int Rtf_GetInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  const int32_t infoOnly = record->Options && record->Options->PageNumber == VK_PAGE_INFO_ONLY ? 1 : 0;
  RtfmBlock* cached = FindBlock(record->Slot);
  RwLockGuard hold;
  int status = VK_SUCCESS;
  if (cached) {
    // The lock stays held to the end of the call, so the document cannot be replaced while its
    // pages are being described.
    status = hold.AcquireRead(&cached->lock);
    if (status != VK_SUCCESS) return status;
  }
  const VKRHANDLE file = static_cast<VKRHANDLE>(record->File);
  status = Rtf_IsRtfFile(file);
  if (status != VK_SUCCESS) return status;

  // A block of this call only (new, or private beside a cached one) goes
  // when the call ends unless it is kept in the slot.
  struct OwnBlock {
    RtfmBlock* block = nullptr;
    ~OwnBlock() { RtfmBlock_Destroy(block); }
  } own;
  const int32_t resolution = record->Resolution != 0 ? record->Resolution : 150;
  // An open the host asks again before it needs the pages: the file is known
  // as RTF and the parse waits, so a document only converted to the
  // document core is parsed once, by that conversion.
  if (!cached && Filter_CountsLater(record)) {
    FillPendingInfo(record, resolution);
    return Rtf_StatusCheck(record->Status);
  }
  RtfmBlock* block = cached;
  bool parse = false;
  if (!cached || record->DocCore || (infoOnly && !SameSettings(cached->renderSettings, record->Settings))) {
    // Information-only and document-core requests never change a cached
    // document: they parse one of their own.
    own.block = NewBlock(&status);
    if (!own.block) return status;
    block = own.block;
    block->renderSettings = record->Settings;
    parse = true;
  } else if (!SameSettings(cached->renderSettings, record->Settings)) {
    // The read side is given up first, as a write request made while still holding it could wait
    // on itself.
    hold.Release();
    hold.AcquireWrite(&cached->lock);
    // Another writer may have parsed for these settings meanwhile.
    if (!SameSettings(cached->renderSettings, record->Settings)) {
      cached->renderSettings = record->Settings;
      // Only the content goes; the document object stays, so the block's pointer remains valid for
      // the new parse.
      RtfDocument_ReleaseContent(cached->document);
      parse = true;
    }
  }
  RtfDocument* document = block->document;
  if (parse) {
    document->infoRecord = record;
    document->docCoreOutput = record->DocCore ? 1 : 0;
    document->infoOnly = infoOnly;
    block->unitConvert = record->UnitConvert;
    // Points at the block's own copy, not the caller's record, because the document may outlive
    // this call in the slot.
    document->renderSettings = &block->renderSettings;
    document->unitConvert = record->UnitConvert;
    document->statusRecord = record->Status;
    document->docCoreRecord = record->DocCore;
    status = Rtf_ParseDocument(file, document);
    // These two records belong to the caller, so a document kept in the slot must not go on
    // pointing at them.
    document->infoRecord = nullptr;
    document->statusRecord = nullptr;
    // An exception is reported in two parts, the code in DetailStatus and a general status as the
    // result; other failures are returned directly.
    if (status == VK_ERR_EXCEPTION) {
      record->DetailStatus = VK_ERR_EXCEPTION;
      return VK_ERR_DETAIL_STORED;
    }
    if (status != VK_SUCCESS) return status;
    if (document->layout) document->layout->outputResolution = resolution;
  }
  FillFileInfo(record, document, resolution);
  if (own.block && !cached && !infoOnly && !record->DocCore && record->Slot) {
    // Clearing own.block hands ownership to the slot. A failed add is no error: the information is
    // already filled in, and the block is freed with this call.
    if (FilterData_AddBlock(record->Slot, VK_KIND_DEFAULT, own.block, 0) == VK_SUCCESS) own.block = nullptr;
  }
  return Rtf_StatusCheck(record->Status);
}

int Rtf_LoadPage(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  int32_t page = 1;
  // A page number of 1 or more in FileInfo wins over the one in Options, which is raised to at
  // least 1.
  if (record->FileInfo && record->FileInfo->PageNumber >= 1) page = record->FileInfo->PageNumber;
  else if (record->Options) page = record->Options->PageNumber < 1 ? 1 : record->Options->PageNumber;
  if (!record->FileName) return VK_ERR_FILE_OPEN;
  const VKRHANDLE file = V_RedirectedOpenA(record->FileName, 0, 256);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  // Closes the file on every return below, early failures included.
  struct FileCloser {
    VKRHANDLE file;
    ~FileCloser() { V_RedirectedClose(file); }
  } closer{file};
  RwLockGuard hold;
  RtfmBlock* block = FindBlock(record->Slot);
  RtfDocument* document = nullptr;
  RtfDocument* own = nullptr;
  int status = VK_SUCCESS;
  if (block) {
    status = hold.AcquireRead(&block->lock);
    if (status != VK_SUCCESS) return status;
    if (!SameSettings(block->renderSettings, record->Settings)) {
      hold.Release();
      hold.AcquireWrite(&block->lock);
      block->renderSettings = record->Settings;
      if (block->document && block->document->layout)
        block->document->layout->outputResolution = record->Settings.XResolution;
    }
    document = block->document;
  } else {
    status = Rtf_IsRtfFile(file);
    if (status != VK_SUCCESS) return status;
    // Without a cached block the document serves this call alone and is never put in the slot.
    own = RtfDocument_New();
    if (!own) return VK_ERR_NO_MEMORY;
    own->statusRecord = record->Status;
    status = Rtf_ParseDocument(file, own);
    document = own;
  }
  if (status == VK_SUCCESS) {
    // A page past the end shows the last one: page 7 of 5 renders 5.
    const int32_t target = page < document->pageCount ? page : document->pageCount;
    try {
      // Exceptions are caught here because own is a plain pointer: one leaving the function would
      // skip the free below.
      status = RtfLoad_RenderPage(record, static_cast<uint64_t>(file), document, target);
    } catch (...) {
      status = VK_ERR_EXCEPTION;
    }
  }
  hold.Release();
  // Null when the document came from the slot, whose block keeps owning it.
  RtfDocument_Free(own);
  return status;
}
