// Appearance generators for form widgets (text fields, list and combo
// boxes, push buttons) and the icons of Text annotations. Widget
// generators catch their own failures and keep the old appearance; the
// push button and the note icon raise to their caller.
#ifndef VK_PDF_WIDGET_APPEARANCE_H
#define VK_PDF_WIDGET_APPEARANCE_H

#include <mupdf/fitz/geometry.h>
#include <mupdf/fitz/text.h>  // the text record is an unnamed struct

#include "PdfAppearanceFonts.h"

extern "C" {
typedef struct fz_path fz_path;
typedef struct fz_display_list fz_display_list;
typedef struct fz_device fz_device;
}

// Text fields: comb fields edit the existing form XObject, the others are
// drawn through a display list. text: UTF-8 to show in place of the value.
void update_text_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const char* text);
// Puts the DA font name into the XObject's fonts from the inherited DR or
// the AcroForm DR when it is missing there.
void ensure_form_font_resource(fz_context* ctx, pdf_document* doc, pdf_obj* xobj, pdf_obj* widget,
                               const char* name);
void update_listbox_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
void update_combobox_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
void update_pushbutton_appearance(fz_context* ctx, pdf_document* doc, pdf_obj* widget);

// The display text of the first (export, display) pair of opt whose export
// value is value, else value; borrowed from opt or value.
const char* lookup_option_display(fz_context* ctx, pdf_obj* opt, const char* value, size_t value_len,
                                  size_t* shown_len);
// UTF-8 of a string or stream (UTF-16 and PDFDocEncoding converted); a new
// context string in *out (never null on return), *owned set to 1.
void read_text_string_utf8(fz_context* ctx, pdf_obj* obj, char** out, int* owned);

// Whether the Rect entry holds four finite numbers (reading it as a
// rectangle would hide NaN in its min and max).
bool widget_rect_is_finite(fz_context* ctx, pdf_obj* annot);

// What a display-list widget generator holds while it draws.
struct VWidgetDrawing {
  VTextWidgetInfo info;
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
};
void widget_drawing_release(fz_context* ctx, VWidgetDrawing* drawing);

// Size for DA size 0: 14 for multi-line, else the height over the line
// height factor, truncated.
int widget_auto_font_size(float height, float line_height, int multiline);
// Applies m to every glyph of the text (positions and glyph matrices).
void transform_text_glyphs(fz_context* ctx, fz_text* text, fz_matrix m);

// Push-button placement, all in the XObject's unrotated frame.
struct VButtonIconFit {
  int scale_when = 0;    // 0 always, 1 bigger ('B'), 2 smaller ('S'), 3 never ('N')
  int anamorphic = 0;    // S /A
  float align_x = 0.5f, align_y = 0.5f;
  int fit_bounds = 0;    // FB true
};
void read_button_icon_fit(fz_context* ctx, pdf_obj* fit, VButtonIconFit* out);
// Icon and caption areas for a text position; caption box size tw x th.
void layout_button_areas(int tp, fz_rect box, float tw, float th, fz_rect* icon, fz_rect* caption);
// The placed icon's matrix; bbox the icon's transformed BBox (unit for images).
fz_matrix place_button_icon(const VButtonIconFit* fit, fz_rect area, float icon_w, float icon_h, fz_rect bbox);

// Text annotation icons.
struct VPathWalker {
  void (*move_to)(fz_context*, fz_path*, float x, float y);
  void (*line_to)(fz_context*, fz_path*, float x, float y);
  void (*curve_to)(fz_context*, fz_path*, float x1, float y1, float x2, float y2, float x3, float y3);
  void (*rect_to)(fz_context*, fz_path*, float x0, float y0, float x1, float y1);
  void (*close)(fz_context*, fz_path*);
};
const VPathWalker* default_path_walker();
// The walker's rectangle entry: appends x0, y0 .. x1, y1 to the path.
void path_rect_callback(fz_context* ctx, fz_path* path, float x0, float y0, float x1, float y1);
int text_annot_icon_index(fz_context* ctx, pdf_obj* annot);
void build_text_icon_path(fz_context* ctx, const VPathWalker* walker, fz_path* path, fz_path** overlay, int icon);
void path_append_ellipse(fz_context* ctx, const VPathWalker* walker, fz_path* path, float rx, float ry, float cx,
                         float cy);
fz_rect fit_rect_top_left(fz_rect target, fz_rect box);
fz_matrix fit_rect_matrix(fz_rect box, fz_rect target);
// The icon's orientation about centre c (identity for most icons).
fz_matrix text_icon_orientation(int icon, fz_point c);
void build_text_icon_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);

#endif
