// Line readers (shape lines with the theme's line styles, connector and
// table border lines), adjust values, guide formulas and placeholder ids.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Pptx.h"
#include "PptxFill.h"
#include "PptxShape.h"
#include "PptxView.h"

namespace {

using pptx_fill_detail::Text;

// (int)(dpi x w / 914400) with w a decimal integer; out-of-range values give 0.
int32_t LineWidthPixels(const char* text, int32_t dpi) {
  // Truncates rather than rounds: 12700 at 96 dpi is 1.33 and gives 1, while 6350 gives 0.
  // PptxView_ReadLine raises that 0 to 1; PptxView_ReadBorderLine keeps it.
  if (!text) return 0;
  // strtoll sets errno on overflow but does not clear it, so a stale value would turn a valid
  // width into 0.
  errno = 0;
  const long long w = std::strtoll(text, nullptr, 10);
  if (errno) return 0;
  const double pixels = static_cast<double>(dpi) * static_cast<double>(w) / 914400.0;
  if (!(pixels > INT_MIN && pixels < INT_MAX)) return 0;
  return static_cast<int32_t>(pixels);
}

// Reads into a scratch fill and keeps only its color, which is 0 if the reader sets none.
uint32_t LineSolidColor(PptxView* view, pugi::xml_node element) {
  PptxFill fill{};
  fill.backColor = 0xFFFFFFFFu;
  fill.kind = kPptxFillNone;
  PptxView_ReadSolidFill(view, element, pugi::xml_node(), &fill);
  return fill.color;
}

}  // namespace

// Long and system variants share the code of their basic pattern. Null and unlisted names give 0.
int32_t PptxView_DashStyle(const char* name) {
  if (!name) return 0;
  static const struct {
    const char* name;
    int32_t style;
  } kDashes[] = {{"dash", 1},         {"lgDash", 1},         {"sysDash", 1},       {"dashDot", 3},
                 {"lgDashDot", 3},    {"sysDashDot", 3},     {"dot", 2},           {"sysDot", 2},
                 {"lgDashDotDot", 4}, {"sysDashDotDot", 4}};
  for (const auto& d : kDashes) {
    if (Pptx_EqualsNoCase(name, d.name)) return d.style;
  }
  return 0;
}

// Changes only what the element states, so calls can be layered: theme entry first, the shape's
// own line second. Dash style 5 means no line, and a missing element sets it.
void PptxView_ReadLine(PptxView* view, pugi::xml_node line, PptxLine* record) {
  if (!record) return;
  if (!line) {
    record->dashStyle = 5;
    return;
  }
  // Color and width are still read after noFill, so a caller that later resets the style has
  // usable values.
  if (Xml_ChildByLocalName(line, "noFill")) record->dashStyle = 5;
  if (const pugi::xml_node solid = Xml_ChildByLocalName(line, "solidFill")) record->color = LineSolidColor(view, solid);
  const Text w(Xml_GetText(line, "w"));
  if (w) record->width = LineWidthPixels(w.text, view->xResolution);
  // A width below one pixel or out of range ends up as 1.
  if (record->width == 0) record->width = 1;
  // noFill wins over a preset dash in the same element.
  if (record->dashStyle != 5) {
    if (const pugi::xml_node dash = Xml_ChildByLocalName(line, "prstDash"))
      record->dashStyle = PptxView_DashStyle(dash.attribute("val") ? dash.attribute("val").value() : nullptr);
  }
}

PptxLine PptxView_ReadChildLine(PptxView* view, pugi::xml_node element) {
  PptxLine line{0, 1, 0, 0xFF000000u};
  PptxView_ReadLine(view, Xml_ChildByLocalName(element, "ln"), &line);
  return line;
}

// Builds the line in layers: the theme entry chosen by lnRef, then ln, then the reference's color
// if ln decides no fill of its own.
PptxLine PptxView_ReadShapeLine(PptxView* view, pugi::xml_node shape, pugi::xml_node ln) {
  PptxLine line{0, 1, 0, 0};
  const pugi::xml_node style = Xml_ChildByLocalName(shape, "style");
  const pugi::xml_node reference = Xml_ChildByLocalName(style, "lnRef");
  const pugi::xml_node fmtScheme = view->currentSlide ? view->currentSlide->fmtScheme : pugi::xml_node();
  const pugi::xml_node list = Xml_ChildByLocalName(fmtScheme, "lnStyleLst");
  if (list && reference) {
    const unsigned long index = std::strtoul(reference.attribute("idx").value(), nullptr, 10);
    // idx counts from 1, and a missing or non-numeric one parses as 0 and selects nothing. The
    // upper limit bounds the walk; idx 3 takes two steps.
    if (index > 0 && index <= 1000) {
      pugi::xml_node entry = list.first_child();
      for (unsigned long i = 1; entry && i < index; ++i) entry = entry.next_sibling();
      if (entry) PptxView_ReadLine(view, entry, &line);
    }
  }
  PptxView_ReadLine(view, ln, &line);
  // A missing ln has just set style 5. With a style reference the line is drawn after all, so the
  // style returns to 0; without one it stays hidden.
  if (style && reference &&
      (!ln || (!Xml_ChildByLocalName(ln, "solidFill") && !Xml_ChildByLocalName(ln, "noFill")))) {
    line.dashStyle = 0;
    line.color = LineSolidColor(view, reference);
  }
  return line;
}

// Takes no theme entry, and a missing ln leaves style 0 because PptxView_ReadLine is not called
// for it.
PptxLine PptxView_ReadConnectorLine(PptxView* view, pugi::xml_node shape, pugi::xml_node ln) {
  PptxLine line{0, 1, 0, 0};
  if (ln) {
    line.dashStyle = 0;
    PptxView_ReadLine(view, ln, &line);
  }
  const pugi::xml_node reference = Xml_ChildByLocalName(Xml_ChildByLocalName(shape, "style"), "lnRef");
  if (!Xml_ChildByLocalName(ln, "solidFill") && reference) {
    line.color = LineSolidColor(view, reference);
    // A reference without a solidFill in ln brings back a line that was set to style 5.
    if (line.dashStyle == 5) line.dashStyle = 0;
  }
  return line;
}

// A border needs a solid fill to exist; otherwise it gets style 5 and width 0. The default width
// is 1 when w is absent.
PptxLine PptxView_ReadBorderLine(PptxView* view, pugi::xml_node border) {
  const pugi::xml_node solid = Xml_ChildByLocalName(border, "SolidFill");
  if (Xml_ChildByLocalName(border, "nofill") || !solid) return PptxLine{5, 0, 0, 0};
  PptxLine line{0, 1, 0, 0};
  line.color = LineSolidColor(view, solid);
  const Text w(Xml_GetText(border, "w"));
  if (w) line.width = LineWidthPixels(w.text, view->xResolution);
  if (const pugi::xml_node dash = Xml_ChildByLocalName(border, "prstDash")) {
    const Text val(Xml_GetText(dash, "val"));
    line.dashStyle = PptxView_DashStyle(val.text);
  }
  return line;
}

void PptxShape_SetDefaults(PptxShape* shape) {
  shape->line = PptxLine{0, 1, 1, 0xFF000000u};
  shape->fill.backColor = 0xFFFFFFFFu;
  shape->fill.kind = kPptxFillNone;
  shape->overlayFill.backColor = 0xFFFFFFFFu;
  shape->overlayFill.kind = kPptxFillNone;
  // -1 marks an adjust value as not given, the same value PptxView_ParseGuideValue returns for a
  // formula it cannot use.
  for (int32_t& a : shape->adj) a = -1;
  shape->shadowScaleX = shape->shadowScaleY = 1;
}

// Accepts only constant formulas: "val 50000" gives 50000 and a bare "val" gives 0, while "value
// 5" or a computed formula gives -1. Larger numbers are held to int32 range.
int32_t PptxView_ParseGuideValue(const char* formula) {
  if (!formula) return -1;
  const char* p = formula;
  if (std::strncmp(p, "val", 3) != 0 || (p[3] != ' ' && p[3] != '\0')) return -1;
  p += 3;
  while (*p == ' ' || *p == '\t') ++p;
  errno = 0;
  const long long value = std::strtoll(p, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}

// "adj" and "adj1" share slot 0, where the later one wins, and "adj8" fills slot 7. Slots without
// a matching guide keep their value.
void PptxView_ReadAdjustValues(pugi::xml_node avLst, int32_t adj[8]) {
  for (pugi::xml_node gd = avLst.first_child(); gd; gd = gd.next_sibling()) {
    const pugi::xml_attribute name = Xml_AttributeNoCase(gd, "name");
    const pugi::xml_attribute formula = Xml_AttributeNoCase(gd, "fmla");
    if (!name || !formula) continue;
    const char* n = name.value();
    int32_t slot = -1;
    if (std::strcmp(n, "adj") == 0) slot = 0;
    else if (std::strncmp(n, "adj", 3) == 0 && n[3] >= '1' && n[3] <= '8' && n[4] == '\0') slot = n[3] - '1';
    if (slot >= 0) adj[slot] = PptxView_ParseGuideValue(formula.value());
  }
}

// Null and unlisted types count as body, code 1.
int32_t PptxView_PlaceholderTypeCode(const char* type) {
  if (!type) return 1;
  if (std::strcmp(type, "title") == 0) return 0;
  if (std::strcmp(type, "body") == 0) return 1;
  if (std::strcmp(type, "ctrTitle") == 0) return 2;
  if (std::strcmp(type, "sldNum") == 0) return 5;
  return 1;
}

// Writes only the fields it finds, so the caller must initialize id beforehand. The result is 1 in
// every case, a null id included.
int PptxView_ReadPlaceholderId(pugi::xml_node nvSpPr, PlaceholderId* id) {
  if (!id) return 1;
  const pugi::xml_node nvPr = nvSpPr.child("p:nvPr");
  if (nvPr) {
    const pugi::xml_node ph = nvPr.child("p:ph");
    if (!ph) {
      // 9 marks a shape that has nvPr but no placeholder element.
      id->typeCode = 9;
    } else {
      if (const pugi::xml_attribute type = ph.attribute("type")) id->typeCode = PptxView_PlaceholderTypeCode(type.value());
      if (const pugi::xml_attribute idx = ph.attribute("idx")) {
        const long long v = std::strtoll(idx.value(), nullptr, 10);
        id->idx = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int32_t>(v);
      }
    }
  }
  const pugi::xml_attribute name = nvSpPr.child("p:cNvPr").attribute("name");
  if (name && *name.value()) {
    std::strncpy(id->name, name.value(), sizeof id->name - 1);
    // strncpy writes no terminator when the name fills the space it was given.
    id->name[sizeof id->name - 1] = '\0';
  }
  return 1;
}
