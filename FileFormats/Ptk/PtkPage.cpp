// The page of one fltLoad: overlay image through the host, page size,
// page bitmap and drawing engines, and their release.
#include <cstring>
#include <utility>

#include "DrawObjects.h"
#include "PtkDocument.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

namespace {

int ScreenDpi(int value) { return value > 0 ? value : 96; }

bool HasPixels(const BITMAPHANDLE* b) { return b && (b->Flags & VK_BMF_ALLOCATED) && b->Data; }

void InitRequest(ImageRequest* r, const char* path, int32_t page, int32_t infoOnly, BITMAPHANDLE* bitmap) {
  std::memset(r, 0, sizeof *r);
  r->uStructSize = sizeof *r;
  r->Path = path;
  r->Page = page;
  r->InfoOnly = infoOnly;
  r->Bitmap = bitmap;
}

int AskInfo(FileInfoByPathFunction info, const char* path, FilterFileInfo* block) {
  if (!info) return 0;
  // The host fills only a record that carries its size.
  block->uStructSize = VK_FILEINFO_SIZE;
  const int status = info(path, block, VK_FILEINFO_SIZE, 0, nullptr);
  if (status != 1) {
    std::memset(block, 0, sizeof *block);
    return status;
  }
  return 1;
}

// 1 with the request's size copied into the block, 0 when the callback did
// not answer 1, -13 when it changed the request's size.
int AskCallback(PtkImageCallback callback, uint64_t user, ImageRequest* r, FilterFileInfo* block) {
  if (callback(r, user) != 1) return 0;
  if (r->uStructSize != sizeof *r) return kPtkRequestChanged;
  block->Width = r->Width;
  block->Height = r->Height;
  block->XResolution = r->XResolution;
  block->YResolution = r->YResolution;
  return 1;
}

// Text units per output pixel; 0 when the text descriptor gives no units.
void Factors(PtkDocument* d, bool integerTenths) {
  const int sx = ScreenDpi(V_GetScreenDpiX()), sy = ScreenDpi(V_GetScreenDpiY());
  const double xu = integerTenths ? d->textGeometry.xUnits / 10 : d->textGeometry.xUnits / 10.0;
  const double yu = integerTenths ? d->textGeometry.yUnits / 10 : d->textGeometry.yUnits / 10.0;
  d->xFactor = xu / sx;
  d->yFactor = yu / sy;
  d->xScale = d->yScale = d->resolution / 96.0;
  d->xFactor /= d->xScale;
  d->yFactor /= d->yScale;
}

}  // namespace

int PtkOverlayPath(char* path, const char* directory, const char* name) {
  path[0] = '\0';
  if (!name || !name[0]) return 0;
  // The name comes from the file: one that names another folder or climbs
  // out of the stream's folder is never opened.
  if (name[0] == '.' || std::strchr(name, '/') || std::strchr(name, '\\')) return 0;
  const size_t dl = directory ? std::strlen(directory) : 0, nl = std::strlen(name);
  if (dl + nl >= 512) return 0;
  if (dl) std::memcpy(path, directory, dl);
  std::memcpy(path + dl, name, nl + 1);
  return 1;
}

int PtkQueryOverlayInfo(FileInfoByPathFunction info, FilterFileInfo* block, const char* overlayName,
                        const char* directory, int32_t page, PtkImageCallback callback, uint64_t user, int32_t mode) {
  std::memset(block, 0, sizeof *block);
  char path[512];
  if (!PtkOverlayPath(path, directory, overlayName)) return 0;
  if (!callback) return AskInfo(info, path, block);
  ImageRequest request;
  InitRequest(&request, path, page, 1, nullptr);
  int status;
  switch (mode) {
    case 1:
      status = AskInfo(info, path, block);
      if (status == 1) return 1;
      return AskCallback(callback, user, &request, block);
    case 2:
      status = AskCallback(callback, user, &request, block);
      if (status == 1 || status == kPtkRequestChanged) return status;
      return AskInfo(info, path, block);
    case 3:
      return AskCallback(callback, user, &request, block);
    case 4:
      return AskInfo(info, path, block);
    default:
      return 0;
  }
}

int PtkComputePageSize(PtkDocument* d, const FilterFileInfo* block) {
  const int W = block->Width, H = block->Height;
  int ox = block->XResolution / 96, oy = block->YResolution / 96;
  if (ox == 0) ox = 1;
  if (oy < 1) oy = 1;
  Factors(d, false);
  if (d->xFactor == 0 || d->yFactor == 0) return kPtkMalformed;
  const double pw = d->pageGeometry.width / d->xFactor, ph = d->pageGeometry.height / d->yFactor;
  const double ow = static_cast<double>(W) / ox * d->xScale, oh = static_cast<double>(H) / oy * d->yScale;
  double width;
  if (pw > ow)
    width = ow == 0 ? pw + pw / 20 : pw;
  else
    width = ow;
  const double height = ph > oh ? ph : oh;
  if (width < 1 || height < 1 || width * height > kPtkMaxPagePixels || width > 2147483647.0 ||
      height > 2147483647.0)
    return kPtkMalformed;
  d->pageGeometry.width = static_cast<int32_t>(width);
  d->pageGeometry.height = static_cast<int32_t>(height);
  return 1;
}

int PtkCreatePageBitmap(PtkDocument* d) {
  BITMAPHANDLE* b = d->pageBitmap;
  const int32_t xr = b->XResolution, yr = b->YResolution;
  const int status = V_CreateBitmap(b, sizeof(BITMAPHANDLE), 1, d->pageGeometry.width, d->pageGeometry.height,
                                    d->bitsPerPixel, d->colourOrder, nullptr, d->viewPerspective, nullptr, 0);
  b->XResolution = xr;
  b->YResolution = yr;
  if (status > 0 && HasPixels(b)) V_FillBitmap(b, 0xFFFFFF);
  return status;
}

int PtkApplyOverlayImage(PtkDocument* d, BITMAPHANDLE* overlay) {
  int ox = overlay->XResolution / 96, oy = overlay->YResolution / 96;
  if (ox == 0) ox = 1;
  if (oy == 0) oy = 1;
  Factors(d, true);
  // PTD units below 10 give no factor: every later position would divide by 0.
  if (d->xFactor == 0 || d->yFactor == 0) {
    V_FreeBitmap(overlay);
    return kPtkMalformed;
  }
  if (static_cast<double>(overlay->Width) * overlay->Height > kPtkMaxPagePixels) {
    V_FreeBitmap(overlay);
    return kPtkMalformed;
  }
  d->pageGeometry.width = overlay->Width;
  d->pageGeometry.height = overlay->Height;
  d->bitsPerPixel = overlay->BitsPerPixel;
  d->colourOrder = overlay->Order;
  d->viewPerspective = overlay->ViewPerspective;
  int status = PtkCreatePageBitmap(d);
  if (status <= 0) {
    V_FreeBitmap(overlay);
    return status;
  }
  const double sw = overlay->Width / static_cast<double>(ox) * d->xScale;
  const double sh = overlay->Height / static_cast<double>(oy) * d->yScale;
  if (sw < 1 || sh < 1 || sw * sh > kPtkMaxPagePixels) {
    status = kPtkMalformed;
  } else {
    status = V_SizeBitmap(overlay, static_cast<int32_t>(sw), static_cast<int32_t>(sh), 0);
  }
  if (status > 0 && d->pageBitmap->BitsPerPixel != overlay->BitsPerPixel)
    status = V_ColorResBitmap(overlay, nullptr, sizeof(BITMAPHANDLE), d->pageBitmap->BitsPerPixel, 0, nullptr,
                              nullptr, 0);
  if (status > 0 && HasPixels(d->pageBitmap)) {
    int32_t w = overlay->Width, h = overlay->Height;
    if (overlay->ViewPerspective >= 5 && overlay->ViewPerspective <= 8) std::swap(w, h);
    status = V_CombineBitmap(d->pageBitmap, 0, 0, w, h, overlay, 0, 0, 800, 0);
  }
  V_FreeBitmap(overlay);
  if (status <= 0) V_FreeBitmap(d->pageBitmap);
  return status;
}

int PtkLoadOverlayImage(LoadFileFunction load, PtkDocument* d, const char* path) {
  if (!load) return 0;
  BITMAPHANDLE overlay;
  std::memset(&overlay, 0, sizeof overlay);
  int status = load(path, &overlay, sizeof overlay, 1, 0, 0, nullptr);
  if (status <= 0) {
    V_FreeBitmap(&overlay);
    return status;
  }
  status = PtkApplyOverlayImage(d, &overlay);
  return status > 0 ? 1 : status;
}

int PtkLoadOverlay(LoadFileFunction load, PtkDocument* d, const char* directory) {
  char path[512];
  if (!PtkOverlayPath(path, directory, d->overlayName)) return kPtkCannotOpen;
  BITMAPHANDLE record;
  V_InitBitmap(&record, sizeof record, 0, 0, 0);
  const int64_t probe = V_RedirectedOpenA(path, 0, 256);
  if (probe == -1) return kPtkCannotOpen;
  V_RedirectedClose(probe);
  const int32_t mode = d->hostImageMode;
  if (!d->hostImageCallback || mode == 4) return PtkLoadOverlayImage(load, d, path);
  if (mode < 1 || mode > 3) return 0;
  ImageRequest request;
  InitRequest(&request, path, d->requestedPage, 0, &record);
  if (mode == 1) {
    const int status = PtkLoadOverlayImage(load, d, path);
    if (status == 1) return 1;
  }
  const int answer = d->hostImageCallback(&request, d->hostImageCallbackData);
  if (answer <= 0) {
    V_FreeBitmap(&record);
    return mode == 2 ? PtkLoadOverlayImage(load, d, path) : 0;
  }
  if (request.uStructSize != sizeof request) {
    V_FreeBitmap(&record);
    return kPtkRequestChanged;
  }
  return PtkApplyOverlayImage(d, &record);
}

namespace {


int BlankPage(PtkDocument* d, const FilterFileInfo* empty) {
  int status = PtkComputePageSize(d, empty);
  if (status != 1) return status;
  status = PtkCreatePageBitmap(d);
  return status > 0 ? 1 : status;
}

}  // namespace

int PtkPreparePage(LoadFileFunction load, PtkDocument* d, const char* fileName, const BITMAPHANDLE* hostBitmap) {
  std::memset(d->overlayName, 0, sizeof d->overlayName);
  FilterFileInfo empty;
  std::memset(&empty, 0, sizeof empty);
  empty.uStructSize = VK_FILEINFO_SIZE;
  int status = PtkLocatePage(d);
  if (status != 1) return status;
  if (hostBitmap) V_CopyBitmapHandle(d->pageBitmap, hostBitmap, sizeof(BITMAPHANDLE));
  d->pageBitmap->Flags &= ~VK_BMF_ALLOCATED;
  d->pageBitmap->Data = nullptr;
  if (d->overlayName[0]) {
    char directory[512];
    const size_t length = std::strlen(fileName);
    directory[0] = '\0';
    if (length < sizeof directory) {
      std::memcpy(directory, fileName, length + 1);
      PtkDirectoryOfPath(directory);
    }
    int loaded = kPtkCannotOpen;
    if (length < sizeof directory) {
      PtkRedirectScope redirect;
      loaded = PtkLoadOverlay(load, d, directory);
    }
    if (loaded != 1) {
      d->bitsPerPixel = 1;
      d->colourOrder = 0;
      d->viewPerspective = 1;
      status = BlankPage(d, &empty);
      if (status != 1) return status;
    }
  } else {
    d->colourOrder = 0;
    d->viewPerspective = 1;
    status = BlankPage(d, &empty);
    if (status != 1) return status;
  }
  status = V_Drw_Create(V_Drw_GetDefaultEngine(), &d->baseEngine);
  if (status != 1) {
    d->baseEngine = nullptr;
    V_FreeBitmap(d->pageBitmap);
    return status;
  }
  status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &d->engine, d->pageBitmap);
  if (status != 1) {
    V_Drw_Destroy(d->baseEngine);
    d->baseEngine = nullptr;
    d->engine = nullptr;
    V_FreeBitmap(d->pageBitmap);
    return status;
  }
  d->ownsEngine = 1;
  DrawObjs_SetHighQuality(d->engine);
  d->inlineOrigin = d->baselineOrigin = d->inlinePosition = d->baselinePosition = d->inlineMargin = 0;
  d->textColour = 0xFF000000u;
  d->textDataLength = d->header.DataLength() > 0 ? d->header.DataLength() : 0;
  d->textData = static_cast<uint8_t*>(V_LocalAlloc(d->textDataLength ? d->textDataLength : 1, 1, VK_SRC));
  d->runBuffer = static_cast<uint8_t*>(V_LocalAlloc(kPtkRunBufferSize + 1, 1, VK_SRC));
  if (!d->textData || !d->runBuffer) {
    PtkReleasePage(d);
    V_FreeBitmap(d->pageBitmap);
    return VK_ERR_NO_MEMORY;
  }
  std::memset(d->runBuffer, 0, kPtkRunBufferSize + 1);
  return 1;
}

void PtkReleasePage(PtkDocument* d) {
  if (d->file != -1) V_RedirectedClose(d->file);
  d->file = -1;
  if (d->textData) V_LocalFree(d->textData, VK_SRC);
  if (d->runBuffer) V_LocalFree(d->runBuffer, VK_SRC);
  d->textData = d->runBuffer = nullptr;
  if (d->engine) DrawObjs_EndDrawingHook(d->engine);
  if (d->engine && d->ownsEngine) V_Drw_Destroy(d->engine);
  d->engine = nullptr;
  d->ownsEngine = 0;
  if (d->baseEngine) V_Drw_Destroy(d->baseEngine);
  d->baseEngine = nullptr;
  PtkFreeFonts(d);
}

void PtkFreePageBitmap(PtkDocument* d) {
  if (!d->pageBitmap) return;
  if (d->pageBitmap->Flags & VK_BMF_ALLOCATED) V_FreeBitmap(d->pageBitmap);
  V_LocalFree(d->pageBitmap, VK_SRC);
  d->pageBitmap = nullptr;
}

PtkRedirectScope::PtkRedirectScope() {
  std::memset(&table, 0, sizeof table);
  if (V_GetRedirectFunctions(&table, sizeof table, VK_REDIRECT_OSFILE, 0) == 1) {
    V_SetRedirectFunctions(&table, 0, 0);
    active = true;
  }
}

PtkRedirectScope::~PtkRedirectScope() {
  if (active) V_SetRedirectFunctions(&table, 0, 0);
}
