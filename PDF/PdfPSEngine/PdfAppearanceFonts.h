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
void get_text_widget_info(fz_context* ctx, pdf_document* doc, pdf_obj* widget, VTextWidgetInfo* info);
void text_widget_info_release(fz_context* ctx, VTextWidgetInfo* info);

// The AcroForm dictionary of the document, created when missing (borrowed).
pdf_obj* pdf_get_or_create_acroform(fz_context* ctx, pdf_document* doc);

// Test hook: sees every load attempt (lookup key, style request).
typedef void (*VFontAttemptHook)(void* user, const char* key, int style);
void v_set_appearance_font_attempt_hook(VFontAttemptHook hook, void* user);

#endif
