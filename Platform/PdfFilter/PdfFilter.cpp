// The host's PDF filter: fltInfo describes a page with V_PdfEngineGetInfo,
// fltLoad renders it with V_PdfEngineGetBitmapBands and hands each band's
// rows to the host, or draws them into the host's drawing engine. No state
// is kept between calls, so loads of pages of one file may run side by side.
#include <cmath>
#include <cstring>

#include "FilterContract.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkstatus.h"

namespace pdf_filter_detail {

constexpr int32_t kInfoDpi = 96;
constexpr int32_t kBandRows = 128;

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

int ReadPage(const char* fileName, int32_t page, PasswordSource* password, PageFacts* facts) {
  PdfEngineFileObject* file = V_PdfFileCreateFromPath(fileName);
  if (!file) return VK_ERR_FILE_OPEN;
  PasswordState state{password, fileName, 0, nullptr};
  int32_t bpp = 24, rect[4] = {0, 0, 0, 0};
  double w = 0, h = 0;
  const int status = V_PdfEngineGetInfo(file, page, &bpp, &facts->pages, &w, &h, HasPassword(password) ? AskHost : nullptr,
                                        &state, nullptr, nullptr, rect, nullptr, nullptr, nullptr, nullptr);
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
  bool bgr;
  uint8_t* rows;
  int32_t rowCapacity;
  vkdrw::Engine* engine;  // the host's, when it draws the page itself
};

// A host with a drawing engine gets the page drawn into it, band by band at
// one pixel per pixel, and no rows.
int DrawBandIntoEngine(const BandSink* sink, int32_t width, int32_t row, int32_t rows) {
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
      const int put = V_PutBitmapRow(&band, sink->rows + size_t(i) * rowBytes, i, rowBytes);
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
  int status = V_PdfHugeMemoryAccess(band->pixels, &window, 0, uint64_t(rowBytes) * band->rows, &available);
  if (status == 1 && band->rows > sink->rowCapacity) status = VK_ERR_INVALID_PARAMETER;
  if (status == 1) {
    memcpy(sink->rows, window, size_t(rowBytes) * band->rows);
    if (sink->bgr)
      for (size_t i = 0; i + 2 < size_t(rowBytes) * band->rows; i += 3) {
        const uint8_t r = sink->rows[i];
        sink->rows[i] = sink->rows[i + 2];
        sink->rows[i + 2] = r;
      }
    const int32_t row = band->rowsDelivered;
    uint32_t flags = 3;
    if (row == 0) flags |= 4;
    if (row + band->rows >= sink->height) flags |= 8;
    if (sink->engine)
      status = DrawBandIntoEngine(sink, band->width, row, band->rows);
    else
      status = sink->load->Callback(sink->load->FileInfo, sink->page, sink->rows, flags, row, band->rows,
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
  const int status = ReadPage(record->FileName, page, record->Password, &facts);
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
  PageFacts facts;
  int status = ReadPage(record->FileName, page, record->Password, &facts);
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
  BandSink sink{record, &described, h, !engine && record->Bitmap->Order != VK_ORDER_RGB, nullptr, kBandRows, engine};
  sink.rows = static_cast<uint8_t*>(V_LocalAlloc(size_t(w) * 3 * kBandRows, 1, VK_SRC));
  if (!sink.rows) return VK_ERR_NO_MEMORY;
  PdfEngineFileObject* file = V_PdfFileCreateFromPath(record->FileName);
  if (!file) status = VK_ERR_FILE_OPEN;
  PasswordState state{record->Password, record->FileName, 0, nullptr};
  int32_t rect[4] = {0, 0, w, h};
  static_assert(VK_RENDER_PDF_DAMAGED_OK == VK_PDF_PAGE_DAMAGED_OK, "the host's flag is the engine's");
  if (file)
    status = V_PdfEngineGetBitmapBands(file, nullptr, page, 0, xdpi, ydpi,
                                       HasPassword(record->Password) ? AskHost : nullptr, &state, rect, kBandRows,
                                       DeliverBand, &sink, int32_t(record->RenderFlags & VK_RENDER_PDF_DAMAGED_OK),
                                       nullptr);
  V_LocalFree(sink.rows, VK_SRC);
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

// Nothing is cached between calls.
VK_EXPORT int fltFreeData(void*, int32_t) { return VK_SUCCESS; }

}  // extern "C"
