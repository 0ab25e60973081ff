// The document's registry of VML shape types and the evaluation of their
// formulas for one shape.
#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxVmlRead.h"
#include "DocxXml.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_vml_types_detail {

// Turns an angle counted in 1/65536 of a degree into radians. For example, 5898240 is 90 degrees
// and becomes about 1.5708.
constexpr double kFdToRadians = 0.017453292519943295 / 65536.0;

// Copies at most limit characters; the terminator comes on top of that. Longer text is cut, not
// refused. The caller owns the block, and null means the allocation failed.
char* CopyText(const char* text, size_t limit) {
  size_t length = std::strlen(text);
  if (length > limit) length = limit;
  auto* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Releases the type together with the blocks it owns, the type itself last because the other
// pointers are read from it. It doesn't unlink the type, so the caller must read next beforehand.
void FreeType(DocxVmlShapeType* type) {
  V_LocalFree(type->textBoxRect, VK_SRC);
  V_LocalFree(type->textPath, VK_SRC);
  V_LocalFree(type->pathText, VK_SRC);
  V_LocalFree(type->formulas, VK_SRC);
  V_LocalFree(type, VK_SRC);
}

// -1 absent, else 1 or 0.
int32_t TriState(const pugi::xml_node& element, const char* name) {
  const pugi::xml_attribute value = element.attribute(name);
  return value ? DocxVml_ReadBoolean(value.value()) : -1;
}

struct FormulaName {
  const char* name;
  int32_t code;
};
// The codes are the case numbers in DocxVml_ApplyFormula, so the two must change together.
constexpr FormulaName kFormulaNames[] = {
    {"val", 0},   {"sum", 1},       {"prod", 2},      {"mid", 3},       {"abs", 4},       {"min", 5},
    {"max", 6},   {"if", 7},        {"mod", 8},       {"atan2", 9},     {"sin", 10},      {"cos", 11},
    {"cosatan2", 12}, {"sinatan2", 13}, {"sumangle", 14}, {"ellipse", 15}, {"tan", 16}, {"sqrt", 17}};

}  // namespace docx_vml_types_detail

// Decides by the first letter, so "t", "true" and "yes" all give 1. Only "on" needs a second
// letter, to tell it from "off". Null, empty and unknown text give 0.
int32_t DocxVml_ReadBoolean(const char* text) {
  if (!text) return 0;
  switch (text[0]) {
    case '1': case 't': case 'T': case 'y': case 'Y': return 1;
    case 'o': case 'O': return text[1] == 'n' || text[1] == 'N';
    default: return 0;
  }
}

// Returns the number of slots passed, not of numbers stored. Slots with an empty or unreadable
// item aren't written, so callers must fill values with defaults first. "1,,2" stores 1 in slot 0
// and 2 in slot 2, leaves slot 1 alone and returns 3.
int32_t DocxVml_ReadNumbers(const char* text, double* values, int32_t count) {
  if (!text || !values) return 0;
  int32_t read = 0;
  const char* p = text;
  for (int32_t guard = 0; *p && read < count && guard < kDocxVmlPathTextCapacity; ++guard) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ',') {
      ++read;  // an empty item keeps its slot
      ++p;
      continue;
    }
    if (!*p) break;
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    if (end == p) {
      // Not a number: skip to the next separator.
      while (*p && *p != ',' && *p != ' ') ++p;
    } else {
      // strtod also accepts "inf" and "nan", which would spoil later arithmetic.
      values[read] = std::isfinite(value) ? value : 0;
      p = end;
      while (*p && *p != ',' && *p != ' ') ++p;  // a unit suffix
    }
    while (*p == ' ' || *p == '\t') ++p;
    ++read;
    // Takes the one comma that ends this item, so that only a further comma counts as an empty
    // slot. A trailing comma therefore adds nothing: "5," returns 1.
    if (*p == ',') ++p;
  }
  return read;
}

int32_t DocxVml_FormulaOpcode(const char* name) {
  using docx_vml_types_detail::kFormulaNames;
  if (!name) return 18;
  for (const auto& entry : kFormulaNames)
    if (std::strcmp(entry.name, name) == 0) return entry.code;
  // 18 has no case in DocxVml_ApplyFormula, so an unknown function evaluates to 0.
  return 18;
}

int DocxVml_ParseFormulas(DocxVmlShapeType* type, pugi::xml_node_struct* formulasNode) {
  if (!type) return VK_ERR_INVALID_PARAMETER;
  auto* list = static_cast<DocxVmlFormula*>(
      V_LocalAllocInit(kDocxVmlFormulaCapacity, sizeof(DocxVmlFormula), VK_SRC));
  if (!list) return VK_ERR_NO_MEMORY;
  // The old list goes only once the new one is allocated, so running out of memory leaves the
  // earlier formulas usable.
  V_LocalFree(type->formulas, VK_SRC);
  type->formulas = list;
  type->formulaCount = 0;
  for (pugi::xml_node f = pugi::xml_node(formulasNode).child("v:f"); f && type->formulaCount < kDocxVmlFormulaCapacity;
       f = f.next_sibling("v:f")) {
    // Each v:f takes an entry, even with a missing or empty eqn, so an entry's index stays equal
    // to its element's position.
    DocxVmlFormula& entry = list[type->formulaCount++];
    const char* eqn = f.attribute("eqn").value();
    // One function name and three operands, each cut to 10 characters plus terminator. "sum 100 20
    // 5" becomes code 1 with operands "100", "20" and "5"; a fifth word is ignored.
    char words[4][11] = {};
    int32_t word = 0;
    for (const char* p = eqn; *p && word < 4;) {
      while (*p == ' ') ++p;
      if (!*p) break;
      size_t n = 0;
      while (*p && *p != ' ') {
        if (n < 10) words[word][n++] = *p;
        ++p;
      }
      ++word;
    }
    // Without any word the entry becomes code 0 with empty operands, which evaluates to 0.
    entry.op = word > 0 ? DocxVml_FormulaOpcode(words[0]) : 0;
    for (int i = 0; i < 3; ++i) std::memcpy(entry.operands[i], words[i + 1], sizeof entry.operands[i]);
  }
  return VK_SUCCESS;
}

// Registers one shape type. The first definition of an id wins and later ones are dropped. The
// result is 0 on every path, so it doesn't tell whether a type was added.
int DocxDrawing_AddShapeType(DocxDocument* document, pugi::xml_node_struct* node) {
  using namespace docx_vml_types_detail;
  if (!document || !node) return 0;
  const pugi::xml_node element(node);
  const char* id = element.attribute("id").value();
  for (const DocxVmlShapeType* t = document->vmlShapeTypes; t; t = t->next)
    if (std::strcmp(t->id, id) == 0) return 0;
  if (document->vmlShapeTypeCount >= kDocxVmlMaxShapeTypes) return 0;
  auto* type = static_cast<DocxVmlShapeType*>(V_LocalAllocInit(1, sizeof(DocxVmlShapeType), VK_SRC));
  if (!type) return 0;
  // Linked in before its attributes are read, so the document's list owns the type from here on
  // and DocxVml_FreeShapeTypes will release it. Appending at the tail keeps the order of
  // registration.
  if (document->vmlShapeTypesTail)
    document->vmlShapeTypesTail->next = type;
  else
    document->vmlShapeTypes = type;
  document->vmlShapeTypesTail = type;
  ++document->vmlShapeTypeCount;
  std::strncpy(type->id, id, sizeof type->id - 1);
  if (const pugi::xml_attribute path = element.attribute("path"))
    type->pathText = CopyText(path.value(), kDocxVmlPathTextCapacity * 1000);
  if (const pugi::xml_attribute size = element.attribute("coordsize")) {
    // The zeros stand in for items that aren't given: "21600" alone yields width 21600 and height
    // 0.
    double pair[2] = {0, 0};
    DocxVml_ReadNumbers(size.value(), pair, 2);
    type->coordWidth = pair[0];
    type->coordHeight = pair[1];
    type->hasCoordSize = 1;
  }
  if (const pugi::xml_attribute kind = element.attribute("o:spt")) {
    type->hasShapeKind = 1;
    type->shapeKind = static_cast<int32_t>(std::strtol(kind.value(), nullptr, 10));
  }
  if (const pugi::xml_attribute adj = element.attribute("adj")) {
    DocxVml_ReadNumbers(adj.value(), type->adjust, kDocxVmlAdjustCount);
    for (int i = 0; i < 2; ++i) {
      const double a = type->adjust[i];
      // Converting a double outside the int32_t range is undefined, so such values become 0.
      // 10800.7 is truncated to 10800, and 3000000000 gives 0.
      type->firstAdjust[i] = a > -2147483648.0 && a < 2147483647.0 ? static_cast<int32_t>(a) : 0;
    }
  }
  type->stroked = TriState(element, "stroked");
  type->filled = TriState(element, "filled");
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "v:formulas") == 0) {
      type->hasFormulas = 1;
      DocxVml_ParseFormulas(type, child.internal_object());
    } else if (std::strcmp(name, "v:path") == 0) {
      const pugi::xml_attribute v = child.attribute("v");
      // The v text only replaces a path attribute that was already copied; on its own it is
      // ignored. The copy is made before the old text is freed, so a failed allocation keeps the
      // old path.
      if (v && type->pathText) {
        char* replaced = CopyText(v.value(), 999);
        if (replaced) {
          V_LocalFree(type->pathText, VK_SRC);
          type->pathText = replaced;
        }
      }
      if (const pugi::xml_attribute box = child.attribute("textboxrect")) {
        V_LocalFree(type->textBoxRect, VK_SRC);
        type->textBoxRect = CopyText(box.value(), kDocxVmlPathTextCapacity);
      }
    } else if (std::strcmp(name, "v:textpath") == 0) {
      auto* format = static_cast<DocxShapeTextFormat*>(V_LocalAllocInit(1, sizeof(DocxShapeTextFormat), VK_SRC));
      if (!format) continue;
      DocxShapeTextFormat::Init(format);
      DocxVml_ParseTextPath(document, child.internal_object(), format);
      // If there are several v:textpath children, the last one allocated replaces the earlier
      // ones.
      V_LocalFree(type->textPath, VK_SRC);
      type->textPath = format;
    }
  }
  return 0;
}

void DocxDrawing_CollectShapeTypes(DocxDocument* document, pugi::xml_node_struct* const* elements, int32_t count) {
  if (!document || !elements) return;
  for (int32_t i = 0; i < count; ++i) DocxDrawing_AddShapeType(document, elements[i]);
}

// Scans a part at most once, recognised by its pointer, and remembers up to 8 parts; beyond that,
// parts are not scanned. A part without xml isn't marked, so it can still be collected later.
void DocxVml_CollectPartShapeTypes(DocxDocument* document, const DocxXmlPart* part) {
  if (!document || !part || !part->xml) return;
  for (int32_t i = 0; i < document->vmlTypesPartCount; ++i)
    if (document->vmlTypesParts[i] == part) return;
  if (document->vmlTypesPartCount >= 8) return;
  document->vmlTypesParts[document->vmlTypesPartCount++] = part;
  // Every v:shapetype of the part in document order, walked without
  // recursion: parts may nest elements arbitrarily deep.
  const pugi::xml_node root = *part->xml;
  pugi::xml_node node = root.first_child();
  while (node && document->vmlShapeTypeCount < kDocxVmlMaxShapeTypes) {
    if (std::strcmp(node.name(), "v:shapetype") == 0) DocxDrawing_AddShapeType(document, node.internal_object());
    // Goes down first. At a leaf, the loop below climbs until some ancestor has a next sibling,
    // and reaching the root ends the walk.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
}

// The id is compared byte for byte. The returned type still belongs to the document and is valid
// until DocxVml_FreeShapeTypes.
DocxVmlShapeType* DocxVml_FindShapeType(const DocxDocument* document, const char* id) {
  if (!document || !id) return nullptr;
  for (DocxVmlShapeType* t = document->vmlShapeTypes; t; t = t->next)
    if (std::strcmp(t->id, id) == 0) return t;
  return nullptr;
}

void DocxVml_FreeShapeTypes(DocxDocument* document) {
  if (!document) return;
  for (DocxVmlShapeType* t = document->vmlShapeTypes; t;) {
    DocxVmlShapeType* next = t->next;
    docx_vml_types_detail::FreeType(t);
    t = next;
  }
  // Head, tail and count are reset together, since DocxDrawing_AddShapeType would otherwise append
  // to a freed tail.
  document->vmlShapeTypes = document->vmlShapeTypesTail = nullptr;
  document->vmlShapeTypeCount = 0;
}

// Computes one formula from resolved operands; v, p1 and p2 are its first, second and third. Codes
// come from DocxVml_FormulaOpcode.
double DocxVml_ApplyFormula(int32_t op, double v, double p1, double p2) {
  using docx_vml_types_detail::kFdToRadians;
  double r = 0;
  switch (op) {
    case 0: r = v; break;
    case 1: r = v + p1 - p2; break;
    // A missing third operand arrives as 0, so a product without a divisor gives 0.
    case 2: r = p2 == 0 ? 0 : v * p1 / p2; break;
    case 3: r = (v + p1) / 2; break;
    case 4: r = std::fabs(v); break;
    case 5: r = v < p1 ? v : p1; break;
    case 6: r = v > p1 ? v : p1; break;
    // Strictly positive: v = 0 selects p2.
    case 7: r = v > 0 ? p1 : p2; break;
    case 8: r = std::sqrt(v * v + p1 * p1 + p2 * p2); break;
    // The second operand is the y side. v = 1 and p1 = 1 give 45 degrees, returned as 2949120.
    case 9: r = std::atan2(p1, v) / 0.017453292519943295 * 65536.0; break;
    case 10: r = v * std::sin(p1 * kFdToRadians); break;
    case 11: r = v * std::cos(p1 * kFdToRadians); break;
    // Scales v by the cosine of the direction (p1, p2), and the next case by its sine: v = 10, p1
    // = 3, p2 = 4 give 6 and 8.
    case 12: r = v * std::cos(std::atan2(p2, p1)); break;
    case 13: r = v * std::sin(std::atan2(p2, p1)); break;
    // Here p1 and p2 are whole degrees, while v and the result are in 1/65536 degree.
    case 14: r = v + p1 * 65536.0 - p2 * 65536.0; break;
    case 15: {
      if (p1 == 0) break;
      const double q = v / p1;
      // Height of an ellipse at v, with half axes p1 and p2: v = 3, p1 = 5, p2 = 10 give 8. Beyond
      // the half axis the root is NaN, which the final check turns into 0.
      r = p2 * std::sqrt(1 - q * q);
      break;
    }
    case 16: r = v * std::tan(p1 * kFdToRadians); break;
    case 17: r = std::sqrt(v); break;
    default: r = 0; break;
  }
  // Square roots of negatives and huge operands must not reach the path
  // drawer and the engine.
  return std::isfinite(r) ? r : 0;
}

// Evaluates the formulas in list order, so earlier results are already stored when later operands
// are resolved. Results are written into the type, which shapes can share, so they hold only until
// its next evaluation.
int DocxVml_EvalFormulas(DocxDocument* document, const int32_t* strokeFill, DocxVmlShapeType* type, double width,
                         double height, double originX, double originY) {
  if (!document || !type) return VK_ERR_INVALID_PARAMETER;
  for (int32_t i = 0; type->formulas && i < type->formulaCount && i < kDocxVmlFormulaCapacity; ++i) {
    DocxVmlFormula& f = type->formulas[i];
    double operand[3];
    for (int k = 0; k < 3; ++k)
      operand[k] = f.operands[k][0]
                       ? DocxVml_FormulaOperand(document, f.operands[k], strokeFill, type->adjust,
                                                kDocxVmlAdjustCount, type->formulas, kDocxVmlFormulaCapacity,
                                                width, height, originX, originY)
                       : 0;
    // Needed besides the check on the result, because some functions hide a bad operand: atan2 of
    // an infinity is finite.
    for (double& value : operand)
      if (!std::isfinite(value)) value = 0;
    f.result = DocxVml_ApplyFormula(f.op, operand[0], operand[1], operand[2]);
  }
  // Reached even when the type has no formulas, so the caller gets the callback's status in either
  // case.
  return DocxCallStatusCallback(document->status);
}
