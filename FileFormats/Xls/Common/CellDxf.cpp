// Differential formats (DXFN blocks with an optional extension list) of
// BIFF8 sheet records. Every part is checked against the block's length
// before it is read, so a block never reads past its end.
#include <cstring>

#include "CellFrmt.h"
#include "RECORDS.h"
#include "Workbook.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace celldxf_detail {

// Values are put together byte by byte, so neither the host's byte order nor the alignment of the
// buffer matters.
uint16_t Le16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }
uint32_t Le32(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

// Keeps the count of bytes the block still has. Reading moves the shared stream as well, so reads
// of the block must go through this reader or remaining no longer fits the position.
struct BlockReader {
  VKRHANDLE handle;
  int64_t remaining;
  int Read(void* out, int64_t count) {
    // Refused before the stream is touched, so position and remaining stay as they were.
    if (count < 0 || count > remaining) return VK_ERR_FILE_READ;
    if (count == 0) return VK_SUCCESS;
    // The narrowing is exact: count is at most remaining, which starts from a 32-bit length. A
    // short read fails and leaves remaining unchanged.
    if (V_RedirectedRead(handle, out, int32_t(count)) != int32_t(count)) return VK_ERR_FILE_READ;
    remaining -= count;
    return VK_SUCCESS;
  }
  // Skips by reading into a small buffer, which keeps remaining in step and finds a truncated
  // stream. 150 bytes go as 64, 64 and 22.
  int Skip(int64_t count) {
    uint8_t scratch[64];
    while (count > 0) {
      const int64_t n = count < 64 ? count : 64;
      const int status = Read(scratch, n);
      if (status != VK_SUCCESS) return status;
      count -= n;
    }
    return VK_SUCCESS;
  }
};

// Gives a zero-terminated copy with one 32-bit element per unit; surrogate pairs stay as two
// elements. The caller owns it and must have checked that data holds count units. Null means no
// memory.
int32_t* WideFromUnits(const uint8_t* data, uint32_t count, bool wide) {
  auto* chars = static_cast<int32_t*>(V_LocalAllocInit(size_t(count) + 1, sizeof(int32_t), __LINE__, __FILE__));
  if (!chars) return nullptr;
  for (uint32_t i = 0; i < count; ++i) chars[i] = wide ? Le16(data + 2 * i) : data[i];
  chars[count] = 0;
  return chars;
}

// A workbook without globals has no palette of its own, so the index is looked up in the system
// colours.
uint32_t Palette(const XlsWorkbook* wb, uint32_t index) {
  return wb->globals ? wb->globals->GetPaletteColour(index) : XlsSystemColour(index);
}

// Bit 0 of the second flag word chooses between a two-byte built-in number and a format string
// stored in the block.
int ReadNumberFormat(BlockReader& r, uint32_t flags2, XlsDxf* dxf) {
  dxf->isUserFormat = flags2 & 1;
  uint8_t b[3];
  if (!dxf->isUserFormat) {
    const int status = r.Read(b, 2);
    if (status == VK_SUCCESS) dxf->builtInFormat = b[1];
    return status;
  }
  int status = r.Read(b, 2);  // the structure's size
  if (status != VK_SUCCESS) return status;
  status = r.Read(b, 3);  // character count and option byte
  if (status != VK_SUCCESS) return status;
  const uint32_t count = Le16(b);
  const bool wide = b[2] & 1;
  const int64_t bytes = int64_t(count) * (wide ? 2 : 1);
  // Checked before allocating: a count of 65535 wide characters would ask for 131070 bytes that a
  // short block cannot hold.
  if (bytes > r.remaining) return VK_ERR_FILE_READ;
  // The extra byte keeps the request above zero for an empty format string.
  uint8_t* data = static_cast<uint8_t*>(V_LocalAllocInit(size_t(bytes) + 1, 1, __LINE__, __FILE__));
  if (!data) return VK_ERR_NO_MEMORY;
  status = r.Read(data, bytes);
  if (status == VK_SUCCESS) {
    // A format string left from an earlier read is released before its pointer is replaced.
    if (dxf->userFormat) V_LocalFree(dxf->userFormat, __LINE__, __FILE__);
    dxf->userFormat = WideFromUnits(data, count, wide);
    if (!dxf->userFormat) status = VK_ERR_NO_MEMORY;
  }
  V_LocalFree(data, __LINE__, __FILE__);
  return status;
}

int ReadFont(BlockReader& r, XlsDxf* dxf) {
  // The font part has a fixed size: 64 bytes for the name area, then 54 bytes of attributes, of
  // which the last one read ends at byte 40.
  uint8_t b[118];
  const int status = r.Read(b, sizeof b);
  if (status != VK_SUCCESS) return status;
  // The name stays inside its 63-byte area (option byte and characters).
  const bool wide = b[1] & 1;
  // Two bytes of the name area hold the count and the option byte, which leaves 62 bytes: 62
  // narrow or 31 wide characters. A stored count of 40 wide ones is cut to 31.
  const uint32_t room = wide ? 31 : 62;
  const uint32_t count = b[0] < room ? b[0] : room;
  // With a count of zero the name already in the dxf stays.
  if (count > 0) {
    if (dxf->fontName) V_LocalFree(dxf->fontName, __LINE__, __FILE__);
    dxf->fontName = WideFromUnits(b + 2, count, wide);
    if (!dxf->fontName) return VK_ERR_NO_MEMORY;
  }
  const uint8_t* f = b + 64;
  const uint32_t style = Le32(f + 4);
  // A style bit takes effect when it is set in style and its twin here is clear. The same mask is
  // used for both words.
  const uint32_t styleNotSet = Le32(f + 24);
  dxf->fontHeight = int32_t(Le32(f));
  dxf->fontColour = int32_t(Le32(f + 16));
  // A non-zero word at offset 36 means that no weight is given, which is passed on as -1.
  dxf->fontWeight = Le32(f + 36) != 0 ? int16_t(-1) : int16_t(Le16(f + 8));
  dxf->italic = (style & 2) && !(styleNotSet & 2);
  dxf->strikeout = (style & 0x80) && !(styleNotSet & 0x80);
  const uint8_t underline = f[12];
  // Underline is reduced to yes or no. The values 0 and 255 count as none, as does a non-zero word
  // at offset 32.
  dxf->underline = Le32(f + 32) == 0 && underline >= 1 && underline <= 254;
  return VK_SUCCESS;
}

// A set flag bit means that the property is not specified, and a default is stored in its place.
// With no flags set, a = 0x2A gives horizontal 2 (bits 0 to 2), wrap on (bit 3) and vertical 2
// (bits 4 to 6).
void ApplyAlignment(uint32_t flags, uint32_t flags2, uint32_t a, XlsDxf* dxf) {
  dxf->horizontalAlignment = (flags & 1) ? 255 : int32_t(a & 7);
  dxf->verticalAlignment = (flags & 2) ? 0 : int32_t(a >> 4 & 7);
  dxf->rotation = (flags & 8) ? 0 : uint8_t(a >> 8);
  dxf->wrap = !(flags & 4) && (a >> 3 & 1);
  dxf->justifyLast = !(flags & 0x10) && (a >> 7 & 1);
  dxf->shrinkToFit = !(flags & 0x40) && (a >> 20 & 1);
  dxf->mergeCells = !(flags & 0x80) && (a >> 21 & 1);
  // The reading order falls back to 0 when bit 31 of flags is set and bit 15 of flags2 is clear;
  // in the other three cases it is taken from bits 22 and 23.
  dxf->readingOrder = ((flags >> 31 & 1) && !(flags2 >> 15 & 1)) ? 0 : uint8_t(a >> 22 & 3);
}

void ApplyBorder(const XlsWorkbook* wb, uint32_t flags, uint32_t flags2, uint64_t v, XlsDxf* dxf) {
  // Cuts count bits out of the 64-bit value starting at from, so bits(16, 7) covers bits 16 to 22.
  // Top, bottom and diagonal colours and the diagonal style lie in the upper half, hence the
  // 64-bit value.
  auto bits = [v](int from, int count) { return uint32_t(v >> from & ((uint64_t{1} << count) - 1)); };
  dxf->newBorder = flags2 >> 2 & 1;
  // A flagged side is skipped whole, so style and colour keep what the dxf held before, unlike
  // alignment, which writes defaults.
  if (!(flags >> 10 & 1)) {
    dxf->leftStyle = uint8_t(bits(0, 4));
    dxf->leftColour = Palette(wb, bits(16, 7));
  }
  if (!(flags >> 11 & 1)) {
    dxf->rightStyle = uint8_t(bits(4, 4));
    dxf->rightColour = Palette(wb, bits(23, 7));
  }
  if (!(flags >> 12 & 1)) {
    dxf->topStyle = uint8_t(bits(8, 4));
    dxf->topColour = Palette(wb, bits(32, 7));
  }
  if (!(flags >> 13 & 1)) {
    dxf->bottomStyle = uint8_t(bits(12, 4));
    dxf->bottomColour = Palette(wb, bits(39, 7));
  }
  // Both diagonals share one style and colour, so these are needed unless both directions are
  // flagged.
  if (!((flags >> 14 & 1) && (flags >> 15 & 1))) {
    dxf->diagonalStyle = uint8_t(bits(53, 4));
    dxf->diagonalColour = Palette(wb, bits(46, 7));
  }
  dxf->diagonalDown = (flags >> 14 & 1) ? 0 : int32_t(bits(30, 1));
  dxf->diagonalUp = (flags >> 15 & 1) ? 0 : int32_t(bits(31, 1));
}

// Colour entries: colour type, tint, value, 8 reserved bytes.
void ApplyColour(const XlsWorkbook* wb, const uint8_t* data, XlsDxfExtension* e) {
  // Kind 2 carries the colour itself, kind 3 a theme index and kind 1 a palette index. Another
  // kind leaves the colour unchanged.
  const uint16_t kind = Le16(data);
  e->tint = int16_t(Le16(data + 2));
  const uint32_t value = Le32(data + 4);
  if (kind == 2) e->colour = value;
  else if (kind == 3) e->colour = wb->globals ? wb->globals->GetThemeColour(value) : 0;
  else if (kind == 1) e->colour = Palette(wb, value);
}

// Reads an 8-byte head whose last two bytes hold the entry count, then the entries. Entries read
// before an error stay in the dxf, counted by extensionCount.
int ReadExtensions(const XlsWorkbook* wb, BlockReader& r, XlsDxf* dxf) {
  uint8_t head[8];
  int status = r.Read(head, 8);
  if (status != VK_SUCCESS) return status;
  uint32_t count = Le16(head + 6);
  if (count == 0) return VK_SUCCESS;
  // Each entry takes at least its 4-byte header: a count the block cannot
  // hold allocates no more than the block's bytes allow.
  const uint32_t fits = uint32_t(r.remaining / 4);
  if (count > fits) count = fits;
  if (count == 0) return VK_SUCCESS;
  if (dxf->extensions) V_LocalFree(dxf->extensions, __LINE__, __FILE__);
  // Cleared together with the old list, so a failed allocation leaves a dxf with no entries.
  dxf->extensionCount = 0;
  dxf->extensions = static_cast<XlsDxfExtension*>(V_LocalAllocInit(count, sizeof(XlsDxfExtension), __LINE__, __FILE__));
  if (!dxf->extensions) return VK_ERR_NO_MEMORY;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t b[2];
    status = r.Read(b, 2);
    if (status != VK_SUCCESS) return status;
    XlsDxfExtension* e = &dxf->extensions[i];
    e->type = Le16(b);
    // Raised as soon as the type is known, so the count matches the entries filled in however the
    // loop ends.
    dxf->extensionCount = uint16_t(i + 1);
    if (r.Read(b, 2) != VK_SUCCESS) return VK_SUCCESS;  // a short size ends the list
    // The size counts the entry's 4-byte header too.
    const uint32_t size = Le16(b);
    // A size of 20 means 16 data bytes, just enough for a colour. Sizes of 4 and less mean no
    // data.
    const int64_t dataSize = size > 4 ? int64_t(size) - 4 : 0;
    if (dataSize > r.remaining) return VK_ERR_FILE_READ;
    uint8_t data[16] = {};
    // At most 16 bytes are kept. The rest is skipped after the switch, so that the next entry
    // starts where the stored size says.
    const int64_t used = dataSize < 16 ? dataSize : 16;
    status = r.Read(data, used);
    if (status != VK_SUCCESS) return status;
    switch (e->type) {
      case 4: case 5: case 7: case 8: case 9: case 10: case 11: case 13:
        // A colour entry shorter than 16 bytes is not applied, though it still counts as an entry.
        if (used >= 16) ApplyColour(wb, data, e);
        break;
      case 14:
        if (used >= 1) e->fontScheme = data[0];
        break;
      case 15:
        if (used >= 2) e->indent = Le16(data);
        break;
      default:
        break;
    }
    status = r.Skip(dataSize - used);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

}  // namespace celldxf_detail

// Releases what the dxf owns but not the struct itself. The pointers are cleared, so a second call
// does nothing and the dxf can be filled again.
void XlsFreeDxf(XlsDxf* dxf) {
  if (!dxf) return;
  if (dxf->userFormat) V_LocalFree(dxf->userFormat, __LINE__, __FILE__);
  if (dxf->fontName) V_LocalFree(dxf->fontName, __LINE__, __FILE__);
  if (dxf->extensions) V_LocalFree(dxf->extensions, __LINE__, __FILE__);
  dxf->userFormat = nullptr;
  dxf->fontName = nullptr;
  dxf->extensions = nullptr;
  dxf->extensionCount = 0;
}

// Reads the parts in their fixed stored order, each present when its flag bit is set. On success
// the stream stands at the end of the block; on failure it stays where reading stopped and the dxf
// may hold strings that XlsFreeDxf must release.
int XlsReadDxf(XlsWorkbook* workbook, VKRHANDLE* stream, int32_t length, XlsDxf* dxf) {
  namespace d = celldxf_detail;
  if (!workbook || !stream || !dxf || length < 0) return VK_ERR_INVALID_PARAMETER;
  // The start is kept because the extension list may end before the block does, and the final seek
  // needs the block's true end.
  const int64_t p0 = V_RedirectedSeek(*stream, 0, VK_SEEK_CUR);
  if (p0 < 0) return VK_ERR_FILE_READ;
  d::BlockReader r{*stream, length};
  uint8_t b[8];
  int status = r.Read(b, 6);
  if (status != VK_SUCCESS) return status;
  const uint32_t flags = d::Le32(b);
  const uint32_t flags2 = d::Le16(b + 4);
  // Bits 25 to 29 say which parts follow. Their order is also the order in which the reads below
  // must run.
  dxf->hasNumberFormat = flags >> 25 & 1;
  dxf->hasFont = flags >> 26 & 1;
  dxf->hasAlignment = flags >> 27 & 1;
  dxf->hasBorder = flags >> 28 & 1;
  dxf->hasPattern = flags >> 29 & 1;
  if (dxf->hasNumberFormat && (status = d::ReadNumberFormat(r, flags2, dxf)) != VK_SUCCESS) return status;
  if (dxf->hasFont && (status = d::ReadFont(r, dxf)) != VK_SUCCESS) return status;
  if (dxf->hasAlignment) {
    if ((status = r.Read(b, 8)) != VK_SUCCESS) return status;
    d::ApplyAlignment(flags, flags2, d::Le32(b), dxf);
  }
  if (dxf->hasBorder) {
    if ((status = r.Read(b, 8)) != VK_SUCCESS) return status;
    const uint64_t v = uint64_t(d::Le32(b)) | uint64_t(d::Le32(b + 4)) << 32;
    d::ApplyBorder(workbook, flags, flags2, v, dxf);
  }
  if (dxf->hasPattern) {
    if ((status = r.Read(b, 4)) != VK_SUCCESS) return status;
    const uint32_t c = d::Le32(b);
    // The pattern lies in bits 10 to 15, the foreground in 16 to 22 and the background in 23 to
    // 29. The colours are kept as indexes here, while border colours go through the palette at
    // once.
    if (!(flags >> 16 & 1)) dxf->fillPattern = uint8_t(c >> 10 & 0x3F);
    if (!(flags >> 17 & 1)) dxf->fillForeIndex = uint8_t(c >> 16 & 0x7F);
    if (!(flags >> 18 & 1)) dxf->fillBackIndex = uint8_t(c >> 23 & 0x7F);
  }
  // Bit 30 announces two more bytes, which are passed over so that the extensions start at the
  // right place.
  if ((flags >> 30 & 1) && (status = r.Skip(2)) != VK_SUCCESS) return status;
  // Bytes left over are taken as an extension list, whose head needs 8 bytes; a shorter rest fails
  // the whole read.
  if (r.remaining > 0 && (status = d::ReadExtensions(workbook, r, dxf)) != VK_SUCCESS) return status;
  if (V_RedirectedSeek(*stream, p0 + length, VK_SEEK_SET) < 0) return VK_ERR_FILE_READ;
  return VK_SUCCESS;
}
