// Right, centre and dotted tab stops through the plug-in, against
// LibreOffice's PDF of the same DOC (scripts/fixtures/make_doc_tab_fixtures.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "DocHostPages.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_tab_stops_test {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-tabs", "make_doc_tab_fixtures.py", {"make_doc_pitch_fixtures.py"});
  return folder;
}

bool IsAnchor(const std::string& w) { return w == "Page" || w == "Sheet" || w.compare(0, 6, "Middle") == 0; }

bool Digits(const std::string& w) { return !w.empty() && w.find_first_not_of("0123456789") == std::string::npos; }

// The header's "Page N of 1234567" and each row's "Sheet N of 9 totalK"
// after a right stop at the margin start where LibreOffice's do (they ran
// past the margin when the stop was taken as a left one and the text after
// the page field was left out of the alignment), the centred "MiddleK"
// likewise; a dotted leader's number ends at the margin, its dots on their
// line's baseline.
TEST(DocTabStops, TextAfterRightAndCentreStopsStartsWhereLibreOfficesDoes) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  OpenedDocument doc = OpenDocument(Folder() + "/tabs.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t pages = std::atoi(Read(Folder() + "/tabs.pages").c_str());
  EXPECT_EQ(doc.pages, pages);
  for (int32_t page = 1; page <= std::min(doc.pages, pages); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::vector<PdfWord> theirs = PdfWords(Folder() + "/tabs-" + std::to_string(page) + ".words");
    ASSERT_FALSE(theirs.empty());
    // LibreOffice's anchors with the page number after each "Page" or
    // "Sheet"; a digit's width from the header's number.
    std::vector<std::pair<std::string, double>> loAnchors, loNumbers;
    double digit = 0;
    for (size_t k = 0; k < theirs.size(); ++k) {
      const PdfWord& w = theirs[k];
      if (IsAnchor(w.text)) loAnchors.push_back({w.text, w.xMin});
      if (k > 0 && Digits(w.text) && (theirs[k - 1].text == "Page" || theirs[k - 1].text == "Sheet")) {
        loAnchors.push_back({w.text, w.xMin});
        if (digit == 0) digit = (w.xMax - w.xMin) / double(w.text.size());
      }
    }
    ASSERT_GT(digit, 0);
    for (const PdfWord& w : theirs) {
      const size_t dots = w.text.find("..");
      const size_t digits = w.text.find_last_not_of("0123456789");
      if (dots != std::string::npos && digits != std::string::npos && digits + 1 < w.text.size())
        loNumbers.push_back({w.text.substr(digits + 1), w.xMax - digit * double(w.text.size() - digits - 1)});
    }
    ASSERT_GE(loNumbers.size(), 5u);

    const HostPage drawn = DrawIntoEngine(doc.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
    std::vector<std::pair<std::string, double>> ourAnchors, ourNumbers;
    constexpr double kPoints = 72.0 / 150;  // layout pixels of 150 dpi
    for (size_t k = 0; k < strings.size(); ++k) {
      std::string first;
      std::istringstream(strings[k].text) >> first;
      if (IsAnchor(first)) ourAnchors.push_back({first, strings[k].x * kPoints});
      if (k > 0 && Digits(strings[k].text)) {
        std::string before;
        std::istringstream(strings[k - 1].text) >> before;
        if (before == "Page" || before == "Sheet") ourAnchors.push_back({strings[k].text, strings[k].x * kPoints});
        if (strings[k - 1].text == ".") ourNumbers.push_back({strings[k].text, strings[k].x * kPoints});
      }
      // Every leader dot on the line of the text before the dots.
      if (strings[k].text == "." && k > 0) {
        size_t line = k;
        while (line > 0 && strings[line].text == ".") --line;
        EXPECT_NEAR(strings[k].y, strings[line].y, 0.5) << strings[line].text;
      }
    }
    auto expectSame = [](const std::vector<std::pair<std::string, double>>& ours,
                         const std::vector<std::pair<std::string, double>>& lo, const char* what) {
      ASSERT_EQ(ours.size(), lo.size()) << what;
      for (size_t k = 0; k < ours.size(); ++k) {
        EXPECT_EQ(ours[k].first, lo[k].first) << what << " " << k;
        EXPECT_NEAR(ours[k].second, lo[k].second, 1.5) << what << " " << lo[k].first;
      }
    };
    expectSame(ourAnchors, loAnchors, "anchors");
    expectSame(ourNumbers, loNumbers, "leader numbers");
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

// Numbered contents lines with a hanging indent and a dotted right stop:
// the first tab ends at the hidden stop where the later lines start (1 in
// from the margin), as LibreOffice's titles do, not at the right stop.
TEST(DocTabStops, HangingNumbersTabToTheLeftIndent) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  OpenedDocument doc = OpenDocument(Folder() + "/hang.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  std::vector<std::pair<std::string, double>> lo, ours;
  for (const PdfWord& w : PdfWords(Folder() + "/hang-1.words"))
    if (w.text.compare(0, 5, "Title") == 0) lo.push_back({w.text, w.xMin});
  ASSERT_EQ(lo.size(), 8u);
  const HostPage drawn = DrawIntoEngine(doc.document, 1);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  constexpr double kPoints = 72.0 / 150;  // layout pixels of 150 dpi
  for (const DrawnString& s : DrawnStrings(drawn.calls)) {
    std::string first;
    std::istringstream(s.text) >> first;
    if (first.compare(0, 5, "Title") == 0) ours.push_back({first, s.x * kPoints});
  }
  ASSERT_EQ(ours.size(), lo.size());
  for (size_t k = 0; k < ours.size(); ++k) {
    EXPECT_EQ(ours[k].first, lo[k].first);
    EXPECT_NEAR(ours[k].second, lo[k].second, 1.5) << lo[k].first;
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

}  // namespace doc_tab_stops_test
