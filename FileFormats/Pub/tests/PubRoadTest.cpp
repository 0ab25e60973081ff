// EPUB books through the real file host: libvfpub hands each chapter to the
// host as HTML, libvfhtm binds the engine plug-in (here over the recording
// converter, which "writes" a reportlab PDF for every chapter) and the host
// renders that PDF's pages. Without the engine no page is made up.
#include <dirent.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "vkfil.h"
#include "vkkrn.h"

namespace {

struct Document {
  VkFileHostDocument* handle = nullptr;
  ~Document() {
    if (handle) V_FileHostClose(handle);
  }
};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool LoadPage(VkFileHostDocument* document, int32_t page, BITMAPHANDLE* bitmap) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = page;
  request.BitsPerPixel = 24;
  request.Order = VK_ORDER_BGR;
  request.Settings.uStructSize = 0;
  std::memset(bitmap, 0, sizeof *bitmap);
  return V_FileHostLoadPage(document, &request, bitmap) == 1;
}

std::string Pixels(const BITMAPHANDLE& b) {
  std::string out;
  for (int32_t y = 0; y < b.Height; ++y)
    out.append(reinterpret_cast<const char*>(b.Data) + static_cast<size_t>(y) * b.BytesPerLine,
               static_cast<size_t>(b.Width) * 3);
  return out;
}

std::set<std::string> TempNames() {
  char temp[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(temp, sizeof temp);
  std::set<std::string> names;
  if (DIR* d = opendir(temp)) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, "pub", 3) == 0) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

class PubRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vk_pub_road_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const std::string cmd = Env("VK_PYTHON") + " " + Env("VK_FIXTURE_SCRIPTS") + "/make_epub_fixtures.py '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "fixture script did not run";
    pdf_ = dir_ + "/converted.pdf";
    const std::string make = "/usr/bin/python3 -c \"from reportlab.pdfgen import canvas\nc = canvas.Canvas('" + pdf_ +
                             "', pagesize=(300, 200))\nfor n in (1, 2):\n    c.drawString(30, 120, 'Page %d' % n)\n"
                             "    c.rect(30, 30, 100 * n, 40, fill=1)\n    c.showPage()\nc.save()\"";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "reportlab did not run";
  }
  void TearDown() override {
    V_SetLibraryPath(nullptr);
    V_SetTempFileMode(0);
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_, pdf_;
};

// In a child process: the HTML plug-in binds the engine once per process.
TEST_F(PubRoad, WithoutTheEngineNoPageIsMadeUp) {
  const auto before = TempNames();
  const std::string book = dir_ + "/book.epub";
  EXPECT_EXIT(
      {
        // An unloadable copy comes first on the path: as if none existed.
        V_SetLibraryPath(Env("VK_NO_HTML_ENGINE_DIR").c_str());
        Document document;
        int st = V_FileHostOpenA(book.c_str(), nullptr, nullptr, &document.handle);
        if (st == 1) {
          FilterFileInfo info;
          V_InitFileInfo(&info);
          st = V_FileHostGetInfo(document.handle, &info, sizeof info);
        }
        std::fprintf(stderr, "status %d\n", st);
        std::exit(st < 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "status -");
  EXPECT_EQ(TempNames(), before);
}

TEST_F(PubRoad, BookPagesAreTheChapterPdfsPages) {
  setenv("VK_TEST_CONVERTER_PDF", pdf_.c_str(), 1);
  ASSERT_EQ(V_SetLibraryPath(Env("VK_TEST_ENGINE_DIR").c_str()), 1);
  const auto before = TempNames();
  {
    Document book, direct;
    ASSERT_EQ(V_FileHostOpenA((dir_ + "/book.epub").c_str(), nullptr, nullptr, &book.handle), 1) << V_FileHostLastError();
    ASSERT_EQ(V_FileHostOpenA(pdf_.c_str(), nullptr, nullptr, &direct.handle), 1) << V_FileHostLastError();
    FilterFileInfo info, pdfInfo;
    V_InitFileInfo(&info);
    V_InitFileInfo(&pdfInfo);
    ASSERT_EQ(V_FileHostGetInfo(book.handle, &info, sizeof info), 1) << V_FileHostLastError();
    ASSERT_EQ(V_FileHostGetInfo(direct.handle, &pdfInfo, sizeof pdfInfo), 1) << V_FileHostLastError();
    EXPECT_EQ(info.Format, VK_FMT_EPUB);
    EXPECT_EQ(info.TotalPages, 24);  // twelve chapters of two pages
    for (int32_t n : {1, 4, 23, 24}) {
      SCOPED_TRACE(n);
      BITMAPHANDLE ours, theirs;
      ASSERT_TRUE(LoadPage(book.handle, n, &ours)) << V_FileHostLastError();
      ASSERT_TRUE(LoadPage(direct.handle, (n - 1) % 2 + 1, &theirs)) << V_FileHostLastError();
      EXPECT_EQ(ours.Width, theirs.Width);
      EXPECT_EQ(ours.Height, theirs.Height);
      EXPECT_TRUE(Pixels(ours) == Pixels(theirs));
      V_FreeBitmap(&ours);
      V_FreeBitmap(&theirs);
    }
  }
  // A document-core request is refused, never answered with an empty document.
  {
    Document book;
    ASSERT_EQ(V_FileHostOpenA((dir_ + "/book.epub").c_str(), nullptr, nullptr, &book.handle), 1) << V_FileHostLastError();
    const std::string json = dir_ + "/book.json";
    DocCoreOutputRecord output{};
    output.uStructSize = sizeof output;
    output.OutputFile = json.c_str();
    EXPECT_EQ(V_FileHostLoadDocCore(book.handle, &output), VK_ERR_NOT_AVAILABLE) << V_FileHostLastError();
  }
  // Closing the book removed its folder.
  EXPECT_EQ(TempNames(), before);
  unsetenv("VK_TEST_CONVERTER_PDF");
}

}  // namespace
