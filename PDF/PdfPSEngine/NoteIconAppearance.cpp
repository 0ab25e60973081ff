// Text annotation (note) appearances: the icon named by Name, fitted to the
// top-left of the annotation rectangle and turned or mirrored as the icon
// name asks.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>

#include "PdfWidgetAppearance.h"

namespace note_icon_appearance_detail {

struct NiaName {
  const char* name;
  int icon;
};

const NiaName kIconNames[] = {
    {"Note", 0},          {"Comment", 1},       {"Key", 2},           {"Help", 3},          {"Insert", 4},
    {"Paragraph", 5},     {"NewParagraph", 6},  {"Checkmark", 8},     {"Circle", 9},        {"Cross", 10},
    {"Check", 11},        {"Star", 12},         {"LeftArrow", 13},    {"RightArrow", 14},   {"UpArrow", 15},
    {"DownArrow", 16},    {"UpLeftArrow", 17},  {"UpRightArrow", 18}, {"DownLeftArrow", 19}, {"DownRightArrow", 20},
    {"LeftPointer", 21},  {"RightPointer", 22}, {"UpPointer", 23},    {"DownPointer", 24},  {"CrossHairs", 25},
};

enum : int { kLeftArrow = 13, kUpArrow = 15, kDownArrow = 16, kUpLeft = 17, kUpRight = 18, kDownLeft = 19,
             kDownRight = 20, kLeftPointer = 21, kUpPointer = 23, kDownPointer = 24 };

float NiaUnit(float v) { return std::isfinite(v) ? fz_clamp(v, 0.0f, 1.0f) : 0.0f; }

fz_rect NiaIconBox(fz_context* ctx, const fz_path* path, fz_matrix m) {
  fz_rect b = fz_bound_path(ctx, path, nullptr, m);
  return fz_make_rect(b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1);
}

}  // namespace note_icon_appearance_detail

int text_annot_icon_index(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* name = pdf_dict_get(ctx, annot, PDF_NAME(Name));
  const char* text = nullptr;
  if (pdf_is_name(ctx, name)) text = pdf_to_name(ctx, name);
  else if (pdf_is_string(ctx, name)) text = pdf_to_str_buf(ctx, name);
  if (!text) return 0;
  for (const auto& entry : note_icon_appearance_detail::kIconNames)
    if (!fz_strcasecmp(entry.name, text)) return entry.icon;
  return 0;
}

fz_rect fit_rect_top_left(fz_rect target, fz_rect box) {
  const float bw = fabsf(box.x1 - box.x0), bh = fabsf(box.y1 - box.y0);
  const float tw = fabsf(target.x1 - target.x0), th = fabsf(target.y1 - target.y0);
  const float s = bw > 0 && bh > 0 ? fz_min(tw / bw, th / bh) : 0;
  return fz_make_rect(target.x0, target.y1 - s * bh, target.x0 + s * bw, target.y1);
}

fz_matrix fit_rect_matrix(fz_rect box, fz_rect target) {
  const float bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  const float s = bw != 0 && bh != 0 ? fz_min((target.x1 - target.x0) / bw, (target.y1 - target.y0) / bh) : 0;
  fz_matrix m = fz_translate(-(box.x0 + box.x1) / 2, -(box.y0 + box.y1) / 2);
  m = fz_concat(m, fz_scale(s, s));
  return fz_concat(m, fz_translate((target.x0 + target.x1) / 2, (target.y0 + target.y1) / 2));
}

fz_matrix text_icon_orientation(int icon, fz_point c) {
  namespace nia = note_icon_appearance_detail;
  float degrees = 0;
  switch (icon) {
    case nia::kLeftArrow: degrees = 180; break;
    case nia::kUpArrow: case nia::kUpPointer: degrees = 90; break;
    case nia::kDownArrow: case nia::kDownPointer: degrees = 270; break;
    case nia::kUpLeft: degrees = 135; break;
    case nia::kUpRight: degrees = 45; break;
    case nia::kDownLeft: degrees = 225; break;
    case nia::kDownRight: degrees = 315; break;
    case nia::kLeftPointer:
      return fz_concat(fz_concat(fz_translate(-c.x, 0), fz_scale(-1, 1)), fz_translate(c.x, 0));
    default: return fz_identity;
  }
  return fz_concat(fz_concat(fz_translate(-c.x, -c.y), fz_rotate(degrees)), fz_translate(c.x, c.y));
}

void build_text_icon_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  namespace nia = note_icon_appearance_detail;
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  const int icon = text_annot_icon_index(ctx, obj);
  fz_rect rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
  if (!widget_rect_is_finite(ctx, obj))
    fz_throw(ctx, FZ_ERROR_GENERIC, "annotation Rect is not finite");
  pdf_obj* open = pdf_dict_get(ctx, obj, PDF_NAME(Open));
  const bool isOpen = !pdf_is_indirect(ctx, open) && pdf_is_bool(ctx, open) && pdf_to_bool(ctx, open);
  const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  if (fabsf(w) < 10 || (isOpen && fabsf(w - 28) > 1)) rect.x1 = rect.x0 + 28;
  if (fabsf(h) < 10 || (isOpen && fabsf(h - 32) > 1)) rect.y0 = rect.y1 - 32;

  float fill[3] = {1, 1, 0};
  pdf_obj* c = pdf_dict_get(ctx, obj, PDF_NAME(C));
  const int n = pdf_array_len(ctx, c);
  if (n == 3) {
    for (int i = 0; i < 3; ++i) fill[i] = nia::NiaUnit(pdf_array_get_real(ctx, c, i));
  } else if (n == 1) {
    fill[0] = fill[1] = fill[2] = nia::NiaUnit(pdf_array_get_real(ctx, c, 0));
  }
  const float black[3] = {0, 0, 0};

  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_stroke_state* stroke = nullptr;
  fz_path* path = nullptr;
  fz_path* overlay = nullptr;
  fz_var(list);
  fz_var(dev);
  fz_var(stroke);
  fz_var(path);
  fz_var(overlay);
  fz_try(ctx) {
    fz_matrix ctm = fz_identity;
    if (pdf_page* page = pdf_annot_page(ctx, annot)) pdf_page_transform(ctx, page, nullptr, &ctm);
    list = fz_new_display_list(ctx, rect);
    dev = fz_new_list_device(ctx, list);
    stroke = fz_new_stroke_state(ctx);
    stroke->linewidth = 1;
    stroke->linejoin = FZ_LINEJOIN_ROUND;
    path = fz_new_path(ctx);
    build_text_icon_path(ctx, default_path_walker(), path, &overlay, icon);
    fz_rect iconBox = nia::NiaIconBox(ctx, path, fz_identity);
    const fz_point centre = {(iconBox.x0 + iconBox.x1) / 2, (iconBox.y0 + iconBox.y1) / 2};
    const fz_matrix turn = text_icon_orientation(icon, centre);
    // Pointers turned upright are taller than wide: fit the turned shape.
    if (icon == nia::kUpPointer || icon == nia::kDownPointer) iconBox = nia::NiaIconBox(ctx, path, turn);
    const fz_rect fitted = fit_rect_top_left(rect, iconBox);
    fz_matrix m = fz_concat(turn, fit_rect_matrix(iconBox, fitted));
    m = fz_concat(m, ctm);
    fz_fill_path(ctx, dev, path, 1, m, fz_device_rgb(ctx), fill, 1, fz_default_color_params);
    fz_stroke_path(ctx, dev, overlay ? overlay : path, stroke, m, fz_device_rgb(ctx), black, 1,
                   fz_default_color_params);
    fz_close_device(ctx, dev);
    set_appearance_from_display_list(ctx, doc, annot, rect, nullptr, list, 0);
    // Viewers reload the new form; the library's own generator leaves it be.
    pdf_set_annot_resynthesised(ctx, annot);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_stroke_state(ctx, stroke);
    fz_drop_path(ctx, path);
    fz_drop_path(ctx, overlay);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
