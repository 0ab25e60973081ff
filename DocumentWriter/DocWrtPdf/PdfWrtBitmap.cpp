// The bitmap operation of the PDF writer: a bitmap handed over by the
// document writer becomes an image on the current page. Larger bitmaps are
// encoded through the file host (lossy or lossless, as the options and the
// bitmap's colours decide), stored once per distinct encoding and placed as
// an image object; tiny ones become inline images or a filled rectangle.
#include <cstring>
#include <vector>

#include "DocWrt/WriterContext.h"
#include "PdfWriterData.h"
#include "PdfWrtBitmapCache.h"
#include "PdfWrtDoc.h"
#include "PdfWrtGraphics.h"
#include "PdfWrtHostIo.h"
#include "PdfWrtImages.h"
#include "PdfWrtPngCoder.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

constexpr int kDibHeaderSize = 40;

// The stored copy of these bytes: found in the ordered store or added at its place.
StoredImage* FindOrStore(PdfWriterData* data, const uint8_t* bytes, int64_t size, int* status) {
  const uint64_t sum = pdfwrt_imageChecksum(bytes, size);
  StoredImage* before = nullptr;
  for (StoredImage* e = data->storedImages; e; e = e->next) {
    const int order = PdfWriter_CompareStoredImage(bytes, size, sum, e);
    if (order == 0) return e;
    if (order < 0) break;
    before = e;
  }
  *status = VK_SUCCESS;
  return PdfWriter_StoreImage(data, bytes, size, sum, before, status);
}

bool ValidBitmap(const BITMAPHANDLE* b) {
  if (b->uStructSize != VK_BITMAPHANDLE_SIZE || !b->Data || b->Width <= 0 || b->Height <= 0) return false;
  const int64_t row = (static_cast<int64_t>(b->Width) * b->BitsPerPixel + 7) / 8;
  return b->BytesPerLine >= row && b->DataSize >= static_cast<int64_t>(b->BytesPerLine) * b->Height;
}

struct Decision {
  bool lossy = false;
  bool gray = false;
  bool alpha = false;
  bool fewColours = false;
  uint32_t colours = 0;
};

// The decisions only ask whether there are 1, at most 2 or at most 16
// colours: a photograph is told apart after a few pixels instead of after
// counting all of its colours. Other depths ask the image library.
constexpr uint32_t kManyColours = 17;

int CountColours(const BITMAPHANDLE* b, uint32_t* count) {
  const int32_t bpp = b->BitsPerPixel;
  if (bpp != 24 && bpp != 32) return V_GetBitmapColorCount(b, count, 0);
  const int step = bpp / 8;
  uint32_t seen[kManyColours];
  uint32_t n = 0;
  for (int32_t y = 0; y < b->Height; ++y) {
    const uint8_t* p = b->Data + static_cast<size_t>(y) * b->BytesPerLine;
    uint32_t last = n ? seen[n - 1] : 0xFFFFFFFFu;
    for (int32_t x = 0; x < b->Width; ++x, p += step) {
      const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      if (c == last) continue;
      last = c;
      uint32_t i = 0;
      while (i < n && seen[i] != c) ++i;
      if (i < n) continue;
      seen[n++] = c;
      if (n == kManyColours) {
        *count = n;
        return VK_SUCCESS;
      }
    }
  }
  *count = n;
  return VK_SUCCESS;
}

int Decide(const PdfWriterData* data, const BITMAPHANDLE* b, Decision* d) {
  const int rc = CountColours(b, &d->colours);
  if (rc != VK_SUCCESS) return rc;
  const int32_t bpp = b->BitsPerPixel;
  if (bpp == 32) {
    // A single colour is kept with its alpha; it is no drawing of few colours.
    d->alpha = d->colours == 1 || V_BitmapHasMeaningfulAlpha(b) > 0;
    d->fewColours = d->colours != 1 && d->colours <= 16 && !d->alpha;
  } else {
    d->fewColours = d->colours <= 16;
  }
  const int32_t cc = data->colorCompression;
  if (cc == 4 || cc == 7) {
    d->lossy = bpp > 1;
    d->gray = d->lossy && V_IsGrayScaleBitmap(b) > 0;
  } else if (cc == 0 || cc == 1 || cc == 5 || cc == 6) {
    d->gray = V_IsGrayScaleBitmap(b) > 0;
    d->lossy = (!d->fewColours && (bpp == 16 || bpp == 24 || bpp == 32)) ||
               (d->gray && (bpp == 8 || bpp == 12 || bpp == 16));
  }
  if (b->Width <= 3 || b->Height <= 3) d->lossy = false;
  return VK_SUCCESS;
}

int EncodedPath(PdfWriterData* data, const VK_RECT* r, BITMAPHANDLE* b, float angle, float X, float Y) {
  // The rectangle's right and bottom are exclusive, as every caller draws
  // them: a picture page's image spans exactly its page.
  float W = static_cast<float>((r->right - r->left) * 72.0 / data->xResolution);
  float H = static_cast<float>((r->bottom - r->top) * 72.0 / data->yResolution);
  auto place = [&](const PdfEncodedBitmap& e) {
    float xScale = 0, yScale = 0;
    int32_t added = 0;
    return pdfwrt_placeImage(data->doc, e.path, e.kind, &W, &H, &xScale, X, Y - H, angle, &yScale, 0, &added, e.alpha,
                             b) == 0
               ? 1
               : 0;
  };
  PdfEncodedBitmap known;
  if (pdfwrt_findEncodedBitmap(data->doc, b, data->colorCompression, data->quality, &known)) {
    PdfRedirectSuspension suspended;
    return place(known);
  }
  Decision d;
  int rc = Decide(data, b, &d);
  if (rc != VK_SUCCESS) return rc;
  const bool jpeg2000 = data->colorCompression >= 5 && data->colorCompression <= 7;
  int32_t kind = jpeg2000 ? kPdfImageJpeg2000 : kPdfImageJpeg;
  const int32_t bpp = b->BitsPerPixel;
  // Lossless colour and grey pages are coded here, in one pass.
  std::vector<uint8_t> png;
  const bool coded = !d.lossy && !d.fewColours && pdfwrt_codePng(b, &png);
  PdfHostCapture capture;
  if (!coded && (rc = capture.Start()) != VK_SUCCESS) return rc;
  if (coded) {
    kind = kPdfImageFile;
  } else if (d.lossy) {
    const int32_t depth = d.gray ? 8 : (bpp == 16 || bpp == 32) ? 24 : 0;
    rc = V_SaveBitmapA("Memory", b, jpeg2000 ? VK_FMT_JPEG2000 : VK_FMT_JPEG_420, depth,
                       data->quality < 2 ? 2 : data->quality, nullptr);
    if (rc == VK_ERR_NOT_AVAILABLE) rc = VK_ERR_IMAGE_FORMAT_356;
  } else {
    const int32_t depth = d.fewColours ? (d.colours <= 2 ? 1 : 4) : bpp == 32 ? 24 : 0;
    rc = V_SaveFileA("Memory", b, VK_FMT_LOSSLESS, depth, 0, 2);
    if (rc == VK_ERR_NOT_AVAILABLE) rc = VK_ERR_IMAGE_FORMAT_359;
    kind = kPdfImageFile;
  }
  if (!coded) capture.Stop();
  if (rc != VK_SUCCESS) return rc;
  const uint8_t* bytes = coded ? png.data() : capture.Bytes();
  const int64_t size = coded ? static_cast<int64_t>(png.size()) : capture.Size();
  if (size <= 0) return VK_ERR_NO_MEMORY;
  PdfRedirectSuspension suspended;
  int status = VK_SUCCESS;
  StoredImage* stored = FindOrStore(data, bytes, size, &status);
  if (!stored) return status != VK_SUCCESS ? status : VK_ERR_NO_MEMORY;
  std::memcpy(known.path, stored->path, sizeof known.path);
  known.kind = kind;
  known.alpha = d.alpha ? 1 : 0;
  pdfwrt_rememberEncodedBitmap(data->doc, b, data->colorCompression, data->quality, known);
  return place(known);
}

// JPEG data handed for the bitmap being drawn; freed when drawing ends.
struct PageJpeg {
  uint8_t* bytes = nullptr;
  int64_t size = 0;
  explicit PageJpeg(PdfWriterData* data) : bytes(data->pageJpeg), size(data->pageJpegSize) {
    data->pageJpeg = nullptr;
    data->pageJpegSize = 0;
  }
  PageJpeg(const PageJpeg&) = delete;
  PageJpeg& operator=(const PageJpeg&) = delete;
  ~PageJpeg() {
    if (bytes) V_LocalFree(bytes, VK_SRC);
  }
};

// Baseline, extended and progressive Huffman-coded JPEG of 8-bit grey, RGB
// or CMYK samples: what every PDF reader decodes.
bool PassableJpeg(const PDFWRTImageInfo& e) {
  const bool frame = e.frameMarker == 0xC0 || e.frameMarker == 0xC1 || e.frameMarker == 0xC2;
  const bool components = e.components == 1 || e.components == 3 || e.components == 4;
  return frame && components && e.bitsPerComponent == 8 && e.width > 0 && e.height > 0;
}

// The JPEG data stand for the bitmap only when it is their picture, shown
// upright at its own size.
bool JpegFits(const PdfWriterData* data, const PageJpeg& jpeg, const VK_RECT* r, const BITMAPHANDLE* b,
              float angle) {
  if (!jpeg.bytes || angle < -0.001f || angle > 0.001f) return false;
  if (r->right - r->left != b->Width || r->bottom - r->top != b->Height) return false;
  if (b->ViewPerspective != VK_VIEW_TOPLEFT && b->ViewPerspective != VK_VIEW_BOTTOMLEFT) return false;
  PDFWRTImageInfo e{};
  if (pdfwrt_readJpegHeaderMemory(jpeg.bytes, static_cast<uint64_t>(jpeg.size), &e) != 0xDA) return false;
  // An archival file's output intent is RGB: CMYK samples are coded again from the pixels.
  if (data->pdfa && e.components == 4) return false;
  return PassableJpeg(e) && e.width == b->Width && e.height == b->Height;
}

// The JPEG data become the image as they are: no decoding, no second loss.
int JpegPath(PdfWriterData* data, const VK_RECT* r, const PageJpeg& jpeg, float angle, float X, float Y) {
  float W = static_cast<float>((r->right - r->left) * 72.0 / data->xResolution);
  float H = static_cast<float>((r->bottom - r->top) * 72.0 / data->yResolution);
  PdfRedirectSuspension suspended;
  int status = VK_SUCCESS;
  StoredImage* stored = FindOrStore(data, jpeg.bytes, jpeg.size, &status);
  if (!stored) return status != VK_SUCCESS ? status : VK_ERR_NO_MEMORY;
  float xScale = 0, yScale = 0;
  int32_t added = 0;
  return pdfwrt_placeImage(data->doc, stored->path, kPdfImageJpeg, &W, &H, &xScale, X, Y - H, angle, &yScale, 0,
                           &added) == 0
             ? 1
             : 0;
}

// Locked DIB of the bitmap, freed with the object.
struct Dib {
  void* block = nullptr;
  uint8_t* bytes = nullptr;
  explicit Dib(const BITMAPHANDLE* b) {
    block = V_ConvertToDIB(b, VK_BITMAPHANDLE_SIZE);
    if (block) bytes = static_cast<uint8_t*>(WinGlobalLock(block));
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  ~Dib() {
    if (bytes) WinGlobalUnlock(block);
    if (block) V_GlobalFree(block);
  }
};

int RawPath(PdfWriterData* data, const VK_RECT* r, BITMAPHANDLE* b, float angle, float X, float Y) {
  const float W = r->right == r->left ? 1.0f : static_cast<float>((r->right - r->left) * 72.0 / data->xResolution);
  const float H = r->bottom == r->top ? 1.0f : static_cast<float>((r->bottom - r->top) * 72.0 / data->yResolution);
  // A 24-bit copy: the caller's bitmap is left as it was handed over.
  BITMAPHANDLE rgb24;
  std::memset(&rgb24, 0, sizeof rgb24);
  const int rc = V_ColorResBitmap(b, &rgb24, VK_BITMAPHANDLE_SIZE, 24, 0, nullptr, nullptr, 0);
  if (rc != VK_SUCCESS) return rc;
  struct Owned {
    BITMAPHANDLE* h;
    ~Owned() { V_FreeBitmap(h); }
  } owned{&rgb24};
  Dib dib(&rgb24);
  if (!dib.bytes) return VK_ERR_NO_MEMORY;
  const int32_t w = rgb24.Width, h = rgb24.Height;
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
  const uint8_t* rows = dib.bytes + kDibHeaderSize;
  PDFWRTDoc* doc = data->doc;
  if (w == 1 && h == 1) {
    const uint32_t colour = uint32_t(rows[2]) | uint32_t(rows[1]) << 8 | uint32_t(rows[0]) << 16;
    LOGPEN pen{0, {0, 0}, colour};
    LOGBRUSH brush{0, colour, 0};
    PdfWriter_ApplyPen(data, &pen);
    PdfWriter_ApplyBrush(data, &brush);
    pdfwrt_rect(doc, X, Y - H, W, H);
    pdfwrt_fillStroke(doc);
    return 1;
  }
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(w) * h * 3);
  // Stored rows run bottom up and each is read backwards: the half turn
  // below puts both right.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = rows + static_cast<size_t>(y) * stride;
    for (int32_t x = w - 1; x >= 0; --x) {
      const uint8_t* p = row + 3 * static_cast<size_t>(x);
      rgb.push_back(p[2]), rgb.push_back(p[1]), rgb.push_back(p[0]);
    }
  }
  if (rgb.empty()) return VK_ERR_NO_MEMORY;
  pdfwrt_inlineImage(doc, rgb.data(), rgb.size(), w, h, 8, X + W, Y, angle + 180, W, H, 2, 0);
  return 1;
}

}  // namespace

uint64_t pdfwrt_imageChecksum(const uint8_t* bytes, int64_t size) {
  uint64_t sum = 0;
  int64_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word = 0;
    for (int k = 7; k >= 0; --k) word = word << 8 | bytes[i + k];
    sum += word;
  }
  uint64_t word = 0;
  for (int64_t k = size - 1; k >= i; --k) word = word << 8 | bytes[k];
  return sum + word;
}

int PdfWriter_Bitmap(void* record, const VK_RECT* destination, BITMAPHANDLE* bitmap, float angle) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  auto* data = static_cast<PdfWriterData*>(record);
  // Handed JPEG data serve this bitmap or none.
  const PageJpeg jpeg(data);
  if (!data->writeImages) return 1;
  if (!data->doc || !destination || !bitmap || data->xResolution <= 0 || data->yResolution <= 0)
    return VK_ERR_INVALID_PARAMETER;
  // A handle whose storage does not hold its rows is refused before any
  // operator is written.
  if (!ValidBitmap(bitmap)) return bitmap->Width <= 0 || bitmap->Height <= 0 ? VK_ERR_EMPTY_BITMAP
                                                                               : VK_ERR_INVALID_PARAMETER;
  PdfWriter_DecimalGuard();
  PDFWRTDoc* doc = data->doc;
  // The image objects written at assembly code with the document's options.
  doc->oneBitCompression = data->oneBitCompression;
  doc->colorCompression = data->colorCompression;
  pdfwrt_save(doc);
  VK_POINT corner{destination->left, destination->top};
  if (angle < -0.001f || angle > 0.001f) {
    const int cx = static_cast<int>((destination->left + destination->right) * 0.5);
    const int cy = static_cast<int>((destination->top + destination->bottom) * 0.5);
    PdfWriter_RotatePoints(&corner, 1, cx, cy, angle);
  }
  float xy[2];
  PdfWriter_ConvertPoints(data, &corner, 1, xy);
  const int64_t pixels = static_cast<int64_t>(bitmap->Width) * bitmap->Height;
  const bool encoded = data->hasQuality && ((bitmap->Width > 3 && bitmap->Height > 3) || pixels > 1024);
  const int rc = JpegFits(data, jpeg, destination, bitmap, angle) ? JpegPath(data, destination, jpeg, angle, xy[0], xy[1])
                 : encoded ? EncodedPath(data, destination, bitmap, angle, xy[0], xy[1])
                         : RawPath(data, destination, bitmap, angle, xy[0], xy[1]);
  // The saved state is closed on failures too, so the page stays balanced.
  pdfwrt_restore(doc);
  return rc;
}

void PdfWriter_DropPageJpeg(PdfWriterData* data) {
  if (!data) return;
  const PageJpeg dropped(data);
}

VK_API(int) V_DocWriterSetPageJpeg(DocWriterContext* c, const void* jpeg, uint64_t size) {
  try {
    if (!c) return VK_ERR_INVALID_PARAMETER;
    if (!jpeg && size) return VK_ERR_INVALID_PARAMETER;
    if (c->FunctionTable.pWriterBitmap != PdfWriter_Bitmap || !c->pWriterData) return VK_ERR_NOT_AVAILABLE;
    auto* data = static_cast<PdfWriterData*>(c->pWriterData);
    PdfWriter_DropPageJpeg(data);
    if (!jpeg) return VK_SUCCESS;
    PDFWRTImageInfo e{};
    const auto* bytes = static_cast<const uint8_t*>(jpeg);
    if (size > static_cast<uint64_t>(INT64_MAX) || pdfwrt_readJpegHeaderMemory(bytes, size, &e) != 0xDA ||
        !PassableJpeg(e))
      return VK_ERR_FORMAT;
    auto* copy = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(size), 1, VK_SRC));
    if (!copy) return VK_ERR_NO_MEMORY;
    std::memcpy(copy, bytes, static_cast<size_t>(size));
    data->pageJpeg = copy;
    data->pageJpegSize = static_cast<int64_t>(size);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
