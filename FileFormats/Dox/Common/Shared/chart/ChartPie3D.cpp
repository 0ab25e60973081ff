// 3D pies: a tilted pie with side walls, its title and a one-row legend,
// laid out by fixed proportions of the target rectangle.
#include <cmath>
#include <cstring>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "vkdrw.h"

// Draws a 3D pie within one call of Chart_DrawPie3D, back to front: background, side walls, top
// faces, title, legend row. Values become slices with true sweeps; EdgePoint then puts each slice
// edge on the flattened ellipse and Chart_PointAngle reads it back as an angle, which gives the
// projected sweeps that both walls and faces are drawn with. Chart3DPie_EllipseRects derives the
// upper and lower ellipse from one layout, so the two fit together. The slice array lives for that
// call and is released, with its labels and outlines, by Chart3DPie_Free.
struct ChartPie3DSlice {
  double value;
  double fraction;
  double sweep;
  uint32_t colour;
  uint32_t sideColour;
  char* label;
  // Degrees the slice covers on the flattened ellipse, seen from its centre. Walls and faces are
  // drawn with this, not with sweep.
  double projectedSweep;
  vkdrw::GraphicsPath* outline;
};

namespace chart_pie3d_detail {

constexpr double kPi = 3.14159265;
// The view of a pie tilts at most a quarter turn (the schema's range).
constexpr double kMaxTilt = 90;

struct PieGeometry {
  ChartPie3DLayout layout;
  ChartRect face;  // the unmoved box the projected angles refer to
  // How far the tilt moves the ellipse's top down and its bottom up: a box 180 high at tilt 30
  // gives 30, leaving a face 120 high.
  double d;
};

// Point on the flattened ellipse for a true pie angle. Taking off d * sin makes the vertical
// radius height / 2 - d, which is that of the face box. Angles run clockwise from the right, as y
// grows downwards.
vkdrw::PointD EdgePoint(const PieGeometry& g, double degrees) {
  const ChartRect& box = g.layout.box;
  const double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  const double r = degrees * kPi / 180;
  return {cx + box.width / 2 * std::cos(r), cy + box.height / 2 * std::sin(r) - g.d * std::sin(r)};
}

DrawFontDesc Font(const char* face, int weight, double height) {
  DrawFontDesc font{};
  font.height = height;
  font.logHeight = -int(height + 0.5);
  font.weight = weight;
  std::strncpy(font.faceName, face, sizeof font.faceName - 1);
  return font;
}

}  // namespace chart_pie3d_detail

// Each channel loses 50/255 of itself, so 255 becomes 205, 128 becomes 102 and 0 stays 0. The
// input's alpha is dropped: the result is opaque.
uint32_t Chart3DPie_SideColour(uint32_t colour) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int v = int((colour >> shift) & 0xFF);
    int darker = int(v - v * 50.0 / 255);
    if (darker < 0) darker = 0;
    out |= uint32_t(darker) << shift;
  }
  return out;
}

// Angle of a point seen from the box's centre, from 0 to below 360. atan covers only the right
// half, so the left half adds 180 and the upper right quarter 360. Straight above gives -90 + 360
// = 270; the centre itself gives 90.
double Chart_PointAngle(const ChartRect* box, double x, double y) {
  const double dx = x - (box->x + box->width / 2), dy = y - (box->y + box->height / 2);
  double angle = dx != 0 ? std::atan(dy / dx) * 180 / chart_pie3d_detail::kPi : (dy < 0 ? -90 : 90);
  if (dx < 0) angle += 180;
  else if (dy < 0) angle += 360;
  return angle;
}

// Both ellipses are the box flattened by d at top and bottom, then moved apart by half the wall
// height each. A box 180 high with tilt 30 and depthFactor 0.88 gives d = 30 and ellipses 120
// high, 26.4 apart. At tilt 0 they coincide and there is no wall.
void Chart3DPie_EllipseRects(const ChartPie3DLayout* layout, ChartRect* top, ChartRect* bottom) {
  const double h = layout->box.height;
  const double d = h * layout->tilt / 180;
  ChartRect base{layout->box.x, layout->box.y + d, layout->box.width, h - 2 * d};
  *top = base;
  *bottom = base;
  top->y -= layout->depthFactor * d / 2;
  bottom->y += layout->depthFactor * d / 2;
}

// Draws one stretch of side wall, bounded by the lower arc forwards and the upper arc back. With
// fresh set, the slice's outline starts anew; otherwise the points are added to it, as a slice
// whose wall shows in two places needs.
int Chart3DPie_DrawSlice(vkdrw::Engine* engine, ChartPie3DSlice* slice, const ChartPie3DLayout* layout, int fresh,
                         double start, double sweep) {
  if (!engine || !slice || !layout) return -13;
  ChartRect top{}, bottom{};
  Chart3DPie_EllipseRects(layout, &top, &bottom);
  if (fresh || !slice->outline) {
    if (slice->outline) engine->DisposeObject(slice->outline);
    slice->outline = nullptr;
    engine->CreatePath(&slice->outline);
  }
  vkdrw::GraphicsPath* path = nullptr;
  int status = engine->CreatePath(&path);
  if (status != 1 || !path) return status == 1 ? -1 : status;
  path->AddArc(bottom.x, bottom.y, bottom.width, bottom.height, start, sweep);
  if (start + sweep == 180)
    path->AddLine(bottom.x, bottom.y + bottom.height / 2, top.x, top.y + top.height / 2);
  path->AddArc(top.x, top.y, top.width, top.height, start + sweep, -sweep);
  if (start == 0)
    path->AddLine(bottom.x + bottom.width, bottom.y + bottom.height / 2, top.x + top.width, top.y + top.height / 2);
  ChartPenBrush objects(engine);
  objects.SetPen(slice->colour, 0, 1);
  objects.SetBrush(slice->sideColour, 0, nullptr);
  status = engine->DrawPath(objects.pen, objects.brush, path);
  if (slice->outline) {
    vkdrw::PathData* data = nullptr;
    if (path->GetPathData(&data) == 1 && data) {
      slice->outline->AddPoints(data->GetPoints(), data->GetTypes(), data->GetCount());
      engine->DisposeObject(data);
    }
  }
  engine->DisposeObject(path);
  return status;
}

void Chart3DPie_Free(vkdrw::Engine* engine, ChartPie3DSlice* slices, int count) {
  if (!slices) return;
  for (int i = 0; i < count; ++i) {
    if (slices[i].outline && engine) engine->DisposeObject(slices[i].outline);
    ChartMem_Free(slices[i].label);
  }
  ChartMem_Free(slices);
}

int Chart_DrawPie3D(vkdrw::Engine* engine, ChartDrawContext* context, ChartPie3D* pie, const ChartRect* target) {
  namespace d = chart_pie3d_detail;
  if (!engine) return -13;
  if (!pie || !target) return -13;
  const double X = target->x, Y = target->y, W = target->width, H = target->height;
  d::PieGeometry g{};
  g.layout.box = {X + 0.05 * W, Y + 0.24 * H, 0.62 * W, 0.62 * H};
  const double h = g.layout.box.height;
  // A rotation of 0 starts at 270, the top of the pie; rotY 90 gives 0 and rotY 120 gives 30.
  int a = pie->rotY + 270;
  if (a > 359) a = pie->rotY - 90;
  double theta0 = double(pie->firstSliceAngle) + a;
  theta0 = std::fmod(theta0, 360);
  if (theta0 < 0) theta0 += 360;
  // A tilt beyond a quarter turn turns the pie's boxes inside out.
  g.layout.tilt = pie->rotX < 0 ? 0 : std::min<double>(pie->rotX, d::kMaxTilt);
  // Multiplied by g.d later, this cancels the box's height: the wall is depth * tilt / 85 high
  // whatever the target's size, so depth 75 at tilt 30 gives about 26.5.
  const double divisor = h * 85 / 180;
  g.layout.depthFactor = pie->depth >= 0 ? (divisor != 0 ? pie->depth / divisor : pie->depth) : 0;
  g.d = h * g.layout.tilt / 180;
  g.face = {g.layout.box.x, g.layout.box.y + g.d, g.layout.box.width, h - 2 * g.d};

  const int values = pie->colourCount < pie->valueCount ? pie->colourCount : pie->valueCount;
  // Past the bound, runs of neighbouring values become one slice in the
  // colour (and label) of the run's first.
  const int group = Chart_SpokeStride(values);
  // Rounded up so that a short last run keeps its slice: 7 values in runs of 3 make 3 slices.
  const int count = (values + group - 1) / group;
  ChartPie3DSlice* slices = nullptr;
  if (count > 0) {
    slices = static_cast<ChartPie3DSlice*>(ChartMem_Alloc(sizeof(ChartPie3DSlice) * size_t(count)));
    if (!slices) return -1;
  }
  double total = 0;
  for (int i = 0; i < values; ++i) total += pie->values[i];
  for (int i = 0; i < count; ++i) {
    ChartPie3DSlice& s = slices[i];
    const int first = i * group;
    s.value = 0;
    for (int j = first; j < values && j < first + group; ++j) s.value += pie->values[j];
    s.fraction = total > 0 ? s.value / total : 0;
    s.sweep = total > 0 && std::isfinite(total) ? 360 * s.fraction : 0;
    if (!std::isfinite(s.sweep)) s.sweep = 0;
    s.colour = pie->colours[first].colour;
    s.sideColour = Chart3DPie_SideColour(s.colour);
    const char* text =
        pie->categories && first < pie->categoryCount && pie->categories[first] ? pie->categories[first] : "";
    s.label = ChartMem_StrDup(text);
    if (!s.label) {
      Chart3DPie_Free(engine, slices, count);
      return -1;
    }
  }
  // Projected sweeps follow the flattened ellipse.
  const vkdrw::PointD first = d::EdgePoint(g, theta0);
  const double E0 = Chart_PointAngle(&g.face, first.x, first.y);
  // theta follows the true angles, E the projected ones. E is not wrapped: from 270, an edge at 30
  // gives 360 - 270 + 30 = 120 and E = 390; the next edge at 90 then gives 360 - 390 + 90 = 60.
  double theta = theta0, E = E0;
  for (int i = 0; i < count; ++i) {
    theta += slices[i].sweep;
    const vkdrw::PointD edge = d::EdgePoint(g, theta);
    const double G = Chart_PointAngle(&g.face, edge.x, edge.y);
    double projected;
    if (slices[i].sweep == 360 && G == E) projected = 360;
    else if (E <= G) projected = G - E;
    else projected = 360 - E + G;
    // Rounding can put G just below E for an empty slice, which would read as nearly a full turn.
    if (slices[i].sweep == 0) projected = 0;
    slices[i].projectedSweep = projected;
    E += projected;
  }
  {
    ChartPenBrush background(engine);
    background.SetPen(0xFF000000u, 0, 1);
    background.SetBrush(0xFFFFFFFFu, 0, nullptr);
    DrawObjs_Rectangle(engine, background.pen, background.brush, X, Y, W, H);
  }
  // Only the front half, 0 to 180 degrees, shows walls, so each slice is clipped to it. J is the
  // slice's end and K how far it runs past 360.
  double I = E0;
  for (int i = 0; i < count; ++i) {
    ChartPie3DSlice& s = slices[i];
    while (I >= 360) I -= 360;
    const double S = s.projectedSweep, J = I + S, K = S - (360 - I);
    if (I < 180 && J <= 180) {
      Chart3DPie_DrawSlice(engine, &s, &g.layout, 1, I, S);
    } else if (I < 180 && J <= 360) {
      Chart3DPie_DrawSlice(engine, &s, &g.layout, 1, I, 180 - I);
    } else if (I < 180) {
      // The slice begins and ends in front, passing round the back: I = 120 and S = 300 show walls
      // at 0 to 60 and at 120 to 180.
      Chart3DPie_DrawSlice(engine, &s, &g.layout, 1, 0, K);
      Chart3DPie_DrawSlice(engine, &s, &g.layout, 0, I, 180 - I);
    } else if (J > 360) {
      Chart3DPie_DrawSlice(engine, &s, &g.layout, 1, 0, std::min(K, 180.0));
    } else {
      if (s.outline) engine->DisposeObject(s.outline);
      s.outline = nullptr;
      engine->CreatePath(&s.outline);
    }
    I += S;
  }
  ChartRect top{}, bottom{};
  Chart3DPie_EllipseRects(&g.layout, &top, &bottom);
  E = E0;
  for (int i = 0; i < count; ++i) {
    ChartPenBrush face(engine);
    face.SetPen(slices[i].colour, 0, 1);
    face.SetBrush(slices[i].colour, 0, nullptr);
    if (slices[i].projectedSweep > 0)
      engine->DrawPie(face.pen, face.brush, top.x, top.y, top.width, top.height, E, slices[i].projectedSweep);
    E += slices[i].projectedSweep;
  }
  const double dpi = context && context->dpi ? context->dpi : 96;
  const double scale = context ? context->scale : 1;
  if (pie->name && pie->name[0]) {
    const DrawFontDesc font = d::Font("Arial", 700, dpi * 18 / 72 * scale);
    const DrawTextSize size = Chart_MeasureText(context, engine, pie->name, -1, &font);
    Chart_DrawTextAt(engine, pie->name, -1, &font, 0xFF000000u, X + W / 2 - size.width / 2, Y + size.height, 0, 0);
  }
  if (count > 0) {
    const DrawFontDesc font = d::Font("Calibri", 400, dpi * 9 / 72 * scale);
    const int k = int(0.01 * W);
    // The row only needs the entries that can land inside the rectangle.
    double sum = 0;
    for (int i = 0; i < count; ++i) {
      const double width = slices[i].label[0] ? Chart_MeasureText(context, engine, slices[i].label, -1, &font).width : 0;
      slices[i].fraction = k / 2.0 + k + width + 1.3 * k;  // reused: the entry's advance
      sum += slices[i].fraction;
    }
    // A row wider than the rectangle is still centred, so x may start left of it. Entries that end
    // before the left edge only advance x, and the loop stops past the right edge.
    double x = X + (W - sum) / 2;
    // Between the pie box's bottom (86 % down) and the rectangle's bottom.
    const double keyTop = Y + 0.93 * H;
    for (int i = 0; i < count; ++i) {
      if (x > X + W) break;
      if (x + slices[i].fraction >= X) {
        ChartPenBrush key(engine);
        key.SetPen(0xFFFFFFFFu, 0, 1);
        key.SetBrush(slices[i].colour, 0, nullptr);
        DrawObjs_Rectangle(engine, key.pen, key.brush, x, keyTop, k, k);
        Chart_DrawTextAt(engine, slices[i].label, -1, &font, 0xFF595959u, x + 1.5 * k, keyTop - k, 0, 0);
      }
      x += slices[i].fraction;
    }
  }
  Chart3DPie_Free(engine, slices, count);
  return 1;
}
