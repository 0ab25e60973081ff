// Appearance-stream writers, default appearances, borders, widget XObjects,
// splicing and storing, against the exact operator bytes and qpdf.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

#include "PdfAnnotFonts.h"
#include "PdfAppearance.h"
#include "PdfFixtures.h"

namespace appearance_streams_test {

using pdf_fixtures::ScopedContext;

// Copies by length rather than up to a zero byte, so binary content survives and the buffer may be
// dropped afterwards.
std::string BufferText(fz_context* ctx, fz_buffer* buf) {
  unsigned char* data = nullptr;
  const size_t len = fz_buffer_storage(ctx, buf, &data);
  return std::string(reinterpret_cast<char*>(data), len);
}

// Runs a writer into a fresh buffer and returns its bytes ("ERROR" when it raised).
template <typename Writer>
std::string Written(fz_context* ctx, Writer&& write) {
  // The text is replaced only after the writer has returned. An empty result therefore means that
  // the writer ran and wrote nothing, which several cases below expect, and is distinct from
  // "ERROR".
  std::string text = "ERROR";
  fz_buffer* buf = fz_new_buffer(ctx, 64);
  fz_try(ctx) {
    write(buf);
    text = BufferText(ctx, buf);
  }
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) {}
  return text;
}

// A parse failure is recorded but does not stop the test, and the null goes back to the caller.
// Otherwise the caller owns the object and drops it.
pdf_obj* ParsedObject(fz_context* ctx, pdf_document* doc, const char* text) {
  pdf_obj* obj = pdf_fixtures::ParsePdfObject(ctx, doc, text);
  if (!obj) ADD_FAILURE() << text;
  return obj;
}

// One string to parse, the record expected from it and the text expected when that record is
// written out again. Only the first count entries of color are compared.
struct DaCase {
  const char* da;
  const char* name;  // null: none
  int size;
  int count;
  float color[4];
  const char* written;
};

// The two directions are tested together but are not exact inverses. The font always comes first
// in the output, a size such as 9.7 is cut to 9, and leading zeros disappear, so 0.25 returns as
// .25.
TEST(AppearanceDefaultAppearance, ParsesAndWritesBack) {
  // With size 0 or no name the font part is left out and only the space before the colour remains.
  // A colour operator with too few operands, as in "1 rg", leaves the count at 0, and a count of 0
  // is written as "0 g". The name A#20B is held decoded as "A B" and escaped again on writing, and
  // stray closing brackets before the font are skipped.
  const DaCase cases[] = {
      {"/Helv 9.7 Tf 0 g", "Helv", 9, 1, {0}, "/Helv 9 Tf 0 g"},
      {"/Helv 0 Tf 0.5 g", "Helv", 0, 1, {0.5f}, " .5 g"},
      {"/Helv 12 Tf 1 0 0 rg", "Helv", 12, 3, {1, 0, 0}, "/Helv 12 Tf 1 0 0 rg"},
      {"0 0 1 rg /TiRo 10 Tf", "TiRo", 10, 3, {0, 0, 1}, "/TiRo 10 Tf 0 0 1 rg"},
      {"/Cour 8 Tf 0 0 0 1 k", "Cour", 8, 4, {0, 0, 0, 1}, "/Cour 8 Tf 0 0 0 1 k"},
      {"/Helv,Bold 11 Tf 0.25 g", "Helv,Bold", 11, 1, {0.25f}, "/Helv,Bold 11 Tf .25 g"},
      {"/Helv 10 Tf", "Helv", 10, 0, {0}, "/Helv 10 Tf 0 g"},
      {"1 g", nullptr, 0, 1, {1}, " 1 g"},
      {"/A#20B 5 Tf", "A B", 5, 0, {0}, "/A#20B 5 Tf 0 g"},
      {"/F 12 Tf 1 rg", "F", 12, 0, {0}, "/F 12 Tf 0 g"},
      {"", nullptr, 0, 0, {0}, " 0 g"},
      {"]>>}/F 3 Tf", "F", 3, 0, {0}, "/F 3 Tf 0 g"},
  };
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  for (const DaCase& c : cases) {
    SCOPED_TRACE(c.da);
    VDefaultAppearance da;
    fz_try(ctx) parse_default_appearance(ctx, c.da, &da);
    fz_catch(ctx) ADD_FAILURE() << "raised";
    if (c.name) {
      // Fatal, because the string comparison that follows is only useful with a name present.
      ASSERT_NE(nullptr, da.font_name);
      EXPECT_STREQ(c.name, da.font_name);
    } else {
      EXPECT_EQ(nullptr, da.font_name);
    }
    EXPECT_EQ(c.size, da.font_size);
    // Fatal as well, since the count bounds the loop over the four expected components.
    ASSERT_EQ(c.count, da.color_count);
    for (int i = 0; i < c.count; ++i) EXPECT_FLOAT_EQ(c.color[i], da.color[i]);
    EXPECT_EQ(c.written, Written(ctx, [&](fz_buffer* b) { append_default_appearance(ctx, b, &da); }));
    default_appearance_release(ctx, &da);
    // Releasing also clears the pointer, so the record does not keep a dangling name.
    EXPECT_EQ(nullptr, da.font_name);
  }
}

// Of the 100000 numbers before Tf, the last 32 remain, which are 99969 to 100000. The size is read
// from the oldest of these, so 100000 - 31 = 99969 is expected, and the name survives the flood of
// operands.
TEST(AppearanceDefaultAppearance, KeepsTheLastThirtyTwoNumbers) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  std::string da = "/F";
  for (int i = 1; i <= 100000; ++i) da += " " + std::to_string(i);
  da += " Tf";
  VDefaultAppearance rec;
  fz_try(ctx) parse_default_appearance(ctx, da.c_str(), &rec);
  fz_catch(ctx) ADD_FAILURE() << "raised";
  EXPECT_EQ(100000 - 31, rec.font_size);
  EXPECT_STREQ("F", rec.font_name);
  default_appearance_release(ctx, &rec);
}

// The pieces are tested one by one with a shared record, rectangle and matrix. Only color[0] is
// set while "1 0 0 rg" is expected, so the test also relies on a new record starting with zero
// components.
TEST(AppearanceTemplates, WritesTheOperatorText) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  VDefaultAppearance da;
  // The name is allocated through the context because the record is handed to
  // default_appearance_release at the end.
  da.font_name = fz_strdup(ctx, "Helv");
  da.font_size = 12;
  da.color_count = 3;
  da.color[0] = 1;
  // The re operator takes width and height, not the far corner: 101.5 - 1 gives 100.5 and 22 - 2
  // gives 20.
  const fz_rect rect = fz_make_rect(1, 2, 101.5f, 22);
  const fz_matrix tm = fz_make_matrix(1, 0, 0, 1, 2.5f, 6);
  // Covers each kind of code: plain letters, the brackets and backslash that need escaping, 0xE9
  // as octal 351, 0x4E2D which does not fit one byte and comes out as a space, and a line feed
  // written as \012.
  const uint16_t codes[] = {'a', '(', 'b', ')', '\\', 0xE9, 0x4E2D, 10};
  EXPECT_EQ("/Tx BMC\nq\n1 2 100.5 20 re\nW\nn\n",
            Written(ctx, [&](fz_buffer* b) { begin_field_clip(ctx, b, rect, nullptr); }));
  EXPECT_EQ("BT\n/Helv 12 Tf 1 0 0 rg\n1 0 0 1 2.5 6 Tm\n",
            Written(ctx, [&](fz_buffer* b) { append_text_begin(ctx, b, &da, tm); }));
  EXPECT_EQ("q\n1 2 100.5 20 re\nW\nn\nBT\n/Helv 12 Tf 1 0 0 rg\n1 0 0 1 2.5 6 Tm\n(Hi) Tj\nET\nQ\n",
            Written(ctx, [&](fz_buffer* b) {
              const uint16_t hi[] = {'H', 'i'};
              append_clipped_text_block(ctx, b, rect, &da, tm, hi, 2);
            }));
  // Codes below 256 stay one byte each: "é" is \351, not its UTF-8 pair.
  EXPECT_EQ(".5 -12 Td\n(a\\(b\\)\\\\\\351 \\012) Tj\n",
            Written(ctx, [&](fz_buffer* b) { append_text_show(ctx, b, codes, 8, 0.5f, -12); }));
  // Closes in reverse order what begin_field_clip and append_text_begin opened: BT, then q, then
  // BMC. The clipped text block above balances its own operators and has no marked content.
  EXPECT_EQ("ET\nQ\nEMC\n", Written(ctx, [&](fz_buffer* b) { close_text_block(ctx, b); }));
  default_appearance_release(ctx, &da);
}

// The number of components picks the operator: one is grey, three RGB and four CMYK, with lower
// case for filling and capitals for stroking. Other lengths, and a name instead of an array, write
// nothing at all.
TEST(AppearanceTemplates, ColourOperatorsByComponentCount) {
  struct {
    const char* array;
    int stroke;
    const char* written;
  } const cases[] = {
      {"[0.5]", 0, ".5 g\n"},          {"[0.5]", 1, ".5 G\n"},
      {"[1 0 0.25]", 0, "1 0 .25 rg\n"}, {"[1 0 0.25]", 1, "1 0 .25 RG\n"},
      {"[0 0.1 0 1]", 0, "0 .1 0 1 k\n"}, {"[0 0.1 0 1]", 1, "0 .1 0 1 K\n"},
      {"[0 1]", 0, ""},                  {"[]", 1, ""},
      {"[1 2 3 4 5]", 0, ""},            {"/DeviceGray", 0, ""},
  };
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.array);
    pdf_obj* obj = ParsedObject(ctx, doc, c.array);
    EXPECT_EQ(c.written, Written(ctx, [&](fz_buffer* b) { append_color_operator(ctx, b, obj, c.stroke); }));
    pdf_drop_obj(ctx, obj);
  }
  // A background sets the fill colour and then covers the whole rectangle.
  pdf_obj* widget = ParsedObject(ctx, doc, "<< /MK << /BG [0.9] >> >>");
  EXPECT_EQ(".9 g\n0 0 30 10 re\nf\n", Written(ctx, [&](fz_buffer* b) {
              append_background_fill(ctx, widget, b, fz_make_rect(0, 0, 30, 10));
            }));
  pdf_drop_obj(ctx, widget);
  // An empty colour array must suppress the rectangle too; a fill without a colour operator would
  // paint in whatever colour is current.
  widget = ParsedObject(ctx, doc, "<< /MK << /BG [] >> >>");
  EXPECT_EQ("", Written(ctx, [&](fz_buffer* b) { append_background_fill(ctx, widget, b, fz_make_rect(0, 0, 3, 1)); }));
  pdf_drop_obj(ctx, widget);
  pdf_drop_document(ctx, doc);
}

// The widget's dictionary, the operators expected for a 100 by 20 rectangle, what is left of that
// rectangle for the content, and the reported line width.
struct BorderCase {
  const char* widget;
  const char* written;
  fz_rect shrunk;
  float width;
};

TEST(AppearanceBorders, ContentStreamBorders) {
  // A stroke is centred on its path, so the path lies half a line width inside: width 2 gives "1 1
  // 98 18 re" and leaves 2 to 98 by 2 to 18. Bevelled and inset styles take twice the width,
  // because the two shaded edges lie inside the outline. A width of 0 counts as 1. Without a
  // border colour the outline is left out, yet the rectangle still shrinks; a colour array of
  // unusable length only loses its colour operator.
  const BorderCase cases[] = {
      {"<< /MK << /BC [0 0 1] >> >>", "0 0 1 RG\n1 w\n.5 .5 99 19 re\ns\n", {1, 1, 99, 19}, 1},
      {"<< /MK << /BC [0] >> /BS << /S /D /W 2 >> >>", "0 G\n2 w\n1 1 98 18 re\ns\n", {2, 2, 98, 18}, 2},
      {"<< /MK << /BC [0] >> /BS << /W 0 >> >>", "0 G\n1 w\n.5 .5 99 19 re\ns\n", {1, 1, 99, 19}, 1},
      {"<< /MK << /BC [0 1] >> >>", "1 w\n.5 .5 99 19 re\ns\n", {1, 1, 99, 19}, 1},
      {"<< /MK << /BC [1 0 0] >> /BS << /S /U /W 2 >> >>", "1 0 0 RG\n2 w\n0 1 m\n100 1 l\ns\n", {2, 2, 98, 18}, 2},
      {"<< /MK << /BC [0] >> /BS << /S /B >> >>",
       "1 g\n1 1 m\n1 19 l\n99 19 l\n98 18 l\n2 18 l\n2 2 l\nf\n"
       ".75 g\n99 19 m\n99 1 l\n1 1 l\n2 2 l\n98 2 l\n98 18 l\nf\n"
       "0 G\n1 w\n.5 .5 99 19 re\ns\n",
       {2, 2, 98, 18}, 1},
      {"<< /BS << /S /I >> >>",
       ".33 g\n1 1 m\n1 19 l\n99 19 l\n98 18 l\n2 18 l\n2 2 l\nf\n"
       ".66 g\n99 19 m\n99 1 l\n1 1 l\n2 2 l\n98 2 l\n98 18 l\nf\n",
       {2, 2, 98, 18}, 1},
      {"<< >>", "", {1, 1, 99, 19}, 1},
  };
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.widget);
    pdf_obj* widget = ParsedObject(ctx, doc, c.widget);
    // The rectangle is both input and output, so each case starts from a new one.
    fz_rect rect = fz_make_rect(0, 0, 100, 20);
    float width = 0;
    EXPECT_EQ(c.written, Written(ctx, [&](fz_buffer* b) { append_widget_border(ctx, widget, b, &rect, &width); }));
    EXPECT_FLOAT_EQ(c.shrunk.x0, rect.x0);
    EXPECT_FLOAT_EQ(c.shrunk.y0, rect.y0);
    EXPECT_FLOAT_EQ(c.shrunk.x1, rect.x1);
    EXPECT_FLOAT_EQ(c.shrunk.y1, rect.y1);
    EXPECT_FLOAT_EQ(c.width, width);
    pdf_drop_obj(ctx, widget);
  }
  // Too small to shrink by the inset.
  pdf_obj* widget = ParsedObject(ctx, doc, "<< /BS << /S /B /W 3 >> >>");
  // At twice the width of 3, an inset of 6 on both sides would need 12 of the 10 units, so the
  // rectangle must come back unchanged. The call also shows that the width result may be left out
  // with a null pointer.
  fz_rect tiny = fz_make_rect(0, 0, 10, 20);
  Written(ctx, [&](fz_buffer* b) { append_widget_border(ctx, widget, b, &tiny, nullptr); });
  EXPECT_FLOAT_EQ(10, tiny.x1);
  pdf_drop_obj(ctx, widget);
  pdf_drop_document(ctx, doc);
}

// Here the result under test is the remaining rectangle, not the drawing. With a border or
// background colour the inset is 2 for a solid style and 4 for a bevelled one at width 1, double
// that of the operator variant. Without either it is 1, and a rectangle only 3 wide is left alone.
TEST(AppearanceBorders, DeviceBordersShrinkTheContentArea) {
  struct {
    const char* widget;
    fz_rect in;
    fz_rect out;
  } const cases[] = {
      {"<< >>", {0, 0, 20, 10}, {1, 1, 19, 9}},
      {"<< >>", {0, 0, 3, 10}, {0, 0, 3, 10}},
      {"<< /MK << /BC [0] >> /BS << /S /B >> >>", {0, 0, 100, 20}, {4, 4, 96, 16}},
      {"<< /MK << /BC [0] >> >>", {0, 0, 100, 20}, {2, 2, 98, 18}},
      {"<< /MK << /BG [1 1 0] >> >>", {0, 0, 100, 20}, {2, 2, 98, 18}},
  };
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widget);
    pdf_obj* widget = ParsedObject(ctx, doc, c.widget);
    // The list only serves as a place to draw into; its contents are not examined.
    fz_display_list* list = fz_new_display_list(ctx, fz_infinite_rect);
    fz_device* dev = fz_new_list_device(ctx, list);
    fz_rect rect = c.in;
    fz_try(ctx) {
      draw_widget_border(ctx, dev, widget, &rect, fz_identity);
      fz_close_device(ctx, dev);
    }
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    EXPECT_FLOAT_EQ(c.out.x0, rect.x0);
    EXPECT_FLOAT_EQ(c.out.y0, rect.y0);
    EXPECT_FLOAT_EQ(c.out.x1, rect.x1);
    EXPECT_FLOAT_EQ(c.out.y1, rect.y1);
    // The catch above does not throw again, so these releases are reached on both paths.
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    pdf_drop_obj(ctx, widget);
  }
  pdf_drop_document(ctx, doc);
}

// The widget is 40 by 10. A quarter turn swaps the sides of the form's box, and the matrix turns
// it back onto the widget's shape. For 90, the box corner (10, 40) goes to (-40 + 40, 10) = (0,
// 10), which stays inside 40 by 10. An angle that is no quarter turn, such as 45, is treated as 0.
TEST(AppearanceWidgetXObject, RotationGivesBoxAndMatrix) {
  struct {
    int rotation;
    fz_rect box;
    fz_matrix matrix;
  } const cases[] = {
      {0, {0, 0, 40, 10}, {1, 0, 0, 1, 0, 0}},
      {90, {0, 0, 10, 40}, {0, 1, -1, 0, 40, 0}},
      {180, {0, 0, 40, 10}, {-1, 0, 0, -1, 40, 10}},
      {270, {0, 0, 10, 40}, {0, -1, 1, 0, 0, 10}},
      {45, {0, 0, 40, 10}, {1, 0, 0, 1, 0, 0}},
  };
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  // This dictionary becomes the parent of each widget, and its DR entry is what the widgets
  // inherit.
  pdf_obj* form = pdf_add_object_drop(ctx, doc, ParsedObject(ctx, doc, "<< /DR << /Font << /Helv 1 0 R >> >> >>"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    pdf_obj* widget = pdf_add_new_dict(ctx, doc, 4);
    // The rectangle lies away from the origin, so the expected boxes show that only its size, not
    // its position, goes into the form.
    pdf_dict_put_rect(ctx, widget, PDF_NAME(Rect), fz_make_rect(100, 200, 140, 210));
    pdf_dict_put_int(ctx, pdf_dict_put_dict(ctx, widget, PDF_NAME(MK), 1), PDF_NAME(R), c.rotation);
    pdf_dict_put(ctx, widget, PDF_NAME(Parent), form);
    fz_rect box = fz_empty_rect;
    pdf_obj* xobj = nullptr;
    fz_try(ctx) xobj = load_widget_form_xobject(ctx, doc, widget, &box);
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    ASSERT_NE(nullptr, xobj);
    EXPECT_TRUE(pdf_is_stream(ctx, xobj));
    // Compares pointers: the object returned is the one stored in the widget, not a second form
    // with equal content.
    EXPECT_EQ(xobj, pdf_dict_getp(ctx, widget, "AP/N"));
    const fz_rect bbox = pdf_dict_get_rect(ctx, xobj, PDF_NAME(BBox));
    const fz_matrix m = pdf_dict_get_matrix(ctx, xobj, PDF_NAME(Matrix));
    EXPECT_FLOAT_EQ(c.box.x1, box.x1);
    EXPECT_FLOAT_EQ(c.box.y1, box.y1);
    EXPECT_FLOAT_EQ(c.box.x1, bbox.x1);
    EXPECT_FLOAT_EQ(c.box.y1, bbox.y1);
    const float want[6] = {c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.e, c.matrix.f};
    const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    // A small tolerance is allowed, as a rotation computed from sine and cosine may leave tiny
    // remainders where zeros are expected.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(want[i], got[i], 1e-4) << i;
    // The inherited DR is shared into the resources.
    EXPECT_TRUE(pdf_dict_getp(ctx, xobj, "Resources/Font/Helv") != nullptr);
    // The call hands out a reference of its own beside the one in the widget, so it is dropped
    // here in each round.
    pdf_drop_obj(ctx, xobj);
    pdf_drop_obj(ctx, widget);
  }
  pdf_drop_obj(ctx, form);
  pdf_drop_document(ctx, doc);
}

// Builds a form holding the old content, splices the new text and the optional border into it, and
// returns the bytes loaded back from the stream. Going through the stream checks what was really
// stored. "ERROR" remains if a step raises.
std::string SplicedContent(fz_context* ctx, const char* old, const char* text, const char* border) {
  std::string result = "ERROR";
  pdf_document* doc = pdf_create_document(ctx);
  fz_buffer* textBuf = fz_new_buffer_from_copied_data(ctx, (const unsigned char*)text, strlen(text));
  fz_buffer* borderBuf = border ? fz_new_buffer_from_copied_data(ctx, (const unsigned char*)border, strlen(border)) : nullptr;
  fz_buffer* oldBuf = fz_new_buffer_from_copied_data(ctx, (const unsigned char*)old, strlen(old));
  pdf_obj* xobj = nullptr;
  fz_buffer* now = nullptr;
  fz_try(ctx) {
    xobj = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, 10, 10), fz_identity, nullptr, oldBuf);
    splice_marked_content(ctx, doc, xobj, textBuf, borderBuf);
    now = pdf_load_stream(ctx, xobj);
    result = BufferText(ctx, now);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, now);
    pdf_drop_obj(ctx, xobj);
    fz_drop_buffer(ctx, oldBuf);
    // Splicing leaves the text and border buffers with the caller. Dropping a null border is
    // allowed.
    fz_drop_buffer(ctx, textBuf);
    fz_drop_buffer(ctx, borderBuf);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {}
  return result;
}

// The old content and the new text are read as tokens and written again with single spaces, which
// is why line ends vanish and [1 2] becomes [ 1 2 ]. An existing marked section is replaced where
// it stands, and content without one gets the new section at its end. The border bytes go in front
// exactly as given, so their line end is kept.
TEST(AppearanceSplice, ReplacesTheMarkedSection) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const char* fresh = "/Tx BMC\nq BT (new) Tj ET Q\nEMC\n";
  EXPECT_EQ("0 g 0 0 5 5 re f /Tx BMC q BT (new) Tj ET Q EMC 1 w ",
            SplicedContent(ctx, "0 g 0 0 5 5 re f\n/Tx BMC q BT (old) Tj ET Q EMC\n1 w", fresh, nullptr));
  EXPECT_EQ("0 g [ 1 2 ] 0 d /Tx BMC q BT (new) Tj ET Q EMC ",
            SplicedContent(ctx, "0 g [1 2] 0 d", fresh, nullptr));
  EXPECT_EQ("1 G\n/Tx BMC q BT (new) Tj ET Q EMC ", SplicedContent(ctx, "/Tx BMC (x) Tj EMC", fresh, "1 G\n"));
  // Strings keep their own bytes after longer tokens, escapes included.
  EXPECT_EQ("/Tx BMC q BT 7.5 0 Td (A) Tj 25 0 Td (\\(\\)) Tj (\\000\\377) Tj ET Q EMC ",
            SplicedContent(ctx, "/Tx BMC EMC", "/Tx BMC q BT 7.5 0 Td (A) Tj 25 0 Td (\\(\\)) Tj <00FF> Tj ET Q EMC",
                           nullptr));
  // Inline image data passes through untouched.
  EXPECT_EQ("q BI /W 1 /H 1 ID \x01\xff EI Q /Tx BMC q BT (new) Tj ET Q EMC ",
            SplicedContent(ctx, "q BI /W 1 /H 1 ID \x01\xff EI Q", fresh, nullptr));
}

// A document with one empty 200 x 100 page and one annotation on it, and
// an empty display list; all released at scope end.
struct AppearanceScene {
  // The context is borrowed and has to outlive the scene. The tests declare their ScopedContext
  // first, so it is destroyed after the scene.
  fz_context* ctx;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  pdf_annot* annot = nullptr;
  fz_display_list* list = nullptr;
  // A constructor failure is reported without being thrown, and the members not reached stay null.
  // The list is created last, so the tests need only check that it is not null to know that the
  // document, page and annotation exist too.
  AppearanceScene(fz_context* c, enum pdf_annot_type type) : ctx(c) {
    pdf_obj* resources = nullptr;
    fz_buffer* contents = nullptr;
    pdf_obj* pageObj = nullptr;
    fz_var(resources);
    fz_var(contents);
    fz_var(pageObj);
    fz_try(ctx) {
      doc = pdf_create_document(ctx);
      resources = pdf_new_dict(ctx, doc, 1);
      contents = fz_new_buffer(ctx, 1);
      pageObj = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 200, 100), 0, resources, contents);
      pdf_insert_page(ctx, doc, -1, pageObj);
      page = pdf_load_page(ctx, doc, 0);
      annot = pdf_create_annot_raw(ctx, page, type);
      list = fz_new_display_list(ctx, fz_infinite_rect);
    }
    fz_always(ctx) {
      // The page and document hold what they need by now; these are only the constructor's own
      // references.
      pdf_drop_obj(ctx, pageObj);
      pdf_drop_obj(ctx, resources);
      fz_drop_buffer(ctx, contents);
    }
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  }
  // Runs from the inside out: the annotation and page go before their document, and the
  // per-document state is forgotten while the document is still alive. Null members from a failed
  // constructor are accepted by the drop calls.
  ~AppearanceScene() {
    fz_drop_display_list(ctx, list);
    pdf_drop_annot(ctx, annot);
    fz_drop_page(ctx, (fz_page*)page);
    if (doc) v_pdf_forget_annot_document(ctx, doc);
    pdf_drop_document(ctx, doc);
  }
  // Returns a borrowed pointer, looked up anew at each call, so it follows a form that has been
  // replaced. The caller must not drop it.
  pdf_obj* Normal() { return pdf_dict_getp(ctx, pdf_annot_obj(ctx, annot), "AP/N"); }
};

// Follows one drawing from a display list through the stored form and the saved file to rendered
// pixels. The structure is checked in memory, by qpdf, and by what a renderer shows.
TEST(AppearanceStore, DisplayListBecomesNormalAppearance) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const std::string path = pdf_fixtures::ScratchDir() + "/appearance_store.pdf";
  AppearanceScene scene(ctx, PDF_ANNOT_SQUARE);
  pdf_document* doc = scene.doc;
  pdf_annot* annot = scene.annot;
  ASSERT_NE(nullptr, scene.list);
  bool saved = false;
  fz_try(ctx) {
    // The drawing in page space (y down), as generators produce it.
    fz_device* dev = fz_new_list_device(ctx, scene.list);
    fz_try(ctx) {
      const float blue[3] = {0, 0, 1};
      fill_rect_path(ctx, dev, fz_identity, fz_make_rect(20, 30, 60, 50), fz_device_rgb(ctx), blue);
      fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    fz_catch(ctx) fz_rethrow(ctx);
    // This rectangle is in PDF space, with y going up. On the page of height 100 the drawn range
    // 30 to 50 becomes 50 to 70, which lies inside 40 to 80 and is not clipped away.
    const fz_rect rect = fz_make_rect(10, 40, 70, 80);
    // With no separate box given, the form's box is the annotation rectangle itself, hence the 70
    // expected below.
    set_appearance_from_display_list(ctx, doc, annot, rect, nullptr, scene.list, 0);
    pdf_obj* ap = scene.Normal();
    EXPECT_TRUE(pdf_is_stream(ctx, ap));
    const fz_rect bbox = pdf_dict_get_rect(ctx, ap, PDF_NAME(BBox));
    EXPECT_FLOAT_EQ(70, bbox.x1);
    fz_buffer* content = pdf_load_stream(ctx, ap);
    const std::string text = BufferText(ctx, content);
    fz_drop_buffer(ctx, content);
    // The page-space drawing is brought into PDF space.
    EXPECT_NE(std::string::npos, text.find("1 0 0 -1 0 100 cm")) << text;
    // A second store reuses the stream and keeps the rectangle as given.
    set_appearance_from_display_list(ctx, doc, annot, rect, nullptr, scene.list, 0);
    EXPECT_EQ(ap, scene.Normal());
    pdf_save_document(ctx, doc, path.c_str(), nullptr);
    // Set only once saving has returned, so the checks on the file never run after a failed save.
    saved = true;
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  ASSERT_TRUE(saved);
  // qpdf ends with 0 only when it finds neither errors nor warnings.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("qpdf --check '" + path + "' >/dev/null 2>&1"));
  // The independent renderer shows the square where it was drawn.
  const std::string png = pdf_fixtures::ScratchDir() + "/appearance_store.ppm";
  // At 72 dots per inch one pixel is one point, so the pixel positions below are page-space
  // coordinates counted from the top left.
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(path, 1, "-r 72", png));
  pdf_fixtures::NetpbmImage image;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(png, &image));
  ASSERT_EQ(200, image.w);
  // Samples are stored row by row with n values per pixel; the pointer leads to the first of them,
  // red.
  auto pixel = [&](int x, int y) { return &image.samples[size_t(y * image.w + x) * image.n]; };
  // The square covers x 20 to 60 and y 30 to 50 from the top. If it were upside down it would fill
  // y 50 to 70, and this point at y 40 would be white. The last two points lie below it and to its
  // right and must stay white. The thresholds leave room for small differences in rendering.
  EXPECT_LT(pixel(40, 40)[0], 40);
  EXPECT_GT(pixel(40, 40)[2], 200);
  EXPECT_GT(pixel(40, 70)[0], 200);
  EXPECT_GT(pixel(80, 40)[0], 200);
}

// Flag value 16 is NoRotate, and text annotations are treated as if they had it. For these the
// turned matrix is replaced by that of the unturned page, (1, 0, 0, -1, 0, 100), which only flips
// y on the height of 100. Flag value 4 is Print and must leave the matrix untouched.
TEST(AppearanceStore, UnrotatedMatrixForTextAndNoRotate) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  pdf_obj* page = ParsedObject(ctx, doc, "<< /MediaBox [0 0 200 100] /Rotate 90 >>");
  pdf_obj* text = ParsedObject(ctx, doc, "<< /Subtype /Text >>");
  pdf_obj* noRotate = ParsedObject(ctx, doc, "<< /Subtype /Square /F 16 >>");
  pdf_obj* plain = ParsedObject(ctx, doc, "<< /Subtype /Square /F 4 >>");
  const fz_matrix rotated = fz_make_matrix(0, 1, 1, 0, 0, 0);
  for (pdf_obj* annot : {text, noRotate, plain}) {
    // The function changes the matrix in place, so each annotation starts from a new copy.
    fz_matrix m = rotated;
    unrotated_annot_ctm(ctx, page, annot, &m);
    if (annot == plain) {
      EXPECT_FLOAT_EQ(1, m.b);
    } else {
      EXPECT_FLOAT_EQ(1, m.a);
      EXPECT_FLOAT_EQ(-1, m.d);
      EXPECT_FLOAT_EQ(100, m.f);
    }
  }
  for (pdf_obj* o : {page, text, noRotate, plain}) pdf_drop_obj(ctx, o);
  pdf_drop_document(ctx, doc);
}

// A marked font must carry its key into the form's resources, and the text must still be readable
// by another program after saving.
TEST(AppearanceStore, AnnotationFontsCarryTheirKeys) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const std::string path = pdf_fixtures::ScratchDir() + "/appearance_font_store.pdf";
  AppearanceScene scene(ctx, PDF_ANNOT_FREE_TEXT);
  ASSERT_NE(nullptr, scene.list);
  fz_font* font = nullptr;
  fz_text* text = nullptr;
  int flag = 0;
  fz_var(font);
  fz_var(text);
  fz_try(ctx) {
    // Needs this font file on the machine; without it the load raises and the test fails.
    font = fz_new_font_from_file(ctx, nullptr, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 1);
    // The mark is set on the font before it is drawn and stored, since storing is what writes the
    // key.
    v_pdf_mark_annot_font(ctx, font);
    text = fz_new_text(ctx);
    // The negative vertical scale keeps the glyphs upright, because the drawing space has y going
    // down.
    fz_show_string(ctx, text, font, fz_scale(12, -12), "Hello", 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    fz_device* dev = fz_new_list_device(ctx, scene.list);
    fz_try(ctx) {
      const float black = 0;
      // The baseline at y 40 from the top is y 60 in PDF space, within the annotation rectangle's
      // 40 to 80.
      fz_fill_text(ctx, dev, text, fz_translate(20, 40), fz_device_gray(ctx), &black, 1, fz_default_color_params);
      fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    fz_catch(ctx) fz_rethrow(ctx);
    set_appearance_from_display_list(ctx, scene.doc, scene.annot, fz_make_rect(10, 40, 150, 80), nullptr, scene.list, 0);
    pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, scene.Normal(), PDF_NAME(Resources)), PDF_NAME(Font));
    EXPECT_EQ(1, pdf_dict_len(ctx, fonts));
    flag = pdf_to_int(ctx, pdf_dict_gets(ctx, pdf_dict_get_val(ctx, fonts, 0), "VWriteAnnotFlagKey"));
    pdf_save_document(ctx, scene.doc, path.c_str(), nullptr);
  }
  fz_always(ctx) {
    fz_drop_text(ctx, text);
    fz_drop_font(ctx, font);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  EXPECT_EQ(3, flag);
  EXPECT_EQ(0, pdf_fixtures::RunCommand("qpdf --check '" + path + "' >/dev/null 2>&1"));
  // Extraction yields the word only if the stored font still maps its glyphs to characters, which
  // a check of the file's structure would not show.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("pdftotext '" + path + "' - 2>/dev/null | grep -q Hello"));
}

// The display list stays empty here; only the matrix, the box and the replacement of the old entry
// matter.
TEST(AppearanceStore, RotatedStoreReplacesANonStreamAppearance) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AppearanceScene scene(ctx, PDF_ANNOT_SQUARE);
  ASSERT_NE(nullptr, scene.list);
  fz_matrix m = fz_identity;
  fz_rect bbox = fz_empty_rect;
  bool stream = false;
  fz_try(ctx) {
    pdf_obj* ap = pdf_dict_put_dict(ctx, pdf_annot_obj(ctx, scene.annot), PDF_NAME(AP), 1);
    // A number in place of the form: the store has no stream to reuse and must put a new one
    // there.
    pdf_dict_put_int(ctx, ap, PDF_NAME(N), 7);
    const fz_rect box = fz_make_rect(0, 0, 40, 10);
    set_appearance_from_display_list(ctx, scene.doc, scene.annot, fz_make_rect(10, 10, 20, 50), &box, scene.list, 90);
    pdf_obj* n = scene.Normal();
    stream = pdf_is_stream(ctx, n);
    m = pdf_dict_get_matrix(ctx, n, PDF_NAME(Matrix));
    bbox = pdf_dict_get_rect(ctx, n, PDF_NAME(BBox));
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  EXPECT_TRUE(stream);
  // Rotated by 90 and moved back so the turned box starts at the origin.
  const float want[6] = {0, 1, -1, 0, 10, 0};
  const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(want[i], got[i], 1e-4) << i;
  EXPECT_FLOAT_EQ(40, bbox.x1);
  EXPECT_FLOAT_EQ(10, bbox.y1);
}

// Equal numbers (same bits, so 0 and -0 differ) are one object; the
// values read back as given.
TEST(AppearanceStore, NumberArraysShareEqualNumbers) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  // Positions 0 and 3 hold the same number, as do 1 and 4, while position 2 differs from 1 only in
  // its sign bit.
  const float values[6] = {1, 0, -0.0f, 1, 0, 2.5f};
  pdf_obj* array = nullptr;
  fz_try(ctx) array = new_number_array_sharing(ctx, doc, values, 6);
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  ASSERT_NE(nullptr, array);
  ASSERT_EQ(6, pdf_array_len(ctx, array));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], pdf_array_get_real(ctx, array, i)) << i;
  // These compare object pointers, not values: equal numbers have to be one shared object.
  EXPECT_EQ(pdf_array_get(ctx, array, 0), pdf_array_get(ctx, array, 3));
  EXPECT_EQ(pdf_array_get(ctx, array, 1), pdf_array_get(ctx, array, 4));
  EXPECT_NE(pdf_array_get(ctx, array, 1), pdf_array_get(ctx, array, 2));
  // The value comparison above takes 0 and -0 as equal, so the sign is checked separately.
  EXPECT_TRUE(std::signbit(pdf_array_get_real(ctx, array, 2)));
  // The array has to know its document although no dictionary holds it yet.
  EXPECT_EQ(doc, pdf_get_bound_document(ctx, array));
  pdf_drop_obj(ctx, array);
  pdf_drop_document(ctx, doc);
}

// The plain stream update leaves what the library's update leaves: the same
// dictionary (keys in the same order, Filter and DecodeParms gone), bytes
// and stream state, for a new form, a form that had filters (a null one
// too), one that had bytes before, and a direct dictionary (which has no
// stream to take them).
TEST(AppearanceStore, PlainStreamUpdateEqualsTheLibraryUpdate) {
  const char* const dicts[] = {
      "<< /Type /XObject /Subtype /Form /BBox [ 0 0 0 0 ] >>",
      "<< /Type /XObject /Filter /FlateDecode /Subtype /Form /DecodeParms << /Predictor 12 >> /Length 9 >>",
      "<< /Type /XObject /Subtype /Form /Length 5 /Matrix [ 1 0 0 1 0 0 ] >>",
      "<< /Subtype /Form /DecodeParms null >>",
  };
  for (const char* text : dicts) {
    for (bool indirect : {true, false}) {
      SCOPED_TRACE(std::string(text) + (indirect ? " indirect" : " direct"));
      // A new context for each case, so nothing carries over between them.
      ScopedContext sc;
      fz_context* ctx = sc.ctx;
      std::string result[2], bytes[2];
      bool stream[2] = {false, false};
      // Way 0 is the plain update and way 1 the library's. Each builds its own document by the
      // same steps, so any difference in the printed dictionaries comes from the update alone.
      for (int way = 0; way < 2; ++way) {
        pdf_document* doc = nullptr;
        pdf_obj* obj = nullptr;
        fz_buffer* buf = nullptr;
        fz_buffer* got = nullptr;
        fz_var(doc);
        fz_var(obj);
        fz_var(buf);
        fz_var(got);
        fz_try(ctx) {
          doc = pdf_create_document(ctx);
          obj = ParsedObject(ctx, doc, text);
          if (indirect) {
            // The document takes over the direct object, and obj becomes the reference to it. A
            // stream can only belong to an indirect object, which is why both forms are tried.
            obj = pdf_add_object_drop(ctx, doc, obj);
            // Bytes of its own before the update.
            if (strstr(text, "/Length 5")) {
              fz_buffer* old = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("0 g\n"), 4);
              pdf_update_stream(ctx, doc, obj, old, 0);
              fz_drop_buffer(ctx, old);
            }
          }
          // The 15 bytes are 9 for the colour line and 6 for the move, which is the Length
          // expected below.
          buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("1 0 0 RG\n0 0 m\n"), 15);
          if (way == 0)
            update_plain_stream(ctx, doc, obj, buf);
          else
            pdf_update_stream(ctx, doc, obj, buf, 0);
          size_t length = 0;
          // Printing the reference would give only its number, so the dictionary behind it is
          // resolved first.
          char* printed = pdf_sprint_obj(ctx, nullptr, 0, &length, pdf_resolve_indirect(ctx, obj), 1, 0);
          result[way].assign(printed, length);
          fz_free(ctx, printed);
          stream[way] = pdf_is_stream(ctx, obj);
          if (stream[way]) {
            got = pdf_load_stream(ctx, obj);
            bytes[way] = BufferText(ctx, got);
          }
        }
        fz_always(ctx) {
          fz_drop_buffer(ctx, got);
          fz_drop_buffer(ctx, buf);
          pdf_drop_obj(ctx, obj);
          pdf_drop_document(ctx, doc);
        }
        fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
      }
      EXPECT_EQ(result[1], result[0]);
      EXPECT_EQ(stream[1], stream[0]);
      EXPECT_EQ(bytes[1], bytes[0]);
      // A direct dictionary must not turn into a stream, though its Length is still set to 15 as
      // the library does.
      EXPECT_EQ(indirect, stream[0]);
      if (indirect) EXPECT_EQ("1 0 0 RG\n0 0 m\n", bytes[0]);
      EXPECT_NE(std::string::npos, result[0].find("/Length 15"));
      // For direct dictionaries it is enough that both ways agree, which the comparison of the
      // printed text already covers.
      if (indirect) {
        EXPECT_EQ(std::string::npos, result[0].find("Filter"));
        EXPECT_EQ(std::string::npos, result[0].find("DecodeParms"));
      }
    }
  }
}

// A new appearance changes Rect and BBox numbers in place only in arrays
// that nothing else holds; shared, indirect and unbound arrays are replaced
// and their other holders keep the old numbers.
TEST(AppearanceStore, RectArraysHeldElsewhereKeepTheirNumbers) {
  // The four ways a rectangle can be held: by the annotation alone, as an indirect object used
  // twice, as one direct array in two dictionaries, or as an array made without a document.
  enum Holding { kOwn, kIndirect, kSharedDirect, kUnbound };
  for (Holding holding : {kOwn, kIndirect, kSharedDirect, kUnbound}) {
    SCOPED_TRACE(int(holding));
    ScopedContext sc;
    fz_context* ctx = sc.ctx;
    AppearanceScene scene(ctx, PDF_ANNOT_SQUARE);
    ASSERT_NE(nullptr, scene.list);
    pdf_obj* other = nullptr;
    pdf_obj* held = nullptr;
    fz_rect rect = fz_empty_rect, otherRect = fz_empty_rect, first = fz_empty_rect, second = fz_empty_rect;
    bool sameArray = false, sameBox = false;
    fz_var(other);
    fz_var(held);
    fz_try(ctx) {
      pdf_obj* annot = pdf_annot_obj(ctx, scene.annot);
      const fz_rect old = fz_make_rect(1, 2, 3, 4);
      other = pdf_new_dict(ctx, scene.doc, 1);
      if (holding == kIndirect) {
        held = pdf_add_object_drop(ctx, scene.doc, pdf_new_rect(ctx, scene.doc, old));
        pdf_dict_put(ctx, annot, PDF_NAME(Rect), held);
        pdf_dict_put(ctx, other, PDF_NAME(Rect), held);
      } else {
        held = pdf_new_rect(ctx, holding == kUnbound ? nullptr : scene.doc, old);
        pdf_dict_put(ctx, annot, PDF_NAME(Rect), held);
        if (holding == kSharedDirect) pdf_dict_put(ctx, other, PDF_NAME(Rect), held);
        // Leaves the dictionaries as the only holders. A reference kept here would count as
        // another holder, and the array in the kOwn case could no longer be changed in place.
        pdf_drop_obj(ctx, held);
        // The always block drops held too, so it is cleared after being released.
        held = nullptr;
      }
      pdf_obj* before = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
      const fz_rect box1 = fz_make_rect(0, 0, 10, 20), box2 = fz_make_rect(0, 0, 30, 40);
      set_appearance_from_display_list(ctx, scene.doc, scene.annot, fz_make_rect(10, 20, 30, 40), &box1, scene.list, 0);
      sameArray = pdf_dict_get(ctx, annot, PDF_NAME(Rect)) == before;
      rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
      otherRect = pdf_dict_get_rect(ctx, other, PDF_NAME(Rect));
      first = pdf_dict_get_rect(ctx, scene.Normal(), PDF_NAME(BBox));
      // The library's new form has an unbound box: replaced once, by ours.
      const fz_rect between = fz_make_rect(0, 0, 20, 30);
      set_appearance_from_display_list(ctx, scene.doc, scene.annot, fz_make_rect(10, 20, 30, 40), &between, scene.list, 0);
      pdf_obj* box = pdf_dict_get(ctx, scene.Normal(), PDF_NAME(BBox));
      // The array found after the second store belongs to the document and has no other holder, so
      // this third store must write into it rather than replace it.
      set_appearance_from_display_list(ctx, scene.doc, scene.annot, fz_make_rect(10, 20, 30, 40), &box2, scene.list, 0);
      sameBox = pdf_dict_get(ctx, scene.Normal(), PDF_NAME(BBox)) == box;
      second = pdf_dict_get_rect(ctx, scene.Normal(), PDF_NAME(BBox));
    }
    fz_always(ctx) {
      pdf_drop_obj(ctx, held);
      pdf_drop_obj(ctx, other);
    }
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    // Only the array held by the annotation alone keeps its identity; in the other three cases a
    // new one takes its place.
    EXPECT_EQ(holding == kOwn, sameArray);
    EXPECT_FLOAT_EQ(10, rect.x0);
    EXPECT_FLOAT_EQ(40, rect.y1);
    // Only in these two cases did the second dictionary get the rectangle. It must still show 1
    // and 4, although the annotation now has 10 and 40.
    if (holding == kIndirect || holding == kSharedDirect) {
      EXPECT_FLOAT_EQ(1, otherRect.x0);
      EXPECT_FLOAT_EQ(4, otherRect.y1);
    }
    EXPECT_FLOAT_EQ(20, first.y1);
    // The form's own box is filled in place.
    EXPECT_TRUE(sameBox);
    EXPECT_FLOAT_EQ(30, second.x1);
    EXPECT_FLOAT_EQ(40, second.y1);
  }
}

// A one-page document whose content is the widget border, drawn as
// operators (device false) or through a device into the PDF output device.
bool SaveBorderPage(fz_context* ctx, pdf_obj* widget, bool device, fz_rect rect, const std::string& path) {
  // Returns true only when the file was written. Errors are reported here, so the caller just
  // stops on false.
  bool saved = false;
  pdf_document* doc = pdf_create_document(ctx);
  fz_buffer* contents = nullptr;
  pdf_obj* resources = nullptr;
  pdf_obj* pageObj = nullptr;
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_var(contents);
  fz_var(resources);
  fz_var(pageObj);
  fz_var(list);
  fz_var(dev);
  fz_try(ctx) {
    contents = fz_new_buffer(ctx, 256);
    resources = pdf_new_dict(ctx, doc, 1);
    // Both drawing functions shrink the rectangle they are given, so they work on a copy.
    fz_rect inner = rect;
    if (device) {
      // The device variant is recorded first and then replayed into a device that writes operators
      // to contents and entries to resources, much as a real appearance is made.
      list = fz_new_display_list(ctx, fz_infinite_rect);
      dev = fz_new_list_device(ctx, list);
      draw_widget_border(ctx, dev, widget, &inner, fz_identity);
      fz_close_device(ctx, dev);
      fz_drop_device(ctx, dev);
      // The pointer is reused for the second device. Should creating that one throw, the always
      // block must not drop the first again.
      dev = nullptr;
      dev = new_appearance_pdf_device(ctx, doc, resources, contents);
      fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
      // Closing completes the output, so it comes before the page is made from contents.
      fz_close_device(ctx, dev);
    } else {
      float width = 0;
      append_widget_border(ctx, widget, contents, &inner, &width);
    }
    pageObj = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 120, 50), 0, resources, contents);
    pdf_insert_page(ctx, doc, -1, pageObj);
    pdf_save_document(ctx, doc, path.c_str(), nullptr);
    saved = true;
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    pdf_drop_obj(ctx, pageObj);
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  return saved;
}

TEST(AppearanceBorders, BothVariantsMatchAnIndependentDrawing) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  // The script is looked for in the directory named by the environment variable, or else in the
  // current one.
  const std::string script = std::string(getenv("VK_TEST_SOURCE_DIR") ? getenv("VK_TEST_SOURCE_DIR") : ".") +
                             "/check_border_ink.py";
  const fz_rect rect = fz_make_rect(10, 10, 110, 40);
  for (const char* style : {"S", "D", "B", "I", "U"}) {
    for (bool device : {false, true}) {
      SCOPED_TRACE(std::string(style) + (device ? " device" : " operators"));
      const std::string text = std::string("<< /MK << /BC [0] >> /BS << /S /") + style + " /W 2 >> >>";
      pdf_obj* widget = ParsedObject(ctx, doc, text.c_str());
      const std::string path = pdf_fixtures::ScratchDir() + "/border_" + style + (device ? "_dev" : "_ops") + ".pdf";
      ASSERT_TRUE(SaveBorderPage(ctx, widget, device, rect, path));
      pdf_drop_obj(ctx, widget);
      EXPECT_EQ(0, pdf_fixtures::RunCommand("qpdf --check '" + path + "' >/dev/null 2>&1"));
      std::string out;
      // The closing numbers repeat the border width 2, the rectangle set above and the 120 by 50
      // page from SaveBorderPage. They must be changed together, or the script compares against
      // another drawing. Only the first line of its output is read.
      if (FILE* p = popen(("/usr/bin/python3 '" + script + "' '" + path + "' " + style + (device ? " dev" : " ops") + " 2 10 10 110 40 120 50").c_str(), "r")) {
        char line[64] = {0};
        if (fgets(line, sizeof line, p)) out = line;
        pclose(p);
      }
      // Catches a script that could not be started or printed nothing; otherwise the missing score
      // would be read as 0.
      ASSERT_FALSE(out.empty());
      // The script prints a score, and at least 0.97 is required for each of the five styles in
      // both variants.
      EXPECT_GE(atof(out.c_str()), 0.97) << out;
    }
  }
  pdf_drop_document(ctx, doc);
}

}  // namespace appearance_streams_test
