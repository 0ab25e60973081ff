// Print titles of LibreOffice's XLS copies of the print-title fixtures
// (make_sheet_print_title_fixtures.py), printed through the file host onto
// the document-core road: as many pages as LibreOffice's PDF export of the
// same XLS, each with the title rows and columns of the cells it prints
// and the words of LibreOffice's page of its number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SheetPageModes.h"
#include "SheetPrintTitles.h"
#include "VkDocCoreText.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xls_print_titles_test {

std::string FixtureDir() {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures";
}

// The words of the texts a page records on the document-core road.
std::set<std::string> DocumentCoreWords(const std::string& path, int32_t page) {
  std::set<std::string> words;
  DocCoreHandle doc = vk_doccore::PageOntoDocCore(path, page, nullptr);
  DocCoreHandle children = nullptr;
  if (doc && V_DC_IterateElementChildren(doc, &children) == VK_SUCCESS) {
    for (; V_DC_MoreElementChildren(children) == 1; V_DC_NextElementChild(children)) {
      DocCoreHandle element = nullptr;
      if (V_DC_GetElementChild(children, &element) != VK_SUCCESS) continue;
      uint32_t kind = 0;
      if (V_DC_GetUINT32(element, "#4", &kind) == VK_SUCCESS && (kind == 12 || kind == 13)) {
        std::istringstream text(vk_doccore::TextOf(element, "#24"));
        for (std::string word; text >> word;) words.insert(word);
      }
      V_DC_DeleteHandle(element);
    }
    V_DC_DeleteHandle(children);
  }
  if (doc) V_DC_DestroyDocument(doc);
  return words;
}

TEST(XlsPrintTitles, TitlesRepeatOnEveryPrintedPage) {
  const auto expected = sheet_print_titles::LibreOfficePageWords(FixtureDir() + "/print_titles_lo.tsv", ".xls");
  ASSERT_EQ(expected.size(), 2u);
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  sheet_print_titles::ExpectTitlesOnEveryPage(
      expected, [](const std::string& name) { return FixtureDir() + "/" + name; },
      [](const std::string& path) { return sheet_page_modes::PageShots(path).size(); }, DocumentCoreWords,
      true);
}

// LibreOffice's XLS copies of the page-cut fixtures (Letter and A4, both
// orientations, taller rows among its default ones): each printed page holds
// the rows of LibreOffice's page of its number.
TEST(XlsPrintTitles, PrintedPagesCutWhereLibreOfficeCuts) {
  const auto expected = sheet_print_titles::LibreOfficePageWords(FixtureDir() + "/page_cuts_lo.tsv", ".xls");
  ASSERT_EQ(expected.size(), 4u);
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  sheet_print_titles::ExpectLibreOfficePageCuts(
      expected, [](const std::string& name) { return FixtureDir() + "/" + name; },
      [](const std::string& path) { return sheet_page_modes::PageShots(path).size(); }, DocumentCoreWords);
}

// LibreOffice's XLS copies of the header and footer fixtures (HEADER and
// FOOTER records; the first-page texts of a header-footer record): printed,
// each page is its sheet's paper, as many as LibreOffice prints, and holds
// exactly the words of LibreOffice's page of its number, the header's and
// footer's sections and fields with the cells.
TEST(XlsPrintTitles, HeadersAndFootersPrintAsLibreOfficePrintsThem) {
  std::map<std::string, std::vector<std::set<std::string>>> theirs;
  std::ifstream in(FixtureDir() + "/header_footer_lo.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string fixture, word;
    size_t page = 0;
    if (!(fields >> fixture >> page >> word) || page < 1) continue;
    std::vector<std::set<std::string>>& pages = theirs[fixture];
    if (pages.size() < page) pages.resize(page);
    pages[page - 1].insert(word);
  }
  // The third: LibreOffice's copy with a header-footer record added, judged
  // by LibreOffice's pages of the XLSX file with those texts.
  ASSERT_EQ(theirs.size(), 3u);
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  for (const auto& entry : theirs) {
    const std::vector<sheet_page_modes::PageShot> shots = sheet_page_modes::PageShots(FixtureDir() + "/" + entry.first);
    ASSERT_FALSE(shots.empty()) << entry.first;
    const bool a4 = entry.first.find("first") != std::string::npos;
    EXPECT_NEAR(shots[0].width, a4 ? 297 / 25.4 * 150 : 8.5 * 150, 1) << entry.first;
    EXPECT_NEAR(shots[0].height, a4 ? 210 / 25.4 * 150 : 11 * 150, 1) << entry.first;
  }
  sheet_print_titles::ExpectLibreOfficePageCuts(
      theirs, [](const std::string& name) { return FixtureDir() + "/" + name; },
      [](const std::string& path) { return sheet_page_modes::PageShots(path).size(); }, DocumentCoreWords);
}

}  // namespace xls_print_titles_test
