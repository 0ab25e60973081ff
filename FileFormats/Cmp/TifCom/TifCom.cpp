// Photoshop resources and Exif IFD entries, read within their block's bounds.
#include "TifCom/TifCom.h"

#include <string.h>

#include "Ici/DctCodec.h"
#include "vkstatus.h"

// Reads Photoshop resource blocks and Exif directories out of untrusted marker payloads, checking
// offsets against the block before following them. The resource search first requires the 14-byte
// signature, terminator included, then steps from resource to resource. The Exif reader wraps its
// block in a TiffBlock, which hides the byte order, and writes what it finds to the codec or to
// the caller's flags.
bool TifComIsPhotoshopBlock(const uint8_t* data, int32_t size) {
  return data && size >= 14 && memcmp(data, "Photoshop 3.0\0", 14) == 0;
}

// Returns the first resource with the id. The caller's pointer and size change only on a match; a
// bad signature or a length past the end stops the search with 0.
int32_t TifComFindPhotoshopResource(const uint8_t** data, int32_t* size, int32_t resourceId) {
  const uint8_t* p = *data;
  int64_t n = *size;
  if (!TifComIsPhotoshopBlock(p, *size))
    return 0;
  int64_t pos = 14;
  // Twelve bytes is the smallest resource: signature 4, id 2, empty name 2, length 4.
  while (pos + 12 <= n) {
    if (memcmp(p + pos, "8BIM", 4) != 0)
      return 0;
    int32_t id = (p[pos + 4] << 8) | p[pos + 5];
    int64_t name = 1 + p[pos + 6];
    // The name with its length byte is padded to an even size: 3 characters take 4 bytes, 4 take
    // 6.
    name += name & 1;
    int64_t at = pos + 6 + name;
    if (at + 4 > n)
      return 0;
    int64_t length = (static_cast<int64_t>(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
    at += 4;
    if (at + length > n)
      return 0;
    if (id == resourceId) {
      *data = p + at;
      *size = static_cast<int32_t>(length);
      return 1;
    }
    pos = at + length + (length & 1);
  }
  return 0;
}

int32_t TifComMapOrientation(int32_t value) { return value >= 1 && value <= 8 ? value : 1; }

namespace {

struct TiffBlock {
  const uint8_t* data;
  int64_t length;
  bool motorola;

  // The sum is made in 64 bits, so a 32-bit file offset cannot overflow it. U16 and U32 do not
  // check, so callers must have established the range.
  bool Has(int64_t at, int64_t n) const { return at >= 0 && n >= 0 && at + n <= length; }
  uint32_t U16(int64_t at) const {
    return motorola ? (data[at] << 8) | data[at + 1] : data[at] | (data[at + 1] << 8);
  }
  uint32_t U32(int64_t at) const {
    return motorola ? (static_cast<uint32_t>(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3]
                    : data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
  }
};

// Follows the entry's offset to a numerator and denominator and returns the truncated quotient, so
// 721/10 gives 72. -1 means unreadable or a zero denominator; large values are capped so they
// cannot turn negative.
int32_t Rational(const TiffBlock& t, int64_t entry) {
  int64_t at = t.U32(entry + 8);
  if (!t.Has(at, 8))
    return -1;
  uint32_t num = t.U32(at), den = t.U32(at + 4);
  if (den == 0)
    return -1;
  uint32_t v = num / den;
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(v);
}

}  // namespace

int32_t CmpParseExifIfd(DctCodec* codec, const uint8_t* block, int32_t length, int32_t mode, uint32_t* flags) {
  if (!block || length <= 10)
    return VK_ERR_FILE_READ;
  TiffBlock t{block, length, block[0] == 'M'};
  if (!((block[0] == 'I' && block[1] == 'I') || (block[0] == 'M' && block[1] == 'M')) || t.U16(2) != 42)
    return VK_ERR_CODEC_DAMAGED;
  int64_t ifd = t.U32(4);
  if (!t.Has(ifd, 2))
    return VK_ERR_CODEC_DAMAGED;
  int64_t entries = t.U16(ifd);
  // Checks the whole directory at once, so the loop below reads its entries without further tests.
  if (!t.Has(ifd + 2, entries * 12))
    return VK_ERR_CODEC_DAMAGED;
  if (mode & 1) {
    for (int64_t i = 0; i < entries; i++) {
      int64_t e = ifd + 2 + i * 12;
      uint32_t tag = t.U16(e);
      if (tag == 274) {
        // A 16-bit value sits at the start of the four-byte value field in either byte order.
        codec->Orientation = TifComMapOrientation(static_cast<int32_t>(t.U16(e + 8)));
      } else if (tag == 282 || tag == 283) {
        int32_t v = Rational(t, e);
        if (v >= 0)
          (tag == 282 ? codec->XDensity : codec->YDensity) = v;
      } else if (tag == 296) {
        // Unit 1 (none): the densities are an aspect ratio, as JFIF's unit 0.
        const uint32_t unit = t.U16(e + 8);
        codec->DensityUnits = unit == 3 ? 2 : unit == 1 ? 0 : 1;
      }
    }
  }
  // The next directory's offset follows the last entry: two entries from offset 10 put it at 34.
  // If it does not fit, the thumbnail is skipped without an error.
  if ((mode & 2) && t.Has(ifd + 2 + entries * 12, 4)) {
    int64_t second = t.U32(ifd + 2 + entries * 12);
    if (second != 0 && t.Has(second, 2)) {
      int64_t count = t.U16(second);
      // Here each entry is checked singly, so a cut-off second directory still yields the entries
      // that fit.
      for (int64_t i = 0; i < count && t.Has(second + 2 + i * 12, 12); i++) {
        int64_t e = second + 2 + i * 12;
        if (t.U16(e) == 259 && t.U16(e + 2) == 3 && t.U32(e + 4) == 1) {
          uint32_t compression = t.U16(e + 8);
          if (compression == 1)
            *flags |= 0x80;
          else if (compression == 6 || compression == 7)
            *flags |= 0x80 | 0x200;
        }
      }
    }
  }
  return 0;
}
