#include "TextLayout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <strings.h>

#include "FontFace.h"

namespace vkdrw {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHardBreak(uint32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }
bool IsSpace(uint32_t c) {
  return c == ' ' || c == '\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x205F;
}
bool IsWide(uint32_t c) {  // ideographic text breaks between any two characters
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF01 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFF);
}
bool BreaksAfter(uint32_t c) { return c == '-' || c == 0x2010 || c == 0x2013 || c == 0x2014 || IsWide(c); }
bool NeedsShaping(uint32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0590 && c <= 0x109F) || (c >= 0x1780 && c <= 0x18AF) ||
         (c >= 0x1A00 && c <= 0x1CFF) || (c >= 0xA800 && c <= 0xABFF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || c == 0x200C || c == 0x200D;
}
bool Invisible(uint32_t c) { return c < 0x20 || IsHardBreak(c) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF; }

}  // namespace

bool DecodeWide(const wchar_t* text, int32_t length, DecodedText& out) {
  out.Clear();
  if (!text && length != 0) return false;
  int32_t n = length;
  if (n < 0) {
    n = 0;
    while (text[n]) ++n;
  }
  out.cps.reserve(size_t(n));
  out.source.reserve(size_t(n) + 1);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t c = uint32_t(text[i]);
    out.source.push_back(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && uint32_t(text[i + 1]) >= 0xDC00 &&
        uint32_t(text[i + 1]) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
      c = kReplacement;
    }
    out.cps.push_back(c);
  }
  out.source.push_back(n);
  return true;
}

bool DecodeUtf8(const char* text, int32_t length, DecodedText& out) {
  out.Clear();
  if (!text && length != 0) return false;
  const int32_t n = length < 0 ? int32_t(std::strlen(text)) : length;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  int32_t i = 0;
  // An ASCII head, most texts whole: one code point per byte.
  while (i < n && s[i] < 0x80) ++i;
  out.cps.resize(size_t(i));
  out.source.resize(size_t(i));
  for (int32_t k = 0; k < i; ++k) {
    out.cps[size_t(k)] = s[k];
    out.source[size_t(k)] = k;
  }
  while (i < n) {
    out.source.push_back(i);
    const uint8_t b = s[i];
    int32_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    bool ok = len > 0 && i + len <= n;
    for (int32_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else c = c << 6 | (s[i + k] & 0x3F);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) ok = false;
    if (!ok) {
      c = kReplacement;
      len = 1;
    }
    out.cps.push_back(c);
    i += len;
  }
  out.source.push_back(n);
  return true;
}

void AppendUtf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | c >> 6);
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | c >> 12);
    s += char(0x80 | (c >> 6 & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18 & 7));
    s += char(0x80 | (c >> 12 & 0x3F));
    s += char(0x80 | (c >> 6 & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
}

// Drawn as nothing, not as the missing-glyph box: the fraction of the em
// its name gives (a hair space a sixteenth, as the shaper's fallback), a
// figure or punctuation space the face's digit or full stop.
double MissingSpaceWidth(const Face* face, uint32_t c) {
  const double em = face->upem;
  if (c == 0x2000 || c == 0x2002) return em / 2;
  if (c == 0x2001 || c == 0x2003 || c == 0x3000) return em;
  if (c == 0x2004) return em / 3;
  if (c == 0x2006) return em / 6;
  if (c == 0x2009) return em / 5;
  if (c == 0x200A) return em / 16;
  if (c == 0x205F) return em * 4 / 18;
  const uint32_t like = c == 0x2007 ? face->Glyph('0') : c == 0x2008 ? face->Glyph('.') : 0;
  return like ? face->Advance(like) : em / 4;
}

bool IsMissingSpaceGlyph(uint32_t c, uint32_t glyph) { return !glyph && c != '\t' && IsSpace(c); }

double CharAdvance(const Face* face, uint32_t c) { return GlyphCharAdvance(face, c, face->Glyph(c)); }

double GlyphCharAdvance(const Face* face, uint32_t c, uint32_t glyph) {
  return IsMissingSpaceGlyph(c, glyph) ? MissingSpaceWidth(face, c) : face->Advance(glyph);
}

LineMetrics MetricsAt(const Face* face, double size) {
  const double k = size / face->upem;
  return {face->Ascent() * k, face->Descent() * k, face->LineSpacing() * k};
}

namespace {

// ShapePlainAscii through the face's calls, for faces whose first-glyph
// tables do not hold the text.
bool ShapePlainAsciiByCalls(const Face* face, double size, const DecodedText& text, ShapedText& out) {
  const size_t n = text.cps.size();
  const bool hasSpace = face->Glyph(' ') != 0;
  for (uint32_t c : text.cps)
    if (c < 0x20 || c > 0x7E || (c == ' ' ? !hasSpace : !face->Glyph(c))) return false;
  out.glyphs.resize(n);
  out.advance.resize(n);
  out.prefix.resize(n + 1);
  const double k = size / face->upem;
  double pen = 0;
  out.prefix[0] = 0;
  for (size_t c = 0; c < n; ++c) {
    const uint32_t g = face->Glyph(text.cps[c]);
    out.glyphs[c] = {g, face, pen, 0.0, int32_t(c)};
    const double advance = face->Advance(g) * k;
    out.advance[c] = advance;
    pen += advance;
    out.prefix[c + 1] = pen;
  }
  return true;
}

// Printable ASCII the face has every glyph of, the bulk of body text: one
// run of the face, no fallback, no shaping, no break but after spaces. The
// same glyphs and the same sums as the general loop below.
// One pass over the face's tables of its first glyphs and advances, read in
// place: no call in the loop, so the pen stays in a register. The same
// glyphs and sums as ShapePlainAsciiByCalls; a text that turns out not
// plain leaves `out` to the general loop, which sets it afresh.
bool ShapePlainAscii(const Face* face, double size, const DecodedText& text, ShapedText& out) {
  if (face->firstGlyphs.size() <= 0x7E) return ShapePlainAsciiByCalls(face, size, text, out);
  const size_t n = text.cps.size();
  const uint32_t* glyphOf = face->firstGlyphs.data();
  const int* advances = face->firstAdvances.data();
  const uint32_t advanceCount = uint32_t(face->firstAdvances.size());
  const bool hasSpace = glyphOf[' '] != 0;
  out.glyphs.resize(n);
  out.advance.resize(n);
  out.prefix.resize(n + 1);
  GlyphItem* glyphs = out.glyphs.data();
  double* advance = out.advance.data();
  double* prefix = out.prefix.data();
  const uint32_t* cps = text.cps.data();
  const double k = size / face->upem;
  double pen = 0;
  prefix[0] = 0;
  for (size_t c = 0; c < n; ++c) {
    const uint32_t cp = cps[c];
    if (cp < 0x20 || cp > 0x7E) return false;
    const uint32_t g = glyphOf[cp];
    if (cp == ' ' ? !hasSpace : !g) return false;
    if (g >= advanceCount) return ShapePlainAsciiByCalls(face, size, text, out);
    glyphs[c] = {g, face, pen, 0.0, int32_t(c)};
    const double a = advances[g] * k;
    advance[c] = a;
    pen += a;
    prefix[c + 1] = pen;
  }
  return true;
}

// The characters of the "Symbol" face's byte codes 0x20-0xFF (0: none, or
// only a private-use one).
constexpr uint16_t kSymbolEncoding[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
    0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x0000, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5,
    0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,
    // 0x80-0x9F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283,
    0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211,
    0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0000, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,
};
static_assert(sizeof kSymbolEncoding / sizeof kSymbolEncoding[0] == 224, "0x20-0xFF");

// Text in the "Symbol" face written as private-use codes U+F020-U+F0FF (as
// word processors store that face's characters) stands for the byte codes
// when the face lacks the codes. A byte-coded stand-in (its 0x61 is its
// alpha) takes the bytes; a text face standing in takes the characters the
// bytes encode, so U+F061 is an alpha, not a Latin "a". Only that family:
// other symbol faces' stand-ins are text faces.
bool SymbolBytes(const Face* face, const std::string& family, const DecodedText& text, DecodedText& out) {
  if (family.size() != 6 || strncasecmp(family.c_str(), "Symbol", 6) != 0) return false;
  const auto lacked = [face](uint32_t cp) { return cp >= 0xF020 && cp <= 0xF0FF && !face->Glyph(cp); };
  // Most text holds no such code: the face is not probed, nothing copied.
  const auto first = std::find_if(text.cps.begin(), text.cps.end(), lacked);
  if (first == text.cps.end()) return false;
  // A byte-coded face maps 0x61 to its alpha and has no U+03B1 of its own
  // (or the same glyph there); a glyph name other than "alpha" says a Latin
  // "a" of a text face lacking Greek.
  const uint32_t alpha = face->Glyph(0x61), greek = face->Glyph(0x03B1);
  char name[32] = "";
  if (alpha && face->hbFont) hb_font_get_glyph_name(face->hbFont, alpha, name, sizeof name);
  const bool byteCoded = alpha && (alpha == greek || (!greek && (!*name || std::strcmp(name, "alpha") == 0)));
  bool changed = false;
  for (size_t c = static_cast<size_t>(first - text.cps.begin()); c < text.cps.size(); ++c) {
    const uint32_t cp = text.cps[c];
    if (!lacked(cp)) continue;
    const uint32_t to = byteCoded ? cp - 0xF000 : kSymbolEncoding[cp - 0xF020];
    if (!to || (byteCoded && !face->Glyph(to))) continue;
    if (!changed) out = text;
    out.cps[c] = to;
    changed = true;
  }
  return changed;
}

}  // namespace

void ShapeText(const Face* primary, uint32_t style, double size, const DecodedText& given, ShapedText& out,
               const std::string& family, const std::string& language) {
  DecodedText bytes;
  const DecodedText& text = SymbolBytes(primary, family, given, bytes) ? bytes : given;
  const size_t n = text.cps.size();
  out.plainAscii = ShapePlainAscii(primary, size, text, out);
  if (out.plainAscii) return;
  out.glyphs.clear();
  out.advance.assign(n, 0.0);
  out.prefix.assign(n + 1, 0.0);
  double pen = 0;
  size_t i = 0;
  // Made at the first character needing a fallback. Without a language from
  // the caller, East Asian characters take the text's one, so a word of kana
  // and kanji keeps one face; other characters take the best-covering face.
  std::optional<FallbackRequest> general, eastAsian;
  auto fallback = [&](uint32_t c) -> const Face* {
    if (!language.empty() || !*LanguageOf(c)) {
      if (!general) general.emplace(style, family, language);
      return FaceTable::Instance().FallbackFor(c, *general);
    }
    if (!eastAsian) eastAsian.emplace(style, family, TextLanguageOf(text.cps));
    return FaceTable::Instance().FallbackFor(c, *eastAsian);
  };
  while (i < n) {
    // A run of one face; characters the face lacks take a fallback face.
    auto faceOf = [&](uint32_t c) -> const Face* {
      if (Invisible(c) || IsSpace(c) || primary->Glyph(c)) return primary;
      const Face* f = fallback(c);
      return f ? f : primary;
    };
    const Face* face = faceOf(text.cps[i]);
    size_t j = i + 1;
    bool complex = NeedsShaping(text.cps[i]);
    while (j < n && faceOf(text.cps[j]) == face) {
      complex = complex || NeedsShaping(text.cps[j]);
      ++j;
    }
    const double k = size / face->upem;
    if (!complex) {
      const double space = CharAdvance(face, ' ') * k;
      for (size_t c = i; c < j; ++c) {
        const uint32_t cp = text.cps[c];
        if (cp == '\t') {
          out.advance[c] = 4 * space;
        } else if (!Invisible(cp)) {
          const uint32_t g = face->Glyph(cp);
          if (!IsMissingSpaceGlyph(cp, g)) out.glyphs.push_back({g, face, pen, 0.0, int32_t(c)});
          out.advance[c] = GlyphCharAdvance(face, cp, g) * k;
        }
        pen += out.advance[c];
      }
    } else {
      hb_buffer_t* buf = hb_buffer_create();
      hb_buffer_add_codepoints(buf, text.cps.data() + i, int(j - i), 0, int(j - i));
      hb_buffer_guess_segment_properties(buf);
      hb_shape(face->hbFont, buf, nullptr, 0);
      unsigned count = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
      double x = pen;
      for (unsigned g = 0; g < count; ++g) {
        const size_t c = i + info[g].cluster;
        if (c < j && !Invisible(text.cps[c]))
          out.glyphs.push_back({info[g].codepoint, face, x + pos[g].x_offset * k, -pos[g].y_offset * k,
                                int32_t(c)});
        if (c < j) out.advance[c] += pos[g].x_advance * k;
        x += pos[g].x_advance * k;
      }
      hb_buffer_destroy(buf);
      for (size_t c = i; c < j; ++c) pen += out.advance[c];
      pen = x > pen ? x : pen;
    }
    i = j;
  }
  for (size_t c = 0; c < n; ++c) out.prefix[c + 1] = out.prefix[c] + out.advance[c];
}

void BreakLines(const DecodedText& text, const ShapedText& shaped, const LineOptions& opt,
                std::vector<TextLine>& lines) {
  lines.clear();
  const int32_t n = int32_t(text.cps.size());
  const bool limited = opt.maxWidth > 0;
  const double maxW = opt.maxWidth + 1e-6;
  auto width = [&](int32_t a, int32_t b) { return shaped.prefix[size_t(b)] - shaped.prefix[size_t(a)]; };
  if (shaped.plainAscii && !limited && n > 0) {
    // No hard break and no width to wrap at: one line.
    int32_t contentEnd = n;
    if (!opt.trailingSpaces)
      while (contentEnd > 0 && text.cps[size_t(contentEnd) - 1] == ' ') --contentEnd;
    lines.push_back({0, n, n, n, width(0, contentEnd)});
    return;
  }
  int32_t pos = 0;
  while (pos < n) {
    const int32_t s = pos;
    int32_t j = s, breakAt = -1;
    bool overflow = false;
    for (; j < n && !IsHardBreak(text.cps[size_t(j)]); ++j) {
      const uint32_t c = text.cps[size_t(j)];
      if (IsSpace(c)) {  // spaces hang past the edge and never force a break
        breakAt = j + 1;
        continue;
      }
      if (opt.wrap && limited && j > s && width(s, j + 1) > maxW) {
        // Trailing spaces before j do not count against the width.
        overflow = true;
        break;
      }
      if (BreaksAfter(c) || (j + 1 < n && IsWide(text.cps[size_t(j) + 1]))) breakAt = j + 1;
    }
    TextLine line{};
    line.begin = s;
    if (overflow) {
      line.end = breakAt > s ? breakAt : j;
      line.next = line.end;
    } else {
      line.end = j;
      line.next = j;
      if (j < n) {  // hard break: \r\n counts as one break
        line.next = j + 1;
        if (text.cps[size_t(j)] == '\r' && j + 1 < n && text.cps[size_t(j) + 1] == '\n') line.next = j + 2;
      }
    }
    int32_t contentEnd = line.end;
    if (!opt.trailingSpaces)
      while (contentEnd > s && IsSpace(text.cps[size_t(contentEnd) - 1])) --contentEnd;
    line.width = width(s, contentEnd);
    line.fitEnd = line.end;
    if (!opt.wrap && limited && line.width > maxW) {
      int32_t e = s;
      while (e < line.end && width(s, e + 1) <= maxW) ++e;
      line.fitEnd = e;
      line.width = width(s, e);
    }
    lines.push_back(line);
    pos = line.next;
  }
}

}  // namespace vkdrw
