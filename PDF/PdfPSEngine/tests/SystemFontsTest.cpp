#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "PdfFontServices.h"
#include "vkstatus.h"

namespace system_fonts_test {

// fontTools' advance widths (em units) of the characters in a face.
std::vector<double> FontToolsAdvances(const std::string& file, const std::string& chars) {
  const std::string out = pdf_fixtures::ScratchDir() + "/advances.txt";
  const std::string cmd = "/usr/bin/python3 -c 'import sys\nfrom fontTools.ttLib import TTFont\n"
                          "f = TTFont(sys.argv[1]); cmap = f.getBestCmap(); upem = f[\"head\"].unitsPerEm\n"
                          "for ch in sys.argv[2]: print(f[\"hmtx\"][cmap[ord(ch)]][0] / upem)' '" +
                          file + "' '" + chars + "' >'" + out + "'";
  std::vector<double> advances;
  if (pdf_fixtures::RunCommand(cmd) != 0) return advances;
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(out);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (double a; in >> a;) advances.push_back(a);
  return advances;
}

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
  const std::string chars = "AWaiy1 ";
  const std::vector<double> want =
      system_fonts_test::FontToolsAdvances(std::string("/usr/share/fonts/truetype/liberation2/") + k.liberation, chars);
  ASSERT_EQ(want.size(), chars.size());
  pdf_fixtures::ScopedContext c;
  fz_font* font = engine_load_system_font(c.ctx, k.name, 0, 0, 0);
  ASSERT_NE(font, nullptr) << k.name;
  for (size_t i = 0; i < chars.size(); ++i) {
    const int gid = fz_encode_character(c.ctx, font, static_cast<unsigned char>(chars[i]));
    EXPECT_NEAR(fz_advance_glyph(c.ctx, font, gid, 0), want[i], k.tolerance) << k.name << " '" << chars[i] << "'";
  }
  fz_drop_font(c.ctx, font);
}

INSTANTIATE_TEST_SUITE_P(Names, SystemFontMetrics,
                         ::testing::Values(FontCase{"Arial", "LiberationSans-Regular.ttf", 1e-6},
                                           FontCase{"ABCDEF+TimesNewRomanPSMT", "LiberationSerif-Regular.ttf", 1e-6},
                                           FontCase{"CourierNew", "LiberationMono-Regular.ttf", 1e-6},
                                           FontCase{"Arial,Bold", "LiberationSans-Bold.ttf", 1e-6},
                                           FontCase{"Helvetica-Bold", "LiberationSans-Bold.ttf", 1e-3}));

TEST(SystemFonts, UnknownNamesFallBackToTheLibrarysFonts) {
  pdf_fixtures::ScopedContext c;
  fz_font* unknown = engine_load_system_font(c.ctx, "NoSuchFontXyz", 0, 0, 0);
  EXPECT_EQ(unknown, nullptr);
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
  ASSERT_EQ(v_pdf_install_system_fonts(c.ctx), 1);
  const std::string path = pdf_fixtures::TextFixturePath("system-fonts.pdf");
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, path);
  ASSERT_NE(doc, nullptr);
  char* text = nullptr;
  ASSERT_EQ(v_pdf_page_text(c.ctx, doc, 0, &text), 1);
  const std::string ours = text;
  fz_free(c.ctx, text);
  fz_drop_document(c.ctx, doc);
  const std::string out = pdf_fixtures::ScratchDir() + "/system-fonts.txt";
  ASSERT_EQ(pdf_fixtures::RunCommand("pdftotext '" + path + "' '" + out + "'"), 0);
  const std::vector<uint8_t> theirs = pdf_fixtures::ReadFileBytes(out);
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
    int symbolic = -1, script = -1;
    const int serif = v_font_serif_class(c.ctx, font, &symbolic, &script);
    // Judged by fontTools' reading of the OS/2 family class.
    const std::string out = pdf_fixtures::ScratchDir() + "/family-class.txt";
    ASSERT_EQ(pdf_fixtures::RunCommand("/usr/bin/python3 -c 'import sys\nfrom fontTools.ttLib import TTFont\n"
                                       "print(TTFont(sys.argv[1])[\"OS/2\"].sFamilyClass >> 8)' '" +
                                       std::string(f.file) + "' >'" + out + "'"),
              0);
    const std::vector<uint8_t> cls = pdf_fixtures::ReadFileBytes(out);
    const int family = atoi(std::string(cls.begin(), cls.end()).c_str());
    const int expected = family == 8 ? 0 : ((family >= 1 && family <= 5) || family == 7) ? 1 : 2;
    EXPECT_EQ(serif, expected) << f.file << " family class " << family;
    EXPECT_EQ(symbolic, 0);
    fz_drop_font(c.ctx, font);
  }
  EXPECT_EQ(v_font_serif_class(c.ctx, nullptr, nullptr, nullptr), 2);
}

namespace font_services_test {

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
  EXPECT_EQ(nullptr, v_pdf_font_drawing_engine(c.ctx));
  v_pdf_drop_font_drawing_engine(c.ctx);  // twice: nothing
  // An engine left installed goes with the context.
  ASSERT_EQ(1, v_pdf_install_system_fonts(c.ctx));
  EXPECT_NE(nullptr, v_pdf_font_drawing_engine(c.ctx));
}

TEST(FontServices, FontMapperIsMadeOnceAndKept) {
  pdf_fixtures::ScopedContext c;
  void* mapper = v_pdf_get_font_mapper(c.ctx);
  ASSERT_NE(nullptr, mapper);
  EXPECT_EQ(mapper, v_pdf_get_font_mapper(c.ctx));
  EXPECT_EQ(nullptr, v_pdf_get_font_mapper(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, v_pdf_install_load_system_font_funcs(nullptr, engine_load_system_font,
                                                                           nullptr, nullptr));
}

TEST(FontServices, ContextOfTheLibrarysOwnHasNoRecord) {
  fz_context* plain = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(nullptr, v_pdf_font_services(plain));
  EXPECT_EQ(VK_ERR_NULL_POINTER, v_pdf_install_load_system_font_funcs(plain, engine_load_system_font, nullptr, nullptr));
  EXPECT_EQ(nullptr, v_pdf_get_font_mapper(plain));
  EXPECT_EQ(1, v_pdf_install_system_fonts(plain));
  fz_drop_context(plain);
}

}  // namespace font_services_test
