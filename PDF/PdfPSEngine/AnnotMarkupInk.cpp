// Highlight, underline, squiggly and strike-out lines, and ink strokes.
#include <algorithm>

#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "PdfAnnotAppearance.h"
#include "PdfAppearance.h"

namespace annot_markup_ink_detail {

// Every point and control point must stay where float arithmetic is exact
// enough to draw: NaN, infinities and 1e30 are refused.
bool MarkupCoordinateUsable(float v) { return isfinite(v) && fabsf(v) < 1e7f; }

void MarkupSwap(fz_point* a, fz_point* b) {
  const fz_point t = *a;
  *a = *b;
  *b = t;
}

// More quads than a page of text has words is no markup a reader made.
constexpr int kMostQuads = 4096;

// PDF pages are at most 14,400 units a side.
constexpr float kLargestPage = 14400;

// Where a quad may lie: the annotation's page box grown by its own size on
// every side (a page's reach), or three largest pages around the origin
// for an annotation that names no page.
fz_rect QuadReach(fz_context* ctx, pdf_obj* annot) {
  fz_rect box = fz_make_rect(-kLargestPage, -kLargestPage, 2 * kLargestPage, 2 * kLargestPage);
  pdf_obj* page = pdf_dict_get(ctx, annot, PDF_NAME(P));
  pdf_obj* media = pdf_is_dict(ctx, page) ? pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)) : nullptr;
  if (pdf_is_array(ctx, media)) {
    const fz_rect m = pdf_to_rect(ctx, media);
    const float w = m.x1 - m.x0, h = m.y1 - m.y0;
    if (w > 0 && h > 0 && w <= kLargestPage && h <= kLargestPage && MarkupCoordinateUsable(m.x0) &&
        MarkupCoordinateUsable(m.y0))
      box = fz_make_rect(m.x0 - w, m.y0 - h, m.x1 + w, m.y1 + h);
  }
  return box;
}

}  // namespace annot_markup_ink_detail

float* read_quad_points(fz_context* ctx, pdf_obj* annot, int* count) {
  namespace ami = annot_markup_ink_detail;
  *count = 0;
  pdf_obj* quads = pdf_dict_get(ctx, annot, PDF_NAME(QuadPoints));
  const int n = pdf_array_len(ctx, quads);
  if (n <= 0 || n % 8 != 0 || n / 8 > ami::kMostQuads) return nullptr;
  const fz_rect reach = ami::QuadReach(ctx, annot);
  float* points = static_cast<float*>(fz_malloc(ctx, sizeof(float) * size_t(n)));
  for (int i = 0; i < n; ++i) {
    points[i] = pdf_array_get_real(ctx, quads, i);
    if (!ami::MarkupCoordinateUsable(points[i])) {
      fz_free(ctx, points);
      return nullptr;
    }
    // Beyond the page's reach nothing shows: the quad ends there.
    const bool across = i % 2 == 0;
    const float low = across ? reach.x0 : reach.y0, high = across ? reach.x1 : reach.y1;
    points[i] = fz_clamp(points[i], low, high);
  }
  *count = n / 2;
  return points;
}

void draw_markup_lines(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const float colour[3], float opacity,
                       float thickness, float lineHeight) {
  namespace ami = annot_markup_ink_detail;
  pdf_obj* obj = annot_dict(ctx, annot);
  int count = 0;
  float* raw = read_quad_points(ctx, obj, &count);
  if (!raw) return;
  fz_point* q = reinterpret_cast<fz_point*>(raw);
  const fz_matrix ctm = annot_page_ctm(ctx, annot);
  fz_rect bounds = fz_make_rect(q[0].x, q[0].y, q[0].x, q[0].y);
  for (int i = 1; i < count; ++i) bounds = fz_include_point_in_rect(bounds, q[i]);

  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_path* path = nullptr;
  fz_stroke_state* stroke = nullptr;
  fz_var(list);
  fz_var(dev);
  fz_var(path);
  fz_var(stroke);
  fz_try(ctx) {
    dev = new_annot_drawing_device(ctx, annot, ctm, &list);
    // The long side of the widest quad decides which pairs are its ends.
    int best = 0;
    float bestLen = -1;
    for (int k = 0; k < count / 4; ++k) {
      const fz_point* p = q + 4 * k;
      const float l1 = hypotf(p[1].x - p[0].x, p[1].y - p[0].y), l2 = hypotf(p[2].x - p[0].x, p[2].y - p[0].y);
      const float v = fmaxf(l1, l2);
      if (k == 0 || v > bestLen) {
        bestLen = v;
        best = k;
      }
    }
    {
      const fz_point* p = q + 4 * best;
      if (hypotf(p[1].x - p[0].x, p[1].y - p[0].y) < hypotf(p[2].x - p[0].x, p[2].y - p[0].y))
        for (int k = 0; k < count / 4; ++k) ami::MarkupSwap(&q[4 * k + 1], &q[4 * k + 2]);
    }
    for (int k = 0; k < count / 4; ++k) {
      const fz_point* p = q + 4 * k;
      fz_point a = p[2], b = p[3];
      float e = p[0].x - p[2].x, d = p[0].y - p[2].y;
      fz_point from, to;
      if (fabsf(d) > fabsf(e)) {
        if ((p[3].x > p[2].x && d < 0) || (p[2].x > p[3].x && d > 0)) {
          a = p[0];
          b = p[1];
          d = -d;
        }
        from = fz_make_point(a.x, a.y + lineHeight * d);
        to = fz_make_point(b.x, b.y + lineHeight * d);
      } else {
        if ((p[3].y > p[2].y && e > 0) || (p[2].y > p[3].y && e < 0)) {
          a = p[0];
          b = p[1];
          e = -e;
        }
        from = fz_make_point(a.x + lineHeight * e, a.y);
        to = fz_make_point(b.x + lineHeight * e, b.y);
      }
      const float width = thickness * sqrtf(e * e + d * d);
      if (!stroke || fabsf(width - stroke->linewidth) >= 0.00001f) {
        if (path)
          fz_stroke_path(ctx, dev, path, stroke, ctm, fz_device_rgb(ctx), colour, opacity, fz_default_color_params);
        fz_drop_path(ctx, path);
        path = nullptr;
        fz_drop_stroke_state(ctx, stroke);
        stroke = nullptr;
        path = fz_new_path(ctx);
        stroke = fz_new_stroke_state(ctx);
        stroke->linewidth = width;
      }
      fz_moveto(ctx, path, from.x, from.y);
      fz_lineto(ctx, path, to.x, to.y);
    }
    if (path)
      fz_stroke_path(ctx, dev, path, stroke, ctm, fz_device_rgb(ctx), colour, opacity, fz_default_color_params);
    finish_annot_appearance(ctx, doc, annot, dev, list, bounds);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_path(ctx, path);
    fz_drop_stroke_state(ctx, stroke);
    fz_free(ctx, raw);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

namespace annot_markup_ink_detail {

// Points of all of one annotation's waves: a hostile list of long, thin
// quads still draws a bounded path (the quads past it get a straight line).
constexpr int kWavePointBudget = 1 << 18;

// A wave along the lower edge of each quad (upper left, upper right, lower
// left, lower right), its size set by the quad's height; the line width.
float AppendWaves(fz_context* ctx, fz_path* path, const fz_point* q, int count) {
  float widest = 0;
  int budget = kWavePointBudget;
  for (int k = 0; k < count / 4; ++k) {
    const fz_point* p = q + 4 * k;
    const float length = hypotf(p[3].x - p[2].x, p[3].y - p[2].y);
    const float height = hypotf(p[0].x - p[2].x, p[0].y - p[2].y);
    if (length <= 0 || height <= 0) continue;
    const fz_point along = fz_make_point((p[3].x - p[2].x) / length, (p[3].y - p[2].y) / length);
    const fz_point up = fz_make_point((p[0].x - p[2].x) / height, (p[0].y - p[2].y) / height);
    const float step = height / 8, amplitude = height / 16, base = height / 10;
    // A quad thousands of heights long still draws a bounded path.
    const int steps = std::max(1, std::min({int(fminf(ceilf(length / step), 10000.0f)), budget}));
    budget = std::max(0, budget - steps);
    for (int i = 0; i <= steps; ++i) {
      const float t = fminf(i * (length / steps), length);
      const float rise = base + (i % 2 ? amplitude : -amplitude);
      const float x = p[2].x + along.x * t + up.x * rise, y = p[2].y + along.y * t + up.y * rise;
      if (i == 0)
        fz_moveto(ctx, path, x, y);
      else
        fz_lineto(ctx, path, x, y);
    }
    widest = fmaxf(widest, height / 20);
  }
  return fmaxf(widest, 0.5f);
}

// The path stroked with round joins and caps as the annotation's normal
// appearance, the bounds grown by the width.
void StrokeAsAppearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const fz_path* path, float width,
                        const float colour[3], float opacity, fz_rect bounds) {
  const fz_matrix ctm = annot_page_ctm(ctx, annot);
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_stroke_state* stroke = nullptr;
  fz_var(list);
  fz_var(dev);
  fz_var(stroke);
  fz_try(ctx) {
    dev = new_annot_drawing_device(ctx, annot, ctm, &list);
    stroke = fz_new_stroke_state(ctx);
    stroke->linewidth = width;
    stroke->linejoin = FZ_LINEJOIN_ROUND;
    stroke->start_cap = stroke->end_cap = FZ_LINECAP_ROUND;
    fz_stroke_path(ctx, dev, path, stroke, ctm, fz_device_rgb(ctx), colour, opacity, fz_default_color_params);
    finish_annot_appearance(ctx, doc, annot, dev, list, fz_expand_rect(bounds, width));
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_stroke_state(ctx, stroke);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace annot_markup_ink_detail

void draw_markup_squiggles(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const float colour[3],
                           float opacity) {
  namespace ami = annot_markup_ink_detail;
  int count = 0;
  float* raw = read_quad_points(ctx, annot_dict(ctx, annot), &count);
  if (!raw) return;
  const fz_point* q = reinterpret_cast<fz_point*>(raw);
  fz_rect bounds = fz_make_rect(q[0].x, q[0].y, q[0].x, q[0].y);
  for (int i = 1; i < count; ++i) bounds = fz_include_point_in_rect(bounds, q[i]);
  fz_path* path = nullptr;
  fz_var(path);
  fz_try(ctx) {
    path = fz_new_path(ctx);
    const float width = ami::AppendWaves(ctx, path, q, count);
    ami::StrokeAsAppearance(ctx, doc, annot, path, width, colour, opacity, bounds);
  }
  fz_always(ctx) {
    fz_drop_path(ctx, path);
    fz_free(ctx, raw);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void build_text_markup_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, int type) {
  float colour[3];
  float opacity = 1, thickness = 0.07f, height;
  if (type == kVAnnotHighlight) {
    colour[0] = 1, colour[1] = 1, colour[2] = 0;
    opacity = 0.5f;
    thickness = 1.0f;
    height = 0.5f;
  } else if (type == kVAnnotUnderline) {
    colour[0] = 0, colour[1] = 0, colour[2] = 1;
    height = 0.075f;
  } else if (type == kVAnnotStrikeOut) {
    colour[0] = 1, colour[1] = 0, colour[2] = 0;
    height = 0.475f;
  } else if (type == kVAnnotSquiggly) {
    colour[0] = 0, colour[1] = 0, colour[2] = 0;
    height = 0;
  } else {
    return;
  }
  pdf_obj* c = pdf_dict_get(ctx, annot_dict(ctx, annot), PDF_NAME(C));
  if (pdf_is_array(ctx, c))
    for (int i = 0; i < 3; ++i) {
      const float v = pdf_array_get_real(ctx, c, i);
      colour[i] = v > 0 ? (v < 1 ? v : 1) : 0;  // NaN reads as 0
    }
  if (type == kVAnnotSquiggly)
    draw_markup_squiggles(ctx, doc, annot, colour, opacity);
  else
    draw_markup_lines(ctx, doc, annot, colour, opacity, thickness, height);
}

void ink_spline_controls(fz_context* ctx, const float* points, int n, float* controls) {
  // D(i-1) + 4 D(i) + D(i+1) = 6 P(i) for the inner points with the ends
  // fixed, solved per coordinate by forward elimination (single precision).
  float* d = static_cast<float*>(fz_malloc(ctx, sizeof(float) * 3 * size_t(n)));
  float* c = d + n;
  float* r = c + n;
  for (int axis = 0; axis < 2; ++axis) {
    d[0] = points[axis];
    d[n - 1] = points[2 * (n - 1) + axis];
    if (n > 2) {
      // Unknowns 1 .. n-2; row i: 1, 4, 1 with right side 6 P(i).
      for (int i = 1; i <= n - 2; ++i) {
        float rhs = 6 * points[2 * i + axis];
        if (i == 1) rhs -= d[0];
        if (i == n - 2) rhs -= d[n - 1];
        const float diag = 4 - (i > 1 ? c[i - 1] : 0);
        c[i] = 1 / diag;
        r[i] = (rhs - (i > 1 ? r[i - 1] : 0)) / diag;
      }
      d[n - 2] = r[n - 2];
      for (int i = n - 3; i >= 1; --i) d[i] = r[i] - c[i] * d[i + 1];
    }
    for (int i = 1; i < n; ++i) {
      controls[4 * (i - 1) + axis] = (2 * d[i - 1] + d[i]) / 3;
      controls[4 * (i - 1) + 2 + axis] = (d[i - 1] + 2 * d[i]) / 3;
    }
  }
  fz_free(ctx, d);
}

void build_ink_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  namespace ami = annot_markup_ink_detail;
  pdf_obj* obj = annot_dict(ctx, annot);
  const fz_matrix ctm = annot_page_ctm(ctx, annot);
  const float width = annot_line_width(ctx, annot);
  pdf_obj* ink = pdf_dict_get(ctx, obj, PDF_NAME(InkList));
  const int strokes = pdf_array_len(ctx, ink);

  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_path* path = nullptr;
  fz_stroke_state* stroke = nullptr;
  float* pts = nullptr;
  float* ctl = nullptr;
  fz_var(list);
  fz_var(dev);
  fz_var(path);
  fz_var(stroke);
  fz_var(pts);
  fz_var(ctl);
  fz_try(ctx) {
    dev = new_annot_drawing_device(ctx, annot, ctm, &list);
    path = fz_new_path(ctx);
    stroke = fz_new_stroke_state(ctx);
    if (annot_border_style(ctx, obj) == 1) stroke = apply_border_dash(ctx, obj, stroke);
    stroke->linewidth = width;
    stroke->start_cap = stroke->end_cap = stroke->dash_cap = FZ_LINECAP_ROUND;
    stroke->linejoin = FZ_LINEJOIN_ROUND;
    fz_rect bounds = fz_empty_rect;
    bool seen = false;
    int lastPoints = 0;
    for (int s = 0; s < strokes; ++s) {
      pdf_obj* arr = pdf_array_get(ctx, ink, s);
      const int n = pdf_array_len(ctx, arr) / 2;
      lastPoints = n;
      if (n <= 0) continue;
      pts = static_cast<float*>(fz_malloc(ctx, sizeof(float) * 2 * size_t(n)));
      for (int i = 0; i < 2 * n; ++i) {
        pts[i] = pdf_array_get_real(ctx, arr, i);
        if (!ami::MarkupCoordinateUsable(pts[i])) fz_throw(ctx, FZ_ERROR_GENERIC, "ink point out of range");
      }
      if (n > 5) {
        ctl = static_cast<float*>(fz_malloc(ctx, sizeof(float) * 4 * size_t(n - 1)));
        ink_spline_controls(ctx, pts, n, ctl);
      }
      fz_moveto(ctx, path, pts[0], pts[1]);
      if (n == 1) fz_lineto(ctx, path, pts[0], pts[1]);
      for (int i = 1; i < n; ++i) {
        if (ctl) {
          const float* k = ctl + 4 * (i - 1);
          fz_curveto(ctx, path, k[0], k[1], k[2], k[3], pts[2 * i], pts[2 * i + 1]);
        } else {
          fz_lineto(ctx, path, pts[2 * i], pts[2 * i + 1]);
        }
      }
      for (int i = 0; i < n; ++i) {
        const fz_point p = fz_make_point(pts[2 * i], pts[2 * i + 1]);
        bounds = seen ? fz_include_point_in_rect(bounds, p) : fz_make_rect(p.x, p.y, p.x, p.y);
        seen = true;
      }
      fz_free(ctx, pts);
      pts = nullptr;
      fz_free(ctx, ctl);
      ctl = nullptr;
    }
    float colour[4] = {0, 0, 0, 0};
    fz_colorspace* cs = read_color_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(C)), colour);
    if (seen) {
      // Without a usable C the stroke is black, the library's default ink.
      if (!cs) cs = fz_device_gray(ctx);
      fz_stroke_path(ctx, dev, path, stroke, ctm, cs, colour, 1, fz_default_color_params);
      float t = width / 2;
      if (strokes > 1 || lastPoints > 2) t += 5;
      bounds = fz_expand_rect(bounds, t);
    } else {
      bounds = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
    }
    finish_annot_appearance(ctx, doc, annot, dev, list, bounds);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_path(ctx, path);
    fz_drop_stroke_state(ctx, stroke);
    fz_free(ctx, pts);
    fz_free(ctx, ctl);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
