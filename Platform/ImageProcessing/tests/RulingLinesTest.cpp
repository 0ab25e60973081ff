// Ruling lines of a page-sized mask: the rows' lines come first, then the
// columns', and the lines are the same whether the columns are searched on
// a thread of their own (several cores) or after the rows (one core).
#include <gtest/gtest.h>
#include <sched.h>

#include <random>
#include <vector>

#include "RulingLines.h"

namespace {

// 1500 x 1000 mask: three rules across, two down (one crossing two rules),
// a thick bar that is no line, and specks of text-sized ink.
vkimgcor::InkMask DrawnMask() {
  vkimgcor::InkMask m;
  m.width = 1500;
  m.height = 1000;
  m.px.assign(size_t(m.width) * size_t(m.height), 0);
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) m.px[size_t(y) * size_t(m.width) + size_t(x)] = 1;
  };
  fill(100, 100, 1400, 103);  // across
  fill(100, 500, 1400, 502);
  fill(300, 900, 1200, 904);
  fill(700, 50, 702, 950);    // down, through the first two
  fill(1450, 200, 1453, 800);
  fill(200, 600, 1000, 660);  // too thick to be a line
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) {
    const int x = int(random() % 1480), y = int(random() % 980);
    fill(x, y, x + 1 + int(random() % 12), y + 1 + int(random() % 15));
  }
  return m;
}

std::vector<vkimgcor::RulingLine> FindOn(int cpus, const vkimgcor::InkMask& mask) {
  cpu_set_t before, chosen;
  EXPECT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&chosen);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
    if (CPU_ISSET(cpu, &before)) CPU_SET(cpu, &chosen), ++taken;
  EXPECT_EQ(sched_setaffinity(0, sizeof chosen, &chosen), 0);
  const std::vector<vkimgcor::RulingLine> lines =
      vkimgcor::FindRulingLines(mask, vkimgcor::LineLimits{105, 7});
  sched_setaffinity(0, sizeof before, &before);
  return lines;
}

TEST(RulingLines, SameLinesInTheSameOrderOnOneCoreAndOnSeveral) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "needs two cores";
  const vkimgcor::InkMask mask = DrawnMask();
  const std::vector<vkimgcor::RulingLine> one = FindOn(1, mask), several = FindOn(CPU_COUNT(&allowed), mask);
  ASSERT_EQ(one.size(), 5u);
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i].horizontal, i < 3) << i;
  EXPECT_EQ(one[0].box.t, 100);
  EXPECT_EQ(one[3].box.l, 700);
  ASSERT_EQ(several.size(), one.size());
  for (size_t i = 0; i < one.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(several[i].horizontal, one[i].horizontal);
    EXPECT_EQ(several[i].thickness, one[i].thickness);
    EXPECT_EQ(several[i].box.l, one[i].box.l);
    EXPECT_EQ(several[i].box.t, one[i].box.t);
    EXPECT_EQ(several[i].box.r, one[i].box.r);
    EXPECT_EQ(several[i].box.b, one[i].box.b);
    ASSERT_EQ(several[i].pixels.size(), one[i].pixels.size());
    for (size_t k = 0; k < one[i].pixels.size(); ++k) {
      const vkimgcor::Run &a = several[i].pixels[k], &b = one[i].pixels[k];
      ASSERT_TRUE(a.y == b.y && a.x0 == b.x0 && a.x1 == b.x1 && a.label == b.label) << "run " << k;
    }
  }
}

}  // namespace
