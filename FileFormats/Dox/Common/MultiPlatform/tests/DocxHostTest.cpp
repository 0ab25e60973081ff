// The plug-in libvfdox as the file host drives it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DocxTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_host_test {

// This process's own folder for the files the tests write: fixed names under
// the shared temporary folder collide with other runs of these tests (the
// other build tree, other checkouts) made at the same time.
const std::string& Scratch() {
  static const DocxTestScratch scratch("docx_host");
  return scratch.path();
}

// python-docx's view of the fixture: core properties and the page size.
std::map<std::string, std::string> PythonDocxFacts(const std::string& path) {
  const std::string script = Scratch() + "/docx_host_facts.py";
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

// The protected packages straight to the plug-in's exports.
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
  const std::string& dir = docx_host_test::Scratch();
  ASSERT_FALSE(dir.empty());
  DocxTest_WriteFile(dir + "/docx_host_garbage.docx", "PK\x03\x04 but not really a zip");
  VkFileHostDocument* document = nullptr;
  EXPECT_LT(V_FileHostOpenA((dir + "/docx_host_garbage.docx").c_str(), nullptr, nullptr, &document), 0);
  if (document) V_FileHostClose(document);
  std::remove((dir + "/docx_host_garbage.docx").c_str());
}

namespace docx_host_test {

// Counts the status callback's calls and answers what it is told to.
struct Polls {
  std::atomic<int> calls{0};
  std::atomic<int> answer{VK_SUCCESS};
  StatusCallbackRecord record{0, Answer, this};
  static int Answer(int32_t, void* user) {
    auto* self = static_cast<Polls*>(user);
    ++self->calls;
    return self->answer.load();
  }
  int Take() { return calls.exchange(0); }
};

// About twenty pages of plain paragraphs, made once.
const std::string& PagesFixture() {
  static const std::string path = [] {
    const std::string made = Scratch() + "/docx_host_pages.docx";
    DocxTest_Run(DocxTest_Python() + " -c \"import docx\nd = docx.Document()\n"
                 "for i in range(160): d.add_paragraph(' '.join('word%d' % ((i * 7 + k) % 50) for k in range(60)))\n"
                 "d.save('" + made + "')\"");
    return made;
  }();
  return path;
}

int LoadPage(VkFileHostDocument* document, int32_t page, std::vector<uint8_t>* pixels = nullptr) {
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = page;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = request.Settings.YResolution = 36;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  const int status = V_FileHostLoadPage(document, &request, &bitmap);
  if (pixels && status == VK_SUCCESS) *pixels = DocxTest_RgbOf(bitmap).rgb;
  V_FreeBitmap(&bitmap);
  return status;
}

int32_t TotalPages(VkFileHostDocument* document, int* status) {
  FilterFileInfo info;
  V_InitFileInfo(&info);
  *status = V_FileHostGetInfo(document, &info, sizeof info);
  return info.TotalPages;
}

}  // namespace docx_host_test

// Agile and standard encryption through the host: the compound file goes to
// this plug-in, which decrypts with the password; a wrong one is named.
TEST(DocxHost, ProtectedPackagesThroughTheHost) {
  using namespace docx_host_test;
  for (const char* name : {"agile.docx", "standard.docx"}) {
    PasswordSource right = {};
    right.Password = "Secret-42";
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA(DocxTest_DecryptFixture(name).c_str(), &right, nullptr, &document), VK_SUCCESS)
        << name << ": " << V_FileHostLastError();
    int status = 0;
    // 300 paragraphs: LibreOffice's PDF of the unprotected copy has three pages.
    EXPECT_EQ(TotalPages(document, &status), 3) << name;
    EXPECT_EQ(LoadPage(document, 3), VK_SUCCESS) << name;
    V_FileHostClose(document);
    PasswordSource wrong = {};
    wrong.Password = "not-it";
    document = nullptr;
    EXPECT_EQ(V_FileHostOpenA(DocxTest_DecryptFixture(name).c_str(), &wrong, nullptr, &document), VK_ERR_WRONG_PASSWORD);
    EXPECT_NE(std::strstr(V_FileHostLastError(), "wrong password"), nullptr) << V_FileHostLastError();
    EXPECT_EQ(document, nullptr);
  }
}

// Relationships to a header, styles, numbering and pictures the zip does not
// hold: the package opens and its pages render as without those parts.
TEST(DocxHost, RelationshipsToMissingPartsOpenAsEmpty) {
  using namespace docx_host_test;
  int32_t pages[2] = {0, 0};
  const char* const names[] = {"pydocx.docx", "missing_parts.docx"};
  for (int i = 0; i < 2; ++i) {
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA(DocxTest_Fixture(names[i]).c_str(), nullptr, nullptr, &document), VK_SUCCESS) << names[i];
    int status = 0;
    pages[i] = TotalPages(document, &status);
    EXPECT_EQ(status, VK_SUCCESS) << names[i];
    std::vector<uint8_t> pixels;
    EXPECT_EQ(LoadPage(document, 1, &pixels), VK_SUCCESS) << names[i];
    EXPECT_FALSE(pixels.empty()) << names[i];
    V_FileHostClose(document);
  }
  EXPECT_GE(pages[1], 1);
  EXPECT_EQ(pages[1], pages[0]);
}

// The open only checks the package; the pages are laid out by the first call
// that needs their count, and not at all on the document-core road.
TEST(DocxHost, PagesAreCountedWhenFirstNeeded) {
  using namespace docx_host_test;
  const std::string& path = PagesFixture();
  const int64_t resources = V_ResourceCount(0);
  Polls polls;
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, &polls.record, &document), VK_SUCCESS) << V_FileHostLastError();
  const int atOpen = polls.Take();
  int status = 0;
  const int32_t pages = TotalPages(document, &status);
  ASSERT_EQ(status, VK_SUCCESS) << V_FileHostLastError();
  const int counting = polls.Take();
  EXPECT_GE(pages, 10);
  // The layout asks after every one of the 160 paragraphs; the open's
  // checks ask far less often.
  EXPECT_GE(counting, 160);
  EXPECT_LT(atOpen * 2, counting);
  // Counted once: later calls lay nothing out again.
  EXPECT_EQ(TotalPages(document, &status), pages);
  std::vector<uint8_t> first, last;
  EXPECT_EQ(LoadPage(document, 1, &first), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(LoadPage(document, pages, &last), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(LoadPage(document, pages + 1), VK_ERR_PAGE_RANGE);
  polls.Take();
  EXPECT_EQ(TotalPages(document, &status), pages);
  EXPECT_EQ(polls.Take(), 0);
  // Counted first: the conversion opens the file afresh.
  const std::string counted = Scratch() + "/docx_host_counted.json";
  DocCoreOutputRecord afresh = {};
  afresh.uStructSize = sizeof afresh;
  afresh.OutputFile = counted.c_str();
  ASSERT_EQ(V_FileHostLoadDocCore(document, &afresh), VK_SUCCESS) << V_FileHostLastError();
  polls.Take();
  V_FileHostClose(document);

  // Document-core output after the open: one layout, by the conversion.
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, &polls.record, &document), VK_SUCCESS);
  EXPECT_EQ(polls.Take(), atOpen);
  const std::string json = Scratch() + "/docx_host_pages.json";
  DocCoreOutputRecord output = {};
  output.uStructSize = sizeof output;
  output.OutputFile = json.c_str();
  ASSERT_EQ(V_FileHostLoadDocCore(document, &output), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_GE(polls.Take(), 160);
  // The count is still there to be taken afterwards, and gives the same pages.
  EXPECT_EQ(TotalPages(document, &status), pages);
  EXPECT_GE(polls.Take(), 160);
  std::vector<uint8_t> again;
  EXPECT_EQ(LoadPage(document, pages, &again), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_TRUE(again == last);
  EXPECT_EQ(LoadPage(document, 1, &again), VK_SUCCESS);
  EXPECT_TRUE(again == first);
  EXPECT_FALSE(first.empty());
  V_FileHostClose(document);
  // Both conversions write the same document.
  const auto read = [](const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string written = read(json);
  EXPECT_GT(written.size(), 1000u);
  EXPECT_TRUE(written == read(counted));
  std::remove(json.c_str());
  std::remove(counted.c_str());
  EXPECT_EQ(V_ResourceCount(0), resources);
}

// A layout failure (here a cancel) is reported by the call that counts, which
// leaves nothing behind; the next call counts again.
TEST(DocxHost, AFailedCountIsReportedAndTriedAgain) {
  using namespace docx_host_test;
  const std::string& path = PagesFixture();
  const int64_t resources = V_ResourceCount(0);
  Polls polls;
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, &polls.record, &document), VK_SUCCESS);
  polls.answer = VK_ERR_USER_ABORT;
  int status = 0;
  TotalPages(document, &status);
  EXPECT_EQ(status, VK_ERR_USER_ABORT);
  EXPECT_EQ(LoadPage(document, 1), VK_ERR_USER_ABORT);
  polls.answer = VK_SUCCESS;
  EXPECT_EQ(LoadPage(document, 12), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_GE(TotalPages(document, &status), 12);
  EXPECT_EQ(status, VK_SUCCESS);
  V_FileHostClose(document);
  EXPECT_EQ(V_ResourceCount(0), resources);
}

// Threads that all need the count at once after the open: one counts, every
// one sees the same pages.
TEST(DocxHost, ThreadsAskingForTheCountAtOnceAgree) {
  using namespace docx_host_test;
  const std::string& path = PagesFixture();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  int32_t counts[4] = {0, 0, 0, 0};
  int infoStatuses[4] = {0, 0, 0, 0};
  int loadStatuses[4] = {VK_SUCCESS, VK_SUCCESS, VK_SUCCESS, VK_SUCCESS};
  DocxTest_OnThreads(4, [&](int t) {
    // Half of them load a page first: the load counts for itself.
    if (t % 2) loadStatuses[t] = LoadPage(document, 2);
    counts[t] = TotalPages(document, &infoStatuses[t]);
  });
  int reference = 0;
  const int32_t pages = TotalPages(document, &reference);
  ASSERT_EQ(reference, VK_SUCCESS);
  EXPECT_GE(pages, 10);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(loadStatuses[t], VK_SUCCESS) << t;
    EXPECT_EQ(infoStatuses[t], VK_SUCCESS) << t;
    EXPECT_EQ(counts[t], pages) << t;
  }
  V_FileHostClose(document);
}
