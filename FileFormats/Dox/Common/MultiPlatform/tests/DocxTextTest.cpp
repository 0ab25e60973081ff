// Text lines of the body layout: character fitting, and pages against
// LibreOffice's PDF of the same python-docx fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxText.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_text_test {

// Every character 10 wide.
double TenEach(void*, const char*, int32_t) { return 10; }

struct FitCase {
  const char* text;
  double limit;
  int32_t expected;
};

std::string TextFixtureDir() {
  static std::string dir;
  if (dir.empty()) {
    dir = ::testing::TempDir() + "/docx_text_fixtures";
    const std::string script = std::string(std::getenv("VK_FIXTURE_SCRIPTS")) + "/make_docx_text_fixtures.py";
    DocxTest_Run(DocxTest_Python() + " " + script + " " + dir);
  }
  return dir;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace docx_text_test

using docx_text_test::FitCase;

TEST(DocxTextFit, TakesWholeCharactersAndAtLeastOne) {
  const FitCase cases[] = {
      {"abcdef", 35, 3},              // three fit
      {"abcdef", 5, 1},               // nothing fits: one character, not two
      {"\xC3\xA9" "abc", 5, 2},       // a two-byte first character whole
      {"\xF0\x9F\x98\x80" "a", 5, 4}, // a four-byte one
      {"\xFF" "abc", 5, 1},           // an invalid byte counts one
      {"ab", 1000, 2},                // all of it
  };
  for (const FitCase& c : cases) {
    double fitted = -1;
    const int32_t end = static_cast<int32_t>(std::strlen(c.text));
    EXPECT_EQ(DocxText_FitIndex(c.text, 0, end, c.limit, docx_text_test::TenEach, nullptr, &fitted), c.expected)
        << c.text << " " << c.limit;
    EXPECT_GT(fitted, 0);
  }
}

TEST(DocxTextPages, PageCountAndInkMatchLibreOffice) {
  const std::string dir = docx_text_test::TextFixtureDir();
  const std::vector<std::string> pages = docx_text_test::ReadLines(dir + "/text.pages");
  ASSERT_GE(pages.size(), 3u);
  const std::string path = dir + "/text.docx";
  DocxLoadContext* context = DocxLoadContext::New();
  ASSERT_NE(context, nullptr);
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  ASSERT_NE(file, -1);
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  ASSERT_EQ(DocxDocument_Load(file, context, &settings, nullptr, nullptr, nullptr), VK_SUCCESS);
  EXPECT_EQ(context->pageCount, static_cast<int32_t>(pages.size()));
  for (int32_t page = 1; page <= context->pageCount; ++page) {
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    FilterLoadRecord load{};
    ASSERT_EQ(DocxRenderPage(file, &load, &bitmap, page, context, &settings), VK_SUCCESS) << page;
    // Text is drawn: a fair share of the page's rows hold dark pixels.
    int32_t inkRows = 0;
    std::vector<uint8_t> row(bitmap.BytesPerLine);
    for (int32_t y = 0; y < bitmap.Height; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      for (int32_t x = 0; x < bitmap.Width * 3; ++x)
        if (row[x] < 96) {
          ++inkRows;
          break;
        }
    }
    EXPECT_GT(inkRows, page < context->pageCount ? bitmap.Height / 4 : 10) << page;
    V_FreeBitmap(&bitmap);
  }
  V_RedirectedClose(file);
  DocxLoadContext::Release(context);
}
