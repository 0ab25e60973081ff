// Fonts embedded for annotation text and their subsetting. Apart from
// PdfAdaptations.h because the library's buffer type cannot be forward-declared.
#ifndef VK_PDF_ANNOT_FONTS_H
#define VK_PDF_ANNOT_FONTS_H

#include <mupdf/fitz/buffer.h>
#include <mupdf/fitz/geometry.h>

#include <vector>

#include "PdfAdaptations.h"

extern "C" {
typedef struct fz_display_list fz_display_list;
}

// Fonts embedded for annotation text. A mark (kept in a side table of a
// context made by v_pdf_new_context, holding a font reference) flags the
// font and carries its used-glyph buffer of 16-bit ids: 1, or a status.
int v_pdf_mark_annot_font(fz_context* ctx, fz_font* font);
int v_pdf_is_annot_font(fz_context* ctx, fz_font* font);
// The built-in copies made for one appearance's Type 1 faces, each shared
// by every span of its face that it has the glyphs of (so the appearance
// writes one font per face); the references are dropped with it.
class AnnotType1Copies {
 public:
  explicit AnnotType1Copies(fz_context* ctx) : ctx_(ctx) {}
  ~AnnotType1Copies();
  AnnotType1Copies(const AnnotType1Copies&) = delete;
  AnnotType1Copies& operator=(const AnnotType1Copies&) = delete;
  struct Entry {
    fz_font* face;  // held, so that its address names no other font
    fz_font* copy;
  };
  std::vector<Entry> entries;

 private:
  fz_context* ctx_;
};
// Swaps the Type 1 faces of standard fonts in the text for the library's
// CFF copies (glyphs found by name), which a Type0 font can embed; the
// copies of `copies` first.
void v_pdf_replace_type1_text_fonts(fz_context* ctx, fz_text* text, AnnotType1Copies* copies);
// The used-glyph buffer of a marked font (borrowed), or null.
fz_buffer* v_pdf_annot_font_glyphs(fz_context* ctx, fz_font* font);
int v_pdf_annot_font_use_glyph(fz_context* ctx, fz_font* font, uint16_t glyph);
// Forgets the dictionaries written into a document before it is dropped.
void v_pdf_forget_annot_document(fz_context* ctx, pdf_document* doc);
// Advance widths (font units, rounded as FreeType reports them) of a bare
// CFF program's glyphs from their charstrings: the glyph count, or -1 when
// the program is not one they can be read from (CID-keyed, a transforming
// matrix, a width behind a subroutine) or has more than capacity glyphs.
int cff_advance_widths(const uint8_t* data, size_t size, float* widths, int capacity);
// Fills a built-in font's advance cache in one pass (the library would load
// each glyph through FreeType): 1 when filled, 0 when left to the library.
int v_pdf_fill_builtin_advances(fz_context* ctx, fz_font* font);
// The library's built-in program the font was made from (fixed data for the
// life of the process), null for any other font.
const unsigned char* v_pdf_builtin_program(fz_context* ctx, fz_font* font);
// Drops the marks; v_pdf_drop_context calls it.
void v_pdf_release_annot_fonts(fz_context* ctx);
void** v_pdf_context_annot_slot(fz_context* ctx);
// The context's table of glyph extents the text layout measured (fonts held
// by reference, so an address is never another font's); null for contexts
// not made by v_pdf_new_context. v_pdf_drop_context releases it.
void** v_pdf_context_extent_slot(fz_context* ctx);
void v_pdf_release_glyph_extents(fz_context* ctx);
// The library's Type0 writer with a substitute font written as the real font
// it is; for a marked font "VWriteAnnotFlagKey" 3 goes into the Type0
// dictionary, descendant, descriptor and font file, and "VUsedGlyphListKey"
// marks the Type0 dictionary whose list waits in the side table. Raises.
pdf_obj* v_pdf_add_cid_font(fz_context* ctx, pdf_document* doc, fz_font* font);
// Bit 2 of a dictionary's "VWriteAnnotFlagKey" cleared (exactly 2: removed).
void pdf_clear_annot_font_pending(fz_context* ctx, pdf_obj* dict);
// The embedded program of a Type0 font (decoded) and its stream object, or
// null when the descriptor has no font file. Raises.
fz_buffer* pdf_load_annot_font_file(fz_context* ctx, pdf_document* doc, pdf_obj* type0, pdf_obj** fontFile);
// TrueType data cut to the glyphs (sorted ids) into a new buffer: 1,
// VK_ERR_NULL_POINTER, or the TrueType library's status.
int load_ttf_from_buffer(fz_context* ctx, const uint8_t* data, size_t size, const uint16_t* glyphs, uint16_t count,
                         fz_buffer** out);
// Cuts a marked font written by v_pdf_add_cid_font to its used glyphs plus
// .notdef, tags its name and rebuilds ToUnicode: 1 (also when already
// subset), VK_ERR_NULL_POINTER with nothing to subset, VK_ERR_EXCEPTION for a
// library failure, or the subsetter's status (font then left whole).
int v_subset_font(fz_context* ctx, pdf_document* doc, pdf_obj* type0);

// Plays the list into dev (the library's PDF output device, say) with every
// font flagged as a substitute written as the real font it is: the flags are
// cleared for the run and restored after it, also when it raises.
void v_pdf_run_list_embedding_substitutes(fz_context* ctx, fz_display_list* list, fz_device* dev, fz_matrix ctm);
// The same, with shown told of each filled or stroked text in the pass
// that looks for substitutes, before dev sees any of them.
typedef void (*VShownTextFn)(fz_context* ctx, void* user, const fz_text* text);
void v_pdf_run_list_embedding_substitutes_shown(fz_context* ctx, fz_display_list* list, fz_device* dev, fz_matrix ctm,
                                                VShownTextFn shown, void* user);

#endif
