/*
 * Remembers, per document, how recently drawn bitmaps were encoded, so that a repeat can reuse the
 * stored file. A lookup compares hash, size, depth and settings first and the bytes last, so two
 * bitmaps with the same hash are still told apart. The entries hang off doc->bitmapCache, which is
 * created by the first bitmap remembered and stays null until then. They queue in order of arrival
 * and leave from the front; a hit does not move an entry back.
 */
#include "PdfWrtBitmapCache.h"

#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "PdfWrtDoc.h"
#include "PdfWrtImages.h"
#include "vkbitmap_handle.h"

struct PdfBitmapCache {
  struct Entry {
    uint64_t hash;
    int32_t width, height, bpp, colorCompression, quality;
    std::vector<uint8_t> pixels;  // rows without their padding, then the palette
    PdfEncodedBitmap encoded;
  };
  std::deque<Entry> entries;
  // Sum of the pixels sizes of the entries. It must change with every push and pop, because
  // eviction is decided by it.
  uint64_t bytes = 0;
};

namespace {

constexpr size_t kMaxEntries = 16;
constexpr uint64_t kMaxBitmapBytes = 8u << 20;
constexpr uint64_t kMaxCacheBytes = 32u << 20;

// Bits are rounded up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2.
size_t RowBytes(const BITMAPHANDLE* b) { return (static_cast<size_t>(b->Width) * b->BitsPerPixel + 7) / 8; }

// A palette counts in full, 2^depth colours (16 at 4 bits), whether or not the pixels use them
// all. Deeper bitmaps have none.
size_t PaletteBytes(const BITMAPHANDLE* b) {
  return b->BitsPerPixel <= 8 && b->Palette ? (size_t(1) << b->BitsPerPixel) * sizeof(VK_RGBQUAD) : 0;
}

// Rows are summed one by one so that padding bytes, which may hold anything, do not count. The
// multiplication makes the order of the rows matter.
uint64_t Hash(const BITMAPHANDLE* b) {
  const size_t row = RowBytes(b);
  uint64_t h = 0;
  for (int32_t y = 0; y < b->Height; ++y)
    h = h * 1099511628211ull + pdfwrt_imageChecksum(b->Data + static_cast<size_t>(y) * b->BytesPerLine,
                                                    static_cast<int64_t>(row));
  if (PaletteBytes(b))
    h = h * 1099511628211ull +
        pdfwrt_imageChecksum(reinterpret_cast<const uint8_t*>(b->Palette), static_cast<int64_t>(PaletteBytes(b)));
  return h;
}

// Width, height and depth must have been matched before: the stored rows are walked by the
// measures of b.
bool SamePixels(const PdfBitmapCache::Entry& e, const BITMAPHANDLE* b) {
  const size_t row = RowBytes(b);
  const uint8_t* p = e.pixels.data();
  for (int32_t y = 0; y < b->Height; ++y, p += row)
    if (std::memcmp(p, b->Data + static_cast<size_t>(y) * b->BytesPerLine, row) != 0) return false;
  return PaletteBytes(b) == 0 || std::memcmp(p, b->Palette, PaletteBytes(b)) == 0;
}

}  // namespace

bool pdfwrt_findEncodedBitmap(PDFWRTDoc* doc, const BITMAPHANDLE* b, int32_t colorCompression, int32_t quality,
                              PdfEncodedBitmap* found) {
  if (!doc->bitmapCache) return false;
  const uint64_t hash = Hash(b);
  for (const PdfBitmapCache::Entry& e : doc->bitmapCache->entries) {
    if (e.hash == hash && e.width == b->Width && e.height == b->Height && e.bpp == b->BitsPerPixel &&
        e.colorCompression == colorCompression && e.quality == quality && SamePixels(e, b)) {
      *found = e.encoded;
      return true;
    }
  }
  return false;
}

void pdfwrt_rememberEncodedBitmap(PDFWRTDoc* doc, const BITMAPHANDLE* b, int32_t colorCompression, int32_t quality,
                                  const PdfEncodedBitmap& encoded) {
  const size_t row = RowBytes(b);
  const uint64_t size = static_cast<uint64_t>(row) * b->Height + PaletteBytes(b);
  if (size > kMaxBitmapBytes) return;
  try {
    if (!doc->bitmapCache) doc->bitmapCache = new PdfBitmapCache;
    PdfBitmapCache& cache = *doc->bitmapCache;
    // The loop ends because size is at most 8 MB, which fits the 32 MB of an empty cache. Four
    // bitmaps of the full 8 MB fill it.
    while (!cache.entries.empty() && (cache.entries.size() >= kMaxEntries || cache.bytes + size > kMaxCacheBytes)) {
      cache.bytes -= cache.entries.front().pixels.size();
      cache.entries.pop_front();
    }
    PdfBitmapCache::Entry e{Hash(b), b->Width, b->Height, b->BitsPerPixel, colorCompression, quality, {}, encoded};
    e.pixels.resize(static_cast<size_t>(size));
    uint8_t* p = e.pixels.data();
    for (int32_t y = 0; y < b->Height; ++y, p += row)
      std::memcpy(p, b->Data + static_cast<size_t>(y) * b->BytesPerLine, row);
    // After the loop p stands just behind the last row, where SamePixels expects the palette.
    if (PaletteBytes(b)) std::memcpy(p, b->Palette, PaletteBytes(b));
    cache.bytes += size;
    cache.entries.push_back(std::move(e));
  } catch (const std::bad_alloc&) {
    // Without a cache entry the bitmap is encoded again next time.
  }
}

void pdfwrt_freeBitmapCache(PDFWRTDoc* doc) {
  delete doc->bitmapCache;
  doc->bitmapCache = nullptr;
}
