// Text bodies: layout into lines and runs, line tops and origins, drawing
// through a recording engine, theme faces and the fallback face, fields and
// hostile bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "OfficeFontFallback.h"
#include "Pptx.h"
#include "PptxTestPage.h"
#include "PptxText.h"
#include "PptxView.h"
#include "RecordingEngine.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace pptx_text_test {

const char* kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

constexpr double kEmuPerPixel = 9525;  // at 96 dpi

struct Model {
  pugi::xml_document theme, snippet;
  PptxPartRecord slideRecord{};
  PptxPresentation presentation{};
  PptxView view{};
  PptxTestPage page{960, 720, 0xFFFFFF};
  TextBodyLayout layout{};
  Model() {
    EXPECT_TRUE(theme.load_string(
        (std::string("<a:fontScheme ") + kNs +
         "><a:majorFont><a:latin typeface=\"Liberation Serif\"/></a:majorFont>"
         "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme>")
            .c_str()));
    slideRecord.fontScheme = theme.first_child();
    slideRecord.layoutIndex = slideRecord.masterIndex = slideRecord.themeIndex = -1;
    presentation.firstSlideNum = 1;
    view.presentation = &presentation;
    view.currentSlide = &slideRecord;
    view.xResolution = view.yResolution = 96;
    view.pageNumber = 1;
    view.measuringEngine = page.engine;
  }
  ~Model() { PptxView_FreeTextLines(&layout); }
  // A txBody from its paragraphs, with bodyPr attributes.
  pugi::xml_node Body(const std::string& paragraphs, const std::string& bodyPr = "") {
    snippet.reset();
    const std::string xml = std::string("<p:txBody ") + kNs + "><a:bodyPr " + bodyPr + "/>" + paragraphs +
                            "</p:txBody>";
    EXPECT_TRUE(snippet.load_string(xml.c_str())) << xml;
    return snippet.first_child();
  }
  int Lay(const std::string& paragraphs, const std::string& bodyPr = "", double right = 900, double bottom = 600) {
    PptxView_FreeTextLines(&layout);
    std::memset(&layout, 0, sizeof layout);
    return PptxView_DrawTextBody(&view, page.engine, pugi::xml_node(), Body(paragraphs, bodyPr), 0, &layout, 0, 0,
                                 right, bottom, nullptr, nullptr);
  }
  TextLine& Line(int i) { return static_cast<TextLine*>(layout.lines)[i]; }
  std::string Text(int line) {
    std::string s;
    for (int r = 0; r < Line(line).runCount; ++r) s += Line(line).runs[r].text;
    return s;
  }
  std::string AllText() {
    std::string s;
    for (int i = 0; i < layout.lineCount; ++i) s += Text(i);
    return s;
  }
};

std::string RunXml(const std::string& text, const std::string& rPr = "sz=\"1800\"") {
  return "<a:r><a:rPr " + rPr + "><a:latin typeface=\"Liberation Sans\"/></a:rPr><a:t>" + text + "</a:t></a:r>";
}
std::string ParaXml(const std::string& runs, const std::string& pPr = "") {
  return "<a:p><a:pPr " + pPr + "/>" + runs + "</a:p>";
}
std::string Emu(double pixels) { return std::to_string(static_cast<long long>(pixels * kEmuPerPixel)); }

TEST(PptxText, VertTextCodes) {
  const struct {
    const char* text;
    int32_t code;
  } cases[] = {{"horz", 0}, {"vert", 1},  {"vert270", 2}, {"wordArtVert", 3}, {"eaVert", 4}, {"mongolianVert", 5},
               {"wordArtVertRtl", 6}, {"VERT", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(Pptx_VertTextCode(c.text), c.code) << (c.text ? c.text : "null");
}

TEST(PptxText, TabStopsAdvanceToTheNextStop) {
  // The x before the tab comes from the first-line indent; marL "0" is given.
  const struct {
    double start;
    const char* extra;  // more pPr attributes or a tab list
    double gap;
  } cases[] = {
      {95, "", 1},   {96, "", 96},  // whole inches from the line start
      {95, "defTabSz=\"0\"", 1},     {95, "defTabSz=\"-914400\"", 1},  // a non-positive interval is the default
      {10, "defTabSz=\"457200\"", 38},                                   // half an inch
  };
  Model m;
  for (const auto& c : cases) {
    const std::string pPr = "marL=\"0\" indent=\"" + Emu(c.start) + "\" " + c.extra;
    ASSERT_EQ(m.Lay(ParaXml(RunXml("\tX"), pPr)), VK_SUCCESS);
    ASSERT_EQ(m.layout.lineCount, 1);
    const TextLine& line = m.Line(0);
    ASSERT_GE(line.runCount, 2) << c.extra;
    int gaps = 0;
    for (int r = 0; r < line.runCount; ++r)
      if (line.runs[r].isTabGap) {
        EXPECT_NEAR(line.runs[r].width, c.gap, 1e-6) << c.start << " " << c.extra;
        ++gaps;
      }
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(m.Text(0), "X");
  }
  // A tab list: its first stop beyond x, in document order.
  ASSERT_EQ(m.Lay("<a:p><a:pPr marL=\"0\" indent=\"" + Emu(95) + "\"><a:tabLst><a:tab pos=\"" + Emu(300) +
                      "\"/><a:tab pos=\"" + Emu(192) + "\"/></a:tabLst></a:pPr>" + RunXml("\tX") + "</a:p>"),
            VK_SUCCESS);
  ASSERT_GE(m.Line(0).runCount, 2);
  EXPECT_NEAR(m.Line(0).runs[1].width, 205, 1e-6);
}

TEST(PptxText, ParagraphSpacingAndIndents) {
  Model m;
  // spcBef 1250: hundredths cut to whole points first, 12 x 96 / 72 = 16.
  ASSERT_EQ(m.Lay("<a:p><a:pPr><a:spcBef><a:spcPts val=\"1250\"/></a:spcBef><a:spcAft><a:spcPts val=\"600\"/>"
                  "</a:spcAft></a:pPr>" + RunXml("Hello") + "</a:p>"),
            VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 1);
  EXPECT_DOUBLE_EQ(m.Line(0).spaceBefore, 16);
  EXPECT_DOUBLE_EQ(m.Line(0).spaceAfter, 8);
  EXPECT_EQ(m.Line(0).paragraphEnd, 1);

  // Percentages are of the text's size, as LibreOffice spaces slide text:
  // 20 % and 50 % of 32 points (42.67 pixels), not of the 51.2-pixel line.
  ASSERT_EQ(m.Lay("<a:p><a:pPr><a:spcBef><a:spcPct val=\"20000\"/></a:spcBef><a:spcAft><a:spcPct val=\"50000\"/>"
                  "</a:spcAft></a:pPr>" + RunXml("Hello", "sz=\"3200\"") + "</a:p>"),
            VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 1);
  const double size = 32 * 96 / 72.0;
  EXPECT_NEAR(m.Line(0).height, 1.2 * size, 1e-9);
  EXPECT_NEAR(m.Line(0).spaceBefore, 0.2 * size, 1e-9);
  EXPECT_NEAR(m.Line(0).spaceAfter, 0.5 * size, 1e-9);
  // The baseline lies one text size below the line's top, whatever the
  // face's own ascent: also for a CJK face whose ascent is 1.16 sizes, and
  // on a line whose second run is the larger.
  EXPECT_NEAR(m.Line(0).ascent, size, 1e-9);
  const std::string cjk = "<a:r><a:rPr sz=\"2400\"><a:latin typeface=\"Noto Sans CJK JP\"/></a:rPr>"
                          "<a:t>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</a:t></a:r>";
  ASSERT_EQ(m.Lay(ParaXml(cjk)), VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 1);
  DrawTextMetrics metrics{};
  ASSERT_EQ(DrawObjs_GetTextMetricsEx(m.page.engine, &m.Line(0).runs[0].font, &metrics), 1);
  EXPECT_GT(metrics.ascent, 1.1 * 32);
  EXPECT_NEAR(m.Line(0).ascent, 32, 1e-9);
  EXPECT_NEAR(m.Line(0).height, 1.2 * 32, 1e-9);
  ASSERT_EQ(m.Lay(ParaXml(RunXml("small ", "sz=\"1200\"") + RunXml("large", "sz=\"3600\""))), VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 1);
  EXPECT_NEAR(m.Line(0).ascent, 48, 1e-9);
  EXPECT_NEAR(m.Line(0).height, 1.2 * 48, 1e-9);

  // An indent of -0.375 inch without marL at level 2: first line clamped to
  // 0, continuation lines 36 pixels in.
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word ";
  ASSERT_EQ(m.Lay(ParaXml(RunXml(words), "lvl=\"1\" indent=\"-342900\""), "", 300), VK_SUCCESS);
  ASSERT_GT(m.layout.lineCount, 2);
  EXPECT_DOUBLE_EQ(m.Line(0).xOffset, 0);
  EXPECT_EQ(m.Line(1).continuation, 1);
  EXPECT_DOUBLE_EQ(m.Line(1).xOffset, 36);
  EXPECT_EQ(m.view.paragraphLevel, 2);
  EXPECT_EQ(m.AllText(), words);  // wrapping loses nothing
  for (int i = 0; i + 1 < m.layout.lineCount; ++i) EXPECT_LE(m.Line(i).width, 300 + 9.6) << i;
}

TEST(PptxText, AlignmentLineSpacingAndAutofit) {
  Model m;
  ASSERT_EQ(m.Lay(ParaXml(RunXml("a"), "algn=\"ctr\"") + ParaXml(RunXml("b"), "algn=\"r\"") + ParaXml(RunXml("c"), "algn=\"just\""),
                  "anchor=\"ctr\""),
            VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 3);
  EXPECT_EQ(m.Line(0).alignment, 1);
  EXPECT_EQ(m.Line(1).alignment, 2);
  EXPECT_EQ(m.Line(2).alignment, 0);
  EXPECT_EQ(m.layout.anchor, 1);

  ASSERT_EQ(m.Lay("<a:p><a:pPr><a:lnSpc><a:spcPct val=\"150000\"/></a:lnSpc></a:pPr>" + RunXml("x", "sz=\"2000\"") +
                      "</a:p>",
                  "anchor=\"b\"><a:normAutofit fontScale=\"62500\" lnSpcReduction=\"20000\"/></a:bodyPr><a:bodyPr"),
            VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 1);
  EXPECT_EQ(m.layout.anchor, 2);
  EXPECT_NEAR(m.Line(0).spacingFactor, 1.3, 1e-9);
  EXPECT_DOUBLE_EQ(m.layout.fontScale, 0.625);
  const DrawFontDesc& font = m.Line(0).runs[0].font;
  EXPECT_NEAR(font.height, 2000 / 100.0 * 96 / 72 * 0.625, 1e-9);
  EXPECT_EQ(font.logHeight, -17);  // ceiling of 27 x 0.625
  // 1.2 sizes in fractions of a pixel, as LibreOffice spaces slide lines.
  EXPECT_DOUBLE_EQ(m.Line(0).height, 1.2 * font.height);
  // Scales beyond 100 % are read as 100 %, reductions kept within 0 to 100 %.
  ASSERT_EQ(m.Lay(ParaXml(RunXml("x", "sz=\"2000\"")),
                  "><a:normAutofit fontScale=\"900000000000\" lnSpcReduction=\"-5000000\"/></a:bodyPr><a:bodyPr"),
            VK_SUCCESS);
  EXPECT_DOUBLE_EQ(m.layout.fontScale, 1.0);
  EXPECT_DOUBLE_EQ(m.Line(0).spacingFactor, 1.0);
}

TEST(PptxText, CapitalsAndSymbolRuns) {
  Model m;
  // Small capitals show capitals; the document's text is not lowered.
  ASSERT_EQ(m.Lay(ParaXml(RunXml("Small Caps", "sz=\"1800\" cap=\"small\""))), VK_SUCCESS);
  EXPECT_EQ(m.Text(0), "SMALL CAPS");
  ASSERT_EQ(m.Lay(ParaXml(RunXml("all", "sz=\"1800\" cap=\"all\""))), VK_SUCCESS);
  EXPECT_EQ(m.Text(0), "ALL");

  // U+F06C in a run with a symbol face gets a run of its own in that face.
  ASSERT_EQ(m.Lay(ParaXml("<a:r><a:rPr sz=\"1800\"><a:latin typeface=\"Liberation Sans\"/><a:sym typeface=\"Symbol\"/>"
                       "</a:rPr><a:t>a\xEF\x81\xAC" "b</a:t></a:r>")),
            VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 1);
  const TextLine& line = m.Line(0);
  std::vector<std::pair<std::string, std::string>> runs;
  for (int r = 0; r < line.runCount; ++r)
    if (line.runs[r].text[0]) runs.emplace_back(line.runs[r].text, line.runs[r].font.faceName);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], std::make_pair(std::string("a"), std::string("Liberation Sans")));
  EXPECT_EQ(runs[1], std::make_pair(std::string("\xEF\x81\xAC"), std::string("Symbol")));
  EXPECT_EQ(runs[2], std::make_pair(std::string("b"), std::string("Liberation Sans")));
}

TEST(PptxText, FieldsShowTheClockAndTheSlideNumber) {
  Model m;
  PptxText_SetClock([]() -> time_t {
    struct tm t {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    return mktime(&t);
  });
  const struct {
    const char* type;
    const char* text;
  } cases[] = {{"datetime1", "03/05/2024"},
               {"datetime2", "Tuesday, March 05, 2024"},
               {"datetime5", "05-Mar-24"},
               {"datetime8", "03/05/2024 02:07 PM"},
               {"datetime11", "14:07:09"},
               {"datetime13", "02:07:09 PM"},
               {"other", "cached"}};
  for (const auto& c : cases) {
    ASSERT_EQ(m.Lay(ParaXml(std::string("<a:fld type=\"") + c.type + "\"><a:rPr sz=\"1800\"/><a:t>cached</a:t></a:fld>")),
              VK_SUCCESS);
    EXPECT_EQ(m.Text(0), c.text) << c.type;
  }
  PptxText_SetClock(nullptr);
  // Page 3 of a presentation numbered from 0 shows 2; a slide after a hidden
  // one shows its own place in the list, not the page number.
  m.presentation.firstSlideNum = 0;
  m.view.pageNumber = 3;
  const std::string slidenum = ParaXml("<a:fld type=\"slidenum\"><a:rPr sz=\"1800\"/><a:t>9</a:t></a:fld>");
  ASSERT_EQ(m.Lay(slidenum), VK_SUCCESS);
  EXPECT_EQ(m.Text(0), "2");
  m.slideRecord.listPosition = 4;
  ASSERT_EQ(m.Lay(slidenum), VK_SUCCESS);
  EXPECT_EQ(m.Text(0), "3");
}

TEST(PptxText, BreaksAndEmptyParagraphs) {
  Model m;
  ASSERT_EQ(m.Lay(ParaXml(RunXml("one") + "<a:br><a:rPr sz=\"1800\"/></a:br>" + RunXml("two")) +
                  "<a:p><a:endParaRPr sz=\"3600\"/></a:p>" + ParaXml(RunXml("three"))),
            VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 4);
  EXPECT_EQ(m.Text(0), "one");
  EXPECT_EQ(m.Text(1), "two");
  EXPECT_EQ(m.Line(1).continuation, 1);
  EXPECT_EQ(m.Line(2).runCount, 0);
  EXPECT_DOUBLE_EQ(m.Line(2).height, 1.2 * 48);  // the mark's size
  EXPECT_EQ(m.Text(3), "three");
  // Line feeds inside a run start lines that count as paragraph starts.
  ASSERT_EQ(m.Lay(ParaXml(RunXml("a\nb"))), VK_SUCCESS);
  ASSERT_EQ(m.layout.lineCount, 2);
  EXPECT_EQ(m.Line(1).continuation, 0);
  EXPECT_EQ(m.Text(1), "b");
  // No text, or no rectangle: no lines.
  EXPECT_EQ(m.Lay(ParaXml(RunXml(""))), VK_SUCCESS);
  EXPECT_EQ(m.layout.lineCount, 0);
  EXPECT_EQ(m.Lay(ParaXml(RunXml("x")), "", 0, 0), VK_SUCCESS);
  EXPECT_EQ(m.layout.lineCount, 0);
}

TEST(PptxText, WrapNoneAndLongWords) {
  Model m;
  std::string words;
  for (int i = 0; i < 30; ++i) words += "lorem ";
  ASSERT_EQ(m.Lay(ParaXml(RunXml(words)), "wrap=\"none\"", 200), VK_SUCCESS);
  EXPECT_EQ(m.layout.lineCount, 1);
  // A word longer than the line is split at characters, nothing lost; no
  // line but the last passes the line end by more than half a tolerance.
  const std::string word(3000, 'm');
  ASSERT_EQ(m.Lay(ParaXml(RunXml("start " + word + " end")), "", 200), VK_SUCCESS);
  EXPECT_GT(m.layout.lineCount, 20);
  EXPECT_EQ(m.AllText(), "start " + word + " end");
  for (int i = 0; i + 1 < m.layout.lineCount; ++i) EXPECT_LE(m.Line(i).width, 200 + 4.8 + 8) << i;  // with its space
  // Words past 256 bytes are first judged by their start: one that fits
  // whole stays whole at its measured width, one whose start fits but not
  // its whole still wraps, in the line's first run and in a later one.
  const std::string thin(300, 'i');
  DrawFontDesc font{};
  ASSERT_EQ(m.Lay(ParaXml(RunXml(thin))), VK_SUCCESS);
  font = m.Line(0).runs[0].font;
  DrawTextSize whole{}, start{};
  DrawObjs_MeasureText(m.page.engine, thin.data(), 300, &font, &whole);
  DrawObjs_MeasureText(m.page.engine, thin.data(), 256, &font, &start);
  ASSERT_LT(start.width + 10, whole.width);
  const double between = (start.width + whole.width) / 2;
  for (const std::string& before : {std::string(), std::string("a ")}) {
    ASSERT_EQ(m.Lay(ParaXml(RunXml(before + thin)), "", whole.width + 60), VK_SUCCESS);
    EXPECT_EQ(m.layout.lineCount, 1) << before;
    EXPECT_EQ(m.AllText(), before + thin) << before;
    ASSERT_EQ(m.Lay(ParaXml(RunXml(before + thin)), "", between), VK_SUCCESS);
    EXPECT_EQ(m.layout.lineCount, before.empty() ? 2 : 3) << before;
    EXPECT_EQ(m.AllText(), before + thin) << before;
    for (int i = 0; i < m.layout.lineCount; ++i) EXPECT_LE(m.Line(i).width, between + 4.8 + 1) << before << i;
  }
  ASSERT_EQ(m.Lay(ParaXml(RunXml(thin)), "", whole.width + 20), VK_SUCCESS);
  EXPECT_NEAR(m.Line(0).width, std::trunc(whole.width), 1);

  // East Asian text breaks between characters without a space.
  std::string cjk;
  for (int i = 0; i < 60; ++i) cjk += "\xE6\xBC\xA2";  // U+6F22
  ASSERT_EQ(m.Lay(ParaXml(RunXml(cjk, "sz=\"1800\""))), VK_SUCCESS);
  ASSERT_EQ(m.Lay(ParaXml(RunXml(cjk)), "", 200), VK_SUCCESS);
  EXPECT_GT(m.layout.lineCount, 3);
  EXPECT_EQ(m.AllText(), cjk);
}

TEST(PptxText, LineTopsByAnchor) {
  TextLine lines[2] = {};
  for (TextLine& l : lines) {
    l.height = 20;
    l.spacingFactor = 1;
  }
  TextBodyLayout layout{};
  layout.lines = lines;
  layout.lineCount = 2;
  const struct {
    int32_t anchor;
    double line1, line2;
  } cases[] = {{0, 100, 120}, {1, 100 + 200 - 20, 100 + 200}, {2, 500 - 40, 500 - 20}};
  for (const auto& c : cases) {
    layout.anchor = c.anchor;
    EXPECT_DOUBLE_EQ(PptxView_TextLineTop(&layout, 1, 100, 500), c.line1) << c.anchor;
    EXPECT_DOUBLE_EQ(PptxView_TextLineTop(&layout, 2, 100, 500), c.line2) << c.anchor;
  }
  // Space before counts from the second paragraph on, space after below its line.
  lines[0].spaceBefore = 7;
  lines[0].spaceAfter = 5;
  lines[0].paragraphEnd = 1;
  lines[1].spaceBefore = 3;
  // The sums are built once the layout is complete: changed lines need new ones.
  V_LocalFree(layout.lineSums, VK_SRC);
  layout.lineSums = nullptr;
  layout.anchor = 0;
  EXPECT_DOUBLE_EQ(PptxView_TextLineTop(&layout, 1, 100, 500), 100);
  EXPECT_DOUBLE_EQ(PptxView_TextLineTop(&layout, 2, 100, 500), 100 + 20 + 5 + 3);
  layout.anchor = 2;
  EXPECT_DOUBLE_EQ(PptxView_TextLineTop(&layout, 2, 100, 500), 480);
  EXPECT_DOUBLE_EQ(PptxView_TextLineTop(&layout, 1, 100, 500), 500 - 20 - 3 - 20 - 5);
  V_LocalFree(layout.lineSums, VK_SRC);
}

TEST(PptxText, LineOriginsByAlignment) {
  TextLine line{};
  line.width = 100;
  line.xOffset = 10;
  line.height = 20;
  line.spacingFactor = 1;
  TextBodyLayout layout{};
  layout.lines = &line;
  layout.lineCount = 1;
  const struct {
    int32_t alignment;
    double x;
  } cases[] = {{0, 10}, {1, 100 + 10}, {2, 190}};
  for (const auto& c : cases) {
    line.alignment = c.alignment;
    vkdrw::PointD at{};
    PptxView_TextLineOrigin(nullptr, &layout, 1, &at, 0, 50, 300, 400);
    EXPECT_DOUBLE_EQ(at.x, c.x) << c.alignment;
    EXPECT_DOUBLE_EQ(at.y, 50);
  }
  V_LocalFree(layout.lineSums, VK_SRC);
}

// The x of every text drawn, by its text.
std::vector<std::pair<std::string, double>> TextCalls(const RecordingEngine& engine) {
  std::vector<std::pair<std::string, double>> out;
  for (const std::string& call : engine.With("text '")) {
    const size_t end = call.rfind("' at ");
    double x = 0, y = 0;
    std::sscanf(call.c_str() + end + 5, "%lf,%lf", &x, &y);
    out.emplace_back(call.substr(6, end - 6), x);
  }
  return out;
}

TEST(PptxText, LetterSpacingAdvancesWholePixels) {
  const struct {
    const char* spc;
    double extra;
  } cases[] = {{"300", 4}, {"50", 0}};
  for (const auto& c : cases) {
    Model m;
    RecordingEngine engine(m.page.engine);
    ASSERT_EQ(m.Lay(ParaXml(RunXml("ab", std::string("sz=\"1800\" spc=\"") + c.spc + "\""))), VK_SUCCESS);
    ASSERT_EQ(PptxView_DrawTextLine(&m.view, &engine, &m.layout, 1, nullptr, 0, 0, 900, 600), VK_SUCCESS);
    const auto calls = TextCalls(engine);
    ASSERT_EQ(calls.size(), 2u) << c.spc;
    DrawTextSize a{};
    DrawObjs_MeasureText(m.page.engine, "a", 1, &m.Line(0).runs[0].font, &a);
    EXPECT_NEAR(calls[1].second - calls[0].second, c.extra + a.width, 1e-3) << c.spc;  // printed to 6 digits
  }
}

TEST(PptxText, ZeroHeightFontsAndOutlinedFallback) {
  Model m;
  ASSERT_EQ(m.Lay(ParaXml(RunXml("Zed"))), VK_SUCCESS);
  TextRun& run = m.Line(0).runs[0];
  run.font.height = 0;
  run.font.logHeight = 0;
  RecordingEngine engine(m.page.engine);
  ASSERT_EQ(PptxView_DrawTextLine(&m.view, &engine, &m.layout, 1, nullptr, 0, 0, 900, 600), VK_SUCCESS);
  // Drawn 24 pixels high.
  const auto fonts = engine.With("font 'Liberation Sans'");
  ASSERT_FALSE(fonts.empty());
  for (const std::string& font : fonts) {
    const double em = std::fabs(std::strtod(font.substr(font.rfind("em ") + 3).c_str(), nullptr));
    EXPECT_NEAR(em, 24 * 72.0 / m.page.engine->GetDpi(), 1e-4) << font;
  }

  // A path that cannot be made: the run is drawn as plain text at its glyph top.
  struct NoPaths : RecordingEngine {
    using RecordingEngine::RecordingEngine;
    int32_t CreatePath(vkdrw::GraphicsPath** out) override {
      *out = nullptr;
      return VK_ERR_NO_MEMORY;
    }
  } noPaths(m.page.engine);
  ASSERT_EQ(m.Lay(ParaXml(RunXml("Art")), "fromWordArt=\"1\""), VK_SUCCESS);
  EXPECT_EQ(m.layout.fromWordArt, 1);
  EXPECT_EQ(PptxView_DrawTextLineOutlined(&m.view, &noPaths, &m.layout, 1, 0, 0, 900, 600), VK_SUCCESS);
  const auto calls = TextCalls(noPaths);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "Art");
  // With paths the outline is filled, and no text is drawn as text.
  RecordingEngine paths(m.page.engine);
  EXPECT_EQ(PptxView_DrawTextLineOutlined(&m.view, &paths, &m.layout, 1, 0, 0, 900, 600), VK_SUCCESS);
  EXPECT_TRUE(TextCalls(paths).empty());
}

TEST(PptxText, TextTurnsWithItsShape) {
  PptxShape shape{};
  shape.x = 100;
  shape.y = 100;
  shape.width = 200;
  shape.height = 100;
  TextBodyLayout layout{};
  PptxTestPage page(10, 10, 0);
  vkdrw::Matrix saved{};
  const struct {
    float rotation;
    int32_t vert, flipV, turned;
    double m12;  // sine of the angle
  } cases[] = {{0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 2, 0, 1, -1}, {0, 1, 0, 1, 1}, {90, 0, 1, 1, -1}};
  for (const auto& c : cases) {
    shape.rotation = c.rotation;
    shape.flipV = c.flipV;
    layout.vertCode = c.vert;
    ASSERT_EQ(PptxView_RotateTextForShape(page.engine, &shape, &saved, &layout), c.turned);
    if (!c.turned) continue;
    vkdrw::Matrix now{};
    page.engine->GetTransform(&now);
    EXPECT_NEAR(now.m12, c.m12, 1e-9) << c.rotation << " " << c.vert;
    page.engine->ResetTransform();
    page.engine->SetTransform(&saved);
  }
  EXPECT_EQ(PptxView_RotateTextForShape(page.engine, nullptr, &saved, &layout), 0);
}

TEST(PptxText, ThemeFacesAndTheFallbackFace) {
  Model m;
  ASSERT_EQ(m.Lay(ParaXml("<a:r><a:rPr sz=\"1800\"><a:latin typeface=\"+mn-lt\"/></a:rPr><a:t>x</a:t></a:r>"
                       "<a:r><a:rPr sz=\"1800\"><a:latin typeface=\"+MJ-LT\"/></a:rPr><a:t>y</a:t></a:r>"
                       "<a:r><a:rPr sz=\"1800\"><a:latin typeface=\"Nobody Has This Face 42\"/></a:rPr><a:t>z</a:t>"
                       "</a:r><a:r><a:rPr sz=\"1800\"><a:latin typeface=\"DejaVu Sans\"/></a:rPr><a:t>w</a:t></a:r>"
                       "<a:r><a:rPr sz=\"1800\"/><a:t>v</a:t></a:r>"
                       // Faces again, repeated and alternating: each run keeps its own answer.
                       "<a:r><a:rPr sz=\"1800\"><a:latin typeface=\"Nobody Has This Face 42\"/></a:rPr>"
                       "<a:t>u</a:t></a:r><a:r><a:rPr sz=\"1800\" b=\"1\">"
                       "<a:latin typeface=\"Nobody Has This Face 42\"/></a:rPr><a:t>t</a:t></a:r>"
                       "<a:r><a:rPr sz=\"1800\"><a:latin typeface=\"DejaVu Sans\"/></a:rPr><a:t>s</a:t></a:r>")),
            VK_SUCCESS);
  ASSERT_EQ(m.Line(0).runCount, 8);
  EXPECT_STREQ(m.Line(0).runs[5].font.faceName, kOfficeFallbackFace);
  EXPECT_STREQ(m.Line(0).runs[6].font.faceName, kOfficeFallbackFace);
  EXPECT_STREQ(m.Line(0).runs[7].font.faceName, "DejaVu Sans");
  EXPECT_STREQ(m.Line(0).runs[0].font.faceName, "Calibri");
  EXPECT_STREQ(m.Line(0).runs[1].font.faceName, "Liberation Serif");
  EXPECT_STREQ(m.Line(0).runs[2].font.faceName, kOfficeFallbackFace);
  EXPECT_STREQ(m.Line(0).runs[3].font.faceName, "DejaVu Sans");
  EXPECT_STREQ(m.Line(0).runs[4].font.faceName, "Calibri");  // no latin at all
  // A typeface of 40 characters is cut at 31 (no engine: no fallback test).
  DrawFontDesc font{};
  PptxView_SetRunFace(&m.view, nullptr, "Liberation Sans 012345678901234567890123", &font);
  EXPECT_STREQ(font.faceName, "Liberation Sans 012345678901234");
}

TEST(PptxText, TheFallbackTestWithTheRealEngine) {
  PptxTestPage page(10, 10, 0);
  DrawFontDesc desc{};
  desc.height = 16;
  desc.logHeight = -16;
  EXPECT_EQ(PptxView_IsFallbackFont(page.engine, "Calibri", desc), 0);  // Carlito's alias
  EXPECT_EQ(PptxView_IsFallbackFont(page.engine, "Nobody Has This Face 42", desc), 1);
  EXPECT_EQ(PptxView_IsFallbackFont(page.engine, "DejaVu Sans", desc), 0);
  EXPECT_EQ(PptxView_IsFallbackFont(page.engine, "", desc), 0);
  // The substitute is a face of its own.
  EXPECT_EQ(PptxView_IsFallbackFont(page.engine, kOfficeFallbackFace, desc), 0);
  std::strcpy(desc.faceName, kOfficeFallbackFace);
  char resolved[32] = {};
  ASSERT_EQ(DrawObjs_GetResolvedFaceName(page.engine, &desc, resolved, sizeof resolved), 1);
  EXPECT_STREQ(resolved, "Droid Sans Fallback");
}

TEST(PptxText, HostileBodiesGiveLinesOrNothing) {
  std::string manyTabs(20000, '\t');
  std::string stops = "<a:tabLst>";
  for (int i = 0; i < 2000; ++i) stops += "<a:tab pos=\"" + std::to_string(1000 * (2000 - i)) + "\"/>";
  stops += "</a:tabLst>";
  std::string paragraphs;
  for (int i = 0; i < 5000; ++i) paragraphs += "<a:p><a:r><a:t>p</a:t></a:r></a:p>";
  const struct {
    std::string paragraphs, bodyPr;
    double right, bottom;
  } cases[] = {
      {ParaXml(RunXml("x" + manyTabs + "y")), "", 900, 600},
      {ParaXml(RunXml("a\tb"), "defTabSz=\"-5\""), "", 900, 600},
      {"<a:p><a:pPr>" + stops + "</a:pPr>" + RunXml("\ta\tb") + "</a:p>", "", 900, 600},
      {ParaXml(RunXml("zero", "sz=\"0\"")), "", 900, 600},
      {ParaXml(RunXml("huge", "sz=\"4000000\"")), "", 900, 600},
      {ParaXml(RunXml("scaled")), "><a:normAutofit fontScale=\"0\" lnSpcReduction=\"100%\"/></a:bodyPr><a:bodyPr", 900,
       600},
      {ParaXml(RunXml("grown")), "><a:normAutofit fontScale=\"900000000000\" lnSpcReduction=\"-5000000\"/></a:bodyPr>"
       "<a:bodyPr", 900, 600},
      {"<a:p><a:pPr><a:spcBef><a:spcPts val=\"1000000000\"/></a:spcBef></a:pPr>" + RunXml("far") + "</a:p>", "", 900,
       600},
      {ParaXml(RunXml("inverted rectangle text")), "", -50, -80},
      {ParaXml(RunXml("bad \xC3 \xFF\xFE utf8 \xE2\x82")), "", 900, 600},
      {ParaXml("<a:r><a:rPr><a:sym typeface=\"Symbol\"/></a:rPr><a:t>\xEF\x81 \xEF</a:t></a:r>"), "", 900, 600},
      {paragraphs, "", 900, 600},
  };
  for (const auto& c : cases) {
    Model m;
    ASSERT_EQ(m.Lay(c.paragraphs, c.bodyPr, c.right, c.bottom), VK_SUCCESS) << c.paragraphs.substr(0, 80);
    EXPECT_GE(m.layout.lineCount, 1);
    RecordingEngine engine(m.page.engine);
    for (int32_t line = 1; line <= std::min(m.layout.lineCount, 50); ++line)
      PptxView_DrawTextLine(&m.view, &engine, &m.layout, line, nullptr, 0, 0, c.right, c.bottom);
  }
}

// Pages of one file load at once: each lays its bodies out in its own view,
// sharing the fallback test's per-engine face and the field clock.
TEST(PptxText, BodiesLayOutOnSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<std::string> texts(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &texts] {
      Model m;
      std::string body;
      for (int i = 0; i < 20; ++i)
        body += ParaXml("<a:r><a:rPr sz=\"1800\"><a:latin typeface=\"Nobody Has This Face 42\"/></a:rPr><a:t>word "
                        "word word</a:t></a:r><a:fld type=\"datetime1\"><a:rPr sz=\"1800\"/></a:fld>");
      for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(m.Lay(body, "", 200), VK_SUCCESS);
        for (int32_t line = 1; line <= m.layout.lineCount; ++line)
          PptxView_DrawTextLine(&m.view, m.page.engine, &m.layout, line, nullptr, 0, 0, 200, 600);
      }
      texts[t] = m.AllText().substr(0, 14) + m.Line(0).runs[0].font.faceName;
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& text : texts) EXPECT_EQ(text, texts[0]);
  EXPECT_NE(texts[0].find(kOfficeFallbackFace), std::string::npos);
}

}  // namespace pptx_text_test
