// Annotation text is written in Type0 fonts, which cannot carry a Type 1
// program: embedded so, other readers draw other glyphs (or refuse it). A
// standard font's Type 1 face is swapped for the library's built-in CFF
// copy of it, each glyph found again by its name.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include <mupdf/fitz.h>

#include <cstring>
#include <vector>

#include "PdfAnnotFonts.h"

namespace annot_type1_fonts_detail {

bool IsType1(FT_Face face) {
  const char* format = face ? FT_Get_Font_Format(face) : nullptr;
  return format && strcmp(format, "Type 1") == 0;
}

// The copy's glyph for each of the span's glyphs; false when one has no
// name or the copy lacks it.
bool MapByName(FT_Face from, FT_Face to, const fz_text_span* span, std::vector<int>* gids) {
  for (int i = 0; i < span->len; ++i) {
    const int gid = span->items[i].gid;
    if (gid < 0) {
      gids->push_back(gid);
      continue;
    }
    char name[64] = {0};
    if (FT_Get_Glyph_Name(from, FT_UInt(gid), name, sizeof name) != 0 || !name[0]) return false;
    const FT_UInt mapped = FT_Get_Name_Index(to, name);
    if (mapped == 0 && strcmp(name, ".notdef") != 0) return false;
    gids->push_back(int(mapped));
  }
  return true;
}

}  // namespace annot_type1_fonts_detail

void v_pdf_replace_type1_text_fonts(fz_context* ctx, fz_text* text) {
  namespace atf = annot_type1_fonts_detail;
  for (fz_text_span* span = text ? text->head : nullptr; span; span = span->next) {
    fz_font* font = span->font;
    auto* face = font ? static_cast<FT_Face>(fz_font_ft_face(ctx, font)) : nullptr;
    if (!face || !atf::IsType1(face)) continue;
    int size = 0;
    if (!fz_lookup_base14_font(ctx, fz_font_name(ctx, font), &size)) continue;
    fz_font* copy = nullptr;
    fz_try(ctx) copy = fz_new_base14_font(ctx, fz_font_name(ctx, font));
    fz_catch(ctx) continue;  // the face stays as it is
    std::vector<int> gids;
    bool mapped = false;
    ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE);
    try {
      mapped = atf::MapByName(face, static_cast<FT_Face>(fz_font_ft_face(ctx, copy)), span, &gids);
    } catch (...) {
      mapped = false;
    }
    ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE);
    if (mapped && v_pdf_is_annot_font(ctx, font) && v_pdf_mark_annot_font(ctx, copy) != 1) mapped = false;
    if (!mapped) {
      fz_drop_font(ctx, copy);
      continue;
    }
    for (int i = 0; i < span->len; ++i) span->items[i].gid = gids[size_t(i)];
    span->font = copy;  // the span's reference moves to the copy
    fz_drop_font(ctx, font);
  }
}
