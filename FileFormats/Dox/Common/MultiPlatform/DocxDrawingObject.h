// DrawingML objects of DOCX pages: the object record and its lists, extent
// and anchor positions, pictures, and the w:drawing walk of the layout.
#ifndef VK_DOCX_DRAWING_OBJECT_H
#define VK_DOCX_DRAWING_OBJECT_H

#include <cstdint>

struct DocxDocument;
struct BITMAPHANDLE;
struct DocxFlowContext;
struct DocxImageSource;
struct DocxPart;
struct DocBuilderImage;
struct DrawPictureInfo;
namespace pugi {
struct xml_node_struct;
}
namespace vkdrw {
class Engine;
}

// One picture or shape the layout places; lengths are pixels at the
// document resolution. Zero-filled before a reader fills it.
struct DocxDrawingObject {
  double height, width;
  char imageRelId[128];
  double simplePosX, simplePosY;
  double x, y;
  int32_t relativeFromV, relativeFromH;
  int32_t alignedV;  // 0 none, 1 top, 2 bottom, 3 centre
  int32_t wrapText;
  double insetLeft, insetTop, insetRight, insetBottom;
  float cropTop, cropLeft, cropRight, cropBottom;
  int32_t cropSet;
  int32_t storyKind;  // 0 body, 1 header, 2 footer, 3 and 4 notes
  int32_t useSimplePos;
  uint32_t zOrder;
  pugi::xml_node_struct* graphicNode;
  double wrapDistTop, wrapDistBottom, wrapDistLeft, wrapDistRight;  // raw EMU of the wrap element
  double rotation;  // degrees
  int32_t sectionIndex;
  int32_t outlineSet;
  double outlineWidth;
  uint32_t outlineColor;  // 0xAABBGGRR
  int32_t outlineInside;  // the outline is stroked inside the extent (anchored pictures)
  int32_t hasEffects;
  int32_t duotoneSet;  // the picture recoloured from colour 1 (dark) to 2 (light)
  uint32_t duotoneColor1, duotoneColor2;
  int32_t elementIndex;
  int32_t paragraphRelative;
  double contrast, brightness;
  int32_t alignCodeV, alignCodeH;
  int32_t offsetV, offsetH;
  int32_t flipH, flipV;
  int32_t isChart;
  int32_t isShape;
  int32_t behindDoc;
  int32_t wrapsText;
  int32_t wrapsSquare;
  int32_t hidden;
  double columnOffsetX;
  char hyperlinkRelId[64];
  char chartRelId[64];  // c:chart r:id, against the story's part
  double presetAdjust;  // the "adj" guide; -1 when absent
  pugi::xml_node_struct* vmlAnchor;  // a deferred VML object: walked again from here
  int32_t vmlFitText, vmlRotateBox;
  int32_t placedWithParagraph;  // its y was made from its paragraph's top
  int32_t wrapFromLeft;         // its wrap area starts at the left margin or spans the line
  int32_t areaRelative;         // its y is from the top of its header or footer area
  int32_t formCheckBox;         // a form check box drawn in the line: 1 unchecked, 2 checked
  uint32_t formCheckBoxFill;
  // Anchored in a line of its paragraph that the pagination puts on a later
  // page: it goes there with its wrap area (lateArea: x, y, height, width;
  // width 0 for none). 1 waiting for its line, 2 placed with it.
  int32_t lateState;
  int32_t lateLine;
  int32_t lateSide;
  double lateArea[4];
  // Listed from a body table's cell while the table was measured: the
  // table's element, the row (plus one; 0 for none), the cell and its
  // paragraph's top below the cell's content top. The table's pagination
  // moves it to the page its row (or row part) goes to.
  int32_t cellTable, cellRow, cellColumn;
  double cellLine;
};

// ---- Lists -----------------------------------------------------------------------

// Room for record count in *list (a new array when count is 0): 1 or -1
// with the list unchanged.
int DocxDrawingObject_GrowList(DocxDrawingObject** list, int32_t count, int line, const char* file);
// Appends a copy to *list (count records so far) with the document's stamps:
// 1, or -1 with the list unchanged. The caller raises the count.
int DocxDrawingObject_AppendToList(DocxDocument* document, const DocxDrawingObject* object,
                                   DocxDrawingObject** list, int32_t count, int line, const char* file);
int DocxDrawingObject_AppendIfPaginating(DocxDocument* document, const DocxDrawingObject* object,
                                         DocxDrawingObject** list, int32_t count, int line, const char* file);
// Ascending by the first word of two unsigned words {zOrder, index}.
int DocxDrawing_CompareZOrderKeys(const void* a, const void* b);
// Bounds the objects of one page (later ones are dropped).
constexpr int32_t kDocxMaxPageObjects = 20000;

// ---- Extent and position -----------------------------------------------------------

// EMU read from an attribute text, bounded to [0, 2^31 - 1] so sizes stay finite.
int64_t DocxDrawing_ReadEmu(const char* text);
int DocxDrawing_ReadExtent(DocxDocument* document, pugi::xml_node_struct* extent, DocxDrawingObject* object);
int DocxDrawing_ReadRelativeWidth(DocxDocument* document, pugi::xml_node_struct* sizeRel, DocxDrawingObject* object);
int DocxDrawing_ReadRelativeHeight(DocxDocument* document, pugi::xml_node_struct* sizeRel,
                                   DocxDrawingObject* object);
// y relative to the paragraph's top when the reference is the paragraph or
// line (paragraphRelative set): the layout adds the top once it is known.
// In a body table cell the margin's base is the paragraph's place too, and
// an aligned object stands at its reference's top.
int DocxDrawing_ReadPositionV(DocxDocument* document, pugi::xml_node_struct* position, DocxDrawingObject* object);
// Centred from the margin or the column in a body table cell: the cell's centre.
int DocxDrawing_ReadPositionH(DocxDocument* document, pugi::xml_node_struct* position, DocxDrawingObject* object);
// A body table cell is being laid out (not a header's, a note's or a text
// box's, nor for the builder): its objects are placed at their paragraph.
bool DocxDrawing_InBodyTableCell(const DocxDocument* document);
// A wrapping object placed from the column by an offset, in a table cell:
// kept inside the cell (from its left when wider).
void DocxDrawing_KeepInCell(const DocxDocument* document, DocxDrawingObject* object);
// The builder's page-relative inches and relative-to-text flags.
void DocxDrawing_ExportPositionX(const DocxDocument* document, const DocxDrawingObject* object,
                                 DocBuilderImage* image, double offset);
void DocxDrawing_ExportPositionY(const DocxDocument* document, const DocxDrawingObject* object,
                                 DocBuilderImage* image, double offset);

// ---- Pictures ----------------------------------------------------------------------

// The Relationship element of the id in the part's relationships, or null.
pugi::xml_node_struct* DocxDrawing_FindRelationship(DocxDocument* document, const DocxPart* part, const char* id);

// The picture of the object decoded from the story part's relationship:
// 1 loaded, 0 nothing to draw (missing, external, undecodable, metafile),
// -1 memory.
int DocxDrawing_LoadPicture(DocxDocument* document, const DocxPart* story, const DocxDrawingObject* object,
                            DocxImageSource* source);
// The kept window of a crop, as fractions of the bitmap {x, y, width, height},
// and where it lands in a box of width x height: 0 when nothing is kept.
struct DocxCropWindow {
  double sourceX, sourceY, sourceWidth, sourceHeight;  // fractions of the bitmap
  double destX, destY, destWidth, destHeight;          // inside the box
};
int DocxDrawing_CropWindow(double left, double top, double right, double bottom, double width, double height,
                           DocxCropWindow* out);
// The picture bytes as the document builder gets them: a raster picture
// that is cropped, flipped or turned is rendered so into info->handle (a
// global block of info->dataSize bytes; info->width and height become the
// rendered box in inches). 1 (handle null: send the bytes as they are),
// 0 when nothing of the picture is kept or it cannot be decoded, or the
// render's error. DrawObjs_FreePictureHandle releases the handle.
int DocxDrawing_RenderForBuilder(DocxDocument* document, const DocxDrawingObject* object, const uint8_t* bytes,
                                 uint32_t size, DrawPictureInfo* info);
// a:hlinkClick: its relationship's target as the current run's hyperlink.
int DocxDrawing_ExportHyperlink(DocxDocument* document, pugi::xml_node_struct* hlinkClick);
// a:lum on the decoded picture: contrast and brightness in -1000..1000
// (larger values are bounded), brightness first unless it is the larger.
int DocxDrawing_ApplyLum(DocxImageSource* source, double contrast, double brightness);
// Draws the decoded picture at (x, y) in the object's size, cropped, turned
// and flipped about its centre, with its outline: the engine's status.
int DocxDrawing_DrawPicture(DocxDocument* document, vkdrw::Engine* engine, const DocxDrawingObject* object,
                            DocxImageSource* source, double x, double y);

// ---- Simple presets and arcs ----------------------------------------------------------

namespace vkdrw {
class Pen;
class Brush;
}
// presetAdjust from the a:gd named "adj" whose formula is "val N".
void DocxDrawing_ReadAdjustGuide(pugi::xml_node_struct* first, DocxDrawingObject* shape);
// rect, roundRect (corners 0.1 x the smaller side), ellipse, hexagon or line
// in the shape's size at (x, y), turned by its rotation about its centre;
// nothing for another name. Fill type 1: no brush; line style 5: no pen.
int DocxDrawing_DrawSimplePreset(DocxDocument* document, const DocxDrawingObject* shape, const char* preset,
                                 uint32_t fillColour, int32_t fillType, uint32_t lineColour, int32_t lineStyle,
                                 double x, double y, double lineWidth);
int DocxDrawing_DrawHexagon(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y,
                            double width, double height, double adjust);
double Docx_EllipseAngle(double a, double b, double angle);
void Docx_PointAtAngle(double cx, double cy, double* x, double* y, double degrees, double rx, double ry);
// Up to 13 points {x, y} (room for 26 doubles): the start point, then three
// per segment of at most 90 degrees. The count written.
int32_t DocxDrawing_EllipticArcToBeziers(double cx, double cy, double* points, double rx, double ry, double start,
                                         double sweep);

// ---- The layout's walk ---------------------------------------------------------------

// The document's off-screen chart bitmap at width x height, white: the one
// made for the chart before when the size is the same, else a new one.
int DocxDrawing_ChartBitmap(DocxDocument* document, int32_t width, int32_t height, BITMAPHANDLE** out);

// The children of a w:drawing from first (count of them): wp:inline joins the
// text line, wp:anchor is placed and listed for its page. 1, -100 or a failure.
int DocxDrawing_ParseDrawing(void* user, DocxDocument* document, pugi::xml_node_struct* first,
                             DocxFlowContext* flow, int32_t count);
int DocxDrawing_ParseInline(DocxDocument* document, pugi::xml_node_struct* inlineNode, DocxDrawingObject* object);
int DocxDrawing_ParseAnchor(DocxDocument* document, pugi::xml_node_struct* anchorNode, DocxDrawingObject* object);
// a:graphicData of a picture, shape or chart into the object.
int DocxDrawing_ParseGraphicData(DocxDocument* document, pugi::xml_node_struct* graphicData,
                                 DocxDrawingObject* object);
// The paragraph laid out while paginating starts at top: its anchored
// objects get their paragraph-relative y and go to the current page's list.
int DocxDrawing_PlaceParagraphObjects(DocxDocument* document, double top);
// 1 when a wrapping object in front of the text, placed by the paragraph
// element with its area from the left margin, passes the page's foot
// while it is not taller than the body: the paragraph then starts the next
// page.
int32_t DocxDrawing_ObjectEndsPage(const DocxDocument* document, int32_t element);
// The paragraph element moved whole from the page before to the current
// one: its listed objects go along, those placed by the paragraph moved down
// by shift. 1 or -1.
int DocxDrawing_MoveParagraphObjects(DocxDocument* document, int32_t element, double shift);
// After the table of element broke its page before row (split: in the row,
// after its cells' current parts, partTo), the objects listed from its cells
// of that row onwards go from the page before to the page opened. 1 or -1.
int DocxDrawing_MoveCellObjects(DocxDocument* document, int32_t element, int32_t row, const double* partTo,
                                int32_t cells);
// An object drawn with its table cell's text when the cell is drawn (at:
// its top, or its paragraph's): a row drawn in page parts shows it with the
// part at, a repeated header row leaves it to the row itself. One in front
// of the text is kept for the page's front objects, drawn after all its text
// as LibreOffice draws it (drawn at once, the text after it covered it); in
// a turned cell it is drawn at once, turned with the cell's text.
int DocxDrawing_DrawWithCell(DocxDocument* d, const DocxDrawingObject* object, double at);
// Draws the page's listed objects in front of the text with those its table
// cells kept while drawn (in z order; equal orders the listed first).
int DocxDrawing_DrawFrontObjects(DocxDocument* document, const DocxDrawingObject* objects, int32_t count);
// Draws the page's listed objects (behind: those behind the text) in z-order.
int DocxDrawing_DrawPageObjects(DocxDocument* document, const DocxDrawingObject* objects, int32_t count,
                                int32_t behind);
// One listed DrawingML object at its place: 1, -100 or a failure.
int DocxDrawing_DrawListedObject(DocxDocument* document, const DocxDrawingObject* object);
// Draws an inline object whose box's bottom left is (x, y): y is its baseline.
int DocxDrawing_DrawInline(DocxDocument* document, const DocxDrawingObject* object, double x, double y);
// An exact line lower than the picture keeps the picture's bottom part of
// the line's height (cropped from the top); a taller line or a picture of
// height 0 leaves it as it is.
void DocxDrawing_CutToExactLine(DocxDrawingObject* object, double lineHeight);
// Outline allowance added to an inline picture's line: 3.5 pt up to a 2 pt
// outline, else ceil(w / 2 pt) x 1.75 pt.
double DocxDrawing_OutlineAllowance(const DocxDrawingObject* object, double resolution);
// The height of a text box's paragraphs (from first) laid out at width,
// without drawing: 1, -100 or a failure; 0 for no content or no width.
int DocxDrawing_MeasureTextBox(DocxDocument* document, pugi::xml_node_struct* first, double width, double* height);
// A wps:wsp whose body holds a:spAutoFit gets the height of its text box's
// content plus the top and bottom insets (vertical text: the width, plus the
// left and right insets). 1, -100 or a failure.
int DocxDrawing_FitShapeToText(DocxDocument* document, pugi::xml_node_struct* shape, DocxDrawingObject* object);

#endif
