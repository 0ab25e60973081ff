// Element nesting of a parsed part. A tree is freed whole, but any code that
// walks or removes its nodes one by one recurses as deep as the tree is, so
// the readers that do refuse a part nested deeper than they can walk.
#pragma once

#include <pugixml.hpp>

#include <cstdint>

// Deeper than any document a writer makes (libxml2 stops at the same depth).
constexpr int32_t kXmlMaxPartNesting = 256;

// True when no element lies more than bound levels below root (walked
// without recursion, stopping at the first too deep).
bool XmlNesting_Within(const pugi::xml_node& root, int32_t bound);
