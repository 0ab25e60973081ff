/*
 * Checks the numeric tools used for layout: a histogram, selection of the nth smallest item, a
 * least squares fit of up to second degree, and a piecewise quadratic spline. Expected values are
 * mostly small enough to work out by hand, while selection is compared with a full sort and the
 * fit with numpy's polyfit, run in a child process. Objects are reused from step to step, so many
 * checks depend on init, clear or an earlier move having replaced the previous state. Random input
 * comes from fixed seeds, which keeps the test data the same on every run.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/statistics.h"

namespace {

// Fills one bucket per count, from low up to but not including low plus the number of counts. The
// tests call it repeatedly on one histogram, so init has to drop the counts of the previous call.
HISTOGRAM* Make(HISTOGRAM& h, int32_t low, std::vector<int32_t> counts) {
  h.init(low, low + int32_t(counts.size()));
  for (size_t i = 0; i < counts.size(); ++i) h.add(low + int32_t(i), counts[i]);
  return &h;
}

TEST(Histogram, RangesAndClamping) {
  HISTOGRAM h;
  // An empty range is not an error: the histogram falls back to the single bucket 0, with range 0
  // to 1.
  ASSERT_EQ(h.init(5, 5), ENGINE_OK);
  EXPECT_EQ(h.range_low(), 0);
  EXPECT_EQ(h.range_high(), 1);
  ASSERT_EQ(h.init(10, 20), ENGINE_OK);
  // Values outside the range go into the end buckets and are not lost: 3 lands in 10, and 99 in
  // 19, because the upper limit 20 is excluded.
  h.add(3, 2);
  h.add(99, 1);
  EXPECT_EQ(h.pile_count(10), 2);
  EXPECT_EQ(h.pile_count(19), 1);
  EXPECT_EQ(h.total(), 3);
  bool ok = true;
  // The refusal is reported through the flag while the return value stays ENGINE_OK, so a caller
  // has to look at both. The old counts survive.
  EXPECT_EQ(h.set_range(4, 4, &ok), ENGINE_OK);
  EXPECT_FALSE(ok);
  EXPECT_EQ(h.total(), 3);
  // A histogram that was never given a range must still answer queries, with zeros.
  HISTOGRAM none;
  EXPECT_EQ(none.mean(), 0.0f);
  EXPECT_EQ(none.median(), 0.0f);
  EXPECT_FALSE(none.local_min(3));
}

TEST(Histogram, Queries) {
  HISTOGRAM h;
  Make(h, 0, {1, 0, 1});
  EXPECT_FLOAT_EQ(h.median(), 1.0f);
  // Samples count as spread evenly over their bucket, so two of them in bucket 0 put the median in
  // the middle of 0 to 1.
  Make(h, 0, {2, 0});
  EXPECT_FLOAT_EQ(h.median(), 0.5f);
  Make(h, 0, {3, 1, 3});
  // Between equal piles the later bucket wins.
  EXPECT_EQ(h.mode(), 2);
  EXPECT_TRUE(h.local_min(1));
  EXPECT_FALSE(h.local_min(0));
  Make(h, 7, {0, 0, 0});
  // Without samples both searches run to the far end: the lowest filled bucket comes out as the
  // upper limit 10 and the highest as the lower limit 7.
  EXPECT_EQ(h.min_bucket(), 10);
  EXPECT_EQ(h.max_bucket(), 7);
  EXPECT_EQ(h.mode(), 7);
  Make(h, 10, {0, 4, 0, 0, 4, 0});
  EXPECT_FLOAT_EQ(h.mean(), 12.5f);
  EXPECT_FLOAT_EQ(h.sd(), 1.5f);
  // A quarter of the 8 samples is 2, half of the pile of 4 in bucket 11, hence 11.5. Three
  // quarters is 6, which is halfway into bucket 14.
  EXPECT_FLOAT_EQ(h.ile(0.25f), 11.5f);
  EXPECT_EQ(h.ile_bucket(0.25f), 11);
  EXPECT_EQ(h.ile_bucket(0.75f), 14);
  EXPECT_EQ(h.top_peak_position(), 3);  // two equal peaks at 1 and 4: 2.5 rounds up
}

TEST(Histogram, SmoothAndShortRuns) {
  HISTOGRAM h;
  Make(h, 0, {0, 0, 4, 0, 0});
  // A width of 2 weighs neighbours 1, 2, 1 without dividing by their sum, so the pile of 4 becomes
  // 4, 8, 4 and the total grows fourfold to 16.
  ASSERT_EQ(h.smooth(2), ENGINE_OK);
  EXPECT_EQ(h.pile_count(1), 4);
  EXPECT_EQ(h.pile_count(2), 8);
  EXPECT_EQ(h.pile_count(3), 4);
  EXPECT_EQ(h.total(), 16);
  HISTOGRAM other;
  other.init(0, 5);
  Make(h, 0, {1, 3, 2, 0, 5});
  // Each run of filled buckets collapses onto its highest pile: 1 + 3 + 2 gather in bucket 1, and
  // the empty bucket 3 keeps the 5 in bucket 4 apart.
  h.concentrate_short_runs(other);
  EXPECT_EQ(h.pile_count(0), 0);
  EXPECT_EQ(h.pile_count(1), 6);
  EXPECT_EQ(h.pile_count(4), 5);
}

TEST(Histogram, ClustersTwoGroups) {
  HISTOGRAM h;
  Make(h, 0, {0, 2, 8, 3, 0, 0, 0, 0, 0, 1, 5, 1, 0});
  HISTOGRAM clusters[4];
  int32_t count = -1;
  // Groups are numbered from 1, and entry 0 holds them together, 13 + 7 = 20. The array therefore
  // needs one entry more than the number of groups.
  ASSERT_EQ(h.cluster(3, clusters, &count, 3, 2.0f, 1.0f), ENGINE_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(clusters[1].total(), 13);
  EXPECT_EQ(clusters[1].mode(), 2);
  EXPECT_EQ(clusters[2].total(), 7);
  EXPECT_EQ(clusters[2].mode(), 10);
  EXPECT_EQ(clusters[0].total(), 20);
}

TEST(ChooseNth, AgreesWithSorting) {
  ENGINE_RANDOM random;
  std::mt19937 rng(3);
  for (int n : {1, 2, 3, 10, 101, 1000}) {
    std::vector<float> values(n);
    // Only 37 different values occur, so the longer arrays are full of duplicates. That is why the
    // checks compare values and not positions.
    for (float& v : values) v = float(rng() % 37);
    std::vector<float> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    for (int index : {-3, 0, n / 2, n - 1, n + 5}) {
      // The selection reorders its input and returns a position in the reordered array, so every
      // index starts from a fresh copy.
      std::vector<float> work = values;
      int32_t at = choose_nth_item(index, work.data(), n, random);
      int clamped = std::min(std::max(index, 0), n - 1);
      EXPECT_EQ(work[at], sorted[clamped]) << n << " " << index;
      std::vector<float> check = work;
      std::sort(check.begin(), check.end());
      EXPECT_EQ(check, sorted);  // a permutation of the input
    }
  }
  float equal[2] = {4, 4};
  EXPECT_EQ(choose_nth_item(0, equal, 2, random), 1);
  double pair[2] = {1, 9};
  EXPECT_EQ(choose_nth_item_double(1, pair, 2, random), 1);
}

TEST(Qlsq, SmallAndDegenerateSets) {
  QLSQ q;
  q.add(1, 2);
  q.add(2, 4);
  q.add(3, 6);
  q.fit(2);  // three points: straight line
  EXPECT_EQ(q.get_a(), 0);
  EXPECT_DOUBLE_EQ(q.get_b(), 2);
  EXPECT_NEAR(q.get_c(), 0, 1e-12);
  q.clear();
  // A single point cannot give a slope, so the fit is a flat line through its y.
  q.add(5, 7);
  q.fit(2);
  EXPECT_EQ(q.get_b(), 0);
  EXPECT_EQ(q.get_c(), 7);
  q.clear();
  for (int i = 0; i < 6; ++i) q.add(3, i);  // one x: no slope, never NaN
  q.fit(2);
  EXPECT_EQ(q.get_a(), 0);
  EXPECT_EQ(q.get_b(), 0);
  EXPECT_DOUBLE_EQ(q.get_c(), 2.5);
  q.remove(3, 5);
  EXPECT_EQ(q.count(), 5);
  // A negative degree fits nothing, and the constant is 0 too.
  q.fit(-1);
  EXPECT_EQ(q.get_c(), 0);
}

// numpy's polyfit is the judge of the quadratic and linear fits.
TEST(Qlsq, AgreesWithNumpyPolyfit) {
  const char* python = getenv("ENGINE_PYTHON");
  if (!python) python = "/usr/bin/python3";
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 0.7);
  for (int degree : {1, 2}) {
    for (int trial = 0; trial < 3; ++trial) {
      QLSQ q;
      std::string xs, ys;
      for (int i = 0; i < 40; ++i) {
        // The x values start at 0, 100 and 200, so the fit is also tried on data well away from
        // the origin.
        double x = trial * 100 + i * 3.5;
        double y = 0.02 * x * x - 1.5 * x + 30 + noise(rng);
        q.add(x, y);
        char buffer[64];
        // Seventeen significant digits bring a double back exactly, so both fits work on the same
        // numbers.
        snprintf(buffer, sizeof buffer, "%.17g,", x);
        xs += buffer;
        snprintf(buffer, sizeof buffer, "%.17g,", y);
        ys += buffer;
      }
      q.fit(degree);
      std::string command = std::string(python) +
                            " -c \"import numpy; c = numpy.polyfit([" + xs + "], [" + ys + "], " +
                            std::to_string(degree) + "); print(' '.join('%.17g' % v for v in c))\"";
      FILE* pipe = popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      double c[3] = {0, 0, 0};
      // polyfit prints the highest power first. For degree 1 its two values go into the last two
      // places, so c[0] stays 0 and matches the missing square term.
      int got = degree == 2 ? fscanf(pipe, "%lg %lg %lg", &c[0], &c[1], &c[2]) : fscanf(pipe, "%lg %lg", &c[1], &c[2]);
      // A missing interpreter or numpy gives a non-zero exit status and fails the test here,
      // before the parsed values are used.
      ASSERT_EQ(pclose(pipe), 0);
      ASSERT_EQ(got, degree + 1);
      EXPECT_NEAR(q.get_a(), c[0], 1e-9 + 1e-7 * fabs(c[0]));
      EXPECT_NEAR(q.get_b(), c[1], 1e-7 + 1e-7 * fabs(c[1]));
      EXPECT_NEAR(q.get_c(), c[2], 1e-5 + 1e-7 * fabs(c[2]));
    }
  }
}

TEST(QuadSpline, EvaluationMoveAndStep) {
  // Two segments need three boundaries, and the coefficients come in threes per segment, highest
  // power first.
  int32_t starts[] = {0, 10, 20};
  double coeffs[] = {0, 1, 0, 0, 0, 5};  // y = x on [0,10), y = 5 beyond
  QUAD_SPLINE s;
  ASSERT_EQ(s.build(2, starts, coeffs), ENGINE_OK);
  EXPECT_EQ(s.segment_index(-4), 0);
  EXPECT_DOUBLE_EQ(s.y(-4), -4);  // first quadratic outside
  EXPECT_DOUBLE_EQ(s.y(50), 5);   // last quadratic outside
  // The step is the jump at the boundary 10, where the second quadratic gives 5 and the first 10.
  // With the ends in reverse order no boundary is passed and the result is 0.
  EXPECT_DOUBLE_EQ(s.step(0, 15), 5 - 10);
  EXPECT_EQ(s.step(15, 2), 0);
  s.move(3, 2);
  EXPECT_DOUBLE_EQ(s.y(8), 7);  // (8 - 3) + 2
  EXPECT_DOUBLE_EQ(s.y(30), 7);
  s.raise(1);
  EXPECT_DOUBLE_EQ(s.y(30), 8);
  EXPECT_DOUBLE_EQ(s.y(8), 7.5);  // sloped straight segment rises by d / (b^2 + 1)
  QUAD_SPLINE copy;
  ASSERT_EQ(copy = s, ENGINE_OK);
  EXPECT_FALSE(s.overlap(copy, 0.1));  // two segments are never enough
  // A straight segment of slope 0.5 is added on each side, and the last boundary is 101 so that x
  // = 100 is still covered. At the left end s.y(3) is 2.5, so y(-10) is 2.5 - 6.5 = -4.
  ASSERT_EQ(copy.extrapolate(0.5, -20, 100), ENGINE_OK);
  EXPECT_EQ(copy.segment_count(), 4);
  EXPECT_EQ(copy.x_starts()[0], -20);
  EXPECT_EQ(copy.x_starts()[4], 101);
  EXPECT_DOUBLE_EQ(copy.y(-10), s.y(3) + (-10 - 3) * 0.5);
  copy.set_constant(4);
  EXPECT_DOUBLE_EQ(copy.y(42), 4);
  EXPECT_TRUE(copy.overlap(copy, 0.0));
}

TEST(QuadSpline, FitsSegmentsWithInterpolatedEnds) {
  std::vector<int32_t> xs, ys;
  for (int x = 0; x < 40; x += 2) {
    xs.push_back(x);
    // The jump from 10 to 30 falls exactly on the inner boundary 20, so each segment sees ten
    // points of one level.
    ys.push_back(x < 20 ? 10 : 30);
  }
  int32_t starts[] = {0, 20, 40};
  QUAD_SPLINE s;
  ASSERT_EQ(s.fit(starts, 2, xs.data(), ys.data(), int32_t(xs.size()), 1), ENGINE_OK);
  EXPECT_NEAR(s.y(5), 10, 0.2);
  EXPECT_NEAR(s.y(30), 30, 1e-4);
}

}  // namespace
