// The exports a managed layer uses beside the public API: engine-file
// names, sharing modes, the managed objects of documents, pages and jobs,
// and a job's after-run cleanup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrTestPage.h"
#include "PageImage.h"
#include "vkocr_managed.h"
#include "vkstatus.h"

namespace {

// The %s in the pattern takes the language, which gives VORK.en.bin. The directory goes in front
// only when the flag is 1, with a single slash between: "/data/langs" and "/data/langs/" give the
// same path, and "/" gives "/VORK.en.bin" without a doubled slash.
TEST(ManagedLayerExports, EngineFileNames) {
  struct Case {
    const char* directory;
    int32_t withDirectory;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/langs", 1, "/data/langs/VORK.en.bin"},
      {"/data/langs/", 1, "/data/langs/VORK.en.bin"},
      {"/", 1, "/VORK.en.bin"},
      {"/data/langs", 0, "VORK.en.bin"},
  };
  for (const Case& c : cases) {
    char output[260] = {};
    EXPECT_EQ(OcrEngine_GetEngineFile(c.directory, c.withDirectory, "VORK.%s.bin", "en", output, sizeof(output)), 1);
    EXPECT_STREQ(output, c.expected) << c.directory << " " << c.withDirectory;
  }
}

TEST(ManagedLayerExports, SharingModesOriginalBitmapAndHitTest) {
  OcrTestPage t(640, 480);
  VKOCRPAGE page = t.page;
  // The starting mode is read, not assumed, so that the next call can set the opposite one. A
  // change in the image, and none in the page's record, is then visible whichever mode the page
  // starts with.
  const int32_t mode = OcrPage_GetBitmapSharingMode(page);
  // The page image's mode alone: the page's own record stays.
  EXPECT_EQ(OcrPage_SetSharingMode(page, mode ? 0 : 1), 1);
  EXPECT_EQ(page->Image()->OwnCopy(), mode ? 0 : 1);
  EXPECT_EQ(OcrPage_GetBitmapSharingMode(page), mode);
  // Both.
  EXPECT_EQ(OcrPage_SetBitmapSharingMode(page, 1), 1);
  EXPECT_EQ(OcrPage_GetBitmapSharingMode(page), 1);
  EXPECT_EQ(page->Image()->OwnCopy(), 1);
  EXPECT_EQ(OcrPage_SetSharingMode(nullptr, 1), VK_ERR_INVALID_PARAMETER);

  BITMAPHANDLE* original = OcrPage_GetOriginalBitmap(page);
  // Compares addresses, not content: the caller gets the page image's own bitmap record, so a
  // write through this pointer would change the page.
  ASSERT_EQ(original, page->Image()->PageBitmap());
  EXPECT_EQ(original->Width, 640);
  EXPECT_EQ(OcrPage_GetOriginalBitmap(nullptr), nullptr);

  OcrZoneRecord zone = {};
  zone.uStructSize = sizeof(zone);
  ASSERT_EQ(V_OcrZone_DefaultA(&zone), 1);
  zone.Bounds = OcrRect{10, 10, 100, 100};
  ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
  const VK_POINT inside = {50, 50}, outside = {300, 300};
  // Starts at 7, which neither hit test returns, so both the 0 for the first zone and the -1 for a
  // miss must have been written. A miss still returns status 1; only the index tells it from a
  // hit.
  int32_t index = 7;
  EXPECT_EQ(OcrPage_HitTestZone2(page, &inside, &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(OcrPage_HitTestZone2(page, &outside, &index), 1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(OcrPage_HitTestZone2(page, nullptr, &index), VK_ERR_INVALID_PARAMETER);
}

TEST(ManagedLayerExports, ManagedObjectsAreStoredNotReleased) {
  OcrTestPage t(64, 48);
  // Stack variables serve as the objects, because only their addresses matter here; nothing may
  // try to free them.
  int a = 0, b = 0;
  OcrPage_SetManagedObject(t.page, &a);
  EXPECT_EQ(OcrPage_GetManagedObject(t.page), &a);
  OcrPage_SetManagedObject(t.page, nullptr);
  EXPECT_EQ(OcrPage_GetManagedObject(t.page), nullptr);

  VKOCRDOCUMENTMANAGER documents = nullptr;
  ASSERT_EQ(V_OcrEngine_GetDocumentManager(t.engine.engine, &documents), 1);
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(documents, &document, 1, nullptr), 1);
  OcrDocument_SetManagedObject(document, &a);
  // Given a different address from the line above, so that a mix-up of the document's two slots
  // would show.
  OcrDocument_SetManagedDocumentWriterObject(document, &b);
  EXPECT_EQ(OcrDocument_GetManagedObject(document), &a);
  EXPECT_EQ(OcrDocument_GetManagedDocumentWriterObject(document), &b);
  EXPECT_EQ(V_OcrDocument_GetManagedObject(document), &a);
  OcrDocument_SetManagedObject(document, nullptr);
  OcrDocument_SetManagedDocumentWriterObject(document, nullptr);
  EXPECT_EQ(OcrDocument_GetManagedDocumentWriterObject(document), nullptr);
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);

  EXPECT_EQ(OcrEngine_GetDefaultLanguage(t.engine.engine), t.engine.engine->GetPrimaryLanguage());
  EXPECT_EQ(OcrEngine_GetDefaultLanguage(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrDocumentManager_SetFormatOptions(nullptr, 5, nullptr), VK_ERR_INVALID_PARAMETER);
}

struct Books {
  std::vector<std::string> events;
  VKOCRAUTORECOGNIZEJOB job = nullptr;
  void* user = nullptr;
};
// Cleanup gets &object as its user pointer and JobDestroyed ignores its argument, so both reach
// the running test's Books through this global. It must be set before the first run and stay set
// until the last notice.
Books* gBooks = nullptr;

void Cleanup(VKOCRAUTORECOGNIZEJOB job, void* user) {
  gBooks->events.push_back("cleanup");
  gBooks->job = job;
  gBooks->user = user;
}

// Calls made before the end of a run are passed over, so events holds only the order of things at
// the end.
int32_t RunJob(OcrAutoRecognizeRunJobCallbackData* data, void* user) {
  if (data->IsCompleted) static_cast<Books*>(user)->events.push_back("completed");
  return 1;
}

void JobDestroyed(void*) { gBooks->events.push_back("destroyed"); }

TEST(ManagedLayerExports, JobObjectsAndTheAfterRunCleanup) {
  Books books;
  gBooks = &books;
  OcrTestEngine engine;
  VKOCRAUTORECOGNIZEMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetAutoRecognizeManager(engine.engine, &manager), 1);
  OcrManagedCallbacksRecord record = {};
  record.JobDestroyed = JobDestroyed;
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, &record), 1);
  V_OcrAutoRecognizeManager_SetRunJobCallback(manager, RunJob, &books);

  OcrAutoRecognizeJobData data = {};
  data.uStructSize = sizeof(data);
  // The paths lie in a folder that is not expected to exist. The test needs only the order of the
  // notices, not a recognised page, and leaves the status of its runs unchecked.
  snprintf(data.ImageFileName, sizeof(data.ImageFileName), "/nonexistent/page.png");
  snprintf(data.DocumentFileName, sizeof(data.DocumentFileName), "/nonexistent/out.txt");
  data.Format = 5;
  VKOCRAUTORECOGNIZEJOB job = nullptr;
  ASSERT_EQ(V_OcrAutoRecognizeManager_CreateJobA(manager, &job, &data), 1);
  EXPECT_EQ(OcrAutoRecognizeJob_GetDocumentManager(job), engine.engine->GetDocumentManager());
  EXPECT_EQ(OcrAutoRecognizeJob_GetDocumentManager(nullptr), nullptr);
  int object = 0;
  OcrAutoRecognizeJob_SetManagedObject(job, &object);
  EXPECT_EQ(OcrAutoRecognizeJob_GetManagedObject(job), &object);

  // The cleanup replaces the bridge's end-of-run notice, once, before the
  // run-job callback hears of the end.
  OcrAutoRecognizeJob_SetAfterRunAsyncCleanupFunction(job, Cleanup, &object);
  V_OcrAutoRecognizeManager_RunJob(manager, job);
  EXPECT_EQ(books.events, (std::vector<std::string>{"cleanup", "completed"}));
  EXPECT_EQ(books.job, job);
  EXPECT_EQ(books.user, &object);
  books.events.clear();
  // The same job runs again with its cleanup used up, so the bridge's JobDestroyed is heard
  // instead. It comes after "completed", whereas the cleanup came before it.
  V_OcrAutoRecognizeManager_RunJob(manager, job);
  EXPECT_EQ(books.events, (std::vector<std::string>{"completed", "destroyed"}));

  // The order matters: the run-job callback points at books, so it goes first. The job is
  // destroyed while gBooks is still set, as JobDestroyed dereferences it, and the pointer is
  // cleared only once the engine has no record left to call.
  V_OcrAutoRecognizeManager_SetRunJobCallback(manager, nullptr, nullptr);
  EXPECT_EQ(V_OcrAutoRecognizeJob_Destroy(job), 1);
  V_OcrEngine_SetManagedCallbacksStruct(engine.engine, nullptr);
  gBooks = nullptr;
}

}  // namespace
