// Rich-text layout for appearance text: an XML tree of body/p/span
// elements with style attributes (or one text node of plain text) laid out
// into a rectangle as positioned glyphs: lines broken at spaces, aligned,
// fonts and colours per span, fallback fonts per character, right-to-left
// and Bengali runs shaped and placed in visual order.
#ifndef VK_PDF_RICH_TEXT_LAYOUT_H
#define VK_PDF_RICH_TEXT_LAYOUT_H

#include <mupdf/fitz/text.h>  // the text record is an unnamed struct

#include "PdfAdaptations.h"
#include "PdfAppearanceFonts.h"

extern "C" {
typedef struct fz_xml fz_xml;
}

// Per font: top of "M" and bottom of "g" at unit size.
struct VRichExtentCacheEntry {
  fz_font* font;
  float top, bottom;
  float* boxes;  // (top, bottom) of glyphs below 256, NaN until measured
};

// The library's text has no colour or decoration per glyph, so the layout
// keeps them as runs over the glyph sequence (first glyph ordinal onwards).
struct VRichColourRun {
  int first;
  int own;  // 0: the fill colour of the device call
  int count;
  float color[4];
  int decoration;  // decoration * 4 + (line-through ? 32 : 0)
};

enum : int { kVRichAlignLeft = 0, kVRichAlignCentre = 1, kVRichAlignRight = 2 };
enum : int { kVRichVAlignCentre = 4, kVRichVAlignBottom = 8 };

// One per generation; the caller fills xml, multiline, fonts (doc, dr),
// halign, valign, complex, record_extents and drop_below.
// Nesting deeper than this is not laid out.
constexpr int kVRichMaxDepth = 256;
constexpr int kVRichStyleBlock = 16;

struct VRichLayout {
  fz_xml* xml = nullptr;  // owned: released with the layout
  int multiline = 0;
  VAppearanceFontList fonts;
  int halign = 0;
  int valign = 0;
  int complex = 0;
  int record_extents = 0;
  // Set by callers that clip to the rectangle: once a line reaches its
  // bottom edge the lines after it (all lower) are not laid out.
  int drop_below = 0;
  int dropping = 0;

  fz_text_span* line_start_span = nullptr;  // null: the text's first span
  int line_start_index = 0;
  float line_ascent = 0, line_top = 0, line_bottom = 0;
  int line_glyphs = 0;
  int line_start_flag = 1;
  int color_count = 0;
  float color[4] = {0, 0, 0, 0};
  int decoration = 0;
  int root_color_count = 0;  // the colour of the device fill call
  float root_color[4] = {0, 0, 0, 0};
  VRichExtentCacheEntry* extent_cache = nullptr;
  int extent_cache_count = 0, extent_cache_capacity = 0;
  VGlyphArray pending = {nullptr, 0, 0};
  VGlyphArray line = {nullptr, 0, 0};
  size_t paragraph_consumed = 0;
  int more_paragraphs = 0;
  float* extents = nullptr;  // (top, bottom) per line
  int extent_pairs = 0, extent_capacity = 0;
  VRichColourRun* runs = nullptr;
  int run_count = 0, run_capacity = 0;
  int glyph_total = 0;
  int depth = 0;
  // The selection of each open element, in blocks made as the nesting
  // reaches them (most texts nest a few levels); entries never move.
  VFontSelection* styles[kVRichMaxDepth / kVRichStyleBlock] = {};
  float block_bottom = 0;  // lowest line bottom laid out so far
};

// Parses markup (UTF-8) with white space kept; the XML document or null
// when it does not parse.
fz_xml* parse_rich_text_markup(fz_context* ctx, const char* markup, size_t bytes);
// A one-node tree holding plain text.
fz_xml* rich_text_from_plain(fz_context* ctx, const char* text, size_t bytes);

fz_text* layout_rich_text(fz_context* ctx, VRichLayout* layout, VFontSelection* sel, fz_rect rect);
void layout_rich_text_node(fz_context* ctx, VFontSelection* sel, fz_text* text, fz_xml* node, fz_matrix* pen,
                           fz_rect rect, VRichLayout* layout);
void align_layout_line(fz_context* ctx, fz_text* text, fz_rect rect, float pen_x, float pen_y, VRichLayout* layout,
                       float* shift);
// Length in bytes and class (1 left-to-right, 2 right-to-left, 3 Bengali)
// of the next run of the bytes text[0, length).
void classify_script_run(const char* text, size_t length, size_t* run_length, int* run_class);
int rich_text_has_rtl(fz_xml* node);
// Shapes text[0, length) and appends the entries (clusters relative to text).
uint32_t shape_utf8_run(fz_context* ctx, fz_font* font, const char* text, size_t length, VGlyphArray* array,
                        int right_to_left);
// Shapes and places at *index: right-to-left runs do not move the index (a
// later run lands in front), others move it past the run. Clusters += base.
void glyph_array_append_run(fz_context* ctx, fz_font* font, const char* text, size_t length, size_t base,
                            VGlyphArray* array, int right_to_left, size_t* index);
// Width (points) of the word at start (forward, before limit) or ending
// before start (backward, from limit on); its first and end index and
// vertical extent.
float measure_glyph_run(fz_context* ctx, const VGlyphArray* array, size_t start, int backward, size_t limit,
                        float size, size_t* first, size_t* end, float* top, float* bottom, VRichLayout* layout);
void glyph_vertical_extent(fz_context* ctx, fz_font* font, int glyph, VRichLayout* layout, float size, float* top,
                           float* bottom);
void glyph_array_push(fz_context* ctx, VGlyphArray* array, const VGlyphEntry& entry);
// Moves count entries from start of from to the end of to.
void glyph_array_move(fz_context* ctx, VGlyphArray* from, size_t start, size_t count, VGlyphArray* to);
// Moves a space entry at the front of from to to: 1, else 0.
int glyph_array_take_space(fz_context* ctx, VGlyphArray* from, VGlyphArray* to);
void glyph_array_drop_initial_spaces(VGlyphArray* array);
void line_extent_append(fz_context* ctx, VRichLayout* layout, float top, float bottom);
void rich_layout_release(fz_context* ctx, VRichLayout* layout);

// Fills the text through the device, one call per colour run; runs
// without their own colour take cs and color. Decorations are filled as
// bars under or through their glyphs.
void rich_layout_fill_text(fz_context* ctx, fz_device* dev, const VRichLayout* layout, fz_text* text, fz_matrix ctm,
                           fz_colorspace* cs, const float* color, float alpha);

#endif
