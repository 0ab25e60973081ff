// Fallback faces: the requested family and the text's language steer which
// installed face draws a character the primary face lacks, and a face that
// lacks the character is never chosen.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "FontFace.h"
#include "FontImpl.h"
#include "TestBitmap.h"
#include "TextDrawing.h"
#include "TextLayout.h"

namespace {

using vkdrw::Face;
using vkdrw::FaceTable;

// Serif faces with Chinese characters a machine may have installed.
const char* const kSerifCjk[] = {"Noto Serif CJK SC", "Noto Serif CJK TC", "Noto Serif CJK JP", "Source Han Serif SC",
                                 "AR PL UMing CN",    "AR PL UMing TW",    "IPAMincho",         "IPAexMincho"};

bool IsSerifCjk(const Face* f) {
  if (!f) return false;
  for (const char* name : kSerifCjk)
    if (f->family == name) return true;
  return false;
}

bool SerifCjkInstalled() {
  for (const char* name : kSerifCjk) {
    const Face* f = FaceTable::Instance().Resolve(name, 0, nullptr).face;
    if (f && f->family == name && f->Glyph(0x4E2D)) return true;
  }
  return false;
}

TEST(FallbackFace, SerifFamilyGetsASerifCjkFace) {
  if (!SerifCjkInstalled()) GTEST_SKIP() << "no serif face with Chinese characters is installed";
  // A serif request, with the run's language or with the one of the
  // characters' script, and the family's bold.
  struct Case {
    const char* family;
    const char* language;
    uint32_t style;
  } cases[] = {{"serif", "zh-cn", 0}, {"serif", "", 0}, {"Times New Roman", "zh-CN", 0}, {"serif", "zh-cn", 1}};
  for (const Case& c : cases) {
    for (uint32_t cp : {0x4E2Du, 0x6587u, 0x3002u}) {
      const Face* f = FaceTable::Instance().FallbackFor(cp, c.style, c.family, c.language);
      ASSERT_NE(f, nullptr) << c.family;
      EXPECT_TRUE(IsSerifCjk(f)) << c.family << " " << c.language << " U+" << std::hex << cp << ": " << f->family;
      EXPECT_NE(f->Glyph(cp), 0u);
    }
  }
  // Text shaped in a substitute face that lacks the characters takes the
  // fallback of the family asked for.
  const Face* latin = FaceTable::Instance().Resolve("Liberation Serif", 0, nullptr).face;
  ASSERT_NE(latin, nullptr);
  ASSERT_EQ(latin->Glyph(0x4E2D), 0u);
  vkdrw::DecodedText text;
  ASSERT_TRUE(vkdrw::DecodeUtf8("a\xE4\xB8\xAD" "b", -1, text));
  vkdrw::ShapedText shaped;
  vkdrw::ShapeText(latin, 0, 20.0, text, shaped, "serif", "zh-cn");
  ASSERT_EQ(shaped.glyphs.size(), 3u);
  EXPECT_EQ(shaped.glyphs[0].face, latin);
  EXPECT_TRUE(IsSerifCjk(shaped.glyphs[1].face)) << shaped.glyphs[1].face->family;
  EXPECT_EQ(shaped.glyphs[2].face, latin);
}

TEST(FallbackFace, EngineFontFallsBackForTheFamilyItWasAskedFor) {
  if (!SerifCjkInstalled()) GTEST_SKIP() << "no serif face with Chinese characters is installed";
  EngineHolder e(nullptr);
  auto* font = dynamic_cast<vkdrw::FontImpl*>(e.Font("Times New Roman", 12));
  ASSERT_NE(font, nullptr);
  if (font->face()->Glyph(0x6587)) GTEST_SKIP() << "the serif substitute has Chinese characters itself";
  vkdrw::DecodedText text;
  ASSERT_TRUE(vkdrw::DecodeUtf8("x\xE6\x96\x87", -1, text));
  const vkdrw::PointD origin{0, 0};
  vkdrw::TextBlock block;
  vkdrw::LayoutTextBlock(text, font, 96, nullptr, &origin, nullptr, block);
  ASSERT_EQ(block.shaped.glyphs.size(), 2u);
  EXPECT_TRUE(IsSerifCjk(block.shaped.glyphs[1].face)) << block.shaped.glyphs[1].face->family;
}

// Requests of every kind, for characters of several scripts and one no
// face has (a private-use character of plane 16).
struct Request {
  uint32_t cp;
  std::string family, language;
  uint32_t style;
};

std::vector<Request> Requests() {
  std::vector<Request> out;
  const char* families[] = {"", "SimSun", "serif", "sans-serif", "Liberation Serif", "No Such Family 7", "Wingdings"};
  const char* languages[] = {"", "zh-cn", "ja", "ko", "ar", "not a language"};
  const uint32_t cps[] = {0x4E2D, 0x3042, 0xAC00, 0x2192, 0x05D0, 0x00E9, 0xFF21, 0x10FFFD};
  for (const char* family : families)
    for (const char* language : languages)
      for (uint32_t cp : cps) out.push_back({cp, family, language, cp % 4});
  return out;
}

TEST(FallbackFace, ChosenFaceAlwaysHasTheCharacter) {
  int found = 0;
  for (const Request& r : Requests()) {
    const Face* f = FaceTable::Instance().FallbackFor(r.cp, r.style, r.family, r.language);
    if (r.cp == 0x10FFFD) {
      EXPECT_EQ(f, nullptr) << r.family;
      continue;
    }
    if (!f) continue;
    ++found;
    EXPECT_NE(f->Glyph(r.cp), 0u) << f->family << " for U+" << std::hex << r.cp << " " << r.family << " "
                                  << r.language;
    // The same request answers the same face.
    EXPECT_EQ(FaceTable::Instance().FallbackFor(r.cp, r.style, r.family, r.language), f);
  }
  EXPECT_GT(found, 0) << "no installed face has any of the characters";
}

TEST(FallbackFace, ConcurrentCallsAgreeWithOneThread) {
  const std::vector<Request> requests = Requests();
  std::vector<const Face*> expected;
  for (const Request& r : requests)
    expected.push_back(FaceTable::Instance().FallbackFor(r.cp, r.style, r.family, r.language));
  // More distinct families than the table remembers, so threads also meet
  // it starting over while others read it.
  std::vector<std::thread> threads;
  std::vector<int> mismatches(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < requests.size(); ++i) {
        const size_t k = (i * 7 + size_t(t) * 13) % requests.size();
        const Request& r = requests[k];
        if (FaceTable::Instance().FallbackFor(r.cp, r.style, r.family, r.language) != expected[k]) ++mismatches[t];
        const Face* f = FaceTable::Instance().FallbackFor(0x4E2D, 0, "Family " + std::to_string(i % 300 + 300 * t));
        if (f && !f->Glyph(0x4E2D)) ++mismatches[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
