// The byte layer of the spreadsheet writer: BIFF8 record streams, the font,
// format and shared-string tables, and the OfficeArt records of shapes and
// pictures.
#ifndef VK_DOCWRTXLS_XLSBIFF_H
#define VK_DOCWRTXLS_XLSBIFF_H

#include <cstdint>
#include <string>
#include <vector>

#include "vkdocwrt.h"

constexpr size_t kBiffMaxData = 8224;

// A growing little-endian byte stream of BIFF records.
class StreamIO {
 public:
  std::vector<uint8_t> bytes;

  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Put(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
  }
  void Put(const std::vector<uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
  void Patch16(size_t at, uint32_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Patch32(size_t at, uint32_t v) {
    Patch16(at, v & 0xFFFF);
    Patch16(at + 2, v >> 16);
  }
  size_t Size() const { return bytes.size(); }
  // A whole record; data longer than a record holds goes on in records of
  // continueId.
  void Record(uint16_t id, const std::vector<uint8_t>& data, uint16_t continueId = 0x003C);
};

// Little-endian builder of record data.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes& U8(uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  Bytes& U16(uint32_t x) { return U8(x & 0xFF).U8((x >> 8) & 0xFF); }
  Bytes& U32(uint32_t x) { return U16(x & 0xFFFF).U16(x >> 16); }
  Bytes& Put(const std::vector<uint8_t>& other) {
    v.insert(v.end(), other.begin(), other.end());
    return *this;
  }
};

// UTF-16 units of wide text; characters past U+10FFFF become U+FFFD.
std::vector<uint16_t> XlsUtf32ToUtf16(const wchar_t* text, size_t length);

struct XlsFont {
  uint16_t height;  // twips
  uint16_t grbit;
  uint16_t icv;
  uint16_t bls;
  uint8_t uls;
  uint8_t family;
  uint8_t charset;
  std::vector<uint16_t> name;
  bool operator==(const XlsFont& o) const {
    return height == o.height && grbit == o.grbit && icv == o.icv && bls == o.bls && uls == o.uls &&
           family == o.family && charset == o.charset && name == o.name;
  }
};

struct XlsXf {
  uint16_t font, format, typeProtection;
  uint8_t alignment, usedAttributes;
  bool operator==(const XlsXf& o) const {
    return font == o.font && format == o.format && typeProtection == o.typeProtection && alignment == o.alignment &&
           usedAttributes == o.usedAttributes;
  }
};

// Nearest of the 64 palette colours (0x00BBGGRR in, palette index out).
uint16_t XlsPaletteIndex(uint32_t colour);

class XlsTables {
 public:
  XlsTables();
  // BIFF index of the font (table index, one more from the fifth on).
  uint16_t FontIndex(const XlsFont& font);
  uint16_t XfIndex(const XlsXf& xf);
  void WriteFonts(StreamIO& out) const;
  void WriteXfs(StreamIO& out) const;

 private:
  std::vector<XlsFont> fonts_;
  std::vector<XlsXf> xfs_;
};

struct XlsRun {
  uint16_t position;  // UTF-16 unit
  uint16_t font;
};

// The shared-string table: one string per cell, split over CONTINUE records
// as BIFF8 wants (character data continues after an option byte, formatting
// runs continue bare).
class XlsSst {
 public:
  uint32_t Add(const std::vector<uint16_t>& text, const std::vector<XlsRun>& runs);
  uint32_t Count() const { return count_; }
  void Write(StreamIO& out) const;

 private:
  void Room(size_t need);
  void Byte(uint8_t v);
  std::vector<std::vector<uint8_t>> records_;  // data of SST and its CONTINUE records
  uint32_t count_ = 0;
};

#endif
