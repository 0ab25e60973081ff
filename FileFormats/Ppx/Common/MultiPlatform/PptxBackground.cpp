// Slide, layout and master backgrounds.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawObjects.h"
#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxView.h"
#include "vkdrw.h"
#include "vkstatus.h"

using pptx_fill_detail::Text;

namespace {

// Builds the brush with PptxFill_MakeBrush and hands it to PptxFill_PaintRect, which also disposes
// it, so nothing is left to free here. The rectangle starts at 0,0 and the rotation is 0.
int PaintFill(vkdrw::Engine* engine, const PptxFill* fill, double width, double height) {
  if (fill->kind == kPptxFillNone) return VK_SUCCESS;
  // White at whatever alpha, such as 0x80FFFFFF, and a colour with alpha 0, such as 0x00332211,
  // end here unpainted. Gradients are exempt because they take their colours from the stops.
  if (!fill->isGradient && ((fill->color & 0xFFFFFFu) == 0xFFFFFFu || (fill->color >> 24) == 0)) return VK_SUCCESS;
  void* brush = nullptr;
  const int status = PptxFill_MakeBrush(engine, fill, 0, 0, width, height, 0, &brush);
  if (status != VK_SUCCESS) return status;
  // A null brush with a success status means there is nothing to paint.
  if (!brush) return VK_SUCCESS;
  return PptxFill_PaintRect(engine, static_cast<vkdrw::Brush*>(brush), nullptr, 0, 0, width, height);
}

}  // namespace

// Maps a theme fill index to an entry of one of two lists: 1 to 998 select from fillStyleLst, 1001
// and up from bgFillStyleLst. An index without an entry succeeds and draws nothing.
int PptxView_ReadBackground(PptxView* view, vkdrw::Engine* engine, pugi::xml_node fmtScheme, int64_t index,
                            pugi::xml_node placeholder) {
  if (!view || !engine) return VK_ERR_INVALID_PARAMETER;
  if (index == 0 || index == 1000) return VK_SUCCESS;
  const double width = view->slideWidth, height = view->slideHeight;
  pugi::xml_node entry;
  bool pictureOnly = false;
  if (index >= 1 && index <= 998) {
    // A fill-style entry serves a background only as a picture.
    entry = Xml_NthChild(Xml_ChildByLocalName(fmtScheme, "fillStyleLst"), static_cast<int32_t>(index - 1));
    pictureOnly = true;
  } else {
    const int64_t nth = index - 1001;
    // Index 1002 gives 1, while 999 gives -2 and stops here. The upper bound keeps the narrowing
    // to 32 bits below lossless.
    if (nth < 0 || nth > 0x7FFFFFFF) return VK_SUCCESS;
    entry = Xml_NthChild(Xml_ChildByLocalName(fmtScheme, "bgFillStyleLst"), static_cast<int32_t>(nth));
  }
  if (!entry) return VK_SUCCESS;
  const char* kind = Xml_LocalName(entry.name());
  const bool fillEntry = std::strcmp(kind, "solidFill") == 0 || std::strcmp(kind, "pattFill") == 0 ||
                         std::strcmp(kind, "gradFill") == 0 || std::strcmp(kind, "noFill") == 0;
  if (!fillEntry) {
    if (!Xml_ChildByLocalName(entry, "blip")) return VK_SUCCESS;
    return Pptx_DrawPictureBackground(view, engine, entry, 1);
  }
  // Has to follow the picture branch: with index 2, a solidFill entry draws nothing but a picture
  // entry has already been drawn.
  if (pictureOnly) return VK_SUCCESS;
  PptxFill fill{};
  fill.kind = kPptxFillNone;
  if (std::strcmp(kind, "solidFill") == 0) PptxView_ReadSolidFill(view, entry, placeholder, &fill);
  else if (std::strcmp(kind, "pattFill") == 0) PptxView_ReadPatternFill(view, entry, &fill);
  else if (std::strcmp(kind, "gradFill") == 0) PptxView_ReadGradientFill(view, entry, placeholder, &fill);
  else return VK_SUCCESS;  // no fill, or a picture entry
  return PaintFill(engine, &fill, width, height);
}

// A bgRef with an idx decides the result alone; bgPr is read only when there is no such reference.
// A missing background succeeds before the other pointers are checked.
int PptxView_DrawBackground(PptxView* view, vkdrw::Engine* engine, pugi::xml_node background) {
  if (!background) return VK_SUCCESS;
  if (!view || !engine) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node ref = Xml_ChildByLocalName(background, "bgRef");
  if (ref) {
    Text idx(Xml_GetText(ref, "idx"));
    if (idx.text) {
      // The layer is view state that outlives this call, so it is put back before the status is
      // returned, on failure too.
      const int32_t saved = view->layer;
      view->layer = kPptxLayerTheme;
      // Text without leading digits parses as 0, which PptxView_ReadBackground treats as nothing
      // to draw.
      const long long index = std::strtoll(idx.text, nullptr, 10);
      const int status = PptxView_ReadBackground(view, engine, view->currentSlide ? view->currentSlide->fmtScheme : pugi::xml_node(), index, ref.child("a:schemeClr"));
      view->layer = saved;
      return status;
    }
  }
  const pugi::xml_node bgPr = Xml_ChildByLocalName(background, "bgPr");
  PptxFill fill{};
  // Stays in force when bgPr is missing or holds no known fill, so PaintFill then returns without
  // drawing.
  fill.kind = kPptxFillNone;
  pugi::xml_node n;
  if ((n = Xml_ChildByLocalName(bgPr, "blipFill"))) {
    return Pptx_DrawPictureBackground(view, engine, n, 0);
  } else if ((n = Xml_ChildByLocalName(bgPr, "solidFill"))) {
    PptxView_ReadSolidFill(view, n, pugi::xml_node(), &fill);
  } else if ((n = Xml_ChildByLocalName(bgPr, "gradFill"))) {
    PptxView_ReadGradientFill(view, n, pugi::xml_node(), &fill);
  } else if ((n = Xml_ChildByLocalName(bgPr, "pattFill"))) {
    PptxView_ReadPatternFill(view, n, &fill);
  } else if (Xml_ChildByLocalName(bgPr, "noFill")) {
    fill.kind = kPptxFillNone;
  }
  return PaintFill(engine, &fill, view->slideWidth, view->slideHeight);
}
