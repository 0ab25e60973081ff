// Text boxes of XLS drawing objects (the TXO text of text boxes, shapes and
// control labels): laid out into lines inside the object's rectangle and
// drawn, turned a quarter either way when the text is rotated.
#ifndef VK_XLS_VIWER_SHAPE_TEXT_H
#define VK_XLS_VIWER_SHAPE_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "DrawText.h"

struct XlsWorkbook;
struct XlsTextBox;
struct XlsObjectRect;
namespace vkdrw {
class Engine;
}

// One laid-out line: a single run in the font the line began with.
struct XlsShapeTextLine {
  DrawFontDesc font;
  uint32_t colour = 0;
  std::string text;
  double runWidth = 0;
  double width = 0;
  double height = 0;
};

struct XlsShapeTextLines {
  std::vector<XlsShapeTextLine> lines;
};

// The font of a BIFF font index scaled by the sheet's factor, with its colour.
void XlsView_ShapeTextFont(const XlsWorkbook* workbook, int32_t fontIndex, double scale, DrawFontDesc* font,
                           uint32_t* colour);
// Lays the text out in the rectangle (replacing what lines held): 1 (also
// without text), -13 null argument, -1 out of memory. fontOverride, when
// given, is used for the whole text instead of its runs.
int XlsView_WrapShapeText(const XlsWorkbook* workbook, double scale, const XlsTextBox* text,
                          const XlsObjectRect* rect, XlsShapeTextLines* lines, const DrawFontDesc* fontOverride);
// The start of line lineNumber (1-based) for a font of height fontHeight.
void XlsView_ShapeTextLineOrigin(const XlsObjectRect* rect, const XlsTextBox* text, const XlsShapeTextLines* lines,
                                 int32_t lineNumber, int32_t fontHeight, double point[2]);
// Draws every line (unrotated text) or line lineNumber (rotated text): the
// last text call's result; 1 without text.
int XlsView_DrawShapeText(const XlsWorkbook* workbook, double scale, vkdrw::Engine* engine,
                          const XlsObjectRect* rect, const XlsTextBox* text, const XlsShapeTextLines* lines,
                          int32_t lineNumber);

#endif
