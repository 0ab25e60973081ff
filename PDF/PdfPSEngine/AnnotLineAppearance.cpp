// Line, polyline and polygon appearances: the stroked points with their
// line endings, or a cloudy outline for polygons.
#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <string.h>

#include "PdfAnnotAppearance.h"
#include "PdfAnnotReaders.h"
#include "PdfAnnotShapes.h"
#include "PdfAppearance.h"
#include "vkkrn_memory.h"

namespace annot_line_appearance_detail {

constexpr double kLineMaxCoordinate = 1e7;
constexpr int kLineMaxBumps = 100000;

using pdfannot::LinePoint;

}  // namespace annot_line_appearance_detail

void draw_state_polyline(void* data, const pdfannot::LinePoint* points, int count, int closed, int fill, int noStroke) {
  VDrawingState* st = static_cast<VDrawingState*>(data);
  if (!st || !points || count < 1) return;  // nothing to draw, and no points[0]
  fz_context* ctx = st->ctx;
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    fz_moveto(ctx, path, float(points[0].x), float(points[0].y));
    for (int i = 1; i < count; ++i) fz_lineto(ctx, path, float(points[i].x), float(points[i].y));
    if (closed) fz_closepath(ctx, path);
    if (fill && closed && st->fill_cs)
      fz_fill_path(ctx, st->dev, path, 0, st->ctm, st->fill_cs, st->fill, st->opacity, fz_default_color_params);
    if (!noStroke && st->stroke_cs)
      fz_stroke_path(ctx, st->dev, path, st->stroke, st->ctm, st->stroke_cs, st->stroke_color, st->opacity,
                     fz_default_color_params);
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
}

void draw_state_rectangle(void* data, pdfannot::LinePoint lowerLeft, int fill, double width, double height) {
  const pdfannot::LinePoint corners[4] = {{lowerLeft.x, lowerLeft.y},
                                {lowerLeft.x, lowerLeft.y + height},
                                {lowerLeft.x + width, lowerLeft.y + height},
                                {lowerLeft.x + width, lowerLeft.y}};
  draw_state_polyline(data, corners, 4, 1, fill, 0);
}


void draw_state_circle(void* data, pdfannot::LinePoint centre, int fill, double rx, double ry) {
  VDrawingState* st = static_cast<VDrawingState*>(data);
  draw_state_ellipse(st, centre.x, centre.y, rx, ry, st->stroke ? st->stroke->linewidth : 1, fill);
}

namespace annot_line_appearance_detail {

bool LineUsable(double v) { return isfinite(v) && fabs(v) < kLineMaxCoordinate; }

}  // namespace annot_line_appearance_detail

uint32_t pack_rgb_color(fz_context* ctx, fz_colorspace* cs, const float* v) {
  // Components outside 0-1 (or NaN) from the file are held to the range.
  auto byte = [](float c) -> uint32_t {
    const float held = c > 0 ? (c < 1 ? c : 1.0f) : 0.0f;
    return uint32_t(255 * held + 0.499f);
  };
  if (cs && fz_colorspace_n(ctx, cs) == 1) {
    const uint32_t g = byte(v[0]);
    return g | (g << 8) | (g << 16);
  }
  return byte(v[0]) | (byte(v[1]) << 8) | (byte(v[2]) << 16);
}

fz_stroke_state* apply_border_dash(fz_context* ctx, pdf_obj* annot, fz_stroke_state* stroke) {
  pdf_obj* dash = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(BS)), PDF_NAME(D));
  int n = dash ? pdf_array_len(ctx, dash) : 1;
  if (n > 32) n = 32;
  float lengths[32] = {3};
  float total = dash ? 0 : 3;
  for (int i = 0; dash && i < n; ++i) {
    const float d = pdf_array_get_real(ctx, dash, i);
    lengths[i] = d >= 0 && d < 1e6f ? d : 0;
    total += lengths[i];
  }
  // All-zero dashes would stroke nothing at endless cost: solid instead.
  if (!(total > 0)) n = 0;
  fz_stroke_state* out = fz_unshare_stroke_state_with_dash_len(ctx, stroke, n);
  out->dash_len = n;
  for (int i = 0; i < n; ++i) out->dash_list[i] = lengths[i];
  return out;
}

void draw_state_ellipse(VDrawingState* st, double cx, double cy, double rx, double ry, double width, int fill) {
  fz_context* ctx = st->ctx;
  PdfEngineBorderStyle stroke = {};
  PdfEngineInteriorColor fillStyle = {};
  double* dashes = nullptr;
  if (st->engine_stroke) {
    stroke = *st->engine_stroke;
  } else {
    const int nd = st->stroke ? st->stroke->dash_len : 0;
    stroke.style = nd > 0 ? PDF_ENGINE_BORDER_DASHED : PDF_ENGINE_BORDER_SOLID;
    stroke.color = st->stroke_cs ? pack_rgb_color(ctx, st->stroke_cs, st->stroke_color) : 0;
    stroke.width = st->stroke_cs ? width : 0;
    if (nd > 0) {
      dashes = static_cast<double*>(V_LocalAlloc(size_t(nd), sizeof(double), VK_SRC));
      if (!dashes) fz_throw(ctx, FZ_ERROR_GENERIC, "Error allocating dash lengths array");
      for (int i = 0; i < nd; ++i) dashes[i] = st->stroke->dash_list[i];
      stroke.dashes = dashes;
      stroke.dashCount = nd;
    }
  }
  if (st->engine_fill) {
    fillStyle = *st->engine_fill;
  } else {
    fillStyle.kind = fill && st->fill_cs ? 0 : 1;
    fillStyle.color = st->fill_cs ? pack_rgb_color(ctx, st->fill_cs, st->fill) : 0;
  }
  fz_rect box = fz_make_rect(float(cx - rx), float(cy - ry), float(cx + rx), float(cy + ry));
  fz_try(ctx) draw_ellipse_shape(ctx, st->dev, &box, cx, cy, st->ctm, &stroke, rx + width / 2, ry + width / 2,
                                 st->opacity, &fillStyle, 0, 0, nullptr);
  fz_always(ctx) {
    if (dashes) V_LocalFree(dashes, VK_SRC);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void build_line_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, pdf_obj* array, fz_matrix ctm,
                           int closed, float width, int cloudy, int intensity) {
  namespace ala = annot_line_appearance_detail;
  pdf_obj* obj = annot_dict(ctx, annot);
  const int n = pdf_array_len(ctx, array) / 2;
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_stroke_state* stroke = nullptr;
  fz_path* path = nullptr;
  pdfannot::LinePoint* points = nullptr;
  float* flat = nullptr;
  char* startEnding = nullptr;
  char* endEnding = nullptr;
  fz_var(list);
  fz_var(dev);
  fz_var(stroke);
  fz_var(path);
  fz_var(points);
  fz_var(flat);
  fz_var(startEnding);
  fz_var(endEnding);
  fz_try(ctx) {
    stroke = fz_new_stroke_state(ctx);
    stroke->linewidth = width;
    if (annot_border_style(ctx, obj) == 1) stroke = apply_border_dash(ctx, obj, stroke);
    dev = new_annot_drawing_device(ctx, annot, ctm, &list);
    VDrawingState st;
    st.ctx = ctx;
    st.dev = dev;
    st.ctm = ctm;
    st.stroke = stroke;
    st.stroke_cs = read_color_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(C)), st.stroke_color);
    st.fill_cs = read_color_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(IC)), st.fill);
    pdf_obj* ca = pdf_dict_get(ctx, obj, PDF_NAME(CA));
    st.opacity = pdf_is_number(ctx, ca) ? pdf_to_real(ctx, ca) : 1;
    if (!(st.opacity >= 0)) st.opacity = 1;
    if (st.opacity > 1) st.opacity = 1;

    fz_rect bounds = fz_empty_rect;
    if (n >= 2) {
      points = static_cast<pdfannot::LinePoint*>(fz_malloc(ctx, sizeof(pdfannot::LinePoint) * size_t(n)));
      for (int i = 0; i < n; ++i) {
        points[i].x = pdf_array_get_real(ctx, array, 2 * i);
        points[i].y = pdf_array_get_real(ctx, array, 2 * i + 1);
        if (!ala::LineUsable(points[i].x) || !ala::LineUsable(points[i].y))
          fz_throw(ctx, FZ_ERROR_GENERIC, "line point out of range");
        const fz_point p = fz_make_point(float(points[i].x), float(points[i].y));
        bounds = i ? fz_include_point_in_rect(bounds, p) : fz_make_rect(p.x, p.y, p.x, p.y);
      }
      if (bounds.x1 > bounds.x0 && bounds.y1 > bounds.y0) bounds = fz_expand_rect(bounds, width);
    }
    pdfannot::read_line_endings(ctx, obj, &startEnding, &endEnding);

    bool clouded = false;
    if (points && cloudy == 1 && intensity > 0 && closed) {
      const float radius = 4.6f * float(intensity);
      flat = static_cast<float*>(fz_malloc(ctx, sizeof(float) * 2 * size_t(n)));
      double perimeter = 0, area = 0;
      for (int i = 0; i < n; ++i) {
        flat[2 * i] = float(points[i].x);
        flat[2 * i + 1] = float(points[i].y);
        const pdfannot::LinePoint& a = points[i];
        const pdfannot::LinePoint& b = points[(i + 1) % n];
        perimeter += hypot(b.x - a.x, b.y - a.y);
        area += a.x * b.y - b.x * a.y;
      }
      // Bumps face outward only on a clockwise outline.
      if (area > 0)
        for (int i = 0, j = n - 1; i < j; ++i, --j) {
          float t = flat[2 * i];
          flat[2 * i] = flat[2 * j], flat[2 * j] = t;
          t = flat[2 * i + 1];
          flat[2 * i + 1] = flat[2 * j + 1], flat[2 * j + 1] = t;
        }
      path = fz_new_path(ctx);
      if (perimeter / (2 * radius * 0.833) <= ala::kLineMaxBumps &&
          pdfannot::add_cloudy_border_path(ctx, path, flat, n, radius) == 1) {
        clouded = true;
        bounds = fz_expand_rect(bounds, radius);
        if (st.fill_cs)
          fz_fill_path(ctx, dev, path, 0, ctm, st.fill_cs, st.fill, st.opacity, fz_default_color_params);
        if (st.stroke_cs)
          fz_stroke_path(ctx, dev, path, stroke, ctm, st.stroke_cs, st.stroke_color, st.opacity,
                         fz_default_color_params);
      }
    }
    if (points && !clouded) {
      double box[4] = {bounds.x0, fmin(bounds.y0, bounds.y1), bounds.x1, fmax(bounds.y0, bounds.y1)};
      pdfannot::LineDrawOps ops = {};
      ops.polygon = draw_state_polyline;
      ops.rectangle = draw_state_rectangle;
      ops.circle = draw_state_circle;
      pdfannot::draw_line_with_endings(&ops, &st, points, n, closed, st.fill_cs ? 1 : 0, width,
                                       st.stroke_cs ? 0 : 1, startEnding, endEnding, box);
      if (box[2] - box[0] < 0.00001) box[0] -= width / 2, box[2] += width / 2;
      if (box[3] - box[1] < 0.00001) box[1] -= width / 2, box[3] += width / 2;
      bounds = fz_make_rect(float(box[0]), float(box[1]), float(box[2]), float(box[3]));
    }
    if (!points) bounds = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
    finish_annot_appearance(ctx, doc, annot, dev, list, bounds);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_stroke_state(ctx, stroke);
    fz_drop_path(ctx, path);
    fz_free(ctx, points);
    fz_free(ctx, flat);
    pdfannot::release_text(startEnding);
    pdfannot::release_text(endEnding);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
