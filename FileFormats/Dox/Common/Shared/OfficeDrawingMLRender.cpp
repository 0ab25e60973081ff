// Drawing a DrawingML graphic: fills become brushes and lines pens, shapes
// are rotated about their centres, groups and canvases place their
// children, preset geometry goes through the shared preset drawer.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DmlShape.h"
#include "DrawObjects.h"
#include "OfficeDrawingML.h"
#include "vkbitmap.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace office_dml_render_detail {

constexpr double kEmuPerInch = 914400.0;
// Nothing a page shows lies this far out; such bounds come from broken
// extents and are not drawn.
constexpr double kMaxCoordinate = 1e8;

// The finite test is needed beside the limit, since a comparison with NaN is false and would let
// it through. Zero and negative sizes pass. Callers skip a rejected item with 1, so one broken
// child does not stop the rest.
bool DrawableBounds(const OfficeDmlBounds& b) {
  for (double v : {b.x, b.y, b.width, b.height})
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
  return true;
}

double Dpi(const OfficeDmlGraphic* g) { return g->layoutDpi > 0 ? g->layoutDpi : 96; }

// Use only when BeginRotation returned 1; otherwise saved is still the blank matrix it was
// declared as.
void RestoreTransform(vkdrw::Engine* engine, const vkdrw::Matrix& saved) {
  engine->ResetTransform();
  engine->SetTransform(&saved);
}

// Returns 1 whether or not a pen was made, so the caller sets *pen to null beforehand and treats a
// null pen as no outline.
int32_t MakePenFrom(vkdrw::Engine* engine, uint32_t color, int32_t style, double width,
                    const std::vector<double>* dash, vkdrw::Pen** pen) {
  // The pen maker scales dash arrays by the width for an engine that takes
  // them in pen widths already; ours are in line widths, so the scaling is
  // undone here.
  std::vector<double> unscaled;
  // Works on a copy, so the caller's lengths stay as they are. For a width of 2, a dash of 4 is
  // passed as 2 and scaled back to 4. Widths within 0.01 of 1 need no correction, and a width of 0
  // must not be divided by.
  if (dash != nullptr && !dash->empty() && width > 0 && std::fabs(width - 1.0) > 0.01) {
    unscaled = *dash;
    for (double& v : unscaled) v /= width;
    dash = &unscaled;
  }
  // The pattern only points into the vector, so it is good for this call alone. An empty vector
  // counts as no pattern.
  const DrawDashPattern pattern{dash != nullptr && !dash->empty() ? dash->data() : nullptr,
                                dash != nullptr ? int64_t(dash->size()) : 0};
  // Colour 0 stands for no line: FillColor returns it for a fill of kind none, and the style is
  // then overridden whatever dashes were set.
  DrawObjs_MakePen(engine, color, color == 0 ? kDrawLineNone : style,
                   pen, pattern.values != nullptr ? &pattern : nullptr, width);
  return 1;
}

// The caller owns the result and disposes of it. It stays null if no brush was made, and callers
// then leave out the hatch pass.
vkdrw::Brush* HatchBrush(vkdrw::Engine* engine, const OfficeDmlBrush* brush) {
  // Hatch lines in the foreground over what the first pass painted.
  vkdrw::Brush* hatch = nullptr;
  DrawObjs_MakePatternBrush(engine, brush->foreground, 0, kDrawFillHatch, brush->hatch, &hatch);
  return hatch;
}

}  // namespace office_dml_render_detail

// Releases what MakeShapeBrush put into the brush, picture and engine brush alike, and clears both
// fields, so a second call finds nothing to free. The picture does not need an engine.
void OfficeDrawingML_FreeBrush(vkdrw::Engine* engine, OfficeDmlBrush* brush) {
  if (brush == nullptr) return;
  if (brush->picture.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&brush->picture);
  brush->picture = BITMAPHANDLE{};
  if (brush->brush != nullptr && engine != nullptr) DrawObjs_DisposeIfSet(engine, brush->brush);
  brush->brush = nullptr;
}

// Reduces any fill to the single colour a pen can take: the first stop of a gradient, the
// background of a pattern, 0 for no fill. Missing data and other kinds give opaque black.
uint32_t OfficeDrawingML_FillColor(const OfficeDmlFill* fill) {
  if (fill == nullptr) return 0xFF000000u;
  switch (fill->kind) {
    case kOfficeDmlFillSolid:
      return fill->solid != nullptr ? *fill->solid : 0xFF000000u;
    case kOfficeDmlFillGradient:
      return fill->gradient != nullptr && fill->gradient->stopCount > 0
                 ? fill->gradient->stops[0].color
                 : 0xFF000000u;
    case kOfficeDmlFillPattern:
      return fill->pattern != nullptr ? fill->pattern->background : 0xFF000000u;
    case kOfficeDmlFillNone:
      return 0;
    default:
      return 0xFF000000u;
  }
}

// The outputs are also inputs: whatever the line does not specify keeps its value. MakeShapePen
// relies on this to lay a shape's own line over its style line, so callers have to initialise
// them.
void OfficeDrawingML_LinePenParams(const OfficeDmlLine* line, double resolution, double* width,
                                   int32_t* style, uint32_t* color, std::vector<double>* dash) {
  if (line == nullptr || width == nullptr || style == nullptr || color == nullptr) return;
  // A width in EMU becomes pixels: 12700 at 96 dpi gives 1.33. A line without a width keeps an
  // inherited one, and only if that is 0 does it get 1/96 inch, which is 1 pixel at 96 dpi.
  if (line->hasWidth) *width = resolution * line->width / office_dml_render_detail::kEmuPerInch;
  else if (*width == 0) *width = resolution * 0.010416666666666666;
  if (line->fill.present) *color = OfficeDrawingML_FillColor(&line->fill);
  // Custom dashes win over a preset one. They are stored as alternating dash and gap lengths.
  if (line->hasCustomDash && line->dashStops != nullptr) {
    if (dash != nullptr) {
      dash->clear();
      try {
        for (int32_t i = 0; i < line->dashCount; ++i) {
          dash->push_back(line->dashStops[i].dash);
          dash->push_back(line->dashStops[i].space);
        }
      } catch (const std::bad_alloc&) {
        // Running out of memory here costs only the dashes, as an empty list counts as no pattern.
        dash->clear();
      }
    }
    *style = 1;
  } else if (line->hasPresetDash) {
    *style = OfficeDrawingML_DashPenStyle(line->presetDash);
    // The helper must not write more than six lengths. If it gives none, the style chosen just
    // above stays in force.
    double lengths[6];
    const int32_t count = OfficeDrawingML_PresetDashLengths(line->presetDash, lengths);
    if (dash != nullptr && count > 0) {
      dash->assign(lengths, lengths + count);
      *style = 1;
    }
  }
  // An explicit width of 0 means no line, unlike a missing width, which got the default above.
  if (line->hasWidth && *width == 0) *style = kDrawLineNone;
}

// A result of 1 with a null pen means the shape has no outline. The caller disposes of the pen.
int32_t OfficeDrawingML_MakeShapePen(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                     vkdrw::Pen** pen) {
  if (pen == nullptr) return VK_ERR_INVALID_PARAMETER;
  *pen = nullptr;
  if (graphic == nullptr || shape == nullptr) return VK_ERR_INVALID_PARAMETER;
  double width = 0;
  int32_t style = 0;
  uint32_t color = 0;
  std::vector<double> dash;
  const double dpi = office_dml_render_detail::Dpi(graphic);
  // The style line is read first and the shape's own line second into the same variables, so the
  // own line overrides only what it states. If the style sets a width and the shape just a colour,
  // the pen gets both.
  if (shape->styleLine.present) {
    OfficeDrawingML_LinePenParams(&shape->styleLine, dpi, &width, &style, &color, &dash);
    if (!shape->line.present)
      return office_dml_render_detail::MakePenFrom(graphic->engine, color, style, width,
                         shape->styleLine.hasCustomDash ? &dash : nullptr, pen);
  }
  if (!shape->line.present) return 1;
  OfficeDrawingML_LinePenParams(&shape->line, dpi, &width, &style, &color, &dash);
  // Dashes left by the style line still count when the own line sets none.
  const bool useDash = !dash.empty();
  return office_dml_render_detail::MakePenFrom(graphic->engine, color, style, width, useDash ? &dash : nullptr, pen);
}

// The kind tells the drawers what to do: 0 nothing to fill, 1 solid, 2 gradient, 3 picture, 4
// pattern. Callers start with a zeroed brush and pass it to FreeBrush afterwards, also on failure,
// since it may own a picture or an engine brush.
int32_t OfficeDrawingML_MakeShapeBrush(OfficeDmlGraphic* graphic, OfficeDmlFill* fill,
                                       OfficeDmlBrush* brush, OfficeDmlBounds bounds) {
  if (graphic == nullptr || brush == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Engine* engine = graphic->engine;
  brush->kind = 0;
  brush->brush = nullptr;
  // A group fill means the fill of the enclosing group, which DrawGroup leaves in
  // currentGroupFill. The lookup goes one step only: if that group refers to its own parent in
  // turn, the shape stays unfilled.
  if (fill != nullptr && fill->kind == kOfficeDmlFillGroup) {
    fill = graphic->currentGroupFill;
    if (fill != nullptr && fill->kind == kOfficeDmlFillGroup) fill = nullptr;
  }
  if (fill == nullptr) return 1;
  switch (fill->kind) {
    case kOfficeDmlFillSolid:
      brush->kind = 1;
      brush->color = fill->solid != nullptr ? *fill->solid : 0xFFFFFFFFu;
      DrawObjs_MakeBrush(engine, brush->color, 0, 0, &brush->brush);
      return 1;
    case kOfficeDmlFillGradient: {
      const OfficeDmlGradient* g = fill->gradient;
      // A gradient needs two ends; with fewer stops the kind stays 0 and no brush is made.
      if (g == nullptr || g->stopCount < 2) {
        brush->color = 0xFFFFFFFFu;
        return 1;
      }
      double r[4] = {bounds.x, bounds.y, bounds.width, bounds.height};
      for (int i = 0; i < 4; ++i)
        if (g->tileRect[i] > 0) r[i] *= g->tileRect[i];
      brush->kind = 2;
      brush->color = g->stops[0].color;
      // Only the first and the last stop reach the engine. The angle is stored in 60000ths of a
      // degree, so 2700000 is 45 degrees.
      DrawObjs_CreateGradientBrush(engine, g->stops[0].color, g->stops[g->stopCount - 1].color,
                                   &brush->brush, nullptr, g->angle / 60000.0, 0,
                                   vkdrw::RectD{r[0], r[1], r[2], r[3]});
      return 1;
    }
    case kOfficeDmlFillPicture:
      // Without an embed id there is nothing to ask the host for, so the shape is drawn unfilled.
      if (fill->picture == nullptr || fill->picture->embedId[0] == 0) return 1;
      brush->kind = 3;
      return OfficeDrawingML_PreparePicture(graphic, fill->picture, &brush->picture, bounds);
    case kOfficeDmlFillPattern: {
      brush->kind = 4;
      const OfficeDmlPattern* p = fill->pattern;
      brush->color = p != nullptr ? p->background : 0;
      brush->foreground = p != nullptr ? p->foreground : 0;
      brush->hatch = OfficeDrawingML_PatternHatchStyle(p != nullptr ? p->preset : 0);
      // This brush paints only the background. The hatch lines need a second pass with their own
      // brush, which the drawers make when they see kind 4.
      DrawObjs_MakeBrush(engine, brush->color, 0, 0, &brush->brush);
      return 1;
    }
    default:
      return 1;
  }
}

// Returns 1 only if it changed the transform; saved is filled in that case alone. An angle that is
// not finite counts as no rotation.
int32_t OfficeDrawingML_BeginRotation(OfficeDmlGraphic* graphic, vkdrw::Matrix* saved,
                                      double degrees, OfficeDmlBounds bounds) {
  if (degrees == 0 || !std::isfinite(degrees)) return 0;
  vkdrw::Engine* engine = graphic->engine;
  vkdrw::Matrix working{};
  // The transform is read twice: one copy is kept for restoring, the other is turned.
  engine->GetTransform(saved);
  engine->GetTransform(&working);
  // Bounds are in layout units and the transform is in device units. With layout 96 and device
  // 192, a centre at 50 is turned about 100.
  const double k = graphic->layoutDpi > 0 && graphic->deviceDpi > 0
                       ? double(graphic->deviceDpi) / graphic->layoutDpi
                       : 1.0;
  V_Matrix_RotateAt(&working, degrees, k * (bounds.x + bounds.width / 2),
                    k * (bounds.y + bounds.height / 2));
  engine->SetTransform(&working);
  return 1;
}

int32_t OfficeDrawingML_DrawPresetShape(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                        const OfficeDmlPresetGeometry* geometry,
                                        OfficeDmlBrush* brush, vkdrw::Pen* pen, double* textRect,
                                        OfficeDmlBounds bounds) {
  if (graphic == nullptr || shape == nullptr || brush == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (geometry == nullptr || geometry->name[0] == 0) return 1;
  int32_t adjusts[kDmlAdjustCount];
  // -1 marks an adjustment the document did not name.
  for (int32_t i = 0; i < kDmlAdjustCount; ++i)
    adjusts[i] = geometry->adjusts[i].name[0] != 0 ? geometry->adjusts[i].value : -1;
  vkdrw::Engine* engine = graphic->engine;
  const OfficeDmlXfrm& t = shape->xfrm;
  int32_t status;
  // Pictures take another drawer, which accepts the bitmap instead of an engine brush.
  if (brush->kind == 3) {
    status = DmlShape_DrawPresetCore(geometry->name, engine, nullptr, pen, adjusts, t.flipH, 0,
                                     bounds.x, bounds.y, bounds.width, bounds.height, t.flipV,
                                     &brush->picture, textRect);
  } else {
    status = DmlShape_DrawPresetTextRect(geometry->name, engine, brush->brush, pen, adjusts,
                                         t.flipH, 0, bounds.x, bounds.y, bounds.width,
                                         bounds.height, t.flipV, textRect);
    // Second pass for a pattern: the same shape again with the hatch brush. The pen is passed
    // again so that the outline ends up above the hatch lines, and no text rectangle is asked for
    // because the first pass dealt with it.
    if (status == 1 && brush->kind == 4) {
      vkdrw::Brush* hatch = office_dml_render_detail::HatchBrush(engine, brush);
      if (hatch != nullptr)
        status = DmlShape_DrawPresetTextRect(geometry->name, engine, hatch, pen, adjusts, t.flipH,
                                             0, bounds.x, bounds.y, bounds.width, bounds.height,
                                             t.flipV, nullptr);
      DrawObjs_DisposeIfSet(engine, hatch);
    }
  }
  if (status != 1) return status;
  // Line ends are added last, over the finished shape, and only if it was drawn without error.
  return OfficeDrawingML_DrawConnectorEnds(graphic, shape, pen, bounds);
}

// Pen and brush are made first, then the shape is turned, and geometry and text are drawn in the
// turned space. Errors after that point run through status, so the transform is restored and both
// resources are released before returning.
int32_t OfficeDrawingML_DrawShape(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                  OfficeDmlBounds bounds) {
  if (graphic == nullptr || shape == nullptr || graphic->engine == nullptr)
    return VK_ERR_INVALID_PARAMETER;
  if (!office_dml_render_detail::DrawableBounds(bounds)) return 1;
  vkdrw::Engine* engine = graphic->engine;
  // The default text area is the whole shape, relative to its bounds. The preset and custom
  // drawers receive it and may narrow it; a picture leaves it as it is.
  double textRect[4] = {0, 0, bounds.width, bounds.height};
  vkdrw::Pen* pen = nullptr;
  int32_t status = OfficeDrawingML_MakeShapePen(graphic, shape, &pen);
  OfficeDmlBrush brush{};
  if (status == 1) {
    // A fill on the shape itself beats the style's, even one of kind none, which leaves the shape
    // empty.
    OfficeDmlFill* fill = shape->fill.present ? &shape->fill
                          : shape->styleFill.present ? &shape->styleFill
                                                     : nullptr;
    status = OfficeDrawingML_MakeShapeBrush(graphic, fill, &brush, bounds);
  }
  // Nothing has been turned yet, so only the pen and the brush have to go.
  if (status != 1) {
    DrawObjs_DisposeIfSet(engine, pen);
    OfficeDrawingML_FreeBrush(engine, &brush);
    return status;
  }
  vkdrw::Matrix saved{};
  const int32_t rotated =
      OfficeDrawingML_BeginRotation(graphic, &saved, shape->xfrm.rotation / 60000.0, bounds);
  switch (shape->geometryKind) {
    case kOfficeDmlGeomPreset:
      status = OfficeDrawingML_DrawPresetShape(graphic, shape, shape->presetGeometry, &brush, pen,
                                               textRect, bounds);
      break;
    case kOfficeDmlGeomCustom:
      status = OfficeDrawingML_DrawGeometryPaths(graphic, shape, shape->customGeometry, &brush,
                                                 pen, textRect, bounds);
      break;
    case kOfficeDmlGeomPicture:
      status = OfficeDrawingML_DrawPicture(graphic, shape, pen, bounds);
      break;
    // A shape without known geometry draws no outline or fill, but its text box still follows.
    default:
      break;
  }
  if (status == 1) status = OfficeDrawingML_DrawTextBox(graphic, shape, bounds, textRect);
  if (rotated) office_dml_render_detail::RestoreTransform(engine, saved);
  DrawObjs_DisposeIfSet(engine, pen);
  OfficeDrawingML_FreeBrush(engine, &brush);
  return status;
}

// Groups call themselves for nested groups, with the children inside the rotation of their parent,
// so nested angles add up.
int32_t OfficeDrawingML_DrawGroup(OfficeDmlGraphic* graphic, OfficeDmlGroup* group,
                                  OfficeDmlBounds bounds, int32_t depth) {
  if (graphic == nullptr || group == nullptr || graphic->engine == nullptr)
    return VK_ERR_INVALID_PARAMETER;
  // Nesting beyond the limit is an error that ends the drawing, which keeps a deeply nested
  // document from using up the stack.
  if (depth > kOfficeDmlMaxGroupDepth) return VK_ERR_FORMAT;
  if (group->childCount == 0 || !office_dml_render_detail::DrawableBounds(bounds)) return 1;
  vkdrw::Matrix saved{};
  const int32_t rotated =
      OfficeDrawingML_BeginRotation(graphic, &saved, group->xfrm.rotation / 60000.0, bounds);
  const double unit = office_dml_render_detail::Dpi(graphic) / office_dml_render_detail::kEmuPerInch;
  int32_t status = 1;
  for (int32_t i = 0; i < group->childCount && status == 1; ++i) {
    // Set anew for each child, because a nested group clears it when it finishes. Set once before
    // the loop, it would be missing for the siblings after that group.
    graphic->currentGroupFill = &group->fill;
    const OfficeDmlGroupChild& child = group->children[i];
    const OfficeDmlXfrm* t = child.group != nullptr ? &child.group->xfrm
                             : child.shape != nullptr ? &child.shape->xfrm
                                                      : nullptr;
    if (t == nullptr) continue;
    // Child positions are in the group's own coordinates: take off its child origin, scale,
    // convert to pixels, then add the place of the group. An offset of 914400 EMU from the origin
    // with scale 0.5 at 96 dpi lands 48 pixels from bounds.x.
    const OfficeDmlBounds b{(t->x - group->childX) * group->scaleX * unit + bounds.x,
                            (t->y - group->childY) * group->scaleY * unit + bounds.y,
                            group->scaleX * t->cx * unit, group->scaleY * t->cy * unit};
    status = child.group != nullptr ? OfficeDrawingML_DrawGroup(graphic, child.group, b, depth + 1)
                                    : OfficeDrawingML_DrawShape(graphic, child.shape, b);
  }
  // Cleared so that shapes drawn later outside the group do not pick up its fill.
  graphic->currentGroupFill = nullptr;
  if (rotated) office_dml_render_detail::RestoreTransform(graphic->engine, saved);
  return status;
}

int32_t OfficeDrawingML_DrawCanvasBackground(OfficeDmlGraphic* graphic, OfficeDmlCanvas* canvas,
                                             OfficeDmlBounds bounds) {
  if (graphic == nullptr || canvas == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Engine* engine = graphic->engine;
  vkdrw::Pen* pen = nullptr;
  if (canvas->line.present) {
    double width = 0;
    int32_t style = 0;
    // Starts from opaque black, so a canvas line without a colour is still visible. A shape's pen
    // starts from 0, and there a missing colour means no line.
    uint32_t color = 0xFF000000u;
    std::vector<double> dash;
    OfficeDrawingML_LinePenParams(&canvas->line, office_dml_render_detail::Dpi(graphic), &width, &style, &color, &dash);
    office_dml_render_detail::MakePenFrom(engine, color, style, width, dash.empty() ? nullptr : &dash, &pen);
  }
  OfficeDmlBrush brush{};
  // Without a background the brush stays empty, and the rectangle below shows only the outline, if
  // there is one.
  int32_t status = OfficeDrawingML_MakeShapeBrush(
      graphic, canvas->background.present ? &canvas->background : nullptr, &brush, bounds);
  const int32_t adjusts[kDmlAdjustCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
  if (status == 1) {
    if (brush.kind == 3) {
      status = DmlShape_DrawPresetFilled("rect", engine, nullptr, pen, adjusts, 0, 0, bounds.x,
                                         bounds.y, bounds.width, bounds.height, 0, &brush.picture);
    } else {
      status = DmlShape_DrawPreset("rect", engine, brush.brush, pen, adjusts, 0, 0, bounds.x,
                                   bounds.y, bounds.width, bounds.height, 0);
      // As for preset shapes, a pattern needs a second rectangle for its hatch lines, with the
      // outline drawn again on top.
      if (status == 1 && brush.kind == 4) {
        vkdrw::Brush* hatch = office_dml_render_detail::HatchBrush(engine, &brush);
        if (hatch != nullptr)
          status = DmlShape_DrawPreset("rect", engine, hatch, pen, adjusts, 0, 0, bounds.x,
                                       bounds.y, bounds.width, bounds.height, 0);
        DrawObjs_DisposeIfSet(engine, hatch);
      }
    }
  }
  DrawObjs_DisposeIfSet(engine, pen);
  OfficeDrawingML_FreeBrush(engine, &brush);
  return status;
}

int32_t OfficeDrawingML_DrawCanvas(OfficeDmlGraphic* graphic, OfficeDmlCanvas* canvas,
                                   OfficeDmlBounds bounds) {
  if (graphic == nullptr || canvas == nullptr || graphic->engine == nullptr)
    return VK_ERR_INVALID_PARAMETER;
  if (!office_dml_render_detail::DrawableBounds(bounds)) return 1;
  // The background goes first because the children are painted over it in the order they are
  // stored.
  int32_t status = OfficeDrawingML_DrawCanvasBackground(graphic, canvas, bounds);
  const double unit = office_dml_render_detail::Dpi(graphic) / office_dml_render_detail::kEmuPerInch;
  for (int32_t i = 0; i < canvas->childCount && status == 1; ++i) {
    const OfficeDmlGroupChild& child = canvas->children[i];
    const OfficeDmlXfrm* t = child.group != nullptr ? &child.group->xfrm
                             : child.shape != nullptr ? &child.shape->xfrm
                                                      : nullptr;
    if (t == nullptr) continue;
    // A canvas has no child origin or scale of its own, so positions are only converted to pixels
    // and shifted.
    const OfficeDmlBounds b{t->x * unit + bounds.x, t->y * unit + bounds.y, t->cx * unit,
                            t->cy * unit};
    // Groups on a canvas start at depth 1, like a group that is the whole graphic.
    status = child.group != nullptr ? OfficeDrawingML_DrawGroup(graphic, child.group, b, 1)
                                    : OfficeDrawingML_DrawShape(graphic, child.shape, b);
  }
  return status;
}

// The entry point for one graphic. A group is preferred, then a single shape, then a canvas; a
// graphic with none of them counts as drawn.
int32_t OfficeDrawingML_DrawGraphic(OfficeDmlGraphic* graphic, OfficeDmlBounds bounds) {
  if (graphic == nullptr || graphic->engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  // Building dash lists can throw, so exceptions are turned into status codes here and do not
  // reach the caller.
  try {
    if (graphic->isGroup && graphic->group != nullptr)
      return OfficeDrawingML_DrawGroup(graphic, graphic->group, bounds, 1);
    if (graphic->shape != nullptr) return OfficeDrawingML_DrawShape(graphic, graphic->shape, bounds);
    if (graphic->isCanvas && graphic->canvas != nullptr)
      return OfficeDrawingML_DrawCanvas(graphic, graphic->canvas, bounds);
    return 1;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
