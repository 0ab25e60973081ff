// Weak forms of the drawers the slide walk calls: they draw nothing and
// answer 1 until the real ones are linked in.
#include "PendingPptxDrawers.h"

#include <cctype>
#include <cstring>

#include "Pptx.h"
#include "PptxView.h"

#define PPX_PENDING __attribute__((weak))

PPX_PENDING int PptxView_DrawChartFrames(PptxView*, vkdrw::Engine*) { return 1; }
PPX_PENDING void PptxView_ReadShapeProperties(PptxView* view, pugi::xml_node element, PptxShape* shape,
                                              const GroupTransform*, const GroupTransform*, int32_t,
                                              pugi::xml_node) {
  std::memset(shape, 0, sizeof *shape);
  shape->hasFrame = 0;
}
PPX_PENDING int PptxView_ShapeElementKind(pugi::xml_node element, int32_t* kind) {
  *kind = 0;
  const char* name = Xml_LocalName(element.name());
  if (Pptx_EqualsNoCaseSafe(name, "sp")) return 1;
  if (Pptx_EqualsNoCaseSafe(name, "cxnSp")) {
    *kind = 1;
    return 1;
  }
  return 0;
}
PPX_PENDING int PptxView_TransformForShape(vkdrw::Engine*, PptxShape*, const GroupXfrm*) { return 1; }
PPX_PENDING int PptxView_TransformForGroup(vkdrw::Engine*, pugi::xml_node, double, double) { return 1; }
PPX_PENDING int PptxView_DrawCustGeom(PptxView*, vkdrw::Engine*, PptxShape*, pugi::xml_node) { return 1; }
PPX_PENDING int PptxView_DrawPresetGeometry(PptxView*, vkdrw::Engine*, PptxShape*, pugi::xml_node) { return 1; }
PPX_PENDING int PptxView_DrawLineEnds(vkdrw::Engine*, PptxShape*, int32_t) { return 1; }
PPX_PENDING void PptxView_PlaceholderFrame(PptxView*, PptxShape*, const GroupTransform*, const GroupTransform*,
                                           int32_t) {}
PPX_PENDING int PptxView_InheritBodyProperties(PptxView*, pugi::xml_node, PptxShape*) { return 1; }
PPX_PENDING int PptxView_DrawShapeBox(PptxView*, vkdrw::Engine*, pugi::xml_node, PptxShape*) { return 1; }
PPX_PENDING int PptxView_DrawTextBody(PptxView*, vkdrw::Engine*, pugi::xml_node, pugi::xml_node, int32_t,
                                      TextBodyLayout* layout, double, double, double, double, const void*,
                                      const void*) {
  std::memset(layout, 0, sizeof *layout);
  return 1;
}
PPX_PENDING int PptxView_DrawTextLine(PptxView*, vkdrw::Engine*, TextBodyLayout*, int32_t, PptxShape*, double,
                                      double, double, double) {
  return 1;
}
PPX_PENDING int PptxView_DrawTextLineOutlined(PptxView*, vkdrw::Engine*, TextBodyLayout*, int32_t, double, double,
                                              double, double) {
  return 1;
}
PPX_PENDING void PptxView_FreeTextLines(TextBodyLayout*) {}
PPX_PENDING int PptxView_DrawPicture(PptxView*, vkdrw::Engine*, pugi::xml_node, const GroupTransform*,
                                     const GroupTransform*, int32_t) {
  return 1;
}
PPX_PENDING int PptxView_DrawTable(PptxView*, vkdrw::Engine*, pugi::xml_node, pugi::xml_node) { return 1; }
PPX_PENDING int PptxView_DrawVmlFallback(PptxView*, vkdrw::Engine*, const char*, const GroupTransform*) { return 1; }
PPX_PENDING int PptxView_CollectSlidePlaceholders(PptxView*, PptxPartRecord*) { return 1; }
PPX_PENDING void PptxPlaceholderTables_Free(PptxPlaceholderTables*) {}
PPX_PENDING void PptxShape_Free(PptxShape*) {}
