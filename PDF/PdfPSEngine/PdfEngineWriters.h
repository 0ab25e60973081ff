// Internal functions the engine's writers share: form-field texts and
// names, document properties, image placement.
#ifndef VK_PDF_ENGINE_WRITERS_H
#define VK_PDF_ENGINE_WRITERS_H

#include <stddef.h>
#include <stdint.h>

#include <mupdf/fitz/buffer.h>
#include <mupdf/fitz/geometry.h>

#include "vkpdfpsengine_forms.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_image fz_image;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_page pdf_page;
}

namespace pdfengine {

// Parent chains and Kids trees deeper than this are hostile.
constexpr int kMaxFieldChain = 256;

// Texts (malloc'd, NUL-terminated). The UTF-16 forms pair surrogates and
// give U+FFFD for a lone one.
bool has_utf16_bom(const char* text, size_t length);
char* utf16_bom_text_to_utf8(const char* text, size_t length, size_t* outLength);
char* utf16_units_to_utf8(const uint16_t* units, size_t count, size_t* outLength);
char* field_text_to_utf8(const char* text, size_t length);
// Parts of the field and its ancestors under key joined root first with
// ".": null when none has the key. Separator ';' keeps the text between a
// part's first and second ';', '_' cuts a part before its first '_'.
char* build_field_full_name(fz_context* ctx, pdf_obj* field, const char* key, char separator);
// The nearest of the field and its ancestors with a partial name (T), or null.
pdf_obj* find_field_named_ancestor(fz_context* ctx, pdf_obj* field);
// 0x00BBGGRR of a colour array of 1 or 3 (or 4, first three) components.
void color_array_to_rgb(fz_context* ctx, pdf_obj* array, uint32_t* color, int32_t* flag);

// Info entries and the XMP stream from the record (null: nothing).
void WriteDocumentProperties(fz_context* ctx, pdf_document* doc, const PdfEngineDocumentProperties* properties);
int EnumDocumentInfo(PdfEngineFileObject* file, PdfEngineInfoCallback callback, void* user);

// Stamps the image onto the page, its corner at the rectangle's (x0, y1)
// (page top-down coordinates), the aspect ratio kept: 1, -12 or -13.
int place_image_on_page(fz_context* ctx, pdf_document* doc, pdf_page* page, fz_image* image, const fz_rect* rect);
int place_image_file_on_page(fz_context* ctx, pdf_document* doc, pdf_page* page, const char* path,
                             const fz_rect* rect);
int place_image_buffer_on_page(fz_context* ctx, pdf_document* doc, pdf_page* page, fz_buffer* buffer,
                               const fz_rect* rect);

}  // namespace pdfengine

namespace pdf_engine_forms_detail {
// Appends the records of one page's fields: 1, or -1 when the array cannot
// grow. Raises library errors.
int collect_page_form_fields(fz_context* ctx, pdf_document* doc, pdf_page* page, int pageNumber, int* group,
                             PdfEngineFormFieldList* list);
}  // namespace pdf_engine_forms_detail

#endif
