// Soft fonts: font headers (ESC ) s # W), characters (ESC * c # D/E and
// ESC ( s # W), font control (ESC * c # F) and text drawn with downloaded
// bitmap glyphs. Characters are kept as file references and decoded into
// glyph bitmaps the first time they are drawn.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PclState.h"
#include "vkbitmap.h"
#include "vkdocwrt_ttf.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

int32_t U16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
int32_t S16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1])); }

// A header field at [at, at + 2) exists only inside the descriptor and the bytes received.
int32_t Field16(const uint8_t* h, int32_t limit, int32_t at) { return at + 2 <= limit ? U16(h + at) : 0; }
int32_t Field8(const uint8_t* h, int32_t limit, int32_t at) { return at + 1 <= limit ? h[at] : 0; }

PclGlyph* FindGlyph(PclSoftFont* f, int32_t code) {
  for (PclGlyph& g : f->glyphs)
    if (g.code == code) return &g;
  return nullptr;
}

void ReleaseGlyphs(PclSoftFontTable* t, PclSoftFont* f) {
  for (const PclGlyph& g : f->glyphs) t->decodedBytes -= static_cast<int64_t>(g.bits.size());
  t->glyphCount -= static_cast<int32_t>(f->glyphs.size());
  f->glyphs.clear();
  f->currentGlyph = -1;
}

void DeleteFont(PclSoftFontTable* t, std::map<int32_t, PclSoftFont>::iterator it) {
  ReleaseGlyphs(t, &it->second);
  t->fonts.erase(it);
}

}  // namespace

bool ReadFileRangeForFonts(VKRHANDLE file, int64_t offset, int64_t length, std::vector<uint8_t>* out) {
  out->clear();
  if (!file || offset < 0 || length <= 0 || length > (1 << 30)) return false;
  const int64_t end = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (end < 0 || offset + length > end) return false;
  if (V_RedirectedSeek(file, offset, VK_SEEK_SET) != offset) return false;
  out->resize(static_cast<size_t>(length));
  const int32_t got = V_RedirectedRead(file, out->data(), static_cast<int32_t>(length));
  return got == length;
}

namespace {

void SetPixel(std::vector<uint8_t>* bits, int32_t rowBytes, int32_t x, int32_t y) {
  (*bits)[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

bool GetPixel(const std::vector<uint8_t>& bits, int32_t rowBytes, int32_t x, int32_t y) {
  return (bits[static_cast<size_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

PclSoftFont* FindSoftFontById(PclSoftFontTable* t, int32_t id) {
  auto it = t->fonts.find(id);
  return it == t->fonts.end() ? nullptr : &it->second;
}

PclSoftFont* FindSoftFontByTypeface(PclSoftFontTable* t, int32_t typeface) {
  for (auto& kv : t->fonts)
    if (kv.second.typeface == typeface && typeface != 0) return &kv.second;
  return nullptr;
}

PclSoftFont* AddOrUpdateSoftFont(PclSoftFontTable* t, int32_t id) {
  auto it = t->fonts.find(id);
  if (it != t->fonts.end()) return &it->second;
  if (static_cast<int32_t>(t->fonts.size()) >= kPclMaxSoftFonts) return nullptr;
  PclSoftFont& f = t->fonts[id];
  f.id = id;
  return &f;
}

PclSoftFont* FindActiveSoftFont(PclInterpreterState* s) {
  const FontSelection* sel = ActiveSelection(s);
  if (s->softFonts.fonts.empty()) return nullptr;
  if (sel->byId) return FindSoftFontById(&s->softFonts, sel->fontId);
  return FindSoftFontByTypeface(&s->softFonts, sel->typeface);
}

int32_t LogFontHeight(int32_t format, int32_t height, int32_t cellHeight, double unitFactor) {
  if (format == 15) return static_cast<int32_t>((static_cast<int64_t>(cellHeight) * 72 + 1024) / 2048);
  const double u = unitFactor > 0 ? unitFactor : 1;
  const double whole = std::trunc(height / (u * 1200));
  if (format == 20) return static_cast<int32_t>(whole * 72);
  return static_cast<int32_t>(std::trunc(whole * 72 / 1.2));
}

int LoadSoftFontHeader(PclSoftFontTable* t, const uint8_t* h, int32_t size, int32_t fontId, double unitFactor) {
  if (!t || !h) return VK_ERR_NULL_POINTER;
  // The descriptor's own size is trusted only as far as the bytes received.
  if (size < 3) return VK_ERR_FORMAT;
  const int32_t descriptor = U16(h);
  if (descriptor < 3) return VK_ERR_FORMAT;
  const int32_t limit = descriptor < size ? descriptor : size;
  PclSoftFont* f = AddOrUpdateSoftFont(t, fontId);
  if (!f) return VK_ERR_NO_MEMORY;
  ReleaseGlyphs(t, f);
  const int32_t permanent = f->permanent;
  *f = PclSoftFont{};
  f->id = fontId;
  f->permanent = permanent;
  f->format = h[2];
  f->fontType = Field8(h, limit, 3);
  f->cellWidth = Field16(h, limit, 8);
  f->cellHeight = Field16(h, limit, 10);
  f->spacing = Field8(h, limit, 13);
  f->symbolSet = Field16(h, limit, 14);
  f->pitch = Field16(h, limit, 16);
  f->height = Field16(h, limit, 18);
  f->typeface = Field8(h, limit, 25) | (Field8(h, limit, 26) << 8);
  f->logFont.height = LogFontHeight(f->format, f->height, f->cellHeight, unitFactor);
  for (int32_t i = 0; i < 16 && 48 + i < limit && h[48 + i] != 0; ++i) f->logFont.faceName[i] = static_cast<char>(h[48 + i]);
  if (f->spacing == 0) f->logFont.pitchAndFamily |= 1;
  if (f->spacing == 1) f->logFont.pitchAndFamily |= 2;
  if (f->format != 15) return VK_SUCCESS;
  f->glyphState = -2;
  return BuildTrueTypeSoftFont(f, h, size, descriptor);
}

int ReadSoftFontHeaderCommand(PclInterpreterState* s, PclStream* in, int32_t count) {
  if (count <= 0) return VK_SUCCESS;
  // The count is bounded by the bytes the stream still holds.
  const int64_t n = count < in->remaining ? count : in->remaining;
  const int64_t at = StreamPosition(in);
  std::vector<uint8_t> bytes(static_cast<size_t>(n > 0 ? n : 0));
  const int st = ReadStreamBlock(in, bytes.data(), n);
  if (st != VK_SUCCESS || n < count) return st != VK_SUCCESS ? st : VK_ERR_END_OF_DATA;
  PclResourceEvent ev;
  ev.kind = kResFontHeader;
  ev.a = s->softFontId;
  ev.offset = at;
  ev.length = n;
  ev.unitFactor = s->unitFactor;
  if (s->log) s->log->push_back(ev);
  const int load = LoadSoftFontHeader(&s->softFonts, bytes.data(), static_cast<int32_t>(n), s->softFontId, s->unitFactor);
  // A malformed header is dropped; the job goes on.
  return load == VK_ERR_NO_MEMORY ? load : VK_SUCCESS;
}

int AddGlyphEntry(PclSoftFontTable* t, PclSoftFont* f, int32_t code) {
  for (size_t i = 0; i < f->glyphs.size(); ++i)
    if (f->glyphs[i].code == code) {
      f->currentGlyph = static_cast<int32_t>(i);
      return VK_SUCCESS;
    }
  if (t->glyphCount >= kPclMaxGlyphs) {
    f->currentGlyph = -1;
    return VK_SUCCESS;
  }
  PclGlyph g;
  g.code = code;
  f->glyphs.push_back(g);
  ++t->glyphCount;
  f->currentGlyph = static_cast<int32_t>(f->glyphs.size() - 1);
  return VK_SUCCESS;
}

int EnsureSoftFont(PclInterpreterState* s, int32_t id) {
  if (FindSoftFontById(&s->softFonts, id)) return VK_SUCCESS;
  // Past the font limit the ID stays without a font: its downloads are dropped.
  if (!AddOrUpdateSoftFont(&s->softFonts, id)) return VK_SUCCESS;
  if (s->log) {
    PclResourceEvent ev;
    ev.kind = kResFontEnsure;
    ev.a = id;
    s->log->push_back(ev);
  }
  return VK_SUCCESS;
}

int SelectCharacterCode(PclSoftFontTable* t, int32_t fontId, int32_t code) {
  PclSoftFont* f = FindSoftFontById(t, fontId);
  if (!f) return VK_SUCCESS;
  return AddGlyphEntry(t, f, code);
}

int StoreSoftFontCharacter(PclSoftFontTable* t, PclSoftFont* f, int32_t code, int64_t offset, int64_t length,
                           int32_t continuation, int32_t format) {
  if (AddGlyphEntry(t, f, code) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  PclGlyph* g = FindGlyph(f, code);
  if (!g) return f->currentGlyph < 0 ? VK_SUCCESS : VK_ERR_NULL_POINTER;
  if (length < 2) return VK_ERR_BAD_SHORT_DESCRIPTOR;
  const int32_t n = static_cast<int32_t>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length);
  if (continuation) {
    // TrueType outlines go on in continuation blocks; bitmap ones are ignored.
    if ((g->flags & 4) && !g->blocks.empty() && g->blocks.size() < 4096) {
      g->blocks.emplace_back(offset, n);
      g->decoded = 0;
    }
    return VK_SUCCESS;
  }
  g->blocks.clear();
  if (format == 15) {
    g->flags = 4;
    g->decoded = 0;
    g->blocks.emplace_back(offset, n);
    return VK_SUCCESS;
  }
  t->decodedBytes -= static_cast<int64_t>(g->bits.size());
  g->bits.clear();
  g->bits.shrink_to_fit();
  g->flags = 0;
  g->decoded = 0;
  g->offset = offset;
  g->length = static_cast<int32_t>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length);
  return VK_SUCCESS;
}

int DownloadCharacterCommand(PclInterpreterState* s, PclStream* in, int32_t count) {
  // An empty download ends the command with -1, as the format says.
  if (count == 0) return -1;
  if (count < 0) return VK_SUCCESS;
  const int64_t n = count < in->remaining ? count : in->remaining;
  const int64_t at = StreamPosition(in);
  uint8_t head[2] = {0, 0};
  int st = ReadStreamBlock(in, head, n < 2 ? n : 2);
  if (st == VK_SUCCESS && n > 2) st = SkipStreamBytes(in, n - 2);
  if (st != VK_SUCCESS) return st;
  if (n < count) return VK_ERR_END_OF_DATA;
  PclResourceEvent ev;
  ev.kind = kResCharacter;
  ev.a = s->softFontId;
  ev.b = s->characterCode;
  ev.c = n >= 2 && head[1] != 0 ? 1 : 0;
  ev.d = head[0];
  ev.offset = at;
  ev.length = n;
  PclSoftFont* f = FindSoftFontById(&s->softFonts, s->softFontId);
  if (!f) return VK_SUCCESS;
  if (s->log) s->log->push_back(ev);
  st = StoreSoftFontCharacter(&s->softFonts, f, s->characterCode, at, n, ev.c, ev.d);
  return st == VK_ERR_BAD_SHORT_DESCRIPTOR ? VK_SUCCESS : st;
}

int BuildGlyphBitmap(PclSoftFontTable* t, PclGlyph* g, const uint8_t* d, int32_t n) {
  // Descriptor: 16 bytes before the glyph data; a shorter block has no glyph.
  g->decoded = 1;
  if (n < 16 || d[0] != 4) return VK_SUCCESS;
  const int32_t cls = d[3], orientation = d[4];
  if (cls != 1 && cls != 2) return VK_SUCCESS;
  g->leftOffset = S16(d + 6);
  g->topOffset = S16(d + 8);
  const int32_t w = U16(d + 10), h = U16(d + 12);
  g->deltaX = S16(d + 14);
  if (h == 0) return VK_SUCCESS;
  const uint8_t* data = d + 16;
  const int32_t len = n - 16;
  if (cls == 1 && len == 0 && w == 1 && h == 1) {
    g->flags |= 2;
    return VK_SUCCESS;
  }
  // A glyph's size is bounded whatever its fields claim.
  if (w > kPclMaxGlyphSide || h > kPclMaxGlyphSide || w <= 0) return VK_SUCCESS;
  const int32_t r = (w + 7) / 8;
  const int64_t bytes = static_cast<int64_t>(r) * h;
  if (t->decodedBytes + bytes > kPclMaxDecodedBytes) return VK_SUCCESS;
  std::vector<uint8_t> bits;
  if (cls == 1) {
    if (len != bytes) return VK_SUCCESS;
    bits.assign(data, data + len);
  } else {
    bits.assign(static_cast<size_t>(bytes), 0);
    int32_t i = 0, row = 0;
    while (row < h && i < len) {
      const int32_t repeat = data[i++];
      std::vector<uint8_t> line(static_cast<size_t>(r), 0);
      int32_t x = 0;
      bool black = false;
      while (x < w && i < len) {
        int32_t run = data[i++];
        // Runs are clamped to the row.
        if (run > w - x) run = w - x;
        if (black)
          for (int32_t k = 0; k < run; ++k) line[static_cast<size_t>((x + k) / 8)] |= static_cast<uint8_t>(0x80 >> ((x + k) % 8));
        x += run;
        black = !black;
      }
      for (int32_t k = 0; k <= repeat && row < h; ++k, ++row)
        std::memcpy(&bits[static_cast<size_t>(row) * r], line.data(), static_cast<size_t>(r));
    }
  }
  int32_t gw = w, gh = h;
  if (orientation == 1) {
    // Turned clockwise by 90 degrees: width and height swap.
    const int32_t nr = (h + 7) / 8;
    std::vector<uint8_t> turned(static_cast<size_t>(nr) * w, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (GetPixel(bits, r, x, y)) SetPixel(&turned, nr, h - 1 - y, x);
    bits.swap(turned);
    gw = h;
    gh = w;
  }
  g->width = gw;
  g->height = gh;
  g->bits.swap(bits);
  t->decodedBytes += static_cast<int64_t>(g->bits.size());
  g->flags |= 1;
  return VK_SUCCESS;
}

int DecodeGlyph(PclInterpreterState* s, PclGlyph* g) {
  if (g->decoded) return VK_SUCCESS;
  g->decoded = 1;
  std::vector<uint8_t> block;
  if (!ReadFileRangeForFonts(s->file, g->offset, g->length, &block)) return VK_SUCCESS;
  return BuildGlyphBitmap(&s->softFonts, g, block.data(), static_cast<int32_t>(block.size()));
}

namespace {

}  // namespace

int AddSoftGlyphObject(PclInterpreterState* s, const PclGlyph* g, double left, double top, double unit,
                       int64_t colour) {
  VK_RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  const PclColourState& c = s->colour[s->colourIndex];
  if (colour >= 0) {
    palette[1] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                  static_cast<uint8_t>((colour >> 16) & 0xFF), 0};
  } else if (c.foregroundSet && c.paletteAssigned) {
    palette[1] = {static_cast<uint8_t>(c.foreground & 0xFF), static_cast<uint8_t>((c.foreground >> 8) & 0xFF),
                  static_cast<uint8_t>((c.foreground >> 16) & 0xFF), 0};
  } else if (s->patternType == 1) {
    palette[1] = {255, 255, 255, 0};
  }
  VecRasterObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_RASTER;
  o.bitmap.uStructSize = sizeof o.bitmap;
  int st = V_CreateBitmap(&o.bitmap.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, g->width, g->height, 1, 0,
                          palette, 1, nullptr, 0);
  const int32_t r = (g->width + 7) / 8;
  for (int32_t y = 0; y < g->height && st == VK_SUCCESS; ++y) {
    const int put =
        V_PutBitmapRow(&o.bitmap.bitmap, const_cast<uint8_t*>(&g->bits[static_cast<size_t>(y) * r]), y, static_cast<uint32_t>(r));
    if (put < 0) st = put;
  }
  if (st == VK_SUCCESS) {
    o.p1 = {left, top, 0, 0};
    o.p2 = {left + g->width / unit, top - g->height / unit, 0, 0};
    st = EnsurePclLayer(s);
    if (st == VK_SUCCESS) {
      VecObject handle{};
      st = V_VecAddObjectA(s->drawing, &s->layer, VEC_KIND_RASTER, &o, &handle);
      if (st == VK_SUCCESS) {
        ++s->bitmapObjects;
        ++s->glyphObjects;
      }
    }
  }
  V_FreeBitmap(&o.bitmap.bitmap);
  return st;
}

int DrawBitmapFontText(PclInterpreterState* s, PclSoftFont* f, uint8_t* bytes, int32_t length) {
  if (f->format == 15) return 0;
  const double u = s->unitFactor > 0 ? s->unitFactor : 1;
  const double space = f->pitch / (4 * u);
  double running = 0;
  int drawn = 0;
  for (int32_t i = 0; i < length; ++i) {
    PclGlyph* g = FindGlyph(f, bytes[i]);
    if (g) {
      const int st = DecodeGlyph(s, g);
      if (st != VK_SUCCESS) return st;
    }
    if (g && (g->flags & 1)) {
      const double left = s->leftBoundary + s->appliedLeft + s->cursorX + running + g->leftOffset / u;
      const double top = s->pageLength - (s->topOffset + s->topMargin + s->cursorY - g->topOffset / u);
      if (s->drawing) {
        const int st = AddSoftGlyphObject(s, g, left, top, u, -1);
        if (st != VK_SUCCESS) return st;
      }
      ++drawn;
      s->flagsA |= kFlagAMarked;
      if (g->deltaX != 0) s->cursorX += g->deltaX / (4 * u);
      else running += std::trunc(g->width / u) + g->leftOffset;
    } else if (g && (g->flags & 2)) {
      if (g->deltaX != 0) s->cursorX += g->deltaX / (4 * u);
    } else {
      // The fallback text path draws these as rule characters.
      if (bytes[i] == 0xB3) bytes[i] = '|';
      else if (bytes[i] == 0xC4) bytes[i] = '_';
      else if (bytes[i] == 0x27) running = 45;
      else if (bytes[i] == ' ') s->cursorX += space;
    }
  }
  return drawn > 0 ? 1 : 2;
}

int SoftFontControl(PclInterpreterState* s, int32_t value, int32_t fontId, int32_t code, int32_t sourceId) {
  PclSoftFontTable* t = &s->softFonts;
  switch (value) {
    case 0:
      for (auto& kv : t->fonts) ReleaseGlyphs(t, &kv.second);
      t->fonts.clear();
      break;
    case 1:
      for (auto it = t->fonts.begin(); it != t->fonts.end();) {
        if (!it->second.permanent) {
          auto next = std::next(it);
          DeleteFont(t, it);
          it = next;
        } else {
          ++it;
        }
      }
      break;
    case 2: {
      auto it = t->fonts.find(fontId);
      if (fontId != 0 && it != t->fonts.end()) DeleteFont(t, it);
      break;
    }
    case 3: {
      if (fontId == 0 || code == 0) break;
      PclSoftFont* f = FindSoftFontById(t, fontId);
      if (!f) break;
      for (size_t i = 0; i < f->glyphs.size(); ++i)
        if (f->glyphs[i].code == code) {
          t->decodedBytes -= static_cast<int64_t>(f->glyphs[i].bits.size());
          f->glyphs.erase(f->glyphs.begin() + static_cast<std::ptrdiff_t>(i));
          --t->glyphCount;
          f->currentGlyph = -1;
          break;
        }
      break;
    }
    case 4:
    case 5:
      if (PclSoftFont* f = FindSoftFontById(t, fontId)) f->permanent = value == 5 ? 1 : 0;
      break;
    case 6: {
      if (fontId == 0 || sourceId == fontId) break;
      PclSoftFont* src = FindSoftFontById(t, sourceId);
      if (!src) break;
      if (t->glyphCount + static_cast<int32_t>(src->glyphs.size()) > kPclMaxGlyphs) break;
      if (t->decodedBytes > kPclMaxDecodedBytes) break;
      PclSoftFont copy = *src;
      copy.tt.reset();
      if (src->tt && src->tt->font.object && RefreshTrueTypeSoftFont(src->tt.get()) == VK_SUCCESS) {
        // The copy gets a font object and a name of its own, made from the saved file.
        auto t = std::make_shared<PclTrueTypeFont>();
        t->headerCopy = src->tt->headerCopy;
        t->panose = src->tt->panose;
        t->gt = src->tt->saved;
        if (V_TtfReadfontdirectoryFromBuffer(&t->font, t->gt.data(), t->gt.size(), 0) == VK_SUCCESS) {
          t->serial = NextSoftFontSerial();
          std::snprintf(t->name, sizeof t->name, "VFPCL.%x.%u", static_cast<unsigned>(getpid()), t->serial);
          V_TtfSetFontName(&t->font, t->name, nullptr);
          t->saved.clear();
          copy.tt = t;
        }
      }
      PclSoftFont* dst = AddOrUpdateSoftFont(t, fontId);
      if (!dst) return VK_ERR_NO_MEMORY;
      ReleaseGlyphs(t, dst);
      copy.id = fontId;
      copy.currentGlyph = -1;
      for (const PclGlyph& g : copy.glyphs) t->decodedBytes += static_cast<int64_t>(g.bits.size());
      t->glyphCount += static_cast<int32_t>(copy.glyphs.size());
      *dst = std::move(copy);
      break;
    }
    default: break;
  }
  return VK_SUCCESS;
}

int SoftFontControlCommand(PclInterpreterState* s, int32_t value) {
  if (value < 0 || value > 6) return VK_SUCCESS;
  PclResourceEvent ev;
  ev.kind = kResFontControl;
  ev.a = value;
  ev.b = s->softFontId;
  ev.c = s->characterCode;
  const PclSoftFont* src = value == 6 ? FindActiveSoftFont(s) : nullptr;
  ev.d = src ? src->id : -1;
  if (value == 6 && !src) return VK_SUCCESS;
  if (s->log) s->log->push_back(ev);
  return SoftFontControl(s, value, ev.b, ev.c, ev.d);
}

// Replays one logged download into the state of a page being loaded.
int ApplyFontEvent(PclInterpreterState* s, const PclResourceEvent& ev) {
  switch (ev.kind) {
    case kResFontHeader: {
      std::vector<uint8_t> bytes;
      if (!ReadFileRangeForFonts(s->file, ev.offset, ev.length, &bytes)) return VK_SUCCESS;
      LoadSoftFontHeader(&s->softFonts, bytes.data(), static_cast<int32_t>(bytes.size()), ev.a, ev.unitFactor);
      return VK_SUCCESS;
    }
    case kResCharacter: {
      PclSoftFont* f = FindSoftFontById(&s->softFonts, ev.a);
      if (f) StoreSoftFontCharacter(&s->softFonts, f, ev.b, ev.offset, ev.length, ev.c, ev.d);
      return VK_SUCCESS;
    }
    case kResFontControl: return SoftFontControl(s, ev.a, ev.b, ev.c, ev.d);
    case kResFontEnsure: AddOrUpdateSoftFont(&s->softFonts, ev.a); return VK_SUCCESS;
    default: return VK_SUCCESS;
  }
}
