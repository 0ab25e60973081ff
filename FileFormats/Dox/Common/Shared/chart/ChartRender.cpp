// The chart entry: a chart part's chart space read into the model and drawn
// in one call, through the 3D pie road or the general driver. Parts whose
// writer bound other prefixes to the chart namespaces are read through a
// copy carrying the usual ones.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "ChartDraw.h"
#include "ChartReaders.h"

namespace chart_render_detail {

// Turns a chart space element into drawing calls. Chart_RenderChartSpace has NeedsNormalising
// check the prefixes and, if they are unusual, lets Chart_NormalisePrefixes build a renamed copy,
// because the lookups here go by literal names such as c:chart. Render then takes a plot with a 3D
// pie through ReadPie3D and Chart_DrawPie3D, and the other groups it can draw through
// Chart_ReadChartSpace and Chart_DrawChart. Both models are local to Render and freed before it
// returns. A part with nothing to draw counts as success, 1.
constexpr const char* kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr int kMaxPie3DValues = kChartMaxPoints;

struct NsBinding {
  std::string prefix;  // empty for the default namespace
  std::string uri;
};

// Null means a namespace whose names keep the prefix they have.
const char* WantedPrefix(const std::string& uri) {
  if (uri == kChartNs) return "c";
  if (uri == kMainNs) return "a";
  if (uri == kRelNs) return "r";
  return nullptr;
}

// Bindings declared on an element, appended to the scope.
void PushBindings(const pugi::xml_node& node, std::vector<NsBinding>* scope) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    if (!std::strcmp(name, "xmlns")) scope->push_back({"", a.value()});
    else if (!std::strncmp(name, "xmlns:", 6)) scope->push_back({name + 6, a.value()});
  }
}

// Gives a name its usual prefix: x:chart becomes c:chart when x is bound to the chart namespace.
// The scope is searched from its end because inner bindings are pushed last and shadow outer ones.
// An unbound prefix leaves the name as it is.
std::string Rename(const char* name, const std::vector<NsBinding>& scope, bool attribute) {
  const char* colon = std::strchr(name, ':');
  const std::string prefix = colon ? std::string(name, size_t(colon - name)) : std::string();
  const char* local = colon ? colon + 1 : name;
  // Unprefixed attributes are in no namespace.
  if (attribute && !colon) return name;
  for (size_t i = scope.size(); i-- > 0;)
    if (scope[i].prefix == prefix) {
      // The innermost binding decides even when its namespace is a foreign one; looking further
      // out would find a shadowed binding.
      const char* wanted = WantedPrefix(scope[i].uri);
      return wanted ? std::string(wanted) + ":" + local : std::string(name);
    }
  return name;
}

bool NeedsNormalising(const pugi::xml_node& root) {
  if (std::strcmp(root.name(), "c:chartSpace")) return true;
  // Any binding of the chart namespaces to another prefix, anywhere.
  for (pugi::xml_node n = root; n; ) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      const bool declares = !std::strcmp(name, "xmlns") || !std::strncmp(name, "xmlns:", 6);
      if (!declares) continue;
      const char* wanted = WantedPrefix(a.value());
      // Both forms begin with the five letters of xmlns, so a colon at index 5 tells a prefixed
      // binding from the default one. A default binding to one of the three namespaces counts as
      // unusual too, since its names carry no prefix.
      const char* prefix = name[5] == ':' ? name + 6 : "";
      if (wanted && std::strcmp(wanted, prefix)) return true;
    }
    // Document order without recursion: down to the first child, else up to the nearest ancestor
    // with a next sibling. The climb stops at root, so the chart space's own siblings are not
    // visited.
    if (n.first_child()) n = n.first_child();
    else {
      while (n && !n.next_sibling() && n != root) n = n.parent();
      if (!n || n == root) break;
      n = n.next_sibling();
    }
  }
  return false;
}

// Fills the pie from the first series' caches. Returns 1, 2 for no series, or -1 when memory runs
// out; in each case what was allocated stays in pie for the caller to free. Absent elements are
// null nodes and read as 0 or an empty string.
int ReadPie3D(const pugi::xml_node& chart, const pugi::xml_node& plot, const pugi::xml_node& group,
              ChartDrawContext* context, ChartPie3D* pie) {
  const pugi::xml_node view = chart.child("c:view3D");
  pie->rotY = view.child("c:rotY").attribute("val").as_int();
  pie->rotX = view.child("c:rotX").attribute("val").as_int();
  pie->firstSliceAngle = group.child("c:firstSliceAng").attribute("val").as_int();
  const pugi::xml_node ser = group.child("c:ser");
  if (!ser) return 2;  // nothing to draw
  const char* name = ser.child("c:tx").child("c:strRef").child("c:strCache").child("c:pt").child("c:v").child_value();
  if (name[0]) {
    pie->name = ChartMem_StrDup(name);
    if (!pie->name) return -1;
  }
  if (const pugi::xml_node cache = ser.child("c:cat").child("c:strRef").child("c:strCache")) {
    int count = 0;
    // The points are counted first, up to the bound, and the second walk stops at that count, so
    // the array fits exactly. Entries are placed by their order in the cache.
    for (pugi::xml_node pt = cache.child("c:pt"); pt && count < kMaxPie3DValues; pt = pt.next_sibling("c:pt")) ++count;
    if (count > 0) {
      pie->categories = static_cast<char**>(ChartMem_Alloc(sizeof(char*) * size_t(count)));
      if (!pie->categories) return -1;
      pie->categoryCount = count;
      int i = 0;
      for (pugi::xml_node pt = cache.child("c:pt"); pt && i < count; pt = pt.next_sibling("c:pt"), ++i)
        if (const pugi::xml_node v = pt.child("c:v")) {
          pie->categories[i] = ChartMem_StrDup(v.child_value());
          if (!pie->categories[i]) return -1;
        }
    }
  }
  if (const pugi::xml_node cache = ser.child("c:val").child("c:numRef").child("c:numCache")) {
    int count = 0;
    for (pugi::xml_node pt = cache.child("c:pt"); pt && count < kMaxPie3DValues; pt = pt.next_sibling("c:pt")) ++count;
    if (count > 0) {
      pie->values = static_cast<double*>(ChartMem_Alloc(sizeof(double) * size_t(count)));
      if (!pie->values) return -1;
      pie->valueCount = count;
      int i = 0;
      for (pugi::xml_node pt = cache.child("c:pt"); pt && i < count; pt = pt.next_sibling("c:pt"), ++i) {
        const double v = pt.child("c:v").text().as_double();
        pie->values[i] = std::isfinite(v) ? v : 0;
      }
    }
  }
  if (pie->valueCount > 0) {
    pie->colours = static_cast<ChartFill*>(ChartMem_Alloc(sizeof(ChartFill) * size_t(pie->valueCount)));
    if (!pie->colours) return -1;
    pie->colourCount = pie->valueCount;
    // Palette B when the second theme kind is 1, palette A otherwise.
    uint32_t palette[6];
    const int32_t kind = context->themeKind2 == 1 ? 1 : 0, kind2 = 0;
    Chart_SetDefaultPalette(palette, &kind, &kind2);
    // Number of passes through the six colours, rounded up: 7 values make 2. More passes mean a
    // stronger tint step, for example -(0.16 + 0.016) = -0.176 for 5, and the step is held at -1.
    const int groups = (pie->valueCount + 5) / 6;
    double s = 0;
    if (groups == 2) s = -0.07;
    else if (groups == 3) s = -0.12;
    else if (groups == 4) s = -0.16;
    else if (groups > 4) s = -(0.16 + (groups - 4) * 0.016);
    if (s < -1) s = -1;
    if (s != 0)
      for (uint32_t& c : palette) Chart_TintIfSet(&c, s);
    for (int i = 0; i < pie->valueCount; ++i) {
      uint32_t colour = palette[i % 6];
      // The pass this value falls in, from 1. Later passes are tinted again on top of the
      // palette's own tint: with 13 values s is -0.12, and value 12 is in pass 3 and gets a
      // further -0.24.
      const int group6 = (i + 6) / 6;
      if (group6 >= 2 && s != 0) Chart_TintIfSet(&colour, std::max(-1.0, (group6 - 1) * s));
      pie->colours[i].kind = 0;
      pie->colours[i].colour = colour;
    }
    const pugi::xml_node scheme = pugi::xml_node(context->theme).child("a:clrScheme");
    pugi::xml_node overrides = ser;
    // When the plot also holds a flat pie group, the point overrides come from that group's first
    // series instead.
    if (const pugi::xml_node flat = plot.child("c:pieChart")) overrides = flat.child("c:ser");
    pugi::xml_node dPt = overrides.child("c:dPt");
    for (int i = 0; i < pie->valueCount && dPt; ++i) {
      const pugi::xml_node spPr = dPt.child("c:spPr");
      const pugi::xml_attribute idx = dPt.child("c:idx").attribute("val");
      // dPt moves on only after a match, so overrides are taken in ascending order of c:idx.
      if (!spPr || !idx || idx.as_int() != i) continue;
      ChartFill fill{};
      if (const pugi::xml_node solid = spPr.child("a:solidFill")) Chart_ReadColorChoice(scheme, solid, &fill);
      else if (const pugi::xml_node gradient = spPr.child("a:gradFill")) Chart_ReadGradientFill(scheme, gradient, &fill);
      // The 3D pie paints with the fill's colour alone, so a gradient is marked as a plain fill as
      // well.
      fill.kind = 0;
      pie->colours[i] = fill;
      dPt = dPt.next_sibling("c:dPt");
    }
  }
  pie->depth = 75;
  return 1;
}

bool HasDrawableGroup(const pugi::xml_node& plot) {
  static const char* const kDrawn[7] = {"c:scatterChart", "c:radarChart", "c:areaChart", "c:lineChart",
                                        "c:barChart",     "c:bar3DChart", "c:pieChart"};
  for (const char* name : kDrawn)
    if (plot.child(name)) return true;
  return false;
}

// Reads and draws a chart space that already carries the usual prefixes. A 3D pie group takes
// precedence over any other group in the plot.
int Render(ChartDrawContext* context, vkdrw::Engine* engine, const pugi::xml_node& chartSpace,
           const ChartRect* target) {
  const pugi::xml_node chart = chartSpace.child("c:chart");
  const pugi::xml_node plot = chart.child("c:plotArea");
  if (!chart || !plot) return 1;
  if (const pugi::xml_node group = plot.child("c:pie3DChart")) {
    ChartPie3D pie{};
    int status;
    try {
      status = ReadPie3D(chart, plot, group, context, &pie);
      if (status == 1) status = Chart_DrawPie3D(engine, context, &pie, target);
      else if (status == 2) status = 1;
    } catch (...) {
      status = -284;
    }
    // Outside the try block, so the model is freed after success, failure and exception alike.
    pie.Free();
    return status;
  }
  if (!HasDrawableGroup(plot)) return 1;
  ChartSpace space{};
  int status;
  try {
    status = Chart_ReadChartSpace(chartSpace, &space, context);
    if (status == 1) status = Chart_DrawChart(context, &space, engine, target);
  } catch (const std::bad_alloc&) {
    status = -1;
  } catch (...) {
    status = -284;
  }
  space.Free();
  return status;
}

}  // namespace chart_render_detail

// The copy is built in the caller's document, which is emptied first and must outlive the returned
// node. Gives a null node when the element, once renamed, is not c:chartSpace.
pugi::xml_node Chart_NormalisePrefixes(const pugi::xml_node& chartSpace, void* documentPointer) {
  namespace d = chart_render_detail;
  pugi::xml_document* document = static_cast<pugi::xml_document*>(documentPointer);
  if (!chartSpace || !document) return pugi::xml_node();
  document->reset();
  // Bindings in scope at the chart space, from its ancestors.
  std::vector<d::NsBinding> scope;
  std::vector<pugi::xml_node> ancestors;
  for (pugi::xml_node a = chartSpace.parent(); a && a.type() == pugi::node_element; a = a.parent()) ancestors.push_back(a);
  // Ancestors were collected from the inside out; pushing them in reverse leaves the nearest one
  // last, where Rename looks first.
  for (size_t i = ancestors.size(); i-- > 0;) d::PushBindings(ancestors[i], &scope);
  // Iterative copy: a deep file must not deepen our stack.
  struct Frame {
    pugi::xml_node source, copy;
    size_t scopeSize;  // the scope's size outside this element
  };
  std::vector<Frame> stack;
  std::vector<d::NsBinding> rootScope = scope;
  d::PushBindings(chartSpace, &rootScope);
  const std::string rootName = d::Rename(chartSpace.name(), rootScope, false);
  if (rootName != "c:chartSpace") return pugi::xml_node();
  pugi::xml_node root = document->append_child(rootName.c_str());
  for (pugi::xml_attribute a = chartSpace.first_attribute(); a; a = a.next_attribute())
    root.append_attribute(d::Rename(a.name(), rootScope, true).c_str()) = a.value();
  scope.swap(rootScope);
  stack.push_back({chartSpace, root, scope.size()});
  // The next child to copy for each open element. It grows and shrinks in step with stack.
  std::vector<pugi::xml_node> cursor{chartSpace.first_child()};
  while (!stack.empty()) {
    pugi::xml_node& next = cursor.back();
    if (!next) {
      // Leaving an element drops the bindings it declared.
      scope.resize(stack.back().scopeSize);
      stack.pop_back();
      cursor.pop_back();
      continue;
    }
    const pugi::xml_node source = next;
    // Advanced before anything is pushed: next refers into cursor, and the push_back at the end of
    // the loop may move its storage.
    next = next.next_sibling();
    pugi::xml_node parentCopy = stack.back().copy;
    if (source.type() == pugi::node_pcdata || source.type() == pugi::node_cdata) {
      parentCopy.append_child(pugi::node_pcdata).set_value(source.value());
      continue;
    }
    if (source.type() != pugi::node_element) continue;
    const size_t before = scope.size();
    d::PushBindings(source, &scope);
    pugi::xml_node copy = parentCopy.append_child(d::Rename(source.name(), scope, false).c_str());
    for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      // Declarations below the root are not carried over; renamed elements rely on those put on
      // the root at the end.
      if (!std::strcmp(name, "xmlns") || !std::strncmp(name, "xmlns:", 6)) continue;
      copy.append_attribute(d::Rename(name, scope, true).c_str()) = a.value();
    }
    stack.push_back({source, copy, before});
    cursor.push_back(source.first_child());
  }
  // The usual bindings on the copy's root, for anyone who saves it.
  root.remove_attribute("xmlns");
  if (!root.attribute("xmlns:c")) root.append_attribute("xmlns:c") = d::kChartNs;
  if (!root.attribute("xmlns:a")) root.append_attribute("xmlns:a") = d::kMainNs;
  if (!root.attribute("xmlns:r")) root.append_attribute("xmlns:r") = d::kRelNs;
  return root;
}

// An absent chart space gives 1 even when the other arguments are null, since it is tested first.
// Exceptions end here as -1 for lack of memory and -284 for the rest.
int Chart_RenderChartSpace(ChartDrawContext* context, vkdrw::Engine* engine, const pugi::xml_node& chartSpace,
                           const ChartRect* target) {
  namespace d = chart_render_detail;
  if (!chartSpace) return 1;
  if (!context || !engine || !target) return -13;
  try {
    if (d::NeedsNormalising(chartSpace)) {
      // Owns the nodes that normal refers to, so it has to stay in scope until Render has
      // returned.
      pugi::xml_document copy;
      const pugi::xml_node normal = Chart_NormalisePrefixes(chartSpace, &copy);
      if (!normal) return 1;
      return d::Render(context, engine, normal, target);
    }
    return d::Render(context, engine, chartSpace, target);
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (...) {
    return -284;
  }
}
