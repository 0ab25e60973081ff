// SVG loading and everything a page walk reads from the document.
#include <cstddef>
#include <cstdint>

#include "vkbitmap.h"
#include "vkdrw.h"
#include "vksvg.h"

namespace {

// The static is initialised on the first call only, so one engine serves every later node and
// input, and nothing here destroys it. Visit tests the result for null before measuring text.
vkdrw::Engine* Measurer() {
  static vkdrw::Engine* engine = [] {
    vkdrw::Engine* e = nullptr;
    V_Drw_Create(1, &e);
    return e;
  }();
  return engine;
}

// Each call reads one node, then enumerates below it with itself as the callback, so the walk is
// recursive and stack use follows the nesting depth. The enumeration stands outside the success
// branch: a node whose element can't be read still has its children visited.
int32_t Visit(HVKSVGNODE node, void* context) {
  VKSVGELEMENT e{};
  e.uStructSize = sizeof e;
  if (V_SvgGetElementA(node, &e) == 1) {
    VKSVGLOGPEN pen;
    VKSVGLOGBRUSH brush;
    VKSVGLOGFONT font;
    double opacity;
    V_SvgGetLogPen(&e, &pen);
    V_SvgGetLogBrush(&e, &brush);
    if (V_SvgGetLogFont(&e, &font) == 1) V_SvgFreeLogFontData(&font);
    V_SvgGetOpacity(&e, &opacity);
    V_SvgIsVorkTextPathHandle(node);
    if (e.nType == VKSVG_TEXT && Measurer()) {
      VKSVGTEXTDATA t{};
      t.uStructSize = sizeof t;
      if (V_SvgGetTextElementData(&e, Measurer(), &t) == 1) V_SvgFreeTextElementData(&t);
    }
    if (e.nType == VKSVG_IMAGE) {
      BITMAPHANDLE b{};
      if (V_SvgGetBitmapHandle(&e, &b) == 1) V_FreeBitmap(&b);
    }
    V_SvgFreeElement(&e);
  }
  V_SvgEnumerateElements(node, 0, Visit, context);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cap of 1,048,576 bytes also keeps the narrowing of size to uint32_t lossless.
  if (size == 0 || size > (1u << 20)) return 0;
  HVKSVGNODE doc = nullptr;
  if (V_SvgLoadDocumentMemory(data, uint32_t(size), &doc, 0) != 1) return 0;
  HVKSVGNODE flat = nullptr;
  if (V_SvgFlatDocument(doc, &flat, 0) == 1) {
    VKSVGBOUNDS b;
    V_SvgCalculateBounds(flat, 0);
    V_SvgGetBounds(flat, &b, 0);
    V_SvgEnumerateElements(flat, 0, Visit, nullptr);
    HVKSVGITERATOR it = nullptr;
    if (V_SvgSelectNodesA(flat, "//clipPath", &it) == 1) V_SvgFreeIterator(it);
    void* mem = nullptr;
    uint64_t bytes = 0;
    if (V_SvgSaveDocumentMemoryA(flat, nullptr, &mem, &bytes) == 1) V_SvgFreeMemory(mem);
    V_SvgFreeNode(flat);
  }
  // The copy is made from doc, not flat, and doc is then merged into it, so doc must be freed
  // last.
  HVKSVGNODE copy = nullptr;
  if (V_SvgCopyDocument(doc, &copy) == 1) {
    V_SvgMergeDocuments(copy, doc, 0);
    V_SvgFreeNode(copy);
  }
  V_SvgFreeNode(doc);
  return 0;
}
