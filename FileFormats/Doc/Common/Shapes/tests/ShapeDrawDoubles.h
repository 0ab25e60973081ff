// A recording stand-in of the layout's paragraph drawing for the shape
// drawing tests: each call's range and state, and a box capacity after which
// the rest of a chained box's text is recorded as its continuation.
#ifndef VK_DOC_SHAPES_TESTS_DOUBLES_H
#define VK_DOC_SHAPES_TESTS_DOUBLES_H

#include <cstdint>
#include <vector>

struct ParagraphCall {
  int32_t first, limit, mode;
  int32_t chain, groupChild;
  double box[4];  // the first character's paragraph rectangle
};

struct ParagraphDouble {
  std::vector<ParagraphCall> calls;
  int32_t fits = 1 << 30;  // characters one box takes
  int32_t answer = 1;
  void Reset() {
    calls.clear();
    fits = 1 << 30;
    answer = 1;
  }
};

ParagraphDouble& Paragraphs();

#endif
