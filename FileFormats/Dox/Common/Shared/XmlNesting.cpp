/*
 * Checks how deeply a parsed tree is nested by walking it in document order through parent and
 * sibling links, which needs no stack.
 */
#include "XmlNesting.h"

bool XmlNesting_Within(const pugi::xml_node& root, int32_t bound) {
  pugi::xml_node node = root.first_child();
  int32_t depth = 1;
  while (node) {
    if (depth > bound) return false;
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    // Climbs from a finished branch to the nearest ancestor with a next sibling; reaching root
    // means the whole tree was within bound.
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == root) return true;
    }
    if (node) node = node.next_sibling();
  }
  return true;
}
