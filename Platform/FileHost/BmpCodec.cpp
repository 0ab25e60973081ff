/*
 * Reads and writes BMP files. One parser, DecodeBmp, serves the full decode, the row-by-row decode
 * and the depth query, which differ in where they stop and where the rows go. It checks header,
 * palette and the presence of the pixel data before allocating the picture; run-length data gets a
 * trial pass for that. Writing is split into a header builder and an encoder that sends the header
 * and then the rows, last row first, to a ByteSink.
 */
#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "ByteSink.h"
#include "ImageCodecs.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

// Values of the header's compression field; 4 and 5 have no name here and are refused in
// DecodeBmp.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// Zero bits below the lowest set one: 0xF800 gives 11. An empty mask gives 0, as the loop would
// otherwise not end.
int MaskShift(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

// Length of the lowest unbroken run of ones: 0xF800 gives 5.
int MaskBits(uint32_t mask) {
  int n = 0;
  for (mask >>= MaskShift(mask); mask & 1; mask >>= 1) ++n;
  return n;
}

// Scales a masked field to 0-255 with rounding. For mask 0x07E0 the field has 6 bits and max is
// 63, so 32 becomes (32 * 255 + 31) / 63 = 130 and 63 becomes 255.
uint8_t Channel(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  const int bits = MaskBits(mask);
  const uint32_t c = (v & mask) >> MaskShift(mask);
  // A full 32-bit mask is handled apart because shifting by the type's width is undefined.
  const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  return static_cast<uint8_t>(max ? (c * 255 + max / 2) / max : 0);
}

// RLE rows land in the picture bottom-up; out-of-range runs are malformed.
// Without a picture the stream is only checked against w x h, so that a
// header cannot make us allocate for pixels its stream does not hold.
int DecodeRle(ByteReader& r, Picture* pic, int32_t w, int32_t h, bool four, bool bottomUp) {
  // Position in stream order: y counts from the first stored row, and is turned into a picture row
  // only when a pixel is written.
  int32_t x = 0, y = 0;
  auto put = [&](int v) -> bool {
    if (x >= w || y >= h) return false;
    if (pic) {
      uint8_t* row = pic->Row(bottomUp ? h - 1 - y : y);
      // Even x is the high half of the byte. Only that half is replaced, so the neighbouring pixel
      // survives.
      if (four) row[x >> 1] = static_cast<uint8_t>(x & 1 ? (row[x >> 1] & 0xF0) | (v & 15)
                                                          : (row[x >> 1] & 0x0F) | ((v & 15) << 4));
      else row[x] = static_cast<uint8_t>(v);
    }
    ++x;
    return true;
  };
  for (;;) {
    uint8_t count = 0, value = 0;
    // The stream must close with the pair 0, 1; running out of bytes first is an error.
    if (!r.U8(count) || !r.U8(value)) return VK_ERR_FORMAT;
    if (count) {
      if (!pic) {
        // A run only has to fit its row.
        if (y >= h || count > w - x) return VK_ERR_FORMAT;
        // x never exceeds w, so w - x above cannot go negative. The trial pass steps over the run
        // without visiting its pixels.
        x += count;
        continue;
      }
      // A 4-bit run alternates the two halves of value: 0x3A with count 3 gives 3, 10, 3.
      for (int i = 0; i < count; ++i)
        if (!put(four ? (i & 1 ? value & 15 : value >> 4) : value)) return VK_ERR_FORMAT;
      continue;
    }
    // End of row. It may come before the row is full; the rest of the row is not written.
    if (value == 0) { x = 0, ++y; continue; }
    if (value == 1) return VK_SUCCESS;
    if (value == 2) {
      uint8_t dx = 0, dy = 0;
      if (!r.U8(dx) || !r.U8(dy)) return VK_ERR_FORMAT;
      // Held at the edge: past it every pixel is refused alike, and the
      // sums cannot overflow on long streams of moves.
      x = std::min(x + dx, w), y = std::min(y + dy, h);
      continue;
    }
    // Literal run of 3 to 255 pixels, since 0, 1 and 2 were taken as commands above.
    const int n = value;
    const size_t bytes = four ? (n + 1) / 2 : n;
    const uint8_t* p = r.Take(bytes);
    if (!p) return VK_ERR_FORMAT;
    for (int i = 0; i < n; ++i)
      if (!put(four ? (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i])) return VK_ERR_FORMAT;
    // Literal runs are padded to an even length: 5 pixels at 4 bits take 3 bytes and one more to
    // skip.
    if (bytes & 1 && !r.Skip(1)) return VK_ERR_FORMAT;
  }
}

void Put16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(x & 0xFF), v.push_back(x >> 8); }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// The stored rows handed over as they are, top-down: uncompressed files
// whose pixels need no conversion (1, 4, 8 and 24 bits a pixel).
bool RowsAsStored(uint32_t compression, uint16_t bpp) {
  // At 24 bits the masks are not consulted, so bitfield files count as plain B,G,R rows.
  return (compression == kRgb || (compression == kBitfields && bpp == 24)) &&
         (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24);
}

// With rows the stored rows go to them and pic holds the header only; with
// rowDepth, only the depth of the rows they would take (0: none).
int DecodeBmp(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details, const PictureRowSink* rows,
              int32_t* rowDepth) {
  ByteReader r(data, size);
  uint16_t magic = 0, planes = 0, bpp = 0;
  uint32_t fileSize = 0, reserved = 0, offBits = 0, headerSize = 0;
  // fileSize and reserved are read just to step over them; the bounds come from size.
  if (!r.U16(magic) || magic != 0x4D42 || !r.U32(fileSize) || !r.U32(reserved) || !r.U32(offBits) ||
      !r.U32(headerSize))
    return VK_ERR_FORMAT;
  int32_t w = 0, h = 0;
  uint32_t compression = kRgb, colorsUsed = 0, xppm = 0, yppm = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  const size_t headerStart = 14;
  if (headerSize == 12) {
    uint16_t w16 = 0, h16 = 0;
    if (!r.U16(w16) || !r.U16(h16) || !r.U16(planes) || !r.U16(bpp)) return VK_ERR_FORMAT;
    // Sizes in the 12-byte header are unsigned, so such a file is always taken as bottom-up.
    w = w16, h = h16;
  } else if (headerSize >= 40 && headerSize <= 124) {
    uint32_t sizeImage = 0, important = 0;
    if (!r.I32(w) || !r.I32(h) || !r.U16(planes) || !r.U16(bpp) || !r.U32(compression) ||
        !r.U32(sizeImage) || !r.U32(xppm) || !r.U32(yppm) || !r.U32(colorsUsed) || !r.U32(important))
      return VK_ERR_FORMAT;
    if (compression == kBitfields || compression == kAlphaBitfields) {
      // Three masks for the shorter headers, with the alpha mask left at 0; four when the header
      // has room or the compression names alpha.
      const int n = headerSize >= 56 || compression == kAlphaBitfields ? 4 : 3;
      for (int i = 0; i < n; ++i)
        if (!r.U32(masks[i])) return VK_ERR_FORMAT;
    } else if (headerSize >= 56) {
      for (int i = 0; i < 4; ++i)
        if (!r.U32(masks[i])) return VK_ERR_FORMAT;
    }
    // Moves to the end of the declared header whatever was read of it, so that the palette is
    // looked for in the right place.
    if (!r.Seek(headerStart + headerSize)) return VK_ERR_FORMAT;
    // With a 40-byte header the three masks lie after it and have to be stepped over again.
    if (compression == kBitfields && headerSize == 40 && !r.Skip(12)) return VK_ERR_FORMAT;
  } else {
    return VK_ERR_FORMAT;
  }
  // INT32_MIN is refused because it has no positive counterpart for the negation below.
  if (h == INT32_MIN || w <= 0 || h == 0) return VK_ERR_FORMAT;
  const bool bottomUp = h > 0;
  if (h < 0) h = -h;
  if (planes != 1) return VK_ERR_FORMAT;
  const bool indexed = bpp == 1 || bpp == 4 || bpp == 8;
  if (!indexed && bpp != 16 && bpp != 24 && bpp != 32) return VK_ERR_FORMAT;
  if ((compression == kRle8 && bpp != 8) || (compression == kRle4 && bpp != 4)) return VK_ERR_FORMAT;
  if (compression > kBitfields && compression != kAlphaBitfields) return VK_ERR_FORMAT;
  // The depth query ends here, before palette and pixels are looked at, so a depth in the answer
  // does not promise that decoding succeeds.
  if (rowDepth) {
    *rowDepth = RowsAsStored(compression, bpp) ? bpp : 0;
    return VK_SUCCESS;
  }
  if (rows && !RowsAsStored(compression, bpp)) return VK_ERR_NOT_AVAILABLE;
  // Palette right after the header.
  std::vector<VK_RGBQUAD> palette;
  if (indexed) {
    uint32_t count = colorsUsed ? colorsUsed : 1u << bpp;
    // The count comes from the file; capped, it needs at most 256 entries. Any surplus is passed
    // over by the seek to offBits.
    if (count > (1u << bpp)) count = 1u << bpp;
    const size_t entry = headerSize == 12 ? 3 : 4;
    const uint8_t* p = r.Take(count * entry);
    if (!p) return VK_ERR_FORMAT;
    // Always full length, so each index a pixel can hold has an entry: an 8-bit file with 16
    // colours still gets 256, the rest zero.
    palette.assign(1u << bpp, VK_RGBQUAD{});
    for (uint32_t i = 0; i < count; ++i) palette[i] = VK_RGBQUAD{p[i * entry], p[i * entry + 1], p[i * entry + 2], 0};
  }
  // 16-bit 5-6-5 and arbitrary masks become 24/32-bit pictures.
  const bool masked = compression == kBitfields || compression == kAlphaBitfields;
  // 16-bit files without masks are 5-5-5. Only that layout keeps its 16 bits; 5-6-5 and others
  // widen to 24.
  const bool is555 = bpp == 16 && (!masked || (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F));
  const bool alpha = bpp == 32 && masks[3] != 0;
  int outBpp = bpp;
  if (bpp == 16 && !is555) outBpp = 24;
  if (bpp == 32) outBpp = 32;
  if (static_cast<int64_t>(w) * h > kMaxPixels) return VK_ERR_FORMAT;
  // The pixel data must be there before the picture is allocated.
  if (offBits < r.Position() || !r.Seek(offBits)) return VK_ERR_FORMAT;
  const bool rle = compression == kRle8 || compression == kRle4;
  // The row check below divides by stride, so no product can wrap; once passed, stride * h fits in
  // the data.
  const size_t stride = static_cast<size_t>(Picture::StrideFor(w, bpp));
  if (rle) {
    // A copy of the reader: r itself stays at the start of the stream for the real pass.
    ByteReader trial = r;
    if (DecodeRle(trial, nullptr, w, h, compression == kRle4, bottomUp) != VK_SUCCESS) return VK_ERR_FORMAT;
  } else if (r.Remaining() / stride < static_cast<size_t>(h)) {
    return VK_ERR_FORMAT;
  }
  int st = pic.Allocate(w, h, outBpp);
  if (st != VK_SUCCESS) return st;
  if (indexed) pic.palette = palette;
  pic.hasAlpha = alpha;
  // Pixels per metre to dots per inch: 2835 * 0.0254 + 0.5 = 72.5, stored as 72. If either value
  // is zero or implausibly large, both are left alone.
  if (xppm && yppm && xppm < 4000000 && yppm < 4000000) {
    pic.xdpi = static_cast<int32_t>(xppm * 0.0254 + 0.5);
    pic.ydpi = static_cast<int32_t>(yppm * 0.0254 + 0.5);
  }
  if (rows) {
    // The rows in the file, read from its end for a bottom-up one.
    const uint8_t* base = r.Take(stride * static_cast<size_t>(h));
    for (int32_t y = 0; y < h && st == VK_SUCCESS; ++y)
      st = (*rows)(pic, base + stride * static_cast<size_t>(bottomUp ? h - 1 - y : y), y);
  } else if (pic.headerOnly) {
    // Sizes, palette and resolution are all that a description needs.
  } else if (rle) {
    st = DecodeRle(r, &pic, w, h, compression == kRle4, bottomUp);
  } else {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = r.Take(stride);
      uint8_t* dst = pic.Row(bottomUp ? h - 1 - y : y);
      // 32-bit rows with masks take the slow path even at equal depth, because the masks may place
      // the channels elsewhere.
      if (outBpp == bpp && !(bpp == 32 && masked)) {
        std::memcpy(dst, src, stride);
        continue;
      }
      for (int32_t x = 0; x < w; ++x) {
        uint32_t v = bpp == 16 ? static_cast<uint32_t>(src[2 * x] | (src[2 * x + 1] << 8))
                               : static_cast<uint32_t>(src[4 * x]) | (src[4 * x + 1] << 8) |
                                     (src[4 * x + 2] << 16) | (static_cast<uint32_t>(src[4 * x + 3]) << 24);
        uint8_t* px = dst + x * (outBpp / 8);
        // Masks come in red, green, blue order while the picture stores B,G,R, hence the reversed
        // indexes.
        px[0] = Channel(v, masks[2]);
        px[1] = Channel(v, masks[1]);
        px[2] = Channel(v, masks[0]);
        if (outBpp == 32) px[3] = alpha ? Channel(v, masks[3]) : 0;
      }
    }
  }
  if (st != VK_SUCCESS) return st;
  details.codec = Codec::Bmp;
  details.format = VK_FMT_BMP;
  details.pages = 1;
  std::strcpy(details.compression, compression == kRle8 || compression == kRle4 ? "RLE" : "None");
  return VK_SUCCESS;
}

}  // namespace

int BmpDecode(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details) {
  return DecodeBmp(data, size, pic, details, nullptr, nullptr);
}

// head gets sizes, palette and resolution but no pixels; each row is passed to the sink top-down,
// and a failing sink stops the walk. Files whose rows need conversion answer VK_ERR_NOT_AVAILABLE.
int BmpDecodeRows(const uint8_t* data, size_t size, Picture& head, ImageDetails& details,
                  const PictureRowSink& rows) {
  head.headerOnly = true;
  return DecodeBmp(data, size, head, details, &rows, nullptr);
}

// 0 covers both a bad header and a file that BmpDecodeRows would refuse, so callers need no
// status.
int32_t BmpRowDepth(const uint8_t* data, size_t size) {
  Picture head;
  head.headerOnly = true;
  ImageDetails details;
  int32_t depth = 0;
  return DecodeBmp(data, size, head, details, nullptr, &depth) == VK_SUCCESS ? depth : 0;
}

// Fills out with everything before the pixels, exactly offBits bytes; the caller must follow it
// with the rows, bottom one first.
int BmpHeader(const Picture& pic, std::vector<uint8_t>& out) {
  out.clear();
  const int bpp = pic.bpp;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return VK_ERR_UNSUPPORTED_DEPTH;
  // The longer header is used only when there is alpha to keep, as it carries the fourth mask.
  const bool alphaHeader = bpp == 32 && pic.hasAlpha;
  const uint32_t headerSize = alphaHeader ? 108 : 40;
  const uint32_t colors = bpp <= 8 ? 1u << bpp : 0;
  // For 8 bits: 14 + 40 + 256 * 4 = 1078.
  const uint32_t offBits = 14 + headerSize + colors * 4;
  const uint64_t imageSize = static_cast<uint64_t>(pic.stride) * pic.height;
  // Both the file size and the offset are 32-bit fields, so the total has to fit.
  if (offBits + imageSize > 0xFFFFFFFFull) return VK_ERR_BAD_POSITION;
  out.reserve(offBits);
  Put16(out, 0x4D42);
  Put32(out, static_cast<uint32_t>(offBits + imageSize));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, headerSize);
  Put32(out, static_cast<uint32_t>(pic.width));
  // A positive height declares bottom-up rows, which BmpEncodeTo relies on.
  Put32(out, static_cast<uint32_t>(pic.height));
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(bpp));
  Put32(out, alphaHeader ? kBitfields : kRgb);
  Put32(out, static_cast<uint32_t>(imageSize));
  // 96 dpi becomes 3780 per metre, which DecodeBmp turns back into 96.
  Put32(out, static_cast<uint32_t>(pic.xdpi / 0.0254 + 0.5));
  Put32(out, static_cast<uint32_t>(pic.ydpi / 0.0254 + 0.5));
  Put32(out, colors);
  Put32(out, 0);
  if (alphaHeader) {
    Put32(out, 0x00FF0000), Put32(out, 0x0000FF00), Put32(out, 0x000000FF), Put32(out, 0xFF000000);
    Put32(out, 0x73524742);  // "sRGB"
    // Fills the header up: 40 + 16 for the masks + 4 + 48 = 108 bytes.
    out.insert(out.end(), 48, 0);
  }
  for (uint32_t i = 0; i < colors; ++i) {
    // A palette shorter than the depth allows is padded with black, keeping offBits true.
    const VK_RGBQUAD q = i < pic.palette.size() ? pic.palette[i] : VK_RGBQUAD{};
    out.push_back(q.rgbBlue), out.push_back(q.rgbGreen), out.push_back(q.rgbRed), out.push_back(0);
  }
  return VK_SUCCESS;
}

int BmpEncodeTo(const Picture& src, ByteSink& sink) {
  Picture converted;
  const Picture* pic = &src;
  // Depths the header cannot declare go to the nearest one it can; any other odd depth passes
  // through and is refused by BmpHeader.
  const int want = src.bpp == 2 ? 4 : src.bpp == 48 ? 24 : src.bpp == 64 ? 32 : src.bpp;
  if (want != src.bpp) {
    int st = ConvertDepth(src, want, converted);
    if (st != VK_SUCCESS) return st;
    pic = &converted;
  }
  std::vector<uint8_t> header;
  const int st = BmpHeader(*pic, header);
  if (st != VK_SUCCESS) return st;
  // A failed write leaves whatever the sink has already taken; nothing is rolled back here.
  if (!sink.Put(header.data(), header.size())) return VK_ERR_FILE_WRITE;
  // Rows bottom-up, as the file stores them, straight from the picture.
  for (int32_t y = pic->height - 1; y >= 0; --y)
    if (!sink.Put(pic->Row(y), static_cast<size_t>(pic->stride))) return VK_ERR_FILE_WRITE;
  return VK_SUCCESS;
}

int BmpEncode(const Picture& src, std::vector<uint8_t>& out) {
  out.clear();
  VectorSink sink(out);
  return BmpEncodeTo(src, sink);
}

}  // namespace vkfil
