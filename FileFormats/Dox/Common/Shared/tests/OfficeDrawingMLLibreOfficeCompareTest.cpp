// DrawingML graphics of a DOCX drawn by us and by LibreOffice: the fixture
// script writes one anchored graphic per page, LibreOffice makes a PDF of
// it, pdftoppm rasterises that at 96 dpi, and each page is compared with
// our drawing of the same graphic element at the anchor's bounds.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "../chart/tests/ChartTestPpm.h"
#include "DrawingCanvas.h"
#include "OfficeDrawingML.h"
#include "RenderedPages.h"
#include "vkbitmap.h"

namespace {

// The PDF pages must rasterise to exactly this size. The test asserts both sides before comparing,
// because ComparePages indexes the two buffers with one width and height.
constexpr int kComparePage = 288;  // 3 inches at 96 dpi
constexpr double kCompareDpi = 96;

// Returns the raw status of std::system, so callers test for 0 and read nothing else from it.
int RunShell(const std::string& command) { return std::system(command.c_str()); }

// Pictures by relationship id from the script's raw sidecar files.
class SidecarPictureHost : public OfficeDmlHost {
 public:
  explicit SidecarPictureHost(std::string dir) : dir_(std::move(dir)) {}
  // The file holds width and height as text, one separator byte, then rows of R, G, B bytes. A
  // missing file or a size outside 1 to 4096 returns 1 with the bitmap untouched, so it does not
  // stop the drawing. The size limit keeps the buffer at 4096 * 4096 * 3 bytes, about 50 MB.
  int32_t LoadPicture(const char* id, BITMAPHANDLE* bitmap, int32_t, int32_t) override {
    std::ifstream in(dir_ + "/" + id + ".rgb", std::ios::binary);
    int w = 0, h = 0;
    if (!(in >> w >> h) || w <= 0 || h <= 0 || w > 4096 || h > 4096) return 1;
    // Exactly one byte is skipped. Skipping all whitespace would also swallow pixel bytes that
    // happen to equal a space or newline.
    in.get();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    int32_t status = V_CreateBitmap(bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 24,
                                    VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
    if (status != 1) return status;
    bitmap->XResolution = bitmap->YResolution = 96;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        // Red goes into the low byte here: the file bytes FF 80 00 become 0x0080FF.
        V_PutPixelColor(bitmap, y, x, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
      }
    return 1;
  }
  // Text boxes count as empty for this comparison: height 0, nothing drawn, and status 1 so the
  // rest of the graphic goes on.
  int32_t MeasureTextBox(pugi::xml_node, double, double* height) override {
    *height = 0;
    return 1;
  }
  int32_t DrawTextBox(pugi::xml_node, uint32_t, double, double, double, double) override { return 1; }

 private:
  std::string dir_;
};

// One row of cases.tsv. The kind picks the overlap threshold and the extra checks; the note labels
// failures and, for "mapped", is also the expected colour as hex RRGGBB.
struct FixtureCase {
  std::string kind, note;
};

// Each line yields an entry, even one with missing columns, because the entry's index has to equal
// the page index. An unreadable file yields an empty list, which the caller's size check catches.
std::vector<FixtureCase> ReadFixtureCases(const std::string& path) {
  std::vector<FixtureCase> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string page;
    FixtureCase c;
    std::getline(fields, page, '\t');
    std::getline(fields, c.kind, '\t');
    std::getline(fields, c.note, '\t');
    out.push_back(c);
  }
  return out;
}

// Ink is a pixel whose darkest channel is 230 or less. Using the minimum lets pure yellow (255,
// 255, 0) count, which a brightness average could miss.
bool IsInk(const uint8_t* p) { return 255 - std::min({p[0], p[1], p[2]}) > 24; }

// The means are in R, G, B order and cover the interior pixels alone; they stay 0 when interior is
// 0.
struct PageComparison {
  double iou = 0;
  double meanOurs[3] = {0, 0, 0}, meanTheirs[3] = {0, 0, 0};
  int interior = 0;
  int inkNearEnd[2] = {0, 0};  // ours, theirs
};

// Works in two passes: overlap of ink over the whole page, then mean colours away from edges. endX
// and endY give the bottom right corner of the drawing bounds in pixels, where an unflipped line
// ends.
PageComparison ComparePages(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, int w,
                       int h, double endX, double endY) {
  PageComparison c;
  size_t both = 0, either = 0;
  auto at = [&](const std::vector<uint8_t>& v, int x, int y) { return &v[(size_t(y) * w + x) * 3]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool a = IsInk(at(ours, x, y)), b = IsInk(at(theirs, x, y));
      both += a && b;
      either += a || b;
      if (std::hypot(x - endX, y - endY) < 12) {
        c.inkNearEnd[0] += a;
        c.inkNearEnd[1] += b;
      }
    }
  // Two blank pages count as full agreement, which also avoids 0 / 0.
  c.iou = either > 0 ? double(both) / double(either) : 1;
  // A pixel is interior when its whole 5 x 5 neighbourhood is ink on both pages, so smoothed edges
  // do not shift the means. Starting 2 pixels in keeps x + dx and y + dy inside the buffers.
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x) {
      bool inside = true;
      for (int dy = -2; dy <= 2 && inside; ++dy)
        for (int dx = -2; dx <= 2 && inside; ++dx)
          inside = IsInk(at(ours, x + dx, y + dy)) && IsInk(at(theirs, x + dx, y + dy));
      if (!inside) continue;
      ++c.interior;
      for (int k = 0; k < 3; ++k) {
        c.meanOurs[k] += at(ours, x, y)[k];
        c.meanTheirs[k] += at(theirs, x, y)[k];
      }
    }
  for (int k = 0; k < 3 && c.interior > 0; ++k) {
    c.meanOurs[k] /= c.interior;
    c.meanTheirs[k] /= c.interior;
  }
  return c;
}

int64_t EmuText(pugi::xml_node node) { return std::strtoll(node.text().get(), nullptr, 10); }

// Body paragraphs, rows of cases.tsv and PDF pages run in step, all indexed by page. Unset
// environment variables fail the test, while missing tools skip it.
TEST(OfficeDrawingMLLibreOfficeCompare, EveryPageMatchesLibreOffice) {
  const char* python = std::getenv("VK_PYTHON");
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  ASSERT_NE(python, nullptr);
  ASSERT_NE(scripts, nullptr);
  if (!HaveTool("/usr/bin/soffice") || !HaveTool("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "LibreOffice or pdftoppm missing";
  char dirTemplate[] = "/tmp/vk_drawingml_lo_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  ASSERT_EQ(RunShell(std::string(python) + " " + scripts + "/make_drawingml_docx.py " + dir), 0);
  // The profile lives in the temporary directory, which keeps the conversion apart from the user's
  // own settings and from an office instance already running.
  ASSERT_EQ(RunShell("cd " + dir + " && timeout 300 soffice -env:UserInstallation=file://" + dir +
                     "/profile --headless --convert-to pdf drawingml.docx >/dev/null 2>&1"),
            0);
  ASSERT_EQ(RunShell("pdftoppm -r 96 " + dir + "/drawingml.pdf " + dir + "/page"), 0);

  pugi::xml_document document, theme, settings;
  ASSERT_TRUE(document.load_file((dir + "/document.xml").c_str()));
  ASSERT_TRUE(theme.load_file((dir + "/theme1.xml").c_str()));
  ASSERT_TRUE(settings.load_file((dir + "/settings.xml").c_str()));
  const pugi::xml_node themeElements = theme.child("a:theme").child("a:themeElements");
  const pugi::xml_node mapping = settings.child("w:settings").child("w:clrSchemeMapping");
  const std::vector<FixtureCase> cases = ReadFixtureCases(dir + "/cases.tsv");
  ASSERT_GT(cases.size(), 40u);
  SidecarPictureHost host(dir);

  size_t page = 0;
  int compared = 0;
  const pugi::xml_node body = document.child("w:document").child("w:body");
  for (pugi::xml_node p = body.child("w:p"); p; p = p.next_sibling("w:p"), ++page) {
    ASSERT_LT(page, cases.size());
    const FixtureCase& fc = cases[page];
    const pugi::xml_node anchor = p.child("w:r").child("w:drawing").child("wp:anchor");
    ASSERT_TRUE(anchor);
    // An inch is 914400 EMU, so a pixel is 9525 EMU and an extent of 914400 becomes 96 pixels.
    const double unit = kCompareDpi / 914400.0;
    const OfficeDmlBounds bounds{
        EmuText(anchor.child("wp:positionH").child("wp:posOffset")) * unit,
        EmuText(anchor.child("wp:positionV").child("wp:posOffset")) * unit,
        anchor.child("wp:extent").attribute("cx").as_double() * unit,
        anchor.child("wp:extent").attribute("cy").as_double() * unit};
    const pugi::xml_node data = anchor.child("a:graphic").child("a:graphicData").first_child();

    DrawingCanvas canvas(kComparePage, kComparePage, true);
    OfficeDmlGraphic graphic{};
    std::strcpy(graphic.shapePrefix, "wps");
    std::strcpy(graphic.groupPrefix, "wpg");
    std::strcpy(graphic.canvasPrefix, "wpc");
    std::strcpy(graphic.contentPrefix, "w");
    graphic.colorMapping = mapping;
    graphic.layoutDpi = graphic.deviceDpi = 96;
    graphic.engine = canvas.engine;
    graphic.host = &host;
    ASSERT_EQ(OfficeDrawingML_ReadGraphic(&graphic, data, themeElements), 1) << fc.note;
    ASSERT_EQ(OfficeDrawingML_DrawGraphic(&graphic, bounds), 1) << fc.note;
    OfficeDrawingML_FreeGraphic(&graphic);

    char name[64];
    // pdftoppm counts from 1 and pads to the digits of the last page number, so this pattern fits
    // documents of 10 to 99 pages.
    std::snprintf(name, sizeof name, "/page-%02zu.ppm", page + 1);
    ChartPpmPage theirs;
    ASSERT_TRUE(ChartReadPpm(dir + name, &theirs)) << name;
    ASSERT_EQ(theirs.width, kComparePage);
    ASSERT_EQ(theirs.height, kComparePage);
    std::vector<uint8_t> ours(theirs.rgb.size());
    for (int y = 0; y < kComparePage; ++y)
      for (int x = 0; x < kComparePage; ++x) {
        const uint32_t c = canvas.Rgb(x, y);
        uint8_t* o = &ours[(size_t(y) * kComparePage + x) * 3];
        o[0] = uint8_t(c >> 16), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c);
      }
    const PageComparison c = ComparePages(ours, theirs.rgb, kComparePage, kComparePage,
                                     bounds.x + bounds.width, bounds.y + bounds.height);
    const bool outline = fc.kind == "outline" || fc.kind == "arrow";
    // Thin strokes are mostly edge, so small shifts cost them much more overlap: a 4 pixel line
    // moved by 1 pixel shares 3 of 5 pixels, 0.6. Broad shapes lose little and must reach 0.95.
    const double least = outline ? 0.85 : fc.kind == "pattern" || fc.kind == "arc" ? 0.9 : 0.95;
    EXPECT_GE(c.iou, least) << "page " << page + 1 << " " << fc.note;
    if (fc.kind == "solid") {
      ASSERT_GT(c.interior, 100) << fc.note;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c.meanOurs[k], c.meanTheirs[k], 8) << "page " << page + 1 << " " << fc.note;
    }
    if (fc.kind == "mapped") {
      // LibreOffice draws the theme's own colour; ours follows the mapping.
      const uint32_t rgb = uint32_t(std::strtoul(fc.note.c_str(), nullptr, 16));
      ASSERT_GT(c.interior, 100);
      EXPECT_NEAR(c.meanOurs[0], rgb >> 16, 2) << fc.note;
      EXPECT_NEAR(c.meanOurs[1], rgb >> 8 & 0xFF, 2) << fc.note;
      EXPECT_NEAR(c.meanOurs[2], rgb & 0xFF, 2) << fc.note;
    }
    if (fc.kind == "arrow") {
      // Both put a head's worth of ink at the end of the line.
      EXPECT_GT(c.inkNearEnd[1], 40) << fc.note;
      // Half of LibreOffice's ink is enough, since the two heads need not have the same shape.
      EXPECT_GT(c.inkNearEnd[0], c.inkNearEnd[1] / 2) << fc.note;
    }
    std::printf("page %2zu %-8s %-32s IoU %.3f\n", page + 1, fc.kind.c_str(), fc.note.c_str(), c.iou);
    ++compared;
  }
  // Too many paragraphs stop at the bounds check in the loop; too few show up here.
  EXPECT_EQ(size_t(compared), cases.size());
  // After a failure the directory stays, with the PDF and the page images to look at.
  if (!::testing::Test::HasFailure()) RunShell("rm -rf " + dir);
}

}  // namespace
