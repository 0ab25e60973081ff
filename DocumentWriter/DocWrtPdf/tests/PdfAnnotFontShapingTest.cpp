/*
 * Checks that ShapeText on a font record gives the glyphs, clusters and metrics that HarfBuzz
 * gives for the same font file. A Fixture makes a factory with one composite record, and the tests
 * shape text through that record. ShapeText appends to the output array, while its count reports
 * the glyphs of the latest call alone, so a test that reuses the array clears it or indexes past
 * the older glyphs. Clusters are byte offsets into the UTF-8 text of that call. The tests rely on
 * DejaVu Sans being installed, and the comparison test also runs the hb-shape tool.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAnnotFontTestSupport.h"
#include "vkkrn.h"

using namespace annot_test;

namespace {

// The record is looked up in the factory held beside it, so the Fixture has to outlive its use. It
// stays null when the factory or the font cannot be made, which is why the tests assert on it
// first.
struct Fixture {
  FactoryPtr factory;
  PdfFontRecord* record = nullptr;
  explicit Fixture(const char* family) : factory(NewFactory()) {
    if (!factory) return;
    uint64_t index = 0;
    const uint8_t regular = 0;
    if (factory->LoadFont(family, family, kAnnotFontComposite, &regular, &index, 1) == 1)
      record = factory->Record(index);
  }
};

// What the hb-shape tool makes of the text: {glyph, cluster} per glyph.
std::vector<std::pair<unsigned, unsigned>> HbShape(const std::string& font, unsigned face, const std::string& text) {
  std::string out;
  // Byte clusters and cluster level 1, which keeps a combining mark's cluster apart from its base
  // letter, have to match what ShapeText does, or the cluster comparison fails. The text sits
  // between single quotes, so a case must not contain one.
  const std::string cmd = "hb-shape --no-glyph-names --no-positions --face-index=" + std::to_string(face) +
                          " --cluster-level=1 --utf8-clusters " + font + " '" + text + "' 2>/dev/null";
  std::vector<std::pair<unsigned, unsigned>> glyphs;
  if (RunCommand(cmd, &out) != 0) return glyphs;
  std::string body;
  // The tool prints a line such as [43=0|72=1]. Without brackets and newline it splits at '|' into
  // "43=0" and "72=1", giving glyph 43 at cluster 0 and glyph 72 at cluster 1.
  for (char c : out)
    if (c != '[' && c != ']' && c != '\n') body += c;
  std::stringstream items(body);
  std::string item;
  while (std::getline(items, item, '|')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    glyphs.emplace_back(std::stoul(item.substr(0, eq)), std::stoul(item.substr(eq + 1)));
  }
  return glyphs;
}

}  // namespace

TEST(PdfAnnotFontShaping, GlyphsAndClustersAreHarfBuzzs) {
  struct Case {
    const char* family;
    const char* file;
    unsigned face;
    const char* text;
  } cases[] = {
      {"DejaVu Sans", kDejaVuSans, 0, "Hello, World"},
      {"DejaVu Sans", kDejaVuSans, 0, "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},              // Greek
      {"DejaVu Sans", kDejaVuSans, 0, "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C"},              // Cyrillic
      {"DejaVu Sans", kDejaVuSans, 0, "a\xCC\x88 q\xCC\xA3\xCC\x81 e\xCC\x81"},                  // combining marks
      {"DejaVu Sans", kDejaVuSans, 0, "office fit"},                                            // ligatures
      {"WenQuanYi Micro Hei", kWenQuanYi, 0, "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89 abc"},       // CJK
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A case whose font is not installed is passed over without failing.
    if (!FileExists(c.file)) continue;
    Fixture fx(c.family);
    ASSERT_NE(nullptr, fx.record);
    ShapedGlyphArray out;
    uint64_t count = 0;
    ASSERT_EQ(1, fx.record->ShapeText(c.text, std::strlen(c.text), &out, &count, 0));
    const auto expected = HbShape(c.file, c.face, c.text);
    // An empty list means the tool is absent or failed. Stopping here keeps that apart from a real
    // difference in shaping and guards the indexing below.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected.size(), count);
    ASSERT_EQ(count, out.Count());
    for (uint64_t i = 0; i < count; ++i) {
      EXPECT_EQ(expected[i].first, out[i].glyph) << i;
      EXPECT_EQ(expected[i].second, out[i].cluster) << i;
      EXPECT_TRUE(out[i].flags & kShapedGlyph);
    }
  }
}

TEST(PdfAnnotFontShaping, CharactersPositionsAndExtents) {
  Fixture fx("DejaVu Sans");
  ASSERT_NE(nullptr, fx.record);
  HbFont hb(kDejaVuSans);
  ShapedGlyphArray out;
  uint64_t count = 0;
  // "fi" is one ligature glyph standing for two characters.
  ASSERT_EQ(1, fx.record->ShapeText("fi", 2, &out, &count, 0));
  ASSERT_EQ(1u, count);
  EXPECT_EQ(0u, out[0].cluster);
  // No single character stands behind the ligature, so -1 takes the place of a code point.
  EXPECT_EQ(-1, out[0].character);
  // "é" in two bytes, appended after the ligature.
  ASSERT_EQ(1, fx.record->ShapeText("\xC3\xA9", 2, &out, &count, 0));
  // The count covers this call's one glyph although the array now holds two, and the new glyph's
  // cluster starts again at 0.
  ASSERT_EQ(1u, count);
  ASSERT_EQ(2u, out.Count());
  const ShapedGlyph& e = out[1];
  EXPECT_EQ(0xE9, e.character);
  EXPECT_EQ(0u, e.cluster);
  EXPECT_EQ(hb.Glyph(0xE9), e.glyph);
  EXPECT_EQ(kShapedGlyph | kShapedPositions | kShapedExtents, e.flags);
  // Positions count 64 units per em.
  EXPECT_NEAR(64.0 * hb.Advance(e.glyph) / hb.Upem(), e.xAdvance, 1e-3);
  EXPECT_EQ(0.0, e.yAdvance);
  int x0, y0, x1, y1;
  ASSERT_TRUE(hb.Extents(e.glyph, &x0, &y0, &x1, &y1));
  EXPECT_NEAR(64.0 * x0 / hb.Upem(), e.xBearing, 1e-2);
  // The vertical bearing is the top edge of the glyph box, hence y1 and not y0.
  EXPECT_NEAR(64.0 * y1 / hb.Upem(), e.yBearing, 1e-2);
  EXPECT_NEAR(64.0 * (x1 - x0) / hb.Upem(), e.width, 1e-2);
  // A lone lead byte at the end decodes as U+FFFD.
  out.Clear();
  ASSERT_EQ(1, fx.record->ShapeText("A\xC3", 2, &out, &count, 0));
  ASSERT_EQ(2u, count);
  EXPECT_EQ('A', out[0].character);
  EXPECT_EQ(0xFFFD, out[1].character);
  // The stray byte is the second of the text, so its cluster is 1.
  EXPECT_EQ(1u, out[1].cluster);
  // Right-to-left output runs the clusters backwards: no single characters.
  out.Clear();
  ASSERT_EQ(1, fx.record->ShapeText("abc", 3, &out, &count, 1));
  ASSERT_EQ(3u, count);
  // The first glyph out belongs to 'c', which is byte 2 of the text.
  EXPECT_EQ(2u, out[0].cluster);
  EXPECT_EQ(-1, out[0].character);
}

TEST(PdfAnnotFontShaping, EmptyTextAndBadInput) {
  Fixture fx("DejaVu Sans");
  ASSERT_NE(nullptr, fx.record);
  ShapedGlyphArray out;
  // Starting at 7 shows that ShapeText itself writes the zero.
  uint64_t count = 7;
  ASSERT_EQ(1, fx.record->ShapeText("", 0, &out, &count, 0));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(0u, out.Count());
  EXPECT_EQ(VK_ERR_NULL_POINTER, fx.record->ShapeText(nullptr, 3, &out, &count, 0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, fx.record->ShapeText("a", 1, nullptr, &count, 0));
  // A font whose file the drawing library cannot deliver.
  FakeFont* font = MakeFakeFont({500});
  // Slot8 of the fake font now answers 0xFFFFFFFF instead of the file's size or bytes.
  font->fileFails = true;
  uint64_t index = 0;
  ASSERT_EQ(1, fx.factory->CreateFontRecord(font, "Fake", "Fake", 0, 0, &index));
  ASSERT_EQ(1, fx.record->ShapeText("ab", 2, &out, &count, 0));
  // The array already holds glyphs from a good record, so the checks below can show that a failing
  // call leaves them alone and still sets the count to 0.
  const uint64_t before = out.Count();
  EXPECT_EQ(VK_ERR_TTF_SHORT_DATA, fx.factory->Record(index)->ShapeText("ab", 2, &out, &count, 0));
  EXPECT_EQ(before, out.Count());
  EXPECT_EQ(0u, count);
}

TEST(PdfAnnotFontShaping, ThreadsShapeOneAtATimeWithTheSameResult) {
  const std::string text = "Shaping \xCE\xA9 \xD0\x96 office";
  Fixture reference("DejaVu Sans");
  ASSERT_NE(nullptr, reference.record);
  ShapedGlyphArray expected;
  uint64_t count = 0;
  ASSERT_EQ(1, reference.record->ShapeText(text.data(), text.size(), &expected, &count, 0));
  std::vector<std::thread> threads;
  // Four threads may add to this at once, so it is atomic. They count failures, and the main
  // thread does the checking after the joins.
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      Fixture fx("DejaVu Sans");  // a record is used by one thread at a time
      for (int round = 0; round < 5; ++round) {
        // A fresh array per round is needed because ShapeText appends.
        ShapedGlyphArray out;
        uint64_t n = 0;
        // The sizes are compared before memcmp runs, so it does not read past the shorter array.
        // It compares whole elements byte for byte, including any padding in ShapedGlyph.
        if (!fx.record || fx.record->ShapeText(text.data(), text.size(), &out, &n, 0) != 1 || n != count ||
            std::memcmp(out.Items(), expected.Items(), n * sizeof(ShapedGlyph)) != 0)
          ++mismatches;
      }
    });
  // The threads use locals of this test by reference, so they must end before the result is read
  // and the locals go away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(0, mismatches.load());
}
