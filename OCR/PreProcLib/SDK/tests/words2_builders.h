// Test helpers for word spacing and word making: rows of rectangle letters
// laid out from widths and gaps.
#ifndef ENGINE_TEST_WORDS2_BUILDERS_H
#define ENGINE_TEST_WORDS2_BUILDERS_H

#include <vector>

#include "textord/pitch_fields.h"
#include "words14_builders.h"

// Letters of the given widths from x = start; gaps[i] follows letter i.
inline std::vector<Span> LetterSpans(int start, const std::vector<int>& widths, const std::vector<int>& gaps,
                                     int height = 20) {
  std::vector<Span> spans;
  int x = start;
  for (size_t i = 0; i < widths.size(); ++i) {
    spans.push_back(Span{x, x + widths[i], 0, height});
    x += widths[i] + (i < gaps.size() ? gaps[i] : 0);
  }
  return spans;
}

// Words of letters (width w, kern gap k, space gap s) with word lengths.
inline std::vector<Span> WordSpans(int start, const std::vector<int>& lengths, int w, int k, int s,
                                   int height = 20) {
  std::vector<int> widths, gaps;
  for (size_t i = 0; i < lengths.size(); ++i)
    for (int j = 0; j < lengths[i]; ++j) {
      widths.push_back(w);
      gaps.push_back(j + 1 < lengths[i] ? k : s);
    }
  return LetterSpans(start, widths, gaps, height);
}

inline TO_ROW* ProportionalRow(const std::vector<Span>& spans, float x_height) {
  TO_ROW* row = MakeSpanRow(spans, x_height);
  row_pitch_decision(row) = PITCH_PROPORTIONAL;
  return row;
}

#endif
