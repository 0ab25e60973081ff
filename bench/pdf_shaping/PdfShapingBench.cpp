// v_convert_utf8_to_glyphs over 10,000 mixed Latin, Arabic, Hebrew and
// Bengali runs against a plain hb_shape loop over the same runs and faces
// (a HarfBuzz font and buffer per run, as ours makes them): at most 1.2x.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <mupdf/fitz.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "PdfAdaptations.h"

namespace pdf_shaping_bench {

struct Run {
  // Index into kFonts and into the fonts array that main loads in the same order, so a text and
  // the face that covers its script stay paired.
  int font;
  std::string text;
  int rtl;
};

const char* const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                              "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
                              "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf"};

std::vector<Run> MixedRuns() {
  const Run samples[] = {{0, "Shaping ffi AVA Latin text", 0},
                         {1, "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85", 1},
                         {2, "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d", 1},
                         {3, "\xe0\xa6\xac\xe0\xa6\xbe\xe0\xa6\x82\xe0\xa6\xb2\xe0\xa6\xbe \xe0\xa6\xad\xe0\xa6\xbe\xe0\xa6\xb7\xe0\xa6\xbe", 0}};
  std::vector<Run> runs;
  // Taking samples in turn makes neighbouring runs change font and script: runs 0 to 3 use fonts 0
  // to 3, run 4 is Latin again, and each sample occurs 2,500 times.
  for (int i = 0; i < 10000; ++i) runs.push_back(samples[i % 4]);
  return runs;
}

}  // namespace pdf_shaping_bench

int main() {
  using namespace pdf_shaping_bench;
  int status = 0;
  fz_context* ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (!ctx) return 1;
  fz_font* fonts[4] = {};
  for (int i = 0; i < 4; ++i) fonts[i] = fz_new_font_from_file(ctx, nullptr, kFonts[i], 0, 0);
  const std::vector<Run> runs = MixedRuns();
  VGlyphArray array{};
  // Neither total is reset inside the timed lambdas, so each sums the glyphs of all repetitions,
  // not of one pass.
  unsigned long long oursGlyphs = 0, theirGlyphs = 0;
  const double ours = vkbench::Best(7, [&] {
    for (const Run& r : runs) {
      // One array serves all the runs; its count goes back to zero before each call, and it is
      // freed once after the timing.
      array.count = 0;
      oursGlyphs += v_convert_utf8_to_glyphs(ctx, fonts[r.font], r.text.data(), r.text.size(), &array, r.rtl);
    }
  });
  const double theirs = vkbench::Best(7, [&] {
    for (const Run& r : runs) {
      FT_Face face = static_cast<FT_Face>(fz_font_ft_face(ctx, fonts[r.font]));
      // Sizes are in 1/64 point, so 640 is 10 points, or 10 pixels per em at 72 dpi. This must
      // come before the HarfBuzz font is created, which takes its scale from the face's current
      // size.
      FT_Set_Char_Size(face, 640, 640, 72, 72);
      // The HarfBuzz font holds its own reference to the face, so hb_font_destroy below leaves the
      // face of the fz_font alive.
      hb_font_t* font = hb_ft_font_create_referenced(face);
      hb_buffer_t* buffer = hb_buffer_create();
      hb_buffer_add_utf8(buffer, r.text.data(), int(r.text.size()), 0, -1);
      // Guessing sets script, language and direction from the text; for rtl runs the next line
      // then fixes the direction whatever was guessed.
      hb_buffer_guess_segment_properties(buffer);
      if (r.rtl) hb_buffer_set_direction(buffer, HB_DIRECTION_RTL);
      hb_shape(font, buffer, nullptr, 0);
      unsigned n = 0;
      const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
      const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
      // The volatile store makes the loop read its results; testing n first avoids touching
      // element 0 of an empty result.
      volatile int sink = n ? int(infos[0].codepoint) + positions[0].x_advance : 0;
      (void)sink;
      theirGlyphs += n;
      hb_buffer_destroy(buffer);
      hb_font_destroy(font);
    }
  });
  const double ratio = ours / theirs;
  printf("shape 10000 mixed runs: ours %.1f ms, hb_shape loop %.1f ms, ratio %.3f (goal <= 1.2); glyphs %llu/%llu\n",
         ours * 1000, theirs * 1000, ratio, oursGlyphs, theirGlyphs);
  glyph_array_free(ctx, &array);
  for (fz_font* f : fonts) fz_drop_font(ctx, f);
  v_pdf_drop_context(ctx);
  return ratio <= 1.2 ? 0 : 1;
}
