// The entry points: fltInfo parses a presentation once and keeps it in the
// host's slot, fltLoad renders a slide (from the kept parse, or from one of
// its own) and hands it over row by row, fltFreeData drops the parse and
// fltReadFileMetaDataItems reads the document properties.
#include "PptxFilter.h"

#include <cstring>
#include <new>

#include "Decrypter.h"
#include "FilterData.h"
#include "OfficeMetaData.h"
#include "OfficePackageProbe.h"
#include "PptxView.h"
#include "vkbitmap.h"
#include "vkexport.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kFormatPptx = VK_FMT_PPTX;

// Opens of the decrypted copy go to the disk, not to the host's
// redirection, for the length of a call.
class RedirectSuspension {
 public:
  void Suspend() {
    // A second call does nothing, so the table fetched by the first stays the one the destructor
    // sets.
    if (active_) return;
    std::memset(&table_, 0, sizeof table_);
    if (V_GetRedirectFunctions(&table_, sizeof table_, VK_REDIRECT_TEMP2, 0) == VK_SUCCESS) {
      V_SetRedirectFunctions(&table_, 0, 0);
      active_ = true;
    }
  }
  // Acts only if Suspend managed to fetch a table, so calls that handle no decrypted copy leave
  // the host's redirection alone.
  ~RedirectSuspension() {
    if (active_) V_SetRedirectFunctions(&table_, 0, 0);
  }

 private:
  VK_REDIRECT_TABLE table_{};
  bool active_ = false;
};

// A decrypted copy that one call made and deletes on every way out.
struct CallCopy {
  char path[kXppTempPathSize] = {0};
  bool owned = false;
  ~CallCopy() {
    if (owned && path[0]) V_DeleteTempFileA(path);
  }
};

// Frees the block on every early return. Release hands it over, and the destructor then passes
// null, which XppBlock_Free accepts.
struct BlockHolder {
  XppBlock* block = nullptr;
  ~BlockHolder() { XppBlock_Free(block); }
  XppBlock* Release() {
    XppBlock* b = block;
    block = nullptr;
    return b;
  }
};

// Zeroed from the start, so the allocated flag is clear when the bitmap could not be created and
// the destructor then frees nothing.
struct BitmapHolder {
  BITMAPHANDLE bitmap;
  BitmapHolder() { std::memset(&bitmap, 0, sizeof bitmap); }
  ~BitmapHolder() {
    if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  }
};

// The parse kept by an earlier fltInfo, found by its tag, or null. The slot still owns the block,
// so callers must not free it.
XppBlock* CachedBlock(const FilterDataSlot* slot) {
  return slot ? static_cast<XppBlock*>(FilterData_FindBlock(slot, kXppBlockTag)) : nullptr;
}

// The page size of a request for the presentation's slide size.
void PageSize(const PptxRenderRequest& request, const PptxPresentation& p, int32_t* width, int32_t* height) {
  // A custom page is in inches, and the 0.5 rounds to the nearest pixel: 8.27 inches at 96 dpi is
  // 793.92 and gives 794. Otherwise the slide's EMU size decides, at 914400 to the inch, so
  // 9144000 at 96 dpi gives 960. The result is not checked here; the caller does that.
  if (request.customSize) {
    *width = static_cast<int32_t>(request.xResolution * request.width + 0.5);
    *height = static_cast<int32_t>(request.yResolution * request.height + 0.5);
  } else {
    *width = Pptx_EmuToPixels(p.slideCx, request.xResolution);
    *height = Pptx_EmuToPixels(p.slideCy, request.yResolution);
  }
}

// Hands the finished page to the host one row per call, top row first. The first callback result
// other than success stops the loop. One buffer is reused for all rows, so the host has to take
// what it needs during the call.
int SendRows(FilterLoadRecord* record, BITMAPHANDLE* bitmap, int32_t height) {
  if (!record->Callback) return VK_ERR_INVALID_PARAMETER;
  const uint32_t rowBytes = static_cast<uint32_t>(bitmap->BytesPerLine);
  uint8_t* buffer = static_cast<uint8_t*>(V_LocalAlloc(rowBytes ? rowBytes : 1, 1, VK_SRC));
  if (!buffer) return VK_ERR_NO_MEMORY;
  // Rows can be read only between the access call and its release, and the release is made only if
  // access was granted.
  int status = V_IntAccessBitmap(bitmap, 0);
  const bool granted = status == VK_SUCCESS;
  if (granted) {
    for (int32_t row = 0; row < height && status == VK_SUCCESS; ++row) {
      // A result below 1 is not a byte count but a status, so it is passed on as the outcome.
      const int copied = V_GetBitmapRow(bitmap, buffer, row, rowBytes);
      if (copied < 1) {
        status = copied;
        break;
      }
      int32_t flags = 0;
      // The first row carries 5, the last 10 and the rows between 0. A page of one row is both
      // first and last and carries the two together, 15.
      if (height == 1) flags = 15;
      else if (row == 0) flags = 5;
      else if (row == height - 1) flags = 10;
      status = record->Callback(record->FileInfo, record->Bitmap, buffer, flags, row, 1, record->UserData);
    }
    const int released = V_IntReleaseBitmap(bitmap, 1, status);
    if (status != VK_SUCCESS && released != VK_SUCCESS) status = released;
  }
  V_LocalFree(buffer, VK_SRC);
  return status;
}

}  // namespace

void Pptx_ScreenResolution(int32_t* x, int32_t* y) {
  *x = V_GetScreenDpiX();
  *y = V_GetScreenDpiY();
  // The host may report no resolution, for example without a screen. Each axis falls back to 96 on
  // its own, so later divisions and sizes have a positive value.
  if (*x <= 0) *x = 96;
  if (*y <= 0) *y = 96;
}

// Copies the host's settings and brings them to one form: a single resolution for both axes and a
// page size in inches. fltInfo and fltLoad both go through here, so equal host settings give them
// equal requests.
void Pptx_BuildRenderSettings(RenderSettings* out, const RenderSettings* host, UnitConvertFunction convert,
                              int32_t screenX, int32_t screenY) {
  std::memcpy(out, host, sizeof *out);
  // The larger axis is used for both, so 200 by 100 becomes 200 by 200. The screen's value steps
  // in only when neither axis is positive.
  int32_t resolution = host->XResolution > host->YResolution ? host->XResolution : host->YResolution;
  if (resolution <= 0) resolution = screenX;
  out->XResolution = out->YResolution = resolution;
  if (host->PageSizeMode) {
    out->PageSizeMode = 1;
    // The converter belongs to the host and may throw. A size it did not get to convert keeps the
    // host's number from the copy above, as it also does without a converter.
    try {
      if (convert) {
        out->PageWidth = convert(1, resolution, host->Unit, resolution, 1, host->PageWidth);
        out->PageHeight = convert(0, resolution, host->Unit, resolution, 1, host->PageHeight);
      }
    } catch (...) {
    }
  } else {
    // Filler values: with PageSizeMode off, Pptx_RequestFrom ignores them and the slide's own size
    // is used.
    out->PageWidth = 8.5;
    out->PageHeight = 11.0;
  }
  out->Unit = 1;
}

// The flag is the lowest bit of the byte at offset 4 in the host's options. Without options hidden
// slides are left out.
int32_t Pptx_IncludeHidden(const void* slideOptions) {
  if (!slideOptions) return 0;
  return (static_cast<const uint8_t*>(slideOptions)[4] & 1u) ? 1 : 0;
}

// A size of -1 goes with customSize 0 and means that the slide's size decides.
PptxRenderRequest Pptx_RequestFrom(const RenderSettings* settings, int32_t page, int32_t includeHidden) {
  PptxRenderRequest request{};
  request.customSize = settings->PageSizeMode ? 1 : 0;
  request.width = request.customSize ? settings->PageWidth : -1.0;
  request.height = request.customSize ? settings->PageHeight : -1.0;
  request.pageNumber = page;
  request.xResolution = settings->XResolution;
  request.yResolution = settings->YResolution;
  request.includeHidden = includeHidden;
  return request;
}

// For a plain file this returns success with decrypted at 0 and path untouched, so path may be
// used only when decrypted is 1. From then on the caller has to delete the copy. An encrypted file
// that is not an Office Open XML package is a format error.
int Pptx_DecryptIfNeeded(const char* fileName, VKRHANDLE handle, PasswordSource* password, FilterDataSlot* slot,
                         FilterInfoRecord* record, char* path, int32_t* decrypted) {
  *decrypted = 0;
  int32_t kind = 0, encrypted = 0;
  int status = Decrypter::DetectEncryptedCompoundFile(handle, &kind, &encrypted);
  if (status != VK_SUCCESS) return status;
  if (!encrypted) return VK_SUCCESS;
  if (kind != kOfficeOpenXml) return VK_ERR_FORMAT;
  status = Decrypter_DecryptToTempFile(fileName, handle, kPackagePptx, password, slot, record, path);
  if (status == VK_SUCCESS) *decrypted = 1;
  return status;
}

XppBlock* XppBlock_New() {
  auto* block = static_cast<XppBlock*>(V_GlobalAllocInit(sizeof(XppBlock), VK_SRC));
  if (!block) return nullptr;
  block->tag = kXppBlockTag;
  // The block is raw memory from the host's allocator, so this member has to be constructed in
  // place. XppBlock_Free runs the matching destructor.
  new (&block->partsOnce) PptxPartsOnce();
  return block;
}

// Empties the block but keeps its memory. Each member is reset after it is released, so a second
// call finds nothing left to free. A block with another tag is left alone.
int XppBlock_FreeContents(XppBlock* block) {
  if (!block || block->tag != kXppBlockTag) return VK_SUCCESS;
  PptxPresentation_Free(&block->presentation);
  // A relaxed store gives other threads no ordering, so nobody else may still be using the block
  // at this point.
  block->partsOnce.status.store(0, std::memory_order_relaxed);
  // The path is deleted only when the block owns a decrypted copy, so a user's own file is not at
  // risk here.
  if (block->decrypted && block->tempPath[0]) V_DeleteTempFileA(block->tempPath);
  block->decrypted = 0;
  block->tempPath[0] = '\0';
  if (block->settings) V_LocalFree(block->settings, VK_SRC);
  block->settings = nullptr;
  return VK_SUCCESS;
}

// The contents go first, then the member built by placement new, and the memory last. Another
// order would touch members that no longer exist.
void XppBlock_Free(XppBlock* block) {
  if (!block) return;
  XppBlock_FreeContents(block);
  block->partsOnce.~PptxPartsOnce();
  V_GlobalFree(block);
}

// The first call decrypts if needed, parses the presentation and leaves the block in the host's
// slot. Later calls find it there and only work out the page size anew from their own settings.
int PptxFilter_GetInfo(FilterInfoRecord* record) {
  if (!record || !record->Options || !record->FileInfo) return VK_ERR_INVALID_PARAMETER;
  int32_t screenX = 0, screenY = 0;
  Pptx_ScreenResolution(&screenX, &screenY);
  RedirectSuspension redirection;
  // Owns a new block until the slot accepts it, so every error return below also drops the parse
  // and the decrypted copy.
  BlockHolder fresh;
  XppBlock* block = CachedBlock(record->Slot);
  RenderSettings settings;
  Pptx_BuildRenderSettings(&settings, &record->Settings, record->UnitConvert, screenX, screenY);
  if (!block) {
    fresh.block = XppBlock_New();
    if (!fresh.block) return VK_ERR_NO_MEMORY;
    block = fresh.block;
    const VKRHANDLE handle = static_cast<VKRHANDLE>(record->File);
    int32_t decrypted = 0;
    int status = Pptx_DecryptIfNeeded(record->FileName, handle, record->Password, record->Slot, record,
                                      block->tempPath, &decrypted);
    if (status != VK_SUCCESS) {
      block->tempPath[0] = '\0';
      return status;
    }
    block->decrypted = decrypted;  // from here the block deletes the copy
    if (!decrypted) {
      status = Zip_IsOfficeKind(handle, OfficePackagePresentation, 0);
      if (status != VK_SUCCESS) return status;
    }
    block->settings = static_cast<RenderSettings*>(V_LocalAllocInit(1, sizeof(RenderSettings), VK_SRC));
    if (!block->settings) return VK_ERR_NO_MEMORY;
    *block->settings = settings;
    // Fixed when the block is made. Later calls on the kept block use this value and not their own
    // options, so the page count and the page numbers stay in step.
    block->includeHidden = Pptx_IncludeHidden(record->SlideOptions);
  }
  // The page is corrected in the host's records too, so the host sees the number that was really
  // used.
  if (record->Options->PageNumber < 1) {
    record->Options->PageNumber = 1;
    record->FileInfo->PageNumber = 1;
  }
  const PptxRenderRequest request = Pptx_RequestFrom(&settings, record->Options->PageNumber, block->includeHidden);
  if (fresh.block) {
    // The package reads from the host's open file, or from the decrypted copy that replaces it
    // below.
    PpxArchive package{static_cast<VKRHANDLE>(record->File), nullptr};
    VKRHANDLE copy = VK_INVALID_RHANDLE;
    if (block->decrypted) {
      redirection.Suspend();
      copy = V_RedirectedOpenA(block->tempPath, 0, 256);
      if (copy == VK_INVALID_RHANDLE) return VK_ERR_FILE_NOT_OPENED;
      package.stream = copy;
    }
    int32_t bits = 24;
    const int status = Pptx_ParseForInfo(&package, &request, &block->width, &block->height, &block->pageCount, &bits,
                                         &block->presentation);
    // Closed before the status is looked at, so a failed parse leaves nothing open. Only the
    // handle opened here is closed; the host's file stays with the host.
    PpxArchive_Close(&package);
    if (copy != VK_INVALID_RHANDLE) V_RedirectedClose(copy);
    if (status != VK_SUCCESS) return status;
    block->bitsPerPixel = 24;
  }
  // A kept parse answers any later settings from its slide size.
  int32_t width = block->width, height = block->height;
  PageSize(request, block->presentation, &width, &height);
  // The product is formed in 64 bits: 50000 by 50000 is 2.5 billion and would overflow an int32_t
  // before the comparison.
  if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > VK_FILEHOST_MAX_PIXELS) return VK_ERR_FORMAT;

  FilterFileInfo* info = record->FileInfo;
  info->TotalPages = block->pageCount;
  // A page past the end is reported as the last one: page 9 of 5 gives 5.
  info->PageNumber = record->Options->PageNumber > block->pageCount ? block->pageCount : record->Options->PageNumber;
  info->Format = kFormatPptx;
  info->Width = width;
  info->Height = height;
  info->XResolution = settings.XResolution;
  info->YResolution = settings.YResolution;
  info->BitsPerPixel = 24;
  info->One = 1;
  // The row size is rounded up to whole bytes and multiplied by the height. At 24 bits, 100 by 50
  // pixels are 300 bytes a row and 15000 in all.
  info->SizeDisk = static_cast<uint64_t>((static_cast<int64_t>(width) * 24 + 7) >> 3) * static_cast<uint64_t>(height);
  // The inch fields are written only if the host's structure is larger than 1656 bytes, since a
  // smaller one may have no room for them.
  if (info->uStructSize > 1656) {
    // The page in inches is the slide's (or the custom page's), so a host
    // that sizes its page from the inches gets the plug-in's pixels.
    info->HasInches = 1;
    info->PageWidthInches = static_cast<double>(width) / settings.XResolution;
    info->PageHeightInches = static_cast<double>(height) / settings.YResolution;
    info->InchesUnit = 1;
  }
  // Ownership passes on only if the slot is empty and takes the block. Otherwise the parse is
  // freed on return, and fltLoad, finding none, makes its own.
  if (fresh.block && record->Slot) {
    FilterDataSlot* slot = record->Slot;
    if (!slot->Block && FilterData_AddBlock(slot, VK_KIND_DEFAULT, block, 0) == VK_SUCCESS) fresh.Release();
  }
  return VK_SUCCESS;
}

// Renders one page from the kept block, or from a temporary one when the slot has none. The size
// comes from the host's bitmap or from the info record, so fltInfo normally runs first.
int PptxFilter_LoadPage(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  FilterFileInfo* info = record->FileInfo;
  if (!info) return VK_ERR_NULL_POINTER;
  int32_t screenX = 0, screenY = 0;
  Pptx_ScreenResolution(&screenX, &screenY);
  // The order of these three matters: locals are destroyed in reverse, so the block and the copy
  // are gone before the redirection is set back.
  RedirectSuspension redirection;
  CallCopy copy;
  BlockHolder temporary;
  XppBlock* block = CachedBlock(record->Slot);
  const char* path = record->FileName;
  if (!path) return VK_ERR_INVALID_PARAMETER;
  if (!block) {
    temporary.block = XppBlock_New();
    if (!temporary.block) return VK_ERR_NO_MEMORY;
    block = temporary.block;
    block->includeHidden = Pptx_IncludeHidden(record->SlideOptions);
    // Opened while the host's redirection is still in force, because the path is the host's. It is
    // needed only for the encryption test and the decryption, and is closed before the status is
    // checked.
    const VKRHANDLE file = V_RedirectedOpenA(path, 0, 256);
    if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_NOT_OPENED;
    int32_t decrypted = 0;
    const int status =
        Pptx_DecryptIfNeeded(path, file, record->Password, record->Slot, nullptr, copy.path, &decrypted);
    V_RedirectedClose(file);
    // The copy belongs to this call and not to the temporary block, whose own decrypted flag stays
    // 0. That way it is deleted once.
    copy.owned = decrypted != 0;
    if (status != VK_SUCCESS) return status;
    if (decrypted) path = copy.path;
  } else if (block->decrypted) {
    path = block->tempPath;
  }
  // Only now may the redirection be suspended, as the host's own file has been read and the path
  // points to a copy on disk.
  if (block->decrypted || copy.owned) redirection.Suspend();

  FilterLoadOptions* options = record->Options;
  int32_t page = 1;
  if (options) {
    if (options->PageNumber < 1) {
      options->PageNumber = 1;
      info->PageNumber = 1;
    }
    // The upper limit applies only when the page count is known; a total of 0 lets the number
    // through.
    if (info->TotalPages > 0 && options->PageNumber > info->TotalPages) options->PageNumber = info->TotalPages;
    page = options->PageNumber;
  }
  // Every load renders at its own record's settings: the kept parse holds
  // no resolution, so loads at different resolutions share it safely.
  RenderSettings settings;
  Pptx_BuildRenderSettings(&settings, &record->Settings, record->UnitConvert, screenX, screenY);
  const PptxRenderRequest request = Pptx_RequestFrom(&settings, page, block->includeHidden);

  const BITMAPHANDLE* host = record->Bitmap;
  // A positive size in the host's bitmap wins over the one in the info record, and each side is
  // chosen on its own.
  int32_t width = host && host->Width > 0 ? host->Width : info->Width;
  int32_t height = host && host->Height > 0 ? host->Height : info->Height;
  if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > VK_FILEHOST_MAX_PIXELS)
    return VK_ERR_INVALID_PARAMETER;
  const int32_t hostEngine = record->Engine ? 1 : 0;
  BitmapHolder page_;
  // With a host engine the handle is only initialised, and the call ends after rendering without
  // sending rows. Otherwise a real 24-bit bitmap is created, drawn on and sent through the
  // callback.
  int status = hostEngine ? V_InitBitmap(&page_.bitmap, VK_BITMAPHANDLE_SIZE, width, height, 24)
                          : V_CreateBitmap(&page_.bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, height,
                                           24, 1, nullptr, 1, nullptr, 0);
  if (status != VK_SUCCESS) return status;
  // Set before rendering, so the renderer finds the resolution of this request on the bitmap.
  page_.bitmap.XResolution = settings.XResolution;
  page_.bitmap.YResolution = settings.YResolution;
  status = Pptx_RenderPage(record, path, &request, &page_.bitmap, hostEngine, block);
  if (status != VK_SUCCESS || hostEngine) return status;
  return SendRows(record, &page_.bitmap, height);
}

// Frees the block only for flag 0 and a matching tag. Everything else, null included, is left
// alone and still reported as success, since the block may belong to another plug-in.
int PptxFilter_FreeData(void* data, int32_t flag) {
  // The tag is read as bytes: a block of another plug-in may be aligned otherwise.
  if (flag == 0 && data && FilterData_Tag(data) == kXppBlockTag) XppBlock_Free(static_cast<XppBlock*>(data));
  return VK_SUCCESS;
}

// Exceptions are turned into 0 here, which is why fltReadFileMetaDataItems has no try block of its
// own.
int PptxFilter_ReadMetaData(MetaDataRequest* request) {
  try {
    return MetaData_ReadCoreXml(request, 1, kPackagePptx);
  } catch (...) {
    return 0;
  }
}

extern "C" {

// The entry points are called through a C interface, which exceptions must not cross. One from the
// parser becomes a status here, after the holders in GetInfo have freed what they own.
VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return PptxFilter_GetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// An exception in mid-render unwinds LoadPage first, so its bitmap, temporary block and decrypted
// copy are released before the host gets the status.
VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return PptxFilter_LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// Reports success even after an exception, so a host that is cleaning up is not given an error to
// handle.
VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  try {
    return PptxFilter_FreeData(block, flag);
  } catch (...) {
    return VK_SUCCESS;
  }
}

VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request) {
  if (!request) return VK_ERR_INVALID_PARAMETER;
  return PptxFilter_ReadMetaData(request);
}

}  // extern "C"
