// VML entries not built yet: they answer "not available".
#include "DocxStructs.h"
#include "DocxVml.h"
#include "vkstatus.h"

// Nothing is stored and no argument is read, so the list stays as the caller passed it. The error
// status is the only signal that the name was not recorded.
int DocxNameList_Add(DocxTextBoxOverflowList*, pugi::xml_node_struct*, int32_t, double, const char*) {
  return VK_ERR_NOT_AVAILABLE;
}
// Null is the answer for each name, which agrees with DocxNameList_Add storing nothing. Callers
// must treat it as "no entry".
const DocxTextBoxOverflowEntry* DocxNameList_Find(const DocxTextBoxOverflowList*, const char*) { return nullptr; }
// Nothing to release, since DocxNameList_Add puts nothing in the list.
void DocxNameList_Free(DocxTextBoxOverflowList*) {}
// The insets are not written, so the caller's struct must hold usable values before the call.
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
// Unlike its neighbours this returns 0, not an error, and it leaves the matrix unchanged.
int DocxVml_RotateTextBoxContent(DocxDocument*, const DocxVmlShapeProps*, const DocxVmlShapeProps*, vkdrw::Matrix*,
                                 double, double) {
  return 0;
}
int DocxVml_DrawTextPath(DocxDocument*, const DocxVmlShapeProps*, const DocxShapeTextFormat*, DocxFlowContext*,
                         DocxDrawingObject*, uint32_t) {
  return VK_ERR_NOT_AVAILABLE;
}
// The int32_t carries a status here, not a measurement, and the double pointer is not written.
int32_t DocxDocument::LayoutTextBoxContent(DocxNode, DocxFlowContext*, DocxVmlShapeProps*, const char*, double*,
                                           double, int32_t, const DocxTextBoxOverflowEntry*, const DocxVmlInsets*) {
  return VK_ERR_NOT_AVAILABLE;
}
int32_t DocxDocument::LayoutContentAt(DocxNode, const DocxParaLayout*, double, double, double) {
  return VK_ERR_NOT_AVAILABLE;
}
