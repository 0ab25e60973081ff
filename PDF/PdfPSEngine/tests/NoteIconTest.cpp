// Text annotation icons: names, rectangle rules, colours, fitting and the
// turned shapes, judged on pdftoppm renders of regenerated notes.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "PdfWidgetAppearance.h"
#include "WidgetFixtures.h"

namespace note_icon_test {

using pdf_fixtures::ScopedContext;
using widget_fixtures::RegeneratedItem;

// The whole name must match but its case is ignored: /comment gives 1, while /Commentx falls back
// to 0. A string such as (STAR) is accepted like a name. A number or a missing Name also gives 0,
// the same index as Note.
TEST(NoteIconIndex, NamesCaseAndLength) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  const struct {
    const char* dict;
    int icon;
  } cases[] = {
      {"<< /Name /Note >>", 0},          {"<< /Name /Comment >>", 1},     {"<< /Name /comment >>", 1},
      {"<< /Name /Commentx >>", 0},      {"<< /Name /Key >>", 2},         {"<< /Name /Help >>", 3},
      {"<< /Name /Insert >>", 4},        {"<< /Name /Paragraph >>", 5},   {"<< /Name /NewParagraph >>", 6},
      {"<< /Name /Checkmark >>", 8},     {"<< /Name /Circle >>", 9},      {"<< /Name /Cross >>", 10},
      {"<< /Name /Check >>", 11},        {"<< /Name /Star >>", 12},       {"<< /Name /LeftArrow >>", 13},
      {"<< /Name /RightArrow >>", 14},   {"<< /Name /UpArrow >>", 15},    {"<< /Name /DownArrow >>", 16},
      {"<< /Name /UpLeftArrow >>", 17},  {"<< /Name /UpRightArrow >>", 18}, {"<< /Name /DownLeftArrow >>", 19},
      {"<< /Name /DownRightArrow >>", 20}, {"<< /Name /LeftPointer >>", 21}, {"<< /Name /RightPointer >>", 22},
      {"<< /Name /UpPointer >>", 23},    {"<< /Name /DownPointer >>", 24}, {"<< /Name /CrossHairs >>", 25},
      {"<< /Name (STAR) >>", 12},        {"<< /Name 5 >>", 0},            {"<< >>", 0},
  };
  for (const auto& c : cases) {
    pdf_obj* obj = pdf_fixtures::ParsePdfObject(ctx, doc, c.dict);
    EXPECT_EQ(c.icon, text_annot_icon_index(ctx, obj)) << c.dict;
    pdf_drop_obj(ctx, obj);
  }
  pdf_drop_document(ctx, doc);
}

TEST(NoteIconShapes, EllipseAndPaths) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  fz_path* path = nullptr;
  fz_path* overlay = nullptr;
  fz_try(ctx) {
    path = fz_new_path(ctx);
    // The radii are 4 and 2 around the centre (10, 10), so the bounds must be 10 ± 4 across and 10
    // ± 2 up.
    path_append_ellipse(ctx, default_path_walker(), path, 4, 2, 10, 10);
    const fz_rect b = fz_bound_path(ctx, path, nullptr, fz_identity);
    EXPECT_FLOAT_EQ(6, b.x0);
    EXPECT_FLOAT_EQ(14, b.x1);
    EXPECT_FLOAT_EQ(8, b.y0);
    EXPECT_FLOAT_EQ(12, b.y1);
    EXPECT_FLOAT_EQ(10, fz_currentpoint(ctx, path).x);  // back at the top
    EXPECT_FLOAT_EQ(12, fz_currentpoint(ctx, path).y);
    fz_drop_path(ctx, path);
    // Cleared after each drop because the drops after the catch run on every way out. A stale
    // pointer would be released twice, while dropping null does nothing.
    path = nullptr;
    // Note and Comment have an overlay; others none; unknown numbers are Note.
    for (int icon : {0, 1, 7, 14, 99, 25}) {
      SCOPED_TRACE(icon);
      path = fz_new_path(ctx);
      build_text_icon_path(ctx, default_path_walker(), path, &overlay, icon);
      EXPECT_EQ(icon == 0 || icon == 1 || icon == 7 || icon == 99, overlay != nullptr);
      const fz_rect box = fz_bound_path(ctx, path, nullptr, fz_identity);
      // Icon 25 is wider than the others and starts at 0. Icons 0, 7 and 99 share the left edge 1
      // and the top 20. For icons 1 and 14 only the overlay rule is checked.
      if (icon == 25) {
        EXPECT_FLOAT_EQ(0, box.x0);
        EXPECT_FLOAT_EQ(30, box.x1);
      } else if (icon != 1 && icon != 14) {
        EXPECT_FLOAT_EQ(1, box.x0);
        EXPECT_FLOAT_EQ(20, box.y1);
      }
      fz_drop_path(ctx, overlay);
      overlay = nullptr;
      fz_drop_path(ctx, path);
      path = nullptr;
    }
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  fz_drop_path(ctx, overlay);
  fz_drop_path(ctx, path);
}

TEST(NoteIconFit, TopLeftAndCentred) {
  // The scale is the smaller of 20/10 and 200/20, so 2. The 10 x 20 box becomes 20 x 40 and hangs
  // from the top edge: 300 - 40 = 260.
  const fz_rect r = fit_rect_top_left(fz_make_rect(100, 100, 120, 300), fz_make_rect(0, 0, 10, 20));
  EXPECT_FLOAT_EQ(100, r.x0);
  EXPECT_FLOAT_EQ(120, r.x1);
  EXPECT_FLOAT_EQ(260, r.y0);
  EXPECT_FLOAT_EQ(300, r.y1);
  // Here the fit is centred. The scale is min(40/10, 40/20) = 2, the result is 20 wide in a space
  // of 40, and 10 is left on each side. The corner (10, 20) therefore lands on (10 + 20, 40).
  const fz_matrix m = fit_rect_matrix(fz_make_rect(0, 0, 10, 20), fz_make_rect(0, 0, 40, 40));
  const fz_point p = fz_transform_point_xy(10, 20, m);
  EXPECT_FLOAT_EQ(30, p.x);
  EXPECT_FLOAT_EQ(40, p.y);
  // A source box without width has no usable scale. The result then has its bottom on the top
  // edge, 10, so it has no height.
  const fz_rect degenerate = fit_rect_top_left(fz_make_rect(0, 0, 10, 10), fz_make_rect(0, 0, 0, 5));
  EXPECT_FLOAT_EQ(10, degenerate.y0);
}

TEST(NoteIconAppearance, RectRulesAndColours) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // An open note, or one as small as 5 x 5, is resized to 28 x 32 with its top-left corner kept:
  // [100 100 120 140] becomes x 100 to 128 and y 140 - 32 = 108 to 140. Other rectangles keep
  // their size, and swapped corners are put in order. One C entry is a grey written as three equal
  // parts, three are RGB, and four entries give the same yellow as no C at all.
  const struct {
    const char* dict;
    fz_rect rect;
    const char* fill;  // the fill colour operator in the stream
  } cases[] = {
      {"<< /Type /Annot /Subtype /Text /Rect [100 100 120 140] >>", {100, 100, 120, 140}, "1 1 0 rg"},
      {"<< /Type /Annot /Subtype /Text /Rect [100 100 120 140] /Open true >>", {100, 108, 128, 140}, "1 1 0 rg"},
      {"<< /Type /Annot /Subtype /Text /Rect [100 100 105 105] >>", {100, 73, 128, 105}, "1 1 0 rg"},
      {"<< /Type /Annot /Subtype /Text /Rect [120 140 100 100] /Open false >>", {100, 100, 120, 140}, "1 1 0 rg"},
      {"<< /Type /Annot /Subtype /Text /Rect [100 100 128 132] /Open true /C [0.5] >>", {100, 100, 128, 132},
       "0.5 0.5 0.5 rg"},
      {"<< /Type /Annot /Subtype /Text /Rect [100 100 120 140] /C [1 0 0 0] >>", {100, 100, 120, 140}, "1 1 0 rg"},
      {"<< /Type /Annot /Subtype /Text /Rect [100 100 120 140] /C [0 0 1] /Name /Star >>", {100, 100, 120, 140},
       "0 0 1 rg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    widget_fixtures::AnnotScene scene(ctx, c.dict);
    ASSERT_NE(nullptr, scene.annot);
    std::string content;
    fz_rect rect = fz_empty_rect;
    fz_try(ctx) {
      build_text_icon_appearance(ctx, scene.doc, scene.annot);
      pdf_obj* obj = pdf_annot_obj(ctx, scene.annot);
      // Read back from the annotation after the build, because the build stores the adjusted
      // rectangle there.
      rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
      fz_buffer* buf = pdf_load_stream(ctx, pdf_dict_getp(ctx, obj, "AP/N"));
      unsigned char* data = nullptr;
      const size_t len = fz_buffer_storage(ctx, buf, &data);
      // The storage pointer belongs to the buffer, so the bytes are copied out before the buffer
      // is dropped.
      content.assign(reinterpret_cast<char*>(data), len);
      fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    EXPECT_FLOAT_EQ(c.rect.x0, rect.x0);
    EXPECT_FLOAT_EQ(c.rect.y0, rect.y0);
    EXPECT_FLOAT_EQ(c.rect.x1, rect.x1);
    EXPECT_FLOAT_EQ(c.rect.y1, rect.y1);
    // The PDF device writes 0.5 as ".5".
    std::string fill = c.fill;
    // Ends because the replacement ".5" never contains "0.5" again: "0.5 0.5 0.5 rg" becomes ".5
    // .5 .5 rg" in three passes.
    for (size_t at = fill.find("0.5"); at != std::string::npos; at = fill.find("0.5")) fill.replace(at, 3, ".5");
    EXPECT_NE(std::string::npos, content.find(fill)) << content;
    EXPECT_NE(std::string::npos, content.find("f*")) << content;  // even-odd fill
  }
  // Not finite numbers raise and write nothing.
  widget_fixtures::AnnotScene scene(ctx, "<< /Type /Annot /Subtype /Text /Rect [100 100 120 140] >>");
  // PDF syntax has no way to write NaN, so the bad rectangle is put into the dictionary after the
  // scene has been parsed.
  pdf_dict_put_rect(ctx, pdf_annot_obj(ctx, scene.annot), PDF_NAME(Rect), fz_make_rect(NAN, 0, 10, 10));
  bool raised = false;
  fz_try(ctx) build_text_icon_appearance(ctx, scene.doc, scene.annot);
  fz_catch(ctx) raised = true;
  EXPECT_TRUE(raised);
  EXPECT_EQ(nullptr, pdf_dict_getp(ctx, pdf_annot_obj(ctx, scene.annot), "AP/N"));
}

// The ink box the icon rules give: the fitted box of the icon box (path
// bounds grown by one), less the half stroke width each side.
fz_rect ExpectedInk(fz_context* ctx, int icon, fz_rect rect) {
  fz_rect ink = fz_empty_rect;
  fz_path* path = fz_new_path(ctx);
  fz_path* overlay = nullptr;
  fz_try(ctx) {
    build_text_icon_path(ctx, default_path_walker(), path, &overlay, icon);
    fz_rect b = fz_bound_path(ctx, path, nullptr, fz_identity);
    b = fz_make_rect(b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1);
    // The up and down pointers are fitted by the bounds of their turned shape. The turn is about
    // the centre of the unturned box, and the bounds are taken again from the path itself, then
    // grown by one as before. Every other icon is measured unturned.
    if (icon == 23 || icon == 24) {
      const fz_matrix turn = text_icon_orientation(icon, {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2});
      b = fz_bound_path(ctx, path, nullptr, turn);
      b = fz_make_rect(b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1);
    }
    const fz_rect fit = fit_rect_top_left(rect, b);
    // The scale is the fitted width over the icon box width, and half a unit of it is the gap
    // between the box edge and the ink. A box 22 wide fitted to 44 has scale 2, so the ink starts
    // 1 point inside.
    const float half = 0.5f * (fit.x1 - fit.x0) / (b.x1 - b.x0);
    ink = fz_make_rect(fit.x0 + half, fit.y0 + half, fit.x1 - half, fit.y1 - half);
  }
  // Runs after success and after an error alike, so both paths are released before the error is
  // reported. The overlay may still be null.
  fz_always(ctx) {
    fz_drop_path(ctx, path);
    fz_drop_path(ctx, overlay);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  return ink;
}

TEST(NoteIconFixture, InkBoxesAreTheFittedBoxes) {
  const auto& run = widget_fixtures::Regenerated("notes");
  ASSERT_FALSE(run.saved.empty());
  EXPECT_EQ("", widget_fixtures::QpdfProblems(run.saved));
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  int checked = 0;
  float worst = 0;
  // Every area in one judge run: the page is drawn once.
  std::vector<const RegeneratedItem*> judged;
  std::vector<fz_rect> wanted;
  std::string args = "inkbox '" + run.saved + "'";
  for (const RegeneratedItem& item : run.items) {
    // Page 2 holds the open and narrow notes, which have a test of their own.
    if (item.page != 1) continue;
    SCOPED_TRACE(item.name);
    // Each item is named after its icon, so a throwaway dictionary with that Name gets the index
    // through the same lookup that the first test checks.
    pdf_obj* probe = pdf_new_dict(ctx, doc, 1);
    pdf_dict_put_name(ctx, probe, PDF_NAME(Name), item.name.c_str());
    const int icon = text_annot_icon_index(ctx, probe);
    pdf_drop_obj(ctx, probe);
    const fz_rect rect = fz_make_rect(item.rect[0], item.rect[1], item.rect[2], item.rect[3]);
    wanted.push_back(ExpectedInk(ctx, icon, rect));
    judged.push_back(&item);
    char area[160];
    // The area reaches 2 points beyond the rectangle on each side, so that ink spilling over the
    // edge is measured too and not cut off.
    snprintf(area, sizeof area, " 1 %g %g %g %g", rect.x0 - 2, rect.y0 - 2, rect.x1 + 2, rect.y1 + 2);
    args += area;
  }
  // One line is expected for each area, in the order the areas were added. That order is what ties
  // lines[i] to judged[i] and wanted[i], so the three must be filled together.
  const std::vector<std::string> lines = widget_fixtures::JudgeLines(args, judged.size());
  for (size_t i = 0; i < judged.size(); ++i) {
    SCOPED_TRACE(judged[i]->name);
    const fz_rect& want = wanted[i];
    const std::vector<float> got = widget_fixtures::JudgeNumbers(lines[i]);
    ASSERT_EQ(4u, got.size());
    // One pixel at 144 dpi.
    EXPECT_NEAR(want.x0, got[0], 0.5);
    EXPECT_NEAR(want.y0, got[1], 0.5);
    EXPECT_NEAR(want.x1, got[2], 0.5);
    EXPECT_NEAR(want.y1, got[3], 0.5);
    worst = std::max({worst, fabsf(want.x0 - got[0]), fabsf(want.y0 - got[1]), fabsf(want.x1 - got[2]),
                      fabsf(want.y1 - got[3])});
    ++checked;
  }
  // Guards against a fixture that lost icons: without the count, an empty page 1 would pass.
  EXPECT_EQ(26, checked);
  printf("%d icons, largest ink-box edge offset %.2f pt\n", checked, worst);
  pdf_drop_document(ctx, doc);
}

TEST(NoteIconFixture, ArrowsAndPointersAreTurnedShapes) {
  // Starts at 1 because an overlap ratio cannot be higher.
  double lowest = 1;
  const auto& run = widget_fixtures::Regenerated("notes");
  ASSERT_FALSE(run.saved.empty());
  // Angles are in degrees anticlockwise from the right-pointing shape: 90 points up, 180 left and
  // 270 down. LeftPointer is compared with a mirror image of RightPointer, not with a half turn.
  const struct {
    const char* name;
    const char* base;
    const char* how;
  } cases[] = {
      {"UpArrow", "RightArrow", "90"},         {"LeftArrow", "RightArrow", "180"},
      {"DownArrow", "RightArrow", "270"},      {"UpLeftArrow", "RightArrow", "135"},
      {"UpRightArrow", "RightArrow", "45"},    {"DownLeftArrow", "RightArrow", "225"},
      {"DownRightArrow", "RightArrow", "315"}, {"UpPointer", "RightPointer", "90"},
      {"DownPointer", "RightPointer", "270"},  {"LeftPointer", "RightPointer", "mirror"},
  };
  // Every pair in one judge run: the page is drawn once.
  std::string args = "turned '" + run.saved + "'";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RegeneratedItem* target = widget_fixtures::FindItem(run.items, c.name);
    const RegeneratedItem* base = widget_fixtures::FindItem(run.items, c.base);
    ASSERT_TRUE(target && base);
    char pair[512];
    // The order matters to the judge: page, base rectangle, target rectangle, then how the base is
    // turned to match the target.
    snprintf(pair, sizeof pair, " 1 %g %g %g %g %g %g %g %g %s", base->rect[0], base->rect[1], base->rect[2],
             base->rect[3], target->rect[0], target->rect[1], target->rect[2], target->rect[3], c.how);
    args += pair;
  }
  const std::vector<std::string> lines = widget_fixtures::JudgeLines(args, sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string& out = lines[i];
    ASSERT_FALSE(out.empty());
    // The line starts with the overlap of the two shapes, where 1 is a perfect match. The margin
    // of 0.1 leaves room for pixel edges that differ between a shape and its turned copy.
    EXPECT_GE(atof(out.c_str()), 0.9) << out;
    lowest = std::min(lowest, atof(out.c_str()));
  }
  printf("lowest turned-shape IoU %.4f\n", lowest);
}

TEST(NoteIconFixture, OpenAndNarrowNotes) {
  const auto& run = widget_fixtures::Regenerated("notes");
  ASSERT_FALSE(run.saved.empty());
  std::vector<const RegeneratedItem*> page2;
  for (const RegeneratedItem& item : run.items)
    if (item.page == 2) page2.push_back(&item);
  ASSERT_EQ(7u, page2.size());
  // The first note keeps its 20 x 40 box. The second and third are 28 x 32 boxes, for example 340
  // - 32 = 308. The fourth keeps its tall 20 x 200 box. Items are matched by position, so the
  // order of the notes on page 2 must stay as it is.
  const float want[][4] = {{20, 300, 40, 340}, {60, 308, 88, 340}, {100, 273, 128, 305}, {140, 100, 160, 300}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(want[i][k], page2[size_t(i)]->rect[k]) << i << " " << k;
  // The Key in a 20 x 200 box keeps its proportions at the top-left.
  char args[256];
  snprintf(args, sizeof args, "inkbox '%s' 2 138 98 162 302", run.saved.c_str());
  const std::vector<float> ink = widget_fixtures::JudgeNumbers(widget_fixtures::Judge(args));
  ASSERT_EQ(4u, ink.size());
  // The ink has to begin within a point of the left edge 140 and end within a point of the top
  // 300. Its bottom above 280 shows that the icon was not stretched down the 200-point box.
  EXPECT_LT(ink[0], 141);
  EXPECT_GT(ink[3], 299);
  EXPECT_GT(ink[1], 280);
}

}  // namespace note_icon_test
