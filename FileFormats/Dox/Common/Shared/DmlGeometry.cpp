// Reading a DrawingML preset shape from the definitions into a DmlGeometry.
#include "DmlGeometry.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "DmlPresetDefinitions.h"
#include "vkbitmap_handle.h"

namespace {

void CopyName(char* out, const char* text) {
  std::strncpy(out, text, kDmlNameCapacity - 1);
  out[kDmlNameCapacity - 1] = '\0';
}

}  // namespace

int32_t DmlShape_FillModeOf(const char* text, int32_t* fill) {
  struct Mode {
    const char* name;
    int32_t fill, mode;
  };
  static const Mode kModes[] = {{"none", 0, DmlFillNone},
                                {"normal", 1, DmlFillNormal},
                                {"darken", 1, DmlFillDarken},
                                {"darkenLess", 1, DmlFillDarkenLess},
                                {"lighten", 1, DmlFillLighten},
                                {"lightenLess", 1, DmlFillLightenLess}};
  for (const Mode& m : kModes) {
    if (std::strcmp(text, m.name) == 0) {
      *fill = m.fill;
      return m.mode;
    }
  }
  *fill = 0;
  return DmlFillNormal;
}

void DmlGeometry::Clear() {
  std::memset(name, 0, sizeof name);
  guideCount = 0;
  guides.clear();
  guideIndex.Reset(0);
  for (DmlAdjust& a : adjusts) {
    std::memset(a.name, 0, sizeof a.name);
    a.value = -1;
  }
  x = y = width = height = 0;
  guideLeft = guideTop = guideWidth = guideHeight = 0;
  pathCount = 0;
  paths.clear();
  rotation = 0;
  flipH = flipV = 0;
  picture = nullptr;
  hasPicture = 0;
  textLeft = textTop = textRight = textBottom = 0;
}

void DmlGeometry::Free() {
  std::vector<DmlGuide>().swap(guides);
  guideIndex.Reset(0);
  std::vector<DmlPath>().swap(paths);
  guideCount = 0;
  pathCount = 0;
}

double DmlGeometry::Operand(const char* text, double scale) const {
  if (text == nullptr) return 0;
  const DmlOperandScope scope{adjusts, guides.data(), guideCount, &guideIndex,
                              guideLeft, guideTop, guideWidth, guideHeight};
  return DmlShape_ResolveOperand(text, std::strlen(text), scope, scale);
}

double DmlGeometry::EvalGuide(pugi::xml_node guide) const {
  const DmlOperandScope scope{adjusts, guides.data(), guideCount, &guideIndex,
                              guideLeft, guideTop, guideWidth, guideHeight};
  return DmlShape_EvalFormula(guide.attribute("fmla").value(), scope);
}

int32_t DmlShape_PrepareGeometry(DmlGeometry* geometry, const pugi::xml_document& definitions,
                                 const char* presetName, const int32_t* adjustValues,
                                 int32_t flipH, int32_t flipV, float rotation, double x, double y,
                                 double width, double height, BITMAPHANDLE* picture) {
  for (DmlAdjust& a : geometry->adjusts) a.value = -1;
  geometry->x = x;
  geometry->y = y;
  geometry->width = width;
  geometry->height = height;
  geometry->guideLeft = 0;
  geometry->guideTop = 0;
  geometry->guideWidth = width;
  geometry->guideHeight = height;
  CopyName(geometry->name, presetName != nullptr ? presetName : "");
  geometry->flipH = flipH;
  geometry->flipV = flipV;
  geometry->rotation = rotation;
  if (picture != nullptr && (picture->Flags & 1u) != 0) {
    geometry->picture = picture;
    geometry->hasPicture = 1;
  }
  pugi::xml_node root = definitions.child("presetShapeDefinitons");
  if (!root) return 1;
  return DmlShape_ReadDefinition(root, geometry, adjustValues);
}

int32_t DmlShape_ReadDefinition(pugi::xml_node root, DmlGeometry* geometry,
                                const int32_t* adjustValues) {
  if (geometry->name[0] == '\0') return 1;
  pugi::xml_node shape = DmlPresetDefinitions_Find(root, geometry->name);
  if (!shape) return 1;
  try {
    int count = 0;
    for (pugi::xml_node gd : shape.child("avLst").children("gd")) {
      if (count == kDmlAdjustCount) break;
      DmlAdjust& adjust = geometry->adjusts[count++];
      CopyName(adjust.name, gd.attribute("name").value());
      const char* formula = gd.attribute("fmla").value();
      // Defaults are written "val <number>".
      adjust.value = std::strlen(formula) > 4
                         ? static_cast<int32_t>(std::strtol(formula + 4, nullptr, 10))
                         : 0;
    }

    // The caller's values are in the order of the shape's own adjust list,
    // whatever kind of handle (or none) moves them.
    if (adjustValues != nullptr) {
      for (int i = 0; i < count; ++i)
        if (adjustValues[i] != -1) geometry->adjusts[i].value = adjustValues[i];
    }

    pugi::xml_node guideList = shape.child("gdLst");
    int32_t guides = 0;
    for (pugi::xml_node gd : guideList.children("gd")) {
      (void)gd;
      ++guides;
    }
    geometry->guides.assign(static_cast<size_t>(guides), DmlGuide{});
    geometry->guideCount = guides;
    geometry->guideIndex.Reset(guides);
    int32_t index = 0;
    for (pugi::xml_node gd : guideList.children("gd")) {
      DmlGuide& guide = geometry->guides[static_cast<size_t>(index++)];
      // Evaluated before it is named: a guide that redefines a name reads the
      // earlier definition in its own formula.
      guide.value = geometry->EvalGuide(gd);
      CopyName(guide.name, gd.attribute("name").value());
      geometry->guideIndex.Add(geometry->guides.data(), index - 1);
    }

    if (pugi::xml_node rect = shape.child("rect")) {
      if (pugi::xml_attribute a = rect.attribute("l")) geometry->textLeft = geometry->Operand(a.value(), 1);
      if (pugi::xml_attribute a = rect.attribute("t")) geometry->textTop = geometry->Operand(a.value(), 1);
      if (pugi::xml_attribute a = rect.attribute("r")) geometry->textRight = geometry->Operand(a.value(), 1);
      if (pugi::xml_attribute a = rect.attribute("b")) geometry->textBottom = geometry->Operand(a.value(), 1);
      // The published "pie" names its corners out of order; a rectangle
      // turned inside out holds no text, so the whole box does.
      if (geometry->textRight < geometry->textLeft || geometry->textBottom < geometry->textTop) {
        geometry->textLeft = geometry->guideLeft;
        geometry->textTop = geometry->guideTop;
        geometry->textRight = geometry->guideLeft + geometry->guideWidth;
        geometry->textBottom = geometry->guideTop + geometry->guideHeight;
      }
    }

    pugi::xml_node pathList = shape.child("pathLst");
    if (!pathList) return 1;
    for (pugi::xml_node p : pathList.children("path")) {
      DmlPath path;
      path.extrusionOk = p.attribute("extrusionOk").as_bool(false) ? 1 : 0;
      path.stroke = p.attribute("stroke").as_bool(true) ? 1 : 0;
      if (pugi::xml_attribute fill = p.attribute("fill")) {
        path.fillMode = DmlShape_FillModeOf(fill.value(), &path.fill);
      }
      path.height = p.attribute("h") ? p.attribute("h").as_double() : geometry->height;
      path.width = p.attribute("w") ? p.attribute("w").as_double() : geometry->width;
      for (pugi::xml_node command = p.first_child(); command; command = command.next_sibling())
        if (command.type() == pugi::node_element) path.commands.push_back(command);
      path.commandCount = static_cast<int32_t>(path.commands.size());
      geometry->paths.push_back(std::move(path));
    }
    geometry->pathCount = static_cast<int32_t>(geometry->paths.size());
    return 1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}
