// Page text read back by real consumers: poppler's and MuPDF's text
// extraction, qpdf's structure check, fontTools on the embedded subsets and
// MuPDF's rendering of the glyphs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocWrtPdf/PdfWriterData.h"
#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfAnnotFont.h"
#include "DocWrtPdf/PdfWrtFontFactory.h"
#include "DocWrtPdf/PdfWrtFonts.h"
#include "DocWrtPdf/PdfWrtTextRun.h"
#include "PdfTestSupport.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace unit_PdfWrtTextRunTest {

namespace {

// Positions and font heights passed to Text are in these pixels, and the PDF content is in points,
// so a value shrinks by 72 / 300: pixel 300 lands 72 points from the edge, and the page is 2550 by
// 3300 pixels.
constexpr int kDpi = 300;

// The structure starts zeroed, so character set, escapement, underline and italic stay 0 until a
// test sets them. The default height of 50 pixels is 12 points. A face name too long for the field
// is cut by snprintf and stays terminated.
LOGFONT Font(const char* face, int height = 50) {
  LOGFONT f{};
  f.lfHeight = height;
  f.lfWeight = 400;
  std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", face);
  return f;
}

// A writer record and its document on one US Letter page at 300 dpi.
struct Writer {
  PdfWriterData data{};
  // Owned by this struct and merely lent to the document, which keeps a raw pointer to it. It
  // stays null when the writer is built without an engine.
  vkdrw::Engine* engine = nullptr;
  // Builds the state PdfWriter_Text needs, in order: create and open the document, attach the
  // engine, set resolution and page box, then start page 1. The three flags after withEngine go
  // straight to pdfwrt_create.
  explicit Writer(bool withEngine = true, int linearize = 0, int pdfA = 0, int encrypt = 0) {
    data.doc = pdfwrt_create(0, nullptr, linearize, pdfA, 0, 0, 0, 0, 0, encrypt);
    EXPECT_EQ(pdfwrt_open(data.doc, nullptr), 1);
    pdfwrt_setCompression(data.doc, 1);
    if (withEngine) {
      EXPECT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &engine), 1);
      data.doc->drawingEngine = engine;
      data.doc->engineKind = 1;
    }
    // With 0 here PdfWriter_Text still returns 1 but adds nothing to the page, which
    // RunEdgesAndBadInput relies on.
    data.writeText = 1;
    data.xResolution = data.yResolution = kDpi;
    data.pageBox[2] = 612;
    data.pageBox[3] = 792;
    // Success is 0 for this call, unlike the 1 that the other calls here return.
    EXPECT_EQ(pdfwrt_initPage(data.doc, 1, 0, "0 0 612 792", "0 0 612 792"), 0);
  }
  // The document holds a pointer to the engine, so it is closed before the engine is destroyed.
  ~Writer() {
    if (data.doc) pdfwrt_close(data.doc);
    if (engine) V_Drw_Destroy(engine);
  }
  // Fills in the arguments most tests don't vary. Alignment 24 puts the baseline at y, as
  // TopAndBottomAlignmentMoveTheBaseline checks. PdfWriter_Text may change the brush, so the
  // default one is a fresh local for each call, while a brush from the caller comes back changed.
  int Text(const wchar_t* text, LOGFONT font, double x, double y, double width = 1000, LOGBRUSH* brush = nullptr,
           double* advances = nullptr) {
    LOGPEN pen{};
    LOGBRUSH solid{0, 0, 0};
    return PdfWriter_Text(&data, text, &font, nullptr, &pen, brush ? brush : &solid, advances, x, y, 0, 0, width, 1.0,
                          24, 0, 0);
  }
  std::string Save(const std::string& name, const char* user = nullptr, const char* owner = nullptr) {
    EXPECT_EQ(pdfwrt_writeFile(data.doc, user, owner, 1, -3904 | 4 | 16), 1);
    const std::string path = TempPath(name);
    EXPECT_EQ(pdfwrt_saveOutputAs(data.doc, path.c_str()), 1);
    return path;
  }
  // Copies the operators gathered so far for page 1, whichever page is current. The buffer's own
  // length is used, so bytes that aren't text survive, and a page without content gives an empty
  // string that find can still search.
  std::string Content() const {
    const PDFWRTPageInfo* p = pdfwrt_page(data.doc, 1);
    return p && p->content ? std::string(p->content->data, p->content->length) : "";
  }
};

// Works on the end of the string alone. pdftotext ends each page with a form feed, so the last one
// goes, while a form feed between two pages stays and can be compared.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\f' || s.back() == ' ')) s.pop_back();
  return s;
}

// The final "-" sends the text to standard output, where RunCommand collects it.
std::string Poppler(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("pdftotext -q '" + pdf + "' -", &out), 0);
  return Trimmed(out);
}

// The text goes to a file beside the PDF, so the captured output holds just the tool's own
// messages, shown if the command fails.
std::string MuPdf(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  std::string out;
  EXPECT_EQ(RunCommand("mutool draw -q -F txt -o '" + txt + "' '" + pdf + "'", &out), 0) << out;
  return Trimmed(ReadFileBytes(txt));
}

// Asks for both a zero exit status and the success sentence. qpdf exits with a nonzero status for
// warnings too, so a file it merely had to repair fails here.
void ExpectValid(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", &out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
}

// Renders the first page alone. A failed command gives an empty raster, for which DarkCount
// returns 0, so callers must assert a positive width first or their "nothing drawn here" checks
// would pass without a picture.
Raster MuPdfRender(const std::string& pdf, int dpi) {
  const std::string pnm = pdf + ".pnm";
  if (RunCommand("mutool draw -q -c rgb -r " + std::to_string(dpi) + " -o '" + pnm + "' '" + pdf + "' 1") != 0)
    return Raster{};
  return ReadPpm(pnm);
}

// All three channels must be under half, so the grey of level 200 used as a page image doesn't
// count as ink.
bool Dark(Rgb c) { return c.r < 128 && c.g < 128 && c.b < 128; }

// Dark pixels inside [x0, x1) x [y0, y1) (raster pixels, y down).
int DarkCount(const Raster& r, int x0, int y0, int x1, int y1) {
  int n = 0;
  // The box is clamped to the raster, so one that hangs over an edge is counted as far as it
  // overlaps and no pixel outside is read.
  for (int y = std::max(0, y0); y < std::min(r.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(r.width, x1); ++x) n += Dark(r.At(x, y)) ? 1 : 0;
  return n;
}

}  // namespace

// Covers both ways a run can be written: a simple TrueType font with character codes and a
// composite font with glyph ids. The searches of the raw file at the end prove that both kinds
// took part.
TEST(PdfWrtTextRun, ScriptsComeBackExactlyFromPopplerAndMuPdf) {
  Writer w;
  w.data.fontEmbed3 = 1;  // the Latin run embeds its simple font too
  struct Line {
    const wchar_t* text;
    const char* face;
    const char* utf8;
  };
  const Line lines[] = {
      {L"Quick brown fox (1+2)\\3", "Liberation Sans", "Quick brown fox (1+2)\\3"},
      {L"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5", "DejaVu Sans",
       "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5"},
      {L"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440", "DejaVu Sans",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80"},
      {L"\u4E2D\u6587\u5B57\u7B26\u6D4B\u8BD5", "WenQuanYi Micro Hei",
       "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE6\xB5\x8B\xE8\xAF\x95"},
      {L"Caf\u00E9 \u20AC5 na\u00EFve", "Liberation Serif", "Caf\xC3\xA9 \xE2\x82\xAC" "5 na\xC3\xAFve"},
  };
  // Lines are 150 pixels, or 36 points, apart. At that distance poppler separates them with one
  // newline and MuPDF with an empty line, which is why two expected strings are built from the
  // same table.
  double y = 300;
  std::string expected;
  for (const Line& l : lines) {
    ASSERT_EQ(w.Text(l.text, Font(l.face), 300, y), 1) << l.face;
    expected += std::string(expected.empty() ? "" : "\n") + l.utf8;
    y += 150;
  }
  const std::string pdf = w.Save("scripts.pdf");
  ExpectValid(pdf);
  EXPECT_EQ(Poppler(pdf), expected);
  EXPECT_EQ(MuPdf(pdf), [&] {
    std::string s;
    for (const Line& l : lines) s += std::string(s.empty() ? "" : "\n\n") + l.utf8;
    return s;
  }());
  const std::string bytes = ReadFileBytes(pdf);
  EXPECT_NE(bytes.find("/Subtype /TrueType"), std::string::npos);
  EXPECT_NE(bytes.find("/Subtype /CIDFontType2"), std::string::npos);
  EXPECT_NE(bytes.find("/FontFile2"), std::string::npos);
  EXPECT_NE(bytes.find("%PDF-1.2") == 0 ? 0 : bytes.find("%PDF-1."), std::string::npos);
}

TEST(PdfWrtTextRun, CombiningMarksAndCharactersOutsideTheBmp) {
  Writer w;
  // e + acute, a + diaeresis: written as they come, one glyph each.
  ASSERT_EQ(w.Text(L"e\u0301a\u0308 x", Font("DejaVu Sans"), 300, 300), 1);
  // A character outside the BMP, given as one wide character and as a pair.
  const wchar_t pair[] = {L'M', 0xD835, 0xDC00, L'M', 0};
  // The two surrogates combine as 0x10000 + (0x35 << 10) + 0 = 0x1D400, so this run must give the
  // same letter as the single wide character in the next one. The M on either side shows that
  // neither half swallows a neighbour.
  ASSERT_EQ(w.Text(pair, Font("DejaVu Sans"), 300, 500), 1);
  ASSERT_EQ(w.Text(L"\U0001D400", Font("DejaVu Sans"), 300, 700), 1);
  const std::string pdf = w.Save("combining.pdf");
  ExpectValid(pdf);
  const std::string text = Poppler(pdf);
  // The literal is split after \x81 because a hex escape takes every hex digit that follows, and
  // the letter a is one.
  EXPECT_NE(text.find("e\xCC\x81" "a\xCC\x88 x"), std::string::npos) << text;
  EXPECT_NE(text.find("M\xF0\x9D\x90\x80M"), std::string::npos) << text;
  const std::string mu = MuPdf(pdf);
  EXPECT_NE(mu.find("M\xF0\x9D\x90\x80M"), std::string::npos) << mu;
  EXPECT_NE(mu.find("x"), std::string::npos) << mu;
}

// Extracts the embedded font files with mutool and opens them with fontTools, which has to parse
// the tables itself. The simple font needs fontEmbed3 to be embedded, so without that flag the
// file count below would not be two.
TEST(PdfWrtTextRun, EmbeddedSubsetsLoadInFontTools) {
  Writer w;
  w.data.fontEmbed3 = 1;
  ASSERT_EQ(w.Text(L"Subset AB", Font("Liberation Sans"), 300, 300), 1);
  ASSERT_EQ(w.Text(L"\u4E2D\u6587", Font("WenQuanYi Micro Hei"), 300, 500), 1);
  const std::string pdf = w.Save("subsets.pdf");
  ExpectValid(pdf);
  const std::string dir = TempPath("fonts");
  std::string out;
  // mutool writes into the current directory, hence the cd. The directory is emptied first,
  // because fonts left from an earlier run would be counted by the script.
  ASSERT_EQ(RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir + "' && mutool extract '" + pdf +
                           "' && ls",
                       &out),
            0)
      << out;
  // Both font files are TrueType and cut down: the CJK face keeps only a
  // handful of its tens of thousands of glyph outlines.
  const std::string script =
      "import sys, glob\n"
      "from fontTools.ttLib import TTFont\n"
      "files = sorted(glob.glob(sys.argv[1] + '/font-*.ttf'))\n"
      "print(len(files))\n"
      "for f in files:\n"
      "    t = TTFont(f)\n"
      "    glyf = t['glyf']\n"
      "    drawn = [g for g in t.getGlyphOrder() if glyf[g].numberOfContours != 0]\n"
      "    cmap = t.getBestCmap() or {}\n"
      "    print(len(drawn), ','.join('%X' % c for c in sorted(cmap) if glyf[t.getGlyphOrder()[t.getGlyphID(cmap[c])]].numberOfContours))\n";
  const std::string scriptPath = TempPath("check_fonts.py");
  FILE* f = std::fopen(scriptPath.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(script.c_str(), f);
  std::fclose(f);
  ASSERT_EQ(RunCommand("/usr/bin/python3 '" + scriptPath + "' '" + dir + "'", &out), 0) << out;
  // The script prints the number of font files first, then one line per font with its count of
  // drawn glyphs and the mapped characters that have an outline.
  EXPECT_EQ(out.substr(0, 2), "2\n") << out;
  // Liberation Sans: S u b s e t A B (8 outlines, space has none) plus .notdef.
  EXPECT_NE(out.find("41,42,53,62,65,73,74,75"), std::string::npos) << out;
  // The list holds sorted hexadecimal code points, so the two characters of the run must be
  // neighbours in it, with no other drawn character between them.
  EXPECT_NE(out.find("4E2D,6587"), std::string::npos) << out;
}

TEST(PdfWrtTextRun, GlyphsAreDrawnWhereTheRunsSay) {
  Writer w;
  // Runs at (x, baseline) in 300-dpi pixels, 60 px high (14.4 pt).
  ASSERT_EQ(w.Text(L"IIII", Font("Liberation Sans", 60), 600, 600), 1);
  // Cyrillic goes through the composite font, so placement is checked for glyph ids as well as for
  // the simple Latin run above.
  ASSERT_EQ(w.Text(L"\u0418\u0418\u0418\u0418", Font("DejaVu Sans", 60), 1500, 1500), 1);
  const std::string pdf = w.Save("placement.pdf");
  // At 72 dpi one raster pixel is one point, so run coordinates convert directly: 600 * 72 / 300 =
  // 144 and 1500 * 72 / 300 = 360. Raster y runs down the page, as the run's y does.
  const Raster r = MuPdfRender(pdf, 72);
  ASSERT_GT(r.width, 0);
  // In 72-dpi pixels: (144, 144) and (360, 360); cap height about 10 px.
  EXPECT_GT(DarkCount(r, 144, 132, 175, 145), 20);
  EXPECT_GT(DarkCount(r, 360, 348, 400, 361), 20);
  // Nothing left of, above or below each run.
  EXPECT_EQ(DarkCount(r, 100, 120, 142, 150), 0);
  EXPECT_EQ(DarkCount(r, 144, 100, 200, 128), 0);
  EXPECT_EQ(DarkCount(r, 144, 148, 200, 170), 0);
  EXPECT_EQ(DarkCount(r, 300, 340, 357, 365), 0);
  // The higher run has its baseline at 144 and is about 10 pixels tall, so the top 100 rows must
  // be blank across the whole page.
  EXPECT_EQ(DarkCount(r, 0, 0, r.width, 100), 0);
}

// Content is painted in the order it is written, so the image has to be added after the text to
// cover it. Text extraction reads the operators and isn't affected by what lies on top.
TEST(PdfWrtTextRun, TextUnderAnOpaquePageImageExtractsButDoesNotRender) {
  Writer w;
  ASSERT_EQ(w.Text(L"hidden words", Font("Liberation Sans", 60), 600, 600), 1);
  ASSERT_EQ(w.Text(L"\u0441\u043A\u0440\u044B\u0442\u043E", Font("DejaVu Sans", 60), 600, 800), 1);
  // The page image over the text: an opaque light-grey bitmap the size of the page.
  pdfwrt_content_puts(w.data.doc, "q 612 0 0 792 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \xC8 EI Q\n");
  const std::string pdf = w.Save("under_image.pdf");
  ExpectValid(pdf);
  EXPECT_EQ(Poppler(pdf), "hidden words\n\xD1\x81\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD0\xBE");
  const Raster r = MuPdfRender(pdf, 72);
  ASSERT_GT(r.width, 0);
  EXPECT_EQ(DarkCount(r, 0, 0, r.width, r.height), 0);
  // The image's single sample is 0xC8, which is 200. The point lies just above the first run's
  // baseline at 144, where letters would show if the text were painted last.
  EXPECT_EQ(r.At(150, 140).r, 200);
}

TEST(PdfWrtTextRun, UncoveredCharactersLeaveATrace) {
  Writer w;
  // DejaVu Sans has no Tamil: the letter becomes glyph 0, mapped back to it.
  ASSERT_EQ(w.Text(L"a\u0B85b", Font("DejaVu Sans"), 300, 300), 1);
  const std::string pdf = w.Save("uncovered.pdf");
  ExpectValid(pdf);
  EXPECT_EQ(Poppler(pdf), "a\xE0\xAE\x85" "b");
  const std::string qdf = pdf + ".qdf";
  // QDF form expands the compressed streams, so the glyph-to-Unicode mapping can be found with a
  // plain text search.
  ASSERT_EQ(RunCommand("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'"), 0);
  EXPECT_NE(ReadFileBytes(qdf).find("<0000> <0B85>"), std::string::npos);
}

TEST(PdfWrtTextRun, WithoutEngineNonLatinGoesOutAsMarkedBytes) {
  // The document's engine pointer is left unset here, so no installed font can be asked for glyph
  // ids.
  Writer w(false);
  // No engine: no glyph ids; Latin-1 survives in WinAnsiEncoding, the rest
  // becomes '?' rather than vanishing.
  ASSERT_EQ(w.Text(L"Gr\u00FC\u00DFe \u03A9mega", Font("Arial"), 300, 300), 1);
  ASSERT_EQ(w.Text(L"Bold run", [] {
    LOGFONT f = Font("Arial");
    f.lfWeight = 700;
    return f;
  }(), 300, 500), 1);
  // Text rendering mode 2 fills and strokes the glyphs, which thickens them when there is no bold
  // face to use.
  EXPECT_NE(w.Content().find("2 Tr\n"), std::string::npos);  // simulated bold
  const std::string pdf = w.Save("no_engine.pdf");
  ExpectValid(pdf);
  // Omega alone turns into a question mark. The letters around it in the same run keep their
  // codes, so "mega" still follows it.
  EXPECT_EQ(Poppler(pdf), "Gr\xC3\xBC\xC3\x9F" "e ?mega\n\nBold run");
}

TEST(PdfWrtTextRun, RunEdgesAndBadInput) {
  Writer w;
  LOGFONT f = Font("Liberation Sans");
  LOGPEN pen{};
  LOGBRUSH brush{0, 0, 0};
  // A null writer and a null font are refused with an error code, in contrast to null text, which
  // further down counts as an empty run and succeeds.
  EXPECT_EQ(PdfWriter_Text(nullptr, L"x", &f, nullptr, &pen, &brush, nullptr, 0, 0, 0, 0, 10, 1, 24, 0, 0),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(PdfWriter_Text(&w.data, L"x", nullptr, nullptr, &pen, &brush, nullptr, 0, 0, 0, 0, 10, 1, 24, 0, 0),
            VK_ERR_INVALID_PARAMETER);
  int glyphMode = 1, fauxItalic = 0;
  EXPECT_EQ(pdfwrt_selectRunFont(nullptr, &f, &glyphMode, 0, L"", nullptr, 0, nullptr, &fauxItalic),
            VK_ERR_INVALID_PARAMETER);
  // An empty run with underline: the line, no text object.
  f.lfUnderline = 1;
  // The underline is a filled rectangle, written as "re" and "f", and it takes its length from the
  // width argument because there are no glyphs to measure. BT would open a text object, so its
  // absence proves that none was begun.
  EXPECT_EQ(w.Text(L"", f, 300, 300, 100), 1);
  EXPECT_NE(w.Content().find(" re\nf\n"), std::string::npos) << w.Content();
  EXPECT_EQ(w.Content().find("BT"), std::string::npos);
  EXPECT_EQ(w.Text(nullptr, f, 300, 300, 100), 1);
  // Dropped text writes nothing.
  w.data.writeText = 0;
  // Taken before the call so that the whole stream can be compared. Searching for the word alone
  // would miss stray operators.
  const std::string before = w.Content();
  EXPECT_EQ(w.Text(L"gone", Font("Liberation Sans"), 300, 300), 1);
  EXPECT_EQ(w.Content(), before);
  w.data.writeText = 1;
  // A yellow background behind text with advances; a rotated run.
  LOGBRUSH yellow{0, 0x00FFFF, 0};
  // One advance per character, in pixels. Together they make the 60 passed as the run's width.
  double advances[] = {30, 30};
  EXPECT_EQ(w.Text(L"ab", Font("Liberation Sans"), 300, 600, 60, &yellow, advances), 1);
  // COLORREF keeps red in the lowest byte, so 0x00FFFF is red 255, green 255 and blue 0, written
  // as 1 1 0.
  EXPECT_NE(w.Content().find("1.0000 1.0000 0.0000 rg"), std::string::npos) << w.Content();
  EXPECT_EQ(yellow.lbColor, 0u);  // the brush takes the pen's colour
  LOGFONT rotated = Font("Liberation Sans");
  // Escapement counts tenths of a degree, so 900 is a quarter turn counterclockwise.
  rotated.lfEscapement = 900;
  EXPECT_EQ(w.Text(L"up", rotated, 300, 900), 1);
  EXPECT_NE(w.Content().find("-1.0000 -0.0000"), std::string::npos) << w.Content();
  // A face no installed font has still gives a font and extractable text.
  EXPECT_EQ(w.Text(L"Fallback \u00E9", Font("No Such Face 123"), 300, 1200), 1);
  const std::string pdf = w.Save("edges.pdf");
  ExpectValid(pdf);
  const std::string text = Poppler(pdf);
  EXPECT_NE(text.find("ab"), std::string::npos) << text;
  EXPECT_NE(text.find("Fallback \xC3\xA9"), std::string::npos) << text;
  EXPECT_EQ(text.find("gone"), std::string::npos);
}

// Checks that a new factory starts with one record per font the page has used, the simple font
// before the composite one, and that each record points back to the document's own entry. The
// document must therefore outlive the records.
TEST(PdfWrtTextRun, AnnotationFactorySeededWithTheDocumentFonts) {
  Writer w;
  ASSERT_EQ(w.Text(L"Hello", Font("Liberation Sans"), 300, 300), 1);
  ASSERT_EQ(w.Text(L"\u041C\u0438\u0440", Font("DejaVu Sans"), 300, 500), 1);
  PdfFontFactory* factory = nullptr;
  EXPECT_EQ(pdfwrt_createFontFactory(nullptr, &factory), VK_ERR_NULL_POINTER);
  ASSERT_EQ(pdfwrt_createFontFactory(w.data.doc, &factory), 1);
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->Count(), 2u);
  PdfFontRecord* simple = factory->Record(0);
  PdfFontRecord* composite = factory->Record(1);
  EXPECT_EQ(simple->ownerIndex, 0);
  EXPECT_EQ(simple->owner, &w.data.doc->fonts.fontInfos[0]);
  EXPECT_EQ(std::string(simple->ObjectNameText()).rfind("{DocWrtPdf1.0.", 0), 0u) << simple->ObjectNameText();
  // H has the lowest code in "Hello" and o the highest, so the two bound the range of characters
  // used.
  EXPECT_EQ(simple->firstChar, static_cast<uint32_t>('H'));
  EXPECT_EQ(simple->lastChar, static_cast<uint32_t>('o'));
  EXPECT_EQ(simple->usedGlyphs.Count(), 4u);  // H e l o
  EXPECT_EQ(composite->owner, &w.data.doc->fonts.type0Fonts[0]);
  EXPECT_EQ(std::string(composite->ObjectNameText()).rfind("{DocWrtPdf0.0.", 0), 0u) << composite->ObjectNameText();
  // The run has three different letters, each with its own glyph.
  EXPECT_EQ(composite->usedGlyphs.Count(), 3u);
  EXPECT_EQ(pdfwrt_attachFontFactory(nullptr, factory), VK_ERR_NULL_POINTER);
  EXPECT_EQ(pdfwrt_attachFontFactory(w.data.doc, factory), 1);
  EXPECT_STREQ(factory->tag, "PdfFont");
  EXPECT_EQ(pdfwrt_freeFontFactory(w.data.doc, nullptr), VK_ERR_NULL_POINTER);
  // The factory is released while its document is still open. The Writer closes the document when
  // the test ends.
  EXPECT_EQ(pdfwrt_freeFontFactory(w.data.doc, factory), 1);
}

// Writes the same two pages three times with one special setting switched on each time, and checks
// that validity and extracted text don't depend on it.
TEST(PdfWrtTextRun, LinearizedEncryptedAndPdfADocuments) {
  struct Case {
    const char* name;
    int linearize, pdfA, encrypt;
  };
  const Case cases[] = {{"linearized.pdf", 1, 0, 0}, {"encrypted.pdf", 0, 0, 1}, {"pdfa.pdf", 0, 1, 0}};
  for (const Case& c : cases) {
    Writer w(true, c.linearize, c.pdfA, c.encrypt);
    // The record has its own PDF/A field besides the flag given to pdfwrt_create, and both must
    // agree.
    w.data.pdfa = c.pdfA;
    ASSERT_EQ(w.Text(L"First page", Font("Liberation Sans"), 300, 300), 1) << c.name;
    ASSERT_EQ(w.Text(L"\u0391\u03B8\u03AE\u03BD\u03B1", Font("DejaVu Sans"), 300, 500), 1) << c.name;
    // Starting page 2 makes it the target of the next Text call.
    ASSERT_EQ(pdfwrt_initPage(w.data.doc, 2, 0, "0 0 612 792", "0 0 612 792"), 0);
    ASSERT_EQ(w.Text(L"Second \u0436", Font("DejaVu Sans"), 300, 300), 1) << c.name;
    const std::string pdf = c.encrypt ? w.Save(c.name, "user", "owner") : w.Save(c.name);
    std::string out;
    const std::string password = c.encrypt ? " --password=user" : "";
    EXPECT_EQ(RunCommand("qpdf --check" + password + " '" + pdf + "'", &out), 0) << c.name << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    if (c.linearize) {
      EXPECT_NE(out.find("File is linearized"), std::string::npos) << out;
    }
    EXPECT_EQ(RunCommand("pdftotext -q" + std::string(c.encrypt ? " -upw user" : "") + " '" + pdf + "' -", &out), 0);
    std::string lines;
    // Drops empty lines, so the check doesn't depend on how much space pdftotext leaves between
    // runs. The form feed between the pages stays and ends up in front of "Second". A last line
    // without a newline ends at the string's size, which stops the loop.
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at) == std::string::npos ? out.size() : out.find('\n', at);
      if (end > at) lines += out.substr(at, end - at) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(Trimmed(lines), "First page\n\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1\n\fSecond \xD0\xB6") << c.name;
    if (c.pdfA) {
      // PDF/A embeds the simple font as well.
      EXPECT_EQ(RunCommand("qpdf --qdf --object-streams=disable '" + pdf + "' '" + pdf + ".qdf'"), 0);
      const std::string qdf = ReadFileBytes(pdf + ".qdf");
      size_t n = 0;
      for (size_t at = qdf.find("/FontFile2"); at != std::string::npos; at = qdf.find("/FontFile2", at + 1)) ++n;
      // One file for the simple Latin font and one for the DejaVu face, whose runs on both pages
      // share a single embedded font.
      EXPECT_EQ(n, 2u);
    }
  }
}

TEST(PdfWrtTextRun, TopAndBottomAlignmentMoveTheBaseline) {
  // 300 dpi, 50-pixel font: the baseline lies one ascent below a top
  // reference and one descent above a bottom one.
  double baselines[3] = {};
  // In order: baseline, top and bottom alignment, all with the same y. The baseline case comes
  // first because the other two are measured against it.
  const int alignments[3] = {24, 0, 8};
  for (int i = 0; i < 3; ++i) {
    // A new document per alignment, so the first Tm in the content belongs to the run just
    // written.
    Writer w;
    LOGFONT font = Font("Liberation Sans");
    LOGPEN pen{};
    LOGBRUSH brush{0, 0, 0};
    ASSERT_EQ(PdfWriter_Text(&w.data, L"x", &font, nullptr, &pen, &brush, nullptr, 300, 300, 0, 0, 50, 1,
                             alignments[i], 0, 0),
              1);
    const std::string content = w.Content();
    const size_t tm = content.find(" Tm\n");
    ASSERT_NE(tm, std::string::npos) << content;
    // The y position is the last of the six numbers before Tm. The search goes back from the space
    // in front of the operator to the one before that number.
    const size_t start = content.rfind(' ', tm - 1);
    baselines[i] = std::stod(content.substr(start + 1, tm - start - 1));
  }
  // PDF y grows upward: 792 - 72 = 720. Top alignment must then give about 720 - 10.86 = 709.14,
  // and bottom alignment about 720 + 2.54 = 722.54.
  EXPECT_DOUBLE_EQ(baselines[0], 792 - 300 * 72.0 / 300);
  // Liberation Sans: ascent 0.905 em, descent 0.212 em of the 50-pixel size.
  EXPECT_NEAR(baselines[0] - baselines[1], 0.905 * 50 * 72 / 300, 0.5);
  EXPECT_NEAR(baselines[2] - baselines[0], 0.212 * 50 * 72 / 300, 0.5);
}

TEST(PdfWrtTextRun, TemporaryFontsAreEmbeddedWholeFromTheEngine) {
  // A font file only the drawing library knows, under a ".tmp" name.
  const std::string copy = TempPath("soft.ttf");
  ASSERT_EQ(RunCommand("cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf '" + copy + "'"), 0);
  vkdrw::FontManager* manager = nullptr;
  ASSERT_EQ(V_Drw_GetFontManager(V_Drw_GetDefaultEngine(), &manager), 1);
  // Registered with the default engine, from which the Writer's own engine is created, and before
  // the run that asks for the face by this name.
  ASSERT_EQ(manager->RegisterFontFile("Soft01.tmp", copy.c_str()), 1);
  Writer w;
  ASSERT_EQ(w.Text(L"Plain ASCII", Font("Soft01.tmp"), 300, 300), 1);
  // ASCII in a symbol character set goes out as glyph ids too.
  LOGFONT symbol = Font("DejaVu Sans");
  // Character set 2 is the symbol set, in which codes don't stand for Latin letters, so even plain
  // "abc" can't go out as character codes.
  symbol.lfCharSet = 2;
  ASSERT_EQ(w.Text(L"abc", symbol, 300, 500), 1);
  // Runs written with character codes would show their letters as a literal string in parentheses.
  // Finding neither shows that both used glyph ids.
  EXPECT_EQ(w.Content().find("(Plain"), std::string::npos);
  EXPECT_EQ(w.Content().find("(abc)"), std::string::npos);
  const std::string pdf = w.Save("temporary.pdf");
  ExpectValid(pdf);
  EXPECT_EQ(Poppler(pdf), "Plain ASCII\n\nabc");
  const std::string dir = TempPath("soft_fonts");
  std::string out;
  ASSERT_EQ(RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir + "' && mutool extract '" + pdf +
                           "' && ls -l",
                       &out),
            0);
  // The whole file, not a subset: its size is the original's.
  const std::string original = ReadFileBytes(copy);
  // ls -l prints the size between spaces, and searching with them keeps the number from matching
  // part of a longer one.
  EXPECT_NE(out.find(" " + std::to_string(original.size()) + " "), std::string::npos) << out;
}

}  // namespace unit_PdfWrtTextRunTest
