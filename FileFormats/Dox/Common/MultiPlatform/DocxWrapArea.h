// A rectangle of the page that text flows around, registered by a floating
// object that wraps text; the page's list and the header/footer slots keep them.
#ifndef VK_DOCX_WRAP_AREA_H
#define VK_DOCX_WRAP_AREA_H

#include <cstdint>

struct DocxWrapArea {
  double y;  // top, in the layout cursor's coordinates
  double x;
  double height;
  double width;
  int32_t elementIndex;
  int32_t aboveCursor;
  int32_t paragraphRelative;
  int32_t lineNumber;
};

#endif
