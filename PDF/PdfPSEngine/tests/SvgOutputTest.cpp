/*
 * Checks the SVG output of PDF pages at three depths: the recording of a page's drawing calls, the
 * SVG text written from it, and the picture that text gives when outside tools read and draw it.
 * Recording tests draw into a device, close it, run svg_merge_text_spans and then look at the
 * nodes, in that order. Page tests go through PageSvg and compare strings, or pass the saved file
 * to xmllint and Python scripts. The sample PDFs come from a directory that is made on first use
 * and shared by the tests; an empty directory name means that there are none.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "VkFixtureCache.h"
#include "PdfSvg.h"
#include "vkstatus.h"

namespace svg_output_test {

// Returns the sample directory, making it on the first call. dir is set only after the script has
// succeeded, so a missing variable or a failed run leaves it empty. call_once counts such a run as
// done too, so later calls in the same process return the empty name without trying again.
const std::string& SvgFixtureDir() {
  static std::string dir;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* script = getenv("VK_PDF_SVG_FIXTURE_SCRIPT");
    if (!script) return;
    // LibreOffice and pikepdf alone make these: one run serves both trees.
    const std::string out = pdf_fixtures::SharedFixtureDir({script}, "svg");
    // The script's output goes to a log next to the directory, not into it, where a failed run can
    // be looked up.
    const std::string cmd = "/usr/bin/python3 '" + std::string(script) + "' '" + out + "' >'" + out + ".log' 2>&1";
    if (vk_fixture_cache::MakeOnceByCommand(out, "made", cmd)) dir = out;
  });
  return dir;
}

// With no sample directory this gives a path in the file system's root, such as "/links.pdf", so
// callers test SvgFixtureDir() first.
std::string SvgFixture(const std::string& name) { return SvgFixtureDir() + "/" + name; }

// The SVG of one page as text; the status through *status.
std::string PageSvg(fz_context* ctx, fz_document* doc, int page, int dpi, int flags, int* status) {
  fz_buffer* buf = fz_new_buffer(ctx, 4096);
  fz_output* out = fz_new_output_with_buffer(ctx, buf);
  *status = v_pdf_page_to_svg(ctx, doc, page, dpi, flags, 0, out);
  // Closing flushes what the output still holds; the buffer is complete only after that, so it is
  // read below this line.
  fz_close_output(ctx, out);
  fz_drop_output(ctx, out);
  unsigned char* data = nullptr;
  const size_t n = fz_buffer_storage(ctx, buf, &data);
  // data points into the buffer's own storage, so the text has to be copied before the buffer is
  // dropped.
  std::string svg(reinterpret_cast<char*>(data), n);
  fz_drop_buffer(ctx, buf);
  return svg;
}

bool WellFormed(const std::string& svg) {
  const std::string path = pdf_fixtures::ScratchDir() + "/wellformed.svg";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // when xmllint opens it. The same path is overwritten on each call.
  std::ofstream(path) << svg;
  // --nonet keeps xmllint from going to the network for the DTD that the SVG header names. The
  // exit code is the whole answer, as the messages are thrown away.
  return pdf_fixtures::RunCommand("xmllint --noout --nonet '" + path + "' 2>/dev/null") == 0;
}

// The page's recording after the decoration pass.
VSvgRecording* RecordPage(fz_context* ctx, fz_document* doc, float dpi) {
  VSvgRecording* list = nullptr;
  fz_page* page = nullptr;
  fz_device* dev = nullptr;
  // fz_try leaves by longjmp, and a local changed inside it may lose its value on the way out.
  // fz_var keeps these three dependable for the clean-up blocks.
  fz_var(list);
  fz_var(page);
  fz_var(dev);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, 0);
    int status = 0;
    list = v_svg_recording_new(ctx, 0, 0, 612, 792, kVSvgCollectDecorations, &status);
    dev = v_new_recording_device(ctx, list);
    // PDF units are 72 to the inch, so at 144 dpi the page is recorded at twice its size: 12 point
    // text arrives as 24.
    fz_run_page(ctx, page, dev, fz_scale(dpi / 72, dpi / 72), nullptr);
    fz_close_device(ctx, dev);
    // Runs once the device is closed, when the recording holds the whole page. A line can come
    // later in the page than the word it decorates, so the pass needs both.
    svg_merge_text_spans(ctx, list);
  }
  fz_always(ctx) {
    // These drops accept null, so they also serve when loading the page or making the device has
    // failed.
    fz_drop_device(ctx, dev);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    v_pdf_status_from_error(ctx);
    v_svg_recording_drop(ctx, list);
    list = nullptr;
  }
  // The caller owns the result and drops it with v_svg_recording_drop; null means that recording
  // failed.
  return list;
}

// Decorations of each text node, and the commands of the path nodes, in order.
struct RecordedPage {
  std::vector<std::vector<uint8_t>> texts;
  std::vector<int> paths;
};

RecordedPage Summarise(const VSvgRecording* list) {
  RecordedPage page;
  for (size_t i = 0; i < v_svg_recording_node_count(list); ++i) {
    const int cmd = v_svg_recording_node_command(list, i);
    // The first call passes no storage and just returns the count, which sizes the vector; the
    // second call fills it.
    std::vector<uint8_t> deco(v_svg_recording_decorations(list, i, nullptr, 0));
    // A node with decoration bytes counts as text whatever its command is, and command 4 counts
    // even with no bytes. This test has to come before the one for paths, so that such a node
    // isn't listed as a path.
    if (!deco.empty() || cmd == 4) {
      v_svg_recording_decorations(list, i, deco.data(), deco.size());
      page.texts.push_back(deco);
    } else if (cmd == 0 || cmd == 1 || cmd == kVSvgNotDrawn) {
      page.paths.push_back(cmd);
    }
  }
  return page;
}

TEST(SvgHeader, LetterPageAt144DpiStatesPixelsAndResolution) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  fz_buffer* buf = fz_new_buffer(ctx, 256);
  fz_output* out = fz_new_output_with_buffer(ctx, buf);
  // Nothing is drawn between making and closing the device, so the text is just the frame of the
  // document. The size is passed in pixels: 612 x 144 / 72 = 1224 and 792 x 144 / 72 = 1584, the
  // numbers expected in width, height and viewBox.
  fz_device* dev = v_new_svg_device(ctx, out, 1, 0, 144, 0, 612.0f * 144 / 72, 792.0f * 144 / 72);
  fz_close_device(ctx, dev);
  fz_drop_device(ctx, dev);
  fz_close_output(ctx, out);
  fz_drop_output(ctx, out);
  unsigned char* data = nullptr;
  const std::string text(reinterpret_cast<char*>(data), fz_buffer_storage(ctx, buf, &data));
  fz_drop_buffer(ctx, buf);
  // Position 0 matters: XML allows nothing, not even a space, before its declaration.
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!DOCTYPE svg PUBLIC "
                          "\"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"));
  EXPECT_NE(std::string::npos, text.find(" version=\"1.1\" width=\"1224\" height=\"1584\" viewBox=\"0 0 1224 1584\" "
                                         "DpiX=\"144\" DpiY=\"144\">\n"));
  EXPECT_NE(std::string::npos, text.find("xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_NE(std::string::npos, text.find("xmlns:xlink=\"http://www.w3.org/1999/xlink\""));
  EXPECT_TRUE(WellFormed(text));
}

// An output whose writes fail, for the header's failure path.
void FailingWrite(fz_context* ctx, void*, const void*, size_t) { fz_throw(ctx, FZ_ERROR_GENERIC, "disk full"); }

TEST(SvgHeader, WriteFailureRaisesAndLeavesNoDevice) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  // No buffer: every write reaches the failing callback at once.
  fz_output* out = fz_new_output(ctx, 0, nullptr, FailingWrite, nullptr, nullptr);
  fz_device* dev = nullptr;
  bool raised = false;
  // The error is thrown inside the call, so the assignment isn't reached and dev stays null; the
  // caller has no device to drop, just the output.
  fz_try(ctx) dev = v_new_svg_device(ctx, out, 1, 0, 72, 0, 612, 792);
  fz_catch(ctx) {
    raised = true;
    v_pdf_status_from_error(ctx);
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(nullptr, dev);
  fz_drop_output(ctx, out);
}

TEST(SvgFontNames, PrefixAliasesMapperAndStyleSuffix) {
  struct Case {
    const char* name;
    const char* family;
    const char* mapped;
  };
  // The mapped name is the given one without its subset prefix: "ABCDEF+TimesNewRomanPS-BoldMT"
  // loses "ABCDEF+". The family goes further and drops the style or swaps in an alias. Only the
  // last hyphen counts, so "A-B-C" gives "A-B", and a name without one, like "Plain", passes
  // unchanged.
  const Case cases[] = {
      {"ABCDEF+TimesNewRomanPS-BoldMT", "Times New Roman", "TimesNewRomanPS-BoldMT"},
      {"Foo-Bold", "Foo", "Foo-Bold"},
      {"CourierNewPSMT", "Courier New", "CourierNewPSMT"},
      {"Courier New", "Courier New", "Courier New"},
      {"TimesLTStd-Bold", "Times New Roman", "TimesLTStd-Bold"},  // the table's entry has a leading space
      {"Arial,Bold", "Arial", "Arial,Bold"},
      {"Arial-BoldMT", "Arial", "Arial-BoldMT"},
      {"arial-boldmt", "arial", "arial-boldmt"},  // case counts
      {"WhitneyCondensed-Bold", "PT Sans Narrow", "WhitneyCondensed-Bold"},
      {"Plain", "Plain", "Plain"},
      {"A-B-C", "A-B", "A-B-C"},
  };
  for (const Case& c : cases) {
    char mapped[100], family[100];
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int status = -1;
    svg_map_font_name(mapped, family, c.name, nullptr, &status);
    EXPECT_STREQ(c.family, family) << c.name;
    EXPECT_STREQ(c.mapped, mapped) << c.name;
    EXPECT_EQ(0, status) << c.name;
  }
  // Names longer than the buffers are cut, not overrun.
  const std::string longName(300, 'x');
  char mapped[100], family[100];
  int status = -1;
  svg_map_font_name(mapped, family, longName.c_str(), nullptr, &status);
  // 99 characters and the closing zero fill the 100 bytes of the buffer exactly.
  EXPECT_EQ(99u, std::string(family).size());
}

TEST(SvgFontNames, SizeFactors) {
  // For this family the factor changes at size 20, and 20 itself already belongs to the larger
  // sizes: 19.9 gives 0.95, 20 gives 0.85.
  EXPECT_FLOAT_EQ(0.95f, v_svg_font_size_factor("Helvetica", "Helvetica", 0, 19.9f));
  EXPECT_FLOAT_EQ(0.85f, v_svg_font_size_factor("Helvetica", "Helvetica", 0, 20));
  EXPECT_FLOAT_EQ(1.0f, v_svg_font_size_factor("Helvetica-Bold", "Helvetica-Bold", 0, 12));
  for (const char* family :
       {"CourierNewRegular", "VerdanaRegular", "VerdanaBold", "VerdanaItalic", "VerdanaBoldItalic"}) {
    // For these families the third argument decides: 1 gives 0.95 and 0 gives 1. Size 30 is above
    // the step at 20 tested before, yet the factor isn't 0.85.
    EXPECT_TRUE(svg_font_is_scaled_family(family)) << family;
    EXPECT_FLOAT_EQ(0.95f, v_svg_font_size_factor(family, family, 1, 30)) << family;
    EXPECT_FLOAT_EQ(1.0f, v_svg_font_size_factor(family, family, 0, 30)) << family;
  }
  // The family is matched with its case, and null is answered with false.
  EXPECT_FALSE(svg_font_is_scaled_family("verdanabold"));
  EXPECT_FALSE(svg_font_is_scaled_family(nullptr));
}

TEST(SvgDecorations, DrawnLinesBecomeDecorationsOnlyWhereTheyDecorate) {
  ASSERT_FALSE(SvgFixtureDir().empty()) << "fixture script failed";
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  fz_document* doc = pdf_fixtures::OpenDocument(ctx, SvgFixture("drawn_lines.pdf"));
  ASSERT_NE(nullptr, doc);
  VSvgRecording* list = RecordPage(ctx, doc, 144);
  ASSERT_NE(nullptr, list);
  const RecordedPage page = Summarise(list);
  // The checks below go by index, so the count is asserted first; a text split or joined
  // differently would shift them all.
  ASSERT_EQ(7u, page.texts.size());
  // True when every glyph of the text carries the value v. An empty list gives false, so a text
  // without decoration bytes can't pass as undecorated.
  auto all = [](const std::vector<uint8_t>& d, uint8_t v) {
    for (uint8_t b : d)
      if (b != v) return false;
    return !d.empty();
  };
  EXPECT_TRUE(all(page.texts[0], kVSvgUnderline));              // under
  // The two kinds share one byte: underline sits in the low bits, and line-through is the same
  // kind of value shifted up by kVSvgLineThroughShift.
  EXPECT_TRUE(all(page.texts[1], 1 << kVSvgLineThroughShift));  // struck
  EXPECT_TRUE(all(page.texts[2], 0));                           // another colour
  EXPECT_TRUE(all(page.texts[3], 0));                           // thicker than a sixth
  EXPECT_TRUE(all(page.texts[4], 0));                           // a box
  EXPECT_TRUE(all(page.texts[5], kVSvgUnderline));              // two words and their space
  EXPECT_TRUE(all(page.texts[6], 0));                           // a line under spaces only
  // Three of the ten paths have become decorations and are no longer drawn, those of texts 0, 1
  // and 5. The other seven keep command 0, so a line that decorates nothing still reaches the
  // page.
  const std::vector<int> expected = {kVSvgNotDrawn, kVSvgNotDrawn, 0, 0, 0, 0, 0, 0, kVSvgNotDrawn, 0};
  EXPECT_EQ(expected, page.paths);
  v_svg_recording_drop(ctx, list);
  // Through the writer: the decorations as tspan attributes.
  int status = 0;
  const std::string svg = PageSvg(ctx, doc, 0, 144, kVSvgCollectDecorations, &status);
  EXPECT_EQ(1, status);
  EXPECT_TRUE(WellFormed(svg));
  EXPECT_NE(std::string::npos, svg.find("text-decoration=\"underline\">under</tspan>"));
  EXPECT_NE(std::string::npos, svg.find("text-decoration=\"line-through\">struck</tspan>"));
  EXPECT_NE(std::string::npos, svg.find("text-decoration=\"underline\">two words</tspan>"));
  EXPECT_NE(std::string::npos, svg.find("font-size=\"11.4\""));  // Helvetica: 12 x 0.95
  // Without the flag nothing is decorated and every line is drawn.
  const std::string plain = PageSvg(ctx, doc, 0, 144, 0, &status);
  // The same page and the same lines, with the flag as the one difference: it alone turns the
  // decorations on.
  EXPECT_EQ(std::string::npos, plain.find("text-decoration"));
  fz_drop_document(ctx, doc);
}

// A line under a word decorates it; the same line meeting an upright one at
// its end is part of a figure and stays drawn (the corner search).
TEST(SvgDecorations, LineMeetingAnotherAtACornerStaysAFigure) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  fz_font* font = fz_new_base14_font(ctx, "Helvetica");
  const int gid = fz_encode_character(ctx, font, 'x');
  const float black = 0;
  for (bool figure : {false, true}) {
    SCOPED_TRACE(figure ? "with an upright line" : "alone");
    int status = 0;
    VSvgRecording* list = v_svg_recording_new(ctx, 0, 0, 612, 792, kVSvgCollectDecorations, &status);
    ASSERT_NE(nullptr, list);
    fz_device* dev = v_new_recording_device(ctx, list);
    fz_text* text = fz_new_text(ctx);
    // Ten glyphs half a unit apart, from x = 100 to 104.5, on a baseline at y = 760. The matrix
    // turns the glyphs over because y runs down here. The line made next lies just below that
    // baseline, at 760.05 to 760.1, and covers them all from 100 to 105.5.
    for (int i = 0; i < 10; ++i)
      fz_show_glyph(ctx, text, font, fz_make_matrix(1, 0, 0, -1, 100 + static_cast<float>(i) * 0.5f, 760), gid, 'x', 0,
                    0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    fz_fill_text(ctx, dev, text, fz_identity, fz_device_gray(ctx), &black, 1, fz_default_color_params);
    fz_path* under = fz_new_path(ctx);
    fz_rectto(ctx, under, 100, 760.05f, 105.5f, 760.1f);
    fz_fill_path(ctx, dev, under, 0, fz_identity, fz_device_gray(ctx), &black, 1, fz_default_color_params);
    fz_path* upright = fz_new_path(ctx);
    // Starts at (105.5, 760.1), the very corner where the line under the text ends, and runs down
    // to 780. The path is made in both rounds but filled in just the second, so the two recordings
    // differ in this one node.
    fz_rectto(ctx, upright, 105.5f, 760.1f, 105.55f, 780);
    if (figure) fz_fill_path(ctx, dev, upright, 0, fz_identity, fz_device_gray(ctx), &black, 1, fz_default_color_params);
    fz_close_device(ctx, dev);
    fz_drop_device(ctx, dev);
    svg_merge_text_spans(ctx, list);
    std::vector<uint8_t> deco(v_svg_recording_decorations(list, 0, nullptr, 0));
    // One byte per glyph; the ten glyphs of the span share node 0, and the line is node 1 because
    // it was filled next.
    ASSERT_EQ(10u, deco.size());
    v_svg_recording_decorations(list, 0, deco.data(), deco.size());
    const size_t underlined = static_cast<size_t>(std::count(deco.begin(), deco.end(), kVSvgUnderline));
    EXPECT_EQ(figure ? 0u : 10u, underlined);
    // The two results go together: a line is either taken off the page and turned into ten
    // underline bytes, or drawn and the bytes stay clear.
    EXPECT_EQ(figure ? 0 : kVSvgNotDrawn, v_svg_recording_node_command(list, 1));
    v_svg_recording_drop(ctx, list);
    fz_drop_text(ctx, text);
    fz_drop_path(ctx, under);
    fz_drop_path(ctx, upright);
  }
  fz_drop_font(ctx, font);
}

// Page 1 of a fixture at 72 dpi with both passes; well-formed, or empty.
std::string FixtureSvg(const std::string& name) {
  // Missing samples, a file that doesn't open, a status other than 1 and broken XML all end as an
  // empty string, so one ASSERT in the caller covers them.
  if (SvgFixtureDir().empty()) return std::string();
  pdf_fixtures::ScopedContext scoped;
  fz_document* doc = pdf_fixtures::OpenDocument(scoped.ctx, SvgFixture(name));
  if (!doc) return std::string();
  int status = 0;
  std::string svg = PageSvg(scoped.ctx, doc, 0, 72, kVSvgCollectDecorations, &status);
  fz_drop_document(scoped.ctx, doc);
  return status == 1 && WellFormed(svg) ? svg : std::string();
}

TEST(SvgLinks, SafeHrefsEscapedAndWrappingTheirContent) {
  const std::string svg = FixtureSvg("links.pdf");
  ASSERT_FALSE(svg.empty());
  // Looks at the first place where open occurs and asks whether content comes after it but before
  // the next closing tag. Later anchors with the same opening text aren't tried, so open should be
  // specific enough to name one link.
  auto wraps = [&](const std::string& open, const std::string& content) {
    const size_t a = svg.find(open);
    if (a == std::string::npos) return false;
    const size_t close = svg.find("</a>", a);
    const size_t c = svg.find(content, a);
    return c != std::string::npos && c < close;
  };
  EXPECT_TRUE(wraps("<a href=\"https://example.com/q?a=1&amp;b=&quot;2&quot;&lt;3&gt;\">\n", ">link0<"));
  // A script link keeps its content but loses its target.
  EXPECT_EQ(std::string::npos, svg.find("javascript"));
  EXPECT_TRUE(wraps("<a>\n", ">link1<"));
  // Go-to links are not wrapped.
  EXPECT_FALSE(wraps("<a", ">link2<") && svg.find(">link2<") > svg.find("<a>\n", svg.find(">link1<")) &&
               svg.rfind("</a>", svg.find(">link2<")) < svg.rfind("<a", svg.find(">link2<")));
  // Control characters can't stand in XML as they are, so they are expected in percent form, bytes
  // 1 and 127 as %01 and %7F.
  EXPECT_TRUE(wraps("<a href=\"mailto:x@example.com%01%7F\">\n", ">link3<"));
  // The library hands relative references over as file: URIs, which a
  // viewer would open locally: the content stays, without a target.
  EXPECT_EQ(std::string::npos, svg.find("page.html"));
  // The first path in the file stands for the picture whose link is checked here.
  const size_t picture = svg.find("<path");
  ASSERT_NE(std::string::npos, picture);
  // The nearest anchor opening before the picture must be a bare one: both searches, with and
  // without the closing bracket, have to land on the same spot.
  EXPECT_EQ(svg.rfind("<a", picture), svg.rfind("<a>\n", picture));
  // Shows that this anchor is still open at the picture. Adding 1 turns npos, the largest value,
  // into 0, so a text with no closing tag before the picture compares as smaller, not larger.
  EXPECT_LT(svg.rfind("</a>", picture) + 1, svg.rfind("<a>\n", picture) + 1);
}

TEST(SvgLinks, ClipNestingDeeperThanTheStackStaysWellFormed) {
  const std::string svg = FixtureSvg("deep_clips.pdf");
  // A non-empty text already means status 1 and well-formed XML, so groups and anchors are
  // balanced however deep the clips go; the search below then shows that the link survived.
  ASSERT_FALSE(svg.empty());
  EXPECT_NE(std::string::npos, svg.find("<a href=\"https://example.com/deep\">"));
}

// The LibreOffice document against pdftotext, mutool draw and the words the
// ODT decorates.
TEST(SvgWriterDocument, DecorationsTextAndRenderingMatchIndependentTools) {
  ASSERT_FALSE(SvgFixtureDir().empty()) << "fixture script failed";
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  const std::string pdf = SvgFixture("writer.pdf");
  fz_document* doc = pdf_fixtures::OpenDocument(ctx, pdf);
  ASSERT_NE(nullptr, doc);
  const int pages = fz_count_pages(ctx, doc);
  ASSERT_GE(pages, 1);
  std::string svgs;
  for (int i = 0; i < pages; ++i) {
    int status = 0;
    const std::string svg = PageSvg(ctx, doc, i, 144, kVSvgCollectDecorations, &status);
    ASSERT_EQ(1, status);
    ASSERT_TRUE(WellFormed(svg)) << "page " << i + 1;
    const std::string path = pdf_fixtures::ScratchDir() + "/writer" + std::to_string(i + 1) + ".svg";
    std::ofstream(path) << svg;
    // Collects the pages as quoted arguments in page order, since the script judges the whole
    // document in one run.
    svgs += " '" + path + "'";
    if (i == 0) {
      EXPECT_NE(std::string::npos, svg.find("<a href=\"https://example.com/0?x=1&amp;y=2\">"));
      EXPECT_NE(std::string::npos, svg.find("<a href=\"https://example.com/picture\">"));
    }
  }
  fz_drop_document(ctx, doc);
  const char* dir = getenv("VK_TEST_SOURCE_DIR");
  const std::string figures = pdf_fixtures::ScratchDir() + "/figures.txt";
  const std::string cmd = "/usr/bin/python3 '" + std::string(dir ? dir : ".") + "/check_svg.py' '" + pdf +
                          "' 144 '" + SvgFixture("decorated.txt") + "'" + svgs + " >'" + figures + "' 2>&1";
  ASSERT_EQ(0, pdf_fixtures::RunCommand(cmd));
  std::ifstream in(figures);
  // Starts from zero so that output which isn't four numbers, such as an error message, fails the
  // limits below and doesn't pass by chance.
  double precision = 0, recall = 0, f1 = 0, ssim = 0;
  in >> precision >> recall >> f1 >> ssim;
  EXPECT_GE(precision, 0.98);
  EXPECT_GE(recall, 0.98);
  EXPECT_GE(f1, 0.99);
  EXPECT_GE(ssim, 0.95);
  printf("decorated words precision %.4f recall %.4f, text F1 %.4f, blurred SSIM %.4f\n", precision, recall, f1,
         ssim);
}

// Lines of one text object, with words apart by gaps only or spread by
// justification: a text element per line with its spaces, read as mutool
// reads the page (up to spacing) and drawn by rsvg-convert like the page.
TEST(SvgLines, TextElementsPerLineReadAndDrawLikeThePage) {
  ASSERT_FALSE(SvgFixtureDir().empty()) << "fixture script failed";
  const char* dir = getenv("VK_TEST_SOURCE_DIR");
  const std::string tests = dir ? dir : ".";
  // Splits at white space and drops it, so the two readings are compared by their words and order
  // and not by how many spaces or line breaks lie between them.
  auto words = [](const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  };
  struct Case {
    const char* file;
    size_t lines;
  };
  for (const Case& c : {Case{"lines.pdf", 5}, Case{"paragraphs.pdf", 9}}) {
    SCOPED_TRACE(c.file);
    pdf_fixtures::ScopedContext scoped;
    const std::string pdf = SvgFixture(c.file);
    fz_document* doc = pdf_fixtures::OpenDocument(scoped.ctx, pdf);
    ASSERT_NE(nullptr, doc);
    int status = 0;
    const std::string svg = PageSvg(scoped.ctx, doc, 0, 144, kVSvgCollectDecorations, &status);
    fz_drop_document(scoped.ctx, doc);
    ASSERT_EQ(1, status);
    ASSERT_TRUE(WellFormed(svg));
    const std::string path = pdf_fixtures::ScratchDir() + "/" + c.file + ".svg";
    std::ofstream(path) << svg;
    const std::string read = pdf_fixtures::CommandText("/usr/bin/python3 '" + tests + "/svg_text.py' '" + path + "'");
    const std::string theirs = pdf_fixtures::CommandText("mutool draw -q -F txt -o - '" + pdf + "' 1 2>/dev/null");
    EXPECT_EQ(words(read), words(theirs)) << read;
    // The word comparison can't see line breaks, so the lines are counted apart: a line split into
    // two elements or two lines joined would show here.
    EXPECT_EQ(size_t(std::count(read.begin(), read.end(), '\n')), c.lines) << read;
    // The "-" takes the place of the list of decorated words used in the document test, so
    // precision and recall are read but not judged.
    const std::string figures = pdf_fixtures::CommandText("/usr/bin/python3 '" + tests + "/check_svg.py' '" + pdf +
                                                            "' 144 - '" + path + "' 2>&1");
    double precision = 0, recall = 0, f1 = 0, ssim = 0;
    // Four converted numbers are required, so an error message from the script fails here and is
    // shown.
    ASSERT_EQ(4, sscanf(figures.c_str(), "%lf %lf %lf %lf", &precision, &recall, &f1, &ssim)) << figures;
    EXPECT_GE(f1, 0.99);
    EXPECT_GE(ssim, 0.9);
    printf("%s: text F1 %.4f, blurred SSIM %.4f\n", c.file, f1, ssim);
  }
}

// A page set in TeX Gyre Bonum and Latin Modern Roman, regular and bold
// (subset Type 1 fonts, as TeX documents embed them): each text element
// names the font's own installed family and weight, so rsvg-convert draws
// the page as pdftoppm and mutool do.
TEST(SvgFonts, EmbeddedFontsAreNamedByTheirOwnFamilyAndWeight) {
  ASSERT_FALSE(SvgFixtureDir().empty()) << "fixture script failed";
  const char* dir = getenv("VK_TEST_SOURCE_DIR");
  const std::string tests = dir ? dir : ".";
  pdf_fixtures::ScopedContext scoped;
  const std::string pdf = SvgFixture("texfonts.pdf");
  fz_document* doc = pdf_fixtures::OpenDocument(scoped.ctx, pdf);
  ASSERT_NE(nullptr, doc);
  int status = 0;
  const std::string svg = PageSvg(scoped.ctx, doc, 0, 144, 0, &status);
  fz_drop_document(scoped.ctx, doc);
  ASSERT_EQ(1, status);
  ASSERT_TRUE(WellFormed(svg));
  std::set<std::string> faces;
  // Visits each text element in turn and keeps just its opening tag, up to the first ">".
  // Searching on from at + 1 steps past the current match, without which the loop would not end.
  for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const std::string element = svg.substr(at, svg.find('>', at) - at);
    const size_t family = element.find("font-family=\"");
    ASSERT_NE(family, std::string::npos) << element;
    // 13 is the length of font-family=" with its quote, so the name starts there and runs to the
    // next quote.
    std::string face = element.substr(family + 13, element.find('"', family + 13) - family - 13);
    // A tag without the bold attribute counts as regular, since normal is the default weight in
    // SVG.
    face += element.find("font-weight=\"bold\"") != std::string::npos ? " bold" : " regular";
    faces.insert(face);
  }
  const std::set<std::string> expected = {"TeX Gyre Bonum regular", "TeX Gyre Bonum bold",
                                          "Latin Modern Roman regular", "Latin Modern Roman bold"};
  // Compared as whole sets: repeated faces count once, a missing face fails, and so does one more
  // that isn't expected, such as a fallback family.
  EXPECT_EQ(faces, expected);
  const std::string path = pdf_fixtures::ScratchDir() + "/texfonts.svg";
  std::ofstream(path) << svg;
  // The same SVG is compared with two renderers of the PDF. The variable is set for that one
  // command and doesn't carry over to the next.
  for (const char* reference : {"mutool", "pdftoppm"}) {
    const std::string figures = pdf_fixtures::CommandText("VK_SVG_REFERENCE=" + std::string(reference) +
                                                          " /usr/bin/python3 '" + tests + "/check_svg.py' '" + pdf +
                                                          "' 144 - '" + path + "' 2>&1");
    double precision = 0, recall = 0, f1 = 0, ssim = 0;
    ASSERT_EQ(4, sscanf(figures.c_str(), "%lf %lf %lf %lf", &precision, &recall, &f1, &ssim)) << figures;
    EXPECT_GE(f1, 0.98) << reference;
    EXPECT_GE(ssim, 0.95) << reference;
    printf("texfonts.pdf against %s: text F1 %.4f, blurred SSIM %.4f\n", reference, f1, ssim);
  }
}

TEST(SvgBadInput, ArgumentsAndPagesOutOfRange) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  // One output serves all the calls, as they are expected to be refused; it is closed and dropped
  // once at the end.
  fz_buffer* buf = fz_new_buffer(ctx, 16);
  fz_output* out = fz_new_output_with_buffer(ctx, buf);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, v_pdf_page_to_svg(ctx, nullptr, 0, 72, 0, 0, out));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, v_pdf_page_to_svg(nullptr, nullptr, 0, 72, 0, 0, out));
  // The first two checks need no file, so they run even without the samples; the ones inside need
  // a document that opens.
  if (!SvgFixtureDir().empty()) {
    fz_document* doc = pdf_fixtures::OpenDocument(ctx, SvgFixture("links.pdf"));
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(VK_ERR_INVALID_PARAMETER, v_pdf_page_to_svg(ctx, doc, 0, 0, 0, 0, out));
    EXPECT_EQ(VK_ERR_INVALID_PARAMETER, v_pdf_page_to_svg(ctx, doc, 0, 72, 0, 0, nullptr));
    // Page numbers start at 0, so 5 asks for a sixth page. Just the sign is checked here, as the
    // error can come from the library and not from the argument check.
    EXPECT_LT(v_pdf_page_to_svg(ctx, doc, 5, 72, 0, 0, out), 0);
    fz_drop_document(ctx, doc);
  }
  fz_close_output(ctx, out);
  fz_drop_output(ctx, out);
  fz_drop_buffer(ctx, buf);
  // The passes take a null list.
  svg_merge_text_spans(ctx, nullptr);
  svg_apply_page_links(ctx, nullptr, nullptr);
}

// Hostile sizes: a million thin paths, a span of a million glyphs under a
// line, 10^5 links. Each must finish (the passes sort and scan windows).
TEST(SvgBadInput, HostileCountsStayBounded) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  int status = 0;
  VSvgRecording* list = v_svg_recording_new(ctx, 0, 0, 612, 792, kVSvgCollectDecorations, &status);
  ASSERT_NE(nullptr, list);
  fz_device* dev = v_new_recording_device(ctx, list);
  fz_path* path = fz_new_path(ctx);
  fz_rectto(ctx, path, 0, 0, 10, 0.5f);
  const float black = 0;
  // The paths form a grid of 1000 by 1000, 12 apart across and 4 apart down. Each is 10 wide and
  // 0.5 high, so neighbours never touch, and most lie outside the 612 by 792 page.
  constexpr int kPaths = 1000000;
  for (int i = 0; i < kPaths; ++i)
    fz_fill_path(ctx, dev, path, 0, fz_translate(static_cast<float>(i % 1000) * 12, static_cast<float>(i / 1000) * 4),
                 fz_device_gray(ctx), &black, 1, fz_default_color_params);
  // And a crowd of lines meeting near one point.
  for (int i = 0; i < 100000; ++i)
    fz_fill_path(ctx, dev, path, 0, fz_translate(-50, -50 + static_cast<float>(i % 7) * 0.1f), fz_device_gray(ctx),
                 &black, 1, fz_default_color_params);
  fz_font* font = fz_new_base14_font(ctx, "Helvetica");
  fz_text* text = fz_new_text(ctx);
  constexpr int kGlyphs = 1000000;
  const int gid = fz_encode_character(ctx, font, 'x');
  for (int i = 0; i < kGlyphs; ++i) {
    fz_show_glyph(ctx, text, font, fz_make_matrix(1, 0, 0, -1, static_cast<float>(i) * 0.5f, 760), gid, 'x', 0, 0,
                  FZ_BIDI_LTR, FZ_LANG_UNSET);
    // The library grows a span by a few dozen items: room for all at once.
    if (i == 0) {
      // Possible only after the first glyph, which creates the span. cap has to be set with the
      // new storage, since the library compares it with the length to decide when to grow.
      text->head->items = fz_realloc_array(ctx, text->head->items, kGlyphs, fz_text_item);
      text->head->cap = kGlyphs;
    }
  }
  fz_fill_text(ctx, dev, text, fz_identity, fz_device_gray(ctx), &black, 1, fz_default_color_params);
  fz_path* under = fz_new_path(ctx);
  // The glyphs start at 0 and the last at 499999.5, so a line up to 500000.5 runs under the whole
  // span.
  fz_rectto(ctx, under, 0, 760.05f, 500000.5f, 760.1f);
  fz_fill_path(ctx, dev, under, 0, fz_identity, fz_device_gray(ctx), &black, 1, fz_default_color_params);
  fz_close_device(ctx, dev);
  fz_drop_device(ctx, dev);
  // Node numbers follow the drawing order: the grid, then the crowd from kPaths on, then the text
  // at kText = 1100000 and its line at kText + 1. That makes kText + 2 nodes in all.
  constexpr size_t kText = kPaths + 100000;
  EXPECT_EQ(kText + 2, v_svg_recording_node_count(list));
  svg_merge_text_spans(ctx, list);
  EXPECT_EQ(kVSvgNotDrawn, v_svg_recording_node_command(list, kText + 1));
  EXPECT_EQ(0, v_svg_recording_node_command(list, kPaths));  // the crowd stays drawn
  std::vector<uint8_t> deco(v_svg_recording_decorations(list, kText, nullptr, 0));
  // One byte per glyph holds at this size too, and the whole million must be underlined, not just
  // the part near either end of the line.
  ASSERT_EQ(static_cast<size_t>(kGlyphs), deco.size());
  v_svg_recording_decorations(list, kText, deco.data(), deco.size());
  EXPECT_EQ(kVSvgUnderline, deco.front());
  EXPECT_EQ(static_cast<size_t>(kGlyphs), static_cast<size_t>(std::count(deco.begin(), deco.end(), kVSvgUnderline)));
  fz_link* links = nullptr;
  for (int i = 0; i < 100000; ++i) {
    fz_link* link = fz_new_link_of_size(ctx, sizeof(fz_link), fz_make_rect(0, 0, 1, 1), "https://example.com/");
    // Puts each new link in front of the list, which takes the same time however long the list is;
    // walking to the end for each one would make the setup itself quadratic.
    link->next = links;
    links = link;
  }
  svg_apply_page_links(ctx, list, links);
  EXPECT_EQ(0u, v_svg_recording_item_count(list));
  v_svg_recording_drop(ctx, list);
  fz_drop_text(ctx, text);
  fz_drop_font(ctx, font);
  fz_drop_path(ctx, path);
  fz_drop_path(ctx, under);
}

}  // namespace svg_output_test
