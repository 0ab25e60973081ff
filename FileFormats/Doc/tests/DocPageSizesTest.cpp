// Pages of other sizes and orientations (A4 portrait and landscape, A5, a
// landscape envelope) in LibreOffice's DOC files of the mixed sets, and pages
// whose section has a gutter (legal.doc of the second set and
// make_doc_gutter_fixtures.py's: on the left, on the right, on the inside of
// mirrored pages, above the text, beside two columns; and none) and page
// borders (make_page_border_fixtures.py), beside LibreOffice's PDF of each: every page's size in pixels, and where each
// line's first and last words stand (pdftotext -bbox boxes, the ink in them
// against pdftoppm's), at 96 and 150 dpi, through the file host and vkdoc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "DocHostPages.h"
#include "DocMixedFolders.h"
#include "PageBorderLines.h"
#include "PageCompare.h"
#include "VkScratch.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_page_sizes_test {

using doc_host_pages::PdfWord;
using Page = page_compare::PagePixels;

// The space before of the heading that opens these files' later sections
// (0.5 cm): it is dropped at the top of the section's first page, where only
// a page-break-before paragraph keeps it (LibreOffice keeps it there).
constexpr double kHeadingBeforeTwips = 283;

// Lines whose heading's number-less label still takes a space (see below).
enum LabelSpace { kNoLabel, kFirstLine, kHeadingLines };

struct SizeCase {
  const std::string& (*folder)();
  const char* name;
  int32_t page;
  double dropTwips;   // space before dropped at the page's top, so the body stands higher
  LabelSpace labelSpace;  // the first line, or every heading line (taller than the body's)
  int32_t footerLines;  // the page's last lines in reading order that are its footer
  bool positions;     // lines compared (page 5 of pagesizes starts a line later: see below)
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name << " page " << c.page; }

const std::string& GutterFolder() {
  static const std::string folder = doc_host_pages::ScriptFixtures(
      "vk-doc-gutter", "make_doc_gutter_fixtures.py", {"make_doc_lo_steps.py", "make_doc_prop_fixtures.py"});
  return folder;
}

const SizeCase kCases[] = {
    {doc_mixed_folders::Folder, "landscape", 1, 0, kFirstLine, 0, true},                       // A4 portrait
    {doc_mixed_folders::Folder, "landscape", 2, kHeadingBeforeTwips, kFirstLine, 0, true},     // A4 landscape
    {doc_mixed_folders::Folder, "landscape", 3, kHeadingBeforeTwips, kFirstLine, 0, true},     // A4 portrait again
    {doc_mixed_folders::ThirdFolder, "pagesizes", 2, 0, kNoLabel, 1, true},                 // A4 portrait, continued
    {doc_mixed_folders::ThirdFolder, "pagesizes", 3, kHeadingBeforeTwips, kFirstLine, 1, true},  // A4 landscape
    {doc_mixed_folders::ThirdFolder, "pagesizes", 4, kHeadingBeforeTwips, kFirstLine, 1, true},  // A5 portrait
    // The A5 section's second page: the first holds one line more (the
    // heading's space before is not taken), so its lines start a line later.
    {doc_mixed_folders::ThirdFolder, "pagesizes", 5, 0, kNoLabel, 1, false},
    {doc_mixed_folders::FourthFolder, "envelope", 1, 0, kNoLabel, 0, true},                 // envelope, landscape
    {doc_mixed_folders::FourthFolder, "envelope", 2, 0, kNoLabel, 0, true},                 // A4 portrait after it
    // The text area starts after the gutter and is narrowed by it.
    {doc_mixed_folders::SecondFolder, "legal", 1, 0, kHeadingLines, 1, true},  // 1 cm on the left, US Legal
    {doc_mixed_folders::SecondFolder, "legal", 2, 0, kHeadingLines, 1, true},
    {GutterFolder, "plain", 1, 0, kNoLabel, 0, true},   // none
    {GutterFolder, "gutter", 1, 0, kNoLabel, 0, true},  // 1.5 cm on the left
    {GutterFolder, "rtl", 1, 0, kNoLabel, 0, true},     // on the right
    {GutterFolder, "mirror", 1, 0, kNoLabel, 0, true},  // on the inside: the left of an odd page
    {GutterFolder, "mirror", 2, 0, kNoLabel, 0, true},  // the right of an even one, the margins traded
    {GutterFolder, "mirrtl", 1, 0, kNoLabel, 0, true},  // kept on the right of both
    {GutterFolder, "mirrtl", 2, 0, kNoLabel, 0, true},
    {GutterFolder, "attop", 1, 0, kNoLabel, 0, true},   // above the text, the header's too
    {GutterFolder, "columns", 1, 0, kNoLabel, 0, true}, // on the left of two columns
};

constexpr int kResolutions[] = {96, 150};

// The page's size in points as pdfinfo gives it; false without one.
bool PdfPageSize(const std::string& pdf, int32_t page, double* width, double* height) {
  const std::string n = std::to_string(page);
  const std::string info = doc_host_pages::CommandOutput("pdfinfo -f " + n + " -l " + n + " '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Page" + std::string(n.size() < 5 ? 5 - n.size() : 1, ' ') + n + " size:");
  return at != std::string::npos && std::sscanf(info.c_str() + at, "Page %*d size: %lf x %lf", width, height) == 2;
}

// A page's size in pixels at dpi: its size scaled and truncated, as the
// plug-in draws it (pdftoppm rounds a fraction of a pixel up).
int32_t Pixels(double points, int dpi) { return static_cast<int32_t>(points * dpi / 72 + 1e-6); }

// Darkness (0 white, 255 black) of a pixel; 0 off the page.
double Dark(const Page& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
  const uint8_t* q = p.At(x, y);
  return 255 - (0.114 * q[0] + 0.587 * q[1] + 0.299 * q[2]);
}

// Our page at dpi through the file host.
int OurPage(VkFileHostDocument* document, int32_t page, int dpi, Page* out) {
  BITMAPHANDLE bitmap{};
  const int status = doc_host_pages::LoadPage(document, page, nullptr, &bitmap, dpi);
  if (status == VK_SUCCESS) page_compare::CopyBitmap(&bitmap, out);
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return status;
}

struct PixelBox {
  int left, top, right, bottom;  // inclusive
};

// How far our ink in a word's box stands from LibreOffice's along one axis
// (pixels; down or right positive): the shift within `reach` of `expected`
// that lays our row sums (vertical) or column sums over LibreOffice's with
// the least squared difference, our box moved by `across` on the other axis.
int InkShift(const Page& ours, const Page& theirs, const PixelBox& b, bool vertical, int expected, int across,
             int reach) {
  const int length = vertical ? b.bottom - b.top + 1 : b.right - b.left + 1;
  const auto profile = [&](const Page& p, int along, int side) {
    std::vector<double> sums(static_cast<size_t>(length), 0.0);
    for (int k = 0; k < length; ++k) {
      if (vertical)
        for (int x = b.left; x <= b.right; ++x) sums[k] += Dark(p, x + side, b.top + k + along);
      else
        for (int y = b.top; y <= b.bottom; ++y) sums[k] += Dark(p, b.left + k + along, y + side);
    }
    return sums;
  };
  const std::vector<double> want = profile(theirs, 0, 0);
  int best = expected;
  double least = -1;
  for (int d = expected - reach; d <= expected + reach; ++d) {
    const std::vector<double> got = profile(ours, d, across);
    double sum = 0;
    for (int k = 0; k < length; ++k) sum += (got[k] - want[k]) * (got[k] - want[k]);
    if (least < 0 || sum < least) {
      least = sum;
      best = d;
    }
  }
  return best;
}

// The page's lines as pdftotext gives their words: words in reading order
// whose tops agree to half a point are one line.
std::vector<std::vector<PdfWord>> Lines(const std::vector<PdfWord>& words) {
  std::vector<std::vector<PdfWord>> lines;
  for (const PdfWord& w : words) {
    if (lines.empty() || std::fabs(lines.back().front().yMin - w.yMin) > 0.5) lines.emplace_back();
    lines.back().push_back(w);
  }
  return lines;
}

PixelBox BoxAt(const PdfWord& w, int dpi) {
  const double k = dpi / 72.0;
  return {static_cast<int>(std::floor(w.xMin * k)) - 2, static_cast<int>(std::floor(w.yMin * k)) - 2,
          static_cast<int>(std::ceil(w.xMax * k)) + 2, static_cast<int>(std::ceil(w.yMax * k)) + 2};
}

// LibreOffice's page at dpi, rasterised by pdftoppm.
Page TheirPage(const std::string& pdf, int32_t page, int dpi) {
  const std::string stem = vk_scratch::ProcessDir() + "/pagesize-" + std::to_string(page) + "-" + std::to_string(dpi);
  const std::string n = std::to_string(page);
  Page out;
  if (std::system(("pdftoppm -png -r " + std::to_string(dpi) + " -singlefile -f " + n + " -l " + n + " '" + pdf +
                   "' '" + stem + "'")
                      .c_str()) != 0 ||
      page_compare::LoadReference(stem + ".png", &out) != VK_SUCCESS)
    out = Page{};
  unlink((stem + ".png").c_str());
  return out;
}

// A PNG's width and height from its header; false when it is none.
bool PngSize(const std::string& path, int32_t* width, int32_t* height) {
  const std::string bytes = doc_host_pages::Read(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  const auto be32 = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
                                static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}

class PageSizes : public ::testing::TestWithParam<SizeCase> {};

// Each page has its section's size in pixels and its lines stand where
// LibreOffice's do: a line's first word's left edge and top and its last
// word's right edge within 2 px at 96 dpi and 3 px at 150. Where our layout
// departs from LibreOffice's on purpose the difference is expected: a later
// section's page whose heading's space before is dropped stands that much
// higher, and a heading's number-less label advances by a space (its list
// level follows the number with nothing, which still takes a space).
TEST_P(PageSizes, SizeAndWordsAreLibreOffices) {
  const SizeCase& c = GetParam();
  const std::string& folder = c.folder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string pdf = folder + "/" + c.name + "-doc.pdf";
  double widthPt = 0, heightPt = 0;
  ASSERT_TRUE(PdfPageSize(pdf, c.page, &widthPt, &heightPt)) << pdf;
  const std::vector<std::vector<PdfWord>> lines = Lines(doc_host_pages::LibreOfficeBoxes(pdf, c.page));
  ASSERT_GT(lines.size(), static_cast<size_t>(c.footerLines));
  // Where the body's full lines end (points).
  double fullEnd = 0;
  for (size_t k = 0; k + c.footerLines < lines.size(); ++k) fullEnd = std::max(fullEnd, lines[k].back().xMax);
  // The body's line height (points): that of the page's last full line.
  double bodyHeight = 0;
  for (size_t k = 0; k + c.footerLines < lines.size(); ++k)
    if (lines[k].back().xMax > fullEnd - 1.5) bodyHeight = lines[k].front().yMax - lines[k].front().yMin;
  doc_host_pages::ScopedDocument opened(folder + "/" + c.name + ".doc");
  ASSERT_TRUE(opened.document);
  for (const int dpi : kResolutions) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    Page ours;
    ASSERT_EQ(OurPage(opened.document, c.page, dpi, &ours), VK_SUCCESS);
    const Page theirs = TheirPage(pdf, c.page, dpi);
    ASSERT_GT(theirs.width, 0);
    EXPECT_EQ(ours.width, Pixels(widthPt, dpi));
    EXPECT_EQ(ours.height, Pixels(heightPt, dpi));
    // pdftoppm's raster of the same page, a fraction of a pixel rounded up.
    EXPECT_EQ(theirs.width - ours.width, std::ceil(widthPt * dpi / 72 - 1e-6) - Pixels(widthPt, dpi));
    EXPECT_EQ(theirs.height - ours.height, std::ceil(heightPt * dpi / 72 - 1e-6) - Pixels(heightPt, dpi));
    if (!c.positions) continue;
    const int tolerance = dpi >= 150 ? 3 : 2, reach = tolerance + 4;
    const int drop = static_cast<int>(std::lround(c.dropTwips * dpi / 1440));
    // LibreOffice's justified lines end up to 1.3 pt short of the margin
    // (its rounding): ours end at it.
    const int shortBy = static_cast<int>(std::lround(1.3 * dpi / 72));
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::vector<PdfWord>& line = lines[k];
      SCOPED_TRACE("line " + std::to_string(k + 1) + " '" + line.front().text + " ... " + line.back().text + "'");
      const bool footer = k + c.footerLines >= lines.size();
      const int dy = footer ? 0 : -drop;
      // A space of the heading's face: 0.278 em, its box 1.117 em tall.
      const double space = (line.front().yMax - line.front().yMin) * 0.278 / 1.117 * dpi / 72;
      const bool label = c.labelSpace == kHeadingLines ? line.front().yMax - line.front().yMin > bodyHeight + 1
                                                       : k == 0 && c.labelSpace == kFirstLine;
      const int dx = label ? static_cast<int>(std::lround(space)) : 0;
      const PixelBox first = BoxAt(line.front(), dpi), last = BoxAt(line.back(), dpi);
      const int down = InkShift(ours, theirs, first, true, dy, dx, reach);
      EXPECT_NEAR(down, dy, tolerance);
      EXPECT_NEAR(InkShift(ours, theirs, first, false, dx, down, reach), dx, tolerance);
      const int end = InkShift(ours, theirs, last, false, dx, down, reach);
      EXPECT_GE(end, dx - tolerance);
      EXPECT_LE(end, dx + tolerance + (line.back().xMax > fullEnd - 1.5 ? shortBy : 0));
    }
  }
}

// vkdoc, asked for each page at a resolution, writes it at its section's
// size: LibreOffice's page size in pixels.
TEST_P(PageSizes, VkdocWritesEachPageAtItsSectionsSize) {
  const SizeCase& c = GetParam();
  const std::string& folder = c.folder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : ".") + "/vkdoc";
  if (!std::ifstream(vkdoc).good()) GTEST_SKIP() << "vkdoc is not built";
  double widthPt = 0, heightPt = 0;
  ASSERT_TRUE(PdfPageSize(folder + "/" + c.name + "-doc.pdf", c.page, &widthPt, &heightPt));
  for (const int dpi : kResolutions) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const std::string out = vk_scratch::ProcessDir() + "/pagesize-vkdoc.png";
    std::remove(out.c_str());
    const std::string command = vkdoc + " render '" + folder + "/" + c.name + ".doc' --page " + std::to_string(c.page) +
                                " --dpi " + std::to_string(dpi) + " -o '" + out + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(PngSize(out, &width, &height));
    std::remove(out.c_str());
    EXPECT_EQ(width, Pixels(widthPt, dpi));
    EXPECT_EQ(height, Pixels(heightPt, dpi));
  }
}

// What the host says of a page (V_FileHostGetInfo at the thread's
// resolution) is the size the page is drawn at, for each format the host
// serves these pages from and every resolution: LibreOffice's A4, Letter,
// landscape DL envelope and landscape A4 of make_doc_race_fixtures.py.
TEST(PageSizesAtResolutions, InfoGivesTheDrawnSize) {
  const std::string folder = doc_fixtures::PropScriptFolder("make_doc_race_fixtures.py", "vk-doc-race");
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  RenderSettings saved{};
  saved.uStructSize = VK_RENDERSETTINGS_SIZE;
  ASSERT_EQ(V_GetRasterizeDocOptions(&saved), VK_SUCCESS);
  for (const char* kind : {"a4", "letter", "envelope", "landscape"})
    for (const char* format : {"doc", "docx", "rtf", "pdf"})
      for (const int dpi : {72, 96, 150, 200, 300}) {
        const std::string path = folder + "/size-" + kind + "." + format;
        SCOPED_TRACE(path + " at " + std::to_string(dpi) + " dpi");
        const RenderSettings at = doc_host_pages::AtDpi(dpi);
        ASSERT_EQ(V_SetRasterizeDocOptions(&at), VK_SUCCESS);
        doc_host_pages::ScopedDocument opened(path);
        ASSERT_TRUE(opened.document);
        FilterFileInfo info{};
        info.uStructSize = VK_FILEINFO_SIZE;
        ASSERT_EQ(V_FileHostGetInfo(opened.document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
        Page drawn;
        ASSERT_EQ(OurPage(opened.document, 1, dpi, &drawn), VK_SUCCESS);
        EXPECT_EQ(info.Width, drawn.width);
        EXPECT_EQ(info.Height, drawn.height);
        // The page's own size, a pixel either way.
        EXPECT_NEAR(info.Width, info.PageWidthInches * dpi, 1.0);
        EXPECT_NEAR(info.Height, info.PageHeightInches * dpi, 1.0);
      }
  ASSERT_EQ(V_SetRasterizeDocOptions(&saved), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PageSizes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           return std::string(info.param.name) + std::to_string(info.param.page);
                         });

// The document core's page setup keeps the file's margins and header
// distance, whichever side the gutter's text area takes it from (2.5 cm
// left, 2 cm right, 1 in top and 0.5 in header in every file).
TEST(PageSizesGutter, DocumentCoreKeepsTheFilesMargins) {
  if (GutterFolder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const char* name : {"plain", "gutter", "rtl", "attop"}) {
    SCOPED_TRACE(name);
    const std::string out = vk_scratch::ProcessDir() + "/gutter-core.json";
    ASSERT_EQ(doc_host_pages::WriteDocCore(GutterFolder() + "/" + name + ".doc", out), VK_SUCCESS);
    const std::string json = doc_host_pages::Read(out);
    std::remove(out.c_str());
    for (const char* field : {"\"value\":\"0.984722\",\"key\":\"marginLeft\"",
                              "\"value\":\"0.7875\",\"key\":\"marginRight\"",
                              "\"value\":\"1\",\"key\":\"marginTop\"",
                              "\"value\":\"0.5\",\"key\":\"headerWhitespace\""})
      EXPECT_NE(json.find(field), std::string::npos) << field;
  }
}

const std::string& BorderFolder() {
  static const std::string folder = doc_host_pages::ScriptFixtures(
      "vk-doc-page-borders", "make_page_border_fixtures.py", {"make_word_mixed_documents.py", "docx_fixture_common.py"});
  return folder;
}

page_border_lines::Lines LinesOf(const Page& page) {
  return page_border_lines::Find(page.width, page.height, [&](int32_t x, int32_t y, uint8_t* rgb) {
    const uint8_t* p = page.At(x, y);  // B, G, R
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
  });
}

// Page borders of LibreOffice's DOC files of make_page_border_fixtures.py
// beside its PDF of each, at 96 and 150 dpi: each side drawn where
// LibreOffice draws one, its first pixel within 2 px (at 96 dpi) plus half
// its thickness (a line is centred on its place; LibreOffice's stands
// outside a distance from the text and inside one from the page edge), its
// thickness within 2 px and, when 3 px or more, its colour within 48 a
// channel. Widths of 0.5 to 6 pt, sides left out, a page edge, a first
// page's section and a landscape one.
TEST(PageSizesBorders, PageBordersStandAsLibreOfficeDrawsThem) {
  if (BorderFolder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  struct Case {
    const char* name;
    int32_t page;
  } const cases[] = {{"thick", 1},     {"thin", 1},      {"topbottom", 1}, {"edge", 1},     {"edgesome", 1},
                     {"landscape", 1}, {"landscape", 2}, {"firstonly", 1}, {"firstonly", 2}, {"notfirst", 1},
                     {"notfirst", 2}};
  for (const int dpi : {96, 150}) {
    const double k = dpi / 96.0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " page " + std::to_string(c.page) + " at " + std::to_string(dpi));
      doc_host_pages::ScopedDocument opened(BorderFolder() + "/" + c.name + ".doc");
      ASSERT_TRUE(opened.document);
      Page ours;
      ASSERT_EQ(OurPage(opened.document, c.page, dpi, &ours), VK_SUCCESS);
      const Page theirs = TheirPage(BorderFolder() + "/" + c.name + "-doc.pdf", c.page, dpi);
      ASSERT_GT(theirs.width, 0);
      page_border_lines::ExpectLike(LinesOf(ours), LinesOf(theirs), k);
    }
  }
}

}  // namespace doc_page_sizes_test
