/*
 * Moves the fixed-layout tables of a font between big-endian file bytes and packed records, using
 * lists of field codes that FontObj's readers and writers walk. A read asks the table's length
 * first, which also rewinds it, then fills the record. A write notes the output position and the
 * unpadded length before sending any bytes, then pads to four bytes where the size needs it.
 * Checksum verification and the metric queries bypass the records and go to the raw table bytes by
 * offset.
 */
#include <ctime>

#include "DocWrtTtf/FontObj.h"
#include "vkkrn.h"

namespace {
// Codes stand in the order and width of HeadRecord's members: four of 4 bytes, two of 2, two dates
// of 8 and nine of 2 make 54 bytes. A change to the record needs the same change here.
constexpr uint8_t kHeadFields[17] = {kFieldFixed, kFieldFixed, kFieldU32, kFieldU32, kFieldU16, kFieldU16,
                                     kFieldDateTime, kFieldDateTime, kFieldFWord, kFieldFWord, kFieldFWord,
                                     kFieldFWord, kFieldU16, kFieldU16, kFieldI16, kFieldI16, kFieldI16};
constexpr uint8_t kHheaFields[17] = {kFieldFixed, kFieldFWord, kFieldFWord, kFieldFWord, kFieldUFWord, kFieldFWord,
                                     kFieldFWord, kFieldFWord, kFieldI16, kFieldI16, kFieldFWord, kFieldI16,
                                     kFieldI16, kFieldI16, kFieldI16, kFieldI16, kFieldU16};
constexpr uint8_t kMaxpFields[15] = {kFieldFixed, kFieldU16, kFieldU16, kFieldU16, kFieldU16, kFieldU16,
                                     kFieldU16, kFieldU16, kFieldU16, kFieldU16, kFieldU16, kFieldU16,
                                     kFieldU16, kFieldU16, kFieldU16};
// Arrays are spelled out element by element, so panose takes ten entries. The prefixes of 37, 42,
// 44, 49 and 51 fields end at bytes 68, 78, 86, 96 and 100, and VOs2 relies on those stops.
constexpr uint8_t kOs2Fields[51] = {
    kFieldU16, kFieldI16, kFieldU16, kFieldU16, kFieldI16, kFieldI16, kFieldI16, kFieldI16, kFieldI16,
    kFieldI16, kFieldI16, kFieldI16, kFieldI16, kFieldI16, kFieldI16, kFieldI16, kFieldU8,  kFieldU8,
    kFieldU8,  kFieldU8,  kFieldU8,  kFieldU8,  kFieldU8,  kFieldU8,  kFieldU8,  kFieldU8,  kFieldU32,
    kFieldU32, kFieldU32, kFieldU32, kFieldU8,  kFieldU8,  kFieldU8,  kFieldU8,  kFieldU16, kFieldU16,
    kFieldU16, kFieldI16, kFieldI16, kFieldI16, kFieldU16, kFieldU16, kFieldU32, kFieldU32, kFieldI16,
    kFieldI16, kFieldU16, kFieldU16, kFieldU16, kFieldU16, kFieldU16};
// 1904-01-01 to 1970-01-01 in seconds.
constexpr int64_t kMacEpochOffset = 2082844800;

template <typename Table>
int ReadHeader(FontObj& font, Table& table, const uint8_t* types, uint32_t count, void* record) {
  // TableLength has to come first: it sets the read position to 0, where ReadFields then starts.
  int rc = font.TableLength(table.tableId, &table.length);
  if (rc != 1) return rc;
  return font.ReadFields(table.tableId, types, count, record);
}
}  // namespace

int VHead::Read(FontObj& font) {
  int rc = ReadHeader(font, *this, kHeadFields, 17, &rec);
  if (rc == 1) loaded = 1;
  return rc;
}

int VHead::Write(FontObj& font) {
  savedOffset = static_cast<uint32_t>(font.Tell());
  savedLength = 54;
  // The file checksum is defined over a head table whose adjustment is 0, so a value read from the
  // source must not survive into the output.
  rec.checkSumAdjustment = 0;
  // The date counts seconds from 1904 in 64 bits, stored as two halves. Unix time 0 gives
  // 2082844800, which fits the low half and leaves high at 0.
  uint64_t now = static_cast<uint64_t>(std::time(nullptr) + kMacEpochOffset);
  rec.modified.high = static_cast<uint32_t>(now >> 32);
  rec.modified.low = static_cast<uint32_t>(now);
  int rc = font.WriteFields(kHeadFields, 17, &rec);
  // Two zeros bring the 54 bytes to 56, keeping the next table on a four-byte boundary;
  // savedLength stays 54.
  return rc == 1 ? font.WriteZeros(2) : rc;
}

int VHhea::Read(FontObj& font) { return ReadHeader(font, *this, kHheaFields, 17, &rec); }

int VHhea::Write(FontObj& font) {
  savedOffset = static_cast<uint32_t>(font.Tell());
  // 36 is already a multiple of four, so no padding follows.
  savedLength = 36;
  return font.WriteFields(kHheaFields, 17, &rec);
}

int VMaxp::Read(FontObj& font) {
  int rc = ReadHeader(font, *this, kMaxpFields, 15, &rec);
  if (rc == 1) loaded = 1;
  return rc;
}

int VMaxp::Write(FontObj& font) {
  savedOffset = static_cast<uint32_t>(font.Tell());
  savedLength = 32;
  return font.WriteFields(kMaxpFields, 15, &rec);
}

int VOs2::Read(FontObj& font) {
  uint32_t size = 0;
  int rc = font.TableLength(kTableOs2, &size);
  if (rc != 1) return rc;
  // A missing table counts as success and leaves the record as it was.
  if (size == 0) return 1;
  if (size < 68) return kTtfInvalidData;
  length = savedLength = size;
  // The size picks the field count, not the version inside the table. A 78-byte table, for
  // example, takes 42 fields and stops after usWinDescent; a size not listed takes all 51.
  uint32_t fields = size == 68 ? 37 : size == 78 ? 42 : size == 86 ? 44 : size == 96 ? 49 : 51;
  font.SetReadPos(kTableOs2, 0);
  rc = font.ReadFields(kTableOs2, kOs2Fields, fields, &rec);
  if (rc != 1) return rc;
  // The record is packed, so a file offset is also a record offset. With size 86 this clears the
  // last 14 bytes, from sxHeight on.
  if (size < sizeof rec) std::memset(reinterpret_cast<uint8_t*>(&rec) + size, 0, sizeof rec - size);
  return 1;
}

int VOs2::Write(FontObj& font) {
  savedOffset = static_cast<uint32_t>(font.Tell());
  // Zero length means the source had no such table; the offset is noted but no bytes go out.
  if (length == 0) {
    savedLength = 0;
    return 1;
  }
  savedLength = length;
  uint32_t fields = rec.version == 0 ? 42 : rec.version == 1 ? 44 : rec.version <= 4 ? 49 : 51;
  int rc = font.WriteFields(kOs2Fields, fields, &rec);
  return rc == 1 ? font.PadTo4(length) : rc;
}

int VByteTable::Read(FontObj& font) {
  uint32_t size = 0;
  if (font.TableLength(tableId, &size) != 1) return -32;
  length = savedLength = size;
  // An empty table succeeds without setting loaded, which marks only bytes that were really read.
  if (size == 0) return 1;
  int rc = bytes.Resize(size);
  if (rc != 1) return VK_ERR_NO_MEMORY;
  rc = font.ReadTableDataAt(tableId, 0, bytes.Bytes(), size);
  if (rc == 1) loaded = 1;
  return rc;
}

int VByteTable::Write(FontObj& font) {
  savedOffset = static_cast<uint32_t>(font.Tell());
  savedLength = length;
  if (length == 0) return 1;
  int rc = font.Write(bytes.Bytes(), length);
  // Padding is left out of savedLength: 13 bytes of instructions are followed by three zeros, yet
  // 13 is recorded.
  return rc == 1 ? font.PadTo4(length) : rc;
}

int VFontTable::VerifyChecksum(FontObj& font, uint32_t expected) {
  // TableLength moves the read position, so the caller's position is kept and put back on every
  // path.
  uint32_t remembered = font.ReadPos(tableId);
  uint32_t size = 0;
  int result = 0;
  if (font.TableLength(tableId, &size) == 1) {
    AccountedBuffer block(0);
    // Rounding up in 64 bits cannot wrap. A 54-byte table gets a 56-byte block whose zeroed tail
    // serves as the padding in the last word.
    if (block.Resize((uint64_t(size) + 3) & ~uint64_t(3)) == 1) {
      std::memset(block.Bytes(), 0, block.length);
      if (size == 0 || font.ReadTableDataAt(tableId, 0, block.Bytes(), size) == 1) {
        // Bytes 8 to 11 of head hold the checksum adjustment, which the table's own checksum
        // counts as 0.
        if (tableId == kTableHead && size >= 12) std::memset(block.Bytes() + 8, 0, 4);
        uint32_t sum = 0;
        const uint8_t* p = block.Bytes();
        for (uint64_t i = 0; i + 4 <= block.length; i += 4)
          sum += uint32_t(p[i]) << 24 | uint32_t(p[i + 1]) << 16 | uint32_t(p[i + 2]) << 8 | p[i + 3];
        result = sum == expected ? 1 : 0;
      }
    }
  }
  font.SetReadPos(tableId, remembered);
  return result;
}

namespace {
// The cast through 16 bits restores the sign: bytes FF 38 are 65336 unsigned and -200 here.
int32_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }
int32_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// Copies bytes because many record offsets, such as 17 and 37, are not aligned for a 32-bit store.
void Put32(uint8_t* record, uint32_t offset, int32_t value) { std::memcpy(record + offset, &value, 4); }
}  // namespace

// Kind 0 gives the fixed-pitch value of post, kind 1 a 73-byte metrics record and kind 2 the style
// bits of head. The size must match the kind exactly.
int FontObj::GetFontSetting(int32_t kind, void* record, int32_t size) {
  uint8_t* out = static_cast<uint8_t*>(record);
  if (kind == 0) {
    if (size != 4) return VK_ERR_RECORD_SIZE;
    int32_t fixed = 0;
    int64_t postLength = 0;
    readPos[kTablePost] = 0;
    uint8_t b[4];
    // The value occupies bytes 12 to 15, so at least 16 are needed. A short or absent table yields
    // 0 and still succeeds.
    if (ReadTableData(kTablePost, nullptr, 0, &postLength) == 1 && postLength > 15 &&
        ReadTableDataAt(kTablePost, 12, b, 4) == 1)
      fixed = static_cast<int32_t>(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    std::memcpy(out, &fixed, 4);
    return 1;
  }
  if (kind == 2) {
    if (size != 4) return VK_ERR_RECORD_SIZE;
    uint8_t b[2];
    int rc = ReadTableDataAt(kTableHead, 44, b, 2);
    if (rc != 1) return rc;
    // Keeps the bold, italic and underline bits of macStyle.
    int32_t style = U16(b) & 7;
    std::memcpy(out, &style, 4);
    return 1;
  }
  if (kind != 1) return VK_ERR_NOT_AVAILABLE;
  if (size != 73) return VK_ERR_RECORD_SIZE;
  // Everything after the size field starts at 0, so a metric whose table cannot be read stays 0
  // while the call still returns 1.
  std::memset(out + 4, 0, 69);
  Put32(out, 0, 73);
  uint8_t b[12];
  if (ReadTableDataAt(kTableHead, 18, b, 2) == 1) Put32(out, 4, U16(b));
  if (ReadTableDataAt(kTableOs2, 2, b, 4) == 1) {
    Put32(out, 37, S16(b));
    Put32(out, 8, U16(b + 2));
  }
  if (ReadTableDataAt(kTableOs2, 26, b, 4) == 1) {
    Put32(out, 69, S16(b));
    Put32(out, 65, U16(b + 2));
  }
  if (ReadTableDataAt(kTableOs2, 68, b, 6) == 1) {
    Put32(out, 17, S16(b));
    Put32(out, 21, S16(b + 2));
    Put32(out, 25, S16(b + 4));
  }
  int64_t os2Length = 0;
  readPos[kTableOs2] = 0;
  // x-height and cap height end at byte 90; the older 78- and 86-byte layouts stop before them.
  if (ReadTableData(kTableOs2, nullptr, 0, &os2Length) == 1 && os2Length >= 90 &&
      ReadTableDataAt(kTableOs2, 86, b, 4) == 1) {
    Put32(out, 49, S16(b));
    Put32(out, 53, S16(b + 2));
  }
  if (ReadTableDataAt(kTablePost, 4, b, 12) == 1) {
    // The angle is a 16.16 number: integer -13 with fraction 32768 gives -13 + 0.5 = -12.5
    // degrees.
    float angle = static_cast<float>(S16(b)) + static_cast<float>(U16(b + 2)) / 65536.0f;
    std::memcpy(out + 13, &angle, 4);
    Put32(out, 57, S16(b + 4));
    Put32(out, 61, S16(b + 6));
    if (b[8] | b[9] | b[10] | b[11]) out[12] |= 1;
  }
  if (ReadTableDataAt(kTableHhea, 10, b, 2) == 1) Put32(out, 41, U16(b));
  if (ReadTableDataAt(kTableHmtx, 0, b, 2) == 1) Put32(out, 45, U16(b));
  return 1;
}
