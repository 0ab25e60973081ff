// The chart frames of a slide, drawn by the shared chart drawer with the
// theme's fonts from the caches inside each chart part.
#include <cmath>
#include <cstring>

#include "ChartDraw.h"
#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxView.h"
#include "vkstatus.h"

namespace {

const PptxRelationship* FindRelationship(const PptxView* view, const char* id) {
  if (!id || !*id) return nullptr;
  const PptxRelationship* relationships = PptxView_PartRelationships(view);
  const int32_t count = PptxView_PartRelationshipCount(view);
  // Ids are compared without regard to case and the first match wins. The pointer returned leads
  // into the view's own list and is not to be freed.
  for (int32_t i = 0; i < count; ++i)
    if (relationships[i].id && Pptx_EqualsNoCase(relationships[i].id, id)) return &relationships[i];
  return nullptr;
}

void CopyThemeFace(char* field, const PptxPartRecord* slide, const char* which) {
  const pugi::xml_node latin = Xml_ChildByLocalName(Xml_ChildByLocalName(slide->fontScheme, which), "latin");
  // At most 31 bytes are copied and a longer name gets no terminator here, so the field must hold
  // 32 bytes and be zeroed beforehand.
  std::strncpy(field, Xml_AttributeNoCase(latin, "typeface").value(), 31);
}

// EMU read as a float and truncated, then to pixels, truncated.
double Pixels(pugi::xml_node element, const char* name, int32_t dpi) {
  const double value = Xml_AttributeNoCase(element, name).as_float();
  // NaN, infinity and values past the limit become 0, which keeps the integer conversions below
  // within range.
  if (!std::isfinite(value) || std::fabs(value) > 2.0e9) return 0;
  // 100000 EMU at 96 dpi is 10.49 pixels and becomes 10.
  return static_cast<double>(static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(value)) * dpi / 914400.0));
}

}  // namespace

int PptxView_DrawChartFrames(PptxView* view, vkdrw::Engine* engine) {
  // Having nothing to draw counts as success, not as an error.
  if (!view || !engine || !view->currentSlide) return VK_SUCCESS;
  const PptxPartRecord* slide = view->currentSlide;
  ChartDrawContext context;
  // This must come before the theme faces are copied, since CopyThemeFace relies on these zeros
  // for its terminator.
  std::memset(&context, 0, sizeof context);
  context.theme = slide->themeElements.internal_object();
  context.scale = 1.0;
  context.dpi = static_cast<uint32_t>(view->xResolution);
  CopyThemeFace(context.majorFont, slide, "majorFont");
  CopyThemeFace(context.minorFont, slide, "minorFont");
  context.measureEngine = engine;
  int result = VK_SUCCESS;
  pugi::xml_node frame = Xml_ChildByLocalName(slide->spTree, "graphicFrame");
  for (; frame; frame = frame.next_sibling("p:graphicFrame")) {
    const pugi::xml_node xfrm = Xml_ChildByLocalName(frame, "xfrm");
    const pugi::xml_node off = Xml_ChildByLocalName(xfrm, "off"), ext = Xml_ChildByLocalName(xfrm, "ext");
    const ChartRect rect{Pixels(off, "x", view->xResolution), Pixels(off, "y", view->yResolution),
                         Pixels(ext, "cx", view->xResolution), Pixels(ext, "cy", view->yResolution)};
    const pugi::xml_node data = Xml_ChildByLocalName(Xml_ChildByLocalName(frame, "graphic"), "graphicData");
    // The walk visits every later sibling whatever its name. One without an r:id finds no
    // relationship and is passed over.
    for (pugi::xml_node chart = Xml_ChildByLocalName(data, "chart"); chart; chart = chart.next_sibling()) {
      // A frame naming no part is passed over: the charts after it and the
      // slide's shapes are still drawn.
      const PptxRelationship* relationship = FindRelationship(view, Xml_AttributeNoCase(chart, "r:id").value());
      if (!relationship || !relationship->path) continue;
      // A fresh document for each chart, freed at the end of the round, so the nodes taken from it
      // must not be kept. Whatever the load returns, a part without c:chartSpace is skipped.
      pugi::xml_document part;
      PpxUnZip_LoadXmlPart(&view->package, view->presentation, relationship->path, &part);
      const pugi::xml_node space = part.child("c:chartSpace");
      if (!space) continue;
      result = Chart_RenderChartSpace(&context, engine, space, &rect);
      // Only lack of memory stops the slide. Another failure is kept in result until the next
      // chart drawn overwrites it, so the caller sees the outcome of the last one.
      if (result == VK_ERR_NO_MEMORY) return result;
    }
  }
  return result;
}
