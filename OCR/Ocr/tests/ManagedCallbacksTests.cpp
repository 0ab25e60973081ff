// The managed-binding bridge: the engine's copy of the record, the life
// notices of pages and documents, and the job objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OcrTestPage.h"
#include "vkkrn_memory.h"

namespace {

// Everything the callbacks report lands in this one global, since the record holds plain function
// pointers that cannot capture a test's locals. A test that reads it first assigns Seen() to drop
// what earlier tests left. The -1 in jobFlag differs from both flags that arrive here, 0 and 1, so
// a call that did not come shows.
struct Seen {
  std::vector<void*> pagesCreated, pagesDestroyed, documentsDestroyed;
  void* jobHandle = nullptr;
  int32_t jobFlag = -1;
  int setCalls = 0;
} seen;

void PageCreated(VKOCRPAGE page) { seen.pagesCreated.push_back(page); }
void PageDestroyed(VKOCRPAGE page) { seen.pagesDestroyed.push_back(page); }
void DocumentDestroyed(VKOCRDOCUMENT document) { seen.documentsDestroyed.push_back(document); }
// The first argument, the job, is ignored: one slot serves whatever job is passed, and
// GetJobObject hands back the handle stored last.
void SetJobObject(void*, void* handle, int32_t flag) {
  seen.jobHandle = handle;
  seen.jobFlag = flag;
  ++seen.setCalls;
}
void* GetJobObject(void*) { return seen.jobHandle; }

// Zeroed first, so members not assigned here are null and a memcmp over the whole record compares
// known values.
OcrManagedCallbacksRecord MakeRecord() {
  OcrManagedCallbacksRecord record;
  memset(&record, 0, sizeof(record));
  record.PageCreated = PageCreated;
  record.PageDestroyed = PageDestroyed;
  record.DocumentDestroyed = DocumentDestroyed;
  record.SetJobObject = SetJobObject;
  record.GetJobObject = GetJobObject;
  return record;
}

}  // namespace

TEST(ManagedCallbacks, TheEngineKeepsACopyAndReplacesIt) {
  OcrTestEngine engine;
  EXPECT_EQ(V_OcrEngine_SetManagedCallbacksStruct(nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrEngine_GetManagedCallbacksStruct(engine.engine), nullptr);
  OcrManagedCallbacksRecord record = MakeRecord();
  // Points at the caller's own record, which shows that the copy takes this member over as it
  // stands.
  record.Reserved = &record;
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, &record), 1);
  const OcrManagedCallbacksRecord* copy = V_OcrEngine_GetManagedCallbacksStruct(engine.engine);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &record);
  EXPECT_EQ(memcmp(copy, &record, sizeof(record)), 0);

  // Differs from the first record in three members, so the memcmp after the second call fails if
  // the old copy is kept.
  OcrManagedCallbacksRecord second = MakeRecord();
  second.PageCreated = nullptr;
  second.PageDestroyed = nullptr;
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, &second), 1);
  EXPECT_EQ(memcmp(V_OcrEngine_GetManagedCallbacksStruct(engine.engine), &second, sizeof(second)), 0);
  VKOCRMANAGEDCALLBACKS bridge = nullptr;
  EXPECT_EQ(V_OcrEngine_GetManagedCallbacks(engine.engine, &bridge), 1);
  EXPECT_NE(bridge, nullptr);
  // Null takes the record away. Both getters still answer, the bridge call with status 1, but they
  // give null. As bridge was non-null before, this also shows that the call overwrites its output.
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, nullptr), 1);
  EXPECT_EQ(V_OcrEngine_GetManagedCallbacksStruct(engine.engine), nullptr);
  EXPECT_EQ(V_OcrEngine_GetManagedCallbacks(engine.engine, &bridge), 1);
  EXPECT_EQ(bridge, nullptr);
  // An engine destroyed with a bridge releases it (LeakSanitizer).
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, &record), 1);
}

TEST(ManagedCallbacks, PagesAndDocumentsReportTheirLives) {
  seen = Seen();
  OcrTestEngine engine;
  OcrManagedCallbacksRecord record = MakeRecord();
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, &record), 1);
  BITMAPHANDLE bitmap = MakeWhiteBitmap(200, 100);
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  ASSERT_EQ(seen.pagesCreated.size(), 1u);
  EXPECT_EQ(seen.pagesCreated[0], page);
  VKOCRDOCUMENTMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetDocumentManager(engine.engine, &manager), 1);
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager, &document, 1, nullptr), 1);
  // From here the document owns the page, so the test must not destroy the page itself. Destroying
  // the document then gives one notice for each of the two.
  ASSERT_EQ(V_OcrDocument_AddPage(document, page), 1);
  ASSERT_EQ(V_OcrDocument_Destroy(document), 1);  // takes its page with it
  ASSERT_EQ(seen.documentsDestroyed.size(), 1u);
  EXPECT_EQ(seen.documentsDestroyed[0], document);
  ASSERT_EQ(seen.pagesDestroyed.size(), 1u);
  EXPECT_EQ(seen.pagesDestroyed[0], page);
}

TEST(ManagedCallbacks, JobObjectsAreHeldInGlobalHandles) {
  seen = Seen();
  OcrTestEngine engine;
  OcrManagedCallbacksRecord record = MakeRecord();
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, &record), 1);
  VKOCRMANAGEDCALLBACKS bridge = nullptr;
  ASSERT_EQ(V_OcrEngine_GetManagedCallbacks(engine.engine, &bridge), 1);
  int job = 0, object = 0;
  EXPECT_EQ(V_ManagedCallbacks_AutoRecognizeJobGetObject(nullptr, &job), nullptr);
  V_ManagedCallbacks_AutoRecognizeSetObject(nullptr, &job, &object, 1);  // nothing happens
  EXPECT_EQ(seen.setCalls, 0);
  V_ManagedCallbacks_AutoRecognizeSetObject(bridge, &job, &object, 1);
  ASSERT_NE(seen.jobHandle, nullptr);
  EXPECT_EQ(seen.jobFlag, 1);
  // The getter returns the handle, not the object: the handle points at memory that holds the
  // object's address, so one dereference gives &object.
  EXPECT_EQ(*static_cast<void**>(V_ManagedCallbacks_AutoRecognizeJobGetObject(bridge, &job)), &object);
  // Flag 0 frees the stored handle whatever object is passed (LeakSanitizer checks the free).
  V_ManagedCallbacks_AutoRecognizeSetObject(bridge, &job, nullptr, 0);
  EXPECT_EQ(seen.jobHandle, nullptr);
  EXPECT_EQ(seen.jobFlag, 0);
  // A null job still reaches the callback, and flag 5 arrives as 1. The count of 3 is the store,
  // the clear and this call; the call with the null bridge added none.
  V_ManagedCallbacks_AutoRecognizeSetObject(bridge, nullptr, &object, 5);
  EXPECT_EQ(seen.jobFlag, 1);
  EXPECT_EQ(seen.setCalls, 3);
}

TEST(ManagedCallbacks, FunctionsLeftNullDoNothing) {
  seen = Seen();
  OcrTestEngine engine;
  // With a record of nulls the bridge still exists, but page creation, page destruction and both
  // job calls must get by without a function to call. The getter then gives null.
  OcrManagedCallbacksRecord record;
  memset(&record, 0, sizeof(record));
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, &record), 1);
  BITMAPHANDLE bitmap = MakeWhiteBitmap(200, 100);
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  EXPECT_EQ(V_OcrPage_Destroy(page), 1);
  VKOCRMANAGEDCALLBACKS bridge = nullptr;
  ASSERT_EQ(V_OcrEngine_GetManagedCallbacks(engine.engine, &bridge), 1);
  int job = 0;
  EXPECT_EQ(V_ManagedCallbacks_AutoRecognizeJobGetObject(bridge, &job), nullptr);
  V_ManagedCallbacks_AutoRecognizeSetObject(bridge, &job, nullptr, 0);
  EXPECT_EQ(seen.setCalls, 0);
}
