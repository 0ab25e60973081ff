// Vector drawings to documents: every vector object is replayed as calls of
// a recording engine on a new document, scaled into a page box, y downwards.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "VKDocCoreApiGuard.h"
#include "VKDocCoreDrawEngine.h"
#include "vkmatrix.h"
#include "vkvkrn.h"

namespace {

constexpr uint32_t kSkipFlag = 2;  // hidden objects add nothing

vkdrw::Color FromVector(uint32_t bgr, uint8_t alpha = 255) {
  return vkdrw::Color{alpha, static_cast<uint8_t>(bgr), static_cast<uint8_t>(bgr >> 8), static_cast<uint8_t>(bgr >> 16)};
}

class CVKDocCoreVectorEngine {
 public:
  ~CVKDocCoreVectorEngine() {
    V_DC_DestroyDrawEngine(engine_);
    V_DC_DeleteHandle(document_);
  }

  int Begin(VecDrawing* drawing, double pageWidth, double pageHeight, const double extent[4]);
  int DrawObject(VecDrawing* drawing, VecObject* header);
  int DrawClone(VecDrawing* drawing, const VecCloneObject& clone);
  DocCoreHandle Release() {
    DocCoreHandle d = document_;
    document_ = nullptr;
    return d;
  }

  // Colour of the pen's raster operation against the background.
  vkdrw::Color RopColour(uint32_t p, int32_t rop) const;

 private:
  // Drawing units to page units: the page transform, then the transform of
  // the clones being drawn.
  vkdrw::PointD Map(const VecPoint& p) const {
    const VK_MATRIX& m = Combined();
    return {m.m11 * p.x + m.m21 * p.y + m.dx, m.m12 * p.x + m.m22 * p.y + m.dy};
  }
  const VK_MATRIX& Combined() const {
    if (dirty_) {
      combined_ = page_;
      V_Matrix_Multiply(&combined_, &clone_);
      dirty_ = false;
    }
    return combined_;
  }
  // The pen and brush of a kind: those a clone imposes come first.
  int MakePen(const VecPenDesc& desc, int32_t rop, vkdrw::Pen** out);
  int MakeBrush(const VecBrushDesc* desc, int32_t rop, const VecPenDesc* pen, vkdrw::Brush** out);
  int MakeFont(const VecFontDesc& desc, vkdrw::Font** out);
  int DrawPointsAndTypes(const VecPoint* points, const uint8_t* types, int32_t count, vkdrw::Pen* pen,
                         vkdrw::Brush* brush, int32_t fillMode);
  int DrawPolyPoint(const VecObject* object, vkdrw::Pen* pen, vkdrw::Brush* brush);
  int DrawText(const VecTextObject& text, int32_t rop, vkdrw::Pen** pen, vkdrw::Brush** brush);
  int DrawByKind(VecDrawing* drawing, uint32_t kind, const uint8_t* record, int32_t rop);

  vkdrw::Engine* engine_ = nullptr;
  DocCoreHandle document_ = nullptr;
  VK_MATRIX page_{};
  VK_MATRIX clone_{};
  mutable VK_MATRIX combined_{};
  mutable bool dirty_ = true;
  const VecPenDesc* penOverride_ = nullptr;
  const VecBrushDesc* brushOverride_ = nullptr;
  int cloneDepth_ = 0;
  uint32_t background_ = 0xFFFFFF;
};

// Clones of clones nest; a group that shows itself through a clone must not
// recurse for ever.
constexpr int kMaxCloneDepth = 16;

vkdrw::Color CVKDocCoreVectorEngine::RopColour(uint32_t p, int32_t rop) const {
  p &= 0xFFFFFF;
  uint32_t d = background_ & 0xFFFFFF, r = p;
  switch (rop) {
    case 1: r = 0; break;
    case 2: r = ~(p | d); break;
    case 3: r = ~p & d; break;
    case 4: r = ~p; break;
    case 5: r = p & ~d; break;
    case 6: r = ~d; break;
    case 7: r = p ^ d; break;
    case 8: r = ~(p & d); break;
    case 9: r = p & d; break;
    case 10: r = ~(p ^ d); break;
    case 11: return vkdrw::Color{0, 0, 0, 0};
    case 12: r = ~p | d; break;
    case 14: r = p | ~d; break;
    case 15: r = p | d; break;
    case 16: return vkdrw::Color{255, 255, 255, 255};
    default: break;  // 13, 0, negative and beyond 16: the pen colour itself
  }
  return FromVector(r & 0xFFFFFF);
}

int CVKDocCoreVectorEngine::Begin(VecDrawing* drawing, double pageWidth, double pageHeight, const double extent[4]) {
  VK_TRY(V_DC_CreateDocument(&document_));
  double box[4] = {0, 0, pageWidth, pageHeight};
  VK_TRY(V_DC_SetRECTD(document_, DrawKey(1), box));
  if (drawing->stateFlags & 0x20) background_ = drawing->backgroundColour & 0xFFFFFF;
  vkdrw::Color bg = FromVector(background_);
  DocCoreColor colour{bg.a, bg.r, bg.g, bg.b};
  VK_TRY(V_DC_SetCOLOR(document_, DrawKey(62), &colour));
  VK_TRY(V_DC_CreateDrawEngine(document_, &engine_));
  engine_->SetSmoothingMode(vkdrw::SmoothingOn);
  engine_->SetRenderingHint(vkdrw::TextHintAntiAlias);
  engine_->SetPageMode(vkdrw::PagePixel);
  // A flat extent would divide by zero: scale by the other side, or 1.
  double sx = extent[2] > 0 ? pageWidth / extent[2] : 0, sy = extent[3] > 0 ? pageHeight / extent[3] : 0;
  double s = sx > 0 && sy > 0 ? std::min(sx, sy) : (sx > 0 ? sx : (sy > 0 ? sy : 1));
  V_Matrix_Identity(&page_);
  V_Matrix_Translate(&page_, -(extent[0] + extent[2] / 2), -(extent[1] + extent[3] / 2));
  V_Matrix_Scale(&page_, s, -s);
  V_Matrix_Translate(&page_, pageWidth / 2, pageHeight / 2);
  V_Matrix_Identity(&clone_);
  dirty_ = true;
  return VK_SUCCESS;
}

int CVKDocCoreVectorEngine::MakePen(const VecPenDesc& own, int32_t rop, vkdrw::Pen** out) {
  *out = nullptr;
  const VecPenDesc& desc = penOverride_ ? *penOverride_ : own;
  bool ext = desc.extended != 0;
  uint32_t style = ext ? desc.u.ext.style : desc.u.log.style;
  double width = ext ? desc.u.ext.width : desc.u.log.widthX;
  uint32_t colour = ext ? desc.u.ext.colour : desc.u.log.colour;
  uint32_t kind = style & 0xF;
  int32_t dash = 0;
  vkdrw::Color c = RopColour(colour, rop);
  if (kind >= 1 && kind <= 4) {
    dash = static_cast<int32_t>(kind);
  } else if (kind == 5) {
    c = vkdrw::Color{0, 0, 0, 0};
  } else if (kind == 7 && ext) {
    dash = vkdrw::DashCustom;
  } else if (!ext && kind > 6) {
    return VK_SUCCESS;  // no pen
  }
  double scale = std::hypot(page_.m11, page_.m12);
  width = width <= 1 ? 0 : width * scale;
  VK_TRY(engine_->CreatePen(out, &c, dash, width));
  if (dash == vkdrw::DashCustom) {
    uint32_t n = std::min<uint32_t>(desc.u.ext.dashCount, 8);
    double dashes[8];
    for (uint32_t i = 0; i < n; ++i) dashes[i] = desc.u.ext.dashes[i];
    (*out)->SetDashPattern(dashes, static_cast<int32_t>(n));
  }
  uint32_t cap = (style >> 8) & 0xF, join = (style >> 12) & 0xF;
  (*out)->SetLineCap(cap == 1 ? 1 : cap == 2 ? 0 : 2);
  (*out)->SetLineJoin(join == 1 ? 1 : join == 2 ? 0 : 2);
  return VK_SUCCESS;
}

int CVKDocCoreVectorEngine::MakeBrush(const VecBrushDesc* desc, int32_t rop, const VecPenDesc* pen,
                                      vkdrw::Brush** out) {
  *out = nullptr;
  if (brushOverride_) desc = brushOverride_;
  if (penOverride_ && pen) pen = penOverride_;
  if (!desc && !pen) return VK_ERR_INVALID_PARAMETER;
  VecLogPen logPen{};
  if (pen) V_Call_VecGetLogPen(pen, &logPen);
  vkdrw::SolidBrush* solid = nullptr;
  if (!desc) {
    vkdrw::Color c = FromVector(logPen.colour);
    VK_TRY(engine_->CreateSolidBrush(&solid, &c));
    *out = solid;
    return VK_SUCCESS;
  }
  VecLogBrush brush{};
  V_Call_VecGetLogBrush(desc, &brush);
  if (brush.style == 0) {
    vkdrw::Color c = RopColour(brush.colour, rop);
    VK_TRY(engine_->CreateSolidBrush(&solid, &c));
    *out = solid;
  } else if (brush.style == 2) {
    static const int32_t kHatch[6] = {4, 5, 3, 2, 0, 1};
    if (brush.hatch > 5) return VK_SUCCESS;
    vkdrw::Color fore = RopColour(brush.colour, rop), back{0, 0, 0, 0};
    vkdrw::HatchBrush* hatch = nullptr;
    VK_TRY(engine_->CreateHatchBrush(&hatch, kHatch[brush.hatch], &fore, &back));
    *out = hatch;
  } else {
    vkdrw::Color c = pen ? FromVector(logPen.colour) : vkdrw::Color{0, 0, 0, 0};
    VK_TRY(engine_->CreateSolidBrush(&solid, &c));
    *out = solid;
  }
  return VK_SUCCESS;
}

int CVKDocCoreVectorEngine::MakeFont(const VecFontDesc& desc, vkdrw::Font** out) {
  *out = nullptr;
  const VecLogFont& f = desc.font;
  uint32_t style = (f.weight > 449 ? 1u : 0u) | (f.italic ? 2u : 0u) | (f.underline ? 4u : 0u) | (f.strikeOut ? 8u : 0u);
  const VK_MATRIX& m = Combined();
  double em = f.height * 72.0 / -96.0 * std::hypot(m.m21, m.m22);
  char face[sizeof f.faceName + 1] = {};
  std::memcpy(face, f.faceName, sizeof f.faceName);
  return engine_->CreateFont(out, nullptr, face, style, std::fabs(em));
}

// The kernel's point types (6 move, 2 line, 4 Bezier, bit 0 closes) are the
// engine's own codes; anything else starts a figure.
int CVKDocCoreVectorEngine::DrawPointsAndTypes(const VecPoint* points, const uint8_t* types, int32_t count,
                                               vkdrw::Pen* pen, vkdrw::Brush* brush, int32_t fillMode) {
  if (count <= 0 || !points || !types) return VK_SUCCESS;
  std::vector<vkdrw::PointD> mapped(static_cast<size_t>(count));
  std::vector<int32_t> engineTypes(mapped.size());
  for (size_t i = 0; i < mapped.size(); ++i) {
    mapped[i] = Map(points[i]);
    const uint8_t b = types[i];
    const int32_t t = b & 6;
    engineTypes[i] = (t == VEC_PT_LINETO || t == VEC_PT_BEZIERTO || t == VEC_PT_MOVETO ? t : 0) | (b & VEC_PT_CLOSE);
  }
  return engine_->DrawPointsWithTypes(pen, brush, mapped.data(), engineTypes.data(), count, fillMode);
}

int CVKDocCoreVectorEngine::DrawPolyPoint(const VecObject* object, vkdrw::Pen* pen, vkdrw::Brush* brush) {
  VecPolyPoint list{};
  VK_TRY(V_Call_VecCreatePolyPoint(object, &list));
  int status = DrawPointsAndTypes(list.points, list.types, list.count, pen, brush, vkdrw::FillWinding);
  V_Call_VecFreePolyPoint(&list);
  return status;
}

int CVKDocCoreVectorEngine::DrawText(const VecTextObject& text, int32_t rop, vkdrw::Pen** pen, vkdrw::Brush** brush) {
  if (!text.text) return VK_SUCCESS;
  VK_TRY(MakePen(text.pen, rop, pen));
  VK_TRY(MakeBrush(nullptr, rop, &text.pen, brush));  // the text takes the pen's colour
  vkdrw::Font* font = nullptr;
  VK_TRY(MakeFont(text.font, &font));
  vkdrw::StringFormat* format = nullptr;
  const int32_t h = text.flags & 1 ? 2 : text.flags & 2 ? 1 : 0;
  const int32_t v = text.flags & 4 ? 2 : text.flags & 8 ? 4 : 0;
  int status = engine_->CreateStringFormat(&format, h, v, 32);
  if (status >= 1) {
    const vkdrw::PointD at = Map(text.base);
    const double angle = text.font.font.escapement / 10.0;
    if (angle != 0) {
      // Counter-clockwise on the page, whose y axis points down.
      VK_MATRIX turn;
      V_Matrix_Identity(&turn);
      V_Matrix_RotateAt(&turn, -angle, at.x, at.y);
      engine_->SetTransform(&turn);
    }
    status = engine_->DrawStringAt(text.text, -1, font, *brush, &at, format);
  }
  if (format) engine_->DisposeObject(format);
  engine_->DisposeObject(font);
  return status;
}

int CVKDocCoreVectorEngine::DrawByKind(VecDrawing* drawing, uint32_t kind, const uint8_t* record, int32_t rop) {
  struct Objects {
    vkdrw::Engine* engine;
    vkdrw::Pen* pen = nullptr;
    vkdrw::Brush* brush = nullptr;
    ~Objects() {
      if (pen) engine->DisposeObject(pen);
      if (brush) engine->DisposeObject(brush);
    }
  } o{engine_};
  engine_->ResetTransform();
  auto points = [&](const VecPoint* p, int32_t n) {
    std::vector<vkdrw::PointD> out(n > 0 ? static_cast<size_t>(n) : 0);
    for (size_t i = 0; i < out.size(); ++i) out[i] = Map(p[i]);
    return out;
  };
  switch (kind) {
    case 1: {
      auto* r = reinterpret_cast<const VecVertexObject*>(record);
      VK_TRY(MakeBrush(nullptr, rop, &r->pen, &o.brush));
      vkdrw::PointD c = Map(r->point);
      return engine_->DrawEllipse(nullptr, o.brush, c.x - 0.5, c.y - 0.5, 1, 1);
    }
    case 15: {
      auto* r = reinterpret_cast<const VecRasterObject*>(record);
      BITMAPHANDLE bitmap = r->bitmap.bitmap;  // the engine copies what it records
      vkdrw::PointD a = Map(r->p1), b = Map(r->p2);
      vkdrw::RectD dest{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
      vkdrw::RectD source{0, 0, static_cast<double>(bitmap.Width), static_cast<double>(bitmap.Height)};
      return engine_->DrawImage(&bitmap, &dest, &source, 1.0);
    }
    case 2: {
      auto* r = reinterpret_cast<const VecLineObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      vkdrw::PointD a = Map(r->p1), b = Map(r->p2);
      return o.pen ? engine_->DrawLine(o.pen, a.x, a.y, b.x, b.y) : VK_SUCCESS;
    }
    case 3: {
      auto* r = reinterpret_cast<const VecRectangleObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      VK_TRY(MakeBrush(&r->brush, rop, &r->pen, &o.brush));
      const VK_MATRIX& m = Combined();
      if (std::fabs(m.m12) < 1e-5 && std::fabs(m.m21) < 1e-5) {
        vkdrw::PointD a = Map(r->p1), b = Map(r->p2);
        return engine_->DrawRectangle(o.pen, o.brush, std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                                      std::fabs(b.y - a.y));
      }
      // Turned by a clone: the four corners as a closed figure.
      const VecPoint corners[4] = {r->p1, {r->p2.x, r->p1.y, r->p1.z, 0}, r->p2, {r->p1.x, r->p2.y, r->p1.z, 0}};
      const uint8_t types[4] = {VEC_PT_MOVETO, VEC_PT_LINETO, VEC_PT_LINETO, VEC_PT_LINETO | VEC_PT_CLOSE};
      return DrawPointsAndTypes(corners, types, 4, o.pen, o.brush, vkdrw::FillWinding);
    }
    case 4: case 5: {
      auto* r = reinterpret_cast<const VecPolylineObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      auto p = points(r->points, r->count);
      int32_t n = static_cast<int32_t>(p.size());
      return kind == 4 ? engine_->DrawLines(o.pen, p.data(), n) : engine_->DrawBeziers(o.pen, p.data(), n);
    }
    case 6: {
      auto* r = reinterpret_cast<const VecPolygonObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      VK_TRY(MakeBrush(&r->brush, rop, &r->pen, &o.brush));
      auto p = points(r->points, r->count);
      return engine_->DrawPolygon(o.pen, o.brush, p.data(), static_cast<int32_t>(p.size()), r->fillMode == 2 ? 1 : 0);
    }
    case 7: case 8: case 11: case 12: {
      // Pen and brush sit at the same place in the four closed kinds.
      auto* r = reinterpret_cast<const VecEllipseObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      VK_TRY(MakeBrush(&r->brush, rop, &r->pen, &o.brush));
      return DrawPolyPoint(&r->header, o.pen, o.brush);
    }
    case 9: case 10: {
      auto* r = reinterpret_cast<const VecArcObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      return DrawPolyPoint(&r->header, o.pen, nullptr);
    }
    case 18: {
      auto* r = reinterpret_cast<const VecTypedBezierObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      return DrawPolyPoint(&r->header, o.pen, nullptr);
    }
    case 19: {
      auto* r = reinterpret_cast<const VecSplineObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      return DrawPolyPoint(&r->header, o.pen, nullptr);
    }
    case 13: {
      auto* r = reinterpret_cast<const VecPolyDrawObject*>(record);
      VK_TRY(MakePen(r->pen, rop, &o.pen));
      VK_TRY(MakeBrush(&r->brush, rop, &r->pen, &o.brush));
      const int32_t fill = r->header.flags & 0x20 ? vkdrw::FillAlternate : vkdrw::FillWinding;
      return DrawPointsAndTypes(r->points, r->types, r->count, o.pen, o.brush, fill);
    }
    case 14:
      return DrawText(*reinterpret_cast<const VecTextObject*>(record), rop, &o.pen, &o.brush);
    case 17:
      return DrawClone(drawing, *reinterpret_cast<const VecCloneObject*>(record));
    default:
      return VK_SUCCESS;  // kind 16 and kinds not converted here add nothing
  }
}

struct CloneContext {
  CVKDocCoreVectorEngine* engine;
  int status;
};

int DrawCloned(VecDrawing* drawing, VecObject* header, void* user) {
  auto* context = static_cast<CloneContext*>(user);
  int status = context->engine->DrawObject(drawing, header);
  if (status <= 0) {
    context->status = status;
    return status;
  }
  return 1;
}

int CVKDocCoreVectorEngine::DrawClone(VecDrawing* drawing, const VecCloneObject& clone) {
  if (!(clone.cloneFlags & 4)) return VK_SUCCESS;
  if (cloneDepth_ >= kMaxCloneDepth) return VK_SUCCESS;
  const VK_MATRIX saved = clone_;
  const VecPenDesc* savedPen = penOverride_;
  const VecBrushDesc* savedBrush = brushOverride_;
  // Scaled and turned about the drawing's origin, then moved to the clone's
  // position, all in page units; the outer clones' transform follows.
  const VecPoint origin{0, 0, 0, 0};
  const vkdrw::PointD o = Map(origin), at = Map(clone.position);
  VK_MATRIX m;
  V_Matrix_Identity(&m);
  V_Matrix_Translate(&m, -o.x, -o.y);
  V_Matrix_Rotate(&m, -clone.rotation.z);
  V_Matrix_Scale(&m, clone.scale.x, clone.scale.y);
  V_Matrix_Translate(&m, o.x, o.y);
  V_Matrix_Translate(&m, at.x - o.x, at.y - o.y);
  V_Matrix_Multiply(&m, &saved);
  clone_ = m;
  dirty_ = true;
  if ((clone.cloneFlags & 2) && !brushOverride_) brushOverride_ = &clone.brush;
  if ((clone.cloneFlags & 1) && !penOverride_) penOverride_ = &clone.pen;
  ++cloneDepth_;
  CloneContext context{this, VK_SUCCESS};
  int status = V_Call_VecEnumObjectsInGroup(drawing, &clone.group, DrawCloned, &context, 0);
  --cloneDepth_;
  clone_ = saved;
  dirty_ = true;
  penOverride_ = savedPen;
  brushOverride_ = savedBrush;
  if (context.status <= 0) return context.status;
  return status;
}

int CVKDocCoreVectorEngine::DrawObject(VecDrawing* drawing, VecObject* header) {
  // One record per level: a clone's record stays in use while its group's
  // objects are drawn.
  alignas(16) uint8_t record[2048] = {};
  uint32_t kind = header->kind;
  VK_TRY(V_Call_VecGetObjectA(drawing, header, kind, record));
  auto* copied = reinterpret_cast<VecObject*>(record);
  int status = VK_SUCCESS;
  if (!(copied->flags & kSkipFlag) && kind < 20) status = DrawByKind(drawing, kind, record, copied->drawMode);
  V_Call_VecFreeObject(kind, record);
  engine_->ResetTransform();
  engine_->ResetClip();
  return status;
}

struct EnumContext {
  CVKDocCoreVectorEngine* engine;
  int status;
};

int DrawEach(VecDrawing* drawing, VecObject* header, void* user) {
  auto* context = static_cast<EnumContext*>(user);
  int status = context->engine->DrawObject(drawing, header);
  if (status <= 0) {
    context->status = status;
    return status;
  }
  return 1;
}

}  // namespace

VK_API(int32_t) V_DC_DocumentFromVector(VecDrawing* drawing, double pageWidth, double pageHeight, void* unused,
                                        DocCoreHandle* document, double* extentOut) {
  (void)unused;
  return VkGuard([&]() -> int32_t {
    if (!drawing || !document) return VK_ERR_INVALID_PARAMETER;
    VecPoint lower{}, upper{};
    int status = V_Call_VecGetParallelogram(drawing, &lower, &upper);
    if (status < 1) return status;
    double extent[4] = {std::min(lower.x, upper.x), std::min(lower.y, upper.y), std::fabs(upper.x - lower.x),
                        std::fabs(upper.y - lower.y)};
    if (extentOut) std::memcpy(extentOut, extent, sizeof extent);
    CVKDocCoreVectorEngine converter;
    VK_TRY(converter.Begin(drawing, pageWidth, pageHeight, extent));
    EnumContext context{&converter, VK_SUCCESS};
    status = V_Call_VecEnumObjects(drawing, DrawEach, &context, 0);
    if (context.status <= 0) return context.status;
    if (status < 1) return status;
    *document = converter.Release();
    return VK_SUCCESS;
  });
}
