// The appearance dispatcher and the markup and ink generators, on
// one-annotation documents made by the test.
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfAnnotAppearance.h"
#include "PdfFixtures.h"
#include "WidgetFixtures.h"
#include "vkstatus.h"

namespace annot_appearance_test {

using pdf_fixtures::ScopedContext;
using widget_fixtures::AnnotScene;

// Checks annotation appearances by building small documents, running the dispatcher or one
// generator, and reading back the AP/N stream, Rect, RD and regeneration mark. The dispatch tests
// settle which annotations are drawn, left alone or kept marked, and the later groups check the
// operators and boxes of particular shapes. The render tests instead save a regenerated file and
// let external programs compare the drawings. Tests that mark an annotation on a scene forget that
// document's marks before leaving it.
pdf_obj* AatDict(fz_context* ctx, pdf_document* doc, const char* text) {
  return pdf_fixtures::ParsePdfObject(ctx, doc, text);
}

fz_rect AatRect(const AnnotScene& s) { return pdf_dict_get_rect(s.ctx, s.Obj(), PDF_NAME(Rect)); }

// The match is on a name object and its exact case: /text and the string (Text) both give -1, as
// does a dictionary without Subtype.
TEST(AnnotDispatch, TypeCodesAreExactNames) {
  ScopedContext sc;
  pdf_document* doc = pdf_create_document(sc.ctx);
  const struct {
    const char* dict;
    int code;
  } cases[] = {{"<< /Subtype /Text >>", 0},      {"<< /Subtype /FreeText >>", 2}, {"<< /Subtype /Redact >>", 12},
               {"<< /Subtype /Ink >>", 15},      {"<< /Subtype /Widget >>", 20},  {"<< /Subtype /3D >>", 25},
               {"<< /Subtype /text >>", -1},     {"<< /Subtype (Text) >>", -1},   {"<< >>", -1},
               {"<< /Subtype /StrikeOut >>", 11}};
  for (const auto& c : cases) {
    pdf_obj* o = AatDict(sc.ctx, doc, c.dict);
    EXPECT_EQ(annot_type_code(sc.ctx, o), c.code) << c.dict;
    pdf_drop_obj(sc.ctx, o);
  }
  pdf_drop_document(sc.ctx, doc);
}

// FT alone does not settle the code. Btn gives 0 with Ff 65536, 2 with 32768 and 1 without flags,
// while Ch moves from 4 to 5 with 131072. The last case has FT and Ff only in Parent, so both must
// be looked up through it.
TEST(AnnotDispatch, WidgetFieldTypesThroughParent) {
  ScopedContext sc;
  pdf_document* doc = pdf_create_document(sc.ctx);
  const struct {
    const char* dict;
    int code;
  } cases[] = {{"<< /FT /Btn /Ff 65536 >>", 0},        {"<< /FT /Btn /Ff 32768 >>", 2},
               {"<< /FT /Btn >>", 1},                  {"<< /FT /Ch >>", 4},
               {"<< /FT /Ch /Ff 131072 >>", 5},        {"<< /FT /Tx >>", 3},
               {"<< /FT /Sig >>", 6},                  {"<< >>", -1},
               {"<< /Parent << /FT /Ch /Ff 131072 >> >>", 5}};
  for (const auto& c : cases) {
    pdf_obj* o = AatDict(sc.ctx, doc, c.dict);
    EXPECT_EQ(widget_field_type_code(sc.ctx, o), c.code) << c.dict;
    pdf_drop_obj(sc.ctx, o);
  }
  pdf_drop_document(sc.ctx, doc);
}

// A W in BS counts only when positive, then the third number of Border, then 1. So W -4 with [0 0
// 2] gives 2, and W 0 with [0 0 0] falls through both to 1.
TEST(AnnotDispatch, LineWidthRules) {
  ScopedContext sc;
  const struct {
    const char* extra;
    float width;
  } cases[] = {{"/BS << /W 0 >> /Border [0 0 0]", 1}, {"/BS << /W 2.5 >>", 2.5f}, {"/Border [0 0 3]", 3},
               {"", 1},                               {"/BS << /W -4 >> /Border [0 0 2]", 2}};
  for (const auto& c : cases) {
    const std::string dict = std::string("<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] ") + c.extra + " >>";
    AnnotScene s(sc.ctx, dict.c_str());
    ASSERT_TRUE(s.annot) << dict;
    EXPECT_FLOAT_EQ(annot_line_width(sc.ctx, s.annot), c.width) << dict;
  }
}

TEST(AnnotDispatch, RegeneratesWithoutNormalAndKeepsCleanOnes) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  {
    // An AP dictionary without N counts as having no appearance, so one is made although nothing
    // was marked.
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Text /Rect [10 10 40 40] /AP << >> >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_FALSE(s.Normal().empty());
  }
  {
    AnnotScene s(ctx,
                 "<< /Type /Annot /Subtype /Highlight /Rect [0 0 100 20] /QuadPoints [0 20 100 20 0 0 100 0] >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const std::string first = s.Normal();
    ASSERT_FALSE(first.empty());
    // Clean with AP/N: untouched even when the entries changed.
    pdf_dict_put(ctx, s.Obj(), PDF_NAME(C), nullptr);
    // Moves the first corner's y from 20 to 40, so a regenerated stream has to differ. Without
    // such a change, the equal and unequal checks that follow would not tell a skipped update from
    // a repeated one.
    pdf_array_put_drop(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(QuadPoints)), 1, pdf_new_real(ctx, 40));
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_EQ(s.Normal(), first);
    // Marked: made again.
    v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_NE(s.Normal(), first);
    // A successful update clears the mark, so the next one leaves the annotation alone again.
    EXPECT_EQ(v_pdf_needs_regeneration(ctx, s.doc, s.Obj()), 0);
    v_pdf_forget_regeneration_marks(s.doc);
  }
}

// Having nothing to generate is not a failure: the mark goes and no AP/N appears. The Squiggly and
// the Highlight belong here because their QuadPoints hold 12 numbers, which is not a whole number
// of 8-number quads.
TEST(AnnotDispatch, UngeneratedTypesOnlyMarkedClean) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const char* dicts[] = {
      "<< /Type /Annot /Subtype /Squiggly /Rect [0 0 100 20] /QuadPoints [0 20 100 20 0 0 100 0 1 2 3 4] >>",
      "<< /Type /Annot /Subtype /Caret /Rect [0 0 20 20] >>",
      "<< /Type /Annot /Subtype /Redact /Rect [0 0 20 20] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (cb) /Rect [0 0 20 20] >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [0 0 20 20] /QuadPoints [0 20 100 20 0 0 100 0 1 2 3 4] >>"};
  for (const char* d : dicts) {
    AnnotScene s(ctx, d);
    ASSERT_TRUE(s.annot) << d;
    v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_EQ(v_pdf_needs_regeneration(ctx, s.doc, s.Obj()), 0) << d;
    EXPECT_FALSE(pdf_dict_getp(ctx, s.Obj(), "AP/N")) << d;
    v_pdf_forget_regeneration_marks(s.doc);
  }
}

// A Squiggly annotation gets a wave along the lower edge of each quad, in
// its colour, drawn where the annotations are.
TEST(AnnotDispatch, SquigglyWavesAlongTheQuadsLowerEdge) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotScene s(ctx,
               "<< /Type /Annot /Subtype /Squiggly /Rect [40 100 240 124] /C [1 0 0] "
               "/QuadPoints [40 124 240 124 40 100 240 100] >>");
  ASSERT_TRUE(s.annot);
  v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
  pdf_update_appearance(ctx, s.doc, s.annot);
  v_pdf_forget_regeneration_marks(s.doc);
  ASSERT_FALSE(s.Normal().empty());
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  // Per pixel column, the last and first red row; -1 stands for a column without red.
  std::vector<int> lowest, highest;
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    const fz_matrix ctm = fz_scale(2, 2);
    // Two pixels per point, without alpha, so a pixel is three bytes.
    pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), fz_round_rect(fz_transform_rect(fz_bound_page(ctx, &s.page->super), ctm)),
                                  nullptr, 0);
    // A white ground is needed for the colour test below, which tells red by its low green and
    // blue.
    fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = fz_new_draw_device(ctx, ctm, pix);
    // Runs this annotation alone, so no page content can add red pixels.
    pdf_run_annot(ctx, s.annot, dev, fz_identity, nullptr);
    fz_close_device(ctx, dev);
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const unsigned char* px = fz_pixmap_samples(ctx, pix);
    const int stride = int(fz_pixmap_stride(ctx, pix));
    lowest.assign(size_t(w), -1);
    highest.assign(size_t(w), -1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = px + y * stride + x * 3;
        // The limits are loose enough to take in partly covered pixels at the wave's edges.
        if (p[0] > 200 && p[1] < 120 && p[2] < 120) {
          // Rows are visited from the top down, so the first hit in a column is its highest row
          // and the last one written is its lowest.
          if (highest[size_t(x)] < 0) highest[size_t(x)] = y;
          lowest[size_t(x)] = y;
        }
      }
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) FAIL() << fz_caught_message(ctx);
  // Page space is top-down at scale 2: the quad spans x 80 to 480 and 48
  // rows from the page's height less 124, doubled.
  int red = 0, topRow = 1 << 30, bottomRow = -1;
  std::set<int> tops;
  for (size_t x = 0; x < lowest.size(); ++x) {
    if (lowest[x] < 0) continue;
    // The quad's x range of 40 to 240 doubles to 80 to 480, and two pixels are allowed on either
    // side for the stroke.
    EXPECT_GE(int(x), 78) << x;
    EXPECT_LE(int(x), 482) << x;
    ++red;
    topRow = std::min(topRow, highest[x]);
    bottomRow = std::max(bottomRow, lowest[x]);
    tops.insert(highest[x]);
  }
  // The quad is 400 columns wide, so at most about 20 may lack red.
  EXPECT_GT(red, 380);  // along nearly the whole quad
  ASSERT_GE(bottomRow, 0);
  // The quad spans y 100 to 124, so its top is the page height less 124, doubled, and its 24
  // points make 48 rows.
  const int quadTop = int(fz_bound_page(ctx, &s.page->super).y1 * 2) - 124 * 2, quadBottom = quadTop + 48;
  // At least 30 of the 48 rows down leaves the wave the lowest 18 rows, or 9 points, above the
  // quad's lower edge.
  EXPECT_GE(topRow, quadTop + 30) << "in the lower part of the quad";
  EXPECT_LE(bottomRow, quadBottom + 2);
  // A straight line would have about one top row across all columns. Four different ones show that
  // the stroke rises and falls.
  EXPECT_GE(tops.size(), 4u) << "a wave, not a straight line";
}

// A one-page document whose page holds the given annotation dictionaries.
pdf_document* AatPageWith(fz_context* ctx, const std::vector<const char*>& dicts) {
  // The caller owns the returned document and drops it.
  pdf_document* doc = pdf_create_document(ctx);
  pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
  fz_buffer* contents = fz_new_buffer(ctx, 1);
  pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 300, 300), 0, resources, contents);
  // An index of -1 appends the page.
  pdf_insert_page(ctx, doc, -1, page);
  pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), int(dicts.size()));
  // Each dictionary becomes an indirect object and Annots holds a reference to it, so tests can
  // follow it by object number. Both calls take over the reference they are given, so nothing is
  // left to drop here.
  for (const char* d : dicts) pdf_array_push_drop(ctx, annots, pdf_add_object_drop(ctx, doc, AatDict(ctx, doc, d)));
  pdf_drop_obj(ctx, page);
  fz_drop_buffer(ctx, contents);
  pdf_drop_obj(ctx, resources);
  return doc;
}

// Thousands of long, thin quads (each worth 10,000 wave steps) give an
// appearance of bounded size through the engine's page load: the waves
// share one budget of points.
TEST(AnnotDispatch, SquigglyOfManyLongQuadsStaysBounded) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  std::string dict = "<< /Type /Annot /Subtype /Squiggly /Rect [0 0 300 300] /C [1 0 0] /QuadPoints [";
  // One quad, 100000 wide and 1 high. At 10,000 steps each, 3000 of them would ask for 30 million
  // points.
  for (int i = 0; i < 3000; ++i) dict += "0 1 100000 1 0 0 100000 0 ";
  dict += "] >>";
  pdf_document* doc = AatPageWith(ctx, {dict.c_str()});
  fz_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) page = load_page_with_annot_appearances(ctx, doc, 0);
  // Records the failure without leaving the test, so the page and document below are still
  // dropped.
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  pdf_obj* annot = pdf_array_get(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Annots)), 0);
  const int64_t length = pdf_dict_get_int(ctx, pdf_dict_getp(ctx, annot, "AP/N"), PDF_NAME(Length));
  // Unbounded, the 30 million points would take hundreds of megabytes.
  EXPECT_GT(length, 0);
  // The limit is 16 times 1048576, or 16777216 bytes.
  EXPECT_LT(length, int64_t(16) << 20);
  fz_drop_page(ctx, page);
  pdf_drop_document(ctx, doc);
}

// The pass only reserves empty forms and marks their annotations; drawing comes later, with the
// updates. A Square, a valid Line and the Ink get a form. The Line with six numbers in L, the
// Caret and the Circle with its own AP/N do not.
TEST(AnnotDispatch, PassBeforePageLoadLeavesFormsOnlyWhereDrawn) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = AatPageWith(
      ctx, {"<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /C [1 0 0] >>",
            "<< /Type /Annot /Subtype /Line /Rect [0 0 100 100] /L [10 10 90 90] >>",
            "<< /Type /Annot /Subtype /Line /Rect [0 0 100 100] /L [10 10 90 90 5 5] >>",
            "<< /Type /Annot /Subtype /Caret /Rect [0 0 100 20] >>",
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 20 20] /InkList [[1 1 3 2]] >>",
            "<< /Type /Annot /Subtype /Circle /Rect [0 0 50 50] /AP << /N 1 0 R >> >>"});
  pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Annots));
  // An ink coordinate of 1e30 is refused.
  pdf_array_put_drop(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, 4), PDF_NAME(InkList)), 0),
                     2, pdf_new_real(ctx, 1e30f));
  // The Circle's own appearance: any document object.
  pdf_dict_putp(ctx, pdf_array_get(ctx, annots, 5), "AP/N", pdf_array_get(ctx, annots, 0));
  // The document has one page, so 1 is already past the end. Bad arguments give an error code
  // rather than a count.
  EXPECT_EQ(prepare_page_annot_appearances(ctx, doc, 1), VK_ERR_PAGE_RANGE);
  EXPECT_EQ(prepare_page_annot_appearances(ctx, doc, -1), VK_ERR_PAGE_RANGE);
  EXPECT_EQ(prepare_page_annot_appearances(nullptr, doc, 0), VK_ERR_INVALID_PARAMETER);
  // Taken after the edits above, so any growth from here on is the work of the pass.
  const int start = pdf_xref_len(ctx, doc);
  ASSERT_EQ(prepare_page_annot_appearances(ctx, doc, 0), 3);
  EXPECT_EQ(pdf_xref_len(ctx, doc), start + 3);
  // In the order of Annots: Square, Line, six-number Line, Caret, Ink, Circle.
  const bool placed[] = {true, true, false, false, true, false};
  int forms[6] = {0};
  for (int i = 0; i < 6; ++i) {
    pdf_obj* a = pdf_array_get(ctx, annots, i);
    pdf_obj* n = pdf_dict_getp(ctx, a, "AP/N");
    EXPECT_EQ(v_pdf_needs_regeneration(ctx, doc, a) != 0, placed[i]) << i;
    if (placed[i]) {
      ASSERT_TRUE(pdf_is_stream(ctx, n)) << i;
      forms[i] = pdf_to_num(ctx, n);
    } else if (i != 5) {
      EXPECT_FALSE(n) << i;
    }
  }
  // The page load adds nothing and writes none of the empty forms.
  pdf_page* page = pdf_load_page(ctx, doc, 0);
  // A page load would synthesise appearances for annotations that lack one. The reserved forms
  // prevent that, so the object count has to stay the same.
  EXPECT_EQ(pdf_xref_len(ctx, doc), start + 3);
  for (int i = 0; i < 6; ++i) {
    if (!placed[i]) continue;
    pdf_obj* n = pdf_dict_getp(ctx, pdf_array_get(ctx, annots, i), "AP/N");
    EXPECT_EQ(pdf_dict_get_int(ctx, n, PDF_NAME(Length)), 0) << i;
  }
  for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) pdf_update_appearance(ctx, doc, a);
  // Drawn ones fill the form they were given; the refused Ink keeps
  // its mark and loses the empty form.
  for (int i = 0; i < 2; ++i) {
    pdf_obj* n = pdf_dict_getp(ctx, pdf_array_get(ctx, annots, i), "AP/N");
    // The same object number shows that the reserved form was filled in place and not replaced by
    // a new object.
    EXPECT_EQ(pdf_to_num(ctx, n), forms[i]) << i;
    EXPECT_GT(pdf_dict_get_int(ctx, n, PDF_NAME(Length)), 0) << i;
  }
  pdf_obj* ink = pdf_array_get(ctx, annots, 4);
  // The whole AP goes, not only N, so a failed drawing leaves no blank appearance in the document.
  // The mark that stays lets a later update try again.
  EXPECT_FALSE(pdf_dict_get(ctx, ink, PDF_NAME(AP)));
  EXPECT_NE(v_pdf_needs_regeneration(ctx, doc, ink), 0);
  EXPECT_EQ(pdf_dict_getp(ctx, pdf_array_get(ctx, annots, 5), "AP/N"), pdf_array_get(ctx, annots, 0));
  fz_drop_page(ctx, &page->super);
  v_pdf_forget_regeneration_marks(doc);
  pdf_drop_document(ctx, doc);
}

// The pass numbers its forms as adding them one by one would: in the order
// of Annots, from the first free number, one form for an annotation that
// Annots lists twice.
TEST(AnnotDispatch, PassBeforePageLoadNumbersFormsInOrderOnceEach) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = AatPageWith(
      ctx, {"<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /C [1 0 0] >>",
            "<< /Type /Annot /Subtype /Caret /Rect [0 0 100 20] >>",
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 20 20] /InkList [[1 1 3 2]] >>"});
  pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Annots));
  // Lists the Square a second time, through the same indirect object.
  pdf_array_push(ctx, annots, pdf_array_get(ctx, annots, 0));
  const int start = pdf_xref_len(ctx, doc);
  // Square, Ink and the Square again are marked; two forms are made.
  ASSERT_EQ(prepare_page_annot_appearances(ctx, doc, 0), 3);
  EXPECT_EQ(pdf_xref_len(ctx, doc), start + 2);
  // The length of the xref is the first free object number, so the Square gets start and the Ink
  // start + 1. The Caret between them uses up no number.
  EXPECT_EQ(pdf_to_num(ctx, pdf_dict_getp(ctx, pdf_array_get(ctx, annots, 0), "AP/N")), start);
  EXPECT_EQ(pdf_to_num(ctx, pdf_dict_getp(ctx, pdf_array_get(ctx, annots, 2), "AP/N")), start + 1);
  EXPECT_FALSE(pdf_dict_get(ctx, pdf_array_get(ctx, annots, 1), PDF_NAME(AP)));
  // Each form is a stream object of the document, empty and boxless.
  for (int num : {start, start + 1}) {
    pdf_obj* form = pdf_load_object(ctx, doc, num);
    EXPECT_TRUE(pdf_obj_num_is_stream(ctx, doc, num)) << num;
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form))) << num;
    EXPECT_TRUE(fz_is_empty_rect(pdf_dict_get_rect(ctx, form, PDF_NAME(BBox)))) << num;
    pdf_drop_obj(ctx, form);
  }
  // A second pass over the marked page adds nothing.
  EXPECT_EQ(prepare_page_annot_appearances(ctx, doc, 0), 3);
  EXPECT_EQ(pdf_xref_len(ctx, doc), start + 2);
  v_pdf_forget_regeneration_marks(doc);
  pdf_drop_document(ctx, doc);
}

// A generator that raises must leave the annotation marked, unlike one that finds nothing to draw.
// Otherwise the failure would pass for a finished update and not be tried again.
TEST(AnnotDispatch, FailingGeneratorKeepsTheMark) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const char* dicts[] = {"<< /Type /Annot /Subtype /Ink /Rect [0 0 20 20] /InkList [[1 1 3 2]] >>",
                         "<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] >>"};
  for (const char* d : dicts) {
    AnnotScene s(ctx, d);
    ASSERT_TRUE(s.annot) << d;
    // A Rect with NaN makes the note icon generator raise.
    if (annot_type_code(ctx, s.Obj()) == kVAnnotText)
      pdf_array_put_drop(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(Rect)), 2, pdf_new_real(ctx, NAN));
    else  // an ink coordinate of 1e30 is refused
      pdf_array_put_drop(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(InkList)), 0), 2,
                         pdf_new_real(ctx, 1e30f));
    v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_EQ(v_pdf_needs_regeneration(ctx, s.doc, s.Obj()), 1) << d;
    v_pdf_forget_regeneration_marks(s.doc);
  }
  // Null arguments must simply return.
  pdf_update_appearance(ctx, nullptr, nullptr);
}

// A horizontal quad 10 high, in the two point orders writers use.
TEST(AnnotMarkup, UnderlineAndStrikeOutGeometry) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // The same quad, first as upper left, upper right, lower left, lower right, then going down the
  // left side before the right. Both describe x 10 to 110 and y 20 to 30.
  const char* orders[] = {"[10 30 110 30 10 20 110 20]", "[10 30 10 20 110 30 110 20]"};
  const struct {
    const char* subtype;
    const char* width;
    const char* line;
  } kinds[] = {{"Underline", "\n.7 w", "10 20.75 m\n110 20.75 l"},
               {"StrikeOut", "\n.7 w", "10 24.75 m\n110 24.75 l"},
               {"Highlight", "10 w", "10 25 m\n110 25 l"}};
  for (const auto& k : kinds) {
    std::string previous;
    for (const char* q : orders) {
      const std::string dict = std::string("<< /Type /Annot /Subtype /") + k.subtype +
                               " /Rect [0 0 200 200] /QuadPoints " + q + " >>";
      AnnotScene s(ctx, dict.c_str());
      ASSERT_TRUE(s.annot);
      // Calls the generator directly, so no mark is needed and the dispatcher's choice plays no
      // part.
      build_text_markup_appearance(ctx, s.doc, s.annot, annot_type_code(ctx, s.Obj()));
      const std::string n = s.Normal();
      EXPECT_NE(n.find(k.width), std::string::npos) << dict << "\n" << n;
      EXPECT_NE(n.find(k.line), std::string::npos) << dict << "\n" << n;
      if (!previous.empty()) {
        // The point order must not show in the result, so both streams have to match byte for
        // byte.
        EXPECT_EQ(n, previous) << dict;
      }
      previous = n;
      const fz_rect r = AatRect(s);
      // The Rect given was [0 0 200 200], so these values show that the generator set it to the
      // box of the quad.
      EXPECT_FLOAT_EQ(r.x0, 10);
      EXPECT_FLOAT_EQ(r.y0, 20);
      EXPECT_FLOAT_EQ(r.x1, 110);
      EXPECT_FLOAT_EQ(r.y1, 30);
    }
  }
}

TEST(AnnotMarkup, ColourOpacityAndGroupedWidths) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotScene s(ctx,
               "<< /Type /Annot /Subtype /Highlight /Rect [0 0 200 200] /C [0 1 0] /CA 0.9 "
               "/QuadPoints [0 20 100 20 0 0 100 0 0 60 100 60 0 50 100 50] >>");
  ASSERT_TRUE(s.annot);
  pdf_update_appearance(ctx, s.doc, s.annot);
  const std::string n = s.Normal();
  EXPECT_NE(n.find("0 1 0 RG"), std::string::npos) << n;
  EXPECT_NE(n.find("20 w"), std::string::npos) << n;
  EXPECT_NE(n.find("10 w"), std::string::npos) << n;
  pdf_obj* gs = pdf_dict_getp(ctx, s.Obj(), "AP/N/Resources/ExtGState");
  ASSERT_TRUE(pdf_dict_len(ctx, gs) > 0);
  // The stroke opacity in the graphics state is 0.5, although the annotation's own CA is 0.9.
  EXPECT_FLOAT_EQ(pdf_dict_get_real(ctx, pdf_dict_get_val(ctx, gs, 0), PDF_NAME(CA)), 0.5f);
}

// Checks the controls against the equations they come from instead of stored values, so any
// correct way of solving them passes.
TEST(AnnotInk, SplineControlsSolveTheSystem) {
  ScopedContext sc;
  const float pts[] = {0, 0, 10, 5, 20, -3, 35, 8, 40, 0, 55, 12, 60, 1};
  const int n = 7;
  // Four floats for each of the six segments: x and y of the first control point, then x and y of
  // the second.
  float ctl[4 * (n - 1)];
  ink_spline_controls(sc.ctx, pts, n, ctl);
  // Recover D from the controls: D(i) = 2 c2(i) - c1(i).
  float d[2 * n];
  // No segment ends at the first point, so its D cannot be recovered and is set to the point
  // itself.
  d[0] = pts[0], d[1] = pts[1];
  for (int i = 1; i < n; ++i)
    for (int a = 0; a < 2; ++a) d[2 * i + a] = 2 * ctl[4 * (i - 1) + 2 + a] - ctl[4 * (i - 1) + a];
  // The last D equals the last point, which closes the system at that end.
  EXPECT_NEAR(d[2 * (n - 1)], pts[2 * (n - 1)], 1e-4);
  // At inner points the spline has to satisfy D(i-1) + 4 D(i) + D(i+1) = 6 P(i), in x and y
  // separately.
  for (int i = 1; i < n - 1; ++i)
    for (int a = 0; a < 2; ++a)
      EXPECT_NEAR(d[2 * (i - 1) + a] + 4 * d[2 * i + a] + d[2 * (i + 1) + a], 6 * pts[2 * i + a], 1e-3);
}

// A stroke of five points stays a polyline, while six points give five curves, one for each
// segment. The margin is 0.5, half the default width, for a lone stroke of one or two points, and
// 5.5 for two strokes or a longer one.
TEST(AnnotInk, PolylineCurvesAndBounds) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const struct {
    const char* ink;
    int curves;
    float margin;
  } cases[] = {{"[[10 10 20 20]]", 0, 0.5f},
               {"[[10 10 20 20] [30 30 40 40]]", 0, 5.5f},
               {"[[10 10 20 30 30 10 40 30 50 10]]", 0, 5.5f},
               {"[[10 10 20 30 30 10 40 30 50 10 60 30]]", 5, 5.5f},
               {"[[15 15]]", 0, 0.5f}};
  for (const auto& c : cases) {
    const std::string dict = std::string("<< /Type /Annot /Subtype /Ink /Rect [0 0 1 1] /C [1 0 0] /InkList ") +
                             c.ink + " >>";
    AnnotScene s(ctx, dict.c_str());
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const std::string n = s.Normal();
    int curves = 0;
    // The space before and newline after the letter make sure that the curve operator is counted
    // and not a letter inside another word.
    for (size_t at = n.find(" c\n"); at != std::string::npos; at = n.find(" c\n", at + 1)) ++curves;
    EXPECT_EQ(curves, c.curves) << dict << "\n" << n;
    EXPECT_NE(n.find("1 J"), std::string::npos) << n;
    // The first point's box grows by the margin.
    const fz_rect r = AatRect(s);
    pdf_obj* first = pdf_array_get(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(InkList)), 0);
    // In these cases the first point has the smallest x and y, so it fixes the lower left corner.
    // For the first case that is 10 - 0.5 = 9.5, for the second 10 - 5.5 = 4.5.
    EXPECT_NEAR(r.x0, pdf_array_get_real(ctx, first, 0) - c.margin, 1e-4) << dict;
    EXPECT_NEAR(r.y0, pdf_array_get_real(ctx, first, 1) - c.margin, 1e-4) << dict;
  }
}

TEST(AnnotInk, SameBytesTwiceAndHostileLists) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotScene s(ctx, "<< /Type /Annot /Subtype /Ink /Rect [0 0 1 1] /BS << /S /D /D [0 0] /W 2 >> "
                    "/InkList [[10 10 20 30 30 10 40 30 50 10 60 30 70 5]] >>");
  ASSERT_TRUE(s.annot);
  build_ink_appearance(ctx, s.doc, s.annot);
  const std::string first = s.Normal();
  // The first run has already replaced the Rect, so equal bytes show that the result does not
  // depend on the old Rect.
  build_ink_appearance(ctx, s.doc, s.annot);
  EXPECT_EQ(s.Normal(), first);
  EXPECT_EQ(first.find(" d\n"), std::string::npos) << first;  // all-zero dashes: solid

  // 10^5 strokes of one point each stay linear and bounded.
  pdf_obj* list = pdf_dict_put_array(ctx, s.Obj(), PDF_NAME(InkList), 100000);
  for (int i = 0; i < 100000; ++i) {
    pdf_obj* st = pdf_array_push_array(ctx, list, 2);
    pdf_array_push_real(ctx, st, i % 300);
    pdf_array_push_real(ctx, st, i / 300);
  }
  v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
  pdf_update_appearance(ctx, s.doc, s.annot);
  // A cleared mark shows that the long list was drawn and not refused.
  EXPECT_EQ(v_pdf_needs_regeneration(ctx, s.doc, s.Obj()), 0);
  v_pdf_forget_regeneration_marks(s.doc);
}

}  // namespace annot_appearance_test

namespace annot_shape_test {

using pdf_fixtures::ScopedContext;
using widget_fixtures::AnnotScene;

// Occurrences may overlap, since the search resumes one character after each match.
int ShapeCount(const std::string& text, const char* op) {
  int n = 0;
  for (size_t at = text.find(op); at != std::string::npos; at = text.find(op, at + 1)) ++n;
  return n;
}

// Two decimals hide float rounding, so a whole rectangle can be compared as one string.
std::string ShapeArray(fz_context* ctx, pdf_obj* a) {
  std::string out;
  for (int i = 0; i < pdf_array_len(ctx, a); ++i) {
    char num[32];
    snprintf(num, sizeof num, "%s%.2f", i ? " " : "", pdf_array_get_real(ctx, a, i));
    out += num;
  }
  return out;
}

TEST(AnnotSquare, PlainBorderKeepsRect) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotScene s(ctx, "<< /Type /Annot /Subtype /Square /Rect [0 0 100 50] /BS << /W 2 >> /C [1 0 0] >>");
  ASSERT_TRUE(s.annot);
  pdf_update_appearance(ctx, s.doc, s.annot);
  const std::string n = s.Normal();
  // The path runs down the middle of the 2-wide border, so it is inset by 1 on each side: 0 to 100
  // becomes 1 to 99, and 0 to 50 becomes 1 to 49.
  EXPECT_NE(n.find("1 1 m\n99 1 l\n99 49 l\n1 49 l\nh\nS"), std::string::npos) << n;
  EXPECT_EQ(ShapeArray(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(Rect))), "0.00 0.00 100.00 50.00");
  // A plain border stays inside the Rect, so no RD is needed to record a difference.
  EXPECT_FALSE(pdf_dict_gets(ctx, s.Obj(), "RD"));
}

TEST(AnnotSquare, CloudGrowsRectAndRdOnceAndCountsBumps) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // Inset size 100 x 50 with width 1: 13 bumps per long edge, 7 per short.
  AnnotScene s(ctx, "<< /Type /Annot /Subtype /Square /C [0 0 0] /Rect [-0.5 -0.5 100.5 50.5] /BE << /S /C /I 1 >> >>");
  ASSERT_TRUE(s.annot);
  build_square_appearance(ctx, s.doc, s.annot);
  const std::string first = s.Normal();
  // 13 bumps on each long edge and 7 on each short one make 40. The stream holds one line operator
  // fewer than there are bumps, hence 39.
  EXPECT_EQ(ShapeCount(first, " l\n"), 2 * 13 + 2 * 7 - 1) << first;
  EXPECT_EQ(ShapeArray(ctx, pdf_dict_gets(ctx, s.Obj(), "RD")), "4.60 4.60 4.60 4.60");
  // The Rect grows by the 4.6 in RD on each side: -0.5 - 4.6 = -5.1, 100.5 + 4.6 = 105.1 and 50.5
  // + 4.6 = 55.1.
  EXPECT_EQ(ShapeArray(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(Rect))), "-5.10 -5.10 105.10 55.10");
  // The second run has to take RD off the grown Rect before it adds the cloud's room again.
  // Without that step the annotation would become 4.6 larger on each side with every update.
  build_square_appearance(ctx, s.doc, s.annot);
  EXPECT_EQ(ShapeArray(ctx, pdf_dict_gets(ctx, s.Obj(), "RD")), "4.60 4.60 4.60 4.60");
  EXPECT_EQ(ShapeArray(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(Rect))), "-5.10 -5.10 105.10 55.10");
  EXPECT_EQ(s.Normal(), first);
}

TEST(AnnotSquare, NoStrokeFillsAndNothingDrawsNothing) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Square /Rect [0 0 40 40] /BS << /W 0 >> /IC [0 0 1] /CA 0.25 >>");
    ASSERT_TRUE(s.annot);
    build_square_appearance(ctx, s.doc, s.annot);
    const std::string n = s.Normal();
    EXPECT_NE(n.find("0 0 1 rg"), std::string::npos) << n;
    // With a width of 0 the square is filled only, so no stroke operator may appear.
    EXPECT_EQ(ShapeCount(n, "\nS\n"), 0) << n;
    pdf_obj* gs = pdf_dict_getp(ctx, s.Obj(), "AP/N/Resources/ExtGState");
    ASSERT_GT(pdf_dict_len(ctx, gs), 0);
    // The lower-case ca is the opacity for fills, the one that matters here because nothing is
    // stroked.
    EXPECT_FLOAT_EQ(pdf_dict_get_real(ctx, pdf_dict_get_val(ctx, gs, 0), PDF_NAME(ca)), 0.25f);
  }
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Square /Rect [0 0 40 40] /BS << /W 0 >> >>");
    ASSERT_TRUE(s.annot);
    build_square_appearance(ctx, s.doc, s.annot);
    // With neither border nor fill there is still an AP/N stream, so the annotation counts as
    // having an appearance.
    EXPECT_TRUE(pdf_is_stream(ctx, pdf_dict_getp(ctx, s.Obj(), "AP/N")));
    EXPECT_EQ(ShapeCount(s.Normal(), " re"), 0) << s.Normal();
  }
}

TEST(AnnotCircle, RdRadiusAndHostileIntensities) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Circle /C [0 0 0] /Rect [0 0 100 100] /RD [10 10 10 10] >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const std::string n = s.Normal();
    // RD takes 10 off each side, leaving 10 to 90, and half the 1-wide border leaves 10.5 to 89.5.
    // The ellipse therefore starts at its top point (50, 89.5) and passes its rightmost point
    // (89.5, 50).
    EXPECT_NE(n.find("50 89.5 m"), std::string::npos) << n;
    EXPECT_NE(n.find(" 89.5 50 c"), std::string::npos) << n;
  }
  // 0 or negative intensities draw the plain ellipse; a vast one ends.
  const char* intensities[] = {"-1", "0", "1000000", "2"};
  for (const char* i : intensities) {
    const std::string dict =
        std::string("<< /Type /Annot /Subtype /Circle /C [0 0 0] /Rect [0 0 100 60] /BE << /S /C /I ") + i + " >> >>";
    AnnotScene s(ctx, dict.c_str());
    ASSERT_TRUE(s.annot);
    v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_EQ(v_pdf_needs_regeneration(ctx, s.doc, s.Obj()), 0) << dict;
    const std::string n = s.Normal();
    const bool cloudy = i[0] != '-' && i[0] != '0';
    // Line operators occur only in a cloud here. The test on i[1] is true for one-character
    // strings, so of the four only "2" is expected to have them. The vast intensity has to give a
    // plain ellipse like -1 and 0.
    EXPECT_EQ(ShapeCount(n, " l\n") > 0, cloudy && i[1] == 0) << dict << "\n" << n;
    v_pdf_forget_regeneration_marks(s.doc);
  }
}

TEST(AnnotCircle, CloudPointsAreEvenlySpaced) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // Radius 10 (with the 1-wide border, 10.5 given), intensity 2: about
  // 15.3 between points: a polygon of 4 or 5 points, as many bumps.
  AnnotScene s(ctx, "<< /Type /Annot /Subtype /Circle /C [0 0 0] /Rect [0 0 21 21] /BE << /S /C /I 2 >> >>");
  ASSERT_TRUE(s.annot);
  build_circle_appearance(ctx, s.doc, s.annot);
  // As with the square, there is one line operator fewer than there are bumps.
  const int bumps = ShapeCount(s.Normal(), " l\n") + 1;
  EXPECT_GE(bumps, 4);
  EXPECT_LE(bumps, 5);
  // Twice the 4.60 that intensity 1 gives for the square above, so the room needed grows with the
  // intensity.
  EXPECT_EQ(ShapeArray(ctx, pdf_dict_gets(ctx, s.Obj(), "RD")), "9.20 9.20 9.20 9.20");
}

}  // namespace annot_shape_test

namespace annot_line_test {

using pdf_fixtures::ScopedContext;
using widget_fixtures::AnnotScene;

int LineCount(const std::string& text, const char* op) {
  int n = 0;
  for (size_t at = text.find(op); at != std::string::npos; at = text.find(op, at + 1)) ++n;
  return n;
}

// The box of every number pair in path operators of the stream.
fz_rect LinePathBox(const std::string& text) {
  fz_rect box = fz_empty_rect;
  bool first = true;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // The operator is the last character of its line, so widths, colours and paint operators are
    // skipped. A curve's control points count too, which means the box can reach beyond the curve
    // itself.
    const char op = line.back();
    if (op != 'm' && op != 'l' && op != 'c') continue;
    std::istringstream nums(line);
    float x, y;
    // Reading stops by itself when the operator letter fails to parse as a number.
    while (nums >> x >> y) {
      const fz_point p = fz_make_point(x, y);
      // The first pair starts the box, so the value it was initialised with does not enter the
      // result.
      box = first ? fz_make_rect(x, y, x, y) : fz_include_point_in_rect(box, p);
      first = false;
    }
  }
  return box;
}

TEST(AnnotLine, FlatLineGetsHeightAndEndingsGoWhereNamed) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] /C [0 0 0] /L [10 50 90 50] >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const fz_rect r = pdf_dict_get_rect(ctx, s.Obj(), PDF_NAME(Rect));
    // A horizontal line has no height of its own. Half the 1-wide stroke on either side of y 50
    // gives 49.5 to 50.5, so the Rect is never flat.
    EXPECT_FLOAT_EQ(r.y0, 49.5f);
    EXPECT_FLOAT_EQ(r.y1, 50.5f);
    EXPECT_NE(s.Normal().find("10 50 m\n90 50 l\nS"), std::string::npos) << s.Normal();
  }
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] /C [0 0 0] /L [10 50 90 50] "
                      "/LE [/None /OpenArrow] >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const std::string n = s.Normal();
    // One path for the line and one for the arrow at its end; the None at the start adds no path.
    EXPECT_EQ(LineCount(n, " m\n"), 2) << n;
    const fz_rect box = LinePathBox(n);
    EXPECT_NEAR(box.x0, 10, 0.01);   // nothing before the start
    EXPECT_NEAR(box.y1, 54.5, 0.01);  // the arrow's wings: 9 x 0.5
  }
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] /C [0 0 0] /L [10 50 90 50] /LE /Circle >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const fz_rect box = LinePathBox(s.Normal());
    // A single name instead of an array applies to the start only: 10 - 3 = 7 on the left, while
    // the right end stays at 90.
    EXPECT_NEAR(box.x0, 7, 0.01) << s.Normal();  // a circle of radius 3 at the start
    EXPECT_NEAR(box.x1, 90, 0.01);
  }
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] /L [10 50 90 50 4 4] >>");
    ASSERT_TRUE(s.annot);
    v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
    pdf_update_appearance(ctx, s.doc, s.annot);
    // Six numbers in L are no valid line. That counts as nothing to draw, so there is no
    // appearance and the mark is cleared, unlike the unusable coordinates tested further down.
    EXPECT_FALSE(pdf_dict_getp(ctx, s.Obj(), "AP/N"));
    EXPECT_EQ(v_pdf_needs_regeneration(ctx, s.doc, s.Obj()), 0);
    v_pdf_forget_regeneration_marks(s.doc);
  }
}

TEST(AnnotLine, PolygonCloudsFaceOutwardInBothOrders) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // The same rectangle, x 20 to 120 and y 20 to 80, listed clockwise and then anticlockwise. The
  // outward side depends on the direction, so the generator has to work that out first.
  const char* orders[] = {"[20 20 20 80 120 80 120 20]", "[20 20 120 20 120 80 20 80]"};
  fz_rect boxes[2];
  for (int k = 0; k < 2; ++k) {
    const std::string dict = std::string("<< /Type /Annot /Subtype /Polygon /Rect [0 0 1 1] /C [1 0 0] "
                                         "/BE << /S /C /I 1 >> /Vertices ") + orders[k] + " >>";
    AnnotScene s(ctx, dict.c_str());
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const std::string n = s.Normal();
    EXPECT_NE(n.find("1 0 0 RG"), std::string::npos) << n;
    // Without an interior colour there must be no fill operator.
    EXPECT_EQ(LineCount(n, "\nf"), 0) << n;
    EXPECT_GT(LineCount(n, " c\n"), 20) << n;
    boxes[k] = LinePathBox(n);
    // Bumps facing inward would leave the box at about 20 to 120. Reaching more than 3.5 beyond it
    // shows that they point outward.
    EXPECT_LT(boxes[k].x0, 20 - 3.5f) << dict;
    EXPECT_GT(boxes[k].x1, 120 + 3.5f) << dict;
    EXPECT_LT(boxes[k].y0, 20 - 3.5f) << dict;
  }
  // The bumps may start at another corner in the other order, so the boxes are only close, not
  // equal.
  EXPECT_NEAR(boxes[0].x0, boxes[1].x0, 0.6);
  EXPECT_NEAR(boxes[0].y1, boxes[1].y1, 0.6);
  // Intensity 0 and a PolyLine with the same BE draw plain outlines.
  const char* plain[] = {"<< /Type /Annot /Subtype /Polygon /Rect [0 0 1 1] /C [0 0 0] /BE << /S /C /I 0 >> "
                         "/Vertices [20 20 20 80 120 80] >>",
                         "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 1 1] /C [0 0 0] /BE << /S /C /I 2 >> "
                         "/Vertices [20 20 20 80 120 80] >>",
                         "<< /Type /Annot /Subtype /Polygon /Rect [0 0 1 1] /C [0 0 0] /BE << /S /C /I -1 >> "
                         "/Vertices [20 20 20 80 120 80] >>"};
  for (const char* d : plain) {
    AnnotScene s(ctx, d);
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_EQ(LineCount(s.Normal(), " c\n"), 0) << d << "\n" << s.Normal();
    // Three vertices give one move and two lines; no third line operator is written to close the
    // polygon.
    EXPECT_EQ(LineCount(s.Normal(), " l\n"), 2) << d;
  }
}

TEST(AnnotLine, DashesOpacityAndHostilePoints) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += i % 2 ? " 2" : " 1";
  const struct {
    std::string extra;
    // Without a D array, dashes are 3 long. Of the forty lengths given in the second case, the
    // stream holds the first 32.
    const char* expect;
  } cases[] = {{"/BS << /S /D >>", "[3]0 d"},
               {"/BS << /S /D /D [" + forty + "] >>", "[1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2]0 d"},
               {"/CA 0.5", " gs\n"}};
  for (const auto& c : cases) {
    const std::string dict = "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 1 1] /C [0 0 1] /Vertices [10 10 50 90 90 10] " +
                             c.extra + " >>";
    AnnotScene s(ctx, dict.c_str());
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_NE(s.Normal().find(c.expect), std::string::npos) << dict << "\n" << s.Normal();
  }
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 1 1] /C [0 0 1] /CA (half) "
                      "/Vertices [10 10 50 90 90 10] >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    // A CA that is a string and not a number is ignored, so no graphics state is selected.
    EXPECT_EQ(s.Normal().find(" gs\n"), std::string::npos) << s.Normal();
  }
  // A coordinate of 1e30 or NaN is refused and the mark stays.
  const float bad[] = {1e30f, NAN};
  for (float v : bad) {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Polygon /Rect [0 0 1 1] /C [0 0 1] /BE << /S /C /I 1 >> "
                      "/Vertices [10 10 50 90 90 10] >>");
    ASSERT_TRUE(s.annot);
    // Index 3 is the y of the second vertex, so the bad value sits inside the list and not at its
    // start.
    pdf_array_put_drop(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(Vertices)), 3, pdf_new_real(ctx, v));
    v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_EQ(v_pdf_needs_regeneration(ctx, s.doc, s.Obj()), 1);
    v_pdf_forget_regeneration_marks(s.doc);
  }
  // 10^6 vertices with a cloud: the bump count is refused, the outline is plain.
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Polygon /Rect [0 0 1 1] /C [0 0 1] /BE << /S /C /I 1 >> >>");
    ASSERT_TRUE(s.annot);
    pdf_obj* v = pdf_dict_put_array(ctx, s.Obj(), PDF_NAME(Vertices), 2000000);
    for (int i = 0; i < 1000000; ++i) {
      // The products stay below 10^8, within int's range, and the remainders scatter the points
      // over a 1000 by 1000 area.
      pdf_array_push_real(ctx, v, (i * 37) % 1000);
      pdf_array_push_real(ctx, v, (i * 91) % 1000);
    }
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_TRUE(pdf_is_stream(ctx, pdf_dict_getp(ctx, s.Obj(), "AP/N")));
  }
}

}  // namespace annot_line_test

namespace annot_render_test {

using pdf_fixtures::ScopedContext;

// Where the helper scripts are: the directory named in the environment, or the current one when it
// is not set.
std::string RenderSourceDir() {
  const char* v = getenv("VK_TEST_SOURCE_DIR");
  return v ? v : ".";
}

struct RenderedAnnot {
  std::string subtype;
  fz_rect rect;
};

// A fixture regenerated through the dispatcher and saved: the pikepdf
// script's, or with mutool MuPDF's own createAnnotation's (appearances
// taken out); empty when the script or the library failed.
std::string RegenerateAnnotFixture(fz_context* ctx, std::vector<RenderedAnnot>* items, bool mutool = false) {
  // The two kinds of source get different file names, so their files in the scratch directory do
  // not overwrite each other.
  const std::string stem = pdf_fixtures::ScratchDir() + (mutool ? "/annot_mutool" : "/annot_appearance");
  const std::string src = stem + "_src.pdf";
  const std::string out = stem + "_out.pdf";
  const std::string cmd =
      mutool ? "mutool run '" + RenderSourceDir() + "/make_annot_mutool_fixtures.js' '" + src + "' 2>&1"
             : "/usr/bin/python3 '" + RenderSourceDir() + "/make_annot_appearance_fixtures.py' '" + src + "' 2>&1";
  // A script that cannot run gives an empty path, which the callers turn into a failed test.
  if (system(cmd.c_str()) != 0) return "";
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  bool ok = false;
  fz_var(doc);
  fz_var(page);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, src.c_str());
    // The engine's pass first: the page load then adds and synthesises
    // nothing.
    EXPECT_GT(prepare_page_annot_appearances(ctx, doc, 0), 0);
    // Measured after the pass and before the load, so the comparison below shows whether the load
    // itself adds objects.
    const int prepared = pdf_xref_len(ctx, doc);
    page = pdf_load_page(ctx, doc, 0);
    EXPECT_EQ(pdf_xref_len(ctx, doc), prepared);
    for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) {
      pdf_update_appearance(ctx, doc, a);
      pdf_obj* o = pdf_annot_obj(ctx, a);
      // Recorded after the update because generators may change the Rect, and the renderers have
      // to be compared over the final area.
      items->push_back({pdf_to_name(ctx, pdf_dict_get(ctx, o, PDF_NAME(Subtype))),
                        pdf_dict_get_rect(ctx, o, PDF_NAME(Rect))});
    }
    pdf_write_options opts = pdf_default_write_options;
    // Keeps the save from making appearances of its own, so the file holds only those drawn above.
    opts.do_appearance = 0;
    pdf_save_document(ctx, doc, out.c_str(), &opts);
    // Reached only when nothing raised, so a partly written file is never handed on.
    ok = true;
  }
  fz_always(ctx) {
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  return ok ? out : "";
}

// mutool and pdftoppm draw each annotation's area alike (IoU at least
// 0.95); the lowest IoU.
float ExpectRenderersAgree(const std::string& saved, const std::vector<RenderedAnnot>& items) {
  float lowest = 1;
  std::vector<widget_fixtures::RegeneratedItem> areas;
  for (const RenderedAnnot& it : items) {
    widget_fixtures::RegeneratedItem area;
    area.name = it.subtype;
    // The judge counts pages from 1, while the library calls here count from 0.
    area.page = 1;
    // Two points on each side take in strokes and smoothed edges that reach past the Rect.
    area.rect[0] = it.rect.x0 - 2, area.rect[1] = it.rect.y0 - 2;
    area.rect[2] = it.rect.x1 + 2, area.rect[3] = it.rect.y1 + 2;
    areas.push_back(area);
  }
  const std::vector<std::string> judged_areas = widget_fixtures::JudgeAreas("iou", saved, areas);
  for (size_t i = 0; i < items.size(); ++i) {
    const RenderedAnnot& it = items[i];
    const std::vector<float> iou = widget_fixtures::JudgeNumbers(judged_areas[i]);
    EXPECT_EQ(iou.size(), 1u) << it.subtype;
    // A missing score has been reported by the check above; without this, the next line would read
    // past the vector.
    if (iou.size() != 1) continue;
    EXPECT_GE(iou[0], 0.95f) << it.subtype;
    lowest = std::min(lowest, iou[0]);
  }
  return lowest;
}

TEST(AnnotRender, TwoRenderersAgreeAndPageLoadAddsNothing) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  std::vector<RenderedAnnot> items;
  const std::string saved = RegenerateAnnotFixture(ctx, &items);
  ASSERT_FALSE(saved.empty());
  ASSERT_EQ(items.size(), 24u);
  EXPECT_EQ(widget_fixtures::QpdfProblems(saved), "");

  // Every dispatched annotation has its own AP/N; a fresh page load of the
  // saved file synthesises nothing into the document.
  pdf_document* doc = pdf_open_document(ctx, saved.c_str());
  const int before = pdf_xref_len(ctx, doc);
  fz_page* page = fz_load_page(ctx, &doc->super, 0);
  // Annotations without an appearance would get one on loading, so an unchanged object count shows
  // that the saved file was complete.
  EXPECT_EQ(pdf_xref_len(ctx, doc), before);
  for (pdf_annot* a = pdf_first_annot(ctx, reinterpret_cast<pdf_page*>(page)); a; a = pdf_next_annot(ctx, a)) {
    pdf_obj* n = pdf_dict_getp(ctx, pdf_annot_obj(ctx, a), "AP/N");
    // The form must be an object of the document proper and not one kept in the annotation's local
    // set of objects, since those are not part of the file.
    EXPECT_TRUE(pdf_is_stream(ctx, n) && !pdf_is_local_object(ctx, doc, n));
  }
  fz_drop_page(ctx, page);
  pdf_drop_document(ctx, doc);

  const float lowest = ExpectRenderersAgree(saved, items);
  RecordProperty("lowest_iou", std::to_string(lowest));
  // Built-in stamps show their names in capitals.
  std::string words;
  // If the program cannot start, words stays empty and the text checks below fail, so its absence
  // does not go unnoticed.
  if (FILE* p = popen(("pdftotext -q '" + saved + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) words.append(buf, got);
    pclose(p);
  }
  EXPECT_NE(words.find("NOT APPROVED"), std::string::npos) << words;
  EXPECT_NE(words.find("SIGN HERE"), std::string::npos) << words;
  // Free text keeps "<" and "&" of a Contents without RC.
  EXPECT_NE(words.find("a < b & R&D"), std::string::npos) << words;
  EXPECT_NE(words.find("Callout text"), std::string::npos) << words;
  EXPECT_NE(words.find("Custom"), std::string::npos) << words;
  printf("lowest mutool/pdftoppm IoU %.4f over %zu annotations\n", lowest, items.size());
}

// The judge's lines "INDEX SUBTYPE IOU" as (subtype, score) pairs; option
// is "" or "--skew".
std::vector<std::pair<std::string, float>> JudgeLines(const std::string& saved, const std::string& option) {
  // Error output is merged into the report, so a stray message line cannot be parsed and fails the
  // test with the full text. Scores read before such a line are still returned.
  std::vector<std::pair<std::string, float>> scores;
  std::string report;
  const std::string cmd =
      "/usr/bin/python3 '" + RenderSourceDir() + "/judge_annot_geometry.py' " + option + " '" + saved + "' 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) report.append(buf, got);
    EXPECT_EQ(0, pclose(p)) << report;
  }
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    int index = -1;
    std::string subtype;
    float iou = 0;
    if (!(words >> index >> subtype >> iou)) {
      ADD_FAILURE() << report;
      break;
    }
    scores.emplace_back(subtype, iou);
  }
  printf("%s", report.c_str());
  return scores;
}

// Each judged score at least 0.95; the count of judged annotations by
// subtype.
std::map<std::string, int> JudgeGeometry(const std::string& saved, float* lowest) {
  // Lowers *lowest but never raises it, so the caller starts it at 1. The StampCaps scores are
  // left out of it.
  std::map<std::string, int> judged;
  for (const auto& [subtype, iou] : JudgeLines(saved, "")) {
    ++judged[subtype];
    // This score is a height ratio and not an overlap, so it can exceed 1 and needs an upper limit
    // as well as a lower one.
    if (subtype == "StampCaps") {
      // Capitals as tall as the text box; round ones overshoot a little.
      EXPECT_GE(iou, 0.97f) << subtype;
      EXPECT_LE(iou, 1.06f) << subtype;
      continue;
    }
    EXPECT_GE(iou, 0.95f) << subtype;
    *lowest = std::min(*lowest, iou);
  }
  return judged;
}

// Each markup, ink, square, circle, polygon (clouds included), line and
// polyline (with the line endings) as mutool draws it alone against python3-cairo drawing the generators' geometry from the
// annotation's own entries (tolerant ink-mask IoU, one pixel at 144 dpi).
TEST(AnnotRender, DrawnGeometryMatchesACairoDrawing) {
  ScopedContext sc;
  std::vector<RenderedAnnot> items;
  const std::string saved = RegenerateAnnotFixture(sc.ctx, &items);
  ASSERT_FALSE(saved.empty());
  float lowest = 1;
  std::map<std::string, int> judged = JudgeGeometry(saved, &lowest);
  // Highlight, Underline, StrikeOut, two inks, the plain and the cloudy
  // square, the circles (a cloudy one; intensity -1 draws plain), the three
  // polygons (clouds in both point orders), and the lines and polyline with
  // their endings.
  EXPECT_EQ(1, judged["Highlight"]);
  EXPECT_EQ(1, judged["Underline"]);
  EXPECT_EQ(1, judged["StrikeOut"]);
  EXPECT_EQ(2, judged["Ink"]);
  EXPECT_EQ(2, judged["Square"]);
  EXPECT_EQ(3, judged["Circle"]);
  EXPECT_EQ(3, judged["Polygon"]);
  EXPECT_EQ(3, judged["Line"]);
  EXPECT_EQ(1, judged["PolyLine"]);
  // Free texts (frame, callout and ending; text inside its inset box),
  // stamps (rounded box, tag, symbol, custom frame) and the built-in
  // stamps' text ink boxes.
  EXPECT_EQ(3, judged["FreeText"]);
  EXPECT_EQ(4, judged["Stamp"]);
  EXPECT_EQ(2, judged["StampText"]);
  EXPECT_EQ(2, judged["StampCaps"]);
  RecordProperty("lowest_geometry_iou", std::to_string(lowest));
}

// The same judge with frames, callouts and text boxes drawn 2 points off
// scores every free text and stamp below the goal.
TEST(AnnotRender, GeometryTwoPointsOffFailsTheJudge) {
  // A check on the judge itself: if drawings 2 points off still reached 0.95, the agreement found
  // in the test above would mean little.
  ScopedContext sc;
  std::vector<RenderedAnnot> items;
  const std::string saved = RegenerateAnnotFixture(sc.ctx, &items);
  ASSERT_FALSE(saved.empty());
  int judged = 0;
  for (const auto& [subtype, iou] : JudgeLines(saved, "--skew")) {
    if (subtype != "FreeText" && subtype != "Stamp" && subtype != "StampText") continue;
    EXPECT_LT(iou, 0.95f) << subtype;
    ++judged;
  }
  // 3 free texts, 4 stamps and 2 stamp texts, the same counts as in the unskewed run, so none of
  // them was left out.
  EXPECT_EQ(9, judged);
}

// Annotations MuPDF's createAnnotation made (mutool run), appearances taken
// out: ours are drawn for each, the two renderers agree on them, and their
// geometry matches the cairo drawing.
TEST(AnnotRender, MutoolCreatedAnnotationsGetOurAppearances) {
  ScopedContext sc;
  std::vector<RenderedAnnot> items;
  const std::string saved = RegenerateAnnotFixture(sc.ctx, &items, true);
  ASSERT_FALSE(saved.empty());
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(widget_fixtures::QpdfProblems(saved), "");
  ExpectRenderersAgree(saved, items);
  float lowest = 1;
  const std::map<std::string, int> judged = JudgeGeometry(saved, &lowest);
  int count = 0;
  for (const auto& [subtype, n] : judged) count += n;
  // The subtypes are not fixed here, only that each of the 8 annotations was judged.
  EXPECT_EQ(8, count);
  RecordProperty("lowest_geometry_iou", std::to_string(lowest));
}

}  // namespace annot_render_test

namespace annot_stamp_test {

using pdf_fixtures::ScopedContext;
using widget_fixtures::AnnotScene;

// A space goes between a lower-case letter and the capital after it, and then all is upper case.
// SB2Go therefore gets no space, since its inner capitals follow a capital or a digit. The result
// belongs to the caller.
TEST(AnnotStamp, DisplayText) {
  ScopedContext sc;
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"Approved", "APPROVED"}, {"NotApproved", "NOT APPROVED"}, {"ForPublicRelease", "FOR PUBLIC RELEASE"},
               {"SB2Go", "SB2GO"}, {"", ""}};
  for (const auto& c : cases) {
    char* t = stamp_display_text(sc.ctx, c.name);
    EXPECT_STREQ(t, c.shown);
    fz_free(sc.ctx, t);
  }
}

// BBox is in the form's own space, before its Matrix applies, so it shows the size of the unturned
// stamp, unlike Rect.
fz_rect StampBBox(fz_context* ctx, const AnnotScene& s) {
  return pdf_dict_get_rect(ctx, pdf_dict_getp(ctx, s.Obj(), "AP/N"), PDF_NAME(BBox));
}

TEST(AnnotStamp, BuiltInKindsAndRotatedCustomBoxes) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const struct {
    const char* name;
    const char* fill;
    bool text;
  } builtins[] = {{"Approved", ".7294118 .79607847 .5568628 rg", true},
                  {"SignHere", ".88235297 .45490197 .3882353 rg", true},
                  {"Accepted", ".4235294", false},
                  {"SBMyOwn", ".6509804", true}};
  for (const auto& c : builtins) {
    const char* name = c.name;
    const std::string dict = std::string("<< /Type /Annot /Subtype /Stamp /Rect [20 20 220 80] /Name /") + name + " >>";
    AnnotScene s(ctx, dict.c_str());
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const std::string n = s.Normal();
    EXPECT_NE(n.find(c.fill), std::string::npos) << name << "\n" << n;
    EXPECT_EQ(n.find("TJ") != std::string::npos, c.text) << name << "\n" << n;
  }
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Stamp /Rect [0 0 40 100] /Rotate 90 /C [0 0 1] /Contents (Hi) >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const fz_rect b = StampBBox(ctx, s);
    // The Rect is 40 wide and 100 high, but with Rotate 90 the stamp is laid out lying down, 100
    // by 40, and the form's Matrix stands it up.
    EXPECT_NEAR(b.x1 - b.x0, 100, 1e-3);
    EXPECT_NEAR(b.y1 - b.y0, 40, 1e-3);
    // Made again into the same form: the rotation stays in its Matrix.
    pdf_obj* form = pdf_dict_getp(ctx, s.Obj(), "AP/N");
    const fz_matrix first = pdf_dict_get_matrix(ctx, form, PDF_NAME(Matrix));
    // For a quarter turn b is the sine, so its size is 1; the sign is left open.
    EXPECT_NEAR(std::fabs(first.b), 1, 1e-4);
    v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
    pdf_update_appearance(ctx, s.doc, s.annot);
    // The same form must be reused, since a new one would not show whether the old Matrix is
    // applied twice.
    ASSERT_EQ(pdf_dict_getp(ctx, s.Obj(), "AP/N"), form);
    const fz_matrix again = pdf_dict_get_matrix(ctx, form, PDF_NAME(Matrix));
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
    v_pdf_forget_regeneration_marks(s.doc);
  }
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /Stamp /Rect [0 0 80 50] /Rotate 30 /C [0 0 1] >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    const fz_rect b = StampBBox(ctx, s);
    // Half sizes of 32.90 and 9.87, turned by 30 degrees, reach 32.90 x 0.5 + 9.87 x 0.866 = 25
    // upwards, just half the Rect's height. Sideways they reach about 33.4, within the 40
    // available.
    EXPECT_NEAR((b.x1 - b.x0) / 2, 32.90, 0.01);
    EXPECT_NEAR((b.y1 - b.y0) / 2, 9.87, 0.01);
  }
  {
    // A 10 KB Name with no definition: a custom stamp, drawn once.
    std::string dict = "<< /Type /Annot /Subtype /Stamp /Rect [0 0 80 50] /Name /" + std::string(10000, 'x') + " >>";
    AnnotScene s(ctx, dict.c_str());
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_TRUE(pdf_is_stream(ctx, pdf_dict_getp(ctx, s.Obj(), "AP/N")));
  }
}

}  // namespace annot_stamp_test

namespace annot_free_text_test {

using pdf_fixtures::ScopedContext;
using widget_fixtures::AnnotScene;

TEST(AnnotFreeText, CalloutWidensRectAndRdNeverNegative) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotScene s(ctx, "<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 150] /Contents (Hello) "
                    "/DA (/Helv 11.7 Tf 0 g) /IT /FreeTextCallout /CL [20 20 60 60 100 120] /LE /OpenArrow >>");
  ASSERT_TRUE(s.annot);
  pdf_update_appearance(ctx, s.doc, s.annot);
  const fz_rect r = pdf_dict_get_rect(ctx, s.Obj(), PDF_NAME(Rect));
  // The callout line starts at (20, 20), outside the given Rect, so the Rect has to grow to
  // include it and the arrow drawn there.
  EXPECT_LE(r.x0, 20);
  EXPECT_LE(r.y0, 20);
  pdf_obj* rd = pdf_dict_gets(ctx, s.Obj(), "RD");
  ASSERT_EQ(pdf_array_len(ctx, rd), 4);
  // RD holds distances inward from the Rect to the text box, so a negative one would put the box
  // outside the annotation.
  for (int i = 0; i < 4; ++i) EXPECT_GE(pdf_array_get_real(ctx, rd, i), 0);
  // The text box began at x 100 and the Rect now starts at 20 or less, so the left distance is
  // about 80.
  EXPECT_GT(pdf_array_get_real(ctx, rd, 0), 70);
  // The 11.7 in DA is cut to a whole size; rounding would give 12.
  EXPECT_NE(s.Normal().find(" 11 Tf"), std::string::npos) << s.Normal();
}

TEST(AnnotFreeText, RotatedTextAndFailingReaderKeepsMark) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /FreeText /Rect [100 100 140 200] /Contents (Up) /Rotate 90 "
                      "/DA (/Helv 10 Tf 0 g) >>");
    ASSERT_TRUE(s.annot);
    pdf_update_appearance(ctx, s.doc, s.annot);
    EXPECT_NE(s.Normal().find(" Tm"), std::string::npos) << s.Normal();
    // The text matrix of a quarter turn: cosine 0, sine 1.
    EXPECT_NE(s.Normal().find("0 1 -1 0 "), std::string::npos) << s.Normal();
  }
  {
    AnnotScene s(ctx, "<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /Contents (x) >>");
    ASSERT_TRUE(s.annot);
    pdf_array_put_drop(ctx, pdf_dict_get(ctx, s.Obj(), PDF_NAME(Rect)), 2, pdf_new_real(ctx, NAN));
    v_pdf_mark_for_regeneration(ctx, s.doc, s.Obj());
    pdf_update_appearance(ctx, s.doc, s.annot);
    // A Rect holding NaN makes the generator fail, so the mark has to stay for a later attempt.
    EXPECT_EQ(v_pdf_needs_regeneration(ctx, s.doc, s.Obj()), 1);
    v_pdf_forget_regeneration_marks(s.doc);
  }
}

}  // namespace annot_free_text_test
