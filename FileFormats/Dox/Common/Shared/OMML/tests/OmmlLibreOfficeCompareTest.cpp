// Display equations of the math fixture script, drawn by LibreOffice (DOCX to
// PDF, pdftoppm at 150 dpi) and by the math layout from the same OMML through
// the reader's parser: the ink of each has about the same width and height,
// and sits where its justification puts it in the text width.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocxMath.h"
#include "OMML/DrawOMML.h"
#include "OmmlTestEngines.h"
#include "RenderedPages.h"
#include "vkfil.h"

namespace {

struct InkBox {
  int left = 0, top = 0, right = -1, bottom = -1;
  double width() const { return right - left + 1; }
  double height() const { return bottom - top + 1; }
  double centre() const { return (left + right) / 2.0; }
};

InkBox PgmInk(const std::string& path) {
  InkBox box;
  std::vector<uint8_t> mask;
  int w = 0, h = 0;
  if (!ReadPgmMask(path, &mask, &w, &h)) return box;
  box.left = w, box.top = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mask[size_t(y) * w + x]) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
  return box;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OmmlLibreOffice : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* python = std::getenv("VK_PYTHON");
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    if (!python || !scripts || !HaveTool("/usr/bin/soffice") || !HaveTool("/usr/bin/pdftoppm")) return;
    char dirTemplate[] = "/tmp/omml_lo_XXXXXX";
    if (!mkdtemp(dirTemplate)) return;
    dir_ = dirTemplate;
    const std::string make = std::string(python) + " " + scripts + "/make_docx_math_fixtures.py " + dir_;
    const std::string convert = "cd " + dir_ + " && timeout 300 soffice -env:UserInstallation=file://" + dir_ +
                                "/profile --headless --convert-to pdf math_display.docx >/dev/null 2>&1";
    const std::string raster = "pdftoppm -gray -r 150 " + dir_ + "/math_display.pdf " + dir_ + "/page";
    ready_ = std::system(make.c_str()) == 0 && std::system(convert.c_str()) == 0 &&
             std::system(raster.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  static std::string dir_;
  static bool ready_;
};

std::string OmmlLibreOffice::dir_;
bool OmmlLibreOffice::ready_ = false;

// Our ink of one formula, placed in python-docx's text column (Letter, one
// inch margins: 975 pixels from x = 150) by its justification.
InkBox OurInk(const std::string& seed, const std::string& jc, double* measuredWidth) {
  InkBox box;
  pugi::xml_document xml;
  if (!xml.load_string(seed.c_str())) return box;
  omml_test::MathEngines engines(1275, 1650);
  OmmlParser parser;
  OmmlMathProps_Init(&parser);
  OmmlZone zone;
  std::memset(&zone, 0, sizeof zone);
  if (Omml_ParseZone(&parser, xml.document_element().internal_object(), &zone) != 1) return box;
  zone.dpi = zone.outputDpi = 150;
  zone.pictureLoader = V_LoadBitmapMemoryA;
  zone.measureEngine = engines.measure;
  if (Omml_MeasureZone(engines.measure, &zone) == 1) {
    *measuredWidth = zone.width;
    double x = 150 + (975 - zone.width) / 2;
    if (jc == "left") x = 150;
    if (jc == "right") x = 150 + 975 - zone.width;
    if (Omml_DrawZone(engines.canvas.engine, &zone, x, 200) == 1)
      engines.InkBox(&box.left, &box.top, &box.right, &box.bottom);
  }
  Omml_ReleaseZone(&zone);
  return box;
}

TEST_F(OmmlLibreOffice, DisplayEquationsMatchInSizeAndPlace) {
  if (!ready_) GTEST_SKIP() << "LibreOffice, pdftoppm or the fixture script missing";
  std::ifstream listing(dir_ + "/formulas.txt");
  std::string name, jc;
  int page = 0, compared = 0;
  while (listing >> name >> jc) {
    ++page;
    char file[64];
    std::snprintf(file, sizeof file, "/page-%02d.pgm", page);
    const InkBox theirs = PgmInk(dir_ + file);
    double measured = 0;
    const InkBox ours = OurInk(ReadText(dir_ + "/seeds/" + name + ".xml"), jc, &measured);
    std::printf("%-18s LibreOffice %4.0f x %4.0f at %6.1f   ours %4.0f x %4.0f at %6.1f\n", name.c_str(),
                theirs.width(), theirs.height(), theirs.centre(), ours.width(), ours.height(), ours.centre());
    ASSERT_GT(theirs.width(), 0) << name;
    ASSERT_GT(ours.width(), 0) << name;
    // Where the layout's own geometry differs from LibreOffice's by design:
    // a skewed fraction measures as nothing; the 20 x 20 matrix shows its
    // first 16 rows and columns; n-ary symbols are at least 4000 font units
    // tall (LibreOffice draws a plain sum at text size) and grown integrals
    // keep the picture's proportions; bars and border boxes keep their
    // fixed gaps; accents and group characters are single characters, not
    // stretched; a phantom's content is drawn.
    static const char* const kByDesign[] = {"fraction_skw", "matrix_20x20", "sum_plain", "integral_grow",
                                            "accents", "bars", "border_box", "group_chr", "phantom"};
    if (std::find(std::begin(kByDesign), std::end(kByDesign), name) != std::end(kByDesign)) continue;
    ++compared;
    EXPECT_NEAR(ours.width() / theirs.width(), 1.0, 0.25) << name;
    EXPECT_NEAR(ours.height() / theirs.height(), 1.0, 0.25) << name;
    EXPECT_NEAR(ours.centre(), theirs.centre(), 0.05 * 975) << name;
  }
  EXPECT_EQ(compared, 19);
}

}  // namespace
