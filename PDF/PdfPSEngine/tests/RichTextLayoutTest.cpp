// Rich-text layout: positions against the font files' own advances
// (fontTools) and hb-shape, line breaking, alignment, colour runs, fallback
// fonts, right-to-left and Bengali runs, hostile trees.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "PdfRichTextLayout.h"

namespace rich_text_layout_test {

using pdf_fixtures::ScopedContext;

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kLiberation[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char kNotoBengali[] = "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf";

std::string ReferenceScript() {
  const char* path = getenv("VK_RICH_TEXT_REFERENCE");
  return path ? path : "rich_text_reference.py";
}

// Lines of numbers printed by the reference script.
std::vector<std::vector<double>> Reference(const std::string& args) {
  const std::string text =
      pdf_fixtures::CommandText("/usr/bin/python3 '" + ReferenceScript() + "' " + args + " 2>/dev/null");
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

struct PlacedGlyph {
  int gid, ucs;
  float x, y;
  fz_font* font;
};

std::vector<PlacedGlyph> Glyphs(fz_text* text) {
  std::vector<PlacedGlyph> out;
  for (fz_text_span* s = text ? text->head : nullptr; s; s = s->next)
    for (int i = 0; i < s->len; ++i) out.push_back({s->items[i].gid, s->items[i].ucs, s->items[i].x, s->items[i].y, s->font});
  return out;
}

// Lines top to bottom, each the characters left to right (spaces kept).
std::vector<std::string> LinesOf(const std::vector<PlacedGlyph>& glyphs) {
  std::map<float, std::vector<PlacedGlyph>, std::greater<float>> rows;
  for (const PlacedGlyph& g : glyphs) {
    float key = g.y;
    for (auto& r : rows)
      if (fabsf(r.first - g.y) < 0.5f) key = r.first;
    rows[key].push_back(g);
  }
  std::vector<std::string> lines;
  for (auto& r : rows) {
    std::stable_sort(r.second.begin(), r.second.end(), [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x < b.x; });
    std::string line;
    for (const PlacedGlyph& g : r.second) {
      char buf[8];
      const int n = g.ucs > 0 ? fz_runetochar(buf, g.ucs) : 0;
      line.append(buf, size_t(n));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    lines.push_back(line);
  }
  return lines;
}

// A selection over a font file, and a layout run over markup.
struct RichScene {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = nullptr;
  VFontSelection sel;
  VRichLayout layout;
  fz_text* text = nullptr;

  explicit RichScene(const char* fontPath, int size = 10) {
    fz_try(ctx) {
      doc = pdf_create_document(ctx);
      sel.font = pdf_new_font_desc(ctx);
      sel.font->font = fz_new_font_from_file(ctx, nullptr, fontPath, 0, 0);
      sel.font->ascent = fz_font_ascender(ctx, sel.font->font) * 1000;
      sel.font->descent = fz_font_descender(ctx, sel.font->font) * 1000;
      sel.da.font_name = fz_strdup(ctx, fz_font_name(ctx, sel.font->font));
      sel.da.font_size = size;
      sel.da.color_count = 1;
    }
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  }
  ~RichScene() {
    fz_drop_text(ctx, text);
    rich_layout_release(ctx, &layout);
    appearance_font_release(ctx, &sel);
    pdf_drop_document(ctx, doc);
  }
  // Lays out markup (or plain text when plain is set); false on an error.
  bool Lay(const std::string& input, fz_rect rect, int multiline = 1, int halign = 0, int valign = 0,
           bool plain = false, int dropBelow = 0) {
    fz_drop_text(ctx, text);
    text = nullptr;
    rich_layout_release(ctx, &layout);
    layout = VRichLayout();
    layout.multiline = multiline;
    layout.halign = halign;
    layout.valign = valign;
    layout.record_extents = 1;
    layout.drop_below = dropBelow;
    layout.fonts.doc = doc;
    bool ok = true;
    fz_try(ctx) {
      layout.xml = plain ? rich_text_from_plain(ctx, input.data(), input.size())
                         : parse_rich_text_markup(ctx, input.data(), input.size());
      if (!layout.xml) fz_throw(ctx, FZ_ERROR_GENERIC, "markup does not parse");
      layout.complex = rich_text_has_rtl(fz_xml_root(layout.xml));
      text = layout_rich_text(ctx, &layout, &sel, rect);
    }
    fz_catch(ctx) {
      ADD_FAILURE() << fz_caught_message(ctx);
      ok = false;
    }
    return ok;
  }
  float Ascent() const { return sel.font->ascent / 1000; }
  RichScene(const RichScene&) = delete;
  RichScene& operator=(const RichScene&) = delete;
};

}  // namespace rich_text_layout_test

using rich_text_layout_test::Glyphs;
using rich_text_layout_test::LinesOf;
using rich_text_layout_test::PlacedGlyph;
using rich_text_layout_test::Reference;
using rich_text_layout_test::RichScene;

TEST(RichTextLayout, LatinPositionsFollowTheFontAdvances) {
  const std::string word = "Hello world";
  const auto ref = Reference(std::string("advances '") + rich_text_layout_test::kDejaVu + "' '" + word + "'");
  ASSERT_EQ(word.size(), ref.size()) << "fontTools reference missing";
  double total = 0;
  for (const auto& r : ref) total += r[1] * 10;
  const fz_rect box = fz_make_rect(10, 0, 210, 50);
  for (int halign = 0; halign <= 2; ++halign) {
    SCOPED_TRACE(halign);
    RichScene s(rich_text_layout_test::kDejaVu);
    ASSERT_TRUE(s.Lay("<body><p>" + word + "</p></body>", box, 1, halign));
    const auto glyphs = Glyphs(s.text);
    ASSERT_EQ(word.size(), glyphs.size());
    const double shift = halign == 0 ? 0 : (200 - total) / (halign == 1 ? 2 : 1);
    double x = 10 + shift;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(int(ref[i][0]), glyphs[i].gid) << i;
      EXPECT_NEAR(x, glyphs[i].x, 0.01) << i;
      EXPECT_FLOAT_EQ(glyphs[0].y, glyphs[i].y);
      x += ref[i][1] * 10;
    }
  }
}

TEST(RichTextLayout, VerticalAlignmentOfOneLine) {
  const auto gBottom = Reference(std::string("bottom '") + rich_text_layout_test::kDejaVu + "' g");
  ASSERT_EQ(1u, gBottom.size());
  const fz_rect box = fz_make_rect(0, 0, 200, 60);
  float baselines[3] = {0, 0, 0};
  const int valigns[3] = {0, kVRichVAlignCentre, kVRichVAlignBottom};
  for (int i = 0; i < 3; ++i) {
    RichScene s(rich_text_layout_test::kDejaVu);
    ASSERT_TRUE(s.Lay("Mg", box, 0, 0, valigns[i], true));
    const auto glyphs = Glyphs(s.text);
    ASSERT_EQ(2u, glyphs.size());
    baselines[i] = glyphs[0].y;
    ASSERT_EQ(1, s.layout.extent_pairs);
    if (valigns[i] == kVRichVAlignBottom) {
      // The lowest point of "g" sits on the bottom edge.
      EXPECT_NEAR(0, glyphs[0].y + gBottom[0][0] * 10, 0.01);
    }
    if (valigns[i] == kVRichVAlignCentre) {
      // The line's top (cap height) and baseline straddle the middle.
      const float top = s.layout.extents[0] - baselines[i];
      EXPECT_NEAR(30, baselines[i] + top / 2, 0.01);
    }
  }
  EXPECT_GT(baselines[0], baselines[1]);
  EXPECT_GT(baselines[1], baselines[2]);
  EXPECT_NEAR(60 - 10 * 0.729, baselines[0], 0.05);  // DejaVu's "M" is 0.729 em tall
}

struct RichBreakCase {
  const char* input;
  int multiline;
  float width;
  std::vector<std::string> lines;
};

TEST(RichTextLayout, LineBreaks) {
  // DejaVu Sans at 10 pt (fontTools): "several" 36.5, "words" 30.0, "that"
  // 20.3, a space 3.2; "Unbre" 30.3, "blewo" 29.6.
  const RichBreakCase cases[] = {
      {"several words that wrap", 1, 200, {"several words that wrap"}},
      {"several words that wrap", 1, 60, {"several", "words that", "wrap"}},
      {"one\ntwo\r\nthree", 1, 200, {"one", "two", "three"}},
      {"Unbreakableword", 1, 30, {"Unbr", "eaka", "blewo", "rd"}},
      {"A Unbreakableword", 1, 30, {"A", "Unbr", "eaka", "blewo", "rd"}},
      // One line: glyphs go on while room remains, the rest below.
      {"aaaa bbbb", 0, 20, {"aaaa", "bbbb"}},
  };
  for (const RichBreakCase& c : cases) {
    SCOPED_TRACE(c.input);
    RichScene s(rich_text_layout_test::kDejaVu);
    ASSERT_TRUE(s.Lay(c.input, fz_make_rect(0, 0, c.width, 500), c.multiline, 0, 0, true));
    EXPECT_EQ(c.lines, LinesOf(Glyphs(s.text)));
  }
  // Paragraphs start lines of their own; text inside other elements stays.
  RichScene s(rich_text_layout_test::kDejaVu);
  ASSERT_TRUE(s.Lay("<body><p>Rich <b>bold</b> &amp; co</p><p>next</p></body>", fz_make_rect(0, 0, 300, 100)));
  EXPECT_EQ(std::vector<std::string>({"Rich bold & co", "next"}), LinesOf(Glyphs(s.text)));
}

TEST(RichTextLayout, EmptyLineMovesDownByAscentMinusDescent) {
  RichScene one(rich_text_layout_test::kDejaVu), two(rich_text_layout_test::kDejaVu);
  ASSERT_TRUE(one.Lay("one\ntwo", fz_make_rect(0, 0, 200, 200), 1, 0, 0, true));
  ASSERT_TRUE(two.Lay("one\n\ntwo", fz_make_rect(0, 0, 200, 200), 1, 0, 0, true));
  const auto a = Glyphs(one.text), b = Glyphs(two.text);
  ASSERT_EQ(6u, a.size());
  ASSERT_EQ(6u, b.size());
  const float gapOne = a[0].y - a[3].y, gapTwo = b[0].y - b[3].y;
  const float expected = 10 * (two.sel.font->ascent - two.sel.font->descent) / 1000;
  EXPECT_NEAR(expected, gapTwo - gapOne, 0.01);
}

TEST(RichTextLayout, SpansCarryTheirColoursAndSizes) {
  RichScene s(rich_text_layout_test::kDejaVu);
  ASSERT_TRUE(s.Lay("<body><p>plain <span style=\"color:#0000ff;font-size:20pt\">blue</span></p></body>",
                    fz_make_rect(0, 0, 300, 100)));
  ASSERT_EQ(2, s.layout.run_count);
  EXPECT_EQ(0, s.layout.runs[0].own);  // the device call's colour
  EXPECT_EQ(1, s.layout.runs[1].own);
  EXPECT_EQ(6, s.layout.runs[1].first);
  EXPECT_EQ(3, s.layout.runs[1].count);
  EXPECT_FLOAT_EQ(0, s.layout.runs[1].color[0]);
  EXPECT_FLOAT_EQ(1, s.layout.runs[1].color[2]);
  int big = 0;
  for (fz_text_span* sp = s.text->head; sp; sp = sp->next)
    if (fabsf(sp->trm.a - 20) < 1e-3) big += sp->len;
  EXPECT_EQ(4, big);
  // Both on one baseline; the big span follows the space.
  const auto glyphs = Glyphs(s.text);
  ASSERT_EQ(10u, glyphs.size());
  EXPECT_FLOAT_EQ(glyphs[0].y, glyphs[9].y);

  // A first span in another colour than the call's keeps its own.
  ASSERT_TRUE(s.Lay("<body><span style=\"color:#ff0000\">red</span> black</body>", fz_make_rect(0, 0, 300, 100)));
  ASSERT_GE(s.layout.run_count, 2);
  EXPECT_EQ(1, s.layout.runs[0].own);
  EXPECT_FLOAT_EQ(1, s.layout.runs[0].color[0]);
  EXPECT_EQ(3, s.layout.runs[1].first);
  EXPECT_TRUE(s.layout.runs[1].own == 0 || s.layout.runs[1].color[0] == 0);
}

TEST(RichTextLayout, ScriptRunsAndDetection) {
  const struct {
    const char* text;
    size_t length;
    int cls;
  } cases[] = {
      {"abc def", 7, 1},
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 2024 x", 13, 2},  // gives back its trailing space
      {"\xd9\xa1\xd9\xa2 ", 4, 2},                         // Arabic-Indic digits only
      {"\xe0\xa6\x95\xe0\xa6\xbe abc", 7, 3},
      {"12 - 3", 6, 1},
      {"ab\xd7\xa9", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    size_t length = 0;
    int cls = 0;
    classify_script_run(c.text, strlen(c.text), &length, &cls);
    EXPECT_EQ(c.length, length);
    EXPECT_EQ(c.cls, cls);
  }
  pdf_fixtures::ScopedContext sc;
  const struct {
    const char* markup;
    int has;
  } trees[] = {
      {"<body><p>plain</p></body>", 0},
      {"<body><p>x<span>\xd7\xa9</span></p></body>", 1},
      {"<body><p>\xd9\xa3</p></body>", 1},
      {"<body><i>\xd7\xa9</i></body>", 1},  // text inside other elements counts
      {"<body>\xe0\xa6\x95</body>", 1},
  };
  for (const auto& t : trees) {
    fz_xml* xml = parse_rich_text_markup(sc.ctx, t.markup, strlen(t.markup));
    ASSERT_NE(nullptr, xml);
    EXPECT_EQ(t.has, rich_text_has_rtl(fz_xml_root(xml))) << t.markup;
    fz_drop_xml(sc.ctx, xml);
  }
}

TEST(RichTextLayout, HebrewWithANumberRunsRightToLeftAndKeepsTheDigitsInOrder) {
  // "shalom 2024 olam": logical order; the number reads left to right.
  const std::string hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 2024 \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  RichScene s(rich_text_layout_test::kDejaVu);
  ASSERT_TRUE(s.Lay("<body><p>" + hebrew + "</p></body>", fz_make_rect(0, 0, 300, 100)));
  const auto glyphs = Glyphs(s.text);
  // hb-shape of the same line with its digits turned, right to left: the
  // visual order our layout gives.
  const std::string turned = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 4202 \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  const auto ref = Reference(std::string("shape '") + rich_text_layout_test::kDejaVu + "' rtl '" + turned + "'");
  ASSERT_EQ(ref.size(), glyphs.size());
  double x = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(int(ref[i][0]), glyphs[i].gid) << i;
    EXPECT_NEAR(x + ref[i][2] * 10, glyphs[i].x, 0.01) << i;
    x += ref[i][1] * 10;
  }
  // Independent of the shaper: the digits' glyphs (fontTools) left to right
  // read 2024, and the first Hebrew letter is the rightmost letter.
  const auto digits = Reference(std::string("advances '") + rich_text_layout_test::kDejaVu + "' 2024");
  ASSERT_EQ(4u, digits.size());
  std::vector<int> seen;
  for (const PlacedGlyph& g : glyphs)
    for (const auto& d : digits)
      if (g.gid == int(d[0]) && (seen.empty() || seen.size() < 4)) {
        seen.push_back(g.gid);
        break;
      }
  ASSERT_EQ(4u, seen.size());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(int(digits[i][0]), seen[i]) << i;
  const PlacedGlyph* shin = nullptr;
  for (const PlacedGlyph& g : glyphs)
    if (g.ucs == 0x5E9) shin = &g;
  ASSERT_NE(nullptr, shin);
  for (const PlacedGlyph& g : glyphs)
    if (g.ucs >= 0x5D0 && g.ucs <= 0x5EA) EXPECT_LE(g.x, shin->x);
}

TEST(RichTextLayout, RightToLeftWrapKeepsEveryWordOnceInReadingOrder) {
  // Four Hebrew words in a box two words wide: lines read right to left,
  // the first words on the first line, no character lost or repeated.
  const char* words[] = {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d",
                         "\xd7\x92\xd7\x93\xd7\x95\xd7\x9c", "\xd7\x9e\xd7\x90\xd7\x93"};
  std::string line;
  for (const char* w : words) line += std::string(line.empty() ? "" : " ") + w;
  RichScene s(rich_text_layout_test::kDejaVu);
  ASSERT_TRUE(s.Lay(line, fz_make_rect(0, 0, 55, 200), 1, 0, 0, true));
  const auto lines = LinesOf(Glyphs(s.text));
  ASSERT_EQ(2u, lines.size());
  // Visual order, left to right: the later word on the left.
  auto reversed = [](const char* w) {
    std::vector<int> cps;
    for (const char* p = w; *p;) {
      int c;
      p += fz_chartorune(&c, p);
      cps.push_back(c);
    }
    std::string out;
    for (auto it = cps.rbegin(); it != cps.rend(); ++it) {
      char b[8];
      out.append(b, size_t(fz_runetochar(b, *it)));
    }
    return out;
  };
  EXPECT_EQ(reversed(words[1]) + " " + reversed(words[0]), lines[0]);
  EXPECT_EQ(reversed(words[3]) + " " + reversed(words[2]), lines[1]);
}

TEST(RichTextLayout, ArabicAndBengaliComeFromFallbackFonts) {
  RichScene s(rich_text_layout_test::kLiberation);
  // "marhaban" then Bengali "kshama" (a conjunct): neither is in Liberation.
  ASSERT_TRUE(s.Lay("<body><p>ab \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7</p><p>\xe0\xa6\x95\xe0\xa7\x8d\xe0\xa6\xb7"
                    "\xe0\xa6\xae\xe0\xa6\xbe</p></body>",
                    fz_make_rect(0, 0, 300, 100)));
  const auto glyphs = Glyphs(s.text);
  fz_font* arabic = nullptr;
  fz_font* bengali = nullptr;
  float mim = -1, alef = -1;
  for (const PlacedGlyph& g : glyphs) {
    if (g.ucs == 0x645) {
      arabic = g.font;
      mim = g.x;
    }
    if (g.ucs == 0x627) alef = g.x;
    if (g.ucs == 0x995) bengali = g.font;
  }
  ASSERT_NE(nullptr, arabic);
  ASSERT_NE(nullptr, bengali);
  EXPECT_NE(s.sel.font->font, arabic);
  EXPECT_NE(s.sel.font->font, bengali);
  EXPECT_GT(mim, alef);  // the first letter on the right
  // The Bengali line against hb-shape of the Noto face, when that is the
  // fallback the system gave.
  if (strstr(fz_font_name(s.ctx, bengali), "Bengali")) {
    const auto ref = Reference(std::string("shape '") + rich_text_layout_test::kNotoBengali +
                               "' ltr '\xe0\xa6\x95\xe0\xa7\x8d\xe0\xa6\xb7\xe0\xa6\xae\xe0\xa6\xbe'");
    std::vector<PlacedGlyph> line;
    for (const PlacedGlyph& g : glyphs)
      if (g.font == bengali) line.push_back(g);
    ASSERT_EQ(ref.size(), line.size());
    EXPECT_LT(line.size(), 5u);  // the conjunct is one glyph
    double x = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      EXPECT_EQ(int(ref[i][0]), line[i].gid);
      EXPECT_NEAR(x + ref[i][2] * 10, line[i].x, 0.01);
      x += ref[i][1] * 10;
    }
  }
}

TEST(RichTextLayout, HostileTreesStayBounded) {
  RichScene s(rich_text_layout_test::kDejaVu);
  // 10^4 nested spans: layout stops descending at the depth bound.
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<span>";
  deep += "deep";
  for (int i = 0; i < 10000; ++i) deep += "</span>";
  ASSERT_TRUE(s.Lay("<body>top" + deep + "</body>", fz_make_rect(0, 0, 300, 100)));
  EXPECT_EQ(std::vector<std::string>({"top"}), LinesOf(Glyphs(s.text)));
  // Sizes that are not numbers or absurd.
  for (const char* size : {"1e30", "NaN", "-5", "0"}) {
    ASSERT_TRUE(s.Lay(std::string("<body><span style=\"font-size:") + size + "\">x y</span></body>",
                      fz_make_rect(0, 0, 300, 100)));
    for (fz_text_span* sp = s.text->head; sp; sp = sp->next) {
      EXPECT_TRUE(std::isfinite(sp->trm.a)) << size;
      EXPECT_LE(sp->trm.a, 10000) << size;
    }
  }
  // A zero-width box places nothing and ends.
  ASSERT_TRUE(s.Lay("words that never fit", fz_make_rect(0, 0, 0, 100), 1, 0, 0, true));
  EXPECT_EQ(nullptr, s.text->head);
  ASSERT_TRUE(s.Lay("\xd7\xa9\xd7\x9c \xd7\x95\xd7\x9d", fz_make_rect(0, 0, 0, 100), 1, 0, 0, true));
  EXPECT_EQ(nullptr, s.text->head);
  // Long values: linear in their length on both paths.
  std::string latin, hebrew;
  for (int i = 0; i < 20000; ++i) latin += "word ";
  for (int i = 0; i < 5000; ++i) hebrew += "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ";
  ASSERT_TRUE(s.Lay(latin, fz_make_rect(0, 0, 100, 100), 1, 0, 0, true));
  EXPECT_EQ(20000u * 4, Glyphs(s.text).size() - 0 - [&] {
    size_t spaces = 0;
    for (const PlacedGlyph& g : Glyphs(s.text)) spaces += g.ucs == ' ';
    return spaces;
  }());
  ASSERT_TRUE(s.Lay(hebrew, fz_make_rect(0, 0, 100, 100), 1, 0, 0, true));
  size_t letters = 0;
  for (const PlacedGlyph& g : Glyphs(s.text)) letters += g.ucs >= 0x5D0 && g.ucs <= 0x5EA;
  EXPECT_EQ(5000u * 4, letters);
}

TEST(RichTextLayout, DigitsInRightToLeftTextWithABuiltinFont) {
  // The built-in Helvetica cannot be shaped (bare CFF): its digits and
  // spaces inside Hebrew still show, in reading order.
  RichScene s(rich_text_layout_test::kDejaVu);
  fz_drop_font(s.ctx, s.sel.font->font);
  s.sel.font->font = fz_new_base14_font(s.ctx, "Helvetica");
  ASSERT_TRUE(s.Lay("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 2024", fz_make_rect(0, 0, 300, 100), 1, 0, 0, true));
  std::vector<PlacedGlyph> digits;
  for (const PlacedGlyph& g : Glyphs(s.text)) {
    EXPECT_NE(0, g.gid);
    if (g.ucs >= '0' && g.ucs <= '9') digits.push_back(g);
  }
  ASSERT_EQ(4u, digits.size());
  std::sort(digits.begin(), digits.end(), [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x < b.x; });
  std::string read;
  for (const PlacedGlyph& g : digits) read += char(g.ucs);
  EXPECT_EQ("2024", read);
  const std::vector<std::string> lines = LinesOf(Glyphs(s.text));
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("2024 \xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9", lines[0]);  // visual order
}

TEST(RichTextLayout, GlyphArrayHelpers) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  VGlyphArray from = {nullptr, 0, 0}, to = {nullptr, 0, 0};
  // " ab c": spaces flagged.
  const char* chars = "  ab c";
  for (const char* p = chars; *p; ++p) {
    VGlyphEntry e;
    memset(static_cast<void*>(&e), 0, sizeof e);
    e.character = uint32_t(*p);
    if (*p == ' ') e.flags = kVGlyphSpace;
    glyph_array_push(ctx, &from, e);
  }
  EXPECT_EQ(16u, from.capacity);  // the first room
  EXPECT_EQ(1, glyph_array_take_space(ctx, &from, &to));
  EXPECT_EQ(5u, from.count);
  glyph_array_drop_initial_spaces(&from);
  ASSERT_EQ(4u, from.count);
  EXPECT_EQ(uint32_t('a'), from.entries[0].character);
  EXPECT_EQ(0, glyph_array_take_space(ctx, &from, &to));  // not a space at the front
  glyph_array_move(ctx, &from, 1, 10, &to);  // more than there is: what remains
  EXPECT_EQ(1u, from.count);
  ASSERT_EQ(4u, to.count);
  EXPECT_EQ(uint32_t('b'), to.entries[1].character);
  EXPECT_EQ(uint32_t('c'), to.entries[3].character);
  glyph_array_reserve(ctx, &to, 100);
  EXPECT_GE(to.capacity, 100u);
  glyph_array_free(ctx, &from);
  glyph_array_free(ctx, &to);
}

TEST(RichTextLayout, SeveralLinesMoveAsOneBlock) {
  // Three lines aligned to the bottom or the centre keep their spacing and
  // stay inside the box: the last line's bottom on the bottom edge, or the
  // block's middle on the box's middle.
  const fz_rect box = fz_make_rect(0, 10, 200, 210);
  RichScene top(rich_text_layout_test::kDejaVu);
  ASSERT_TRUE(top.Lay("one\ntwo\nthree", box, 1, 0, 0, true));
  const auto reference = Glyphs(top.text);
  for (int valign : {kVRichVAlignBottom, kVRichVAlignCentre}) {
    SCOPED_TRACE(valign);
    RichScene s(rich_text_layout_test::kDejaVu);
    ASSERT_TRUE(s.Lay("one\ntwo\nthree", box, 1, 0, valign, true));
    const auto glyphs = Glyphs(s.text);
    ASSERT_EQ(reference.size(), glyphs.size());
    ASSERT_EQ(3, s.layout.extent_pairs);
    const float shift = reference[0].y - glyphs[0].y;
    EXPECT_GT(shift, 0);
    for (size_t i = 0; i < glyphs.size(); ++i) EXPECT_NEAR(shift, reference[i].y - glyphs[i].y, 1e-3) << i;
    const float blockTop = s.layout.extents[0], blockBottom = s.layout.extents[5];
    if (valign == kVRichVAlignBottom) EXPECT_NEAR(10, blockBottom, 0.01);
    if (valign == kVRichVAlignCentre) EXPECT_NEAR(110, (blockTop + blockBottom) / 2, 0.01);
    EXPECT_EQ(valign, s.layout.valign);
  }
}

TEST(RichTextLayout, UnderlineIsDrawnUnderItsSpan) {
  // Ink just under the baseline of "run" (no descenders) only when the
  // span is underlined; drawn at 4x, y flipped into pixel rows.
  int inkUnder[2] = {0, 0};
  const char* markups[2] = {"<body><span>run</span></body>",
                            "<body><span style=\"text-decoration:underline\">run</span></body>"};
  for (int i = 0; i < 2; ++i) {
    RichScene s(rich_text_layout_test::kDejaVu);
    ASSERT_TRUE(s.Lay(markups[i], fz_make_rect(0, 0, 200, 50)));
    const float baseline = Glyphs(s.text)[0].y;
    fz_pixmap* pix = fz_new_pixmap(s.ctx, fz_device_gray(s.ctx), 800, 200, nullptr, 0);
    fz_clear_pixmap_with_value(s.ctx, pix, 255);
    fz_device* dev = fz_new_draw_device(s.ctx, fz_identity, pix);
    const float black = 0;
    fz_try(s.ctx) {
      rich_layout_fill_text(s.ctx, dev, &s.layout, s.text, fz_make_matrix(4, 0, 0, -4, 0, 200),
                            fz_device_gray(s.ctx), &black, 1);
      fz_close_device(s.ctx, dev);
    }
    fz_always(s.ctx) fz_drop_device(s.ctx, dev);
    fz_catch(s.ctx) ADD_FAILURE() << fz_caught_message(s.ctx);
    const unsigned char* px = fz_pixmap_samples(s.ctx, pix);
    const int stride = int(fz_pixmap_stride(s.ctx, pix));
    for (int row = int(4 * (50 - (baseline - 0.5f))); row < int(4 * (50 - (baseline - 1.5f))); ++row)
      for (int x = 0; x < 800; ++x) inkUnder[i] += px[row * stride + x] < 128;
    fz_drop_pixmap(s.ctx, pix);
  }
  EXPECT_EQ(0, inkUnder[0]);
  EXPECT_GT(inkUnder[1], 100);  // a bar 0.5 pt high under about 18 pt of text
}

TEST(RichTextLayout, LineBreakElementsEndLines) {
  // As a line feed would: two in a row leave an empty line between.
  for (int multiline : {1, 0}) {
    SCOPED_TRACE(multiline);
    RichScene s(rich_text_layout_test::kDejaVu);
    ASSERT_TRUE(s.Lay("<body><p>one<br/>two</p><p>three<br/><br/>four</p></body>", fz_make_rect(0, 0, 300, 200),
                      multiline));
    EXPECT_EQ(std::vector<std::string>({"one", "two", "three", "four"}), LinesOf(Glyphs(s.text)));
    EXPECT_EQ(5, s.layout.extent_pairs);
    RichScene feeds(rich_text_layout_test::kDejaVu);
    ASSERT_TRUE(feeds.Lay("one\ntwo\nthree\n\nfour", fz_make_rect(0, 0, 300, 200), multiline, 0, 0, true));
    const auto a = Glyphs(s.text), b = Glyphs(feeds.text);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i].y, a[i].y, 1e-3) << i;
  }
}

TEST(RichTextLayout, LaterLinesOfACentredSingleLineLayoutStackBelowTheFirst) {
  // The first line is centred as on its own; the next one follows it at
  // the spacing of top-aligned lines instead of being shifted again.
  const fz_rect box = fz_make_rect(0, 0, 200, 60);
  RichScene alone(rich_text_layout_test::kDejaVu), both(rich_text_layout_test::kDejaVu),
      top(rich_text_layout_test::kDejaVu);
  ASSERT_TRUE(alone.Lay("first", box, 0, 0, kVRichVAlignCentre, true));
  ASSERT_TRUE(both.Lay("first\nsecond", box, 0, 0, kVRichVAlignCentre, true));
  ASSERT_TRUE(top.Lay("first\nsecond", box, 0, 0, 0, true));
  const auto a = Glyphs(alone.text), b = Glyphs(both.text), t = Glyphs(top.text);
  ASSERT_EQ(5u, a.size());
  ASSERT_EQ(11u, b.size());
  ASSERT_EQ(11u, t.size());
  EXPECT_NEAR(a[0].y, b[0].y, 1e-3);
  EXPECT_NEAR(t[0].y - t[5].y, b[0].y - b[5].y, 1e-3);
  for (const PlacedGlyph& g : b) EXPECT_GT(g.y, box.y0) << g.ucs;
  EXPECT_EQ(kVRichVAlignCentre, both.layout.valign);
}

TEST(RichTextLayout, ClippedLayoutsDropTheLinesBelowTheBox) {
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "line " + std::to_string(i) + "\n";
  const fz_rect box = fz_make_rect(0, 0, 200, 50);
  for (int multiline : {1, 0}) {
    SCOPED_TRACE(multiline);
    RichScene all(rich_text_layout_test::kDejaVu), dropped(rich_text_layout_test::kDejaVu);
    ASSERT_TRUE(all.Lay(many, box, multiline, 0, 0, true));
    ASSERT_TRUE(dropped.Lay(many, box, multiline, 0, 0, true, 1));
    const auto a = Glyphs(all.text), d = Glyphs(dropped.text);
    ASSERT_GT(a.size(), 10000u);
    // The lines that reach into the box, and none after the first wholly below.
    ASSERT_GT(d.size(), 10u);
    ASSERT_LT(d.size(), 80u);
    for (size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(a[i].ucs, d[i].ucs);
      EXPECT_NEAR(a[i].y, d[i].y, 1e-3);
    }
    ASSERT_GT(dropped.layout.extent_pairs, 0);
    const int last = dropped.layout.extent_pairs - 1;
    // The last line laid out reaches the bottom edge (its top within the
    // closed gap above it) and ends at or below it.
    EXPECT_GT(dropped.layout.extents[2 * last], box.y0 - 1);
    EXPECT_LE(dropped.layout.extents[2 * last + 1], box.y0);
    EXPECT_EQ(0, all.layout.dropping);
  }
}

namespace rich_text_layout_test {

// Extents of one glyph per font at size 10 through a fresh layout.
std::vector<float> ExtentsOfFonts(fz_context* ctx, const std::vector<fz_font*>& fonts, int glyph) {
  std::vector<float> out;
  for (fz_font* font : fonts) {
    VRichLayout layout;
    float top = 0, bottom = 0;
    glyph_vertical_extent(ctx, font, glyph, &layout, 10, &top, &bottom);
    rich_layout_release(ctx, &layout);
    out.push_back(top);
    out.push_back(bottom);
  }
  return out;
}

std::vector<fz_font*> LoadFonts(fz_context* ctx, int count) {
  std::vector<fz_font*> fonts;
  fz_try(ctx) for (int i = 0; i < count; ++i) fonts.push_back(fz_new_font_from_file(ctx, nullptr, kDejaVu, 0, 0));
  fz_catch(ctx) {}
  return fonts;
}

// The context keeps the extents of a bounded number of fonts for later
// layouts, each font held: extents from it, after it forgot some fonts and
// after the caller dropped its own references, equal a context without it.
TEST(RichTextLayout, ExtentsKeptByTheContextEqualFreshOnes) {
  const int kFonts = 40;  // more than the context keeps
  const int glyphs[] = {'M', 'g', 36, 300};
  fz_context* plain = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_TRUE(plain);
  std::vector<fz_font*> fresh = LoadFonts(plain, 1);
  ASSERT_EQ(fresh.size(), 1u);
  {
    ScopedContext sc;
    fz_context* ctx = sc.ctx;
    std::vector<fz_font*> fonts = LoadFonts(ctx, kFonts);
    ASSERT_EQ(int(fonts.size()), kFonts);
    for (int glyph : glyphs) {
      const std::vector<float> expected = ExtentsOfFonts(plain, fresh, glyph);
      for (int pass = 0; pass < 3; ++pass) {
        const std::vector<float> got = ExtentsOfFonts(ctx, fonts, glyph);
        for (int i = 0; i < kFonts; ++i) {
          EXPECT_EQ(got[2 * i], expected[0]) << glyph << " " << pass << " " << i;
          EXPECT_EQ(got[2 * i + 1], expected[1]) << glyph << " " << pass << " " << i;
        }
      }
    }
    // The table's references keep its fonts until the context goes (the
    // sanitizer trees check that nothing is used after or left behind).
    for (fz_font* font : fonts) fz_drop_font(ctx, font);
  }
  fz_drop_font(plain, fresh[0]);
  fz_drop_context(plain);
}

}  // namespace rich_text_layout_test
