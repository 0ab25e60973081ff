// An XMP packet's document properties rewritten through an XML parser and
// writer, so the packet stays well-formed whatever layout its writer chose
// (element or attribute form, any prefixes, padding).
#ifndef VK_PDF_XMP_PACKET_H
#define VK_PDF_XMP_PACKET_H

#include <string>
#include <vector>

namespace pdfengine {

// How a property's value is stored: plain text, a language alternative
// (rdf:Alt, the x-default item) or an ordered list (rdf:Seq, one item).
enum class XmpValueKind { kText, kLanguageAlternative, kOrderedList };

struct XmpProperty {
  const char* namespaceUri;
  const char* preferredPrefix;
  const char* localName;
  XmpValueKind kind;
  std::string value;  // UTF-8, unescaped
};

// Sets each property in the packet, in element form, dropping an attribute
// form of it, adding it (and its namespace) to the first description when
// absent. False, with the packet unchanged, when it is not well-formed XML
// or holds no rdf:RDF.
bool SetXmpProperties(std::string* packet, const std::vector<XmpProperty>& properties);

}  // namespace pdfengine

#endif
