// Paper of a spreadsheet's page set-up: the paper-size codes that XLS, XLSB
// and XLSX share, the orientation and the margins, in inches.
#pragma once

#include <cstdint>

struct SheetPaper {
  double width = 8.5, height = 11;  // the paper as it lies (landscape swapped)
  double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75;
};

// Width and height in inches of a paper-size code; false (Letter kept) for a
// code without a known size.
bool SheetPaper_SizeOfCode(int32_t code, double* width, double* height);

// The paper of code and orientation, with margins that leave a printable area
// of at least a tenth of an inch each way (margins from files may be anything).
SheetPaper SheetPaper_Make(int32_t code, bool landscape, double left, double right, double top, double bottom);
