// The layer every appearance generator shares: storing a drawing as a normal
// appearance, widget form XObjects, splicing field text into an existing
// stream, the small content-stream writers, default-appearance strings and
// widget borders. Functions raise through the context's error mechanism.
#ifndef VK_PDF_APPEARANCE_H
#define VK_PDF_APPEARANCE_H

#include <mupdf/fitz/buffer.h>
#include <mupdf/fitz/geometry.h>
#include <stdint.h>

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_device fz_device;
typedef struct fz_display_list fz_display_list;
typedef struct fz_colorspace fz_colorspace;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_annot pdf_annot;
}

// A parsed default-appearance string; the name is context memory.
struct VDefaultAppearance {
  char* font_name = nullptr;
  int font_size = 0;
  float color[4] = {0, 0, 0, 0};
  int color_count = 0;
};

// Frees a block of context memory and clears the pointer.
void free_and_clear(fz_context* ctx, char** block);
void default_appearance_release(fz_context* ctx, VDefaultAppearance* da);

// Fills name, size and colour from the DA operators (replacing what the
// record held). Raises only for memory and lexer failures.
void parse_default_appearance(fz_context* ctx, const char* da, VDefaultAppearance* out);
// "/Name size Tf" (when named with a size) and the fill colour, no newline.
void append_default_appearance(fz_context* ctx, fz_buffer* buf, const VDefaultAppearance* da);

// Content-stream writers with the exact operator text generators emit.
void begin_field_clip(fz_context* ctx, fz_buffer* buf, fz_rect rect, pdf_obj* background);
void append_text_begin(fz_context* ctx, fz_buffer* buf, const VDefaultAppearance* da, fz_matrix tm);
void append_clipped_text_block(fz_context* ctx, fz_buffer* buf, fz_rect rect, const VDefaultAppearance* da,
                               fz_matrix tm, const uint16_t* codes, int count);
void append_text_show(fz_context* ctx, fz_buffer* buf, const uint16_t* codes, int count, float dx, float dy);
void close_text_block(fz_context* ctx, fz_buffer* buf);
// The literal string operand: codes of 256 and up become spaces, the rest
// one (escaped) byte each.
void append_string_operand(fz_context* ctx, fz_buffer* buf, const uint16_t* codes, int count);
void append_color_operator(fz_context* ctx, fz_buffer* buf, pdf_obj* color, int stroke);
void append_background_fill(fz_context* ctx, pdf_obj* widget, fz_buffer* buf, fz_rect rect);

// The library's PDF output device over buf, in PDF user space, with the
// stream's initial colours matching what the device assumes.
fz_device* new_appearance_pdf_device(fz_context* ctx, pdf_document* doc, pdf_obj* resources, fz_buffer* buf);
// A device that prints fills and strokes drawn with a matrix whose product
// with top is the identity straight into a content stream, with the
// library's PDF output device's operator text; other calls are not its.
fz_device* new_appearance_content_writer(fz_context* ctx, fz_matrix top);
// Stores the writer's content (and its opacities as ExtGState entries) as
// the stream of xobj.
void store_appearance_content(fz_context* ctx, pdf_document* doc, pdf_obj* xobj, fz_device* writer);
// A new array of n numbers (n > 0) in which equal ones (same bits) are one
// object held more than once: numbers are never changed in place, and an
// identity matrix is then two objects instead of six.
pdf_obj* new_number_array_sharing(fz_context* ctx, pdf_document* doc, const float* values, int n);
// pdf_update_stream(ctx, doc, ref, buf, 0) with the same result, without
// the library's two deletes (each a full alteration of the object) when the
// dictionary has no Filter or DecodeParms, as new appearance forms have not.
void update_plain_stream(fz_context* ctx, pdf_document* doc, pdf_obj* ref, fz_buffer* buf);
// The bytes of object num (0 < num < xref length) become buf, as the stream
// update sets them; the caller has put the dictionary's Length itself.
void attach_stream_bytes(fz_context* ctx, pdf_document* doc, int num, fz_buffer* buf);
// As set_appearance_from_display_list, with the content of a writer.
void set_appearance_from_content_writer(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_rect rect,
                                        fz_device* writer);
// Stores the drawing as the annotation's AP/N (Rect set to rect, BBox to
// bbox or rect) and marks the document dirty.
void set_appearance_from_display_list(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_rect rect,
                                      const fz_rect* bbox, fz_display_list* list, int rotation);
// The widget's AP/N (created empty when missing) with the inherited DR
// merged into its Resources; a new reference. bbox: the unrotated field box.
pdf_obj* load_widget_form_xobject(fz_context* ctx, pdf_document* doc, pdf_obj* widget, fz_rect* bbox);
// Replaces the "/Tx BMC" .. "EMC" section of the XObject's stream by text
// (border content first when given). The caller keeps both buffers.
void splice_marked_content(fz_context* ctx, pdf_document* doc, pdf_obj* xobj, fz_buffer* text, fz_buffer* border);
// The page matrix without rotation for annotations that keep their size
// and orientation (Text, NoZoom, NoRotate); others keep *ctm.
void unrotated_annot_ctm(fz_context* ctx, pdf_obj* page, pdf_obj* annot, fz_matrix* ctm);

// Colour arrays of 1, 3 or 4 numbers; others mean no colour.
fz_colorspace* read_color_array(fz_context* ctx, pdf_obj* array, float out[4]);
fz_colorspace* colorspace_for_component_count(fz_context* ctx, int count);
// 0 solid, 1 dashed, 2 beveled, 3 inset, 4 underline.
int annot_border_style(fz_context* ctx, pdf_obj* annot);
float annot_border_width(fz_context* ctx, pdf_obj* annot);
void append_widget_border(fz_context* ctx, pdf_obj* widget, fz_buffer* buf, fz_rect* rect, float* width);
void draw_widget_border(fz_context* ctx, fz_device* dev, pdf_obj* widget, fz_rect* rect, fz_matrix ctm);
void draw_bevel_inset_border(fz_context* ctx, fz_device* dev, fz_matrix ctm, fz_rect rect, int style, float width);
void fill_rect_path(fz_context* ctx, fz_device* dev, fz_matrix ctm, fz_rect rect, fz_colorspace* cs,
                    const float* color);
void clip_rect_path(fz_context* ctx, fz_device* dev, fz_matrix ctm, fz_rect rect);

#endif
