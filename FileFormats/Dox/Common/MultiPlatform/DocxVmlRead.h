// The VML readers of DOCX pages: the shape-type registry with its formulas,
// the walker over the content of w:pict and w:object with its groups, the
// drawing of v:shape, v:rect and v:oval, and the z-ordered and deferred
// drawing of floating VML objects.
#ifndef VK_DOCX_VML_READ_H
#define VK_DOCX_VML_READ_H

#include <cstdint>

#include "DocxVml.h"

struct DocxDocument;
struct DocxFlowContext;
struct DocxDrawingObject;
struct DocxShapeTextFormat;
struct DocxParaProps;
struct DocxXmlPart;

constexpr int32_t kDocxVmlFormulaCapacity = 128;
constexpr int32_t kDocxVmlAdjustCount = 8;
// More shape types than this in one document are not registered.
constexpr int32_t kDocxVmlMaxShapeTypes = 4096;
// Groups nest at most this deep; deeper content is malformed (-9).
constexpr int32_t kDocxVmlMaxGroupDepth = 32;
// The longest path or number list read from one attribute.
constexpr int32_t kDocxVmlPathTextCapacity = 1000;

// One registered v:shapetype.
struct DocxVmlShapeType {
  char id[128];
  char* pathText;  // owned
  double coordWidth, coordHeight;
  int32_t hasCoordSize;
  int32_t hasFormulas;
  DocxShapeTextFormat* textPath;  // owned
  DocxVmlShapeType* next;
  int32_t hasShapeKind;
  int32_t shapeKind;
  int32_t firstAdjust[2];
  DocxVmlFormula* formulas;  // owned, kDocxVmlFormulaCapacity entries
  int32_t formulaCount;
  double adjust[kDocxVmlAdjustCount];
  char* textBoxRect;  // owned
  int32_t stroked;    // -1 absent
  int32_t filled;     // -1 absent
};

// The coordinate frame of one v:group.
struct DocxVmlGroupFrame {
  DocxVmlGroupMapping map;
  int64_t zIndex;
  int32_t nested;
};

// One z-ordered item of a paragraph.
struct DocxZOrderEntry {
  int64_t zIndex;
  int32_t element;
  pugi::xml_node_struct* node;
  int32_t fitText, rotateBox;
};

// ---- Shape types and formulas ------------------------------------------------------------

// true for a first character 1, t, T, y, Y, or "on" in any case.
int32_t DocxVml_ReadBoolean(const char* text);
void DocxDrawing_CollectShapeTypes(DocxDocument* document, pugi::xml_node_struct* const* elements, int32_t count);
// Registers one v:shapetype (a known id changes nothing). Always 0.
int DocxDrawing_AddShapeType(DocxDocument* document, pugi::xml_node_struct* element);
// The shape types of a story part, once per part, so that a shape
// may name a type that another paragraph of the part defines.
void DocxVml_CollectPartShapeTypes(DocxDocument* document, const DocxXmlPart* part);
DocxVmlShapeType* DocxVml_FindShapeType(const DocxDocument* document, const char* id);
void DocxVml_FreeShapeTypes(DocxDocument* document);
// The v:f children of a v:formulas: 1, or -1 without memory.
int DocxVml_ParseFormulas(DocxVmlShapeType* type, pugi::xml_node_struct* formulas);
int32_t DocxVml_FormulaOpcode(const char* name);
// One operator over resolved operands; a result that is not finite reads 0.
double DocxVml_ApplyFormula(int32_t op, double v, double p1, double p2);
// Every formula of the type in order: the status callback's result.
int DocxVml_EvalFormulas(DocxDocument* document, const int32_t* strokeFill, DocxVmlShapeType* type, double width,
                         double height, double originX, double originY);
// Up to count numbers of a comma or blank separated list; the count read.
int32_t DocxVml_ReadNumbers(const char* text, double* values, int32_t count);

// ---- Walkers -----------------------------------------------------------------------------

// The content of a w:pict (count elements from first). 1, -100, -9 for
// groups nested too deep, or a callee's failure.
int DocxVml_ParseShapes(void* user, DocxDocument* document, pugi::xml_node_struct* first, DocxFlowContext* flow,
                        int32_t count, int32_t fitText, int32_t rotateBox);
// The VML content of a w:object: v:shape, v:shapetype and v:rect.
int DocxVml_ParseShape(void* user, DocxDocument* document, pugi::xml_node_struct* first, DocxFlowContext* flow,
                       int32_t count);
// The z-ordered items of a paragraph, ascending by the low 32 bits of
// z-index (equal ones in recorded order), drawn each once: 1 or -100.
int DocxVml_ParsePict(DocxDocument* document, DocxFlowContext* flow, DocxZOrderEntry* entries, int32_t count);
// Orders entries as DocxVml_ParsePict does.
void DocxVml_SortZOrder(DocxZOrderEntry* entries, int32_t count);
// The VML objects listed from index first on while a header or footer was
// laid out, placed against their paragraph, move to the area's final top.
void DocxVml_PlaceAreaObjects(DocxDocument* document, int32_t first, double areaTop);
// A deferred VML object drawn at its collected place.
int DocxVml_DrawDeferred(DocxDocument* document, const DocxDrawingObject* object, int32_t keepPosition);
// A note paragraph's VML objects placed against it, held while it is laid
// out and drawn once its lines are known: the negative z-indexes behind the
// lines, the others in front, each layer in ascending z (equal ones in
// document order). Begin and End pair round one paragraph (they nest).
struct DocxVmlHeldObjects {
  DocxDrawingObject* objects;
  int32_t count;
  DocxVmlHeldObjects* outer;
};
void DocxVml_BeginHeldObjects(DocxDocument* document, DocxVmlHeldObjects* held);
// front 0 draws the layer behind the text, 1 the one in front: 1, -100 or
// -1 (memory).
int DocxVml_DrawHeldObjects(DocxDocument* document, DocxVmlHeldObjects* held, int32_t front);
void DocxVml_EndHeldObjects(DocxDocument* document, DocxVmlHeldObjects* held);
// box {x, y, width, height} narrowed to the text rectangle "l,t,r,b" (its
// first one; "@n" from the formulas) of a coordinate space over the box:
// 1, or 0 (box unchanged) for none, "0,0,0,0" or a space without extent.
int32_t DocxVml_TextBoxRect(DocxDocument* document, const char* rect, const DocxVmlFormula* formulas,
                            int32_t formulaCount, double coordWidth, double coordHeight, double* box);
// An exact line rule of the paragraph cuts an inline object taller than
// the line to the line (its bottom part kept); others stay as they are.
void DocxVml_FitExactLine(const DocxParaProps* para, DocxDrawingObject* object, double resolution);
// An inline VML object whose box's top left is (x, y).
int DocxVml_DrawInline(DocxDocument* document, const DocxDrawingObject* object, double x, double y);

// ---- Groups ------------------------------------------------------------------------------

// The text boxes of a group's children that hand their text on to another
// box, measured before the children are drawn, so that a continuing box
// met first finds its text: 1, -100, -1, or a callee's failure.
int DocxVml_LayoutGroupTextBoxes(DocxDocument* document, pugi::xml_node_struct* group, DocxFlowContext* flow,
                                 const DocxVmlGroupFrame* frame);

// A child point of the group into the page (rule of the frame's mapping).
void DocxVml_MapFramePoint(const DocxVmlGroupFrame* frame, double x, double y, double* outX, double* outY);
// A child length along x (horizontal 1) or y scaled by the frame.
double DocxVml_ScaleFrameLength(const DocxVmlGroupFrame* frame, double length, int32_t horizontal);
// The frame of a v:group whose box is (left, top, width, height) on the page.
void DocxVml_ReadGroupFrame(pugi::xml_node_struct* group, double left, double top, double width, double height,
                            DocxVmlGroupFrame* frame);

#endif
