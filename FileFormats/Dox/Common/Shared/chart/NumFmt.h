// Spreadsheet number formats: the text of a number or a serial date under a
// format code, the class of a code, and fractions. Fixed stack buffers only
// (no heap), so cell text and axis labels can call these per value.
#ifndef VK_CHART_NUMFMT_H
#define VK_CHART_NUMFMT_H

#include <cstddef>
#include <cstdint>

// Classes of a format code; the values are stored by callers.
enum NumFmtClass : uint8_t {
  kNumFmtGeneral = 0,
  kNumFmtNumber = 1,
  kNumFmtDateTime = 6,
  kNumFmtPercent = 7,
  kNumFmtFraction = 8,
  kNumFmtScientific = 9,
};

// Calendar parts of one serial.
struct NumFmtDateParts {
  int32_t tenths;   // 0-9
  int32_t second;   // 0-59
  int32_t minute;   // 0-59
  int32_t hour;     // 0-23
  int32_t day;      // 1-31
  int32_t month;    // 1-12
  int32_t year;
  int32_t reserved;
};
static_assert(sizeof(NumFmtDateParts) == 32, "eight 32-bit parts");

// Percent codes are not scaled here: callers pass value x 100.
void NumFmt_FormatNumber(const char* code, char* out, int outSize, double value);
void NumFmt_Classify(const char* code, uint8_t* outClass);
void NumFmt_ApproxFraction(int* outNumerator, int* outDenominator, double x);
// General without a width: the value's 15 significant digits, in decimals
// above 1E-10 and below 1E15, else as mantissa and exponent.
void NumFmt_FormatGeneral(double v, char* out, int outSize);
// A mantissa of up to `precision` decimals without trailing zeros ("5E+10").
void NumFmt_FormatMantissa(double v, int precision, char* out, int outSize);
int Mem_IsAllZero(const void* data, size_t size);

// A cell's text under the parts of a code the plain renderer leaves out:
// the section a value takes by sign or condition, an empty section (no
// text), currency tags ([$€-407] keeps its symbol), scaling commas,
// fractions with a whole part, exponents of a set width and elapsed time
// ([h], [mm], [ss]). 1 when out holds the text; 0 when the code needs none
// of it (General, text, dates, plain numbers), for the caller's renderer.
// colour (may be null): the palette index of the section's colour tag
// ([Red] 10, [ColorN] 7 + N), -1 without one.
int NumFmt_FormatCode(const char* code, double value, char* out, int outSize, int32_t* colour);
// A text cell's text under the code's text section (the fourth, or a single
// section holding "@"): 1 with out set, 0 when the code has none.
int NumFmt_FormatText(const char* code, const char* text, char* out, int outSize);
// The palette index of the colour tag of the section value takes, or -1.
int32_t NumFmt_SectionColour(const char* code, double value);

void NumFmt_SerialToDate(int dateSystem1904, NumFmtDateParts* parts, double serial);
void NumFmt_FormatDateTime(int dateSystem1904, const char* code, char* out, int outSize, double serial);
// Appends one token's text (a run of one letter) to out.
void NumFmt_DateToken(const NumFmtDateParts* parts, int minuteContext, int hour12, const char* token,
                      char* out, int outSize);
void NumFmt_DateTokenChecked(const NumFmtDateParts* parts, int minuteContext, int hour12,
                             const char* token, char* out, int outSize);
// pattern: null the long date, "Ddd" the short weekday, "dddd" the full one.
int NumFmt_LocaleDateText(const NumFmtDateParts* parts, const char* pattern, char* buf, int size);

#endif
