// Content-stream filtering (pages, forms, patterns, soft-mask groups,
// Type3 glyph procedures, appearance streams) through the library's buffer
// and filter processors, the redaction built on it, and the layered
// signature appearance. Functions raise through the context's error
// mechanism unless they say otherwise.
#ifndef VK_PDF_CONTENT_FILTER_H
#define VK_PDF_CONTENT_FILTER_H

#include <mupdf/fitz/buffer.h>
#include <mupdf/fitz/geometry.h>
#include <stdint.h>

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_image fz_image;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_page pdf_page;
typedef struct pdf_annot pdf_annot;
}

struct VContentFilterOptions;
// Image and glyph callbacks answer 1 to drop, 0 to keep.
typedef int (*VContentImageFilter)(fz_context* ctx, void* opaque, fz_matrix ctm, const char* name, fz_image* image);
typedef int (*VContentTextFilter)(fz_context* ctx, void* opaque, int* chars, int count, fz_matrix trm, fz_matrix ctm,
                                  fz_rect bbox);
typedef void (*VContentEndPage)(fz_context* ctx, fz_buffer* buffer, void* opaque, VContentFilterOptions* options);
// Non-zero skips that stream.
typedef int (*VContentFormFilter)(fz_context* ctx, void* opaque, pdf_obj* stream);

struct VContentFilterOptions {
  void* opaque = nullptr;
  VContentImageFilter image_filter = nullptr;
  VContentTextFilter text_filter = nullptr;
  void (*after_text_object)(fz_context*, void*, pdf_document*, void* chain, fz_matrix) = nullptr;
  VContentEndPage end_page = nullptr;
  VContentFormFilter form_filter = nullptr;
  int recurse = 0;
  int instance_forms = 0;
  int sanitize = 0;
  int ascii = 0;
};

// Nested forms and glyph procedures walked at most this deep: the visit
// marks stop cycles, this keeps the stack bounded for deep chains.
constexpr int kVContentFilterMaxDepth = 64;

void content_filter_page(fz_context* ctx, pdf_document* doc, pdf_page* page, VContentFilterOptions* options);
void content_filter_stream(fz_context* ctx, pdf_document* doc, pdf_obj* content, pdf_obj* resources,
                           VContentFilterOptions* options, int struct_parents, const float transform[6],
                           fz_buffer** buffer_out, pdf_obj** resources_out);
void content_filter_resources(fz_context* ctx, pdf_document* doc, pdf_obj* old_res, pdf_obj* new_res,
                              VContentFilterOptions* options);
void content_filter_form(fz_context* ctx, pdf_document* doc, pdf_obj* stream, pdf_obj* parent_res,
                         VContentFilterOptions* options);
void content_filter_type3_font(fz_context* ctx, pdf_document* doc, pdf_obj* font, pdf_obj* parent_res,
                               VContentFilterOptions* options);
pdf_obj* content_filter_form_copy(fz_context* ctx, pdf_obj* form, pdf_obj* parent_res, VContentFilterOptions* options,
                                  fz_matrix transform);
void content_filter_annot_appearances(fz_context* ctx, pdf_document* doc, pdf_annot* annot,
                                      VContentFilterOptions* options);
// The StructParents integer of a page or stream, -1 when absent.
int content_struct_parents(fz_context* ctx, pdf_obj* obj);

// Redaction-image table: images under Rect redactions whose pixels the
// engine blanks afterwards. Memory from the kernel.
struct VRedactPixelRect {
  int x0, y0, x1, y1;
};
struct VRedactImageEntry {
  int image_num, image_gen;
  int mask_num, mask_gen;
  double box[4];  // x, y of the unit square's lower left; width, height
  int compression;
  int has_mask;
  int page_count, page_capacity;
  int* pages;
  int rect_count, rect_capacity;
  VRedactPixelRect* rects;
  VRedactPixelRect* mask_rects;
};
struct VRedactImageTable {
  int state = 0;  // 1 recording, negative after a memory failure
  int current_page = 0;
  int count = 0, capacity = 0;
  VRedactImageEntry* entries = nullptr;
};
// 1 and room for capacity entries, or a negative status (state -1).
int redact_image_table_init(VRedactImageTable* table, int capacity);
void redact_image_table_free(int capacity, VRedactImageEntry* entries);
void redact_image_table_release(VRedactImageTable* table);
// Test hook: the table's n-th growth from now fails (0 switches it off).
void v_redact_fail_table_growth_after(int n);

// Options of a redaction call; table: where Rect redactions record the
// images they keep (none: such images are dropped as for quads).
// extra: areas (PDF space) applied as Redact Rects besides the page's
// annotations; creating one library object per area is quadratic there.
struct VRedactOptions {
  int no_boxes = 0;
  int keep_images = 0;
  VRedactImageTable* table = nullptr;
  const fz_rect* extra = nullptr;
  size_t extra_count = 0;
};
// 1 processed, 0 no Redact annotation (nothing changed). Raises when the
// table cannot grow (recording stops, state -1); images under Rect areas
// with no table or a stopped one are dropped from the content.
int redact_filter_page_contents(fz_context* ctx, pdf_document* doc, pdf_page* page, const VRedactOptions* options);
int image_compression_code(fz_context* ctx, pdf_document* doc, int num, int gen);

// Signature appearance: logo, name, details and the FRM/n0/n2 forms.
// date: "D:..." or none for the current UTC time.
void build_signature_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* widget, const char* name,
                                const char* dn, const char* date);
void wrap_signature_layers(fz_context* ctx, pdf_document* doc, pdf_obj* annot);

#endif
