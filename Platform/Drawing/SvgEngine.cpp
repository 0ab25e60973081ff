// The SVG engine: drawing calls become elements of a libvksvg document, in
// world coordinates under the device transform, with clips as clipPaths.
#include "SvgEngine.h"

#include "CairoLibrary.h"

#include <cmath>
#include <cstring>

#include "FontImpl.h"
#include "Guard.h"
#include "ImageSource.h"
#include "TextDrawing.h"
#include "vkstatus.h"

namespace vkdrw {
namespace {

// Belongs to the thread, not to an engine: a value set through SetTextExtra applies to later
// DrawTextLines calls on the same thread until it is replaced, or reset by passing null.
thread_local TextExtraParams tTextExtra{};

using vksvg::FormatNumber;

std::string Num(double v) { return FormatNumber(v); }

// The buffer holds exactly the hash sign, six digits and the terminator. Alpha is left out;
// callers that need it write a separate opacity attribute.
std::string Hex(const Color& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// Two points (1,2) and (3,4) give "1,2 3,4", the form of the points attribute.
std::string PointList(const PointD* p, int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += Num(p[i].x) + "," + Num(p[i].y);
  }
  return s;
}

// Turns the parallel points and types arrays into path data. A curve takes three consecutive
// points, while a start or line takes one.
std::string PathText(const PathGeometry& g) {
  std::string d;
  const size_t n = g.points.size();
  for (size_t i = 0; i < n; ++i) {
    const int32_t t = g.types[i];
    if (!d.empty()) d += ' ';
    // A curve entry with fewer than two points after it is written as a line, so the reads below
    // stay within the array.
    if (PathGeometry::IsBezier(t) && i + 2 < n) {
      d += "C" + Num(g.points[i].x) + "," + Num(g.points[i].y) + " " + Num(g.points[i + 1].x) + "," +
           Num(g.points[i + 1].y) + " " + Num(g.points[i + 2].x) + "," + Num(g.points[i + 2].y);
      // Moves i to the curve's end point, so the close flag tested below is that of its last
      // point, and the loop continues after it.
      i += 2;
    } else {
      d += (PathGeometry::IsStart(t) ? "M" : "L") + Num(g.points[i].x) + "," + Num(g.points[i].y);
    }
    if (PathGeometry::IsClose(g.types[i])) d += " Z";
  }
  return d;
}

// Cairo hands over the PNG in chunks. The closure is the string passed by DrawImage, and each
// chunk is added at its end.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Base64(const std::string& in) {
  static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for every started group of three bytes: 4 bytes need 8.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The cast to uint8_t comes first because a plain char may be signed, and a byte above 127
    // would otherwise set bits all over v.
    const uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
    // Shifts bind tighter than the mask. The first digit needs no mask, since v has only 24 bits.
    out += k[v >> 18]; out += k[v >> 12 & 63]; out += k[v >> 6 & 63]; out += k[v & 63];
  }
  if (i < in.size()) {
    // One leftover byte gives two digits and two equals signs, two bytes give three digits and
    // one: "M" becomes "TQ==".
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    out += k[v >> 18]; out += k[v >> 12 & 63];
    out += i + 1 < in.size() ? k[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// Compares exactly. A matrix that differs only by rounding counts as different, which costs ClipId
// one more clipPath but never gives a wrong clip.
bool SameAffine(const Affine& x, const Affine& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
}

// Hatch lines in an 8-unit tile, by style.
const char* HatchLines(int32_t style) {
  switch (style) {
    case HatchCross: return "M0,4 H8 M4,0 V8";
    case HatchDiagonalCross: return "M0,0 L8,8 M8,0 L0,8";
    // The short strokes cross the corners at (0,0) and (8,8). Without them the diagonal would show
    // notches where tiles meet, as a tile cuts off the part of a line's width that lies outside
    // it.
    case HatchForwardDiagonal: return "M0,8 L8,0 M-1,1 L1,-1 M7,9 L9,7";
    case HatchBackwardDiagonal: return "M0,0 L8,8 M-1,7 L1,9 M7,-1 L9,1";
    case HatchHorizontal: return "M0,4 H8";
    // A vertical line, also used for any style not listed above.
    default: return "M4,0 V8";
  }
}

}  // namespace

// The base engine gets no raster target. Both node handles pass into this object's ownership, and
// the destructor frees them.
SvgEngine::SvgEngine(HVKSVGNODE root, HVKSVGNODE defs, double width, double height, double dpi)
    : EngineImpl(nullptr), root_(root), defs_(defs), pageWidth_(width), pageHeight_(height) {
  Slot61(dpi);
}

SvgEngine::~SvgEngine() {
  V_SvgFreeNode(defs_);
  V_SvgFreeNode(root_);
}

void SvgEngine::SetTextExtra(const TextExtraParams* params) {
  tTextExtra = params ? *params : TextExtraParams{};
}

// Returns the id of a clipPath for the current clip, to be used by an element whose transform is
// m. The last one written is remembered, so a run of elements under the same clip and transform
// shares one definition. m must be invertible, which Emit checks before calling.
std::string SvgEngine::ClipId(const Affine& m) {
  const std::vector<Polygon> polys = state().clip.Polygons();
  // The matrix is part of the key because the stored outline was mapped through its inverse; the
  // same clip under another transform needs other coordinates.
  if (!clipId_.empty() && SameAffine(m, clipMatrix_) && polys.size() == clipPolys_.size()) {
    bool same = true;
    for (size_t i = 0; same && i < polys.size(); ++i) {
      same = polys[i].size() == clipPolys_[i].size();
      for (size_t k = 0; same && k < polys[i].size(); ++k)
        same = polys[i][k].x == clipPolys_[i][k].x && polys[i][k].y == clipPolys_[i][k].y;
    }
    if (same) return clipId_;
  }
  // Device polygons mapped back into the user space of the clipped element.
  const Affine inv = m.Inverse();
  std::string d;
  for (const Polygon& p : polys) {
    for (size_t k = 0; k < p.size(); ++k) {
      // An element's transform also applies to its clip path, so it is undone here: under a scale
      // of 2, a device corner at 100 is written as 50.
      const PointD q = inv.Apply(p[k]);
      d += (k ? " L" : (d.empty() ? "M" : " M")) + Num(q.x) + "," + Num(q.y);
    }
    if (!p.empty()) d += " Z";
  }
  // The counter is shared with gradients and hatches and rises with each definition, so an id is
  // not reused within this engine.
  const std::string id = "clip" + std::to_string(++serial_);
  HVKSVGNODE clip = vksvg::AppendElement(defs_, "clipPath", {{"id", id}, {"clipPathUnits", "userSpaceOnUse"}});
  // The empty id makes Emit report the failure. The remembered clip is still the previous one, as
  // it is replaced only at the end.
  if (!clip) return {};
  // Nonzero fits the region's contours, whose holes run opposite to their outers. A mirroring
  // matrix reverses both, so the relation holds.
  HVKSVGNODE path = vksvg::AppendElement(clip, "path", {{"d", d}, {"clip-rule", "nonzero"}});
  V_SvgFreeNode(path);
  V_SvgFreeNode(clip);
  clipId_ = id;
  clipPolys_ = polys;
  clipMatrix_ = m;
  return id;
}

// The common exit of the drawing calls: adds the transform and the clip, then appends the element
// to root_. Later elements paint over earlier ones, so the order of calls is the stacking order.
int32_t SvgEngine::Emit(const char* name, vksvg::Attributes attributes, const char* text, const Affine* local) {
  // The local matrix acts first and the device transform second.
  const Affine m = local ? local->Then(DeviceTransform()) : DeviceTransform();
  // A transform that flattens everything leaves nothing to see, which counts as success. ClipId
  // also needs the inverse.
  if (!m.IsInvertible()) return 1;
  if (!m.IsIdentity())
    attributes.emplace_back("transform", "matrix(" + Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) +
                                             " " + Num(m.e) + " " + Num(m.f) + ")");
  if (state().hasClip && !state().clip.IsInfinite()) {
    // An empty clip hides the whole element, so none is written and the call succeeds.
    if (state().clip.IsEmpty()) return 1;
    const std::string id = ClipId(m);
    if (id.empty()) return VK_ERR_NO_MEMORY;
    attributes.emplace_back("clip-path", "url(#" + id + ")");
  }
  HVKSVGNODE node = vksvg::AppendElement(root_, name, attributes, text);
  if (!node) return VK_ERR_NO_MEMORY;
  V_SvgFreeNode(node);
  return 1;
}

// Writes a new definition on each call. The brush must be a GradientBrushImpl, as g is used
// without a test; Paint calls this only after that cast has succeeded.
std::string SvgEngine::GradientId(Brush* brush) {
  auto* g = dynamic_cast<GradientBrushImpl*>(brush);
  const std::string id = "grad" + std::to_string(++serial_);
  // With userSpaceOnUse the end points are in the same coordinates as the shape, so the element's
  // transform moves both together.
  HVKSVGNODE node = vksvg::AppendElement(
      defs_, "linearGradient",
      {{"id", id}, {"gradientUnits", "userSpaceOnUse"}, {"x1", Num(g->start.x)}, {"y1", Num(g->start.y)},
       {"x2", Num(g->end.x)}, {"y2", Num(g->end.y)}});
  if (!node) return {};
  for (const auto& s : g->stops) {
    const Color c = ColorFromWord(s.color);
    // A stop's alpha travels in stop-opacity, since Hex drops it.
    HVKSVGNODE stop = vksvg::AppendElement(
        node, "stop", {{"offset", Num(s.position)}, {"stop-color", Hex(c)}, {"stop-opacity", Num(c.a / 255.0)}});
    V_SvgFreeNode(stop);
  }
  V_SvgFreeNode(node);
  return id;
}

// Appends the fill and stroke attributes for an element, adding pattern or gradient definitions to
// defs_ where the brush needs them. On false, out may be partly filled, so callers give up without
// emitting.
bool SvgEngine::Paint(Pen* pen, Brush* brush, bool closed, int32_t fillMode, vksvg::Attributes& out) {
  std::string fill = "none";
  // Lines and polylines pass closed as false and keep "none".
  if (brush && closed) {
    if (auto* s = dynamic_cast<SolidBrushImpl*>(brush)) {
      // A fully transparent brush also stays at "none".
      if (s->color.a) {
        fill = Hex(s->color);
        if (s->color.a != 255) out.emplace_back("fill-opacity", Num(s->color.a / 255.0));
      }
    } else if (auto* h = dynamic_cast<HatchBrushImpl*>(brush)) {
      const std::string id = "hatch" + std::to_string(++serial_);
      HVKSVGNODE p = vksvg::AppendElement(
          defs_, "pattern", {{"id", id}, {"patternUnits", "userSpaceOnUse"}, {"width", "8"}, {"height", "8"}});
      if (!p) return false;
      // The background goes in before the lines so that they lie on top. A transparent one is left
      // out, and the shape shows what is beneath it.
      if (h->back.a) V_SvgFreeNode(vksvg::AppendElement(p, "rect", {{"width", "8"}, {"height", "8"}, {"fill", Hex(h->back)},
                                                                    {"fill-opacity", Num(h->back.a / 255.0)}}));
      V_SvgFreeNode(vksvg::AppendElement(p, "path", {{"d", HatchLines(h->style)}, {"stroke", Hex(h->fore)},
                                                     {"stroke-opacity", Num(h->fore.a / 255.0)}, {"fill", "none"}}));
      V_SvgFreeNode(p);
      fill = "url(#" + id + ")";
    } else if (dynamic_cast<GradientBrushImpl*>(brush)) {
      const std::string id = GradientId(brush);
      if (id.empty()) return false;
      fill = "url(#" + id + ")";
    } else {
      return false;
    }
    if (fill != "none") out.emplace_back("fill-rule", fillMode == FillWinding ? "nonzero" : "evenodd");
  }
  // Written even when it is "none", because SVG fills shapes with black by default.
  out.emplace_back("fill", fill);
  if (!pen) {
    out.emplace_back("stroke", "none");
    return true;
  }
  auto* p = dynamic_cast<PenImpl*>(pen);
  if (!p) return false;
  if (!p->color.a) {
    out.emplace_back("stroke", "none");
    return true;
  }
  out.emplace_back("stroke", Hex(p->color));
  if (p->color.a != 255) out.emplace_back("stroke-opacity", Num(p->color.a / 255.0));
  // Width 0 is a hairline: one device pixel.
  const double scale = DeviceTransform().MaxScale();
  // The element's transform scales the stroke too, so the width is divided by that scale
  // beforehand: at scale 4 a hairline is 0.25 units wide and ends up as one pixel.
  const double width = p->width > 0 ? p->width : (scale > 0 ? 1.0 / scale : 1.0);
  out.emplace_back("stroke-width", Num(width));
  const std::vector<double>& dashes = p->Dashes();
  if (!dashes.empty()) {
    std::string a;
    // Dash lengths are multiples of the pen width: a dash of 3 with a width of 2 is written as 6.
    // A hairline uses its substituted width.
    for (double v : dashes) a += (a.empty() ? "" : " ") + Num(v * width);
    out.emplace_back("stroke-dasharray", a);
  }
  out.emplace_back("stroke-linecap", p->lineCap == CapRound ? "round" : p->lineCap == CapSquare ? "square" : "butt");
  // Joins other than round and bevel become miter, just as caps other than round and square become
  // butt above.
  out.emplace_back("stroke-linejoin", p->lineJoin == JoinRound ? "round" : p->lineJoin == JoinBevel ? "bevel" : "miter");
  return true;
}

// Open figures are filled as well, since SVG closes them implicitly for the fill, while their
// outline stays open for lack of a Z.
int32_t SvgEngine::DrawGeometry(Pen* pen, Brush* brush, const PathGeometry& g) {
  if (g.Empty()) return 1;
  vksvg::Attributes a{{"d", PathText(g)}};
  if (!Paint(pen, brush, true, g.fillMode, a)) return VK_ERR_INVALID_PARAMETER;
  return Emit("path", std::move(a));
}

// Covers the page with one opaque polygon. Elements written before stay in the document beneath
// it, and a clip still applies because it goes through Emit.
int32_t SvgEngine::Slot7(const Color* color) {
  return Guard([&]() -> int32_t {
    if (!color) return VK_ERR_INVALID_PARAMETER;
    // Page corners are mapped back through the inverse, so that the transform added by Emit puts
    // them on the page's edges again, even when it rotates.
    const Affine inv = DeviceTransform().Inverse();
    const PointD corners[4] = {inv.Apply({0, 0}), inv.Apply({pageWidth_, 0}), inv.Apply({pageWidth_, pageHeight_}),
                               inv.Apply({0, pageHeight_})};
    Color opaque = *color;
    // Any alpha in the given colour is ignored.
    opaque.a = 255;
    vksvg::Attributes a{{"points", PointList(corners, 4)}, {"fill", Hex(opaque)}, {"stroke", "none"}};
    return Emit("polygon", std::move(a));
  });
}

int32_t SvgEngine::DrawLine(Pen* pen, double x1, double y1, double x2, double y2) {
  return Guard([&]() -> int32_t {
    // Non-finite numbers are refused before any text is made of them, since SVG has no notation
    // for them.
    if (!pen || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
      return VK_ERR_INVALID_PARAMETER;
    vksvg::Attributes a{{"x1", Num(x1)}, {"y1", Num(y1)}, {"x2", Num(x2)}, {"y2", Num(y2)}};
    // A line has no interior, hence no brush and closed as false.
    if (!Paint(pen, nullptr, false, FillAlternate, a)) return VK_ERR_INVALID_PARAMETER;
    return Emit("line", std::move(a));
  });
}

int32_t SvgEngine::DrawRectangle(Pen* pen, Brush* brush, double x, double y, double w, double h) {
  return Guard([&]() -> int32_t {
    if (!IsFiniteRect({x, y, w, h})) return VK_ERR_INVALID_PARAMETER;
    // SVG does not accept negative sizes, so the rectangle is turned round: y 10 with height -4
    // becomes y 6 with height 4.
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    vksvg::Attributes a{{"x", Num(x)}, {"y", Num(y)}, {"width", Num(w)}, {"height", Num(h)}};
    if (!Paint(pen, brush, true, FillAlternate, a)) return VK_ERR_INVALID_PARAMETER;
    return Emit("rect", std::move(a));
  });
}

int32_t SvgEngine::DrawEllipse(Pen* pen, Brush* brush, double x, double y, double w, double h) {
  return Guard([&]() -> int32_t {
    if (!IsFiniteRect({x, y, w, h})) return VK_ERR_INVALID_PARAMETER;
    // The centre comes out right for either sign, so only the radii need fabs: x 10 with w -4
    // gives cx 8 and rx 2.
    vksvg::Attributes a{{"cx", Num(x + w / 2)}, {"cy", Num(y + h / 2)}, {"rx", Num(std::fabs(w) / 2)},
                        {"ry", Num(std::fabs(h) / 2)}};
    if (!Paint(pen, brush, true, FillAlternate, a)) return VK_ERR_INVALID_PARAMETER;
    return Emit("ellipse", std::move(a));
  });
}

int32_t SvgEngine::DrawPolygon(Pen* pen, Brush* brush, const PointD* points, int32_t count, int32_t fillMode) {
  return Guard([&]() -> int32_t {
    if (!points || count < 0 || (fillMode != FillAlternate && fillMode != FillWinding)) return VK_ERR_INVALID_PARAMETER;
    // No points is a valid call that draws nothing. It is answered before Paint, which could add a
    // definition that no element uses.
    if (count == 0) return 1;
    for (int32_t i = 0; i < count; ++i)
      if (!IsFinitePoint(points[i])) return VK_ERR_INVALID_PARAMETER;
    vksvg::Attributes a{{"points", PointList(points, count)}};
    if (!Paint(pen, brush, true, fillMode, a)) return VK_ERR_INVALID_PARAMETER;
    return Emit("polygon", std::move(a));
  });
}

int32_t SvgEngine::DrawLines(Pen* pen, const PointD* points, int32_t count) {
  return Guard([&]() -> int32_t {
    if (!pen || !points || count < 0) return VK_ERR_INVALID_PARAMETER;
    // A single point makes no segment; the call succeeds without output.
    if (count < 2) return 1;
    for (int32_t i = 0; i < count; ++i)
      if (!IsFinitePoint(points[i])) return VK_ERR_INVALID_PARAMETER;
    vksvg::Attributes a{{"points", PointList(points, count)}};
    if (!Paint(pen, nullptr, false, FillAlternate, a)) return VK_ERR_INVALID_PARAMETER;
    return Emit("polyline", std::move(a));
  });
}

int32_t SvgEngine::DrawImage(BITMAPHANDLE* bm, const RectD* dest, const RectD* source, double opacity) {
  return Guard([&]() -> int32_t {
    ImagePart part;
    const int32_t checked = CheckImage(bm, dest, source, opacity, &part);
    // 1 means go on and 0 means there is nothing to draw, which the caller sees as success; other
    // values are errors and are passed on.
    if (checked != 1) return checked == 0 ? 1 : checked;
    // Whole source pixels only: a fractional source edge is rounded outwards.
    cairo_surface_t* image = BitmapToSurface(*bm, part.x0, part.y0, part.x1, part.y1);
    if (!image) return VK_ERR_NO_MEMORY;
    std::string png;
    const cairo_status_t st = cairo_surface_write_to_png_stream(image, AppendPng, &png);
    // Released before the status is tested, so the failure path frees it too.
    cairo_surface_destroy(image);
    if (st != CAIRO_STATUS_SUCCESS) return VK_ERR_NO_MEMORY;
    RectD d = *dest;
    // The first four entries must stay in this order, as the mirroring code below replaces them by
    // index.
    vksvg::Attributes a{{"x", Num(d.x)}, {"y", Num(d.y)}, {"width", Num(d.width)}, {"height", Num(d.height)},
                        {"preserveAspectRatio", "none"}, {"xlink:href", "data:image/png;base64," + Base64(png)}};
    // Negative sizes mirror the picture, as the raster engine draws them.
    Affine local;
    if (d.width < 0 || d.height < 0) {
      // With x 50 and width -20 the picture covers 30 to 50. Written as x -50 and width 20 it
      // covers -50 to -30, and the scale of -1 then flips it to 50 to 30.
      a[0].second = Num(d.width < 0 ? -d.x : d.x);
      a[1].second = Num(d.height < 0 ? -d.y : d.y);
      a[2].second = Num(std::fabs(d.width));
      a[3].second = Num(std::fabs(d.height));
      local = Affine::Scale(d.width < 0 ? -1 : 1, d.height < 0 ? -1 : 1);
    }
    if (opacity < 1) a.emplace_back("opacity", Num(opacity));
    return Emit("image", std::move(a), nullptr, &local);
  });
}

// Writes one text element for each visible line, with an x for each code point taken from the
// layout. A viewer with slightly different font metrics therefore still puts the characters where
// they were measured.
int32_t SvgEngine::DrawTextLines(const DecodedText& text, FontImpl* font, Brush* brush, const PointD* origin,
                                 const RectD* layout, StringFormat* format) {
  return Guard([&]() -> int32_t {
    TextBlock b;
    LayoutTextBlock(text, font, TextDpi(), format, origin, layout, b);
    char family[256] = "";
    font->GetFamilyName(family, sizeof family);
    for (size_t l = 0; l < b.visible; ++l) {
      const TextLine& line = b.lines[l];
      // A line on which nothing fits gets no element.
      if (line.fitEnd <= line.begin) continue;
      std::string utf8, xs;
      // The prefix sums run through the whole text, so the line's own start is subtracted: at x 10
      // with a prefix of 40, x0 is -30, and a character whose prefix is 47 lands at 17.
      const double x0 = b.at[l].x - b.shaped.prefix[size_t(line.begin)];
      for (int32_t i = line.begin; i < line.fitEnd; ++i) {
        AppendUtf8(utf8, text.cps[size_t(i)]);
        xs += (xs.empty() ? "" : " ") + Num(x0 + b.shaped.prefix[size_t(i)]);
      }
      // Without xml:space, runs of blanks would collapse and the x list would no longer match the
      // characters.
      vksvg::Attributes a{{"x", xs}, {"y", Num(b.at[l].y)}, {"font-family", family}, {"font-size", Num(b.size)},
                          {"xml:space", "preserve"}};
      if (font->style() & FontStyleBold) a.emplace_back("font-weight", "bold");
      if (font->style() & FontStyleItalic) a.emplace_back("font-style", "italic");
      const uint32_t deco = font->style() & (FontStyleUnderline | FontStyleStrikeout);
      // Only two bits are left in deco, so when it equals neither of them alone, both are set.
      if (deco) a.emplace_back("text-decoration", deco == FontStyleUnderline ? "underline"
                                                  : deco == FontStyleStrikeout ? "line-through"
                                                                               : "underline line-through");
      vksvg::Attributes paint;
      // Runs once for each line, so a hatch or gradient brush adds a definition per line.
      if (!Paint(nullptr, brush, true, FillWinding, paint)) return VK_ERR_INVALID_PARAMETER;
      for (auto& p : paint)
        if (std::strcmp(p.first, "fill-rule")) a.push_back(p);
      // The size field marks the extra data as present; parameters with any other size add no
      // attributes.
      if (tTextExtra.size == sizeof(TextExtraParams)) {
        a.emplace_back("vork:zone", std::to_string(tTextExtra.zone));
        // Counts from the start of the surrounding text: with firstChar 100, a line that begins at
        // 12 is tagged 112.
        a.emplace_back("vork:char", std::to_string(tTextExtra.firstChar + line.begin));
      }
      const int32_t rc = Emit("text", std::move(a), utf8.c_str());
      // Stops at the first failure; lines already appended remain in the document.
      if (rc != 1) return rc;
    }
    return 1;
  });
}

}  // namespace vkdrw
