// What the stand-ins of the layout's line drawing and of the form-field
// drawing were asked, and what they answer (tests and the fuzz target).
#ifndef VK_DOC_TEXT_TESTS_DOUBLES_H
#define VK_DOC_TEXT_TESTS_DOUBLES_H

#include <cstdint>
#include <string>
#include <vector>

// What the layout's line drawing stand-in was asked to draw.
struct DrawnParagraph {
  int32_t first, last, context;
  double width;
  int32_t finalLine;
  std::string link;  // the hyperlink the context held then
  double penY, lineHeight;
  int32_t frameBase;
};
struct DocTextDoubles {
  std::vector<DrawnParagraph> paragraphs;
  int32_t paragraphStatus = 1;
  std::vector<int32_t> checkBoxes;
  int32_t checkBoxStatus = 1;
  bool drawSegments = false;  // the line drawing draws its range as one segment
  void Reset() { *this = DocTextDoubles{}; }
};
DocTextDoubles& Doubles();

#endif
