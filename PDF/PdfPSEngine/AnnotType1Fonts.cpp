// Annotation text is written in Type0 fonts, which cannot carry a Type 1
// program: embedded so, other readers draw other glyphs (or refuse it). A
// Type 1 face is swapped for one of the library's built-in CFF fonts, each
// glyph found again by its name: the standard font of the same name, else
// the standard face of its kind (serif, sans or fixed; bold; italic).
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

bool Contains(const char* name, const char* part) { return name && strstr(name, part) != nullptr; }

// The standard face closest in kind to the font.
const char* StandardFaceFor(fz_context* ctx, fz_font* font) {
  const char* name = fz_font_name(ctx, font);
  const bool bold = fz_font_is_bold(ctx, font) || Contains(name, "Bold");
  const bool italic = fz_font_is_italic(ctx, font) || Contains(name, "Italic") || Contains(name, "Oblique");
  const int index = (bold ? 1 : 0) + (italic ? 2 : 0);
  static const char* const kMono[4] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
  static const char* const kSans[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
  static const char* const kSerif[4] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
  if (fz_font_is_monospaced(ctx, font) || Contains(name, "Mono") || Contains(name, "Courier")) return kMono[index];
  if (Contains(name, "Sans") || Contains(name, "Helvetica") || Contains(name, "Arial")) return kSans[index];
  return kSerif[index];
}

bool MapLocked(fz_context* ctx, FT_Face from, fz_font* copy, const fz_text_span* span, std::vector<int>* gids) {
  bool mapped = false;
  gids->clear();
  ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE);
  try {
    mapped = MapByName(from, static_cast<FT_Face>(fz_font_ft_face(ctx, copy)), span, gids);
  } catch (...) {
    mapped = false;
  }
  ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE);
  return mapped;
}

// A built-in copy for the span: a new font and the glyphs mapped into
// `gids`, or null when no candidate has every glyph.
fz_font* BuiltinCopy(fz_context* ctx, fz_font* font, FT_Face face, const fz_text_span* span, std::vector<int>* gids) {
  const char* candidates[2] = {fz_font_name(ctx, font), StandardFaceFor(ctx, font)};
  for (const char* name : candidates) {
    int size = 0;
    if (!name || !fz_lookup_base14_font(ctx, name, &size)) continue;
    fz_font* copy = nullptr;
    fz_try(ctx) copy = fz_new_base14_font(ctx, name);
    fz_catch(ctx) continue;
    if (MapLocked(ctx, face, copy, span, gids)) return copy;
    fz_drop_font(ctx, copy);
  }
  return nullptr;
}

// A copy made earlier for the face that has the span's glyphs (a new
// reference), or null.
fz_font* SharedCopy(fz_context* ctx, AnnotType1Copies* copies, fz_font* font, FT_Face face, const fz_text_span* span,
                    std::vector<int>* gids) {
  if (!copies) return nullptr;
  for (const AnnotType1Copies::Entry& e : copies->entries)
    if (e.face == font && MapLocked(ctx, face, e.copy, span, gids)) return fz_keep_font(ctx, e.copy);
  return nullptr;
}

void Remember(fz_context* ctx, AnnotType1Copies* copies, fz_font* font, fz_font* copy) {
  if (!copies) return;
  try {
    copies->entries.push_back({font, copy});
  } catch (...) {
    return;  // the next span makes its own copy
  }
  fz_keep_font(ctx, font);
  fz_keep_font(ctx, copy);
}

}  // namespace annot_type1_fonts_detail

AnnotType1Copies::~AnnotType1Copies() {
  for (const Entry& e : entries) {
    fz_drop_font(ctx_, e.copy);
    fz_drop_font(ctx_, e.face);
  }
}

void v_pdf_replace_type1_text_fonts(fz_context* ctx, fz_text* text, AnnotType1Copies* copies) {
  namespace atf = annot_type1_fonts_detail;
  for (fz_text_span* span = text ? text->head : nullptr; span; span = span->next) {
    fz_font* font = span->font;
    auto* face = font ? static_cast<FT_Face>(fz_font_ft_face(ctx, font)) : nullptr;
    ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE);
    const bool type1 = atf::IsType1(face);
    ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE);
    if (!type1) continue;
    std::vector<int> gids;
    fz_font* copy = atf::SharedCopy(ctx, copies, font, face, span, &gids);
    if (!copy) {
      copy = atf::BuiltinCopy(ctx, font, face, span, &gids);
      if (!copy) continue;  // the face stays as it is
      // The copy is written and subset as the annotation font it stands for.
      if (v_pdf_is_annot_font(ctx, font) && v_pdf_mark_annot_font(ctx, copy) != 1) {
        fz_drop_font(ctx, copy);
        continue;
      }
      atf::Remember(ctx, copies, font, copy);
    }
    for (int i = 0; i < span->len; ++i) span->items[i].gid = gids[size_t(i)];
    span->font = copy;  // the span's reference moves to the copy
    fz_drop_font(ctx, font);
  }
}
