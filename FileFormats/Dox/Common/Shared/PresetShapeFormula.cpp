// Operands and integer formulas of legacy preset shapes.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PresetShape.h"

namespace {

// Radians in one degree: multiplying by it turns degrees into radians, dividing turns radians back
// into degrees.
constexpr double kDegree = 0.017453292519943295;

// Truncation toward zero; not-a-number gives 0 and values beyond the int32
// range saturate, so no formula reaches undefined behaviour.
int32_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Two's complement wrapping.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Optional white space, an optional sign, then digits up to the first other
// character; saturates at the int32 range.
int32_t Decimal(const char* text) {
  errno = 0;
  // Text without digits gives 0. A number too long even for 64 bits comes back as the largest or
  // smallest long long, so the two checks below still catch it.
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The number after "#" or "@": at most 19 characters, else none (-1).
int32_t ReferenceIndex(const char* text) {
  // The limit counts the whole rest of the text, trailing characters included. An empty rest
  // passes and reads as index 0, so "#" alone means "#0".
  if (std::strlen(text) > 19) return -1;
  return Decimal(text);
}

}  // namespace

// The first character decides: "#n" reads an adjustment, "@n" an earlier result, and other text is
// compared with the names, case and all, before it is read as a number. An unknown word has no
// digits and so ends as 0. The box is left, top, right, bottom, and a null one counts as all
// zeros.
int32_t PresetShape_FormulaOperand(const PresetShapeRecord* record, const char* text,
                                   const int32_t* adjust, const int32_t* results,
                                   const double* box) {
  if (text == nullptr || text[0] == '\0') return 0;
  if (text[0] == '#') {
    const int32_t n = ReferenceIndex(text + 1);
    return n >= 0 && n < kPresetAdjustCount && adjust != nullptr ? adjust[n] : 0;
  }
  if (text[0] == '@') {
    const int32_t n = ReferenceIndex(text + 1);
    return n >= 0 && n < kPresetResultCapacity && results != nullptr ? results[n] : 0;
  }
  static const double kZeroBox[4] = {0, 0, 0, 0};
  const double* b = box != nullptr ? box : kZeroBox;
  const double x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3];
  struct Name {
    const char* name;
    int kind;
  };
  static const Name kNames[] = {
      {"width", 0},       {"height", 1},     {"xcenter", 2},        {"ycenter", 3},
      {"xlimo", 4},       {"ylimo", 4},      {"hasstroke", 5},      {"hasfill", 6},
      {"pixellinewidth", 0}, {"pixelwidth", 0}, {"pixelheight", 1}, {"emuwidth", 7},
      {"emuheight", 8},   {"emuwidth2", 9},  {"emuheight2", 10},
  };
  for (const Name& n : kNames) {
    if (std::strcmp(text, n.name) != 0) continue;
    switch (n.kind) {
      case 0: return Trunc(x1);
      case 1: return Trunc(y1);
      // The sum is truncated before the integer halving, so 0 and 21601 give 10800.
      case 2: return Trunc(x0 + x1) / 2;
      case 3: return Trunc(y0 + y1) / 2;
      case 4: return 0;
      case 5: return record != nullptr && record->pen != nullptr ? 1 : 0;
      case 6: return record != nullptr && record->brush != nullptr ? 1 : 0;
      // Scales so that 65536 in the box becomes 914400; the division is done in double, so 32768
      // gives 457200 instead of 0.
      case 7: return Trunc(x1 / 65536 * 914400);
      case 8: return Trunc(y1 / 65536 * 914400);
      case 9: return Trunc(x1 * 0.5 / 65536 * 914400);
      case 10: return Trunc(y1 * 0.5 / 65536 * 914400);
    }
  }
  return Decimal(text);
}

// Appends one result per call, and "@n" in a later formula finds it by that position. Formulas
// must therefore run in their listed order; an unknown opcode still stores a 0, which keeps the
// numbering of those after it.
void PresetShape_EvalFormula(PresetShapeRecord* record, int32_t opcode, const char* operand1,
                             const char* operand2, const char* operand3, const double* box) {
  if (record == nullptr) return;
  const int32_t v = PresetShape_FormulaOperand(record, operand1, record->adjust, record->results, box);
  const int32_t p1 = PresetShape_FormulaOperand(record, operand2, record->adjust, record->results, box);
  const int32_t p2 = PresetShape_FormulaOperand(record, operand3, record->adjust, record->results, box);
  // Widened so that sums, negations and products are exact in 64 bits before Wrap cuts them to 32.
  const int64_t lv = v, l1 = p1, l2 = p2;
  int32_t r = 0;
  switch (opcode) {
    case PresetOpVal: r = v; break;
    case PresetOpSum: r = Wrap(lv + l1 - l2); break;
    case PresetOpProd:
      if (p2 != 0) {
        // For example 65536 * 65536 wraps to 0, and the quotient is then 0 whatever the divisor.
        const int64_t product = Wrap(lv * l1);  // the product wraps in 32 bits first
        // Dividing in 64 bits keeps the smallest int32 over -1 defined: 2147483648 wraps back to
        // -2147483648.
        r = Wrap(product / l2);
      }
      break;
    // The sum wraps first, then halves toward zero: 3 and 4 give 3, -3 and 0 give -1.
    case PresetOpMid: r = static_cast<int32_t>(static_cast<int64_t>(Wrap(lv + l1)) / 2); break;
    case PresetOpAbs: r = Wrap(lv < 0 ? -lv : lv); break;
    case PresetOpMin: r = v < p1 ? v : p1; break;
    case PresetOpMax: r = v > p1 ? v : p1; break;
    case PresetOpIf: r = v > 0 ? p1 : p2; break;
    case PresetOpMod: {
      const double dv = v, d1 = p1, d2 = p2;
      r = Trunc(std::sqrt(dv * dv + d1 * d1 + d2 * d2));
      break;
    }
    // The first operand is x and the second y. The angle is stored in 65536ths of a degree, the
    // unit the sine, cosine and tangent cases take.
    case PresetOpAtan2: r = Trunc(std::atan2(double(p1), double(v)) / kDegree * 65536); break;
    // The integer division drops the fraction of a degree: 2981888, which is 45.5 * 65536, counts
    // as 45.
    case PresetOpSin: r = Trunc(v * std::sin((p1 / 65536) * kDegree)); break;
    case PresetOpCos: r = Trunc(v * std::cos((p1 / 65536) * kDegree)); break;
    // Scales v by p1 over the length of (p1, p2): 3 and 4 give a factor of 0.6. With both zero the
    // angle is 0 and v stays as it is.
    case PresetOpCosAtan2: r = Trunc(v * std::cos(std::atan2(double(p2), double(p1)))); break;
    case PresetOpSinAtan2: r = Trunc(v * std::sin(std::atan2(double(p2), double(p1)))); break;
    case PresetOpSumAngle: r = Wrap(lv + l1 * 65536 - l2 * 65536); break;
    case PresetOpEllipse:
      if (p1 != 0) {
        const double q = double(v) / double(p1);
        // With v 3 and p1 5 the factor on p2 is 0.8. Past the ellipse the root is not a number,
        // which Trunc turns into 0.
        r = Trunc(p2 * std::sqrt(1 - q * q));  // |v| > |p1| has no point: 0
      }
      break;
    case PresetOpTan: r = Trunc(v * std::tan((p1 / 65536) * kDegree)); break;
    case PresetOpSqrt: r = Trunc(std::sqrt(double(v))); break;
    default: break;
  }
  // A full list drops the new result and leaves the earlier ones untouched.
  if (record->resultCount < 0 || record->resultCount >= kPresetResultCapacity) return;
  record->results[record->resultCount++] = r;
}
