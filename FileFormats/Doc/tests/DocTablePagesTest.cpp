// Tables of LibreOffice's DOC files (scripts/fixtures/make_doc_table_fixtures.py)
// through the file host, page by page against LibreOffice's PDF of the same
// file: rows split over pages under their repeated header row, rows that may
// not split kept whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "DocHostPages.h"
#include "VkFixtureCache.h"

namespace doc_table_pages_test {

using namespace doc_host_pages;

// The fixtures, made once per test program ("" when they cannot be).
const std::string& Folder() {
  static const std::string folder = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const char* python = std::getenv("VK_PYTHON");
    if (!scripts || !python) return std::string();
    const std::string script = std::string(scripts) + "/make_doc_table_fixtures.py";
    const uint64_t key = vk_fixture_cache::HashFile(std::string(scripts) + "/make_doc_page_fixtures.py",
                                                    vk_fixture_cache::HashFile(script));
    const std::string dir = vk_fixture_cache::KeyedFolder("vk-doc-tables", key);
    const bool made = vk_fixture_cache::MakeOnceByCommand(
        dir, "made", std::string(python) + " '" + script + "' '" + dir + "' >/dev/null 2>&1");
    return made ? dir : std::string();
  }();
  return folder;
}

// The page (from 1) of each labelled paragraph's label: leftNN, rightNN, keepNN.
void Labels(const std::multiset<std::string>& words, int32_t page, std::map<std::string, int32_t>* out) {
  for (const std::string& w : words)
    for (const char* label : {"left", "right", "keep"})
      if (w.size() == std::strlen(label) + 2 && w.compare(0, std::strlen(label), label) == 0 &&
          std::isdigit(static_cast<unsigned char>(w.back())))
        out->emplace(w, page);
}

// A row whose cells hold more than a page splits over three pages, each
// page showing the header row again; the row that may not split moves to the
// next page whole. Every page's words are LibreOffice's, and every labelled
// paragraph of the split rows starts on LibreOffice's page.
TEST(DocTablePages, SplitRowsMatchLibreOffice) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string path = Folder() + "/split.doc";
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS) << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  const int32_t expected = std::atoi(Read(Folder() + "/split.pages").c_str());
  ASSERT_GE(expected, 4);
  EXPECT_EQ(info.TotalPages, expected);
  std::map<std::string, int32_t> ours, theirs;
  std::vector<std::string> pairs;
  for (int32_t page = 1; page <= std::min(info.TotalPages, expected); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::multiset<std::string> mine = Words(drawn.text);
    const std::multiset<std::string> lo = Words(Read(Folder() + "/split-" + std::to_string(page) + ".txt"));
    EXPECT_GE(F1(mine, lo), 0.97) << mine.size() << " words drawn, " << lo.size() << " in LibreOffice's page";
    // The header row opens every page of the table after the first.
    if (page > 1 && page < expected) EXPECT_EQ(mine.count("Head"), 2u) << drawn.text;
    Labels(mine, page, &ours);
    Labels(lo, page, &theirs);
    FileHostLoadRequest request{};
    request.uStructSize = sizeof request;
    request.Page = page;
    request.BitsPerPixel = 24;
    request.Settings = At96();
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
    const std::string picture = Folder() + "/ours-split-" + std::to_string(page) + ".ppm";
    ASSERT_TRUE(WritePpm(bitmap, picture));
    V_FreeBitmap(&bitmap);
    pairs.push_back(picture);
    pairs.push_back(Folder() + "/split-" + std::to_string(page) + ".png");
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_GE(theirs.size(), 40u);
  for (const auto& label : theirs) EXPECT_EQ(ours[label.first], label.second) << label.first;
  const std::vector<double> ssim = Similarities(pairs);
  ASSERT_EQ(ssim.size() * 2, pairs.size());
  for (size_t k = 0; k < ssim.size(); ++k) EXPECT_GE(ssim[k], 0.85) << "page " << k + 1;
}

}  // namespace doc_table_pages_test
