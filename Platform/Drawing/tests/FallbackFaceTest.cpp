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

// Text shaped in a Latin face without a language: the faces of the
// characters it lacks.
std::vector<const Face*> FallbackFaces(const char* utf8, const char* family) {
  const Face* latin = FaceTable::Instance().Resolve("Liberation Serif", 0, nullptr).face;
  vkdrw::DecodedText text;
  vkdrw::ShapedText shaped;
  std::vector<const Face*> out;
  if (!latin || !vkdrw::DecodeUtf8(utf8, -1, text)) return out;
  vkdrw::ShapeText(latin, 0, 20.0, text, shaped, family);
  for (const vkdrw::GlyphItem& g : shaped.glyphs) {
    EXPECT_NE(g.face->Glyph(text.cps[size_t(g.cp)]), 0u) << utf8 << " " << g.face->family;
    if (g.face != latin) out.push_back(g.face);
  }
  return out;
}

TEST(FallbackFace, AWordOfKanaAndKanjiKeepsOneFace) {
  if (!SerifCjkInstalled()) GTEST_SKIP() << "no serif face with Chinese characters is installed";
  // Kanji, kana and ideographic punctuation; kanji and Hangul; each alone
  // and after Latin text, with and without a family.
  struct Case {
    const char* text;
    const char* family;
    size_t fallbacks;
  } cases[] = {{"\xE9\xA3\x9F\xE3\x81\xB9\xE3\x82\x8B\xE3\x80\x82", "serif", 4},        // 食べる。
               {"ab \xE9\xA3\x9F\xE3\x81\xB9\xE3\x82\x8B\xE3\x80\x82", "", 4},
               {"\xE9\x9F\x93\xEA\xB5\xAD", "serif", 2},                                     // 韓국
               {"\xE9\x9F\x93\xEA\xB5\xAD\xE3\x80\x82x", "sans-serif", 3}};
  for (const Case& c : cases) {
    const std::vector<const Face*> faces = FallbackFaces(c.text, c.family);
    ASSERT_EQ(faces.size(), c.fallbacks) << c.text;
    for (const Face* f : faces) EXPECT_EQ(f, faces[0]) << c.text << ": " << faces[0]->family << ", " << f->family;
  }
  // The text's language is the one a caller would give: kana make it
  // Japanese, Hangul Korean, kanji alone Chinese.
  auto first = [](const char* text) {
    const std::vector<const Face*> faces = FallbackFaces(text, "serif");
    return faces.empty() ? nullptr : faces[0];
  };
  EXPECT_EQ(first("\xE9\xA3\x9F\xE3\x81\xB9"), FaceTable::Instance().FallbackFor(0x98DF, 0, "serif", "ja"));
  EXPECT_EQ(first("\xE9\x9F\x93\xEA\xB5\xAD"), FaceTable::Instance().FallbackFor(0x97D3, 0, "serif", "ko_KR"));
  EXPECT_EQ(first("\xE9\xA3\x9F\xE3\x80\x82"), FaceTable::Instance().FallbackFor(0x98DF, 0, "serif", "zh-CN"));
}

TEST(FallbackFace, OtherCharactersIgnoreTheFamily) {
  // An arrow (and an accented letter) takes the best-covering face, whatever
  // family was asked for and whatever East Asian text it stands in.
  const Face* bare = FaceTable::Instance().FallbackFor(0x2192, 0);
  if (!bare) GTEST_SKIP() << "no installed face has U+2192";
  for (const char* family : {"", "serif", "sans-serif", "SimSun", "No Such Family 7"})
    EXPECT_EQ(FaceTable::Instance().FallbackFor(0x2192, 0, family), bare) << family;
  const Face* latin = FaceTable::Instance().Resolve("Liberation Serif", 0, nullptr).face;
  ASSERT_NE(latin, nullptr);
  if (latin->Glyph(0x2192)) return;  // nothing falls back in the shaped text
  for (const char* text : {"\xE2\x86\x92", "\xE9\xA3\x9F\xE2\x86\x92\xE3\x81\xB9"}) {
    vkdrw::DecodedText decoded;
    vkdrw::ShapedText shaped;
    ASSERT_TRUE(vkdrw::DecodeUtf8(text, -1, decoded));
    vkdrw::ShapeText(latin, 0, 20.0, decoded, shaped, "serif");
    for (const vkdrw::GlyphItem& g : shaped.glyphs)
      if (decoded.cps[size_t(g.cp)] == 0x2192) {
        EXPECT_EQ(g.face, bare) << text << ": " << g.face->family;
      }
  }
}

TEST(FallbackFace, LanguageOfEastAsianBlocks) {
  struct Case {
    uint32_t cp;
    const char* language;
  } cases[] = {{0x0041, ""},       {0x2192, ""},       {0x3002, "zh-cn"},  {0x3042, "ja"},     {0x30FF, "ja"},
               {0x3131, "ko"},     {0x3190, "ja"},     {0x319F, "ja"},     {0x31C0, "zh-cn"},  {0x31EF, "zh-cn"},
               {0x31F0, "ja"},     {0x3200, "ko"},     {0x3220, "zh-cn"},  {0x3260, "ko"},     {0x327F, "ko"},
               {0x3280, "zh-cn"},  {0x32D0, "ja"},     {0x32FE, "ja"},     {0x3300, "ja"},     {0x3357, "ja"},
               {0x3358, "zh-cn"},  {0x33FF, "zh-cn"},  {0x4DBF, "zh-cn"},  {0x4DC0, ""},       {0x4DFF, ""},
               {0x4E00, "zh-cn"},  {0xAC00, "ko"},     {0xFF01, "zh-cn"},  {0xFF71, "ja"},     {0xFFA1, "ko"},
               {0x1B000, "ja"},    {0x1B16F, "ja"},    {0x1B170, ""},      {0x20000, "zh-cn"}, {0x40000, ""},
               {0x32FF, "ja"},     {0x337A, "zh-cn"},  {0x337B, "ja"},     {0x337F, "ja"},     {0x3380, "zh-cn"}};
  for (const Case& c : cases) EXPECT_STREQ(vkdrw::LanguageOf(c.cp), c.language) << std::hex << c.cp;
  EXPECT_STREQ(vkdrw::TextLanguageOf({0x98DF, 0x3079, 0xAC00}), "ja");
  EXPECT_STREQ(vkdrw::TextLanguageOf({0x97D3, 0xAD6D, 0x3002}), "ko");
  EXPECT_STREQ(vkdrw::TextLanguageOf({0x98DF, 0x3002, 'a'}), "zh-cn");
  // A given language as fontconfig spells it, its length bounded.
  EXPECT_EQ(vkdrw::FallbackRequest(0, "serif", "zh_TW").language, "zh-tw");
  EXPECT_EQ(vkdrw::FallbackRequest(0, "serif", "ja_JP").language, "ja");
  EXPECT_EQ(vkdrw::FallbackRequest(0, "serif", "ko-KR").language, "ko");
  EXPECT_EQ(vkdrw::FallbackRequest(0, "serif", "kok").language, "kok");
  const vkdrw::FallbackRequest huge(0, std::string(100000, 'F'), std::string(100000, 'x'));
  EXPECT_LT(huge.key.size(), 400u);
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

// More picks than the table holds (16384 across all requests) and more
// families than it ranks (256): threads picking while others clear both
// still get the face one thread gets, and always one having the character.
TEST(FallbackFace, ThreadsAgreeWhileTheBoundedCachesStartOver) {
  const uint32_t first = 0x4E00, count = 17000;
  std::vector<const Face*> expected(count);
  for (uint32_t i = 0; i < count; ++i) expected[i] = FaceTable::Instance().FallbackFor(first + i, 0, "serif", "ja");
  if (!expected[0]) GTEST_SKIP() << "no installed face has U+4E00";
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t n = 0; n < count; ++n) {
        const uint32_t i = (n * 7919u + uint32_t(t) * 4241u) % count;
        if (FaceTable::Instance().FallbackFor(first + i, 0, "serif", "ja") != expected[i]) ++mismatches[t];
        if (n % 200 == 0) {
          const Face* f =
              FaceTable::Instance().FallbackFor(first + i, 0, "Family " + std::to_string(n / 200 + count * t), "ja");
          if (f && !f->Glyph(first + i)) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
