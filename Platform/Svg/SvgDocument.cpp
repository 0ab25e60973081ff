// Documents: loading with hostile-input limits, saving through the
// kernel's redirected I/O, copies, <use> flattening, merging and bounds.
#include <fcntl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "SvgApiGuard.h"
#include "SvgNode.h"
#include "vkkrn_io.h"
#include "vksvg_document.h"

namespace vksvg {
namespace {

// Loads SVG text into pugixml trees, and copies, flattens, merges, measures and saves them for the
// exported functions. A handle pairs a shared pointer to its document with one node, so a document
// lives until its last handle is gone. Parse checks size, root element and nesting before it gives
// out a handle. Copying and flattening work on a clone, while merging changes the target in place.
// Handles go back through V_SvgFreeNode and saved buffers through V_SvgFreeMemory.
int Depth(pugi::xml_node n) {
  int d = 0;
  for (; n; n = n.parent()) ++d;
  return d;
}

// Iterative: deepest element nesting of the tree.
bool WithinDepth(pugi::xml_node root) {
  // Callers pass the document node, so the svg element counts as level 1. Text nodes count as a
  // level too.
  pugi::xml_node n = root.first_child();
  int depth = 1;
  while (n) {
    if (depth > kMaxDepth) return false;
    if (n.first_child()) { n = n.first_child(); ++depth; continue; }
    // Climbs until a node has a next sibling, taking one level off for each step. Coming back to
    // root means that the whole tree was seen.
    while (n && !n.next_sibling()) { n = n.parent(); --depth; if (n == root) return true; }
    if (n) n = n.next_sibling();
  }
  return true;
}

int32_t Parse(const void* data, size_t bytes, HVKSVGNODE* out) {
  // The size is tested before pugixml allocates anything for the input.
  if (bytes > kMaxInputBytes) return VK_ERR_FORMAT;
  auto doc = std::make_shared<Document>();
  // No DOCTYPE entity expansion: pugixml keeps internal entity references as
  // text and never fetches external ones.
  const pugi::xml_parse_result r =
      doc->xml.load_buffer(data, bytes, pugi::parse_default);
  if (!r) return VK_ERR_FORMAT;
  pugi::xml_node root = doc->Root();
  if (!root || std::strcmp(LocalName(root), "svg") || !WithinDepth(doc->xml)) return VK_ERR_FORMAT;
  *out = new VKSVGNODE{std::move(doc), root};
  return 1;
}

// pugixml hands over its output in pieces, which are joined here in order.
struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string Serialise(const Document& d) {
  StringWriter w;
  d.xml.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
  // text is a member of w, so without the move the return would copy the whole document.
  return std::move(w.text);
}

std::shared_ptr<Document> Clone(const Document& d) {
  auto c = std::make_shared<Document>();
  // reset makes a deep copy. Nodes of the source do not belong to it, so callers take their root
  // from the clone.
  c->xml.reset(d.xml);
  return c;
}

bool HasUse(pugi::xml_node root) {
  return bool(root.find_node([](pugi::xml_node n) { return ElementType(n) == VKSVG_USE; }));
}

// Counts what lies below n, text included, but not n itself, which is why the caller adds 1. It
// recurses once per level, so the depth limit also bounds its stack.
size_t CountNodes(pugi::xml_node n) {
  size_t c = 0;
  for (pugi::xml_node x = n.first_child(); x; x = x.next_sibling()) c += 1 + CountNodes(x);
  return c;
}

// Replaces each <use> by a group holding a copy of its target; chains are
// followed up to a bound so that self-referencing or exploding documents
// fail instead of growing without limit.
int32_t ExpandUses(Document& d) {
  // The count runs on over all passes, so many small copies reach the limit just as one large copy
  // does.
  size_t made = 0;
  // A copied target can hold further uses, which a later pass picks up. The loop ends early once a
  // pass finds none.
  for (int pass = 0; pass < 16; ++pass) {
    std::vector<pugi::xml_node> uses;
    // The elements are collected first because the loop below changes the tree. Returning false
    // makes find_node visit every node instead of stopping at a match.
    d.xml.find_node([&](pugi::xml_node n) {
      if (ElementType(n) == VKSVG_USE) uses.push_back(n);
      return false;
    });
    if (uses.empty()) return 1;
    // Built anew in each pass, as the one before replaced elements. emplace does not overwrite, so
    // the first element with a given id wins.
    std::unordered_map<std::string, pugi::xml_node> ids;
    d.xml.find_node([&](pugi::xml_node n) {
      const char* id = n.attribute("id").value();
      if (*id) ids.emplace(id, n);
      return false;
    });
    for (pugi::xml_node u : uses) {
      std::string href = RefId(u.attribute("href").value());
      if (href.empty()) href = RefId(u.attribute("xlink:href").value());
      const auto found = ids.find(href);
      // An unknown id leaves target empty, and the use then becomes an empty group instead of an
      // error.
      pugi::xml_node target = found == ids.end() ? pugi::xml_node() : found->second;
      // A target that holds the <use> itself would copy forever.
      for (pugi::xml_node p = u; p && target; p = p.parent())
        if (p == target) target = pugi::xml_node();
      // The group takes the place of the use among its siblings, which keeps the painting order.
      pugi::xml_node g = u.parent().insert_child_before("g", u);
      // Other attributes, such as fill or id, move to the group, so styles and references still
      // work. Position and transform are joined below, and the links have served their purpose.
      for (pugi::xml_attribute a : u.attributes()) {
        const char* n = a.name();
        if (!std::strcmp(n, "x") || !std::strcmp(n, "y") || !std::strcmp(n, "href") || !std::strcmp(n, "xlink:href") ||
            !std::strcmp(n, "transform"))
          continue;
        g.append_attribute(n) = a.value();
      }
      std::string tf = u.attribute("transform").value();
      const double x = ParseLength(u.attribute("x").value(), 0), y = ParseLength(u.attribute("y").value(), 0);
      // The offset goes behind the element's own transform, so it is transformed too: scale(2)
      // with x 10 and y 5 gives "scale(2) translate(10 5)", a shift of 20 and 10.
      if (x != 0 || y != 0) tf += " translate(" + FormatNumber(x) + " " + FormatNumber(y) + ")";
      if (!tf.empty()) g.append_attribute("transform") = tf.c_str();
      if (target) {
        // Counted before the copy is made, so a target that would pass the limit is not copied at
        // all.
        made += 1 + CountNodes(target);
        if (made > kMaxExpandedNodes) return VK_ERR_FORMAT;
        pugi::xml_node copy = g.append_copy(target);
        // A symbol is not drawn where it stands, but a group is, so the copy is renamed.
        if (!std::strcmp(LocalName(copy), "symbol")) copy.set_name("g");
        // The original keeps the id, and the copy must not compete for it.
        copy.remove_attribute("id");
      }
      u.parent().remove_child(u);
    }
    // Copies inside copies deepen the tree, so the limit is tested again before the next pass
    // recurses into it.
    if (!WithinDepth(d.xml)) return VK_ERR_FORMAT;
  }
  // Uses that remain after the last pass mean a cycle or too long a chain. The tree is then partly
  // expanded, which is why the caller passes a clone.
  return HasUse(d.Root()) ? VK_ERR_FORMAT : 1;
}

}  // namespace

std::string FormatNumber(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[32];
  // Tries more digits until the text reads back as the same value: 0.1 stays "0.1" with six, while
  // a third needs 16. Seventeen digits are enough for any double, and with sign and exponent they
  // fit in the buffer.
  for (int prec = 6; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

HVKSVGNODE NewDocument(double w, double h, double xres, double yres) {
  // Written as !(w > 0) so that NaN is refused as well. The product catches infinite sizes.
  if (!(w > 0) || !(h > 0) || !(xres > 0) || !(yres > 0) || !std::isfinite(w * h)) return nullptr;
  try {
    auto doc = std::make_shared<Document>();
    pugi::xml_node decl = doc->xml.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc->xml.append_child("svg");
    root.append_attribute("xmlns") = "http://www.w3.org/2000/svg";
    root.append_attribute("xmlns:xlink") = "http://www.w3.org/1999/xlink";
    root.append_attribute("xmlns:vork") = "urn:vork:svg";
    root.append_attribute("version") = "1.1";
    // The size is written in inches and the viewBox in pixels: 1275 at 150 dpi gives "8.5in" and a
    // viewBox width of 1275. ReadBounds divides the two to get the 150 back.
    root.append_attribute("width") = (FormatNumber(w / xres) + "in").c_str();
    root.append_attribute("height") = (FormatNumber(h / yres) + "in").c_str();
    root.append_attribute("viewBox") = ("0 0 " + FormatNumber(w) + " " + FormatNumber(h)).c_str();
    return new VKSVGNODE{std::move(doc), root};
  } catch (...) {
    return nullptr;
  }
}

HVKSVGNODE DuplicateHandle(HVKSVGNODE node) {
  if (!node) return nullptr;
  try {
    // Both handles share one tree, so a change through one shows through the other, but each must
    // be freed on its own.
    return new VKSVGNODE{node->doc, node->node};
  } catch (...) {
    return nullptr;
  }
}

HVKSVGNODE AppendElement(HVKSVGNODE parent, const char* name, const Attributes& attributes, const char* text) {
  if (!parent || !name) return nullptr;
  try {
    pugi::xml_node n = parent->node.append_child(name);
    for (const auto& a : attributes) n.append_attribute(a.first) = a.second.c_str();
    // Null text adds no child, while an empty string adds an empty text node.
    if (text) n.append_child(pugi::node_pcdata).set_value(text);
    return new VKSVGNODE{parent->doc, n};
  } catch (...) {
    return nullptr;
  }
}

int32_t ReadBounds(const Document& d, VKSVGBOUNDS& b) {
  // Cleared first, so the early return below leaves bValid at 0 although the call itself reports
  // 1.
  b = VKSVGBOUNDS{};
  pugi::xml_node root = d.Root();
  const std::vector<double> vb = ParseNumberList(root.attribute("viewBox").value());
  const char* wa = root.attribute("width").as_string(nullptr);
  const char* ha = root.attribute("height").as_string(nullptr);
  double w, h;
  // A usable viewBox sets the user units. One with a zero or negative side is ignored, and width
  // and height are used instead.
  if (vb.size() == 4 && vb[2] > 0 && vb[3] > 0) {
    b.dX = vb[0]; b.dY = vb[1]; w = vb[2]; h = vb[3];
  } else {
    w = ParseLength(wa, 0); h = ParseLength(ha, 0);
    if (!(w > 0) || !(h > 0) || (wa && std::strchr(wa, '%'))) return 1;  // not valid yet
  }
  bool okW, okH;
  const double inW = LengthToInches(wa, w, okW), inH = LengthToInches(ha, h, okH);
  b.dWidth = w; b.dHeight = h;
  // Resolution is user units per inch: a viewBox width of 1275 with a width of "8.5in" gives 150.
  // Without a usable physical size it is 96, the CSS pixels in an inch.
  b.dXResolution = okW && inW > 0 ? w / inW : 96;
  b.dYResolution = okH && inH > 0 ? h / inH : 96;
  b.dPageWidth = w / b.dXResolution;
  // One infinite or NaN term makes the whole sum so, which lets a single test cover all six
  // values.
  b.bValid = std::isfinite(b.dX + b.dY + b.dWidth + b.dHeight + b.dXResolution + b.dYResolution) ? 1 : 0;
  return 1;
}

}  // namespace vksvg

using namespace vksvg;

VK_API(int32_t) V_SvgLoadDocumentMemory(const void* data, uint32_t bytes, HVKSVGNODE* out, int32_t flags) {
  if (!data || !bytes || !out || flags) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] { return Parse(data, bytes, out); });
}

VK_API(int32_t) V_SvgLoadDocument(const char* fileName, HVKSVGNODE* out, int32_t flags) {
  if (!fileName || !*fileName || !out || flags) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    VKRHANDLE h = V_RedirectedOpenA(fileName, O_RDONLY, 0);
    if (h == VKRHANDLE(-1)) return VK_ERR_FILE_OPEN;
    std::string data;
    char buf[65536];
    int32_t n;
    int32_t rc = 1;
    while ((n = V_RedirectedRead(h, buf, sizeof buf)) > 0) {
      // Tested before appending, so data does not grow past the limit however long the file is.
      if (data.size() + size_t(n) > kMaxInputBytes) { rc = VK_ERR_FORMAT; break; }
      data.append(buf, size_t(n));
    }
    // Leaving the loop over the limit keeps n positive, so that error code is not replaced by this
    // one.
    if (n < 0) rc = VK_ERR_FILE_READ;
    V_RedirectedClose(h);
    if (rc != 1) return rc;
    if (data.empty()) return VK_ERR_FORMAT;
    return Parse(data.data(), data.size(), out);
  });
}

VK_API(int32_t) V_SvgSaveDocumentA(const char* fileName, HVKSVGNODE document, int32_t flags) {
  if (!fileName || !*fileName || !document || flags) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    // The text is complete before the file is opened, as opening cuts an existing file to nothing.
    // A handle to an inner node still saves the whole document.
    const std::string text = Serialise(*document->doc);
    VKRHANDLE h = V_RedirectedOpenA(fileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (h == VKRHANDLE(-1)) return VK_ERR_FILE_CREATE;
    int64_t written = V_RedirectedWriteBig(h, text.data(), int64_t(text.size()));
    // The result of closing counts too, because a write error may show up only then.
    const int closed = V_RedirectedClose(h);
    if (written != int64_t(text.size()) || closed < 0) {
      std::remove(fileName);  // no partial file left behind
      return VK_ERR_FILE_WRITE;
    }
    return 1;
  });
}

VK_API(int32_t) V_SvgSaveDocumentMemoryA(HVKSVGNODE document, const VKSVGSAVEOPTIONS* options, void** memory,
                                         uint64_t* bytes) {
  if (!document || !memory || !bytes) return VK_ERR_INVALID_PARAMETER;
  if (options && options->uStructSize != sizeof(VKSVGSAVEOPTIONS)) return VK_ERR_RECORD_SIZE;
  return Guard([&]() -> int32_t {
    const std::string text = Serialise(*document->doc);
    // The extra byte holds a terminating zero, so the buffer can be read as a C string. It is not
    // part of the size reported in bytes.
    void* m = std::malloc(text.size() + 1);
    if (!m) return VK_ERR_NO_MEMORY;
    std::memcpy(m, text.c_str(), text.size() + 1);
    *memory = m;
    *bytes = text.size();
    return 1;
  });
}

VK_API(int32_t) V_SvgFreeMemory(void* memory) {
  std::free(memory);
  return 1;
}

VK_API(int32_t) V_SvgFreeNode(HVKSVGNODE node) {
  // Null is accepted, and a handle not marked as owned is left alone. Deleting one drops its share
  // of the document.
  if (node && node->owned) delete node;
  return 1;
}

VK_API(int32_t) V_SvgCopyDocument(HVKSVGNODE document, HVKSVGNODE* out) {
  if (!document || !out) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    auto c = Clone(*document->doc);
    *out = new VKSVGNODE{c, c->Root()};
    return 1;
  });
}

VK_API(int32_t) V_SvgIsFlatDocument(HVKSVGNODE document, int32_t* isFlat) {
  if (!document || !isFlat) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] { *isFlat = HasUse(document->doc->Root()) ? 0 : 1; return 1; });
}

VK_API(int32_t) V_SvgFlatDocument(HVKSVGNODE document, HVKSVGNODE* out, int32_t flags) {
  if (!document || !out || flags) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    auto c = Clone(*document->doc);
    const int32_t rc = ExpandUses(*c);
    // On failure the clone is dropped and out stays unset.
    if (rc != 1) return rc;
    *out = new VKSVGNODE{c, c->Root()};
    return 1;
  });
}

VK_API(int32_t) V_SvgMergeDocuments(HVKSVGNODE target, HVKSVGNODE source, int32_t flags) {
  // A document cannot be merged into itself: the new group would be among the children being
  // copied into it.
  if (!target || !source || flags || target->doc == source->doc) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    Document& t = *target->doc;
    if (Depth(t.Root()) + kMaxDepth / 2 > kMaxDepth * 2) return VK_ERR_FORMAT;
    // The merged content goes into one group at the end, so it is drawn over what the target
    // already held.
    pugi::xml_node g = t.Root().append_child("g");
    for (pugi::xml_node c = source->doc->Root().first_child(); c; c = c.next_sibling()) g.append_copy(c);
    // Rename clashing ids in the copy and the references to them.
    int serial = 0;
    std::vector<std::pair<std::string, std::string>> renames;
    g.find_node([&](pugi::xml_node n) {
      pugi::xml_attribute id = n.attribute("id");
      if (id && *id.value()) {
        pugi::xml_node existing = FindById(t.Root(), id.value());
        if (existing && existing != n) {
          std::string fresh;
          // The serial runs on over all clashing ids, so a and b become "a_m1" and "b_m2". A name
          // already in use is skipped.
          do { fresh = std::string(id.value()) + "_m" + std::to_string(++serial); } while (FindById(t.Root(), fresh.c_str()));
          renames.emplace_back(id.value(), fresh);
          id = fresh.c_str();
        }
      }
      return false;
    });
    if (!renames.empty())
      g.find_node([&](pugi::xml_node n) {
        // References are changed in a second walk, once all the new names are known, since an
        // element may refer to an id that comes after it.
        for (pugi::xml_attribute a : n.attributes()) {
          std::string ref = RefId(a.value());
          if (ref.empty()) continue;
          for (const auto& r : renames)
            if (ref == r.first) {
              std::string v = a.value();
              // Only the name behind the # is exchanged, so "url(#a)" becomes "url(#a_m1)" and the
              // rest of the value stays.
              v.replace(v.find('#') + 1, ref.size(), r.second);
              a = v.c_str();
            }
        }
        return false;
      });
    return 1;
  });
}

VK_API(int32_t) V_SvgGetBounds(HVKSVGNODE document, VKSVGBOUNDS* bounds, int32_t flags) {
  if (!document || !bounds || flags) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] { return ReadBounds(*document->doc, *bounds); });
}

// This call and its closing partner only check the handle. Neither keeps state or changes the
// document.
VK_API(int32_t) V_SvgBeginRenderOptimizeDocument(HVKSVGNODE document) {
  return document ? 1 : VK_ERR_INVALID_PARAMETER;
}

VK_API(int32_t) V_SvgEndRenderOptimizeDocument(HVKSVGNODE document) {
  return document ? 1 : VK_ERR_INVALID_PARAMETER;
}

VK_API(int32_t) V_SvgGetBaseTransform(HVKSVGNODE document, VK_MATRIX* out) {
  if (!document || !out) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    // User units are page pixels: the bounds' resolution carries the size.
    *out = VK_MATRIX{1, 0, 0, 1, 0, 0, 0, 0};
    return 1;
  });
}
