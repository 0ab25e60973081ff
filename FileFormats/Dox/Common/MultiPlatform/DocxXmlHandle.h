// Emptiness tests of pugixml handles, inline: the library's own tests are
// calls (it is linked without its source), and the readers make one per
// child and per attribute they step to. A handle holds only the pointer to
// its tree record, null when empty, as the library's header declares it; the
// class is standard-layout, so that pointer is read through its first member.
#ifndef VK_DOCX_XML_HANDLE_H
#define VK_DOCX_XML_HANDLE_H

#include <pugixml.hpp>

#include <cstring>
#include <type_traits>

static_assert(std::is_standard_layout<pugi::xml_node>::value &&
                  sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*) &&
                  std::is_trivially_copyable<pugi::xml_node>::value,
              "a node handle is one pointer");
static_assert(std::is_standard_layout<pugi::xml_attribute>::value &&
                  sizeof(pugi::xml_attribute) == sizeof(pugi::xml_attribute_struct*) &&
                  std::is_trivially_copyable<pugi::xml_attribute>::value,
              "an attribute handle is one pointer");

inline bool DocxXml_Has(const pugi::xml_node& node) {
  return *reinterpret_cast<pugi::xml_node_struct* const*>(&node) != nullptr;
}

inline bool DocxXml_Has(const pugi::xml_attribute& attribute) {
  return *reinterpret_cast<pugi::xml_attribute_struct* const*>(&attribute) != nullptr;
}

// The handle's tree record, as internal_object() gives it.
inline pugi::xml_node_struct* DocxXml_Record(const pugi::xml_node& node) {
  return *reinterpret_cast<pugi::xml_node_struct* const*>(&node);
}

// A handle of a tree record, made without the library's constructor: a copy
// of an empty handle (copies are trivial) given the record through its first
// member. The empty handle is zero before it is constructed as well.
inline const pugi::xml_node kDocxXmlNoNode{};
inline pugi::xml_node DocxXml_NodeOf(pugi::xml_node_struct* record) {
  pugi::xml_node node = kDocxXmlNoNode;
  *reinterpret_cast<pugi::xml_node_struct**>(&node) = record;
  return node;
}

// An empty attribute handle to copy: constructing one is a library call.
inline const pugi::xml_attribute kDocxXmlNoAttribute{};

// The value text, or null for an empty handle.
inline const char* DocxXml_ValueOrNull(const pugi::xml_attribute& attribute) {
  return DocxXml_Has(attribute) ? attribute.value() : nullptr;
}

// The element's first w:val attribute, empty when absent: the attribute most
// property elements carry, found without a string compare per name (the
// empty one is the attribute the walk ends on: making an empty handle is a
// library call too).
inline pugi::xml_attribute DocxXml_Val(const pugi::xml_node& element) {
  pugi::xml_attribute a = element.first_attribute();
  for (; DocxXml_Has(a); a = a.next_attribute()) {
    const char* n = a.name();
    if (n[0] == 'w' && n[1] == ':' && n[2] == 'v' && n[3] == 'a' && n[4] == 'l' && n[5] == 0) break;
  }
  return a;
}

// Marks that stand between body elements and paragraph content without
// being either (bookmarks, proofing, permissions, comment ranges).
inline bool DocxXml_IsMark(const char* name) {
  static const char* const kMarks[] = {"w:bookmarkStart", "w:bookmarkEnd",     "w:proofErr",
                                       "w:permStart",     "w:permEnd",         "w:commentRangeStart",
                                       "w:commentRangeEnd", "w:lastRenderedPageBreak", "w:rPr"};
  for (const char* mark : kMarks)
    if (std::strcmp(name, mark) == 0) return true;
  return false;
}

// The element before node, marks passed over (empty when none).
inline pugi::xml_node DocxXml_PreviousElement(pugi::xml_node node) {
  pugi::xml_node before = node.previous_sibling();
  while (DocxXml_Has(before) && DocxXml_IsMark(before.name())) before = before.previous_sibling();
  return before;
}

#endif
