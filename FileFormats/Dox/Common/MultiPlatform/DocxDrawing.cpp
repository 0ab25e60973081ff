/*
 * Converts the length texts and integer units of Word and VML markup to layout pixels, and tests
 * single characters of VML texts. A text with a unit is narrowed by ExaminedPart, searched for the
 * unit, and the number in front of it is read by NumberBefore. The parsers differ in what a bare
 * number means: twips for the Word ones, the plain value for the VML one. Nothing is kept between
 * calls; the document only supplies the resolution and the section's width scale, both with
 * fallbacks.
 */
#include "DocxDrawing.h"

#include <cstdlib>
#include <cstring>

#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"

namespace docx_drawing_detail {

// Only the part from the first blank on is read ("0 10pt" is 10 points).
const char* ExaminedPart(const char* text) {
  // The returned part still begins with the blank, which strtod skips.
  const char* blank = std::strchr(text, ' ');
  return blank ? blank : text;
}

double NumberBefore(const char* text, const char* unit) {
  // Filled with zeros because Docx_CopyPrefixBefore writes no terminator; it copies at most 25
  // characters, so the last zero stays. A text that starts with the unit copies nothing and gives
  // 0.
  char number[kDocxNumberTextCapacity] = {};
  Docx_CopyPrefixBefore(text, unit, number, sizeof number);
  return std::strtod(number, nullptr);
}

double WidthScaleOf(const DocxDocument* document) {
  const DocxSectionProps* section = document ? document->currentSection : nullptr;
  // A missing section or a scale of zero or less means no scaling.
  return section && section->widthScale > 0 ? section->widthScale : 1.0;
}

double ResolutionOf(const DocxDocument* document) {
  return document && document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
}

}  // namespace docx_drawing_detail

// 1440 twips make an inch, so 720 at 96 dots per inch give 48 pixels.
double Docx_TwipsToPixels(int32_t twips, double resolution) { return twips * resolution / 1440.0; }

double Docx_EmuToPixels(int64_t emu, double resolution) { return static_cast<double>(emu) * resolution / 914400.0; }

int32_t Docx_CopyPrefixBefore(const char* text, const char* pattern, char* destination, size_t capacity) {
  if (!text || !pattern || !destination || capacity == 0) return 0;
  const char* found = std::strstr(text, pattern);
  if (!found || found == text) return 0;
  size_t count = static_cast<size_t>(found - text);
  // A longer prefix is cut, not refused, and the count returned is the cut one.
  if (count > capacity - 1) count = capacity - 1;
  std::memcpy(destination, text, count);
  return static_cast<int32_t>(count);
}

double Docx_ParseLength(const char* text, double resolution) {
  using namespace docx_drawing_detail;
  if (!text || !*text) return 0;
  // "240" and "12pt" both give 16 pixels at 96 dots per inch.
  if (DocxRead_IsPlainInteger(text)) return static_cast<double>(DocxRead_Int64(text)) * resolution / 1440.0;
  const char* part = ExaminedPart(text);
  if (std::strstr(part, "pt")) return NumberBefore(part, "pt") * resolution / 72.0;
  return static_cast<double>(DocxRead_Int64(part)) * resolution / 1440.0;
}

double Docx_ParsePointLength(const char* text, int32_t* isPoints, double resolution) {
  using namespace docx_drawing_detail;
  if (!text || !*text || DocxRead_IsPlainInteger(text)) return 0;
  const char* part = ExaminedPart(text);
  if (!std::strstr(part, "pt")) return 0;
  if (isPoints) *isPoints = 1;
  return NumberBefore(part, "pt") * resolution / 72.0;
}

double Docx_ParseLengthAxis(const DocxDocument* document, int32_t measureType, const char* text) {
  using namespace docx_drawing_detail;
  if (measureType != 2 || !text || !*text) return 0;
  const double resolution = ResolutionOf(document);
  const char* part = ExaminedPart(text);
  if (std::strstr(part, "pt")) return NumberBefore(part, "pt") * resolution / 72.0;
  return static_cast<double>(DocxRead_Int64(part)) * resolution / 1440.0 * WidthScaleOf(document);
}

double DocxDrawing_ParseVmlLength(const DocxDocument* document, const char* text) {
  using namespace docx_drawing_detail;
  if (!text || !*text) return 0;
  const double r = ResolutionOf(document);
  const char* part = ExaminedPart(text);
  struct Unit {
    const char* suffix;
    double factor;  // pixels per unit at one dot per inch, or a divisor when negative
  };
  // The first unit found anywhere in the text wins, in this order.
  static const Unit kUnits[] = {{"cm", 1 / 2.54}, {"mm", 1 / 25.4}, {"in", 1.0},       {"pt", 1 / 72.0},
                                {"pc", 1 / 6.0},  {"px", 1 / 96.0}, {"em", 1 / 914400.0}};
  // "1.5in" at 96 dots per inch gives 144. The whole part is searched, not just its end.
  for (const Unit& unit : kUnits)
    if (std::strstr(part, unit.suffix)) return NumberBefore(part, unit.suffix) * (r * unit.factor);
  // Percentages and the fractions below are not lengths and ignore the resolution: "50%" gives 50,
  // "32768f" gives 0.5. The caller must know which kind it asked for.
  if (std::strchr(part, '%')) return NumberBefore(part, "%");
  if (std::strstr(part, "fd")) return NumberBefore(part, "fd") / 65536.0;
  if (std::strchr(part, 'f')) return NumberBefore(part, "f") / 65536.0;
  return std::strtod(part, nullptr);
}

int32_t DocxVml_IsSeparatorChar(const char* text, int32_t position) {
  if (!text || position < 0) return 0;
  const char c = text[position];
  return c == ' ' || c == ',';
}

int32_t DocxVml_IsPathCommandChar(const char* text, int32_t position) {
  if (!text || position < 0) return 0;
  const char c = text[position];
  // The test of c comes first because strchr would also find the terminator.
  return c && std::strchr("mlcxetrvnawq", c) ? 1 : 0;
}

int32_t DocxVml_IsUnitStart(const char* text, int32_t length, int32_t position) {
  if (!text || position < 0 || position >= length) return 0;
  const char c = text[position];
  if (c == '%' || c == 'm' || c == 'i' || c == 'p') return 1;
  // The bound keeps the look at the next character inside the text: a "c" at the very end starts
  // no unit.
  if (c == 'c' || c == 'e') return position + 1 < length && text[position + 1] == 'm';
  return 0;
}
