// The plug-in as the file host loads it (libvfppx.so by name) and as vkdoc
// drives it: format, page counts against LibreOffice's PDF, hidden slides on
// request, page sizes, passwords, document properties and page output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PptxTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace {

// Opens a document and reads its information in one go. The hidden-slides option belongs to the
// thread, so it is set just for the open and put back to 0 at once; otherwise it would carry over
// into the next document. status is that of the open, or of V_FileHostGetInfo once the open has
// succeeded.
struct Document {
  VkFileHostDocument* doc = nullptr;
  FilterFileInfo info{};
  int status = 0;
  Document(const std::string& path, bool hidden, const char* password = nullptr) {
    V_SetHiddenSlides(hidden ? 1 : 0);
    PasswordSource source{};
    source.Password = password;
    status = V_FileHostOpenA(path.c_str(), password ? &source : nullptr, nullptr, &doc);
    V_SetHiddenSlides(0);
    if (status == VK_SUCCESS) {
      V_InitFileInfo(&info);
      status = V_FileHostGetInfo(doc, &info, VK_FILEINFO_SIZE);
    }
  }
  ~Document() {
    if (doc) V_FileHostClose(doc);
  }
};

TEST(PptxHost, LibreOfficeDecksAsItsPdfHasThem) {
  bool any = false;
  for (const auto& [name, facts] : PptxTest_Facts()) {
    // A negative page count marks a deck without a PDF to compare with. If that holds for all of
    // them, the test is skipped at the end and does not pass on nothing.
    if (facts.pdfPages < 0) continue;
    any = true;
    SCOPED_TRACE(name);
    Document shown(PptxTest_Fixture(name), false);
    ASSERT_EQ(shown.status, VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(shown.info.Format, VK_FMT_PPTX);
    EXPECT_EQ(shown.info.TotalPages, facts.pdfPages);
    Document all(PptxTest_Fixture(name), true);
    ASSERT_EQ(all.status, VK_SUCCESS);
    // With hidden slides the count is the number of entries in the slide list, which may be higher
    // than the PDF's page count.
    EXPECT_EQ(all.info.TotalPages, facts.slideIds);
    // Each page at the reported size.
    for (int32_t page = 1; page <= shown.info.TotalPages; ++page) {
      FileHostLoadRequest request{};
      request.uStructSize = sizeof request;
      request.Page = page;
      // The page is asked for at the resolution the description was made for; at another one the
      // bitmap's size could not be compared with info.
      request.Settings = PptxTest_Settings(shown.info.XResolution);
      BITMAPHANDLE bitmap{};
      ASSERT_EQ(V_FileHostLoadPage(shown.doc, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
      EXPECT_EQ(bitmap.Width, shown.info.Width);
      EXPECT_EQ(bitmap.Height, shown.info.Height);
      V_FreeBitmap(&bitmap);
    }
  }
  if (!any) GTEST_SKIP() << "LibreOffice made no presentations here";
}

TEST(PptxHost, ProtectedDecksAndTheirProperties) {
  Document plain(PptxTest_DecryptFixture("plain.pptx"), false);
  ASSERT_EQ(plain.status, VK_SUCCESS) << V_FileHostLastError();
  for (const char* name : {"agile.pptx", "standard.pptx"}) {
    SCOPED_TRACE(name);
    Document opened(PptxTest_DecryptFixture(name), false, kPptxTestPassword);
    ASSERT_EQ(opened.status, VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(opened.info.Format, VK_FMT_PPTX);
    EXPECT_EQ(opened.info.TotalPages, plain.info.TotalPages);
    EXPECT_EQ(opened.info.Width, plain.info.Width);
    // A failed open is reported through status, and the destructor closes nothing when doc is
    // still null.
    Document wrong(PptxTest_DecryptFixture(name), false, "not it");
    EXPECT_LT(wrong.status, 0);
  }
  const PptxFixtureFacts& facts = PptxTest_Facts().at("pk_targets.pptx");
  Document deck(PptxTest_Fixture("pk_targets.pptx"), false);
  ASSERT_EQ(deck.status, VK_SUCCESS);
  MetaDataItem items[32];
  int32_t count = 0;
  ASSERT_EQ(V_FileHostGetMetaData(deck.doc, items, 32, &count), VK_SUCCESS);
  std::string title, author, created;
  for (int32_t i = 0; i < count; ++i) {
    // Items are found by name, so their order in the list does not matter. A property that is
    // absent leaves its string empty and fails the comparison below.
    if (std::strcmp(items[i].Name, "title") == 0) title = items[i].Value;
    if (std::strcmp(items[i].Name, "author") == 0) author = items[i].Value;
    if (std::strcmp(items[i].Name, "create_date") == 0) created = items[i].Value;
  }
  EXPECT_EQ(title, facts.title);
  EXPECT_EQ(author, facts.creator);
  // Just the first four characters of the stored date, the year, are looked for, so the host may
  // write the date in a form of its own.
  EXPECT_NE(created.find(facts.created.substr(0, 4)), std::string::npos) << created;
}

// Runs a command and returns its output with the error stream mixed in. The exit status is dropped
// and a failed popen gives an empty string, so callers judge by the text or by the file the
// command made.
std::string RunShell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST(PptxHost, HiddenSlidesOptionOfTheThread) {
  int32_t include = -1;
  ASSERT_EQ(V_GetHiddenSlides(&include), VK_SUCCESS);
  EXPECT_EQ(include, 0);
  EXPECT_EQ(V_SetHiddenSlides(2), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetHiddenSlides(nullptr), VK_ERR_INVALID_PARAMETER);
  // The choice is the open's: pages of a document opened without it stay so.
  Document shown(PptxTest_Fixture("pk_hidden.pptx"), false);
  ASSERT_EQ(shown.status, VK_SUCCESS);
  // The option is switched on after the open. The information must still say 2 pages and not 4,
  // because the choice was fixed when the document was opened.
  V_SetHiddenSlides(1);
  FilterFileInfo info;
  V_InitFileInfo(&info);
  EXPECT_EQ(V_FileHostGetInfo(shown.doc, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  V_SetHiddenSlides(0);
  EXPECT_EQ(info.TotalPages, 2);
}

TEST(PptxHost, VkdocInfoRenderAndConvert) {
  // The tool is looked for in VK_BIN_DIR, or in the current directory when that is not set.
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : ".") + "/vkdoc";
  const std::string deck = PptxTest_Fixture("pk_hidden.pptx");
  std::string out = RunShell(vkdoc + " info '" + deck + "'");
  EXPECT_NE(out.find("(352)"), std::string::npos) << out;
  EXPECT_NE(out.find("pages:       2\n"), std::string::npos) << out;
  out = RunShell(vkdoc + " info '" + deck + "' --hidden-slides");
  EXPECT_NE(out.find("pages:       4\n"), std::string::npos) << out;
  // Every page at the reported size (a PNG's size is at bytes 16-23).
  for (int page = 1; page <= 4; ++page) {
    const std::string png = vk_scratch::ProcessDir() + "/host_render.png";
    RunShell(vkdoc + " render '" + deck + "' --hidden-slides --dpi 150 --page " + std::to_string(page) + " -o '" + png + "'");
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr) << page;
    unsigned char head[24] = {0};
    EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    // PNG stores its sizes with the high byte first. A width of 1500 is the bytes 0, 0, 5, 220,
    // and 5 * 256 + 220 = 1500; a height of 1125 is 0, 0, 4, 101.
    const int width = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    const int height = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
    EXPECT_EQ(width, 1500) << page;
    EXPECT_EQ(height, 1125) << page;
    // The same name serves all four pages. Without removing the picture, a failed render of the
    // next page would find the old one and pass.
    std::remove(png.c_str());
  }
  // The skip comes after the render checks, so these still count on a machine without pdfinfo.
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdfinfo";
  const std::string pdf = vk_scratch::ProcessDir() + "/host_convert.pdf";
  out = RunShell(vkdoc + " convert '" + deck + "' -o '" + pdf + "' --hidden-slides --dpi 96");
  out = RunShell("pdfinfo '" + pdf + "'");
  EXPECT_NE(out.find("Pages:           4"), std::string::npos) << out;
  // 960 x 720 pixels at 96 dpi: a 720 x 540 point page.
  EXPECT_NE(out.find("720 x 540 pts"), std::string::npos) << out;
  std::remove(pdf.c_str());
}

}  // namespace
