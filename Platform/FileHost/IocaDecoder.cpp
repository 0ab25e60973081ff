/*
 * Turns one image segment into a picture in two stages. ParseSegment walks the fields once,
 * gathering the parameters and joining all image data into a Segment; only then does IocaDecode
 * choose a decoder, because the coding and the size must be known first. JPEG data goes straight
 * to the JPEG codec, uncompressed samples are unpacked here, and the other codings are wrapped in
 * a small TIFF built in memory for TiffDecode. Bilevel results leave with the same palette, 0
 * white and 1 black. The segment's resolution is applied last, over whatever the decoder set.
 */
#include "IocaDecoder.h"

#include <cstring>
#include <vector>

#include "ImageCodecs.h"
#include "vkstatus.h"

namespace vkfil {
// Named, not anonymous: the unity batches join this file with other codecs.
namespace ioca_detail {

// Self-defining field codes (one-byte length unless extended by X'FE').
enum : uint8_t {
  kBeginSegment = 0x70,
  kEndSegment = 0x71,
  kBeginImageContent = 0x91,
  kEndImageContent = 0x93,
  kImageSize = 0x94,
  kImageEncoding = 0x95,
  kIdeSize = 0x96,
  kBandImage = 0x98,
  kIdeStructure = 0x9B,
  kExtended = 0xFE,
  kImageData = 0x92,       // after X'FE'
  kBandImageData = 0x9C,   // after X'FE'
};

// One such field anywhere before the end of the segment makes ParseSegment give up with
// VK_ERR_NOT_AVAILABLE.
bool IsTileField(uint8_t code) {
  return code == 0x8C || code == 0x8D || code == 0xB5 || code == 0xB6 || code == 0xB7 || code == 0xB8 ||
         code == 0xBB;
}

// Compression identifiers of the Image Encoding parameter.
enum : uint8_t {
  kIbmMmr = 0x01,
  kNoCompression = 0x03,
  kPackBits = 0x0C,
  kLzw = 0x0D,
  kG3Mh = 0x80,
  kG3Mr = 0x81,
  kG4Mmr = 0x82,
  kJpeg = 0x83,
};

// Needs two readable bytes; the result is 0 to 65535, never negative.
int32_t Be16(const uint8_t* p) { return p[0] << 8 | p[1]; }

// What ParseSegment has gathered. The defaults stand for fields a segment leaves out:
// uncompressed, one bit a pixel. sized tells a missing Image Size field from one that holds zeros.
struct Segment {
  int32_t unitBase = 0, xResolution = 0, yResolution = 0, width = 0, height = 0;
  uint8_t compression = kNoCompression;
  uint8_t bitOrder = 0;  // 1: least significant bit first
  int32_t bits = 1;
  uint8_t structureFlags = 0, structureFormat = 0;
  int32_t bands = 0;
  bool sized = false;
  std::vector<uint8_t> data;
};

// Damage does not fail the parse: a field cut short ends the walk with VK_SUCCESS, and the caller
// judges what was gathered. When a parameter field comes twice, the later one wins, while image
// data adds up in the order of the fields.
int ParseSegment(const uint8_t* p, size_t size, Segment& s) {
  size_t at = 0;
  while (at < size) {
    const uint8_t code = p[at];
    if (code == kExtended) {
      // An extended field has a four-byte head: X'FE', the qualifier and a two-byte length, high
      // byte first.
      if (size - at < 4) break;
      const uint8_t qualifier = p[at + 1];
      const size_t length = static_cast<size_t>(Be16(p + at + 2));
      const size_t body = at + 4;
      // A field cut by the end of the segment gives what it holds.
      const size_t have = length <= size - body ? length : size - body;
      if (qualifier == kImageData) {
        s.data.insert(s.data.end(), p + body, p + body + have);
      } else if (qualifier == kBandImageData && have > 3) {
        // Band data opens with the band number and two more bytes, which are not samples. Data of
        // bands above 1 is dropped; IocaDecode refuses a segment that declares several.
        if (p[body] <= 1) s.data.insert(s.data.end(), p + body + 3, p + body + have);
      }
      at = body + have;
      continue;
    }
    if (size - at < 2) break;
    const size_t length = p[at + 1];
    const size_t body = at + 2;
    // Unlike image data, a cut parameter field is not read at all, so the cases below can trust
    // length.
    if (length > size - body) break;
    const uint8_t* v = p + body;
    if (IsTileField(code)) return VK_ERR_NOT_AVAILABLE;
    switch (code) {
      case kImageSize:
        if (length >= 9) {
          s.unitBase = v[0];
          s.xResolution = Be16(v + 1);
          s.yResolution = Be16(v + 3);
          s.width = Be16(v + 5);
          s.height = Be16(v + 7);
          s.sized = true;
        }
        break;
      case kImageEncoding:
        if (length >= 1) s.compression = v[0];
        if (length >= 3) s.bitOrder = v[2];
        break;
      case kIdeSize:
        if (length >= 1) s.bits = v[0];
        break;
      case kIdeStructure:
        if (length >= 2) {
          s.structureFlags = v[0];
          s.structureFormat = v[1];
        }
        break;
      case kBandImage:
        if (length >= 1) {
          s.bands = v[0];
          // With a single band, its size takes the place of the IDE size read so far.
          if (s.bands == 1 && length >= 2) s.bits = v[1];
        }
        break;
      default: break;
    }
    at = body + length;
    if (code == kEndSegment) break;
  }
  return VK_SUCCESS;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// One 12-byte directory entry, little-endian. Type 3 is a 16-bit value and sits in the first two
// of the four value bytes; with a count above 1 the value is an offset to the data.
void Entry(std::vector<uint8_t>& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  Put16(out, tag);
  Put16(out, type);
  Put32(out, count);
  if (type == 3 && count == 1) {
    Put16(out, value);
    Put16(out, 0);
  } else {
    Put32(out, value);
  }
}

// A one-strip TIFF around the coded data, so libtiff's decoders read it.
std::vector<uint8_t> WrapInTiff(const Segment& s, uint16_t compression, uint32_t group3Options) {
  const bool colour = s.bits == 24;
  const uint16_t entries = static_cast<uint16_t>(10 + (group3Options != UINT32_MAX ? 1 : 0));
  // Count, entries and the offset of the next directory. Ten entries make 2 + 120 + 4 = 126 bytes,
  // so after the 8-byte header the strip starts at 134, or at 140 for colour. These sums must
  // match the bytes written below, or the offsets point astray.
  const uint32_t ifdSize = 2 + entries * 12u + 4;
  const uint32_t extra = colour ? 6 : 0;  // three BitsPerSample shorts
  const uint32_t stripAt = 8 + ifdSize + extra;
  std::vector<uint8_t> out;
  out.reserve(stripAt + s.data.size());
  out.insert(out.end(), {'I', 'I', 42, 0});
  Put32(out, 8);
  Put16(out, entries);
  // TIFF wants entries in ascending tag order; a new one goes in its place and counts in entries
  // above.
  Entry(out, 256, 4, 1, static_cast<uint32_t>(s.width));
  Entry(out, 257, 4, 1, static_cast<uint32_t>(s.height));
  // Three shorts do not fit in the four value bytes, so the entry points just past the directory,
  // where they are written before the strip.
  if (colour) Entry(out, 258, 3, 3, 8 + ifdSize);
  else Entry(out, 258, 3, 1, static_cast<uint32_t>(s.bits));
  Entry(out, 259, 3, 1, compression);
  // Bilevel 1 is ink (white is zero); grey is additive.
  Entry(out, 262, 3, 1, s.bits == 1 ? 0 : colour ? 2 : 1);
  // Fill order 2 tells libtiff that the lowest bit of each byte comes first.
  Entry(out, 266, 3, 1, s.bitOrder == 1 ? 2 : 1);
  Entry(out, 273, 4, 1, stripAt);
  Entry(out, 277, 3, 1, colour ? 3 : 1);
  Entry(out, 278, 4, 1, static_cast<uint32_t>(s.height));
  Entry(out, 279, 4, 1, static_cast<uint32_t>(s.data.size()));
  if (group3Options != UINT32_MAX) Entry(out, 292, 4, 1, group3Options);
  Put32(out, 0);
  if (colour)
    for (int i = 0; i < 3; ++i) Put16(out, 8);
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

void BilevelPalette(Picture& pic) {
  pic.palette.assign(2, VK_RGBQUAD{255, 255, 255, 0});
  pic.palette[1] = VK_RGBQUAD{0, 0, 0, 0};
}

// Rounds to nearest: 170.1 gives 170 and 170.6 gives 171. The cast drops the fraction, and values
// outside 0 to 255 are cut before it.
uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

int DecodeUncompressed(const Segment& s, Picture& pic) {
  if (s.bits != 1 && s.bits != 8 && s.bits != 24) return VK_ERR_NOT_AVAILABLE;
  if (s.bits == 24 && s.structureFormat == 0x04) return VK_ERR_NOT_AVAILABLE;  // CMYK
  int st = pic.Allocate(s.width, s.height, s.bits);
  if (st != VK_SUCCESS) return st;
  // Rows are packed to whole bytes without further padding: 10 pixels of 1 bit take 2 bytes. The
  // picture's own stride may be longer, so rows are copied one by one.
  const size_t rowBytes = (static_cast<size_t>(s.width) * s.bits + 7) / 8;
  const bool subtractive = (s.structureFlags & 0x80) != 0;
  const bool ycbcr = s.structureFormat == 0x02 || s.structureFormat == 0x12;
  for (int32_t y = 0; y < s.height; ++y) {
    const size_t from = static_cast<size_t>(y) * rowBytes;
    if (from >= s.data.size()) break;  // rows the data does not reach stay background
    const size_t take = s.data.size() - from < rowBytes ? s.data.size() - from : rowBytes;
    uint8_t* row = pic.Row(y);
    const uint8_t* in = s.data.data() + from;
    if (s.bits == 24) {
      // A pixel cut by the end of the data is left out.
      for (size_t x = 0; x + 3 <= take; x += 3) {
        uint8_t r = in[x], g = in[x + 1], b = in[x + 2];
        if (ycbcr) {
          // cb and cr name the second and third sample, whatever they hold. In format X'02' the
          // second is Cr, so the two swap roles in the formulas: Y 100 with a second byte of 178
          // gives red 100 + 1.402 * 50, that is 170.
          const double Y = in[x], cb = in[x + 1] - 128.0, cr = in[x + 2] - 128.0;
          if (s.structureFormat == 0x02) {  // Y, Cr, Cb
            r = Clamp(Y + 1.402 * cb);
            g = Clamp(Y - 0.344136 * cr - 0.714136 * cb);
            b = Clamp(Y + 1.772 * cr);
          } else {
            r = Clamp(Y + 1.402 * cr);
            g = Clamp(Y - 0.344136 * cb - 0.714136 * cr);
            b = Clamp(Y + 1.772 * cb);
          }
        }
        row[x] = b, row[x + 1] = g, row[x + 2] = r;
      }
    } else {
      std::memcpy(row, in, take);
      // Subtractive samples count ink, so 0 becomes 255, white in the grey palette. Only the bytes
      // copied are turned.
      if (s.bits == 8 && subtractive)
        for (size_t x = 0; x < take; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
    }
  }
  if (s.bits == 1) BilevelPalette(pic);
  if (s.bits == 8) pic.SetGreyPalette();
  return VK_SUCCESS;
}

// Maps the segment's coding to the TIFF compression number and lets TiffDecode do the work. Any
// failure other than VK_ERR_NOT_AVAILABLE is reported as VK_ERR_FORMAT.
int DecodeThroughTiff(const Segment& s, Picture& pic) {
  uint16_t compression = 0;
  uint32_t options = UINT32_MAX;
  switch (s.compression) {
    case kIbmMmr:
    case kG4Mmr: compression = 4; break;
    case kG3Mh: compression = 3, options = 0; break;
    case kG3Mr: compression = 3, options = 1; break;
    case kPackBits: compression = 32773; break;
    case kLzw: compression = 5; break;
    default: return VK_ERR_NOT_AVAILABLE;
  }
  // Numbers 3 and 4 are the fax codings, which exist for bilevel pixels only.
  if (compression <= 4 && s.bits != 1) return VK_ERR_NOT_AVAILABLE;
  if (s.bits != 1 && s.bits != 8 && s.bits != 24) return VK_ERR_NOT_AVAILABLE;
  if (s.data.empty()) return VK_ERR_FORMAT;
  const std::vector<uint8_t> tiff = WrapInTiff(s, compression, options);
  ImageDetails details;
  const int st = TiffDecode(tiff.data(), tiff.size(), 1, pic, details);
  if (st != VK_SUCCESS) return st == VK_ERR_NOT_AVAILABLE ? st : VK_ERR_FORMAT;
  if (pic.bpp == 1) {
    // The decoder keeps white-is-zero as a palette; pixels stay as coded.
    if (pic.palette.size() >= 2 && pic.palette[0].rgbRed == 0) {
      for (int32_t y = 0; y < pic.height; ++y)
        for (int32_t i = 0; i < pic.stride; ++i) pic.Row(y)[i] = static_cast<uint8_t>(~pic.Row(y)[i]);
    }
    BilevelPalette(pic);
  }
  return VK_SUCCESS;
}

}  // namespace ioca_detail

// The size fields are checked only on the branch that allocates from them; a JPEG stream carries
// its own size, so a segment without Image Size still loads.
int IocaDecode(const uint8_t* data, size_t size, Picture& pic) {
  if (!data || size < 2) return VK_ERR_FORMAT;
  ioca_detail::Segment s;
  int st = ioca_detail::ParseSegment(data, size, s);
  if (st != VK_SUCCESS) return st;
  if (s.bands > 1) return VK_ERR_NOT_AVAILABLE;
  if (s.compression == ioca_detail::kJpeg) {
    if (s.data.empty()) return VK_ERR_FORMAT;
    ImageDetails details;
    st = JpegDecode(s.data.data(), s.data.size(), pic, details);
    if (st != VK_SUCCESS) return st;
  } else {
    if (!s.sized || s.width <= 0 || s.height <= 0) return VK_ERR_FORMAT;
    // Multiplied in 64 bits: two sides of 65535 would overflow 32.
    if (static_cast<int64_t>(s.width) * s.height > kMaxPixels) return VK_ERR_FORMAT;
    st = s.compression == ioca_detail::kNoCompression ? ioca_detail::DecodeUncompressed(s, pic) : ioca_detail::DecodeThroughTiff(s, pic);
    if (st != VK_SUCCESS) return st;
  }
  // Resolutions are units per unit base: 10 inches or 10 centimetres.
  const double perInch = s.unitBase == 1 ? 2.54 / 10.0 : 1.0 / 10.0;
  // Base 0 with 2400 units in 10 inches gives 240 dpi; base 1 with 945 units in 10 centimetres
  // gives 945 * 0.254, also 240. If either value is missing, both resolutions stay as the decoder
  // left them.
  if (s.xResolution > 0 && s.yResolution > 0) {
    pic.xdpi = static_cast<int32_t>(s.xResolution * perInch + 0.5);
    pic.ydpi = static_cast<int32_t>(s.yResolution * perInch + 0.5);
  }
  return VK_SUCCESS;
}

}  // namespace vkfil
