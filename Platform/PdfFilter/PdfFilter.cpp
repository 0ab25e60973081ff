// The host's PDF filter: fltInfo describes a page with V_PdfEngineGetInfo,
// fltLoad renders it with V_PdfEngineGetBitmapBands and hands each band's
// rows to the host, or draws them into the host's drawing engine. The host's
// slot keeps the opened file and document (with the library's caches)
// across the pages of one file; a load that finds them in
// use by another thread opens the file for itself, so loads of one file may
// run side by side.
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "FilterContract.h"
#include "FilterData.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkstatus.h"

namespace pdf_filter_detail {

constexpr int32_t kInfoDpi = 96;
// Bands of at least this many rows, as tall as this many bytes allow: a
// page's display list runs once per band (a text object spanning the page
// is walked whole each time), so a page at screen and print resolutions is
// one band or a few.
constexpr int32_t kBandRows = 128;
constexpr size_t kBandBytes = size_t(8) << 20;

int32_t BandRowsFor(int32_t width, int32_t height) {
  const size_t fit = kBandBytes / (size_t(width) * 3);
  const int32_t rows = fit > size_t(height) ? height : int32_t(fit);
  return rows > kBandRows ? rows : (height < kBandRows ? height : kBandRows);
}
constexpr uint32_t kKeptTag = 0x66647056u;  // "Vpdf"

// What the slot keeps for one file: the handle opened once and the
// engine's document over it. One call at a time uses it.
struct KeptDocument {
  uint32_t tag = kKeptTag;
  std::mutex lock;
  intptr_t handle = -1;
  PdfEngineDocument* document = nullptr;
};

void DestroyKept(void* block) {
  auto* kept = static_cast<KeptDocument*>(block);
  V_PdfEngineFreeDocument(kept->document);
  if (kept->handle != -1) V_PdfFileRedirectedClose(kept->handle);
  delete kept;
}

// The slot's kept document, made and attached when the slot has none
// (fltInfo, while the host opens the file: loads only look).
KeptDocument* KeptFor(FilterDataSlot* slot, const char* fileName, bool make) {
  if (!slot) return nullptr;
  if (auto* found = static_cast<KeptDocument*>(FilterData_FindBlock(slot, kKeptTag))) return found;
  if (!make) return nullptr;
  auto* kept = new (std::nothrow) KeptDocument;
  if (!kept) return nullptr;
  kept->handle = V_PdfFileRedirectedOpen(fileName, 0, 0);
  if (kept->handle == -1 || FilterData_AddBlock(slot, VK_KIND_DEFAULT, kept, 0) != VK_SUCCESS) {
    DestroyKept(kept);
    return nullptr;
  }
  return kept;
}

// The engine's file object for one call: over the kept handle (which the
// engine then leaves open), or opened by the engine itself.
PdfEngineFileObject* FileFor(const char* fileName, const KeptDocument* kept) {
  PdfEngineFileObject* file = V_PdfFileCreateFromPath(fileName);
  if (file && kept) file->handle = kept->handle;
  return file;
}

// The host's status callback as the engine's stop check for one call, so
// a stop reaches inside a page's drawing and not only between bands.
int32_t PollHost(void* user) { return Filter_PollStatus(static_cast<const StatusCallbackRecord*>(user)); }

struct StopFromHost {
  explicit StopFromHost(const StatusCallbackRecord* status) {
    V_PdfEngineSetStopCallback(status ? PollHost : nullptr, const_cast<StatusCallbackRecord*>(status));
  }
  ~StopFromHost() { V_PdfEngineSetStopCallback(nullptr, nullptr); }
};

// The kept document under its lock, or nothing when there is none or
// another call uses it.
struct KeptUse {
  KeptUse(FilterDataSlot* slot, const char* fileName, bool make) : kept(KeptFor(slot, fileName, make)) {
    if (kept) hold = std::unique_lock<std::mutex>(kept->lock, std::try_to_lock);
    if (!hold.owns_lock()) kept = nullptr;
  }
  KeptDocument* kept;
  std::unique_lock<std::mutex> hold;
  PdfEngineDocument** Document() { return kept ? &kept->document : nullptr; }
};

// The host's password: its text once, then its callback.
struct PasswordState {
  PasswordSource* source;
  const char* fileName;
  int tried;
  char* text;
};

int32_t AskHost(char** text, void* user) {
  auto* state = static_cast<PasswordState*>(user);
  if (!state->tried && state->source->Password && *state->source->Password) {
    state->tried = 1;
    *text = const_cast<char*>(state->source->Password);
    return 1;
  }
  if (state->source->Callback) {
    char* answer = nullptr;
    const int rc = state->source->Callback(state->fileName, &answer, state->source->UserData);
    if (rc == 1 && answer) {
      *text = answer;
      return 1;
    }
    return rc == 1 ? VK_ERR_WRONG_PASSWORD : rc;
  }
  return state->tried ? VK_ERR_WRONG_PASSWORD : VK_ERR_PDF_NEED_PASSWORD;
}

bool HasPassword(const PasswordSource* source) {
  return source && ((source->Password && *source->Password) || source->Callback);
}

// Pixels of a length of points at a resolution, rounded outwards.
int32_t Outwards(double points, int32_t dpi) {
  return static_cast<int32_t>(std::ceil(points * dpi / 72.0 - 0.001));
}

struct PageFacts {
  int32_t pages = 0;
  double width = 0, height = 0;  // points, after the page's rotation
};

int ReadPage(const char* fileName, int32_t page, PasswordSource* password, KeptUse& use, PageFacts* facts) {
  PdfEngineFileObject* file = FileFor(fileName, use.kept);
  if (!file) return VK_ERR_FILE_OPEN;
  PasswordState state{password, fileName, 0, nullptr};
  int32_t bpp = 24, rect[4] = {0, 0, 0, 0};
  double w = 0, h = 0;
  const int status = V_PdfEngineGetInfo(file, page, &bpp, &facts->pages, &w, &h, HasPassword(password) ? AskHost : nullptr,
                                        &state, nullptr, use.Document(), rect, nullptr, nullptr, nullptr, nullptr);
  if (status != 1) return status;
  // The rectangle is the page after its rotation; the points are before it.
  const bool turned = (rect[2] > rect[3]) != (w > h);
  facts->width = turned ? h : w;
  facts->height = turned ? w : h;
  return VK_SUCCESS;
}

struct BandSink {
  const FilterLoadRecord* load;
  BITMAPHANDLE* page;
  int32_t height;
  vkdrw::Engine* engine;  // the host's, when it draws the page itself
};

// A host with a drawing engine gets the page drawn into it, band by band at
// one pixel per pixel, and no rows.
int DrawBandIntoEngine(const BandSink* sink, const uint8_t* pixels, int32_t width, int32_t row, int32_t rows) {
  BITMAPHANDLE band;
  memset(&band, 0, sizeof band);
  band.XResolution = sink->page->XResolution;
  band.YResolution = sink->page->YResolution;
  int status = V_CreateBitmap(&band, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, rows, 24, VK_ORDER_RGB,
                              nullptr, 1, nullptr, 0);
  if (status != VK_SUCCESS) return status;
  status = V_IntAccessBitmap(&band, 0);
  if (status == VK_SUCCESS) {
    const uint32_t rowBytes = uint32_t(width) * 3;
    for (int32_t i = 0; i < rows && status == VK_SUCCESS; ++i) {
      const int put = V_PutBitmapRow(&band, const_cast<uint8_t*>(pixels) + size_t(i) * rowBytes, i, rowBytes);
      if (put <= 0) status = put < 0 ? put : VK_ERR_NO_MEMORY;
    }
    status = V_IntReleaseBitmap(&band, 0, status);
  }
  if (status == VK_SUCCESS) {
    const vkdrw::RectD dest = {0, double(row), double(width), double(rows)};
    status = sink->engine->DrawImage(&band, &dest, nullptr, 1.0);
  }
  V_FreeBitmap(&band);
  return status;
}

int32_t DeliverBand(PdfEngineBand* band, void* user) {
  auto* sink = static_cast<BandSink*>(user);
  const int32_t rowBytes = band->width * 3;
  void* window = nullptr;
  uint64_t available = 0;
  const uint64_t bytes = uint64_t(rowBytes) * band->rows;
  // The band's own pixels, drawn in the host's order, are the rows: bands
  // are kept below the size where the block would be windowed.
  int status = V_PdfHugeMemoryAccess(band->pixels, &window, 0, bytes, &available);
  if (status == 1 && available < bytes) status = VK_ERR_INVALID_PARAMETER;
  if (status == 1) {
    auto* pixels = static_cast<uint8_t*>(window);
    const int32_t row = band->rowsDelivered;
    uint32_t flags = 3;
    if (row == 0) flags |= 4;
    if (row + band->rows >= sink->height) flags |= 8;
    if (sink->engine)
      status = DrawBandIntoEngine(sink, pixels, band->width, row, band->rows);
    else
      status = sink->load->Callback(sink->load->FileInfo, sink->page, pixels, flags, row, band->rows,
                                    sink->load->UserData);
  }
  V_PdfEngineFreeImageHandle(band->pixels);
  if (status == 1) status = Filter_PollStatus(sink->load->Status);
  return status;
}

int Info(FilterInfoRecord* record) {
  if (!record->FileName || !record->FileInfo) return VK_ERR_INVALID_PARAMETER;
  const int32_t page = record->Options && record->Options->PageNumber > 1 ? record->Options->PageNumber : 1;
  PageFacts facts;
  KeptUse use(record->Slot, record->FileName, true);
  const int status = ReadPage(record->FileName, page, record->Password, use, &facts);
  if (status != VK_SUCCESS) return status;
  // A page is described at 96 dpi; loads render at the resolution they ask.
  const int32_t dpi = kInfoDpi, ydpi = kInfoDpi;
  FilterPageInfo info{};
  info.format = VK_FMT_PDF;
  info.width = Outwards(facts.width, dpi);
  info.height = Outwards(facts.height, ydpi);
  info.bitsPerPixel = 24;
  info.page = page;
  info.pageCount = facts.pages;
  info.xResolution = dpi;
  info.yResolution = ydpi;
  info.widthInches = facts.width / 72.0;
  info.heightInches = facts.height / 72.0;
  Filter_FillFileInfo(record->FileInfo, info);
  return VK_SUCCESS;
}

int Load(FilterLoadRecord* record) {
  // A host that draws through its own engine needs no row callback.
  if (!record->FileName || !record->Options || (!record->Callback && !record->Engine) || !record->Bitmap)
    return VK_ERR_INVALID_PARAMETER;
  Filter_ApplyRequestedPage(record->Options, record->FileInfo);
  const int32_t page = record->Options->PageNumber;
  const StopFromHost stop(record->Status);
  KeptUse use(record->Slot, record->FileName, false);
  PageFacts facts;
  int status = ReadPage(record->FileName, page, record->Password, use, &facts);
  if (status != VK_SUCCESS) return status;
  const int32_t xdpi = record->Settings.XResolution > 0 ? record->Settings.XResolution
                       : record->Bitmap->XResolution > 0 ? record->Bitmap->XResolution
                                                          : kInfoDpi;
  const int32_t ydpi = record->Settings.YResolution > 0 ? record->Settings.YResolution
                       : record->Bitmap->YResolution > 0 ? record->Bitmap->YResolution
                                                          : xdpi;
  const int32_t w = Outwards(facts.width, xdpi), h = Outwards(facts.height, ydpi);
  if (w < 1 || h < 1) return VK_ERR_INVALID_PARAMETER;
  BITMAPHANDLE described;
  memset(&described, 0, sizeof described);
  status = V_InitBitmap(&described, VK_BITMAPHANDLE_SIZE, w, h, 24);
  if (status != VK_SUCCESS) return status;
  described.Order = record->Bitmap->Order;
  described.XResolution = xdpi;
  described.YResolution = ydpi;
  auto* engine = static_cast<vkdrw::Engine*>(record->Engine);
  const int32_t bandRows = BandRowsFor(w, h);
  BandSink sink{record, &described, h, engine};
  // A host drawing engine takes R G B; rows go in the host bitmap's order.
  const bool bgr = !engine && record->Bitmap->Order != VK_ORDER_RGB;
  PdfEngineFileObject* file = FileFor(record->FileName, use.kept);
  if (!file) return VK_ERR_FILE_OPEN;
  PasswordState state{record->Password, record->FileName, 0, nullptr};
  int32_t rect[4] = {0, 0, w, h};
  static_assert(VK_RENDER_PDF_DAMAGED_OK == VK_PDF_PAGE_DAMAGED_OK, "the host's flag is the engine's");
  const int32_t flags = (bgr ? VK_PDF_PAGE_BGR : 0) | int32_t(record->RenderFlags & VK_RENDER_PDF_DAMAGED_OK);
  return V_PdfEngineGetBitmapBands(file, use.Document(), page, 0, xdpi, ydpi,
                                   HasPassword(record->Password) ? AskHost : nullptr, &state, rect, bandRows,
                                   DeliverBand, &sink, flags, nullptr);
}

// The document information dictionary's texts as the host's named items,
// with the item names the Office plug-ins give the same properties.
void PutItem(MetaDataItem* item, const char* name, const char* value) {
  std::memset(item, 0, sizeof *item);
  std::strncpy(item->Name, name, sizeof item->Name - 1);
  std::strncpy(item->Value, value, sizeof item->Value - 1);
}

// A date as local time, in the form the Office plug-ins use.
bool FormatTime(int64_t seconds, char* out, size_t size) {
  if (seconds <= 0) return false;
  const time_t when = static_cast<time_t>(seconds);
  struct tm local;
  return localtime_r(&when, &local) && std::strftime(out, size, "%m/%d/%Y %I:%M:%S %p", &local) > 0;
}

int ReadMetaData(MetaDataRequest* request) {
  if (!request->FileName || !request->Callback || !request->Holder) return VK_ERR_INVALID_PARAMETER;
  PdfEngineFileObject* file = FileFor(request->FileName, nullptr);
  if (!file) return VK_ERR_FILE_OPEN;
  PasswordState state{request->Password, request->FileName, 0, nullptr};
  PdfEngineDocumentProperties properties;
  std::memset(&properties, 0, sizeof properties);
  properties.structSize = sizeof properties;
  int status = V_PdfEngineGetDocumentInformation(file, HasPassword(request->Password) ? AskHost : nullptr, &state,
                                                 &properties, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
  if (status != 1) return status;
  char created[128] = {}, modified[128] = {};
  const bool hasCreated = FormatTime(properties.creationTime, created, sizeof created);
  const bool hasModified = FormatTime(properties.modTime, modified, sizeof modified);
  const struct {
    const char* name;
    const char* value;
  } texts[] = {{"title", properties.title},       {"author", properties.author},
               {"subject", properties.subject},   {"keywords", properties.keywords},
               {"creator", properties.creator},   {"producer", properties.producer},
               {"create_date", hasCreated ? created : nullptr}, {"modified_date", hasModified ? modified : nullptr}};
  int32_t count = 0;
  for (const auto& t : texts) count += t.value && *t.value ? 1 : 0;
  if (count > 0) {
    status = request->Callback(request->Holder, count);
    MetaDataItem* items = nullptr;
    if (status == VK_SUCCESS) std::memcpy(&items, static_cast<uint8_t*>(request->Holder) + 12, sizeof items);
    if (status == VK_SUCCESS && !items) status = VK_ERR_INVALID_PARAMETER;
    int32_t at = 0;
    for (const auto& t : texts)
      if (status == VK_SUCCESS && t.value && *t.value) PutItem(&items[at++], t.name, t.value);
  } else {
    status = VK_SUCCESS;
  }
  V_PdfEngineFreeDocumentProperties(&properties);
  return status;
}

}  // namespace pdf_filter_detail

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return pdf_filter_detail::Info(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return pdf_filter_detail::Load(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request) {
  if (!request) return VK_ERR_INVALID_PARAMETER;
  try {
    return pdf_filter_detail::ReadMetaData(request);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// The slot's kept document goes with the host's slot.
VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  try {
    return Filter_FreeOwnBlock(block, flag, pdf_filter_detail::kKeptTag, pdf_filter_detail::DestroyKept);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // extern "C"
