// Guide operands and formulas of DrawingML shape geometry.
#include <cmath>
#include <cstdint>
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

bool LooksNumeric(const char* text, size_t length) {
  if (length == 1) return IsDigit(text[0]);
  return (IsDigit(text[0]) || text[0] == '-') && IsDigit(text[1]);
}

// Built-in names are at most five characters; packed lower-case into an
// integer they compare in one step.
constexpr uint64_t Pack(const char* name) {
  uint64_t key = 0;
  for (int i = 0; name[i] != '\0'; ++i) key = key << 8 | static_cast<uint8_t>(name[i]);
  return key;
}

enum Base { kLeft, kTop, kRight, kBottom, kWidth, kHeight, kShort, kLong, kConstant };

struct BuiltIn {
  uint64_t key;
  Base base;
  double operand;  // divisor, or the constant
};

constexpr BuiltIn kBuiltIns[] = {
    {Pack("l"), kLeft, 1},        {Pack("t"), kTop, 1},          {Pack("r"), kRight, 1},
    {Pack("b"), kBottom, 1},      {Pack("w"), kWidth, 1},        {Pack("h"), kHeight, 1},
    {Pack("hc"), kWidth, 2},      {Pack("vc"), kHeight, 2},      {Pack("ss"), kShort, 1},
    {Pack("ls"), kLong, 1},       {Pack("wd2"), kWidth, 2},      {Pack("wd3"), kWidth, 3},
    {Pack("wd4"), kWidth, 4},     {Pack("wd5"), kWidth, 5},      {Pack("wd6"), kWidth, 6},
    {Pack("wd8"), kWidth, 8},     {Pack("wd10"), kWidth, 10},    {Pack("wd12"), kWidth, 12},
    {Pack("wd32"), kWidth, 32},
    {Pack("hd2"), kHeight, 2},    {Pack("hd3"), kHeight, 3},     {Pack("hd4"), kHeight, 4},
    {Pack("hd5"), kHeight, 5},    {Pack("hd6"), kHeight, 6},     {Pack("hd8"), kHeight, 8},
    {Pack("hd10"), kHeight, 10},  {Pack("ssd2"), kShort, 2},     {Pack("ssd4"), kShort, 4},
    {Pack("ssd6"), kShort, 6},    {Pack("ssd8"), kShort, 8},     {Pack("ssd16"), kShort, 16},
    {Pack("ssd32"), kShort, 32},  {Pack("cd2"), kConstant, 10800000},
    {Pack("cd3"), kConstant, 7200000},   {Pack("cd4"), kConstant, 5400000},
    {Pack("cd8"), kConstant, 2700000},   {Pack("3cd4"), kConstant, 16200000},
    {Pack("3cd8"), kConstant, 8100000},  {Pack("5cd8"), kConstant, 13500000},
    {Pack("7cd8"), kConstant, 18900000},
};

int32_t FindBuiltIn(const char* text, size_t length) {
  if (length > 5) return -1;
  uint64_t key = 0;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key = key << 8 | static_cast<uint8_t>(c);
  }
  for (size_t i = 0; i < sizeof kBuiltIns / sizeof kBuiltIns[0]; ++i)
    if (kBuiltIns[i].key == key) return static_cast<int32_t>(i);
  return -1;
}

double BuiltInValue(const BuiltIn& b, const DmlOperandScope& s) {
  const double w = s.width, h = s.height, ss = w < h ? w : h;
  switch (b.base) {
    case kLeft: return s.left;
    case kTop: return s.top;
    case kRight: return s.left + w;
    case kBottom: return s.top + h;
    case kWidth: return w / b.operand;
    case kHeight: return h / b.operand;
    case kShort: return ss / b.operand;
    case kLong: return w < h ? h : w;
    case kConstant: return b.operand;
  }
  return 0;
}

bool LookUpBuiltIn(const char* text, size_t length, const DmlOperandScope& s, double* value) {
  const int32_t i = FindBuiltIn(text, length);
  if (i < 0) return false;
  *value = BuiltInValue(kBuiltIns[i], s);
  return true;
}

// name is a stored name (a kDmlNameCapacity array); text may be longer than
// any stored name, which it then cannot equal.
bool NameEquals(const char* name, const char* text, size_t length) {
  if (length >= static_cast<size_t>(kDmlNameCapacity)) return false;
  // Most candidates differ in the first character (or are empty).
  return name[0] == text[0] && name[length] == '\0' && std::memcmp(name, text, length) == 0;
}

size_t HashName(const char* text, size_t length) {
  size_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(text[i])) * 1099511628211ull;
  return hash;
}

}  // namespace

void DmlGuideIndex::Reset(int32_t guideCount) {
  size_t size = 16;
  while (size < static_cast<size_t>(guideCount < 0 ? 0 : guideCount) * 2) size <<= 1;
  slots_.assign(guideCount > 0 ? size : 0, 0);
  mask_ = slots_.empty() ? 0 : size - 1;
}

void DmlGuideIndex::Add(const DmlGuide* guides, int32_t index) {
  if (slots_.empty()) return;
  const char* name = guides[index].name;
  const size_t length = std::strlen(name);
  for (size_t slot = HashName(name, length) & mask_;; slot = (slot + 1) & mask_) {
    if (slots_[slot] == 0 || NameEquals(guides[slots_[slot] - 1].name, name, length)) {
      slots_[slot] = index + 1;  // a later definition of a name replaces the earlier
      return;
    }
  }
}

int32_t DmlGuideIndex::Find(const DmlGuide* guides, const char* name, size_t length) const {
  if (slots_.empty()) return -1;
  for (size_t slot = HashName(name, length) & mask_;; slot = (slot + 1) & mask_) {
    if (slots_[slot] == 0) return -1;
    if (NameEquals(guides[slots_[slot] - 1].name, name, length)) return slots_[slot] - 1;
  }
}

int32_t DmlShape_LookupAdjust(const DmlAdjust* adjusts, const char* name) {
  if (adjusts == nullptr || name == nullptr) return -1;
  for (int i = 0; i < kDmlAdjustCount; ++i)
    if (std::strcmp(adjusts[i].name, name) == 0) return adjusts[i].value;
  return -1;
}

bool DmlShape_NumericOperand(const char* text, size_t length, double* number) {
  if (text == nullptr || length == 0 || !LooksNumeric(text, length)) return false;
  // Digits up to the first other character.
  long long value = 0;
  size_t i = text[0] == '-' ? 1 : 0;
  for (; i < length && IsDigit(text[i]); ++i) {
    if (value > (INT64_MAX - 9) / 10) {  // saturates, as a long conversion does
      value = INT64_MAX;
      break;
    }
    value = value * 10 + (text[i] - '0');
  }
  if (text[0] == '-') value = -value;
  *number = static_cast<double>(value);
  return true;
}

int32_t DmlShape_FindBuiltIn(const char* text, size_t length) {
  return text == nullptr ? -1 : FindBuiltIn(text, length);
}

double DmlShape_BuiltInValue(int32_t builtIn, const DmlOperandScope& scope) {
  if (builtIn < 0 || builtIn >= static_cast<int32_t>(sizeof kBuiltIns / sizeof kBuiltIns[0]))
    return 0;
  return BuiltInValue(kBuiltIns[builtIn], scope);
}

double DmlShape_ResolveOperand(const char* text, size_t length, const DmlOperandScope& scope,
                               double scale) {
  if (text == nullptr || length == 0) return 0;
  double number = 0;
  if (DmlShape_NumericOperand(text, length, &number)) return number * scale;
  double value = 0;
  if (LookUpBuiltIn(text, length, scope, &value)) return value;
  if (scope.adjusts != nullptr) {
    for (int i = 0; i < kDmlAdjustCount; ++i)
      if (NameEquals(scope.adjusts[i].name, text, length)) return scope.adjusts[i].value;
  }
  if (scope.guides != nullptr) {
    if (scope.index != nullptr) {
      const int32_t i = scope.index->Find(scope.guides, text, length);
      return i >= 0 ? scope.guides[i].value : 0;
    }
    // Some shapes define a name twice; the latest definition holds.
    for (int32_t i = scope.guideCount - 1; i >= 0; --i)
      if (NameEquals(scope.guides[i].name, text, length)) return scope.guides[i].value;
  }
  return 0;
}

double DmlShape_GuideOperand(const char* text, const DmlAdjust* adjusts, const DmlGuide* guides,
                             int32_t guideCount, double left, double top, double width,
                             double height, double scale) {
  if (text == nullptr) return 0;
  const DmlOperandScope scope{adjusts, guides, guideCount, nullptr, left, top, width, height};
  return DmlShape_ResolveOperand(text, std::strlen(text), scope, scale);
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

void DmlShape_SplitOperands(const char* p, const char* texts[3], size_t lengths[3]) {
  // Up to three space-separated operands, each cut to the name capacity;
  // later ones are dropped.
  for (int i = 0; i < 3; ++i) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ') ++n;
    texts[i] = p;
    lengths[i] = n < kDmlNameCapacity - 1 ? n : kDmlNameCapacity - 1;
    p += n;
  }
}

double DmlShape_ApplyOperator(DmlFormulaOperator op, double x, double y, double z) {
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

double DmlShape_EvalFormula(const char* formula, const DmlOperandScope& scope) {
  int32_t operands = 0, length = 0;
  const DmlFormulaOperator op = DmlShape_ParseFormulaOperator(formula, &operands, &length);
  if (op == DmlOpNone) return 0;

  const char* texts[3] = {"", "", ""};
  size_t lengths[3] = {0, 0, 0};
  DmlShape_SplitOperands(formula + length, texts, lengths);
  auto operand = [&](int i) { return DmlShape_ResolveOperand(texts[i], lengths[i], scope, 1); };
  const double x = operand(0);
  const double y = operands >= 2 ? operand(1) : 0;
  const double z = operands >= 3 ? operand(2) : 0;
  return DmlShape_ApplyOperator(op, x, y, z);
}

double DmlShape_EvalGuideFormula(pugi::xml_node guide, const DmlAdjust* adjusts,
                                 const DmlGuide* guides, int32_t guideCount, double left,
                                 double top, double width, double height) {
  const DmlOperandScope scope{adjusts, guides, guideCount, nullptr, left, top, width, height};
  return DmlShape_EvalFormula(guide.attribute("fmla").value(), scope);
}
