// Pages of the plug-in against LibreOffice's print of the same workbook
// (fixtures/page.xls and its pages from make_page_fixture.py: margins 0, no
// header or footer, US Letter at 100 %): the page count, the words each page
// draws against pdftotext's words of that page, and the blurred similarity
// of each page against pdftoppm's picture of it at 96 dpi.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PageCompare.h"
#include "RecordingEngine.h"
#include "Workbook.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace xls_plugin_road_test {

std::string RoadFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

RenderSettings LetterAt96() {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = s.YResolution = 96;
  s.PageSizeMode = 1;
  s.PageWidth = 8.5;
  s.PageHeight = 11;
  return s;
}

// LibreOffice's words of each page (1-based) and its page count.
int32_t ReferenceWords(std::map<int32_t, std::multiset<std::string>>* words) {
  std::ifstream in(RoadFixture("page.words.tsv"));
  std::string line;
  int32_t pages = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.compare(0, tab, "pages") == 0)
      pages = std::atoi(line.c_str() + tab + 1);
    else
      (*words)[std::atoi(line.substr(0, tab).c_str())].insert(line.substr(tab + 1));
  }
  return pages;
}

double BagF1(const std::multiset<std::string>& ours, const std::multiset<std::string>& theirs) {
  std::multiset<std::string> left = theirs;
  size_t common = 0;
  for (const std::string& w : ours) {
    auto it = left.find(w);
    if (it != left.end()) {
      ++common;
      left.erase(it);
    }
  }
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1 : 0;
  const double p = static_cast<double>(common) / ours.size(), r = static_cast<double>(common) / theirs.size();
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

struct RoadLoad {
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterLoadRecord record{};
  std::string name = RoadFixture("page.xls");
  page_compare::PagePixels page;
  RoadLoad(int32_t number, vkdrw::Engine* engine) {
    V_InitFileInfo(&info);
    options.uStructSize = sizeof options;
    options.PageNumber = number;
    record.FileName = name.c_str();
    record.FileInfo = &info;
    record.Options = &options;
    record.Settings = LetterAt96();
    record.Engine = engine;
    record.UserData = this;
    record.Callback = [](FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t count,
                         void* user) -> int {
      auto* self = static_cast<RoadLoad*>(user);
      self->page.width = bitmap->Width;
      self->page.height += count;
      self->page.bgr.insert(self->page.bgr.end(), row, row + static_cast<size_t>(bitmap->Width) * 3 * count);
      return 1;
    };
  }
};

TEST(XlsPluginAgainstLibreOffice, PageCountWordsAndBlurredSimilarity) {
  std::map<int32_t, std::multiset<std::string>> theirWords;
  const int32_t pages = ReferenceWords(&theirWords);
  ASSERT_EQ(pages, 2);
  {
    FilterFileInfo info{};
    V_InitFileInfo(&info);
    FilterLoadOptions options{};
    options.uStructSize = sizeof options;
    options.PageNumber = 1;
    FilterInfoRecord record{};
    const std::string name = RoadFixture("page.xls");
    record.FileName = name.c_str();
    const VKRHANDLE file = V_RedirectedOpenA(name.c_str(), 0x8000, 0x100);
    record.File = file;
    record.FileInfo = &info;
    record.Options = &options;
    record.Settings = LetterAt96();
    ASSERT_EQ(fltInfo(&record), VK_SUCCESS);
    V_RedirectedClose(file);
    EXPECT_EQ(info.TotalPages, pages);
    EXPECT_EQ(info.Width, 816);
    EXPECT_EQ(info.Height, 1056);
  }
  for (int32_t n = 1; n <= pages; ++n) {
    RoadLoad rows(n, nullptr);
    ASSERT_EQ(fltLoad(&rows.record), VK_SUCCESS);
    page_compare::PagePixels theirs;
    ASSERT_EQ(page_compare::LoadReference(RoadFixture("page-" + std::to_string(n) + ".png"), &theirs), VK_SUCCESS);
    ASSERT_EQ(rows.page.width, theirs.width);
    ASSERT_EQ(rows.page.height, theirs.height);
    const double ssim = page_compare::Ssim(rows.page, theirs, 0, 0, theirs.width, theirs.height);
    // The words our painter draws, recorded on the host's engine.
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(
        V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 816, 1056, 24, 1, nullptr, 1, nullptr, 0),
        VK_SUCCESS);
    vkdrw::Engine* engine = nullptr;
    ASSERT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap), VK_SUCCESS);
    RecordingEngine recorder(engine);
    RoadLoad drawn(n, &recorder);
    EXPECT_EQ(fltLoad(&drawn.record), VK_SUCCESS);
    EXPECT_EQ(drawn.page.height, 0);  // nothing handed over as rows
    std::multiset<std::string> ours;
    for (const std::string& call : recorder.With("text '")) {
      std::istringstream words(call.substr(6, call.rfind("' at ") - 6));
      for (std::string w; words >> w;) ours.insert(w);
    }
    V_Drw_Destroy(engine);
    V_FreeBitmap(&bitmap);
    const double f1 = BagF1(ours, theirWords[n]);
    std::printf("page.xls page %d: blurred similarity %.3f, words F1 %.3f\n", n, ssim, f1);
    EXPECT_GE(ssim, 0.85) << n;
    EXPECT_GE(f1, 0.98) << n;
  }
}

}  // namespace xls_plugin_road_test
