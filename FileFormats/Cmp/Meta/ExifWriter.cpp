// The Exif writer of saves: an Exif 2.3 block of the saved image, and the
// stamp encoded as its thumbnail.
#include "Meta/ExifWriter.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "CMP/CmpSave.h"
#include "TifCom/TifComIfd.h"
#include "vkstatus.h"

namespace {

// Builds the metadata that a save adds to an already encoded JPEG stream, which starts with SOI. A
// thumbnail is encoded by running the regular save into a temporary file and reading it back; the
// result goes into an Exif block or a JFXX payload. The two insert functions wrap these payloads
// in a marker and a length and splice them into the caller's stream, which stays unchanged on
// failure. CmpBuildStampBlock stands apart and yields bare pixels with a three-byte head.
constexpr int32_t kStampQuality = 20;  // the codec's quality factor: cjpeg's 80
// A segment's 16-bit length counts its own two bytes, which leaves 65535 - 2 for the payload.
constexpr size_t kMaxPayload = 65533;

TifComEntry Value(bool motorola, uint16_t tag, uint16_t type, uint32_t count, const void* data, size_t size) {
  TifComEntry e;
  e.tag = tag, e.type = type, e.count = count;
  e.data = TifComValueFromHost(motorola, type, data, size);
  return e;
}

// The writer's own blocks are little-endian, as most cameras write them.
TifComEntry Short(uint16_t tag, uint16_t v) { return ExifShort(false, tag, v); }
TifComEntry Long(uint16_t tag, uint32_t v) { return Value(false, tag, 4, 1, &v, 4); }
TifComEntry Rational(uint16_t tag, uint32_t num, uint32_t den) { return ExifRational(false, tag, num, den); }
TifComEntry Undefined(uint16_t tag, const char* bytes, uint32_t n) { return Value(false, tag, 7, n, bytes, n); }

// A resolution of zero or less becomes 72, so the rational never has a zero or negative numerator.
uint32_t Dpi(int32_t v) { return v > 0 ? static_cast<uint32_t>(v) : 72; }

}  // namespace

TifComEntry ExifShort(bool motorola, uint16_t tag, uint16_t value) { return Value(motorola, tag, 3, 1, &value, 2); }

TifComEntry ExifRational(bool motorola, uint16_t tag, uint32_t numerator, uint32_t denominator) {
  uint32_t v[2] = {numerator, denominator};
  return Value(motorola, tag, 5, 1, v, 8);
}

// The save function writes to a named file, so the stream takes a detour through the temporary
// directory. `out` is replaced only after a successful save.
int32_t ExifEncodeStamp(BITMAPHANDLE* stamp, int32_t quality, std::vector<uint8_t>* out) {
  const char* tmp = getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vk_stamp_XXXXXX";
  int fd = mkstemp(&path[0]);
  if (fd < 0)
    return VK_ERR_FILE_OPEN;
  // Only the unique name is needed: the save gets the path, not this descriptor.
  close(fd);
  // Declared once the file exists, so its destructor deletes the file on each return below,
  // failures included.
  struct Remove {
    std::string path;
    ~Remove() { unlink(path.c_str()); }
  } remove{path};
  FilterSaveRecord r;
  // Zeroing leaves Extras null, so the stamp's save record names no thumbnail of its own.
  memset(&r, 0, sizeof r);
  r.FileName = path.c_str();
  r.Bitmap = stamp;
  r.Format = 23;
  // Stamps below 24 bits per pixel are saved with 8, the others with 24.
  r.BitsPerPixel = stamp->BitsPerPixel < 24 ? 8 : 24;
  r.Quality = quality > 0 ? quality : kStampQuality;
  int32_t status = fltSaveCMP(&r);
  if (status != VK_SUCCESS)
    return status;
  std::ifstream f(path, std::ios::binary);
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return out->empty() ? VK_ERR_FILE_READ : VK_SUCCESS;
}

int32_t ExifBuildBlock(const FilterSaveRecord* r, int32_t width, int32_t height, std::vector<uint8_t>* block) {
  const BITMAPHANDLE* image = r->Bitmap;
  TifComExif x;
  x.image.Set(Short(274, 1));
  x.image.Set(Rational(282, Dpi(image->XResolution), 1));
  x.image.Set(Rational(283, Dpi(image->YResolution), 1));
  x.image.Set(Short(296, 2));
  x.image.Set(Short(531, r->Format == 98 ? 2 : 1));  // co-sited for 4:2:2
  x.exif.Set(Undefined(36864, "0230", 4));
  x.exif.Set(Undefined(37121, "\1\2\3\0", 4));
  x.exif.Set(Undefined(40960, "0100", 4));
  x.exif.Set(Short(40961, 1));
  x.exif.Set(Long(40962, static_cast<uint32_t>(width)));
  x.exif.Set(Long(40963, static_cast<uint32_t>(height)));
  BITMAPHANDLE* stamp = r->Extras ? r->Extras->Thumbnail : nullptr;
  // A thumbnail without allocated pixels counts as none: the block is then built without IFD1 and
  // this is no error.
  if (stamp && (stamp->Flags & VK_BMF_ALLOCATED)) {
    // The stamp takes the quality of the main image; zero or less falls back to kStampQuality. A
    // failing stamp fails the whole block.
    int32_t status = ExifEncodeStamp(stamp, r->Quality, &x.jpegThumbnail);
    if (status != VK_SUCCESS)
      return status;
    x.hasThumbnail = true;
    x.thumbnail.Set(Short(259, 6));
    x.thumbnail.Set(Rational(282, Dpi(stamp->XResolution), 1));
    x.thumbnail.Set(Rational(283, Dpi(stamp->YResolution), 1));
    x.thumbnail.Set(Short(296, 2));
  }
  return TifComBuildPageIfd(x, block);
}

int32_t CmpInsertExifSegment(const FilterSaveRecord* r, std::vector<uint8_t>* stream) {
  std::vector<uint8_t> block;
  int32_t status = ExifBuildBlock(r, r->Bitmap->Width, r->Bitmap->Height, &block);
  if (status != VK_SUCCESS)
    return status;
  // The 6 is the "Exif\0\0" signature, so the largest block that passes has 65527 bytes.
  if (block.size() + 6 > kMaxPayload)
    return VK_ERR_CMP_808;
  if (stream->size() < 2)
    return VK_ERR_FORMAT;
  // Two length bytes, six signature bytes and the block: 1000 bytes of block give 1008, stored
  // high byte first as 03 F0. The check above keeps this within 16 bits.
  size_t length = block.size() + 8;
  std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), block.begin(), block.end());
  // Offset 2 is just behind SOI, so the Exif segment ends up ahead of a JFIF segment the stream
  // already has.
  stream->insert(stream->begin() + 2, segment.begin(), segment.end());
  return VK_SUCCESS;
}

int32_t CmpBuildJfxxPayload(BITMAPHANDLE* stamp, bool jpeg, std::vector<uint8_t>* payload) {
  const uint8_t tag[6] = {'J', 'F', 'X', 'X', 0, uint8_t(jpeg ? 0x10 : 0x13)};
  payload->assign(tag, tag + 6);
  if (jpeg) {
    std::vector<uint8_t> stream;
    int32_t status = ExifEncodeStamp(stamp, 0, &stream);
    if (status != VK_SUCCESS)
      return status;
    if (stream.size() + 6 > kMaxPayload)
      return VK_ERR_CMP_141;
    payload->insert(payload->end(), stream.begin(), stream.end());
    return VK_SUCCESS;
  }
  // Width and height are stored in one byte each.
  if (stamp->Width > 255 || stamp->Height > 255)
    return VK_ERR_CMP_141;
  payload->push_back(static_cast<uint8_t>(stamp->Width));
  payload->push_back(static_cast<uint8_t>(stamp->Height));
  for (int32_t y = 0; y < stamp->Height; y++)
    for (int32_t x = 0; x < stamp->Width; x++) {
      int32_t c = V_GetPixelColor(stamp, y, x);  // 0x00BBGGRR
      payload->push_back(static_cast<uint8_t>(c));
      payload->push_back(static_cast<uint8_t>(c >> 8));
      payload->push_back(static_cast<uint8_t>(c >> 16));
    }
  // The byte-sized dimensions alone do not ensure a fit: 160 x 120 gives 8 + 57600 bytes and
  // passes, 160 x 140 gives 67208 and is refused.
  return payload->size() <= kMaxPayload ? VK_SUCCESS : VK_ERR_CMP_141;
}

int32_t CmpBuildStampBlock(BITMAPHANDLE* stamp, std::vector<uint8_t>* block) {
  // Unlike the JFXX payload, this block has no segment limit; 255 x 255 pixels give 3 + 195075
  // bytes.
  if (!stamp || stamp->Width < 1 || stamp->Height < 1 || stamp->Width > 255 || stamp->Height > 255)
    return VK_ERR_CMP_141;
  block->assign({static_cast<uint8_t>(stamp->Width), static_cast<uint8_t>(stamp->Height), 24});
  for (int32_t y = 0; y < stamp->Height; y++)
    for (int32_t x = 0; x < stamp->Width; x++) {
      const int32_t c = V_GetPixelColor(stamp, y, x);  // 0x00BBGGRR
      block->push_back(static_cast<uint8_t>(c));
      block->push_back(static_cast<uint8_t>(c >> 8));
      block->push_back(static_cast<uint8_t>(c >> 16));
    }
  return VK_SUCCESS;
}

int32_t CmpInsertStampSegment(const FilterSaveRecord* r, std::vector<uint8_t>* stream) {
  BITMAPHANDLE* stamp = r->Extras ? r->Extras->Thumbnail : nullptr;
  if (!stamp || !(stamp->Flags & VK_BMF_ALLOCATED))
    return VK_SUCCESS;
  std::vector<uint8_t> payload;
  // Without Options the stamp is stored as plain pixels.
  int32_t status = CmpBuildJfxxPayload(stamp, r->Options && (r->Options->Flags & 0x1000), &payload);
  if (status != VK_SUCCESS)
    return status;
  // Behind the JFIF segment when the stream starts with one, else behind SOI.
  size_t at = 2;
  // Only a JFIF segment directly behind SOI is recognised. Its length field sits at offset 4 and
  // counts itself, so a length of 16 puts the stamp at 20. If an Exif segment was inserted first,
  // the stamp goes in at 2, ahead of it.
  if (stream->size() >= 11 && (*stream)[2] == 0xFF && (*stream)[3] == 0xE0 && memcmp(stream->data() + 6, "JFIF", 4) == 0)
    at = 4 + (((*stream)[4] << 8) | (*stream)[5]);
  // The stated length may run past the stream, and inserting there would be undefined.
  if (at > stream->size())
    return VK_ERR_FORMAT;
  size_t length = payload.size() + 2;
  std::vector<uint8_t> segment = {0xFF, 0xE0, uint8_t(length >> 8), uint8_t(length)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  stream->insert(stream->begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
  return VK_SUCCESS;
}
