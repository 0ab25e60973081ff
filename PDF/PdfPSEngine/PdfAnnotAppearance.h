// The annotation appearance dispatcher and the annotation generators it
// calls. Generators raise through the context's error mechanism; the
// dispatcher catches them and keeps the regeneration mark.
#ifndef VK_PDF_ANNOT_APPEARANCE_H
#define VK_PDF_ANNOT_APPEARANCE_H

#include <mupdf/fitz/geometry.h>
#include <mupdf/fitz/path.h>  // the stroke record is an unnamed struct

#include <stdint.h>

#include "vkpdfpsengine_annot.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_device fz_device;
typedef struct fz_colorspace fz_colorspace;

typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_annot pdf_annot;
typedef struct pdf_page pdf_page;
typedef struct fz_page fz_page;
}

namespace pdfannot {
struct AnnotMatrix;
struct LinePoint;
}

// Subtype codes: 0 Text .. 25 3D (12 Redact), -1 anything else.
enum VAnnotTypeCode {
  kVAnnotText = 0, kVAnnotLink, kVAnnotFreeText, kVAnnotLine, kVAnnotSquare, kVAnnotCircle, kVAnnotPolygon,
  kVAnnotPolyLine, kVAnnotHighlight, kVAnnotUnderline, kVAnnotSquiggly, kVAnnotStrikeOut, kVAnnotRedact,
  kVAnnotStamp, kVAnnotCaret, kVAnnotInk, kVAnnotPopup, kVAnnotFileAttachment, kVAnnotSound, kVAnnotMovie,
  kVAnnotWidget, kVAnnotScreen, kVAnnotPrinterMark, kVAnnotTrapNet, kVAnnotWatermark, kVAnnot3D
};
int annot_type_code(fz_context* ctx, pdf_obj* annot);
// 0 push button, 1 check box, 2 radio, 3 text, 4 list, 5 combo, 6 signature, -1.
int widget_field_type_code(fz_context* ctx, pdf_obj* widget);
// BS/W when > 0, else Border[2]; 0 or no Border counts as 1.
float annot_line_width(fz_context* ctx, pdf_annot* annot);

// The page transform of the annotation's page (identity without a page).
fz_matrix annot_page_ctm(fz_context* ctx, pdf_annot* annot);

// The annotation's dictionary itself (borrowed), read and edited without a
// look-up of its reference per key. Marks go by pdf_annot_obj's number.
pdf_obj* annot_dict(fz_context* ctx, pdf_annot* annot);
// The device a path-only generator draws into with ctm: a content writer
// (*list null) where ctm maps to the stream's space exactly, else a list
// device over a new *list. finish_annot_appearance takes either.
fz_device* new_annot_drawing_device(fz_context* ctx, pdf_annot* annot, fz_matrix ctm, fz_display_list** list);
// Closes dev and stores its list (or its content, list null) as the normal appearance with rect as
// Rect and BBox, rotation 0.
void finish_annot_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_device* dev,
                             fz_display_list* list, fz_rect rect);

// Regenerates AP/N when it is missing or the annotation carries our
// regeneration mark; raises nothing.
void pdf_update_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
// Before page pageNumber is loaded: each annotation the dispatcher draws
// that lacks an AP/N of the document's own gets an empty form as AP/N and
// our mark, so the library's page load synthesises nothing for it and
// pdf_update_appearance fills that form (or removes it). Returns the count
// marked or a negative status.
int prepare_page_annot_appearances(fz_context* ctx, pdf_document* doc, int pageNumber);
// After the library loaded the page: the dispatcher over its annotations
// and over its widgets that carry our mark. Raises nothing.
void update_page_annot_appearances(fz_context* ctx, pdf_document* doc, pdf_page* page);
// The engine's page load (zero-based index): the pass, the library's load,
// then the dispatcher. Raises what the library's load raises.
fz_page* load_page_with_annot_appearances(fz_context* ctx, pdf_document* doc, int index);
// Before a save: each page holding an annotation or widget with our mark is
// loaded so the dispatcher runs over it. Returns the pages visited or a
// negative status.
int update_marked_annot_appearances(fz_context* ctx, pdf_document* doc);

// Highlight (8), Underline (9), Squiggly (10) and StrikeOut (11); other
// codes do nothing.
void build_text_markup_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, int type);
// A wave along the lower edge of each quad.
void draw_markup_squiggles(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const float colour[3],
                           float opacity);
void draw_markup_lines(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const float colour[3], float opacity,
                       float thickness, float lineHeight);
// QuadPoints as count points (context memory), or null when absent, not a
// multiple of 8 long, holding more than 4096 quads or a coordinate that is
// not finite; coordinates end at the page's reach (its box grown by its
// size each way).
float* read_quad_points(fz_context* ctx, pdf_obj* annot, int* count);
void build_ink_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
// Control points of the spline through n points (x, y pairs): 4 (n - 1)
// floats, two control points per segment.
void ink_spline_controls(fz_context* ctx, const float* points, int n, float* controls);

// Shapes, plain or cloudy (intensity > 0), filled and/or stroked with the
// engine's style records under ctm. rect comes back inset by half the
// stroke width; drawn receives the area the drawing may cover.
void draw_rect_shape(fz_context* ctx, fz_device* dev, fz_rect* rect, fz_matrix ctm, const PdfEngineBorderStyle* stroke,
                     const PdfEngineInteriorColor* fill, float opacity, int cloudy, int intensity, fz_rect* drawn);
void draw_ellipse_shape(fz_context* ctx, fz_device* dev, fz_rect* bounds, double cx, double cy, fz_matrix ctm,
                        const PdfEngineBorderStyle* stroke, double rx, double ry, float opacity,
                        const PdfEngineInteriorColor* fill, int cloudy, int intensity, fz_rect* drawn);
fz_point point_on_circle(float x, float y, float r, float angle);

// Squares and circles inside Rect less RD; RD and Rect grow to hold a cloud.
void build_square_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
void build_circle_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
float annot_ca_opacity(fz_context* ctx, pdf_obj* annot);
void apply_rd_to_rect(fz_context* ctx, pdf_obj* annot, fz_rect* rect, const pdfannot::AnnotMatrix* matrix);
bool rect_exceeds(fz_rect outer, fz_rect inner);
void write_rd_for_bounds(fz_context* ctx, pdf_document* doc, pdf_obj* annot, fz_rect bounds, fz_rect inner,
                         fz_rect* rectOut);
void rect_to_normalized_doubles(fz_rect r, double out[4]);
fz_rect doubles_to_rect(const double in[4]);

// What the line drawer's callbacks draw with; engine records override
// the colours and stroke for circle endings when given.
struct VDrawingState {
  fz_context* ctx = nullptr;
  fz_device* dev = nullptr;
  fz_matrix ctm = {1, 0, 0, 1, 0, 0};
  fz_colorspace* fill_cs = nullptr;
  float fill[4] = {0, 0, 0, 0};
  fz_colorspace* stroke_cs = nullptr;
  float stroke_color[4] = {0, 0, 0, 0};
  float opacity = 1;
  fz_stroke_state* stroke = nullptr;
  const PdfEngineBorderStyle* engine_stroke = nullptr;
  const PdfEngineInteriorColor* engine_fill = nullptr;
};
// Lines (open), polylines and polygons (closed) from a flat point array.
void build_line_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, pdf_obj* points, fz_matrix ctm,
                           int closed, float width, int cloudy, int intensity);
// BS/D (at most 32 lengths; absent: 3 on, 3 off) on a copy of stroke,
// which it takes over.
fz_stroke_state* apply_border_dash(fz_context* ctx, pdf_obj* annot, fz_stroke_state* stroke);
// The line drawer's callbacks over a VDrawingState: the polyline (filled
// when closed and asked) and the circle ending.
void draw_state_polyline(void* data, const pdfannot::LinePoint* points, int count, int closed, int fill,
                         int noStroke);
void draw_state_rectangle(void* data, pdfannot::LinePoint lowerLeft, int fill, double width, double height);
void draw_state_circle(void* data, pdfannot::LinePoint centre, int fill, double rx, double ry);
void draw_state_ellipse(VDrawingState* st, double cx, double cy, double rx, double ry, double width, int fill);
// Stamps: built-in by Name (1 drawn, 0 no definition) or custom.
void build_stamp_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
int draw_builtin_stamp(fz_context* ctx, pdf_document* doc, fz_device* dev, pdf_obj* annot, fz_matrix ctm,
                       fz_rect stampBox, float opacity);
// Upper case, a space between a lower-case and an upper-case letter.
char* stamp_display_text(fz_context* ctx, const char* name);
struct VFontSelection;
struct VAppearanceFontList;
void load_annot_text_font(fz_context* ctx, pdf_document* doc, pdf_obj* resources, VFontSelection* sel,
                          const PdfEngineRunStyle* style, VAppearanceFontList* fonts);
// Free text: callout, frame and plain text (RC's text, else Contents).
void build_free_text_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
uint32_t pack_rgb_color(fz_context* ctx, fz_colorspace* cs, const float* values);

#endif
