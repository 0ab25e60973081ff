// Fonts for appearance text: names from DA strings and rich-text styles
// resolved to loaded PDF fonts (field DR, AcroForm DR, or a new simple font
// dictionary), the per-generation list of loaded fonts and fallback glyphs.
#ifndef VK_PDF_APPEARANCE_FONTS_H
#define VK_PDF_APPEARANCE_FONTS_H

#include <mupdf/pdf/font.h>  // the font record is an unnamed struct

#include "PdfAppearance.h"

// Style request and entry style bits.
enum : int { kVFontItalic = 1, kVFontBold = 2 };
// Entry decoration flag: the font is to be written to the AcroForm resources.
enum : int { kVFontWriteToResources = 0x20 };

struct VFontSelection {
  VDefaultAppearance da;  // font name, size and colour
  pdf_font_desc* font = nullptr;
  float line_height = 1.0f;
  unsigned requested_style : 2;
  unsigned bold_state : 2;    // 0 no, 1 yes, 2 undecided
  unsigned italic_state : 2;  // 0 no, 1 yes, 2 undecided
  unsigned decoration : 3;
  unsigned strike : 2;
  VFontSelection() : requested_style(0), bold_state(2), italic_state(2), decoration(0), strike(0) {}
};

struct VAppearanceFontEntry {
  char* name;
  pdf_font_desc* font;
  unsigned char style;
  unsigned char decoration;
};

struct VAppearanceFontList {
  int count = 0;
  int capacity = 0;
  VAppearanceFontEntry* entries = nullptr;
  pdf_document* doc = nullptr;
  pdf_obj* dr = nullptr;
  pdf_obj* acroform_fonts = nullptr;  // cached AcroForm DR/Font (borrowed)
};

// Raises "Cannot create font %s or Arial" when nothing loads.
void create_font_or_arial(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel, int style,
                          VAppearanceFontList* list);
int load_appearance_font_with_style_fallback(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel,
                                             const char* name, int style, VAppearanceFontList* list);
int load_appearance_font_styled(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel,
                                const char* name, int style, VAppearanceFontList* list);
int load_appearance_font_unquoted(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel,
                                  const char* name, int style, VAppearanceFontList* list);
// 1 loaded, 0 not (errors caught).
int load_appearance_font(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel, const char* unquoted,
                         const char* key, int style, VAppearanceFontList* list);
int load_appearance_font_substitute(fz_context* ctx, pdf_document* doc, pdf_obj* dr, VFontSelection* sel, int style,
                                    VAppearanceFontList* list);
// 1 and *name replaced by a new string with the suffix; 0 for style 0.
int font_name_append_style(fz_context* ctx, char** name, int style);
void string_remove_char(char* text, char c);
void font_info_set_name(fz_context* ctx, VFontSelection* sel, const char* name);
void font_info_take_loaded_name(fz_context* ctx, VFontSelection* sel);
void appearance_font_release(fz_context* ctx, VFontSelection* sel);
// Family, weight, italic and decoration of a parsed rich-text style
// (weight and italic 2, decoration -8 and line-through 2 mean "not given");
// reloads the font through create_font_or_arial when they change it.
void font_info_apply_style(fz_context* ctx, VFontSelection* sel, const struct PdfEngineRunStyle* style,
                           VAppearanceFontList* list);

pdf_font_desc* font_list_find(fz_context* ctx, VAppearanceFontList* list, const char* key, int* style);
void font_list_add(fz_context* ctx, VAppearanceFontList* list, const char* name, pdf_font_desc* font, int style,
                   int decoration);
void font_list_add_loaded(fz_context* ctx, VAppearanceFontList* list, pdf_font_desc* font);
void appearance_font_list_clear(fz_context* ctx, VAppearanceFontList* list);

void acroform_font_resource_put(fz_context* ctx, pdf_document* doc, pdf_obj** fonts, const char* name,
                                pdf_obj* font);
void write_loaded_fonts_to_resources(fz_context* ctx, VAppearanceFontList* list);
// The glyph (0: none) and, in *current, the font that has it.
int find_glyph_with_fallback(fz_context* ctx, int c, VAppearanceFontList* list, int bold, int italic, int serif,
                             pdf_font_desc** current);
pdf_font_desc* find_acroform_font_for_char(fz_context* ctx, int c, VAppearanceFontList* list, int* glyph);
// A new string (context memory) in the font's single-byte encoding.
char* utf8_to_font_encoding(fz_context* ctx, const char* text, pdf_font_desc* font);
int font_name_compare(const char* family, const char* font_name);

// What a text-like widget needs: inherited DR, MK/BG, the parsed DA with
// its font, quadding, multi-line and comb flags, MaxLen.
struct VTextWidgetInfo {
  pdf_obj* resources = nullptr;   // borrowed
  pdf_obj* background = nullptr;  // borrowed
  VFontSelection font;
  int quadding = 0;
  int multiline = 0;
  int comb = 0;
  int max_len = 0;
};

// Parses DA, cuts a style suffix and resolves the font; raises "No font
// name in default appearance" when DA names none.
void load_default_appearance(fz_context* ctx, pdf_document* doc, pdf_obj* dr, const char* da, VFontSelection* sel);
// The value on the field or its parents (64 levels at most), else in the
// AcroForm dictionary.
pdf_obj* widget_inherited_value(fz_context* ctx, pdf_document* doc, pdf_obj* field, pdf_obj* key);
void get_text_widget_info(fz_context* ctx, pdf_document* doc, pdf_obj* widget, VTextWidgetInfo* info);
void text_widget_info_release(fz_context* ctx, VTextWidgetInfo* info);

// Comb fields and single-style text. Field text as 16-bit codes (UTF-16
// with a byte-order mark, else UTF-8), zero-terminated; null for bad
// arguments. Free with fz_free.
uint16_t* text_to_codes(fz_context* ctx, const char* text, size_t bytes, int* count);
// Advance of a code in thousandths of the font size.
float font_code_advance(fz_context* ctx, pdf_font_desc* font, int code);
// The marked comb section: one code per cell, dividers when bordered.
fz_buffer* create_text_buffer(fz_context* ctx, pdf_obj* widget, fz_rect bbox, VTextWidgetInfo* info,
                              const char* text, float border_width, size_t bytes, fz_rect text_rect);
void measure_text_height(fz_context* ctx, VFontSelection* sel, const uint16_t* codes, float* ascent, float* descent);
fz_rect measure_text_scaled(fz_context* ctx, float* size, pdf_font_desc* font, float xscale, float yscale,
                            const uint16_t* codes, int count, fz_rect rect);

// The word-by-word splitter a driver runs over one text.
struct VTextSplitter {
  VFontSelection* font = nullptr;
  const uint16_t* text = nullptr;
  float field_width = 0, field_height = 0;
  float scale = 1, unscaled_width = 0;
  float font_size = 0, line_height = 0;
  int done = 0;
  float x_orig = 0, y_orig = 0;
  float x = 0, line_end_x = 0;
  int word_start = 0, word_end = 0;
  int max_lines = 1;
  int retry = 0;
};
int text_splitter_next(fz_context* ctx, VTextSplitter* sp);

// The AcroForm dictionary of the document, created when missing (borrowed).
pdf_obj* pdf_get_or_create_acroform(fz_context* ctx, pdf_document* doc);

// Test hook: sees every load attempt (lookup key, style request).
typedef void (*VFontAttemptHook)(void* user, const char* key, int style);
void v_set_appearance_font_attempt_hook(VFontAttemptHook hook, void* user);

#endif
