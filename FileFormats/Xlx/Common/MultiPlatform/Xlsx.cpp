// The plug-in's entry points: fltInfo describes a workbook and caches its
// parse in the host's slot, fltLoad renders a page (from the cache when the
// settings match), fltFreeData drops the cache, fltReadFileMetaDataItems
// reports the document properties.
#include <cstring>

#include "Decrypter.h"
#include "FilterContract.h"
#include "FilterData.h"
#include "OfficeMetaData.h"
#include "XlsxModel.h"
#include "vkbitmap.h"
#include "vkexport.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_entry_detail {

// Goes to the decryption and to the metadata reader, so both treat the file as the same kind of
// package.
constexpr int32_t kPackageKindXlsx = 1;

int32_t ScreenResolution() {
  // A resolution below 1 would make the later divisions and pixel sizes meaningless, so 96 takes
  // its place.
  const int32_t dpi = V_GetScreenDpiX();
  return dpi < 1 ? 96 : dpi;
}

// The host's converter has precedence. Without one, unit 0 is pixels (192 at 96 dpi is 2 inches),
// unit 2 millimetres (50.8 is 2 inches), and other units are taken as inches already.
double ToInches(UnitConvertFunction convert, int32_t horizontal, int32_t resolution, int32_t unit, double value) {
  if (convert) return convert(horizontal, resolution, unit, resolution, 1, value);
  if (unit == 0) return value / (resolution > 0 ? resolution : 96);
  if (unit == 2) return value / 25.4;
  return value;
}

// The block is looked up by tag, so one that is not ours counts as no context. The pointer is set
// to null on failure, also for a null slot.
bool FindContext(FilterDataSlot* slot, XlsxLoadContext** context) {
  *context = slot ? static_cast<XlsxLoadContext*>(FilterData_FindBlock(slot, kXlsxContextTag)) : nullptr;
  return *context != nullptr;
}

// Gives the typed free function the signature Filter_FreeOwnBlock expects.
void FreeContextBlock(void* block) { XlsxLoadContext_Free(static_cast<XlsxLoadContext*>(block)); }

// The file an info call reads: a handle of its own when the record names the
// file, since the caller's handle is shared by the calls it makes at once
// (a host describes each page of a sheet as it loads it) and a seek and a
// read on it are not one step. Else the caller's handle.
class InfoCallFile {
 public:
  explicit InfoCallFile(const FilterInfoRecord& record)
      : own_(record.FileName ? V_RedirectedOpenA(record.FileName, 0x8000, 256) : VK_INVALID_RHANDLE),
        handle_(own_ != VK_INVALID_RHANDLE ? own_ : static_cast<VKRHANDLE>(record.File)) {}
  ~InfoCallFile() {
    // Only the handle opened here is closed; the caller's stays open for the caller.
    if (own_ != VK_INVALID_RHANDLE) V_RedirectedClose(own_);
  }
  // A copy would close the same handle a second time.
  InfoCallFile(const InfoCallFile&) = delete;
  InfoCallFile& operator=(const InfoCallFile&) = delete;
  VKRHANDLE Get() const { return handle_; }

 private:
  // Must stay declared before handle_: members are initialised in this order, and handle_ is
  // chosen by the value of own_.
  const VKRHANDLE own_;
  const VKRHANDLE handle_;
};

// A decrypted copy made for one call, deleted on every way out.
struct CallTempFile {
  XlsxViewParams* view = nullptr;
  ~CallTempFile() {
    // The flag and the path are read when the call ends, not when the guard is set up, so it can
    // be attached before there is a copy. The view must be declared before the guard, so that it
    // is destroyed after it.
    if (view && view->tempFileFlag && view->tempPath[0]) V_DeleteTempFileA(view->tempPath);
  }
};

void FillView(XlsxViewParams* view, const XlsxPageGeometry& geometry, uint32_t flags, int32_t page) {
  const int32_t custom = (flags & kXlsxFlagCustomLayout) ? 1 : 0;
  view->sheetPaper = (flags & kXlsxFlagSheetPaper) ? 1 : 0;
  // The custom layout wins with 2; a set page size or the sheet's own paper gives 1, and 0 means
  // no page setup. hasPageSetup and pageSizeMode below are derived from this, so it has to be set
  // first.
  view->pageMode = custom ? 2 : (geometry.pageSizeMode != 0 || view->sheetPaper ? 1 : 0);
  view->hasPageSetup = view->pageMode != 0 ? 1 : 0;
  view->pageWidth = geometry.pageWidth;
  view->pageHeight = geometry.pageHeight;
  view->pageNumber = page;
  view->resolutionX = static_cast<uint32_t>(geometry.resolutionX);
  view->resolutionY = static_cast<uint32_t>(geometry.resolutionY);
  // A sheet's own paper is drawn as it is, never fitted to the host's page.
  view->pageSizeMode = view->pageMode == 0 || view->sheetPaper ? 0 : geometry.pageSizeMode;
  view->pageGrid = (flags & kXlsxFlagNoPageGrid) ? 0 : 1;
  view->pageOrder = (flags & kXlsxFlagPageOrder) ? 1 : 0;
  view->fitOnePageWide = custom && (flags & kXlsxFlagFitOnePageWide) ? 1 : 0;
  view->useMargins = custom && (flags & kXlsxFlagUseMargins) ? 1 : 0;
  view->showGridLines = (flags & kXlsxFlagShowGridLines) ? 1 : 0;
  view->includeHiddenSheets = (flags & kXlsxFlagIncludeHidden) ? 1 : 0;
  view->gridLineColor = 0xFFC0C0C0u;
  // In the other modes the margins are left untouched, which is zero for the cleared views the
  // callers pass.
  if (custom) {
    view->marginTop = geometry.top;
    view->marginBottom = geometry.bottom;
    view->marginLeft = geometry.left;
    view->marginRight = geometry.right;
  }
}

// Margins inside the page, and a page whose pixel size is a number.
bool PageFits(const XlsxPageGeometry& geometry) {
  const double limit = 2147483647.0;
  const double width = geometry.pageWidth * geometry.resolutionX, height = geometry.pageHeight * geometry.resolutionY;
  // Written as a negated "in range" test because comparisons with NaN are false, so NaN is refused
  // along with negative and oversized pages. 8.5 inches at 96 dpi is 816 pixels and passes.
  if (!(width >= 0 && width <= limit && height >= 0 && height <= limit)) return false;
  return geometry.pageWidth >= geometry.left + geometry.right && geometry.pageHeight >= geometry.top + geometry.bottom;
}

}  // namespace xlsx_entry_detail

void XlsxPageGeometry_FromSettings(XlsxPageGeometry* geometry, const RenderSettings* settings,
                                   UnitConvertFunction convert, int32_t screenResolution) {
  using xlsx_entry_detail::ToInches;
  // The raw values are copied first and then replaced by inches. If the host's converter throws,
  // the fields not yet converted keep these values.
  geometry->size = settings->uStructSize;
  geometry->pageWidth = settings->PageWidth;
  geometry->pageHeight = settings->PageHeight;
  geometry->left = settings->LeftMargin;
  geometry->top = settings->TopMargin;
  geometry->right = settings->RightMargin;
  geometry->bottom = settings->BottomMargin;
  geometry->unitMode = settings->Unit;
  geometry->pageSizeMode = settings->PageSizeMode;
  // One resolution serves both directions, the larger of the two: 96 by 120 becomes 120 by 120.
  // The screen's is used when neither is positive.
  int32_t resolution = settings->XResolution > settings->YResolution ? settings->XResolution : settings->YResolution;
  if (resolution <= 0) resolution = screenResolution;
  geometry->resolutionX = geometry->resolutionY = resolution;
  try {
    const int32_t unit = settings->Unit;
    geometry->left = ToInches(convert, 1, resolution, unit, settings->LeftMargin);
    geometry->right = ToInches(convert, 1, resolution, unit, settings->RightMargin);
    geometry->top = ToInches(convert, 0, resolution, unit, settings->TopMargin);
    geometry->bottom = ToInches(convert, 0, resolution, unit, settings->BottomMargin);
    if (settings->PageSizeMode == 0) {
      geometry->pageWidth = 8.5;
      geometry->pageHeight = 11;
    } else {
      // Modes 2 to 4 are kept and any other nonzero one becomes 1. Mode 0 has no page size of its
      // own and takes 8.5 by 11 inches above.
      if (settings->PageSizeMode < 2 || settings->PageSizeMode > 4) geometry->pageSizeMode = 1;
      geometry->pageWidth = ToInches(convert, 1, resolution, unit, settings->PageWidth);
      geometry->pageHeight = ToInches(convert, 0, resolution, unit, settings->PageHeight);
    }
  } catch (...) {
  }
  // 1 is the unit ToInches passes through unchanged, in line with the values now being in inches.
  geometry->unitMode = 1;
}

// Works in one of three ways. An empty slot gets a new context, a slot with our context has it
// reused or reset, and with no slot or another block in it the workbook is opened for this call
// alone. A new context belongs to this call until FilterData_AddBlock succeeds, so each earlier
// way out must free it.
int Xlsx_GetInfo(FilterInfoRecord* record, int32_t infoCallFlag) {
  using namespace xlsx_entry_detail;
  if (!record || !record->Options) return VK_ERR_INVALID_PARAMETER;
  const int32_t screen = ScreenResolution();
  int status = XlsxCallStatusCallback(record->Status);
  if (status != VK_SUCCESS) return status;
  const InfoCallFile file(*record);
  int32_t kind = 0, encrypted = 0;
  status = Decrypter::DetectEncryptedCompoundFile(file.Get(), &kind, &encrypted);
  if (status != VK_SUCCESS) return status;
  if (encrypted && kind != kOfficeOpenXml) return VK_ERR_FORMAT;
  // May change the page number in Options, so it has to run before that is read further down.
  Filter_ApplyRequestedPage(record->Options, record->FileInfo);

  XlsxViewParams view{};
  CallTempFile callTemp;
  XlsxLoadContext* context = nullptr;
  bool isNew = false;
  int32_t reopen = 1;
  RwLockGuard hold;
  const RenderSettings* settings = &record->Settings;
  FilterDataSlot* slot = record->Slot;
  if (slot && !slot->Block) {
    status = XlsxLoadContext_Create(&context, &record->Settings, record->RenderFlags);
    if (status != VK_SUCCESS) return status;
    isNew = true;
    if (encrypted) {
      status = Decrypter_DecryptToTempFile(record->FileName, file.Get(), kPackageKindXlsx,
                                           record->Password, slot, record, context->tempPath);
      if (status != VK_SUCCESS) {
        XlsxLoadContext_Free(context);
        return status;
      }
      // Set only once the copy exists; from here the context, not callTemp, is responsible for the
      // temporary file.
      context->decrypted = 1;
    }
    context->infoCallFlag = infoCallFlag;
    settings = &context->settings;
  } else if (slot && FindContext(slot, &context)) {
    status = hold.AcquireRead(&context->lock);
    if (status != VK_SUCCESS) return status;
    // The settings are compared byte by byte, so a change in any field means a new parse. A
    // context without a snapshot has nothing to reuse and counts as different too.
    const bool differ = context->loadFlags != record->RenderFlags ||
                        std::memcmp(&context->settings, &record->Settings, sizeof(RenderSettings)) != 0 ||
                        !context->snapshot;
    if (differ) {
      char keptPath[kXlsxTempPathSize] = {0};
      const bool keep = encrypted && context->decrypted && context->tempPath[0];
      // The decrypted copy is still good when only the settings changed. Its path is put aside and
      // the mark cleared before the reset, and both are put back after it, so the file need not be
      // decrypted again.
      if (keep) {
        std::memcpy(keptPath, context->tempPath, sizeof keptPath);
        context->decrypted = 0;
      }
      // The writer side is kept until the new snapshot is stored.
      hold.AcquireWrite(&context->lock);
      XlsxLoadContext_Reset(context, &record->Settings, record->RenderFlags);
      if (keep) {
        std::memcpy(context->tempPath, keptPath, sizeof keptPath);
        context->decrypted = 1;
      }
      reopen = 1;
    } else {
      reopen = 0;  // the read hold stays while the cached workbook is measured
    }
    settings = &context->settings;
  } else {
    context = nullptr;
    if (encrypted) {
      // Nothing to keep the copy in: it lives for this call.
      status = Decrypter_DecryptToTempFile(record->FileName, file.Get(), kPackageKindXlsx,
                                           record->Password, slot, record, view.tempPath);
      if (status != VK_SUCCESS) return status;
      view.tempFileFlag = 1;
      callTemp.view = &view;
    }
  }

  XlsxPageGeometry geometry{};
  XlsxPageGeometry_FromSettings(&geometry, settings, record->UnitConvert, screen);
  // Frees only a context made by this call; a cached one belongs to the slot, where other calls
  // may be using it.
  auto dropNew = [&] {
    if (isNew) XlsxLoadContext_Free(context);
  };
  if (!PageFits(geometry)) {
    dropNew();
    return VK_ERR_INVALID_PARAMETER;
  }
  const uint32_t flags = reopen || !context ? record->RenderFlags : context->loadFlags;
  int32_t page = record->Options->PageNumber;
  // The alias is resolved for the view only; the page reported in info below is the number as it
  // stands in Options.
  if (page == VK_PAGE_FIRST_ALIAS) page = 1;
  FillView(&view, geometry, flags, page);

  status = XlsxCallStatusCallback(record->Status);
  XlsxWorkbookOutput output{};
  if (status == VK_SUCCESS) {
    status = XlsxLoadContext_OpenWorkbook(record, &view, &output, context, reopen);
  }
  if (status != VK_SUCCESS) {
    dropNew();
    return status;
  }
  hold.Release();
  // A fixed page size decides the pixel size instead of the workbook's measure. The product is
  // cut, not rounded: 8.27 inches at 96 dpi is 793.92 and gives 793.
  if (view.pageMode != 2 && view.pageSizeMode != 0) {
    output.width = static_cast<int32_t>(view.resolutionX * view.pageWidth);
    output.height = static_cast<int32_t>(view.resolutionY * view.pageHeight);
  }
  FilterPageInfo info{};
  info.format = output.formatId;
  info.width = output.width;
  info.height = output.height;
  info.bitsPerPixel = 24;
  info.page = record->Options->PageNumber;
  info.pageCount = output.pageCount;
  info.xResolution = static_cast<int32_t>(view.resolutionX);
  info.yResolution = static_cast<int32_t>(view.resolutionY);
  info.widthInches = view.resolutionX ? static_cast<double>(output.width) / view.resolutionX : 0;
  info.heightInches = view.resolutionY ? static_cast<double>(output.height) / view.resolutionY : 0;
  Filter_FillFileInfo(record->FileInfo, info);
  // The context goes into the slot last, when all else has succeeded, so a failed call leaves the
  // slot empty. After this the slot owns it, unless adding it fails.
  if (slot && isNew) {
    status = FilterData_AddBlock(slot, VK_KIND_DEFAULT, context, 0);
    if (status != VK_SUCCESS) dropNew();
    return status;
  }
  return VK_SUCCESS;
}

// Paints from the cached context when it fits the request, else opens the file again and decrypts
// it if needed. A bitmap of the page is then filled and, without an engine, sent to the host row
// by row.
int Xlsx_LoadPage(FilterLoadRecord* record) {
  using namespace xlsx_entry_detail;
  if (!record || !record->Options) return VK_ERR_INVALID_PARAMETER;
  const int32_t screen = ScreenResolution();
  int status = XlsxCallStatusCallback(record->Status);
  if (status != VK_SUCCESS) return status;
  Filter_ApplyRequestedPage(record->Options, record->FileInfo);

  XlsxViewParams view{};
  CallTempFile callTemp;
  // Attached at once because it does nothing until tempFileFlag is set; each return after the
  // decryption then deletes the copy.
  callTemp.view = &view;
  XlsxLoadContext* context = nullptr;
  RwLockGuard hold;
  int32_t reopen = 1;
  uint32_t flags = record->RenderFlags;
  if (FindContext(record->Slot, &context)) {
    status = hold.AcquireRead(&context->lock);
    if (status != VK_SUCCESS) return status;
    // The number texts the info call left are made on the writer side by
    // the first load of a page that needs them (a printed page its own
    // cells'); pages then paint under read holds.
    const int32_t page = record->Options->PageNumber;
    // The hold changes from write back to read after the texts are made, and another call may
    // reset the context meanwhile, so the question is asked again. Three rounds bound the wait;
    // the page is then loaded from the file instead.
    for (int tries = 0; tries < 3 && XlsxLoadContext_TextsPending(context, page); ++tries) {
      hold.AcquireWrite(&context->lock);
      status = XlsxLoadContext_FinishCellTexts(context, record, page);
      if (status != VK_SUCCESS) return status;
      status = hold.AcquireRead(&context->lock);
      if (status != VK_SUCCESS) return status;
    }
    // Checked under the read hold, which stays until the page is painted. The flags are taken from
    // the context, so the page is laid out as the info call laid it out.
    if (context->snapshot && !XlsxLoadContext_TextsPending(context, page) &&
        std::memcmp(&context->settings, &record->Settings, sizeof(RenderSettings)) == 0) {
      reopen = 0;
      flags = context->loadFlags;
    } else {
      // The cached data does not fit this request, so the lock is not kept during the slower load
      // from the file.
      hold.Release();
      context = nullptr;
    }
  }
  if (reopen) {
    const VKRHANDLE file = record->FileName ? V_RedirectedOpenA(record->FileName, 0x8000, 256) : VK_INVALID_RHANDLE;
    if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_NOT_OPENED;
    int32_t kind = 0, encrypted = 0;
    status = Decrypter::DetectEncryptedCompoundFile(file, &kind, &encrypted);
    if (status == VK_SUCCESS && encrypted && kind != kOfficeOpenXml) status = VK_ERR_FORMAT;
    if (status == VK_SUCCESS && encrypted) {
      status = Decrypter_DecryptToTempFile(record->FileName, file, kPackageKindXlsx, record->Password, record->Slot,
                                           nullptr, view.tempPath);
      if (status == VK_SUCCESS) view.tempFileFlag = 1;
    }
    // Closed before the status is looked at, so a failed detection or decryption does not leave
    // the handle open.
    V_RedirectedClose(file);
    if (status != VK_SUCCESS) return status;
  }
  XlsxPageGeometry geometry{};
  XlsxPageGeometry_FromSettings(&geometry, &record->Settings, record->UnitConvert, screen);
  if (!PageFits(geometry)) return VK_ERR_INVALID_PARAMETER;
  // The flag is what makes callTemp delete the decrypted copy, so it is carried across the
  // refilling of the view.
  const int32_t tempFlag = view.tempFileFlag;
  FillView(&view, geometry, flags, record->Options->PageNumber);
  view.tempFileFlag = tempFlag;

  const BITMAPHANDLE* host = record->Bitmap;
  if (!host) return VK_ERR_INVALID_PARAMETER;
  BITMAPHANDLE page;
  std::memset(&page, 0, sizeof page);
  int32_t engineOutput = 0;
  if (record->Engine) {
    status = V_InitBitmap(&page, VK_BITMAPHANDLE_SIZE, host->Width, host->Height, 24);
    engineOutput = 1;
  } else {
    int32_t width = host->Width, height = host->Height;
    // The page's own size is used only when it is positive and smaller than the host's bitmap in
    // both directions; a page of 800 by 1200 in a host bitmap of 1000 by 1000 takes the host's
    // size.
    if (record->PageWidth > 0 && record->PageHeight > 0 && record->PageWidth < width && record->PageHeight < height) {
      width = record->PageWidth;
      height = record->PageHeight;
    }
    status = V_CreateBitmap(&page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, height, 24, 1, nullptr, 1,
                            nullptr, 0);
  }
  if (status != VK_SUCCESS) return status;
  page.XResolution = host->XResolution;
  page.YResolution = host->YResolution;
  status = XlsxCallStatusCallback(record->Status);
  if (status == VK_SUCCESS) {
    // Caught here and not left to fltLoad, so that the page bitmap below is still freed.
    try {
      status = XlsxLoadPage(record, &view, &page, engineOutput, reopen);
    } catch (...) {
      status = VK_ERR_EXCEPTION;
    }
    if (status == VK_SUCCESS && !engineOutput) {
      // The page is only freed after its rows: the host may keep it.
      page.Flags |= VK_BMF_ROWS_HANDOVER;
      status = Filter_SendBitmapRows(&page, record, 0);
    }
    if (status == VK_SUCCESS) status = XlsxCallStatusCallback(record->Status);
  }
  if (!engineOutput) V_FreeBitmap(&page);
  return status;
}

extern "C" {

// A C entry point, so no exception may leave it; what is thrown inside comes back as
// VK_ERR_EXCEPTION.
VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Xlsx_GetInfo(record, 1);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Xlsx_LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// The tag tells our block from those of others, and the function passed along frees it. An
// exception is still reported as success.
VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  try {
    return Filter_FreeOwnBlock(block, flag, kXlsxContextTag, xlsx_entry_detail::FreeContextBlock);
  } catch (...) {
    return VK_SUCCESS;
  }
}

VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request) {
  if (!request) return VK_ERR_INVALID_PARAMETER;
  try {
    return MetaData_ReadCoreXml(request, 1, xlsx_entry_detail::kPackageKindXlsx);
  } catch (...) {
    // Unlike fltInfo and fltLoad, an exception ends here as 0 and not as VK_ERR_EXCEPTION.
    return 0;
  }
}

}  // extern "C"
