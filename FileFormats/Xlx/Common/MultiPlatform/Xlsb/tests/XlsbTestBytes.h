// Little record writers for the XLSB reader tests.
#ifndef VK_XLX_XLSBTESTBYTES_H
#define VK_XLX_XLSBTESTBYTES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xlsb_test {

using Bytes = std::vector<uint8_t>;

inline void PutU8(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); }
inline void PutU16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
inline void PutDouble(Bytes& b, double d) {
  uint8_t raw[8];
  std::memcpy(raw, &d, 8);
  b.insert(b.end(), raw, raw + 8);
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// UTF-16 units of an ASCII or BMP text given as UTF-16 directly.
inline void PutWide(Bytes& b, const std::u16string& s) {
  PutU32(b, uint32_t(s.size()));
  for (char16_t c : s) PutU16(b, c);
}

// A record with its published number n.
inline Bytes Record(uint32_t number, const Bytes& data) {
  Bytes out;
  if (number < 128) {
    PutU8(out, number);
  } else {
    PutU8(out, (number & 0x7F) | 0x80);
    PutU8(out, number >> 7);
  }
  uint32_t size = uint32_t(data.size());
  do {
    uint8_t b = size & 0x7F;
    size >>= 7;
    if (size) b |= 0x80;
    out.push_back(b);
  } while (size);
  Append(out, data);
  return out;
}

}  // namespace xlsb_test

#endif
