#include "PdfWrtImages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <string>

#include <zlib.h>

#include "PdfWrtDoc.h"
#include "PdfWrtGraphics.h"
#include "PdfWrtSecurity.h"
#include "vkkrn.h"

namespace {

constexpr float kEpsilon = 0.00001f;
constexpr int kReadOnly = 0;

// Reads the whole file through the redirected I/O; false when it cannot.
bool ReadFile(const char* path, std::string* out) {
  VKRHANDLE h = V_RedirectedOpenA(path, kReadOnly, 0);
  if (h == -1 || h == 0) return false;
  const int64_t size = V_RedirectedSeek(h, 0, VK_SEEK_END);
  bool ok = size >= 0 && V_RedirectedSeek(h, 0, VK_SEEK_SET) == 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = size == 0 || V_RedirectedReadBig(h, &(*out)[0], size) == size;
  }
  V_RedirectedClose(h);
  return ok;
}

struct JpegReader {
  const std::string& bytes;
  size_t at = 0;
  bool Byte(int* v) {
    if (at >= bytes.size()) return false;
    *v = static_cast<uint8_t>(bytes[at++]);
    return true;
  }
  bool Word(int* v) {
    int hi, lo;
    if (!Byte(&hi) || !Byte(&lo)) return false;
    *v = hi << 8 | lo;
    return true;
  }
  bool Skip(size_t n) {
    if (n > bytes.size() - at) return false;
    at += n;
    return true;
  }
};

bool IsStartOfFrame(int m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF);
}

void AddToPage(PDFWRTDoc* doc, int32_t index, int* status) {
  PDFWRTPageInfo* page = pdfwrt_page(doc, doc->currentPage);
  if (!page) {
    *status = VK_ERR_NULL_POINTER;
    return;
  }
  for (PdfListNode* n = page->images; n; n = n->next)
    if (n->index == index) return;
  if (pdfwrt_listAppend(&page->images, index) != 1) {
    *status = VK_ERR_NO_MEMORY;
    return;
  }
  page->imageCount++;
}

void Place(PDFWRTDoc* doc, float x, float y, float angle, float w, float h) {
  pdfwrt_translate(doc, x, y);
  if (angle < -0.001f || angle > 0.001f) pdfwrt_rotate(doc, angle);
  pdfwrt_scale(doc, w, h);
}

}  // namespace

int pdfwrt_readJpegHeader(const char* path, PDFWRTImageInfo* entry) {
  std::string bytes;
  if (!path || !ReadFile(path, &bytes)) return -1;
  JpegReader r{bytes};
  int a, b;
  if (!r.Byte(&a) || !r.Byte(&b) || a != 0xFF || b != 0xD8) return -2;
  for (;;) {
    int c;
    do {
      if (!r.Byte(&c)) return 0xD9;  // premature end: as at the end of the image
    } while (c != 0xFF);
    int marker;
    do {
      if (!r.Byte(&marker)) return 0xD9;
    } while (marker == 0xFF);
    if (marker == 0xD9 || marker == 0xDA) return marker;
    int length;
    if (!r.Word(&length)) return 0xD9;
    if (IsStartOfFrame(marker)) {
      int precision, height, width, components;
      if (!r.Byte(&precision) || !r.Word(&height) || !r.Word(&width) || !r.Byte(&components)) return 0xD9;
      entry->frameMarker = marker;
      entry->components = components;
      entry->bitsPerComponent = precision;
      entry->width = width;
      entry->height = height;
      if (!r.Skip(static_cast<size_t>(components) * 3)) return 0xD9;
    } else {
      if (length < 2 || !r.Skip(static_cast<size_t>(length - 2))) return 0xD9;
    }
  }
}

int pdfwrt_findImage(PDFWRTDoc* doc, const char* path, int32_t variant, int32_t* index) {
  for (uint64_t i = 0; i < doc->imageInfos.Count(); ++i) {
    const PDFWRTImageInfo& e = doc->imageInfos[i];
    if (e.variant == variant && e.path && std::strcmp(e.path, path) == 0) {
      *index = static_cast<int32_t>(i);
      return 0;
    }
  }
  *index = static_cast<int32_t>(doc->imageInfos.Count());
  return 1;
}

int32_t pdfwrt_setImageVariant(PDFWRTDoc* doc, int32_t variant) {
  const int32_t previous = doc->imageVariant;
  if (variant >= 0) doc->imageVariant = variant;
  return previous;
}

int pdfwrt_placeImage(PDFWRTDoc* doc, const char* path, int32_t kind, float* width, float* height, float* xScale,
                      float x, float y, float angle, float* yScale, int32_t flags, int32_t* added) {
  if (!doc || !path || !width || !height || !xScale || !yScale) return VK_ERR_NULL_POINTER;
  if (added) *added = 0;
  if (kind != kPdfImageFile) pdfwrt_setImageVariant(doc, 0);
  int32_t index = 0;
  const bool linearFirst = doc->linearize && doc->currentPage == (doc->viewer.initialPage >= 1 ? doc->viewer.initialPage : 1);
  if (pdfwrt_findImage(doc, path, doc->imageVariant, &index) != 0) {
    PDFWRTImageInfo entry{};
    entry.imageMask = (flags >> 1) & 1;
    entry.invert = (flags >> 2) & 1;
    entry.variant = doc->imageVariant;
    std::string bytes;
    entry.dataLength = ReadFile(path, &bytes) ? static_cast<int64_t>(bytes.size()) : 0;
    if (kind == kPdfImageJpeg) {
      const int rc = pdfwrt_readJpegHeader(path, &entry);
      if (rc < 0) return rc;
      if (entry.frameMarker != 0xC0) pdfwrt_raiseVersion(doc, 1, 3);
    } else if (kind == kPdfImageJpeg2000) {
      pdfwrt_raiseVersion(doc, 1, 5);
      // The dimensions come from the caller's bitmap; JPX data carry their own.
      entry.components = 3;
      entry.bitsPerComponent = 8;
    } else if (kind == kPdfImageFile) {
      return VK_ERR_NOT_AVAILABLE;  // needs the file host's loader, not wired here yet
    } else {
      return VK_ERR_FILE_SEEK;
    }
    // Without pixel dimensions the placement cannot be scaled (JPEG 2000
    // dimensions come with the caller's bitmap, not yet handed over here).
    if (entry.width <= 0 || entry.height <= 0) return kind == kPdfImageJpeg ? -2 : VK_ERR_NOT_AVAILABLE;
    if (entry.components == 1) doc->procSetImageFlags |= 1;
    if (entry.components > 2) doc->procSetImageFlags |= 2;
    char name[32];
    std::snprintf(name, sizeof name, "IMpdfwrt%d", index);
    if (pdfwrt_duplicateString(&entry.name, name) != 1) return VK_ERR_NO_MEMORY;
    if (pdfwrt_duplicateString(&entry.path, path) != 1) {
      V_LocalFree(entry.name, __LINE__, __FILE__);
      return VK_ERR_NO_MEMORY;
    }
    entry.kind = kind;
    entry.firstPage = linearFirst;
    const int rc = doc->imageInfos.Append(entry);
    if (rc != 1) {
      V_LocalFree(entry.name, __LINE__, __FILE__);
      V_LocalFree(entry.path, __LINE__, __FILE__);
      return rc;
    }
    doc->imageCount = static_cast<int32_t>(doc->imageInfos.Count());
    if (added) *added = 1;
  } else if (linearFirst) {
    doc->imageInfos[index].firstPage = 1;
  }
  int status = 0;
  AddToPage(doc, index, &status);
  if (status != 0) return status;
  const PDFWRTImageInfo& e = doc->imageInfos[index];
  const float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
  const float givenWidth = *width;
  if (std::fabs(*width) > kEpsilon) {
    *xScale = *width / W;
  } else if (std::fabs(*xScale) > kEpsilon) {
    *width = W * *xScale;
  } else if (std::fabs(*height) > kEpsilon) {
    *xScale = *yScale = *height / H;
    *width = W * *xScale;
  } else if (std::fabs(*yScale) > kEpsilon) {
    *xScale = *yScale;
    *width = W * *xScale;
  } else {
    *width = W;
    *xScale = 1;
  }
  if (std::fabs(*height) > kEpsilon) {
    *yScale = *height / H;
  } else if (std::fabs(*yScale) > kEpsilon) {
    *height = H * *yScale;
  } else if (std::fabs(givenWidth) > kEpsilon) {
    *yScale = *xScale = givenWidth / W;
    *height = H * *yScale;
  } else if (std::fabs(*xScale) > kEpsilon) {
    *yScale = *xScale;
    *height = H * *yScale;
  } else {
    *height = H;
    *yScale = 1;
  }
  if (flags & 1) pdfwrt_save(doc);
  Place(doc, x, y, angle, *width, *height);
  pdfwrt_content_printf(doc, "/%s Do\n", e.name);
  if (flags & 1) pdfwrt_restore(doc);
  return 0;
}

int pdfwrt_inlineImage(PDFWRTDoc* doc, const uint8_t* samples, uint64_t count, int32_t width, int32_t height,
                       int32_t bitsPerComponent, float x, float y, float angle, float widthPoints,
                       float heightPoints, int32_t colorModel, int32_t wrap) {
  if (!doc || !samples) return VK_ERR_NULL_POINTER;
  if (wrap) pdfwrt_save(doc);
  Place(doc, x, y, angle, widthPoints, heightPoints);
  pdfwrtMemBuf* s = doc->scratchStream;
  pdfwrt_memBufReset(s);
  char head[96];
  std::snprintf(head, sizeof head, "BI\n/W %d\n/H %d\n/BPC %d\n", width, height, bitsPerComponent);
  pdfwrt_memBufAppendString(head, s);
  switch (colorModel & 3) {
    case 2:
      pdfwrt_memBufAppendString("/ColorSpace /DeviceRGB\n", s);
      doc->procSetImageFlags |= 2;
      break;
    case 3:
      pdfwrt_memBufAppendString("/ColorSpace /DeviceCMYK\n", s);
      doc->procSetImageFlags |= 2;
      break;
    case 1:
      pdfwrt_memBufAppendString("/ColorSpace /DeviceGray\n", s);
      doc->procSetImageFlags |= 1;
      break;
    default:
      pdfwrt_memBufAppendString("/ImageMask true\n", s);
      doc->procSetImageFlags |= 4;
      break;
  }
  pdfwrt_memBufAppendString("ID ", s);
  pdfwrt_memBufAppend(s, samples, count);
  pdfwrt_memBufAppendString("\nEI\n", s);
  const int rc = pdfwrt_content_write(doc, s->data, static_cast<uint64_t>(s->length));
  doc->inlineImageCount++;
  if (wrap) pdfwrt_restore(doc);
  return rc < 0 ? rc : 0;
}

void pdfwrt_freeImages(PDFWRTDoc* doc) {
  for (uint64_t i = 0; i < doc->imageInfos.Count(); ++i) {
    PDFWRTImageInfo& e = doc->imageInfos[i];
    if (e.name) V_LocalFree(e.name, __LINE__, __FILE__);
    if (e.path) V_LocalFree(e.path, __LINE__, __FILE__);
    if (e.hasSoftMask && e.maskFile[0]) V_DeleteTempFileA(e.maskFile);
    e.name = e.path = nullptr;
  }
}

int64_t pdfwrt_writeImageObject(PDFWRTDoc* doc, PDFWRTImageInfo* e) {
  if (e->kind != kPdfImageJpeg && e->kind != kPdfImageJpeg2000) return VK_ERR_NOT_AVAILABLE;
  std::string bytes;
  if (!ReadFile(e->path, &bytes)) return VK_ERR_FILE_OPEN;
  if (!pdfwrt_beginObject(doc, e->objectNumber)) return VK_ERR_NO_MEMORY;
  pdfwrt_printf(doc, "<<\n/Type /XObject\n/Subtype /Image\n/Name /%s\n/Width %d\n/Height %d\n", e->name, e->width,
                e->height);
  AccountedBuffer packed(1024);
  uint8_t* data = reinterpret_cast<uint8_t*>(&bytes[0]);
  uint64_t length = bytes.size();
  if (e->kind == kPdfImageJpeg) {
    const uint64_t room = length / 100 * 97;
    uLongf size = static_cast<uLongf>(room);
    if (room && packed.Reserve(room) == 1 &&
        compress2(packed.Bytes(), &size, data, static_cast<uLong>(length), doc->pdfA ? 1 : Z_DEFAULT_COMPRESSION) == Z_OK) {
      data = packed.Bytes();
      length = size;
      pdfwrt_write(doc, "/Filter [/FlateDecode /DCTDecode]\n");
    } else {
      pdfwrt_write(doc, "/Filter /DCTDecode\n");
    }
  } else {
    pdfwrt_write(doc, "/Filter /JPXDecode\n");
  }
  if (e->invert) {
    const char* decode = e->components == 3 ? "[1 0 1 0 1 0]" : e->components == 4 ? "[1 0 1 0 1 0 1 0]" : "[1 0]";
    pdfwrt_printf(doc, "/Decode %s\n", decode);
  }
  pdfwrt_printf(doc, "/BitsPerComponent %d\n", e->bitsPerComponent > 8 ? 8 : e->bitsPerComponent);
  if (e->imageMask && e->components == 1 && e->bitsPerComponent == 1) {
    pdfwrt_write(doc, "/ImageMask true\n");
  } else if (e->kind != kPdfImageJpeg2000) {
    const char* space = e->components == 4 ? "DeviceCMYK" : e->components == 3 ? "DeviceRGB" : "DeviceGray";
    pdfwrt_printf(doc, "/ColorSpace /%s\n", space);
  }
  pdfwrt_printf(doc, "/Length %ld\n>>\nstream\n", static_cast<long>(length));
  pdfwrt_encryptForObject(doc, e->objectNumber, data, length);
  const int rc = pdfwrt_writeRaw(doc, data, length);
  if (rc < 0) return rc;
  pdfwrt_write(doc, "\nendstream\nendobj\n");
  return static_cast<int64_t>(doc->position);
}

void pdfwrt_fixJbig2PageAssociation(uint8_t* data, uint64_t length) {
  uint64_t at = 0;
  while (length - at > 5) {
    const uint8_t* h = data + at;
    const uint64_t left = length - at;
    const uint32_t referred = h[5] >> 5;
    uint64_t page, end;
    if (referred <= 4) {
      if (left <= referred + 11) return;
      page = 6 + referred;
      end = 7 + referred;
    } else {
      if (left <= 9) return;
      const uint32_t n = (uint32_t(h[5]) << 24 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 8 | h[8]) & 0x1FFFFFFF;
      const uint64_t k = n + (n + 8) / 8;
      if (left <= k + 14) return;
      page = 9 + k;
      end = 10 + k;
    }
    if (data[at + page] == 0) data[at + page] = 1;
    const uint8_t* d = data + at + end;
    const uint64_t dataLength = uint64_t(d[0]) << 24 | uint64_t(d[1]) << 16 | uint64_t(d[2]) << 8 | d[3];
    if (end + 4 + dataLength > left) return;
    at += end + 4 + dataLength;
  }
}
