/*
 * Answers queries about a font's names, file bytes, metrics, glyph ids and advances from face_,
 * the face it resolved to. Measurements start as design units and are multiplied by k, the size at
 * a dpi divided by the face's upem; a few methods hand back the design units unscaled. The dpi
 * comes from the caller or the engine through EngineDpi. Bad arguments mostly give a VK_ERR code,
 * and 1 means success in the status-returning methods.
 */
#include "FontImpl.h"

#include <hb.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "FontTables.h"
#include "Guard.h"
#include "TextLayout.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

// Windows-1252 for the codes 0x80-0x9F, which single-byte fonts use.
const uint16_t kCp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                              0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Outside 0x80-0x9F the code is its own code point: 0xE9 stays 0xE9, while 0x80 becomes 0x20AC.
// The unassigned codes, such as 0x81, give U+FFFD.
uint32_t CodeToUnicode(uint32_t c) { return c >= 0x80 && c < 0xA0 ? kCp1252[c - 0x80] : c; }

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double v) { return int32_t(std::lround(v)); }

}  // namespace

// Falls back to 96 for a null engine or a zero, negative or non-finite dpi, so no caller scales by
// such a value.
double EngineDpi(Engine* engine) {
  if (!engine) return 96.0;
  const double dpi = engine->GetDpi();
  return std::isfinite(dpi) && dpi > 0 ? dpi : 96.0;
}

// Bold and italic come from the face, so a bold request met by a regular face reports no bold.
// Underline and strikeout come from the requested style_.
uint32_t FontImpl::Slot4() {
  return (face_->style & (FontStyleBold | FontStyleItalic)) |
         (style_ & (FontStyleUnderline | FontStyleStrikeout));
}

int32_t FontImpl::GetFamilyNameW(wchar_t* buffer, int32_t capacity) {
  return Guard([&]() -> int32_t {
    if (!buffer || capacity <= 0) return VK_ERR_INVALID_PARAMETER;
    DecodedText t;
    DecodeUtf8(family_.c_str(), int32_t(family_.size()), t);
    // The extra one is the terminator: a five-character name needs capacity 6.
    if (int64_t(t.cps.size()) + 1 > capacity) {
      buffer[0] = 0;
      return VK_ERR_BUFFER_TOO_SMALL;
    }
    // Each code point takes one element, which relies on a 32-bit wchar_t.
    for (size_t i = 0; i < t.cps.size(); ++i) buffer[i] = wchar_t(t.cps[i]);
    buffer[t.cps.size()] = 0;
    return 1;
  });
}

int32_t FontImpl::GetFamilyName(char* buffer, int32_t capacity) { return CopyName(family_, buffer, capacity); }

// The face name is the family actually chosen: callers compare it with the
// family they asked for to detect substitution.
int32_t FontImpl::Slot7(char* buffer, int32_t capacity) { return CopyName(family_, buffer, capacity); }

// A null buffer asks for the file's length. Otherwise the copy is cut to size and the count copied
// is returned.
uint32_t FontImpl::Slot8(void* buffer, uint32_t size) {
  unsigned len = 0;
  const char* data = hb_blob_get_data(face_->blob, &len);
  if (!data || len == 0) return 0xFFFFFFFFu;
  if (!buffer) return len;
  if (size < 16) return 0xFFFFFFFFu;
  const uint32_t n = size < len ? size : len;
  std::memcpy(buffer, data, n);
  return n;
}

FontMetrics FontImpl::Slot10(Engine* engine, double dpi) {
  FontMetrics m{};
  if (!std::isfinite(dpi) || dpi <= 0) dpi = EngineDpi(engine);
  const double k = SizeAt(dpi) / face_->upem;
  m.ascent = Round(face_->Ascent() * k);
  m.descent = Round(face_->Descent() * k);
  // Ascent and descent round separately and can exceed the rounded spacing: 10.5 and 3.5 become 11
  // + 4 = 15 against 14.
  m.height = std::max(Round(face_->LineSpacing() * k), m.ascent + m.descent);
  m.typoAscent = Round(face_->typoAscent * k);
  m.typoDescent = Round(face_->typoDescent * k);
  m.avgCharWidth = Round(face_->avgWidth * k);
  m.maxCharWidth = Round(face_->maxAdvance * k);
  return m;
}

int32_t FontImpl::Slot11(Engine*) { return face_->upem; }

int32_t FontImpl::Slot12(Engine*, const wchar_t* text, int32_t count, uint16_t* glyphs) {
  return Guard([&]() -> int32_t {
    if (!text || !glyphs || count < 0) return VK_ERR_INVALID_PARAMETER;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t c = uint32_t(text[i]);
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && uint32_t(text[i + 1]) >= 0xDC00 &&
          uint32_t(text[i + 1]) < 0xE000) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
        glyphs[i] = uint16_t(face_->Glyph(c));
        // The low half gets glyph 0, keeping glyphs aligned index by index with text.
        glyphs[++i] = 0;
        continue;
      }
      glyphs[i] = uint16_t(face_->Glyph(c));
    }
    return 1;
  });
}

int32_t FontImpl::Slot13(Engine*, uint16_t* widths) {
  if (!widths) return VK_ERR_INVALID_PARAMETER;
  for (uint32_t c = 0; c < 256; ++c) {
    const double adv = CharAdvance(face_, CodeToUnicode(c));
    // Widths stay in design units, clamped to fit 16 bits.
    widths[c] = uint16_t(adv < 0 ? 0 : adv > 0xFFFF ? 0xFFFF : std::lround(adv));
  }
  return 1;
}

int32_t FontImpl::Slot14(Engine* engine, uint32_t first, uint32_t last, AbcWidth* out) {
  // The upper bound also keeps ++c from wrapping, which would make the loop endless. The caller's
  // array needs last - first + 1 entries.
  if (!out || last < first || last > 0x10FFFF) return VK_ERR_INVALID_PARAMETER;
  const double k = SizeAt(EngineDpi(engine)) / face_->upem;
  for (uint32_t c = first; c <= last; ++c) {
    const uint32_t g = face_->Glyph(c);
    const int32_t advance = Round(GlyphCharAdvance(face_, c, g) * k);
    hb_glyph_extents_t ext{};
    AbcWidth w{0, advance, 0};
    // A space the face lacks draws nothing: no box extents.
    if (!IsMissingSpaceGlyph(c, g) && hb_font_get_glyph_extents(face_->hbFont, g, &ext) && ext.width > 0) {
      w.a = Round(ext.x_bearing * k);
      w.b = std::max(1, Round(ext.width * k));
      // Taking the remainder makes a + b + c equal the advance exactly. It goes negative when ink
      // overhangs: advance 10, a 1, b 11 gives -2.
      w.c = advance - w.a - w.b;
    }
    out[c - first] = w;
  }
  return 1;
}

int32_t FontImpl::Slot15(Engine*, uint32_t table, uint32_t position, void* buffer, uint32_t* length) {
  return Guard([&]() -> int32_t {
    if (!length) return VK_ERR_INVALID_PARAMETER;
    std::vector<uint8_t> bytes;
    const uint32_t tag = FontTableTag(table);
    // A zero tag selects the whole font instead of one table.
    if (tag) {
      bytes = FontTableBytes(*face_, tag);
      if (bytes.empty()) return VK_ERR_NOT_AVAILABLE;
    } else if (!StandaloneFont(*face_, bytes)) {
      return VK_ERR_NOT_AVAILABLE;
    }
    // A position equal to the size is accepted and leaves 0 bytes available.
    if (position > bytes.size()) return VK_ERR_BAD_POSITION;
    const uint32_t available = uint32_t(bytes.size() - position);
    if (!buffer) {
      *length = available;
      return 1;
    }
    // With a buffer, *length is the count wanted, and asking for too much fails without copying.
    // For 100 bytes at position 40, up to 60 may be read.
    if (*length > available) return VK_ERR_FILE_READ;
    std::memcpy(buffer, bytes.data() + position, *length);
    return 1;
  });
}

int32_t FontImpl::Slot16(Engine* engine, uint32_t first, uint32_t last, double* advances, int32_t option) {
  if (!advances || last < first || last > 0x10FFFF || (option != 0 && option != 1))
    return VK_ERR_INVALID_PARAMETER;
  // Option 1 returns design units, option 0 scaled but unrounded advances.
  const double k = option == 1 ? 1.0 : SizeAt(EngineDpi(engine)) / face_->upem;
  for (uint32_t c = first; c <= last; ++c) advances[c - first] = CharAdvance(face_, c) * k;
  return 1;
}

int32_t FontImpl::Slot17(Engine*, const wchar_t* text, int32_t count) {
  return Guard([&]() -> int32_t {
    DecodedText t;
    if (!DecodeWide(text, count, t)) return VK_ERR_INVALID_PARAMETER;
    // Control characters below 0x20 need no glyph; the first other character without one ends the
    // test with 0.
    for (uint32_t c : t.cps)
      if (c >= 0x20 && !face_->Glyph(c)) return 0;
    return 1;
  });
}

int32_t FontImpl::HasFamilyNameW(const wchar_t* family) {
  if (!family) return 0;
  wchar_t name[1024];
  // A name that does not fit the local buffer counts as no match.
  if (GetFamilyNameW(name, 1024) != 1) return 0;
  return std::wcscmp(name, family) == 0 ? 1 : 0;
}

int32_t FontImpl::HasFamilyName(const char* family) { return family && family_ == family ? 1 : 0; }

// Unrounded, unlike the height from Slot10.
double FontImpl::Slot20(Engine* engine) {
  return face_->LineSpacing() * SizeAt(EngineDpi(engine)) / face_->upem;
}

}  // namespace vkdrw
