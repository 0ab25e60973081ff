// Push-button appearances as operators in the widget's form XObject:
// background, border, the icon placed by its fit dictionary and the
// caption placed by the text position.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>

#include "PdfWidgetAppearance.h"

namespace widget_push_button_detail {

// NaN fails both comparisons and would pass through unchanged, so non-finite input is replaced
// first. Otherwise -0.2 gives 0 and 1.4 gives 1.
float WpbClampUnit(float v, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

bool WpbFinite(fz_rect r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Icon size and the box its content occupies (unit box for images).
void IconMeasure(fz_context* ctx, pdf_obj* icon, float* w, float* h, fz_rect* bbox) {
  *w = *h = 1;
  *bbox = fz_unit_rect;
  pdf_obj* subtype = pdf_dict_get(ctx, icon, PDF_NAME(Subtype));
  if (pdf_name_eq(ctx, subtype, PDF_NAME(Form))) {
    // A form is drawn through its own Matrix, so its BBox is transformed first to find where the
    // content really lands. If the result is not finite, the unit defaults stay.
    const fz_rect b = fz_transform_rect(pdf_dict_get_rect(ctx, icon, PDF_NAME(BBox)),
                                        pdf_dict_get_matrix(ctx, icon, PDF_NAME(Matrix)));
    if (WpbFinite(b)) {
      *bbox = b;
      *w = b.x1 - b.x0;
      *h = b.y1 - b.y0;
      // A form with a side of 1 or less is treated as 1 by 1 in size, while bbox keeps its true
      // extent for the final scaling.
      if (*w <= 1 || *h <= 1) *w = *h = 1;
    }
  } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
    *w = float(pdf_dict_get_int(ctx, icon, PDF_NAME(Width)));
    *h = float(pdf_dict_get_int(ctx, icon, PDF_NAME(Height)));
  }
  // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
  // place_button_icon divides by both values.
  if (!(*w >= 0.001f)) *w = 1;
  if (!(*h >= 0.001f)) *h = 1;
}

}  // namespace widget_push_button_detail

// Reads the fit dictionary over the defaults of VButtonIconFit, so a missing or unknown entry
// keeps its default. scale_when becomes 1 for B (shrink only), 2 for S (enlarge only) and 3 for N
// (natural size).
void read_button_icon_fit(fz_context* ctx, pdf_obj* fit, VButtonIconFit* out) {
  namespace wpb = widget_push_button_detail;
  *out = VButtonIconFit();
  pdf_obj* sw = pdf_dict_gets(ctx, fit, "SW");
  if (pdf_name_eq(ctx, sw, PDF_NAME(B))) out->scale_when = 1;
  else if (pdf_name_eq(ctx, sw, PDF_NAME(S))) out->scale_when = 2;
  else if (pdf_name_eq(ctx, sw, PDF_NAME(N))) out->scale_when = 3;
  out->anamorphic = pdf_name_eq(ctx, pdf_dict_get(ctx, fit, PDF_NAME(S)), PDF_NAME(A));
  pdf_obj* a = pdf_dict_get(ctx, fit, PDF_NAME(A));
  // The alignment is the share of leftover space placed left of and below the icon. A shorter
  // array is ignored, and a non-finite entry counts as centred.
  if (pdf_is_array(ctx, a) && pdf_array_len(ctx, a) >= 2) {
    out->align_x = wpb::WpbClampUnit(pdf_array_get_real(ctx, a, 0), 0.5f);
    out->align_y = wpb::WpbClampUnit(pdf_array_get_real(ctx, a, 1), 0.5f);
  }
  out->fit_bounds = pdf_to_bool(ctx, pdf_dict_gets(ctx, fit, "FB"));
}

// Divides the box by text position: 0 caption only, 1 icon only, 2 caption below, 3 caption above,
// 4 caption right, 5 caption left. The caption gets the measured size tw or th along the split,
// and the icon takes the rest.
void layout_button_areas(int tp, fz_rect box, float tw, float th, fz_rect* icon, fz_rect* caption) {
  *icon = box;
  *caption = box;
  const float height = box.y1 - box.y0;
  switch (tp) {
    case 0: *icon = fz_empty_rect; break;
    case 1: *caption = fz_empty_rect; break;
    case 2:
    case 3: {
      // A third of the spare height, at most 3, is left around the caption: height 40 with th 10
      // gives 3, with th 37 gives 1. Without spare height there is no gap.
      const float gap = height > th ? fz_min((height - th) / 3, 3.0f) : 0;
      if (tp == 2) {
        *caption = fz_make_rect(box.x0, box.y0 + gap, box.x1, box.y0 + gap + th);
        // For a box from 0 to 40 with th 10, the caption spans 3 to 13 and the icon 16 to 39. The
        // one-unit margin at the far edge is given up when it would leave 2 units or less.
        const float bottom = caption->y1 + gap;
        *icon = fz_make_rect(box.x0, bottom, box.x1, box.y1 - 1 - bottom > 2 ? box.y1 - 1 : box.y1);
      } else {
        *caption = fz_make_rect(box.x0, box.y1 - gap - th, box.x1, box.y1 - gap);
        const float top = caption->y0 - gap;
        *icon = fz_make_rect(box.x0, top - (box.y0 + 1) > 2 ? box.y0 + 1 : box.y0, box.x1, top);
      }
      break;
    }
    case 4:
      *icon = fz_make_rect(box.x0, box.y0, box.x1 - tw, box.y1);
      *caption = fz_make_rect(box.x1 - tw, box.y0, box.x1, box.y1);
      break;
    case 5:
      *caption = fz_make_rect(box.x0, box.y0, box.x0 + tw, box.y1);
      *icon = fz_make_rect(box.x0 + tw, box.y0, box.x1, box.y1);
      break;
    default: break;  // 6 and above: both over the whole box
  }
}

// Builds the matrix that carries bbox into the area. For a 200 by 50 image in a 100 by 50 area at
// default scaling, the factors 0.5 and 1 become 0.5 for both, giving 100 by 25. Centred alignment
// then lifts it by 12.5.
fz_matrix place_button_icon(const VButtonIconFit* fit, fz_rect area, float iw, float ih, fz_rect bbox) {
  const float aw = area.x1 - area.x0, ah = area.y1 - area.y0;
  float sx = aw / iw, sy = ah / ih;
  switch (fit->scale_when) {
    case 1:
      sx = fz_min(sx, 1.0f);
      sy = fz_min(sy, 1.0f);
      break;
    case 2:
      sx = fz_max(sx, 1.0f);
      sy = fz_max(sy, 1.0f);
      break;
    case 3: sx = sy = 1; break;
    default: break;
  }
  // Unless the icon may be distorted, the smaller factor is used for both axes to keep its
  // proportions.
  if (!fit->anamorphic) sx = sy = fz_min(sx, sy);
  const float w = iw * sx, h = ih * sy;
  const float x = fit->align_x * (aw - w) + area.x0;
  const float y = fit->align_y * (ah - h) + area.y0;
  const float bw = bbox.x1 - bbox.x0, bh = bbox.y1 - bbox.y0;
  // The scale maps bbox and not the pixel size: an image fills the unit square, so its factor is
  // the full drawn width. A flat box gives 0 instead of a division by zero.
  const float fx = bw != 0 ? w / bw : 0, fy = bh != 0 ? h / bh : 0;
  // Subtracting the scaled bbox corner makes that corner land on x, y even when the box does not
  // start at the origin.
  return fz_make_matrix(fx, 0, 0, fy, x - fx * bbox.x0, y - fy * bbox.y0);
}

// Writes the operators in paint order: background, border, icon, caption. Unlike the list and
// combo updates, errors are rethrown after cleanup, so the caller must be inside its own fz_try.
void update_pushbutton_appearance(fz_context* ctx, pdf_document* doc, pdf_obj* widget) {
  namespace wpb = widget_push_button_detail;
  if (!ctx || !doc || !widget) return;
  if (!widget_rect_is_finite(ctx, widget))
    fz_throw(ctx, FZ_ERROR_GENERIC, "widget Rect is not finite");
  VFontSelection sel;
  pdf_obj* xobj = nullptr;
  fz_buffer* buf = nullptr;
  uint16_t* codes = nullptr;
  char* caption = nullptr;
  fz_var(xobj);
  fz_var(buf);
  fz_var(codes);
  fz_var(caption);
  fz_try(ctx) {
    fz_rect box;
    xobj = load_widget_form_xobject(ctx, doc, widget, &box);
    // Kept because the border call is given box to change. Its difference from box yields the
    // inset, and an icon that ignores the border is laid out in it.
    const fz_rect outer = box;
    buf = fz_new_buffer(ctx, 256);
    append_background_fill(ctx, widget, buf, box);
    float borderWidth = 0;
    append_widget_border(ctx, widget, buf, &box, &borderWidth);
    const float inset = box.x0 - outer.x0;
    pdf_obj* mk = pdf_dict_get(ctx, widget, PDF_NAME(MK));
    int tp = pdf_to_int(ctx, pdf_dict_gets(ctx, mk, "TP"));
    if (tp < 0) tp = 0;
    pdf_obj* ca = pdf_dict_get(ctx, mk, PDF_NAME(CA));
    const bool hasCaption = tp != 1 && (pdf_is_string(ctx, ca) || pdf_is_stream(ctx, ca));
    int count = 0;
    fz_rect textBox = fz_empty_rect;
    if (hasCaption) {
      int owned = 0;
      read_text_string_utf8(ctx, ca, &caption, &owned);
      codes = text_to_codes(ctx, caption, strlen(caption), &count);
      if (!codes) fz_throw(ctx, FZ_ERROR_MEMORY, "cannot convert the caption");
      const char* da = pdf_to_text_string(ctx, widget_inherited_value(ctx, doc, widget, PDF_NAME(DA)));
      load_default_appearance(ctx, doc, pdf_dict_get(ctx, xobj, PDF_NAME(Resources)), da, &sel);
      float size = float(sel.da.font_size);
      textBox = measure_text_scaled(ctx, &size, sel.font, 1, 1, codes, count, box);
      sel.da.font_size = int(size);
      // The size is cut to a whole number, so a fitted size of 0.8 becomes 0. Caption and icon
      // then share the whole box instead of splitting it by the measured text.
      if (sel.da.font_size == 0 && tp != 0) tp = 6;
      ensure_form_font_resource(ctx, doc, xobj, widget, sel.da.font_name);
    }
    pdf_obj* icon = pdf_dict_get(ctx, mk, PDF_NAME(I));
    const bool hasIcon = tp != 0 && pdf_is_stream(ctx, icon);
    VButtonIconFit fit;
    if (hasIcon) {
      read_button_icon_fit(ctx, pdf_dict_gets(ctx, mk, "IF"), &fit);
      if (fit.fit_bounds) {
        box = outer;
      } else if (box.x1 - box.x0 > 3 * inset && box.y1 - box.y0 > 3 * inset) {
        box = fz_make_rect(box.x0 + inset, box.y0 + inset, box.x1 - inset, box.y1 - inset);
      }
    }
    const float tw = textBox.x1 - textBox.x0, th = textBox.y1 - textBox.y0;
    fz_rect iconArea, captionArea;
    // Without a usable icon the layout is that of position 0, so the caption gets the whole box
    // whatever TP says.
    layout_button_areas(hasIcon ? tp : 0, box, tw, th, &iconArea, &captionArea);
    if (hasIcon) {
      pdf_obj* res = pdf_dict_get(ctx, xobj, PDF_NAME(Resources));
      if (!pdf_is_dict(ctx, res)) res = pdf_dict_put_dict(ctx, xobj, PDF_NAME(Resources), 2);
      pdf_obj* xobjects = pdf_dict_get(ctx, res, PDF_NAME(XObject));
      if (!pdf_is_dict(ctx, xobjects)) xobjects = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 1);
      // The key must match the name in the Do operator written below.
      pdf_dict_puts(ctx, xobjects, "FRM", icon);
      float iw = 1, ih = 1;
      fz_rect ibox;
      wpb::IconMeasure(ctx, icon, &iw, &ih, &ibox);
      const fz_matrix m = place_button_icon(&fit, iconArea, iw, ih, ibox);
      // q and Q confine the clip and matrix to the icon; otherwise the caption would be clipped
      // and scaled with it. The clip comes before cm because its rectangle is in the coordinates
      // of the button.
      fz_append_string(ctx, buf, "q\n");
      fz_append_printf(ctx, buf, "%f %f %f %f re W n\n", iconArea.x0, iconArea.y0, iconArea.x1 - iconArea.x0,
                       iconArea.y1 - iconArea.y0);
      fz_append_printf(ctx, buf, "%f %f %f %f %f %f cm\n", m.a, m.b, m.c, m.d, m.e, m.f);
      fz_append_string(ctx, buf, "/FRM Do\nQ\n");
    }
    if (hasCaption && tp != 1) {
      // Centres the text in its area. The measured box need not start at zero, so its origin is
      // taken off: area 0 to 100, tw 40 and textBox.x0 2 give 30 - 2 = 28.
      const float ax = captionArea.x0 + ((captionArea.x1 - captionArea.x0) - tw) / 2 - textBox.x0;
      const float ay = captionArea.y0 + ((captionArea.y1 - captionArea.y0) - th) / 2 - textBox.y0;
      append_clipped_text_block(ctx, buf, box, &sel.da, fz_translate(ax, ay), codes, count);
    }
    // The stream is replaced only once all operators are in the buffer, so an earlier error leaves
    // its previous content in place.
    pdf_update_stream(ctx, doc, xobj, buf, 0);
  }
  fz_always(ctx) {
    appearance_font_release(ctx, &sel);
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, xobj);
    fz_free(ctx, codes);
    fz_free(ctx, caption);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
