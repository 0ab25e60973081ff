// The plug-in's entry points: fltInfo parses a workbook and keeps the parse
// in the host's slot ("Vxls" block under a reader-writer lock), fltLoad
// paints a page from that parse when the settings match (else parses for
// itself), fltFreeData drops the block.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Common/XlsViwer.h"
#include "Common/XlsViwerPage.h"
#include "FilterContract.h"
#include "FilterData.h"
#include "MultiRedirectIO.h"
#include "OLEFormatMetaData.h"
#include "ReaderWriterLock.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkdrw.h"
#include "vkexport.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

int XlsSelectPage(XlsWorkbook* workbook);

namespace xls_plugin_detail {

constexpr uint32_t kVxlsTag = 0x736C7856u;  // "Vxls"

// The parse one set of settings gave, shared by the calls that match it.
struct XlsPluginCache {
  uint32_t tag = kVxlsTag;
  ReaderWriterLock lock;
  RenderSettings settings{};
  uint32_t flags = 0;
  int32_t parsed = 0;
  XlsWorkbook* model = nullptr;
  std::vector<int32_t> firstPages;  // first page of each sheet, by sheet index
};

void FreeModel(XlsWorkbook* model) {
  if (!model) return;
  model->FreeModel();
  if (model->engine) V_Drw_Destroy(model->engine);
  model->engine = nullptr;
  delete model;
}

void ResetCache(XlsPluginCache* cache, const RenderSettings& settings, uint32_t flags) {
  FreeModel(cache->model);
  cache->model = nullptr;
  cache->firstPages.clear();
  cache->parsed = 0;
  cache->settings = settings;
  cache->flags = flags;
}

void DestroyCache(void* block) {
  auto* cache = static_cast<XlsPluginCache*>(block);
  FreeModel(cache->model);
  delete cache;
}

int32_t ScreenResolution() {
  const int32_t dpi = V_GetScreenDpiX();
  return dpi < 1 ? 96 : dpi;
}

// Normalised settings, or -13 when the margins do not fit on the page.
int Normalise(const RenderSettings& in, RenderSettings* out) {
  RenderSettings s = in;
  if (s.XResolution <= 0 && s.YResolution <= 0) s.XResolution = ScreenResolution();
  int status = XlsNormaliseRenderSettings(&s, out);
  if (status != VK_SUCCESS) return status;
  if (!(out->LeftMargin + out->RightMargin <= out->PageWidth) ||
      !(out->TopMargin + out->BottomMargin <= out->PageHeight))
    return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

void ApplySettings(XlsWorkbook* wb, const RenderSettings& s, uint32_t flags) {
  wb->ApplyRenderSettings(s, flags);
  // A sheet's own paper is drawn as it is, never fitted to the host's page.
  const bool sheetPaper = (flags & kXlsFlagSheetPaper) != 0;
  wb->layoutMode = (flags & kXlsFlagPaginate) ? 2 : (s.PageSizeMode != 0 || sheetPaper ? 1 : 0);
  wb->fitFlag = sheetPaper ? 0 : s.PageSizeMode;
}

// Parses into a fresh model; on success *out owns it (no temporary file,
// no handle or call state kept).
// What a parse reads: the call's file, host records and normalised settings.
struct ParseInput {
  const char* name;
  VKRHANDLE input;
  MultiRedirectIO* io;
  const StatusCallbackRecord* statusRecord;
  PasswordSource* passwords;
  FilterDataSlot* slot;
  FilterInfoRecord* info;
  const RenderSettings& settings;
  uint32_t flags;
};

int Parse(const ParseInput& in, XlsWorkbook** out, std::vector<int32_t>* firstPages) {
  const char* name = in.name;
  const RenderSettings& s = in.settings;
  *out = nullptr;
  auto* model = new (std::nothrow) XlsWorkbook();
  if (!model) return VK_ERR_NO_MEMORY;
  std::snprintf(model->fileName, sizeof model->fileName, "%s", name ? name : "");
  model->redirect = in.io;
  model->status = in.statusRecord;
  model->passwords = in.passwords;
  model->slot = in.slot;
  model->infoRecord = in.info;
  // An info call keeps a password failure's reason in the host's record.
  model->infoMode = in.info ? 1 : 0;
  model->input = in.input;
  model->ownsInput = 0;
  ApplySettings(model, s, in.flags);
  int status = V_Drw_Create(V_Drw_GetDefaultEngine(), &model->engine);
  if (status == VK_SUCCESS) status = model->Load();
  XlsCFile_Close(model);
  if (model->ownsInput && model->input != VK_INVALID_RHANDLE && model->input != 0) V_RedirectedClose(model->input);
  model->input = VK_INVALID_RHANDLE;
  model->ownsInput = 0;
  model->redirect = nullptr;
  model->status = nullptr;
  model->passwords = nullptr;
  model->slot = nullptr;
  model->infoRecord = nullptr;
  if (status == VK_SUCCESS) {
    try {
      firstPages->assign(static_cast<size_t>(model->sheetCount > 0 ? model->sheetCount : 0), 0);
      for (int32_t i = 0; i < model->sheetCount; ++i)
        (*firstPages)[static_cast<size_t>(i)] = model->sheets[i].firstPage;
    } catch (...) {
      status = VK_ERR_NO_MEMORY;
    }
  }
  if (status != VK_SUCCESS) {
    FreeModel(model);
    return status;
  }
  *out = model;
  return VK_SUCCESS;
}

// A call's own workbook over a shared model: the painter writes only here.
struct BorrowedBook {
  XlsWorkbook wb;
  ~BorrowedBook() {
    wb.globals = nullptr;
    wb.sharedStrings = nullptr;
    wb.drawingGroup = nullptr;
    wb.sheets = nullptr;
    wb.sheetCount = 0;
    wb.visibleSheets = nullptr;
    wb.engine = nullptr;
  }
};

int Borrow(BorrowedBook* book, const XlsWorkbook& model, const std::vector<int32_t>& firstPages,
           const RenderSettings& s, uint32_t flags, int32_t page) {
  XlsWorkbook& wb = book->wb;
  ApplySettings(&wb, s, flags);
  wb.biff5 = model.biff5;
  wb.bofYear = model.bofYear;
  wb.globals = model.globals;
  wb.sharedStrings = model.sharedStrings;
  wb.drawingGroup = model.drawingGroup;
  wb.sheets = model.sheets;
  wb.sheetCount = model.sheetCount;
  wb.pageOrder = model.visibleSheets;
  wb.pageOrderCount = model.visibleCount;
  wb.pageCount = model.pageTotal;
  wb.sheetFirstPages = firstPages.empty() ? nullptr : firstPages.data();
  wb.sheetFirstPageCount = static_cast<int32_t>(firstPages.size());
  wb.requestedPage = page;
  return XlsSelectPage(&wb);
}

struct CallPage {
  int32_t pageCount = 0;
  int32_t width = 0, height = 0;
};

// Selects the page and measures it (and paints it when painting).
int UsePage(const XlsWorkbook& model, const std::vector<int32_t>& firstPages, const RenderSettings& s, uint32_t flags,
            int32_t page, const StatusCallbackRecord* statusRecord, FilterLoadRecord* load, CallPage* out) {
  BorrowedBook book;
  int status = Borrow(&book, model, firstPages, s, flags, page);
  if (status != VK_SUCCESS) return status;
  out->pageCount = book.wb.pageCount;
  status = XlsView_OutputSize(&book.wb, s, &out->width, &out->height);
  if (status != VK_SUCCESS || !load) return status;
  book.wb.status = statusRecord;
  book.wb.loadRecord = load;
  return XlsView_PaintPage(&book.wb, out->width, out->height);
}

// The block's parse under a read hold, parsed again under the write hold
// when the call's raw settings or flags differ; then the page is used.
int FromCache(XlsPluginCache* cache, const RenderSettings& raw, const ParseInput& in, int32_t page,
              FilterLoadRecord* load, CallPage* result) {
  RwLockGuard hold;
  int status = hold.AcquireRead(&cache->lock);
  if (status != VK_SUCCESS) return status;
  if (!cache->parsed || cache->flags != in.flags || std::memcmp(&cache->settings, &raw, sizeof(RenderSettings)) != 0) {
    hold.AcquireWrite(&cache->lock);
    ResetCache(cache, raw, in.flags);
    status = Parse(in, &cache->model, &cache->firstPages);
    if (status != VK_SUCCESS) return status;
    cache->parsed = 1;
  }
  return UsePage(*cache->model, cache->firstPages, in.settings, cache->flags, page, load ? in.statusRecord : nullptr,
                 load, result);
}

int32_t RequestedPage(const FilterLoadOptions* options, bool info) {
  const int32_t page = options->PageNumber;
  if (page < 1 || (info && page == 32000)) return 1;
  return page;
}

// The call's redirection in force, then the host's first status poll.
int StartCall(MultiRedirectIO* io, const StatusCallbackRecord* statusRecord) {
  const int status = io->Start();
  return status != VK_SUCCESS ? status : Filter_PollStatus(statusRecord);
}

int GetInfo(FilterInfoRecord* record) {
  if (!record || !record->Options) return VK_ERR_INVALID_PARAMETER;
  MultiRedirectIO io;
  int status = StartCall(&io, record->Status);
  if (status != VK_SUCCESS) return status;
  const VKRHANDLE handle = static_cast<VKRHANDLE>(record->File);
  if (handle == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  if (record->FileName) {
    status = io.RegisterName(record->FileName, io.KernelTable(0));
    if (status != VK_SUCCESS) return status;
  }
  status = io.RegisterHandle(handle, io.KernelTable(0));
  if (status != VK_SUCCESS) return status;
  status = XlsIsWorkbookFile(handle);
  if (status != VK_SUCCESS) return status;
  RenderSettings s{};
  status = Normalise(record->Settings, &s);
  if (status != VK_SUCCESS) return status;
  const int32_t page = RequestedPage(record->Options, true);

  CallPage result;
  XlsPluginCache* cache =
      static_cast<XlsPluginCache*>(record->Slot ? FilterData_FindBlock(record->Slot, kVxlsTag) : nullptr);
  const ParseInput in{record->FileName, handle, &io, record->Status,     record->Password,
                      record->Slot,     record, s,   record->RenderFlags};
  if (cache) {
    status = FromCache(cache, record->Settings, in, page, nullptr, &result);
  } else {
    XlsPluginCache* created = nullptr;
    if (record->Slot) {
      created = new (std::nothrow) XlsPluginCache();
      if (!created) return VK_ERR_NO_MEMORY;
      status = created->lock.Init();
      if (status != VK_SUCCESS) {
        delete created;
        return status;
      }
      created->settings = record->Settings;
      created->flags = record->RenderFlags;
    }
    XlsWorkbook* model = nullptr;
    std::vector<int32_t> firstPages;
    status = Parse(in, &model, &firstPages);
    if (status == VK_SUCCESS)
      status = UsePage(*model, firstPages, s, record->RenderFlags, page, nullptr, nullptr, &result);
    if (status == VK_SUCCESS && created) {
      created->model = model;
      created->firstPages.swap(firstPages);
      created->parsed = 1;
      model = nullptr;
      status = FilterData_AddBlock(record->Slot, VK_KIND_DEFAULT, created, 0);
      if (status == VK_SUCCESS) created = nullptr;
    }
    FreeModel(model);
    if (created) DestroyCache(created);
  }
  if (status != VK_SUCCESS) return status;
  FilterPageInfo info{};
  info.format = VK_FMT_XLS;
  info.width = result.width;
  info.height = result.height;
  info.bitsPerPixel = 24;
  const int32_t asked = record->Options->PageNumber;
  info.page = asked < 0 ? 0 : (asked > result.pageCount ? result.pageCount : asked);
  info.pageCount = result.pageCount;
  // The normalised resolution on every path (the host's raw 0 is no size).
  info.xResolution = info.yResolution = s.XResolution;
  info.widthInches = s.PageWidth;
  info.heightInches = s.PageHeight;
  // A page that is not the paper (a whole sheet on one page) gives its own
  // size, so the inches and the pixels describe the same page.
  if (s.XResolution > 0 && s.YResolution > 0 &&
      (std::fabs(result.width - s.PageWidth * s.XResolution) > 1.0 ||
       std::fabs(result.height - s.PageHeight * s.YResolution) > 1.0)) {
    info.widthInches = static_cast<double>(result.width) / s.XResolution;
    info.heightInches = static_cast<double>(result.height) / s.YResolution;
  }
  Filter_FillFileInfo(record->FileInfo, info);
  return Filter_PollStatus(record->Status);
}

int LoadPage(FilterLoadRecord* record) {
  if (!record || !record->Options) return VK_ERR_INVALID_PARAMETER;
  MultiRedirectIO io;
  int status = StartCall(&io, record->Status);
  if (status != VK_SUCCESS) return status;
  if (!record->FileName) return VK_ERR_INVALID_PARAMETER;
  status = io.RegisterName(record->FileName, io.KernelTable(0));
  if (status != VK_SUCCESS) return status;
  const VKRHANDLE file = V_RedirectedOpenA(record->FileName, 0, 256);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  status = XlsIsWorkbookFile(file);
  V_RedirectedClose(file);
  if (status != VK_SUCCESS) return VK_ERR_FORMAT;
  RenderSettings s{};
  status = Normalise(record->Settings, &s);
  if (status != VK_SUCCESS) return status;
  const int32_t page = RequestedPage(record->Options, false);
  status = Filter_PollStatus(record->Status);
  if (status != VK_SUCCESS) return status;

  CallPage result;
  XlsPluginCache* cache =
      static_cast<XlsPluginCache*>(record->Slot ? FilterData_FindBlock(record->Slot, kVxlsTag) : nullptr);
  const ParseInput in{record->FileName,   VK_INVALID_RHANDLE, &io,     record->Status,
                      record->Password,   record->Slot,       nullptr, s,
                      record->RenderFlags};
  if (cache) return FromCache(cache, record->Settings, in, page, record, &result);
  XlsWorkbook* model = nullptr;
  std::vector<int32_t> firstPages;
  status = Parse(in, &model, &firstPages);
  if (status == VK_SUCCESS)
    status = UsePage(*model, firstPages, s, record->RenderFlags, page, record->Status, record, &result);
  FreeModel(model);
  return status;
}

}  // namespace xls_plugin_detail

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return xls_plugin_detail::GetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return xls_plugin_detail::LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltSave(void*) { return VK_ERR_NOT_AVAILABLE; }

VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request) {
  if (!request) return VK_ERR_INVALID_PARAMETER;
  try {
    return MetaData_ReadSummaryInformation(request, XlsDecryptSummaryStream);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  try {
    return Filter_FreeOwnBlock(block, flag, xls_plugin_detail::kVxlsTag, xls_plugin_detail::DestroyCache);
  } catch (...) {
    return VK_SUCCESS;
  }
}

}  // extern "C"
