// Render's own operations: binding a drawing, the layer and object loops,
// and the selection of object pens, brushes and fonts.
#include "Render.h"

#include <algorithm>
#include <cmath>

#include "VecKindOps.h"

// Binds a drawing, walks its layers and hands each visible object to the Draw function of its
// kind, which calls back for projection, pens, brushes and fonts. BindDrawing must run first,
// since it sets the transforms, the unit scales and the point buffer that the kinds share. The
// logical pen, brush and font remember what was last selected, so an equal request does not
// replace the engine object. They are compared byte by byte, which is why they start zeroed here.
Render::Render() {
  std::memset(&viewTransform, 0, sizeof(viewTransform));
  std::memset(&viewProjection, 0, sizeof(viewProjection));
  std::memset(&pointBuffer, 0, sizeof(pointBuffer));
  std::memset(&logPen, 0, sizeof(logPen));
  std::memset(&logBrush, 0, sizeof(logBrush));
  std::memset(&logFont, 0, sizeof(logFont));
}

Render::~Render() { V_VecArrayFree(&pointBuffer.points); }

int Render::Attach(vkdrw::Engine*) {
  currentPass = 0;
  unitScaleX = unitScaleY = 1.0;
  return VK_SUCCESS;
}

// Prepares the view for one drawing. Each transform is built before it is inverted, because the
// inverse is derived from the built values.
int Render::BindDrawing(VecDrawing* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  drawing = d;
  currentPass = 0;
  VecBuildViewTransform(&viewTransform, d);
  VecInvertTransform(&viewTransform);
  VecViewProjectionFromDrawing(&viewProjection, d);
  VecViewProjectionInvert(&viewProjection);
  // Freed before the reset, so binding again does not leak the storage of the previous drawing.
  V_VecArrayFree(&pointBuffer.points);
  V_VecArrayReset(&pointBuffer.points, sizeof(VecDevicePoint), 360, VEC_EMPTY_MARKER);
  pointBuffer.inFront = 1;
  double dx = d->attribs.extentMax.x - d->attribs.extentMin.x;
  // An extent of zero width gives no ratio, so both scales fall back to 1. Otherwise a viewport
  // from 0 to 800 over an extent of 400 gives 2. The y scale is top minus bottom, so it is
  // negative when top is the smaller number; pen widths use the absolute value.
  if (dx == 0) {
    unitScaleX = unitScaleY = 1.0;
  } else {
    unitScaleX = (static_cast<double>(d->viewport.right) - d->viewport.left) / dx;
    unitScaleY = (static_cast<double>(d->viewport.top) - d->viewport.bottom) /
                 (d->attribs.extentMax.y - d->attribs.extentMin.y);
  }
  return VK_SUCCESS;
}

int Render::Begin(vkdrw::Engine*, VecDrawing* d, int) { return BindDrawing(d); }

void Render::End() { V_VecArrayFree(&pointBuffer.points); }

int Render::VisibleBounds(double*, double*) { return VK_ERR_NOT_AVAILABLE; }

// Turns a stored polydraw into the clip region. Index -1 or an empty outline resets the clip,
// while an index that names no suitable object leaves the present clip alone and still reports
// success.
int Render::SelectClipObject(int index, int alternateFill) {
  if (index == -1) return ResetClip();
  // Clip objects are polydraws with the clip flag in the first layer slot.
  VecContainer* first = drawing && drawing->layers.nSlotsInUse ? VecAt<VecContainer>(drawing->layers, 0) : nullptr;
  if (!first || !VecSlotLive(first, drawing->layers)) return VK_SUCCESS;
  auto* rec = VecLiveAt<VecStoredObject>(first->objects, index);
  if (!rec || rec->header.kind != VEC_KIND_POLYDRAW || !(rec->header.flags & 0x10)) return VK_SUCCESS;
  int32_t* indices;
  int32_t count;
  uint8_t* types;
  // The fields are copied out by byte offset; the types pointer at offset 12 need not be aligned
  // for a direct read.
  std::memcpy(&indices, rec->body, sizeof(indices));
  std::memcpy(&count, rec->body + 8, sizeof(count));
  std::memcpy(&types, rec->body + 12, sizeof(types));
  if (count <= 0 || !types) return ResetClip();
  if (VecProjectVertices(drawing, &viewProjection, &viewTransform, count, indices, nullptr, &pointBuffer) != 1)
    return VK_SUCCESS;
  BeginPath();
  // Projection may yield a different number of points than the record has types, so the smaller
  // count keeps both arrays in range.
  PolyDrawPath(Points(), types, std::min(PointCount(), count));
  EndPath();
  SetPolyFillMode(alternateFill ? 1 : 2);
  SelectClipPath((rec->header.flags & 0x400) ? 4 : static_cast<int>(drawing->displayOptions[4]));
  // Drops whatever is left of the path so that later drawing isn't added to it.
  AbortPath();
  return VK_SUCCESS;
}

// Builds the effective pen in three steps: the object's values, the marker's overrides, then
// scaling to device width. An engine pen is created only if the result differs from the one in
// use.
int Render::SelectObjectPen(const VecPenDesc* pen, int useOverride, const VecMarker* marker, int fixedWidth) {
  RenderPen* current = GetPen();
  RenderLogPen L;
  std::memset(&L, 0, sizeof(L));
  int fixed;
  if (pen->extended) {
    std::memcpy(&L, &pen->u.ext, sizeof(L));
    fixed = fixedWidth;
  } else {
    L.style = pen->u.log.style;
    L.width = static_cast<uint32_t>(pen->u.log.widthX);
    L.colour = pen->u.log.colour;
    // A plain pen carries its fixed-width mark in widthY: 1007 keeps the width unscaled. For an
    // extended pen the caller's argument decides.
    fixed = pen->u.log.widthY == 1007 ? 1 : 0;
  }
  // Marker bits 1, 2 and 4 replace style, width and colour separately, so a marker can change the
  // colour and keep the object's width.
  if (useOverride && marker) {
    const VecPenDesc& m = marker->pen;
    if (marker->style & 1) L.style = m.extended ? (m.u.ext.style & 0xF) : m.u.log.style;
    if (marker->style & 2) L.width = m.extended ? m.u.ext.width : static_cast<uint32_t>(m.u.log.widthX);
    if (marker->style & 4) L.colour = m.extended ? m.u.ext.colour : m.u.log.colour;
  }
  if (!fixed && static_cast<int32_t>(L.width) > 1) {
    uint32_t mode = pen->extended ? pen->u.ext.widthMode : static_cast<uint32_t>(pen->u.log.widthY);
    // Width 3 under a view scale of 1 and a unit scale of -2 gives -6, drawn as 6. Widths 0 and 1
    // skip this and stay hairlines.
    double w = L.width * viewTransform.scale.x * (mode == 0x10000 ? unitScaleY : unitScaleX);
    double r = std::round(std::fabs(w));
    // Converting an out-of-range double to an integer is undefined, so huge results are capped at
    // the largest value and NaN becomes 1.
    L.width = !(r < 4294967295.0) ? (r == r ? 0xFFFFFFFFu : 1u) : static_cast<uint32_t>(r);
    if (L.width == 0) L.width = 1;
  }
  // Width 0 draws one pixel like width 1; compare them as one pen.
  if (L.width == 0) L.width = 1;
  // The logical pen holds just the first dash, so two longer patterns could compare equal while
  // differing; pens with more than one dash are therefore rebuilt.
  if (current && std::memcmp(&L, &logPen, sizeof(L)) == 0 && L.dashCount <= 1) {
    RestorePen(current);
    return VK_SUCCESS;
  }
  // Remember the pen as compared, so that equal wide pens keep one engine pen.
  const RenderLogPen compared = L;
  if (L.width > 1) L.style |= 0x10000;
  VecLogBrush lb{L.widthMode, L.colour, L.hatch};
  RenderPen* made;
  switch (L.style & 0xF) {
    case 7: made = CreatePenIndirect(L.style, L.width, &lb, pen->u.ext.dashCount, pen->u.ext.dashes); break;
    case 6: made = CreatePen(6, L.width, L.colour); break;
    default: made = CreatePenIndirect(L.style, L.width, &lb, 0, nullptr); break;
  }
  // If creation fails, the remembered pen and the selected one both stay as they were.
  if (made) {
    logPen = compared;
    RenderPen* old = SetPen(made);
    // Deleted only after SetPen has taken it out of use.
    if (current && old) DeletePen(old);
    current = made;
  }
  RestorePen(current);
  return VK_SUCCESS;
}

void Render::SelectObjectBrush(const VecBrushDesc* brush, int useOverride, const VecMarker* marker) {
  if (reinterpret_cast<const uint32_t*>(&brush->u)[0] == 4) return;
  RenderBrush* current = GetBrush();
  VecLogBrush B;
  V_VecGetLogBrush(brush, &B);
  // Only polygon modes 2 and 3 keep the brush; the others force style 1. The marker's style and
  // hatch, bit 8, don't apply to a brush that already has style 1, but its colour, bit 16, does.
  if (drawing->polygonMode == 2 || drawing->polygonMode == 3) {
    if (useOverride && marker) {
      if ((marker->style & 8) && B.style != 1) {
        B.style = marker->brush.u.plain.style;
        B.hatch = marker->brush.u.plain.hatch;
      }
      if (marker->style & 16) B.colour = marker->brush.u.plain.colour;
    }
  } else {
    B.style = 1;
  }
  if (current && std::memcmp(&B, &logBrush, sizeof(B)) == 0) {
    RestoreBrush(current, 0);
    return;
  }
  RenderBrush* made = CreateBrushIndirect(&B);
  if (made) {
    // Updated only once the brush exists, so a failed creation isn't mistaken for a match next
    // time.
    logBrush = B;
    RenderBrush* old = SetBrush(made);
    if (current && old) DeleteBrush(old);
    RestoreBrush(made, 1);
  } else {
    RestoreBrush(current, 1);
  }
}

int Render::SelectObjectFont(const VecFontDesc* font, unsigned, double* deviceWidth, double width, double height) {
  VecLogFont L = font->font;
  // Measures the text box by projecting its two opposite corners, so that scale and projection
  // both count. A height of 0 falls back to the font's own.
  VecPoint p1{0, 0, 0, 0}, p2{width, height != 0 ? height : static_cast<double>(L.height), 0, 0}, t1, t2;
  VecTransformPoint(&viewTransform, &t1, &p1);
  VecTransformPoint(&viewTransform, &t2, &p2);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  VecProjectPoint(&viewProjection, &t1, &x1, &y1);
  VecProjectPoint(&viewProjection, &t2, &x2, &y2);
  int32_t h = VecClampRound(y2 - y1);
  // Tiny text that rounds to 0 still gets height 1, as long as the transformed corners differ in
  // y: a height of 0.3 becomes 1. With no height left the function returns 0 and selects no font,
  // though the device width has been written by then.
  if (h == 0) h = (t1.y != t2.y) ? 1 : 0;
  if (deviceWidth) *deviceWidth = std::fabs(x2 - x1);
  if (!L.faceName[0]) std::strcpy(L.faceName, "Arial");
  if (h == 0) return 0;
  // The height is stored negative, so 12 becomes -12. The smallest integer has no positive
  // counterpart, so it is handled before std::abs would overflow.
  L.height = h == INT32_MIN ? INT32_MIN + 1 : -std::abs(h);
  RenderFont* made = CreateFontIndirect(&L);
  RenderFont* current = GetFont();
  if (current && made && std::memcmp(&L, &logFont, sizeof(L)) == 0) {
    // The font is created before the comparison, so an unneeded one has to be deleted here.
    DeleteFont(made);
    return VK_SUCCESS;
  }
  if (!made) return VK_SUCCESS;
  logFont = L;
  RenderFont* old = SetFont(made);
  if (current && old) DeleteFont(old);
  RestoreFont(made);
  return VK_SUCCESS;
}

uint32_t Render::GetPenColor() { return logPen.colour; }

int Render::GradientFillRect(const VecRect* rect, uint32_t from, uint32_t to, unsigned steps) {
  return GradientFill(rect, 1000, from, to, steps);
}

// Replays typed points as path or drawing calls. Types come in pairs, 2 and 3 for lines, 4 and 5
// for curves, 6 and 7 for moves; the odd one of a pair is treated like the even one here.
void Render::PolyDrawPath(const VecDevicePoint* pts, const uint8_t* types, int count) {
  for (int i = 0; i < count;) {
    switch (types[i]) {
      case 4:
      case 5: {
        // A curve takes three points and only the type of the first is read. If fewer than three
        // remain, the walk ends instead of reading past the arrays.
        if (i + 3 > count) return;
        if (!PolyBezierTo(pts + i, 3)) {
          VecDevicePoint p0;
          // MoveTo is used to learn the current position, the curve's start; the next call moves
          // back there before the ten chords are drawn.
          MoveTo(0, 0, &p0);
          MoveTo(p0.x, p0.y, nullptr);
          for (int k = 1; k <= 10; k++) {
            // Halfway, at t = 0.5, the four points weigh 0.125, 0.375, 0.375 and 0.125, so x
            // values 0, 0, 10, 10 give 5.
            double t = k / 10.0, u = 1 - t;
            double x = u * u * u * p0.x + 3 * u * u * t * pts[i].x + 3 * u * t * t * pts[i + 1].x + t * t * t * pts[i + 2].x;
            double y = u * u * u * p0.y + 3 * u * u * t * pts[i].y + 3 * u * t * t * pts[i + 1].y + t * t * t * pts[i + 2].y;
            LineTo(static_cast<int>(x), static_cast<int>(y));
          }
        }
        i += 3;
        break;
      }
      case 2:
      case 3: LineTo(pts[i].x, pts[i].y); i++; break;
      case 6:
      case 7:
        // Each move-to begins a figure of its own: joined to the one before,
        // separate rings of one path would fill as one outline with bridges.
        StartFigure();
        MoveTo(pts[i].x, pts[i].y, nullptr);
        i++;
        break;
      default: i++; break;
    }
  }
}

int Render::DrawPolyDraw(const VecDevicePoint* pts, const uint8_t* types, int count, int closed, int alternateFill,
                         int fillThenOutline, int clipFirst) {
  bool filled;
  int passes = 1;
  if (fillThenOutline) {
    passes = 2;
    filled = true;
  } else {
    filled = closed != 0;
    // An open outline is still filled if some point has an odd type from 3 up, such as 3 or 5;
    // type 1 does not count.
    if (!closed && count)
      for (int i = 0; i < count && !filled; i++) filled = (types[i] & 1) && types[i] >= 2;
  }
  RenderLogPen P;
  GetLogPen(&P);
  // Wide pens of styles 1 to 4 have their dashes laid out by DashedPolyDraw, but not when filling
  // and outlining run as two passes.
  const bool dashed = !fillThenOutline && (P.style & 0xF) >= 1 && (P.style & 0xF) <= 4 && P.width > 1;
  // The flag is cleared after the first round, so a two-pass call fills first and then draws the
  // outline over it.
  for (int pass = 0; pass < passes; pass++, filled = false) {
    if (!filled) {
      PolyDrawPath(pts, types, count);
      continue;
    }
    BeginPath();
    PolyDrawPath(pts, types, count);
    EndPath();
    if (clipFirst) SelectClipPath(0);
    if (fillThenOutline) {
      FillPath();
    } else {
      SetPolyFillMode(alternateFill ? 1 : 2);
      if (dashed) {
        FillPath();
        AbortPath();  // the dashes are drawn, not added to the filled path
        // Style 5 gets the fill and no outline.
        DashedPolyDraw(pts, types, count);
      } else if ((P.style & 0xF) == 5) {
        FillPath();
      } else {
        StrokeAndFillPath();
      }
    }
    AbortPath();
  }
  return VK_SUCCESS;
}

int Render::DrawObject(const VecStoredObject* object) {
  BeforeDrawObject(object);
  uint32_t kind = object->header.kind;
  // The kind picks the operations table, so it is checked before the lookup.
  if (!VecKindValid(kind)) return VK_ERR_VEC_BAD_KIND;
  return VecKindOpsFor(kind).Draw(this, object);
}

int Render::DrawLayers(int pass) {
  // In this loop objects bring their own pens and brushes rather than those of a clone.
  useObjectPen = useObjectBrush = 1;
  VecDrawing* d = drawing;
  for (int32_t i = 0; i < d->layers.nSlotsInUse; i++) {
    VecContainer* l = VecLayerAt(d, i);
    if (!l || !l->visible) continue;
    const VecArray& objects = l->objects;
    auto* base = static_cast<const uint8_t*>(objects.pStorage);
    for (int32_t j = 0; j < objects.nSlotsInUse; j++) {
      auto* rec = reinterpret_cast<const VecStoredObject*>(base + static_cast<size_t>(j) * objects.uElementSize);
      // A freed slot keeps its place in the array and is recognised by the marker in its size
      // field.
      if (rec->header.uStructSize == objects.uEmptyMarker) continue;
      uint32_t f = rec->header.flags;
      // Bit 0 of the flags assigns an object to a pass: pass 0 draws those with it clear, pass 1
      // those with it set.
      if ((f & (VEC_OBJ_EXCLUDED | VEC_OBJ_HIDDEN)) || static_cast<int>(f & 1) != pass) continue;
      // The kinds hand this value on as the override switch, so objects of pass 1 take on the
      // drawing's marker style.
      currentPass = pass;
      int r = DrawObject(rec);
      // The first failure ends the whole walk, including the layers still to come.
      if (r != VK_SUCCESS) return r;
    }
  }
  return VK_SUCCESS;
}

VK_API(int) V_VecGetLogPen(const VecPenDesc* pen, VecLogPen* out) {
  if (!pen || !out) return VK_ERR_INVALID_PARAMETER;
  std::memset(out, 0, sizeof(*out));
  if (pen->extended) {
    // The plain form has no room for a dash array, so a custom dashed pen, style 7, is reported as
    // style 0. Its widthY stays 0.
    out->style = (pen->u.ext.style & 0xF) == 7 ? 0 : (pen->u.ext.style & 0xF);
    out->widthX = static_cast<int32_t>(pen->u.ext.width);
    out->colour = pen->u.ext.colour;
  } else {
    *out = pen->u.log;
  }
  return VK_SUCCESS;
}

VK_API(int) V_VecGetLogBrush(const VecBrushDesc* b, VecLogBrush* out) {
  if (!b || !out) return VK_ERR_INVALID_PARAMETER;
  std::memset(out, 0, sizeof(*out));
  // Reduces a brush to one plain brush: kind 1 becomes white, a gradient its first colour and a
  // pattern its background. Unknown kinds stay zeroed and still return success.
  switch (b->kind) {
    case 0: *out = b->u.plain; break;
    case 1: out->colour = 0x00FFFFFF; break;
    case 2: out->colour = b->u.gradient.colour1; break;
    case 3: *out = b->u.pattern.background; break;
    default: break;
  }
  return VK_SUCCESS;
}
