// fltSaveCMP: checks the request, fetches the host's rows through its
// prepare, fetch-row and finish functions, encodes into memory and writes a
// temporary file beside the target that replaces it only once complete.
#include "CMP/CmpSave.h"

#include <errno.h>
#include <stddef.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <new>
#include <vector>

#include "CMP/CmpHeader.h"
#include "CMP/CmpSaveCmyk.h"
#include "Ici/EncodeRun.h"
#include "Jfif/JFIFWRIT.h"
#include "Meta/ExifWriter.h"
#include "TifCom/TifComColor.h"
#include "TifCom/TifComIfd.h"
#include "vkbitmap.h"
#include "vkexport.h"
#include "vkstatus.h"

namespace {

struct RowFeed {
  FilterSaveRecord* record;
  BITMAPHANDLE* working;
  uint32_t saveFlags;
  int32_t components;
  bool wide;  // 16-bit grey rows as 16-bit samples (12- and 16-bit lossless)
  bool evenRows;  // two-field CMP: field row i is the bitmap's row 2i
  std::vector<uint8_t> raw;
  void* lab = nullptr;  // B, G, R to CIELab converter of a colour-fax save
  // Tiled TIFF output: the rows of one tile, cut from a band of whole rows
  // fetched once per row of tiles; past the image's right and bottom edges
  // its last column and row repeat, as a tile is always whole.
  struct Tile {
    bool active = false;
    int32_t x0 = 0, y0 = 0, width = 0, height = 0;
    int32_t bandTop = -1;
    std::vector<uint8_t> band;
  } tile;
};

int32_t PixelBytes(const RowFeed* f) {
  return f->wide ? 2 : f->components;
}

int32_t FillRow(RowFeed* f, int32_t index, uint8_t* row);

// CIELab saves: the R, G, B row through the converter library, in place.
int32_t TileRow(RowFeed* f, int32_t index, uint8_t* row) {
  RowFeed::Tile& t = f->tile;
  const int32_t imageWidth = f->working->Width, imageHeight = f->working->Height;
  const size_t pixel = static_cast<size_t>(PixelBytes(f)), rowBytes = pixel * static_cast<size_t>(imageWidth);
  const int32_t rows = std::min(t.height, imageHeight - t.y0);
  if (t.bandTop != t.y0) {
    t.band.resize(rowBytes * static_cast<size_t>(rows));
    for (int32_t i = 0; i < rows; i++) {
      const int32_t status = FillRow(f, t.y0 + i, t.band.data() + rowBytes * static_cast<size_t>(i));
      if (status != VK_SUCCESS)
        return status;
    }
    t.bandTop = t.y0;
  }
  const uint8_t* from = t.band.data() + rowBytes * static_cast<size_t>(std::min(index, rows - 1));
  const int32_t inside = std::min(t.width, imageWidth - t.x0);
  memcpy(row, from + pixel * static_cast<size_t>(t.x0), pixel * static_cast<size_t>(inside));
  for (int32_t x = inside; x < t.width; x++)
    memcpy(row + pixel * static_cast<size_t>(x), from + pixel * static_cast<size_t>(t.x0 + inside - 1), pixel);
  return VK_SUCCESS;
}

int32_t FeedRow(void* context, int32_t index, uint8_t* row) {
  RowFeed* f = static_cast<RowFeed*>(context);
  if (f->tile.active)
    return TileRow(f, index, row);
  const int32_t status = FillRow(f, f->evenRows ? 2 * index : index, row);
  return status != VK_SUCCESS || !f->lab ? status : CmpLabRow(f->lab, row, f->working->Width);
}

}  // namespace

int32_t CmpLabRow(void* handle, uint8_t* row, int32_t width) {
  for (int32_t x = 0; x < width; x++)
    std::swap(row[3 * x], row[3 * x + 2]);
  const int32_t r = TifComClrConvert(handle, row, row, width, 1, 0, 0);
  return r == 1 ? VK_SUCCESS : r < 0 ? r : VK_ERR_TIFF_COLOR;
}

int32_t CmpOpenLabEncodeConverter(void** handle) {
  *handle = nullptr;
  if (TifComBindColorConverter(nullptr) != 1)
    return VK_ERR_TIFF_COLOR;
  VK_CLR_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.uStructSize = sizeof o;
  o.Mode = VK_CLR_MODE_LAB;
  o.WhitePoint = 50;
  o.Pair[0] = 32, o.Pair[1] = 63;
  static const int32_t kGamut[6] = {0, 100, 128, 170, 96, 200};
  memcpy(o.Gamut, kGamut, sizeof kGamut);
  const int32_t r = TifComClrInit(handle, VK_CLR_KIND_BGR, VK_CLR_KIND_LAB, &o);
  if (r == 1 && *handle)
    return 0;
  *handle = nullptr;
  return r < 0 ? r : VK_ERR_TIFF_COLOR;
}

namespace {

int32_t FillRow(RowFeed* f, int32_t index, uint8_t* row) {
  BITMAPHANDLE* b = f->working;
  const int32_t stored = b->ViewPerspective == VK_VIEW_BOTTOMLEFT ? b->Height - 1 - index : index;
  const uint8_t* src;
  if (f->record->FetchRow) {
    int r = f->record->FetchRow(b, f->raw.data(), stored, 1, f->saveFlags, f->record->HostValue1,
                                f->record->HostValue2, f->record);
    if (r != VK_SUCCESS)
      return r < 0 ? r : VK_ERR_FILE_READ;
    src = f->raw.data();
  } else {
    if (!b->Data)
      return VK_ERR_EMPTY_BITMAP;
    src = b->Data + static_cast<int64_t>(stored) * b->BytesPerLine;
  }
  const int32_t w = b->Width;
  const int32_t bytesPerPixel = b->BitsPerPixel / 8;
  if (f->wide) {
    memcpy(row, src, static_cast<size_t>(w) * 2);
    return VK_SUCCESS;
  }
  if (f->components == 1) {
    for (int32_t x = 0; x < w; x++) {
      if (bytesPerPixel == 1) {
        const uint8_t v = src[x];
        row[x] = b->Palette ? static_cast<uint8_t>((b->Palette[v].rgbRed * 77 + b->Palette[v].rgbGreen * 150 +
                                                    b->Palette[v].rgbBlue * 29 + 128) >> 8)
                            : v;
      } else {
        const uint8_t* p = src + x * bytesPerPixel;
        const int32_t r = b->Order == VK_ORDER_RGB ? p[0] : p[2], g = p[1], bl = b->Order == VK_ORDER_RGB ? p[2] : p[0];
        row[x] = static_cast<uint8_t>((r * 19595 + g * 38470 + bl * 7471 + 32768) >> 16);
      }
    }
    return VK_SUCCESS;
  }
  if (bytesPerPixel >= 3) {
    // Colour rows without a branch a pixel.
    const int32_t r = b->Order == VK_ORDER_RGB ? 0 : 2;
    if (bytesPerPixel == 3 && r == 0) {
      memcpy(row, src, static_cast<size_t>(w) * 3);
      return VK_SUCCESS;
    }
    if (bytesPerPixel == 3) {
      // The usual BGR rows with the pixel size fixed, so the loop unrolls.
      for (int32_t x = 0; x < w; x++, src += 3)
        row[3 * x] = src[2], row[3 * x + 1] = src[1], row[3 * x + 2] = src[0];
      return VK_SUCCESS;
    }
    for (int32_t x = 0; x < w; x++, src += bytesPerPixel)
      row[3 * x] = src[r], row[3 * x + 1] = src[1], row[3 * x + 2] = src[2 - r];
    return VK_SUCCESS;
  }
  for (int32_t x = 0; x < w; x++) {
    uint8_t* o = row + 3 * x;
    if (bytesPerPixel == 1) {
      const uint8_t v = src[x];
      if (b->Palette) {
        o[0] = b->Palette[v].rgbRed, o[1] = b->Palette[v].rgbGreen, o[2] = b->Palette[v].rgbBlue;
      } else {
        o[0] = o[1] = o[2] = v;
      }
    } else {
      const uint8_t* p = src + x * bytesPerPixel;
      if (b->Order == VK_ORDER_RGB)
        o[0] = p[0], o[1] = p[1], o[2] = p[2];
      else
        o[0] = p[2], o[1] = p[1], o[2] = p[0];
    }
  }
  return VK_SUCCESS;
}

// The bytes into a temporary file beside the target, renamed over it once
// complete: a failed save leaves the previous file as it was.
int32_t WriteReplacing(const char* path, const std::vector<uint8_t>& bytes) {
  std::string temp = std::string(path) + ".vkXXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0)
    return VK_ERR_FILE_OPEN;
  // A replaced file keeps its permissions; a new one is readable by all.
  struct stat existing;
  fchmod(fd, stat(path, &existing) == 0 ? (existing.st_mode & 07777) : 0644);
  size_t done = 0;
  int32_t status = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      status = VK_ERR_FILE_WRITE;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && status == 0)
    status = VK_ERR_FILE_WRITE;
  if (status == 0 && rename(temp.c_str(), path) != 0)
    status = VK_ERR_FILE_OPEN;
  if (status != 0)
    unlink(temp.c_str());
  return status;
}

// The colour-to-ink converter of the library (its plain mode), freed
// however the save ends.
struct InkConverter {
  void* handle = nullptr;
  InkConverter() {
    if (TifComBindColorConverter(nullptr) != 1)
      return;
    VK_CLR_OPTIONS o;
    memset(&o, 0, sizeof o);
    o.uStructSize = sizeof o;
    o.Mode = VK_CLR_MODE_PLAIN;
    if (TifComClrInit(&handle, VK_CLR_KIND_BGR, VK_CLR_KIND_CMYK, &o) != 1)
      handle = nullptr;
  }
  ~InkConverter() {
    if (handle)
      TifComClrFree(handle);
  }
};

// The rows to ink through the colour converter's plain mode when the
// library is there, else through the same fixed rule built in, into four
// planes; then an Adobe CMYK or YCCK stream (of samples that are the ink
// itself with plainInk, as TIFF's separated pages hold it).
int32_t EncodeCmyk(const EncodeRequest& rq, RowFeed* feed, int32_t pixelType, bool plainInk,
                   std::vector<uint8_t>& out) {
  const size_t w = static_cast<size_t>(rq.Width), pixels = w * static_cast<size_t>(rq.Height);
  std::vector<uint8_t> planes(pixels * 4), row(w * 4);
  InkConverter converter;
  for (int32_t y = 0; y < rq.Height; y++) {
    int32_t status = FeedRow(feed, y, row.data());
    if (status != VK_SUCCESS)
      return status;
    if (converter.handle) {
      for (size_t x = 0; x < w; x++)
        std::swap(row[3 * x], row[3 * x + 2]);
      status = TifComClrConvert(converter.handle, row.data(), row.data(), rq.Width, 1, 0, 0);
      if (status != 1)
        return status < 0 ? status : VK_ERR_TIFF_COLOR;
    } else {
      for (size_t x = w; x-- > 0;)
        RgbToInk(row[3 * x], row[3 * x + 1], row[3 * x + 2], &row[4 * x]);
    }
    // The Adobe coder stores 255 - ink: inverted ink comes out as it is.
    for (size_t x = 0; x < w; x++)
      for (int32_t k = 0; k < 4; k++)
        planes[k * pixels + static_cast<size_t>(y) * w + x] =
            static_cast<uint8_t>(plainInk ? 255 - row[4 * x + k] : row[4 * x + k]);
  }
  InkImage im;
  im.Width = rq.Width;
  im.Height = rq.Height;
  for (int32_t k = 0; k < 4; k++)
    im.Planes[k] = planes.data() + k * pixels;
  im.PixelType = pixelType;
  im.Quality = rq.Quality;
  im.Optimise = rq.Optimise;
  im.XDensity = rq.XDensity;
  im.YDensity = rq.YDensity;
  return EncodeInkJpeg(im, out);
}

}  // namespace

const uint8_t* CmpSaveMarkerList(const FilterSaveOptions* options) {
  return options && options->uStructSize >= offsetof(FilterSaveOptions, MarkerList) + sizeof options->MarkerList
             ? options->MarkerList
             : nullptr;
}

int32_t CmpReadWholeFile(const char* path, std::vector<uint8_t>* out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return VK_ERR_FILE_NOT_OPENED;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (int64_t{1} << 30)) {
    close(fd);
    return VK_ERR_FILE_READ;
  }
  out->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = read(fd, out->data() + done, out->size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done == out->size() ? 0 : VK_ERR_FILE_READ;
}

int32_t CmpWriteReplacing(const char* path, const std::vector<uint8_t>& bytes) {
  return path ? WriteReplacing(path, bytes) : VK_ERR_INVALID_PARAMETER;
}

// The stream as the single strip of a page added to the file, or the tiles'
// streams as its tiles (a new file when there is none, or when what is
// there is no TIFF): the whole file is written again beside the old one, so
// a failed save leaves it as it was.
int32_t SaveTiffPage(const FilterSaveRecord* r, int32_t format, int32_t bpp, bool lossless,
                     const std::vector<std::vector<uint8_t>>& streams, int32_t tileWidth, int32_t tileHeight) {
  const BITMAPHANDLE* source = r->Bitmap;
  TifComStripPage page;
  page.width = static_cast<uint32_t>(source->Width);
  page.height = static_cast<uint32_t>(source->Height);
  const bool ink = format >= 394;
  page.samples = ink ? 4 : bpp == 24 ? 3 : 1;
  page.bits = static_cast<uint16_t>(bpp == 24 ? 8 : bpp);
  // Colour lossless streams hold R, G, B; the others luminance and chroma,
  // or ink.
  page.photometric = ink ? 5 : bpp != 24 ? 1 : lossless ? 2 : 6;
  page.hSubsampling = format == 11 || lossless ? 1 : 2;
  page.vSubsampling = format == 22 && !lossless ? 2 : 1;
  page.xResolution = source->XResolution;
  page.yResolution = source->YResolution;
  page.motorola = r->Options && (r->Options->Flags & 0x40000);
  page.tileWidth = static_cast<uint32_t>(tileWidth);
  page.tileHeight = static_cast<uint32_t>(tileHeight);
  std::vector<uint8_t> existing, file;
  struct stat st;
  if (stat(r->FileName, &st) == 0 && st.st_size >= 8) {
    int32_t status = CmpReadWholeFile(r->FileName, &existing);
    if (status != 0)
      return status;
    const bool tiffFile = (existing[0] == 'I' && existing[1] == 'I') || (existing[0] == 'M' && existing[1] == 'M');
    if (!tiffFile)
      existing.clear();
  }
  int32_t status = TifComAppendStripPage(existing, page, streams, &file);
  if (status != VK_SUCCESS)
    return status;
  status = WriteReplacing(r->FileName, file);
  return status == 0 ? VK_SUCCESS : status;
}

int32_t CmpSave(FilterSaveRecord* r) {
  if (!r || !r->FileName || !*r->FileName || !r->Bitmap)
    return VK_ERR_INVALID_PARAMETER;
  BITMAPHANDLE* source = r->Bitmap;
  if (source->uStructSize != VK_BITMAPHANDLE_SIZE)
    return VK_ERR_INVALID_PARAMETER;
  const int32_t format = r->Format;
  const bool exif = format == 98 || format == 101;
  const bool cmp = format == 5 || format == 20;
  // CMYK in TIFF (394) is TIFF's ink as it is, not Adobe's inverted. YCCK
  // pages (395, 396) are not written: libtiff refuses subsampled separated
  // JPEG.
  const bool tiffInk = format == 394;
  const bool cmyk = (format >= 391 && format <= 393) || tiffInk;
  const bool lab = format >= 171 && format <= 173;
  // JPEG in a new page of a TIFF file: one strip holding the stream.
  const bool tiff = format == 11 || format == 22 || format == 24 || tiffInk;
  const bool jpeg = cmp || cmyk || exif || lab || tiff || format == 10 || format == 21 || format == 23 || format == 182;
  if (!jpeg)
    return format == 165 ? VK_ERR_NOT_AVAILABLE : VK_ERR_CODEC_38;
  if (tiff && r->Quality == 0 && r->Options && (r->Options->Flags & 0x4000))
    return VK_ERR_CODEC_QUALITY;
  int32_t bpp = r->BitsPerPixel ? r->BitsPerPixel : source->BitsPerPixel;
  if (bpp != 8 && bpp != 24 && bpp != 12 && bpp != 16)
    bpp = bpp < 8 ? 8 : 24;
  if (cmp && bpp != 8 && bpp != 24)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if ((cmyk || lab) && bpp != 24)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (cmyk && r->Quality == 0)
    return VK_ERR_CODEC_QUALITY;
  if (source->Width < 1 || source->Height < 1)
    return VK_ERR_EMPTY_BITMAP;
  if (source->Width > 65535 || source->Height > 65535)
    return VK_ERR_BAD_POSITION;
  if ((format == 21 || format == 23) && bpp == 12)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (format == 182 && bpp != 24)
    return VK_ERR_UNSUPPORTED_DEPTH;
  // 16-bit samples are only coded losslessly.
  if (bpp == 16 && r->Quality != 0)
    return VK_ERR_CODEC_QUALITY;
  // APPn and COM segments of the options' marker list (save records carry
  // no tag set): checked before anything is prepared or written.
  std::vector<uint8_t> listed;
  if (const uint8_t* list = CmpSaveMarkerList(r->Options)) {
    const int32_t parsed = JpegMarkerListSegments(list, listed);
    if (parsed != 0)
      return parsed;
  }
  int32_t quality = r->Quality, pixelType = 0, twoFields = 0;
  // CMP offers two fields to images taller than 8 rows.
  int32_t status = CmpCheckSaveParams(format, bpp, &quality, &pixelType, cmp && source->Height > 8 ? &twoFields : nullptr);
  if (status != 0)
    return status;
  const bool lossless = quality == 0;
  const bool wide = bpp == 12 || bpp == 16;
  // Tiled TIFF pages: tiles of the options' size (0: the image's), rounded
  // up to whole 16-pixel units as TIFF asks of tiles, each a JPEG stream.
  const bool tiles = tiff && r->Options && (r->Options->Flags & 0x4000000);
  auto tileSide = [](int32_t asked, int32_t image) {
    const int64_t side = asked > 0 ? asked : image;
    return static_cast<int32_t>(std::min<int64_t>((side + 15) / 16 * 16, (int64_t{image} + 15) / 16 * 16));
  };
  const int32_t tileWidth = tiles ? tileSide(r->Options->TileWidth, source->Width) : 0;
  const int32_t tileHeight = tiles ? tileSide(r->Options->TileHeight, source->Height) : 0;
  std::vector<std::vector<uint8_t>> tileStreams;

  uint32_t saveFlags = r->SaveFlags | (bpp == 24 ? 0x1000u : 0u);
  BITMAPHANDLE working;
  memset(&working, 0, sizeof working);
  BITMAPHANDLE* rows = source;
  if (r->Prepare) {
    working.uStructSize = VK_BITMAPHANDLE_SIZE;
    int p = r->Prepare(source, &working, bpp, &saveFlags, 0, 1, r->HostValue1, r->HostValue2, r);
    if (p < 1)
      return p == 0 ? VK_ERR_INVALID_PARAMETER : p;
    rows = &working;
  }
  std::vector<uint8_t> bytes;
  // 12 and 16 bits come from 16-bit grey rows, as they are.
  const bool depthFits = wide ? rows->BitsPerPixel == 16 && (rows->Flags & VK_BMF_GRAY16)
                              : rows->BitsPerPixel == 8 || rows->BitsPerPixel == 24 || rows->BitsPerPixel == 32;
  if (rows->Width != source->Width || rows->Height != source->Height || !depthFits) {
    status = VK_ERR_UNSUPPORTED_DEPTH;
  } else {
    RowFeed feed{r, rows, saveFlags, pixelType == 0 || (pixelType >= 9 && pixelType <= 11) ? 1 : 3, wide,
                 twoFields != 0, {}};
    feed.raw.resize(static_cast<size_t>(rows->BytesPerLine > 0 ? rows->BytesPerLine : 0) +
                    static_cast<size_t>(rows->Width) * 4);
    EncodeRequest rq;
    rq.Width = source->Width;
    rq.Height = twoFields ? (source->Height + 1) / 2 : source->Height;
    rq.PixelType = pixelType;
    rq.Quality = quality;
    rq.Optimise = r->Options && (r->Options->ExtraFlags & 0x10);
    const bool passes = r->Options && r->Options->ProgressivePasses > 1;
    // 2 to 10 passes (more are taken as 10): DC, then the spectral bands.
    if (passes && !lossless)
      rq.Passes = r->Options->ProgressivePasses > 10 ? 10 : r->Options->ProgressivePasses;
    // A lossless stream has one scan: passes asked for give it optimised
    // tables instead.
    if (passes && lossless)
      rq.Optimise = true;
    // Exif streams carry no JFIF segment, nor do TIFF strips: the page's
    // tags describe them.
    rq.Jfif = format != 182 && !exif && !tiff;
    rq.RgbIds = format == 182;
    rq.Precision = bpp == 12 && !lossless ? 12 : 8;
    rq.XDensity = source->XResolution;
    rq.YDensity = source->YResolution;
    rq.Source = FeedRow;
    rq.Context = &feed;
    if (cmp) {
      rq.Jfif = false;
      rq.RgbIds = false;
    }
    rq.G3Fax = lab;
    if (lab)
      status = CmpOpenLabEncodeConverter(&feed.lab);
    auto encode = [&](std::vector<uint8_t>& out) {
      return cmyk ? EncodeCmyk(rq, &feed, pixelType, tiffInk, out)
                  : lossless ? EncodeLosslessJpeg(rq, out) : EncodeBaselineJpeg(rq, out);
    };
    if (status == 0 && tiles) {
      // A whole stream per tile, across then down.
      feed.tile.active = true;
      rq.Width = tileWidth, rq.Height = tileHeight;
      for (int32_t y = 0; y < source->Height && status == 0; y += tileHeight)
        for (int32_t x = 0; x < source->Width && status == 0; x += tileWidth) {
          feed.tile.x0 = x, feed.tile.y0 = y, feed.tile.width = tileWidth, feed.tile.height = tileHeight;
          tileStreams.emplace_back();
          status = encode(tileStreams.back());
        }
    } else if (status == 0) {
      status = encode(bytes);
    }
    if (feed.lab)
      TifComClrFree(feed.lab);
    if (status == 0 && cmp) {
      CmpWriteParams wp;
      wp.PixelType = pixelType;
      wp.Width = source->Width;
      wp.Height = source->Height;
      wp.Quality = quality;
      wp.XResolution = source->XResolution;
      wp.YResolution = source->YResolution;
      wp.Progressive = rq.Passes > 1;
      wp.TwoFields = twoFields != 0;
      // The thumbnail goes into the CMP stamp block.
      std::vector<uint8_t> stamp;
      int32_t stampStatus = VK_SUCCESS;
      BITMAPHANDLE* thumbnail = r->Extras ? r->Extras->Thumbnail : nullptr;
      if (thumbnail && (thumbnail->Flags & VK_BMF_ALLOCATED)) {
        stampStatus = CmpBuildStampBlock(thumbnail, &stamp);
        wp.Stamp = &stamp;
      }
      std::vector<uint8_t> jpegBytes;
      jpegBytes.swap(bytes);
      status = stampStatus == VK_SUCCESS ? CmpWrapJpeg(jpegBytes, wp, bytes) : stampStatus;
    }
  }
  if (r->Finish)
    r->Finish(rows, r);
  if (status == 0 && tiff) {
    if (!tiles)
      tileStreams.assign(1, std::move(bytes));
    return SaveTiffPage(r, format, bpp, lossless, tileStreams, tiles ? tileWidth : 0, tiles ? tileHeight : 0);
  }
  // A CMP file carries no JPEG segments: its thumbnail is its stamp block.
  if (status == 0 && !cmp) {
    // Exif streams carry the thumbnail in their Exif block, others as JFXX.
    const int32_t inserted = exif ? CmpInsertExifSegment(r, &bytes) : CmpInsertStampSegment(r, &bytes);
    status = inserted == VK_SUCCESS ? 0 : inserted;
    // Behind the writer's own segments, in front of the tables.
    if (status == 0 && !listed.empty())
      status = JpegInsertAfterAppSegments(bytes, listed);
  }
  if (status != 0)
    return status;
  status = WriteReplacing(r->FileName, bytes);
  return status == 0 ? VK_SUCCESS : status;
}

extern "C" {

VK_EXPORT int fltSaveCMP(FilterSaveRecord* record) {
  try {
    return CmpSave(record);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // extern "C"
