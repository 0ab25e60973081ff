// Text layout: printable ASCII in one face takes a short road through
// decoding, shaping and line breaking; it must give what the general road
// gives, glyph for glyph and to the last bit of every advance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FontFace.h"
#include "TextLayout.h"

namespace {

const vkdrw::Face* Serif() { return vkdrw::FaceTable::Instance().Resolve("Liberation Serif", 0, nullptr).face; }

std::string Printable(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char(0x20 + (i * 37 + i / 95) % 95);
  return s;
}

TEST(TextLayout, PlainAsciiShapesAndBreaksAsTheGeneralRoad) {
  const vkdrw::Face* face = Serif();
  ASSERT_NE(face, nullptr);
  const std::string texts[] = {"", " ", "a", "word ", "two words  ", "   ", "  lead", "x-y z", "~!@#$%^&*()_+{}|:<>?",
                               Printable(95), Printable(700)};
  for (const std::string& text : texts) {
    for (double size : {12.5, 25.0, 1000.0 / 3}) {
      vkdrw::DecodedText plain;
      ASSERT_TRUE(vkdrw::DecodeUtf8(text.data(), int32_t(text.size()), plain));
      vkdrw::ShapedText fast;
      vkdrw::ShapeText(face, 0, size, plain, fast);
      EXPECT_EQ(fast.plainAscii, true) << text;
      // The same text followed by a Latin-1 letter goes the general way;
      // its head must be laid out alike.
      const std::string longer = text + "\xC3\xA9";
      vkdrw::DecodedText mixed;
      ASSERT_TRUE(vkdrw::DecodeUtf8(longer.data(), int32_t(longer.size()), mixed));
      vkdrw::ShapedText general;
      vkdrw::ShapeText(face, 0, size, mixed, general);
      ASSERT_FALSE(general.plainAscii);
      const size_t n = text.size();
      ASSERT_EQ(fast.glyphs.size(), n);
      ASSERT_EQ(fast.advance.size(), n);
      ASSERT_EQ(fast.prefix.size(), n + 1);
      ASSERT_EQ(general.glyphs.size(), n + 1);
      for (size_t i = 0; i < n; ++i) {
        const vkdrw::GlyphItem &a = fast.glyphs[i], &b = general.glyphs[i];
        EXPECT_EQ(a.glyph, b.glyph);
        EXPECT_EQ(a.face, b.face);
        EXPECT_EQ(std::memcmp(&a.x, &b.x, sizeof a.x), 0) << text << " glyph " << i;
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.cp, b.cp);
        EXPECT_EQ(std::memcmp(&fast.advance[i], &general.advance[i], sizeof(double)), 0);
      }
      for (size_t i = 0; i <= n; ++i)
        ASSERT_EQ(std::memcmp(&fast.prefix[i], &general.prefix[i], sizeof(double)), 0) << text << " prefix " << i;
      // Lines: the flag cleared sends the same shaping the general way.
      vkdrw::ShapedText slow = fast;
      slow.plainAscii = false;
      for (bool trailing : {false, true}) {
        for (double width : {0.0, 40.0}) {
          vkdrw::LineOptions options;
          options.maxWidth = width;
          options.trailingSpaces = trailing;
          std::vector<vkdrw::TextLine> quick, full;
          vkdrw::BreakLines(plain, fast, options, quick);
          vkdrw::BreakLines(plain, slow, options, full);
          ASSERT_EQ(quick.size(), full.size()) << text;
          for (size_t l = 0; l < quick.size(); ++l) {
            EXPECT_EQ(quick[l].begin, full[l].begin);
            EXPECT_EQ(quick[l].end, full[l].end);
            EXPECT_EQ(quick[l].next, full[l].next);
            EXPECT_EQ(quick[l].fitEnd, full[l].fitEnd);
            EXPECT_EQ(std::memcmp(&quick[l].width, &full[l].width, sizeof(double)), 0) << text;
          }
        }
      }
    }
  }
}

TEST(TextLayout, TextsOutsidePlainAsciiTakeTheGeneralRoad) {
  const vkdrw::Face* face = Serif();
  ASSERT_NE(face, nullptr);
  // A tab, hard breaks, a control character, DEL, Latin-1, a ligature, a
  // combining mark, Hebrew and a character the face lacks.
  const char* texts[] = {"a\tb", "line\nbreak", "cr\r\nlf", "bell\x07", "del\x7F", "caf\xC3\xA9",
                         "\xEF\xAC\x81x", "e\xCC\x81", "\xD7\xA9\xD7\x9C", "\xE4\xB8\xAD"};
  for (const char* text : texts) {
    vkdrw::DecodedText decoded;
    ASSERT_TRUE(vkdrw::DecodeUtf8(text, -1, decoded));
    vkdrw::ShapedText shaped;
    vkdrw::ShapeText(face, 0, 25, decoded, shaped);
    EXPECT_FALSE(shaped.plainAscii) << text;
  }
  // Hard breaks still make lines.
  vkdrw::DecodedText decoded;
  ASSERT_TRUE(vkdrw::DecodeUtf8("one\ntwo", -1, decoded));
  vkdrw::ShapedText shaped;
  vkdrw::ShapeText(face, 0, 25, decoded, shaped);
  std::vector<vkdrw::TextLine> lines;
  vkdrw::BreakLines(decoded, shaped, vkdrw::LineOptions(), lines);
  EXPECT_EQ(lines.size(), 2u);
}

TEST(TextLayout, Utf8DecodingKeepsEveryElementOffset) {
  struct Case {
    const char* text;
    std::vector<uint32_t> cps;
    std::vector<int32_t> source;
  };
  const Case cases[] = {
      {"", {}, {0}},
      {"abc", {'a', 'b', 'c'}, {0, 1, 2, 3}},
      {"ab\xC3\xA9z", {'a', 'b', 0xE9, 'z'}, {0, 1, 2, 4, 5}},
      {"\xE2\x82\xAC!", {0x20AC, '!'}, {0, 3, 4}},
      // A bad byte counts one and stands for U+FFFD; ASCII after it decodes.
      {"a\xFF" "b", {'a', 0xFFFD, 'b'}, {0, 1, 2, 3}},
      {"\xF0\x9F\x98\x80x", {0x1F600, 'x'}, {0, 4, 5}},
  };
  for (const Case& c : cases) {
    vkdrw::DecodedText out;
    out.cps = {7, 7, 7};  // left over from an earlier text
    out.source = {9};
    ASSERT_TRUE(vkdrw::DecodeUtf8(c.text, -1, out));
    EXPECT_EQ(out.cps, c.cps) << c.text;
    EXPECT_EQ(out.source, c.source) << c.text;
  }
  vkdrw::DecodedText out;
  EXPECT_FALSE(vkdrw::DecodeUtf8(nullptr, 3, out));
}

}  // namespace

// Spaces a face has no glyph for (the math face lacks the thin space pandoc
// writes between an integrand and its dx): nothing drawn, not the
// missing-glyph box, and the width their name gives.
TEST(TextLayout, ASpaceTheFaceLacksDrawsNothingAndKeepsItsWidth) {
  const vkdrw::Face* face = vkdrw::FaceTable::Instance().Resolve("Noto Sans Math", 0, nullptr).face;
  if (!face || face->Glyph(0x2009) || face->Glyph(0x2003)) GTEST_SKIP() << "no math face lacking the spaces";
  const double size = 40;
  struct Case {
    const char* text;
    double ems;  // the space's width
  };
  const Case cases[] = {{"x\xE2\x80\x89" "d", 1.0 / 5}, {"x\xE2\x80\x83" "d", 1}, {"x\xE2\x80\x8A" "d", 1.0 / 16},
                        {"x\xE2\x81\x9F" "d", 4.0 / 18}, {"x\xE2\x80\x86" "d", 1.0 / 6}};
  for (const Case& c : cases) {
    vkdrw::DecodedText decoded;
    ASSERT_TRUE(vkdrw::DecodeUtf8(c.text, -1, decoded));
    vkdrw::ShapedText shaped;
    vkdrw::ShapeText(face, 0, size, decoded, shaped);
    ASSERT_EQ(shaped.advance.size(), 3u) << c.text;
    EXPECT_DOUBLE_EQ(shaped.advance[1], c.ems * size) << c.text;
    for (const vkdrw::GlyphItem& glyph : shaped.glyphs) EXPECT_NE(glyph.glyph, 0u) << c.text;
    EXPECT_EQ(shaped.glyphs.size(), 2u) << c.text;
  }
}

// A face with no U+0020 (a script-capitals face): its spaces draw nothing
// and advance a quarter em on the ASCII road as on the general one, and a
// tab four of them.
TEST(TextLayout, AFaceWithNoSpaceAdvancesAQuarterEmOnBothRoads) {
  const vkdrw::Face* face = vkdrw::FaceTable::Instance().Resolve("rsfs10", 0, nullptr).face;
  if (!face || face->Glyph(' ') || !face->Glyph('A') || !face->Glyph('B')) GTEST_SKIP() << "no face lacking U+0020";
  const double size = 40;
  const char* texts[] = {"A B", "A B\xC3\xA9", "A\tB"};
  std::vector<double> first;
  for (const char* text : texts) {
    vkdrw::DecodedText decoded;
    ASSERT_TRUE(vkdrw::DecodeUtf8(text, -1, decoded));
    vkdrw::ShapedText shaped;
    vkdrw::ShapeText(face, 0, size, decoded, shaped);
    EXPECT_FALSE(shaped.plainAscii) << text;
    ASSERT_GE(shaped.advance.size(), 3u) << text;
    EXPECT_DOUBLE_EQ(shaped.advance[1], text[1] == '\t' ? size : size / 4) << text;
    for (const vkdrw::GlyphItem& glyph : shaped.glyphs) {
      EXPECT_NE(glyph.glyph, 0u) << text;
      EXPECT_NE(glyph.cp, 1) << text;
    }
    if (first.empty()) {
      first = shaped.prefix;
    } else if (text[1] == ' ') {
      for (size_t c = 0; c < first.size(); ++c) EXPECT_DOUBLE_EQ(shaped.prefix[c], first[c]) << text;
    }
  }
}

// Figure and punctuation spaces a face lacks take its digit's and full
// stop's advance, or a quarter em where it has neither.
TEST(TextLayout, FigureAndPunctuationSpacesTakeTheDigitAndFullStop) {
  const double size = 40;
  int tried = 0;
  for (const char* family : {"Noto Sans Math", "rsfs10"}) {
    const vkdrw::Face* face = vkdrw::FaceTable::Instance().Resolve(family, 0, nullptr).face;
    if (!face) continue;
    const double k = size / face->upem;
    struct Case {
      const char* text;
      uint32_t space, like;
    };
    for (const Case& c : {Case{"x\xE2\x80\x87" "d", 0x2007, '0'}, Case{"x\xE2\x80\x88" "d", 0x2008, '.'}}) {
      if (face->Glyph(c.space)) continue;
      ++tried;
      vkdrw::DecodedText decoded;
      ASSERT_TRUE(vkdrw::DecodeUtf8(c.text, -1, decoded));
      vkdrw::ShapedText shaped;
      vkdrw::ShapeText(face, 0, size, decoded, shaped);
      ASSERT_EQ(shaped.advance.size(), 3u);
      const uint32_t like = face->Glyph(c.like);
      EXPECT_DOUBLE_EQ(shaped.advance[1], like ? face->Advance(like) * k : size / 4) << family << " " << c.space;
      for (const vkdrw::GlyphItem& glyph : shaped.glyphs) EXPECT_NE(glyph.cp, 1) << family;
    }
  }
  if (!tried) GTEST_SKIP() << "no face lacking the figure or punctuation space";
}

// Word processors store the "Symbol" face's characters as U+F020-U+F0FF; its
// stand-in maps the byte codes, so those codes take the bytes' glyphs (a
// list's bullet U+F0B7 the bullet at 0xB7). Other families keep the codes.
TEST(TextLayout, SymbolPrivateUseCodesTakeTheirBytesGlyphs) {
  const vkdrw::Face* face = vkdrw::FaceTable::Instance().Resolve("Symbol", 0, nullptr).face;
  if (!face || face->Glyph(0xF0B7) || !face->Glyph(0xB7)) GTEST_SKIP() << "no Symbol stand-in mapping bytes";
  struct Case {
    const char* family;
    const char* text;     // UTF-8
    uint32_t bytes[3];    // the code points drawn (0: as given)
  };
  const Case cases[] = {
      {"Symbol", "\xEF\x82\xB7", {0xB7}},                             // U+F0B7, a bullet
      {"symbol", "\xEF\x82\xB7x\xEF\x81\xA1", {0xB7, 'x', 0x61}},  // any case; U+F061 alpha
      {"Symbol", "\xC2\xB7", {0xB7}},                                  // the byte itself
      {"Symbols", "\xEF\x82\xB7", {0}},                               // another family
      {"Wingdings", "\xEF\x82\xB7", {0}},
  };
  for (const Case& c : cases) {
    vkdrw::DecodedText decoded;
    ASSERT_TRUE(vkdrw::DecodeUtf8(c.text, -1, decoded));
    vkdrw::ShapedText shaped;
    vkdrw::ShapeText(face, 0, 40, decoded, shaped, c.family);
    ASSERT_EQ(shaped.advance.size(), decoded.cps.size()) << c.family << " " << c.text;
    if (!c.bytes[0]) {
      // The code stays: the face has no glyph for it.
      for (const vkdrw::GlyphItem& glyph : shaped.glyphs)
        if (glyph.face == face) EXPECT_NE(glyph.glyph, face->Glyph(0xB7)) << c.family;
      continue;
    }
    ASSERT_EQ(shaped.glyphs.size(), decoded.cps.size()) << c.family << " " << c.text;
    for (size_t i = 0; i < shaped.glyphs.size(); ++i) {
      EXPECT_EQ(shaped.glyphs[i].face, face) << c.family << " " << i;
      EXPECT_EQ(shaped.glyphs[i].glyph, face->Glyph(c.bytes[i])) << c.family << " " << i;
      EXPECT_GT(shaped.advance[i], 0) << c.family << " " << i;
    }
  }
}

// A text face standing in for "Symbol" draws the characters the byte codes
// encode (U+F061 an alpha, U+F0B7 a bullet), not the Latin letters at those
// bytes; a byte-coded stand-in keeps the bytes' glyphs.
TEST(TextLayout, SymbolPrivateUseCodesInATextFaceTakeTheirCharacters) {
  struct Case {
    const char* face;
    bool byteCoded;
  };
  const Case faces[] = {{"DejaVu Sans", false}, {"Liberation Serif", false}, {"Standard Symbols PS", true}};
  int tried = 0;
  for (const Case& f : faces) {
    const vkdrw::Face* face = vkdrw::FaceTable::Instance().Resolve(f.face, 0, nullptr).face;
    if (!face || face->Glyph(0xF061)) continue;
    // Only the face asked for: a stand-in for a missing one proves nothing.
    if (f.byteCoded ? face->Glyph(0x03B1) || !face->Glyph(0x61) : !face->Glyph(0x03B1) || !face->Glyph(0x2022))
      continue;
    ++tried;
    // U+F061 alpha, U+F0B7 bullet, U+F0A3 less-or-equal, U+F041 capital alpha.
    const uint32_t given[] = {0xF061, 0xF0B7, 0xF0A3, 0xF041};
    const uint32_t bytes[] = {0x61, 0xB7, 0xA3, 0x41};
    const uint32_t chars[] = {0x03B1, 0x2022, 0x2264, 0x0391};
    vkdrw::DecodedText decoded;
    decoded.cps.assign(std::begin(given), std::end(given));
    vkdrw::ShapedText shaped;
    vkdrw::ShapeText(face, 0, 40, decoded, shaped, "Symbol");
    ASSERT_EQ(shaped.glyphs.size(), decoded.cps.size()) << f.face;
    for (size_t i = 0; i < shaped.glyphs.size(); ++i) {
      const vkdrw::GlyphItem& glyph = shaped.glyphs[i];
      const uint32_t want = f.byteCoded ? bytes[i] : chars[i];
      // A character the face lacks goes to a fallback face that has it.
      EXPECT_NE(glyph.glyph, 0u) << f.face << " " << i;
      EXPECT_EQ(glyph.glyph, glyph.face->Glyph(want)) << f.face << " " << i;
    }
  }
  if (!tried) GTEST_SKIP() << "none of the faces installed";
}
