// The text pages drawn through the file host into the document core's
// recording engine: one text element per run, with
// the text after the code page's conversion at the model's print position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VkDocCoreText.h"
#include "AfpTextFixtures.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

struct ModelRun {
  int page = 0, x = 0, y = 0, angle = 0, points = 0;
  std::string face, text;
};

std::vector<ModelRun> ModelRuns() {
  std::vector<ModelRun> runs;
  std::ifstream in(AfpTest_TextFixtureDir() + "/text_runs.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    ModelRun r;
    int red = 0, green = 0, blue = 0;
    std::string hex;
    words >> r.page >> r.x >> r.y >> r.angle >> red >> green >> blue >> r.points >> r.face >> hex;
    for (char& c : r.face)
      if (c == '_') c = ' ';
    for (size_t i = 0; i + 1 < hex.size(); i += 2) r.text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    runs.push_back(r);
  }
  return runs;
}

using vk_doccore::TextOf;

struct Recorded {
  std::string text, family;
  double x = 0, y = 0, em = 0;
  VK_MATRIX m{1, 0, 0, 1, 0, 0};
};

// The text elements of a document, in order.
std::vector<Recorded> TextElements(DocCoreHandle doc) {
  std::vector<Recorded> out;
  DocCoreHandle children = nullptr;
  if (V_DC_IterateElementChildren(doc, &children) != VK_SUCCESS) return out;
  for (; V_DC_MoreElementChildren(children) == 1; V_DC_NextElementChild(children)) {
    DocCoreHandle element = nullptr;
    if (V_DC_GetElementChild(children, &element) != VK_SUCCESS) continue;
    uint32_t kind = 0;
    if (V_DC_GetUINT32(element, "#4", &kind) == VK_SUCCESS && (kind == 12 || kind == 13)) {
      Recorded r;
      r.text = TextOf(element, "#24");
      r.family = TextOf(element, "#48");
      V_DC_GetDOUBLE(element, "#49", &r.em);
      double origin[4] = {0, 0, 0, 0};
      if (V_DC_GetPOINTD(element, "#9", origin) != VK_SUCCESS) V_DC_GetRECTD(element, "#13", origin);
      r.x = origin[0];
      r.y = origin[1];
      V_DC_GetMATRIX(element, "#5", &r.m);
      out.push_back(r);
    }
    V_DC_DeleteHandle(element);
  }
  V_DC_DeleteHandle(children);
  return out;
}

// One page of the text fixture drawn on the document-core road.
std::vector<Recorded> PageThroughDocCore(int page) {
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.XResolution = settings.YResolution = 96;
  DocCoreHandle doc = vk_doccore::PageOntoDocCore(AfpTest_TextFixtureDir() + "/text_pages.afp", page, &settings);
  std::vector<Recorded> out;
  if (!doc) return out;
  // The recorded elements stay in the document after the engine is gone.
  // (Its JSON export takes editable documents only, so they are read here.)
  out = TextElements(doc);
  V_DC_DestroyDocument(doc);
  return out;
}

// The point a rotation leaves in place: the print position it turns about.
bool FixedPoint(const VK_MATRIX& m, double* x, double* y) {
  const double a = 1 - m.m11, b = -m.m21, c = -m.m12, d = 1 - m.m22;
  const double det = a * d - b * c;
  if (std::fabs(det) < 1e-9) return false;
  *x = (m.dx * d - b * m.dy) / det;
  *y = (a * m.dy - c * m.dx) / det;
  return true;
}

TEST(AfpDocCoreRoad, EachRunIsOneTextElementWithItsConvertedTextAtItsOrigin) {
  const std::vector<ModelRun> model = ModelRuns();
  ASSERT_GT(model.size(), 30u);
  // Pages 5 and 6 draw text from an included segment and overlay.
  int pages = 0;
  for (const ModelRun& r : model) pages = std::max(pages, r.page);
  ASSERT_EQ(pages, 6);
  for (int page = 1; page <= pages; ++page) {
    std::vector<const ModelRun*> runs;
    for (const ModelRun& r : model)
      if (r.page == page) runs.push_back(&r);
    const std::vector<Recorded> got = PageThroughDocCore(page);
    size_t next = 0;
    for (const ModelRun* r : runs) {
      ASSERT_LT(next, got.size()) << "page " << page << ": no element for " << r->text;
      const Recorded& first = got[next];
      // A spaced run is drawn a character at a time: its elements join to the text.
      std::string text = first.text;
      while (text != r->text && text.size() < r->text.size() && next + 1 < got.size()) text += got[++next].text;
      ++next;
      EXPECT_EQ(text, r->text) << "page " << page;
      EXPECT_EQ(first.family, r->face) << r->text;
      const double em = std::trunc(r->points * 10 * 96 / 72.0) / 10;
      if (r->angle == 0) {
        EXPECT_NEAR(first.x, r->x, 1.0) << r->text;
        // Placed by its top: above the baseline by less than the em.
        EXPECT_LT(first.y, r->y) << r->text;
        EXPECT_GT(first.y, r->y - em * 1.1) << r->text;
      } else {
        double cx = 0, cy = 0;
        ASSERT_TRUE(FixedPoint(first.m, &cx, &cy)) << r->text;
        EXPECT_NEAR(cx, r->x, 1.0) << r->text;
        EXPECT_NEAR(cy, r->y, 1.0) << r->text;
      }
    }
    EXPECT_EQ(next, got.size()) << "page " << page << ": elements beyond the runs";
  }
}

}  // namespace
