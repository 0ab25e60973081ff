// TEXT on files written here: codes, UTF-8 from any code page, sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DxfTestSupport.h"

using dxftest::AllObjects;
using dxftest::Drawing;

namespace {

std::string TextFile(const char* version, const char* codePage, const std::string& text,
                     std::vector<std::string> extra = {}) {
  std::vector<std::string> l = {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", version, "9", "$DWGCODEPAGE",
                                "3", codePage, "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "TEXT", "10", "5",
                                "20", "5", "40", "2", "1", text};
  l.insert(l.end(), extra.begin(), extra.end());
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return dxftest::Dxf(l);
}

TEST(DxfText, Strings) {
  struct Case {
    const char* what;
    const char* version;
    const char* codePage;
    std::string raw;
    std::string text;
    int underline;
  } cases[] = {
      {"codes", "AC1015", "ANSI_1252", "%%UText%%d", "Text\xC2\xB0 ", 1},
      {"dropped code", "AC1015", "ANSI_1252", "%%c10", "10", 0},
      {"percent signs at the end", "AC1015", "ANSI_1252", "100%%", "100%%", 0},
      {"unicode escapes", "AC1015", "ANSI_1252", "caf\\U+00E9 \\U+2205", "caf\xC3\xA9 \xE2\x88\x85", 0},
      {"ANSI_1252 letters", "AC1015", "ANSI_1252", "caf\xE9", "caf\xC3\xA9", 0},
      {"ANSI_1251 letters", "AC1015", "ANSI_1251", "\xC4\xE0", "\xD0\x94\xD0\xB0", 0},
      {"UTF-8 of AC1021", "AC1021", "ANSI_1252", "caf\xC3\xA9", "caf\xC3\xA9", 0},
      {"invalid UTF-8 of AC1024", "AC1024", "ANSI_1252", "a\xFF" "b", "a\xEF\xBF\xBD" "b", 0},
  };
  for (const Case& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(TextFile(c.version, c.codePage, c.raw), d.get()), 1) << c.what;
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_TEXT), 1u) << c.what;
    const auto& t = all.objects[0].As<VecTextObject>();
    EXPECT_EQ(std::string(t.text), c.text) << c.what;
    EXPECT_EQ(t.font.font.underline, c.underline) << c.what;
  }
}

TEST(DxfText, BlankTextAddsNothing) {
  Drawing d;
  ASSERT_EQ(dxftest::Read(TextFile("AC1015", "ANSI_1252", "   "), d.get()), 1);
  AllObjects all(d.get());
  EXPECT_EQ(all.objects.size(), 0u);
}

TEST(DxfText, Sizes) {
  Drawing d;
  ASSERT_EQ(dxftest::Read(TextFile("AC1015", "ANSI_1252", "Wide", {"41", "0.8"}), d.get()), 1);
  AllObjects all(d.get());
  ASSERT_EQ(all.objects.size(), 1u);
  const auto& t = all.objects[0].As<VecTextObject>();
  // DXF heights are cap heights: the em is taller, in drawing units.
  const double cap = dxftest::ShapeOf(t.font).cap;
  EXPECT_GT(cap, 0.6);
  EXPECT_LT(cap, 0.8);
  EXPECT_NEAR(t.height, 2 / cap, 1e-9);
  EXPECT_NEAR(t.width, 0.8 * 0.4 * 2 / cap, 1e-9);  // 0.4 of the height, scaled by 0.8 in x
  EXPECT_STREQ(t.font.font.faceName, "Rorazed");
  Drawing plain;
  ASSERT_EQ(dxftest::Read(TextFile("AC1015", "ANSI_1252", "Plain"), plain.get()), 1);
  AllObjects one(plain.get());
  ASSERT_EQ(one.objects.size(), 1u);
  const auto& p = one.objects[0].As<VecTextObject>();
  EXPECT_EQ(p.flags, 0u);  // not in points: the size follows the drawing's scale
  const vfdxf::FaceShape shape = dxftest::ShapeOf(p.font);
  EXPECT_DOUBLE_EQ(p.height, 2 / shape.cap);
  EXPECT_NEAR(p.base.x, 5, 1e-12);
  // The top of the line: one ascent of the face above the base line at y 5.
  EXPECT_NEAR(p.base.y, 5 + shape.ascent * 2 / shape.cap, 1e-9);
  EXPECT_GT(p.base.y, 5 + 2);
}

}  // namespace

namespace {

std::string MTextFile(std::vector<std::string> groups) {
  std::vector<std::string> l = {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015", "9", "$DWGCODEPAGE",
                                "3", "ANSI_1252", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "MTEXT", "10",
                                "5", "20", "5", "40", "2"};
  l.insert(l.end(), groups.begin(), groups.end());
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return dxftest::Dxf(l);
}

TEST(DxfMText, Codes) {
  struct Case {
    const char* what;
    std::vector<std::string> groups;
    std::string text;
    const char* face;
    uint32_t flags;
  } cases[] = {
      {"paragraph and stack", {"1", "\\PA{\\S1#2;}"}, "\nA1/2", nullptr, 0},
      {"face", {"1", "\\fArial|b1|i0;Hello"}, "Hello", "Arial", 0},
      {"attachment 5: the centred column", {"71", "5", "1", "Mid"}, "Mid", nullptr, 2},
      {"attachment 9: the right column", {"71", "9", "1", "Low"}, "Low", nullptr, 1},
      {"escapes and code page", {"1", "\\U+00E9t\xE9 %%d"}, "\xC3\xA9t\xC3\xA9 \xC2\xB0 ", nullptr, 0},
      {"chunks in order", {"3", "first ", "3", "second ", "1", "last"}, "first second last", nullptr, 0},
      {"other codes run to their semicolon", {"1", "\\H2.5;\\C1;red\\~"}, "red", nullptr, 0},
  };
  for (const Case& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(MTextFile(c.groups), d.get()), 1) << c.what;
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_TEXT), 1u) << c.what;
    const auto& t = all.objects[0].As<VecTextObject>();
    EXPECT_EQ(std::string(t.text), c.text) << c.what;
    if (c.face) {
      EXPECT_STREQ(t.font.font.faceName, c.face) << c.what;
    }
    EXPECT_EQ(t.flags, c.flags) << c.what;
  }
}

// The row of the attachment places the block of lines: its top capitals at
// the insertion point, its middle, or its last base line.
TEST(DxfMText, AttachmentRowsPlaceTheBlockOfLines) {
  double tops[3] = {};
  for (int row = 0; row < 3; row++) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(MTextFile({"71", std::to_string(1 + 3 * row), "1", "One\\PTwo"}), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.objects.size(), 1u);
    const auto& t = all.objects[0].As<VecTextObject>();
    const vfdxf::FaceShape shape = dxftest::ShapeOf(t.font);
    EXPECT_NEAR(t.height, 2 / shape.cap, 1e-9);
    EXPECT_EQ(t.flags, 0u);
    // The top of the first line, less its ascent: where the capitals start.
    tops[row] = t.base.y - shape.ascent * t.height + 2;
    const double block = 2 + shape.line * t.height;
    EXPECT_NEAR(tops[row], 5 + row * block / 2, 1e-9) << row;
  }
}

// \H and \f...|b1 split the text into runs of their own height and weight,
// side by side on one base line; a format for the whole text is the object's.
TEST(DxfMText, HeightAndBoldCodesMakeRuns) {
  {
    Drawing d;
    ASSERT_EQ(dxftest::Read(MTextFile({"1", "Ab\\H3x;Cd{\\fArial|b1|i0;Ef}Gh"}), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_TEXT), 4u);
    std::vector<std::string> texts;
    for (const auto& o : all.objects) texts.push_back(o.As<VecTextObject>().text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Ab", "Cd", "Ef", "Gh"}));
    const auto& ab = all.objects[0].As<VecTextObject>();
    const auto& cd = all.objects[1].As<VecTextObject>();
    const auto& ef = all.objects[2].As<VecTextObject>();
    EXPECT_NEAR(cd.height / ab.height, 3, 1e-9);
    EXPECT_NEAR(ef.height, cd.height, 1e-9);  // the group keeps the height in force
    EXPECT_EQ(ef.font.font.weight, 700);
    EXPECT_EQ(cd.font.font.weight, 400);
    // Left to right on one base line: the top of each em less its ascent.
    EXPECT_LT(ab.base.x, cd.base.x);
    EXPECT_LT(cd.base.x, ef.base.x);
    const vfdxf::FaceShape shape = dxftest::ShapeOf(ab.font);
    EXPECT_NEAR(ab.base.y - shape.ascent * ab.height, cd.base.y - shape.ascent * cd.height, 1e-9);
  }
  {
    // One format throughout: one object of that height, bold.
    Drawing d;
    ASSERT_EQ(dxftest::Read(MTextFile({"1", "\\H4;{\\fArial|b1;All}"}), d.get()), 1);
    AllObjects all(d.get());
    ASSERT_EQ(all.Count(VEC_KIND_TEXT), 1u);
    const auto& t = all.objects[0].As<VecTextObject>();
    EXPECT_NEAR(t.height, 4 / dxftest::ShapeOf(t.font).cap, 1e-9);
    EXPECT_EQ(t.font.font.weight, 700);
  }
}

TEST(DxfMText, WrapsAtTheReferenceWidth) {
  const char* words = "one two three four five six seven eight nine ten";
  Drawing wide, narrow;
  ASSERT_EQ(dxftest::Read(MTextFile({"41", "0", "1", words}), wide.get()), 1);
  ASSERT_EQ(dxftest::Read(MTextFile({"41", "12", "1", words}), narrow.get()), 1);
  AllObjects a(wide.get()), b(narrow.get());
  ASSERT_EQ(a.objects.size(), 1u);
  ASSERT_EQ(b.objects.size(), 1u);
  EXPECT_EQ(std::string(a.objects[0].As<VecTextObject>().text), words);
  const std::string wrapped = b.objects[0].As<VecTextObject>().text;
  EXPECT_GT(std::count(wrapped.begin(), wrapped.end(), '\n'), 1);
  std::string joined = wrapped;
  std::replace(joined.begin(), joined.end(), '\n', ' ');
  EXPECT_EQ(joined, words);  // breaks replace blanks, nothing is lost
}

}  // namespace

namespace {

// Justified TEXT stands by its second point: the kernel aligns the column,
// the base line sits below the point by the row.
TEST(DxfText, JustifiedTextStandsByItsAlignmentPoint) {
  const struct {
    const char* h;
    const char* v;
    uint32_t flags;
    double below;  // capitals' heights from the point down to the base line
    double x;
  } cases[] = {{"2", "3", 1, 1, 20}, {"1", "0", 2, 0, 20}, {"4", "0", 2, 0.5, 20}, {"0", "2", 0, 0.5, 20},
               {"3", "3", 0, 0, 5}, {"5", "1", 0, 0, 5}};
  for (const auto& c : cases) {
    Drawing d;
    ASSERT_EQ(dxftest::Read(TextFile("AC1015", "ANSI_1252", "Justified",
                                     {"72", c.h, "73", c.v, "11", "20", "21", "9", "31", "0"}),
                            d.get()),
              1);
    AllObjects all(d.get());
    ASSERT_EQ(all.objects.size(), 1u);
    const auto& t = all.objects[0].As<VecTextObject>();
    const vfdxf::FaceShape shape = dxftest::ShapeOf(t.font);
    EXPECT_EQ(t.flags, c.flags) << c.h << " " << c.v;
    EXPECT_NEAR(t.base.x, c.x, 1e-9) << c.h << " " << c.v;
    // Aligned and fitted texts keep their first point (5, 5).
    const double y = c.x == 5 ? 5 : 9 - c.below * 2;
    EXPECT_NEAR(t.base.y - shape.ascent * t.height, y, 1e-9) << c.h << " " << c.v;
  }
}

TEST(DxfText, FacesOfTrueTypeFontFiles) {
  const struct {
    const char* file;
    const char* face;
  } cases[] = {
      {"arial.ttf", "arial"},
      {"LiberationSans-Regular.ttf", "Liberation Sans"},
      {"C:\\Windows\\Fonts\\TIMES.TTF", "TIMES"},
      {"fonts/DejaVuSans-Bold.otf", "Deja Vu Sans"},
      {"txt.shx", ""},
      {"romans", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vfdxf::FamilyOfFontFile(c.file), c.face) << c.file;
}

}  // namespace
