/*
 * Puts image files on PDF pages and shares one entry in doc->imageInfos between placements of the
 * same file, variant and soft mask. A placement looks its file up there, and for a new one reads
 * the dimensions from a JPEG, PNG or host description before appending an entry. The image's index
 * then goes on the page's list, and the transformation and the Do operator go into the page
 * content. Entries own their strings and mask temp files until pdfwrt_freeImages releases them.
 * Inline images bypass the list and carry their samples in the content itself.
 */
#include "PdfWrtImages.h"

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <string>

#include "ApiUtils.h"
#include "PdfWrtBitmapCache.h"
#include "PdfWrtDoc.h"
#include "PdfWrtGraphics.h"
#include "PdfWrtHostIo.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

// Sizes and scales this close to zero count as not given in FitSize, so a caller passes 0 for what
// it wants worked out.
constexpr float kEpsilon = 0.00001f;

// Size of a file through the redirected I/O, 0 when it cannot be opened.
int64_t FileSize(const char* path) {
  VKRHANDLE h = V_RedirectedOpenA(path, O_RDONLY, 0);
  if (h == VK_INVALID_RHANDLE || h == 0) return 0;
  // Seeking to the end returns the length as the new position.
  const int64_t size = V_RedirectedSeek(h, 0, VK_SEEK_END);
  V_RedirectedClose(h);
  return size > 0 ? size : 0;
}

// Bounds-checked reading of an open JPEG file, one byte at a time through a
// small buffer.
class JpegReader {
 public:
  // Borrows the handle: whoever opened it closes it. The file position runs ahead of what was
  // consumed by the bytes still buffered, so nothing else may move it meanwhile.
  explicit JpegReader(VKRHANDLE h) : m_file(h) {}
  bool Byte(int* v) {
    if (m_at == m_end) {
      // A read error and the end of the file look alike from here on: both return false.
      const int32_t got = V_RedirectedRead(m_file, m_buffer, sizeof m_buffer);
      if (got <= 0) return false;
      m_at = 0;
      m_end = got;
    }
    *v = m_buffer[m_at++];
    return true;
  }
  // Big-endian, as JPEG stores lengths and sizes: the bytes 0x01 0x2C give 300.
  bool Word(int* v) {
    int hi, lo;
    if (!Byte(&hi) || !Byte(&lo)) return false;
    *v = hi << 8 | lo;
    return true;
  }
  // n must not be negative; the marker scan checks segment lengths before it calls this.
  bool Skip(int64_t n) {
    const int64_t buffered = m_end - m_at;
    if (n <= buffered) {
      m_at += static_cast<int32_t>(n);
      return true;
    }
    // The file already stands behind the buffered bytes, so only the rest is left to seek: with
    // 100 bytes buffered and n = 250, the file moves on by 150.
    n -= buffered;
    m_at = m_end = 0;
    const int64_t here = V_RedirectedSeek(m_file, 0, VK_SEEK_CUR);
    // The end is measured because a seek beyond it may succeed, and a truncated file would then go
    // unnoticed.
    const int64_t size = V_RedirectedSeek(m_file, 0, VK_SEEK_END);
    if (here < 0 || size < 0 || n > size - here) return false;
    return V_RedirectedSeek(m_file, here + n, VK_SEEK_SET) == here + n;
  }

 private:
  VKRHANDLE m_file;
  uint8_t m_buffer[4096];
  int32_t m_at = 0, m_end = 0;
};

// C4, C8 and CC lie inside the range but are no frame headers (Huffman tables, a reserved code,
// arithmetic conditioning); their bytes must not be read as dimensions.
bool IsStartOfFrame(int m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF);
}

// JPEG data already in memory, with the same reading interface.
class MemoryJpegReader {
 public:
  // Keeps the pointer without copying, so the data must outlive the reader.
  MemoryJpegReader(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}
  bool Byte(int* v) {
    if (m_at >= m_size) return false;
    *v = m_data[m_at++];
    return true;
  }
  bool Word(int* v) {
    int hi, lo;
    if (!Byte(&hi) || !Byte(&lo)) return false;
    *v = hi << 8 | lo;
    return true;
  }
  bool Skip(int64_t n) {
    // m_at never passes m_size, so the subtraction cannot wrap. Skipping exactly to the end
    // succeeds, and the next Byte fails.
    if (n < 0 || static_cast<uint64_t>(n) > m_size - m_at) return false;
    m_at += static_cast<uint64_t>(n);
    return true;
  }

 private:
  const uint8_t* m_data;
  uint64_t m_size;
  uint64_t m_at = 0;
};

// Walks the segments up to the scan data and returns the marker it stopped at, or -2 when the
// second byte is not 0xD8. The entry's fields change only at a frame header; if there are several,
// the last one counts.
template <class Reader>
int ScanJpegMarkers(Reader& r, PDFWRTImageInfo* entry, bool* adobe) {
  int a, b;
  if (!r.Byte(&a) || !r.Byte(&b) || b != 0xD8) return -2;
  // A premature end reads as the end of the image; the caller then finds no
  // dimensions unless a frame header came first.
  for (;;) {
    int c;
    // Hunting for 0xFF steps over stray bytes between segments.
    do {
      if (!r.Byte(&c)) return 0xD9;
    } while (c != 0xFF);
    int marker;
    // Further 0xFF bytes are fill and may precede the marker code in any number.
    do {
      if (!r.Byte(&marker)) return 0xD9;
    } while (marker == 0xFF);
    // Entropy-coded data follow the start of scan, with no segment length to jump by, so the walk
    // ends there.
    if (marker == 0xD9 || marker == 0xDA) return marker;
    int length;
    // The length counts its own two bytes but not the marker.
    if (!r.Word(&length)) return 0xD9;
    if (IsStartOfFrame(marker)) {
      int precision, height, width, components;
      if (!r.Byte(&precision) || !r.Word(&height) || !r.Word(&width) || !r.Byte(&components)) return 0xD9;
      entry->frameMarker = marker;
      entry->components = components;
      entry->bitsPerComponent = precision;
      entry->width = width;
      entry->height = height;
      // Three bytes describe each component. A three-component frame has length 17: 2 for the
      // length, 6 read above, and the 9 skipped here.
      if (!r.Skip(static_cast<int64_t>(components) * 3)) return 0xD9;
    } else if (marker == 0xEE && length >= 7) {
      int tag[5];
      for (int& t : tag)
        if (!r.Byte(&t)) return 0xD9;
      if (tag[0] == 'A' && tag[1] == 'd' && tag[2] == 'o' && tag[3] == 'b' && tag[4] == 'e') *adobe = true;
      // The two length bytes and the five tag bytes are already consumed: a segment of length 14
      // has 7 left.
      if (!r.Skip(length - 7)) return 0xD9;
    } else if (length < 2 || !r.Skip(length - 2)) {
      // A length below 2 would not even cover itself and would make the skip negative, so it ends
      // the walk like a truncated file.
      return 0xD9;
    }
  }
}

// CMYK data written with Adobe's marker store their samples inverted; the
// image's /Decode turns them back.
template <class Reader>
int ScanJpeg(Reader& r, PDFWRTImageInfo* entry) {
  bool adobe = false;
  const int rc = ScanJpegMarkers(r, entry, &adobe);
  // The Adobe segment may come before or after the frame header, so this waits for the whole walk.
  // Toggling instead of setting lets kPlaceInvert and the inverted storage cancel out.
  if (adobe && entry->components == 4) entry->invert = !entry->invert;
  return rc;
}

// The alpha channel of the bitmap as bare 8-bit samples, through the file
// host; false when either step fails (the image is then placed unmasked).
bool CaptureAlpha(const BITMAPHANDLE* bitmap, std::string* mask) {
  BITMAPHANDLE alpha;
  std::memset(&alpha, 0, sizeof alpha);
  if (V_GetBitmapAlpha(bitmap, &alpha, VK_BITMAPHANDLE_SIZE) != VK_SUCCESS) return false;
  PdfHostCapture capture;
  int rc = capture.Start();
  if (rc == VK_SUCCESS) rc = V_SaveFileA("Memory", &alpha, VK_FMT_RAW_SAMPLES, 8, 0, 8);
  // Stopped even after a failed start or save. The captured bytes are copied out below, while
  // capture still exists.
  capture.Stop();
  V_FreeBitmap(&alpha);
  // An empty capture counts as a failure, so a mask that is passed on holds at least one byte.
  if (rc != VK_SUCCESS || capture.Size() <= 0) return false;
  mask->assign(reinterpret_cast<const char*>(capture.Bytes()), static_cast<size_t>(capture.Size()));
  return true;
}

// The entry's soft mask matches the wanted one (none, or the same bytes).
bool SameMask(const PDFWRTImageInfo& e, const std::string* mask) {
  if (!mask) return e.hasSoftMask == 0;
  // Comparing lengths first avoids reading the temp file for a mask that cannot match.
  if (!e.hasSoftMask || e.maskLength != static_cast<int64_t>(mask->size())) return false;
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  // An unreadable mask file counts as different: that costs an additional entry, but no image gets
  // a wrong mask.
  if (ApiUtils_ReadWholeFile(e.maskFile, &bytes, &size) != VK_SUCCESS) return false;
  const bool same = size == mask->size() && std::memcmp(bytes, mask->data(), size) == 0;
  V_LocalFree(bytes, __LINE__, __FILE__);
  return same;
}

// Fills name, path and mask of a new entry; on failure nothing stays owned.
int FinishEntry(PDFWRTImageInfo* entry, int32_t index, const char* path, const std::string* mask) {
  // The entry may be a plain copy of a listed one, whose strings and mask file belong to the
  // original. Dropping them first keeps the failure path from freeing them and two entries from
  // owning the same memory.
  entry->name = entry->path = nullptr;
  entry->hasSoftMask = 0;
  entry->maskFile[0] = 0;
  entry->maskLength = 0;
  char name[32];
  // The number is the position the entry is about to take, so the caller passes Count() and
  // appends next; index 3 gives IMpdfwrt3.
  std::snprintf(name, sizeof name, "IMpdfwrt%d", index);
  int rc = pdfwrt_duplicateString(&entry->name, name);
  if (rc == 1) rc = pdfwrt_duplicateString(&entry->path, path);
  if (rc == 1 && mask) {
    rc = pdfwrt_writeTempFile(mask->data(), mask->size(), entry->maskFile);
    if (rc == 1) {
      entry->hasSoftMask = 1;
      entry->maskLength = static_cast<int64_t>(mask->size());
    }
  }
  // The mask file is written last, so a failure leaves only the strings to release. Results that
  // are neither 1 nor negative become VK_ERR_NO_MEMORY.
  if (rc != 1) {
    if (entry->name) V_LocalFree(entry->name, __LINE__, __FILE__);
    if (entry->path) V_LocalFree(entry->path, __LINE__, __FILE__);
    entry->name = entry->path = nullptr;
    return rc < 0 ? rc : VK_ERR_NO_MEMORY;
  }
  return 1;
}

// Hands the strings and the mask file over to the list. When the append fails they are released
// here, so the caller has nothing to clean up either way.
int AppendEntry(PDFWRTDoc* doc, PDFWRTImageInfo* entry) {
  const int rc = doc->imageInfos.Append(*entry);
  if (rc != 1) {
    V_LocalFree(entry->name, __LINE__, __FILE__);
    V_LocalFree(entry->path, __LINE__, __FILE__);
    if (entry->hasSoftMask) V_DeleteTempFileA(entry->maskFile);
    return rc;
  }
  doc->imageCount = static_cast<int32_t>(doc->imageInfos.Count());
  return 1;
}

// A new entry for a file not placed before (same variant).
int NewEntry(PDFWRTDoc* doc, const char* path, int32_t kind, int32_t flags, const BITMAPHANDLE* bitmap,
             const std::string* mask, int32_t* index) {
  // Zeroed, so that dimensions nobody fills in stay 0 and are refused below.
  PDFWRTImageInfo entry{};
  entry.imageMask = (flags & kPlaceStencil) ? 1 : 0;
  entry.invert = (flags & kPlaceInvert) ? 1 : 0;
  entry.variant = doc->imageVariant;
  // For kPdfImageFile this is replaced by the figure pdfwrt_readImageFileInfo finds.
  entry.dataLength = FileSize(path);
  if (kind == kPdfImageJpeg) {
    const int rc = pdfwrt_readJpegHeader(path, &entry);
    // A JPEG that ends before its frame header gives 0xD9, not an error; its width and height are
    // still 0 and the check below returns -2.
    if (rc < 0) return rc;
    // Baseline frames (0xC0) need no newer PDF; progressive JPEG is allowed from 1.3 on.
    if (entry.frameMarker != 0xC0) pdfwrt_raiseVersion(doc, 1, 3);
  } else if (kind == kPdfImageFile) {
    const int rc = pdfwrt_readImageFileInfo(path, &entry);
    if (rc != 0) return rc;
  } else if (kind == kPdfImageJpeg2000) {
    pdfwrt_raiseVersion(doc, 1, 5);
    // The data are not parsed: size, resolution and colours come with the bitmap.
    if (bitmap) {
      entry.width = bitmap->Width;
      entry.height = bitmap->Height;
      entry.xResolution = static_cast<float>(bitmap->XResolution);
      entry.yResolution = static_cast<float>(bitmap->YResolution);
      entry.components = V_IsGrayScaleBitmap(bitmap) > 0 ? 1 : 3;
    } else {
      // Width and height stay 0 on this path, so the check below refuses the image.
      entry.components = 3;
    }
    entry.bitsPerComponent = 8;
  } else if (kind == 5) {
    return VK_ERR_NO_MEMORY;  // that image kind is not built in
  } else {
    return VK_ERR_FILE_SEEK;
  }
  // Without pixel dimensions the placement could only scale by zero.
  if (entry.width <= 0 || entry.height <= 0) return kind == kPdfImageJpeg ? -2 : VK_ERR_NOT_AVAILABLE;
  // The flags gather over the whole document: 1 for grey, 2 for colour; pdfwrt_inlineImage adds 4
  // for stencils.
  if (entry.components == 1) doc->procSetImageFlags |= 1;
  if (entry.components > 2) doc->procSetImageFlags |= 2;
  entry.kind = kind;
  *index = static_cast<int32_t>(doc->imageInfos.Count());
  const int rc = FinishEntry(&entry, *index, path, mask);
  return rc == 1 ? AppendEntry(doc, &entry) : rc;
}

// The entry at `found` has the right file but another mask: a copy of it
// with this mask, unless an earlier copy already has it.
int EntryWithMask(PDFWRTDoc* doc, int32_t found, const char* path, const std::string* mask, int32_t* index,
                  bool* created) {
  const int32_t variant = doc->imageInfos[found].variant;
  // The search starts behind found because pdfwrt_findImage returns the first match, and that
  // one's mask is already known to differ.
  for (uint64_t i = static_cast<uint64_t>(found) + 1; i < doc->imageInfos.Count(); ++i) {
    const PDFWRTImageInfo& e = doc->imageInfos[i];
    if (e.variant == variant && e.path && std::strcmp(e.path, path) == 0 && SameMask(e, mask)) {
      *index = static_cast<int32_t>(i);
      return 1;
    }
  }
  // Copying the struct saves reading the image's header again; FinishEntry then replaces the
  // members that are owned.
  PDFWRTImageInfo copy = doc->imageInfos[found];
  *index = static_cast<int32_t>(doc->imageInfos.Count());
  int rc = FinishEntry(&copy, *index, path, mask);
  if (rc == 1) rc = AppendEntry(doc, &copy);
  *created = rc == 1;
  return rc;
}

// Lists an image once per page however often it is placed there. Returns 0 both when it was
// already listed and when it was added.
int AddToPage(PDFWRTDoc* doc, int32_t index) {
  PDFWRTPageInfo* page = pdfwrt_page(doc, doc->currentPage);
  if (!page) return VK_ERR_NULL_POINTER;
  for (PdfListNode* n = page->images; n; n = n->next)
    if (n->index == index) return 0;
  if (pdfwrt_listAppend(&page->images, index) != 1) return VK_ERR_NO_MEMORY;
  page->imageCount++;
  return 0;
}

// Completes size and scales from whichever are given; the width looks at width, xScale, height,
// yScale in that order, else takes one point per pixel. For a 200 by 100 image with only height
// 50, both scales become 0.5 and the width 100. Width and height given together may distort the
// image. The divisions rely on NewEntry having refused zero dimensions.
void FitSize(const PDFWRTImageInfo& e, float* width, float* height, float* xScale, float* yScale) {
  const float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
  // Kept because the first half fills *width, and the second must tell a width the caller gave
  // from one derived here.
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
  // With nothing given, xScale is already 1 here, so the height becomes H through the xScale
  // branch.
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
}

// PDF draws an image into the unit square, so the scale sets its size in points. Each step works
// in the coordinates left by the one before: scaling first would skew a rotated image whose sides
// differ, and rotating first would swing x and y around the origin.
void Place(PDFWRTDoc* doc, float x, float y, float angle, float w, float h) {
  pdfwrt_translate(doc, x, y);
  if (angle < -0.001f || angle > 0.001f) pdfwrt_rotate(doc, angle);
  pdfwrt_scale(doc, w, h);
}

}  // namespace

// Returns the marker where the walk ended (0xDA for a usual file), -1 when the file cannot be
// opened, -2 when it does not start as a JPEG. A positive result does not promise dimensions, so
// check the entry's width and height.
int pdfwrt_readJpegHeader(const char* path, PDFWRTImageInfo* entry) {
  if (!path || !entry) return -1;
  VKRHANDLE h = V_RedirectedOpenA(path, O_RDONLY, 0);
  if (h == VK_INVALID_RHANDLE || h == 0) return -1;
  JpegReader reader(h);
  const int rc = ScanJpeg(reader, entry);
  V_RedirectedClose(h);
  return rc;
}

int pdfwrt_readJpegHeaderMemory(const uint8_t* data, uint64_t size, PDFWRTImageInfo* entry) {
  // Null data with size 0 passes and then gives -2, as there is no start marker to read.
  if (!entry || (!data && size)) return -1;
  MemoryJpegReader reader(data, size);
  return ScanJpeg(reader, entry);
}

namespace {

// The longest side the file host's PNG reader accepts.
constexpr uint32_t kPngMaxSide = 1u << 20;

// The host codes lossless images as PNG, whose header says at once what
// describing the file through the host would learn by decoding it all.
// True for an 8-bit grey or RGB PNG, the entry then filled.
bool ReadPngHeader(const char* path, PDFWRTImageInfo* entry) {
  VKRHANDLE h = V_RedirectedOpenA(path, O_RDONLY, 0);
  if (h == VK_INVALID_RHANDLE) return false;
  // 8 signature bytes, 4 of chunk length, 4 of chunk type and the 13 data bytes of IHDR make 29.
  uint8_t head[29];
  const bool read = V_RedirectedRead(h, head, sizeof head) == static_cast<int32_t>(sizeof head);
  V_RedirectedClose(h);
  // PNG requires IHDR as the first chunk, which puts the width at 16, the height at 20, the depth
  // at 24 and the colour type at 25.
  static const uint8_t kStart[16] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (!read || std::memcmp(head, kStart, sizeof kStart) != 0) return false;
  auto be32 = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  const uint32_t width = be32(16), height = be32(20);
  const uint8_t depth = head[24], type = head[25];
  // Sizes past what the host's PNG reader takes are left to it to refuse;
  // within them the sample count below fits easily.
  if (depth != 8 || (type != 0 && type != 2) || width == 0 || height == 0 || width > kPngMaxSide ||
      height > kPngMaxSide)
    return false;
  const int32_t bpp = type == 2 ? 24 : 8;
  entry->width = static_cast<int32_t>(width);
  entry->height = static_cast<int32_t>(height);
  // Bits per pixel, 24 for RGB, just as the host's BitsPerPixel is stored below; JPEG entries hold
  // the bits of a single component.
  entry->bitsPerComponent = bpp;
  // Size of the unpacked rows, each rounded up to whole bytes: 100 by 10 pixels at 24 bits give 10
  // * 300 = 3000.
  entry->dataLength = static_cast<int64_t>(height) * ((static_cast<int64_t>(width) * bpp + 7) / 8);
  entry->components = bpp >= 24 ? 3 : 1;
  return true;
}

}  // namespace

// Returns 0 or the host's status; on failure the entry is left as it was.
int pdfwrt_readImageFileInfo(const char* path, PDFWRTImageInfo* entry) {
  if (ReadPngHeader(path, entry)) return 0;
  FilterFileInfo info;
  std::memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  const int rc = V_FileInfoA(path, &info, sizeof info, 0, nullptr);
  if (rc != VK_SUCCESS) return rc;
  entry->width = info.Width;
  entry->height = info.Height;
  entry->bitsPerComponent = info.BitsPerPixel;
  entry->dataLength = static_cast<int64_t>(info.SizeDisk);
  // Below 24 bits the image counts as one component, palette images included.
  entry->components = info.BitsPerPixel >= 24 ? 3 : 1;
  return 0;
}

// name needs room for 264 characters. On success the result is 1, not VK_SUCCESS, and the caller
// owns the file and has to delete it.
int pdfwrt_writeTempFile(const void* data, uint64_t length, char* name) {
  if (!name) return VK_ERR_INVALID_PARAMETER;
  name[0] = 0;
  int rc = V_GetTempFileName4UTF8(nullptr, name, 264, 0, "bjp", "tmp");
  if (rc != VK_SUCCESS) return rc;
  rc = ApiUtils_WriteFile(data, length, name, kApiFileTemp2);
  if (rc != VK_SUCCESS) {
    // No half-written file stays behind, and the emptied name tells the caller there is nothing to
    // delete.
    V_DeleteTempFileA(name);
    name[0] = 0;
    return rc;
  }
  return 1;
}

// Returns 0 when found; otherwise 1, with index set to the place a new entry would take. Paths are
// compared byte for byte and the content is not looked at, so a file rewritten under the same path
// still counts as the same image.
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

// A negative variant only queries the current one. The variant is part of the lookup key, so one
// path can have separate entries.
int32_t pdfwrt_setImageVariant(PDFWRTDoc* doc, int32_t variant) {
  const int32_t previous = doc->imageVariant;
  if (variant >= 0) doc->imageVariant = variant;
  return previous;
}

int pdfwrt_placeImage(PDFWRTDoc* doc, const char* path, int32_t kind, float* width, float* height, float* xScale,
                      float x, float y, float angle, float* yScale, int32_t flags, int32_t* added, int32_t keepAlpha,
                      const BITMAPHANDLE* bitmap) {
  if (!doc || !path || !width || !height || !xScale || !yScale) return VK_ERR_NULL_POINTER;
  if (added) *added = 0;
  // Other kinds go back to variant 0, and the document stays there for later placements until it
  // is set again.
  if (kind != kPdfImageFile) pdfwrt_setImageVariant(doc, 0);
  std::string maskBytes;
  // mask points into maskBytes, which lives as long as this call; null stands for no mask, a
  // failed capture included.
  const std::string* mask = keepAlpha && bitmap && CaptureAlpha(bitmap, &maskBytes) ? &maskBytes : nullptr;
  const bool linearFirst =
      doc->linearize && doc->currentPage == (doc->viewer.initialPage >= 1 ? doc->viewer.initialPage : 1);
  int32_t index = 0;
  bool created = false;
  if (pdfwrt_findImage(doc, path, doc->imageVariant, &index) != 0) {
    const int rc = NewEntry(doc, path, kind, flags, bitmap, mask, &index);
    if (rc != 1) return rc;
    created = true;
  } else if (!SameMask(doc->imageInfos[index], mask)) {
    // A placement never borrows another placement's mask, nor drops its own.
    const int rc = EntryWithMask(doc, index, path, mask, &index, &created);
    if (rc != 1) return rc;
  }
  // Set but not cleared here, so an image first placed elsewhere gains the flag and one reused on
  // later pages keeps it.
  if (linearFirst) doc->imageInfos[index].firstPage = 1;
  if (added) *added = created ? 1 : 0;
  // Listed before anything is written, so a failure leaves no Do operator on a page that does not
  // list the image.
  const int rc = AddToPage(doc, index);
  if (rc != 0) return rc;
  const PDFWRTImageInfo& e = doc->imageInfos[index];
  FitSize(e, width, height, xScale, yScale);
  // Without kPlaceWrap the transformation stays in force for whatever is written to the page next.
  if (flags & kPlaceWrap) pdfwrt_save(doc);
  Place(doc, x, y, angle, *width, *height);
  pdfwrt_content_printf(doc, "/%s Do\n", e.name);
  if (flags & kPlaceWrap) pdfwrt_restore(doc);
  return 0;
}

// Nothing is shared: the samples are written again with each call. They must already be laid out
// for the given width, height, bits and colour model.
int pdfwrt_inlineImage(PDFWRTDoc* doc, const uint8_t* samples, uint64_t count, int32_t width, int32_t height,
                       int32_t bitsPerComponent, float x, float y, float angle, float widthPoints,
                       float heightPoints, int32_t colorModel, int32_t wrap) {
  if (!doc || !samples) return VK_ERR_NULL_POINTER;
  if (wrap) pdfwrt_save(doc);
  Place(doc, x, y, angle, widthPoints, heightPoints);
  pdfwrtMemBuf* s = doc->scratchStream;
  // The scratch stream is shared across the document, so leftovers are cleared before the image is
  // assembled in it.
  pdfwrt_memBufReset(s);
  char head[96];
  std::snprintf(head, sizeof head, "BI\n/W %d\n/H %d\n/BPC %d\n", width, height, bitsPerComponent);
  pdfwrt_memBufAppendString(head, s);
  // Only the low two bits choose the colour space: 6 selects RGB just as 2 does, and 4 a stencil
  // just as 0 does.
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
  // Exactly one white-space character separates ID from the data; another would be taken for the
  // first sample.
  pdfwrt_memBufAppendString("ID ", s);
  pdfwrt_memBufAppend(s, samples, count);
  pdfwrt_memBufAppendString("\nEI\n", s);
  // Written by length, because samples may contain zero bytes.
  const int rc = pdfwrt_content_write(doc, s->data, static_cast<uint64_t>(s->length));
  doc->inlineImageCount++;
  // Restored even after a failed write, so that saves and restores stay paired.
  if (wrap) pdfwrt_restore(doc);
  return rc < 0 ? rc : 0;
}

// The entries stay in the list but lose what they own. Clearing the pointers and the mask flag
// keeps a second call from freeing twice, and pdfwrt_findImage passes over entries without a path.
void pdfwrt_freeImages(PDFWRTDoc* doc) {
  pdfwrt_freeBitmapCache(doc);
  for (uint64_t i = 0; i < doc->imageInfos.Count(); ++i) {
    PDFWRTImageInfo& e = doc->imageInfos[i];
    if (e.name) V_LocalFree(e.name, __LINE__, __FILE__);
    if (e.path) V_LocalFree(e.path, __LINE__, __FILE__);
    if (e.hasSoftMask && e.maskFile[0]) V_DeleteTempFileA(e.maskFile);
    e.name = e.path = nullptr;
    e.hasSoftMask = 0;
  }
}
