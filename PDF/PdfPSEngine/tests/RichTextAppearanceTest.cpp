// Rich text stored as appearances (a rich text field's RV, a free-text RC),
// saved and judged by pdftotext, qpdf and the two renderers.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PdfAnnotAppearance.h"
#include "PdfFixtures.h"
#include "PdfWidgetAppearance.h"
#include "WidgetFixtures.h"

namespace rich_text_appearance_test {

// Runs the judge script from VK_TEST_SOURCE_DIR, or from the current directory when that is unset.
// The arguments go to the shell as they are, so callers quote their paths. Errors are discarded,
// which means a script that cannot run gives empty text and the callers' number checks fail.
std::string RichJudge(const std::string& args) {
  const char* dir = getenv("VK_TEST_SOURCE_DIR");
  return pdf_fixtures::CommandText("/usr/bin/python3 '" + std::string(dir ? dir : ".") + "/judge_rich_text.py' " + args +
                                   " 2>/dev/null");
}

// A PDF hex string of UTF-16BE with its byte-order mark.
std::string Utf16Hex(const std::string& utf8) {
  // Hex form needs no escaping, so markup with parentheses or backslashes can go straight into an
  // annotation dictionary.
  std::string out = "<FEFF";
  char buf[8];
  for (const char* p = utf8.c_str(); *p;) {
    int c;
    p += fz_chartorune(&c, p);
    // Characters above U+FFFF need two units. U+1F600 less 0x10000 is 0xF600; its upper bits,
    // 0x3D, give D83D, and its lower ten bits, 0x200, give DE00. The second unit is left in c for
    // the shared print below.
    if (c > 0xFFFF) {
      c -= 0x10000;
      snprintf(buf, sizeof buf, "%04X", 0xD800 + (c >> 10));
      out += buf;
      c = 0xDC00 + (c & 0x3FF);
    }
    // Padded to four digits because each unit must fill two bytes: "A" becomes 0041.
    snprintf(buf, sizeof buf, "%04X", c);
    out += buf;
  }
  return out + ">";
}

// Turns each run of white space into one space and drops it at both ends, so "\na  b\n\f" becomes
// "a b". Line wraps and the form feed pdftotext puts after a page then do not affect comparisons.
// Working on bytes is fine for UTF-8, whose multibyte characters contain no ASCII bytes.
std::string Squeezed(std::string text) {
  std::string out;
  for (char c : text)
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Turns a MuPDF exception into false so that callers can use a plain assertion. ok changes in the
// catch branch alone, so it needs no fz_var.
bool SaveScene(widget_fixtures::AnnotScene& scene, const std::string& path) {
  bool ok = true;
  fz_try(scene.ctx) pdf_save_document(scene.ctx, scene.doc, path.c_str(), nullptr);
  fz_catch(scene.ctx) ok = false;
  return ok;
}

// Both renderers draw the page alike and both show ink of the colour.
void ExpectRenderersAgree(const std::string& path, const char* rgb) {
  // atof gives 0 for empty text, so a judge that did not run fails the comparison instead of
  // passing it.
  const double ssim = atof(RichJudge("ssim '" + path + "'").c_str());
  EXPECT_GE(ssim, 0.98);
  // A null colour means the scene has no coloured span to look for, and the similarity check is
  // all that applies.
  if (!rgb) return;
  const std::vector<float> ink = widget_fixtures::JudgeNumbers(RichJudge("ink '" + path + "' " + rgb));
  // The size is asserted before indexing; a failure here returns from this helper, while the
  // calling test goes on.
  ASSERT_EQ(2u, ink.size());
  EXPECT_GT(ink[0], 50);
  EXPECT_GT(ink[1], 50);
}

}  // namespace rich_text_appearance_test

using rich_text_appearance_test::RichJudge;
using rich_text_appearance_test::Squeezed;

TEST(RichTextAppearance, RichTextFieldShowsItsStyledRuns) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // Ff 33554432 is bit 26, the rich text flag, which makes RV count. V holds the same words
  // without style, so the extracted text alone could not tell which of the two was drawn; the
  // colour and the bold font do.
  widget_fixtures::AnnotScene scene(
      ctx,
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (rich) /Rect [20 200 280 240] /Ff 33554432"
      " /DA (/Helv 14 Tf 0 g) /V (Hello red world)"
      " /RV (<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Hello <span"
      " style=\"color:#FF0000;font-weight:bold\">red</span> world</p></body>) >>");
  ASSERT_NE(nullptr, scene.annot);
  update_text_appearance(ctx, scene.doc, scene.annot, nullptr);
  const std::string stream = scene.Normal();
  // The default appearance sets black with "0 g", so this red operator has to come from the span's
  // #FF0000.
  EXPECT_NE(std::string::npos, stream.find("1 0 0 rg")) << stream;
  const std::string path = pdf_fixtures::ScratchDir() + "/rich_field.pdf";
  ASSERT_TRUE(rich_text_appearance_test::SaveScene(scene, path));
  EXPECT_EQ("", widget_fixtures::QpdfProblems(path));
  EXPECT_EQ("Hello red world", Squeezed(pdf_fixtures::CommandText("pdftotext '" + path + "' - 2>/dev/null")));
  // The bold span restyles the field's own family (Helv is Helvetica).
  EXPECT_NE(std::string::npos,
            pdf_fixtures::CommandText("pdffonts '" + path + "' 2>/dev/null").find("Helvetica,Bold"));
  rich_text_appearance_test::ExpectRenderersAgree(path, "255 0 0");
}

TEST(RichTextAppearance, FreeTextRichContentWrapsAndMixesScripts) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // Latin, a bold span, Hebrew with a number, over several lines.
  const std::string markup =
      "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p style=\"font-size:12pt\">Quarterly report <span "
      "style=\"font-weight:bold;color:#0000FF\">approved</span> "
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 2024 \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d</p></body>";
  // Contents differs from RC on purpose: had the plain text been drawn, none of the words searched
  // for below would be found. The box is 140 points wide, too narrow for the whole text on one
  // line at 12 points.
  const std::string dict = "<< /Type /Annot /Subtype /FreeText /Rect [20 20 160 140] /DA (/Helv 12 Tf 0 g)"
                           " /Contents (plain) /RC " +
                           rich_text_appearance_test::Utf16Hex(markup) + " >>";
  widget_fixtures::AnnotScene scene(ctx, dict.c_str());
  ASSERT_NE(nullptr, scene.annot);
  // The builder may throw, and an exception outside fz_try would end the process; the catch
  // reports MuPDF's message as a test failure.
  fz_try(ctx) build_free_text_appearance(ctx, scene.doc, scene.annot);
  fz_catch(ctx) FAIL() << fz_caught_message(ctx);
  const std::string path = pdf_fixtures::ScratchDir() + "/rich_free_text.pdf";
  ASSERT_TRUE(rich_text_appearance_test::SaveScene(scene, path));
  EXPECT_EQ("", widget_fixtures::QpdfProblems(path));
  // Every font dictionary is one poppler knows (created ones carry Subtype).
  EXPECT_EQ(std::string::npos,
            pdf_fixtures::CommandText("pdftotext '" + path + "' /dev/null 2>&1").find("Unknown font type"));
  const std::string text = Squeezed(pdf_fixtures::CommandText("pdftotext '" + path + "' - 2>/dev/null"));
  // Latin words in order, then the number; the Hebrew words are there.
  const size_t quarterly = text.find("Quarterly"), report = text.find("report"), approved = text.find("approved"),
               year = text.find("2024");
  // These must stop the test before the order checks: npos is the largest size_t, so a missing
  // "2024" would otherwise pass as coming after "approved".
  ASSERT_NE(std::string::npos, quarterly) << text;
  ASSERT_NE(std::string::npos, report) << text;
  ASSERT_NE(std::string::npos, approved) << text;
  ASSERT_NE(std::string::npos, year) << text;
  EXPECT_LT(quarterly, report);
  EXPECT_LT(report, approved);
  EXPECT_LT(approved, year);
  EXPECT_NE(std::string::npos, text.find("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d")) << text;
  EXPECT_NE(std::string::npos, text.find("\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d")) << text;
  rich_text_appearance_test::ExpectRenderersAgree(path, "0 0 255");
}

TEST(RichTextAppearance, ArabicAndBengaliThroughFallbackFontsRenderAlike) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // "marhaban bialealam" and Bengali "bangla bhasha": Helvetica has neither.
  const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85";
  const std::string bengali = "\xe0\xa6\xac\xe0\xa6\xbe\xe0\xa6\x82\xe0\xa6\xb2\xe0\xa6\xbe "
                              "\xe0\xa6\xad\xe0\xa6\xbe\xe0\xa6\xb7\xe0\xa6\xbe";
  // Latin words stand at the start of the first paragraph and the end of the second, giving the
  // order check below two marks that do not depend on shaping.
  const std::string markup = "<body><p>Hi " + arabic + "</p><p>" + bengali + " ok</p></body>";
  const std::string dict = "<< /Type /Annot /Subtype /FreeText /Rect [20 20 220 120] /DA (/Helv 12 Tf 0 g) /RC " +
                           rich_text_appearance_test::Utf16Hex(markup) + " >>";
  widget_fixtures::AnnotScene scene(ctx, dict.c_str());
  ASSERT_NE(nullptr, scene.annot);
  fz_try(ctx) build_free_text_appearance(ctx, scene.doc, scene.annot);
  fz_catch(ctx) FAIL() << fz_caught_message(ctx);
  const std::string path = pdf_fixtures::ScratchDir() + "/rich_complex_scripts.pdf";
  ASSERT_TRUE(rich_text_appearance_test::SaveScene(scene, path));
  EXPECT_EQ("", widget_fixtures::QpdfProblems(path));
  const std::string text = Squeezed(pdf_fixtures::CommandText("pdftotext '" + path + "' - 2>/dev/null"));
  const size_t hi = text.find("Hi"), ok = text.find("ok");
  ASSERT_NE(std::string::npos, hi) << text;
  ASSERT_NE(std::string::npos, ok) << text;
  EXPECT_LT(hi, ok);
  // No span sets a colour here, so the renderers are compared by similarity alone. Missing or
  // differently placed fallback glyphs in one of them would lower it.
  rich_text_appearance_test::ExpectRenderersAgree(path, nullptr);
  // Bengali vowel signs may be drawn in another order than they are stored, so finding the
  // original string shows that the text mapping survives shaping. The Arabic text is not compared.
  EXPECT_NE(std::string::npos, text.find(bengali)) << text;  // shaped, read back in logical order
}

TEST(RichTextAppearance, PlainValuesInRightToLeftScriptsThroughTheLayout) {
  // Plain values (no rich flag): a text field with Hebrew and a number, one
  // with Arabic that Helvetica lacks, a list box and a combo box.
  const std::string hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 2024 \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85";
  const std::string shalom = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", olam = "\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  using rich_text_appearance_test::Utf16Hex;
  // Shared by all cases, which add their field type, flags and value. Ff 4096 makes a text field
  // multiline, Ff 131072 makes a choice field a combo box, and Q 2 aligns to the right.
  const std::string common = "/Type /Annot /Subtype /Widget /DA (/Helv 14 Tf 0 g) ";
  struct {
    const char* name;
    std::string dict;
    // Expected in this order in the extracted text, repeats included; an empty list asks just for
    // some text to be there.
    std::vector<std::string> words;
    int kind;  // 0 text, 1 list, 2 combo
  } cases[] = {
      {"hebrew_text", "<< " + common + "/FT /Tx /T (h) /Rect [20 200 280 240] /V " + Utf16Hex(hebrew) + " >>",
       {shalom, "2024", olam}, 0},
      {"hebrew_multi", "<< " + common + "/FT /Tx /Ff 4096 /Q 2 /T (m) /Rect [20 160 140 240] /V " +
                           Utf16Hex(hebrew + " " + hebrew) + " >>",
       {shalom, "2024", olam, shalom, "2024", olam}, 0},
      {"arabic_text", "<< " + common + "/FT /Tx /T (a) /Rect [20 200 280 240] /V " + Utf16Hex(arabic) + " >>", {}, 0},
      {"hebrew_list", "<< " + common + "/FT /Ch /T (l) /Rect [20 160 200 240] /Opt [(Alpha) " + Utf16Hex(hebrew) +
                          "] /V " + Utf16Hex(hebrew) + " >>",
       {"Alpha", shalom, "2024", olam}, 1},
      {"arabic_combo", "<< " + common + "/FT /Ch /Ff 131072 /T (c) /Rect [20 200 280 230] /V " + Utf16Hex(arabic) +
                           " >>",
       {}, 2},
  };
  // Each case has its own context and document, so fonts or appearances made for one cannot help
  // the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pdf_fixtures::ScopedContext sc;
    fz_context* ctx = sc.ctx;
    widget_fixtures::AnnotScene scene(ctx, c.dict.c_str());
    ASSERT_NE(nullptr, scene.annot);
    // kind has to match the field type in the dictionary, since it alone picks the function that
    // builds the appearance.
    if (c.kind == 0) update_text_appearance(ctx, scene.doc, scene.annot, nullptr);
    if (c.kind == 1) update_listbox_appearance(ctx, scene.doc, scene.annot);
    if (c.kind == 2) update_combobox_appearance(ctx, scene.doc, scene.annot);
    ASSERT_FALSE(scene.Normal().empty());
    const std::string path = pdf_fixtures::ScratchDir() + "/plain_" + c.name + ".pdf";
    ASSERT_TRUE(rich_text_appearance_test::SaveScene(scene, path));
    EXPECT_EQ("", widget_fixtures::QpdfProblems(path));
    const std::string text = Squeezed(pdf_fixtures::CommandText("pdftotext '" + path + "' - 2>/dev/null"));
    size_t at = 0;
    for (const std::string& w : c.words) {
      // Searching on from the last match makes order and repeats count. In hebrew_multi the first
      // word takes 8 bytes, so "2024" is sought from offset 8; the second copy of each word cannot
      // be satisfied by the first.
      const size_t found = text.find(w, at);
      ASSERT_NE(std::string::npos, found) << w << " in " << text;
      at = found + w.size();
    }
    // Arabic is shaped into joining forms: the renderers judge it.
    if (c.words.empty()) EXPECT_FALSE(text.empty());
    rich_text_appearance_test::ExpectRenderersAgree(path, nullptr);
  }
}

TEST(RichTextAppearance, LineBreakInARichValueStartsALine) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // Ff 33558528 is 33554432 + 4096, rich text and multiline together. V has a space where RV has
  // the break, so a line feed in the output cannot come from the plain value.
  widget_fixtures::AnnotScene scene(
      ctx,
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (br) /Rect [20 160 280 240] /Ff 33558528"
      " /DA (/Helv 12 Tf 0 g) /V (first second)"
      " /RV (<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>first<br/>second</p></body>) >>");
  ASSERT_NE(nullptr, scene.annot);
  update_text_appearance(ctx, scene.doc, scene.annot, nullptr);
  const std::string path = pdf_fixtures::ScratchDir() + "/rich_break.pdf";
  ASSERT_TRUE(rich_text_appearance_test::SaveScene(scene, path));
  EXPECT_EQ("", widget_fixtures::QpdfProblems(path));
  // Not passed through Squeezed, which would turn the line feed under test into a space.
  const std::string text = pdf_fixtures::CommandText("pdftotext '" + path + "' - 2>/dev/null");
  EXPECT_NE(std::string::npos, text.find("first\nsecond")) << text;
  rich_text_appearance_test::ExpectRenderersAgree(path, nullptr);
}
