// The plug-in as the file host loads it (libvfppt.so by name) and as vkdoc
// reports it: format 344, the slide count and page size LibreOffice's PDF
// has, protected decks with and without their password, and properties.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PptFixtures.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

std::string RunShell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST(PptHost, DecksAsLibreOfficesPdfHasThem) {
  if (PptTest_FactValues("deck.ppt", "pdf").empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  for (const char* name : {"deck.ppt", "long.ppt"}) {
    SCOPED_TRACE(name);
    int pages = 0;
    double w = 0, h = 0;
    std::sscanf(PptTest_FactValues(name, "pdf")[0].c_str(), "%d %lf %lf", &pages, &w, &h);
    VkFileHostDocument* doc = nullptr;
    ASSERT_EQ(V_FileHostOpenA(PptTest_Fixture(name).c_str(), nullptr, nullptr, &doc), VK_SUCCESS)
        << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(doc, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
    EXPECT_EQ(info.Format, VK_FMT_PPT);
    // LibreOffice's PDF leaves hidden slides out; the reader counts them.
    const int hidden = std::string(name) == "deck.ppt" ? 1 : 0;
    EXPECT_EQ(info.TotalPages, pages + hidden);
    EXPECT_EQ(info.Width, static_cast<int32_t>(w * info.XResolution / 72));
    EXPECT_EQ(info.Height, static_cast<int32_t>(h * info.YResolution / 72));
    V_FileHostClose(doc);
  }
}

TEST(PptHost, VkdocReportsDecksAndOpensProtectedOnesWithTheirPassword) {
  if (PptTest_FactValues("deck.ppt", "pdf").empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : ".") + "/vkdoc";
  std::string out = RunShell(vkdoc + " info '" + PptTest_Fixture("deck.ppt") + "'");
  EXPECT_NE(out.find("(344)"), std::string::npos) << out;
  EXPECT_NE(out.find("pages:       4"), std::string::npos) << out;
  EXPECT_NE(out.find("title:       Quarterly deck"), std::string::npos) << out;
  out = RunShell(vkdoc + " info '" + PptTest_Fixture("protected128.ppt") + "' --password " + kPptTestPassword);
  EXPECT_NE(out.find("pages:       4"), std::string::npos) << out;
  EXPECT_NE(out.find("title:       Quarterly deck"), std::string::npos) << out;
  out = RunShell(vkdoc + " info '" + PptTest_Fixture("protected128.ppt") + "'");
  EXPECT_NE(out.find("-1876"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(PptHost, PropertiesThroughTheHostEqualOlefiles) {
  const auto metas = PptTest_FactValues("deck.ppt", "meta");
  if (metas.empty()) GTEST_SKIP() << "no LibreOffice fixtures here";
  for (const char* name : {"deck.ppt", "protected40.ppt"}) {
    SCOPED_TRACE(name);
    PasswordSource source{};
    source.Password = kPptTestPassword;
    VkFileHostDocument* doc = nullptr;
    ASSERT_EQ(V_FileHostOpenA(PptTest_Fixture(name).c_str(), &source, nullptr, &doc), VK_SUCCESS)
        << V_FileHostLastError();
    MetaDataItem items[32];
    int32_t count = 0;
    ASSERT_EQ(V_FileHostGetMetaData(doc, items, 32, &count), VK_SUCCESS) << V_FileHostLastError();
    for (const std::string& m : metas) {
      const std::string key = m.substr(0, m.find(' ')), value = m.substr(m.find(' ') + 1);
      std::string got;
      for (int32_t i = 0; i < count; ++i)
        if (key == items[i].Name) got = items[i].Value;
      EXPECT_EQ(got, value) << key;
    }
    V_FileHostClose(doc);
  }
}

}  // namespace
