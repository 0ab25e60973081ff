// The marker segments of an encoded JPEG stream; the entropy-coded data
// come from the encode run.
#include "Jfif/JFIFWRIT.h"

#include <string.h>

#include "vkstatus.h"

// Big-endian, as JPEG stores its 16-bit fields. Bits above the low 16 are dropped (0x12345 goes
// out as 23 45), so a caller has to cap a value that may be larger.
void JpegPutWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void JpegPutMarker(std::vector<uint8_t>& out, int32_t marker) {
  out.push_back(0xFF);
  out.push_back(static_cast<uint8_t>(marker));
}

// The steps have to run in this order: the conversion can turn a small density into 0, which the
// test after it catches, replacing the pair with a plain 1:1 aspect ratio (units 0).
void JpegWriteJfif(std::vector<uint8_t>& out, int32_t units, int32_t xDensity, int32_t yDensity) {
  // Dots per inch beyond 16 bits go over to dots per centimetre.
  if (units == 1 && (xDensity > 65535 || yDensity > 65535)) {
    units = 2;
    // An inch is 2.54 cm, hence 100 / 254, with 127 added to round to nearest: 100000 becomes
    // 10000127 / 254 = 39370. The 64-bit product keeps a large density from overflowing.
    xDensity = static_cast<int32_t>((static_cast<int64_t>(xDensity) * 100 + 127) / 254);
    yDensity = static_cast<int32_t>((static_cast<int64_t>(yDensity) * 100 + 127) / 254);
  }
  if (xDensity < 1 || yDensity < 1)
    units = 0, xDensity = yDensity = 1;
  JpegPutMarker(out, 0xE0);
  // The length counts its own word: 2 + 7 for the head + 1 for the units + 4 for the densities + 2
  // for an empty thumbnail's width and height.
  JpegPutWord(out, 16);
  static const uint8_t head[7] = {'J', 'F', 'I', 'F', 0, 1, 2};
  out.insert(out.end(), head, head + 7);
  out.push_back(static_cast<uint8_t>(units));
  JpegPutWord(out, static_cast<uint32_t>(xDensity > 65535 ? 65535 : xDensity));
  JpegPutWord(out, static_cast<uint32_t>(yDensity > 65535 ? 65535 : yDensity));
  out.push_back(0);
  out.push_back(0);
}

void JpegWriteComment(std::vector<uint8_t>& out, const char* text, uint32_t length) {
  static const char kSignature[16] = "VORKSUITE v23.0";
  if (!text) {
    text = kSignature;
    // Fifteen characters and the terminator, so no further zero is added below.
    length = 16;
  } else {
    // The length word counts its own two bytes, so its maximum of 65535 leaves 65533 for the text.
    if (length > 65533)
      length = 65533;
  }
  // A terminator is added when the text lacks one and there is room: 65532 + 1 + 2 just reaches
  // 65535. Testing length first keeps text[length - 1] from being read for an empty text.
  bool addZero = length > 0 && text[length - 1] != 0 && length <= 65532;
  JpegPutMarker(out, 0xFE);
  JpegPutWord(out, length + (addZero ? 1 : 0) + 2);
  out.insert(out.end(), text, text + length);
  if (addZero)
    out.push_back(0);
}

// The transform lands at payload offset 11, where ParseApp in the reader picks it up.
void JpegWriteAdobe(std::vector<uint8_t>& out, int32_t transform) {
  JpegPutMarker(out, 0xEE);
  JpegPutWord(out, 14);
  static const uint8_t body[11] = {'A', 'd', 'o', 'b', 'e', 0, 100, 0x80, 0, 0, 0};
  out.insert(out.end(), body, body + 11);
  out.push_back(static_cast<uint8_t>(transform));
}

void JpegWriteG3Fax(std::vector<uint8_t>& out, int32_t resolution) {
  static const uint8_t kHead[5] = {'G', '3', 'F', 'A', 'X'};
  static const uint8_t kGamut[12] = {0, 0, 0, 100, 0, 128, 0, 170, 0, 96, 0, 200};
  static const uint8_t kD50[4] = {0, 'D', '5', '0'};
  const uint32_t r = resolution < 0 ? 0 : resolution > 65535 ? 65535 : static_cast<uint32_t>(resolution);
  const uint8_t version[4] = {0x07, 0xCA, static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r)};
  const struct {
    uint8_t kind;
    const uint8_t* body;
    uint32_t size;
  } segments[3] = {{0, version, 4}, {1, kGamut, 12}, {2, kD50, 4}};
  for (const auto& s : segments) {
    JpegPutMarker(out, 0xE1);
    // The 8 is the length word, the five-letter name and the kind byte, so the lengths are 12, 20
    // and 12.
    JpegPutWord(out, s.size + 8);
    out.insert(out.end(), kHead, kHead + 5);
    out.push_back(s.kind);
    out.insert(out.end(), s.body, s.body + s.size);
  }
}

void JpegWriteDri(std::vector<uint8_t>& out, int32_t interval) {
  JpegPutMarker(out, 0xDD);
  JpegPutWord(out, 4);
  JpegPutWord(out, static_cast<uint32_t>(interval));
}

// All tables share one segment and are numbered by position; three of them give a length of 65 * 3
// + 2 = 197.
void JpegWriteDqt(std::vector<uint8_t>& out, const int32_t (*tables)[64], int32_t count) {
  JpegPutMarker(out, 0xDB);
  JpegPutWord(out, static_cast<uint32_t>(65 * count + 2));
  for (int32_t t = 0; t < count; t++) {
    out.push_back(static_cast<uint8_t>(t));
    for (int k = 0; k < 64; k++) {
      int32_t v = tables[t][k];
      // A step of 0 is not valid in a quantisation table, so the lower bound is 1.
      out.push_back(static_cast<uint8_t>(v > 255 ? 255 : v < 1 ? 1 : v));
    }
  }
}

// The sum of the 16 counts decides how many symbols are read, so table must hold 16 + that sum
// bytes.
void JpegWriteDht(std::vector<uint8_t>& out, int32_t tableClass, int32_t id, const uint8_t* table) {
  int32_t symbols = 0;
  for (int i = 0; i < 16; i++)
    symbols += table[i];
  JpegPutMarker(out, 0xC4);
  JpegPutWord(out, static_cast<uint32_t>(symbols + 17 + 2));
  out.push_back(static_cast<uint8_t>(tableClass << 4 | id));
  out.insert(out.end(), table, table + 16 + symbols);
}

int32_t JpegWriteSof(std::vector<uint8_t>& out, const JpegFrameSpec& frame) {
  if (frame.Components < 1 || frame.Components > 4)
    return VK_ERR_FORMAT;
  int32_t marker = 0xC0;
  if (frame.Lossless)
    marker = 0xC3;
  else if (frame.Progressive)
    marker = 0xC2;
  else {
    bool extended = frame.Precision > 8;
    // Baseline frames may use Huffman tables 0 and 1; a higher number needs the extended marker
    // even at 8 bits.
    for (int32_t i = 0; i < frame.Components; i++)
      if (frame.DcIndex[i] > 1 || frame.AcIndex[i] > 1)
        extended = true;
    if (extended)
      marker = 0xC1;
  }
  JpegPutMarker(out, marker);
  JpegPutWord(out, static_cast<uint32_t>(3 * frame.Components + 8));
  out.push_back(static_cast<uint8_t>(frame.Precision));
  JpegPutWord(out, static_cast<uint32_t>(frame.Height));
  JpegPutWord(out, static_cast<uint32_t>(frame.Width));
  out.push_back(static_cast<uint8_t>(frame.Components));
  for (int32_t i = 0; i < frame.Components; i++) {
    out.push_back(static_cast<uint8_t>(frame.ComponentIds[i]));
    out.push_back(static_cast<uint8_t>(frame.H[i] << 4 | frame.V[i]));
    out.push_back(static_cast<uint8_t>(frame.QuantIndex[i]));
  }
  return 0;
}

// The entries of components are indices into the frame's arrays (0 to 3), not component ids; the
// ids are looked up here.
int32_t JpegWriteSos(std::vector<uint8_t>& out, const JpegFrameSpec& frame, const int32_t* components,
                     int32_t count, int32_t ss, int32_t se, int32_t ah, int32_t al) {
  if (count < 1 || count > 4)
    return VK_ERR_FORMAT;
  JpegPutMarker(out, 0xDA);
  JpegPutWord(out, static_cast<uint32_t>(2 * count + 6));
  out.push_back(static_cast<uint8_t>(count));
  for (int32_t i = 0; i < count; i++) {
    const int32_t c = components[i];
    out.push_back(static_cast<uint8_t>(frame.ComponentIds[c]));
    out.push_back(static_cast<uint8_t>(frame.DcIndex[c] << 4 | frame.AcIndex[c]));
  }
  out.push_back(static_cast<uint8_t>(ss));
  out.push_back(static_cast<uint8_t>(se));
  out.push_back(static_cast<uint8_t>(ah << 4 | al));
  return 0;
}

bool JpegIsCodecOwnedMarker(int32_t marker, uint32_t size, const uint8_t* segment) {
  // The two-byte markers D0 to D9 leave here, before a payload they do not have is looked at.
  if (marker < 0xE0 || marker > 0xFE)
    return true;
  const uint8_t* payload = segment + 4;
  // size includes the four bytes of marker and length, so these bounds make sure the compared name
  // is really there.
  if (marker == 0xE0)
    return size > 10 && (memcmp(payload, "JFIF", 4) == 0 || memcmp(payload, "JFXX", 4) == 0);
  if (marker == 0xE1)
    return size > 9 && memcmp(payload, "Exif", 5) == 0;
  if (marker == 0xEE)
    return size > 9 && memcmp(payload, "Adobe", 5) == 0;
  return false;
}

int32_t JpegMarkerListSegments(const uint8_t* list, std::vector<uint8_t>& out) {
  if (!list || memcmp(list, "VMRK", 4) != 0)
    return VK_ERR_INVALID_PARAMETER;
  uint32_t size;
  memcpy(&size, list + 4, 4);
  if (size > (1u << 24))
    return VK_ERR_INVALID_PARAMETER;
  const uint8_t* p = list + 8;
  // Segments are collected here first, so an error halfway through leaves out as it was.
  std::vector<uint8_t> kept;
  // A single byte left over ends the walk.
  for (uint32_t at = 0; at + 2 <= size;) {
    const uint8_t marker = p[at + 1];
    if (p[at] != 0xFF || marker == 0 || marker == 0xFF)
      return VK_ERR_INVALID_PARAMETER;
    uint32_t whole = 2;
    if (marker < 0xD0 || marker > 0xD9) {
      if (at + 4 > size)
        return VK_ERR_INVALID_PARAMETER;
      const uint32_t length = (static_cast<uint32_t>(p[at + 2]) << 8) | p[at + 3];
      // A segment cut off by the list's end would spoil the file it went into.
      if (length < 2 || length + 2 > size - at)
        return VK_ERR_INVALID_PARAMETER;
      // The length field leaves out the two marker bytes: a field of 5 means 7 bytes to copy.
      whole = length + 2;
    }
    if (!JpegIsCodecOwnedMarker(marker, whole, p + at))
      kept.insert(kept.end(), p + at, p + at + whole);
    at += whole;
  }
  out.insert(out.end(), kept.begin(), kept.end());
  return 0;
}

int32_t JpegInsertAfterAppSegments(std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segments) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
    return VK_ERR_FORMAT;
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF &&
         ((jpeg[at + 1] >= 0xE0 && jpeg[at + 1] <= 0xEF) || jpeg[at + 1] == 0xFE))
    at += 2 + ((static_cast<size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3]);
  // A last segment whose length points past the end of the data leaves no valid place to insert.
  if (at > jpeg.size())
    return VK_ERR_FORMAT;
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), segments.begin(), segments.end());
  return 0;
}
