// Text inside DOC shapes through the plug-in, against LibreOffice's PDF of
// the same DOC (scripts/fixtures/make_doc_shape_text_fixtures.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DocHostPages.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_shape_text_test {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-shape-text", "make_doc_shape_text_fixtures.py", {"make_doc_pitch_fixtures.py"});
  return folder;
}

// A label anchored at the top, in the middle or at the bottom of its
// rectangle stands where LibreOffice draws it (every label stood at the top
// before), centred across the box.
TEST(DocShapeText, LabelsStandWhereTheirAnchorPutsThem) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  OpenedDocument doc = OpenDocument(Folder() + "/labels.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  EXPECT_EQ(doc.pages, std::atoi(Read(Folder() + "/labels.pages").c_str()));
  const HostPage drawn = DrawIntoEngine(doc.document, 1);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  EXPECT_GE(F1(Words(drawn.text), Words(Read(Folder() + "/labels-1.txt"))), 0.97);
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  constexpr double kPoints = 72.0 / 150;  // layout pixels of 150 dpi
  for (const char* name : {"Upper", "Middle", "Lower"}) {
    SCOPED_TRACE(name);
    double x = -1, y = -1;
    for (const PdfWord& w : PdfWords(Folder() + "/labels-1.words"))
      if (w.text == name) {
        x = w.xMin;
        y = w.yMin;
      }
    ASSERT_GE(y, 0);
    const std::string label = std::string(name) + " label";
    int found = 0;
    for (const DrawnString& s : strings) {
      if (s.text != label) continue;
      ++found;
      EXPECT_NEAR(s.y * kPoints, y, 1.5);
      EXPECT_NEAR(s.x * kPoints, x, 2.0);
    }
    EXPECT_EQ(found, 1);
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

}  // namespace doc_shape_text_test
