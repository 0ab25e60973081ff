/*
 * Answers the host's info and page requests for an HTML file from a PDF made of it. Both requests
 * get a block from the slot or from a new conversion, copy its file record under the read lock and
 * pass that copy with the PDF's path to the host helpers. Both end by storing the block in the
 * slot or freeing it, so a later request on the same slot can skip the conversion. Resolution
 * changes are met by rescaling the stored size.
 */
#include "Front.h"

#include <cstdio>
#include <cstring>

#include "FilterContract.h"
#include "HtmlPrepareTools.h"
#include "ReaderWriterLock.h"
#include "WKHtmlFunctions.h"
#include "vkkrn.h"

namespace {

bool IsVwkt(const void* block) { return block && *static_cast<const uint32_t*>(block) == VK_TAG_VWKT; }

// Checks a list before its entries are walked and gives null if it does not hold up. A slot size
// of 0 means there is none to compare. The total must cover the entries: a count of 2 needs at
// least 40 + 24 = 64 bytes.
const FilterDataList* WellFormedList(const FilterDataSlot* slot) {
  if (!slot || slot->Kind != VK_KIND_LIST || !slot->Block) return nullptr;
  const auto* list = static_cast<const FilterDataList*>(slot->Block);
  if (list->Tag != VK_TAG_LIST || list->Count < 2) return nullptr;
  if (slot->Size != 0 && slot->Size != list->TotalSize) return nullptr;
  if (list->TotalSize < 40 + 24 * static_cast<uint64_t>(list->Count - 1)) return nullptr;
  return list;
}

// Compares addresses rather than tags: it asks for this very block, not for one of its kind.
bool SlotHolds(const FilterDataSlot* slot, const VwktBlock* block) {
  if (!slot) return false;
  if (slot->Block == block) return true;
  if (const FilterDataList* list = WellFormedList(slot))
    for (int32_t i = 0; i < list->Count; ++i)
      if (list->Entries[i].Block == block) return true;
  return false;
}

// Both forms compute size * requested / stored and differ only in the order of the floating-point
// steps; the result is cut, not rounded. 800 pixels at 100 dpi asked for at 200 give 200 * (800 /
// 100) = 1600. A stored resolution of 0 gives 0 instead of a division by zero.
int32_t RescaleAxis(int32_t size, int32_t stored, int32_t requested) {
  if (stored == 0) return 0;
  const double value = requested < size ? requested * (static_cast<double>(size) / stored)
                                        : (static_cast<double>(requested) / stored) * size;
  return static_cast<int32_t>(value);
}

// The block's lock held for reading or writing, when the block has one.
class BlockLock {
 public:
  BlockLock(VwktBlock* block, bool write) {
    if (!block || !block->lock) return;
    if (write)
      guard_.AcquireWrite(block->lock);
    else
      guard_.AcquireRead(block->lock);
  }
  void Release() { guard_.Release(); }

 private:
  RwLockGuard guard_;
};

// A block for the request: the cached one (rescaled) or a new converted one.
int BlockFor(FilterDataSlot* slot, const char* fileName, const RenderSettings* settings,
             const HtmlLoadOptions* options, PageSettingsNormaliser normaliser, const StatusCallbackRecord* status,
             VwktBlock** out, bool* cached) {
  *out = VwktBlock_Find(slot);
  *cached = *out != nullptr;
  if (*cached) {
    // The write lock is needed because rescaling changes the shared record in place.
    BlockLock lock(*out, true);
    VwktBlock_Rescale(*out, settings);
    return 1;
  }
  *out = VwktBlock_New();
  if (!*out) return VK_ERR_NO_MEMORY;
  // The converter answers 0 when it made nothing; callers test for < 0.
  const int st = WKHtmlFunctions_ConvertOnWorker(fileName, settings, options, normaliser, *out, status);
  // On failure the new block is still in the out parameter; both callers pass it to
  // VwktBlock_StoreOrFree, which frees it.
  return st == 0 ? VK_ERR_CONVERSION_EMPTY : st;
}

// The converter's words for a failure go into the host's message; a host
// without that service gets them on standard error.
void TellFailure(int result, ServiceGetter getService) {
  if (result == 1 || result == VK_ERR_USER_ABORT) return;
  const char* cause = WKHtmlFunctions_LastFailure();
  if (!*cause || Filter_NoteFailure(getService, cause)) return;
  std::fprintf(stderr, "HTML converter: %s\n", cause);
}

}  // namespace

VwktBlock* VwktBlock_Find(const FilterDataSlot* slot) {
  if (!slot || !slot->Block) return nullptr;
  if (IsVwkt(slot->Block)) return static_cast<VwktBlock*>(slot->Block);
  if (const FilterDataList* list = WellFormedList(slot))
    for (int32_t i = 0; i < list->Count; ++i)
      if (IsVwkt(list->Entries[i].Block)) return static_cast<VwktBlock*>(list->Entries[i].Block);
  return nullptr;
}

VwktBlock* VwktBlock_New() {
  auto* block = static_cast<VwktBlock*>(V_LocalAllocInit(1, sizeof(VwktBlock), VK_SRC));
  if (!block) return nullptr;
  block->tag = VK_TAG_VWKT;
  block->pdfKind = 2;
  block->info.uStructSize = VK_FILEINFO_SIZE;
  block->lock = ReaderWriterLock_New(VK_SRC);
  if (block->lock && block->lock->Init() != 1) {
    VwktBlock_Free(block);
    return nullptr;
  }
  return block;
}

void VwktBlock_Free(VwktBlock* block) {
  if (!block) return;
  // The temporary PDF lives exactly as long as its block, so the path must not be used once the
  // block is freed.
  if (block->pdfPath[0]) V_DeleteTempFileUTF8(block->pdfPath);
  ReaderWriterLock_Free(VK_SRC, block->lock);
  V_LocalFree(block, VK_SRC);
}

void VwktBlock_Rescale(VwktBlock* block, const RenderSettings* settings) {
  if (!block || !settings) return;
  FilterFileInfo& info = block->info;
  // The size is converted before the resolution is overwritten, since the old resolution is the
  // divisor. Each axis is handled alone, and an unchanged one is left as it is.
  if (settings->XResolution != info.XResolution) {
    info.Width = RescaleAxis(info.Width, info.XResolution, settings->XResolution);
    info.XResolution = settings->XResolution;
  }
  if (settings->YResolution != info.YResolution) {
    info.Height = RescaleAxis(info.Height, info.YResolution, settings->YResolution);
    info.YResolution = settings->YResolution;
  }
}

// Settles who owns the block. On status 1 it goes into an empty slot, or into the first entry of a
// list if that is free; in the remaining cases it is freed unless the slot already holds it. The
// caller must not touch the block afterwards.
void VwktBlock_StoreOrFree(int status, FilterDataSlot* slot, VwktBlock* block) {
  if (!block) return;
  if (status == 1 && slot) {
    if (!slot->Block) {
      slot->Block = block;
      slot->Size = 0;
      slot->Kind = slot->KindValue;
      return;
    }
    if (slot->Block == block) return;
    if (const FilterDataList* list = WellFormedList(slot)) {
      auto* entries = const_cast<FilterDataEntry*>(list->Entries);
      if (!entries[0].Block || entries[0].Block == block) {
        entries[0].Block = block;
        entries[0].Size = 0;
        entries[0].Kind = slot->KindValue;
        if (list->Count < 1) const_cast<FilterDataList*>(list)->Count = 1;
        return;
      }
    }
  }
  // A cached block survives a failed request because the slot still points to it; a new one that
  // found no place goes here.
  if (!SlotHolds(slot, block) && IsVwkt(block)) VwktBlock_Free(block);
}

int Engine_GetInfo(FilterInfoRecord* request) {
  VwktBlock* block = nullptr;
  bool cached = false;
  const RenderSettings* settings = &request->Settings;
  int result = BlockFor(request->Slot, request->FileName, settings, request->HtmlOptions,
                        request->NormaliseSettings, request->Status, &block, &cached);
  TellFailure(result, request->GetService);
  if (result == 1) {
    FilterFileInfo local;
    {
      // The inner braces end the read lock before the host helper runs and before the write lock
      // is asked for below.
      BlockLock lock(block, false);
      std::memcpy(&local, &block->info, sizeof local);
    }
    result = HtmlPrep_InfoThroughHostPdf(request, &local, block->pdfPath, block->pdfKind, cached);
    // The record is written back whatever the helper returned. This lock ends with the enclosing
    // braces, before the block and its lock may be freed.
    BlockLock lock(block, true);
    std::memcpy(&block->info, &local, sizeof local);
  }
  VwktBlock_StoreOrFree(result, request->Slot, block);
  // Translated only on the way out; for storing, 5 already counts as a failure because only 1
  // stores.
  return result == 5 ? VK_ERR_MAIL_REFUSED : result;
}

int Engine_LoadPage(FilterLoadRecord* request) {
  VwktBlock* block = nullptr;
  bool cached = false;
  int result = BlockFor(request->Slot, request->FileName, &request->Settings, request->HtmlOptions,
                        request->NormaliseSettings, request->Status, &block, &cached);
  TellFailure(result, request->GetService);
  if (result == 1) {
    FilterFileInfo local;
    {
      BlockLock lock(block, false);
      std::memcpy(&local, &block->info, sizeof local);
    }
    // The helper works on the local copy, which is not written back here, unlike in the info
    // request.
    result = HtmlPrep_LoadThroughHost(request, &local, block->pdfPath, block->pdfKind, cached);
  }
  VwktBlock_StoreOrFree(result, request->Slot, block);
  return result;
}
