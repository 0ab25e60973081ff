// The shape record of an sp or cxnSp: frame, flips, fill, line, style
// references, line ends, preset geometry and outer shadow; and the preset
// geometry drawing with its "roundRect" rule and shadow.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DmlShape.h"
#include "DrawObjects.h"
#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxShape.h"
#include "PptxView.h"
#include "vkstatus.h"

namespace {

// strncpy leaves no terminator when the text fills the buffer, so the last byte is written by
// hand. A null text gives an empty string. The capacity must be at least 1, because capacity - 1
// is unsigned.
void CopyCapped(char* buffer, size_t capacity, const char* text) {
  std::strncpy(buffer, text ? text : "", capacity - 1);
  buffer[capacity - 1] = '\0';
}

// Typeface and colour are resolved independently: without a current slide or font scheme the
// typeface keeps its value, while a colour child is still applied.
void ReadFontReference(PptxView* view, pugi::xml_node fontRef, PptxShape* shape) {
  if (!fontRef) return;
  const pugi::xml_node fontScheme = view->currentSlide ? view->currentSlide->fontScheme : pugi::xml_node();
  if (const pugi::xml_attribute idx = fontRef.attribute("idx")) {
    if (fontScheme) {
      // An idx other than "minor" or "major" clears the typeface to an empty string instead of
      // leaving the earlier one.
      const char* which = std::strcmp(idx.value(), "minor") == 0   ? "minorFont"
                          : std::strcmp(idx.value(), "major") == 0 ? "majorFont"
                                                                    : nullptr;
      const pugi::xml_node latin = Xml_ChildByLocalName(Xml_ChildByLocalName(fontScheme, which ? which : ""), "latin");
      CopyCapped(shape->styleTypeface, sizeof shape->styleTypeface,
                 which ? Xml_AttributeNoCase(latin, "typeface").value() : "");
    }
  }
  const pugi::xml_node color = PptxView_FindColorChild(fontRef, true);
  if (color) shape->styleTextColor = PptxView_ColorOfElement(view, color);
}

// A missing type or "none" leaves the field as it was, so the record must already hold 0 for "no
// end".
void ReadEnds(pugi::xml_node ln, PptxShape* shape) {
  const struct {
    const char* name;
    int32_t* end;
  } ends[] = {{"tailEnd", &shape->tailEnd}, {"headEnd", &shape->headEnd}};
  for (const auto& e : ends) {
    const pugi::xml_attribute type = Xml_ChildByLocalName(ln, e.name).attribute("type");
    if (!type || std::strcmp(type.value(), "none") == 0) continue;
    *e.end = std::strcmp(type.value(), "arrow") == 0 ? 1 : 2;
  }
}

// Angles come in 60000ths of a degree and lengths in EMU, 914400 to the inch. A dir of 2700000
// gives 45 degrees, and a dist of 38100 at 96 dpi gives 4 pixels. Fields without an attribute keep
// their value, except the two scales, which become 1.
void ReadEffects(PptxView* view, pugi::xml_node effects, PptxShape* shape) {
  if (!effects) return;
  const double dpi = view->xResolution;
  if (const pugi::xml_node shadow = Xml_ChildByLocalName(effects, "outerShdw")) {
    shape->hasShadow = 1;
    if (shadow.attribute("dir")) shape->shadowDirection = Pptx_IntAttribute(shadow, "dir") / 60000.0;
    if (shadow.attribute("dist")) shape->shadowDistance = dpi * Pptx_IntAttribute(shadow, "dist") / 914400.0;
    shape->shadowScaleX = shadow.attribute("sx") ? Pptx_ParseNumber(shadow.attribute("sx").value()) : 1;
    shape->shadowScaleY = shadow.attribute("sy") ? Pptx_ParseNumber(shadow.attribute("sy").value()) : 1;
    if (shadow.attribute("blurRad")) shape->shadowBlur = dpi * Pptx_IntAttribute(shadow, "blurRad") / 914400.0;
    shape->shadowColor = PptxView_ShadowColor(view, shadow);
  }
  if (const pugi::xml_node overlay = Xml_ChildByLocalName(effects, "fillOverlay"))
    PptxView_ReadGroupFill(view, overlay, &shape->overlayFill);
}

}  // namespace

void PptxView_ReadShapeProperties(PptxView* view, pugi::xml_node element, PptxShape* shape,
                                  const GroupTransform* frame, const GroupTransform* childFrame, int32_t apply,
                                  pugi::xml_node groupFill) {
  if (!view || !shape) return;
  const pugi::xml_node layoutShape = PptxView_FindInheritedPlaceholder(view, element, 0);
  const pugi::xml_node masterShape = PptxView_FindInheritedPlaceholder(view, element, 1);
  // Clearing drops any geometryName pointer without freeing it, so the record must own nothing on
  // entry. A connector's record is not cleared here and has to arrive zeroed, as DrawShape hands
  // it over.
  if (!view->connectionShape) std::memset(shape, 0, sizeof *shape);
  PptxShape_SetDefaults(shape);
  pugi::xml_node nvPr;
  // For connectors and diagram shapes nvPr stays empty, which also keeps the slide number fallback
  // of PptxView_ReadShapeFrame from matching.
  if (!view->connectionShape && !view->diagramFlag) {
    const pugi::xml_node nvSpPr = Xml_ChildByLocalName(element, "nvSpPr");
    nvPr = Xml_ChildByLocalName(nvSpPr, "nvPr");
    PptxView_ReadPlaceholderId(nvSpPr, &shape->placeholder);
  }
  const pugi::xml_node spPr = Xml_ChildByLocalName(element, "spPr");
  // The frame has to be read before the fill, because the shape fill reader is given the width and
  // height found here.
  PptxView_ReadShapeFrame(view, spPr, nvPr, layoutShape, masterShape, frame, childFrame, apply, shape);
  if (view->connectionShape) PptxView_ReadConnectorFill(view, element, &shape->fill, groupFill);
  else
    PptxView_ReadShapeFill(view, element, &shape->fill, groupFill, layoutShape, masterShape, shape->width,
                           shape->height);
  const pugi::xml_node ln = Xml_ChildByLocalName(spPr, "ln");
  shape->line = view->connectionShape ? PptxView_ReadConnectorLine(view, element, ln)
                                      : PptxView_ReadShapeLine(view, element, ln);
  ReadFontReference(view, Xml_ChildByLocalName(Xml_ChildByLocalName(element, "style"), "fontRef"), shape);
  ReadEnds(ln, shape);
  if (const pugi::xml_node preset = Xml_ChildByLocalName(spPr, "prstGeom")) {
    const char* prst = preset.attribute("prst").value();
    // The old name is freed before it is replaced. geometryName holds the whole text, while
    // presetName is cut to 127 characters. geometryKind 1 is what sends DrawShape to the preset
    // drawer.
    Pptx_FreeText(shape->geometryName);
    shape->geometryName = Pptx_CopyText(prst, std::strlen(prst));
    shape->geometryKind = 1;
    CopyCapped(shape->presetName, sizeof shape->presetName, prst);
    PptxView_ReadAdjustValues(Xml_ChildByLocalName(preset, "avLst"), shape->adj);
  }
  ReadEffects(view, Xml_ChildByLocalName(spPr, "effectLst"), shape);
}

int PptxView_DrawPresetGeometry(PptxView* view, vkdrw::Engine* engine, PptxShape* shape, pugi::xml_node) {
  if (!view || !engine || !shape) return VK_ERR_NULL_POINTER;
  // The shadow is drawn first so that the shape covers it. A shadow that fails for lack of memory
  // ends the drawing; any other failure is ignored and the shape still appears.
  if (shape->hasShadow) {
    const int status =
        PptxView_DrawShapeShadow(engine, shape, shape->x, shape->y, shape->width, shape->height, shape->adj);
    if (status == VK_ERR_NO_MEMORY) return status;
  }
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakePen(engine, shape->line.color, shape->line.dashStyle, &pen, nullptr, shape->line.width);
  // A picture fill counts only when its bitmap is flagged as allocated. No brush is made then,
  // since the bitmap itself is passed to the filled drawer.
  const bool picture = shape->fill.hasPicture && (shape->fill.picture.Flags & VK_BMF_ALLOCATED);
  if (!picture)
    PptxFill_MakeBrush(engine, &shape->fill, shape->x, shape->y, shape->width, shape->height, shape->rotation,
                       reinterpret_cast<void**>(&brush));
  int status;
  // The preset drawers get 1 in place of a zero extent, so a horizontal line of height 0 is drawn
  // in a box one pixel high. The plain rectangle below gets the unchanged values.
  const double width = shape->width != 0 ? shape->width : 1, height = shape->height != 0 ? shape->height : 1;
  // A first adjust value of 0 means corners without a radius, so a plain rectangle is enough. An
  // absent value is -1, not 0, and goes on to the preset drawer.
  if (std::strcmp(shape->presetName, "roundRect") == 0 && shape->adj[0] == 0) {
    status = DrawObjs_Rectangle(engine, pen, brush, shape->x, shape->y, shape->width, shape->height);
  } else if (picture) {
    status = DmlShape_DrawPresetFilled(shape->presetName, engine, nullptr, pen, shape->adj, 0, 0, shape->x, shape->y,
                                       width, height, 0, &shape->fill.picture);
  } else {
    status = DmlShape_DrawPreset(shape->presetName, engine, brush, pen, shape->adj, 0, 0, shape->x, shape->y, width,
                                 height, 0);
  }
  DrawObjs_DisposeIfSet(engine, pen);
  DrawObjs_DisposeIfSet(engine, brush);
  return status;
}
