// Document properties set in an XMP packet through pugixml: namespaces are
// resolved by URI, not by the prefixes a writer happened to use.
#include "XmpPacket.h"

#include <cctype>
#include <cstring>

#include <pugixml.hpp>

namespace xmp_packet_detail {

constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

struct QualifiedName {
  std::string prefix;
  std::string local;
};

QualifiedName Split(const char* name) {
  const char* colon = strchr(name, ':');
  if (!colon) return {"", name};
  return {std::string(name, size_t(colon - name)), colon + 1};
}

// The URI the prefix stands for at node ("" when unbound).
std::string NamespaceOf(pugi::xml_node node, const std::string& prefix) {
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  for (pugi::xml_node n = node; n; n = n.parent())
    if (pugi::xml_attribute a = n.attribute(declaration.c_str())) return a.value();
  return "";
}

bool IsElement(pugi::xml_node node, const char* uri, const char* local) {
  if (node.type() != pugi::node_element) return false;
  const QualifiedName q = Split(node.name());
  return q.local == local && NamespaceOf(node, q.prefix) == uri;
}

// Unprefixed attributes belong to no namespace; declarations are not
// properties.
bool IsAttribute(pugi::xml_node owner, pugi::xml_attribute a, const char* uri, const char* local) {
  const QualifiedName q = Split(a.name());
  if (q.prefix.empty() || q.prefix == "xmlns") return false;
  return q.local == local && NamespaceOf(owner, q.prefix) == uri;
}

bool IsDeclaration(pugi::xml_attribute a) {
  return strcmp(a.name(), "xmlns") == 0 || strncmp(a.name(), "xmlns:", 6) == 0;
}

// A prefix an element name may start with: a letter or '_' (or a byte of
// a multi-byte character), then letters, digits, '-', '.' and '_'. The
// parser takes any attribute name, so a declaration may bind one that no
// element could carry.
bool IsUsablePrefix(const std::string& prefix) {
  if (prefix.empty()) return true;
  const auto letter = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
  if (!letter(static_cast<unsigned char>(prefix[0]))) return false;
  for (unsigned char c : prefix)
    if (!letter(c) && !std::isdigit(c) && c != '-' && c != '.') return false;
  return true;
}

// A prefix bound to uri at node that an element name may carry: true and
// the prefix ("" for a default namespace), false when none is.
bool PrefixFor(pugi::xml_node node, const char* uri, std::string* prefix) {
  for (pugi::xml_node n = node; n; n = n.parent())
    for (pugi::xml_attribute a : n.attributes()) {
      if (!IsDeclaration(a) || strcmp(a.value(), uri) != 0) continue;
      const std::string candidate = a.name()[5] == ':' ? a.name() + 6 : "";
      if (!IsUsablePrefix(candidate)) continue;
      // A nearer declaration may have bound the prefix to another URI.
      if (NamespaceOf(node, candidate) != uri) continue;
      *prefix = candidate;
      return true;
    }
  return false;
}

std::string Qualified(const std::string& prefix, const char* local) {
  return prefix.empty() ? std::string(local) : prefix + ":" + local;
}

void RemoveChildren(pugi::xml_node node) {
  while (pugi::xml_node child = node.first_child()) node.remove_child(child);
}

// Every element in document order, without recursion.
std::vector<pugi::xml_node> Elements(const pugi::xml_document& doc) {
  std::vector<pugi::xml_node> out;
  std::vector<pugi::xml_node> stack;
  for (pugi::xml_node c = doc.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  while (!stack.empty()) {
    const pugi::xml_node n = stack.back();
    stack.pop_back();
    if (n.type() != pugi::node_element) continue;
    out.push_back(n);
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  }
  return out;
}

}  // namespace xmp_packet_detail

namespace pdfengine {

namespace xpd = xmp_packet_detail;

namespace {

// The property element's value replaced: its attributes other than
// namespace declarations and its children go.
void FillValue(pugi::xml_node element, const XmpProperty& property) {
  std::string rdf;
  if (!xpd::PrefixFor(element, xpd::kRdf, &rdf)) rdf = "rdf";
  if (property.kind == XmpValueKind::kLanguageAlternative) {
    // Other languages of an existing alternative stay; x-default changes.
    for (pugi::xml_node alt : element.children()) {
      if (!xpd::IsElement(alt, xpd::kRdf, "Alt")) continue;
      pugi::xml_node chosen;
      for (pugi::xml_node li : alt.children()) {
        if (!xpd::IsElement(li, xpd::kRdf, "li")) continue;
        if (!chosen) chosen = li;
        if (strcmp(li.attribute("xml:lang").value(), "x-default") == 0) {
          chosen = li;
          break;
        }
      }
      if (!chosen) break;
      xpd::RemoveChildren(chosen);
      chosen.append_child(pugi::node_pcdata).set_value(property.value.c_str());
      return;
    }
  }
  for (pugi::xml_attribute a = element.first_attribute(); a;) {
    const pugi::xml_attribute next = a.next_attribute();
    if (!xpd::IsDeclaration(a)) element.remove_attribute(a);
    a = next;
  }
  xpd::RemoveChildren(element);
  switch (property.kind) {
    case XmpValueKind::kText:
      element.append_child(pugi::node_pcdata).set_value(property.value.c_str());
      break;
    case XmpValueKind::kLanguageAlternative: {
      pugi::xml_node li = element.append_child(xpd::Qualified(rdf, "Alt").c_str())
                              .append_child(xpd::Qualified(rdf, "li").c_str());
      li.append_attribute("xml:lang").set_value("x-default");
      li.append_child(pugi::node_pcdata).set_value(property.value.c_str());
      break;
    }
    case XmpValueKind::kOrderedList:
      element.append_child(xpd::Qualified(rdf, "Seq").c_str())
          .append_child(xpd::Qualified(rdf, "li").c_str())
          .append_child(pugi::node_pcdata)
          .set_value(property.value.c_str());
      break;
  }
}

// A new element for the property in the description, its namespace
// declared there when nothing in scope binds it.
pugi::xml_node AddProperty(pugi::xml_node description, const XmpProperty& property) {
  std::string prefix;
  if (!xpd::PrefixFor(description, property.namespaceUri, &prefix) || prefix.empty()) {
    prefix = property.preferredPrefix;
    while (!xpd::NamespaceOf(description, prefix).empty()) prefix += "x";
    description.append_attribute(("xmlns:" + prefix).c_str()).set_value(property.namespaceUri);
  }
  return description.append_child(xpd::Qualified(prefix, property.localName).c_str());
}

}  // namespace

bool SetXmpProperties(std::string* packet, const std::vector<XmpProperty>& properties) {
  pugi::xml_document doc;
  const unsigned options =
      pugi::parse_default | pugi::parse_pi | pugi::parse_declaration | pugi::parse_comments | pugi::parse_ws_pcdata;
  if (!doc.load_buffer(packet->data(), packet->size(), options, pugi::encoding_utf8)) return false;
  const std::vector<pugi::xml_node> elements = xpd::Elements(doc);
  pugi::xml_node rdf;
  std::vector<pugi::xml_node> descriptions;
  for (pugi::xml_node n : elements) {
    if (!rdf && xpd::IsElement(n, xpd::kRdf, "RDF")) rdf = n;
    // The document's properties are the RDF element's own descriptions; one
    // nested in a property is that property's value, and may go with it.
    if (rdf && n.parent() == rdf && xpd::IsElement(n, xpd::kRdf, "Description")) descriptions.push_back(n);
  }
  if (!rdf) return false;
  if (descriptions.empty()) {
    const std::string prefix = xpd::Split(rdf.name()).prefix;
    pugi::xml_node d = rdf.append_child(xpd::Qualified(prefix, "Description").c_str());
    d.append_attribute(xpd::Qualified(prefix, "about").c_str()).set_value("");
    descriptions.push_back(d);
  }
  for (const XmpProperty& property : properties) {
    bool placed = false;
    for (pugi::xml_node d : descriptions) {
      for (pugi::xml_attribute a = d.first_attribute(); a;) {
        const pugi::xml_attribute next = a.next_attribute();
        if (xpd::IsAttribute(d, a, property.namespaceUri, property.localName)) d.remove_attribute(a);
        a = next;
      }
      for (pugi::xml_node c = d.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        if (xpd::IsElement(c, property.namespaceUri, property.localName)) {
          // One value per property: a repeated element goes.
          if (placed) {
            d.remove_child(c);
          } else {
            FillValue(c, property);
            placed = true;
          }
        }
        c = next;
      }
    }
    if (!placed) FillValue(AddProperty(descriptions.front(), property), property);
  }
  struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  } writer;
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  packet->swap(writer.text);
  return true;
}

}  // namespace pdfengine
