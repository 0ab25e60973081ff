/*
 * Builds the OfficeArt data for shapes and pictures. A sheet's drawing is one nested container
 * spread over several records, with an OBJ record after each shape, so its outer lengths and shape
 * counts stay zero until Write knows them all. Pictures are held once in the drawing group, and
 * shapes refer to them by their position there.
 */
#include "XlsDrawing.h"

#include <algorithm>
#include <random>

namespace {

// The first 16 bits hold the version in the low 4 and the instance above: version 2 with instance
// 0x46A gives 0x46A2. The length leaves out these 8 header bytes.
void Header(Bytes& b, uint32_t version, uint32_t instance, uint32_t type, uint32_t length) {
  b.U16((instance << 4) | version).U16(type).U32(length);
}

void PatchLength(std::vector<uint8_t>& data, size_t headerAt, uint32_t length) {
  for (int i = 0; i < 4; ++i) data[headerAt + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
}

}  // namespace

void XlsSheetDrawing::AddShape(uint16_t shapeType, uint16_t objectType, const std::vector<XlsProperty>& properties,
                               int left, int top, int right, int bottom) {
  Bytes b;
  if (pieces_.empty()) {
    counter_ = 1;
    // Patriarch: drawing container, drawing record, group container and the group shape.
    Header(b, 0xF, 0, 0xF002, 0);
    Header(b, 0, 1, 0xF008, 8);
    b.U32(0).U32(0);
    Header(b, 0xF, 0, 0xF003, 0);
    Header(b, 0xF, 0, 0xF004, 40);
    Header(b, 1, 0, 0xF009, 16);
    b.U32(0).U32(0).U32(0).U32(0);
    Header(b, 2, 0, 0xF00A, 8);
    b.U32(1024).U32(0x00000005);
  }
  uint32_t n = static_cast<uint32_t>(properties.size());
  // The 58 bytes are 16 for the shape record, 8 for the property header, 26 for the anchor and 8
  // for the client data; each property adds 6.
  Header(b, 0xF, 0, 0xF004, 6 * n + 58);
  Header(b, 2, shapeType, 0xF00A, 8);
  b.U32(1024 + counter_).U32(0x00000A00);
  Header(b, 3, n, 0xF00B, 6 * n);
  for (const XlsProperty& p : properties) b.U16(p.id).U32(p.value);
  // Corners may come in any order or lie off the sheet, so they are sorted and clamped at 0.
  int x1 = std::max(0, std::min(left, right)), x2 = std::max(0, std::max(left, right));
  int y1 = std::max(0, std::min(top, bottom)), y2 = std::max(0, std::max(top, bottom));
  Header(b, 0, 0, 0xF010, 18);
  b.U16(0);
  // Columns count as 64 pixels, divided into 1024 parts: x = 100 is column 1, offset 36 * 16 =
  // 576.
  b.U16(std::min(x1 / 64, 255)).U16((x1 % 64) * 16).U16(std::min(y1 / 17, 65535)).U16(((y1 % 17) * 1024) / 17);
  b.U16(std::min(x2 / 64, 255)).U16((x2 % 64) * 16).U16(std::min(y2 / 17, 65535)).U16(((y2 % 17) * 1024) / 17);
  Header(b, 0, 0, 0xF011, 0);
  uint32_t id = counter_++;
  Bytes obj;
  obj.U16(0x0015).U16(18).U16(objectType).U16(id).U16(0x6011);
  for (int i = 0; i < 12; ++i) obj.U8(0);
  obj.U32(0);
  pieces_.emplace_back(b.v, obj.v);
}

void XlsSheetDrawing::Write(StreamIO& out) {
  if (pieces_.empty()) return;
  uint32_t total = 0;
  for (const auto& piece : pieces_) total += static_cast<uint32_t>(piece.first.size());
  std::vector<uint8_t>& first = pieces_.front().first;
  // The first piece has fixed offsets: outer header at 0, shape count at 16, last shape id at 20,
  // group container header at 24. Each length counts what follows its own header, hence total - 8
  // and total - 32.
  PatchLength(first, 0, total - 8);
  for (int i = 0; i < 4; ++i) {
    first[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(counter_ >> (8 * i));
    first[20 + static_cast<size_t>(i)] = static_cast<uint8_t>((counter_ + 1023) >> (8 * i));
  }
  PatchLength(first, 24, total - 32);
  for (const auto& piece : pieces_) {
    out.Record(0x00EC, piece.first, 0x00EC);
    out.Record(0x005D, piece.second);
  }
}

void XlsDrawingGroup::AddJpeg(const uint8_t* data, size_t size) {
  // A fresh identifier in the byte order of a little-endian GUID.
  static std::random_device random;
  uint8_t uid[16];
  for (uint8_t& b : uid) b = static_cast<uint8_t>(random());
  uint32_t length = static_cast<uint32_t>(size);
  Bytes b;
  // 61 is 36 bytes of entry fields, the 8-byte header of the embedded picture, its 16-byte
  // identifier and one tag byte.
  Header(b, 2, 5, 0xF007, length + 61);
  b.U8(5).U8(5);
  for (uint8_t u : uid) b.U8(u);
  b.U16(0).U32(length + 25).U32(1).U32(0).U32(0);
  Header(b, 0, 0x46A, 0xF01D, length + 17);
  for (uint8_t u : uid) b.U8(u);
  b.U8(0xFF);
  b.v.insert(b.v.end(), data, data + size);
  blips_.push_back(std::move(b.v));
}

void XlsDrawingGroup::Write(StreamIO& out, uint32_t shapeCounter) const {
  Bytes b;
  Header(b, 0xF, 0, 0xF000, 0);
  Header(b, 0, 0, 0xF006, 24);
  b.U32(shapeCounter + 1024).U32(2).U32(shapeCounter).U32(1);
  b.U32(1).U32(shapeCounter);
  if (!blips_.empty()) {
    uint32_t store = 0;
    for (const auto& blip : blips_) store += static_cast<uint32_t>(blip.size());
    Header(b, 0xF, static_cast<uint32_t>(blips_.size()), 0xF001, store);
    for (const auto& blip : blips_) b.Put(blip);
  }
  Header(b, 3, 3, 0xF00B, 18);
  b.U16(0x00BF).U32(0x00080008).U16(0x0181).U32(0x08000041).U16(0x01C0).U32(0x08000040);
  Header(b, 0, 4, 0xF11E, 16);
  b.U32(0x0800000D).U32(0x0800000C).U32(0x08000017).U32(0x100000F7);
  // The outer length is known only once everything is appended.
  PatchLength(b.v, 0, static_cast<uint32_t>(b.v.size() - 8));
  out.Record(0x00EB, b.v, 0x00EB);
}
