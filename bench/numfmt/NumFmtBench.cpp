// Goal: NumFmt_FormatNumber and NumFmt_FormatDateTime over 1,000,000
// (value, code) pairs cycling through 40 codes take at most 4x the time of
// snprintf("%.2f") of the same values in the same run.
// Prints the numbers and exits non-zero when the goal is missed.
#include <cstdio>
#include <random>
#include <vector>

#include "../BenchTiming.h"
#include "NumFmt.h"

namespace {

constexpr double kGoal = 4.0;
constexpr int kPairs = 1000000;
constexpr int kRounds = 5;

const char* const kBenchCodes[] = {
    "0", "0.00", "#,##0", "#,##0.00", "0.0", "000", "#,##0.000", "#.00", "00.0", "\"$\"#,##0.00",
    "\\$#,##0", "0.00;(0.00)", "#,##0;-#,##0;\"zero\"", "0;-0;\\-", "[Red]0.00;[Blue]-0.00",
    "[>0]0;[<0]-0;0", "0.00_);(0.00)", "#,##0_);[Red](#,##0)",
    "_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-", "0 \"kg\"", "\"Total: \"0.0", "\\+0.0", "General",
    "0%", "0.00%", "0.0%", "#,##0.0%", "#,##0,", "0.0,,", "?.??", "yyyy-mm-dd", "d-mmm-yy", "mmmm yyyy",
    "mm/dd/yyyy", "h:mm AM/PM", "hh:mm:ss", "mm:ss.0", "dddd", "d mmm yyyy hh:mm", "[h]:mm",
};
// main sizes its class array and cycles its index with its own constant 40, so a code added or
// removed here must change both numbers.
static_assert(sizeof kBenchCodes / sizeof *kBenchCodes == 40, "forty codes");

}  // namespace

int main() {
  constexpr int codeCount = 40;
  uint8_t classes[codeCount];
  // Classified once up front, so the timed loop only reads a byte to choose the formatter.
  for (int i = 0; i < codeCount; ++i) NumFmt_Classify(kBenchCodes[i], &classes[i]);
  // The fixed seed gives the same sequence of values on each run of the program.
  std::mt19937_64 random(84);
  std::uniform_real_distribution<double> magnitude(-1e6, 1e6), serial(61, 2958465);
  std::vector<double> values(kPairs);
  // The code at i % 40 decides the range a value is drawn from, so the timed loop must pair values
  // and codes by the same index.
  for (int i = 0; i < kPairs; ++i)
    values[i] = classes[i % codeCount] == kNumFmtDateTime ? serial(random) : magnitude(random);

  // Volatile, so the additions must really happen and the formatted output counts as used on both
  // sides.
  volatile size_t sink = 0;
  char out[256];
  const double ours = vkbench::Best(kRounds, [&] {
    for (int i = 0; i < kPairs; ++i) {
      // Pair 41 takes code 1, for example; each code meets 25,000 values per pass.
      const int c = i % codeCount;
      if (classes[c] == kNumFmtDateTime)
        NumFmt_FormatDateTime(0, kBenchCodes[c], out, sizeof out, values[i]);
      else
        NumFmt_FormatNumber(kBenchCodes[c], out, sizeof out, values[i]);
      sink = sink + size_t(out[0]);
    }
  });
  const double anchor = vkbench::Best(kRounds, [&] {
    for (int i = 0; i < kPairs; ++i) {
      // The anchor formats the date serials as plain numbers too, so both sides cover all the
      // values.
      std::snprintf(out, sizeof out, "%.2f", values[i]);
      sink = sink + size_t(out[0]);
    }
  });
  const double ratio = ours / anchor;
  std::printf("number formats: %.3f s for %d pairs, snprintf %%.2f: %.3f s, ratio %.2f (goal %.1f)\n", ours,
              kPairs, anchor, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
