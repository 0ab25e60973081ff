#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#if VK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "ByteReader.h"
#include "ImageCodecs.h"
#include "PngWriter.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  if (static_cast<PassingInput*>(png_get_io_ptr(png))->Read(out, count) != count) png_error(png, "truncated");
}

void Warning(png_structp, png_const_charp) {}

// Failures become statuses, not lines on stderr.
[[noreturn]] void Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

namespace png_codec {

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// What either road reports of a PNG file.
void SetDetails(ImageDetails& details) {
  details.codec = Codec::Png;
  details.format = VK_FMT_PNG;
  details.pages = 1;
  std::strcpy(details.compression, "PNG");
}

// pHYs's dots per metre, as both roads give them.
void SetDotsPerInch(Picture& pic, uint32_t perMetreX, uint32_t perMetreY) {
  pic.xdpi = static_cast<int32_t>(perMetreX * 0.0254 + 0.5);
  pic.ydpi = static_cast<int32_t>(perMetreY * 0.0254 + 0.5);
}

bool Named(const uint8_t* name, const char* want) { return std::memcmp(name, want, 4) == 0; }

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Ancillary chunks libpng would read itself besides pHYs: a file with one of
// these is left to libpng, so its handling of them (transparency, damaged
// text, palettes) stays the only one.
bool LibpngReads(const uint8_t* name) {
  static const char* const kRead[] = {"bKGD", "eXIf", "hIST", "iCCP", "iTXt", "oFFs", "pCAL",
                                      "sBIT", "sCAL", "sPLT", "tRNS", "zTXt", "cICP", "mDCv", "cLLi"};
  for (const char* k : kRead)
    if (Named(name, k)) return true;
  return false;
}

// x += the filter's predictor, row by row into pic; raw holds each row's
// filter byte and rowBytes filtered bytes. Rows of 1 to 8 bits a pixel, so
// the predictor's left neighbour is one byte back.
void Unfilter(int filter, const uint8_t* __restrict raw, const uint8_t* __restrict prior, uint8_t* __restrict out,
              size_t rowBytes) {
  switch (filter) {
    case 0:
      std::memcpy(out, raw, rowBytes);
      break;
    case 1: {
      uint8_t left = 0;
      for (size_t i = 0; i < rowBytes; ++i) out[i] = left = static_cast<uint8_t>(raw[i] + left);
      break;
    }
    case 2:
      for (size_t i = 0; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(raw[i] + prior[i]);
      break;
    case 3: {
      unsigned left = 0;
      for (size_t i = 0; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(left = (raw[i] + ((left + prior[i]) >> 1)) & 0xff);
      break;
    }
    default: {
      int left = 0, upLeft = 0;
      for (size_t i = 0; i < rowBytes; ++i) {
        const int up = prior[i];
        const int p = up - upLeft, q = left - upLeft;
        const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
        const int predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
        left = (raw[i] + predictor) & 0xff;
        out[i] = static_cast<uint8_t>(left);
        upLeft = up;
      }
      break;
    }
  }
}

}  // namespace png_codec

// A plain grey page (1 to 8 bits, no transparency, not interlaced) read with
// one inflate of the whole stream, several times faster than libpng's
// piecewise one. Any file this road does not take whole, or has any doubt
// about, is left to libpng (false), which reads it or says what is wrong.
bool PngDecodePlainGrey(const uint8_t* data, size_t size, Picture& pic) {
#if VK_HAVE_LIBDEFLATE
  using namespace png_codec;
  if (pic.headerOnly || size < 8 || png_sig_cmp(data, 0, 8)) return false;
  ByteReader in(data, size);
  in.Skip(8);
  uint32_t width = 0, height = 0, rx = 0, ry = 0;
  int depth = 0, unit = -1;
  bool header = false, inImage = false, afterImage = false, end = false;
  size_t rowBytes = 0, idatLimit = 0, packed = 0;
  std::vector<std::pair<const uint8_t*, uint32_t>> pieces;
  for (int chunks = 0; !end; ++chunks) {
    const uint8_t* head = in.Take(8);
    if (!head || chunks > 4096) return false;
    const uint32_t length = Be32(head);
    const uint8_t* name = head + 4;
    if (length > 0x7fffffffu || !IsLetter(name[0]) || !IsLetter(name[1]) || !IsLetter(name[2]) || !IsLetter(name[3]))
      return false;
    const uint8_t* body = in.Take(length);
    const uint8_t* crc = in.Take(4);
    if (!body || !crc) return false;
    if (crc32(crc32(0, name, 4), body, length) != Be32(crc)) return false;
    if (!header) {
      if (!Named(name, "IHDR") || length != 13) return false;
      width = Be32(body);
      height = Be32(body + 4);
      depth = body[8];
      // Grey, deflate, adaptive filters, not interlaced; the sizes libpng is
      // limited to here.
      if (body[9] != 0 || body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
      if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false;
      if (width == 0 || height == 0 || width > (1u << 20) || height > (1u << 20)) return false;
      if (static_cast<int64_t>(width) * height > kMaxPixels) return false;
      rowBytes = (static_cast<size_t>(width) * depth + 7) / 8;
      // libpng's bound on one IDAT: the image's filtered bytes and deflate's
      // overhead.
      const size_t rowFactor = static_cast<size_t>(width) + 1;
      idatLimit = static_cast<size_t>(height) * rowFactor;
      idatLimit += 6 + 5 * (idatLimit / (rowFactor > 32566 ? 32566 : rowFactor) + 1);
      if (idatLimit > 0x7fffffffu) idatLimit = 0x7fffffffu;
      header = true;
    } else if (Named(name, "IDAT")) {
      if (afterImage || length > idatLimit) return false;
      inImage = true;
      if (length) pieces.emplace_back(body, length), packed += length;
    } else if (Named(name, "IEND")) {
      if (!inImage || length != 0) return false;
      end = true;
    } else {
      if (inImage) afterImage = true;
      if (Named(name, "pHYs")) {
        if (inImage || unit >= 0 || length != 9) return false;
        rx = Be32(body);
        ry = Be32(body + 4);
        unit = body[8];
      } else if (!(name[0] & 0x20) || LibpngReads(name) || length > 65536) {
        return false;  // another critical chunk, or one libpng handles
      }
    }
  }
  if (packed < 2) return false;
  const size_t expected = (rowBytes + 1) * height;
  // Deflate expands at most about 1032 to 1: a stream far too short for the
  // rows is refused before its buffer is asked for.
  if (expected / 1032 > packed + 64) return false;
  // The stream's pieces in one run (a copy only when there are several).
  std::vector<uint8_t> joined;
  const uint8_t* stream = pieces.front().first;
  if (pieces.size() > 1) {
    try {
      joined.reserve(packed);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (const auto& piece : pieces) joined.insert(joined.end(), piece.first, piece.first + piece.second);
    stream = joined.data();
  }
  // A 32 KB window (every large page's), so any distance the stream uses is
  // one zlib's inflate accepts as well.
  if ((stream[0] & 0x0f) != 8 || (stream[0] >> 4) != 7) return false;
  // Decoded aside, so that a refusal leaves pic as it was for libpng. The
  // stream is inflated into the end of the picture's own block and each row
  // unfiltered to its place in front of it: a second page-sized buffer
  // would cost a fresh page of memory every 4 KB. With the block a row
  // longer than both the picture and the stream, row y's filtered bytes
  // start at least a row past row y's place, so no row overwrites its own
  // bytes or those of rows to come; the spare bytes go at the end.
  Picture out;
  out.headerOnly = true;  // the geometry checked and set, the block made here
  if (out.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), depth) != VK_SUCCESS) return false;
  const size_t stride = static_cast<size_t>(out.stride), pictureBytes = stride * height;
  const size_t block = std::max(pictureBytes, expected) + rowBytes, start = block - expected;
  try {
    out.pixels.AssignUninitialised(block);  // every byte kept is written below
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* const pixels = out.pixels.data();
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (!inflater) return false;
  size_t used = 0, produced = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(inflater, stream, packed, pixels + start, expected, &used, &produced);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS || used != packed || produced != expected) return false;
  for (uint32_t y = 0; y < height; ++y)
    if (pixels[start + static_cast<size_t>(y) * (rowBytes + 1)] > 4) return false;
  out.SetGreyPalette();
  // Bits past a row's last pixel end zero in the picture, as libpng leaves
  // them, but the next row's predictors use them as decoded: a row's last
  // byte is masked only once that row has served as the one above.
  const int tailBits = static_cast<int>((static_cast<size_t>(width) * depth) % 8);
  const uint8_t keep = tailBits ? static_cast<uint8_t>(0xff00 >> tailBits) : 0xff;
  std::vector<uint8_t> zeros(rowBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + start + static_cast<size_t>(y) * (rowBytes + 1);
    uint8_t* place = pixels + static_cast<size_t>(y) * stride;
    uint8_t* prior = y ? place - stride : nullptr;
    Unfilter(row[0], row + 1, prior ? prior : zeros.data(), place, rowBytes);
    std::memset(place + rowBytes, 0, stride - rowBytes);
    if (prior) prior[rowBytes - 1] &= keep;
  }
  try {
    out.pixels.resize(pictureBytes);  // a shrink: in place
  } catch (const std::bad_alloc&) {
    return false;
  }
  out.Row(static_cast<int32_t>(height - 1))[rowBytes - 1] &= keep;
  pic.width = out.width;
  pic.height = out.height;
  pic.bpp = out.bpp;
  pic.stride = out.stride;
  pic.pixels = std::move(out.pixels);
  pic.palette = std::move(out.palette);
  pic.transparentIndex = -1;
  pic.hasAlpha = false;
  if (unit == PNG_RESOLUTION_METER) SetDotsPerInch(pic, rx, ry);
  return true;
#else
  (void)data, (void)size, (void)pic;
  return false;
#endif
}

namespace {

// With rows, pic gets the header only and each row goes to rows as it is
// decoded. Files this road cannot hand over row by row as the whole decode
// gives them (interlaced, alpha, transparency, deep samples) and damaged ones
// are VK_ERR_NOT_AVAILABLE: the whole decode tells their status.
int DecodeWithLibpng(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details,
                     const PictureRowSink* rows, const PageIndex* index = nullptr) {
  if (size < 8 || png_sig_cmp(data, 0, 8)) return VK_ERR_FORMAT;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
  if (!png) return VK_ERR_NO_MEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return VK_ERR_NO_MEMORY;
  }
  PassingInput in{{data, size, 0}, index};
  // Every object with a destructor lives before setjmp, so a longjmp out of
  // libpng skips none of them.
  std::vector<png_bytep> rowPointers;
  std::vector<VK_RGBQUAD> palette;
  std::vector<uint8_t> line;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return rows ? VK_ERR_NOT_AVAILABLE : VK_ERR_FORMAT;
  }
  png_set_read_fn(png, &in, ReadFromMemory);
  png_set_user_limits(png, 1 << 20, 1 << 20);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
  int bpp = 0;
  int transparentIndex = -1;
  bool alpha = false;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    bpp = depth;
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    palette.assign(1u << depth, VK_RGBQUAD{});
    for (int i = 0; i < count && i < (1 << depth); ++i)
      palette[i] = VK_RGBQUAD{entries[i].blue, entries[i].green, entries[i].red, 0};
    png_bytep trans = nullptr;
    int transCount = 0;
    if (png_get_tRNS(png, info, &trans, &transCount, nullptr)) {
      for (int i = 0; i < transCount; ++i)
        if (trans[i] == 0) { transparentIndex = i; break; }
    }
  } else if (type == PNG_COLOR_TYPE_GRAY && depth <= 8 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    bpp = depth;
  } else if (type == PNG_COLOR_TYPE_GRAY && depth == 16 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_gray_to_rgb(png);
    bpp = 48;
  } else {
    if (type & PNG_COLOR_MASK_PALETTE) png_set_palette_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    if (depth < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png), alpha = true;
    if (type & PNG_COLOR_MASK_ALPHA) alpha = true;
    png_set_bgr(png);
    const bool wide = depth == 16;
    if (wide) png_set_swap(png);
    bpp = (alpha ? 4 : 3) * (wide ? 16 : 8);
  }
  if (rows && (interlace != PNG_INTERLACE_NONE || alpha || transparentIndex >= 0 || bpp > 24)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return VK_ERR_NOT_AVAILABLE;
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (rows) pic.headerOnly = true;
  if (pic.Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h), bpp) != VK_SUCCESS) {
    png_destroy_read_struct(&png, &info, nullptr);
    return VK_ERR_NO_MEMORY;
  }
  if (bpp <= 8) {
    if (palette.empty()) pic.SetGreyPalette();
    else pic.palette = palette;
  }
  pic.transparentIndex = transparentIndex;
  pic.hasAlpha = alpha;
  // The resolution the whole decode tells: a pHYs before the image data
  // (one after it is not read into info).
  png_uint_32 rx = 0, ry = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER)
    png_codec::SetDotsPerInch(pic, rx, ry);
  if (rows) {
    line.resize(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, line.data(), nullptr);
      const int st = (*rows)(pic, line.data(), static_cast<int32_t>(y));
      if (st != VK_SUCCESS) {
        png_destroy_read_struct(&png, &info, nullptr);
        return st;
      }
    }
    png_read_end(png, nullptr);
  } else if (!pic.headerOnly) {
    rowPointers.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rowPointers[y] = pic.Row(static_cast<int32_t>(y));
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  png_codec::SetDetails(details);
  return VK_SUCCESS;
}

}  // namespace

int PngDecodeWithLibpng(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details) {
  return DecodeWithLibpng(data, size, pic, details, nullptr);
}

int32_t PngRowDepth(const uint8_t* data, size_t size) {
  // The header decides; the first row ends the probe.
  return FirstRowDepth([&](Picture& head, ImageDetails& details, const PictureRowSink& rows) {
    return DecodeWithLibpng(data, size, head, details, &rows);
  });
}

int PngDecodeRows(const uint8_t* data, size_t size, Picture& head, ImageDetails& details, const PictureRowSink& rows,
                  const PageIndex* index) {
  head.headerOnly = false;
  return DecodeWithLibpng(data, size, head, details, &rows, index);
}

int PngDecode(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details) {
  if (!PngDecodePlainGrey(data, size, pic)) return PngDecodeWithLibpng(data, size, pic, details);
  png_codec::SetDetails(details);
  return VK_SUCCESS;
}

int PngEncodeTo(const Picture& src, ByteSink& sink) {
  if (src.bpp != 16) return PngWrite(src, sink);
  Picture converted;
  int st = ConvertDepth(src, 24, converted);
  return st == VK_SUCCESS ? PngWrite(converted, sink) : st;
}

int PngEncode(const Picture& src, std::vector<uint8_t>& out) {
  VectorSink sink(out);
  return PngEncodeTo(src, sink);
}

}  // namespace vkfil
