/*
 * Answers information requests, page loads and metadata reads for word-processing packages,
 * keeping a parse in the host's slot for later calls to reuse. An information request finds or
 * makes a block, brings its parse up to date under the write lock, and fills the host's record
 * from it. A page load borrows that block under the read lock when it is usable and laid out
 * alike, and otherwise parses into a private context. An encrypted package is first decrypted to a
 * temp file whose path the context carries, and parsing and rendering then read that copy.
 */
#include "Docx.h"

#include <cmath>
#include <cstring>

#include "Decrypter.h"
#include "DocxLayout.h"
#include "FilterContract.h"
#include "FilterData.h"
#include "ModuleGlue.h"
#include "OfficeMetaData.h"
#include "OfficePackageProbe.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_front_detail {

bool IsOpenHandle(VKRHANDLE handle) { return handle != 0 && handle != -1; }

// Closes a file this call opened, on every way out.
class OpenedFile {
 public:
  // The flag must match the call that opened the handle, since the destructor picks the close
  // function by it. The result of a failed open may be passed too; nothing is closed then.
  OpenedFile(VKRHANDLE handle, bool temporary) : handle_(handle), temporary_(temporary) {}
  ~OpenedFile() {
    if (!IsOpenHandle(handle_)) return;
    if (temporary_)
      V_RedirectedTempFileClose(handle_);
    else
      V_RedirectedClose(handle_);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  VKRHANDLE get() const { return handle_; }
  bool IsOpen() const { return IsOpenHandle(handle_); }

 private:
  VKRHANDLE handle_;
  bool temporary_;
};

// Whether a parse made with settings a lays the pages out as one made with b
// would. Pagination runs at the layout resolution, so the output resolution
// only matters where a page size of the caller's is converted with it; in
// the format's own page size no field of the record reaches the layout.
bool SameLayout(const RenderSettings& a, const RenderSettings& b) {
  if (a.PageSizeMode == 0 && b.PageSizeMode == 0) return true;
  // The comparison is by bytes, any padding included, so records equal in every field may still
  // differ here. That costs a new parse but lets no differing layout through.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// FillFileInfo divides by this value, so an unset resolution must not come through as zero.
int32_t ResolutionOf(const RenderSettings& settings) { return settings.XResolution ? settings.XResolution : 96; }

// Pixels of a host-given length, kept within what an int32 page can be.
int32_t TruncatedPixels(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  // The bound is tested before the cast because converting an out-of-range double to int32_t is
  // undefined. Fractions are dropped, not rounded.
  return value >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

// Unit 0 is already pixels, unit 2 is millimetres, and other values are taken as inches. At 96
// dots per inch, 210 in unit 2 gives 793.7 and so 793 pixels, and 8.5 inches gives 816.
int32_t CustomLength(int32_t unit, double value, int32_t resolution) {
  if (unit == 0) return TruncatedPixels(value);
  if (unit == 2) return TruncatedPixels(value / 25.4 * resolution);
  return TruncatedPixels(value * resolution);
}

// Lays the package out into the block's context, from the decrypted copy
// when there is one.
int LoadInto(FilterInfoRecord* record, DoxmBlock* block, VKRHANDLE file) {
  DocxLoadContext* context = block->context;
  if (!context->decrypted)
    return DocxDocument_Load(file, context, &block->settings, record->UnitConvert, record->Status, record);
  // The handle lasts only for this parse. The path stays in the context, and Docx_LoadPage opens
  // the copy again by it to render.
  OpenedFile temp(V_RedirectedTempFileOpenA(context->tempPath, 0, 256), true);
  if (!temp.IsOpen()) return VK_ERR_FILE_OPEN;
  return DocxDocument_Load(temp.get(), context, &block->settings, record->UnitConvert, record->Status, record);
}

// Recognition, decryption and the parse of a block without a parse.
int FirstParse(FilterInfoRecord* record, DoxmBlock* block, VKRHANDLE file) {
  DocxLoadContext* context = block->context;
  int32_t kind = 0, encrypted = 0;
  const int detected = Decrypter::DetectEncryptedCompoundFile(file, &kind, &encrypted);
  if (detected != VK_SUCCESS) return detected;
  if (encrypted && kind != kOfficeOpenXml) return VK_ERR_FORMAT;
  context->pageCount = 1;
  // The probe reads the file as it stands, so it can only judge an unencrypted one.
  if (!encrypted && Zip_IsOfficeKind(file, OfficePackageWord, 0) != VK_SUCCESS) return VK_ERR_FORMAT;
  if (encrypted) {
    const int decrypted = Decrypter_DecryptToTempFile(record->FileName, file, kPackageDocx, record->Password,
                                                      record->Slot, record, context->tempPath);
    if (decrypted != VK_SUCCESS) return decrypted;
    // Set only once the copy exists: LoadInto chooses its input by this flag, and Rebuild takes it
    // to mean that tempPath is filled in.
    context->decrypted = 1;
  }
  return LoadInto(record, block, file);
}

// Parses again in place with the record's settings, handing a decrypted copy
// on to the new context. The block stays unusable unless this succeeds.
int Rebuild(FilterInfoRecord* record, DoxmBlock* block, VKRHANDLE file) {
  int32_t decrypted = 0;
  char path[kDocxTempPathCapacity] = {0};
  // The context is null here when an earlier rebuild ran out of memory.
  if (block->context && block->context->decrypted) {
    decrypted = 1;
    std::memcpy(path, block->context->tempPath, sizeof path);
    // Takes the copy away from the old context before that is released. Until the new context
    // receives the path, the local buffer is what keeps track of the file.
    block->context->decrypted = 0;
  }
  // Both flags drop before any step that can fail, so after a failure NeedsWork sends the next
  // call back here.
  block->usable = 0;
  block->pagesPending = 0;
  block->settings = record->Settings;
  DocxLoadContext::Release(block->context);
  block->context = DocxLoadContext::New();
  if (!block->context) {
    // No context is left to own the copy, so it is deleted here.
    if (decrypted) V_DeleteTempFileA(path);
    return VK_ERR_NO_MEMORY;
  }
  int status;
  if (decrypted) {
    block->context->decrypted = 1;
    std::memcpy(block->context->tempPath, path, sizeof path);
    // FirstParse would set this, but a package already decrypted skips it and needs no second
    // decryption.
    block->context->pageCount = 1;
    status = LoadInto(record, block, file);
  } else {
    status = FirstParse(record, block, file);
  }
  // Sets exactly one flag: pagesPending when the record counts later, otherwise usable.
  if (status == VK_SUCCESS) (Filter_CountsLater(record) ? block->pagesPending : block->usable) = 1;
  return status;
}

// Lays out the pages of a block parsed for an open that counted later, on
// the parse it holds. A failure leaves it unusable: the next call rebuilds.
int CountPages(FilterInfoRecord* record, DoxmBlock* block, VKRHANDLE file) {
  block->pagesPending = 0;
  // The block's own settings are used, so the caller must have checked them against the record
  // with SameLayout.
  const int status = LoadInto(record, block, file);
  if (status == VK_SUCCESS) block->usable = 1;
  return status;
}

// The block cannot answer this call as it stands.
bool NeedsWork(const DoxmBlock* block, const FilterInfoRecord* record) {
  // A differing layout outweighs both flags. With the same layout, a pending block still serves a
  // call that counts later, while a call that wants the count now finds work to do. Call it with
  // the block's lock held, since it reads fields that a rebuild changes.
  if (!SameLayout(block->settings, record->Settings)) return true;
  if (block->usable) return false;
  return !(block->pagesPending && Filter_CountsLater(record));
}

int FillFileInfo(FilterInfoRecord* record, const DoxmBlock* block) {
  const DocxLoadContext* context = block->context;
  if (!context || !context->pages || context->pageCount < 1) return VK_ERR_NULL_POINTER;
  FilterLoadOptions* options = record->Options;
  // Keeps page - 1 inside the pages array: of 5 pages, a request for 0 gives page 1 and a request
  // for 9 gives page 5.
  const int32_t page = options ? Docx_ClampPageNumber(options->PageNumber, context->pageCount) : 1;
  const RenderSettings& settings = block->settings;
  // Taken from the record, not the block: in page size mode 0 SameLayout ignores resolution, so
  // one parse may answer calls at different resolutions.
  const int32_t resolution = ResolutionOf(record->Settings);
  const DocxPageState& state = context->pages[page - 1];
  int32_t width, height;
  if (!settings.PageSizeMode) {
    width = TruncatedPixels(state.pageWidth * (resolution / kDocxLayoutDpi));
    height = TruncatedPixels(state.pageHeight * (resolution / kDocxLayoutDpi));
  } else {
    width = CustomLength(settings.Unit, settings.PageWidth, resolution);
    height = CustomLength(settings.Unit, settings.PageHeight, resolution);
  }
  const uint32_t requested = static_cast<uint32_t>(record->BitsPerPixel);
  FilterPageInfo info{};
  info.format = VK_FMT_DOCX;
  info.width = width;
  info.height = height;
  // The unsigned cast turns negative depths into large ones, so 8 stays 8 while 32 and -1 both
  // become 24.
  info.bitsPerPixel = requested <= 24 ? static_cast<int32_t>(requested) : 24;
  info.page = page;
  info.pageCount = context->pageCount;
  info.xResolution = info.yResolution = resolution;
  // Worked out from the truncated pixels, so 793 pixels at 96 report about 8.26 inches, not the
  // 8.27 of the original 210 millimetres.
  info.widthInches = static_cast<double>(width) / resolution;
  info.heightInches = static_cast<double>(height) / resolution;
  Filter_FillFileInfo(record->FileInfo, info);
  if (block->pagesPending) record->FileInfo->Flags |= VK_FI_PAGES_PENDING;
  // Hands back the resolution actually used, so a request of 0 comes back as 96.
  if (options) options->XResolution = options->YResolution = resolution;
  return VK_SUCCESS;
}

// The slot takes a block made by this call when it is empty, already holds
// it, or holds a list whose first entry is free or this block.
bool StoreInSlot(FilterDataSlot* slot, DoxmBlock* block) {
  // A false result means that the slot did not take the block and the caller still has to free it.
  if (!slot->Block) {
    slot->Block = block;
    slot->Size = 0;
    slot->Kind = slot->KindValue;
    return true;
  }
  if (slot->Block == block) return true;
  if (slot->Kind != VK_KIND_LIST || !FilterData_IsValidList(slot->Block, slot->Size)) return false;
  auto* list = static_cast<FilterDataList*>(slot->Block);
  FilterDataEntry& entry = list->Entries[0];
  if (entry.Block && entry.Block != block) return false;
  entry.Block = block;
  entry.Size = 0;
  entry.Kind = slot->KindValue;
  // An empty list must count the entry just filled; a larger count is kept.
  if (list->Count < 1) list->Count = 1;
  return true;
}

void DestroyBlock(void* block) { DoxmBlock_Free(static_cast<DoxmBlock*>(block)); }

}  // namespace docx_front_detail

DoxmBlock* DoxmBlock_New() {
  auto* block = NewTrackedObject<DoxmBlock>(VK_SRC);
  if (block && block->lock.Init() != VK_SUCCESS) {
    // The context is still null at this point, so there is nothing for DoxmBlock_Free to release.
    DeleteTrackedObject(VK_SRC, block);
    return nullptr;
  }
  return block;
}

void DoxmBlock_Free(DoxmBlock* block) {
  // Docx_GetInfo relies on this: its error paths pass null when the block came from the slot.
  if (!block) return;
  DocxLoadContext::Release(block->context);
  block->context = nullptr;
  DeleteTrackedObject(VK_SRC, block);
}

DoxmBlock* Docx_FindCachedBlock(const FilterDataSlot* slot) {
  return static_cast<DoxmBlock*>(FilterData_FindBlock(slot, kDoxmTag));
}

// The count must be at least 1, which FillFileInfo checks beforehand; with a count of 0, a request
// for 1 would return 0.
int32_t Docx_ClampPageNumber(int32_t requested, int32_t count) {
  if (requested < 1) return 1;
  return requested > count ? count : requested;
}

int Docx_GetInfo(FilterInfoRecord* record) {
  using namespace docx_front_detail;
  if (!record || !record->FileInfo) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE file = static_cast<VKRHANDLE>(record->File);
  if (!IsOpenHandle(file)) return VK_ERR_FILE_OPEN;
  // Such a request neither looks in the slot nor leaves a block there.
  const bool infoOnly = record->Options && record->Options->PageNumber == VK_PAGE_INFO_ONLY;
  // A document-core request always lays out afresh: it must emit the document.
  const bool docCore = record->DocCore != nullptr;
  RwLockGuard hold;
  // Set only while this call owns the block, so the cleanup paths can free it without touching one
  // that belongs to the slot.
  DoxmBlock* made = nullptr;
  try {
    if (docCore) {
      // On the parse an open left for its count, when there is one: the
      // count still waits, and lays the pages out again on that parse.
      DoxmBlock* parsed = Docx_FindCachedBlock(record->Slot);
      if (parsed) {
        // Emitting the document parses into the block's context again, which readers must not see
        // half done.
        hold.AcquireWrite(&parsed->lock);
        if (parsed->pagesPending && SameLayout(parsed->settings, record->Settings)) {
          const int emitted = LoadInto(record, parsed, file);
          hold.Release();
          return emitted == VK_SUCCESS ? DocxCallStatusCallback(record->Status) : emitted;
        }
        hold.Release();
      }
    }
    DoxmBlock* block = infoOnly || docCore ? nullptr : Docx_FindCachedBlock(record->Slot);
    if (block) {
      const int locked = hold.AcquireRead(&block->lock);
      if (locked != VK_SUCCESS) return locked;
      // The cached parse says nothing about the file passed now, so that file is probed again. A
      // decrypted block is exempt because its outer file is not a plain package. Testing usable
      // first matters: a failed rebuild can leave the context null.
      if (block->usable && !block->context->decrypted &&
          Zip_IsOfficeKind(file, OfficePackageWord, 0) != VK_SUCCESS)
        return VK_ERR_FORMAT;
      if (NeedsWork(block, record)) {
        // The read lock goes first, since a writer waiting on its own read lock would never get
        // in. The gap this opens is why NeedsWork is asked again.
        hold.Release();
        hold.AcquireWrite(&block->lock);
        // Another call may have rebuilt it while we waited.
        if (NeedsWork(block, record)) {
          // With matching settings a pending block only needs its pages laid out; anything else
          // calls for a full rebuild.
          const bool count = block->pagesPending && SameLayout(block->settings, record->Settings);
          const int rebuilt = count ? CountPages(record, block, file) : Rebuild(record, block, file);
          if (rebuilt != VK_SUCCESS) return rebuilt;
        }
      }
      // Calls that share the read lock may store here at the same time, which is why the field is
      // atomic.
      block->unitConvert.store(record->UnitConvert);
    } else {
      made = DoxmBlock_New();
      if (!made) return VK_ERR_NO_MEMORY;
      made->context = DocxLoadContext::New();
      if (!made->context) {
        DoxmBlock_Free(made);
        return VK_ERR_NO_MEMORY;
      }
      // Must come before FirstParse, which lays out with the block's settings. No lock is needed
      // while the block is not yet in the slot.
      made->settings = record->Settings;
      made->unitConvert.store(record->UnitConvert);
      const int parsed = FirstParse(record, made, file);
      if (parsed != VK_SUCCESS) {
        DoxmBlock_Free(made);
        return parsed;
      }
      (Filter_CountsLater(record) ? made->pagesPending : made->usable) = 1;
      block = made;
    }
    const int filled = FillFileInfo(record, block);
    if (filled != VK_SUCCESS) {
      DoxmBlock_Free(made);
      return filled;
    }
    if (made) {
      // A block that is not kept has done its work by now, as FillFileInfo has already copied the
      // answer out.
      const bool keep = !infoOnly && !docCore && record->Slot && StoreInSlot(record->Slot, made);
      if (!keep) DoxmBlock_Free(made);
      // The slot may own the block from here on; an exception later in this call must not free it.
      made = nullptr;
    }
    // The lock is given up first so that the host's status callback does not run under it.
    hold.Release();
    return DocxCallStatusCallback(record->Status);
  } catch (...) {
    DoxmBlock_Free(made);
    return 0;
  }
}

int Docx_OpenPackage(FilterLoadRecord* load, VKRHANDLE file, DocxLoadContext* context, RenderSettings* settings) {
  using namespace docx_front_detail;
  if (!load || !context || !settings) return VK_ERR_INVALID_PARAMETER;
  try {
    int32_t kind = 0, encrypted = 0;
    const int detected = Decrypter::DetectEncryptedCompoundFile(file, &kind, &encrypted);
    if (detected != VK_SUCCESS) return detected;
    if (encrypted && kind != kOfficeOpenXml) return VK_ERR_FORMAT;
    *settings = load->Settings;
    int status;
    if (encrypted) {
      status = Decrypter_DecryptToTempFile(load->FileName, file, kPackageDocx, load->Password, load->Slot, nullptr,
                                           context->tempPath);
      if (status != VK_SUCCESS) return status;
      // Set before the open and the parse, so the context accounts for the copy even if one of
      // them fails.
      context->decrypted = 1;
      OpenedFile temp(V_RedirectedTempFileOpenA(context->tempPath, 0, 256), true);
      if (!temp.IsOpen()) return VK_ERR_FILE_OPEN;
      status = DocxDocument_Load(temp.get(), context, settings, load->UnitConvert, load->Status, nullptr);
    } else {
      status = DocxDocument_Load(file, context, settings, load->UnitConvert, load->Status, nullptr);
    }
    if (status != VK_SUCCESS) return status;
    return DocxCallStatusCallback(load->Status);
  } catch (...) {
    return 0;
  }
}

int Docx_LoadPage(FilterLoadRecord* load) {
  using namespace docx_front_detail;
  if (!load || !load->FileName) return VK_ERR_INVALID_PARAMETER;
  BITMAPHANDLE bitmap;
  // The cleanup at the end frees this bitmap even when nothing was rendered, so it must start out
  // zeroed.
  std::memset(&bitmap, 0, sizeof bitmap);
  int32_t page = 1;
  // The page in FileInfo wins over the one in Options, and page 1 is the fallback.
  if (load->FileInfo && load->FileInfo->PageNumber >= 1)
    page = load->FileInfo->PageNumber;
  else if (load->Options && load->Options->PageNumber > 0)
    page = load->Options->PageNumber;
  OpenedFile file(V_RedirectedOpenA(load->FileName, 0, 256), false);
  if (!file.IsOpen()) return VK_ERR_FILE_OPEN;
  RenderSettings settings = load->Settings;
  // Held through rendering when the context is borrowed: a rebuild by another call would release
  // that context.
  RwLockGuard hold;
  DocxLoadContext* own = nullptr;
  int status;
  try {
    DocxLoadContext* context = nullptr;
    if (DoxmBlock* block = Docx_FindCachedBlock(load->Slot)) {
      if (hold.AcquireRead(&block->lock) == VK_SUCCESS) {
        // A block that still waits for its page count is passed over as well, because its pages
        // are not laid out.
        if (block->usable && SameLayout(block->settings, settings))
          context = block->context;
        else
          hold.Release();
      }
    }
    status = VK_SUCCESS;
    if (!context) {
      // fltLoad never stores a block: a differing parse stays private.
      own = DocxLoadContext::New();
      if (!own)
        status = VK_ERR_NO_MEMORY;
      else
        status = Docx_OpenPackage(load, file.get(), own, &settings);
      context = own;
    }
    if (status == VK_SUCCESS) {
      // With 3 pages a request for 7 renders page 3; a count of 0 falls back to page 1.
      if (page > context->pageCount) page = context->pageCount > 0 ? context->pageCount : 1;
      if (context->decrypted) {
        OpenedFile temp(V_RedirectedTempFileOpenA(context->tempPath, 0, 128), true);
        status = temp.IsOpen() ? DocxRenderPage(temp.get(), load, &bitmap, page, context, &settings)
                               : VK_ERR_FILE_OPEN;
      } else {
        status = DocxRenderPage(file.get(), load, &bitmap, page, context, &settings);
      }
    }
    if (status == VK_SUCCESS && (bitmap.Flags & VK_BMF_ALLOCATED)) {
      // The page is only freed after its rows: the host may keep it.
      bitmap.Flags |= VK_BMF_ROWS_HANDOVER;
      const int delivered = Docx_SendBitmapRows(load, &bitmap);
      // A result of 2 from the row hand-over also counts as success.
      status = delivered == VK_SUCCESS || delivered == 2 ? VK_SUCCESS : delivered;
    }
  } catch (...) {
    status = VK_ERR_EXCEPTION;
  }
  // Success, failure and exceptions all meet here. The lock is released only after the last use of
  // a borrowed context, and own is null when the cached parse served.
  V_FreeBitmap(&bitmap);
  hold.Release();
  DocxLoadContext::Release(own);
  return status;
}

int Docx_SendBitmapRows(FilterLoadRecord* load, BITMAPHANDLE* bitmap) {
  if (!bitmap || !(bitmap->Flags & VK_BMF_ALLOCATED)) return VK_ERR_NULL_POINTER;
  if (!load) return VK_ERR_INVALID_PARAMETER;
  try {
    return Filter_SendBitmapRows(bitmap, load, 0);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int Docx_FreeData(void* data, int32_t flag) {
  // The tag tells the shared helper which blocks are this plug-in's, and DestroyBlock gives it an
  // untyped way to free them.
  return Filter_FreeOwnBlock(data, flag, kDoxmTag, docx_front_detail::DestroyBlock);
}

int Docx_ReadFileMetaDataItems(MetaDataRequest* request) {
  try {
    return MetaData_ReadCoreXml(request, 1, kPackageDocx);
  } catch (...) {
    return 0;
  }
}
