// C entry points of the SVG engine.
#include <cmath>
#include <memory>

#include "Guard.h"
#include "SvgEngine.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace {

// Builds an SVG document together with the engine that draws into it, and later deletes that
// engine. Unique pointers hold the handles until every step has succeeded, so an early return
// frees them. On success the caller gets the tree, while the engine keeps its own handles to root
// and defs.
struct NodeDeleter {
  void operator()(VKSVGNODE* n) const { V_SvgFreeNode(n); }
};
using NodePtr = std::unique_ptr<VKSVGNODE, NodeDeleter>;

}  // namespace

VK_API(int32_t) V_Draw_ToSvg(vkdrw::Engine** outEngine, HVKSVGNODE* outTree, const VKDRWSVGREQUEST* request) {
  if (!outEngine || !outTree || !request) return VK_ERR_INVALID_PARAMETER;
  const double w = request->dWidth, h = request->dHeight;
  double xres = request->dXResolution, yres = request->dYResolution;
  // A zero y resolution follows x: 0 and 0 give 96 by 96, 300 and 0 give 300 by 300.
  if (xres == 0) xres = 96;
  if (yres == 0) yres = xres;
  // The negated comparisons also reject NaN.
  if (!(w > 0) || !(h > 0) || !(w <= 1e7) || !(h <= 1e7) || !(xres > 0) || !(yres > 0) || !std::isfinite(xres) ||
      !std::isfinite(yres))
    return VK_ERR_INVALID_PARAMETER;
  return vkdrw::Guard([&]() -> int32_t {
    NodePtr tree(vksvg::NewDocument(w, h, xres, yres));
    if (!tree) return VK_ERR_NO_MEMORY;
    NodePtr defs(vksvg::AppendElement(tree.get(), "defs", {}));
    NodePtr root(vksvg::DuplicateHandle(tree.get()));
    if (!defs || !root) return VK_ERR_NO_MEMORY;
    auto* engine = new vkdrw::SvgEngine(root.get(), defs.get(), w, h, xres);
    // Released only after construction; if the allocation throws, the pointers still free both
    // handles.
    root.release();
    defs.release();
    *outEngine = engine;
    *outTree = tree.release();
    return 1;
  });
}

VK_API(int32_t) V_Draw_DestroySvgEngine(vkdrw::Engine* engine) {
  try {
    delete engine;
  } catch (...) {
  }
  return 1;
}

VK_API(int32_t) V_Draw_SetTextExtraParams(const int32_t* record) {
  if (record && record[0] != int32_t(sizeof(vkdrw::TextExtraParams))) return VK_ERR_RECORD_SIZE;
  vkdrw::TextExtraParams p{};
  if (record) p = {uint32_t(record[0]), record[1], record[2]};
  vkdrw::SvgEngine::SetTextExtra(record ? &p : nullptr);
  return 1;
}
