#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "CodecLibrary.h"
#include "ImageCodecs.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

// libtiff (with the WebP, ZSTD, LZMA, LERC and JBIG libraries it brings,
// about 1 ms to load) is opened by the first TIFF picture.
#define VKFIL_TIFF_ENTRIES(X)                                                                       \
  X(TIFFClientOpenExt) X(TIFFClose) X(TIFFDefaultStripSize) X(TIFFGetField) X(TIFFGetFieldDefaulted) \
  X(TIFFGetStrileByteCount) X(TIFFGetStrileOffset) X(TIFFIsTiled) X(TIFFNumberOfStrips) X(TIFFNumberOfTiles) \
  X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR)                \
  X(TIFFOpenOptionsSetMaxSingleMemAlloc) X(TIFFOpenOptionsSetWarningHandlerExtR)                     \
  X(TIFFReadRGBAImageOriented) X(TIFFReadRawStrip) X(TIFFReadScanline) X(TIFFScanlineSize)           \
  X(TIFFSetField) X(TIFFStripSize64) X(TIFFTileSize64) X(TIFFWriteDirectory) X(TIFFWriteScanline)

struct TiffLibrary {
  VKFIL_TIFF_ENTRIES(VKFIL_CODEC_SLOT)
};

// The loaded table, or null when libtiff cannot be loaded.
const TiffLibrary* Tiff() {
  static const TiffLibrary* table = [] () -> const TiffLibrary* {
    static const char* const libraries[] = {"libtiff.so.6", "libtiff.so", nullptr};
    static const char* const names[] = {VKFIL_TIFF_ENTRIES(VKFIL_CODEC_NAME)};
    constexpr size_t count = sizeof names / sizeof names[0];
    void* slots[count] = {};
    if (!OpenCodecLibrary(libraries, names, slots, count)) return nullptr;
    static TiffLibrary loaded;
    size_t i = 0;
#define VKFIL_TIFF_TAKE(name) loaded.name = reinterpret_cast<decltype(&::name)>(slots[i++]);
    VKFIL_TIFF_ENTRIES(VKFIL_TIFF_TAKE)
#undef VKFIL_TIFF_TAKE
    return &loaded;
  }();
  return table;
}

// Below, every libtiff call goes through the table; the entry points check
// that it loaded before the first.
#define VKFIL_TIFF_CALL(name) Tiff()->name
#define TIFFClientOpenExt VKFIL_TIFF_CALL(TIFFClientOpenExt)
#define TIFFClose VKFIL_TIFF_CALL(TIFFClose)
#define TIFFDefaultStripSize VKFIL_TIFF_CALL(TIFFDefaultStripSize)
#define TIFFGetField VKFIL_TIFF_CALL(TIFFGetField)
#define TIFFGetFieldDefaulted VKFIL_TIFF_CALL(TIFFGetFieldDefaulted)
#define TIFFGetStrileByteCount VKFIL_TIFF_CALL(TIFFGetStrileByteCount)
#define TIFFGetStrileOffset VKFIL_TIFF_CALL(TIFFGetStrileOffset)
#define TIFFIsTiled VKFIL_TIFF_CALL(TIFFIsTiled)
#define TIFFNumberOfStrips VKFIL_TIFF_CALL(TIFFNumberOfStrips)
#define TIFFNumberOfTiles VKFIL_TIFF_CALL(TIFFNumberOfTiles)
#define TIFFOpenOptionsAlloc VKFIL_TIFF_CALL(TIFFOpenOptionsAlloc)
#define TIFFOpenOptionsFree VKFIL_TIFF_CALL(TIFFOpenOptionsFree)
#define TIFFOpenOptionsSetErrorHandlerExtR VKFIL_TIFF_CALL(TIFFOpenOptionsSetErrorHandlerExtR)
#define TIFFTileSize64 VKFIL_TIFF_CALL(TIFFTileSize64)
#define TIFFStripSize64 VKFIL_TIFF_CALL(TIFFStripSize64)
#define TIFFOpenOptionsSetMaxSingleMemAlloc VKFIL_TIFF_CALL(TIFFOpenOptionsSetMaxSingleMemAlloc)
#define TIFFOpenOptionsSetWarningHandlerExtR VKFIL_TIFF_CALL(TIFFOpenOptionsSetWarningHandlerExtR)
#define TIFFReadRGBAImageOriented VKFIL_TIFF_CALL(TIFFReadRGBAImageOriented)
#define TIFFReadRawStrip VKFIL_TIFF_CALL(TIFFReadRawStrip)
#define TIFFReadScanline VKFIL_TIFF_CALL(TIFFReadScanline)
#define TIFFScanlineSize VKFIL_TIFF_CALL(TIFFScanlineSize)
#define TIFFSetField VKFIL_TIFF_CALL(TIFFSetField)
#define TIFFWriteDirectory VKFIL_TIFF_CALL(TIFFWriteDirectory)
#define TIFFWriteScanline VKFIL_TIFF_CALL(TIFFWriteScanline)

// libtiff client over a byte range (read) or a growing vector (write).
struct MemoryStream {
  const uint8_t* data = nullptr;
  std::vector<uint8_t>* sink = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
  // Bytes read in place of the file's own at patchAt (the first directory's
  // offset in the header), and a count of what was read.
  uint8_t patch[8] = {};
  uint64_t patchAt = 0, patchLen = 0;
  std::atomic<uint64_t>* bytesRead = nullptr;
  // Hands back a mapped file's pages once read (libtiff keeps a copy):
  // [runFrom, runEnd) is the run of reads, each after the one before, not
  // handed back yet; it goes back a MiB at a time.
  const PageIndex* index = nullptr;
  size_t runFrom = 0, runEnd = 0;
  // Whether libtiff may see the bytes as a mapped file (reads through the
  // mapping are not counted in bytesRead).
  bool mappable = false;
};

tmsize_t StreamRead(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<MemoryStream*>(h);
  const uint8_t* base = s->sink ? s->sink->data() : s->data;
  if (s->pos >= s->size || n <= 0) return 0;
  const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), s->size - s->pos);
  std::memcpy(buf, base + s->pos, take);
  for (uint64_t i = 0; i < s->patchLen; ++i) {
    const uint64_t at = s->patchAt + i;
    if (at >= s->pos && at < s->pos + take) static_cast<uint8_t*>(buf)[at - s->pos] = s->patch[i];
  }
  if (s->bytesRead) s->bytesRead->fetch_add(take, std::memory_order_relaxed);
  if (s->index && !s->sink) {
    if (s->pos != s->runEnd) {
      // A run shorter than the batch goes back when the reads jump away.
      if (s->index->pagesRead && s->runEnd > s->runFrom) s->index->pagesRead(s->runFrom, s->runEnd);
      s->runFrom = s->pos;
    }
    s->runEnd = s->pos + take;
    HandBackPassed(s->index, s->runFrom, s->runEnd);
  }
  s->pos += take;
  return static_cast<tmsize_t>(take);
}

tmsize_t StreamWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<MemoryStream*>(h);
  if (!s->sink || n < 0) return -1;
  const uint64_t end = s->pos + static_cast<uint64_t>(n);
  try {
    if (end > s->sink->size()) s->sink->resize(end);
  } catch (...) {
    return -1;
  }
  std::memcpy(s->sink->data() + s->pos, buf, static_cast<size_t>(n));
  s->pos = end;
  s->size = std::max<uint64_t>(s->size, end);
  return n;
}

toff_t StreamSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<MemoryStream*>(h);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(s->pos)
                                                               : static_cast<int64_t>(s->size);
  const int64_t target = base + static_cast<int64_t>(off);
  if (target < 0) return static_cast<toff_t>(-1);
  s->pos = static_cast<uint64_t>(target);
  return s->pos;
}

int StreamClose(thandle_t) { return 0; }
toff_t StreamSize(thandle_t h) { return static_cast<MemoryStream*>(h)->size; }
// The bytes in memory as libtiff's mapped file, when allowed; nothing to
// unmap.
int MapMemory(thandle_t h, void** base, toff_t* size) {
  auto* s = static_cast<MemoryStream*>(h);
  if (!s->mappable || s->sink || !s->data) return 0;
  *base = const_cast<uint8_t*>(s->data);
  *size = s->size;
  return 1;
}
void NoUnmap(thandle_t, void*, toff_t) {}

// The file's page directories in order, walked as the library counts them:
// up to the first that cannot be read, or one seen before.
class DirectoryChain {
 public:
  DirectoryChain(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
    m_big = size >= 16 && Read(2, 2) == 43;
  }

  bool Walk(std::vector<uint64_t>& out) {
    out.clear();
    if (m_size < 8) return false;
    if (m_big && Read(4, 2) != 8) return false;
    uint64_t next = m_big ? Read(8, 8) : Read(4, 4);
    std::unordered_set<uint64_t> seen;
    while (next != 0 && out.size() < kMaxDirectories && seen.insert(next).second) {
      const uint64_t countBytes = m_big ? 8 : 2, entryBytes = m_big ? 20 : 12, nextBytes = m_big ? 8 : 4;
      if (next > m_size || m_size - next < countBytes) break;
      const uint64_t count = Read(next, countBytes);
      if (m_big && count > 0xFFFF) break;
      const uint64_t link = next + countBytes + count * entryBytes;
      if (link > m_size || m_size - link < nextBytes) break;
      out.push_back(next);
      next = Read(link, nextBytes);
    }
    return true;
  }
  bool Big() const { return m_big; }
  bool Motorola() const { return m_data[0] == 'M'; }

 private:
  static constexpr size_t kMaxDirectories = 65535;

  uint64_t Read(uint64_t at, uint64_t n) const {
    uint64_t v = 0;
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t b = m_data[at + i];
      v |= Motorola() ? b << (8 * (n - 1 - i)) : b << (8 * i);
    }
    return v;
  }

  const uint8_t* m_data;
  size_t m_size;
  bool m_big = false;
};

// The deepest pixel a page may hold (sixteen 32-bit samples), the largest
// strip or tile (a capped page of four 16-bit samples), and what a strip or
// tile may add to its page's bytes (tiles overhang the image's edges).
constexpr uint64_t kMaxBytesPerPixel = 64;
constexpr uint64_t kMaxUnitBytes = static_cast<uint64_t>(kMaxPixels) * 8;
constexpr uint64_t kLayoutSlack = 16u << 20;

int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr OpenStream(MemoryStream& s, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, QuietHandler, nullptr);
  // A backstop for buffers the layout check below does not foresee.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxUnitBytes + kLayoutSlack));
  TIFF* t = TIFFClientOpenExt("memory", mode, &s, StreamRead, StreamWrite, StreamSeek, StreamClose,
                              StreamSize, MapMemory, NoUnmap, opts);
  TIFFOpenOptionsFree(opts);
  return TiffPtr(t);
}

const char* CompressionName(uint16_t c) {
  switch (c) {
    case COMPRESSION_NONE: return "None";
    case COMPRESSION_CCITTRLE: return "CCITT RLE";
    case COMPRESSION_CCITTFAX3: return "CCITT G3";
    case COMPRESSION_CCITTFAX4: return "CCITT G4";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_JPEG: case COMPRESSION_OJPEG: return "JPEG";
    case COMPRESSION_PACKBITS: return "PackBits";
    case COMPRESSION_ADOBE_DEFLATE: case COMPRESSION_DEFLATE: return "Deflate";
    default: return "TIFF";
  }
}

// Strips of 1..8-bit single samples and 8/16-bit RGB(A) go through
// scanlines as stored; everything else through libtiff's RGBA reader. With
// rows, each scanline goes to them as read (8-bit samples swapped to B,G,R)
// and the picture holds the header only.
int ReadScanlines(TIFF* tif, Picture& pic, uint16_t bps, uint16_t spp, uint16_t photometric,
                  uint16_t extra, const PictureRowSink* rows) {
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (w == 0 || h == 0 || w > (1u << 24) || h > (1u << 24)) return VK_ERR_FORMAT;
  const int bpp = bps * spp;
  int st = pic.Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h), bpp);
  if (st != VK_SUCCESS) return st;
  if (spp == 1) {
    if (photometric == PHOTOMETRIC_PALETTE) {
      uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
      if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) return VK_ERR_FORMAT;
      for (int i = 0; i < (1 << bps); ++i)
        pic.palette[i] = VK_RGBQUAD{static_cast<uint8_t>(b[i] >> 8), static_cast<uint8_t>(g[i] >> 8),
                                    static_cast<uint8_t>(r[i] >> 8), 0};
    } else {
      pic.SetGreyPalette();
      if (photometric == PHOTOMETRIC_MINISWHITE) std::reverse(pic.palette.begin(), pic.palette.end());
    }
  }
  pic.hasAlpha = extra > 0;
  if (pic.headerOnly && !rows) return VK_SUCCESS;
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize <= 0 || lineSize > pic.stride) return VK_ERR_FORMAT;
  if (!rows) {
    for (uint32_t y = 0; y < h; ++y)
      if (TIFFReadScanline(tif, pic.Row(static_cast<int32_t>(y)), y, 0) < 0) return VK_ERR_FORMAT;
    if (spp >= 3) SwapRedBlue(pic);  // 16-bit samples arrive in host order
    return VK_SUCCESS;
  }
  if (spp != 1 && (spp != 3 || bps != 8)) return VK_ERR_NOT_AVAILABLE;
  std::vector<uint8_t> line;
  try {
    line.assign(static_cast<size_t>(pic.stride), 0);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return VK_ERR_FORMAT;
    if (spp == 3) SwapRedBlueRow(line.data(), static_cast<int32_t>(w), 24);
    st = (*rows)(pic, line.data(), static_cast<int32_t>(y));
    if (st != VK_SUCCESS) return st;
  }
  return VK_SUCCESS;
}

int ReadThroughRgba(TIFF* tif, Picture& pic) {
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (w == 0 || h == 0 || static_cast<int64_t>(w) * h > kMaxPixels) return VK_ERR_FORMAT;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  const bool alpha = extra > 0;
  if (pic.headerOnly) {
    pic.hasAlpha = alpha;
    return pic.Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h), alpha ? 32 : 24);
  }
  std::vector<uint32_t> raster;
  try {
    raster.resize(static_cast<size_t>(w) * h);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) return VK_ERR_FORMAT;
  int st = pic.Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h), alpha ? 32 : 24);
  if (st != VK_SUCCESS) return st;
  pic.hasAlpha = alpha;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = pic.Row(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = raster[static_cast<size_t>(y) * w + x];
      uint8_t* px = row + x * (alpha ? 4 : 3);
      px[0] = static_cast<uint8_t>(TIFFGetB(p));
      px[1] = static_cast<uint8_t>(TIFFGetG(p));
      px[2] = static_cast<uint8_t>(TIFFGetR(p));
      if (alpha) px[3] = static_cast<uint8_t>(TIFFGetA(p));
    }
  }
  return VK_SUCCESS;
}

// libtiff sizes its strip or tile buffer from the directory before it reads
// a byte of data: refuse layouts no page of the capped size needs. Coded
// strips may decode to far more than the file holds; plain ones cannot.
bool PlausibleLayout(TIFF* tif, uint64_t fileSize, uint16_t compression, uint16_t planar, uint16_t bps,
                     uint16_t spp) {
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  const uint64_t pixels = static_cast<uint64_t>(w) * h;
  // Pages over the pixel cap are answered by the readers, before libtiff reads.
  if (pixels == 0 || pixels > static_cast<uint64_t>(kMaxPixels)) return true;
  const uint64_t bits = static_cast<uint64_t>(bps) * spp;
  if (bits == 0 || bits > kMaxBytesPerPixel * 8) return false;
  const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
  const uint64_t page = (w * bits / planes + 7) / 8 * h * planes;
  const uint64_t unit = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  if (unit == 0 || unit > kMaxUnitBytes || unit > page + kLayoutSlack) return false;
  return compression != COMPRESSION_NONE || page <= fileSize + kLayoutSlack;
}

// A damaged page keeps what its data holds, but a page of which most strips
// or tiles have no bytes in the file is a size claimed, not a picture: it
// would cost the whole page's pixels for next to nothing read.
bool EnoughDataPresent(TIFF* tif, uint64_t fileSize) {
  const uint32_t units = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (units == 0) return false;
  uint64_t present = 0;
  for (uint32_t i = 0; i < units; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, i), bytes = TIFFGetStrileByteCount(tif, i);
    present += bytes > 0 && offset < fileSize;
  }
  return present * 4 >= units;
}

// A page's directory opened over the file's bytes, and the tags that
// choose how its pixels are read.
struct TiffPage {
  PageIndex ownIndex;  // read through when the caller keeps none
  MemoryStream stream;
  TiffPtr tif;
  int pageCount = 0;
  uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG,
           compression = COMPRESSION_NONE, extra = 0;
  // Read as stored, scanline by scanline (else through the RGBA reader).
  bool simple = false;
};

int OpenPage(const uint8_t* data, size_t size, int32_t page, PageIndex* index, TiffPage& out) {
  if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
    return VK_ERR_FORMAT;
  if (!Tiff()) return VK_ERR_NOT_AVAILABLE;
  // The chain of page directories is walked once per file; each page then
  // opens straight at its own directory, which the header is made to name
  // first, so n pages cost n reads of a directory rather than n squared.
  DirectoryChain chain(data, size);
  PageIndex& pages = index ? *index : out.ownIndex;
  if (!pages.walked) {
    if (!chain.Walk(pages.tiffDirectories)) return VK_ERR_FORMAT;
    pages.walked = true;
  }
  if (pages.tiffDirectories.empty()) return VK_ERR_FORMAT;
  if (page < 1) page = 1;
  if (static_cast<size_t>(page) > pages.tiffDirectories.size()) return VK_ERR_PAGE_RANGE;
  MemoryStream& s = out.stream;
  s.data = data;
  s.size = size;
  s.bytesRead = &pages.bytesRead;
  s.index = &pages;
  const uint64_t first = pages.tiffDirectories[static_cast<size_t>(page - 1)];
  s.patchAt = chain.Big() ? 8 : 4;
  s.patchLen = chain.Big() ? 8 : 4;
  for (uint64_t i = 0; i < s.patchLen; ++i)
    s.patch[i] = static_cast<uint8_t>(first >> (8 * (chain.Motorola() ? s.patchLen - 1 - i : i)));
  out.tif = OpenStream(s, "rm");
  if (!out.tif) return VK_ERR_FORMAT;
  out.pageCount = static_cast<int>(pages.tiffDirectories.size());
  TIFF* tif = out.tif.get();
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &out.bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &out.spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &out.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &out.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &out.compression);
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &out.extra, &extraTypes);
  const uint16_t bps = out.bps, spp = out.spp, photometric = out.photometric;
  out.simple = !TIFFIsTiled(tif) && out.planar == PLANARCONFIG_CONTIG && out.compression != COMPRESSION_OJPEG &&
               ((spp == 1 && (bps == 1 || bps == 2 || bps == 4 || bps == 8) &&
                 (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                  photometric == PHOTOMETRIC_PALETTE)) ||
                (photometric == PHOTOMETRIC_RGB && (bps == 8 || bps == 16) &&
                 (spp == 3 || (spp == 4 && out.extra == 1))));
  return VK_SUCCESS;
}

// The pages whose scanlines are handed over as read: 1, 4 or 8-bit single
// samples and 8-bit RGB, the depths a page file is written at as it comes.
bool RowsAsRead(const TiffPage& page) {
  return page.simple && ((page.spp == 1 && page.bps != 2) || (page.spp == 3 && page.bps == 8));
}

int DecodePage(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
               PageIndex* index, const PictureRowSink* rows) {
  TiffPage opened;
  int st = OpenPage(data, size, page, index, opened);
  if (st != VK_SUCCESS) return st;
  if (rows && !RowsAsRead(opened)) return VK_ERR_NOT_AVAILABLE;
  MemoryStream& s = opened.stream;
  TiffPtr& tif = opened.tif;
  const bool pixels = !pic.headerOnly || rows;
  if (pixels && (!PlausibleLayout(tif.get(), size, opened.compression, opened.planar, opened.bps, opened.spp) ||
                 !EnoughDataPresent(tif.get(), size)))
    return VK_ERR_FORMAT;
  // libtiff's RGBA reader takes plain (uncompressed) tiles only from a
  // mapped file: a tiled page is opened again over the bytes as a mapping.
  if (!opened.simple && pixels && TIFFIsTiled(tif.get())) {
    tif.reset();
    s.pos = 0;
    s.mappable = true;
    tif = OpenStream(s, "r");
    if (!tif) return VK_ERR_FORMAT;
  }
  // Read first: rows carry the resolution from the first.
  float xr = 0, yr = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yr) &&
      xr > 0 && yr > 0 && xr < 1e6f && yr < 1e6f) {
    const float k = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
    pic.xdpi = static_cast<int32_t>(xr * k + 0.5f);
    pic.ydpi = static_cast<int32_t>(yr * k + 0.5f);
  }
  st = opened.simple ? ReadScanlines(tif.get(), pic, opened.bps, opened.spp, opened.photometric,
                                     opened.spp == 4 ? 1 : 0, rows)
                     : ReadThroughRgba(tif.get(), pic);
  if (st != VK_SUCCESS) return st;
  details.codec = Codec::Tiff;
  details.pages = opened.pageCount;
  details.format = VK_FMT_TIFF;  // the compression name tells the coding
  std::snprintf(details.compression, sizeof details.compression, "%s", CompressionName(opened.compression));
  return VK_SUCCESS;
}

}  // namespace

int TiffDecode(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
               PageIndex* index) {
  return DecodePage(data, size, page, pic, details, index, nullptr);
}

int TiffDecodeRows(const uint8_t* data, size_t size, int32_t page, Picture& head, ImageDetails& details,
                   PageIndex* index, const PictureRowSink& rows) {
  head.headerOnly = true;
  return DecodePage(data, size, page, head, details, index, &rows);
}

int32_t TiffRowDepth(const uint8_t* data, size_t size, int32_t page, PageIndex* index) {
  TiffPage opened;
  if (OpenPage(data, size, page, index, opened) != VK_SUCCESS || !RowsAsRead(opened)) return 0;
  return opened.bps * opened.spp;
}

int TiffEncode(const Picture& src, int compression, uint32_t group3Options, bool rawStrip,
               std::vector<uint8_t>& out) {
  if (!Tiff()) return VK_ERR_NOT_AVAILABLE;
  Picture converted;
  const Picture* pic = &src;
  const bool fax = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
  // Bare data carries three 8-bit components at most (PDF image samples).
  const bool toRgb = src.bpp == 16 || (rawStrip && src.bpp > 24);
  const int want = fax ? 1 : toRgb ? 24 : src.bpp == 2 ? 4 : src.bpp;
  if (want != src.bpp) {
    int st = ConvertDepth(src, want, converted);
    if (st != VK_SUCCESS) return st;
    pic = &converted;
  }
  std::vector<uint8_t> file;
  MemoryStream s;
  s.sink = &file;
  {
    TiffPtr tif = OpenStream(s, "w");
    if (!tif) return VK_ERR_NO_MEMORY;
    TIFF* t = tif.get();
    const int bpp = pic->bpp;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pic->width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pic->height));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression));
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    std::vector<uint16_t> r, g, b;
    bool invert = false;
    if (bpp <= 8) {
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bpp));
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
      if (pic->IsGreyPalette()) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      } else if (bpp == 1 && pic->palette.size() == 2 && pic->palette[0].rgbRed == 255 &&
                 pic->palette[0].rgbGreen == 255 && pic->palette[0].rgbBlue == 255 &&
                 pic->palette[1].rgbRed == 0 && pic->palette[1].rgbGreen == 0 && pic->palette[1].rgbBlue == 0) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      } else if (fax) {
        // Fax coding has no palette: write 0 as white.
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        invert = true;
      } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        const size_t n = size_t(1) << bpp;
        r.resize(n), g.resize(n), b.resize(n);
        for (size_t i = 0; i < n && i < pic->palette.size(); ++i) {
          r[i] = static_cast<uint16_t>(pic->palette[i].rgbRed * 257);
          g[i] = static_cast<uint16_t>(pic->palette[i].rgbGreen * 257);
          b[i] = static_cast<uint16_t>(pic->palette[i].rgbBlue * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
      }
      if (fax && pic->IsGreyPalette()) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        invert = true;
      }
    } else {
      const int spp = (bpp == 32 || bpp == 64) ? 4 : 3;
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bpp >= 48 ? 16 : 8));
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(spp));
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      if (spp == 4) {
        uint16_t kind = pic->hasAlpha ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_UNSPECIFIED;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), &kind);
      }
    }
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, group3Options);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rawStrip ? static_cast<uint32_t>(pic->height)
                                                   : TIFFDefaultStripSize(t, 0));
    if (pic->xdpi > 0 && pic->ydpi > 0) {
      TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(pic->xdpi));
      TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(pic->ydpi));
      TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    std::vector<uint8_t> line(static_cast<size_t>(pic->stride));
    for (int32_t y = 0; y < pic->height; ++y) {
      std::memcpy(line.data(), pic->Row(y), line.size());
      if (invert)
        for (uint8_t& v : line) v = static_cast<uint8_t>(~v);
      if (bpp > 8) {
        const int n = (bpp == 32 || bpp == 64) ? 4 : 3;
        const int sample = bpp >= 48 ? 2 : 1;
        for (int32_t x = 0; x < pic->width; ++x) {
          uint8_t* px = line.data() + static_cast<size_t>(x) * n * sample;
          for (int k = 0; k < sample; ++k) std::swap(px[k], px[2 * sample + k]);
          if (n == 4 && !pic->hasAlpha) std::memset(px + 3 * sample, 0xFF, sample);
        }
      }
      if (TIFFWriteScanline(t, line.data(), static_cast<uint32_t>(y), 0) < 0) return VK_ERR_FILE_WRITE;
    }
    if (!TIFFWriteDirectory(t)) return VK_ERR_FILE_WRITE;
  }
  file.resize(static_cast<size_t>(s.size));
  if (!rawStrip) {
    out.swap(file);
    return VK_SUCCESS;
  }
  // Bare coded data: the single strip of the file just written.
  MemoryStream in;
  in.data = file.data();
  in.size = file.size();
  TiffPtr tif = OpenStream(in, "rm");
  if (!tif) return VK_ERR_FORMAT;
  uint64_t* counts = nullptr;
  if (!TIFFGetField(tif.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) return VK_ERR_FORMAT;
  out.resize(static_cast<size_t>(counts[0]));
  if (TIFFReadRawStrip(tif.get(), 0, out.data(), static_cast<tmsize_t>(out.size())) < 0) return VK_ERR_FORMAT;
  return VK_SUCCESS;
}

}  // namespace vkfil

// Sources joined after this one in a unity batch see libtiff's own names.
#undef TIFFClientOpenExt
#undef TIFFClose
#undef TIFFDefaultStripSize
#undef TIFFGetField
#undef TIFFGetFieldDefaulted
#undef TIFFGetStrileByteCount
#undef TIFFGetStrileOffset
#undef TIFFIsTiled
#undef TIFFNumberOfStrips
#undef TIFFNumberOfTiles
#undef TIFFOpenOptionsAlloc
#undef TIFFOpenOptionsFree
#undef TIFFOpenOptionsSetErrorHandlerExtR
#undef TIFFTileSize64
#undef TIFFStripSize64
#undef TIFFOpenOptionsSetMaxSingleMemAlloc
#undef TIFFOpenOptionsSetWarningHandlerExtR
#undef TIFFReadRGBAImageOriented
#undef TIFFReadRawStrip
#undef TIFFReadScanline
#undef TIFFScanlineSize
#undef TIFFSetField
#undef TIFFWriteDirectory
#undef TIFFWriteScanline
#undef VKFIL_TIFF_CALL
