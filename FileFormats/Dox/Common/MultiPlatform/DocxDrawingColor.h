// DrawingML colour elements of DOCX drawings with their transforms and the
// document's theme colours, and the stroke settings of VML shapes.
// Colours are 0xAABBGGRR.
#ifndef VK_DOCX_DRAWING_COLOR_H
#define VK_DOCX_DRAWING_COLOR_H

#include <cstdint>

struct DocxDocument;
struct DocxDrawingObject;
struct DocxVmlLineFill;
namespace pugi {
struct xml_node_struct;
}

// The first of a:srgbClr, a:schemeClr, a:scrgbClr, a:sysClr under parent
// (an a:solidFill, a:gs, a:fontRef ...); the default when none is there.
uint32_t DocxDrawing_ReadColor(const DocxDocument* document, pugi::xml_node_struct* parent, uint32_t defaultColor);
uint32_t DocxDrawing_ReadSrgbColor(pugi::xml_node_struct* element, uint32_t defaultColor);
// val through the document's theme colours ("bg1" white, "tx1" black).
uint32_t DocxDrawing_ReadSchemeColor(const DocxDocument* document, pugi::xml_node_struct* element,
                                     uint32_t defaultColor);
uint32_t DocxDrawing_ReadScrgbColor(pugi::xml_node_struct* element);
// One colour element by its own name: the four above, and a:prstClr by
// its preset name (the duotones' usual black); the default otherwise.
uint32_t DocxDrawing_ReadColorElement(const DocxDocument* document, pugi::xml_node_struct* element,
                                      uint32_t defaultColor);
// The first two colour elements of an a:duotone into the object.
void DocxDrawing_ReadDuotone(const DocxDocument* document, pugi::xml_node_struct* duotone,
                             DocxDrawingObject* object);
// lastClr as RRGGBB.
uint32_t DocxDrawing_ReadSysColor(pugi::xml_node_struct* element, uint32_t defaultColor);
// The colour element's children from first in document order: tint, shade,
// satMod and lumMod at once; hueOff, satOff and lumOff (the last of each)
// together at the end; alpha. Always one trip through hue, saturation and
// luminance.
void DocxDrawing_ApplyColorTransforms(pugi::xml_node_struct* first, uint32_t* color);

// v:stroke: dashstyle (0 solid, 1 dash or custom pattern, 3 dashdot,
// 4 longdashdotdot), color (the fill colour when unreadable) and opacity.
void DocxVml_ReadStroke(DocxDocument* document, pugi::xml_node_struct* stroke, DocxVmlLineFill* lineFill);

#endif
