/*
 * Exercises the optional data attached to single objects: tooltip and description texts,
 * hyperlinks and a stored view. Each test adds a line through AddLine and uses its handle to set,
 * read, replace and remove that data. The last test sends all of it through a dump and then loads
 * copies with one damaged byte.
 */
#include <gtest/gtest.h>

#include "VecDumpStreams.h"
#include "VecTestUtil.h"

namespace {

// No layer is named, so callers add one first. A failed add is reported here, but the handle is
// still returned.
VecObject AddLine(VecDrawing* d) {
  VecLineObject l = Line(0, 0, 10, 10);
  VecObject h{};
  EXPECT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_LINE, &l, &h), 1);
  return h;
}

}  // namespace

TEST(VecExtended, TextsCopyOutAndReplace) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecObject h = AddLine(d.get());
  char buf[16];
  EXPECT_EQ(V_VecGetObjectTooltipA(d.get(), &h, nullptr, 0), 0);  // no extended data yet
  ASSERT_EQ(V_VecSetObjectTooltipA(d.get(), &h, "abc"), 1);
  // With a null buffer the call returns the size needed, closing zero included: 4 for "abc".
  EXPECT_EQ(V_VecGetObjectTooltipA(d.get(), &h, nullptr, 0), 4);
  // Filling with 'x' makes sure that the closing zero comes from the call and not from earlier
  // contents.
  std::memset(buf, 'x', sizeof(buf));
  // Room for 3 cuts the text to two characters plus the zero, and the return value is the count
  // written, not the full size.
  EXPECT_EQ(V_VecGetObjectTooltipA(d.get(), &h, buf, 3), 3);
  EXPECT_STREQ(buf, "ab");
  // A real buffer with no room returns 0, unlike the null buffer, which asks for the size.
  EXPECT_EQ(V_VecGetObjectTooltipA(d.get(), &h, buf, 0), 0);
  EXPECT_EQ(V_VecGetObjectTooltipA(d.get(), &h, buf, sizeof(buf)), 4);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(V_VecGetObjectDescriptionA(d.get(), &h, nullptr, 0), 0);
  ASSERT_EQ(V_VecSetObjectDescriptionA(d.get(), &h, "first"), 1);
  ASSERT_EQ(V_VecSetObjectDescriptionA(d.get(), &h, "second"), 1);
  EXPECT_EQ(V_VecGetObjectDescriptionA(d.get(), &h, buf, sizeof(buf)), 7);
  EXPECT_STREQ(buf, "second");
  EXPECT_EQ(V_VecSetObjectDescriptionA(d.get(), &h, nullptr), -13);
  VecObject missing = h;
  missing.slot = 99;
  EXPECT_EQ(V_VecSetObjectDescriptionA(d.get(), &missing, "x"), -1);
  // The description travels with a copy.
  Drawing e;
  AddLayer(e.get(), "B");
  VecObject c{};
  ASSERT_EQ(V_VecCopyObject(e.get(), nullptr, &c, d.get(), &h), 1);
  EXPECT_EQ(V_VecGetObjectDescriptionA(e.get(), &c, buf, sizeof(buf)), 7);
  // The tooltip stays behind: the source has one, the copy reports none.
  EXPECT_EQ(V_VecGetObjectTooltipA(e.get(), &c, nullptr, 0), 0);
  // Deleting the object frees its record (checked by the leak sanitizer).
  EXPECT_EQ(V_VecDeleteObject(d.get(), &h, 0), 1);
  // Hiding is accepted even though the object behind the handle was just deleted.
  EXPECT_EQ(V_VecHideObjectTooltip(d.get(), &h), 1);
}

TEST(VecExtended, HyperlinksAndViewContexts) {
  Drawing d;
  FitView(d.get(), 100, 100);
  AddLayer(d.get(), "A");
  VecObject h = AddLine(d.get());
  VecObject target = AddLine(d.get());
  VecHyperlink link{};
  link.active = 1;
  link.target = target;
  // A different number in each link shows which one a later read returns.
  link.callerData[0] = 7;
  EXPECT_EQ(V_VecGetHyperlinkCount(d.get(), &h), 0);
  ASSERT_EQ(V_VecAddHyperlinkA(d.get(), &h, &link), 1);
  link.callerData[0] = 8;
  ASSERT_EQ(V_VecAddHyperlinkA(d.get(), &h, &link), 1);
  EXPECT_EQ(V_VecGetHyperlinkCount(d.get(), &h), 2);
  VecHyperlink out{};
  ASSERT_EQ(V_VecGetHyperlinkA(d.get(), &h, 1, &out), 1);
  EXPECT_EQ(out.callerData[0], 8);
  // Valid indexes run from 0 to count - 1, so 2 is out of range with two links. Setting at that
  // index does not append either.
  EXPECT_EQ(V_VecGetHyperlinkA(d.get(), &h, 2, &out), -13);
  EXPECT_EQ(V_VecSetHyperlinkA(d.get(), &h, 2, &link), -13);
  link.active = 0;
  ASSERT_EQ(V_VecSetHyperlinkA(d.get(), &h, 0, &link), 1);
  VecPoint lo0, hi0;
  V_VecGetParallelogram(d.get(), &lo0, &hi0);
  EXPECT_EQ(V_VecGotoHyperlink(d.get(), &h, 0), 1);  // inactive: nothing changes
  VecPoint lo, hi;
  V_VecGetParallelogram(d.get(), &lo, &hi);
  EXPECT_EQ(lo.x, lo0.x);
  EXPECT_EQ(hi.x, hi0.x);
  VecPoint vlo{5, 6, 0, 0}, vhi{50, 60, 0, 0};
  // The view is stored on h, not on the link's target. Following h's link applies it, although the
  // target has no view of its own.
  ASSERT_EQ(V_VecSetObjectViewContext(d.get(), &h, &vlo, &vhi), 1);
  ASSERT_EQ(V_VecGotoHyperlink(d.get(), &h, 1), 1);
  V_VecGetParallelogram(d.get(), &lo, &hi);
  EXPECT_EQ(lo.x, 5);
  EXPECT_EQ(hi.y, 60);
  VecPoint a, b;
  EXPECT_EQ(V_VecGetObjectViewContext(d.get(), &h, &a, &b), 1);
  EXPECT_EQ(V_VecRemoveObjectViewContext(d.get(), &h), 1);
  EXPECT_EQ(V_VecGetObjectViewContext(d.get(), &h, &a, &b), 0);
  // Removing a view that was never set also counts as success.
  EXPECT_EQ(V_VecRemoveObjectViewContext(d.get(), &target), 1);
  EXPECT_EQ(V_VecGetObjectViewContext(d.get(), &target, &a, &b), 0);
  EXPECT_EQ(V_VecGotoHyperlink(d.get(), &h, 5), -13);
  // Object mode hands the target to the application.
  int handed = 0;
  V_VecSetEventCallbackA(
      d.get(),
      [](VecDrawing*, uint32_t, VecEventRecord* e, void* u) {
        // Only the before phase is counted, so one followed link adds one. The description pointer
        // is checked before it is read as an object handle.
        if (e->code == 10049 && e->phase == 0 && e->objectDesc &&
            static_cast<const VecObject*>(e->objectDesc)->kind == VEC_KIND_LINE)
          ++*static_cast<int*>(u);
        return 1;
      },
      &handed, nullptr, nullptr);
  // Link 0 was made inactive above. It has to be active again, or following it would return 1
  // without any event.
  link.active = 1;
  link.objectMode = 1;
  ASSERT_EQ(V_VecSetHyperlinkA(d.get(), &h, 0, &link), 1);
  EXPECT_EQ(V_VecGotoHyperlink(d.get(), &h, 0), 1);
  EXPECT_EQ(handed, 1);
  // A tooltip cannot be shown while texts cannot be stored; nothing is added.
  VecTooltipDesc tip{};
  EXPECT_EQ(V_VecShowObjectTooltipA(d.get(), &h, &tip), 1);  // no tooltip text: nothing to show
  V_VecSetObjectTooltipA(d.get(), &h, "tip");
  EXPECT_EQ(V_VecShowObjectTooltipA(d.get(), &h, &tip), -506);
}

TEST(VecExtended, TravelsInDumps) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecObject h = AddLine(d.get());
  V_VecSetObjectTooltipA(d.get(), &h, "only a tooltip");
  VecHyperlink link{};
  link.active = 1;
  // A value far into the array shows that the caller's data is saved to that depth and not just
  // its start.
  link.callerData[235] = 9;
  V_VecAddHyperlinkA(d.get(), &h, &link);
  // All eight numbers differ, so a swapped or dropped coordinate would show. The check on word
  // expects 8, the last of them.
  VecPoint lo{1, 2, 3, 4}, hi{5, 6, 7, 8};
  V_VecSetObjectViewContext(d.get(), &h, &lo, &hi);
  DumpSink sink("ext-dump");
  ASSERT_EQ(V_VecDumpSaveVector(sink.h, d.get()), 1);
  std::vector<uint8_t> bytes = sink.Finish();
  Drawing e;
  {
    DumpSource src("ext-dump-in", bytes);
    ASSERT_EQ(V_VecDumpLoadVector(src.h, e.get()), 1);
  }
  char buf[32];
  // The old handle finds the object in the loaded drawing. The size is 14 characters plus the
  // closing zero.
  EXPECT_EQ(V_VecGetObjectTooltipA(e.get(), &h, buf, sizeof(buf)), 15);
  EXPECT_STREQ(buf, "only a tooltip");
  // A text that was never set must stay absent after the load, not come back as an empty string of
  // size 1.
  EXPECT_EQ(V_VecGetObjectDescriptionA(e.get(), &h, nullptr, 0), 0);
  VecHyperlink out{};
  ASSERT_EQ(V_VecGetHyperlinkA(e.get(), &h, 0, &out), 1);
  EXPECT_EQ(out.callerData[235], 9);
  VecPoint a, b;
  ASSERT_EQ(V_VecGetObjectViewContext(e.get(), &h, &a, &b), 1);
  EXPECT_EQ(b.word, 8);
  DumpSink again("ext-dump-2");
  ASSERT_EQ(V_VecDumpSaveVector(again.h, e.get()), 1);
  // Equal bytes on the second save mean that the extended data was restored completely and in the
  // same order.
  EXPECT_EQ(again.Finish(), bytes);
  // Damaged copies load or fail cleanly.
  for (size_t at = 0; at < bytes.size(); at += 397) {
    std::vector<uint8_t> bad = bytes;
    // The mask is not zero, so the chosen byte always changes. The first round hits the signature,
    // later ones land 397 bytes apart.
    bad[at] ^= 0x5A;
    Drawing f;
    DumpSource src("ext-dump-bad", bad);
    int r = V_VecDumpLoadVector(src.h, f.get());
    // A damaged byte may go unnoticed, so 1 is accepted next to the negative codes; 0 or another
    // positive value is not.
    EXPECT_TRUE(r == 1 || r < 0) << at;
  }
}
