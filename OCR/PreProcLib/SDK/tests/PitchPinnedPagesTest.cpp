// The pitch decision of every row of the drawn monospace pages (and the
// proportional and tightly tracked ones), held against the figures kept in
// mono_pages_pitch.txt: decision, pitch, confidence, spacing thresholds,
// every cell edge and the words cut from fixed rows. Any change to what the
// decision yields shows here, line by line.
// MONO_PAGES_PITCH_WRITE=<file> writes the current figures there instead.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawn_page.h"
#include "ocr_test_pages.h"
#include "page_rows_support.h"
#include "textord/component_finding.h"
#include "textord/fixed_pitch.h"
#include "textord/fixed_pitch_words.h"
#include "textord/page_rows.h"
#include "textord/pitch_fields.h"
#include "textord/row_lists.h"
#include "textord/word_break.h"

namespace unit_PitchPinnedPagesTest {

namespace {

// The order is part of the kept figures: lines are compared by position, so a page added or moved
// shifts every line after it.
const char* const kPages[] = {"liberation-mono", "dejavu-sans-mono", "nimbus-mono",
                              "free-mono",       "tight-mono",       "serif-prose"};

// Built on the first call; the ok() check and each page path then use the same object.
OcrTestPages& Pages() {
  static OcrTestPages pages("mono_pages.py", "mono-pitch-pages");
  return pages;
}

// Nine significant digits tell any two different floats apart, so a change in the last bit of a
// float still changes the text.
std::string Float(double v) {
  char text[40];
  snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// One line per block and per row, then the row's cells and words.
void DescribePage(const std::string& name, std::vector<std::string>* out) {
  cv::Mat ink = LoadInk(Pages().path(name + ".png"));
  // A failed ASSERT leaves just this function, so the caller has to look for a fatal failure
  // before it goes on.
  ASSERT_FALSE(ink.empty()) << name;
  PageComponents page(ink);
  ASSERT_EQ(1, page.MakeRowsAndPitch(ink.cols, ink.rows)) << name;
  TextordFixture& f = page.f;
  TO_TEXT_BLOCK_LIST& working = page.working;

  out->push_back("page " + name);
  // Numbers start at 1, and rows start again in each block: the second row of the first block is
  // written as "row 1.2".
  int block_number = 0;
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* block) {
    ++block_number;
    out->push_back("block " + std::to_string(block_number) + " decision " +
                   std::to_string(block_pitch_decision(block)));
    int row_number = 0;
    for_each_row(block->row_list, [&](TO_ROW* row) {
      ++row_number;
      std::ostringstream line;
      // The test below searches these lines for the decision number with a space on either side,
      // so a change of layout here affects its count of fixed rows as well as the kept file.
      line << "row " << block_number << "." << row_number << " blobs " << row->blob_list.length() << " decision "
           << row_pitch_decision(row) << " pitch " << Float(row_fixed_pitch(row)) << " confidence "
           << row_pitch_confidence(row) << " voted " << row_pitch_voted(row) << " spaces " << row_min_space(row)
           << " " << row_max_nonspace(row) << " " << row_space_threshold(row) << " " << Float(row->spacing) << " "
           << Float(row->kerning);
      out->push_back(line.str());
      std::ostringstream cells;
      cells << "cells";
      ICOORDELT_LIST& list = row_char_cells(row);
      // The list is circular, so the walk ends at the element that last points to and not at a
      // null link. With no first element the line is the bare word "cells".
      for (SLINK* e = list.first(); e; e = e == list.last ? nullptr : e->next)
        cells << " " << static_cast<ICOORDELT*>(e)->pos.x;
      out->push_back(cells.str());
      const int32_t d = row_pitch_decision(row);
      // Leaves the lambda and not the function: the walk goes on with the next row, and this one
      // gets no words line.
      if (d != PITCH_FIXED && d != PITCH_CORRECTED_FIXED) return;
      TEXT_ROW* text_row = nullptr;
      ASSERT_EQ(1, fixed_pitch_words(&f.instance, row, &text_row)) << name;
      std::ostringstream words;
      words << "words";
      // The call can succeed without making a row; the line is then the bare word "words".
      if (text_row) {
        for_each_element<WERD>(text_row->words, [&](WERD* w) {
          BOX16 b = w->bounding_box();
          // A word from column 12 to 48 with 4 blobs is written as 12:48/4.
          words << " " << b.left << ":" << b.right << "/" << w->number_of_blobs();
        });
        // The row was made for this caller, so it is released once its figures are in the text.
        TEXT_ROW::destroyer(text_row);
      }
      out->push_back(words.str());
    });
  });
}

}  // namespace

TEST(PitchPinnedPages, DecisionsCellsAndWordsAreUnchanged) {
  ASSERT_TRUE(Pages().ok());
  std::vector<std::string> now;
  for (const char* name : kPages) {
    DescribePage(name, &now);
    if (HasFatalFailure()) return;
  }
  // Comes before the kept file is opened, so the figures can be written when there is none yet.
  // The skip ends the test without a comparison.
  if (const char* write = getenv("MONO_PAGES_PITCH_WRITE")) {
    std::ofstream o(write);
    for (const std::string& l : now) o << l << "\n";
    GTEST_SKIP() << "figures written to " << write;
  }
  std::ifstream in(std::string(ENGINE_TEST_DIR) + "/mono_pages_pitch.txt");
  ASSERT_TRUE(in.good());
  std::vector<std::string> kept;
  for (std::string l; std::getline(in, l);) kept.push_back(l);
  // The pages carry fixed rows, corrected ones and proportional ones.
  int fixed = 0, other = 0;
  for (const std::string& l : kept) {
    // Block lines carry a decision too, but only rows are counted.
    if (l.compare(0, 4, "row ") != 0) continue;
    // The space after the number keeps decision 1 from matching a value such as 12.
    const bool is_fixed = l.find(" decision 1 ") != std::string::npos || l.find(" decision 5 ") != std::string::npos;
    fixed += is_fixed;
    other += !is_fixed;
  }
  // Counted in the kept file and not in the current run: a kept file that lost most of its fixed
  // or its other rows would make the comparison say little.
  EXPECT_GT(fixed, 40);
  EXPECT_GT(other, 10);
  // Fatal, because the loop below uses one index for both vectors.
  ASSERT_EQ(kept.size(), now.size());
  int differing = 0;
  // The counter grows for each differing line, but only the first ten are printed; the rest show
  // in the final total.
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i] != now[i] && ++differing <= 10)
      ADD_FAILURE() << "line " << i + 1 << "\n  kept: " << kept[i] << "\n  now:  " << now[i];
  EXPECT_EQ(0, differing);
}

}  // namespace unit_PitchPinnedPagesTest
