// Linked text boxes through the plug-in's pages: LibreOffice's DOC of two
// chained page-anchored boxes (make_doc_linked_box_fixtures.py), the first
// too small for its text, drawn at 96 dpi into a recording engine. The words
// drawn inside each box are those pdftotext finds inside it on LibreOffice's
// page, and none of the chain's words is drawn twice. The recording engine
// sees the layout's 150-dpi pixels, which the page's transform scales.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocHostPages.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-linked-boxes", "make_doc_linked_box_fixtures.py", "make_doc_page_fixtures.py");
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

}  // namespace
