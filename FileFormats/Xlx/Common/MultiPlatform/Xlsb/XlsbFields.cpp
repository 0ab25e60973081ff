// Field readers of the XLSB records the workbook model takes in.
#include <cstring>

#include "../XlsxModel.h"
#include "../XlsxStyles.h"
#include "XlsbReader.h"
#include "ChartColor.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace xlsb_fields_detail {

// A record's bytes; the part may have held fewer than the declared size and
// the missing ones read as zeros.
struct XlsbFieldView {
  // The two lengths have different uses: size, the declared one, decides whether a field exists,
  // while stored limits what may be touched. A field inside size but past stored reads as zero.
  const uint8_t* data;
  size_t stored;
  size_t size;

  // Null data gives stored 0 and a negative size gives 0, so no reading method can reach a null
  // pointer or a wrapped length.
  explicit XlsbFieldView(const XlsbRecord* record)
      : data(record->data), stored(record->data ? size_t(record->stored) : 0),
        size(record->size > 0 ? size_t(record->size) : 0) {}
  // U16 and U32 are built on this method, so the bounds test stands in one place and a value cut
  // in the middle keeps its low bytes.
  uint8_t U8(size_t at) const { return at < stored ? data[at] : 0; }
  uint16_t U16(size_t at) const { return uint16_t(U8(at) | U8(at + 1) << 8); }
  uint32_t U32(size_t at) const { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; }
  // Clamped to the end, so the result never lies past End() and a reader given both sees an empty
  // span at worst.
  const uint8_t* At(size_t at) const { return data + (at < stored ? at : stored); }
  const uint8_t* End() const { return data + stored; }
};

// Maps the patterns 2 to 18, the range both callers test for, onto six hatches. Any other value
// leaves the hatch as it was.
void SetHatchOfPattern(uint32_t pattern, XlsxFill* fill) {
  switch (pattern) {
    case 2: case 9: case 15: fill->hatch = 4; break;
    case 3: case 4: case 6: case 12: case 18: fill->hatch = 1; break;
    case 5: case 11: fill->hatch = 0; break;
    case 7: case 13: fill->hatch = 3; break;
    case 8: case 14: case 17: fill->hatch = 2; break;
    case 10: case 16: fill->hatch = 5; break;
    default: break;
  }
}

// Takes ownership of parsed, frees an earlier result and then the raw bytes. Views and cursors
// into the record are dead afterwards, so parsers call it last; a second parse is refused because
// HasData is then false. The record's key must fit the struct, since the key decides how it is
// freed.
void StoreParsed(XlsbRecord* record, void* parsed) {
  XlsbParsed_Free(record->key, record->parsed);
  record->parsed = parsed;
  if (record->data) V_LocalFree(record->data, VK_SRC);
  record->data = nullptr;
  record->stored = 0;
}

// For records read straight into a caller's struct: the bytes go, record->parsed stays. Such a
// record can be read only once.
void FreeRecordData(XlsbRecord* record) {
  if (record->data) V_LocalFree(record->data, VK_SRC);
  record->data = nullptr;
  record->stored = 0;
}

bool HasData(const XlsbRecord* record) { return record && record->data && record->stored > 0 && record->size > 0; }

// One edge of a differential format.
void SetDxfEdge(XlsxDxf* dxf, int edge, uint32_t color, uint32_t style) {
  // A style above 13 is stored as 0, while the line kind is derived from the number as given.
  XlsxBorderSide& side = dxf->border.edges[edge];
  side.color = color;
  side.style = style <= 13 ? int32_t(style) : 0;
  side.lineKind = XlsxBorderStyleToLineKind(int32_t(style));
  // Line kind 5 is the one that does not count as visible; one edge of another kind is enough to
  // clear the mark.
  if (side.lineKind != 5) dxf->border.noVisibleEdge = 0;
  dxf->flags |= kDxfBorder;
}

}  // namespace xlsb_fields_detail

using xlsb_fields_detail::XlsbFieldView;

// Consumes 8 bytes, or what is left, with zeros for the rest. An automatic colour, and a type not
// listed, do not assign *color, so callers set it beforehand to the value they want kept, and pass
// automatic to tell that case apart.
int XlsxWorkbook::ReadXlsbColor(const uint8_t** cursor, const uint8_t* end, uint32_t* color,
                                int32_t* automatic) const {
  if (!cursor || !*cursor || !color) return VK_ERR_INVALID_PARAMETER;
  uint8_t bytes[8] = {0};
  const uint8_t* at = *cursor;
  const size_t left = end && end > at ? size_t(end - at) : 0;
  std::memcpy(bytes, at, left < 8 ? left : 8);
  *cursor = at + (left < 8 ? left : 8);
  if (automatic) *automatic = 0;
  // The type is in the upper seven bits: a first byte of 5 gives type 2, the colour held directly
  // in bytes 4 to 7.
  const int type = bytes[0] >> 1;
  switch (type) {
    case 0:
      if (automatic) *automatic = 1;
      return VK_SUCCESS;
    case 1: *color = ReadIndexedColor(bytes[1]); break;
    // Lowest byte first: 10 20 30 FF in hex becomes 0xFF302010.
    case 2: *color = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24; break;
    case 3: *color = ReadThemeColor(bytes[1]); break;
    default: break;
  }
  const int16_t rawTint = int16_t(uint16_t(bytes[2] | bytes[3] << 8));
  const double tint = rawTint / 32767.0;
  // Without a tint the colour is returned exactly, with no rounding from a trip through HSL.
  if (tint == 0) return VK_SUCCESS;
  double hue = 0, saturation = 0, luminance = 0;
  Chart_RgbToHsl(int32_t(*color), &hue, &saturation, &luminance);
  double l = luminance * 255.0;
  // A negative tint scales the luminance down, a positive one moves it towards 255. At -0.5 a
  // luminance of 200 becomes 100; at 0.5 a luminance of 100 becomes 50 + 127.5 = 177.5.
  if (tint < 0) l = l * (1 + tint);
  else l = l * (1 - tint) + (255 - (1 - tint) * 255);
  *color = Chart_HslToColor(hue, saturation, l / 255.0, 1.0);
  return VK_SUCCESS;
}

// Turns the raw bytes into an XlsbBorderInfo that the record then owns. On an error the record
// keeps its bytes and any earlier result.
int XlsxWorkbook::ParseXlsbBorder(XlsbRecord* record) const {
  if (!xlsb_fields_detail::HasData(record)) return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  auto* info = static_cast<XlsbBorderInfo*>(V_LocalAllocInit(1, sizeof(XlsbBorderInfo), VK_SRC));
  if (!info) return VK_ERR_NO_MEMORY;
  const uint8_t flags = view.U8(0);
  info->diagonalDown = flags & 1;
  info->diagonalUp = flags & 2;
  for (int edge = 0; edge < 5; ++edge) {
    // Five edges of 10 bytes follow the flags byte, at 1, 11, 21, 31 and 41. The style is an
    // edge's first byte and its colour starts at the third.
    const size_t at = 1 + size_t(edge) * 10;
    if (at >= view.size) break;
    info->edges[edge].style = view.U8(at);
    // An edge without a style draws nothing, so its colour is not read.
    if (info->edges[edge].style == 0 || at + 2 >= view.size) continue;
    const uint8_t* cursor = view.At(at + 2);
    int32_t automatic = 0;
    uint32_t color = 0;
    ReadXlsbColor(&cursor, view.End(), &color, &automatic);
    // An automatic edge colour is stored as opaque black; fills use opaque white instead.
    info->edges[edge].color = automatic ? 0xFF000000u : color;
  }
  xlsb_fields_detail::StoreParsed(record, info);
  return VK_SUCCESS;
}

// Fills the caller's struct and leaves the record's bytes in place, so the same record can be read
// again. Colours already in fill act as defaults where the record gives none.
int XlsxWorkbook::ReadXlsbFill(const XlsbRecord* record, XlsxFill* fill) const {
  if (!fill || !xlsb_fields_detail::HasData(record) || record->key != kXlsbFill) return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  const uint32_t pattern = view.U32(0);
  int32_t automatic = 0;
  uint32_t color = 0;
  if (pattern == 0) {
    fill->kind = kFillNone;
    return VK_SUCCESS;
  }
  if (pattern == 40) {
    fill->kind = kFillSolid;
    // Pattern 40 is reduced to a solid fill with the colour found at byte 68. If the number at 64
    // is zero, the fill's colour stays as it was.
    if (view.size > 68 && view.U32(64) != 0) {
      const uint8_t* cursor = view.At(68);
      color = fill->color;
      ReadXlsbColor(&cursor, view.End(), &color, &automatic);
      fill->color = automatic ? 0xFFFFFFFFu : color;
    }
    return VK_SUCCESS;
  }
  // A pattern from 19 up, other than 40, leaves the kind unchanged, yet its colours are still
  // taken over below.
  if (pattern == 1) {
    fill->kind = kFillSolid;
  } else if (pattern >= 2 && pattern <= 18) {
    fill->kind = kFillPattern;
    xlsb_fields_detail::SetHatchOfPattern(pattern, fill);
  }
  if (view.size > 4) {
    const uint8_t* cursor = view.At(4);
    // Starting from the present colour makes a colour of unknown type without a tint leave the
    // fill as it was.
    color = fill->color;
    ReadXlsbColor(&cursor, view.End(), &color, &automatic);
    fill->color = automatic ? 0xFFFFFFFFu : color;
    if (view.size > 12) {
      cursor = view.At(12);
      color = fill->backgroundColor;
      ReadXlsbColor(&cursor, view.End(), &color, &automatic);
      fill->backgroundColor = automatic ? 0xFFFFFFFFu : color;
    }
  }
  return VK_SUCCESS;
}

// Walks a list of typed properties and changes only what they name, marking each in the flags. A
// broken or unexpected property ends the walk with VK_SUCCESS, so the result may hold just the
// properties before it.
int XlsxWorkbook::ReadXlsbDxf(const XlsbRecord* record, XlsxDxf* dxf) const {
  using namespace xlsb_fields_detail;
  if (!dxf || !HasData(record) || record->key != kXlsbDxf) return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  // The properties start at 6 and have a 4-byte header, so 11 is the smallest size with one byte
  // of property data.
  if (view.size < 11) return VK_SUCCESS;
  const bool newBorder = (view.U16(0) & 0x8000) != 0;
  const uint32_t count = view.U16(4);
  // These remember what earlier properties said, because the meaning of a background colour
  // depends on whether a pattern and a foreground came before it.
  bool patternNotSeen = true, foregroundNotSeen = true, firstStopPending = true, foregroundAutomatic = false;
  size_t at = 6;
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t type = view.U16(at);
    const uint32_t cb = view.U16(at + 2);
    const size_t dataAt = at + 4;
    // cb includes the property's own 4-byte header: cb 12 means 8 bytes of data. A value below 4
    // would place the end before the data.
    if (dataAt >= view.size || cb < 4) break;
    const size_t dataEnd = at + cb;
    // Property bytes must lie inside what the part held.
    if (dataEnd > view.stored) break;
    const uint8_t* cursor = view.At(dataAt);
    // The end is that of this property, not of the record, so a colour or text reader cannot run
    // into the next property.
    const uint8_t* end = view.At(dataEnd);
    uint32_t color = 0;
    int32_t automatic = 0;
    if (type == 0x27 || type == 0x28 || type > 0x2C) break;
    switch (type) {
      case 0x00: {
        if (end - cursor < 1) return VK_SUCCESS;
        const uint8_t pattern = *cursor++;
        dxf->flags |= kDxfFill;
        if (pattern == 1) dxf->fill.kind = kFillSolid;
        else if (pattern >= 2 && pattern <= 18) {
          dxf->fill.kind = kFillPattern;
          SetHatchOfPattern(pattern, &dxf->fill);
        } else dxf->fill.kind = kFillNone;
        patternNotSeen = false;
        break;
      }
      case 0x01:
        color = dxf->fill.color;
        ReadXlsbColor(&cursor, end, &color, &automatic);
        dxf->fill.color = automatic ? 0xFFFFFFFFu : color;
        foregroundAutomatic = automatic != 0;
        // A foreground colour with no pattern before it means a solid fill.
        if (patternNotSeen) dxf->fill.kind = kFillSolid;
        dxf->flags |= kDxfFill;
        foregroundNotSeen = false;
        break;
      case 0x02:
        color = dxf->fill.backgroundColor;
        ReadXlsbColor(&cursor, end, &color, &automatic);
        dxf->fill.backgroundColor = automatic ? 0xFFFFFFFFu : color;
        dxf->flags |= kDxfFill;
        // With no pattern the fill is solid and shows the background unless a definite foreground
        // came first. With a pattern but no foreground, a solid fill takes the background and a
        // hatch gets black lines. With a pattern and an automatic foreground, the fill turns solid
        // in the background colour.
        if (patternNotSeen) {
          dxf->fill.kind = kFillSolid;
          if (foregroundNotSeen || foregroundAutomatic) dxf->fill.color = dxf->fill.backgroundColor;
        } else if (foregroundNotSeen) {
          if (dxf->fill.kind == kFillSolid) dxf->fill.color = dxf->fill.backgroundColor;
          else if (dxf->fill.kind == kFillPattern) dxf->fill.color = 0xFF000000u;
        } else if (foregroundAutomatic) {
          dxf->fill.kind = kFillSolid;
          dxf->fill.color = dxf->fill.backgroundColor;
        }
        break;
      case 0x03:
        dxf->fill.kind = kFillSolid;
        dxf->flags |= kDxfFill;
        cursor = end;
        break;
      case 0x04:
        // Only the first stop counts: 10 bytes are passed over, its colour becomes the fill
        // colour, and later stops are skipped whole.
        if (firstStopPending && end - cursor >= 10) {
          cursor += 10;
          color = dxf->fill.color;
          ReadXlsbColor(&cursor, end, &color, &automatic);
          dxf->fill.color = automatic ? 0xFFFFFFFFu : color;
          firstStopPending = false;
        }
        cursor = end;
        break;
      case 0x05:
        color = dxf->font.font.color;
        ReadXlsbColor(&cursor, end, &color, &automatic);
        dxf->font.font.color = automatic ? 0xFF000000u : color;
        dxf->flags |= kDxfFont;
        dxf->font.flags |= kDxfFontColor;
        break;
      case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: {
        // The inner vertical and horizontal edges are taken only when bit 15 of the first word is
        // set; otherwise they are stepped over.
        if ((type == 0x0B || type == 0x0C) && !newBorder) {
          cursor = end;
          break;
        }
        // Indexed by type - 0x06, so 0x06 is the top edge, 0x0A the diagonal and 0x0C the
        // horizontal one. The order must follow the case labels.
        static const int edgeOfType[7] = {kEdgeTop, kEdgeBottom, kEdgeLeft, kEdgeRight, kEdgeDiagonal,
                                          kEdgeVertical, kEdgeHorizontal};
        color = 0;
        ReadXlsbColor(&cursor, end, &color, &automatic);
        // The 2-byte style stands after the 8 bytes of colour, so the colour must be read first
        // even when it is automatic.
        if (end - cursor < 2) return VK_SUCCESS;
        const uint32_t style = uint32_t(cursor[0] | cursor[1] << 8);
        cursor += 2;
        SetDxfEdge(dxf, edgeOfType[type - 0x06], automatic ? 0xFF000000u : color, style);
        break;
      }
      case 0x0D: case 0x0E:
        if (end - cursor < 1) return VK_SUCCESS;
        if (type == 0x0D) dxf->border.diagonalUp = *cursor != 0;
        else dxf->border.diagonalDown = *cursor != 0;
        ++cursor;
        break;
      case 0x18: {
        char* face = nullptr;
        if (XlsbReadShortWideString(&cursor, end, &face) != VK_SUCCESS) return VK_SUCCESS;
        // Clearing the whole array and copying at most one byte less than its size keeps the name
        // terminated; a longer name is cut.
        std::memset(dxf->font.font.faceName, 0, sizeof dxf->font.font.faceName);
        if (face) std::strncpy(dxf->font.font.faceName, face, sizeof dxf->font.font.faceName - 1);
        XlsbText_Free(&face);
        dxf->flags |= kDxfFont;
        dxf->font.flags |= kDxfFontName;
        break;
      }
      case 0x19: case 0x1A: {
        if (end - cursor < 2) return VK_SUCCESS;
        const uint32_t value = uint32_t(cursor[0] | cursor[1] << 8);
        cursor += 2;
        if (type == 0x19) {
          dxf->font.font.weight = int32_t(value);
          dxf->font.flags |= kDxfFontWeight;
        } else {
          dxf->font.font.underline = value != 0;
          dxf->font.flags |= kDxfFontUnderline;
        }
        dxf->flags |= kDxfFont;
        break;
      }
      case 0x1C: case 0x1D: case 0x22: case 0x23: {
        if (end - cursor < 1) return VK_SUCCESS;
        const uint8_t value = *cursor++;
        if (type == 0x1C) { dxf->font.font.italic = value != 0; dxf->font.flags |= kDxfFontItalic; }
        if (type == 0x1D) { dxf->font.font.strikeout = value != 0; dxf->font.flags |= kDxfFontStrike; }
        if (type == 0x22) { dxf->font.font.charset = value; dxf->font.flags |= kDxfFontCharset; }
        if (type == 0x23) { dxf->font.font.pitchAndFamily = value; dxf->font.flags |= kDxfFontFamily; }
        dxf->flags |= kDxfFont;
        break;
      }
      case 0x24: {
        if (end - cursor < 4) return VK_SUCCESS;
        const uint32_t twips = uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8 | uint32_t(cursor[2]) << 16 |
                               uint32_t(cursor[3]) << 24;
        cursor += 4;
        // Twips become whole pixels at the workbook's vertical resolution: 220 twips at 96 dpi are
        // 14.67, rounded to 15. The height is then stored as -15.
        const double size = double(int64_t(double(twips) * resolutionY / 1440.0 + 0.5));
        dxf->font.font.size = size;
        dxf->font.font.height = -int32_t(size + 0.5);
        dxf->flags |= kDxfFont;
        dxf->font.flags |= kDxfFontSize;
        break;
      }
      case 0x26: {
        char* format = nullptr;
        if (XlsbReadShortWideString(&cursor, end, &format) != VK_SUCCESS) return VK_SUCCESS;
        // The property may occur twice, so the earlier text is freed before the new one is taken
        // over; dxf owns it from here on.
        XlsbText_Free(&dxf->numberFormat);
        dxf->numberFormat = format;
        dxf->flags |= kDxfNumberFormat;
        break;
      }
      case 0x29:
        if (end - cursor < 2) return VK_SUCCESS;
        dxf->numberFormatId = int32_t(cursor[0] | cursor[1] << 8);
        cursor += 2;
        dxf->flags |= kDxfNumberFormat;
        break;
      default:
        cursor = end;  // alignment, protection and font details not kept
        break;
    }
    // Each case has to use up exactly its property's bytes. A pattern property with two data
    // bytes, for instance, is applied but ends the walk, as one byte is left over.
    if (cursor != end) break;
    at = dataEnd;
  }
  return VK_SUCCESS;
}

// Needs the 11 fixed bytes; colour, scheme and name are taken as far as the declared size reaches.
// automaticColor, if given, is set to 1 only for an automatic colour, which the stored black would
// not reveal.
int XlsxWorkbook::ParseXlsbFont(XlsbRecord* record, int32_t* automaticColor) const {
  if (!xlsb_fields_detail::HasData(record) || record->size < 11) return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  if (automaticColor) *automaticColor = 0;
  auto* info = static_cast<XlsbFontInfo*>(V_LocalAllocInit(1, sizeof(XlsbFontInfo), VK_SRC));
  if (!info) return VK_ERR_NO_MEMORY;
  info->height = view.U16(0);
  info->flags = view.U16(2);
  info->weight = view.U16(4);
  info->script = view.U16(6);
  info->underline = view.U8(8);
  info->family = view.U8(9);
  info->charset = view.U8(10);
  if (view.size > 12) {
    // The colour takes bytes 12 to 19, so a declared size of 13 to 19 cuts it short and is a
    // format error.
    if (view.size - 12 < 8) {
      V_LocalFree(info, VK_SRC);
      return VK_ERR_FORMAT;
    }
    const uint8_t* cursor = view.At(12);
    int32_t automatic = 0;
    uint32_t color = 0;
    ReadXlsbColor(&cursor, view.End(), &color, &automatic);
    info->color = automatic ? 0xFF000000u : color;
    if (automatic && automaticColor) *automaticColor = 1;
    if (view.size > 20) info->scheme = view.U8(20);
    // Unlike the numeric fields, the name needs bytes that are really there. When the data ends
    // before it, the font is still accepted without a name.
    if (view.size > 21 && view.stored > 21) {
      cursor = view.At(21);
      char* name = nullptr;
      const int status = XlsbReadWideString(0, 0, &cursor, view.End(), &name);
      if (status != VK_SUCCESS) {
        V_LocalFree(info, VK_SRC);
        return status;
      }
      // The font owns the name now. XlsbParsed_Free releases it under the key kXlsbFont, so a
      // record with another key would lose it.
      info->name = name;
    }
  }
  xlsb_fields_detail::StoreParsed(record, info);
  return VK_SUCCESS;
}

int XlsbRecord::ParseSheetInfo(XlsbRecord* record) {
  if (!xlsb_fields_detail::HasData(record)) return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  auto* info = static_cast<XlsbSheetInfo*>(V_LocalAllocInit(1, sizeof(XlsbSheetInfo), VK_SRC));
  if (!info) return VK_ERR_NO_MEMORY;
  info->state = view.U32(0);
  // The texts normally start at 8. If the id at 4 is zero, the id is read from 8 instead and the
  // texts start at 12.
  size_t at = 8;
  if (view.size > 4) info->sheetId = view.U32(4);
  if (view.size > 8 && info->sheetId == 0) {
    info->sheetId = view.U32(8);
    at = 12;
  }
  int status = VK_SUCCESS;
  const uint8_t* cursor = view.At(at);
  // The relationship id comes first and moves the cursor to the name, so a failure there must also
  // stop the second read.
  if (cursor < view.End()) status = XlsbReadWideString(1, 0, &cursor, view.End(), &info->relationshipId);
  if (status == VK_SUCCESS && cursor < view.End()) status = XlsbReadWideString(0, 0, &cursor, view.End(), &info->name);
  if (status != VK_SUCCESS) {
    // The key is given outright so that a text already read is freed together with the struct.
    XlsbParsed_Free(kXlsbBundleSh, info);
    return status;
  }
  xlsb_fields_detail::StoreParsed(record, info);
  return VK_SUCCESS;
}

// Expects a count and exactly that many 12-byte entries: 2 entries need a declared size of 28, all
// of it stored. Trailing bytes are refused as well.
int XlsbRecord::ParseExternSheet(XlsbRecord* record) {
  if (!record || record->key != kXlsbExternSheet || !xlsb_fields_detail::HasData(record))
    return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  const uint64_t count = view.U32(0);
  // In 64 bits: 4 + 12n must not wrap; the entries must be in the part.
  if (4 + 12 * count != uint64_t(record->size) || 4 + 12 * count > view.stored) return VK_ERR_FORMAT;
  auto* table = static_cast<XlsbExternSheet*>(V_LocalAllocInit(1, sizeof(XlsbExternSheet), VK_SRC));
  if (!table) return VK_ERR_NO_MEMORY;
  // A count of zero is valid and leaves entries without an array, which XlsbParsed_Free allows
  // for.
  if (count > 0) {
    table->entries = static_cast<XlsbXti*>(V_LocalAllocInit(size_t(count), sizeof(XlsbXti), VK_SRC));
    if (!table->entries) {
      V_LocalFree(table, VK_SRC);
      return VK_ERR_NO_MEMORY;
    }
    for (uint64_t i = 0; i < count; ++i) {
      // Entry 1 has its three numbers at 16, 20 and 24.
      table->entries[i].supportingLink = int32_t(view.U32(4 + 12 * i));
      table->entries[i].firstSheet = int32_t(view.U32(8 + 12 * i));
      table->entries[i].lastSheet = int32_t(view.U32(12 + 12 * i));
    }
  }
  table->count = uint32_t(count);
  xlsb_fields_detail::StoreParsed(record, table);
  return VK_SUCCESS;
}

int XlsbRecord::ParseCountPair(XlsbRecord* record) {
  if (!xlsb_fields_detail::HasData(record) || record->size != 8) return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  auto* pair = static_cast<XlsbCountPair*>(V_LocalAllocInit(1, sizeof(XlsbCountPair), VK_SRC));
  if (!pair) return VK_ERR_NO_MEMORY;
  pair->first = view.U32(0);
  pair->second = view.U32(4);
  xlsb_fields_detail::StoreParsed(record, pair);
  return VK_SUCCESS;
}

// startOffset is where the flags byte stands, so the same code serves records with bytes before
// the string. The text follows it, then the runs if bit 0 is set, then the phonetic text if bit 1
// is set, and each part starts where the previous one ended.
int XlsbRecord::ParseRichString(XlsbRecord* record, int32_t startOffset) {
  if (!xlsb_fields_detail::HasData(record) || startOffset < 0 || startOffset > 255) return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  auto* rich = static_cast<XlsbRichString*>(V_LocalAllocInit(1, sizeof(XlsbRichString), VK_SRC));
  if (!rich) return VK_ERR_NO_MEMORY;
  const size_t base = size_t(startOffset);
  const uint8_t flags = view.U8(base);
  const uint8_t* cursor = view.At(base + 1);
  const uint8_t* end = view.End();
  int status = VK_SUCCESS;
  if (cursor < end) status = XlsbReadWideString(0, 0, &cursor, end, &rich->text);
  if (status == VK_SUCCESS && (flags & 1) && end - cursor >= 4) {
    const uint32_t count = uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8 | uint32_t(cursor[2]) << 16 |
                           uint32_t(cursor[3]) << 24;
    cursor += 4;
    // Runs beyond the record's bytes are not allocated for.
    const uint64_t present = uint64_t(end - cursor) / 4;
    // The smaller number wins: a count of 1000 with 40 bytes left gives 10 runs.
    const uint64_t runs = count < present ? count : present;
    if (runs > 0) {
      rich->runStarts = static_cast<uint16_t*>(V_LocalAllocInit(size_t(runs), sizeof(uint16_t), VK_SRC));
      rich->runFonts = static_cast<uint16_t*>(V_LocalAllocInit(size_t(runs), sizeof(uint16_t), VK_SRC));
      // If just one of the two arrays was allocated, it is released with the struct in the error
      // branch below.
      if (!rich->runStarts || !rich->runFonts) status = VK_ERR_NO_MEMORY;
      for (uint64_t i = 0; status == VK_SUCCESS && i < runs; ++i) {
        rich->runStarts[i] = uint16_t(cursor[0] | cursor[1] << 8);
        rich->runFonts[i] = uint16_t(cursor[2] | cursor[3] << 8);
        cursor += 4;
      }
      rich->runCount = int32_t(runs);
    }
  }
  if (status == VK_SUCCESS && (flags & 2) && cursor < end) {
    status = XlsbReadWideString(0, 0, &cursor, end, &rich->phoneticText);
    if (status == VK_SUCCESS && end - cursor >= 4)
      rich->phoneticRunCount = int32_t(uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8 | uint32_t(cursor[2]) << 16 |
                                       uint32_t(cursor[3]) << 24);
  }
  if (status != VK_SUCCESS) {
    // The struct may be half filled here; freeing under kXlsbSstItem releases both texts and both
    // run arrays.
    XlsbParsed_Free(kXlsbSstItem, rich);
    return status;
  }
  xlsb_fields_detail::StoreParsed(record, rich);
  return VK_SUCCESS;
}

// Accepts the exact record size only, and frees the record's bytes once info is filled, so a
// second call on the same record fails.
int XlsbReadColumnInfo(XlsbRecord* record, XlsbColumnInfo* info) {
  if (!info || !xlsb_fields_detail::HasData(record) || record->key != kXlsbColInfo || record->size != 18)
    return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  // Zero-based columns become 1 to 16384. The addition is done in 64 bits because the largest
  // int32 plus 1 would overflow.
  auto clampColumn = [](int64_t c) { return int32_t(c < 1 ? 1 : c > 16384 ? 16384 : c); };
  info->firstColumn = clampColumn(int64_t(int32_t(view.U32(0))) + 1);
  info->lastColumn = clampColumn(int64_t(int32_t(view.U32(4))) + 1);
  // A reversed pair shrinks to its last column: 9 to 4 becomes 4 to 4.
  if (info->lastColumn < info->firstColumn) info->firstColumn = info->lastColumn;
  // The width is in 1/256 units: 2560 gives 10.
  info->width = view.U32(8) / 256.0;
  info->styleIndex = int32_t(view.U32(12));
  // For example 0x1203 means hidden, user width, outline level 2 and collapsed.
  const uint16_t flags = view.U16(16);
  info->hidden = flags & 1;
  info->userWidth = flags >> 1 & 1;
  info->bestFit = flags >> 2 & 1;
  info->phonetic = flags >> 3 & 1;
  info->outlineLevel = flags >> 8 & 7;
  info->collapsed = flags >> 12 & 1;
  xlsb_fields_detail::FreeRecordData(record);
  return VK_SUCCESS;
}

// Like the column reader it uses up the record, but it accepts a size above the 13 bytes it needs.
// A row out of range leaves both info and the record untouched.
int XlsbReadRowHeader(XlsbRecord* record, XlsbRowInfo* info) {
  if (!info || !xlsb_fields_detail::HasData(record) || record->key != kXlsbRowHdr || record->size < 13)
    return VK_ERR_INVALID_PARAMETER;
  XlsbFieldView view(record);
  const uint32_t row = view.U32(0);
  // Rows beyond the sheet would size the row table from outside bytes.
  if (row >= 1048576u) return VK_ERR_FORMAT;
  info->row = int32_t(row) + 1;
  info->styleIndex = int32_t(view.U32(4));
  // The height is in twentieths: 300 gives 15.
  info->height = view.U16(8) / 20.0;
  // For example 0x31 means outline level 1, hidden and custom height.
  const uint8_t flags = view.U8(11);
  info->outlineLevel = flags & 7;
  info->collapsed = flags >> 3 & 1;
  info->hidden = flags >> 4 & 1;
  info->customHeight = flags >> 5 & 1;
  info->customFormat = flags >> 6 & 1;
  info->phonetic = view.U8(12) & 1;
  xlsb_fields_detail::FreeRecordData(record);
  return VK_SUCCESS;
}

// Reads the 8 bytes before a cell's value. The cursor and the prefix change only on success, so a
// caller sees its old position after an error.
int XlsbReadCellPrefix(const uint8_t** cursor, const uint8_t* end, XlsbCellPrefix* prefix) {
  if (!cursor || !*cursor || !end || !prefix || *cursor > end || end - *cursor < 8) return VK_ERR_INVALID_PARAMETER;
  const uint8_t* at = *cursor;
  const uint32_t column = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
  if (column >= 16384u) return VK_ERR_FORMAT;
  const uint32_t style = uint32_t(at[4]) | uint32_t(at[5]) << 8 | uint32_t(at[6]) << 16 | uint32_t(at[7]) << 24;
  prefix->column = int32_t(column) + 1;
  // The low 24 bits are the style and bit 24 the phonetic mark: 0x01000005 is style 5 with the
  // mark set.
  prefix->styleIndex = style & 0xFFFFFF;
  prefix->phonetic = style >> 24 & 1;
  *cursor = at + 8;
  return VK_SUCCESS;
}

// The 4-byte form carries no column: the cell stands right of the previous one, so the caller must
// pass on the last column. 0 starts at column 1, and 16384 is refused as nothing lies beyond it.
int XlsbReadShortCellPrefix(const uint8_t** cursor, const uint8_t* end, int32_t previousColumn,
                            XlsbCellPrefix* prefix) {
  if (!cursor || !*cursor || !end || !prefix || *cursor > end || end - *cursor < 4) return VK_ERR_INVALID_PARAMETER;
  if (previousColumn < 0 || previousColumn >= 16384) return VK_ERR_FORMAT;
  const uint8_t* at = *cursor;
  const uint32_t style = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
  prefix->column = previousColumn + 1;
  prefix->styleIndex = style & 0xFFFFFF;
  prefix->phonetic = style >> 24 & 1;
  *cursor = at + 4;
  return VK_SUCCESS;
}

// Bit 1 chooses between a 30-bit integer and the upper 30 bits of a double, and bit 0 divides by
// 100. 49383 is 12345 * 4 + 3, so it gives 123.45; 0x3FF00000 gives 1.0.
double XlsbDecodeRk(const uint32_t* rk) {
  if (!rk) return 0;
  const uint32_t v = *rk;
  double value;
  if (v & 2) {
    // The shift is done on the signed value to keep the sign: 0xFFFFFFFE gives -1.
    value = double(int32_t(v) >> 2);
  } else {
    // The two flag bits are masked off and the low 32 bits of the double are zero.
    const uint64_t bits = uint64_t(v & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  if (v & 1) value /= 100;
  return value;
}

// Frees the texts but not the entry itself, so it also suits entries that lie inside a larger
// block.
void XlsbDefinedName_Clear(XlsbDefinedName* entry) {
  if (!entry) return;
  XlsbText_Free(&entry->name);
  XlsbText_Free(&entry->formula);
  XlsbText_Free(&entry->comment);
  for (char*& text : entry->texts) XlsbText_Free(&text);
}

// Frees what the struct owns and then the struct. The key alone decides the cast, so it must match
// the type that was stored; null is accepted. A key not listed frees just the block, which is
// enough for structs without pointers such as the count pair.
void XlsbParsed_Free(int32_t key, void* parsed) {
  if (!parsed) return;
  switch (key) {
    case kXlsbSstItem: case kXlsbCellRString: {
      auto* rich = static_cast<XlsbRichString*>(parsed);
      XlsbText_Free(&rich->text);
      XlsbText_Free(&rich->phoneticText);
      if (rich->runStarts) V_LocalFree(rich->runStarts, VK_SRC);
      if (rich->runFonts) V_LocalFree(rich->runFonts, VK_SRC);
      break;
    }
    case kXlsbFont: XlsbText_Free(&static_cast<XlsbFontInfo*>(parsed)->name); break;
    case kXlsbName: XlsbDefinedName_Clear(static_cast<XlsbDefinedName*>(parsed)); break;
    case kXlsbBundleSh: {
      auto* info = static_cast<XlsbSheetInfo*>(parsed);
      XlsbText_Free(&info->relationshipId);
      XlsbText_Free(&info->name);
      break;
    }
    case kXlsbExternSheet: {
      auto* table = static_cast<XlsbExternSheet*>(parsed);
      if (table->entries) V_LocalFree(table->entries, VK_SRC);
      break;
    }
    default: break;
  }
  V_LocalFree(parsed, VK_SRC);
}
