// Square and circle appearances and the rectangle and ellipse drawers that
// other annotation generators share, plain or with a cloudy border.
#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "PdfAnnotAppearance.h"
#include "PdfAnnotReaders.h"
#include "PdfAnnotShapes.h"
#include "PdfAppearance.h"

namespace annot_shape_appearance_detail {

// Bounds for hostile or broken numbers in a file: the first limits how many cloud bumps are
// attempted, the second is the magnitude at which a coordinate, width or dash length is refused.
constexpr int kShapeMaxBumps = 100000;
constexpr float kShapeMaxCoordinate = 1e7f;

bool ShapeUsable(double v) { return isfinite(v) && fabs(v) < kShapeMaxCoordinate; }

// Red sits in the low byte, blue in the third: 0x336699 gives 0.6, 0.4, 0.2. A fourth byte is
// ignored.
void ShapeUnpack(uint32_t v, float rgb[3]) {
  rgb[0] = float(v & 255) / 255;
  rgb[1] = float((v >> 8) & 255) / 255;
  rgb[2] = float((v >> 16) & 255) / 255;
}

// A cloud is drawn only for a positive intensity and a bump count the
// drawing can afford.
bool ShapeCloudWanted(int cloudy, int intensity, double perimeter) {
  if (!cloudy || intensity <= 0) return false;
  // Bumps have radius 4.6 times the intensity and stand 0.833 of a diameter apart. Intensity 1
  // gives 7.66, so perimeters up to about 766,000 pass. draw_ellipse_shape repeats this formula
  // for its polygon; the two must change together.
  const double spacing = 4.6 * double(intensity) * 2 * 0.833;
  return isfinite(perimeter) && perimeter / spacing <= kShapeMaxBumps;
}

// A width of 0 means no stroke to every caller. A missing style, a negative width, NaN (which
// fails w > 0) and anything from 1e7 upwards all end up there.
float ShapeStrokeWidth(const PdfEngineBorderStyle* stroke) {
  const double w = stroke ? stroke->width : 0;
  return w > 0 && w < kShapeMaxCoordinate ? float(w) : 0;
}

void ShapePaint(fz_context* ctx, fz_device* dev, fz_path* path, fz_matrix ctm, const PdfEngineBorderStyle* stroke,
                const PdfEngineInteriorColor* fill, float opacity) {
  const float width = ShapeStrokeWidth(stroke);
  // Kind 1 marks an interior without colour, the same test the two drawers use to return early.
  const bool filled = fill && fill->kind != 1;
  fz_stroke_state* ss = nullptr;
  fz_var(ss);
  fz_try(ctx) {
    float fillRgb[3] = {0, 0, 0}, strokeRgb[3] = {0, 0, 0};
    if (filled) ShapeUnpack(fill->color, fillRgb);
    if (width > 0) {
      ShapeUnpack(stroke->color, strokeRgb);
      float lengths[32];
      int nd = 0;
      if (stroke->style == PDF_ENGINE_BORDER_DASHED && stroke->dashes && stroke->dashCount > 0) {
        // Dashes past the 32nd are dropped, and an unusable length becomes 0 without disturbing
        // the others: {3, -1} is drawn as {3, 0}.
        nd = stroke->dashCount < 32 ? stroke->dashCount : 32;
        double total = 0;
        for (int i = 0; i < nd; ++i) {
          const double d = stroke->dashes[i];
          lengths[i] = d >= 0 && d < kShapeMaxCoordinate ? float(d) : 0;
          total += lengths[i];
        }
        if (!(total > 0)) nd = 0;  // all-zero dashes draw as a solid line
      }
      // The dash list lies inside the allocated state, so room for nd entries has to be requested
      // here before the loop fills them.
      ss = nd > 0 ? fz_new_stroke_state_with_dash_len(ctx, nd) : fz_new_stroke_state(ctx);
      ss->dash_len = nd;
      for (int i = 0; i < nd; ++i) ss->dash_list[i] = lengths[i];
      ss->linewidth = width;
    }
    fz_colorspace* rgb = fz_device_rgb(ctx);
    // The fill goes first so that the inner half of the border, which overlaps it, stays visible
    // on top. The 0 selects the nonzero winding rule.
    if (filled) fz_fill_path(ctx, dev, path, 0, ctm, rgb, fillRgb, opacity, fz_default_color_params);
    if (ss) fz_stroke_path(ctx, dev, path, ss, ctm, rgb, strokeRgb, opacity, fz_default_color_params);
  }
  fz_always(ctx) fz_drop_stroke_state(ctx, ss);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The angle is the ellipse's parameter, not the direction from the centre; equal steps of it give
// unequal distances unless rx equals ry. That is why the polygon below has to search for its
// steps.
fz_point ShapeOnEllipse(double cx, double cy, double rx, double ry, double angle) {
  return fz_make_point(float(cx + rx * cos(angle)), float(cy + ry * sin(angle)));
}

// Points about s apart along the ellipse, clockwise from angle 2 pi, in
// context memory; *count receives their number.
float* ShapeEllipsePolygon(fz_context* ctx, double cx, double cy, double rx, double ry, double s, int* count) {
  int cap = 21, n = 0;
  float* pts = static_cast<float*>(fz_malloc(ctx, sizeof(float) * 2 * size_t(cap)));
  fz_point prev = ShapeOnEllipse(cx, cy, rx, ry, 2 * M_PI);
  pts[n * 2] = prev.x, pts[n * 2 + 1] = prev.y, ++n;
  // w is the angle still to cover and v the step to try next, in radians. Each accepted step is
  // the first guess for the following point, as the curvature changes little between neighbours.
  double w = 2 * M_PI, v = 0.3;
  while (w > 0 && n < 4 * kShapeMaxBumps) {
    bool havePrevTry = false;
    double prevRatio = 0, prevAngle = 0, prevStep = 0;
    double acceptedAngle = 0, acceptedStep = v;
    // Each retry moves the ratio towards 1; the bound only stops a search
    // that floating point keeps from settling.
    for (int tries = 0;; ++tries) {
      const double step = v < w ? v : w;
      const double angle = w - step;
      const fz_point p = ShapeOnEllipse(cx, cy, rx, ry, angle);
      const double dist = hypot(double(p.x) - prev.x, double(p.y) - prev.y);
      // The ratio of wanted to actual distance scales the next try. On a circle of radius 50 with
      // s = 7.66, step 0.3 gives a chord of 14.94 and ratio 0.51; the next try, 0.154, gives 7.68
      // and is accepted.
      const double e = dist > 0 ? s / dist : HUGE_VAL;
      // Accepted within 10 percent of the wanted distance, or when the whole remaining arc is
      // shorter than s, which makes the last gap a short one.
      if (fabs(e - 1) <= 0.1 || (e > 1 && step == w) || tries >= 64) {
        acceptedAngle = angle, acceptedStep = step;
        break;
      }
      // A retry that came no closer than the one before is thrown away and the earlier step is
      // used, so the search cannot swing between two values.
      if (havePrevTry && prevRatio > 0 && fabs(prevRatio - 1) <= fabs(e - 1)) {
        acceptedAngle = prevAngle, acceptedStep = prevStep;
        break;
      }
      havePrevTry = true, prevRatio = e, prevAngle = angle, prevStep = step;
      v = step * e < w ? step * e : w;
    }
    const fz_point p = ShapeOnEllipse(cx, cy, rx, ry, acceptedAngle);
    if (n == cap) {
      // Grows by about half: 21 points become 10 + 21 + 1 = 32.
      cap = cap / 2 + n + 1;
      pts = static_cast<float*>(fz_realloc(ctx, pts, sizeof(float) * 2 * size_t(cap)));
    }
    pts[n * 2] = p.x, pts[n * 2 + 1] = p.y, ++n;
    prev = p;
    // When the step was all that remained, this difference is exactly 0 and ends the outer loop.
    w = acceptedAngle;
    v = acceptedStep;
  }
  // The walk ends where it began, so the last point normally repeats the first. It is removed
  // because the outline is treated as closed and would otherwise have an edge of almost no length.
  if (n > 2 && hypotf(pts[2 * n - 2] - pts[0], pts[2 * n - 1] - pts[1]) < 0.1f) --n;
  *count = n;
  return pts;
}

// Ramanujan's approximation. For a circle it is exact: pi * (6r - 4r) = 2 pi r.
double ShapeEllipsePerimeter(double rx, double ry) {
  return M_PI * (3 * (rx + ry) - sqrt((3 * rx + ry) * (rx + 3 * ry)));
}

}  // namespace annot_shape_appearance_detail

fz_point point_on_circle(float x, float y, float r, float angle) {
  return fz_make_point(x + r * cosf(angle), y + r * sinf(angle));
}

// Leaves in *drawn the area covered, and in *rect the inset outline that was actually traced, so
// callers pass a copy if they need the original. With neither stroke nor fill, nothing is drawn
// and *rect is unchanged.
void draw_rect_shape(fz_context* ctx, fz_device* dev, fz_rect* rect, fz_matrix ctm, const PdfEngineBorderStyle* stroke,
                     const PdfEngineInteriorColor* fill, float opacity, int cloudy, int intensity, fz_rect* drawn) {
  namespace asa = annot_shape_appearance_detail;
  *drawn = *rect;
  const float width = asa::ShapeStrokeWidth(stroke);
  if (width == 0 && (!fill || fill->kind == 1)) return;
  if (!asa::ShapeUsable(rect->x0) || !asa::ShapeUsable(rect->y0) || !asa::ShapeUsable(rect->x1) ||
      !asa::ShapeUsable(rect->y1))
    fz_throw(ctx, FZ_ERROR_GENERIC, "shape rectangle out of range");
  *rect = fz_make_rect(rect->x0 + width / 2, rect->y0 + width / 2, rect->x1 - width / 2, rect->y1 - width / 2);
  // The inset keeps the stroke's outer edge on the given rectangle: 0 to 100 with width 2 is
  // traced from 1 to 99.
  const fz_rect in = *rect;
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    bool clouded = false;
    const double perimeter = 2 * (fabs(in.x1 - in.x0) + fabs(in.y1 - in.y0));
    if (asa::ShapeCloudWanted(cloudy, intensity, perimeter)) {
      // A border wider than the rectangle turns the inset one inside out: 0 to 6 with width 10
      // becomes 5 to 1. Sorting gives the cloud a fixed corner direction, the same clockwise one
      // the ellipse polygon has.
      const float x0 = fminf(in.x0, in.x1), x1 = fmaxf(in.x0, in.x1);
      const float y0 = fminf(in.y0, in.y1), y1 = fmaxf(in.y0, in.y1);
      const float corners[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
      const float radius = 4.6f * float(intensity);
      if (pdfannot::add_cloudy_border_path(ctx, path, corners, 4, radius) == 1) {
        clouded = true;
        *drawn = fz_expand_rect(*drawn, radius);
      }
    }
    if (!clouded) fz_rectto(ctx, path, in.x0, in.y0, in.x1, in.y1);
    fz_closepath(ctx, path);
    asa::ShapePaint(ctx, dev, path, ctm, stroke, fill, opacity);
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
}

// Unlike the rectangle drawer, this takes centre and radii for the outline; bounds is only
// reported on, and grows when a cloud is drawn. drawn may be null or the same object as bounds.
void draw_ellipse_shape(fz_context* ctx, fz_device* dev, fz_rect* bounds, double cx, double cy, fz_matrix ctm,
                        const PdfEngineBorderStyle* stroke, double rx, double ry, float opacity,
                        const PdfEngineInteriorColor* fill, int cloudy, int intensity, fz_rect* drawn) {
  namespace asa = annot_shape_appearance_detail;
  if (drawn) *drawn = *bounds;
  const float width = asa::ShapeStrokeWidth(stroke);
  if (width == 0 && (!fill || fill->kind == 1)) return;
  if (!asa::ShapeUsable(cx) || !asa::ShapeUsable(cy) || !asa::ShapeUsable(rx) || !asa::ShapeUsable(ry))
    fz_throw(ctx, FZ_ERROR_GENERIC, "ellipse out of range");
  // Half the stroke is taken off each radius. A wide border can make the result negative, hence
  // the absolute values in the perimeter test.
  const double erx = rx - width / 2, ery = ry - width / 2;
  fz_path* path = fz_new_path(ctx);
  float* pts = nullptr;
  fz_var(pts);
  fz_try(ctx) {
    bool clouded = false;
    if (asa::ShapeCloudWanted(cloudy, intensity, asa::ShapeEllipsePerimeter(fabs(erx), fabs(ery)))) {
      int n = 0;
      const double spacing = 4.6 * double(intensity) * 2 * 0.833;
      pts = asa::ShapeEllipsePolygon(ctx, cx, cy, erx, ery, spacing, &n);
      const float radius = 4.6f * float(intensity);
      if (pdfannot::add_cloudy_border_path(ctx, path, pts, n, radius) == 1) {
        clouded = true;
        // When both pointers name one rectangle it must grow once only: at intensity 2 that is 9.2
        // on each side, not 18.4.
        const bool same = drawn == bounds;
        *bounds = fz_expand_rect(*bounds, radius);
        if (drawn && !same) *drawn = fz_expand_rect(*drawn, radius);
      }
    }
    if (!clouded) {
      // The usual factor for drawing a quarter circle as one cubic Bezier: with radius 100 the
      // control points lie 55.19 along the tangents. The four curves run clockwise from the top.
      const float k = 0.551915f;
      const float x = float(cx), y = float(cy), a = float(erx), b = float(ery);
      fz_moveto(ctx, path, x, y + b);
      fz_curveto(ctx, path, x + k * a, y + b, x + a, y + k * b, x + a, y);
      fz_curveto(ctx, path, x + a, y - k * b, x + k * a, y - b, x, y - b);
      fz_curveto(ctx, path, x - k * a, y - b, x - a, y - k * b, x - a, y);
      fz_curveto(ctx, path, x - a, y + k * b, x - k * a, y + b, x, y + b);
    }
    fz_closepath(ctx, path);
    asa::ShapePaint(ctx, dev, path, ctm, stroke, fill, opacity);
  }
  fz_always(ctx) {
    fz_drop_path(ctx, path);
    fz_free(ctx, pts);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// A missing or non-numeric CA means opaque. Numbers are clamped: 1.5 reads as 1 and -0.2 as 0.
float annot_ca_opacity(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* ca = pdf_dict_get(ctx, annot, PDF_NAME(CA));
  if (!pdf_is_number(ctx, ca)) return 1;
  const float v = pdf_to_real(ctx, ca);
  return v >= 0 ? (v < 1 ? v : 1) : (v < 0 ? 0 : 1);  // NaN reads as 1
}

// Only the vertical pair is sorted; x0 and x1 are passed on in the order they came.
void rect_to_normalized_doubles(fz_rect r, double out[4]) {
  out[0] = r.x0, out[2] = r.x1;
  out[1] = fminf(r.y0, r.y1), out[3] = fmaxf(r.y0, r.y1);
}

fz_rect doubles_to_rect(const double in[4]) {
  return fz_make_rect(float(in[0]), float(in[1]), float(in[2]), float(in[3]));
}

// Without an RD entry the rectangle stays exactly as it was, with no reordering. Otherwise it goes
// through doubles for apply_annot_rd and comes back with y0 not above y1.
void apply_rd_to_rect(fz_context* ctx, pdf_obj* annot, fz_rect* rect, const pdfannot::AnnotMatrix* matrix) {
  if (!pdf_dict_gets(ctx, annot, "RD")) return;
  double box[4];
  rect_to_normalized_doubles(*rect, box);
  pdfannot::apply_annot_rd(ctx, annot, box, matrix);
  *rect = doubles_to_rect(box);
  if (rect->y0 > rect->y1) {
    const float t = rect->y0;
    rect->y0 = rect->y1;
    rect->y1 = t;
  }
}

// True when outer extends past inner on at least one side by more than the tolerance, which
// absorbs rounding in float. Sides where inner is the larger do not count.
bool rect_exceeds(fz_rect outer, fz_rect inner) {
  const float e = 0.00001f;
  return inner.x0 - outer.x0 > e || inner.y0 - outer.y0 > e || outer.x1 - inner.x1 > e || outer.y1 - inner.y1 > e;
}

void write_rd_for_bounds(fz_context* ctx, pdf_document* doc, pdf_obj* annot, fz_rect bounds, fz_rect inner,
                         fz_rect* rectOut) {
  // When nothing sticks out, the existing RD and *rectOut are both left alone. Otherwise RD gets
  // the margins left, bottom, right, top: inner 10 to 90 inside bounds 5.4 to 94.6 gives 4.6 on
  // each side.
  if (!rect_exceeds(bounds, inner)) return;
  pdf_obj* rd = pdf_new_array(ctx, doc, 4);
  fz_try(ctx) {
    pdf_array_push_real(ctx, rd, inner.x0 - bounds.x0);
    pdf_array_push_real(ctx, rd, inner.y0 - bounds.y0);
    pdf_array_push_real(ctx, rd, bounds.x1 - inner.x1);
    pdf_array_push_real(ctx, rd, bounds.y1 - inner.y1);
    pdf_dict_puts(ctx, annot, "RD", rd);
  }
  fz_always(ctx) pdf_drop_obj(ctx, rd);
  fz_catch(ctx) fz_rethrow(ctx);
  *rectOut = bounds;
}

namespace annot_shape_appearance_detail {

// The square and circle generators differ only in the record and drawer.
void ShapeBuild(fz_context* ctx, pdf_document* doc, pdf_annot* annot, bool circle) {
  // Works with two rectangles: rect is the annotation's full Rect, inner what remains after RD.
  // The shape is drawn in inner, and rect is what the finished appearance is given.
  pdf_obj* obj = annot_dict(ctx, annot);
  const float opacity = annot_ca_opacity(ctx, obj);
  const fz_matrix ctm = annot_page_ctm(ctx, annot);
  fz_rect rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
  fz_rect inner = rect;
  apply_rd_to_rect(ctx, obj, &inner, nullptr);

  // Both records are zeroed because the cleanup releases both, including the one that is not read
  // and one whose reader threw.
  PdfEngineSquareAnnotInfo square = {};
  PdfEngineCircleAnnotInfo round = {};
  int status = 1;
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_var(list);
  fz_var(dev);
  fz_try(ctx) {
    if (circle)
      pdfannot::read_circle_annot_properties(ctx, obj, &round, &status, nullptr);
    else
      pdfannot::read_square_annot_properties(ctx, obj, &square, &status);
    PdfEngineBorderStyle* stroke = circle ? &round.border : &square.border;
    // The drawers look only at width, so the style for no border has to be turned into width 0 to
    // leave just the fill.
    if (stroke->style == PDF_ENGINE_BORDER_NONE) stroke->width = 0;
    dev = new_annot_drawing_device(ctx, annot, ctm, &list);
    fz_rect drawn = inner;
    if (circle) {
      // The drawer may change the rectangle it is given, while inner is still needed for the RD
      // margins below.
      fz_rect box = inner;
      draw_ellipse_shape(ctx, dev, &box, round.centerX, round.centerY, ctm, stroke, round.radiusX, round.radiusY,
                         opacity, &round.interior, round.cloudy, round.cloudIntensity, &drawn);
    } else {
      fz_rect box = inner;
      draw_rect_shape(ctx, dev, &box, ctm, stroke, &square.interior, opacity, square.cloudy, square.cloudIntensity,
                      &drawn);
    }
    // A plain border leaves drawn equal to inner, so Rect and RD stay as they were. A cloud makes
    // drawn larger, and then rect becomes drawn before the appearance is finished with it.
    write_rd_for_bounds(ctx, doc, obj, drawn, inner, &rect);
    finish_annot_appearance(ctx, doc, annot, dev, list, rect);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    pdfannot::release_square_appearance_buffer(&square);
    pdfannot::release_circle_appearance_buffer(&round);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace annot_shape_appearance_detail

void build_square_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  annot_shape_appearance_detail::ShapeBuild(ctx, doc, annot, false);
}

void build_circle_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  annot_shape_appearance_detail::ShapeBuild(ctx, doc, annot, true);
}
