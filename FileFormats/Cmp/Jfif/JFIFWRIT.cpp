// The marker segments of an encoded JPEG stream; the entropy-coded data
// come from the encode run.
#include "Jfif/JFIFWRIT.h"

#include <string.h>

#include "vkstatus.h"

void JpegPutWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void JpegPutMarker(std::vector<uint8_t>& out, int32_t marker) {
  out.push_back(0xFF);
  out.push_back(static_cast<uint8_t>(marker));
}

void JpegWriteJfif(std::vector<uint8_t>& out, int32_t units, int32_t xDensity, int32_t yDensity) {
  // Dots per inch beyond 16 bits go over to dots per centimetre.
  if (units == 1 && (xDensity > 65535 || yDensity > 65535)) {
    units = 2;
    xDensity = static_cast<int32_t>((static_cast<int64_t>(xDensity) * 100 + 127) / 254);
    yDensity = static_cast<int32_t>((static_cast<int64_t>(yDensity) * 100 + 127) / 254);
  }
  if (xDensity < 1 || yDensity < 1)
    units = 0, xDensity = yDensity = 1;
  JpegPutMarker(out, 0xE0);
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
    length = 16;
  } else {
    if (length > 65533)
      length = 65533;
  }
  bool addZero = length > 0 && text[length - 1] != 0 && length <= 65532;
  JpegPutMarker(out, 0xFE);
  JpegPutWord(out, length + (addZero ? 1 : 0) + 2);
  out.insert(out.end(), text, text + length);
  if (addZero)
    out.push_back(0);
}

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

void JpegWriteDqt(std::vector<uint8_t>& out, const int32_t (*tables)[64], int32_t count) {
  JpegPutMarker(out, 0xDB);
  JpegPutWord(out, static_cast<uint32_t>(65 * count + 2));
  for (int32_t t = 0; t < count; t++) {
    out.push_back(static_cast<uint8_t>(t));
    for (int k = 0; k < 64; k++) {
      int32_t v = tables[t][k];
      out.push_back(static_cast<uint8_t>(v > 255 ? 255 : v < 1 ? 1 : v));
    }
  }
}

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
