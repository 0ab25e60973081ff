// Annotation text in several scripts, laid out with the annotation fonts and
// written as pdfmark objects, goes through a real distiller (Ghostscript);
// the PDF that comes out is checked by qpdf and rendered and read by MuPDF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "PdfAnnotFontTestSupport.h"
#include "vkkrn.h"

using namespace annot_test;

namespace {

// Expects complete, well-formed UTF-8, since continuation bytes are read unchecked. CE 9A gives
// 0x0E << 6 | 0x1A = 0x39A. The byte offsets let a run be cut out of the original string later.
std::vector<std::pair<uint32_t, size_t>> CodePoints(const std::string& s) {
  std::vector<std::pair<uint32_t, size_t>> out;  // code point, byte offset
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = uint8_t(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) cp = cp << 6 | (uint8_t(s[i + k]) & 0x3F);
    out.emplace_back(cp, i);
    i += size_t(n);
  }
  return out;
}

// The position of a record in fontsUsed is its resource number, so entries may be appended but not
// reordered once content refers to them.
struct Layout {
  std::string content;               // the appearance stream
  std::vector<uint64_t> fontsUsed;   // record indexes, resource /F<i>
};

// Lays out one line: runs of characters one record covers, each shaped and
// shown glyph by glyph at its shaped position.
int LayOutLine(PdfFontFactory* f, uint64_t requested, const std::string& text, double x, double y, double size,
               Layout* layout) {
  const auto cps = CodePoints(text);
  size_t i = 0;
  while (i < cps.size()) {
    uint64_t index = requested;
    // Glyph id 0 means the font lacks the character. The requested font is preferred, and another
    // is searched for only then.
    if (f->Record(requested)->GetGlyphId(int(cps[i].first)) == 0) {
      FontRecordRef ref{0, 0};
      int rc = f->FindFontForCharacter(int(cps[i].first), 0, 0, 0, &ref);
      if (rc != 1) return rc;
      index = ref.index;
    }
    PdfFontRecord* r = f->Record(index);
    size_t j = i + 1;
    // A run in a substitute font ends as soon as the requested font covers a character again, so
    // text returns to the preferred face.
    while (j < cps.size() && r->GetGlyphId(int(cps[j].first)) != 0 &&
           (index == requested || f->Record(requested)->GetGlyphId(int(cps[j].first)) == 0))
      ++j;
    // Shaping works on bytes, so the character range is turned back into byte offsets.
    const size_t from = cps[i].second, to = j < cps.size() ? cps[j].second : text.size();
    ShapedGlyphArray glyphs;
    uint64_t count = 0;
    int rc = r->ShapeText(text.data() + from, to - from, &glyphs, &count, 0);
    if (rc != 1) return rc;
    size_t slot = 0;
    while (slot < layout->fontsUsed.size() && layout->fontsUsed[slot] != index) ++slot;
    // A font seen before reuses its slot; a new one gets the next number.
    if (slot == layout->fontsUsed.size()) layout->fontsUsed.push_back(index);
    layout->content += "BT /F" + std::to_string(slot) + " " + std::to_string(size) + " Tf\n";
    for (uint64_t g = 0; g < count; ++g) {
      const ShapedGlyph& s = glyphs[g];
      uint32_t code = s.character > 0 ? uint32_t(s.character) : 0;
      // When the shaper gives no character, the cluster supplies it: it is a byte offset within
      // the run, so adding from gives the offset within the line.
      if (!code)
        for (const auto& cp : cps)
          if (cp.second == from + s.cluster) code = cp.first;
      // Each shown glyph has to be recorded before the font files are built, or the embedded font
      // and its text map would not know it.
      rc = r->AddUsedGlyph(code, s.glyph);
      if (rc != 1) return rc;
      char show[96];
      // Tm sets an absolute position, so each glyph is placed on its own and x carries the
      // advances. A shaped value of 64 is one em, or 20 points at size 20. The glyph id itself is
      // the two-byte code.
      std::snprintf(show, sizeof show, "1 0 0 1 %.3f %.3f Tm <%04X> Tj\n", x + s.xOffset / 64 * size,
                    y + s.yOffset / 64 * size, s.glyph);
      layout->content += show;
      x += s.xAdvance / 64 * size;
    }
    layout->content += "ET\n";
    i = j;
  }
  return 1;
}

std::string TempPath(const char* name) {
  // The process id keeps test processes that run at the same time from sharing files.
  return "/tmp/pdf-annot-" + std::to_string(getpid()) + "-" + name;
}

bool HaveTools() {
  return RunCommand("command -v gs qpdf mutool >/dev/null 2>&1") == 0;
}

}  // namespace

TEST(PdfAnnotDistill, AnnotationTextInManyScriptsRendersAndExtracts) {
  if (!HaveTools()) GTEST_SKIP() << "gs, qpdf or mutool missing";
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  FontRequest request;
  SetBufferText(&request.family, "sans-serif, DejaVu Sans");
  request.kind = kAnnotFontComposite;
  ASSERT_EQ(1, f->ResolveRequest(&request));
  const uint64_t requested = request.fontIndex;

  struct Line {
    std::string text;
    bool extract;  // composed clusters map one glyph to several characters
  };
  std::vector<Line> lines = {
      {"Hello, annotations", true},
      {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1", true},  // Greek
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true},                  // Cyrillic
      {"q\xCC\xA3\xCC\x81 x\xCC\x88", false},                                       // combining marks
  };
  if (FileExists(kWenQuanYi)) lines.push_back({"\xE4\xB8\xAD\xE6\x96\x87 CJK", true});
  Layout layout;
  // The first baseline is 260 and each line lies 50 lower; the pixel checks at the end repeat
  // these numbers.
  double y = 260;
  for (const Line& line : lines) {
    ASSERT_EQ(1, LayOutLine(f.get(), requested, line.text, 10, y, 20, &layout)) << line.text;
    y -= 50;
  }
  // The Chinese line should bring in a second font when its font file is installed.
  ASSERT_GE(layout.fontsUsed.size(), FileExists(kWenQuanYi) ? 2u : 1u);
  // One more line in a simple TrueType font: one-byte codes and a /Widths array.
  uint64_t simple = 0;
  const uint8_t regular = 0;
  ASSERT_EQ(1, f->LoadFont("DejaVu Serif", "DejaVuSerif", kAnnotFontSimple, &regular, &simple, 1));
  const std::string latin1 = "caf\xE9 cr\xE8me";
  // Latin-1 bytes equal their Unicode values, so each byte serves both as the code and for the
  // glyph lookup.
  for (uint8_t c : latin1) ASSERT_EQ(1, f->Record(simple)->AddUsedGlyph(c, f->Record(simple)->GetGlyphId(c)));
  // The slot number is the size before the push below, so it is the index the font then receives.
  // Octal 351 and 350 are the bytes E9 and E8.
  layout.content += "BT /F" + std::to_string(layout.fontsUsed.size()) + " 20 Tf 1 0 0 1 10 " + std::to_string(y) +
                    " Tm (caf\\351 cr\\350me) Tj ET\n";
  layout.fontsUsed.push_back(simple);
  // The expected text is UTF-8, the form in which the extracted text is compared. Adding it to
  // lines brings this line into the text and ink checks too.
  lines.push_back({"caf\xC3\xA9 cr\xC3\xA8me", true});

  AccountedBuffer marks(1 << 16);
  PdfMark::AppendString(&marks, "%!PS\n<< /PageSize [612 792] >> setpagedevice\n");
  for (uint64_t index : layout.fontsUsed) {
    PdfFontRecord* r = f->Record(index);
    FontFileData file{nullptr, 0, 0};
    // Build, tag, write and free follow in this order: the tag is made for the finished file, and
    // its bytes are needed until the font objects are written.
    ASSERT_EQ(1, r->BuildFontFile(nullptr, &file));
    ASSERT_EQ(1, f->MakeSubsetTag(index, &file));
    ASSERT_EQ(1, PdfMark::WriteFontObjects(&marks, r, static_cast<uint8_t*>(file.bytes), file.size));
    V_GlobalFree(file.bytes);
  }
  // The appearance stream is defined, given its dictionary, filled and finally closed; its data
  // has to go in before the close.
  PdfMark::AppendString(&marks, "[/_objdef {AnnotAppearance} /type /stream /OBJ pdfmark\n");
  PdfMark::AppendString(&marks, "[ {AnnotAppearance} << /Type /XObject /Subtype /Form /BBox [0 0 500 300] "
                                "/Resources << /Font << ");
  // Uses the same numbering as the /F names in the content, so each name leads to the font its
  // glyph codes were made for.
  for (size_t i = 0; i < layout.fontsUsed.size(); ++i)
    PdfMark::AppendFormat(&marks, "/F%zu %s ", i, f->Record(layout.fontsUsed[i])->ObjectNameText());
  PdfMark::AppendString(&marks, ">> >> >> /PUT pdfmark\n");
  ASSERT_EQ(1, PdfMark::PutStringData(&marks, "{AnnotAppearance}",
                                      reinterpret_cast<const uint8_t*>(layout.content.data()),
                                      layout.content.size()));
  PdfMark::AppendString(&marks, "[ {AnnotAppearance} /CLOSE pdfmark\n");
  // The rectangle is 500 by 300 like the form's /BBox, so the appearance is moved by (50, 400) and
  // not scaled.
  PdfMark::AppendString(&marks, "[ /Rect [50 400 550 700] /Subtype /FreeText /Contents (annotation) "
                                "/DA (/Helv 12 Tf 0 g) /F 4 /AP << /N {AnnotAppearance} >> /ANN pdfmark\n"
                                "showpage\n");
  ASSERT_TRUE(marks.valid);
  const std::string ps = TempPath("annot.ps"), pdf = TempPath("annot.pdf"), png = TempPath("annot.pgm");
  ASSERT_TRUE(WriteFile(ps, Text(marks)));
  std::string log;
  ASSERT_EQ(0, RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + pdf + " " + ps + " 2>&1",
                   &log))
      << log;
  std::string check;
  EXPECT_EQ(0, RunCommand("qpdf --check " + pdf + " 2>&1", &check)) << check;
  EXPECT_NE(std::string::npos, check.find("No syntax or stream encoding errors"));
  // MuPDF reads the annotation's text through the ToUnicode maps.
  std::string text;
  ASSERT_EQ(0, RunCommand("mutool draw -q -F txt -o - " + pdf + " 1 2>/dev/null", &text));
  for (const Line& line : lines)
    if (line.extract) {
      EXPECT_NE(std::string::npos, text.find(line.text)) << line.text << "\n" << text;
    }
  // And draws every line: ink in each line's band of the annotation.
  ASSERT_EQ(0, RunCommand("mutool draw -q -r 72 -c gray -o " + png + " " + pdf + " 1 2>/dev/null"));
  // At 72 dpi one pixel is one point, which lets the checks below use page coordinates directly.
  const std::vector<uint8_t> image = ReadFile(png);
  ASSERT_GT(image.size(), 20u);
  // Binary PGM: "P5\n612 792\n255\n" then rows top-down.
  const std::string header(image.begin(), image.begin() + 15);
  ASSERT_EQ(0u, header.find("P5\n612 792\n255\n"));
  const uint8_t* pixels = image.data() + 15;
  for (size_t k = 0; k < lines.size(); ++k) {
    // Baseline at page y = 400 + 260 - 50k; look 14 points above it to 4 below.
    const int baseline = 792 - (400 + 260 - 50 * int(k));
    int ink = 0;
    for (int row = baseline - 14; row <= baseline + 4; ++row)
      for (int col = 60; col < 400; ++col) ink += pixels[row * 612 + col] < 128;
    EXPECT_GT(ink, 40) << lines[k].text;
  }
  // Nothing drawn between the lines' bands.
  int stray = 0;
  // Covers rows 92 to 111, the top 20 points of the annotation, which end above the first line's
  // band.
  for (int row = 792 - 700; row < 792 - 400 - 280; ++row)
    for (int col = 60; col < 400; ++col) stray += pixels[row * 612 + col] < 128;
  EXPECT_EQ(0, stray);
  // A failed ASSERT returns from the test before this, so the files then stay in /tmp for
  // inspection.
  std::remove(ps.c_str());
  std::remove(pdf.c_str());
  std::remove(png.c_str());
}
