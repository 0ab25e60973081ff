// The display text of a number or date cell: the cell's format code picks the
// renderer; General is fitted to the cell's width in digits.
#ifndef VK_XLX_XLSXNUMBERTEXT_H
#define VK_XLX_XLSXNUMBERTEXT_H

#include <cstddef>
#include <cstdint>

namespace VuviVodurezeduzov {

// Widths in pixels of one-character texts in the cell's font; the reader
// answers through its drawing engine, tests through a double.
class XlsxCharMeasure {
 public:
  virtual ~XlsxCharMeasure() = default;
  virtual double Width(const char* oneCharacter) = 0;
};

struct XlsxNumberTextInput {
  double number = 0.0;
  const char* formatCode = nullptr;  // null: "General"
  double cellWidth = 0.0;            // pixels
  int showZeros = 1;
  int dateSystem1904 = 0;
  XlsxCharMeasure* measure = nullptr;  // General only; null counts as no width
};

// Writes the text (always terminated) and the format category; 1, or
// VK_ERR_INVALID_PARAMETER for a null or too small buffer (below 32 bytes).
int XlsxSheet_NumberDisplayText(const XlsxNumberTextInput& input, char* out, size_t outSize, uint8_t* category);

// General fitted to a width: the text for cellWidth pixels and digit, point
// and "#" widths as measured.
void XlsxSheet_FitGeneral(double value, double cellWidth, XlsxCharMeasure* measure, char* out, size_t outSize);

}  // namespace VuviVodurezeduzov

#endif
