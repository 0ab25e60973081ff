// The facade called slot by slot, as an outside caller reaches it.
#include <gtest/gtest.h>

#include "EngineFixtures.h"
#include "PSEngine.h"
#include "vkpdfpsengine_contents.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

using engine_fixtures::FileFor;

// The slot's function from the object's table of virtual operations.
template <typename F>
F SlotOf(PSEngine* engine, int slot) {
  // The object's first word is read as the address of its function table, and the entry at the
  // given index is cast to F. Nothing checks the pairing, so F has to match the slot's real
  // signature, with the engine itself as first parameter.
  void** table = *reinterpret_cast<void***>(engine);
  return reinterpret_cast<F>(table[slot]);
}

// Both exports answer a null argument with VK_ERR_NULL_POINTER and a good one with 1. The user
// fields are then set and read through slots 2 to 5.
TEST(PSEngineFacade, CreateDestroyAndUserFields) {
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PsEngine_Destroy(nullptr));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PsEngine_Create(nullptr));
  // Taken before the engine exists, because creating one must leave this count as it was.
  const int64_t resources = V_ResourceCount(0);
  PSEngine* engine = nullptr;
  ASSERT_EQ(1, V_PsEngine_Create(&engine));
  ASSERT_NE(nullptr, engine);
  EXPECT_EQ(resources, V_ResourceCount(0));
  auto setData = SlotOf<int (*)(PSEngine*, void*)>(engine, 2);
  auto getData = SlotOf<void* (*)(PSEngine*)>(engine, 3);
  auto setValue = SlotOf<int (*)(PSEngine*, int32_t)>(engine, 4);
  auto getValue = SlotOf<int32_t (*)(PSEngine*)>(engine, 5);
  // A new engine starts with a null pointer and the value 0, before either setter has run.
  EXPECT_EQ(nullptr, getData(engine));
  EXPECT_EQ(0, getValue(engine));
  int marker = 0;
  // The getter must return the very address stored here, so the engine keeps the pointer itself
  // and not what it points to.
  EXPECT_EQ(1, setData(engine, &marker));
  EXPECT_EQ(&marker, getData(engine));
  EXPECT_EQ(1, setValue(engine, 7));
  EXPECT_EQ(7, getValue(engine));
  // Slot 0 (the complete destructor) leaves the object; slot 1 frees it.
  EXPECT_EQ(1, V_PsEngine_Destroy(engine));
}

// Both callbacks add to this one counter, in steps of 1 and 100, so a total tells which of them
// ran and how often: 101 means one call of each.
int g_pendingCalls = 0;
// Returning the sum lets one number prove that both stored pointers and the argument of the
// invocation arrived. With 10 and 20 stored and 1 passed later it gives 31.
intptr_t PendingOne(void* a, void* b, void* argument) {
  ++g_pendingCalls;
  return reinterpret_cast<intptr_t>(a) + reinterpret_cast<intptr_t>(b) + reinterpret_cast<intptr_t>(argument);
}
intptr_t PendingOther(void*, void*, void*) {
  g_pendingCalls += 100;
  return 0;
}

// Callbacks are stored and released through the engine's slots, but run through a free function
// that takes no engine. The counter is therefore read after each step to see which function was
// called.
TEST(PSEngineFacade, PendingCallbackSlot) {
  PSEngine* engine = nullptr;
  ASSERT_EQ(1, V_PsEngine_Create(&engine));
  auto setPending = SlotOf<int (*)(PSEngine*, int32_t, PSEnginePendingCallback, void*, void*)>(engine, 56);
  auto releasePending =
      SlotOf<void (*)(PSEngine*, int32_t, PSEnginePendingCallback, void*, void*, int32_t)>(engine, 57);
  // The counter is a global, so it is set to zero here to keep the totals below independent of
  // earlier runs.
  g_pendingCalls = 0;
  EXPECT_EQ(1, setPending(engine, 3, PendingOne, reinterpret_cast<void*>(10), reinterpret_cast<void*>(20)));
  // Another function is called when asked but the stored one stays.
  releasePending(engine, 0, PendingOther, nullptr, nullptr, 1);
  // PendingOther ran because the last argument was 1. It is not the stored function, so PendingOne
  // is still waiting afterwards.
  EXPECT_EQ(100, g_pendingCalls);
  // PendingOne now runs with its stored 10 and 20 plus the 1 given here, which makes 31 and brings
  // the counter from 100 to 101.
  EXPECT_EQ(31, pdfengine::InvokePendingCallback(reinterpret_cast<void*>(1)));
  EXPECT_EQ(101, g_pendingCalls);
  // An invocation uses up the stored callback: the second one finds nothing, returns 0 and leaves
  // the counter at 101.
  EXPECT_EQ(0, pdfengine::InvokePendingCallback(reinterpret_cast<void*>(1)));
  EXPECT_EQ(101, g_pendingCalls);
  // Releasing the stored one clears it without a call when the flag is 0.
  setPending(engine, 3, PendingOne, nullptr, nullptr);
  // The function matches the stored one, so it is removed, and the flag of 0 keeps it from being
  // called. The invocation that follows must find nothing.
  releasePending(engine, 0, PendingOne, nullptr, nullptr, 0);
  EXPECT_EQ(0, pdfengine::InvokePendingCallback(nullptr));
  EXPECT_EQ(101, g_pendingCalls);
  V_PsEngine_Destroy(engine);
}

// Adds up the rows over all bands in the int behind user, so the total does not depend on how the
// rectangle was split.
int32_t CountRows(PdfEngineBand* band, void* user) {
  *static_cast<int*>(user) += band->rows;
  // The pixels of a band are released here, once for each band; the callback keeps no band after
  // it returns.
  V_PdfEngineFreeImageHandle(band->pixels);
  return 1;
}

// Hands out the address of a static array, since the text is read after this function has returned
// and a local array would be gone by then.
int32_t GivePassword(char** text, void*) {
  static char password[] = "owner";
  *text = password;
  return 1;
}

// Most blocks call a slot and the matching export with equal arguments and compare the outcomes,
// so a slot wired to the wrong entry or with shifted arguments shows up as a difference. Slots
// that free something are judged by their status and by the fields or counts they change.
TEST(PSEngineFacade, DocumentSlotsForwardToTheirEntries) {
  ASSERT_FALSE(engine_fixtures::EngineFixtureDir().empty()) << "fixtures not made";
  PSEngine* engine = nullptr;
  ASSERT_EQ(1, V_PsEngine_Create(&engine));
  // 6: bands.
  {
    using Bands = int (*)(PSEngine*, PdfEngineFileObject*, PdfEngineDocument**, int32_t, int32_t, int32_t, int32_t,
                          PdfEnginePasswordCallback, void*, int32_t*, int32_t, PdfEngineBandCallback, void*, int32_t,
                          int32_t*);
    int viaSlot = 0, viaExport = 0;
    // Each call gets its own rectangle. The parameter is not const, so a shared one could carry
    // changes from the first call into the second.
    int32_t a[4] = {0, 0, 300, 90}, b[4] = {0, 0, 300, 90};
    EXPECT_EQ(1, SlotOf<Bands>(engine, 6)(engine, FileFor("report.pdf"), nullptr, 1, 0, 72, 72, nullptr, nullptr, a,
                                         40, CountRows, &viaSlot, 0, nullptr));
    EXPECT_EQ(1, V_PdfEngineGetBitmapBands(FileFor("report.pdf"), nullptr, 1, 0, 72, 72, nullptr, nullptr, b, 40,
                                           CountRows, &viaExport, 0, nullptr));
    EXPECT_EQ(viaExport, viaSlot);
    // Equal totals would also come from two runs that delivered nothing, so the total is tied to
    // the rectangle's height, 90 - 0.
    EXPECT_EQ(90, viaSlot);
  }
  // 8: information of one page; 33: free the kept document.
  {
    using Info = int (*)(PSEngine*, PdfEngineFileObject*, int32_t, int32_t*, int32_t*, double*, double*,
                         PdfEnginePasswordCallback, void*, int32_t*, PdfEngineDocument**, int32_t*, int32_t*, int32_t*,
                         int32_t*, int32_t*);
    int32_t bppA = 0, pagesA = 0, bppB = 0, pagesB = 0, rectA[4], rectB[4];
    // Just the slot call asks for the document to be kept, so one free through slot 33 follows.
    PdfEngineDocument* record = nullptr;
    EXPECT_EQ(1, SlotOf<Info>(engine, 8)(engine, FileFor("geometry.pdf"), 2, &bppA, &pagesA, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &record, rectA, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1, V_PdfEngineGetInfo(FileFor("geometry.pdf"), 2, &bppB, &pagesB, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, rectB, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(pagesB, pagesA);
    EXPECT_EQ(bppB, bppA);
    // Compares all four entries at once, which needs both calls to have filled their whole
    // rectangle.
    EXPECT_EQ(0, memcmp(rectA, rectB, sizeof rectA));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, SlotOf<int (*)(PSEngine*, PdfEngineDocument*)>(engine, 33)(engine, record));
  }
  // 23: document information; 44 and 47: its frees.
  {
    using DocInfo = int (*)(PSEngine*, PdfEngineFileObject*, PdfEnginePasswordCallback, void*,
                            PdfEngineDocumentProperties*, PdfEngineList*, int32_t*, int32_t*, int32_t*, int32_t*,
                            int32_t*, int32_t*, int32_t*);
    PdfEngineDocumentProperties props{};
    PdfEngineList pages{};
    int32_t count = 0;
    EXPECT_EQ(1, SlotOf<DocInfo>(engine, 23)(engine, FileFor("info.pdf"), nullptr, nullptr, &props, &pages, &count,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1, count);
    const char* producer = props.producer;
    ASSERT_NE(nullptr, producer);
    EXPECT_STREQ("pikepdf", producer);
    EXPECT_EQ(1, SlotOf<int (*)(PSEngine*, PdfEngineList*)>(engine, 44)(engine, &pages));
    // Freeing must also reset the list, so that it no longer points at released items.
    EXPECT_EQ(nullptr, pages.items);
    EXPECT_EQ(1, SlotOf<int (*)(PSEngine*, PdfEngineDocumentProperties*)>(engine, 47)(engine, &props));
    // Read again from the structure, because the local copy would still hold the old address after
    // slot 47 has cleared the field.
    producer = props.producer;
    EXPECT_EQ(nullptr, producer);
  }
  // 27: a rectangle; 37: its pixel buffer freed.
  {
    using Rect = int (*)(PSEngine*, PdfEngineFileObject*, PdfEngineDocument**, int32_t, PdfEnginePasswordCallback,
                         void*, const int32_t*, double, double, void**, int32_t);
    // The corners span 110 - 10 = 100 by 60 - 10 = 50, the size both buffers are compared at
    // below.
    const int32_t r[4] = {10, 10, 110, 60};
    void* viaSlot = nullptr;
    void* viaExport = nullptr;
    EXPECT_EQ(1, SlotOf<Rect>(engine, 27)(engine, FileFor("report.pdf"), nullptr, 1, nullptr, nullptr, r, 96, 96,
                                         &viaSlot, 0));
    EXPECT_EQ(1, V_PdfEngineLoadBitmapRect(FileFor("report.pdf"), nullptr, 1, nullptr, nullptr, r, 96, 96, &viaExport,
                                           0));
    EXPECT_EQ(engine_fixtures::PixelBytes(viaExport, 100, 50), engine_fixtures::PixelBytes(viaSlot, 100, 50));
    // Counted right before the free. The export's buffer is still held at this point, so the count
    // must fall by exactly one.
    const int64_t live = V_PdfHugeMemoryLiveBlocks();
    EXPECT_EQ(1, SlotOf<int (*)(PSEngine*, void*)>(engine, 37)(engine, viaSlot));
    EXPECT_EQ(live - 1, V_PdfHugeMemoryLiveBlocks());
    V_PdfEngineFreeImageHandle(viaExport);
  }
  // 48: dates; 52: passwords.
  {
    auto toDate = SlotOf<int64_t (*)(PSEngine*, const char*)>(engine, 48);
    EXPECT_EQ(V_PdfEngineConvertToDate("D:20240131235959+05'30'"), toDate(engine, "D:20240131235959+05'30'"));
    // A null date is answered with 0.
    EXPECT_EQ(0, toDate(engine, nullptr));
    auto findPassword = SlotOf<int (*)(PSEngine*, const char*, PdfEnginePasswordCallback, void*, char**)>(engine, 52);
    char* viaSlot = nullptr;
    char* viaExport = nullptr;
    const std::string file = engine_fixtures::EnginePath("report_rc4_40.pdf");
    EXPECT_EQ(1, findPassword(engine, file.c_str(), GivePassword, nullptr, &viaSlot));
    EXPECT_EQ(1, V_PdfEngineFindPassword(file.c_str(), GivePassword, nullptr, &viaExport));
    // On char pointers EXPECT_EQ compares addresses, so both routes must return the same pointer
    // and not merely equal text.
    EXPECT_EQ(viaExport, viaSlot);
  }
  // Signatures and contents: the slots reach the exports.
  {
    EXPECT_EQ(V_PdfEngineDigitalSignatureSupportedStatus(), SlotOf<int (*)(PSEngine*)>(engine, 55)(engine));
    using Verify = int (*)(PSEngine*, PdfEngineFileObject*, PdfEnginePasswordCallback, void*, PdfEngineSignatureList*,
                           int32_t, int32_t);
    PdfEngineSignatureList signatures{};
    // A file without signatures is a success with a count of 0, and freeing that empty list must
    // succeed too.
    EXPECT_EQ(1, SlotOf<Verify>(engine, 9)(engine, FileFor("report.pdf"), nullptr, nullptr, &signatures, 1, -1));
    EXPECT_EQ(0, signatures.count);
    EXPECT_EQ(1, SlotOf<int (*)(PSEngine*, void*)>(engine, 42)(engine, &signatures));
    using Sign = int (*)(PSEngine*, PdfEngineFileObject*, PdfEnginePasswordCallback, void*, const char*, const char*,
                         const char*);
    // The output name and the two strings after it are filled in, yet the null file object must
    // still give VK_ERR_NULL_POINTER.
    EXPECT_EQ(VK_ERR_NULL_POINTER, SlotOf<Sign>(engine, 19)(engine, nullptr, nullptr, nullptr, "out.pdf", "c", "p"));
    using Contents = int (*)(PSEngine*, PdfEngineFileObject*, PdfEnginePasswordCallback, void*, int32_t, int32_t,
                             PdfEngineList*, PdfEngineHyperlinkList*, const void*, PdfEngineList*, PdfEngineList*,
                             PdfEngineAnnotationList*, PdfEngineFormFieldList*, PdfEngineSignatureList*, int32_t);
    // Hyperlinks are the one list requested; the other list arguments stay null, which the call
    // must accept.
    PdfEngineHyperlinkList hyperlinks{};
    EXPECT_EQ(1, SlotOf<Contents>(engine, 54)(engine, FileFor("report.pdf"), nullptr, nullptr, 1, -1, nullptr,
                                              &hyperlinks, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(1, SlotOf<int (*)(PSEngine*, void*)>(engine, 32)(engine, &hyperlinks));
    EXPECT_EQ(nullptr, hyperlinks.items);
  }
  // Slot 41 takes a null pointer as nothing to free and still answers 1.
  EXPECT_EQ(1, SlotOf<int (*)(PSEngine*, void*)>(engine, 41)(engine, nullptr));
  V_PsEngine_Destroy(engine);
}

}  // namespace
