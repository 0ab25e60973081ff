// The drawers the slide walk hands its elements to: backgrounds, shape
// properties and geometry, transforms and line ends, placeholders, text,
// pictures, tables and charts, each defined in its own unit.
#ifndef VK_PPX_PENDINGPPTXDRAWERS_H
#define VK_PPX_PENDINGPPTXDRAWERS_H

#include <cstdint>

#include <pugixml.hpp>

#include "PptxShape.h"

struct PptxView;
struct PptxPartRecord;
struct PptxPlaceholderTables;
struct GroupTransform;
struct GroupXfrm;
namespace vkdrw {
class Engine;
}

struct GraphicsCell;

// A laid-out text body: what the walk hands to the line drawers.
struct TextBodyLayout {
  int32_t lineCount;
  int32_t fromWordArt;
  void* lines;  // TextLine array (PptxText.h)
  // Written by the text-body layout, read by the line drawers.
  int32_t anchor;     // 0 top, 1 centre, 2 bottom
  double fontScale;   // normAutofit's, once applied
  int32_t vertCode;   // Pptx_VertTextCode of bodyPr vert
  double topOffset;   // set by callers that place the body lower
  double rightOffset; // taken off right-aligned lines
  int32_t drawThroughTarget;
  GraphicsCell* textTarget;
  int32_t lineCapacity;
  // Line tops in sums of the lines above, built by the first line top asked for.
  double* lineSums;
  int32_t lineSumCount;
  // Blocks holding the run arrays and run texts of the lines the text-body
  // layout made, freed together: no allocation per line.
  void* runStore;
  int32_t lineSumsInStore;  // lineSums is a piece of runStore
};

int PptxView_DrawBackground(PptxView* view, vkdrw::Engine* engine, pugi::xml_node background);
int PptxView_DrawChartFrames(PptxView* view, vkdrw::Engine* engine);
void PptxView_ReadShapeProperties(PptxView* view, pugi::xml_node element, PptxShape* shape,
                                  const GroupTransform* frame, const GroupTransform* childFrame, int32_t apply,
                                  pugi::xml_node groupFill);
int PptxView_ShapeElementKind(pugi::xml_node element, int32_t* kind);
int PptxView_TransformForShape(vkdrw::Engine* engine, PptxShape* shape, const GroupXfrm* groupFlip);
int PptxView_TransformForGroup(vkdrw::Engine* engine, pugi::xml_node xfrm, double centreX, double centreY);
int PptxView_DrawCustGeom(PptxView* view, vkdrw::Engine* engine, PptxShape* shape, pugi::xml_node element);
// The preset-geometry drawing of a shape record (shadow, presets, picture fill).
int PptxView_DrawPresetGeometry(PptxView* view, vkdrw::Engine* engine, PptxShape* shape, pugi::xml_node element);
int PptxView_DrawLineEnds(vkdrw::Engine* engine, PptxShape* shape, int32_t dpi);
void PptxView_PlaceholderFrame(PptxView* view, PptxShape* shape, const GroupTransform* frame,
                               const GroupTransform* childFrame, int32_t apply);
int PptxView_InheritBodyProperties(PptxView* view, pugi::xml_node element, PptxShape* shape);
int PptxView_DrawShapeBox(PptxView* view, vkdrw::Engine* engine, pugi::xml_node element, PptxShape* shape);
int PptxView_DrawTextBody(PptxView* view, vkdrw::Engine* engine, pugi::xml_node element, pugi::xml_node body,
                          int32_t inTable, TextBodyLayout* layout, double left, double top, double right,
                          double bottom, const void* shapeDefaults, const void* cellDefaults);
int PptxView_DrawTextLine(PptxView* view, vkdrw::Engine* engine, TextBodyLayout* layout, int32_t line,
                          PptxShape* shape, double left, double top, double right, double bottom);
int PptxView_DrawTextLineOutlined(PptxView* view, vkdrw::Engine* engine, TextBodyLayout* layout, int32_t line,
                                  double left, double top, double right, double bottom);
void PptxView_FreeTextLines(TextBodyLayout* layout);
int PptxView_DrawPicture(PptxView* view, vkdrw::Engine* engine, pugi::xml_node picture, const GroupTransform* frame,
                         const GroupTransform* childFrame, int32_t apply);
int PptxView_DrawTable(PptxView* view, vkdrw::Engine* engine, pugi::xml_node table, pugi::xml_node frame);
int PptxView_DrawVmlFallback(PptxView* view, vkdrw::Engine* engine, const char* shapeId,
                             const GroupTransform* frame);
void PptxPlaceholderTables_Free(PptxPlaceholderTables* tables);
void PptxShape_Free(PptxShape* shape);
// The layout's (source 0) or master's (source 1) placeholder a shape
// inherits from; built with the placeholder code.
pugi::xml_node PptxView_FindInheritedPlaceholder(PptxView* view, pugi::xml_node shape, int32_t source);
pugi::xml_node PptxView_FindPlaceholderByIdx(PptxView* view, pugi::xml_node nvSpPr, int32_t source);

#endif
