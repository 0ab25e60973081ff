// Appearance sessions and handles: lifetimes, copies, releases on several
// threads, and the handles extraction attaches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixtures.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine_annot.h"
#include "vkstatus.h"

namespace annot_session_test {

// Takes appearance sessions through their whole cycle: start, generate a stream from an annotation
// dictionary, stop, then copy and free the handles. The fixture notes the counts of memory blocks
// and resources before a test and compares them afterwards, so a handle or session that is not
// given back fails in TearDown. Handles stay usable after the stop call, and each copy needs a
// free of its own. The copy and free calls also take flat text blocks and null, which the later
// tests cover.
#define VK_FIELD(x) static_cast<const void*>(x)

class AnnotSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counts are compared with this baseline and not with zero, since blocks from earlier work
    // in the process may still be held.
    blocks_ = V_GetMemoryBlockCount();
    resources_ = V_ResourceCount(0);
  }
  void TearDown() override {
    EXPECT_EQ(blocks_, V_GetMemoryBlockCount());
    EXPECT_EQ(resources_, V_ResourceCount(0));
  }
  int64_t blocks_ = 0, resources_ = 0;
};

struct AnnotKindCase {
  int kind;
  const char* dict;
};

const AnnotKindCase kKinds[] = {
    {PDF_ENGINE_ANNOT_TEXT, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /C [1 1 0] /Name /Comment >>"},
    {PDF_ENGINE_ANNOT_FREETEXT,
     "<< /Type /Annot /Subtype /FreeText /Rect [10 10 200 60] /Contents (Free words) /DA (/Helv 12 Tf 0 0 1 rg) >>"},
    {PDF_ENGINE_ANNOT_LINE, "<< /Type /Annot /Subtype /Line /Rect [0 0 200 100] /L [10 10 190 90] /C [1 0 0] "
                            "/LE [/OpenArrow /ClosedArrow] >>"},
    {PDF_ENGINE_ANNOT_SQUARE, "<< /Type /Annot /Subtype /Square /Rect [10 10 110 60] /C [0 0 1] /IC [1 1 0] >>"},
    {PDF_ENGINE_ANNOT_CIRCLE, "<< /Type /Annot /Subtype /Circle /Rect [10 10 110 60] /C [0 1 0] >>"},
    {PDF_ENGINE_ANNOT_POLYGON,
     "<< /Type /Annot /Subtype /Polygon /Rect [0 0 100 100] /Vertices [10 10 90 10 50 90] /C [0 0 0] >>"},
    {PDF_ENGINE_ANNOT_POLYLINE,
     "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 100 100] /Vertices [10 10 90 10 50 90] /C [0 0 0] >>"},
    {PDF_ENGINE_ANNOT_INK, "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 10 50 90 90 10]] "
                           "/C [1 0 1] >>"},
    {PDF_ENGINE_ANNOT_HIGHLIGHT, "<< /Type /Annot /Subtype /Highlight /Rect [10 10 110 30] "
                                 "/QuadPoints [10 30 110 30 10 10 110 10] /C [1 1 0] >>"},
    {PDF_ENGINE_ANNOT_STAMP, "<< /Type /Annot /Subtype /Stamp /Rect [10 10 160 60] /Name /Draft >>"},
};

TEST_F(AnnotSessionTest, EveryKindGetsAnAppearanceThatOutlivesStop) {
  void* session = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineStartGenerateAppearanceStream(&session));
  std::vector<void*> handles;
  for (const AnnotKindCase& c : kKinds) {
    SCOPED_TRACE(c.dict);
    PdfEngineAnnotation item = {};
    item.kind = c.kind;
    PdfEngineStampAnnotInfo stamp = {};
    stamp.verticalAlignment = 4;
    // Only a stamp gets kindInfo. Both structs end with this iteration, while the handle is kept
    // until after the loop, so it must not depend on them.
    if (c.kind == PDF_ENGINE_ANNOT_STAMP) item.kindInfo = &stamp;
    ASSERT_EQ(VK_SUCCESS, V_PdfEngineGenerateAppearanceStream(session, &item, c.dict, int32_t(strlen(c.dict))));
    ASSERT_NE(nullptr, VK_FIELD(item.appearanceHandle));
    void* handle = item.appearanceHandle;
    // Eight bytes take in the seven letters and the terminating zero.
    EXPECT_EQ(0, memcmp(handle, "V_APPTR", 8));
    handles.push_back(handle);
  }
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineStopGenerateAppearanceStream(session));
  // Copies count separately; the session goes with the last handle.
  void* copy = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineCopyAppearanceStream(&copy, handles[0]));
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(handles[0], copy);
  // The originals go first, so the copy is the last holder when it is freed below.
  for (void* handle : handles) V_PdfEngineFreeAppearanceStream(handle);
  V_PdfEngineFreeAppearanceStream(copy);
}

TEST_F(AnnotSessionTest, BadTextAndArguments) {
  void* session = nullptr;
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineStartGenerateAppearanceStream(nullptr));
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineStartGenerateAppearanceStream(&session));
  PdfEngineAnnotation item = {};
  // In order: plain words, a dictionary that is never closed, an array, empty text, and a
  // well-formed dictionary of the Link subtype. Each must give a negative status and leave the
  // handle null.
  for (const char* text : {"not a dictionary", "<< /Subtype /Square /Rect [0 0 1 1]", "[1 2 3]", "",
                           "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"}) {
    SCOPED_TRACE(text);
    EXPECT_GT(0, V_PdfEngineGenerateAppearanceStream(session, &item, text, int32_t(strlen(text))));
    EXPECT_EQ(nullptr, VK_FIELD(item.appearanceHandle));
  }
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineGenerateAppearanceStream(nullptr, &item, "<<>>", 4));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineGenerateAppearanceStream(session, nullptr, "<<>>", 4));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_PdfEngineGenerateAppearanceStream(session, &item, "<<>>", -1));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineStopGenerateAppearanceStream(nullptr));
  EXPECT_EQ(VK_SUCCESS, V_PdfEngineStopGenerateAppearanceStream(session));
  V_PdfEngineFreeAppearanceStream(nullptr);
  // Starts out non-null, so the null seen afterwards must have been written by the call.
  void* copy = &item;
  EXPECT_EQ(VK_SUCCESS, V_PdfEngineCopyAppearanceStream(&copy, nullptr));
  EXPECT_EQ(nullptr, copy);
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineCopyAppearanceStream(nullptr, nullptr));
}

TEST_F(AnnotSessionTest, FlatTextCopiesAreEqualAndSeparatelyOwned) {
  const char* flat = "V_APFLT\n[ /Rect [0 0 10 10] /ANN pdfmark\n";
  auto* text = static_cast<char*>(V_LocalAlloc(strlen(flat) + 1, 1, VK_SRC));
  // The block includes the terminating zero and passes to V_PdfEngineFreeAppearanceStream, which
  // releases it further down.
  memcpy(text, flat, strlen(flat) + 1);
  void* copy = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineCopyAppearanceStream(&copy, text));
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(static_cast<void*>(text), copy);
  EXPECT_STREQ(flat, static_cast<char*>(copy));
  // The source is freed before the second comparison; a copy that shared its storage would no
  // longer be valid.
  V_PdfEngineFreeAppearanceStream(text);
  EXPECT_STREQ(flat, static_cast<char*>(copy));
  V_PdfEngineFreeAppearanceStream(copy);
}

TEST_F(AnnotSessionTest, CopiesFreedOnManyThreadsAtOnce) {
  void* session = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineStartGenerateAppearanceStream(&session));
  PdfEngineAnnotation item = {};
  item.kind = PDF_ENGINE_ANNOT_SQUARE;
  // Entry 3 of kKinds is the square and has to match the kind set above, so reordering that table
  // means changing this index.
  ASSERT_EQ(VK_SUCCESS, V_PdfEngineGenerateAppearanceStream(session, &item, kKinds[3].dict,
                                                            int32_t(strlen(kKinds[3].dict))));
  // With the session stopped first, only the handles still hold it while the threads run.
  V_PdfEngineStopGenerateAppearanceStream(session);
  constexpr int kThreads = 8, kCopies = 200;
  std::vector<std::vector<void*>> copies(kThreads);
  for (auto& list : copies)
    for (int i = 0; i < kCopies; ++i) {
      void* copy = nullptr;
      void* handle = item.appearanceHandle;
      ASSERT_EQ(VK_SUCCESS, V_PdfEngineCopyAppearanceStream(&copy, handle));
      list.push_back(copy);
    }
  // The original goes before any thread starts, so the last of the 8 * 200 = 1600 releases happens
  // on one of the threads.
  V_PdfEngineFreeAppearanceStream(item.appearanceHandle);
  std::vector<std::thread> threads;
  // Each thread walks its own list by reference; the outer vector must not be resized until the
  // joins are done.
  for (auto& list : copies)
    threads.emplace_back([&list] {
      for (void* copy : list) V_PdfEngineFreeAppearanceStream(copy);
    });
  for (auto& t : threads) t.join();
}

}  // namespace annot_session_test
