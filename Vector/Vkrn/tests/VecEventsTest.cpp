/*
 * Checks that changes to a drawing are announced to its callback in a before phase (0) and an
 * after phase (1), and that the before answer decides whether the change happens. Record writes
 * each event into a Log, which the tests compare with exact codes and nesting depths. The last
 * tests work below the callback, opening a change by hand to queue a deletion and firing the first
 * event on a zeroed drawing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VecInternal.h"
#include "VecTestUtil.h"

namespace {
struct Log {
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, int>> events;  // code, phase, depth, status
  // Given in the before phase only; 1 lets the change go on.
  int answerBefore = 1;
  // Zero applies answerBefore to every code, otherwise only to the matching one.
  uint32_t vetoCode = 0;
  uint32_t lastValue = 0;
};

int Record(VecDrawing*, uint32_t depth, VecEventRecord* e, void* user) {
  auto* log = static_cast<Log*>(user);
  EXPECT_EQ(e->uStructSize, 92u);
  log->events.emplace_back(e->code, e->phase, depth, e->status);
  log->lastValue = e->value;
  if (e->phase == 0 && (log->vetoCode == 0 || log->vetoCode == e->code)) return log->answerBefore;
  return 1;
}
}  // namespace

TEST(VecEvents, CallbackSeesBeforeAndAfterWithValue) {
  Drawing d;
  Log log;
  // Starts as a non-null dummy that is never called, so reading null afterwards proves the call
  // wrote it.
  VecEventCallback old = reinterpret_cast<VecEventCallback>(1);
  void* oldUser = &log;
  ASSERT_EQ(V_VecSetEventCallbackA(d.get(), Record, &log, &old, &oldUser), 1);
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(oldUser, nullptr);
  ASSERT_EQ(V_VecSetBackgroundColor(d.get(), 0x10), 1);
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0], std::make_tuple(10007u, 0u, 0u, 1));
  EXPECT_EQ(log.events[1], std::make_tuple(10007u, 1u, 0u, 1));
  // A colour does not arrive as passed: 0x10 is reported as 0x110, while the polygon mode below
  // arrives as plain 3.
  EXPECT_EQ(log.lastValue, 0x110u);  // content code
  V_VecSetPolygonMode(d.get(), 3);
  EXPECT_EQ(log.lastValue, 3u);
  EXPECT_EQ(V_VecSetEventCallbackA(d.get(), nullptr, nullptr, nullptr, nullptr), 1);
}

TEST(VecEvents, VetoLeavesDrawingAndDepthUnchanged) {
  Drawing d;
  Log log;
  log.answerBefore = -1;
  V_VecSetEventCallbackA(d.get(), Record, &log, nullptr, nullptr);
  VecLayerDesc desc{};
  desc.uStructSize = sizeof(desc);
  std::strcpy(desc.name, "A");
  EXPECT_EQ(V_VecAddLayerA(d.get(), &desc, nullptr, 0), -1);
  // A vetoed change gets no after event, so the depth has to be restored without one.
  EXPECT_EQ(log.events.size(), 1u);
  EXPECT_EQ(d->eventDepth, 0u);
  EXPECT_EQ(V_VecGetLayerCount(d.get()), 0);
  VecEventRecord e{};
  e.uStructSize = sizeof(e);
  // Only phases 0 and 1 are used for events; 2 is refused as a parameter error.
  e.phase = 2;
  EXPECT_EQ(V_VecEvent(d.get(), &e), VK_ERR_INVALID_PARAMETER);
}

TEST(VecEvents, SkipOfOneDeleteIsReported) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject l = Line(0, 0, 1, 1);
  VecObject h1, h2;
  V_VecAddObjectA(d.get(), nullptr, 2, &l, &h1);
  V_VecAddObjectA(d.get(), nullptr, 2, &l, &h2);
  struct Skip {
    int slot;
  } skip{h1.slot};
  V_VecSetEventCallbackA(
      d.get(),
      [](VecDrawing*, uint32_t, VecEventRecord* e, void* u) {
        auto* s = static_cast<Skip*>(u);
        // The object pointer is tested before its slot is read, since an event may come without an
        // object.
        if (e->phase == 0 && e->code == 10039 && e->object && e->object->slot == s->slot) return 2;
        return 1;
      },
      &skip, nullptr, nullptr);
  EXPECT_EQ(V_VecDeleteObject(d.get(), &h1, 0), 2);
  // A null handle deletes all objects. The skipped one stays, the other still goes, and the 2
  // tells the caller that the deletion was not complete.
  EXPECT_EQ(V_VecDeleteObject(d.get(), nullptr, 0), 2);
  VecObject out;
  EXPECT_EQ(V_VecGetObjectA(d.get(), &h1, 0, &out), 1);
  EXPECT_EQ(V_VecGetObjectA(d.get(), &h2, 0, &out), VK_ERR_VEC_NO_SLOT);
}

TEST(VecEvents, NestedDepthsMirror) {
  Drawing d;
  VecLayer layer = AddLayer(d.get(), "A");
  VecLineObject l = Line(0, 0, 1, 1);
  V_VecAddObjectA(d.get(), nullptr, 2, &l, nullptr);
  Log log;
  // Installed after the setup so that the log holds the events of the delete alone.
  V_VecSetEventCallbackA(d.get(), Record, &log, nullptr, nullptr);
  ASSERT_EQ(V_VecDeleteLayer(d.get(), &layer), 1);
  // Events nest like brackets: layer at depth 0, its contents at 1, the line at 2, then the after
  // phases in reverse. Both phases of a change carry the same depth.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, int>> expected = {
      {10027, 0, 0, 1}, {10028, 0, 1, 1}, {10039, 0, 2, 1}, {10039, 1, 2, 1},
      {10028, 1, 1, 1}, {10027, 1, 0, 1}};
  EXPECT_EQ(log.events, expected);
  EXPECT_EQ(d->activeLayer, -1);
}

TEST(VecEvents, PendingDeletionsApplyWhenOutermostChangeCloses) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject l = Line(0, 0, 1, 1);
  VecObject h;
  V_VecAddObjectA(d.get(), nullptr, 2, &l, &h);
  // Opens a change by hand. While it is open, the deletion queued next is only noted and the
  // object can still be read.
  ASSERT_EQ(VecFireEvent(d.get(), 0, 1, 10042), 1);
  ASSERT_EQ(VecPendingAdd(d.get(), &h, 1, 0), 1);
  EXPECT_EQ(VecPendingContains(d.get(), &h), 1);
  VecObject out;
  EXPECT_EQ(V_VecGetObjectA(d.get(), &h, 0, &out), 1);
  // Closing the outermost change runs the queue, which removes the object, releases its vertices
  // and leaves the queue empty.
  VecFireEvent(d.get(), 1, 1, 10042);
  EXPECT_EQ(V_VecGetObjectA(d.get(), &h, 0, &out), VK_ERR_VEC_NO_SLOT);
  EXPECT_EQ(d->attribs.vertices.nLive, 0);
  EXPECT_EQ(d->pending.nSlotsInUse, 0);
}

TEST(VecEvents, LazyInitOnFirstEvent) {
  std::unique_ptr<VecDrawing> d(new VecDrawing);
  // No init call is made: all zeros stands for a drawing not yet set up, and the first event must
  // fill in the struct size before the colour is stored.
  std::memset(d.get(), 0, sizeof(VecDrawing));
  EXPECT_EQ(V_VecSetBackgroundColor(d.get(), 5), 1);
  EXPECT_EQ(d->uStructSize, 1092u);
  EXPECT_EQ(d->backgroundColour, 5u);
  // Releases what the drawing holds; the record itself belongs to the unique_ptr.
  V_VecFree(d.get());
}
