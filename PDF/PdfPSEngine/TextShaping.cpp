// UTF-8 runs shaped into glyph entries with the system HarfBuzz on the
// font's FreeType face, under the library's FreeType lock. The face is set
// to 640 units (10 pt in 26.6) so positions divide by 640 into em units.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <mupdf/fitz.h>

#include <cstring>

#include "PdfAdaptations.h"

namespace text_shaping_detail {

constexpr float kUnitsPerEm = 640.0f;
constexpr size_t kFirstCapacity = 16;

// The library's lock through the context's lock functions: the header's
// fz_lock wants debugging helpers that a release archive does not have.
void LockFreetype(fz_context* ctx) { ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE); }
void UnlockFreetype(fz_context* ctx) { ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE); }

}  // namespace text_shaping_detail

void glyph_array_reserve(fz_context* ctx, VGlyphArray* array, size_t needed) {
  using namespace text_shaping_detail;
  if (needed <= array->capacity) return;
  size_t capacity = array->capacity ? array->capacity + array->capacity / 2
                                    : (needed > kFirstCapacity ? needed * 2 : kFirstCapacity);
  if (capacity < needed) capacity = needed;
  array->entries = static_cast<VGlyphEntry*>(fz_realloc_array(ctx, array->entries, capacity, VGlyphEntry));
  array->capacity = capacity;
}

void glyph_array_free(fz_context* ctx, VGlyphArray* array) {
  if (!array) return;
  fz_free(ctx, array->entries);
  array->entries = nullptr;
  array->count = array->capacity = 0;
}

uint32_t v_convert_utf8_to_glyphs(fz_context* ctx, fz_font* font, const char* text, size_t length, VGlyphArray* array,
                                  int rightToLeft) {
  using namespace text_shaping_detail;
  if (!ctx || !font || !array || (!text && length)) return 0;
  FT_Face face = static_cast<FT_Face>(fz_font_ft_face(ctx, font));
  if (!face || length == 0 || length > size_t(INT32_MAX)) return 0;
  LockFreetype(ctx);
  FT_Set_Char_Size(face, 640, 640, 72, 72);
  // HarfBuzz's own font functions over the face's tables: the same advances
  // as FreeType's unhinted ones, and extents without loading each glyph.
  hb_face_t* hbFace = hb_ft_face_create_referenced(face);
  hb_font_t* hbFont = hb_font_create(hbFace);
  hb_face_destroy(hbFace);
  hb_font_set_scale(hbFont, 640, 640);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text, int(length), 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  if (rightToLeft) hb_buffer_set_direction(buffer, HB_DIRECTION_RTL);
  hb_shape(hbFont, buffer, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  const size_t before = array->count;
  fz_try(ctx) { glyph_array_reserve(ctx, array, before + n); }
  fz_catch(ctx) {
    fz_warn(ctx, "v_convert_utf8_to_glyphs: Warning! failed to allocate extra room for %u glyphs. Existing length = %llu\n",
            n, static_cast<unsigned long long>(before));
    hb_buffer_destroy(buffer);
    hb_font_destroy(hbFont);
    UnlockFreetype(ctx);
    fz_rethrow(ctx);
  }
  VGlyphEntry* out = array->entries + before;
  memset(static_cast<void*>(out), 0, sizeof(VGlyphEntry) * n);
  for (unsigned i = 0; i < n; ++i) {
    VGlyphEntry& e = out[i];
    e.glyph = static_cast<uint16_t>(infos[i].codepoint & 0xFFFF);
    e.cluster = infos[i].cluster;
    const hb_glyph_position_t& p = positions[i];
    if (p.x_advance == 0 && p.x_offset == 0 && p.y_offset == 0) continue;
    e.flags |= kVGlyphHasPosition;
    e.advanceX = p.x_advance / kUnitsPerEm;
    e.advanceY = p.y_advance / kUnitsPerEm;
    e.offsetX = p.x_offset / kUnitsPerEm;
    e.offsetY = p.y_offset / kUnitsPerEm;
    hb_glyph_extents_t extents;
    if (hb_font_get_glyph_extents(hbFont, infos[i].codepoint, &extents)) {
      e.flags |= kVGlyphHasExtents;
      e.bearingX = extents.x_bearing / kUnitsPerEm;
      e.bearingY = extents.y_bearing / kUnitsPerEm;
      e.width = extents.width / kUnitsPerEm;
      e.height = extents.height / kUnitsPerEm;
    }
  }
  array->count = before + n;
  hb_buffer_destroy(buffer);
  hb_font_destroy(hbFont);
  UnlockFreetype(ctx);
  return n;
}
