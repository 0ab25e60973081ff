// The general seam search on touching glyph pairs cut from OCR test pages
// drawn with negative tracking: where its seams fall, how often it would cut
// a whole letter, and that every applied seam undoes exactly.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>

#include "touching_pairs.h"

using namespace touching_pairs;

namespace {

std::vector<Record>& Records() {
  static std::vector<Record> records;
  static bool made = false;
  if (!made) {
    made = true;
    // A folder of its own: other trees may run this test at the same time.
    std::string pattern = testing::TempDir() + "/touching_pairs_XXXXXX";
    if (!mkdtemp(&pattern[0])) return records;
    std::string output = pattern + "/records.txt";
    if (MakeRecords(OCRTRUTH_PY, TOUCHING_PAIRS_PY, pattern, 3, output)) records = Load(output);
    std::string cleanup = "rm -rf " + pattern;
    if (system(cleanup.c_str()) != 0) records.clear();
  }
  return records;
}

}  // namespace

TEST(TouchingPairs, SeamsCutAtTheBoundaryAndUndoExactly) {
  const std::vector<Record>& records = Records();
  ASSERT_FALSE(records.empty());
  wordrec_test::Engine e;
  int pairs = 0, seams = 0, at_boundary = 0, wholes = 0, whole_cut = 0, not_restored = 0;
  for (const Record& r : records) {
    Outcome o = Measure(&e.instance, r);
    if (!o.restored) ++not_restored;
    if (r.kind == "pair") {
      ++pairs;
      seams += o.seam;
      at_boundary += o.at_boundary;
    } else if (r.kind == "whole") {
      ++wholes;
      whole_cut += o.seam;
    }
  }
  printf("touching pairs: %d, with a seam %d, cut at the boundary %d (%.1f%%); whole letters %d, cut %d (%.1f%%)\n",
         pairs, seams, at_boundary, 100.0 * at_boundary / pairs, wholes, whole_cut, 100.0 * whole_cut / wholes);
  EXPECT_GT(pairs, 300);
  EXPECT_GT(wholes, 300);
  EXPECT_EQ(not_restored, 0);
  // Floors of the general search alone (the character rules come on top).
  EXPECT_GE(at_boundary * 100, pairs * 30);
  EXPECT_GE(seams, at_boundary);
}
