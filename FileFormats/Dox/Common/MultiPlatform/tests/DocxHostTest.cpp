// The plug-in libvfdox as the file host drives it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "DocxTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_host_test {

// python-docx's view of the fixture: core properties and the page size.
std::map<std::string, std::string> PythonDocxFacts(const std::string& path) {
  const std::string script = ::testing::TempDir() + "/docx_host_facts_" + std::to_string(getpid()) + ".py";
  DocxTest_WriteFile(script,
                     "import sys, docx\n"
                     "d = docx.Document(sys.argv[1])\n"
                     "p = d.core_properties\n"
                     "for f in ('title','subject','author','keywords','last_modified_by','revision'):\n"
                     "  print(f, '=', getattr(p, f) or '', sep='')\n"
                     "for f in ('created','modified'):\n"
                     "  print(f, '=', getattr(p, f).strftime('%m/%d/%Y %I:%M:%S %p'), sep='')\n"
                     "s = d.sections[0]\n"
                     "print('width=%d' % s.page_width.twips)\n"
                     "print('height=%d' % s.page_height.twips)\n");
  std::istringstream lines(DocxTest_Run(DocxTest_Python() + " " + script + " " + path));
  std::remove(script.c_str());
  std::map<std::string, std::string> facts;
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) facts[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return facts;
}

std::string Item(const MetaDataItem* items, int32_t count, const char* name) {
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(items[i].Name, name) == 0) return items[i].Value;
  return "<absent>";
}

}  // namespace docx_host_test

TEST(DocxHost, InformationPagesAndPropertiesOfAPythonDocxPackage) {
  setenv("TZ", "UTC", 1);
  tzset();
  const std::string path = DocxTest_Fixture("pydocx.docx");
  auto facts = docx_host_test::PythonDocxFacts(path);
  ASSERT_FALSE(facts["width"].empty());
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS) << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, sizeof info), VK_SUCCESS);
  EXPECT_EQ(info.Format, VK_FMT_DOCX);
  EXPECT_EQ(info.TotalPages, 1);
  const int32_t dpi = info.XResolution;
  // The page size the body's w:pgSz gives, through the 150 dpi layout.
  const int32_t width150 = std::stoi(facts["width"]) * 150 / 1440;
  const int32_t height150 = std::stoi(facts["height"]) * 150 / 1440;
  EXPECT_EQ(info.Width, static_cast<int32_t>(width150 * (dpi / 150.0)));
  EXPECT_EQ(info.Height, static_cast<int32_t>(height150 * (dpi / 150.0)));

  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = request.Settings.YResolution = 150;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(bitmap.Width, width150);
  EXPECT_EQ(bitmap.Height, height150);
  V_FreeBitmap(&bitmap);

  MetaDataItem items[16];
  int32_t count = 0;
  ASSERT_EQ(V_FileHostGetMetaData(document, items, 16, &count), VK_SUCCESS);
  using docx_host_test::Item;
  EXPECT_EQ(Item(items, count, "title"), facts["title"]);
  EXPECT_EQ(Item(items, count, "subject"), facts["subject"]);
  EXPECT_EQ(Item(items, count, "author"), facts["author"]);
  EXPECT_EQ(Item(items, count, "keywords"), facts["keywords"]);
  EXPECT_EQ(Item(items, count, "last_saved_by"), facts["last_modified_by"]);
  EXPECT_EQ(Item(items, count, "revision_number"), facts["revision"]);
  EXPECT_EQ(Item(items, count, "create_date"), facts["created"]);
  EXPECT_EQ(Item(items, count, "modified_date"), facts["modified"]);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// The host stand-in sends OLE2 files to the binary-format plug-ins only, so
// the protected packages go straight to the plug-in's exports.
TEST(DocxHost, ProtectedPackagesThroughThePluginExports) {
  const std::string library = std::string(std::getenv("VK_LIB_DIR")) + "/libvfdox.so";
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto info = reinterpret_cast<fltInfoProc>(dlsym(module, "fltInfo"));
  auto load = reinterpret_cast<fltLoadProc>(dlsym(module, "fltLoad"));
  auto freeData = reinterpret_cast<fltFreeDataProc>(dlsym(module, "fltFreeData"));
  ASSERT_TRUE(info && load && freeData);
  {
    DocxTestTempFolder folder;
    const std::vector<std::string> tempBefore = DocxTest_TempFiles();
    const int64_t resources = V_ResourceCount(0);
    for (const char* name : {"agile.docx", "standard.docx"}) {
      const std::string path = DocxTest_DecryptFixture(name);
      PasswordSource right = {};
      right.Password = "Secret-42";
      DocxInfoCall call(path);
      call.record.Password = &right;
      ASSERT_EQ(info(&call.record), VK_SUCCESS) << name;
      EXPECT_EQ(call.info.Format, VK_FMT_DOCX);
      // 300 paragraphs: LibreOffice's PDF of the unprotected copy has three pages.
      EXPECT_EQ(call.info.TotalPages, 3);
      EXPECT_GT(call.info.Width, 0);
      DocxLoadCall page(path, &call.slot);
      page.record.Password = &right;
      EXPECT_EQ(load(&page.record), VK_SUCCESS) << name;
      EXPECT_EQ(static_cast<int32_t>(page.rows.size()), call.info.Height);
      EXPECT_EQ(freeData(call.slot.Block, 0), VK_SUCCESS);

      PasswordSource wrong = {};
      wrong.Password = "not-it";
      DocxInfoCall refused(path);
      refused.record.Password = &wrong;
      const int status = info(&refused.record);
      EXPECT_TRUE(status == VK_ERR_WRONG_PASSWORD ||
                  (status == VK_ERR_DETAIL_STORED && refused.record.DetailStatus == VK_ERR_WRONG_PASSWORD))
          << status;
      DocxInfoCall none(path);
      const int missing = info(&none.record);
      EXPECT_TRUE(missing == VK_ERR_NO_PASSWORD ||
                  (missing == VK_ERR_DETAIL_STORED && none.record.DetailStatus == VK_ERR_NO_PASSWORD))
          << missing;
      EXPECT_EQ(refused.slot.Block, nullptr);
      EXPECT_EQ(none.slot.Block, nullptr);
    }
    EXPECT_EQ(V_ResourceCount(0), resources);
    EXPECT_EQ(DocxTest_TempFiles(), tempBefore);
  }
  dlclose(module);
}

TEST(DocxHost, BadFilesThroughTheHost) {
  const std::string dir = ::testing::TempDir();
  DocxTest_WriteFile(dir + "/docx_host_garbage.docx", "PK\x03\x04 but not really a zip");
  VkFileHostDocument* document = nullptr;
  EXPECT_LT(V_FileHostOpenA((dir + "/docx_host_garbage.docx").c_str(), nullptr, nullptr, &document), 0);
  if (document) V_FileHostClose(document);
  std::remove((dir + "/docx_host_garbage.docx").c_str());
}
