// The drawing pass of a sheet page: anchors, group transforms, DrawingML
// shapes and their text, chart frames, legacy VML shapes and controls, and
// slicers. Positions are page pixels (margins included), colours 0xAABBGGRR.
#ifndef VK_XLX_XLSXDRAWING_H
#define VK_XLX_XLSXDRAWING_H

#include <cstdint>

namespace vkdrw {
class Engine;
}
namespace pugi {
class xml_node;
}
struct XlsxWorkbook;
struct XlsxSheet;

// Where the children of the enclosing group go; reset per top-level anchor.
struct XlsxGroupTransform {
  double scaleX, scaleY;  // child units per page pixel
  double rotation;        // degrees, enclosing groups plus the shape drawn
  double originX, originY;
  double childOffsetX, childOffsetY;
  double centreX, centreY;
  int32_t depth;  // groups entered
};
void XlsxGroupTransform_Reset(XlsxGroupTransform* transform);
// Groups nested deeper than this draw nothing.
constexpr int32_t kXlsxMaxGroupDepth = 32;

struct XlsxDrawingShape {
  int32_t lineStyle;  // 0 solid .. 5 none
  int32_t lineWidth;
  // A preset dash's lengths in line widths (dashCount 0: the style's own).
  int32_t dashCount;
  double dash[6];
  uint32_t lineColor;
  uint32_t patternBackColor;
  int32_t fillType;  // 0 solid, 1 none, 2 pattern
  uint32_t fillColor;
  int32_t hatchIndex;
  double x, y, width, height;
  int32_t adjust[8];  // -1 not given
  float rotation;
  int32_t flipH, flipV;
  char preset[128];
  // A linear gradient from fillColor to gradientColor at gradientAngle
  // degrees, when gradient is set.
  int32_t gradient;
  uint32_t gradientColor;
  double gradientAngle;
  // The engine's line join (vkdrw::JoinMiter, JoinBevel, JoinRound).
  int32_t lineJoin;
  // The drawn width in pixels when above 0 (else lineWidth): unrounded.
  double penWidth;
};
void XlsxDrawingShape_Init(XlsxDrawingShape* shape);
// Rotation about the record's centre, then the flips; points are x, y pairs.
void XlsxDrawingShape_TransformPoints(const XlsxDrawingShape* shape, double* points, int32_t count);

// rect: x, y, width, height.
void XlsxView_TwoCellAnchorRect(const XlsxWorkbook* workbook, const XlsxSheet* sheet, const pugi::xml_node& anchor,
                                double rect[4]);
void XlsxView_OneCellAnchorPoint(const XlsxWorkbook* workbook, const XlsxSheet* sheet, const pugi::xml_node& anchor,
                                 double rect[4]);
// Clockwise on the page about centre; results truncated.
void XlsxView_RotatePoint(const double centre[2], double point[2], double degrees);
pugi::xml_node Xml_FirstChildOf(const pugi::xml_node& element, const char* name);
struct XlsxRelationship;
// The relationship of an id in a list (null list, count or id: null).
XlsxRelationship* XlsxView_FindRelationship(XlsxRelationship* list, int32_t count, const char* id);
// EMU to page pixels on one axis (no margin, no rounding).
double XlsxView_EmuToPixels(const XlsxWorkbook* workbook, const XlsxSheet* sheet, double emu, int32_t vertical);
// The box of an object by its parent: an anchor's rectangle (a quarter turn
// swapped back to the unrotated box), a one-cell anchor's point with the
// object's own size, else xfrm through the group transform. rect is x, y,
// width, height and holds the object's own a:xfrm placement on entry.
void XlsxView_PlaceObject(const XlsxWorkbook* workbook, const XlsxSheet* sheet, const pugi::xml_node& object,
                          const pugi::xml_node& xfrm, double rotation, double rect[4]);
// 1 when every value of the box is finite and within what a page can use.
int XlsxView_IsUsableBox(const double rect[4]);

// Every drawer: 1, or a negative status. The pass and groups skip objects
// that fail and pass up only out of memory and a host cancel.
int XlsxView_DrawGroupShape(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                            const pugi::xml_node& group);
int XlsxView_DrawShape(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const pugi::xml_node& shape);
int XlsxView_DrawTextBody(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                          const XlsxDrawingShape* shape, const pugi::xml_node& body, const char* fontReference);
int XlsxView_DrawChartFrame(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                            const pugi::xml_node& chart, const double rect[4]);
int XlsxView_DrawSlicer(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                        const pugi::xml_node& alternate);
int XlsxView_DrawVmlShape(XlsxWorkbook* workbook, XlsxSheet* sheet, const pugi::xml_node& node, const double rect[4],
                          vkdrw::Engine* engine);

// DrawingML colour of the first colour choice under parent; the sheet
// background when there is none.
uint32_t XlsxView_ReadDmlColor(const XlsxWorkbook* workbook, const pugi::xml_node& parent);
// "val N" -> N, anything else -1.
int32_t XlsxView_ReadAdjustValue(const char* formula);

struct DrawFontDesc;
// Where the text from start must break to stay in the box; the text length
// when the rest fits, start when nothing is left, -1 when no line fits. A
// word wider than the box breaks at the box edge (never before start + 1).
int32_t XlsxView_FindLineBreak(vkdrw::Engine* engine, const DrawFontDesc* font, const char* text, int32_t start,
                               int32_t vertical, double penX, double penY, double lineHeight, double boxX, double boxY,
                               double boxWidth, double boxHeight);

// ---- VML grammars ----
struct XlsxVmlShapeProps {
  double height, width, top, left, marginTop, marginLeft;
  double rotation;
  int32_t flipX, flipY;
  int32_t hidden;
};
int XlsxVml_ParseStyle(const XlsxWorkbook* workbook, const char* style, XlsxVmlShapeProps* props);
double XlsxVml_LengthToPixels(const XlsxWorkbook* workbook, const char* text, int32_t vertical);
// Fills at most n slots; returns the position reached in text.
int32_t XlsxVml_ReadNumbers(const XlsxWorkbook* workbook, const char* text, int32_t n, double* out);
uint32_t XlsxVml_ParseColor(const char* text);
int XlsxView_DrawVmlTextBox(XlsxWorkbook* workbook, const pugi::xml_node& textbox, const double origin[2],
                            int32_t centred, vkdrw::Engine* engine, double scale);

// ---- slicers ----
struct XlsxSlicerLayout {
  int32_t rows;          // rows of buttons drawn
  int32_t columns;       // buttons per full row
  double buttonWidth;    // pixels
  double scrollWidth;    // reserved strip, 0 when the rows fit
  double gap, header;
};
// The button grid of n items in a frame of width x height with columnCount
// and a row height in pixels; a non-positive count means 1.
void XlsxSlicer_Layout(int32_t itemCount, int32_t columnCount, double rowHeight, double width, double height,
                       XlsxSlicerLayout* layout);
// The label of a button: text cut with "..." to fit width (bytes written
// to out, at most size - 1, NUL-terminated).
void XlsxSlicer_FitLabel(vkdrw::Engine* engine, const DrawFontDesc* font, const char* text, double width, char* out,
                         int32_t size);

#endif
