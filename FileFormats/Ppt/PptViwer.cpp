// The slide renderer: the page, the background, the master's and the
// slide's shape trees with their group scales, the drawers of the common
// shape types over the shared preset shapes, and the row delivery. Sizes
// and coordinates that are no finite page values are skipped.
#include "PptViwer.h"
#include "PptViwerText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrawObjects.h"
#include "DrawPicture.h"
#include "PptODraw.h"
#include "PresetShape.h"
#include "PptEntry.h"
#include "PptxTransform.h"
#include "PptPresentation.h"
#include "CompoundFileStream.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// The root tree is drawn at depth 0, so groups nested up to depth 64 are drawn. Anything deeper is
// skipped as a success, which bounds the recursion of PptViwer_DrawShapeTree on a damaged or
// looping file.
constexpr int32_t kMaxTreeDepth = 64;

// Red goes into the low byte and blue into the third: 0x12, 0x34, 0x56 gives 0x563412. The top
// byte stays zero, so callers that need an opaque colour add the alpha themselves.
uint32_t Bgr(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint32_t>(b) << 16 | g << 8 | r; }

// Picks the colour scheme in force. Bit 1 of the flags at offset 20 of the slide atom hands the
// choice to the master. If the master has no scheme, the slide's own one still serves, whatever
// the bit says. The result is null when neither has one.
const uint8_t* Scheme(const PptPresentation* p) {
  const PptSlideEntry* s = p->currentSlide;
  uint16_t flags = 0;
  if (s) std::memcpy(&flags, s->slideAtom + 20, 2);
  if (s && !(flags & 2) && s->flags[kPptHasColorScheme]) return s->colorScheme;
  if (p->master.flags[2]) return p->master.colorScheme;
  return s && s->flags[kPptHasColorScheme] ? s->colorScheme : nullptr;
}

// Colours the scheme entry named by the low three bits of index, so a whole colour value may be
// passed in. Entries are four bytes long and the fourth is not read. Without a scheme the answer
// is opaque black.
uint32_t SchemeColor(const PptPresentation* p, uint32_t index) {
  const uint8_t* scheme = Scheme(p);
  if (!scheme) return 0xFF000000u;
  const uint8_t* e = scheme + 4 * (index & 7);
  return 0xFF000000u | Bgr(e[0], e[1], e[2]);
}

// Resolves a colour that another colour refers to. It does not follow references any further, so a
// fill colour that names the line colour, which names the fill again, cannot loop.
uint32_t OneLevel(const PptPresentation* p, uint32_t v) {
  if (v & 0x80000000u) return ((v & 0xFFFF) == 5 || (v & 0xFFFF) == 17) ? 0xFFFFFFu : 0;
  if (v & 0x08000000u) return SchemeColor(p, v);
  return v & 0xFFFFFFu;
}

// The limit of 1e7 also keeps later conversions of coordinates to int32_t in range. A NaN or an
// infinity fails on the first test.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e7; }

// The helper receives the addresses of local copies, so the caller's own pointers are left as they
// were and must not be used afterwards.
int32_t Dispose(vkdrw::Engine* e, vkdrw::Pen* pen, vkdrw::Brush* brush) {
  vkdrw::Disposable* a = pen;
  vkdrw::Disposable* b = brush;
  DrawObjs_DisposeIfSetPtr(e, nullptr, &a);
  DrawObjs_DisposeIfSetPtr(e, nullptr, &b);
  return 1;
}

// The stroke's own width, unrounded: the engine's antialiased pens draw a
// 0.2 cm line 7.56 px wide at 96 dpi, as LibreOffice does; one pixel at least.
double PenWidth(const PptPresentation* p, const PptShapeContext* c) {
  // Line widths are in EMU, 914400 to the inch. At 96 dpi a width of 19050 gives 2.0 pixels, while
  // 4000 would give 0.42 and is raised to 1.
  const double width = static_cast<double>(c->lineWidth) * p->settings.XResolution / 914400;
  return std::min(std::max(width, 1.0), 32767.0);
}

// Holds the pen and brush of one shape for the length of a scope, so that each way out of a drawer
// releases them. Either pointer stays null when the shape has no line or no fill, and a drawer
// that needs the pen has to test it first.
struct Tools {
  vkdrw::Engine* e;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  PptPenParams penParams{};
  Tools(PptPresentation* p, vkdrw::Engine* engine, const PptShapeContext* c, bool withBrush) : e(engine) {
    PptViwer_PenParams(p, c, &penParams);
    // Style 5 is how PptViwer_PenParams says that no line is drawn. penParams is filled in all the
    // same, and PptViwer_DrawShadeScaleRect uses its width even then.
    if (penParams.style != 5)
      DrawObjs_MakePen(e, penParams.color, penParams.style, &pen, nullptr, PenWidth(p, c));
    if (withBrush) {
      PptBrushParams b;
      PptViwer_BrushParams(p, c, &b);
      // A fill value of 1 means no fill. The shape's opacity goes into the alpha byte of the brush
      // colour, and the pen takes no part in it.
      if (b.fill != 1) DrawObjs_MakeBrush(e, PptViwer_WithOpacity(b.color, c->fillOpacity), b.fill, 0, &brush);
    }
  }
  ~Tools() { Dispose(e, pen, brush); }
};

}  // namespace

// Turns a stored colour value into red, green and blue. The flag bits are tested in a fixed order:
// scheme colour, system colour, plain colour, and last a reference (0x10000000) to another colour
// of the same shape, which may then be modified. The top byte is set on the scheme path and clear
// on the others, so callers set the alpha they want.
uint32_t PptViwer_ResolveColor(const PptPresentation* p, uint32_t v, uint32_t fallback, const PptShapeContext* c) {
  if (v & 0x08000000u) return SchemeColor(p, v);
  if (v & 0x80000000u) return ((v & 0xFFFF) == 5 || (v & 0xFFFF) == 17) ? 0xFFFFFFu : 0;
  if (!(v & 0x10000000u)) return v & 0xFFFFFFu;
  const uint32_t index = v & 0xFFFF;
  // The whole low word is compared here, modifier bits included, so 0x01F0 counts as a reference
  // and is looked up by its low byte, 0xF0.
  if (index < 0xF0) return (index == 5 || index == 17) ? 0xFFFFFFu : 0;
  uint32_t base = fallback;
  if (c) {
    // In these flag words a bit of the upper half says that the bit sixteen places below it was
    // given. Bit 19 speaks for bit 3, bit 20 for bit 4 and bit 16 for bit 0.
    const bool lineOff = (c->lineFlags & (1u << 19)) && !(c->lineFlags & 8);
    const bool fillOff = ((c->fillFlags & (1u << 20)) && !(c->fillFlags & 16)) ||
                         ((c->fillFlags & 1) && (c->fillFlags & (1u << 16)));
    switch (index & 0xFF) {
      case 0xF0: base = c->fillColor; break;
      // The line colour is replaced by the fill colour when the line is off. Case 0xF7 does the
      // reverse and falls back to the line colour when the fill is off.
      case 0xF1: base = (lineOff || (c->lineFlags & (1u << 16))) ? c->fillColor : c->lineColor; break;
      case 0xF2: base = c->lineColor; break;
      case 0xF5: base = c->fillBackColor; break;
      case 0xF6: base = c->lineBackColor; break;
      case 0xF7: base = fillOff ? c->lineColor : c->fillColor; break;
      default: base = fallback; break;
    }
    // The colour referred to may itself be a scheme or system index and has to become plain
    // channels before the arithmetic below.
    base = OneLevel(p, base);
  }
  uint32_t r = base & 0xFF, g = (base >> 8) & 0xFF, b = (base >> 16) & 0xFF;
  // Gray is applied before the modifier, inversion after it. All of them are values of one
  // four-bit field, so a colour gets at most one of them. Pure red becomes 0.21 * 255, cut to 53,
  // in all three channels.
  if ((v & 0xF000) == 0x8000) {
    const uint32_t l = static_cast<uint32_t>(r * 0.21 + g * 0.72 + b * 0.07);
    r = g = b = l;
  }
  const uint32_t param = (v >> 16) & 0xFF;
  // Applies the operation in bits 8 to 11 to one channel, with param as its operand. For
  // 0x108001F0 that is operation 0x100 on the fill colour with 128, so a channel of 200 becomes
  // 200 * 128 / 255 = 100. Operation 0x200 adds 255 - param, so 255 leaves the channel alone and 0
  // makes it full. The additions stop at 255 and the subtractions at 0, because the result is cut
  // to a byte.
  const auto modify = [&](uint32_t ch) -> uint32_t {
    switch (v & 0xF00) {
      case 0x100: return static_cast<uint32_t>(ch * param / 255.0);
      case 0x200: return std::min<uint32_t>(255, static_cast<uint32_t>(ch + (1 - param / 255.0) * 255));
      case 0x300: return std::min<uint32_t>(255, ch + param);
      case 0x400: return ch > param ? ch - param : 0;
      case 0x500: return param > ch ? param - ch : 0;
      default: return ch;
    }
  };
  uint32_t out = Bgr(static_cast<uint8_t>(modify(r)), static_cast<uint8_t>(modify(g)), static_cast<uint8_t>(modify(b)));
  if ((v & 0xF000) == 0x2000) out ^= 0xFFFFFFu;
  // Flips the top bit of each channel: 0x10 becomes 0x90 and 0x90 becomes 0x10.
  if ((v & 0xF000) == 0x4000) out ^= 0x808080u;
  return out;
}

// Derives colour, engine style and whole-pixel widths of the outline. The colour is forced opaque,
// and style 5 tells Tools to make no pen.
void PptViwer_PenParams(const PptPresentation* p, const PptShapeContext* c, PptPenParams* out) {
  out->color = PptViwer_ResolveColor(p, c->lineColor, 0, c) | 0xFF000000u;
  const uint32_t f = c->lineFlags;
  // If bit 19 is set, bit 3 alone decides whether there is a line. Otherwise the line is off just
  // when bit 16 is set and bit 0 is clear. With none of these bits set the line is drawn.
  const bool drawn = (f & (1u << 19)) ? (f & 8) != 0 : !((f & (1u << 16)) && !(f & 1));
  // Indexed by the stored dash kind, 0 to 10. Several kinds share an engine style: 1, 6 and 7 all
  // become 1. Kinds above 10 are caught by the bound below, which keeps the lookup inside the
  // table, and draw no line.
  static const int32_t kStyles[] = {0, 1, 2, 3, 4, 2, 1, 1, 3, 3, 4};
  out->style = !drawn ? 5 : (c->lineDashing <= 10 ? kStyles[c->lineDashing] : 5);
  const uint32_t rx = static_cast<uint32_t>(p->settings.XResolution), ry = static_cast<uint32_t>(p->settings.YResolution);
  // Computed in 64 bits: a width near 2^31 EMU stays a width. Rounded, not
  // truncated: a 0.05 cm line is 1.9 px at 96 dpi and must not draw as 1.
  const auto pixels = [&](uint32_t dpi) {
    // Adding 457200, half of 914400, does the rounding: 18000 EMU at 96 dpi is (1728000 + 457200)
    // / 914400 = 2. Unlike PenWidth this has no lower limit, so a hairline may come out as 0.
    return static_cast<uint32_t>(std::min<uint64_t>((uint64_t{c->lineWidth} * dpi + 457200) / 914400, 32767));
  };
  out->widthX = pixels(rx);
  out->widthY = pixels(ry);
}

// Derives the fill colour and whether there is a fill at all: out->fill is 0 for a solid fill and
// 1 for none.
void PptViwer_BrushParams(const PptPresentation* p, const PptShapeContext* c, PptBrushParams* out) {
  out->color = PptViwer_ResolveColor(p, c->fillColor, 0xFFFFFF, c) | 0xFF000000u;
  out->pattern = 0;
  const uint32_t f = c->fillFlags;
  // The order of these tests is the rule. A set hspMaster wins over the flags, then bit 20 lets
  // bit 4 decide, then bit 16 together with bit 0 turns the fill off. With nothing given the shape
  // is filled.
  if (c->hspMaster)
    out->fill = 1;
  else if (f & (1u << 20))
    out->fill = (f & 16) ? 0 : 1;
  else if (f & (1u << 16))
    out->fill = (f & 1) ? 1 : 0;
  else
    out->fill = 0;
  // Fill type 9 replaces the resolved colour by white with zero alpha. On a page background the
  // white alone makes PptViwer_DrawRectShape return before it paints.
  if (c->fillType == 9) out->color = 0x00FFFFFFu;
}

// Opacity is a 16.16 fraction. From 65536 upwards the colour is returned untouched, with the alpha
// it came with. Below that the alpha is replaced: 32768 gives 0.5 * 255, cut to 127.
uint32_t PptViwer_WithOpacity(uint32_t color, uint32_t opacity) {
  if (opacity >= 65536) return color;
  return (color & 0xFFFFFFu) | static_cast<uint32_t>(opacity / 65536.0 * 255) << 24;
}

int32_t PptViwer_DrawPicture(PptPresentation* p, vkdrw::Engine* e, const PptShapeContext* c, uint32_t blip,
                             double x, double y, double w, double h);

// Draws a rectangle or text box and, with background set, the plain colour of the whole page. In
// that mode no outline is drawn and a picture fill is not looked at, since PptViwer_DrawBackground
// has dealt with it.
int32_t PptViwer_DrawRectShape(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c, int32_t background) {
  const vkdrw::PointD box[4] = {{c->left, c->top}, {c->left + c->width, c->top},
                                {c->left + c->width, c->top + c->height}, {c->left, c->top + c->height}};
  if (c->fillType == 3 && !background) {
    // A picture fill, then the outline alone.
    PptViwer_DrawPicture(p, e, c, c->fillBlip, c->left, c->top, c->width, c->height);
    Tools t(p, e, c, false);
    // The outcome of the picture is not looked at, so the outline appears even when the picture
    // cannot be drawn. With no line there is nothing left to do, and that is a success.
    return t.pen ? DrawObjs_Polygon(e, t.pen, nullptr, box, 4, 1) : VK_SUCCESS;
  }
  PptBrushParams b;
  PptViwer_BrushParams(p, c, &b);
  const uint32_t color = PptViwer_WithOpacity(b.color, c->fillOpacity);
  // A white or fully transparent background is left unpainted. The bitmap that
  // PptViwer_RenderSlide makes itself is already filled with white.
  if (background && ((color & 0xFFFFFFu) == 0xFFFFFFu || (color >> 24) == 0)) return VK_SUCCESS;
  Tools t(p, e, c, true);
  const vkdrw::PointD corners[4] = {{c->left, c->top}, {c->left + c->width, c->top},
                                    {c->left + c->width, c->top + c->height}, {c->left, c->top + c->height}};
  return DrawObjs_Polygon(e, background ? nullptr : t.pen, t.brush, corners, 4, 1);
}

// Gives the gradient angles of the two halves drawn by PptViwer_DrawShadeScaleRect. fillAngle is
// in 16.16 degrees. An angle of 0 yields 90 and 270, opposite directions, so the halves mirror
// each other about the middle; -45 yields 45 and 135.
void PptViwer_ShadeAngles(int32_t fillAngle, double* top, double* bottom) {
  const double f = fillAngle / 65536.0;
  const double a = f >= 0 ? 90 - f : f + 90;
  *top = a;
  *bottom = 3 * a;
}

int32_t PptViwer_DrawShadeScaleRect(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c) {
  Tools t(p, e, c, false);
  const uint32_t one = PptViwer_ResolveColor(p, c->fillColor, 0xFFFFFF, c) | 0xFF000000u;
  const uint32_t two = PptViwer_ResolveColor(p, c->fillBackColor, 0xFFFFFF, c) | 0xFF000000u;
  double x = c->left, w = c->width;
  // Without an outline the box grows to the left by the line width plus one pixel, while its right
  // edge stays put. With widthX 1, a box at 10 that is 100 wide becomes one at 8 that is 102 wide,
  // and both end at 110.
  if (!t.pen) {
    x -= t.penParams.widthX + 1.0;
    w += t.penParams.widthX + 1.0;
  }
  double top = 0, bottom = 0;
  PptViwer_ShadeAngles(static_cast<int32_t>(c->fillAngle), &top, &bottom);
  const double half = c->height / 2;
  int32_t status = VK_SUCCESS;
  const double angles[2] = {top, bottom};
  // The upper half is drawn first, then the lower. Each turn makes its own brush, since both angle
  // and rectangle differ, and releases it before the next turn.
  for (int k = 0; k < 2; ++k) {
    vkdrw::Brush* brush = nullptr;
    const vkdrw::RectD rect{x, c->top + k * half, w, half};
    DrawObjs_CreateGradientBrush(e, one, two, &brush, nullptr, angles[k], 0, rect);
    status = e->DrawRectangle(t.pen, brush, rect.x, rect.y, rect.width, rect.height);
    vkdrw::Disposable* held = brush;
    DrawObjs_DisposeIfSetPtr(e, nullptr, &held);
  }
  return status;
}

// Scales the adjust value from the geometry box to the shorter side in pixels. With a box 21600
// wide, a side of 100 and an adjust of 5400, the radius is 25. An adjust of -1 stands for a value
// that was not given and takes a sixth of the side, and so does a box of zero width, which would
// otherwise divide by zero.
double PptViwer_RoundRectRadius(const PptShapeContext* c) {
  const double side = std::min(c->width, c->height);
  const double box = static_cast<double>(c->geoRight) - c->geoLeft;
  return c->adjust[0] == -1 || box == 0 ? side / 6 : c->adjust[0] * side / box;
}

int32_t PptViwer_DrawRoundRect(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c) {
  Tools t(p, e, c, true);
  const double r = PptViwer_RoundRectRadius(c);
  // A rotated shape, or one without a radius, is drawn as a polygon with square corners.
  if (c->rotation != 0 || r == 0) {
    const vkdrw::PointD corners[4] = {{c->left, c->top}, {c->left + c->width, c->top},
                                      {c->left + c->width, c->top + c->height}, {c->left, c->top + c->height}};
    return DrawObjs_Polygon(e, t.pen, t.brush, corners, 4, 1);
  }
  // The adjust value is the corners' radius; the engine takes the size of
  // the ellipse a corner is cut from, twice that.
  return DrawObjs_RoundRectangle(e, t.pen, t.brush, c->left, c->top, c->width, c->height, 2 * r, 2 * r);
}

int32_t PptViwer_DrawEllipse(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c) {
  Tools t(p, e, c, true);
  // The engine's answer is not passed on, so a failed ellipse stops neither the shape's text nor
  // the rest of the slide.
  DrawObjs_Ellipse(e, t.pen, t.brush, c->left, c->top, c->width, c->height);
  return VK_SUCCESS;
}

namespace {
// The preset drawer sizes line ends in whole steps of 150 dpi and draws
// none below it; slides drawn below it take the first step scaled to their
// resolution, the size LibreOffice shows them at.
int32_t LineEndDpi(const PptPresentation* p) {
  return p->settings.XResolution < 150 ? 150 : p->settings.XResolution;
}

// A line end of the shape's properties, for the preset drawer.
PresetArrowEnd LineEnd(const PptPresentation* p, uint32_t style, uint32_t length, uint32_t width) {
  // Goes together with LineEndDpi: at 96 dpi the drawer is told 150 and the scale is 0.64, which
  // brings the size back to 96. From 150 dpi upwards, or for a resolution that is not positive,
  // the scale is 1.
  const double scale = p->settings.XResolution > 0 && p->settings.XResolution < 150 ? p->settings.XResolution / 150.0 : 1;
  return PresetArrowEnd{style ? 1 : 0, static_cast<int32_t>(style), static_cast<int32_t>(length),
                        static_cast<int32_t>(width), scale};
}
}  // namespace

// Draws the diagonal of the box. DrawOne calls it without asking for a width and height above
// zero, because a level or upright line has one of them at zero.
int32_t PptViwer_DrawLineShape(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c) {
  Tools t(p, e, c, false);
  if (!t.pen) return VK_SUCCESS;
  // The engine's transform carries the flips: a flipped line runs the other diagonal.
  const double x1 = c->left, y1 = c->top, x2 = c->left + c->width, y2 = c->top + c->height;
  int32_t status = DrawObjs_Line(e, t.pen, x1, y1, x2, y2);
  if (status < 1) return status;
  // Its arrowheads, as on every other line the preset drawer draws.
  const PresetArrowEnd start = LineEnd(p, c->lineStartArrowhead, c->lineStartArrowLength, c->lineStartArrowWidth);
  const PresetArrowEnd end = LineEnd(p, c->lineEndArrowhead, c->lineEndArrowLength, c->lineEndArrowWidth);
  const int32_t dpi = LineEndDpi(p);
  // The head sits at the last point passed. The start arrow therefore gets the line's points in
  // reverse order, and the end arrow gets them as drawn.
  if (start.present) PresetArrow_Draw(e, t.pen, &start, dpi, x2, y2, x1, y1);
  if (end.present) PresetArrow_Draw(e, t.pen, &end, dpi, x1, y1, x2, y2);
  return status;
}

// Draws a freeform by walking its segment list, in which each segment takes its points from a
// shared run of vertices. Missing vertices or segments, or a geometry box without width or height,
// mean there is nothing to draw, which is a success.
int32_t PptViwer_DrawCustomShape(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c) {
  auto& v = c->vertices;
  auto& s = c->segments;
  if (!v.points || v.count == 0 || !s.segments || s.count == 0) return VK_SUCCESS;
  // Converted to double before subtracting, so that extreme box edges cannot overflow an int32_t.
  const double boxW = double(v.geoRight) - v.geoLeft, boxH = double(v.geoBottom) - v.geoTop;
  if (boxW == 0 || boxH == 0) return VK_SUCCESS;  // no box to place the outline by
  const double sx = c->width / boxW, sy = c->height / boxH;
  // A vertex is placed by its offset in the geometry box, guides standing in
  // for coordinates that name them.
  const auto coordinate = [&](int32_t value) -> double {
    const uint32_t u = static_cast<uint32_t>(value);
    // Values from 0x80000000 to 0x8000007F name a guide by their low bits: 0x80000003 stands for
    // guides.values[3]. An index past the guide list is kept as an ordinary number.
    if (u >= 0x80000000u && u <= 0x8000007Fu && u - 0x80000000u < c->guides.count && c->guides.values)
      return c->guides.values[u - 0x80000000u];
    return value;
  };
  // With left 50, a width of 200 pixels and a geometry box from 0 to 21600, a vertex at 10800
  // lands on 50 + 10800 * 200 / 21600 = 150.
  const auto at = [&](uint32_t i) {
    return vkdrw::PointD{c->left + (coordinate(v.points[i].x) - v.geoLeft) * sx,
                         c->top + (coordinate(v.points[i].y) - v.geoTop) * sy};
  };
  // All vertices are checked before the pen, brush and path exist. One bad vertex skips the whole
  // shape instead of leaving half an outline.
  for (uint32_t i = 0; i < v.count; ++i) {
    const vkdrw::PointD q = at(i);
    if (!Finite(q.x) || !Finite(q.y)) return VK_SUCCESS;
  }
  Tools t(p, e, c, c->fillType != 1);
  vkdrw::GraphicsPath* path = DrawObjs_CreatePath(e);
  if (!path) return VK_SUCCESS;
  // Gives the first segment a starting point when the list does not open with a move. The cursor
  // still stands at vertex 0, so such a list begins with a line from vertex 0 to itself.
  vkdrw::PointD current = at(0);
  uint32_t next = 0;  // the vertex cursor: the next vertex to take
  bool done = false;
  for (uint32_t k = 0; k < s.count && !done; ++k) {
    const PptSegment& seg = s.segments[k];
    switch (seg.type) {
      case 0:  // line to
        for (uint32_t n = 0; n < seg.count && !done; ++n) {
          // A segment may ask for more vertices than there are. The walk then ends at once, and
          // segments after it, a paint step among them, are not reached.
          if (next >= v.count) {
            done = true;
            break;
          }
          const vkdrw::PointD q = at(next++);
          DrawObjs_PathAddLine(nullptr, path, current.x, current.y, q.x, q.y);
          current = q;
        }
        break;
      case 1:  // curve to: count Beziers of three vertices each
        // A count of 0 still means one curve. The control points a and b and the end point d are
        // taken together, so a remainder of one or two vertices ends the walk.
        for (uint32_t n = 0; n < std::max<uint32_t>(seg.count, 1) && !done; ++n) {
          if (next + 3 > v.count) {
            done = true;
            break;
          }
          const vkdrw::PointD a = at(next), b = at(next + 1), d = at(next + 2);
          path->AddBezier(current.x, current.y, a.x, a.y, b.x, b.y, d.x, d.y);
          next += 3;
          current = d;
        }
        break;
      case 2:  // move to
        if (next >= v.count) {
          done = true;
          break;
        }
        path->StartFigure();
        current = at(next++);
        break;
      case 3:
        path->CloseFigure();
        break;
      case 4:
        // The path reaches the engine only through this segment type. A list without one builds a
        // path that is released unpainted.
        e->DrawPath(t.pen, t.brush, path);
        break;
      default:
        break;
    }
  }
  vkdrw::GraphicsPath* held = path;
  DrawObjs_FreePathHolder(e, &held);
  return VK_SUCCESS;
}

int32_t PptViwer_ContrastParameter(int32_t contrast) { return DrawObjs_ContrastLevel(contrast); }

// Changes the bitmap in place, first brightness and contrast, then gray, then black and white. The
// first failure ends the chain and is returned.
int32_t PptViwer_ApplyPictureEffects(const PptShapeContext* c, BITMAPHANDLE* bitmap) {
  int32_t status = VK_SUCCESS;
  const int32_t b = c->pictureBrightness, k = c->pictureContrast;
  if (b != 0) {
    // Maps brightness from -0x8000..0x8000 to -1000..1000: 0x4000 gives 49152 * 2000 / 65536 -
    // 1000 = 500. The product is taken in 64 bits, and values outside the range are clamped in the
    // call below.
    const int32_t kb = static_cast<int32_t>((int64_t{b} + 0x8000) * 2000 / 65536 - 1000);
    status = V_ContBrightIntBitmap(bitmap, PptViwer_ContrastParameter(k), std::max(-1000, std::min(1000, kb)), 0, 0);
  } else if (k != 0x10000) {
    status = V_ContBrightIntBitmap(bitmap, PptViwer_ContrastParameter(k), 0, 0, 0);
  }
  if (status < 0) return status;
  // As in the line and fill flags, bit 18 says that bit 2 was given, and bit 17 below says the
  // same for bit 1. Both have to be set for the effect to apply.
  if ((c->blipFlags & (1u << 18)) && (c->blipFlags & 4)) {
    status = V_GrayScaleBitmap(bitmap, 8);
    if (status < 0) return status;
  }
  if ((c->blipFlags & (1u << 17)) && (c->blipFlags & 2)) status = V_AutoBinaryBitmap(bitmap, 0);
  return status < 1 ? status : VK_SUCCESS;
}

// Finds the picture, has the host's loader decode it, crops and scales it, and draws it at the
// given pixel box. A picture that is absent or has no readable data is a success that draws
// nothing. Failures of decoding and drawing are returned for the caller to weigh.
int32_t PptViwer_DrawPicture(PptPresentation* p, vkdrw::Engine* e, const PptShapeContext* c, uint32_t blip, double x,
                             double y, double w, double h) {
  ODrawRecord found{};
  if (blip < 1 || ODrawRec_FindBlip(p->blips, p->blipCount, &p->pictureList, static_cast<int32_t>(blip), &found) != 1)
    return VK_SUCCESS;
  // The match is either a list entry that wraps the picture or the picture record itself, so the
  // data is reached in two ways. These bytes belong to the picture list and are not released here.
  const ODrawBlip* held = found.recType == kODrawFbse ? (found.bse ? &found.bse->blip : nullptr) : found.blip;
  const uint8_t* bytes = held ? held->data : nullptr;
  uint64_t size = held ? held->size : 0;
  // Metafiles (an embedded chart's preview among them) are read from the
  // pictures stream here: the drawing's records carry none of their data.
  uint8_t* metafile = nullptr;
  // Refers to the pointer itself, not to its present value, so it releases the block that is read
  // further down, on every return after that. It does nothing while the pointer is null.
  struct Release {
    uint8_t*& block;
    ~Release() {
      if (block) V_LocalFree(block, __LINE__, __FILE__);
    }
  } release{metafile};
  if (!bytes || size == 0) {
    if (PptViwer_ReadMetafileBlip(p, blip, &metafile, &size) != VK_SUCCESS || !metafile) return VK_SUCCESS;
    bytes = metafile;
  }
  // A picture whose data is larger than 32 bits can count is skipped.
  if (size > 0xFFFFFFFFu) return VK_SUCCESS;
  if (!p->load || !p->load->LoadFromMemory) return VK_SUCCESS;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  FilterFileInfo info{};
  info.uStructSize = sizeof info;
  int32_t status = p->load->LoadFromMemory(bytes, &bitmap, sizeof bitmap, 0, 1, size, nullptr, &info);
  if (status != VK_SUCCESS) {
    // The bitmap was zeroed before the loader saw it, so it can be released whatever the loader
    // had filled in before it failed.
    V_FreeBitmap(&bitmap);
    return status;
  }
  // Crops are fractions of each side; negative ones or ones that leave
  // nothing are taken as no crop.
  const auto fraction = [](float f) { return std::isfinite(f) && f > 0 && f < 1 ? f : 0.0f; };
  float cl = fraction(c->cropFromLeft), cr = fraction(c->cropFromRight), ct = fraction(c->cropFromTop),
        cb = fraction(c->cropFromBottom);
  // Opposite crops that meet or overlap are both dropped: 0.6 from the left and 0.5 from the right
  // leave the full width.
  if (cl + cr >= 1) cl = cr = 0;
  if (ct + cb >= 1) ct = cb = 0;
  const float W = static_cast<float>(bitmap.Width), H = static_cast<float>(bitmap.Height);
  // The size and the offset left after cropping: a width of 200 with 0.25 off the left and 0.125
  // off the right keeps 200 - (50 + 25) = 125 columns, starting at 50.
  const int32_t tw = static_cast<int32_t>(W - (cl * W + cr * W)), th = static_cast<int32_t>(H - (ct * H + cb * H));
  const int32_t tl = static_cast<int32_t>(cl * W);
  // With ViewPerspective 4 the trim offset comes from the bottom crop instead of the top one. The
  // height kept is the same either way.
  const int32_t tt = static_cast<int32_t>(bitmap.ViewPerspective == 4 ? cb * H : ct * H);
  if (tw >= 1 && th >= 1 && (tw != bitmap.Width || th != bitmap.Height)) status = V_TrimBitmap(&bitmap, tl, tt, tw, th);
  const int32_t dw = static_cast<int32_t>(w), dh = static_cast<int32_t>(h);
  // A target side below one pixel leaves the bitmap at its own size. Otherwise it is scaled here,
  // so that the drawing call below copies pixels one to one.
  if (status >= 1 && dw >= 1 && dh >= 1 && (dw != bitmap.Width || dh != bitmap.Height))
    status = V_SizeBitmap(&bitmap, dw, dh, bitmap.BitsPerPixel <= 8 ? 0 : 2);
  // The effects come last, so they work on just the pixels that will be drawn.
  if (status >= 1) status = PptViwer_ApplyPictureEffects(c, &bitmap);
  if (status >= 1)
    status = DrawObjs_DrawBitmapRect(e, &bitmap, static_cast<int32_t>(x + 0.5), static_cast<int32_t>(y + 0.5),
                                     bitmap.Width, bitmap.Height, 0, 0, bitmap.Width, bitmap.Height);
  V_FreeBitmap(&bitmap);
  return status;
}

// Takes the last matching entry out of the list and hands it to the caller, who then owns its runs
// and must release them or pass them on. When there is none the result is 0 and out is not
// written.
int32_t PptViwer_FindStyleTextProp9(PptTextRecordList* list, PptTextEntry* out) {
  int32_t found = -1;
  for (uint32_t i = 0; list && i < list->count; ++i)
    if (list->entries[i].header.recType == kPptStyleTextProp9Atom) found = static_cast<int32_t>(i);
  if (found < 0) return 0;
  *out = list->entries[found];
  // The runs move to the copy; the list keeps the header only.
  std::memset(&list->entries[found], 0, sizeof(PptTextEntry));
  list->entries[found].header = out->header;
  return 1;
}

// Reads an anchor in either stored size. Eight bytes are four 16-bit values in the order top,
// left, right, bottom; sixteen bytes already lie as an ODrawRect does. Any other length gives
// false and leaves the box untouched.
bool PptViwer_ClientAnchorBox(const ODrawRecord* anchor, ODrawRect* box) {
  if (!anchor) return false;
  const uint8_t* b = anchor->clientAnchorRaw.bytes;
  if (anchor->clientAnchorRaw.length == 8) {
    int16_t v[4];
    std::memcpy(v, b, 8);
    *box = ODrawRect{v[1], v[0], v[2], v[3]};
    return true;
  }
  if (anchor->clientAnchorRaw.length == 16) {
    std::memcpy(box, b, 16);
    return true;
  }
  return false;
}

// Tells whether a 16.16 angle lies nearer to a quarter turn than to upright. Such shapes store
// their anchor with the sides exchanged. The limits themselves are outside: 90 degrees is in the
// zone, exactly 45 is not.
bool PptViwer_InSwapZone(int32_t rotation) {
  const double a = std::fabs(rotation / 65536.0);
  return (a > 45 && a < 135) || (a > 225 && a < 315);
}

// Exchanges width and height about the same centre. The box 0, 0, 200, 100 has d = -50 and becomes
// 50, -50, 150, 150, still centred on 100, 50. The 64-bit sums keep extreme anchors from
// overflowing.
ODrawRect PptViwer_SwapBox(const ODrawRect& box) {
  const int64_t w = int64_t{box.right} - box.left, h = int64_t{box.bottom} - box.top;
  const int64_t d = (h - w) / 2;
  ODrawRect out;
  out.left = static_cast<int32_t>(box.left - d);
  out.top = static_cast<int32_t>(box.top + d);
  out.right = static_cast<int32_t>(out.left + h);
  out.bottom = static_cast<int32_t>(out.top + w);
  return out;
}

namespace {

const ODrawRecord* Child(const ODrawRecord& container, uint16_t type) { return ODrawRec_FindChild(&container, type); }

// Restores an engine transform saved before a shape or group applied its own.
struct SavedTransform {
  vkdrw::Engine* e;
  VK_MATRIX saved{};
  bool ok = false, applied = false;
  explicit SavedTransform(vkdrw::Engine* engine) : e(engine) { ok = e->GetTransform(&saved) == VK_SUCCESS; }
  void Apply(int32_t flipH, int32_t flipV, double angle, double cx, double cy) {
    if (ok) applied = PptxView_ApplyShapeTransform(e, flipH, flipV, angle, cx, cy) == 1;
  }
  ~SavedTransform() {
    if (!applied) return;
    e->ResetTransform();
    e->SetTransform(&saved);
  }
};

constexpr uint16_t kClientTextbox = 0xF00D;
constexpr uint16_t kClientData = 0xF011;

// Reads the records of a client record (text box or data) into list; flag is
// set when they hold a master text placeholder.
int32_t ReadClientRecords(PptPresentation* p, const ODrawRecord* record, PptTextRecordList* list, int32_t* flag) {
  // A missing record leaves the list empty and counts as a success, so callers need no test of
  // their own. Otherwise the document stream is moved to the record and just its recLen bytes are
  // read.
  if (!record || !p->document || record->dataOffset < 0) return VK_SUCCESS;
  CfbStream_Seek(p->document, static_cast<uint64_t>(record->dataOffset));
  return PptPrser_CollectTextRecords(p, p->document, 0, list, flag, record->recLen, 0);
}

struct TextList {
  PptTextRecordList list{};
  ~TextList() { PptTextRecordList_Free(&list); }
};

// Draws the text of a shape in two rounds. The first finds out whether the shape is a placeholder
// and where its extended text properties are; the second collects the text box's records afresh
// for drawing. It relies on p->drawingMaster, which PptViwer_DrawShapeTree has set.
int32_t DrawText(PptPresentation* p, vkdrw::Engine* e, const ODrawRecord& sp, const PptShapeContext* c) {
  const ODrawRecord* textbox = Child(sp, kClientTextbox);
  if (!textbox || c->shapeType > 202) return VK_SUCCESS;
  const ODrawRecord* data = Child(sp, kClientData);
  int32_t placeholder = 0;
  PptTextEntry prop9{};
  bool haveProp9 = false;
  {
    TextList first;
    int32_t status = ReadClientRecords(p, textbox, &first.list, &placeholder);
    if (status != VK_SUCCESS) return status;
    bool inTextbox = false;
    for (uint32_t i = 0; i < first.list.count; ++i)
      inTextbox |= first.list.entries[i].header.recType == kPptStyleTextProp9Atom;
    // The client data is read for its placeholder atom too: a master's
    // placeholder text is never the slide's.
    if (data) {
      TextList second;
      status = ReadClientRecords(p, data, &second.list, &placeholder);
      if (status != VK_SUCCESS) return status;
      // Properties found in the client data are used only when the text box has none itself. From
      // here on prop9 owns the runs, until they go into the drawn list or are released below.
      if (!inTextbox) haveProp9 = PptViwer_FindStyleTextProp9(&second.list, &prop9) == 1;
    }
  }
  TextList drawn;
  int32_t status = ReadClientRecords(p, textbox, &drawn.list, nullptr);
  if (status == VK_SUCCESS && haveProp9) {
    PptTextEntry* added = nullptr;
    status = PptAppendZeroed(&drawn.list.entries, &drawn.list.count, &added);
    if (status == VK_SUCCESS) {
      // Appending raised the count; the capacity is brought in line with it. Clearing haveProp9
      // below records that the list now owns the runs, so they are not released twice.
      drawn.list.capacity = drawn.list.count;
      *added = prop9;
      haveProp9 = false;
    }
  }
  // Reached with the flag still set when the second reading or the append failed, in which case no
  // list owns the runs.
  if (haveProp9) PptFree(prop9.bulletRuns);
  if (status != VK_SUCCESS) return status;
  // On the master, placeholder text is a prompt and is not shown, while the shape around it has
  // already been drawn.
  if (p->drawingMaster && placeholder) return VK_SUCCESS;
  return PptViwer_DrawShapeText(p, e, c, &drawn.list, 0);
}

// What a shape takes from the group it is drawn in.
struct GroupPlacement {
  const ODrawRect* fspgr = nullptr;
  double x = 0, y = 0;  // the group's position in master units, when anchored
  bool anchored = false;
  uint32_t flips = 0;
  double angle = 0;
  bool table = false;
};

// Draws one shape with its text: it reads the properties, works out the pixel box, applies flips
// and rotation, and picks a drawer by shape type. Shapes that are hidden, unplaced or of an
// unknown type are successes, so that the tree goes on. Once c has been filled, every way out has
// to release it.
int32_t DrawOne(PptPresentation* p, vkdrw::Engine* e, const ODrawRecord& sp, const GroupPlacement& group) {
  const ODrawRect* fspgr = group.fspgr;
  const uint32_t groupFlips = group.flips;
  const ODrawRecord* fsp = Child(sp, kODrawFsp);
  if (!fsp || fsp->fsp.shapeType > 202) return VK_SUCCESS;
  const ODrawRecord* fopt = Child(sp, kODrawFopt);
  const ODrawRecord* client = Child(sp, kODrawClientAnchor);
  const ODrawRecord* childAnchor = Child(sp, kODrawChildAnchor);
  if ((!client && !childAnchor) || !fopt || (fsp->fsp.flags & 0x400)) return VK_SUCCESS;
  PptShapeContext c;
  PptViwer_ReadShapeProperties(p, fopt, &c);
  PptViwer_MergeTertiaryFill(p, Child(sp, kODrawTertiaryFopt), &c);
  c.fspFlagsLow = fsp->fsp.flags & 0xFF;
  c.fspFlagsHigh = (fsp->fsp.flags >> 8) & 0xF;
  c.shapeId = fsp->fsp.spid;
  c.shapeType = fsp->fsp.shapeType;
  // A table's border lines are stored twice as wide as they are drawn.
  if (group.table && c.shapeType == 20) c.lineWidth /= 2;
  int32_t status = VK_SUCCESS;
  // Anchors are in master units, 576 to the inch, so at 96 dpi six units make one pixel.
  const double rx = p->settings.XResolution / 576.0, ry = p->settings.YResolution / 576.0;
  if (c.hidden) {
    PptViwer_ReleaseShapeContext(&c);
    return VK_SUCCESS;
  }
  ODrawRect box{};
  if (client && PptViwer_ClientAnchorBox(client, &box)) {
    c.left = box.left * rx;
    c.top = box.top * ry;
    c.width = std::fabs(double(box.right) - box.left) * rx;
    c.height = std::fabs(double(box.bottom) - box.top) * ry;
  } else if (childAnchor && fspgr) {
    box = childAnchor->childAnchor;
    const double ox = group.anchored ? group.x : fspgr->left, oy = group.anchored ? group.y : fspgr->top;
    // Takes the offset in the group's space, scales it to master units, and adds the group's
    // position. With fspgr->left 1000, an anchor at 1600, a scale of 2 and the group at 576, the
    // left edge is (600 / 2 + 576) / 6 = 146 pixels at 96 dpi.
    c.left = ((box.left - double(fspgr->left)) / p->groupScaleX + ox) * rx;
    c.top = ((box.top - double(fspgr->top)) / p->groupScaleY + oy) * ry;
    c.width = std::fabs(double(box.right) - box.left) / p->groupScaleX * rx;
    c.height = std::fabs(double(box.bottom) - box.top) / p->groupScaleY * ry;
  } else {
    PptViwer_ReleaseShapeContext(&c);
    return VK_SUCCESS;
  }
  // The anchor holds the box as it looks after the turn. The sides are exchanged about the centre
  // here, so that the rotation below brings the shape back into that box.
  if (c.rotation != 0 && PptViwer_InSwapZone(c.rotation)) {
    const double w = c.width, h = c.height;
    c.left -= (h - w) / 2;
    c.top += (h - w) / 2;
    c.width = h;
    c.height = w;
  }
  // Kept as a flag instead of a return, because lines are drawn with a zero width or height and an
  // empty shape may still have text.
  const bool sized = c.width > 0 && c.height > 0;
  if (!Finite(c.left) || !Finite(c.top) || !Finite(c.width) || !Finite(c.height)) {
    PptViwer_ReleaseShapeContext(&c);
    return VK_SUCCESS;
  }
  // The angle turns the other way once per flip of the group and of the shape.
  const int32_t flipH = (c.fspFlagsLow & 0x40) ? 1 : 0, flipV = (c.fspFlagsLow & 0x80) ? 1 : 0;
  const int32_t groupH = (groupFlips & 0x40) ? 1 : 0, groupV = (groupFlips & 0x80) ? 1 : 0;
  double angle = c.rotation / 65536.0;
  // A shape turned by 30 degrees with one flip is turned by -30. If its group is flipped once too,
  // the two cancel and it stays 30.
  if ((flipH + flipV + groupH + groupV) % 2) angle = -angle;
  // The total angle counts the flips of the group but not those of the shape itself, unlike the
  // angle used for the transform.
  c.totalRotation = group.angle + (((groupH + groupV) % 2) ? -c.rotation / 65536.0 : c.rotation / 65536.0);
  {
  SavedTransform transform(e);
  if (!transform.ok) {
    PptViwer_ReleaseShapeContext(&c);
    return VK_SUCCESS;
  }
  transform.Apply(flipH, flipV, std::isfinite(angle) ? angle : 0, c.left + c.width / 2, c.top + c.height / 2);
  // Types without a case of their own go to the text drawer from 136 to 175, and otherwise to the
  // preset drawer.
  switch (c.shapeType) {
    case 0:
    case 100:
      if (sized) status = PptViwer_DrawCustomShape(p, e, &c);
      break;
    case 75:
      // A picture that cannot be drawn is skipped; the rest of the group is drawn.
      if (sized) PptViwer_DrawPicture(p, e, &c, c.pib, c.left, c.top, c.width, c.height);
      break;
    case 1:
    case 202:
      if (sized) status = c.fillType == 7 ? PptViwer_DrawShadeScaleRect(p, e, &c) : PptViwer_DrawRectShape(p, e, &c, 0);
      break;
    case 2:
      if (sized) status = PptViwer_DrawRoundRect(p, e, &c);
      break;
    case 3:
      if (sized) status = PptViwer_DrawEllipse(p, e, &c);
      break;
    case 20:
      status = PptViwer_DrawLineShape(p, e, &c);
      break;
    default:
      if (c.shapeType >= 136 && c.shapeType <= 175) {
        if (sized) status = PptViwer_DrawGeometryText(p, e, &c);
        break;
      }
      if (sized) {
        Tools t(p, e, &c, true);
        double textRect[4] = {};
        const PresetArrowEnd start = LineEnd(p, c.lineStartArrowhead, c.lineStartArrowLength, c.lineStartArrowWidth);
        const PresetArrowEnd end = LineEnd(p, c.lineEndArrowhead, c.lineEndArrowLength, c.lineEndArrowWidth);
        PresetShape_Draw(e, t.brush, t.pen, c.adjust, 0, c.shapeType, c.left, c.top, c.width, c.height, textRect,
                         &start, &end, LineEndDpi(p));
      }
      break;
  }
  }
  // The text is drawn after the shape's transform is undone.
  if (status >= 1) status = DrawText(p, e, sp, &c);
  PptViwer_ReleaseShapeContext(&c);
  return status < 1 ? status : VK_SUCCESS;
}

}  // namespace

// Draws one group and, by recursion, the groups inside it. On entry p->groupScaleX and
// p->groupScaleY hold the parent's scale, in child units per master unit, and are 1 for a root
// tree. They are changed here, so the caller has to restore them for the next sibling.
int32_t PptViwer_DrawShapeTree(PptPresentation* p, vkdrw::Engine* e, const ODrawRecord* group,
                               const ODrawRect* parentFspgr, const ODrawRect* parentRect, int32_t drawingMaster,
                               int32_t nested, double parentX, double parentY, int32_t depth) {
  if (!group || !group->IsContainer() || depth > kMaxTreeDepth) return VK_SUCCESS;
  p->drawingMaster = drawingMaster;
  const ODrawContainerBody& body = group->container;
  if (body.childCount <= 0) return VK_SUCCESS;
  const ODrawRecord& first = body.children[0];
  GroupPlacement g;
  ODrawRect rect{};
  // The index of the first child to draw. It becomes 1 once the first child has been used up as
  // the group's own record.
  int32_t from = 0;
  SavedTransform transform(e);
  if (first.recType == kODrawSpContainer) {
    const ODrawRecord* f = Child(first, kODrawFspgr);
    g.fspgr = f ? &f->fspgr : nullptr;
    const ODrawRecord* client = Child(first, kODrawClientAnchor);
    const ODrawRecord* child = Child(first, kODrawChildAnchor);
    const ODrawRecord* fopt = Child(first, kODrawFopt);
    int32_t rotation = 0;
    {
      // The table mark may stand in the tertiary table alone.
      PptShapeContext gc;
      PptViwer_ReadShapeProperties(p, fopt, &gc);  // defaults without a record
      PptViwer_MergeTertiaryTable(Child(first, kODrawTertiaryFopt), &gc);
      rotation = gc.rotation;
      g.table = (gc.tableProperties & 1) != 0;
      PptViwer_ReleaseShapeContext(&gc);
    }
    const bool swap = rotation != 0 && PptViwer_InSwapZone(rotation);
    if (const ODrawRecord* groupFsp = Child(first, kODrawFsp)) g.flips = groupFsp->fsp.flags & 0xC0;
    g.angle = rotation / 65536.0;
    // One flip reverses the sense of the rotation, while two cancel each other.
    if (((g.flips & 0x40) != 0) != ((g.flips & 0x80) != 0)) g.angle = -g.angle;
    ODrawRect box{};
    // Groups inside groups, and those on the master, are placed by their child anchor in the
    // parent's space. Others use the client anchor, which is in master units already.
    if ((nested || drawingMaster) && child) {
      box = swap ? PptViwer_SwapBox(child->childAnchor) : child->childAnchor;
      g.anchored = true;
      double x0 = 0, y0 = 0, w = 0, h = 0;
      if (parentFspgr) {
        // These lines need the parent's scale and so must come before the update below. Without a
        // parent space the offsets and the size stay zero.
        x0 = (box.left - double(parentFspgr->left)) / p->groupScaleX;
        y0 = (box.top - double(parentFspgr->top)) / p->groupScaleY;
        w = (double(box.right) - box.left) / p->groupScaleX;
        h = (double(box.bottom) - box.top) / p->groupScaleY;
      }
      g.x = parentX + x0;
      g.y = parentY + y0;
      rect = ODrawRect{static_cast<int32_t>(g.x), static_cast<int32_t>(g.y), static_cast<int32_t>(g.x + w),
                       static_cast<int32_t>(g.y + h)};
      const double aw = double(box.right) - box.left, ah = double(box.bottom) - box.top;
      if (g.fspgr && aw != 0 && ah != 0) {
        // Combines the scales: a space 2000 wide in an anchor 500 wide, under a parent scale of 2,
        // gives 2000 * 2 / 500 = 8. The anchor covers 250 master units, and 2000 / 250 is 8 as
        // well.
        p->groupScaleX = std::fabs(double(g.fspgr->right) - g.fspgr->left) * p->groupScaleX / aw;
        p->groupScaleY = std::fabs(double(g.fspgr->bottom) - g.fspgr->top) * p->groupScaleY / ah;
      }
      from = 1;
    } else if (client && PptViwer_ClientAnchorBox(client, &box)) {
      if (swap) box = PptViwer_SwapBox(box);
      g.anchored = true;
      rect = box;
      g.x = box.left;
      g.y = box.top;
      const double aw = double(box.right) - box.left, ah = double(box.bottom) - box.top;
      if (g.fspgr && aw != 0 && ah != 0) {
        p->groupScaleX = std::fabs(double(g.fspgr->right) - g.fspgr->left) / aw * p->groupScaleX;
        p->groupScaleY = std::fabs(double(g.fspgr->bottom) - g.fspgr->top) / ah * p->groupScaleY;
      }
      from = nested ? 1 : 0;
    } else if (g.fspgr) {
      rect = *g.fspgr;
    }
  }
  (void)parentRect;
  if (g.anchored) {
    const double rx = p->settings.XResolution / 576.0, ry = p->settings.YResolution / 576.0;
    const double cx = (rect.left + (double(rect.right) - rect.left) / 2) * rx;
    const double cy = (rect.top + (double(rect.bottom) - rect.top) / 2) * ry;
    // The group's transform stays on the engine until this call returns, so the transforms of its
    // children are applied on top of it.
    transform.Apply((g.flips & 0x40) ? 1 : 0, (g.flips & 0x80) ? 1 : 0, g.angle, cx, cy);
  }
  // DrawOne divides by these scales. A coordinate space without width gives a scale of 0, and the
  // group is then skipped.
  if (!std::isfinite(p->groupScaleX) || !std::isfinite(p->groupScaleY) || p->groupScaleX <= 0 || p->groupScaleY <= 0)
    return VK_SUCCESS;
  const double scaleX = p->groupScaleX, scaleY = p->groupScaleY;
  for (int32_t i = from; i < body.childCount; ++i) {
    const ODrawRecord& child = body.children[i];
    int32_t status = VK_SUCCESS;
    if (child.recType == kODrawSpContainer) {
      if (i == 0 && Child(child, kODrawFspgr)) continue;  // the group's own record
      status = DrawOne(p, e, child, g);
    } else if (child.recType == kODrawSpgrContainer) {
      // A nested call leaves its own scale behind. It is set back before and after, so siblings
      // are placed by this group's scale whatever came before them.
      p->groupScaleX = scaleX;
      p->groupScaleY = scaleY;
      status = PptViwer_DrawShapeTree(p, e, &child, g.fspgr, &rect, drawingMaster, 1, g.x, g.y, depth + 1);
      p->groupScaleX = scaleX;
      p->groupScaleY = scaleY;
    }
    // The first failing child ends the whole tree, and its status goes up through all the groups.
    if (status < 1) return status;
  }
  return VK_SUCCESS;
}

namespace {

const ODrawRecord* DrawingContainer(const ODrawRecList* drawing) {
  return drawing ? ODrawRecList_Find(drawing, kODrawDgContainer) : nullptr;
}

// Draws the shape groups that stand directly in a drawing, from the last to the first. Each starts
// from a scale of 1, since nothing encloses it. A drawing without a container is an empty success.
int32_t DrawTrees(PptPresentation* p, vkdrw::Engine* e, const ODrawRecList* drawing, int32_t master) {
  const ODrawRecord* dg = DrawingContainer(drawing);
  if (!dg) return VK_SUCCESS;
  for (int32_t i = dg->container.childCount - 1; i >= 0; --i) {
    const ODrawRecord& child = dg->container.children[i];
    if (child.recType != kODrawSpgrContainer) continue;
    p->groupScaleX = p->groupScaleY = 1.0;
    const int32_t status = PptViwer_DrawShapeTree(p, e, &child, nullptr, nullptr, master, 0, 0, 0, 0);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

}  // namespace

// Paints the page from the drawing's background shape, stretched over the whole page in pixels
// whatever anchor it has. Without such a shape, or without its properties, the page stays as it
// is.
int32_t PptViwer_DrawBackground(PptPresentation* p, vkdrw::Engine* e, const ODrawRecList* drawing) {
  const ODrawRecord* dg = DrawingContainer(drawing);
  if (!dg) return VK_SUCCESS;
  const ODrawRecord* shape = nullptr;
  // Searches from the end for the last shape that stands directly in the drawing. A group met
  // first gives its own first shape instead, and a group without one lets the search go on.
  for (int32_t i = dg->container.childCount - 1; i >= 0 && !shape; --i) {
    const ODrawRecord& child = dg->container.children[i];
    if (child.recType == kODrawSpContainer) shape = &child;
    if (child.recType == kODrawSpgrContainer) shape = Child(child, kODrawSpContainer);
  }
  if (!shape) return VK_SUCCESS;
  const ODrawRecord* fsp = Child(*shape, kODrawFsp);
  const ODrawRecord* fopt = Child(*shape, kODrawFopt);
  if (!fsp || !fopt) return VK_SUCCESS;
  PptShapeContext c;
  PptViwer_ReadShapeProperties(p, fopt, &c);
  c.fspFlagsLow = fsp->fsp.flags & 0xFF;
  c.shapeId = fsp->fsp.spid;
  c.left = c.top = 0;
  c.width = p->pageWidth;
  c.height = p->pageHeight;
  // Picture and texture backgrounds are stretched over the page.
  const int32_t status = (c.fillType == 2 || c.fillType == 3)
                             ? PptViwer_DrawPicture(p, e, &c, c.fillBlip, 0, 0, p->pageWidth, p->pageHeight)
                             : (c.fillType == 7 ? PptViwer_DrawShadeScaleRect(p, e, &c) : PptViwer_DrawRectShape(p, e, &c, 1));
  PptViwer_ReleaseShapeContext(&c);
  return status;
}

namespace {

// The engine slide text is measured on, for one slide's drawing.
struct MeasureEngine {
  PptPresentation* p;
  vkdrw::Engine* engine = nullptr;
  explicit MeasureEngine(PptPresentation* presentation) : p(presentation) {
    if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != VK_SUCCESS) engine = nullptr;
    p->measureEngine = engine;
    std::memset(p->fontFallback, 0, sizeof p->fontFallback);
  }
  ~MeasureEngine() {
    p->measureEngine = nullptr;
    if (engine) V_Drw_Destroy(engine);
  }
};

}  // namespace

// Draws the current slide on e: the background, then the master's shapes if the slide wants them,
// then its own on top. p->currentSlide and the page size must be set beforehand. The picture list
// is read anew for each slide and released at the end.
int32_t PptViwer_DrawSlide(PptPresentation* p, vkdrw::Engine* e) {
  const PptSlideEntry* slide = p->currentSlide;
  MeasureEngine measure(p);
  if (!measure.engine) return VK_ERR_NO_MEMORY;
  ODrawRecList_FreeIfAny(&p->pictureList);
  p->pictureList.count = 0;
  // A presentation without a pictures stream is drawn with an empty list. A stream that cannot be
  // read ends the slide.
  if (p->pictures) {
    const uint64_t size = CfbStream::Size(p->pictures);
    if (size > 0xFFFFFFFFu) return VK_ERR_FORMAT;
    const int32_t read = PptODraw_ReadStream(p->pictures, 0, static_cast<uint32_t>(size), &p->pictureList);
    if (read != VK_SUCCESS) {
      ODrawRecList_FreeIfAny(&p->pictureList);
      return read;
    }
  }
  uint16_t flags = 0;
  std::memcpy(&flags, slide->slideAtom + 20, 2);
  // Bit 2 of the flags takes the background from the master, and bit 0 below adds the master's
  // shapes. The background's status is not looked at, so a bad one does not cost the slide its
  // content.
  PptViwer_DrawBackground(p, e, (flags & 4) ? &p->master.drawing : &slide->drawing);
  int32_t status = VK_SUCCESS;
  if (flags & 1) status = DrawTrees(p, e, &p->master.drawing, 1);
  if (status == VK_SUCCESS) status = DrawTrees(p, e, &slide->drawing, 0);
  ODrawRecList_FreeIfAny(&p->pictureList);
  p->pictureList.count = 0;
  return status;
}

// Passes the finished bitmap to the host's callback one row at a time, from the top. The callback
// returns 1 to go on; any other answer stops the delivery and becomes the result.
int32_t PptViwer_DeliverRows(const FilterLoadRecord* load, BITMAPHANDLE* bitmap) {
  if (!load || !load->Callback) return VK_ERR_INVALID_PARAMETER;
  const uint32_t bytes = static_cast<uint32_t>(bitmap->BytesPerLine);
  auto* row = static_cast<uint8_t*>(V_LocalAlloc(bytes ? bytes : 1, 1, __LINE__, __FILE__));
  if (!row) return VK_ERR_NO_MEMORY;
  int32_t status = V_IntAccessBitmap(bitmap, 0);
  // If the host's bitmap gives a height, no more rows than that are delivered, and no more than
  // the bitmap has.
  const int32_t height = load->Bitmap && load->Bitmap->Height > 0 ? std::min(load->Bitmap->Height, bitmap->Height)
                                                                  : bitmap->Height;
  for (int32_t y = 0; status >= 1 && y < height; ++y) {
    status = V_GetBitmapRow(bitmap, row, y, bytes);
    if (status < 1) break;
    // The flags as the page's drawing gives them: 5 first, 10 last, 15 both.
    const uint32_t flags = (y == 0 ? 5u : 0u) | (y == height - 1 ? 10u : 0u);
    status = load->Callback(load->FileInfo, load->Bitmap ? load->Bitmap : bitmap, row, flags, y, 1, load->UserData);
    if (status != 1) break;
  }
  // Runs after a failed access or a stopped delivery too, with the status as it stands, and the
  // row buffer is released on the same path.
  V_IntReleaseBitmap(bitmap, 1, status);
  V_LocalFree(row, __LINE__, __FILE__);
  return status < 1 || status != 1 ? status : VK_SUCCESS;
}

// Works out the page size and renders the current slide, either straight onto an engine the host
// supplies or into a bitmap of its own, whose rows are then delivered. Rows are delivered only in
// the second case.
int32_t PptViwer_RenderSlide(PptPresentation* p) {
  if (!p || !p->hasDocumentAtom || !p->currentSlide) return VK_ERR_FORMAT;
  int32_t sw, sh;
  std::memcpy(&sw, p->documentAtom, 4);
  std::memcpy(&sh, p->documentAtom + 4, 4);
  // The slide size is in master units: 5760 by 4320 at 96 dpi makes 960 by 720 pixels. The product
  // is taken in 64 bits, since a damaged size times the resolution can exceed 32.
  const int64_t w = int64_t{sw} * p->settings.XResolution / 576, h = int64_t{sh} * p->settings.YResolution / 576;
  // Pages beyond what one bitmap can hold are refused, not allocated.
  if (sw <= 0 || sh <= 0 || w < 1 || h < 1 || w > kPptMaxPagePixels || h > kPptMaxPagePixels) return VK_ERR_FORMAT;
  p->pageWidth = static_cast<int32_t>(w);
  p->pageHeight = static_cast<int32_t>(h);
  // Rows go into the host's page: its size, when it gives one, is the page's
  // (its rounding of the slide's inches may differ from ours by a pixel).
  const BITMAPHANDLE* page = p->load ? p->load->Bitmap : nullptr;
  if (page && page->Width > 0 && page->Height > 0 && page->Width <= kPptMaxPagePixels &&
      page->Height <= kPptMaxPagePixels) {
    p->pageWidth = page->Width;
    p->pageHeight = page->Height;
  }
  auto* host = p->load ? static_cast<vkdrw::Engine*>(p->load->Engine) : nullptr;
  if (host) {
    DrawObjs_SetHighQuality(host);
    const int32_t status = PptViwer_DrawSlide(p, host);
    DrawObjs_EndDrawingHook(host);
    return status;
  }
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  int32_t status = V_InitBitmap(&bitmap, sizeof bitmap, p->pageWidth, p->pageHeight, 24);
  if (status == VK_SUCCESS) status = V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL);
  if (status != VK_SUCCESS) return status;
  // The engine draws over what is there, so the new bitmap is made white first, the colour that an
  // unpainted background is meant to show.
  V_FillBitmap(&bitmap, 0xFFFFFF);
  vkdrw::Engine* engine = nullptr;
  status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap);
  if (status == VK_SUCCESS && engine) {
    DrawObjs_SetHighQuality(engine);
    status = PptViwer_DrawSlide(p, engine);
    DrawObjs_EndDrawingHook(engine);
    // The engine is destroyed before the rows are read, so nothing is drawing into the bitmap
    // while it is delivered. A failed slide delivers no rows.
    V_Drw_Destroy(engine);
    if (status >= 1) status = PptViwer_DeliverRows(p->load, &bitmap);
  } else if (status == VK_SUCCESS) {
    status = VK_ERR_NO_MEMORY;
  }
  V_FreeBitmap(&bitmap);
  return status;
}
