// The annotation appearance dispatcher and the annotation generators it
// calls. Generators raise through the context's error mechanism; the
// dispatcher catches them and keeps the regeneration mark.
#ifndef VK_PDF_ANNOT_APPEARANCE_H
#define VK_PDF_ANNOT_APPEARANCE_H

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_annot pdf_annot;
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

// Regenerates AP/N when it is missing or the annotation carries our
// regeneration mark; raises nothing.
void pdf_update_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);

// Highlight (8), Underline (9) and StrikeOut (11); other codes do nothing.
void build_text_markup_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, int type);
void draw_markup_lines(fz_context* ctx, pdf_document* doc, pdf_annot* annot, const float colour[3], float opacity,
                       float thickness, float lineHeight);
// QuadPoints as count points (context memory), or null when absent, not a
// multiple of 8 long, or holding a coordinate that is not finite.
float* read_quad_points(fz_context* ctx, pdf_obj* annot, int* count);
void build_ink_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot);
// Control points of the spline through n points (x, y pairs): 4 (n - 1)
// floats, two control points per segment.
void ink_spline_controls(fz_context* ctx, const float* points, int n, float* controls);

#endif
