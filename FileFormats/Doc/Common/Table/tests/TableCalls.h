// What the recording doubles of the services built elsewhere were asked
// (TableDoubles.cpp); the unit tests and the fuzz target link them.
#ifndef VK_DOC_TABLE_TESTS_CALLS_H
#define VK_DOC_TABLE_TESTS_CALLS_H

#include <cstdint>
#include <vector>

struct TableCalls {
  struct Paragraph {
    int32_t first, last;
    double y;
    double widths[4];
    int32_t kind;
    double cellX;
  };
  std::vector<Paragraph> paragraphs;
  int32_t paragraphStatus = 1;
  static TableCalls& Get();
  void Clear() { *this = TableCalls(); }
};

#endif
