// Widget borders and backgrounds, the two-tone beveled and inset frames,
// and the colour-array conventions of the appearance generators.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "PdfAppearance.h"
#include "PdfWidgetAppearance.h"

namespace appearance_borders_detail {

// Paints widget borders and backgrounds along two paths: append_widget_border prints
// content-stream operators into a buffer, while draw_widget_border paints through a device. Both
// read style and width from the widget's BS dictionary and colours from MK, and both take the
// two-tone frames from FramePoints and FrameGray, so the geometry and greys agree. Each takes the
// widget rectangle by pointer and shrinks it to the area left for content, so the border has to
// come before the content that is laid out in that rectangle.
enum BorderStyle { kSolid = 0, kDashed = 1, kBeveled = 2, kInset = 3, kUnderline = 4 };

// The upper-left and lower-right frames as six points each.
void FramePoints(fz_rect r, float w, bool upper, fz_point out[6]) {
  // Each frame is an L-shaped band lying between w and 2w inside the rectangle, because the
  // outermost w belongs to the stroked border. For (0,0)-(100,50) and w = 2 the upper one runs
  // (2,2) (2,48) (98,48) (96,46) (4,46) (4,4), so the two bands meet on diagonals at the
  // upper-right and lower-left corners.
  if (upper) {
    out[0] = {r.x0 + w, r.y0 + w};
    out[1] = {r.x0 + w, r.y1 - w};
    out[2] = {r.x1 - w, r.y1 - w};
    out[3] = {r.x1 - 2 * w, r.y1 - 2 * w};
    out[4] = {r.x0 + 2 * w, r.y1 - 2 * w};
    out[5] = {r.x0 + 2 * w, r.y0 + 2 * w};
  } else {
    out[0] = {r.x1 - w, r.y1 - w};
    out[1] = {r.x1 - w, r.y0 + w};
    out[2] = {r.x0 + w, r.y0 + w};
    out[3] = {r.x0 + 2 * w, r.y0 + 2 * w};
    out[4] = {r.x1 - 2 * w, r.y0 + 2 * w};
    out[5] = {r.x1 - 2 * w, r.y1 - 2 * w};
  }
}

// Any style other than beveled gets the inset greys; a bevel is lit on its upper left, an inset is
// darker there.
float FrameGray(int style, bool upper) {
  if (style == kBeveled) return upper ? 1.0f : 0.75f;
  return upper ? 0.33f : 0.66f;
}

void FillFrame(fz_context* ctx, fz_device* dev, fz_matrix ctm, fz_rect rect, int style, float width, bool upper) {
  fz_point p[6];
  FramePoints(rect, width, upper, p);
  const float gray = FrameGray(style, upper);
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    fz_moveto(ctx, path, p[0].x, p[0].y);
    for (int i = 1; i < 6; ++i) fz_lineto(ctx, path, p[i].x, p[i].y);
    fz_closepath(ctx, path);
    fz_fill_path(ctx, dev, path, 0, ctm, fz_device_gray(ctx), &gray, 1, fz_default_color_params);
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
}

// Does no size check: a distance above half a side would turn the rectangle inside out, so callers
// compare the sides first.
fz_rect Inset(fz_rect r, float d) { return fz_make_rect(r.x0 + d, r.y0 + d, r.x1 - d, r.y1 - d); }

}  // namespace appearance_borders_detail

fz_colorspace* colorspace_for_component_count(fz_context* ctx, int count) {
  if (count == 3) return fz_device_rgb(ctx);
  if (count == 4) return fz_device_cmyk(ctx);
  return fz_device_gray(ctx);
}

fz_colorspace* read_color_array(fz_context* ctx, pdf_obj* array, float out[4]) {
  // Null means "no colour" to the callers. Only 1, 3 or 4 entries select a colour space; an empty
  // array or another length returns before out is written.
  if (!pdf_is_array(ctx, array)) return nullptr;
  const int n = pdf_array_len(ctx, array);
  if (n != 1 && n != 3 && n != 4) return nullptr;
  for (int i = 0; i < n; ++i) out[i] = pdf_array_get_real(ctx, array, i);
  return colorspace_for_component_count(ctx, n);
}

int annot_border_style(fz_context* ctx, pdf_obj* annot) {
  namespace abd = appearance_borders_detail;
  // A missing BS or S, or a name not listed here, falls through to solid.
  pdf_obj* s = pdf_dict_getp(ctx, annot, "BS/S");
  if (pdf_name_eq(ctx, s, PDF_NAME(D))) return abd::kDashed;
  if (pdf_name_eq(ctx, s, PDF_NAME(B))) return abd::kBeveled;
  if (pdf_name_eq(ctx, s, PDF_NAME(I))) return abd::kInset;
  if (pdf_name_eq(ctx, s, PDF_NAME(U))) return abd::kUnderline;
  return abd::kSolid;
}

float annot_border_width(fz_context* ctx, pdf_obj* annot) {
  // A missing entry reads as 0, fails the test below and so gives the default width of 1.
  const float w = pdf_to_real(ctx, pdf_dict_getp(ctx, annot, "BS/W"));
  // NaN and negative widths from a file draw the default border.
  if (!(w > 0) || w > 1e6f) return 1;
  return w;
}

void append_widget_border(fz_context* ctx, pdf_obj* widget, fz_buffer* buf, fz_rect* rect, float* width) {
  namespace abd = appearance_borders_detail;
  const int style = annot_border_style(ctx, widget);
  const float w = annot_border_width(ctx, widget);
  const fz_rect r = *rect;
  float d = w;
  if (style == abd::kBeveled || style == abd::kInset) {
    // The stroke takes the outer w and the frames the next w, so the content has to start 2w in.
    d = 2 * w;
    for (int upper = 1; upper >= 0; --upper) {
      fz_point p[6];
      abd::FramePoints(r, w, upper != 0, p);
      fz_append_printf(ctx, buf, "%g g\n", abd::FrameGray(style, upper != 0));
      fz_append_printf(ctx, buf, "%g %g m\n", p[0].x, p[0].y);
      for (int i = 1; i < 6; ++i) fz_append_printf(ctx, buf, "%g %g l\n", p[i].x, p[i].y);
      fz_append_string(ctx, buf, "f\n");
    }
  }
  pdf_obj* bc = pdf_dict_getp(ctx, widget, "MK/BC");
  if (pdf_is_array(ctx, bc) && pdf_array_len(ctx, bc) >= 1) {
    append_color_operator(ctx, buf, bc, 1);
    fz_append_printf(ctx, buf, "%g w\n", w);
    if (style == abd::kUnderline) {
      // The line is centred half its width above the bottom edge, which keeps the whole stroke
      // inside the rectangle.
      fz_append_printf(ctx, buf, "%g %g m\n", r.x0, r.y0 + w / 2);
      fz_append_printf(ctx, buf, "%g %g l\n", r.x1, r.y0 + w / 2);
    } else {
      // A stroke spreads w/2 to each side of its path, so the path sits w/2 inside and is w
      // shorter in both directions.
      fz_append_printf(ctx, buf, "%g %g %g %g re\n", r.x0 + w / 2, r.y0 + w / 2, r.x1 - r.x0 - w, r.y1 - r.y0 - w);
    }
    fz_append_string(ctx, buf, "s\n");
  }
  // The rectangle shrinks only when something remains. With w = 1 a beveled border has d = 2: a
  // height of 20 becomes 16, while a height of 4 leaves the rectangle untouched.
  if (r.x1 - r.x0 > 2 * d && r.y1 - r.y0 > 2 * d) *rect = abd::Inset(r, d);
  if (width) *width = w;
}

void fill_rect_path(fz_context* ctx, fz_device* dev, fz_matrix ctm, fz_rect rect, fz_colorspace* cs,
                    const float* color) {
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    fz_rectto(ctx, path, rect.x0, rect.y0, rect.x1, rect.y1);
    fz_fill_path(ctx, dev, path, 0, ctm, cs, color, 1, fz_default_color_params);
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
}

// On success a clip is left on the device's stack, and the caller has to pop it after drawing the
// clipped content.
void clip_rect_path(fz_context* ctx, fz_device* dev, fz_matrix ctm, fz_rect rect) {
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    fz_rectto(ctx, path, rect.x0, rect.y0, rect.x1, rect.y1);
    fz_clip_path(ctx, dev, path, 0, ctm, fz_infinite_rect);
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
}

void draw_bevel_inset_border(fz_context* ctx, fz_device* dev, fz_matrix ctm, fz_rect rect, int style, float width) {
  appearance_borders_detail::FillFrame(ctx, dev, ctm, rect, style, width, true);
  appearance_borders_detail::FillFrame(ctx, dev, ctm, rect, style, width, false);
}

void draw_widget_border(fz_context* ctx, fz_device* dev, pdf_obj* widget, fz_rect* rect, fz_matrix ctm) {
  namespace abd = appearance_borders_detail;
  float stroke[4] = {0, 0, 0, 0}, fill[4] = {0, 0, 0, 0};
  fz_colorspace* strokeCs = read_color_array(ctx, pdf_dict_getp(ctx, widget, "MK/BC"), stroke);
  fz_colorspace* fillCs = read_color_array(ctx, pdf_dict_getp(ctx, widget, "MK/BG"), fill);
  const fz_rect r = *rect;
  if (!strokeCs && !fillCs) {
    // With neither border nor background the content still gets a margin of 1, unless a side is 3
    // or less.
    if (r.x1 - r.x0 > 3 && r.y1 - r.y0 > 3) *rect = abd::Inset(r, 1);
    return;
  }
  const float w = annot_border_width(ctx, widget);
  const int style = annot_border_style(ctx, widget);
  fz_path* path = nullptr;
  fz_stroke_state* st = nullptr;
  // Both pointers are assigned inside fz_try, so without fz_var their values would be undefined in
  // fz_always after an error.
  fz_var(path);
  fz_var(st);
  fz_try(ctx) {
    // With a border the fill ends at the middle of the stroke, which is painted afterwards and
    // covers the fill's edge.
    const fz_rect p = strokeCs ? abd::Inset(r, w / 2) : r;
    path = fz_new_path(ctx);
    fz_rectto(ctx, path, p.x0, p.y0, p.x1, p.y1);
    if (fillCs) fz_fill_path(ctx, dev, path, 0, ctm, fillCs, fill, 1, fz_default_color_params);
    if (strokeCs) {
      st = fz_new_stroke_state(ctx);
      st->linewidth = w;
      fz_stroke_path(ctx, dev, path, st, ctm, strokeCs, stroke, 1, fz_default_color_params);
    }
    float unit = 1;
    if (strokeCs) {
      unit = w;
      if (style == abd::kBeveled || style == abd::kInset) {
        // The frames take the full rectangle r, not p, since FramePoints already steps over the
        // stroke's width.
        draw_bevel_inset_border(ctx, dev, ctm, r, style, w);
        unit = 2 * w;
      }
    }
    // The content margin is two units and needs sides of more than six. A beveled border with w =
    // 1 has unit 2, so the rectangle shrinks by 4 on each side, but only if both sides exceed 12.
    if (r.x1 - r.x0 > 6 * unit && r.y1 - r.y0 > 6 * unit) *rect = abd::Inset(r, 2 * unit);
  }
  fz_always(ctx) {
    fz_drop_path(ctx, path);
    fz_drop_stroke_state(ctx, st);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void path_rect_callback(fz_context* ctx, fz_path* path, float x0, float y0, float x1, float y1) {
  if (path) fz_rectto(ctx, path, x0, y0, x1, y1);
}
