// MOBI books through the real file host and the product engine plug-in
// (headless Chromium): the words of every page (read back by the OCR
// engine) are those libmobi decodes, a code-page 1252 book draws its
// accented letters as the browser draws the same text in UTF-8, and the
// pictures the text refers to are drawn.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "VkInkCompare.h"
#include "VkWordBag.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

// Compares pages that the file host draws from a book with a reference made apart from it. For
// most tests that is a twin: the book's markup as the fixture script wrote it, turned into an HTML
// page, printed to PDF by Chromium and rasterised by pdftoppm, then scored against the host's page
// by InkF1. The first test compares recognised words instead, and the last compares two modes of
// the host with each other. The fixture folder is shared by the whole suite, so each test picks
// its own names for the files it adds.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Gives an empty string for a file that cannot be opened.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Closes the book when the scope ends, also when an ASSERT leaves the test early. It must not be
// copied, or the handle would be closed twice.
struct Document {
  VkFileHostDocument* handle = nullptr;
  ~Document() {
    if (handle) V_FileHostClose(handle);
  }
};

class MobProductRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vk_mob_product_XXXXXX";
    if (!mkdtemp(pattern)) return;
    const std::string cmd = Env("VK_PYTHON") + " '" + Env("VK_FIXTURE_SCRIPTS") + "/make_mobi_fixtures.py' '" + pattern +
                            "' >/dev/null 2>&1";
    // Set only when the script succeeded; a null dir_ is what makes SetUp skip the tests.
    if (std::system(cmd.c_str()) == 0) dir_ = new std::string(pattern);
  }
  static void TearDownTestSuite() {
    if (dir_) std::system(("rm -rf '" + *dir_ + "'").c_str());
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // Both tools are looked for before each test, and a skip here keeps the test body from
    // running.
    if (std::system("command -v chromium >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "no browser or poppler";
    if (!dir_) GTEST_SKIP() << "the fixture script did not run";
  }
  static std::string* dir_;
};

std::string* MobProductRoad::dir_ = nullptr;

TEST_F(MobProductRoad, WordsOfEveryPageAreLibmobisText) {
  const std::string vkdoc = Env("VK_VKDOC");
  if (vkdoc.empty() || access(vkdoc.c_str(), X_OK) != 0) GTEST_SKIP() << "no vkdoc";
  for (const char* book : {"palmdoc_utf8", "huff_utf8"}) {
    SCOPED_TRACE(book);
    const std::string ocr = *dir_ + "/" + book + ".ocr.txt";
    // The tool's output is thrown away, so its exit status is the only sign of failure. The words
    // are read from the file it writes.
    ASSERT_EQ(std::system(("'" + vkdoc + "' ocr '" + *dir_ + "/" + book + ".mobi' --dpi 150 -o '" + ocr + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    // The script's .txt is libmobi's decoding of the book (checked there).
    EXPECT_GE(vk_words::F1(vk_words::Bag(ReadAll(ocr), true), vk_words::Bag(ReadAll(*dir_ + "/" + book + ".txt"), true)), 0.98);
  }
}

TEST_F(MobProductRoad, CodePage1252LettersDrawAsTheirUtf8Twin) {
  // The book's own markup, decoded from code page 1252 and printed by the
  // browser at the engine's paper (8.5 x 11 in, its own print margins).
  const std::string twin = *dir_ + "/twin.html";
  // The text is written out as UTF-8, so the twin has to declare that charset. The replacement is
  // limited to the first head element and also sets the paper size.
  const std::string convert = Env("VK_PYTHON") + " -c \"import sys; t = open(sys.argv[1], encoding='cp1252').read(); "
                              "t = t.replace('<head>', '<head><meta charset=\\\"utf-8\\\"><style>@page { size: 8.5in 11in }</style>', 1); "
                              "open(sys.argv[2], 'w', encoding='utf-8').write(t)\" '" +
                              *dir_ + "/palmdoc_1252.txt' '" + twin + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  const std::string pdf = *dir_ + "/twin.pdf";
  ASSERT_EQ(std::system(("TMPDIR=/tmp chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" + *dir_ +
                         "/profile' --print-to-pdf='" + pdf + "' 'file://" + twin + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  // 96 dpi on 8.5 x 11 inches gives 816 x 1056 pixels, the same resolution that LoadGreyPage is
  // asked for below. With -singlefile the output is twin.pgm, without a page number in its name.
  ASSERT_EQ(std::system(("pdftoppm -gray -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + *dir_ + "/twin'").c_str()), 0);
  vk_ink::Grey theirs, ours;
  ASSERT_TRUE(vk_ink::ReadPgm(*dir_ + "/twin.pgm", &theirs));
  Document book;
  ASSERT_EQ(V_FileHostOpenA((*dir_ + "/palmdoc_1252.mobi").c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS)
      << V_FileHostLastError();
  ASSERT_TRUE(vk_ink::LoadGreyPage(book.handle, 1, 96, &ours)) << V_FileHostLastError();
  EXPECT_GE(vk_ink::InkF1(ours, theirs), 0.97) << "\"Caf\xC3\xA9 cr\xC3\xA8me\" as the browser draws it";
}

// A KF8 book keeps its style sheets as further flows of the text: the page
// is the browser's print of the markup with them in place (a heading rule,
// square bullets, large bold items), not of the bare markup.
TEST_F(MobProductRoad, Kf8StyleSheetFlowsStyleThePage) {
  const std::string twin = *dir_ + "/kf8_twin.html", bare = *dir_ + "/kf8_bare.html";
  std::string styled = ReadAll(*dir_ + "/kf8_css.txt");
  // Makes sure that the fixture really carries style sheets; without them the comparison would
  // prove nothing.
  ASSERT_NE(styled.find("<style>"), std::string::npos);
  const std::string paper = "<style>@page { size: 8.5in 11in }</style>";
  // 6 is the length of "<head>", so the paper rule goes right behind the tag.
  styled.insert(styled.find("<head>") + 6, paper);
  std::string unstyled = styled;
  // Each pass finds a style element that begins with h1 or, failing that, li, and cuts it out up
  // to and including its 8-character end tag. The paper rule begins with @page and so stays, which
  // keeps both pages the same size. The loop ends when neither is found.
  for (size_t at; (at = unstyled.find("<style>h1")) != std::string::npos || (at = unstyled.find("<style>li")) != std::string::npos;)
    unstyled.erase(at, unstyled.find("</style>", at) + 8 - at);
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // browser opens it.
  std::ofstream(twin) << styled;
  std::ofstream(bare) << unstyled;
  vk_ink::Grey theirs, plain, ours;
  // Prints both versions the same way: the twin into theirs and the one without the book's sheets
  // into plain.
  for (const auto& [html, grey] : {std::pair<std::string, vk_ink::Grey*>{twin, &theirs}, {bare, &plain}}) {
    const std::string pdf = html + ".pdf";
    ASSERT_EQ(std::system(("TMPDIR=/tmp chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" +
                           *dir_ + "/profile' --print-to-pdf='" + pdf + "' 'file://" + html + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    // The prefix is the whole HTML name, so the picture is written to kf8_twin.html.pgm or
    // kf8_bare.html.pgm.
    ASSERT_EQ(std::system(("pdftoppm -gray -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + html + "'").c_str()), 0);
    ASSERT_TRUE(vk_ink::ReadPgm(html + ".pgm", grey));
  }
  Document book;
  ASSERT_EQ(V_FileHostOpenA((*dir_ + "/kf8_css.mobi").c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS)
      << V_FileHostLastError();
  ASSERT_TRUE(vk_ink::LoadGreyPage(book.handle, 1, 96, &ours)) << V_FileHostLastError();
  EXPECT_GE(vk_ink::InkF1(ours, theirs), 0.97);
  // Guards the check above: if the sheets hardly changed the page, a host that ignored them could
  // still score 0.97.
  EXPECT_LT(vk_ink::InkF1(plain, theirs), 0.9) << "the style sheets change the page";
}

TEST_F(MobProductRoad, PicturesTheTextShowsAreDrawnAtTheirPlaces) {
  // The markup with each recindex pointing at the picture the script stored
  // for that record, printed by the browser.
  const std::string twin = *dir_ + "/pictures.html";
  // The dots in the pattern stand for the quotes around the number, which saves escaping them for
  // the shell. Leading zeros are dropped, so recindex "00002" becomes picture2.bin. That name is
  // relative and is found because the twin lies in the same folder as the pictures.
  const std::string convert =
      Env("VK_PYTHON") + " -c \"import re, sys; t = open(sys.argv[1], encoding='utf-8').read(); "
      "t = re.sub(r'<img recindex=.0*([0-9]+). */>', lambda m: '<img src=\\\"picture%s.bin\\\">' % m.group(1), t); "
      "t = t.replace('<head>', '<head><meta charset=\\\"utf-8\\\"><style>@page { size: 8.5in 11in }</style>', 1); "
      "open(sys.argv[2], 'w', encoding='utf-8').write(t)\" '" +
      *dir_ + "/palmdoc_utf8.txt' '" + twin + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  // Shows that the pattern matched. Otherwise the twin would be printed with no pictures at all.
  ASSERT_NE(ReadAll(twin).find("picture4.bin"), std::string::npos);
  const std::string pdf = *dir_ + "/pictures.pdf";
  ASSERT_EQ(std::system(("TMPDIR=/tmp chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" + *dir_ +
                         "/profile' --print-to-pdf='" + pdf + "' 'file://" + twin + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("pdftoppm -gray -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + *dir_ + "/pictures'").c_str()), 0);
  vk_ink::Grey theirs, ours;
  ASSERT_TRUE(vk_ink::ReadPgm(*dir_ + "/pictures.pgm", &theirs));
  Document book;
  ASSERT_EQ(V_FileHostOpenA((*dir_ + "/palmdoc_utf8.mobi").c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS)
      << V_FileHostLastError();
  ASSERT_TRUE(vk_ink::LoadGreyPage(book.handle, 1, 96, &ours)) << V_FileHostLastError();
  EXPECT_GE(vk_ink::InkF1(ours, theirs), 0.97);
}

// Everything in the temporary folder (the test's own TMPDIR).
std::set<std::string> TempNames() {
  char temp[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(temp, sizeof temp);
  std::set<std::string> names;
  // A folder that cannot be opened gives an empty set.
  if (DIR* d = opendir(temp)) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

TEST_F(MobProductRoad, MemoryModeGivesTheFolderModesPagesAndLeavesNoFile) {
  const std::string book = *dir_ + "/palmdoc_utf8.mobi";
  std::vector<vk_ink::Grey> folder;
  // Taken before the book is opened. The document is closed at the end of the inner scope, so the
  // comparison after it sees what remains once the files should have been removed.
  const std::set<std::string> before = TempNames();
  {
    Document doc;
    ASSERT_EQ(V_FileHostOpenA(book.c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS) << V_FileHostLastError();
    for (int n = 1; n <= 2; ++n) {
      vk_ink::Grey page;
      ASSERT_TRUE(vk_ink::LoadGreyPage(doc.handle, n, 96, &page)) << V_FileHostLastError();
      folder.push_back(page);
    }
  }
  EXPECT_EQ(TempNames(), before) << "folder mode leaves no picture or HTML file";
  ASSERT_EQ(V_SetTempFileMode(3), 1);
  // Sets mode 0 again even if an ASSERT ends the test early. The document below lives in an inner
  // scope, so it is closed before the mode changes back.
  struct Back {
    ~Back() { V_SetTempFileMode(0); }
  } back;
  {
    Document doc;
    ASSERT_EQ(V_FileHostOpenA(book.c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS) << V_FileHostLastError();
    for (int n = 1; n <= 2; ++n) {
      SCOPED_TRACE(n);
      vk_ink::Grey page;
      ASSERT_TRUE(vk_ink::LoadGreyPage(doc.handle, n, 96, &page)) << V_FileHostLastError();
      // Pages count from 1 and the vector from 0. Both sides come from the same host, so this
      // shows that the modes agree, not that the page is right.
      EXPECT_GE(vk_ink::InkF1(page, folder[static_cast<size_t>(n - 1)]), 0.98);
    }
  }
  EXPECT_EQ(TempNames(), before) << "memory mode writes nothing";
}

}  // namespace
