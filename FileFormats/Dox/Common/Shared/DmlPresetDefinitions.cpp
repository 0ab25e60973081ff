/*
 * Parses the embedded preset XML once and serves lookups by element name. A function-local static
 * holds the document, its root and a name-sorted array of the root's children. Both public
 * functions go through that static, so whichever is called first pays for the parsing.
 */
#include "DmlPresetDefinitions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <pugixml.hpp>

namespace {

std::unique_ptr<pugi::xml_document> ParseDefinitions() {
  try {
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result result =
        document->load_buffer(kDmlPresetDefinitionsText, kDmlPresetDefinitionsSize,
                              pugi::parse_default, pugi::encoding_utf8);
    // Text that parses but holds no node counts as a failure too.
    if (!result || !document->first_child()) return nullptr;
    return document;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

struct Definitions {
  std::unique_ptr<pugi::xml_document> document;
  pugi::xml_node root;
  // Nodes are handles into `document`, so they stay usable only while it lives; moving the
  // unique_ptr does not move the document.
  std::vector<pugi::xml_node> byName;  // sorted by name
};

const Definitions& Shared() {
  static const Definitions shared = [] {
    Definitions d;
    d.document = ParseDefinitions();
    if (!d.document) return d;
    d.root = d.document->child("presetShapeDefinitons");
    try {
      for (pugi::xml_node shape : d.root.children()) d.byName.push_back(shape);
      std::sort(d.byName.begin(), d.byName.end(), [](pugi::xml_node a, pugi::xml_node b) {
        return std::strcmp(a.name(), b.name()) < 0;
      });
    } catch (const std::bad_alloc&) {
      // Without the array lookups still work, by walking the children.
      d.byName.clear();
    }
    return d;
  }();
  return shared;
}

}  // namespace

pugi::xml_node DmlPresetDefinitions_Find(pugi::xml_node root, const char* name) {
  const Definitions& d = Shared();
  if (root != d.root || d.byName.empty()) return root.child(name);
  // The search must use the same strcmp order as the sort.
  auto it = std::lower_bound(d.byName.begin(), d.byName.end(), name,
                             [](pugi::xml_node node, const char* key) {
                               return std::strcmp(node.name(), key) < 0;
                             });
  if (it != d.byName.end() && std::strcmp(it->name(), name) == 0) return *it;
  return pugi::xml_node();
}

const pugi::xml_document* DmlPresetDefinitions() {
  // Parsing all definitions costs far more than drawing one shape, so it is
  // done once; the document is only read afterwards, which pugixml allows
  // from several threads at once.
  return Shared().document.get();
}
