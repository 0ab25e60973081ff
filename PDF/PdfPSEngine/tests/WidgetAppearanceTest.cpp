// Widget appearance generators: the layout helpers directly, then the
// fixtures regenerated and judged by qpdf, pdftotext, pdftoppm and mutool.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "PdfRichTextLayout.h"
#include "PdfWidgetAppearance.h"
#include "WidgetFixtures.h"

namespace widget_appearance_test {

using pdf_fixtures::ScopedContext;
using widget_fixtures::RegeneratedItem;

// Returns the decoded stream as text for searching. A missing or unreadable stream is swallowed
// and gives an empty string, which the caller notices through the lower size bounds it sets.
std::string WidgetStreamText(fz_context* ctx, pdf_obj* stream) {
  std::string text;
  fz_buffer* buf = nullptr;
  fz_var(buf);
  fz_try(ctx) {
    buf = pdf_load_stream(ctx, stream);
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    text.assign(reinterpret_cast<char*>(data), len);
  }
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) {}
  return text;
}

// The arguments are a box height, a line-height factor and a flag that yields a smaller size for
// the same box. 17 * 1.15 = 19.55 fits into 20 and 18 * 1.15 = 20.7 does not; 18 / 1.2 is an exact
// 15 that rounding must not lower to 14. NaN and negative heights give 0, and the cap of 100000
// covers a height such as 1e30, which no int can hold.
TEST(WidgetTextLayout, AutomaticSize) {
  EXPECT_EQ(17, widget_auto_font_size(20, 1.15f, 0));
  EXPECT_EQ(15, widget_auto_font_size(18, 1.2f, 0));
  EXPECT_EQ(14, widget_auto_font_size(20, 1.15f, 1));
  EXPECT_EQ(0, widget_auto_font_size(NAN, 1.15f, 0));
  EXPECT_EQ(0, widget_auto_font_size(-5, 1.15f, 0));
  EXPECT_EQ(100000, widget_auto_font_size(1e30f, 1.0f, 0));
}

// A Helvetica selection (as fields resolve Helv) and the lines the layout
// makes of a plain value.
struct WidgetLayoutCase {
  const char* text;
  int multiline;
  float width;
  int lines;
};

TEST(WidgetTextLayout, PlainValuesBreakAtLineFeedsAndWrapAtSpaces) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  VFontSelection sel;
  fz_try(ctx) {
    sel.da.font_name = fz_strdup(ctx, "Helvetica");
    create_font_or_arial(ctx, doc, nullptr, &sel, 0, nullptr);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  ASSERT_NE(nullptr, sel.font);
  sel.da.font_size = 10;
  // LF, CR LF and a lone CR each make one break, so the third row has four lines. A trailing break
  // adds no empty line, and an empty value gives no line at all. With multiline off, a value too
  // wide for the box still breaks, but just once: 2 lines at width 60 instead of 3.
  const WidgetLayoutCase cases[] = {
      {"", 0, 100, 0},
      {"one", 0, 100, 1},
      {"one\ntwo\r\nthree\rfour", 0, 100, 4},
      {"ends with a break\n", 0, 500, 1},
      {"several words that wrap", 1, 60, 3},
      {"several words that wrap", 0, 60, 2},  // one line: the rest goes below, clipped
      {"Unbreakableword", 1, 20, 5},          // Helvetica at 10: three or four letters a line
  };
  for (const WidgetLayoutCase& c : cases) {
    SCOPED_TRACE(c.text);
    VRichLayout layout;
    layout.multiline = c.multiline;
    layout.record_extents = 1;
    layout.fonts.doc = doc;
    fz_text* text = nullptr;
    fz_try(ctx) {
      layout.xml = rich_text_from_plain(ctx, c.text, strlen(c.text));
      text = layout_rich_text(ctx, &layout, &sel, fz_make_rect(0, 0, c.width, 200));
    }
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    EXPECT_EQ(c.lines, layout.extent_pairs);
    // Lines stack downwards from the top without overlapping.
    for (int i = 0; i < layout.extent_pairs; ++i) {
      // extents holds a top and a bottom for each line, in coordinates that grow upwards. For i =
      // 1 this compares the second line's top, extents[2], with the first line's bottom,
      // extents[1]; the first line is held to the box top of 200, and 1e-3 absorbs rounding.
      EXPECT_LE(layout.extents[2 * i], i ? layout.extents[2 * i - 1] + 1e-3f : 200.0f);
      EXPECT_GT(layout.extents[2 * i], layout.extents[2 * i + 1]);
    }
    fz_drop_text(ctx, text);
    rich_layout_release(ctx, &layout);
  }
  // Not finite boxes raise, leaving nothing behind.
  VRichLayout bad;
  fz_text* none = nullptr;
  bool raised = false;
  fz_try(ctx) {
    bad.xml = rich_text_from_plain(ctx, "x", 1);
    none = layout_rich_text(ctx, &bad, &sel, fz_make_rect(0, NAN, 10, 10));
  }
  fz_catch(ctx) raised = true;
  EXPECT_TRUE(raised);
  EXPECT_EQ(nullptr, none);
  rich_layout_release(ctx, &bad);
  appearance_font_release(ctx, &sel);
  pdf_drop_document(ctx, doc);
}

TEST(WidgetTextLayout, TransformMovesEveryGlyph) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  fz_text* text = nullptr;
  fz_font* font = nullptr;
  fz_try(ctx) {
    font = fz_new_base14_font(ctx, "Helvetica");
    text = fz_new_text(ctx);
    fz_show_glyph(ctx, text, font, fz_scale(10, 10), 1, 'a', 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    fz_show_glyph(ctx, text, font, fz_translate(5, 0), 1, 'a', 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    // fz_concat applies the rotation first and the shift second: the origin (0, 0) stays put when
    // turned, then moves to (20, 0). The first glyph's matrix changes from a = 10, b = 0 to a = 0,
    // b = 10, which the check on trm.b reads.
    transform_text_glyphs(ctx, text, fz_concat(fz_rotate(90), fz_translate(20, 0)));
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  ASSERT_NE(nullptr, text);
  const fz_text_span* span = text->head;
  EXPECT_NEAR(20, span->items[0].x, 1e-4);
  EXPECT_NEAR(0, span->items[0].y, 1e-4);
  EXPECT_NEAR(10, span->trm.b, 1e-4);  // glyphs turned with the text
  fz_drop_text(ctx, text);
  fz_drop_font(ctx, font);
}

struct WidgetTextCase {
  const char* fixture;
  const char* name;
  const char* text;  // white space removed
};

// Both saved files must satisfy qpdf before text is compared, so a malformed file shows up as that
// and not just as a wrong value. With white space removed, the comparison covers characters and
// their order, not where lines wrap.
TEST(WidgetFixtureText, AreasShowTheirValues) {
  const WidgetTextCase cases[] = {
      {"fields", "rot0", "Turn0"},
      {"fields", "rot90", "Turn90"},
      {"fields", "rot180", "Turn180"},
      {"fields", "rot270", "Turn270"},
      {"fields", "auto", "Autosize"},
      {"fields", "password", "******"},
      {"fields", "amp", "Smith&Sons"},
      {"fields", "lt", "a<b"},
      {"fields", "rich", "Richbold&co"},
      {"fields", "gray", "Graytext"},
      {"fields", "comb", "ABC123"},
      {"fields", "multi", "severalwordsthatwrapovermorethanonelineofthebox"},
      {"fields", "unicode", "Grüße€5"},
      {"fields", "list", "AlphaBetaBetatwoΩmegaplain"},
      {"fields", "combo_i", "Why"},
      {"fields", "combo_v", "Other"},
      {"fields", "combo_pair", "Why"},
      {"fields", "tp0", "Go"},
      {"fields", "tp2", "Go"},
      {"fields", "tp4", "Go"},
      {"fields", "caption_fit", "Fitme"},
      {"lo", "single", "Hellofield"},
      {"lo", "multi", "firstlineofwordssecondline"},
      {"lo", "limited", "ABC123"},
      {"lo", "fruit", "applepearplumfig"},
      {"lo", "city", "Rome"},
      {"lo", "press", "Pressme"},
      {"lo", "send", "Send"},
  };
  for (const char* kind : {"fields", "lo"}) {
    const auto& run = widget_fixtures::Regenerated(kind);
    ASSERT_FALSE(run.saved.empty()) << kind;
    EXPECT_EQ("", widget_fixtures::QpdfProblems(run.saved)) << kind;
  }
  for (const WidgetTextCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + "/" + c.name);
    const auto& run = widget_fixtures::Regenerated(c.fixture);
    const RegeneratedItem* item = widget_fixtures::FindItem(run.items, c.name);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(c.text, widget_fixtures::AreaText(run.saved, *item));
  }
}

// Compares ink masks by intersection over union. Two masks of 100 pixels sharing 98 score 98 / 102
// = 0.96 and pass; sharing 96 they score 96 / 104 = 0.92 and fail. judged_areas runs parallel to
// run.items, so index i must mean the same widget in both.
TEST(WidgetFixtureRender, BothRenderersAgreeOnEveryWidget) {
  double lowest = 1;
  int judged = 0;
  for (const char* kind : {"fields", "lo", "notes"}) {
    const auto& run = widget_fixtures::Regenerated(kind);
    ASSERT_FALSE(run.saved.empty()) << kind;
    const std::vector<std::string> judged_areas = widget_fixtures::JudgeAreas("iou", run.saved, run.items);
    for (size_t i = 0; i < run.items.size(); ++i) {
      const RegeneratedItem& item = run.items[i];
      SCOPED_TRACE(std::string(kind) + "/" + item.name);
      const std::string& out = judged_areas[i];
      ASSERT_FALSE(out.empty());
      EXPECT_GE(atof(out.c_str()), 0.95) << out;
      lowest = std::min(lowest, atof(out.c_str()));
      ++judged;
    }
  }
  printf("%d areas, lowest ink-mask IoU %.4f\n", judged, lowest);
}

// Checks the direction of the text by the shape of its ink: 30 wide and 8 high passes as upright
// because 30 > 2 * 8. The shape shows the axis alone, so 0 and 180 degrees share one branch.
TEST(WidgetFixtureRender, RotatedFieldsTurnTheirText) {
  const auto& run = widget_fixtures::Regenerated("fields");
  ASSERT_FALSE(run.saved.empty());
  const char* const names[] = {"rot0", "rot90", "rot180", "rot270"};
  // The four areas in one judge run: the page is drawn once.
  std::vector<RegeneratedItem> areas;
  for (const char* name : names) {
    const RegeneratedItem* item = widget_fixtures::FindItem(run.items, name);
    ASSERT_NE(nullptr, item) << name;
    areas.push_back(*item);
  }
  const std::vector<std::string> boxes = widget_fixtures::JudgeAreas("inkbox", run.saved, areas);
  for (size_t i = 0; i < areas.size(); ++i) {
    const char* name = names[i];
    SCOPED_TRACE(name);
    const std::vector<float> box = widget_fixtures::JudgeNumbers(boxes[i]);
    ASSERT_EQ(4u, box.size());
    const bool upright = std::string(name) == "rot0" || std::string(name) == "rot180";
    // Text runs along the width when upright, along the height when turned.
    if (upright)
      EXPECT_GT(box[2] - box[0], 2 * (box[3] - box[1]));
    else
      EXPECT_GT(box[3] - box[1], 2 * (box[2] - box[0]));
  }
}

TEST(WidgetListBox, HighlightsLieOnTheSelectedLines) {
  const auto& run = widget_fixtures::Regenerated("fields");
  ASSERT_FALSE(run.saved.empty());
  const RegeneratedItem* item = widget_fixtures::FindItem(run.items, "list");
  ASSERT_NE(nullptr, item);
  const std::vector<float> runs =
      widget_fixtures::JudgeNumbers(widget_fixtures::JudgeArea("rows", run.saved, *item, "0.6 0.75 0.85"));
  // V names "b" (shared by options 1 and 2: only 1) and the UTF-16 option 3.
  ASSERT_EQ(4u, runs.size());
  const float line = runs[1] - runs[0];
  const float top = item->rect[3] - 1;  // inside the default one-unit inset
  EXPECT_NEAR(top - 1 * line, runs[1], 1.0);
  EXPECT_NEAR(top - 3 * line, runs[3], 1.0);
  EXPECT_NEAR(line, runs[3] - runs[2], 1.0);
}

// Two updates in a row must leave the same Rect, so an appearance update may not shrink or shift
// the box it reads. If no widget is named list, first keeps its starting value and the expected 20
// and 300 are missed.
TEST(WidgetListBox, RegeneratingTwiceKeepsRect) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const std::string in = widget_fixtures::WidgetFixture("fields");
  ASSERT_FALSE(in.empty());
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  fz_rect first = fz_empty_rect, second = fz_empty_rect;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, in.c_str());
    page = pdf_load_page(ctx, doc, 0);
    for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
      pdf_obj* obj = pdf_annot_obj(ctx, w);
      if (strcmp(pdf_dict_get_text_string(ctx, obj, PDF_NAME(T)), "list")) continue;
      update_listbox_appearance(ctx, doc, w);
      first = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
      update_listbox_appearance(ctx, doc, w);
      second = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
    }
  }
  fz_always(ctx) {
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  EXPECT_FLOAT_EQ(20, first.x0);
  EXPECT_FLOAT_EQ(300, first.y1);
  EXPECT_TRUE(fz_is_valid_rect(second) && first.x0 == second.x0 && first.y0 == second.y0 && first.x1 == second.x1 &&
              first.y1 == second.y1);
}

int WidgetCount(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The comb update works inside the marked /Tx section of the existing stream and keeps the
// operators around it; the plain update discards the old stream. The Rect is 120 wide and MaxLen
// is 6, so cells are 20 units wide, with 6 shows and 6 - 1 = 5 dividers. The flag 16777216 is 1 <<
// 24, Comb in the PDF format.
TEST(WidgetTextField, CombFieldEditsItsXObjectAndPlainFieldIsRebuilt) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const char* comb =
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (c) /Rect [10 10 130 34] /DA (/Helv 12 Tf 0 g) /V (ABC123)"
      " /Ff 16777216 /MaxLen 6 /MK << /BC [0] >> >>";
  widget_fixtures::AnnotScene scene(ctx, comb);
  ASSERT_NE(nullptr, scene.annot);
  fz_try(ctx) {
    // An existing appearance with content outside the marked section.
    fz_buffer* old = fz_new_buffer_from_copied_data(ctx, (const unsigned char*)"0 0 1 rg /Tx BMC EMC 1 0 0 RG", 29);
    pdf_obj* xobj = pdf_new_xobject(ctx, scene.doc, fz_make_rect(0, 0, 120, 24), fz_identity, nullptr, old);
    pdf_dict_put_dict(ctx, scene.Obj(), PDF_NAME(AP), 1);
    pdf_dict_put(ctx, pdf_dict_get(ctx, scene.Obj(), PDF_NAME(AP)), PDF_NAME(N), xobj);
    pdf_drop_obj(ctx, xobj);
    fz_drop_buffer(ctx, old);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  update_text_appearance(ctx, scene.doc, scene.annot, nullptr);
  std::string text = scene.Normal();
  EXPECT_NE(std::string::npos, text.find("0 0 1 rg")) << text;
  EXPECT_NE(std::string::npos, text.find("1 0 0 RG")) << text;
  EXPECT_EQ(6, WidgetCount(text, " Tj")) << text;  // one show per cell
  EXPECT_NE(std::string::npos, text.find("(A) Tj")) << text;
  EXPECT_EQ(5, WidgetCount(text, " l s")) << text;  // dividers between cells
  // Without the Comb flag the field gets a freshly built drawing.
  pdf_dict_put_int(ctx, scene.Obj(), PDF_NAME(Ff), 0);
  update_text_appearance(ctx, scene.doc, scene.annot, nullptr);
  text = scene.Normal();
  EXPECT_EQ(std::string::npos, text.find("0 0 1 rg")) << text;
  EXPECT_EQ(0, WidgetCount(text, " l s")) << text;
  EXPECT_NE(std::string::npos, text.find("TJ")) << text;
}

TEST(WidgetTextField, GivenTextAndGrayFill) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  widget_fixtures::AnnotScene scene(ctx, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (g) /Rect [10 10 130 34]"
                         " /DA (/Helv 12 Tf 0.5 g) /V (old) >>");
  ASSERT_NE(nullptr, scene.annot);
  // The text passed in wins over V, which still says old.
  update_text_appearance(ctx, scene.doc, scene.annot, "new text");
  const std::string text = scene.Normal();
  EXPECT_TRUE(text.find("0.5 g") != std::string::npos || text.find(".5 g") != std::string::npos) << text;
  const std::string path = pdf_fixtures::ScratchDir() + "/widget_given.pdf";
  fz_try(ctx) pdf_save_document(ctx, scene.doc, path.c_str(), nullptr);
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  // The pipeline's exit status is grep's, 0 when the words were found in the saved file.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("pdftotext '" + path + "' - 2>/dev/null | grep -q 'new text'"));
}

// The dictionaries start without an AP, so a null AP/N shows that none of the three updaters left
// an appearance behind. They are called outside fz_try, unlike update_pushbutton_appearance
// further down, and so have to deal with their errors themselves.
TEST(WidgetTextField, FailuresKeepTheOldAppearance) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const char* dicts[] = {
      // No font name in DA.
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [10 10 130 34] /DA (0 g) /V (x) >>",
      // A Rect holding NaN (set below).
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /Rect [10 10 130 34] /DA (/Helv 12 Tf 0 g) /V (x) >>",
  };
  for (const char* dict : dicts) {
    SCOPED_TRACE(dict);
    widget_fixtures::AnnotScene scene(ctx, dict);
    ASSERT_NE(nullptr, scene.annot);
    // PDF syntax cannot spell NaN, so it is put in through the API. Comparing pointers works
    // because the loop variable copies the array's own pointers.
    if (dict == dicts[1]) pdf_dict_put_rect(ctx, scene.Obj(), PDF_NAME(Rect), fz_make_rect(10, NAN, 130, 34));
    update_text_appearance(ctx, scene.doc, scene.annot, nullptr);
    update_listbox_appearance(ctx, scene.doc, scene.annot);
    update_combobox_appearance(ctx, scene.doc, scene.annot);
    EXPECT_EQ(nullptr, pdf_dict_getp(ctx, scene.Obj(), "AP/N"));
  }
}

// The option list mixes [export display] pairs, a bare string and a one-element array, and names w
// twice. A value that matches no option, such as xy, is returned as its own display text.
TEST(WidgetChoice, OptionLookupAndTextReading) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  widget_fixtures::AnnotScene scene(ctx, "<< /Opt [[(x) (Ex)] (y) [(z)] [(w) (Double)] [(w) (Second)]] /S <FEFF03A9006D> /U <FEFF00>"
                         " /PD (Gr\\374\\337e) >>");
  pdf_obj* opt = pdf_dict_get(ctx, scene.Obj(), PDF_NAME(Opt));
  auto shown = [&](const char* value, size_t n) {
    size_t len = 0;
    const char* text = lookup_option_display(ctx, opt, value, n, &len);
    return std::string(text, len);
  };
  EXPECT_EQ("Ex", shown("x", 1));
  EXPECT_EQ("y", shown("y", 1));
  EXPECT_EQ("Double", shown("w", 1));  // the first pair wins
  EXPECT_EQ("xy", shown("xy", 2));
  EXPECT_EQ("", shown(nullptr, 0));
  // FEFF marks UTF-16BE: 03A9 becomes CE A9 in UTF-8 and 006D stays m, while the single byte after
  // the mark in U makes no character. Octal 374 and 337 are FC and DF, ü and ß. The expected
  // literal is split before its e, or the hex escape would swallow that letter.
  const struct {
    const char* key;
    const char* utf8;
  } reads[] = {{"S", "\xce\xa9m"}, {"U", ""}, {"PD", "Gr\xc3\xbc\xc3\x9f" "e"}, {"Missing", ""}};
  for (const auto& r : reads) {
    char* out = nullptr;
    int owned = 0;
    fz_try(ctx) read_text_string_utf8(ctx, pdf_dict_gets(ctx, scene.Obj(), r.key), &out, &owned);
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    ASSERT_NE(nullptr, out) << r.key;
    EXPECT_STREQ(r.utf8, out) << r.key;
    EXPECT_EQ(1, owned);
    fz_free(ctx, out);
  }
}

// Reopens the regenerated file and measures the content streams. The upper limits show that work
// follows the box and not the input: 100,000 lines in under 20000 bytes would leave less than one
// byte for each. The lower limits catch a stream that is missing or could not be read, which would
// measure 0.
TEST(WidgetChoice, HostileOptionListStaysBounded) {
  const auto& run = widget_fixtures::Regenerated("hostile");
  ASSERT_FALSE(run.saved.empty());
  EXPECT_EQ("", widget_fixtures::QpdfProblems(run.saved));
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  fz_document* doc = pdf_fixtures::OpenDocument(ctx, run.saved);
  ASSERT_NE(nullptr, doc);
  size_t listBytes = 0, captionBytes = 0, valueBytes = 0;
  int badNumbers = 0;
  fz_try(ctx) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    pdf_page* page = pdf_load_page(ctx, pdf, 0);
    for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
      pdf_obj* obj = pdf_annot_obj(ctx, w);
      const std::string name = pdf_dict_get_text_string(ctx, obj, PDF_NAME(T));
      const std::string content = WidgetStreamText(ctx, pdf_dict_getp(ctx, obj, "AP/N"));
      if (name == "huge_opt") listBytes = content.size();
      if (name == "long_caption") captionBytes = content.size();
      if (name == "big_value") valueBytes = content.size();
      // Out-of-range numbers never reach the operators.
      if (content.find("nan") != std::string::npos || content.find("inf") != std::string::npos) ++badNumbers;
    }
    fz_drop_page(ctx, &page->super);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  fz_drop_document(ctx, doc);
  // Only the lines inside the box are drawn, not 100,000 of them.
  EXPECT_GT(listBytes, 100u);
  EXPECT_LT(listBytes, 20000u);
  EXPECT_GT(captionBytes, 100000u);  // every character of the caption, once
  // A 100,000-character multi-line value: only the lines that reach the box.
  EXPECT_GT(valueBytes, 100u);
  EXPECT_LT(valueBytes, 20000u);
  EXPECT_EQ(0, badNumbers);
  // The self-drawing icon is written once; the renderer stops the loop.
  const std::string pgm = pdf_fixtures::ScratchDir() + "/hostile.pgm";
  // timeout exits nonzero when its 60 seconds run out, so an endless drawing loop fails the check
  // instead of hanging the test.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("timeout 60 mutool draw -q -r 36 -o '" + pgm + "' '" + run.saved +
                                        "' 1 >/dev/null 2>&1"));
}

struct ButtonAreaCase {
  int tp;
  // Height before width here, but layout_button_areas takes the width first.
  float th, tw;
  fz_rect icon, caption;
};

TEST(WidgetPushButton, AreasByTextPosition) {
  const fz_rect box = fz_make_rect(0, 0, 40, 100);
  // Position 2 puts the 12-high caption at 3 to 15 and starts the icon at 18, three units above;
  // position 3 mirrors that, 100 - 15 = 85 and 100 - 3 = 97. In the last row a caption 99 high
  // leaves 1 unit, split into thirds for the margin, the gap and the icon.
  const ButtonAreaCase cases[] = {
      {0, 12, 10, fz_empty_rect, box},
      {1, 12, 10, box, fz_empty_rect},
      {2, 12, 10, {0, 18, 40, 99}, {0, 3, 40, 15}},
      {3, 12, 10, {0, 1, 40, 82}, {0, 85, 40, 97}},
      {4, 12, 10, {0, 0, 30, 100}, {30, 0, 40, 100}},
      {5, 12, 10, {10, 0, 40, 100}, {0, 0, 10, 100}},
      {6, 12, 10, box, box},
      {2, 99, 10, {0, 99.66667f, 40, 100}, {0, 0.333333f, 40, 99.33333f}},
  };
  for (const ButtonAreaCase& c : cases) {
    SCOPED_TRACE(c.tp);
    fz_rect icon, caption;
    layout_button_areas(c.tp, box, c.tw, c.th, &icon, &caption);
    const float want[8] = {c.icon.x0, c.icon.y0, c.icon.x1, c.icon.y1,
                           c.caption.x0, c.caption.y0, c.caption.x1, c.caption.y1};
    const float got[8] = {icon.x0, icon.y0, icon.x1, icon.y1, caption.x0, caption.y0, caption.x1, caption.y1};
    // Subtracting equal infinities gives NaN, which no tolerance accepts, so expected values that
    // are not finite are skipped.
    for (int i = 0; i < 8; ++i)
      if (std::isfinite(want[i])) {
        EXPECT_NEAR(want[i], got[i], 1e-3) << i;
      }
  }
}

struct IconFitCase {
  const char* fit;
  float a, d, e, f;
};

// A 10 x 10 icon in a 40 x 20 area scales by min(4, 2) = 2 to 20 x 20. That leaves 20 units of
// width, and the default alignment of 0.5 moves it by 10, hence e = 10 and f = 0. Kept at 10 x 10
// it leaves 30 and 10, so 15 and 5. Alignment [-5 7] becomes [0 1]; unclamped, e would be -5 * 20
// = -100.
TEST(WidgetPushButton, IconFit) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  const IconFitCase cases[] = {
      {"<< >>", 20, 20, 10, 0},                        // proportional: scaled by 2, centred
      {"<< /SW /B >>", 10, 10, 15, 5},                 // bigger only: kept
      {"<< /SW /S >>", 20, 20, 10, 0},                 // smaller: scaled
      {"<< /SW /N /A [0 1] >>", 10, 10, 0, 10},        // never, top-left
      {"<< /S /A >>", 40, 20, 0, 0},                   // anamorphic
      {"<< /A [-5 7] >>", 20, 20, 0, 0},               // alignment clamped
  };
  for (const IconFitCase& c : cases) {
    SCOPED_TRACE(c.fit);
    pdf_obj* fit = pdf_fixtures::ParsePdfObject(ctx, doc, c.fit);
    VButtonIconFit f;
    read_button_icon_fit(ctx, fit, &f);
    // An image icon of 10 x 10 (unit box) in a 40 x 20 area.
    const fz_matrix m = place_button_icon(&f, fz_make_rect(0, 0, 40, 20), 10, 10, fz_unit_rect);
    EXPECT_NEAR(c.a, m.a, 1e-4);
    EXPECT_NEAR(c.d, m.d, 1e-4);
    EXPECT_NEAR(c.e, m.e, 1e-4);
    EXPECT_NEAR(c.f, m.f, 1e-4);
    pdf_drop_obj(ctx, fit);
  }
  // A form icon's box origin is taken out; NaN alignment is the default.
  pdf_obj* nanFit = pdf_new_dict(ctx, doc, 1);
  pdf_obj* a = pdf_dict_put_array(ctx, nanFit, PDF_NAME(A), 2);
  pdf_array_push_real(ctx, a, NAN);
  pdf_array_push_real(ctx, a, NAN);
  VButtonIconFit f;
  read_button_icon_fit(ctx, nanFit, &f);
  EXPECT_FLOAT_EQ(0.5f, f.align_x);
  // This box is 10 units wide itself, so m.a is the bare factor 2, where the unit box gave 20. Its
  // origin of 5 is scaled as well and taken off: 10 - 2 * 5 = 0.
  const fz_matrix m = place_button_icon(&f, fz_make_rect(0, 0, 40, 20), 10, 10, fz_make_rect(5, 5, 15, 15));
  EXPECT_NEAR(2, m.a, 1e-4);
  EXPECT_NEAR(10 - 2 * 5, m.e, 1e-4);
  pdf_drop_obj(ctx, nanFit);
  pdf_drop_document(ctx, doc);
}

// Repeats the fit rules on the drawn page: an icon scaled to 20 x 20 and centred in an area from x
// = 20 covers 30 to 50, one kept at 10 x 10 covers 35 to 45, and left alignment puts it at 20 to
// 30. Vertically the height alone is compared.
TEST(WidgetPushButton, RenderedIconAndCaptionPlaces) {
  const auto& run = widget_fixtures::Regenerated("fields");
  ASSERT_FALSE(run.saved.empty());
  // 10 x 10 square icons in 40 x 20 areas at (20, y).
  const struct {
    const char* name;
    float x0, x1, h;
  } icons[] = {{"fit_prop", 30, 50, 20}, {"fit_b", 35, 45, 10}, {"fit_s", 30, 50, 20}, {"fit_n", 20, 30, 10}};
  // The four areas in one judge run: the page is drawn once.
  std::vector<RegeneratedItem> areas;
  for (const auto& c : icons) {
    const RegeneratedItem* item = widget_fixtures::FindItem(run.items, c.name);
    ASSERT_NE(nullptr, item) << c.name;
    areas.push_back(*item);
  }
  const std::vector<std::string> boxes = widget_fixtures::JudgeAreas("inkbox", run.saved, areas);
  for (size_t i = 0; i < areas.size(); ++i) {
    const auto& c = icons[i];
    SCOPED_TRACE(c.name);
    const std::vector<float> box = widget_fixtures::JudgeNumbers(boxes[i]);
    ASSERT_EQ(4u, box.size());
    EXPECT_NEAR(c.x0, box[0], 0.6);
    EXPECT_NEAR(c.x1, box[2], 0.6);
    EXPECT_NEAR(c.h, box[3] - box[1], 0.6);
  }
}

// Each block builds its own scene, which is destroyed at the closing brace while the context is
// still alive. The first button has neither caption nor icon, so its background is painted but no
// text object or XObject call may appear.
TEST(WidgetPushButton, StreamsForCaptionsAndPlainButtons) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  {
    widget_fixtures::AnnotScene scene(ctx, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (p) /Rect [0 0 60 20]"
                           " /DA (/Helv 0 Tf 0 g) /MK << /BG [1 1 0] /BC [0] >> >>");
    fz_try(ctx) update_pushbutton_appearance(ctx, scene.doc, scene.Obj());
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    const std::string text = scene.Normal();
    EXPECT_NE(std::string::npos, text.find("1 1 0 rg")) << text;
    EXPECT_EQ(std::string::npos, text.find("BT")) << text;
    EXPECT_EQ(std::string::npos, text.find("Do")) << text;
  }
  {
    // DA size 0: the largest integer size whose text box fits.
    widget_fixtures::AnnotScene scene(ctx, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (p) /Rect [0 0 200 40]"
                           " /DA (/Helv 0 Tf 0 g) /MK << /CA (OK) /TP 2 >> >>");
    fz_try(ctx) update_pushbutton_appearance(ctx, scene.doc, scene.Obj());
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    const std::string text = scene.Normal();
    const size_t at = text.find(" Tf");
    ASSERT_NE(std::string::npos, at) << text;
    // at is the space before Tf, so the search starts one character earlier to find the space in
    // front of the number; atoi then stops at the space after it.
    const size_t start = text.rfind(' ', at - 1);
    const int size = atoi(text.c_str() + start + 1);
    // The box inside the one-unit border is 38 high; the text box is the
    // font's ascent to descent.
    VFontSelection sel;
    fz_try(ctx) load_default_appearance(ctx, scene.doc, nullptr, "/Helv 0 Tf", &sel);
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    ASSERT_NE(nullptr, sel.font);
    // descent is negative below the baseline, so subtracting it adds to the height. With an ascent
    // of 900 and a descent of -200 the factor is 1.1: 34 * 1.1 = 37.4 fits into 38 and 35 * 1.1 =
    // 38.5 does not. The two checks together pin the size to the largest integer that fits, and
    // 38.001 allows for rounding.
    const float height = (sel.font->ascent - sel.font->descent) / 1000;
    EXPECT_LE(size * height, 38.001f);
    EXPECT_GT((size + 1) * height, 38.0f);
    appearance_font_release(ctx, &sel);
    EXPECT_NE(std::string::npos, text.find("(OK) Tj")) << text;
    // The DA font is reachable from the appearance.
    EXPECT_NE(nullptr, pdf_dict_getp(ctx, pdf_dict_getp(ctx, scene.Obj(), "AP/N"), "Resources/Font/Helv"));
  }
  {
    // Infinite Rect: refused before anything is written.
    widget_fixtures::AnnotScene scene(ctx, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (p) /Rect [0 0 60 20]"
                           " /DA (/Helv 0 Tf 0 g) /MK << /CA (OK) >> >>");
    pdf_dict_put_rect(ctx, scene.Obj(), PDF_NAME(Rect), fz_make_rect(0, 0, NAN, 20));
    bool raised = false;
    fz_try(ctx) update_pushbutton_appearance(ctx, scene.doc, scene.Obj());
    fz_catch(ctx) raised = true;
    EXPECT_TRUE(raised);
    EXPECT_EQ(nullptr, pdf_dict_getp(ctx, scene.Obj(), "AP/N"));
  }
}

}  // namespace widget_appearance_test
