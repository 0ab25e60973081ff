// The document behind every handle, and the parsers of SVG attribute
// syntax (numbers, colours, transform lists, path data).
#ifndef VKSVG_SVGNODE_H
#define VKSVG_SVGNODE_H

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "vksvg.h"

namespace vksvg {

// Hostile input limits: bytes read, element nesting, elements made by
// <use>, segments of one path.
constexpr size_t kMaxInputBytes = size_t(256) << 20;
constexpr int kMaxDepth = 512;
constexpr size_t kMaxExpandedNodes = 1u << 20;
constexpr size_t kMaxPathSegments = 1u << 21;  // per path: 2M x 56 bytes

struct Document {
  pugi::xml_document xml;
  pugi::xml_node Root() const { return xml.document_element(); }
};

struct Affine2 {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // this first, then n
  Affine2 Then(const Affine2& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c,
            c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
  }
  VK_POINTD Apply(VK_POINTD p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// Parsing helpers; each is total (bad text gives false / empty / NaN).
bool ParseNumber(const char*& s, double& out);
std::vector<double> ParseNumberList(const char* s);
double ParseLength(const char* s, double fallback);            // user units
double LengthToInches(const char* s, double userUnits, bool& ok); // "8.5in" etc.
bool ParseColor(const char* s, uint32_t& bgr);                 // 0x00BBGGRR
bool ParseTransformList(const char* s, std::vector<VKSVGTRANSFORM>& out);
Affine2 TransformMatrix(const VKSVGTRANSFORM& t);
Affine2 ComposeTransforms(const std::vector<VKSVGTRANSFORM>& items);
bool ParsePathData(const char* s, std::vector<VKSVGSEGMENT>& out);
// Property from style="" or the presentation attribute, inherited when asked.
const char* Property(pugi::xml_node node, const char* name, bool inherit, std::string& scratch);
int32_t ElementType(pugi::xml_node node);
const char* LocalName(pugi::xml_node node);
pugi::xml_node FindById(pugi::xml_node root, const char* id);
// Reference "#id" or "url(#id)" to id; empty when none.
std::string RefId(const char* value);

}  // namespace vksvg

struct VKSVGNODE {
  std::shared_ptr<vksvg::Document> doc;
  pugi::xml_node node;
  // Handles lent to callbacks, iterators and element records are not the
  // caller's: V_SvgFreeNode leaves them alone.
  bool owned = true;
};

struct VKSVGITERATOR {
  std::shared_ptr<vksvg::Document> doc;
  std::vector<VKSVGNODE> nodes;
  size_t next = 0;
};

#endif
