// What an element record owns behind its pointers.
#ifndef VKSVG_SVGELEMENT_H
#define VKSVG_SVGELEMENT_H

#include <memory>
#include <string>
#include <vector>

#include "SvgNode.h"
#include "vksvg_document.h"

namespace vksvg {

struct ElementData {
  VKSVGNODE node;
  std::string id, clip, family, text;
  std::vector<VKSVGTRANSFORM> transforms;
  std::vector<VK_POINTD> points;
  std::vector<VKSVGSEGMENT> segments;
};

int32_t FillElement(HVKSVGNODE node, VKSVGELEMENT& e);
// Null for a record that this library did not fill.
const ElementData* DataOf(const VKSVGELEMENT* e);

}  // namespace vksvg

#endif
