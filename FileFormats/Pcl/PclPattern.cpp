// ESC * c rectangles, patterns, soft-font IDs and the picture frame; ESC * v
// colour; ESC & p palettes; the push and pop of the colour state. The 16 x
// 16 shading and cross-hatch patterns fill monochrome raster as well.
#include <cmath>
#include <cstring>
#include <vector>

#include "PclState.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

const uint16_t kShading[8][16] = {
    {0x0000, 0x0000, 0x0000, 0x1010, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x1010, 0x0000, 0x0000,
     0x0000, 0x0000},
    {0x0000, 0x0000, 0x8080, 0xC0C0, 0x0000, 0x0000, 0x0800, 0x0C0C, 0x0000, 0x0000, 0x8080, 0xC0C0, 0x0000, 0x0000,
     0x0000, 0x0C0C},
    {0x0000, 0x3020, 0x7070, 0x2020, 0x0000, 0x2020, 0x7070, 0x2020, 0x0000, 0x3030, 0x7070, 0x2020, 0x0000, 0x2020,
     0x7070, 0x2020},
    {0x8888, 0x7070, 0x7070, 0x7070, 0x8888, 0x0707, 0x0707, 0x0707, 0x8888, 0x7070, 0x7070, 0x7070, 0x8888, 0x0707,
     0x0707, 0x0707},
    {0xF0F0, 0x7878, 0x7878, 0x1C1C, 0x0F0F, 0x8787, 0x8787, 0xE1E1, 0xF0F0, 0x7878, 0x7878, 0x1C1C, 0x0F0F, 0x8787,
     0x8787, 0xE1E1},
    {0xFFFF, 0x8F8F, 0x8F8F, 0x8F8F, 0xFFFF, 0xFCFC, 0xF8F8, 0xF8F8, 0xFFFF, 0xCF8F, 0x8F8F, 0x8F8F, 0xFFFF, 0xFCFC,
     0xF8F8, 0xF8F8},
    {0xFFFF, 0xFFFF, 0xEFEF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFEFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xEFEF, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF}};

const uint16_t kCrossHatch[6][16] = {
    {0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000,
     0xC000, 0xC000},
    {0x0003, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x00C0, 0x0180, 0x0300, 0x0600, 0x0C00, 0x1800, 0x3000, 0x6000,
     0xC000, 0x8001},
    {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x0180, 0x00C0, 0x0060, 0x0030, 0x0018, 0x000C, 0x0006,
     0x0003, 0x8001},
    {0xFFFF, 0xFFFF, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000,
     0xC000, 0xC000},
    {0xC003, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0, 0x0180, 0x03C0, 0x0660, 0x0C30, 0x1818, 0x300C, 0x6006,
     0xC003, 0x8001}};

VecPenDesc NoPen() {
  VecPenDesc d{};
  d.uStructSize = sizeof d;
  d.u.log = {5, 0, 0, 0};
  return d;
}

// 0x00RRGGBB to the kernel's 0x00BBGGRR.
uint32_t ToColorRef(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// A data count is bounded by the bytes left in the stream.
int64_t Bounded(const PclStream* in, int32_t count) {
  if (count <= 0) return 0;
  return count < in->remaining ? count : (in->remaining > 0 ? in->remaining : 0);
}

PclPalette* GrowPaletteStore(PclInterpreterState* s, int32_t id) {
  if (id < 0 || id >= kPclMaxPalettes) return nullptr;
  if (static_cast<int32_t>(s->paletteStore.size()) <= id) s->paletteStore.resize(static_cast<size_t>(id) + 1);
  return &s->paletteStore[static_cast<size_t>(id)];
}

void PictureFrame(PclInterpreterState* s, const ParameterGroup& g) {
  HpglState& h = s->hpgl;
  if (g.terminator == 't') {
    h.frameLeft = s->leftBoundary + s->appliedLeft + s->cursorX;
    h.frameTop = s->topOffset + s->topMargin + s->cursorY;
    s->flagsD |= 0x10;
  } else if (g.terminator == 'x') {
    h.frameWidth = std::fmin(std::fabs(g.value), 1e7) / 720 * 300;
  } else {
    h.frameHeight = std::fmin(std::fabs(g.value), 1e7) / 720 * 300;
  }
  ResetScalingPoints(s);
}

}  // namespace

uint8_t ShadingGrey(int32_t level) {
  int32_t p = level > 100 ? 100 : level;
  if (p < 0) p = 0;
  return static_cast<uint8_t>((255 * (100 - p) + 49) / 100);
}

const uint16_t* GetShadingPattern(int32_t level) {
  if (level < 1 || level > 100) return nullptr;
  if (level <= 2) return kShading[0];
  if (level <= 10) return kShading[1];
  if (level <= 20) return kShading[2];
  if (level <= 35) return kShading[3];
  if (level <= 55) return kShading[4];
  if (level <= 80) return kShading[5];
  if (level <= 99) return kShading[6];
  return kShading[7];
}

const uint16_t* GetCrossHatchPattern(int32_t id) { return id >= 1 && id <= 5 ? kCrossHatch[id - 1] : kCrossHatch[5]; }

int32_t HatchStyleFor(int32_t id, int32_t previous) {
  switch (id) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 3;
    case 4: return 2;
    case 5: return 4;
    case 6: return 5;
    default: return previous;
  }
}

PclUserPattern* FindUserPattern(PclInterpreterState* s, int32_t id) {
  for (PclUserPattern& p : s->patterns)
    if (p.id == id) return &p;
  return nullptr;
}

int StorePattern(PclInterpreterState* s, int64_t offset, int32_t length, int32_t id) {
  PclUserPattern* p = FindUserPattern(s, id);
  if (!p) {
    if (static_cast<int32_t>(s->patterns.size()) >= kPclMaxPatterns) return VK_SUCCESS;
    s->patterns.push_back(PclUserPattern{});
    p = &s->patterns.back();
    p->id = id;
  }
  p->offset = offset;
  p->length = length;
  if (s->log) {
    PclResourceEvent ev;
    ev.kind = kResPattern;
    ev.a = id;
    ev.offset = offset;
    ev.length = length;
    s->log->push_back(ev);
  }
  return VK_SUCCESS;
}

int MakeUserPatternBitmap(PclInterpreterState* s, int32_t id, uint32_t colour, BITMAPHANDLE* out) {
  const PclUserPattern* p = FindUserPattern(s, id);
  // Two sides of 4096 dots at most: a pattern is a small tile.
  constexpr int32_t kMaxSide = 4096;
  if (!p || !s->file || p->length < 8 || p->length > 12 + kMaxSide * (kMaxSide / 8)) return 0;
  std::vector<uint8_t> d(static_cast<size_t>(p->length));
  const int64_t saved = V_RedirectedSeek(s->file, 0, VK_SEEK_CUR);
  const bool read = V_RedirectedSeek(s->file, p->offset, VK_SEEK_SET) == p->offset &&
                    V_RedirectedRead(s->file, d.data(), p->length) == p->length;
  if (saved >= 0) V_RedirectedSeek(s->file, saved, VK_SEEK_SET);
  if (!read) return 0;
  // Header: format (0, or 20 with two resolutions), continuation, bits a pixel, reserved, height, width.
  const int32_t format = d[0], bits = d[2];
  const int32_t h = (d[4] << 8) | d[5], w = (d[6] << 8) | d[7];
  const size_t start = format == 20 ? 12 : 8;
  if ((format != 0 && format != 20) || bits != 1 || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return 0;
  const size_t stride = static_cast<size_t>((w + 7) / 8);
  if (d.size() < start + stride * static_cast<size_t>(h)) return 0;
  VK_RGBQUAD palette[2] = {{255, 255, 255, 0},
                           {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour >> 16), 0}};
  if (V_CreateBitmap(out, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, w, h, 1, 0, palette, 1, nullptr, 0) !=
      VK_SUCCESS)
    return 0;
  for (int32_t y = 0; y < h; ++y)
    if (V_PutBitmapRow(out, &d[start + stride * static_cast<size_t>(y)], y, static_cast<uint32_t>(stride)) < 0) {
      V_FreeBitmap(out);
      return 0;
    }
  return 1;
}

int FillRectangle(PclInterpreterState* s, int32_t fillType) {
  s->flagsA |= kFlagAMarked;
  if (!s->drawing) return VK_SUCCESS;
  double w = s->rectWidth, h = s->rectHeight;
  TransformByPrintDirection(s, &w, &h);
  const double left = s->leftBoundary + s->appliedLeft + s->cursorX;
  const double top = s->pageLength - (s->topOffset + s->topMargin + s->cursorY);
  VecRectangleObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_RECTANGLE;
  o.p1 = {left, top, 0, 0};
  o.p2 = {left + w, top - h, 0, 0};
  o.pen = NoPen();
  bool patterned = false;
  switch (fillType) {
    case 0: s->fillKind = 0; s->fillColour = 0; break;
    case 1: s->fillKind = 0; s->fillColour = 0xFFFFFF; break;
    case 2:
      s->fillKind = 0;
      if (s->patternId == 100) {
        s->fillColour = 0;
      } else {
        const uint32_t g = ShadingGrey(s->patternId);
        s->fillColour = (g << 16) | (g << 8) | g;
        patterned = true;
      }
      break;
    case 3: s->fillKind = 2; s->hatchStyle = static_cast<uint32_t>(HatchStyleFor(s->patternId, static_cast<int32_t>(s->hatchStyle))); break;
    case 4:
      if (FindUserPattern(s, s->patternId)) {
        s->fillKind = 3;
        s->fillPatternId = s->patternId;
      }
      patterned = s->fillKind == 3;
      break;
    default: {
      const uint32_t g = ShadingGrey(s->patternId);
      s->fillKind = 0;
      s->fillColour = (g << 16) | (g << 8) | g;
      break;
    }
  }
  o.brush.uStructSize = sizeof o.brush;
  if (s->fillKind == 2) o.brush.u.plain = {2, ToColorRef(s->fillColour), s->hatchStyle};
  else o.brush.u.plain = {0, ToColorRef(s->fillColour), 0};
  // A user pattern tiles the rectangle with its dots (set dots black); the drawing keeps its own copy.
  BITMAPHANDLE tile{};
  const bool tiled = s->fillKind == 3 && MakeUserPatternBitmap(s, s->fillPatternId, 0, &tile) == 1;
  if (tiled) {
    o.brush.kind = 1;
    o.brush.u.bitmap = tile;
  }
  // Transparent patterns are masked onto what lies below.
  if (patterned && s->patternTransparent) o.header.drawMode = 9;
  int st = EnsurePclLayer(s);
  VecObject handle{};
  if (st == VK_SUCCESS) st = V_VecAddObjectA(s->drawing, &s->layer, VEC_KIND_RECTANGLE, &o, &handle);
  if (tiled) V_FreeBitmap(&tile);
  if (st == VK_SUCCESS) ++s->rectangleObjects;
  return st;
}

int HandleRectangleAndPattern(PclInterpreterState* s, PclStream* in) {
  int st = FlushPendingRaster(s);
  if (st != VK_SUCCESS || s->seq.groupCount == 0) return st;
  std::vector<ParameterGroup> groups(s->seq.groups.begin(), s->seq.groups.begin() + s->seq.groupCount);
  const double u = s->unitFactor > 0 ? s->unitFactor : 1;
  for (const ParameterGroup& g : groups) {
    switch (g.terminator) {
      case 'a': s->rectWidth = static_cast<uint32_t>(g.intValue) / u; break;
      case 'b': s->rectHeight = static_cast<uint32_t>(g.intValue) / u; break;
      case 'h': s->rectWidth = std::fmin(std::fabs(g.value), 1e8) / 2.4; break;
      case 'v': s->rectHeight = std::fmin(std::fabs(g.value), 1e8) / 2.4; break;
      case 'p':
        st = FillRectangle(s, g.intValue);
        if (st != VK_SUCCESS) return st;
        break;
      case 'g': s->patternId = g.intValue; break;
      case 'w': {
        const int64_t n = Bounded(in, g.intValue);
        const int64_t at = StreamPosition(in);
        st = SkipStreamBytes(in, n);
        if (st != VK_SUCCESS) return st;
        if (n < g.intValue) return VK_ERR_END_OF_DATA;
        st = StorePattern(s, at, static_cast<int32_t>(n), s->patternId);
        if (st != VK_SUCCESS) return st;
        break;
      }
      case 'd':
        s->softFontId = g.intValue;
        s->fontById = 1;
        st = EnsureSoftFont(s, g.intValue);
        if (st != VK_SUCCESS) return st;
        break;
      case 'e': {
        s->characterCode = ((g.intValue % 256) + 256) % 256;
        st = SelectCharacterCode(&s->softFonts, s->softFontId, s->characterCode);
        if (st != VK_SUCCESS) return st;
        break;
      }
      case 'f':
        if (g.intValue >= 0 && g.intValue <= 6) SoftFontControlCommand(s, g.intValue);
        break;
      case 't':
      case 'x':
      case 'y': PictureFrame(s, g); break;
      default: break;
    }
  }
  return VK_SUCCESS;
}

int HandleColorCommands(PclInterpreterState* s, PclStream* in) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup g = s->seq.groups[static_cast<size_t>(i)];
    PclColourState& c = s->colour[s->colourIndex];
    switch (g.terminator) {
      case 'a': c.a = static_cast<uint8_t>(g.intValue); break;
      case 'b': c.b = static_cast<uint8_t>(g.intValue); break;
      case 'c': c.c = static_cast<uint8_t>(g.intValue); break;
      case 'i':
        if (g.intValue >= 0 && g.intValue < 256) {
          uint8_t* e = c.palette.entries[g.intValue];
          e[0] = c.c;
          e[1] = c.b;
          e[2] = c.a;
          e[3] = 0;
          c.paletteAssigned = 1;
          c.a = c.b = c.c = 0;
        }
        break;
      case 's':
        if (g.intValue >= 0 && g.intValue < (1 << c.palette.bitsPerIndex)) {
          const uint8_t* e = c.palette.entries[g.intValue];
          c.foreground = (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
          c.foregroundSet = 1;
        }
        break;
      case 't':
        if (g.isInteger && g.intValue >= 0 && g.intValue <= 4) s->patternType = g.intValue;
        break;
      case 'n':
        if (g.isInteger) s->sourceTransparent = g.intValue == 0 ? 1 : 0;
        break;
      case 'o':
        if (g.isInteger) s->patternTransparent = g.intValue == 0 ? 1 : 0;
        break;
      case 'w': {
        const int64_t n = Bounded(in, g.intValue);
        if (g.intValue == 6 && n == 6) {
          uint8_t b[6];
          const int st = ReadStreamBlock(in, b, 6);
          if (st != VK_SUCCESS) return st;
          GrowPaletteStore(s, s->paletteControlId);
          c.width = c.height = 0;
          c.colourMode = 1;
          s->raster.simpleColour = 0;  // the last of ESC * r # U and this configuration holds
          c.palette.colourSpace = b[0];
          c.palette.encoding = b[1];
          if (b[2] >= 1 && b[2] <= 8) {
            const int32_t old = c.palette.bitsPerIndex;
            if (b[2] > old)
              for (int32_t k = 1 << old; k < (1 << b[2]); ++k) std::memset(c.palette.entries[k], 255, 3);
            c.palette.bitsPerIndex = b[2];
          }
          c.bitsPerPixel = c.palette.encoding == 2 ? 3 : c.palette.encoding == 3 ? 24 : c.palette.bitsPerIndex;
        } else {
          const int st = SkipStreamBytes(in, n);
          if (st != VK_SUCCESS) return st;
          if (n < g.intValue) return VK_ERR_END_OF_DATA;
        }
        break;
      }
      default: break;
    }
  }
  return VK_SUCCESS;
}

int HandlePaletteCommands(PclInterpreterState* s, PclStream* in) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[static_cast<size_t>(i)];
    switch (g.terminator) {
      case 'i':
        // IDs past the store's bound are dropped rather than allocated.
        if (g.intValue >= 0 && g.intValue < kPclMaxPalettes) {
          s->paletteControlId = g.intValue;
          GrowPaletteStore(s, g.intValue);
        }
        break;
      case 's':
        if (s->paletteControlId >= 0 && s->paletteControlId < static_cast<int32_t>(s->paletteStore.size()))
          s->colour[s->colourIndex].palette = s->paletteStore[static_cast<size_t>(s->paletteControlId)];
        break;
      case 'c':
        if (g.intValue == 0) {
          s->paletteStore.clear();
          s->paletteStore.shrink_to_fit();
        } else if (g.intValue == 6 && s->paletteControlId < static_cast<int32_t>(s->paletteStore.size())) {
          s->paletteStore[static_cast<size_t>(s->paletteControlId)] = s->colour[s->colourIndex].palette;
        }
        break;
      case 'w': {
        const int st = SkipStreamBytes(in, Bounded(in, g.intValue));
        if (st != VK_SUCCESS) return st;
        break;
      }
      default: break;
    }
  }
  return VK_SUCCESS;
}

int PushPopColourState(PclInterpreterState* s, int32_t value) {
  if (value == 0) {
    if (s->colour[0].width > 0 && s->colour[0].height > 0) {
      s->colour[1].width = s->colour[0].width;
      s->colour[1].height = s->colour[0].height;
    }
    s->colour[1].colourMode = 1;
    s->colourIndex = 1;
  } else if (value == 1) {
    if (s->colour[1].width > 0 && s->colour[1].height > 0) {
      s->colour[0].width = s->colour[1].width;
      s->colour[0].height = s->colour[1].height;
    }
    s->colour[1] = PclColourState{};
    s->colourIndex = 0;
  }
  return VK_SUCCESS;
}

void ResetColourState(PclInterpreterState* s) {
  s->colour[0] = PclColourState{};
  s->colour[1] = PclColourState{};
  s->colourIndex = 0;
  s->sourceTransparent = s->patternTransparent = 1;
  s->fillKind = s->fillColour = s->hatchStyle = 0;
  s->rectWidth = s->rectHeight = 0;
}

int FillBitmapWithPattern(BITMAPHANDLE* bitmap, const uint16_t* rows, int32_t inverted) {
  if (!bitmap || !rows) return VK_ERR_NO_MEMORY;
  if (bitmap->BitsPerPixel != 1 || bitmap->Width <= 0 || bitmap->Height <= 0) return VK_ERR_NO_MEMORY;
  const int32_t bytes = (bitmap->Width + 7) / 8;
  std::vector<uint8_t> row(static_cast<size_t>(bytes)), strip(static_cast<size_t>(bytes));
  for (int32_t y = 0; y < bitmap->Height; ++y) {
    if (V_GetBitmapRow(bitmap, row.data(), y, static_cast<uint32_t>(bytes)) < 0) return VK_ERR_NO_MEMORY;
    uint16_t p = rows[y % 16];
    if (inverted) p = static_cast<uint16_t>(~p);
    for (int32_t x = 0; x < bytes; ++x) strip[static_cast<size_t>(x)] = static_cast<uint8_t>(x % 2 == 0 ? p >> 8 : p & 0xFF);
    for (int32_t x = 0; x < bytes; ++x) row[static_cast<size_t>(x)] &= strip[static_cast<size_t>(x)];
    V_PutBitmapRow(bitmap, row.data(), y, static_cast<uint32_t>(bytes));
  }
  return VK_SUCCESS;
}
