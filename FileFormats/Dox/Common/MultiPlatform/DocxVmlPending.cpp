// VML entries not built yet: they answer "not available".
#include "DocxStructs.h"
#include "DocxVml.h"
#include "vkstatus.h"

void DocxVmlShapeProps::Init(DocxVmlShapeProps*) {}
void DocxShapeTextFormat::Init(DocxShapeTextFormat*) {}
int32_t DocxVml_ParseBool(const char*) { return 0; }
int DocxVml_ParseStyle(DocxDocument*, DocxFlowContext*, const char*, pugi::xml_node_struct*, DocxVmlShapeProps*,
                       int32_t, DocxDrawingObject*) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_ParseTextPath(DocxDocument*, pugi::xml_node_struct*, DocxShapeTextFormat*) { return VK_ERR_NOT_AVAILABLE; }
int DocxVml_ParseTextPathStyle(DocxDocument*, const char*, DocxShapeTextFormat*) { return VK_ERR_NOT_AVAILABLE; }
DrawFontDesc* DocxVml_MakeTextPathFont(DrawFontDesc* out, DocxDocument*, const DocxShapeTextFormat*) { return out; }
int DocxVml_ParseFillGradient(pugi::xml_node_struct*, DocxVmlLineFill*) { return VK_ERR_NOT_AVAILABLE; }
int DocxVml_ParseFillImage(pugi::xml_node_struct*, DocxVmlLineFill*) { return VK_ERR_NOT_AVAILABLE; }
int DocxVml_ReadBorderElement(pugi::xml_node_struct*, DocxBorderSide*, uint32_t) { return VK_ERR_NOT_AVAILABLE; }
double DocxVml_AlignedY(DocxDocument*, const DocxVmlShapeProps*) { return 0; }
double DocxVml_AlignedX(DocxDocument*, const DocxVmlShapeProps*) { return 0; }
int DocxVml_RegisterFloatingShape(DocxDocument*, const DocxVmlShapeProps*, DocxDrawingObject*, pugi::xml_node_struct*,
                                  int32_t) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_DrawRectShape(DocxDocument*, DocxVmlShapeProps*, const DocxVmlLineFill*, DocxDrawingObject*,
                          DocxFlowContext*, int32_t) {
  return VK_ERR_NOT_AVAILABLE;
}
double DocxVml_PositionShape(DocxDocument*, const DocxVmlShapeProps*, DocxFlowContext*, DocxDrawingObject*, double*,
                             double*, int32_t) {
  return 0;
}
double DocxVml_LinePosition(DocxDocument*, const DocxVmlShapeProps*, double*, double*, double, double, double,
                            double) {
  return 0;
}
void DocxVml_MapGroupPoint(double*, double*, const DocxVmlGroupMapping*, double, double) {}
int32_t DocxVml_FlowFitsOnPage(DocxDocument*, double, double*) { return 1; }
int DocxVml_DrawPath(DocxDocument*, const DocxVmlPathRecord*, const double*, double*, const DocxVmlShapeProps*,
                     const DocxVmlLineFill*, double, double, double, double, DocxFlowContext*, int32_t,
                     DocxVmlFormula*, DocxDrawingObject*, int32_t) {
  return VK_ERR_NOT_AVAILABLE;
}
int32_t DocxVml_ReadPathParams(DocxDocument*, const char*, int32_t length, int32_t, int32_t, double*,
                               const DocxVmlFormula*, int32_t) {
  return length;
}
int DocxVmlPath_AddPoint(DocxVmlPath*, double, double, uint8_t) { return VK_ERR_NOT_AVAILABLE; }
void DocxVmlPath_Free(DocxVmlPath*) {}
void DocxVmlPath_MapToShape(DocxVmlPath*, const DocxVmlShapeProps*, double, double, double, double, double, double,
                            double*) {}
int DocxVmlPath_AddArc(vkdrw::GraphicsPath*, double, double, double, double, double, double, double, double, int32_t,
                       double, double) {
  return VK_ERR_NOT_AVAILABLE;
}
double DocxVml_FormulaOperand(DocxDocument*, const char*, const int32_t*, const double*, int32_t,
                              const DocxVmlFormula*, int32_t, double, double, double, double) {
  return 0;
}
int DocxVml_DrawLine(DocxDocument*, pugi::xml_node_struct*, DocxFlowContext*, DocxDrawingObject*, int32_t,
                     const DocxVmlGroupMapping*) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_DrawArc(DocxDocument*, pugi::xml_node_struct*, DocxFlowContext*, DocxDrawingObject*, int32_t,
                    const DocxVmlGroupMapping*) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_DrawCurve(DocxDocument*, pugi::xml_node_struct*, DocxFlowContext*, DocxDrawingObject*, int32_t,
                      const DocxVmlGroupMapping*) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_DrawPolyline(DocxDocument*, pugi::xml_node_struct*, DocxFlowContext*, DocxDrawingObject*, int32_t,
                         const DocxVmlGroupMapping*) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_DrawRoundRect(DocxDocument*, pugi::xml_node_struct*, DocxFlowContext*, DocxDrawingObject*, int32_t,
                          const DocxVmlGroupMapping*) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_DrawOpenArrow(vkdrw::Engine*, const DocxVmlLineFill*, double, double, double, double, double) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_DrawBlockArrow(vkdrw::Engine*, const DocxVmlLineFill*, double, double, double, double, double) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxNameList_Add(DocxTextBoxOverflowList*, pugi::xml_node_struct*, int32_t, double, const char*) {
  return VK_ERR_NOT_AVAILABLE;
}
const DocxTextBoxOverflowEntry* DocxNameList_Find(const DocxTextBoxOverflowList*, const char*) { return nullptr; }
void DocxNameList_Free(DocxTextBoxOverflowList*) {}
void DocxVml_ReadInsets(DocxDocument*, const char*, DocxVmlInsets*) {}
int DocxVml_LayoutTextBoxNode(DocxDocument*, pugi::xml_node_struct*, DocxFlowContext*, double*, DocxVmlShapeProps*,
                              int32_t*, double, int32_t*) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_FitShapeToTextBox(DocxDocument*, pugi::xml_node_struct*, DocxFlowContext*, DocxVmlShapeProps*) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_DrawTextBox(DocxDocument*, pugi::xml_node_struct*, DocxFlowContext*, DocxVmlShapeProps*,
                        const DocxVmlLineFill*, const char*, double, double, double, double, int32_t, int32_t) {
  return VK_ERR_NOT_AVAILABLE;
}
int DocxVml_RotateTextBoxContent(DocxDocument*, const DocxVmlShapeProps*, const DocxVmlShapeProps*, vkdrw::Matrix*,
                                 double, double) {
  return 0;
}
int DocxVml_DrawTextPath(DocxDocument*, const DocxVmlShapeProps*, const DocxShapeTextFormat*, DocxFlowContext*,
                         DocxDrawingObject*, uint32_t) {
  return VK_ERR_NOT_AVAILABLE;
}
int32_t DocxDocument::LayoutTextBoxContent(DocxNode, DocxFlowContext*, DocxVmlShapeProps*, const char*, double*,
                                           double, int32_t, const DocxTextBoxOverflowEntry*, const DocxVmlInsets*) {
  return VK_ERR_NOT_AVAILABLE;
}
int32_t DocxDocument::LayoutContentAt(DocxNode, const DocxParaLayout*, double, double, double) {
  return VK_ERR_NOT_AVAILABLE;
}
