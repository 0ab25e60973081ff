// Headers, footers and footnotes on rendered pages: the words our render
// hands to a host engine, page by page, against pdftotext of LibreOffice's
// PDF of the same fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "RecordingEngine.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_area_pages_test {

const std::string& AreaPagesDir() {
  static std::string dir;
  if (dir.empty()) {
    dir = ::testing::TempDir() + "/docx_area_pages";
    const std::string script = std::string(std::getenv("VK_FIXTURE_SCRIPTS")) + "/make_docx_area_pages.py";
    DocxTest_Run(DocxTest_Python() + " " + script + " " + dir);
  }
  return dir;
}

// Letter words only: marks and page furniture are digits, and pdftotext
// glues a footnote mark to the word before it.
std::vector<std::string> LetterWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  std::sort(words.begin(), words.end());
  return words;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The texts of "text '...'" calls.
std::string DrawnText(const RecordingEngine& engine) {
  std::string all;
  for (const std::string& call : engine.With("text '")) {
    const size_t end = call.rfind("' ");
    if (end != std::string::npos && end > 6) all += call.substr(6, end - 6) + " ";
  }
  return all;
}

struct AreaRender {
  int status = VK_ERR_NO_MEMORY;
  std::string text;
};

AreaRender RenderWords(const std::string& path, DocxLoadContext* context, int32_t page) {
  AreaRender result;
  vkdrw::Engine* real = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS || !real) return result;
  {
    RecordingEngine engine(real);
    VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    RenderSettings settings{};
    settings.uStructSize = sizeof settings;
    settings.XResolution = settings.YResolution = 96;
    FilterLoadRecord load{};
    load.Engine = &engine;
    result.status = DocxRenderPage(file, &load, nullptr, page, context, &settings);
    V_RedirectedClose(file);
    result.text = DrawnText(engine);
  }
  V_Drw_Destroy(real);
  return result;
}

}  // namespace docx_area_pages_test

// Per page, the letter words of header, footer, body and footnotes that
// LibreOffice's PDF shows are the words our page draws.
TEST(DocxAreaPages, HeaderFooterAndFootnoteWordsMatchLibreOffice) {
  using namespace docx_area_pages_test;
  const std::string& dir = AreaPagesDir();
  for (const char* name : {"hdrpages", "footnotes"}) {
    const std::string path = dir + "/" + name + ".docx";
    const int32_t pages = std::atoi(FileText(dir + "/" + name + ".pages").c_str());
    ASSERT_GE(pages, 1) << name;
    DocxLoadContext* context = DocxLoadContext::New();
    ASSERT_NE(context, nullptr);
    VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    ASSERT_NE(file, -1);
    RenderSettings settings{};
    settings.uStructSize = sizeof settings;
    ASSERT_EQ(DocxDocument_Load(file, context, &settings, nullptr, nullptr, nullptr), VK_SUCCESS) << name;
    V_RedirectedClose(file);
    EXPECT_EQ(context->pageCount, pages) << name;
    for (int32_t page = 1; page <= std::min(pages, context->pageCount); ++page) {
      const AreaRender ours = RenderWords(path, context, page);
      ASSERT_EQ(ours.status, VK_SUCCESS) << name << " page " << page;
      const std::string theirs = FileText(dir + "/" + name + "-" + std::to_string(page) + ".txt");
      EXPECT_EQ(LetterWords(ours.text), LetterWords(theirs)) << name << " page " << page << "\nours: " << ours.text
                                                             << "\ntheirs: " << theirs;
    }
    DocxLoadContext::Release(context);
  }
}

// Four threads render the pages of one load at once (ThreadSanitizer too):
// each draws the words one thread draws.
TEST(DocxAreaPages, ConcurrentRendersDrawTheSameWords) {
  using namespace docx_area_pages_test;
  const std::string path = AreaPagesDir() + "/footnotes.docx";
  DocxLoadContext* context = DocxLoadContext::New();
  ASSERT_NE(context, nullptr);
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  ASSERT_NE(file, -1);
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  ASSERT_EQ(DocxDocument_Load(file, context, &settings, nullptr, nullptr, nullptr), VK_SUCCESS);
  V_RedirectedClose(file);
  const AreaRender single = RenderWords(path, context, 1);
  ASSERT_EQ(single.status, VK_SUCCESS);
  ASSERT_FALSE(single.text.empty());
  std::vector<AreaRender> results(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = RenderWords(path, context, 1); });
  for (auto& thread : threads) thread.join();
  for (const AreaRender& result : results) {
    EXPECT_EQ(result.status, VK_SUCCESS);
    EXPECT_EQ(result.text, single.text);
  }
  DocxLoadContext::Release(context);
}
