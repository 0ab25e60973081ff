/*
 * Checks the system-font loaders and the font services kept with a context, mostly against outside
 * judges: fontTools for advance widths and family classes, pdftotext for words and lines. A judge
 * runs as a shell command that writes to the scratch directory, and the test reads that file back,
 * so python3 with fontTools, pdftotext and the Liberation faces must be installed. Tests that
 * extract page text install the loaders on the context first and open the document afterwards.
 * Others call the loaders and the install, get and drop functions directly, also with null
 * contexts and with a context made by plain MuPDF.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFilteredText.h"
#include "PdfFixtures.h"
#include "PdfFontServices.h"
#include "vkstatus.h"

namespace system_fonts_test {

// fontTools' advance widths (em units) of the characters in a face.
std::vector<double> FontToolsAdvances(const std::string& file, const std::string& chars) {
  const std::string out = pdf_fixtures::ScratchDir() + "/advances.txt";
  // The Python program stands between single quotes for the shell, so it uses only double quotes
  // itself, and file and chars must not contain a single quote. Dividing by unitsPerEm makes faces
  // of different grids comparable: 1366 units in a 2048-unit face print 0.6669921875.
  const std::string cmd = "/usr/bin/python3 -c 'import sys\nfrom fontTools.ttLib import TTFont\n"
                          "f = TTFont(sys.argv[1]); cmap = f.getBestCmap(); upem = f[\"head\"].unitsPerEm\n"
                          "for ch in sys.argv[2]: print(f[\"hmtx\"][cmap[ord(ch)]][0] / upem)' '" +
                          file + "' '" + chars + "' >'" + out + "'";
  std::vector<double> advances;
  // A failed command gives an empty list, which the caller must tell from a result by its size.
  if (pdf_fixtures::RunCommand(cmd) != 0) return advances;
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(out);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (double a; in >> a;) advances.push_back(a);
  return advances;
}

// One font name to ask the loader for, and the face file whose widths the loaded font must show.
struct FontCase {
  const char* name;
  const char* liberation;  // the metric-compatible Liberation face
  double tolerance;        // em; faces other than Liberation round their own units
};

}  // namespace system_fonts_test

using system_fonts_test::FontCase;

class SystemFontMetrics : public ::testing::TestWithParam<FontCase> {};

TEST_P(SystemFontMetrics, AdvancesAreTheLiberationFacesOnes) {
  const FontCase& k = GetParam();
  // The characters go to the shell as one quoted argument, so the closing space survives and its
  // width is judged too.
  const std::string chars = "AWaiy1 ";
  const std::vector<double> want =
      system_fonts_test::FontToolsAdvances(std::string("/usr/share/fonts/truetype/liberation2/") + k.liberation, chars);
  // Stops here when the judge failed or skipped a character, because the loop below indexes want
  // by the position in chars.
  ASSERT_EQ(want.size(), chars.size());
  pdf_fixtures::ScopedContext c;
  fz_font* font = engine_load_system_font(c.ctx, k.name, 0, 0, 0);
  ASSERT_NE(font, nullptr) << k.name;
  for (size_t i = 0; i < chars.size(); ++i) {
    // Glyph ids are looked up in the loaded font itself. They may differ from the judge's face,
    // and only the widths have to agree.
    const int gid = fz_encode_character(c.ctx, font, static_cast<unsigned char>(chars[i]));
    EXPECT_NEAR(fz_advance_glyph(c.ctx, font, gid, 0), want[i], k.tolerance) << k.name << " '" << chars[i] << "'";
  }
  fz_drop_font(c.ctx, font);
}

// The names also cover a subset prefix ("ABCDEF+") and a style after a comma (",Bold"), which must
// still lead to the right face. The wider tolerance matters for a face on a 1000-unit grid:
// 722/1000 and 1479/2048 differ by about 0.00017, which 1e-3 admits and 1e-6 would not.
INSTANTIATE_TEST_SUITE_P(Names, SystemFontMetrics,
                         ::testing::Values(FontCase{"Arial", "LiberationSans-Regular.ttf", 1e-6},
                                           FontCase{"ABCDEF+TimesNewRomanPSMT", "LiberationSerif-Regular.ttf", 1e-6},
                                           FontCase{"CourierNew", "LiberationMono-Regular.ttf", 1e-6},
                                           FontCase{"Arial,Bold", "LiberationSans-Bold.ttf", 1e-6},
                                           FontCase{"Helvetica-Bold", "LiberationSans-Bold.ttf", 1e-3}));

// A null result is the loader's way to say it has no face, and no error is thrown for it. Empty
// and null names are answered the same way.
TEST(SystemFonts, UnknownNamesFallBackToTheLibrarysFonts) {
  pdf_fixtures::ScopedContext c;
  fz_font* unknown = engine_load_system_font(c.ctx, "NoSuchFontXyz", 0, 0, 0);
  EXPECT_EQ(unknown, nullptr);
  // Dropping null does nothing, so this line only has work to do when the expectation above has
  // failed.
  fz_drop_font(c.ctx, unknown);
  EXPECT_EQ(engine_load_system_font(c.ctx, "", 0, 0, 0), nullptr);
  EXPECT_EQ(engine_load_system_font(c.ctx, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(engine_load_system_cjk_font(c.ctx, "SimSun", 0, 0), nullptr);
  EXPECT_EQ(engine_load_system_fallback_font(c.ctx, 0, 0, 0, 0, 0), nullptr);
  fz_font* symbol = engine_load_system_font(c.ctx, "Symbol", 0, 0, 0);
  EXPECT_NE(symbol, nullptr);
  fz_drop_font(c.ctx, symbol);
  EXPECT_EQ(v_pdf_install_system_fonts(nullptr), VK_ERR_INVALID_PARAMETER);
}

// The page's words through the installed loaders equal pdftotext's.
TEST(SystemFonts, PageTextMatchesPdftotext) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  // The install comes before the document is opened, so fonts loaded for the page already meet the
  // loaders.
  ASSERT_EQ(v_pdf_install_system_fonts(c.ctx), 1);
  const std::string path = pdf_fixtures::TextFixturePath("system-fonts.pdf");
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, path);
  ASSERT_NE(doc, nullptr);
  char* text = nullptr;
  // On success the call returns 1 and hands over a string from the context's allocator. It is
  // copied and then released with fz_free on the same context.
  ASSERT_EQ(v_pdf_page_text(c.ctx, doc, 0, &text), 1);
  const std::string ours = text;
  fz_free(c.ctx, text);
  // Released before the next ASSERT, which would leave the test at once on failure.
  fz_drop_document(c.ctx, doc);
  const std::string out = pdf_fixtures::ScratchDir() + "/system-fonts.txt";
  ASSERT_EQ(pdf_fixtures::RunCommand("pdftotext '" + path + "' '" + out + "'"), 0);
  const std::vector<uint8_t> theirs = pdf_fixtures::ReadFileBytes(out);
  // Splitting at white space leaves out differences in spacing, line breaks and the form feed at a
  // page's end. The words and their order must still match.
  std::istringstream a(ours), b(std::string(theirs.begin(), theirs.end()));
  std::vector<std::string> wa, wb;
  for (std::string w; a >> w;) wa.push_back(w);
  for (std::string w; b >> w;) wb.push_back(w);
  EXPECT_EQ(wa, wb);
}

TEST(SystemFonts, SerifClassFromTheFaceTable) {
  pdf_fixtures::ScopedContext c;
  struct {
    const char* file;
    int serif;
  } faces[] = {{"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 1},
               {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0}};
  for (const auto& f : faces) {
    fz_font* font = fz_new_font_from_file(c.ctx, nullptr, f.file, 0, 0);
    // Starting at -1 shows that the call really wrote the 0 expected of symbolic below.
    int symbolic = -1, script = -1;
    const int serif = v_font_serif_class(c.ctx, font, &symbolic, &script);
    // Judged by fontTools' reading of the OS/2 family class.
    const std::string out = pdf_fixtures::ScratchDir() + "/family-class.txt";
    // The high byte of sFamilyClass is the class and the low byte the subclass, so 2050 (0x0802)
    // prints 8.
    ASSERT_EQ(pdf_fixtures::RunCommand("/usr/bin/python3 -c 'import sys\nfrom fontTools.ttLib import TTFont\n"
                                       "print(TTFont(sys.argv[1])[\"OS/2\"].sFamilyClass >> 8)' '" +
                                       std::string(f.file) + "' >'" + out + "'"),
              0);
    const std::vector<uint8_t> cls = pdf_fixtures::ReadFileBytes(out);
    const int family = atoi(std::string(cls.begin(), cls.end()).c_str());
    // Class 8 is sans serif and gives 0, classes 1 to 5 and 7 are serif and give 1, and the rest
    // give 2 for undecided. So 8 becomes 0, 2 becomes 1 and 0 becomes 2.
    const int expected = family == 8 ? 0 : ((family >= 1 && family <= 5) || family == 7) ? 1 : 2;
    EXPECT_EQ(serif, expected) << f.file << " family class " << family;
    EXPECT_EQ(symbolic, 0);
    fz_drop_font(c.ctx, font);
  }
  // Without a font the answer is the undecided 2, and both out pointers may be null.
  EXPECT_EQ(v_font_serif_class(c.ctx, nullptr, nullptr, nullptr), 2);
}

namespace font_services_test {

// The steps build on one another: the services record exists before any install, while the drawing
// engine appears only once a system-font loader is installed.
TEST(FontServices, InstallMakesOneDrawingEngineThatTheDropReleases) {
  pdf_fixtures::ScopedContext c;
  ASSERT_NE(nullptr, v_pdf_font_services(c.ctx));
  EXPECT_EQ(nullptr, v_pdf_font_drawing_engine(c.ctx));
  // Without a system-font loader: 1 and no engine.
  EXPECT_EQ(1, v_pdf_install_load_system_font_funcs(c.ctx, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, v_pdf_font_drawing_engine(c.ctx));
  ASSERT_EQ(1, v_pdf_install_load_system_font_funcs(c.ctx, engine_load_system_font, engine_load_system_cjk_font,
                                                    engine_load_system_fallback_font));
  EXPECT_NE(nullptr, v_pdf_font_drawing_engine(c.ctx));
  // A second install replaces the engine (the first is destroyed, ASan sees no leak).
  ASSERT_EQ(1, v_pdf_install_load_system_font_funcs(c.ctx, engine_load_system_font, engine_load_system_cjk_font,
                                                    engine_load_system_fallback_font));
  v_pdf_drop_font_drawing_engine(c.ctx);
  // The drop also clears the stored pointer, which is what makes a second drop harmless.
  EXPECT_EQ(nullptr, v_pdf_font_drawing_engine(c.ctx));
  v_pdf_drop_font_drawing_engine(c.ctx);  // twice: nothing
  // An engine left installed goes with the context.
  ASSERT_EQ(1, v_pdf_install_system_fonts(c.ctx));
  EXPECT_NE(nullptr, v_pdf_font_drawing_engine(c.ctx));
}

// The first request makes the mapper and later ones return the same pointer, so a caller may ask
// again instead of keeping it.
TEST(FontServices, FontMapperIsMadeOnceAndKept) {
  pdf_fixtures::ScopedContext c;
  void* mapper = v_pdf_get_font_mapper(c.ctx);
  ASSERT_NE(nullptr, mapper);
  EXPECT_EQ(mapper, v_pdf_get_font_mapper(c.ctx));
  EXPECT_EQ(nullptr, v_pdf_get_font_mapper(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, v_pdf_install_load_system_font_funcs(nullptr, engine_load_system_font,
                                                                           nullptr, nullptr));
}

// Uses fz_new_context directly in place of ScopedContext, so no services record is attached. The
// missing record is reported as VK_ERR_NULL_POINTER, distinct from the VK_ERR_INVALID_PARAMETER a
// null context gets.
TEST(FontServices, ContextOfTheLibrarysOwnHasNoRecord) {
  fz_context* plain = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(nullptr, v_pdf_font_services(plain));
  EXPECT_EQ(VK_ERR_NULL_POINTER, v_pdf_install_load_system_font_funcs(plain, engine_load_system_font, nullptr, nullptr));
  EXPECT_EQ(nullptr, v_pdf_get_font_mapper(plain));
  // This install still answers 1 on a context without the record.
  EXPECT_EQ(1, v_pdf_install_system_fonts(plain));
  fz_drop_context(plain);
}

}  // namespace font_services_test

namespace named_fonts_test {

// One text line of a page as the extraction sees it behind the duplicate
// filter: the UTF-8 text, each character's advance (the next origin's
// distance, in em) and whether its first character's font is a substitute.
struct NamedFontLine {
  std::string text;
  // A line of n characters has n - 1 entries, since the last one has no next origin to measure to.
  std::vector<double> advances;
  bool substitute = false;
};

// Walks the text lines of page 0. On a MuPDF error the message goes to *error and the lines
// gathered so far are returned; on success *error is left alone, so the caller should pass an
// empty string.
std::vector<NamedFontLine> NamedFontLines(fz_context* ctx, fz_document* doc, std::string* error) {
  std::vector<NamedFontLine> lines;
  fz_stext_page* stext = nullptr;
  // stext is set inside fz_try and read in fz_always, and without fz_var its value could be lost
  // when an error jumps out.
  fz_var(stext);
  fz_try(ctx) {
    stext = v_pdf_new_filtered_stext_page(ctx, doc, 0);
    for (fz_stext_block* b = stext->first_block; b; b = b->next) {
      // The union member u.t is valid for text blocks only.
      if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
      for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
        NamedFontLine line;
        for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
          char utf8[8];
          // fz_runetochar returns the byte count and writes no terminating zero, so the count sets
          // the length to append.
          line.text.append(utf8, fz_runetochar(utf8, ch->c));
          // Origins at 72 and 80 with size 12 give 8 / 12, about 0.667 em. Only x is measured,
          // which suits horizontal text.
          if (ch->next) line.advances.push_back((ch->next->origin.x - ch->origin.x) / ch->size);
        }
        if (l->first_char) line.substitute = fz_font_flags(l->first_char->font)->ft_substitute;
        lines.push_back(line);
      }
    }
  }
  // Also runs when making the page failed; stext is then null and the drop does nothing.
  fz_always(ctx) fz_drop_stext_page(ctx, stext);
  fz_catch(ctx) *error = fz_caught_message(ctx);
  return lines;
}

// Empty lines and a lone form feed, which pdftotext writes at a page's end, are left out so that
// line numbers match the extraction's.
std::vector<std::string> TextLinesOf(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l != "\f") lines.push_back(l);
  return lines;
}

// The library's own face's advances, kept in thousandths as a PDF font
// without Widths keeps them.
double BuiltinAdvance(fz_context* ctx, fz_font* font, int c) {
  // Cuts down instead of rounding: 0.6676 becomes 667.6, then 667, then 0.667.
  return std::floor(fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, c), 0) * 1000 + 1e-6) / 1000;
}

}  // namespace named_fonts_test

// Non-embedded named fonts (pikepdf dictionaries without FontFile or Widths):
// text equals pdftotext, advances equal fontTools' reading of the stand-in
// faces, and an unknown name takes the library's own face without an error.
TEST(SystemFonts, NamedFontsWithoutFilesTakeTheStandInFaces) {
  namespace nft = named_fonts_test;
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  const std::string path = pdf_fixtures::TextFixturePath("named-fonts.pdf");
  const char* script = getenv("VK_PDF_TEXT_FIXTURE_SCRIPT");
  // Checked before the std::string below is built, which may not be done from a null pointer.
  ASSERT_NE(script, nullptr);
  std::string judge = script;
  // Finds the judge beside the fixture script: "/a/b.py" leaves "/a/". Without a slash, rfind
  // gives npos, npos + 1 wraps to 0, and the bare file name remains.
  judge = judge.substr(0, judge.rfind('/') + 1) + "named_font_advances.py";
  const std::string judged = pdf_fixtures::ScratchDir() + "/named-fonts-advances.txt";
  ASSERT_EQ(0, pdf_fixtures::RunCommand("/usr/bin/python3 '" + judge + "' '" +
                                        pdf_fixtures::TextFixturePath("named-fonts.txt") + "' >'" + judged + "'"));
  std::map<std::string, std::vector<double>> want;  // name -> em per character
  for (const std::string& row : nft::TextLinesOf(pdf_fixtures::ReadFileBytes(judged))) {
    std::istringstream in(row);
    std::string name, cell;
    // A row is the name, a tab, then the widths; reading up to the tab allows spaces in a name.
    std::getline(in, name, '\t');
    while (in >> cell) want[name].push_back(atof(cell.c_str()));
  }
  // Five rows for six page lines, as the unknown name is not judged by this script.
  ASSERT_EQ(5u, want.size());
  const std::string text = pdf_fixtures::ScratchDir() + "/named-fonts-pdftotext.txt";
  ASSERT_EQ(0, pdf_fixtures::RunCommand("pdftotext '" + path + "' '" + text + "'"));
  const std::vector<std::string> theirs = nft::TextLinesOf(pdf_fixtures::ReadFileBytes(text));

  pdf_fixtures::ScopedContext c;
  ASSERT_EQ(v_pdf_install_system_fonts(c.ctx), 1);
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, path);
  ASSERT_NE(doc, nullptr);
  std::string error;
  const std::vector<nft::NamedFontLine> lines = nft::NamedFontLines(c.ctx, doc, &error);
  EXPECT_EQ("", error);
  ASSERT_EQ(6u, lines.size());
  // Must follow the order of the lines on the page, because line i is looked up under names[i].
  const char* names[] = {"Arial", "TimesNewRoman", "CourierNew", "Helvetica-Bold", "Symbol"};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].text);
    ASSERT_LT(i, theirs.size());
    EXPECT_EQ(theirs[i], lines[i].text);
    if (i < 5) {
      // A name the judge did not print gets an empty list here, which the size check below then
      // rejects.
      const std::vector<double>& w = want[names[i]];
      ASSERT_EQ(w.size(), lines[i].advances.size() + 1);
      // Within the thousandth of an em a PDF font keeps its widths in.
      for (size_t k = 0; k < lines[i].advances.size(); ++k) EXPECT_NEAR(w[k], lines[i].advances[k], 1e-3) << k;
    }
  }
  // The unknown name: the library's own sans face, flagged as a substitute.
  const nft::NamedFontLine& unknown = lines.back();
  EXPECT_TRUE(unknown.substitute);
  int size = 0;
  // The font data belongs to the library and is not freed here; only the font made over it is
  // dropped.
  const unsigned char* data = fz_lookup_base14_font(c.ctx, "Helvetica", &size);
  ASSERT_NE(data, nullptr);
  fz_font* own = fz_new_font_from_memory(c.ctx, nullptr, data, size, 0, 0);
  const std::string word = "Unknown AWay ivy 1";
  // The 18 characters of word match 18 advances, so the page's line holds one more character after
  // them, whose origin closes the last advance.
  ASSERT_EQ(word.size(), unknown.advances.size());
  for (size_t k = 0; k < word.size(); ++k)
    EXPECT_NEAR(nft::BuiltinAdvance(c.ctx, own, word[k]), unknown.advances[k], 1e-4) << k;
  fz_drop_font(c.ctx, own);
  // The plain text road (same filter) gives pdftotext's lines too.
  char* plain = nullptr;
  ASSERT_EQ(1, v_pdf_page_text(c.ctx, doc, 0, &plain));
  std::vector<uint8_t> bytes(plain, plain + strlen(plain));
  fz_free(c.ctx, plain);
  // Compares the whole lists, so an extra or missing line fails here as well.
  EXPECT_EQ(theirs, nft::TextLinesOf(bytes));
  fz_drop_document(c.ctx, doc);
}
