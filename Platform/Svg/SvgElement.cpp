// Element records, node walks and selection, attributes, logical pens,
// brushes and fonts, and bounds computed from the drawn elements.
#include <cmath>
#include <cstring>

#include "SvgApiGuard.h"
#include "SvgElement.h"

namespace vksvg {
namespace {

// Turns SVG nodes into records and drawing values that a caller can use. FillElement parses a
// node's attributes into an ElementData, and the record's pointers refer to strings and vectors
// inside it, so they last until V_SvgFreeElement. The pen, brush and font calls work from the
// style stored in a filled record, while the attribute calls read the node itself. Node walks and
// selections lend handles that belong to the walk or the iterator, not to the caller.
// V_SvgCalculateBounds measures the drawn tree through ElementBounds and writes the result back
// into the document.
double Attr(pugi::xml_node n, const char* name, double fallback = 0) {
  return ParseLength(n.attribute(name).as_string(nullptr), fallback);
}

// Pairs up the number list; an odd number at the end is dropped, so "0,0 10,0 5" gives two points.
std::vector<VK_POINTD> Points(const char* s) {
  const std::vector<double> v = ParseNumberList(s);
  std::vector<VK_POINTD> p;
  for (size_t i = 0; i + 1 < v.size(); i += 2) p.push_back({v[i], v[i + 1]});
  return p;
}

// Appends character data in document order and descends into tspan children, leaving other child
// elements out. Text nested deeper than kMaxDepth is silently skipped, which bounds the recursion.
void TextOf(pugi::xml_node n, std::string& out, int depth) {
  if (depth > kMaxDepth) return;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    else if (ElementType(c) == VKSVG_TSPAN) TextOf(c, out, depth + 1);
  }
}

// The scratch string t is shared by the Property calls here, so a returned pointer must be used up
// before the next lookup overwrites it.
void ReadStyle(ElementData& d, pugi::xml_node n, VKSVGSTYLE& s) {
  std::string t;
  auto num = [&](const char* name, bool inherit, double fallback) {
    const char* v = Property(n, name, inherit, t);
    double x;
    return v && ParseNumber(v, x) ? x : fallback;
  };
  // Unreadable paint ends as kind NONE with colour 0, because both are set before parsing and
  // ParseColor writes the colour only on success.
  auto paint = [&](const char* name, const char* fallback, int32_t& kind, uint32_t& color) {
    const char* v = Property(n, name, true, t);
    if (!v) v = fallback;
    kind = VKSVG_PAINT_NONE;
    color = 0;
    if (!std::strcmp(v, "none")) return;
    if (!std::strcmp(v, "currentColor")) {
      kind = VKSVG_PAINT_CURRENT;
      // This lookup may overwrite the text v points to, which is harmless because v is not read
      // again on this branch.
      const char* c = Property(n, "color", true, t);
      if (c) ParseColor(c, color);
      return;
    }
    if (!std::strncmp(v, "url(", 4)) { kind = VKSVG_PAINT_URL; return; }
    if (ParseColor(v, color)) kind = VKSVG_PAINT_COLOR;
  };
  // NaN marks an opacity that was not given, which a caller can tell apart from an explicit 1.
  const double nan = std::nan("");
  // Plain opacity is not inherited in SVG, unlike the fill and stroke opacities below.
  s.dOpacity = num("opacity", false, nan);
  s.dFillOpacity = num("fill-opacity", true, nan);
  s.dStrokeOpacity = num("stroke-opacity", true, nan);
  paint("fill", "black", s.nFillKind, s.uFillColor);
  paint("stroke", "none", s.nStrokeKind, s.uStrokeColor);
  s.dStrokeWidth = num("stroke-width", true, 1);
  const char* dash = Property(n, "stroke-dasharray", true, t);
  s.bDashed = dash && std::strcmp(dash, "none") ? 1 : 0;
  const char* rule = Property(n, "fill-rule", true, t);
  s.bEvenOdd = rule && !std::strcmp(rule, "evenodd");
  const char* fs = Property(n, "font-size", true, t);
  s.dFontSize = fs ? ParseLength(fs, 16) : 16;
  const char* fw = Property(n, "font-weight", true, t);
  s.nFontWeight = !fw ? 400 : !std::strcmp(fw, "bold") ? 700 : !std::strcmp(fw, "normal") ? 400 : int32_t(std::atoi(fw));
  // Words such as "bolder" come out of atoi as 0 and land here, so they become 400 like numbers
  // out of range.
  if (s.nFontWeight <= 0 || s.nFontWeight > 1000) s.nFontWeight = 400;
  const char* st = Property(n, "font-style", true, t);
  s.bItalic = st && (!std::strcmp(st, "italic") || !std::strcmp(st, "oblique"));
  const char* fam = Property(n, "font-family", true, t);
  d.family = fam ? fam : "";
  // Keeps the first family of a list without its quotes: "'Times', serif" becomes Times.
  const size_t comma = d.family.find(',');
  if (comma != std::string::npos) d.family.resize(comma);
  while (!d.family.empty() && (d.family.back() == ' ' || d.family.back() == '\'' || d.family.back() == '"')) d.family.pop_back();
  while (!d.family.empty() && (d.family[0] == ' ' || d.family[0] == '\'' || d.family[0] == '"')) d.family.erase(0, 1);
  // Taken after the last edit of d.family; changing that string later would invalidate the pointer
  // in the style.
  s.pszFontFamily = d.family.c_str();
}

bool ElementBounds(pugi::xml_node n, const Affine2& m, double box[4], int depth);

// Skips points that are not finite, so one overflowing coordinate cannot spoil the whole box.
void Grow(double box[4], VK_POINTD p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  box[0] = std::fmin(box[0], p.x); box[1] = std::fmin(box[1], p.y);
  box[2] = std::fmax(box[2], p.x); box[3] = std::fmax(box[3], p.y);
}

// Widens box by this element and its descendants, in the coordinates that parent maps to. False
// means the nesting went past kMaxDepth; an element that draws nothing still gives true.
bool ElementBounds(pugi::xml_node n, const Affine2& parent, double box[4], int depth) {
  if (depth > kMaxDepth) return false;
  const int32_t type = ElementType(n);
  // Definitions and clip paths are not drawn where they stand, so their subtrees add nothing.
  if (type == VKSVG_DEFS || type == VKSVG_CLIPPATH || type == VKSVG_OTHER || type == 0) return true;
  std::vector<VKSVGTRANSFORM> items;
  ParseTransformList(n.attribute("transform").value(), items);
  // The element's own transform applies first, then those of its ancestors.
  const Affine2 m = ComposeTransforms(items).Then(parent);
  // Maps four corners rather than two, since under rotation or skew any of them can become the
  // extreme one.
  auto rect = [&](double x, double y, double w, double h) {
    Grow(box, m.Apply({x, y})); Grow(box, m.Apply({x + w, y}));
    Grow(box, m.Apply({x, y + h})); Grow(box, m.Apply({x + w, y + h}));
  };
  switch (type) {
    case VKSVG_RECT: case VKSVG_IMAGE:
      rect(Attr(n, "x"), Attr(n, "y"), Attr(n, "width"), Attr(n, "height")); break;
    // Measured as the enclosing square, so a rotated circle gets a box larger than needed: radius
    // 10 turned by 45 degrees reaches about 14.1 from the centre.
    case VKSVG_CIRCLE: { const double r = Attr(n, "r"); rect(Attr(n, "cx") - r, Attr(n, "cy") - r, 2 * r, 2 * r); break; }
    case VKSVG_ELLIPSE: {
      const double rx = Attr(n, "rx"), ry = Attr(n, "ry");
      rect(Attr(n, "cx") - rx, Attr(n, "cy") - ry, 2 * rx, 2 * ry);
      break;
    }
    case VKSVG_LINE: Grow(box, m.Apply({Attr(n, "x1"), Attr(n, "y1")})); Grow(box, m.Apply({Attr(n, "x2"), Attr(n, "y2")})); break;
    case VKSVG_POLYLINE: case VKSVG_POLYGON:
      for (VK_POINTD p : Points(n.attribute("points").value())) Grow(box, m.Apply(p));
      break;
    case VKSVG_PATH: {
      std::vector<VKSVGSEGMENT> segs;
      ParsePathData(n.attribute("d").value(), segs);
      for (const auto& s : segs) {
        // Counts the points to include. Control points are taken as they are, because a Bezier
        // curve stays inside their hull; the box may therefore be larger than the curve. Closing
        // adds no new point.
        const int k = s.nType == VKSVG_SEG_CUBIC ? 3 : s.nType == VKSVG_SEG_QUAD ? 2 : s.nType == VKSVG_SEG_CLOSE ? 0 : 1;
        for (int i = 0; i < k; ++i) Grow(box, m.Apply(s.Points[i]));
      }
      break;
    }
    case VKSVG_TEXT: {
      std::string t;
      // No font is measured here: a byte of text counts as 0.6 of the font size. Five ASCII
      // letters of size 10 at the origin cover x 0 to 30 and y -10 to 2.
      const double size = ParseLength(Property(n, "font-size", true, t), 16);
      const double x = ParseNumberList(n.attribute("x").value()).empty() ? 0 : ParseNumberList(n.attribute("x").value())[0];
      const double y = ParseNumberList(n.attribute("y").value()).empty() ? 0 : ParseNumberList(n.attribute("y").value())[0];
      std::string text;
      TextOf(n, text, 0);
      rect(x, y - size, size * 0.6 * double(text.size()), size * 1.2);
      break;
    }
    default:
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (!ElementBounds(c, m, box, depth + 1)) return false;
  }
  return true;
}

// The size counts the terminating zero, so a four-character value needs 5 bytes. On an error the
// buffer is left untouched, and an absent attribute is reported apart from an empty one.
int32_t CopyAttr(pugi::xml_node n, const char* name, char* buffer, uint32_t size) {
  if (!name || !buffer || !size) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_attribute a = n.attribute(name);
  if (!a) return VK_ERR_ATTRIBUTE_ABSENT;
  const size_t len = std::strlen(a.value());
  if (len + 1 > size) return VK_ERR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, a.value(), len + 1);
  return 1;
}

}  // namespace

// Overwrites the record without freeing what it held, so a filled record must go through
// V_SvgFreeElement before it is filled again.
int32_t FillElement(HVKSVGNODE node, VKSVGELEMENT& e) {
  const uint32_t size = e.uStructSize;
  e = VKSVGELEMENT{};
  // The caller's size has to survive the reset, because DataOf checks it on later calls.
  e.uStructSize = size;
  auto d = std::make_unique<ElementData>();
  // The copy shares ownership of the document, keeping it alive as long as the record. It is
  // marked as lent so that V_SvgFreeNode leaves it alone.
  d->node = *node;
  d->node.owned = false;
  pugi::xml_node n = node->node;
  e.nType = ElementType(n);
  e.hNode = &d->node;
  d->id = n.attribute("id").value();
  e.pszId = d->id.c_str();
  std::string t;
  d->clip = RefId(Property(n, "clip-path", false, t));
  e.pszClipRef = d->clip.empty() ? nullptr : d->clip.c_str();
  // The result is ignored, so transforms read before a syntax error are kept. The data pointer is
  // taken once the vector has stopped growing.
  ParseTransformList(n.attribute("transform").value(), d->transforms);
  e.nTransforms = int32_t(d->transforms.size());
  e.pTransforms = d->transforms.data();
  ReadStyle(*d, n, e.Style);
  double* g = e.dGeometry;
  switch (e.nType) {
    case VKSVG_RECT: case VKSVG_IMAGE: {
      g[0] = Attr(n, "x"); g[1] = Attr(n, "y"); g[2] = Attr(n, "width"); g[3] = Attr(n, "height");
      // -1 stands for a missing radius, which then copies the other one; if both are missing they
      // clamp to 0. A 20 by 6 rectangle with rx 5 alone gets radii 5 and 3, each limited to half
      // its side.
      double rx = Attr(n, "rx", -1), ry = Attr(n, "ry", -1);
      if (rx < 0) rx = ry;
      if (ry < 0) ry = rx;
      g[4] = std::fmin(std::fmax(rx, 0), g[2] / 2); g[5] = std::fmin(std::fmax(ry, 0), g[3] / 2);
      break;
    }
    case VKSVG_CIRCLE: g[0] = Attr(n, "cx"); g[1] = Attr(n, "cy"); g[2] = Attr(n, "r"); break;
    case VKSVG_ELLIPSE: g[0] = Attr(n, "cx"); g[1] = Attr(n, "cy"); g[2] = Attr(n, "rx"); g[3] = Attr(n, "ry"); break;
    case VKSVG_LINE: g[0] = Attr(n, "x1"); g[1] = Attr(n, "y1"); g[2] = Attr(n, "x2"); g[3] = Attr(n, "y2"); break;
    case VKSVG_POLYLINE: case VKSVG_POLYGON:
      d->points = Points(n.attribute("points").value());
      e.nPoints = int32_t(d->points.size());
      e.pPoints = d->points.data();
      break;
    case VKSVG_PATH:
      // A path whose data breaks off keeps the segments before the fault, as
      // SVG renderers draw them.
      ParsePathData(n.attribute("d").value(), d->segments);
      e.nSegments = int32_t(d->segments.size());
      e.pSegments = d->segments.data();
      break;
    case VKSVG_TEXT: {
      const std::vector<double> xs = ParseNumberList(n.attribute("x").value());
      const std::vector<double> ys = ParseNumberList(n.attribute("y").value());
      // x and y may be lists with a position per character; the first entry places the whole text.
      g[0] = xs.empty() ? 0 : xs[0];
      g[1] = ys.empty() ? 0 : ys[0];
      TextOf(n, d->text, 0);
      e.pszText = d->text.c_str();
      break;
    }
    default: break;
  }
  // From here the record owns the data, and V_SvgFreeElement deletes it through pPrivate.
  e.pPrivate = d.release();
  return 1;
}

// The size is compared before pPrivate is read, so a record of another layout gives null, as does
// one that has been freed.
const ElementData* DataOf(const VKSVGELEMENT* e) {
  return e && e->uStructSize == sizeof(VKSVGELEMENT) ? static_cast<const ElementData*>(e->pPrivate) : nullptr;
}

}  // namespace vksvg

using namespace vksvg;

// Visits direct child elements, skipping text and comments. A callback result other than 1 stops
// the walk and is returned unchanged; flags must be 0.
VK_API(int32_t) V_SvgEnumerateElements(HVKSVGNODE node, int32_t flags, VKSVGENUMPROC callback, void* context) {
  if (!node || !callback || flags) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    for (pugi::xml_node c = node->node.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      // The handle lives on the stack for one pass, so a callback must not keep its address.
      VKSVGNODE child{node->doc, c, false};
      const int32_t rc = callback(&child, context);
      if (rc != 1) return rc;
    }
    return 1;
  });
}

VK_API(int32_t) V_SvgGetElementType(HVKSVGNODE node) {
  return node ? ElementType(node->node) : VK_ERR_INVALID_PARAMETER;
}

VK_API(int32_t) V_SvgGetElementA(HVKSVGNODE node, VKSVGELEMENT* element) {
  if (!node || !element) return VK_ERR_INVALID_PARAMETER;
  // The caller sets uStructSize before the call; a mismatch is refused before anything is written.
  if (element->uStructSize != sizeof(VKSVGELEMENT)) return VK_ERR_RECORD_SIZE;
  return Guard([&] { return FillElement(node, *element); });
}

// The reset clears pPrivate along with the pointers into it, so a second call deletes null. The
// size is kept, leaving the record ready for another fill.
VK_API(int32_t) V_SvgFreeElement(VKSVGELEMENT* element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  delete static_cast<ElementData*>(element->pPrivate);
  const uint32_t size = element->uStructSize;
  *element = VKSVGELEMENT{};
  element->uStructSize = size;
  return 1;
}

VK_API(int32_t) V_SvgSelectNodesA(HVKSVGNODE node, const char* xpath, HVKSVGITERATOR* out) {
  if (!node || !xpath || !*xpath || !out) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    std::unique_ptr<pugi::xpath_query> query;
    // A malformed expression makes pugixml throw; catching it here reports a bad parameter.
    try {
      query = std::make_unique<pugi::xpath_query>(xpath);
    } catch (const pugi::xpath_exception&) {
      return VK_ERR_INVALID_PARAMETER;
    }
    if (!*query) return VK_ERR_INVALID_PARAMETER;
    auto it = std::make_unique<VKSVGITERATOR>();
    it->doc = node->doc;
    // Attribute matches carry no node and are dropped.
    for (const pugi::xpath_node& x : query->evaluate_node_set(node->node))
      if (x.node()) it->nodes.push_back({node->doc, x.node(), false});
    *out = it.release();
    return 1;
  });
}

// Returns 1 with a handle, or 0 at the end with *node left as it was. The handle points into the
// iterator's vector, which no longer changes after selection, and stays valid until
// V_SvgFreeIterator.
VK_API(int32_t) V_SvgIteratorNext(HVKSVGITERATOR iterator, HVKSVGNODE* node) {
  if (!iterator || !node) return VK_ERR_INVALID_PARAMETER;
  if (iterator->next >= iterator->nodes.size()) return 0;
  *node = &iterator->nodes[iterator->next++];
  return 1;
}

VK_API(int32_t) V_SvgFreeIterator(HVKSVGITERATOR iterator) {
  delete iterator;
  return 1;
}

VK_API(int32_t) V_SvgGetElementAttributeValueA(const VKSVGELEMENT* element, const char* name, char* buffer,
                                               uint32_t size) {
  const ElementData* d = DataOf(element);
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] { return CopyAttr(d->node.node, name, buffer, size); });
}

VK_API(int32_t) V_SvgGetNodeAttrValue(HVKSVGNODE node, const char* name, char* buffer, uint32_t size) {
  if (!node) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] { return CopyAttr(node->node, name, buffer, size); });
}

VK_API(int32_t) V_SvgGetLogPen(const VKSVGELEMENT* element, VKSVGLOGPEN* pen) {
  if (!DataOf(element) || !pen) return VK_ERR_INVALID_PARAMETER;
  const VKSVGSTYLE& s = element->Style;
  *pen = VKSVGLOGPEN{};
  // Text is drawn with its fill, so its pen takes the fill colour instead of the stroke.
  if (element->nType == VKSVG_TEXT) {
    pen->lopnColor = s.uFillColor;
    pen->lopnStyle = s.nFillKind == VKSVG_PAINT_NONE ? 5 : 0;
    return 1;
  }
  // Written as a negated comparison so that a NaN width also counts as no stroke.
  if (s.nStrokeKind == VKSVG_PAINT_NONE || !(s.dStrokeWidth > 0)) {
    pen->lopnStyle = 5;
    return 1;
  }
  pen->lopnStyle = s.bDashed ? 1 : 0;
  // Capped before the conversion, since an int32_t cannot hold very large widths. Rounding takes
  // 2.4 to 2 and 0.3 to 0.
  const double w = std::fmin(s.dStrokeWidth, 1e6);
  pen->lopnWidthX = pen->lopnWidthY = int32_t(w + 0.5);
  pen->lopnColor = s.uStrokeColor;
  return 1;
}

// Returns 2 instead of 1 when the fill is currentColor, so the caller can tell that colour from a
// fixed one. Lines, polylines, text and url() fills get style 1 and no colour.
VK_API(int32_t) V_SvgGetLogBrush(const VKSVGELEMENT* element, VKSVGLOGBRUSH* brush) {
  if (!DataOf(element) || !brush) return VK_ERR_INVALID_PARAMETER;
  const VKSVGSTYLE& s = element->Style;
  *brush = VKSVGLOGBRUSH{};
  const bool open = element->nType == VKSVG_LINE || element->nType == VKSVG_POLYLINE || element->nType == VKSVG_TEXT;
  if (open || s.nFillKind == VKSVG_PAINT_NONE || s.nFillKind == VKSVG_PAINT_URL) {
    brush->lbStyle = 1;
    return 1;
  }
  brush->lbColor = s.uFillColor;
  return s.nFillKind == VKSVG_PAINT_CURRENT ? 2 : 1;
}

VK_API(int32_t) V_SvgGetLogFont(const VKSVGELEMENT* element, VKSVGLOGFONT* font) {
  if (!DataOf(element) || !font) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    const VKSVGSTYLE& s = element->Style;
    *font = VKSVGLOGFONT{};
    // Negative height, rounded to a whole number: a font size of 12.5 gives -13.
    font->lfHeight = -int32_t(std::fmin(std::fabs(s.dFontSize), 1e6) + 0.5);
    font->lfWeight = s.nFontWeight;
    font->lfItalic = uint8_t(s.bItalic);
    const char* name = *s.pszFontFamily ? s.pszFontFamily : "Arial";
    // The caller owns this copy and releases it with V_SvgFreeLogFontData; it does not depend on
    // the element record.
    font->pszFaceName = new char[std::strlen(name) + 1];
    std::strcpy(font->pszFaceName, name);
    return 1;
  });
}

VK_API(int32_t) V_SvgFreeLogFontData(VKSVGLOGFONT* font) {
  if (!font) return VK_ERR_INVALID_PARAMETER;
  delete[] font->pszFaceName;
  // Cleared so that a repeated call deletes null.
  font->pszFaceName = nullptr;
  return 1;
}

// The presence of the attribute decides, whatever its value; a null node gives 0.
VK_API(int32_t) V_SvgIsVorkTextPathHandle(HVKSVGNODE node) {
  return node && ElementType(node->node) == VKSVG_PATH && node->node.attribute("vork:text") ? 1 : 0;
}

// Works on the root of the document, whichever of its nodes is passed, and replaces or adds its
// viewBox.
VK_API(int32_t) V_SvgCalculateBounds(HVKSVGNODE document, int32_t flags) {
  if (!document || flags) return VK_ERR_INVALID_PARAMETER;
  return Guard([&]() -> int32_t {
    pugi::xml_node root = document->doc->Root();
    // Starts inverted, so the first finite point sets all four sides.
    double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
      if (!ElementBounds(c, Affine2{}, box, 1)) return VK_ERR_FORMAT;
    // A box without positive width and height, including one no point has reached, becomes the
    // unit square, so the viewBox is not degenerate.
    if (!(box[2] > box[0]) || !(box[3] > box[1])) { box[0] = box[1] = 0; box[2] = box[3] = 1; }
    // The viewBox holds origin and size, not two corners: x from -5 to 15 and y from 0 to 10 give
    // "-5 0 20 10".
    const std::string vb = FormatNumber(box[0]) + " " + FormatNumber(box[1]) + " " + FormatNumber(box[2] - box[0]) +
                           " " + FormatNumber(box[3] - box[1]);
    (root.attribute("viewBox") ? root.attribute("viewBox") : root.append_attribute("viewBox")) = vb.c_str();
    for (const char* a : {"width", "height"})
      if (std::strchr(root.attribute(a).value(), '%')) root.remove_attribute(a);
    return 1;
  });
}
