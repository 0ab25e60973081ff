#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <string>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "vkstatus.h"

namespace compatible_fonts_test {

const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

struct ScoreCase {
  uint8_t style;
  std::string file;
  int result;
  int score;
};

}  // namespace compatible_fonts_test

using compatible_fonts_test::ScoreCase;

class CompatibleFontScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(CompatibleFontScore, ScoresAndStops) {
  pdf_fixtures::ScopedContext c;
  const ScoreCase& k = GetParam();
  VCompatibleFontRequest request{c.ctx, k.style, nullptr, 0};
  EXPECT_EQ(compatible_font_found(&request, "", k.file.c_str(), 0), k.result) << k.file;
  EXPECT_EQ(request.bestScore, k.score) << k.file;
  EXPECT_NE(request.best, nullptr);
  fz_drop_font(c.ctx, request.best);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, CompatibleFontScore,
    ::testing::Values(
        // Bold, italic and any serif class: 14, the search stops.
        ScoreCase{4 | 8 | 2, compatible_fonts_test::kLiberation + "LiberationSerif-BoldItalic.ttf", 2, 14},
        // Bold and italic match, serif class unknown (0 in OS/2): 13 stops too.
        ScoreCase{4 | 8 | 1, compatible_fonts_test::kDejaVu + "DejaVuSans-BoldOblique.ttf", 2, 13},
        // Only the serif class matches: 2, the search goes on.
        ScoreCase{4 | 8 | 1, compatible_fonts_test::kLiberation + "LiberationSerif-Regular.ttf", 1, 2},
        // Italic matches, sans against serif wanted: 4.
        ScoreCase{1, compatible_fonts_test::kLiberation + "LiberationSans-Bold.ttf", 1, 4}));

TEST(CompatibleFonts, TiesKeepTheFirstAndBadCandidatesEndTheSearch) {
  pdf_fixtures::ScopedContext c;
  VCompatibleFontRequest request{c.ctx, 1, nullptr, 0};
  const std::string serif = compatible_fonts_test::kLiberation + "LiberationSerif-Regular.ttf";
  const std::string serif2 = compatible_fonts_test::kDejaVu + "DejaVuSerif.ttf";
  ASSERT_EQ(compatible_font_found(&request, "", serif.c_str(), 0), 2);  // 8 + 4 + 2
  fz_font* first = request.best;
  request.bestScore = 14;  // anything scoring the same or less leaves the first
  EXPECT_EQ(compatible_font_found(&request, "", serif2.c_str(), 0), 1);
  EXPECT_EQ(request.best, first);
  EXPECT_EQ(compatible_font_found(&request, "", nullptr, 0), VK_ERR_NULL_POINTER);
  EXPECT_EQ(compatible_font_found(nullptr, "", serif.c_str(), 0), VK_ERR_NULL_POINTER);
  const std::string notAFont = pdf_fixtures::ScratchDir() + "/not-a-font.ttf";
  ASSERT_EQ(pdf_fixtures::RunCommand("echo plain text > '" + notAFont + "'"), 0);
  EXPECT_LT(compatible_font_found(&request, "", notAFont.c_str(), 0), 0);
  EXPECT_EQ(request.best, first);
  fz_drop_font(c.ctx, request.best);
}

// Characters the form fonts lack get an installed face that has them, in the
// wanted style where one exists.
TEST(CompatibleFonts, FindsAFaceCoveringTheCharacter) {
  pdf_fixtures::ScopedContext c;
  for (uint32_t ch : {0x0627u, 0x05D0u, 0x0985u, 0x4E2Du, 0x20ACu}) {
    fz_font* font = load_compatible_font(c.ctx, ch, 0, 0, 2);
    ASSERT_NE(font, nullptr) << std::hex << ch;
    EXPECT_NE(fz_encode_character(c.ctx, font, int(ch)), 0) << std::hex << ch;
    fz_drop_font(c.ctx, font);
  }
  fz_font* bold = load_compatible_font(c.ctx, 'A', 1, 0, 1);
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(fz_font_is_bold(c.ctx, bold));
  EXPECT_FALSE(fz_font_is_italic(c.ctx, bold));
  fz_drop_font(c.ctx, bold);
  EXPECT_EQ(load_compatible_font(c.ctx, 0x10FFFF + 1, 0, 0, 2), nullptr);
  EXPECT_EQ(load_compatible_font(nullptr, 'A', 0, 0, 2), nullptr);
}
