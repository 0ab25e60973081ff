// Guide operands and formulas of DrawingML shape geometry.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "DmlGeometry.h"

namespace {

// The angle constant every conversion here uses, so shapes keep the same
// rounding wherever they are drawn.
constexpr double kPi = 3.14159265;
constexpr double kAngleUnitsPerHalfTurn = 10800000.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool LooksNumeric(const char* text) {
  if (IsDigit(text[0]) && text[1] == '\0') return true;
  return (IsDigit(text[0]) || text[0] == '-') && IsDigit(text[1]);
}

bool BuiltIn(const char* text, double w, double h, double l, double t, double* value) {
  struct Divided {
    const char* name;
    double divisor;
  };
  static const Divided kWidth[] = {{"wd2", 2}, {"wd3", 3}, {"wd4", 4}, {"wd5", 5}, {"wd6", 6},
                                   {"wd8", 8}, {"wd10", 10}, {"wd32", 32}};
  static const Divided kHeight[] = {{"hd2", 2}, {"hd3", 3}, {"hd4", 4}, {"hd5", 5},
                                    {"hd6", 6}, {"hd8", 8}, {"hd10", 10}};
  static const Divided kShort[] = {{"ssd2", 2}, {"ssd4", 4}, {"ssd6", 6},
                                   {"ssd8", 8}, {"ssd16", 16}, {"ssd32", 32}};
  static const Divided kAngles[] = {{"cd2", 10800000}, {"cd3", 7200000}, {"cd4", 5400000},
                                    {"cd8", 2700000}, {"3cd4", 16200000}, {"3cd8", 8100000},
                                    {"5cd8", 13500000}, {"7cd8", 18900000}};
  const double ss = w < h ? w : h;
  struct Plain {
    const char* name;
    double value;
  };
  const Plain kPlain[] = {{"l", l}, {"t", t}, {"r", l + w}, {"b", t + h}, {"w", w}, {"h", h},
                          {"hc", w / 2}, {"vc", h / 2}, {"ss", ss}, {"ls", w < h ? h : w}};
  for (const Plain& p : kPlain)
    if (strcasecmp(text, p.name) == 0) return *value = p.value, true;
  for (const Divided& d : kWidth)
    if (strcasecmp(text, d.name) == 0) return *value = w / d.divisor, true;
  for (const Divided& d : kHeight)
    if (strcasecmp(text, d.name) == 0) return *value = h / d.divisor, true;
  for (const Divided& d : kShort)
    if (strcasecmp(text, d.name) == 0) return *value = ss / d.divisor, true;
  for (const Divided& d : kAngles)
    if (strcasecmp(text, d.name) == 0) return *value = d.divisor, true;
  return false;
}

}  // namespace

int32_t DmlShape_LookupAdjust(const DmlAdjust* adjusts, const char* name) {
  if (adjusts == nullptr || name == nullptr) return -1;
  for (int i = 0; i < kDmlAdjustCount; ++i)
    if (std::strcmp(adjusts[i].name, name) == 0) return adjusts[i].value;
  return -1;
}

double DmlShape_GuideOperand(const char* text, const DmlAdjust* adjusts, const DmlGuide* guides,
                             int32_t guideCount, double left, double top, double width,
                             double height, double scale) {
  if (text == nullptr || text[0] == '\0') return 0;
  if (LooksNumeric(text)) return static_cast<double>(std::strtol(text, nullptr, 10)) * scale;
  double value = 0;
  if (BuiltIn(text, width, height, left, top, &value)) return value;
  if (adjusts != nullptr) {
    for (int i = 0; i < kDmlAdjustCount; ++i)
      if (std::strcmp(adjusts[i].name, text) == 0) return adjusts[i].value;
  }
  if (guides != nullptr) {
    // Some shapes define a name twice; the latest definition holds.
    for (int32_t i = guideCount - 1; i >= 0; --i)
      if (std::strcmp(guides[i].name, text) == 0) return guides[i].value;
  }
  return 0;
}

DmlFormulaOperator DmlShape_ParseFormulaOperator(const char* formula, int32_t* operandCount,
                                                 int32_t* operatorLength) {
  struct Operator {
    const char* text;
    DmlFormulaOperator kind;
    int32_t operands;
  };
  static const Operator kOperators[] = {
      {"*/", DmlOpMulDiv, 3}, {"+-", DmlOpAddSub, 3}, {"+/", DmlOpAddDiv, 3},
      {"?:", DmlOpIfElse, 3}, {"abs", DmlOpAbs, 1},   {"at2", DmlOpAt2, 2},
      {"cat2", DmlOpCat2, 3}, {"cos", DmlOpCos, 2},   {"max", DmlOpMax, 2},
      {"min", DmlOpMin, 2},   {"mod", DmlOpMod, 3},   {"pin", DmlOpPin, 3},
      {"sat2", DmlOpSat2, 3}, {"sin", DmlOpSin, 2},   {"sqrt", DmlOpSqrt, 1},
      {"tan", DmlOpTan, 2},   {"val", DmlOpVal, 1},
  };
  if (operandCount != nullptr) *operandCount = 0;
  if (operatorLength != nullptr) *operatorLength = 0;
  if (formula == nullptr) return DmlOpNone;
  for (const Operator& op : kOperators) {
    const size_t length = std::strlen(op.text);
    if (strncasecmp(formula, op.text, length) == 0) {
      if (operandCount != nullptr) *operandCount = op.operands;
      if (operatorLength != nullptr) *operatorLength = static_cast<int32_t>(length);
      return op.kind;
    }
  }
  return DmlOpNone;
}

double DmlShape_EvalGuideFormula(pugi::xml_node guide, const DmlAdjust* adjusts,
                                 const DmlGuide* guides, int32_t guideCount, double left,
                                 double top, double width, double height) {
  const char* formula = guide.attribute("fmla").value();
  int32_t operands = 0, length = 0;
  const DmlFormulaOperator op = DmlShape_ParseFormulaOperator(formula, &operands, &length);
  if (op == DmlOpNone) return 0;

  // Up to three space-separated operand texts; later ones are dropped.
  char texts[3][kDmlNameCapacity] = {};
  const char* p = formula + length;
  for (int i = 0; i < 3; ++i) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ') ++n;
    const size_t kept = n < kDmlNameCapacity - 1 ? n : kDmlNameCapacity - 1;
    std::memcpy(texts[i], p, kept);
    p += n;
  }
  auto operand = [&](int i) {
    return DmlShape_GuideOperand(texts[i], adjusts, guides, guideCount, left, top, width, height,
                                 1);
  };
  const double x = operand(0);
  const double y = operands >= 2 ? operand(1) : 0;
  const double z = operands >= 3 ? operand(2) : 0;
  const double toRadians = kPi / kAngleUnitsPerHalfTurn;

  switch (op) {
    case DmlOpMulDiv: return x * y / z;
    case DmlOpAddSub: return x + y - z;
    case DmlOpAddDiv: return (x + y) / z;
    case DmlOpIfElse: return x > 0 ? y : z;
    case DmlOpAbs: return std::fabs(x);
    case DmlOpAt2: return kAngleUnitsPerHalfTurn * std::atan2(y, x) / kPi;
    case DmlOpCat2: return x * std::cos(std::atan2(z, y));
    case DmlOpCos: return x * std::cos(y * toRadians);
    case DmlOpMax: return x > y ? x : y;
    case DmlOpMin: return x < y ? x : y;
    case DmlOpMod: return std::sqrt(x * x + y * y + z * z);
    case DmlOpPin: return y < x ? x : (y < z ? y : z);
    case DmlOpSat2: return x * std::sin(std::atan2(z, y));
    case DmlOpSin: return x * std::sin(y * toRadians);
    case DmlOpSqrt: return std::sqrt(x);
    case DmlOpTan: return x * std::tan(y * toRadians);
    case DmlOpVal: return x;
    case DmlOpNone: break;
  }
  return 0;
}
