// Pages of objects: what a bulk build makes outlives it, goes back page by
// page from any thread, and stays visible to leak checks, page by page under
// the build's line and file, while it lives.
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DocCoreTestSupport.h"
#include "VKDocCoreAttribute.h"
#include "VKDocCoreObjectPages.h"

namespace {

class ObjectPages : public DocCoreTest {};

TEST_F(ObjectPages, ObjectsOutliveTheBuildAndTheirPagesGoWithTheLastOne) {
  const int64_t before = V_ResourceCount(0);
  std::vector<AttributePtr> made;
  const int buildLine = __LINE__ + 2;
  {
    VkObjectPages pages(VK_SRC);
    ASSERT_EQ(VkObjectPages::Current(), &pages);
    for (int i = 0; i < 3000; ++i) {
      made.push_back(NewAttribute(VK_SRC));
      ASSERT_TRUE(made.back());
      made.back()->type = DOCCORE_ATTR_UINT32;
      made.back()->value.u32 = static_cast<uint32_t>(i);
    }
  }
  EXPECT_EQ(VkObjectPages::Current(), nullptr);
  // Each page is tracked and stands for its objects.
  const int64_t pages = V_ResourceCount(0) - before;
  EXPECT_GT(pages, 1) << "3000 objects take more than one page";
  EXPECT_LT(pages, 3000 / 10) << "but far fewer pages than objects";
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(made[i]->value.u32, static_cast<uint32_t>(i));
  // A leak report names the line that started the build, once per page.
  testing::internal::CaptureStderr();
  V_ResourceDump(VK_RESOURCE_OBJECT);
  const std::string report = testing::internal::GetCapturedStderr();
  const std::string site = std::string(__FILE__) + ":" + std::to_string(buildLine) + "\n";
  int64_t named = 0;
  for (size_t at = report.find(site); at != std::string::npos; at = report.find(site, at + 1)) ++named;
  EXPECT_EQ(named, pages) << report;
  // The first objects go: their pages are freed, the later ones stay.
  std::vector<AttributePtr> last(made.end() - 1, made.end());
  made.pop_back();
  made.erase(made.begin(), made.begin() + 2500);
  const int64_t left = V_ResourceCount(0) - before;
  EXPECT_GE(left, 1);
  EXPECT_LT(left, pages);
  // The rest goes on another thread.
  std::thread([&] {
    made.clear();
    last.clear();
  }).join();
  EXPECT_EQ(V_ResourceCount(0), before);
}

TEST_F(ObjectPages, BuildsNestAndLargeBlocksGetTheirOwnPage) {
  const int64_t before = V_ResourceCount(0);
  AttributePtr outer, inner;
  {
    VkObjectPages first(VK_SRC);
    outer = NewAttribute(VK_SRC);
    {
      VkObjectPages second(VK_SRC);
      EXPECT_EQ(VkObjectPages::Current(), &second);
      inner = NewAttribute(VK_SRC);
      void* large = second.Allocate(1 << 20);
      ASSERT_NE(large, nullptr);
      static_cast<char*>(large)[(1 << 20) - 1] = 1;
      VkObjectPages::Release(large, 1 << 20);
    }
    EXPECT_EQ(VkObjectPages::Current(), &first);
  }
  ASSERT_TRUE(outer && inner);
  outer.reset();
  inner.reset();
  EXPECT_EQ(V_ResourceCount(0), before);
  // Without a build, objects are tracked one by one.
  AttributePtr plain = NewAttribute(VK_SRC);
  EXPECT_EQ(V_ResourceCount(0), before + 1);
}

// An imported document's parts stay usable after the document is gone, and
// every page goes back when the last part is released.
TEST_F(ObjectPages, ImportedPartsOutliveTheirDocument) {
  const std::string path = TempPath("pages.json");
  WriteFile(path, R"({"version":"1.0","main":[{"type":1,"blockType":1,"attributes":[],"marginals":[],)"
                  R"("content":[{"type":1,"blockType":0,"attributes":[],"listId":"","stops":[],)"
                  R"("content":[{"attributes":[],"type":0,"text":"kept"}]}],"id":"1"}],"lists":[]})");
  Handle doc, section, content, it, paragraph;
  ASSERT_EQ(V_DCE_ImportJSON(path.c_str(), doc.out()), 1);
  unlink(path.c_str());
  ASSERT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
  ASSERT_EQ(V_DC_GetELEMENT(section, "content", content.out()), 1);
  ASSERT_EQ(V_DC_IterateElementChildren(content, it.out()), 1);
  ASSERT_EQ(V_DC_GetElementChild(it, paragraph.out()), 1);
  doc.out();  // releases the document and its section
  section.out();
  content.out();
  Handle runs, runIt, run;
  ASSERT_EQ(V_DC_GetELEMENT(paragraph, "content", runs.out()), 1);
  ASSERT_EQ(V_DC_IterateElementChildren(runs, runIt.out()), 1);
  ASSERT_EQ(V_DC_GetElementChild(runIt, run.out()), 1);
  EXPECT_EQ(GetString(run, "text"), "kept");
  // What still lives of the import is reported as pages made by the import.
  testing::internal::CaptureStderr();
  V_ResourceDump(VK_RESOURCE_OBJECT);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("VKDocCoreJsonReader.cpp:"), std::string::npos);
}

// The slots and child lists of an imported document live on its pages; they
// grow on the heap after the import, and everything goes back at the end.
TEST_F(ObjectPages, ImportedElementsGrowAfterTheImport) {
  const std::string path = TempPath("grow.json");
  WriteFile(path, R"({"version":"1.0","main":[{"type":1,"blockType":1,"attributes":[],"marginals":[],)"
                  R"("content":[{"type":1,"blockType":0,"attributes":[{"type":"uint32","value":"1","key":"a"}],)"
                  R"("listId":"","stops":[],"content":[{"attributes":[],"type":0,"text":"first"}]}],"id":"1"}],"lists":[]})");
  Handle doc, section, content, it, paragraph;
  ASSERT_EQ(V_DCE_ImportJSON(path.c_str(), doc.out()), 1);
  unlink(path.c_str());
  ASSERT_EQ(V_DCE_GetSection(doc, 0, section.out()), 1);
  ASSERT_EQ(V_DC_GetELEMENT(section, "content", content.out()), 1);
  ASSERT_EQ(V_DC_IterateElementChildren(content, it.out()), 1);
  ASSERT_EQ(V_DC_GetElementChild(it, paragraph.out()), 1);
  for (int i = 0; i < 200; ++i) {
    const std::string key = "grown" + std::to_string(i);
    ASSERT_EQ(V_DC_SetUINT32(paragraph, key.c_str(), static_cast<uint32_t>(i)), 1);
  }
  for (int i = 0; i < 50; ++i) {
    Handle more, run;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, more.out()), 1);
    ASSERT_EQ(V_DCE_CreateText(doc, "later", run.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, more, run), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, section, more), 1);
  }
  uint32_t a = 0, last = 0;
  EXPECT_EQ(V_DC_GetUINT32(paragraph, "_a", &a), 1);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(V_DC_GetUINT32(paragraph, "grown199", &last), 1);
  EXPECT_EQ(last, 199u);
  EXPECT_EQ(CollectionSize(section, "content"), 51u);
}

}  // namespace

// Test code is built without the sanitizers (the libraries keep them), so
// the run-time's query answers whether a released block is poisoned.
extern "C" int __asan_address_is_poisoned(void const volatile* addr) __attribute__((weak));

namespace {

// Released blocks are poisoned: the address sanitizer still sees a use after
// release although the page lives on.
TEST(ObjectPagesPoison, ReleasedBlockIsPoisonedOnALivePage) {
  if (!__asan_address_is_poisoned) GTEST_SKIP() << "no address sanitizer in this tree";
  VkObjectPages pages(VK_SRC);
  AttributePtr kept = NewAttribute(VK_SRC);
  ASSERT_NE(kept.get(), nullptr);
  EXPECT_FALSE(__asan_address_is_poisoned(&kept->type));
  CVKDocCoreAttribute* gone = NewAttribute(VK_SRC).get();
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(&gone->type));
}

}  // namespace

namespace {

// A document built through the calls that change it keeps what they make on
// its own pages: a few tracker entries, values as set, all gone with it.
TEST_F(ObjectPages, ChangesThroughTheCallsGoOnTheDocumentsPages) {
  const int64_t before = V_ResourceCount(0);
  Handle doc, section, paragraph;
  ASSERT_EQ(V_DCE_CreateDocument(doc.out()), VK_SUCCESS);
  ASSERT_EQ(V_DCE_GetSection(doc.get(), 0, section.out()), VK_SUCCESS);
  const int64_t empty = V_ResourceCount(0) - before;
  constexpr int kParagraphs = 2000;
  for (int i = 0; i < kParagraphs; ++i) {
    Handle made, run;
    ASSERT_EQ(V_DCE_CreateParagraph(doc.get(), made.out()), VK_SUCCESS);
    ASSERT_EQ(V_DC_SetDOUBLE(made.get(), "_leftIndent", i * 0.5), VK_SUCCESS);
    ASSERT_EQ(V_DC_SetSTRING(made.get(), "_name", std::to_string(i).c_str()), VK_SUCCESS);
    ASSERT_EQ(V_DCE_CreateText(doc.get(), "word", run.out()), VK_SUCCESS);
    ASSERT_EQ(V_DCE_AppendToContent(doc.get(), made.get(), run.get()), VK_SUCCESS);
    ASSERT_EQ(V_DCE_AppendToContent(doc.get(), section.get(), made.get()), VK_SUCCESS);
    if (i == kParagraphs / 2) {
      ASSERT_EQ(V_DC_CopyHandle(made.get(), paragraph.out()), VK_SUCCESS);
    }
  }
  const int64_t built = V_ResourceCount(0) - before - empty;
  EXPECT_GT(built, 0);
  EXPECT_LT(built, kParagraphs / 10) << "pages, not one entry per element and value";
  double indent = 0;
  ASSERT_EQ(V_DC_GetDOUBLE(paragraph.get(), "_leftIndent", &indent), VK_SUCCESS);
  EXPECT_EQ(indent, kParagraphs / 2 * 0.5);
  // A value replaced later still reads back; the document and its pages go
  // with the last handle, on another thread.
  ASSERT_EQ(V_DC_SetDOUBLE(paragraph.get(), "_leftIndent", -3.0), VK_SUCCESS);
  ASSERT_EQ(V_DC_GetDOUBLE(paragraph.get(), "_leftIndent", &indent), VK_SUCCESS);
  EXPECT_EQ(indent, -3.0);
  { Handle().swap(section); }
  std::thread([&] {
    Handle().swap(doc);
    Handle().swap(paragraph);
  }).join();
  EXPECT_EQ(V_ResourceCount(0), before);
}

// Threads changing elements of one document and of their own documents at
// once: the document's pages are fed by one thread at a time.
TEST_F(ObjectPages, ThreadsChangingDocumentsAtOnceKeepEveryValue) {
  Handle shared;
  ASSERT_EQ(V_DCE_CreateDocument(shared.out()), VK_SUCCESS);
  std::vector<Handle> elements(4);
  for (Handle& e : elements) {
    ASSERT_EQ(V_DCE_CreateParagraph(shared.get(), e.out()), VK_SUCCESS);
    ASSERT_EQ(V_DC_SetDOUBLE(e.get(), "_spaceBefore", 0), VK_SUCCESS);  // the key exists before the threads
  }
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      Handle own, para;
      if (V_DCE_CreateDocument(own.out()) != VK_SUCCESS || V_DCE_CreateParagraph(own.get(), para.out()) != VK_SUCCESS)
        return;
      bool ok = true;
      for (int i = 0; i < 3000; ++i) {
        ok = ok && V_DC_SetDOUBLE(elements[t].get(), "_spaceBefore", t * 10000.0 + i) == VK_SUCCESS;
        ok = ok && V_DC_SetINT32(para.get(), "_level", i) == VK_SUCCESS;
      }
      double last = 0;
      int32_t level = 0;
      ok = ok && V_DC_GetDOUBLE(elements[t].get(), "_spaceBefore", &last) == VK_SUCCESS && last == t * 10000.0 + 2999;
      ok = ok && V_DC_GetINT32(para.get(), "_level", &level) == VK_SUCCESS && level == 2999;
      if (ok) ++good;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 4);
}

}  // namespace
