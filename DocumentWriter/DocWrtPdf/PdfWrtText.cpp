/*
 * Writes the text operators of a page's content and keeps matching state, such as the text matrix
 * and font size, in doc->fonts. The matrix helpers compute from that copy and write the result
 * whole. A run goes from pdfwrt_showText, which maps characters to glyphs, to
 * pdfwrt_showTextGlyphs, which writes one plain string or an array that corrects each advance.
 * Text boxes are tried in test mode at shrinking sizes before the final layout writes its lines.
 */
#include "PdfWrtText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PdfWrtDoc.h"
#include "PdfWrtEngineFont.h"
#include "PdfWrtFonts.h"
#include "PdfWrtGraphics.h"
#include "PdfWrtPlot.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

void WriteMatrixValue(PDFWRTDoc* doc, float v) {
  if (v == 0.0f)
    pdfwrt_content_puts(doc, "0 ");
  else if (v == 1.0f)
    pdfwrt_content_puts(doc, "1 ");
  else
    pdfwrt_content_printf(doc, "%.4f ", v);
}

struct EngineFont {
  vkdrw::Engine* engine = nullptr;
  vkdrw::Font* font = nullptr;
  ~EngineFont() { pdfwrt_releaseEngineFont(engine, font); }
};

}  // namespace

// BT resets the text matrix to identity in the reader, so pdfwrt_beginText resets the stored copy
// too; otherwise later products would start from the previous text object's matrix.
void pdfwrt_resetTextMatrix(PDFWRTDoc* doc) {
  static const float kIdentity[6] = {1, 0, 0, 1, 0, 0};
  std::memcpy(doc->fonts.textMatrix, kIdentity, sizeof kIdentity);
}

int pdfwrt_beginText(PDFWRTDoc* doc) {
  doc->fonts.inText = 1;
  pdfwrt_resetTextMatrix(doc);
  return pdfwrt_content_puts(doc, "\nBT\n");
}

int pdfwrt_endText(PDFWRTDoc* doc) {
  doc->fonts.inText = 0;
  return pdfwrt_content_puts(doc, "ET\n");
}

void pdfwrt_setWordSpacing(PDFWRTDoc* doc, float value) {
  doc->fonts.wordSpacing = value;
  pdfwrt_content_printf(doc, "%.3f Tw\n", value);
}

void pdfwrt_setCharSpacing(PDFWRTDoc* doc, float value) {
  doc->fonts.charSpacing = value;
  pdfwrt_content_printf(doc, "%.3f Tc\n", value);
}

void pdfwrt_setHorizontalScaling(PDFWRTDoc* doc, float value) {
  doc->fonts.horizontalScaling = value;
  pdfwrt_content_printf(doc, "%.2f Tz\n", value);
}

void pdfwrt_setTextLineSpacing(PDFWRTDoc* doc, float value) {
  doc->fonts.lineSpacing = value;
  pdfwrt_content_printf(doc, "%.2f TL\n", value);
}

void pdfwrt_setTextRise(PDFWRTDoc* doc, float value) {
  doc->fonts.textRise = value;
  pdfwrt_content_printf(doc, "%.3f Ts\n", value);
}

void pdfwrt_setTextRenderingMode(PDFWRTDoc* doc, int mode) { pdfwrt_content_printf(doc, "%d Tr\n", mode); }

void pdfwrt_setTextMatrix(PDFWRTDoc* doc, float a, float b, float c, float d, float e, float f) {
  for (float v : {a, b, c, d, e, f}) WriteMatrixValue(doc, v);
  pdfwrt_content_puts(doc, "Tm\n");
  const float m[6] = {a, b, c, d, e, f};
  std::memcpy(doc->fonts.textMatrix, m, sizeof m);
}

// Multiplies the given matrix by the stored one, since Tm replaces the matrix. The new matrix acts
// first, in the old one's units: with [2 0 0 2 10 20] stored, a shift of (5, 0) lands at x = 5 * 2
// + 10 = 20, y = 20.
void pdfwrt_concatTextMatrix(PDFWRTDoc* doc, float a, float b, float c, float d, float e, float f) {
  const float* m = doc->fonts.textMatrix;
  pdfwrt_setTextMatrix(doc, a * m[0] + b * m[2], a * m[1] + b * m[3], c * m[0] + d * m[2], c * m[1] + d * m[3],
                       e * m[0] + f * m[2] + m[4], e * m[1] + f * m[3] + m[5]);
}

void pdfwrt_rotateText(PDFWRTDoc* doc, double degrees) {
  const double r = degrees * kPdfDegreesToRadians;
  const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
  pdfwrt_concatTextMatrix(doc, c, s, -s, c, 0, 0);
}

// angle1 tilts the baseline and angle2 the upright strokes: 0 and 45 on an identity matrix give [1
// 0 1 1 0 0], which leans characters to the right.
void pdfwrt_skewText(PDFWRTDoc* doc, double angle1, double angle2) {
  pdfwrt_concatTextMatrix(doc, 1, static_cast<float>(std::tan(angle1 * kPdfDegreesToRadians)),
                          static_cast<float>(std::tan(angle2 * kPdfDegreesToRadians)), 1, 0, 0);
}

void pdfwrt_setTextPos(PDFWRTDoc* doc, float x, float y) {
  const float* m = doc->fonts.textMatrix;
  pdfwrt_setTextMatrix(doc, m[0], m[1], m[2], m[3], x, y);
}

void pdfwrt_moveText(PDFWRTDoc* doc, float x, float y) { pdfwrt_content_printf(doc, "%.3f %.3f Td\n", x, y); }

void pdfwrt_setTextPosDomain(PDFWRTDoc* doc, float x, float y) {
  pdfwrt_setTextPos(doc, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y));
}

void pdfwrt_moveTextDomain(PDFWRTDoc* doc, float x, float y) {
  pdfwrt_moveText(doc, pdfwrt_domainX(doc, x), pdfwrt_domainY(doc, y));
}

void pdfwrt_nextLine(PDFWRTDoc* doc) { pdfwrt_content_puts(doc, "T*\n"); }

char* pdfwrt_escapeString(const char* text) {
  if (!text) return nullptr;
  return pdfwrt_escapeBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int64_t>(std::strlen(text)), nullptr);
}

char* pdfwrt_escapeUtf16(const uint16_t* text, int32_t* length) {
  if (length) *length = 0;
  if (!text) return nullptr;
  size_t units = 0;
  while (text[units]) ++units;
  // Two bytes for each unit and two for the byte order mark. Plain Latin text has zero high bytes,
  // so the count is passed on below instead of being found by strlen.
  auto* bytes = static_cast<uint8_t*>(V_LocalAlloc(2 * units + 2, 1, __LINE__, __FILE__));
  if (!bytes) return nullptr;
  bytes[0] = 0xFE;
  bytes[1] = 0xFF;
  for (size_t i = 0; i < units; ++i) {
    bytes[2 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
    bytes[3 + 2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
  }
  // A CR byte goes out as \r: a backslash before a raw CR would be read as a
  // line continuation and drop the byte, shifting every later code unit.
  int64_t n = 0;
  char* out = pdfwrt_escapeBytes(bytes, static_cast<int64_t>(2 * units + 2), &n);
  V_LocalFree(bytes, __LINE__, __FILE__);
  if (out && length) *length = static_cast<int32_t>(n);
  return out;
}

int pdfwrt_writeStringOperand(PDFWRTDoc* doc, const char* text, int hex) {
  // Hex text is written as given, so it must already consist of hex digits.
  if (hex) {
    pdfwrt_content_puts(doc, "<");
    pdfwrt_content_puts(doc, text ? text : "");
    return pdfwrt_content_puts(doc, ">") < 0 ? -1 : 1;
  }
  char* escaped = pdfwrt_escapeString(text ? text : "");
  if (!escaped) return -1;
  pdfwrt_content_puts(doc, "(");
  pdfwrt_content_puts(doc, escaped);
  V_LocalFree(escaped, __LINE__, __FILE__);
  return pdfwrt_content_puts(doc, ")") < 0 ? -1 : 1;
}

int pdfwrt_showString(PDFWRTDoc* doc, const char* text, int hex) {
  const int rc = pdfwrt_writeStringOperand(doc, text, hex);
  if (rc != 1) return rc;
  pdfwrt_content_puts(doc, " Tj\n");
  return 1;
}

// The ' operator moves to the next line and shows the string in one step. A null text gives -1
// here, whereas pdfwrt_writeStringOperand writes an empty string for it.
int pdfwrt_nextLineShow(PDFWRTDoc* doc, const char* text) {
  char* escaped = pdfwrt_escapeString(text);
  if (!escaped) return -1;
  pdfwrt_content_printf(doc, "(%s) '\n", escaped);
  V_LocalFree(escaped, __LINE__, __FILE__);
  return 1;
}

void pdfwrt_lookupWidths(const PDFWRTFontInfo* font, const uint8_t* bytes, int32_t count, int32_t* widths) {
  for (int32_t i = 0; i < count; ++i) widths[i] = font && font->widths ? font->widths[bytes[i]] : 0;
}

int pdfwrt_showText(PDFWRTDoc* doc, const uint8_t* bytes, const wchar_t* text, int32_t n, int glyphMode,
                    const double* advances, double scaleX, double scaleY, const LOGFONT* font) {
  if (n <= 0) return 1;
  if (!doc || !font || (glyphMode ? !text : !bytes)) return VK_ERR_INVALID_PARAMETER;
  std::vector<uint16_t> glyphs;
  uint32_t glyphCount = 0;
  if (glyphMode) {
    glyphs.assign(static_cast<size_t>(n) + 1, 0);
    const LOGFONT copy = pdfwrt_logFontWithHeight(font, font->lfHeight);
    // text need not end in a zero, so the mapper gets a terminated copy, and glyphs has one entry
    // to spare. A failed mapping counts as a run without glyphs, and nothing is shown.
    std::vector<wchar_t> run(text, text + n);
    run.push_back(0);
    if (V_TtfGetGlyphs(run.data(), glyphs.data(), &glyphCount, &copy, doc->engineKind) != 1) glyphCount = 0;
  }
  return pdfwrt_showTextGlyphs(doc, bytes, text, n, glyphMode, glyphs.data(), glyphCount, advances, scaleX, scaleY,
                               font);
}

int pdfwrt_showTextGlyphs(PDFWRTDoc* doc, const uint8_t* bytes, const wchar_t* text, int32_t n, int glyphMode,
                          const uint16_t* glyphs, uint32_t glyphCount, const double* advances, double scaleX,
                          double scaleY, const LOGFONT* font) {
  if (n <= 0) return 1;
  if (!doc || !font || (glyphMode ? !text || (glyphCount && !glyphs) : !bytes)) return VK_ERR_INVALID_PARAMETER;
  // The scale goes into the text matrix and stays there after the run, until the matrix is
  // replaced.
  if (scaleX != 1.0 || scaleY != 1.0)
    pdfwrt_concatTextMatrix(doc, static_cast<float>(scaleX), 0, 0, static_cast<float>(scaleY), 0, 0);
  // text and advances hold n entries, and the loops below index them by glyph.
  if (glyphCount > static_cast<uint32_t>(n)) glyphCount = static_cast<uint32_t>(n);
  const PDFWRTFontInfo* current = pdfwrt_currentFont(doc);
  const bool tableWidths = !glyphMode && current && current->widths;
  // The engine font gives natural advances where no width table does; it is
  // only made when the caller's advances are to be met.
  EngineFont engineFont;
  if (advances && !tableWidths && doc->engineKind == 1 && doc->drawingEngine) {
    engineFont.engine = doc->drawingEngine;
    const int rc = pdfwrt_createEngineFont(doc->drawingEngine, font, &engineFont.font);
    if (rc != 1) return rc;
  }
  const int32_t count = glyphMode ? static_cast<int32_t>(glyphCount) : n;
  if (count <= 0) return 1;
  char hex[8];
  // Natural advances are needed to move each character to the caller's
  // position; glyph runs without an engine font are shown as they come.
  if (!advances || (!tableWidths && !engineFont.font)) {
    if (!glyphMode) {
      char* escaped = pdfwrt_escapeBytes(bytes, n, nullptr);
      if (!escaped) return -1;
      pdfwrt_content_puts(doc, "(");
      pdfwrt_content_puts(doc, escaped);
      pdfwrt_content_puts(doc, ") Tj\n");
      V_LocalFree(escaped, __LINE__, __FILE__);
      return 1;
    }
    std::string s;
    s.reserve(static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i) {
      std::snprintf(hex, sizeof hex, "%04X", glyphs[i]);
      s += hex;
    }
    return pdfwrt_showString(doc, s.c_str(), 1);
  }
  std::vector<int32_t> natural(static_cast<size_t>(count), 0);
  if (tableWidths) {
    pdfwrt_lookupWidths(current, bytes, count, natural.data());
  } else {
    const int32_t units = pdfwrt_engineUnitsPerEm(engineFont.engine, engineFont.font);
    for (int32_t i = 0; i < count; ++i) {
      // The advance is looked up by character but applied to the glyph at the same index, so both
      // arrays must run in step. An advance of 1024 in a 2048-unit em becomes 500.
      const uint32_t c = glyphMode ? static_cast<uint32_t>(text[i]) : bytes[i];
      double advance = 0;
      if (engineFont.font->GetCharAdvances(engineFont.engine, c, c, &advance, 1) == 1)
        natural[i] = static_cast<int32_t>(advance * 1000.0 / units);
    }
  }
  const double height = font->lfHeight > 1 ? font->lfHeight : 1;
  std::string s = "[";
  for (int32_t i = 0; i < count; ++i) {
    if (glyphMode) {
      std::snprintf(hex, sizeof hex, "<%04X>", glyphs[i]);
      s += hex;
    } else {
      const char c = static_cast<char>(bytes[i]);
      s += '(';
      if (c == '(' || c == ')' || c == '\\') s += '\\';
      // For a CR the r goes in first and the next line puts the backslash before it; a reader
      // would take a raw CR in a literal string as a line feed.
      s += c == '\r' ? 'r' : c;
      if (c == '\r') s.insert(s.size() - 1, 1, '\\');
      s += ')';
    }
    // TJ subtracts its numbers, in thousandths of the em, from the position. A natural width of
    // 500 and a wanted advance of 6 at height 10, which is 600, give -100 and push the next
    // character right. The last character has none after it to move.
    if (i + 1 < count) {
      char adjust[48];
      double value = natural[i] - advances[i] / height * 1000.0;
      if (std::fabs(value) < 0.05) value = 0;  // no "-0.0" from rounding noise
      std::snprintf(adjust, sizeof adjust, "%0.1f", value);
      s += adjust;
    }
  }
  s += "]TJ\n";
  return pdfwrt_content_write(doc, s.data(), s.size()) < 0 ? -1 : 1;
}

// Text boxes -------------------------------------------------------------------

namespace {

double LineWidth(PDFWRTDoc* doc, const std::string& line) { return pdfwrt_stringWidth(doc, line.c_str()); }

}  // namespace

// Works in box coordinates, with baselines measured up from the bottom edge, and turns to page
// coordinates only to show a line; *lastY stays in box coordinates. Each pass of the outer loop
// gathers one line's words, aligns and shows them, and steps down. text must be writable, since
// lone line breaks may be overwritten.
const char* pdfwrt_layoutTextBox(PDFWRTDoc* doc, const PdfTextBoxOptions* options, char* text, double x, double y,
                                 double width, double height, double angle, double lineDistance, double* lastY) {
  const double size = doc->fonts.fontSize;
  const double distance = lineDistance < 0 ? -lineDistance * size : lineDistance;
  const double gap = options->paragraphGap < 0 ? -options->paragraphGap * size : options->paragraphGap;
  const double descent = std::fabs(pdfwrt_fontDescent(doc));
  double baseline = height - pdfwrt_fontAscent(doc);
  const double r = angle * kPdfDegreesToRadians, cs = std::cos(r), sn = std::sin(r);
  if (lastY) *lastY = baseline;
  char* p = text;
  bool justifiedSpacing = false;
  while (p && *p) {
    // A line needs room for its descent too. With height 30, ascent 8, descent 2 and distance 12
    // the baselines are 22, 10 and -2: two lines fit, and the third returns the rest.
    if (baseline - descent < 0) return p;
    // Take words while they fit.
    std::string line;
    int words = 0;
    char* cursor = p;
    bool paragraphEnd = false, boxEnd = false;
    while (*cursor) {
      // A form feed closes the box even with room left; what follows it is returned as if it did
      // not fit.
      if (*cursor == '\f') {
        boxEnd = true;
        ++cursor;
        break;
      }
      if (*cursor == '\n') {
        const bool doubleBreak = cursor[1] == '\n';
        // In paragraph mode each break ends a paragraph, and a second in a row makes an empty
        // line. Otherwise it takes two breaks, and both are consumed here.
        if (options->paragraphMode || doubleBreak) {
          paragraphEnd = true;
          cursor += doubleBreak && !options->paragraphMode ? 2 : 1;
          break;
        }
        *cursor = ' ';
      }
      char* wordEnd = cursor;
      while (*wordEnd && *wordEnd != ' ' && *wordEnd != '\n' && *wordEnd != '\f') ++wordEnd;
      std::string candidate = line;
      if (!candidate.empty()) candidate += ' ';
      candidate.append(cursor, wordEnd);
      // The first word is taken even when wider than the box; otherwise the line would stay empty
      // and the outer loop would never advance.
      if (words > 0 && LineWidth(doc, candidate) > width) break;
      line.swap(candidate);
      ++words;
      cursor = wordEnd;
      while (*cursor == ' ') ++cursor;
    }
    const double lineWidth = LineWidth(doc, line);
    double offset = 0;
    if (options->alignment == 2) offset = width - lineWidth;
    if (options->alignment == 1) offset = (width - lineWidth) / 2;
    if (options->alignment == 3) {
      // The line that ends the text, a paragraph or the box is not stretched. For others the free
      // width is shared out: 200 wide, a line of 170 and four words give 10 for each of three
      // gaps.
      const bool last = !*cursor || paragraphEnd || boxEnd;
      const float spacing = words > 1 && !last ? static_cast<float>((width - lineWidth) / (words - 1)) : 0.0f;
      // Test mode only stores the spacing. Otherwise a 0 is written just after a stretched line,
      // to cancel its spacing.
      if (options->testMode)
        doc->fonts.wordSpacing = spacing;
      else if (spacing != 0 || justifiedSpacing)
        pdfwrt_setWordSpacing(doc, spacing);
      justifiedSpacing = spacing != 0;
    }
    // Empty lines write nothing but still take their height. The point (offset, baseline) is
    // turned about (x, y): at 90 degrees it lands at (x - baseline, y + offset).
    if (!options->testMode && !line.empty()) {
      const double lx = x + offset * cs - baseline * sn, ly = y + offset * sn + baseline * cs;
      pdfwrt_beginText(doc);
      pdfwrt_setTextMatrix(doc, static_cast<float>(cs), static_cast<float>(sn), static_cast<float>(-sn),
                           static_cast<float>(cs), static_cast<float>(lx), static_cast<float>(ly));
      pdfwrt_showString(doc, line.c_str(), 0);
      pdfwrt_endText(doc);
    }
    if (lastY) *lastY = baseline;
    p = cursor;
    if (boxEnd) return *p ? p : nullptr;
    baseline -= distance;
    if (paragraphEnd) baseline -= gap;
  }
  return nullptr;
}

double pdfwrt_fitTextBox(PDFWRTDoc* doc, const PdfTextBoxOptions* options, const char* text, double x, double y,
                         double width, double height, double angle, double startSize, double sizeStep,
                         double lineDistance) {
  if (!doc || !options || !text) return startSize;
  double size = startSize;
  PdfTextBoxOptions test = *options;
  test.testMode = 1;
  const float savedSize = doc->fonts.fontSize;
  for (;;) {
    // Each trial needs a fresh copy because layout may overwrite line breaks. Layout reads the
    // size from doc->fonts, so the trial size is set there without writing an operator.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    doc->fonts.fontSize = static_cast<float>(size);
    const char* rest = pdfwrt_layoutTextBox(doc, &test, copy.data(), x, y, width, height, angle, lineDistance, nullptr);
    // Stops at the first size that fits, or when the next would be zero or less: 12 with step 5
    // tries 12, 7 and 2. If the last size is still too large, the final layout shows only the part
    // that fits.
    if (!rest || sizeStep <= 0 || size - sizeStep <= 0) break;
    size -= sizeStep;
  }
  // The stored size changes for good only together with the Tf that sets it in the content, so
  // without a current font the old size stays.
  doc->fonts.fontSize = savedSize;
  if (const PDFWRTFontInfo* f = pdfwrt_currentFont(doc)) {
    pdfwrt_content_printf(doc, "/%s %.3f Tf\n", f->resourceName, size);
    doc->fonts.fontSize = static_cast<float>(size);
  }
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  pdfwrt_layoutTextBox(doc, options, copy.data(), x, y, width, height, angle, lineDistance, nullptr);
  return size;
}

double pdfwrt_fitTextBoxDomain(PDFWRTDoc* doc, const PdfTextBoxOptions* options, const char* text, double x, double y,
                               double width, double height, double angle, double startSize, double sizeStep,
                               double lineDistance) {
  if (!doc) return startSize;
  // Maps two opposite corners and takes the smaller values as origin, since a domain axis may run
  // backwards: 700 and 500 give a start of 500 and a length of 200. Font size and line distance
  // are not converted.
  const double x0 = pdfwrt_domainX(doc, static_cast<float>(x)), y0 = pdfwrt_domainY(doc, static_cast<float>(y));
  const double x1 = pdfwrt_domainX(doc, static_cast<float>(x + width));
  const double y1 = pdfwrt_domainY(doc, static_cast<float>(y + height));
  return pdfwrt_fitTextBox(doc, options, text, x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, std::fabs(x1 - x0),
                           std::fabs(y1 - y0), angle, startSize, sizeStep, lineDistance);
}
