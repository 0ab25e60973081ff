// HTML through the file host: libvfhtm binds the engine plug-in (here over
// the recording converter, which "writes" a reportlab PDF), the engine keeps
// its block and the host describes and renders the PDF's pages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>

#include "VkHostPages.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

using vk_host_pages::Document;
using vk_host_pages::LoadPage;
using vk_host_pages::Pixels;

// Opens an HTML page and the PDF its conversion yields side by side, and expects two pages of the
// same size and pixels from both. A saved mail message must then be refused. Needs python3 with
// reportlab, and VK_TEST_ENGINE_DIR naming the plug-in's folder.
TEST(EngineRoad, HtmlPagesAreTheConvertedPdfsPages) {
  char dir[] = "/tmp/vk_engine_road_XXXXXX";
  // mkdtemp writes the final name over the X characters, so dir must be a writable array.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string pdf = std::string(dir) + "/converted.pdf";
  // The bar is 100 points wide on page 1 and 200 on page 2, so swapped pages would differ in their
  // pixels.
  const std::string make = "/usr/bin/python3 -c \"from reportlab.pdfgen import canvas\nc = canvas.Canvas('" + pdf +
                           "', pagesize=(300, 200))\nfor n in (1, 2):\n    c.drawString(30, 120, 'Page %d' % n)\n"
                           "    c.rect(30, 30, 100 * n, 40, fill=1)\n    c.showPage()\nc.save()\"";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "reportlab did not run";
  // Names the PDF the recording converter hands out, so it is set before the HTML is opened.
  setenv("VK_TEST_CONVERTER_PDF", pdf.c_str(), 1);
  const char* engineDir = std::getenv("VK_TEST_ENGINE_DIR");
  ASSERT_NE(engineDir, nullptr);
  ASSERT_EQ(V_SetLibraryPath(engineDir), 1);
  const std::string page = std::string(dir) + "/page.html";
  std::ofstream(page) << "<html><head><title>t</title></head><body><p>words</p></body></html>\n";

  {
    Document html, direct;
    ASSERT_EQ(V_FileHostOpenA(page.c_str(), nullptr, nullptr, &html.handle), 1) << V_FileHostLastError();
    ASSERT_EQ(V_FileHostOpenA(pdf.c_str(), nullptr, nullptr, &direct.handle), 1) << V_FileHostLastError();
    FilterFileInfo info, pdfInfo;
    V_InitFileInfo(&info);
    V_InitFileInfo(&pdfInfo);
    ASSERT_EQ(V_FileHostGetInfo(html.handle, &info, sizeof info), 1) << V_FileHostLastError();
    ASSERT_EQ(V_FileHostGetInfo(direct.handle, &pdfInfo, sizeof pdfInfo), 1) << V_FileHostLastError();
    EXPECT_EQ(info.Format, VK_FMT_HTML);
    EXPECT_EQ(info.TotalPages, 2);
    EXPECT_EQ(info.Width, pdfInfo.Width);
    EXPECT_EQ(info.Height, pdfInfo.Height);
    // Page 2 comes first, so a page must not depend on the one before it having been loaded.
    for (int32_t n : {2, 1}) {
      SCOPED_TRACE(n);
      BITMAPHANDLE ours, theirs;
      ASSERT_TRUE(LoadPage(html.handle, n, &ours)) << V_FileHostLastError();
      ASSERT_TRUE(LoadPage(direct.handle, n, &theirs)) << V_FileHostLastError();
      EXPECT_EQ(ours.Width, theirs.Width);
      EXPECT_EQ(ours.Height, theirs.Height);
      EXPECT_TRUE(Pixels(ours) == Pixels(theirs)) << "the page as the host renders the PDF";
      V_FreeBitmap(&ours);
      V_FreeBitmap(&theirs);
    }
  }

  // A saved mail message is refused, and leaves nothing cached.
  const std::string mail = std::string(dir) + "/mail.html";
  // Header lines and a blank line come before the HTML although the name ends in .html, so it is
  // the contents that decide.
  std::ofstream(mail) << "From: a\r\nTo: b\r\nSubject: c\r\n\r\n<html><body>x</body></html>";
  Document refused;
  int st = V_FileHostOpenA(mail.c_str(), nullptr, nullptr, &refused.handle);
  // The refusal may come from the open or only from the info request; either way st ends up
  // holding it.
  if (st == 1) {
    FilterFileInfo info;
    V_InitFileInfo(&info);
    st = V_FileHostGetInfo(refused.handle, &info, sizeof info);
  }
  EXPECT_EQ(st, VK_ERR_MAIL_REFUSED) << V_FileHostLastError();
  V_SetLibraryPath(nullptr);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
