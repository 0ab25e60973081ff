// Readers that turn one annotation dictionary into the engine's plain
// records; the extraction and the appearance generators share them, so they
// never raise and leave defaults where entries are missing.
#ifndef VK_PDF_ANNOT_READERS_H
#define VK_PDF_ANNOT_READERS_H

#include <stddef.h>
#include <stdint.h>

#include "vkpdfpsengine_annot.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_document pdf_document;
}

namespace pdfannot {

// A page matrix as six floats; readers take null for "none".
struct AnnotMatrix {
  float a, b, c, d, e, f;
};

struct StampDefinition {
  const char* name;
  const char* alternateName;
  uint8_t stroke[3];
  uint8_t fill[3];
  uint8_t zero[2];
  int32_t style;
  uint8_t spare[4];
};
static_assert(sizeof(StampDefinition) == 32, "stamp definition");
constexpr int kStampDefinitionCount = 41;
extern const StampDefinition kStampDefinitionTable[kStampDefinitionCount];

// Run style from DA, DS and RC.
void read_free_text_style(fz_context* ctx, pdf_document* doc, pdf_obj* annot, PdfEngineRunStyle* style, int* found,
                          uint32_t* daColour);
int parse_default_appearance(fz_context* ctx, const char* text, PdfEngineRunStyle* style, int* found);
int parse_rich_text_style(const char* text, PdfEngineRunStyle* style);
int parse_font_shorthand(const char* text, PdfEngineRunStyle* style);
void parse_css_color(PdfEngineRunStyle* style, const char* text);
void split_font_name(const char* name, PdfEngineRunStyle* style);
// Plain text of the RC rich text in kernel memory, or null.
char* rich_text_plain_text(fz_context* ctx, pdf_obj* annot);

// Colours and borders.
uint32_t read_color_array(fz_context* ctx, pdf_obj* array);
void read_annot_color(fz_context* ctx, pdf_obj* annot, uint32_t* colourOut, int* status);
void read_border_style(fz_context* ctx, pdf_obj* annot, PdfEngineBorderStyle* border, int* status, int kind);
void read_interior_color(fz_context* ctx, pdf_obj* annot, PdfEngineInteriorColor* interior, int* status);
void read_border_effect(fz_context* ctx, pdf_obj* annot, int32_t* cloudyOut, int32_t* intensityOut);
void read_line_endings(fz_context* ctx, pdf_obj* annot, char** startOut, char** endOut);
void read_intent(fz_context* ctx, pdf_obj* annot, char** textOut);
void name_to_text(fz_context* ctx, pdf_obj* object, char** textOut);
void apply_annot_rd(fz_context* ctx, pdf_obj* annot, double* rect, const AnnotMatrix* pageMatrix);

// Kind records.
void read_free_text_properties(fz_context* ctx, pdf_document* doc, pdf_obj* annot, PdfEngineFreeTextInfo* info,
                               const AnnotMatrix* pageMatrix, int pageRotation, int pageFlags, int* status,
                               PdfEngineRunStyle* styleOut, double* opacityOut, const double* rect);
void read_square_annot_properties(fz_context* ctx, pdf_obj* annot, PdfEngineSquareAnnotInfo* info, int* status);
void read_circle_annot_properties(fz_context* ctx, pdf_obj* annot, PdfEngineCircleAnnotInfo* info, int* status,
                                  const AnnotMatrix* pageMatrix);
// Points of InkList or QuadPoints; strokeFlagsOut may be null.
void read_point_arrays(fz_context* ctx, pdf_obj* annot, const char* key, int32_t* countOut,
                       PdfEnginePoint** pointsOut, int32_t** strokeFlagsOut, int* status,
                       const AnnotMatrix* pageMatrix);
void transform_double_points(const AnnotMatrix* matrix, PdfEnginePoint* points, int count);
void transform_points(const AnnotMatrix* matrix, PdfEnginePoint* points, int count);

// Texts in kernel memory: null for an empty text.
char* pdf_text_copy(fz_context* ctx, pdf_obj* string);
char* copy_kernel_text(const char* text);
void free_kernel_text(char** text);
// Frees a text or block and answers null, for fields of the packed records
// (whose addresses are not aligned for pointer access).
char* release_text(char* text);
template <typename T>
T* release_block(T* block) {
  return reinterpret_cast<T*>(release_text(reinterpret_cast<char*>(block)));
}

// Icon number of a text note's Name (0 when absent or unknown).
int text_annot_icon_index(fz_context* ctx, pdf_obj* annot);

const StampDefinition* find_stamp_definition(fz_context* ctx, pdf_obj* annot, StampDefinition* spare);
bool stamp_name_equals(const char* text, size_t length, const char* name);

void release_free_text_info_buffers(PdfEngineFreeTextInfo* info);
void release_stamp_info_buffers(PdfEngineStampAnnotInfo* info);
void free_free_text_info(PdfEngineStampAnnotInfo* info);
void release_square_appearance_buffer(PdfEngineSquareAnnotInfo* info);
void release_circle_appearance_buffer(PdfEngineCircleAnnotInfo* info);

}  // namespace pdfannot

#endif
