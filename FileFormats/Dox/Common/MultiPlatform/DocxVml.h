// VML shapes of DOCX pages: the style and text-path records and their
// readers, placement, the path interpreter with its formula operands, the
// primitive shapes and arrowheads, text boxes and WordArt. The VML walker
// (v:shape, v:shapetype, v:oval, v:rect, groups) calls these.
//
// The "layout context" of these functions is the paragraph's flow context:
// a shape may draw when it is given and its drawObjectsNow flag is set.
#ifndef VK_DOCX_VML_H
#define VK_DOCX_VML_H

#include <cstddef>
#include <cstdint>

#include "DrawObjects.h"

struct DocxDocument;
struct DocxFlowContext;
struct DocxDrawingObject;
struct DocxBorderSide;
struct DrawFontDesc;
struct DocxTextBoxOverflowList;
namespace pugi {
struct xml_node_struct;
}

constexpr size_t kDocxVmlTextCapacity = 128;  // 127 characters and a terminator
// Room for the lengths of a custom dash pattern; longer ones are cut.
constexpr int32_t kDocxVmlDashCapacity = 16;

// ---- Records -------------------------------------------------------------------------

// One VML shape's style; lengths in pixels at the document resolution.
struct DocxVmlShapeProps {
  int32_t visible;
  double height, width;
  double top, left;
  double marginTop, marginLeft;
  double rotation;  // degrees clockwise
  int32_t flipX, flipY;
  int32_t position;            // 0 static, 1 absolute, 2 relative
  int32_t horizontalAlign;     // 0 absolute, 1 left, 2 center, 3 right, 4 inside, 5 outside
  int32_t horizontalRelative;  // 0 text, 1 page, 2 margin, 3 char
  int32_t verticalRelative;    // 0 text, 1 page, 2 margin, 3 line, 5 bottom-margin-area
  int32_t verticalAlign;       // 0 absolute, 1 top, 2 center, 3 bottom, 4 inside, 5 outside
  char nextTextBox[kDocxVmlTextCapacity];
  int32_t fitShapeToText;
  int64_t zIndex;  // negative: behind the text
  int32_t wrapSet;
  int32_t wrapKind;  // 0 square, 2 top and bottom, 4 none
  double wrapDistTop, wrapDistBottom, wrapDistLeft, wrapDistRight;
  double leftPercent;
  int32_t leftPercentSet;
  double topPercent;
  int32_t topPercentSet;
  int32_t topMarginArea, rightMarginArea;
  char textAnchor[kDocxVmlTextCapacity];
  double heightPercent, widthPercent;
  int32_t wrapStyleNone;
  int32_t layoutFlow;  // 0 horizontal, 1 vertical, 2 bottom to top
  int32_t heightRelative, widthRelative;  // 0 page, 1 margin
  double textBoxWidth, textBoxHeight;

  static void Init(DocxVmlShapeProps* props);
};

// The WordArt text path of a shape.
struct DocxShapeTextFormat {
  int32_t fitPath;
  int32_t fitShape;
  char id[kDocxVmlTextCapacity];
  int32_t on;
  char text[kDocxVmlTextCapacity];
  char font[kDocxVmlTextCapacity];
  char family[kDocxVmlTextCapacity];
  int32_t size;  // half-points
  int32_t italic;
  int32_t smallCaps;
  int32_t weight;
  int32_t underline;
  char align[kDocxVmlTextCapacity];
  int32_t spacing;
  int32_t reserved;

  static void Init(DocxShapeTextFormat* format);
};

// Line, fill and arrowheads of a shape.
struct DocxVmlLineFill {
  int32_t stroked;
  int32_t filled;
  int32_t startArrow;  // 1 open, 2 block
  int32_t endArrow;
  int32_t gradientOn;
  int32_t pictureOn;
  int32_t pictureTiled;  // v:fill type="tile": the picture repeats at its own size
  char pictureRelId[kDocxVmlTextCapacity];
  double penWidth;  // pixels
  uint32_t penColor, fillColor;  // 0xAABBGGRR
  uint32_t gradientColor1, gradientColor2;
  double gradientAngle;  // degrees
  int32_t lineStyle;     // 5 none, 1 dash (custom with dashCount), 0 and 3-4 preset
  double dashLengths[kDocxVmlDashCapacity];  // in line widths
  int32_t dashCount;
  int32_t fit;
};

// The custom pattern of a line for its pen (empty: the plain dash).
inline DrawDashPattern DocxVml_DashOf(const DocxVmlLineFill* lineFill) {
  return DrawDashPattern{lineFill->dashLengths, lineFill->dashCount};
}

// One v:f of a shape type.
struct DocxVmlFormula {
  int32_t op;
  char operands[3][11];
  double result;
};

// The path text of a shape with its shape type's coordinate size.
struct DocxVmlPathRecord {
  const char* text;
  int32_t hasCoordSize;
  double typeWidth, typeHeight;  // TW, TH
  int32_t formulaCount;
};

// Pending points of one subpath. Types: 6 new figure, 2 line, 4 first of a
// Bezier's three points, 1 move only.
struct DocxVmlPath {
  double* points;  // x, y pairs
  uint8_t* types;
  int32_t count;
  int32_t capacity;
};

// The coordinate mapping of a v:group.
struct DocxVmlGroupMapping {
  double height, width;
  int32_t hasSize, hasOrigin;
  double coordWidth, coordHeight;
  int32_t originX, originY;
  double top, left;
};

// Insets of a text box, pixels.
struct DocxVmlInsets {
  float top, left, right, bottom;
};

// One entry of the linked text-box overflow list.
struct DocxTextBoxOverflowEntry {
  char name[kDocxVmlTextCapacity];
  pugi::xml_node_struct* node;  // the paragraph where the overflow starts
  int32_t linesShown;
  double remainingHeight;
  DocxTextBoxOverflowEntry* next;
};
struct DocxTextBoxOverflowList {
  DocxTextBoxOverflowEntry* first;
  int32_t count;
};

// ---- Style and property readers --------------------------------------------------------

// 1 exactly for "t", "true", "True" and "1".
int32_t DocxVml_ParseBool(const char* text);
// 1, or -1 when no memory is left for the working copy.
int DocxVml_ParseStyle(DocxDocument* document, DocxFlowContext* flow, const char* style,
                       pugi::xml_node_struct* element, DocxVmlShapeProps* props, int32_t textBoxMode,
                       DocxDrawingObject* object);
int DocxVml_ParseTextPath(DocxDocument* document, pugi::xml_node_struct* textPath, DocxShapeTextFormat* format);
int DocxVml_ParseTextPathStyle(DocxDocument* document, const char* style, DocxShapeTextFormat* format);
DrawFontDesc* DocxVml_MakeTextPathFont(DrawFontDesc* out, DocxDocument* document, const DocxShapeTextFormat* format);
int DocxVml_ParseFillGradient(pugi::xml_node_struct* fill, DocxVmlLineFill* lineFill);
int DocxVml_ParseFillImage(pugi::xml_node_struct* fill, DocxVmlLineFill* lineFill);
int DocxVml_ReadBorderElement(pugi::xml_node_struct* border, DocxBorderSide* record, uint32_t colour);

// ---- Alignment, floating shapes and rectangles ------------------------------------------

double DocxVml_AlignedY(DocxDocument* document, const DocxVmlShapeProps* props);
double DocxVml_AlignedX(DocxDocument* document, const DocxVmlShapeProps* props);
int DocxVml_RegisterFloatingShape(DocxDocument* document, const DocxVmlShapeProps* props, DocxDrawingObject* object,
                                  pugi::xml_node_struct* element, int32_t skip);
// The picture of the story's relationship id drawn into the box: 1 drawn,
// 2 nothing drawn (missing or undecodable), or a failure.
int DocxVml_DrawPictureFill(DocxDocument* document, const char* relId, double x, double y, double width,
                            double height);
// The picture repeated from the box's top left at its size (96 dpi) and
// clipped to the box; the return codes of DocxVml_DrawPictureFill.
int DocxVml_DrawTiledPictureFill(DocxDocument* document, const char* relId, double x, double y, double width,
                                 double height);
// The pen and brush of a line-and-fill record over a box: the record's pen
// when stroked (else no line), its fill or gradient brush when filled.
void DocxVml_MakeLineFillTools(vkdrw::Engine* engine, const DocxVmlLineFill* lineFill, const vkdrw::RectD& box,
                               vkdrw::Pen** pen, vkdrw::Brush** brush);
// A picture fill under the shape: drawn into the box, the brush then made
// transparent (1); 2 when nothing was drawn (brush kept); else a failure.
int DocxVml_DrawPictureUnder(DocxDocument* document, const DocxVmlLineFill* lineFill, const vkdrw::RectD& box,
                             vkdrw::Brush** brush);
int DocxVml_DrawRectShape(DocxDocument* document, DocxVmlShapeProps* props, const DocxVmlLineFill* lineFill,
                          DocxDrawingObject* object, DocxFlowContext* flow, int32_t inlineFlag);

// ---- Placement -------------------------------------------------------------------------

// The last coordinate computed; callers read *x and *y.
double DocxVml_PositionShape(DocxDocument* document, const DocxVmlShapeProps* props, DocxFlowContext* flow,
                             DocxDrawingObject* object, double* x, double* y, int32_t allowInCell);
double DocxVml_LinePosition(DocxDocument* document, const DocxVmlShapeProps* props, double* x, double* y,
                            double x1, double y1, double x2, double y2);
// Where an item of the width starts on the current line (the layout's own rule).
double DocxVml_LineStartX(DocxDocument* document, double width);
void DocxVml_MapGroupPoint(double* outX, double* outY, const DocxVmlGroupMapping* group, double x, double y);
// May draw (1 or 0); *advancedX (when given) the x advanced through the flow.
int32_t DocxVml_FlowFitsOnPage(DocxDocument* document, double width, double* advancedX = nullptr);

// ---- Paths and formulas ----------------------------------------------------------------

// extent: largest x and y met (two doubles); sizePair: the caller's size
// pair (width, height) that replaces it for an absolute shape.
int DocxVml_DrawPath(DocxDocument* document, const DocxVmlPathRecord* path, const double* sizePair, double* extent,
                     const DocxVmlShapeProps* props, const DocxVmlLineFill* lineFill, double coordWidth,
                     double coordHeight, double originX, double originY, DocxFlowContext* flow,
                     int32_t useLeftTop, DocxVmlFormula* formulas, DocxDrawingObject* object, int32_t allowInCell);
// Reads count parameters from text[position..length) into values: the new position.
int32_t DocxVml_ReadPathParams(DocxDocument* document, const char* text, int32_t length, int32_t position,
                               int32_t count, double* values, const DocxVmlFormula* formulas,
                               int32_t formulaCount);
// 1, or -1 with both arrays freed.
int DocxVmlPath_AddPoint(DocxVmlPath* path, double x, double y, uint8_t type);
void DocxVmlPath_Free(DocxVmlPath* path);
// Maps the pending points to the page in place, raising extent (two doubles).
void DocxVmlPath_MapToShape(DocxVmlPath* path, const DocxVmlShapeProps* props, double coordWidth,
                            double coordHeight, double originX, double originY, double x0, double y0,
                            double* extent);
int DocxVmlPath_AddArc(vkdrw::GraphicsPath* path, double left, double top, double right, double bottom,
                       double startX, double startY, double endX, double endY, int32_t clockwise, double x0,
                       double y0);
// Operand value; stroke/fill: {stroked, filled} or null; adjust: adjustCount values.
double DocxVml_FormulaOperand(DocxDocument* document, const char* operand, const int32_t* strokeFill,
                              const double* adjust, int32_t adjustCount, const DocxVmlFormula* formulas,
                              int32_t formulaCount, double width, double height, double originX,
                              double originY);

// ---- Primitive shapes and arrowheads -----------------------------------------------------

// inFront: 1 forces the shape in front of the text. group: the mapping when
// the shape is inside a v:group, else null.
int DocxVml_DrawLine(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                     DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group);
int DocxVml_DrawArc(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                    DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group);
int DocxVml_DrawCurve(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                      DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group);
int DocxVml_DrawPolyline(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                         DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group);
int DocxVml_DrawRoundRect(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                          DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group);
// Head at (x2, y2) of the segment from (x1, y1): 1, -9 (no head: degenerate
// segment) or the engine's failure.
int DocxVml_DrawOpenArrow(vkdrw::Engine* engine, const DocxVmlLineFill* lineFill, double x1, double y1, double x2,
                          double y2, double resolution);
int DocxVml_DrawBlockArrow(vkdrw::Engine* engine, const DocxVmlLineFill* lineFill, double x1, double y1,
                           double x2, double y2, double resolution);

// ---- Text boxes and WordArt --------------------------------------------------------------

// Appends {name, node, lines, remaining} unless the name is listed: 1, -1.
int DocxNameList_Add(DocxTextBoxOverflowList* list, pugi::xml_node_struct* node, int32_t linesShown,
                     double remainingHeight, const char* name);
const DocxTextBoxOverflowEntry* DocxNameList_Find(const DocxTextBoxOverflowList* list, const char* name);
void DocxNameList_Free(DocxTextBoxOverflowList* list);
// Frees the document's linked-overflow list.
void DocxVml_FreeTextBoxOverflow(DocxDocument* document);
// The defaults (15, 7.5, 15, 7.5 pixels at 150 dpi) overridden by "inset".
void DocxVml_ReadInsets(DocxDocument* document, const char* inset, DocxVmlInsets* insets);
int DocxVml_LayoutTextBoxNode(DocxDocument* document, pugi::xml_node_struct* textBox, DocxFlowContext* flow,
                              double* contentHeight, DocxVmlShapeProps* props, int32_t* fit, double availableWidth,
                              int32_t* vertical);
int DocxVml_FitShapeToTextBox(DocxDocument* document, pugi::xml_node_struct* shape, DocxFlowContext* flow,
                              DocxVmlShapeProps* props);
int DocxVml_DrawTextBox(DocxDocument* document, pugi::xml_node_struct* textBox, DocxFlowContext* flow,
                        DocxVmlShapeProps* props, const DocxVmlLineFill* lineFill, const char* boxName, double x,
                        double y, double width, double height, int32_t drawBox, int32_t inGroup);
int DocxVml_RotateTextBoxContent(DocxDocument* document, const DocxVmlShapeProps* boxProps,
                                 const DocxVmlShapeProps* shapeProps, vkdrw::Matrix* saved, double x, double y);
int DocxVml_DrawTextPath(DocxDocument* document, const DocxVmlShapeProps* props, const DocxShapeTextFormat* format,
                         DocxFlowContext* flow, DocxDrawingObject* object, uint32_t textColour);

#endif
