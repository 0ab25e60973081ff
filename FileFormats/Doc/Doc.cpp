// The DOC plug-in's entry points. fltInfo parses and paginates a document as
// far as the page asked for and keeps the layout in the host's slot ("DOC\0"
// block); fltLoad draws a page from that layout (or parses for itself and
// keeps nothing); fltFreeData drops the block; fltReadFileMetaDataItems
// reads the document properties, decrypting them when they are encrypted.
// Each call captures the redirect tables in force when it begins.
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "DocBuilder.h"
#include "CpsPropLayout.h"
#include "DocLoad.h"
#include "DocPlugin.h"
#include "DrawObjects.h"
#include "FilterContract.h"
#include "FilterData.h"
#include "MultiRedirectIO.h"
#include "OLEFormatMetaData.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkexport.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace doc_plugin_detail {

constexpr uint32_t kDocTag = kDocFilterTag;
constexpr int32_t kDocFormat = 342;

// Wipes the text up to its terminator before giving the memory back, so the length has to be read
// first. Null is accepted, which lets callers pass a password that was never set.
void FreePassword(char* password) {
  if (!password) return;
  std::memset(password, 0, std::strlen(password));
  V_LocalFree(password, VK_SRC);
}

// The copy includes the terminator and must be released through V_LocalFree, as FreePassword does.
// Null comes back both for null text and for a failed allocation, so a caller cannot tell the two
// apart.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(V_LocalAllocInit(1, n + 1, VK_SRC));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// Takes void* so that fltFreeData can hand it over as a callback. A block with another tag is left
// untouched. It also serves half-built blocks from GetInfo, whose settings or password may still
// be null.
void DestroyBlock(void* block) {
  auto* data = static_cast<DocFilterData*>(block);
  if (!data || data->tag != kDocTag) return;
  DocLayout_Free(data->layout);
  if (data->settings) V_LocalFree(data->settings, VK_SRC);
  FreePassword(data->password);
  data->tag = 0;
  delete data;
}

// Every field after the size word, doubles compared as numbers.
bool SameSettings(const RenderSettings& a, const RenderSettings& b) {
  // The comparison is exact, so the smallest change of a margin makes GetInfo discard the kept
  // layout. 0.0 and -0.0 match, while a NaN never equals itself and so forces a new parse each
  // time.
  return a.PageWidth == b.PageWidth && a.PageHeight == b.PageHeight && a.LeftMargin == b.LeftMargin &&
         a.TopMargin == b.TopMargin && a.RightMargin == b.RightMargin && a.BottomMargin == b.BottomMargin &&
         a.Unit == b.Unit && a.XResolution == b.XResolution && a.YResolution == b.YResolution &&
         a.PageSizeMode == b.PageSizeMode;
}

DocPageSettings ToPageSettings(const RenderSettings& s) {
  DocPageSettings out{};
  out.size = static_cast<int32_t>(sizeof(DocPageSettings));
  out.width = s.PageWidth;
  out.height = s.PageHeight;
  out.left = s.LeftMargin;
  out.top = s.TopMargin;
  out.right = s.RightMargin;
  out.bottom = s.BottomMargin;
  out.unitMode = s.Unit;
  out.xResolution = s.XResolution;
  out.yResolution = s.YResolution;
  out.custom = s.PageSizeMode;
  return out;
}

// With 5 pages laid out, 3 stays 3, 7 becomes 5, and 0 or 32000 becomes 1. The range test comes
// before the 32000 test, so a layout that really has that many pages still yields page 32000. An
// empty layout gives 1.
int32_t ClampPage(int32_t page, int32_t count) {
  if (page < 1 || count < 1) return 1;
  if (page <= count) return page;
  return page == 32000 ? 1 : count;
}

// The result is always positive, so the twips-per-pixel divisions made with it cannot divide by
// zero.
int32_t Resolution(const RenderSettings* s) { return s && s->XResolution > 0 ? s->XResolution : 96; }

// What one parse needs of the call.
struct ParseCall {
  // All pointers are borrowed from the caller and must outlive the Parse call. LoadPage leaves
  // info and docCore null; a non-null docCore makes Parse create a builder.
  const char* fileName;
  VKRHANDLE input;
  MultiRedirectIO* io;
  const StatusCallbackRecord* status;
  PasswordSource* passwords;
  FilterDataSlot* slot;
  FilterInfoRecord* info;
  DocCoreOutputRecord* docCore;
  int32_t infoOnly;
};

// Parses into layout; the reader lives for this call only. On success a
// password that opened the document comes back in *password (kernel memory).
int32_t Parse(const ParseCall& call, DocLayout* layout, const RenderSettings* settings, UnitConvertFunction convert,
              char** password) {
  DocReader* reader = new (std::nothrow) DocReader();
  if (!reader) return Doc_ReportAllocationFailure(sizeof(DocReader));
  reader->layout = layout;
  reader->fileName = call.fileName;
  reader->status = call.status;
  reader->passwords = call.passwords;
  reader->slot = call.slot;
  reader->infoRecord = call.info;
  reader->redirect = call.io;
  reader->infoOnly = call.infoOnly;
  DocCoreBuilder* builder = nullptr;
  int32_t status = VK_SUCCESS;
  // A failure here does not return at once: status keeps the load from starting, and control still
  // reaches the cleanup below, which frees the reader and the builder.
  if (call.docCore) {
    builder = new (std::nothrow) DocCoreBuilder();
    if (!builder) status = Doc_ReportAllocationFailure(sizeof(DocCoreBuilder));
    else status = builder->Bind(call.docCore);
    reader->docCoreOutput = 1;
    reader->docCore = builder;
  }
  DocPageSettings page{};
  if (settings) page = ToPageSettings(*settings);
  if (status == VK_SUCCESS) {
    // An exception becomes a status here rather than leaving the function, because the reader and
    // builder are raw pointers and would leak if the cleanup were skipped.
    try {
      status = DocReader_LoadDocument(reader, call.input, settings ? &page : nullptr, convert);
    } catch (...) {
      status = VK_ERR_READER_EXCEPTION;
    }
  }
  // Copied before the reader is freed, since the remembered text is reached through it. If the
  // copy fails the caller gets null and the parse still counts as a success.
  if (status == VK_SUCCESS && password && reader->rememberedPassword) *password = CopyText(reader->rememberedPassword);
  // Runs after a failed load too, and has to come before DocReader_Free while the reader still
  // exists. The caller owns the layout in either case and frees it on failure.
  DocRead_MoveDataToLayout(reader, layout);
  if (builder) {
    builder->Release();
    delete builder;
  }
  // These caches are released through the reader, so they go before the reader itself. Extend
  // needs the same three calls for its own reader.
  CpsProp_FreeExclusions(reader);
  CpsProp_FreeRowCache(reader);
  CpsProp_FreeGlyphCache(reader);
  DocReader_Free(reader, 1);
  return status;
}

// Keeps requestedPage at 1 or above. Null means the allocation failed, and the callers report that
// themselves.
DocLayout* NewLayout(int32_t page, int32_t allPages) {
  auto* layout = new (std::nothrow) DocLayout();
  if (!layout) return nullptr;
  layout->requestedPage = page < 1 ? 1 : page;
  layout->allPages = allPages;
  return layout;
}

// While the layout is incomplete its last laid-out page also qualifies: with 3 pages laid out,
// page 2 is served as it stands but page 3 asks for more work. A complete layout never qualifies,
// so a page past its end is left to ClampPage.
bool NeedsExtending(const DocLayout* layout, int32_t page) {
  return layout && !DocLayout_IsComplete(layout) && page >= layout->pageCount && page >= 1;
}

// Pagination continued up to page when it lies at or beyond the laid-out pages.
int32_t Extend(DocLayout* layout, int32_t page, const StatusCallbackRecord* status) {
  if (!NeedsExtending(layout, page)) return VK_SUCCESS;
  // Pagination works from the data already in the layout, so a temporary reader with no file or
  // password is enough. The caller must hold the block's lock exclusively, because the layout
  // changes here.
  DocReader reader;
  reader.layout = layout;
  reader.status = status;
  int32_t result = VK_SUCCESS;
  try {
    result = CpsProp_Paginate(&reader, &layout->stories[kDocStoryMain], 1, page);
  } catch (...) {
    result = VK_ERR_READER_EXCEPTION;
  }
  CpsProp_FreeExclusions(&reader);
  CpsProp_FreeRowCache(&reader);
  CpsProp_FreeGlyphCache(&reader);
  return result;
}

// Page sizes are in twips, 1440 to the inch. At 96 dpi one pixel is 15 twips, so a width of 12240
// gives 816 pixels and 8.5 inches. Without a section the outputs are left untouched, so the caller
// must set them beforehand.
void SectionSize(const DocLayout* layout, int32_t page, int32_t infoOnly, int32_t resolution, int32_t* width,
                 int32_t* height, double* inchesW, double* inchesH) {
  const DocSection* s = nullptr;
  // An info-only call, or a layout without page records, is measured by the first section.
  // Otherwise the page's own section decides, with the first one as the fallback.
  if (infoOnly || !layout->pages) s = layout->sections;
  else if (page >= 1 && page <= layout->pageCount) s = layout->pages[page - 1].section;
  if (!s) s = layout->sections;
  if (!s) return;
  const double tpp = 1440.0 / resolution;
  *width = static_cast<int32_t>(static_cast<uint16_t>(s->pageWidth) / tpp);
  *height = static_cast<int32_t>(static_cast<uint16_t>(s->pageHeight) / tpp);
  *inchesW = static_cast<uint16_t>(s->pageWidth) / 1440.0;
  *inchesH = static_cast<uint16_t>(s->pageHeight) / 1440.0;
}

int32_t CustomSize(const RenderSettings& s, int32_t resolution, int32_t* width, int32_t* height) {
  // Unit 0 is taken as pixels, unit 2 as millimetres and anything else as inches. At 96 dpi, 210
  // in unit 2 gives 793 (793.7 cut down), and 8.5 inches gives 816.
  const auto convert = [&](double v) {
    if (s.Unit == 0) return static_cast<int32_t>(v);
    if (s.Unit == 2) return static_cast<int32_t>(v / 25.4 * resolution);
    return static_cast<int32_t>(v * resolution);
  };
  *width = convert(s.PageWidth);
  *height = convert(s.PageHeight);
  return VK_SUCCESS;
}

// Finds or creates the block, makes sure it has a layout reaching the asked page, fills the host's
// records from that layout, and only then decides whether the block stays in the slot. On early
// returns only a block made by this call is destroyed; one found in the slot still belongs to the
// host.
int GetInfo(FilterInfoRecord* record) {
  if (!record->Options || !record->FileInfo) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE input = static_cast<VKRHANDLE>(record->File);
  if (input == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  MultiRedirectIO io;
  int status = io.Start();
  if (status != VK_SUCCESS) return status;
  if (record->FileName && (status = io.RegisterName(record->FileName, io.KernelTable(0))) != VK_SUCCESS) return status;
  // Runs even when a layout is already kept, and before anything is allocated, so a file that
  // fails the check leaves nothing to undo.
  status = Doc_CheckCompoundFile(input);
  if (status != VK_SUCCESS) {
    // An encrypted OOXML package inside a compound file.
    if (status == VK_ERR_PACKAGE_FORMAT) record->DecryptedFormat = VK_ERR_FORMAT;
    return status;
  }
  if ((status = Filter_PollStatus(record->Status)) != VK_SUCCESS) return status;
  const int32_t asked = record->Options->PageNumber;
  const bool infoOnly = asked == VK_PAGE_INFO_ONLY;
  const bool docCore = record->DocCore != nullptr;
  const int32_t allPages = record->Slot && (record->Slot->Flags & 1) ? 1 : 0;
  DocFilterData* block = nullptr;
  // Info-only calls and calls with a DocCore output bypass the kept block: they always parse into
  // a temporary one and never disturb what the slot holds.
  if (!infoOnly && !docCore && record->Slot) block = static_cast<DocFilterData*>(FilterData_FindBlock(record->Slot, kDocTag));
  // Non-null only for a block created by this call, which makes it the mark of ownership on every
  // exit path below.
  DocFilterData* made = nullptr;
  // A kept block's layout may be drawn by other calls meanwhile: this one
  // may replace or paginate it further, so it has the block to itself.
  std::unique_lock<std::shared_mutex> owning;
  // Held until the function returns, so a parse or further pagination under it makes drawing calls
  // on the same block wait.
  if (block) owning = std::unique_lock<std::shared_mutex>(block->lock);
  if (!block) {
    made = new (std::nothrow) DocFilterData();
    if (!made) return Doc_ReportAllocationFailure(sizeof(DocFilterData));
    // The block keeps its own copy of the settings, because later calls compare theirs with those
    // the layout was made from.
    made->settings = static_cast<RenderSettings*>(V_LocalAllocInit(1, sizeof(RenderSettings), VK_SRC));
    if (!made->settings) {
      DestroyBlock(made);
      return Doc_ReportAllocationFailure(sizeof(RenderSettings));
    }
    *made->settings = record->Settings;
    block = made;
  }
  // The cached layout serves unless the settings changed or a full count is
  // asked of a layout paginated only partly.
  if (block->layout && block->settings && !SameSettings(*block->settings, record->Settings)) {
    *block->settings = record->Settings;
    // The pointer is cleared straight after the free. If the parse below then fails, the block
    // stays in the slot with no layout instead of one that points to freed memory.
    DocLayout_Free(block->layout);
    block->layout = nullptr;
  } else if (block->layout && allPages && !block->layout->allPages && !DocLayout_IsComplete(block->layout)) {
    // A partly paginated layout is not continued for a full count; it is dropped and parsed again
    // with allPages set.
    DocLayout_Free(block->layout);
    block->layout = nullptr;
  }
  block->convert = record->UnitConvert;
  DocLayout* layout = block->layout;
  DocLayout* parsed = nullptr;
  if (!layout) {
    parsed = NewLayout(asked, allPages);
    if (!parsed) {
      if (made) DestroyBlock(made);
      return Doc_ReportAllocationFailure(sizeof(DocLayout));
    }
    const ParseCall call{record->FileName, input, &io, record->Status, record->Password, record->Slot, record,
                         record->DocCore, infoOnly ? 1 : 0};
    char* password = nullptr;
    status = Parse(call, parsed, block->settings, record->UnitConvert, &password);
    // Parse hands out a password only on success. The layout is not attached to the block yet, so
    // it has to be freed separately from it.
    if (status != VK_SUCCESS) {
      FreePassword(password);
      DocLayout_Free(parsed);
      if (made) DestroyBlock(made);
      return status;
    }
    // The block takes over the copy if it has no password yet; otherwise the new copy is wiped and
    // released, so exactly one stays owned.
    if (!block->password) block->password = password;
    else FreePassword(password);
    layout = parsed;
  } else if (!infoOnly) {
    layout->requestedPage = asked < 1 ? 1 : asked;
    // 32000 needs no more than page 1 laid out, matching what ClampPage makes of it when fewer
    // pages exist.
    if ((status = Extend(layout, asked == 32000 ? 1 : asked, record->Status)) != VK_SUCCESS) {
      if (made) DestroyBlock(made);
      return status;
    }
  }
  const int32_t resolution = Resolution(block->settings);
  const int32_t page = ClampPage(asked, layout->pageCount);
  int32_t width = 0, height = 0;
  double inchesW = 0, inchesH = 0;
  SectionSize(layout, page, infoOnly ? 1 : 0, resolution, &width, &height, &inchesW, &inchesH);
  if (record->Settings.PageSizeMode && block->settings) CustomSize(*block->settings, resolution, &width, &height);
  FilterPageInfo info{};
  info.format = kDocFormat;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = 24;
  info.page = page;
  // The laid-out count is reported only when it is final. If 3 pages of a longer document are laid
  // out, the host gets back the TotalPages value it passed in, not 3.
  info.pageCount = layout->allPages || DocLayout_IsComplete(layout) ? layout->pageCount : record->FileInfo->TotalPages;
  info.xResolution = info.yResolution = resolution;
  info.widthInches = inchesW;
  info.heightInches = inchesH;
  Filter_FillFileInfo(record->FileInfo, info);
  record->FileInfo->PageNumber = page;
  const int32_t bpp = record->BitsPerPixel;
  // Overrides the 24 bits filled in above only for requests from 1 to 24: 8 is taken over, while
  // 0, 32 and negative values are ignored.
  if (static_cast<uint32_t>(bpp) <= 24 && bpp > 0) record->FileInfo->BitsPerPixel = bpp;
  record->Options->XResolution = record->Options->YResolution = resolution;
  // Must stay below the filling of FileInfo, which reads the layout that may be freed here.
  if (parsed) {
    block->layout = parsed;
    if (!made || infoOnly || docCore || !record->Slot) {
      // Nothing is kept: the parse goes with the call.
      block->layout = nullptr;
      // The block's pointer is already null at this point, so DestroyBlock cannot free the same
      // layout a second time.
      DocLayout_Free(parsed);
    }
  }
  if (made) {
    const bool keep = !infoOnly && !docCore && record->Slot && made->layout;
    // Once FilterData_AddBlock succeeds the slot owns the block. In every other case it is still
    // ours and is destroyed.
    if (!keep || FilterData_AddBlock(record->Slot, record->Slot->KindValue, made, 0) != VK_SUCCESS) DestroyBlock(made);
  }
  return Filter_PollStatus(record->Status);
}

// The page number is one-based and already clamped by the caller. With a host engine the page is
// drawn straight into it and no rows are sent; without one it is drawn into a bitmap made here and
// delivered as rows.
int DrawAndDeliver(FilterLoadRecord* record, DocLayout* layout, int32_t page, int32_t resolution) {
  const DocPageRecord& p = layout->pages[page - 1];
  const DocSection* s = p.section ? p.section : layout->sections;
  if (!s) return VK_ERR_FORMAT;
  const double tpp = 1440.0 / resolution;
  const int32_t width = static_cast<int32_t>(static_cast<uint16_t>(s->pageWidth) / tpp);
  const int32_t height = static_cast<int32_t>(static_cast<uint16_t>(s->pageHeight) / tpp);
  // Three bytes per pixel against a ceiling of 1.5e9 bytes, multiplied as doubles so that large
  // sides cannot overflow. 816 by 1056 needs about 2.6 million bytes and passes; 20000 by 30000
  // needs 1.8e9 and is refused.
  if (width <= 0 || height <= 0 || static_cast<double>(width) * height * 3 > 1.5e9) return VK_ERR_PAGE_TOO_LARGE;
  vkdrw::Engine* hostEngine = static_cast<vkdrw::Engine*>(record->Engine);
  BITMAPHANDLE bitmap{};
  // The page is filled white below: no zeroing pass first.
  int status = hostEngine ? V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, width, height, 24)
                          : V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL | VK_MEMORY_UNINITIALIZED,
                                           width, height, 24, 1, nullptr, 1, nullptr, 0);
  if (status != VK_SUCCESS) return hostEngine ? status : Doc_ReportAllocationFailure(static_cast<size_t>(width) * height * 3);
  bitmap.XResolution = bitmap.YResolution = resolution;
  // The storage was requested uninitialized, so this fill is what gives undrawn areas their white.
  // A bitmap without storage of its own skips it.
  if ((bitmap.Flags & VK_BMF_ALLOCATED) && (status = V_FillBitmap(&bitmap, 0xFFFFFFu)) != VK_SUCCESS) {
    V_FreeBitmap(&bitmap);
    return status;
  }
  vkdrw::Engine* engine = hostEngine;
  if (!engine) {
    status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap);
    if (status != VK_SUCCESS || !engine) {
      // The engine may have been set even though the call reported an error, so both it and the
      // bitmap are cleaned up.
      if (engine) V_Drw_Destroy(engine);
      if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
      return status != VK_SUCCESS ? status : VK_ERR_NO_MEMORY;
    }
  }
  DrawObjs_SetHighQuality(engine);
  status = DocPage_DrawPage(layout, engine, page, resolution, record->Status, hostEngine ? 1 : 0, record->LoadFromMemory);
  if (!hostEngine) {
    // Only the engine made here is destroyed, never the host's, and that happens before the
    // bitmap's rows are read for delivery.
    V_Drw_Destroy(engine);
    if (status == VK_SUCCESS) status = Filter_PollStatus(record->Status);
    if (status == VK_SUCCESS) {
      bitmap.Flags |= VK_BMF_ROWS_HANDOVER;
      status = Filter_SendBitmapRows(&bitmap, record, 0);
    }
  }
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return status;
}

// Draws from the kept layout when there is one, laying out more pages first if needed. Otherwise
// it opens and parses the file itself, and that layout is freed before returning, not stored in
// the slot.
int LoadPage(FilterLoadRecord* record) {
  if (!record->Options || !record->FileName) return VK_ERR_INVALID_PARAMETER;
  MultiRedirectIO io;
  int status = io.Start();
  if (status != VK_SUCCESS) return status;
  if ((status = io.RegisterName(record->FileName, io.KernelTable(0))) != VK_SUCCESS) return status;
  int32_t page = record->Options->PageNumber > 0 ? record->Options->PageNumber : 1;
  DocFilterData* block =
      record->Slot ? static_cast<DocFilterData*>(FilterData_FindBlock(record->Slot, kDocTag)) : nullptr;
  // The kept layout is drawn under a shared hold; pages beyond those laid
  // out are laid out first under a hold of its own (other calls may draw
  // from it, or lay it out further, meanwhile).
  std::shared_lock<std::shared_mutex> reading;
  // Stays held through the drawing, since both layout and settings may point into the block.
  // Without a block the lock object is empty.
  if (block) reading = std::shared_lock<std::shared_mutex>(block->lock);
  DocLayout* layout = block ? block->layout : nullptr;
  DocLayout* own = nullptr;
  const RenderSettings* settings = block && block->settings ? block->settings : &record->Settings;
  const int32_t wanted = page == 32000 ? 1 : page;
  // Another call may have replaced the layout while none was held: a few
  // tries, then the page is clamped to what is laid out.
  for (int32_t tries = 0; tries < 4 && NeedsExtending(layout, wanted); ++tries) {
    // A shared_mutex cannot be upgraded from shared to exclusive, and taking it exclusively while
    // still holding it shared would deadlock, so the shared hold is given up first.
    reading.unlock();
    {
      // The inner scope ends this hold before reading.lock() below, which would otherwise wait on
      // its own thread.
      const std::unique_lock<std::shared_mutex> writing(block->lock);
      // Checked again because another call may have dropped the layout in the gap. Extend repeats
      // its own test as well, so pages laid out meanwhile are not laid out twice.
      if (block->layout) {
        block->layout->requestedPage = wanted;
        if ((status = Extend(block->layout, wanted, record->Status)) != VK_SUCCESS) return status;
      }
    }
    reading.lock();
    // Pointers read before the gap may be stale, so both are fetched again. If the layout has
    // gone, the code below parses the file itself.
    layout = block->layout;
    settings = block->settings ? block->settings : &record->Settings;
  }
  if (layout) {
    page = ClampPage(page, layout->pageCount);
  } else {
    own = NewLayout(page == 32000 ? 1 : page, 0);
    if (!own) return Doc_ReportAllocationFailure(sizeof(DocLayout));
    const VKRHANDLE input = V_RedirectedOpenA(record->FileName, 0, 256);
    if (input == VK_INVALID_RHANDLE) {
      DocLayout_Free(own);
      return VK_ERR_FILE_OPEN;
    }
    const ParseCall call{record->FileName, input, &io, record->Status, record->Password, record->Slot, nullptr,
                         nullptr, 0};
    // The parse's own status reaches the host: a password or a damaged
    // file is not reported as a lack of memory.
    status = Doc_CheckCompoundFile(input);
    if (status == VK_SUCCESS) status = Parse(call, own, settings, record->UnitConvert, nullptr);
    // Closed before the status is examined, so the handle is released on success and failure
    // alike.
    V_RedirectedClose(input);
    if (status != VK_SUCCESS) {
      DocLayout_Free(own);
      return status;
    }
    layout = own;
    page = ClampPage(page, layout->pageCount);
  }
  // The page is drawn at the resolution this load asks for.
  const int32_t resolution = record->Settings.XResolution > 0 ? record->Settings.XResolution : Resolution(settings);
  if ((status = Filter_PollStatus(record->Status)) == VK_SUCCESS)
    status = DrawAndDeliver(record, layout, page, resolution);
  DocLayout_Free(own);
  return status;
}

}  // namespace doc_plugin_detail

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  // The entry points turn C++ exceptions into status codes, since none may cross the C boundary
  // into the host.
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return doc_plugin_detail::GetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return doc_plugin_detail::LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request) {
  if (!request) return VK_ERR_INVALID_PARAMETER;
  try {
    return MetaData_ReadSummaryInformation(request, DocRead_DecryptIfEncrypted);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  try {
    // The tag and DestroyBlock are passed together so that the shared helper can recognise this
    // plug-in's block and release it.
    return Filter_FreeOwnBlock(block, flag, doc_plugin_detail::kDocTag, doc_plugin_detail::DestroyBlock);
  } catch (...) {
    return VK_SUCCESS;
  }
}

}  // extern "C"
