// Spline and typed Bezier objects in vector dumps.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "VecCurveTestUtil.h"

// Saves a drawing holding one spline and one two-segment Bezier chain, loads the bytes into a
// second drawing and compares pixels, descriptors and a second save. The same bytes, cut short or
// with bits flipped, are then loaded into fresh drawings.
TEST(VecCurveKinds, DumpRoundTripAndDamagedDumps) {
  Drawing d;
  FitView(d.get(), 40, 40);
  AddLayer(d.get(), "A");
  V_VecSetBackgroundColor(d.get(), 0xFFFFFF);
  Spline s({{2, 2}, {20, 30}, {38, 2}}, 0x20);
  // Neighbouring segments share an end point, so degrees 3 and 2 take 3 + 2 + 1 = 6 points; the
  // second starts at index 3.
  Chain c({{2, 36}, {10, 20}, {20, 20}, {30, 36}, {34, 30}, {38, 36}}, {3, 2}, 0x00FF00);
  VecObject hs{}, hc{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_SPLINE, &s.o, &hs), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TYPED_BEZIER, &c.o, &hc), 1);
  const std::vector<uint32_t> before = Pixels(d.get(), 40, 40);
  const std::vector<uint8_t> bytes = Save(d.get(), "curve-dump");
  Drawing f;
  {
    DumpSource src("curve-dump-in", bytes);
    ASSERT_EQ(V_VecDumpLoadVector(src.h, f.get()), 1);
  }
  EXPECT_EQ(Pixels(f.get(), 40, 40), before);
  // The handle came from the source drawing, so this also requires loading to keep object handles
  // valid.
  auto sp = Get<VecSplineObject>(f.get(), hs);
  EXPECT_EQ(sp.count, 3);
  EXPECT_EQ(sp.flags, 0x20u);
  EXPECT_EQ(sp.points[1].y, 30);
  V_VecFreeObject(VEC_KIND_SPLINE, &sp);
  auto ch = Get<VecTypedBezierObject>(f.get(), hc);
  ASSERT_EQ(ch.segmentCount, 2);
  EXPECT_EQ(ch.degrees[1], 2u);
  EXPECT_EQ(ch.points[4].x, 34);
  EXPECT_EQ(ch.pen.u.log.colour, 0x00FF00u);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &ch);
  EXPECT_EQ(Save(f.get(), "curve-dump-again"), bytes);
  // Deleting the loaded objects gives every vertex back.
  ASSERT_EQ(V_VecDeleteObject(f.get(), &hs, 0), 1);
  ASSERT_EQ(V_VecDeleteObject(f.get(), &hc, 0), 1);
  int vertices = 0;
  V_VecEnumVertices(f.get(), [](VecDrawing*, VecPoint*, void* u) { return ++*static_cast<int*>(u), 1; }, &vertices, 0);
  EXPECT_EQ(vertices, 0);
  // Truncated and flipped dumps load or are refused, never crash or leak.
  for (size_t cut = 0; cut < bytes.size(); cut += bytes.size() / 211 + 1) {
    // The cut stays below the full size, so even the longest prefix lacks a byte.
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    Drawing g;
    DumpSource src("curve-dump-cut", part);
    EXPECT_NE(V_VecDumpLoadVector(src.h, g.get()), 1);
  }
  std::mt19937 rng(12);
  for (int round = 0; round < 120; round++) {
    std::vector<uint8_t> bad = bytes;
    // Flips one bit at a time from byte 24 on; the dump must be longer than that, or the modulus
    // breaks.
    for (int k = 0; k < 3; k++) bad[24 + rng() % (bad.size() - 24)] ^= uint8_t(1u << (rng() % 8));
    Drawing g;
    DumpSource src("curve-dump-bad", bad);
    // Either result is accepted; a drawing that loads must also survive rendering and exploding.
    if (V_VecDumpLoadVector(src.h, g.get()) == 1) {
      Image img(40, 40);
      V_VecRealize(&img.h, g.get(), 1);
      // The list is taken once, so objects added by exploding are not visited.
      for (const VecObject& o : Objects(g.get())) V_VecExplodeObject(g.get(), &o, 0x400);
    }
  }
}
