// What fltInfo and fltLoad do: identify the stream and describe the page,
// or draw the page and hand its rows to the host.
#include <atomic>
#include <cstring>

#include "AfpDocument.h"
#include "FilterContract.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Carries out one complete info or load call. Each call builds its own document and page index on
// the stack, looks up the host's cache block, walks the stream from offset 0 and leaves the
// clean-up to CallScope. The info path fills the host's file record and then stores the cache
// block; the load path creates the bitmap and engines before the walk and sends the rows after it.
// This observer is the only state here that calls share, hence the atomic.
std::atomic<AfpWalkObserver> g_observer{nullptr};

constexpr int32_t kFormatDocument = 252;
// Afp_GetInfo reports this value and Afp_LoadPage compares against it to choose the page-segment
// path, so the two must agree.
constexpr int32_t kFormatPageSegments = 340;

// The caller's setting wins over the record's resolution. With 192 the scale is 2.0; with neither
// positive, 96 and 1.0 apply, so later divisions by resolution never meet zero.
void SetResolution(AfpDocument* d, int32_t settings, int32_t record) {
  const int32_t given = settings > 0 ? settings : record;
  d->resolution = given > 0 ? given : 96;
  d->xScale = d->yScale = given > 0 ? d->resolution / 96.0 : 1.0;
}

int32_t RequestedPage(const FilterLoadOptions* options) {
  const int32_t page = options ? options->PageNumber : 1;
  return page < 1 ? 1 : page;
}

// A single real page is enough to make the stream a document, even if it holds page segments as
// well.
bool IsPageSegmentStream(const AfpDocument* d) {
  return (d->flags & kAfpPageSegmentSeen) && !(d->flags & kAfpPageSeen);
}

// Clean-up of every call, whatever its outcome.
struct CallScope {
  AfpDocument* document;
  AfpPageIndex* index;
  bool ownsFile;
  ~CallScope() {
    ReleaseAfpPage(document);
    AfpPageIndex_Free(index);
    // A handle that the host passed in stays open for the host.
    if (ownsFile && document->file != VK_INVALID_RHANDLE) V_RedirectedClose(document->file);
  }
};

}  // namespace

void Afp_SetWalkObserver(AfpWalkObserver observer) { g_observer.store(observer); }

void Afp_NotifyWalk(const AfpDocument* document) {
  // Loaded once into a local, so a change of observer between test and call cannot lead to a null
  // call.
  if (AfpWalkObserver observer = g_observer.load()) observer(document);
}

int Afp_GetInfo(FilterInfoRecord* record) {
  AfpDocument d;
  AfpDocument_Init(&d);
  AfpPageIndex index{};
  if (!record->FileName) return kAfpNoFileName;
  if (!record->FileInfo) return VK_ERR_INVALID_PARAMETER;
  SetResolution(&d, record->Settings.XResolution, record->Resolution);
  d.hostFileInfo = record->FileInfoByPath;
  d.hostLoadFile = record->LoadFile;
  d.hostLoadFromMemory = record->LoadFromMemory;
  d.fileName = record->FileName;
  d.requestedPage = RequestedPage(record->Options);
  bool ownsFile = false;
  d.file = record->File;
  // Both an invalid handle and 0 mean that the host gave no open file.
  if (d.file == VK_INVALID_RHANDLE || d.file == 0) {
    d.file = V_RedirectedOpenA(record->FileName, 0, 0);
    if (d.file == VK_INVALID_RHANDLE) return kAfpCannotOpen;
    ownsFile = true;
  }
  // Declared after the document and index, so it is destroyed before them and its pointers still
  // hold. The earlier returns have nothing to release.
  CallScope scope{&d, &index, ownsFile};
  FilterDataSlot* slot = record->Slot;
  if (slot && (slot->Flags & 1u)) d.flags |= kAfpScanAll;
  AfpFindCacheBlock(slot, &index);
  if (!index.cached) {
    if (index.starts.Resize(1) != 1) return VK_ERR_NO_MEMORY;
  }
  if (AfpSeek(&d, 0) != 1) return kAfpShortRead;
  int status = IndexAndRenderPage(&d, &index);
  // Runs before the status test, so the observer sees failed walks too.
  Afp_NotifyWalk(&d);
  if (status != 1) return status;
  if (!d.validStream) return kAfpMalformed;
  FilterFileInfo external;
  std::memset(&external, 0, sizeof external);
  external.uStructSize = VK_FILEINFO_SIZE;
  if (d.includedName[0] && QueryExternalFileInfo(&d, &external) != 1) {
    // A failed query may have filled part of the record. It is cleared and the call goes on
    // without the external file's data.
    std::memset(&external, 0, sizeof external);
    external.uStructSize = VK_FILEINFO_SIZE;
  }
  int32_t format = kFormatPageSegments;
  if (!IsPageSegmentStream(&d)) {
    format = kFormatDocument;
    status = ComputePageSize(&d, &external);
    if (status != 1) return status;
  }
  FilterPageInfo page{};
  page.format = format;
  page.width = d.pageGeometry.width;
  page.height = d.pageGeometry.height;
  page.bitsPerPixel = 24;
  page.page = d.currentPage;
  // The count is never below the page reached: page 3 with a count of 2 reports 3.
  page.pageCount = d.currentPage > d.pageCount ? d.currentPage : d.pageCount;
  page.xResolution = page.yResolution = d.resolution;
  page.widthInches = static_cast<double>(page.width) / d.resolution;
  page.heightInches = static_cast<double>(page.height) / d.resolution;
  Filter_FillFileInfo(record->FileInfo, page);
  StoreCacheBlock(&d, &index, slot);
  return 1;
}

int Afp_LoadPage(FilterLoadRecord* record) {
  AfpDocument d;
  AfpDocument_Init(&d);
  AfpPageIndex index{};
  if (!record->FileName) return kAfpNoFileName;
  if (!record->Bitmap) return VK_ERR_INVALID_PARAMETER;
  d.file = V_RedirectedOpenA(record->FileName, 0, 0);
  if (d.file == VK_INVALID_RHANDLE) return kAfpCannotOpen;
  CallScope scope{&d, &index, true};
  SetResolution(&d, record->Settings.XResolution, record->Resolution);
  d.hostFileInfo = record->FileInfoByPath;
  d.hostLoadFile = record->LoadFile;
  d.hostLoadFromMemory = record->LoadFromMemory;
  d.loadRecord = record;
  d.fileName = record->FileName;
  d.pageBitmap = record->Bitmap;
  d.bitsPerPixel = 24;
  d.colourOrder = 1;
  d.viewPerspective = 1;
  int status = CreateAfpPageBitmap(&d, nullptr);
  if (status != 1) return status;
  d.requestedPage = RequestedPage(record->Options);
  AfpFindCacheBlock(record->Slot, &index);
  index.store = 0;
  if (!index.cached && index.starts.Resize(1) != 1) return VK_ERR_NO_MEMORY;
  if (AfpSeek(&d, 0) != 1) return kAfpShortRead;
  status = CreateAfpPageEngines(&d);
  if (status != 1) return status;
  if (record->FileInfo && record->FileInfo->Format == kFormatPageSegments) {
    d.flags |= kAfpPageSegmentSeen;
    status = RenderPageSegmentStream(&d, 1);
    // The segment stream is walked twice, with argument 1 and then 0, so the second pass needs the
    // position back at the start. The first failing step skips the rest.
    if (status == 1) status = AfpSeek(&d, 0);
    if (status == 1) status = RenderPageSegmentStream(&d, 0);
  } else {
    status = IndexAndRenderPage(&d, &index);
  }
  Afp_NotifyWalk(&d);
  if (status != 1) return status;
  ReleasePageDrawing(&d);
  BITMAPHANDLE* bitmap = d.pageBitmap;
  // Without an allocated bitmap with data, or when the record has an Engine, the call succeeds and
  // sends no rows.
  if (!(bitmap->Flags & VK_BMF_ALLOCATED) || !bitmap->Data || record->Engine) return 1;
  if (bitmap->BytesPerLine <= 0) return VK_ERR_NO_MEMORY;
  return Filter_SendBitmapRows(bitmap, record, 0);
}
