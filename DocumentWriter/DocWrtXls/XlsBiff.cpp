/*
 * Turns wide text, fonts, cell formats and colours into BIFF8 data. FontIndex and XfIndex hand out
 * positions while cells are being written, and WriteFonts and WriteXfs later put the tables out in
 * that same order, so an entry must stay where it was added. Shared strings are cut into
 * record-sized chunks as Add runs; Write only adds the headers, so it belongs after the last Add.
 * StreamIO::Record cuts other data purely by size.
 */
#include "XlsBiff.h"

#include <cstdlib>

namespace {

// Black, white, red, green, blue, yellow, magenta, cyan, then the BIFF8
// default palette (indexes 8 to 63), as RGB.
const uint32_t kPaletteRgb[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

}  // namespace

// The test stands at the end, so empty data still gives one record with length 0. 10000 bytes
// become 8224 under id and 1776 under continueId.
void StreamIO::Record(uint16_t id, const std::vector<uint8_t>& data, uint16_t continueId) {
  size_t at = 0;
  uint16_t current = id;
  do {
    size_t n = data.size() - at;
    if (n > kBiffMaxData) n = kBiffMaxData;
    U16(current);
    U16(static_cast<uint32_t>(n));
    bytes.insert(bytes.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    at += n;
    current = continueId;
  } while (at < data.size());
}

std::vector<uint16_t> XlsUtf32ToUtf16(const wchar_t* text, size_t length) {
  std::vector<uint16_t> out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x10000) {
      out.push_back(static_cast<uint16_t>(c));
    } else {
      // 0xD7C0 is 0xD800 less the 0x40 that 0x10000 >> 10 would add. U+1F600 gives 0xD7C0 + 0x7D =
      // 0xD83D, then 0xDC00 | 0x200 = 0xDE00.
      out.push_back(static_cast<uint16_t>(0xD7C0 + (c >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 | (c & 0x3FF)));
    }
  }
  return out;
}

uint16_t XlsPaletteIndex(uint32_t colour) {
  int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 64; ++i) {
    uint32_t p = kPaletteRgb[i];
    int distance = std::abs(static_cast<int>(p >> 16) - r) + std::abs(static_cast<int>((p >> 8) & 0xFF) - g) +
                   std::abs(static_cast<int>(p & 0xFF) - b);
    // The strict comparison keeps the first of equal colours: pure red is found at index 2, not at
    // its repeat at 10.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return static_cast<uint16_t>(best);
}

XlsTables::XlsTables() {
  const wchar_t arial[] = L"Arial";
  fonts_.push_back({200, 0, 0x7FFF, 400, 0, 0, 1, XlsUtf32ToUtf16(arial, 5)});
  // With the entry after the loop these take indexes 0 to 21, so the first new format from XfIndex
  // gets 22.
  for (uint16_t i = 0; i <= 20; ++i) xfs_.push_back({0, i, 0xFFF4, 0, 0xF4});
  xfs_.push_back({0, 0, 0x0000, 0, 0xF4});
}

uint16_t XlsTables::FontIndex(const XlsFont& font) {
  size_t index = 0;
  while (index < fonts_.size() && !(fonts_[index] == font)) ++index;
  if (index == fonts_.size()) fonts_.push_back(font);
  // BIFF has no font index 4: the fourth font is 3 and the fifth is 5.
  return static_cast<uint16_t>(index >= 4 ? index + 1 : index);
}

uint16_t XlsTables::XfIndex(const XlsXf& xf) {
  size_t index = 0;
  while (index < xfs_.size() && !(xfs_[index] == xf)) ++index;
  if (index == xfs_.size()) xfs_.push_back(xf);
  return static_cast<uint16_t>(index);
}

void XlsTables::WriteFonts(StreamIO& out) const {
  for (const XlsFont& f : fonts_) {
    Bytes d;
    d.U16(f.height).U16(f.grbit).U16(f.icv).U16(f.bls).U16(0).U8(f.uls).U8(f.family).U8(f.charset).U8(0);
    // The name's length goes into a single byte, hence the cut at 255 units.
    size_t count = f.name.size() > 255 ? 255 : f.name.size();
    d.U8(static_cast<uint32_t>(count)).U8(1);
    for (size_t i = 0; i < count; ++i) d.U16(f.name[i]);
    out.Record(0x0031, d.v);
  }
}

void XlsTables::WriteXfs(StreamIO& out) const {
  for (const XlsXf& x : xfs_) {
    Bytes d;
    d.U16(x.font).U16(x.format).U16(x.typeProtection).U8(x.alignment).U8(0).U8(0).U8(x.usedAttributes);
    d.U32(0).U32(0).U16(0x20C0);
    out.Record(0x00E0, d.v);
  }
}

void XlsSst::Room(size_t need) {
  // Keeps the next need bytes together by opening a new record when they would pass the limit.
  if (records_.empty() || records_.back().size() + need > kBiffMaxData) records_.emplace_back();
}

void XlsSst::Byte(uint8_t v) { records_.back().push_back(v); }

uint32_t XlsSst::Add(const std::vector<uint16_t>& text, const std::vector<XlsRun>& runs) {
  if (records_.empty()) records_.emplace_back(8, 0);  // cstTotal and cstUnique, set when written
  bool rich = runs.size() > 1;
  size_t header = 3 + (rich ? 2 : 0);
  // The header and the first character stay in one record.
  Room(header + (text.empty() ? 0 : 2));
  Byte(text.size() & 0xFF);
  Byte((text.size() >> 8) & 0xFF);
  Byte(rich ? 0x09 : 0x01);
  if (rich) {
    Byte(runs.size() & 0xFF);
    Byte((runs.size() >> 8) & 0xFF);
  }
  for (uint16_t unit : text) {
    // A unit is never split over two records. In a fresh table, 8 bytes of counts and a 3-byte
    // header leave room for 4106 units of a plain string; the 4107th opens the next record.
    if (records_.back().size() + 2 > kBiffMaxData) {
      records_.emplace_back();
      Byte(0x01);  // character data goes on as 16-bit characters
    }
    Byte(unit & 0xFF);
    Byte(unit >> 8);
  }
  if (rich)
    for (const XlsRun& run : runs) {
      Room(4);  // formatting runs go on without an option byte
      Byte(run.position & 0xFF);
      Byte(run.position >> 8);
      Byte(run.font & 0xFF);
      Byte(run.font >> 8);
    }
  return count_++;
}

void XlsSst::Write(StreamIO& out) const {
  if (records_.empty()) return;
  for (size_t i = 0; i < records_.size(); ++i) {
    // The counts are set in a copy, so the table itself stays unchanged. Add never merges equal
    // strings, so total and unique count are the same number.
    std::vector<uint8_t> data = records_[i];
    if (i == 0)
      for (int k = 0; k < 2; ++k)
        for (int b = 0; b < 4; ++b) data[static_cast<size_t>(k * 4 + b)] = static_cast<uint8_t>(count_ >> (8 * b));
    out.U16(i == 0 ? 0x00FC : 0x003C);
    out.U16(static_cast<uint32_t>(data.size()));
    out.Put(data);
  }
}
