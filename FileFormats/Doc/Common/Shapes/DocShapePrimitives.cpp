// Pens and brushes from a shape's outline and fill, and the geometries the
// shape drawing is made of: rectangles, presets, rounded rectangles,
// ellipses, lines, freeform paths, polylines and arrowheads.
#include <algorithm>
#include <cmath>
#include <new>

#include "DocPageContext.h"
#include "DocShapeDrawInternal.h"
#include "DocShapeDrawing.h"
#include "DrawObjects.h"
#include "PresetShape.h"
#include "vkkrn_memory.h"

namespace {

// The pen and brush of one primitive, disposed on every way out.
struct Tools {
  vkdrw::Engine* engine;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  explicit Tools(vkdrw::Engine* e) : engine(e) {}
  ~Tools() {
    if (pen) DrawObjs_DisposeObject(engine, pen);
    if (brush) DrawObjs_DisposeObject(engine, brush);
  }
};

struct PathHolder {
  vkdrw::Engine* engine;
  vkdrw::GraphicsPath* path = nullptr;
  explicit PathHolder(vkdrw::Engine* e) : engine(e) {}
  ~PathHolder() {
    if (path) DrawObjs_DisposeObject(engine, path);
  }
};

uint32_t Opaque(int32_t color) { return (static_cast<uint32_t>(color) & 0xFFFFFFu) | 0xFF000000u; }

int32_t Finish(const DocPageContext* page, int32_t status) {
  return status == VK_SUCCESS ? Doc_CallStatusCallback(page->status) : status;
}

// A closed figure: its pen and brush made, drawn where either exists, and
// the status callback asked after a clean draw.
template <typename Draw>
int32_t DrawClosed(DocPageContext* page, const DocShapeFill* fill, const DocShapeLine* line, Draw draw) {
  Tools t(page->engine);
  DocShapes_MakePen(t.engine, line, &t.pen);
  DocShapes_MakeBrush(t.engine, fill, &t.brush);
  int32_t status = VK_SUCCESS;
  if (t.engine && (t.pen || t.brush)) status = draw(t);
  return Finish(page, status);
}

int32_t PenStyle(const DocShapeLine& line) {
  if (!line.on) return kDrawLineNone;
  static const int32_t kStyles[] = {0, 1, 2, 3, 4, 2, 1};
  return line.dashing >= 0 && line.dashing <= 6 ? kStyles[line.dashing] : 0;
}

}  // namespace

DocShapeFill DocShapes_FillOf(const DocShapeStyle& s) { return DocShapeFill{s.fillKind, s.fillColor, s.fillOpacity}; }

DocShapeLine DocShapes_LineOf(const DocShapeStyle& s) {
  return DocShapeLine{s.lineOn, s.lineWidth, s.lineDashing, s.lineColor, s.dashCount, s.dashes};
}

int32_t DocShapes_MakeBrush(vkdrw::Engine* engine, const DocShapeFill* fill, vkdrw::Brush** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  if (!fill || fill->kind == 0) return VK_SUCCESS;
  uint32_t color;
  if (fill->kind == 9) {
    color = 0x00FFFFFFu;
  } else {
    const double o = fill->opacity;
    const uint32_t alpha = o >= 0 && o < 1 ? static_cast<uint32_t>(static_cast<int32_t>(o * 255)) : 255u;
    color = (static_cast<uint32_t>(fill->color) & 0xFFFFFFu) | alpha << 24;
  }
  return DrawObjs_MakeBrush(engine, color, 0, 0, out) == 0 ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

int32_t DocShapes_MakePen(vkdrw::Engine* engine, const DocShapeLine* line, vkdrw::Pen** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  if (!line) return VK_SUCCESS;
  const uint32_t color = (static_cast<uint32_t>(line->color) & 0xFF0000u) |
                         (static_cast<uint32_t>(line->color) & 0xFFFFu) | 0xFF000000u;
  const double width = line->width == 0 || !std::isfinite(line->width) ? 1.0 : line->width;
  int32_t style = PenStyle(*line);
  if (style == kDrawLineNone) return VK_SUCCESS;
  double* values = nullptr;
  DrawDashPattern pattern{nullptr, 0};
  if (line->dashes) {
    style = 1;
    const int32_t n = std::max<int32_t>(line->dashCount, 0);
    if (n > 0) {
      values = static_cast<double*>(V_LocalAlloc(static_cast<size_t>(n) * sizeof(double), 1, __LINE__, __FILE__));
      if (values) {
        for (int32_t i = 0; i < n; ++i) values[i] = line->dashes[i];
        pattern = DrawDashPattern{values, n};
      } else {
        // The pen goes without its dashes.
        Doc_ReportAllocationFailure(static_cast<size_t>(n) * sizeof(double));
      }
    }
  }
  *out = DrawObjs_CreatePen(engine, color, style, values ? &pattern : nullptr, width);
  if (values) V_LocalFree(values, __LINE__, __FILE__);
  return VK_SUCCESS;
}

int32_t DocShapes_DrawRect(DocPageContext* page, const DocShapeFill* fill, const DocShapeBox* box,
                           const DocShapeLine* line) {
  if (!page || !box) return VK_ERR_NULL_POINTER;
  return DrawClosed(page, fill, line, [box](Tools& t) {
    return t.engine->DrawRectangle(t.pen, t.brush, box->left, box->top, box->right - box->left,
                                   box->bottom - box->top);
  });
}

int32_t DocShapes_DrawPreset(DocPageContext* page, const DocShapeFill* fill, const int32_t* adjust, int32_t shapeType,
                             DocShapeBox* textBox, const DocShapeBox* box, const DocShapeLine* line) {
  if (!page || !box) return VK_ERR_NULL_POINTER;
  Tools t(page->engine);
  DocShapes_MakePen(t.engine, line, &t.pen);
  DocShapes_MakeBrush(t.engine, fill, &t.brush);
  double text[4] = {box->left, box->top, box->right - box->left, box->bottom - box->top};
  int32_t status = VK_SUCCESS;
  if (t.engine)
    status = PresetShape_Draw(t.engine, t.brush, t.pen, adjust, 0, shapeType, box->left, box->top,
                              box->right - box->left, box->bottom - box->top, text, nullptr, nullptr, 150);
  if (textBox) *textBox = DocShapeBox{text[0], text[1], text[0] + text[2], text[1] + text[3]};
  return Finish(page, status);
}

int32_t DocShapes_DrawRoundRect(DocPageContext* page, const DocShapeFill* fill, int32_t adjust, DocShapeBox* textBox,
                                const DocShapeBox* box, const DocShapeLine* line) {
  if (!page || !box) return VK_ERR_NULL_POINTER;
  const double w = box->right - box->left, h = box->bottom - box->top;
  const double f = adjust == 0 || adjust == -1 ? 0.25 : adjust / 21600.0;
  const double corner = std::fabs(f * std::min(w, h));
  if (textBox)
    *textBox = DocShapeBox{box->left + corner / 4, box->top + corner / 4, box->left + corner / 4 + w - corner / 2,
                           box->top + corner / 4 + h - corner / 2};
  return DrawClosed(page, fill, line, [&](Tools& t) {
    return t.engine->DrawRoundedRectangle(t.pen, t.brush, box->left, box->top, std::fabs(w), std::fabs(h), corner,
                                          corner);
  });
}

int32_t DocShapes_DrawEllipse(DocPageContext* page, const DocShapeFill* fill, const DocShapeBox* box,
                              const DocShapeLine* line) {
  if (!page || !box) return VK_ERR_NULL_POINTER;
  return DrawClosed(page, fill, line, [box](Tools& t) {
    return t.engine->DrawEllipse(t.pen, t.brush, box->left, box->top, box->right - box->left, box->bottom - box->top);
  });
}

int32_t DocShapes_DrawLine(DocPageContext* page, const DocShapeLine* line, double x1, double y1, double x2,
                           double y2) {
  if (!page) return VK_ERR_NULL_POINTER;
  Tools t(page->engine);
  DocShapes_MakePen(t.engine, line, &t.pen);
  int32_t status = VK_SUCCESS;
  if (t.engine && t.pen) status = t.engine->DrawLine(t.pen, x1, y1, x2, y2);
  return Finish(page, status);
}

namespace {

int32_t BuildPolyPath(vkdrw::Engine* engine, const DocFreeform& f, vkdrw::GraphicsPath* path, vkdrw::Pen* pen,
                      vkdrw::Brush* brush, bool closed, int32_t count) {
  const DocVertex* v = f.vertices;
  path->AddLine(v[0].x, v[0].y, v[0].x, v[0].y);
  for (int32_t i = 0; i + 1 < count; ++i) path->AddLine(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y);
  if (closed) path->CloseFigure();
  engine->DrawPath(pen, brush, path);
  return VK_SUCCESS;
}

}  // namespace

int32_t DocShapes_DrawPath(DocPageContext* page, const DocFreeform* f) {
  if (!page || !f) return VK_ERR_NULL_POINTER;
  const int32_t count = f->vertices ? f->vertexCount : 0;
  if (count <= 0 || !f->segments || f->segmentCount <= 0 || !page->engine) return VK_SUCCESS;
  Tools t(page->engine);
  DocShapes_MakePen(t.engine, &f->line, &t.pen);
  if (f->fillOn) DrawObjs_MakeBrush(t.engine, Opaque(f->fillColor), 0, 0, &t.brush);
  PathHolder p(t.engine);
  if (t.engine->CreatePath(&p.path) != VK_SUCCESS || !p.path) return VK_ERR_NO_MEMORY;
  int32_t status = VK_SUCCESS;
  if (f->kind == 0 || f->kind == 1) {
    status = BuildPolyPath(t.engine, *f, p.path, t.pen, t.brush, f->kind == 1, count);
    return Finish(page, status);
  }
  // The segments take the vertices in turn, a move-to included; a table
  // that asks for more than there are ends the path where they run out.
  int32_t next = 0;
  double cx = 0, cy = 0;
  bool pending = false, out = false, started = false;
  // A figure that does not begin with a move-to starts at the next vertex.
  auto start = [&]() -> bool {
    if (started) return true;
    if (next >= count) return false;
    cx = f->vertices[next].x;
    cy = f->vertices[next].y;
    ++next;
    return started = true;
  };
  auto drawPending = [&]() -> int32_t {
    if (!pending) return VK_SUCCESS;
    pending = false;
    const int32_t r = t.engine->DrawPath(t.pen, t.brush, p.path);
    // A fresh path for what follows, so that earlier figures are not drawn again.
    DrawObjs_DisposeObject(t.engine, p.path);
    p.path = nullptr;
    if (t.engine->CreatePath(&p.path) != VK_SUCCESS || !p.path) return VK_ERR_NO_MEMORY;
    return r;
  };
  for (int32_t s = 0; s < f->segmentCount && !out && status == VK_SUCCESS; ++s) {
    const DocPathSegment& seg = f->segments[s];
    const int32_t n = std::max<int32_t>(seg.count, 1);
    switch (seg.type) {
      case 0:  // line-to
        for (int32_t i = 0; i < n; ++i) {
          if (!start() || next >= count) {
            out = true;
            break;
          }
          p.path->AddLine(cx, cy, f->vertices[next].x, f->vertices[next].y);
          cx = f->vertices[next].x;
          cy = f->vertices[next].y;
          ++next;
          pending = true;
        }
        break;
      case 1:  // curve-to
        for (int32_t i = 0; i < n; ++i) {
          if (!start() || next + 2 >= count) {
            out = true;
            break;
          }
          const DocVertex* v = f->vertices + next;
          p.path->AddBezier(cx, cy, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y);
          cx = v[2].x;
          cy = v[2].y;
          next += 3;
          pending = true;
        }
        break;
      case 2:  // move-to
        if (next >= count) {
          out = true;
          break;
        }
        p.path->StartFigure();
        started = false;
        if (!start()) out = true;
        break;
      case 3:  // close
        p.path->CloseFigure();
        break;
      case 4:  // end
        status = drawPending();
        break;
      default:
        break;
    }
  }
  if (status == VK_SUCCESS) status = drawPending();
  return Finish(page, status);
}

int32_t DocShapes_DrawPolygon(DocPageContext* page, const DocFreeform* f) {
  if (!page || !f) return VK_ERR_NULL_POINTER;
  const int32_t count = f->vertices ? f->vertexCount : 0;
  if (count <= 0) return VK_SUCCESS;
  Tools t(page->engine);
  DocShapes_MakePen(t.engine, &f->line, &t.pen);
  auto* points =
      static_cast<vkdrw::PointD*>(V_LocalAlloc(static_cast<size_t>(count) * sizeof(vkdrw::PointD), 1, __LINE__,
                                               __FILE__));
  if (!points) return Doc_ReportAllocationFailure(static_cast<size_t>(count) * sizeof(vkdrw::PointD));
  for (int32_t i = 0; i < count; ++i) points[i] = vkdrw::PointD{double(f->vertices[i].x), double(f->vertices[i].y)};
  int32_t status = VK_SUCCESS;
  if (t.engine && t.pen) status = t.engine->DrawLines(t.pen, points, count);
  V_LocalFree(points, __LINE__, __FILE__);
  return Finish(page, status);
}

namespace {

// Head sizes in line widths, by class: narrow/short, medium, wide/long.
constexpr double kArrowFactors[3] = {2, 3, 5};
// Thin lines get heads sized as for a line of 2 points.
constexpr double kArrowFloorPoints = 2;

double ArrowFactor(int32_t sizeClass) { return kArrowFactors[sizeClass >= 0 && sizeClass <= 2 ? sizeClass : 1]; }

double LineWidthOf(const DocShapeLine& line) {
  return line.width > 0 && std::isfinite(line.width) ? line.width : 1.0;
}

// Where a head's covered part of the line begins, back from the tip along
// the line: the line stops there so that its square end stays inside the
// head; centred heads (diamond, oval) cover the end point itself.
double InsetOf(int32_t type, double lineWidth, double w, double l) {
  switch (type) {
    case 0: case 3: case 4: return 0;
    case 2: return std::min(l * lineWidth / w, l / 2);  // stealth: up to its notch
    default: return std::min(l * lineWidth / w, l);
  }
}

}  // namespace

DocArrowEnd DocShapes_EndArrowOf(const DocShapeStyle& s) {
  return DocArrowEnd{s.endArrow, s.endArrowWidth, s.endArrowLength};
}

DocArrowEnd DocShapes_StartArrowOf(const DocShapeStyle& s) {
  return DocArrowEnd{s.startArrow, s.startArrowWidth, s.startArrowLength};
}

void DocShapes_ArrowSize(const DocShapeLine* line, const DocArrowEnd* end, int32_t dpi, double* width,
                         double* length) {
  const double floor = (dpi > 0 ? dpi : 150) * kArrowFloorPoints / 72.0;
  const double base = std::max(line ? LineWidthOf(*line) : 1.0, floor);
  if (width) *width = base * ArrowFactor(end ? end->width : 1);
  if (length) *length = base * ArrowFactor(end ? end->length : 1);
}

double DocShapes_ArrowInset(const DocShapeLine* line, const DocArrowEnd* end, int32_t dpi) {
  if (!line || !end || end->type == 0) return 0;
  double w = 0, l = 0;
  DocShapes_ArrowSize(line, end, dpi, &w, &l);
  return InsetOf(end->type, LineWidthOf(*line), w, l);
}

int32_t DocShapes_DrawArrowEnd(vkdrw::Engine* engine, double x1, double y1, double x2, double y2, int32_t dpi,
                               const DocShapeLine* line, const DocArrowEnd* end) {
  // A line drawn without its outline shows no heads either.
  if (!engine || !line || !line->on || !end || end->type == 0) return VK_SUCCESS;
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0) || !std::isfinite(len)) return VK_SUCCESS;
  // u along the line towards the tip, n across it.
  const double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
  double w = 0, l = 0;
  DocShapes_ArrowSize(line, end, dpi, &w, &l);
  auto at = [&](double back, double side) {
    return vkdrw::PointD{x2 - back * ux + side * nx, y2 - back * uy + side * ny};
  };
  // Filled without an outline, so that the tip stays on the end point.
  Tools t(engine);
  t.brush = DrawObjs_CreateBrush(engine, Opaque(line->color), 0, 0);
  if (!t.brush) return VK_ERR_NO_MEMORY;
  switch (end->type) {
    case 2: {  // stealth: a triangle notched at half its length
      const vkdrw::PointD p[4] = {at(0, 0), at(l, w / 2), at(l / 2, 0), at(l, -w / 2)};
      return DrawObjs_Polygon(engine, nullptr, t.brush, p, 4, 0);
    }
    case 3: {  // diamond, centred on the end point
      const vkdrw::PointD p[4] = {at(-l / 2, 0), at(0, w / 2), at(l / 2, 0), at(0, -w / 2)};
      return DrawObjs_Polygon(engine, nullptr, t.brush, p, 4, 0);
    }
    case 4: {  // oval, centred on the end point
      constexpr int kSteps = 48;
      vkdrw::PointD p[kSteps];
      for (int i = 0; i < kSteps; ++i) {
        const double a = 2 * 3.14159265358979 * i / kSteps;
        p[i] = at(l / 2 * std::cos(a), w / 2 * std::sin(a));
      }
      return DrawObjs_Polygon(engine, nullptr, t.brush, p, kSteps, 0);
    }
    case 5: {  // open: two arms a line width thick whose outer edges meet at the tip
      const double lw = LineWidthOf(*line), hyp = std::sqrt(l * l + w * w / 4);
      const double sine = (w / 2) / hyp, cosine = l / hyp;  // of the half angle
      // The inner edges, one line width in, meet on the axis; the arms end square to it.
      const double inner = std::max(0.0, w / 2 - lw / cosine), back = std::min(lw / sine, l);
      const vkdrw::PointD p[6] = {at(0, 0),     at(l, w / 2),     at(l, inner),
                                  at(back, 0),  at(l, -inner),    at(l, -w / 2)};
      return DrawObjs_Polygon(engine, nullptr, t.brush, p, 6, 0);
    }
    default: {  // triangle
      const vkdrw::PointD p[3] = {at(0, 0), at(l, w / 2), at(l, -w / 2)};
      return DrawObjs_Polygon(engine, nullptr, t.brush, p, 3, 0);
    }
  }
}

int32_t DocShapes_DrawArrowhead(vkdrw::Engine* engine, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dpi,
                                const DocShapeLine* line, int32_t endType) {
  const DocArrowEnd end{endType, 1, 1};
  return DocShapes_DrawArrowEnd(engine, x1, y1, x2, y2, dpi, line, &end);
}

int32_t DocShapes_DrawArrowLine(DocPageContext* page, const DocShapeStyle& style, double x0, double y0, double x1,
                                double y1) {
  if (!page) return VK_ERR_NULL_POINTER;
  const DocShapeLine line = DocShapes_LineOf(style);
  const int32_t dpi = static_cast<int32_t>(page->dpi);
  const DocArrowEnd endHead = DocShapes_EndArrowOf(style), startHead = DocShapes_StartArrowOf(style);
  const double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  double a = 0, b = 0;
  // Each end stops where its head covers it; a line shorter than both insets keeps its middle point.
  if (len > 0 && std::isfinite(len)) {
    a = DocShapes_ArrowInset(&line, &startHead, dpi);
    b = DocShapes_ArrowInset(&line, &endHead, dpi);
    if (a + b > len) {
      const double k = len / (a + b);
      a *= k;
      b *= k;
    }
    a /= len;
    b /= len;
  }
  double sx0 = x0 + dx * a, sy0 = y0 + dy * a, sx1 = x1 - dx * b, sy1 = y1 - dy * b;
  DocShapeLine body = line;
  // A level or upright line covers whole device pixels, as a device pen
  // does, rather than fading into a partly covered row at each edge.
  if (dx == 0 || dy == 0) {
    const double k = DocShapes_DeviceScale(page), c = dy == 0 ? y0 : x0;
    const double half = (line.width > 0 && std::isfinite(line.width) ? line.width : 1.0) / 2;
    double e0 = std::round((c - half) * k), e1 = std::round((c + half) * k);
    if (e1 <= e0) e1 = e0 + 1;
    if (k > 0 && std::isfinite(e0) && std::isfinite(e1)) {
      body.width = (e1 - e0) / k;
      (dy == 0 ? sy0 : sx0) = (dy == 0 ? sy1 : sx1) = (e0 + e1) / 2 / k;
    }
  }
  int32_t status = DocShapes_DrawLine(page, &body, sx0, sy0, sx1, sy1);
  if (status == VK_SUCCESS) status = DocShapes_DrawArrowEnd(page->engine, x0, y0, x1, y1, dpi, &line, &endHead);
  if (status == VK_SUCCESS) status = DocShapes_DrawArrowEnd(page->engine, x1, y1, x0, y0, dpi, &line, &startHead);
  return status;
}
