// The working record of one DrawingML preset shape: its adjust values,
// guides, text rectangle and paths, read from the preset definitions.
#ifndef VK_DML_GEOMETRY_H
#define VK_DML_GEOMETRY_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

struct BITMAPHANDLE;

constexpr int kDmlAdjustCount = 8;
constexpr int kDmlNameCapacity = 128;

struct DmlAdjust {
  char name[kDmlNameCapacity];
  int32_t value;  // -1: no value
};

struct DmlGuide {
  char name[kDmlNameCapacity];
  double value;
};

enum DmlFillMode : int32_t {
  DmlFillNormal = 0, DmlFillNone = 1, DmlFillDarken = 2, DmlFillDarkenLess = 3,
  DmlFillLighten = 4, DmlFillLightenLess = 5,
};

struct DmlPath {
  int32_t commandCount = 0;
  std::vector<pugi::xml_node> commands;  // refer into the parsed definitions
  int32_t stroke = 1;
  int32_t fill = 1;
  int32_t fillMode = DmlFillNormal;
  int32_t extrusionOk = 0;
  double height = 0;  // the path's own coordinate space
  double width = 0;
};

// Finds the latest guide of a name in constant time; shapes with hundreds of
// guides would otherwise spend most of their drawing in name comparisons.
class DmlGuideIndex {
 public:
  void Reset(int32_t guideCount);
  void Add(const DmlGuide* guides, int32_t index);
  int32_t Find(const DmlGuide* guides, const char* name, size_t length) const;

 private:
  std::vector<int32_t> slots_;  // guide index + 1; 0 = empty
  size_t mask_ = 0;
};

struct DmlGeometry {
  char name[kDmlNameCapacity];
  int32_t guideCount;
  std::vector<DmlGuide> guides;
  DmlGuideIndex guideIndex;
  DmlAdjust adjusts[kDmlAdjustCount];
  double x, y, width, height;
  double guideLeft, guideTop, guideWidth, guideHeight;
  int32_t pathCount;
  std::vector<DmlPath> paths;
  float rotation;  // degrees, clockwise
  int32_t flipH, flipV;
  BITMAPHANDLE* picture;
  int32_t hasPicture;
  double textLeft, textTop, textRight, textBottom;

  DmlGeometry() { Clear(); }
  void Clear();
  void Free();
  double Operand(const char* text, double scale) const;
  double EvalGuide(pugi::xml_node guide) const;
};

enum DmlFormulaOperator : int32_t {
  DmlOpNone = 0, DmlOpMulDiv, DmlOpAddSub, DmlOpAddDiv, DmlOpIfElse, DmlOpAbs, DmlOpAt2,
  DmlOpCat2, DmlOpCos, DmlOpMax, DmlOpMin, DmlOpMod, DmlOpPin, DmlOpSat2, DmlOpSin, DmlOpSqrt,
  DmlOpTan, DmlOpVal,
};

// The number of child nodes of any kind.
int32_t DmlXml_CountChildren(pugi::xml_node node);

// 1, or -1 when memory runs out.
int32_t DmlShape_PrepareGeometry(DmlGeometry* geometry, const pugi::xml_document& definitions,
                                 const char* presetName, const int32_t* adjustValues,
                                 int32_t flipH, int32_t flipV, float rotation, double x, double y,
                                 double width, double height, BITMAPHANDLE* picture);
int32_t DmlShape_ReadDefinition(pugi::xml_node root, DmlGeometry* geometry,
                                const int32_t* adjustValues);
int32_t DmlShape_LookupAdjust(const DmlAdjust* adjusts, const char* name);
// The fill mode a path's "fill" text names; *fill says whether it fills at all.
int32_t DmlShape_FillModeOf(const char* text, int32_t* fill);
double DmlShape_GuideOperand(const char* text, const DmlAdjust* adjusts, const DmlGuide* guides,
                             int32_t guideCount, double left, double top, double width,
                             double height, double scale);
DmlFormulaOperator DmlShape_ParseFormulaOperator(const char* formula, int32_t* operandCount,
                                                 int32_t* operatorLength);
double DmlShape_EvalGuideFormula(pugi::xml_node guide, const DmlAdjust* adjusts,
                                 const DmlGuide* guides, int32_t guideCount, double left,
                                 double top, double width, double height);

// The same with the guides found through an index (null: searched in turn).
struct DmlOperandScope {
  const DmlAdjust* adjusts;
  const DmlGuide* guides;
  int32_t guideCount;
  const DmlGuideIndex* index;
  double left, top, width, height;
};
double DmlShape_ResolveOperand(const char* text, size_t length, const DmlOperandScope& scope,
                               double scale);
double DmlShape_EvalFormula(const char* formula, const DmlOperandScope& scope);

// The pieces of operand resolution, for programs compiled ahead of drawing.
// A numeric operand's value (digits up to the first other character).
bool DmlShape_NumericOperand(const char* text, size_t length, double* number);
// A built-in name's number (case-insensitive), or -1.
int32_t DmlShape_FindBuiltIn(const char* text, size_t length);
double DmlShape_BuiltInValue(int32_t builtIn, const DmlOperandScope& scope);
// The operand texts after the operator, each cut to the name capacity.
void DmlShape_SplitOperands(const char* operands, const char* texts[3], size_t lengths[3]);
double DmlShape_ApplyOperator(DmlFormulaOperator op, double x, double y, double z);

#endif
