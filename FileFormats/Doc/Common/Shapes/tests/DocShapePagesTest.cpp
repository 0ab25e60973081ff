// Shapes and pictures through the plug-in's pages against LibreOffice's.
//
// Linked text boxes: LibreOffice's DOC of two
// chained page-anchored boxes (make_doc_linked_box_fixtures.py), the first
// too small for its text, drawn at 96 dpi into a recording engine. The words
// drawn inside each box are those pdftotext finds inside it on LibreOffice's
// page, and none of the chain's words is drawn twice. The recording engine
// sees the layout's 150-dpi pixels, which the page's transform scales.
//
// Inline pictures (make_doc_inline_picture_fixtures.py: PNG, cropped, grey,
// black and white, JPEG, BMP), the page at 150 dpi against pdftoppm -r 150
// of LibreOffice's PDF: each picture's ink box within 3 pixels of
// LibreOffice's, and a blurred SSIM of at least 0.9 in its box.
//
// Floating rectangles anchored to the page, the margin, the paragraph and
// the character, from offsets and aligned (make_doc_anchor_page_fixtures.py):
// each one's ink box within 3 pixels of LibreOffice's at 150 dpi, except
// left and right alignment to the page, whose own rule puts the shape's edge
// on the page's (LibreOffice keeps them off the edge by the page's margin
// of printing).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocHostPages.h"
#include "PageCompare.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-linked-boxes", "make_doc_linked_box_fixtures.py", {"make_doc_page_fixtures.py"});
  return folder;
}

struct Rect {
  std::string name;
  double left = 0, top = 0, right = 0, bottom = 0;
  // Text starts at the frame's edge in both renderers: a 3-pixel band counts.
  bool Holds(double x, double y) const {
    return x >= left - 3 && x <= right + 3 && y >= top - 3 && y <= bottom + 3;
  }
};

constexpr double kLayoutDpi = 150;

// The boxes in layout pixels, in chain order.
std::vector<Rect> Boxes() {
  std::vector<Rect> boxes;
  std::ifstream in(Folder() + "/boxes.tsv");
  const double px = kLayoutDpi / 2.54;
  Rect r;
  double x, y, w, h;
  while (in >> r.name >> x >> y >> w >> h) {
    r.left = x * px;
    r.top = y * px;
    r.right = (x + w) * px;
    r.bottom = (y + h) * px;
    boxes.push_back(r);
  }
  return boxes;
}

// LibreOffice's words whose centre lies in the box (pdftotext -bbox, points).
std::multiset<std::string> TheirWords(const Rect& box) {
  std::multiset<std::string> words;
  const std::string bbox = Read(Folder() + "/linked-1.bbox");
  static const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  const double px = kLayoutDpi / 72;
  for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator(); ++it) {
    const double cx = (std::stod((*it)[1]) + std::stod((*it)[3])) / 2 * px;
    const double cy = (std::stod((*it)[2]) + std::stod((*it)[4])) / 2 * px;
    if (box.Holds(cx, cy))
      for (const std::string& w : Words((*it)[5])) words.insert(w);
  }
  return words;
}

TEST(DocShapePages, LinkedTextBoxesContinueTheirTextAsLibreOfficeDoes) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::vector<Rect> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/linked.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  const HostPage drawn = DrawIntoEngine(document, 1);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  std::multiset<std::string> chained;
  for (const Rect& box : boxes) {
    SCOPED_TRACE(box.name);
    // A string belongs to the box its starting point (its line's top) lies in.
    std::multiset<std::string> mine;
    for (const DrawnString& s : strings)
      if (box.Holds(s.x, s.y))
        for (const std::string& w : Words(s.text)) mine.insert(w);
    const std::multiset<std::string> theirs = TheirWords(box);
    ASSERT_GT(theirs.size(), 5u);
    std::ostringstream ours;
    for (const std::string& w : mine) ours << w << ' ';
    EXPECT_GE(F1(mine, theirs), 0.98) << mine.size() << " words drawn, " << theirs.size() << " in LibreOffice's box: "
                                      << ours.str();
    chained.insert(mine.begin(), mine.end());
  }
  // The chain's text once: the first box's words do not come back in the second.
  EXPECT_EQ(chained.count("Chained"), 1u);
  EXPECT_EQ(Words(drawn.text).count("Chained"), 1u);
}

// The ink boxes of the pictures, one a paragraph: bands of rows holding
// ink (more than a light grey), each band's columns of ink.
std::vector<page_compare::Box> PictureBoxes(const page_compare::Page& page) {
  std::vector<page_compare::Box> boxes;
  auto ink = [&](int x, int y) {
    const uint8_t* p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
    return 765 - p[0] - p[1] - p[2] > 60;
  };
  page_compare::Box band;
  int blank = 0;
  for (int y = 0; y < page.height; ++y) {
    bool any = false;
    for (int x = 0; x < page.width; ++x)
      if (ink(x, y)) {
        any = true;
        band.left = std::min(band.left, x);
        band.right = std::max(band.right, x);
      }
    if (any) {
      if (!band.Found()) band.top = y;
      band.bottom = y;
      blank = 0;
    } else if (band.bottom >= 0 && ++blank >= 4) {
      boxes.push_back(band);
      band = page_compare::Box{};
    }
  }
  if (band.bottom >= 0) boxes.push_back(band);
  return boxes;
}

// LibreOffice's page 1 of the fixture (page.ppm) and ours at 150 dpi, of one size.
void LoadBothPages(const std::string& folder, const char* doc, page_compare::Page* theirs, page_compare::Page* ours) {
  *theirs = page_compare::ReadPpm(folder + "/page.ppm");
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((folder + "/" + doc).c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  const int status = page_compare::LoadHostPage(document, 1, 150, ours);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
  ASSERT_EQ(ours->width, theirs->width);
  ASSERT_EQ(ours->height, theirs->height);
}

TEST(DocShapePages, InlinePicturesLieAndLookAsLibreOfficeDrewThem) {
  static const std::string folder =
      ScriptFixtures("vk-doc-inline-pictures", "make_doc_inline_picture_fixtures.py", {"make_doc_page_fixtures.py"});
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  page_compare::Page theirs, ours;
  ASSERT_NO_FATAL_FAILURE(LoadBothPages(folder, "pictures.doc", &theirs, &ours));
  const std::vector<page_compare::Box> mine = PictureBoxes(ours), lo = PictureBoxes(theirs);
  const size_t count = static_cast<size_t>(std::atoi(Read(folder + "/count.txt").c_str()));
  ASSERT_EQ(lo.size(), count);
  ASSERT_EQ(mine.size(), count);
  const char* names[] = {"plain", "cropped", "grey", "black and white", "JPEG", "BMP"};
  for (size_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k < 6 ? names[k] : "picture");
    EXPECT_LE(mine[k].Distance(lo[k]), 3) << "ours " << mine[k].Text() << ", LibreOffice " << lo[k].Text();
    EXPECT_GE(page_compare::BlurredSsim(ours, theirs, lo[k].left - 8, lo[k].top - 8, lo[k].right + 9, lo[k].bottom + 9),
              0.9);
  }
}

TEST(DocShapePages, AnchoredShapesLieWhereLibreOfficeDrewThem) {
  static const std::string folder =
      ScriptFixtures("vk-doc-anchor-pages", "make_doc_anchor_page_fixtures.py", {"make_doc_page_fixtures.py"});
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  page_compare::Page theirs, ours;
  ASSERT_NO_FATAL_FAILURE(LoadBothPages(folder, "anchors.doc", &theirs, &ours));
  std::ifstream colours(folder + "/colours.tsv");
  int count = 0;
  for (page_compare::Rgb c; colours >> c.name >> c.r >> c.g >> c.b; ++count) {
    const page_compare::Box mine = page_compare::ColourBox(ours, c), lo = page_compare::ColourBox(theirs, c);
    ASSERT_TRUE(lo.Found()) << c.name;
    ASSERT_TRUE(mine.Found()) << c.name;
    const bool ownRule = c.name.rfind("page-left", 0) == 0 || c.name.rfind("page-right", 0) == 0;
    if (ownRule) {
      // Same size and height; across, on the page's edge.
      EXPECT_LE(std::abs((mine.right - mine.left) - (lo.right - lo.left)), 3) << c.name;
      EXPECT_LE(std::abs(mine.top - lo.top), 3) << c.name;
      EXPECT_EQ(c.name == "page-left" ? mine.left : ours.width - 1 - mine.right, 0) << c.name << " " << mine.Text();
    } else {
      EXPECT_LE(mine.Distance(lo), 3) << c.name << ": ours " << mine.Text() << ", LibreOffice " << lo.Text();
    }
  }
  EXPECT_EQ(count, 9);
}

}  // namespace
