// Numbers under spreadsheet format codes: section choice by sign, literals,
// the 0 # ? placeholders, one decimal point and digit grouping. The code is
// cut to 255 characters and everything works in fixed stack buffers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NumFmt.h"

namespace numfmt_number_detail {

constexpr size_t kCodeLimit = 255;
// Room for the digits of the largest double (309) and their group marks.
constexpr size_t kIntegerRoom = 512;
// Holds the 309 digits "%.0f" writes for the largest double, and the terminator.
constexpr size_t kTextRoom = 400;

// Bounded writer over a caller's buffer. Characters past the room are dropped, with one byte kept
// free; the text has no terminator until Finish is called.
struct NumFmtSink {
  char* data;
  size_t room;  // bytes including the terminator
  size_t length;
  void Put(char c) {
    if (length + 1 < room) data[length++] = c;
  }
  void Put(const char* text) {
    while (*text) Put(*text++);
  }
  void Finish() { data[length < room ? length : room - 1] = 0; }
};

bool IsPlaceholder(char c) { return c == '0' || c == '#' || c == '?'; }

// Decimal digits of an unsigned integer; returns the length.
size_t WriteUnsigned(unsigned long long n, char* text) {
  char reversed[24];
  size_t length = 0;
  // Tests after the first round, so that 0 still yields the digit "0".
  do {
    reversed[length++] = char('0' + n % 10);
    n /= 10;
  } while (n);
  for (size_t i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];
  text[length] = 0;
  return length;
}

// A magnitude below 2^52 as its integer part and seven decimals, rounded
// as printf's "%.7f" rounds (to nearest, ties to even).
struct FixedSeven {
  unsigned long long integer;
  unsigned long long decimals;  // 0 to 9999999
};

FixedSeven ToFixedSeven(double magnitude) {
  // Taking the whole part off a double is exact, so the error in scaled comes from the
  // multiplication alone.
  const double whole = std::floor(magnitude);
  FixedSeven f{static_cast<unsigned long long>(whole), 0};
  const long double scaled = static_cast<long double>(magnitude - whole) * 10000000.0L;
  const long double below = std::floor(scaled);
  if (std::fabs(scaled - below - 0.5L) < 1e-9L) {
    // Within reach of a tie: let the C library decide, as the text would.
    char text[48];
    std::snprintf(text, sizeof text, "%.7f", magnitude);
    const char* point = std::strchr(text, '.');
    f.integer = std::strtoull(text, nullptr, 10);
    f.decimals = point ? std::strtoull(point + 1, nullptr, 10) : 0;
    return f;
  }
  f.decimals = static_cast<unsigned long long>(std::nearbyint(scaled));
  // Rounding can reach a full unit: 0.99999999 scales to 9999999.9, rounds to 10000000 and becomes
  // integer 1 with decimals 0.
  if (f.decimals >= 10000000ull) {
    f.decimals -= 10000000ull;
    ++f.integer;
  }
  return f;
}

// The fixed number as text, seven decimals, optionally without trailing zeros.
void WriteFixedSeven(const FixedSeven& f, char* text, bool trimZeros) {
  size_t length = WriteUnsigned(f.integer, text);
  text[length++] = '.';
  unsigned long long d = f.decimals;
  // Filled from the right over a fixed seven places, which keeps leading zeros: decimals 500 is
  // written as "0000500".
  for (int i = 6; i >= 0; --i) {
    text[length + size_t(i)] = char('0' + d % 10);
    d /= 10;
  }
  length += 7;
  text[length] = 0;
  if (!trimZeros) return;
  while (text[length - 1] == '0') text[--length] = 0;
  // When the decimals were all zeros the point goes too: 0.000000001 becomes "0".
  if (text[length - 1] == '.') text[--length] = 0;
}

// The magnitude as decimal text: whole numbers as integers, others with
// seven decimals less their trailing zeros. Non-whole values also give
// their fixed form for the rounding step.
bool NumberText(double magnitude, char* text, size_t size, FixedSeven* fixed) {
  // From 2^63 on the digits come from printf instead of an integer conversion. A false return
  // means that fixed was not set.
  if (magnitude >= 9223372036854775808.0) {
    std::snprintf(text, size, "%.0f", magnitude);
    return false;
  }
  // Doubles from 2^52 on have no fractional part, so they are whole without a test; this also
  // keeps ToFixedSeven within its range.
  if (magnitude >= 4503599627370496.0 || magnitude == std::floor(magnitude)) {
    WriteUnsigned(static_cast<unsigned long long>(magnitude), text);
    return false;
  }
  *fixed = ToFixedSeven(magnitude);
  WriteFixedSeven(*fixed, text, true);
  return true;
}

// Splits text in place at '.', ignoring empty runs: the first two runs.
void SplitAtPoints(char* text, const char** first, const char** second) {
  *first = "";
  *second = nullptr;
  // The results point into text, which must outlive them, and rewriting that buffer calls for a
  // new split. second stays null when there is no second run.
  int found = 0;
  char* p = text;
  while (*p && found < 2) {
    while (*p == '.') ++p;
    if (!*p) break;
    char* start = p;
    while (*p && *p != '.') ++p;
    if (*p) *p++ = 0;
    if (found++ == 0) *first = start;
    else *second = start;
  }
}

// strchr also finds the terminating zero of its string, hence the extra test on c.
bool IsDroppedLetter(char c) { return std::strchr(",@DEHMSYdehmsy", c) != nullptr && c != 0; }

// Literals unquoted and unescaped, layout characters reduced to what shows,
// brackets and date letters dropped.
void CleanSection(const char* section, char* out, size_t room) {
  NumFmtSink sink{out, room, 0};
  const char* p = section;
  while (*p) {
    const char c = *p;
    if (c == '"') {
      ++p;
      while (*p && *p != '"') sink.Put(*p++);
      if (*p) ++p;
    } else if (c == '*') {
      // "*x" asks for x as filler up to the cell width; there is no width here, so both characters
      // vanish.
      ++p;
      if (*p) ++p;
    } else if (c == '_') {
      // "_x" leaves a gap as wide as x, reduced here to one space.
      sink.Put(' ');
      ++p;
      if (*p) ++p;
    } else if (c == '\\') {
      ++p;
      if (*p) sink.Put(*p++);
    } else if (c == '[') {
      while (*p && *p != ']') ++p;
      if (*p) ++p;
    } else if (IsDroppedLetter(c)) {
      // The character that moves into its place is kept unexamined.
      ++p;
      if (*p) sink.Put(*p++);
    } else {
      sink.Put(*p++);
    }
  }
  sink.Finish();
}

int CountPlaceholders(const char* pattern) {
  // A null pattern, which SplitAtPoints leaves for a code without decimals, counts as 0.
  int n = 0;
  for (; pattern && *pattern; ++pattern) n += IsPlaceholder(*pattern);
  return n;
}

}  // namespace numfmt_number_detail

// Turns the magnitude into decimal text, then lays its digits over the chosen section's
// placeholders. With "#,##0.00", 1234.567 has its decimals rounded to "57", the integer digits
// placed right to left as "1,234", and the two joined as "1,234.57".
void NumFmt_FormatNumber(const char* code, char* out, int outSize, double value) {
  namespace d = numfmt_number_detail;
  if (!code || !out || outSize <= 0) return;
  std::memset(out, 0, size_t(outSize));
  d::NumFmtSink result{out, size_t(outSize), 0};
  // Infinity and NaN are handled first, since the digit routines convert to integers.
  if (!std::isfinite(value)) {
    result.Put("#NUM!");
    result.Finish();
    return;
  }
  const bool negative = value < 0;
  double magnitude = negative ? -value : value;
  char text[d::kTextRoom];
  d::FixedSeven fixed{0, 0};
  bool hasFixed = d::NumberText(magnitude, text, sizeof text, &fixed);

  char whole[d::kCodeLimit + 1];
  const size_t codeLength = strnlen(code, d::kCodeLimit);
  std::memcpy(whole, code, codeLength);
  whole[codeLength] = 0;
  char pieces[d::kCodeLimit + 1];
  // Two copies are needed: the split writes terminators into pieces, while whole stays intact for
  // the search for conditions below.
  std::memcpy(pieces, whole, codeLength + 1);
  const char* sections[3] = {nullptr, nullptr, nullptr};
  int sectionCount = 0;
  for (char* p = pieces; *p && sectionCount < 3;) {
    char* start = p;
    while (*p && *p != ';') ++p;
    const bool more = *p == ';';
    if (more) *p++ = 0;
    if (*start) sections[sectionCount++] = start;
  }

  const char* section = sectionCount ? sections[0] : nullptr;
  bool minus = false;
  if (negative) {
    // A negative section of its own says how the sign is shown, so the minus is added just when
    // the first section has to serve.
    if (sectionCount >= 2) section = sections[1];
    else minus = true;
  } else if (value == 0) {
    // Zero takes the third section if there is one. Otherwise a code that mentions ">0" or "<0"
    // without "=0" leaves it blank.
    if (sectionCount == 3) {
      section = sections[2];
    } else if ((std::strstr(whole, ">0") || std::strstr(whole, "<0")) && !std::strstr(whole, "=0")) {
      result.Finish();
      return;
    }
    std::strcpy(text, "0");
    hasFixed = false;
  }

  if (!section || !std::strcmp(section, "General")) {
    if (minus) result.Put('-');
    result.Put(text);
    result.Finish();
    return;
  }
  if (!std::strcmp(section, "@")) {
    result.Put(text);
    result.Finish();
    return;
  }
  // Read from the raw section, because CleanSection drops the commas.
  const bool grouping = std::strchr(section, ',') != nullptr;

  char cleaned[d::kCodeLimit + 1];
  d::CleanSection(section, cleaned, sizeof cleaned);
  const char *integerPattern, *fractionPattern;
  d::SplitAtPoints(cleaned, &integerPattern, &fractionPattern);
  const int decimals = d::CountPlaceholders(fractionPattern);

  char digits[d::kTextRoom];
  std::memcpy(digits, text, std::strlen(text) + 1);
  const char *integerDigits, *fractionDigits;
  d::SplitAtPoints(digits, &integerDigits, &fractionDigits);
  // ToFixedSeven gives at most seven decimals, so decimals is 0 to 6 here and stays inside the
  // table below.
  if (hasFixed && fractionDigits && int(std::strlen(fractionDigits)) > decimals) {
    // Half up on the magnitude to the shown decimals, carried into the
    // integer part; done on the seven-decimal digits, so exact.
    static const unsigned long long kHalfUnits[7] = {5000000, 500000, 50000, 5000, 500, 50, 5};
    d::FixedSeven rounded = fixed;
    // Adds half of the last shown place; the later digits are then simply not used. 2.345 with two
    // decimals: 3450000 + 50000 = 3500000, which shows as 2.35.
    rounded.decimals += kHalfUnits[decimals];
    if (rounded.decimals >= 10000000ull) {
      rounded.decimals -= 10000000ull;
      ++rounded.integer;
    }
    d::WriteFixedSeven(rounded, digits, false);
    // digits was rewritten, so the earlier pointers no longer mark its parts.
    d::SplitAtPoints(digits, &integerDigits, &fractionDigits);
  }

  // Integer part, right to left; the leftmost placeholder takes every
  // remaining high-order digit.
  char integerOut[d::kIntegerRoom];
  // The buffer is filled from its end towards its start; the text begins at begin, and characters
  // that no longer fit are dropped.
  size_t begin = sizeof integerOut - 1;
  integerOut[begin] = 0;
  auto emit = [&](char c) {
    if (begin > 0) integerOut[--begin] = c;
  };
  const int patternLength = int(std::strlen(integerPattern));
  int leftmost = 0;
  for (int i = 0; i < patternLength; ++i)
    if (d::IsPlaceholder(integerPattern[i])) {
      leftmost = i;
      break;
    }
  int k = int(std::strlen(integerDigits)) - 1;
  int counter = 0;
  // Literals between placeholders keep their place: 5551234 under "000-0000" gives "555-1234".
  for (int i = patternLength - 1; i >= 0; --i) {
    const char c = integerPattern[i];
    if (!d::IsPlaceholder(c)) {
      emit(c);
      continue;
    }
    // With the digits used up, '0' pads with a zero, '?' with a space and '#' with nothing.
    if (k < 0) {
      if (c == '0') emit('0');
      else if (c == '?') emit(' ');
      continue;
    }
    do {
      if (grouping) {
        // The counter restarts at 1, not 0, because the digit written right after the comma is
        // already the first of its group.
        if (counter == 3) {
          emit(',');
          counter = 1;
        } else {
          ++counter;
        }
      }
      emit(integerDigits[k--]);
    } while (i == leftmost && k >= 0);
  }

  char fractionOut[d::kCodeLimit + 1];
  d::NumFmtSink fraction{fractionOut, sizeof fractionOut, 0};
  // Decimals run left to right, and the same padding rules apply once they run out: 1.5 under
  // "0.00" gives "1.50".
  const char* nextDigit = fractionDigits ? fractionDigits : "";
  for (const char* p = fractionPattern ? fractionPattern : ""; *p; ++p) {
    if (!d::IsPlaceholder(*p)) {
      fraction.Put(*p);
    } else if (*nextDigit) {
      fraction.Put(*nextDigit++);
    } else if (*p == '0') {
      fraction.Put('0');
    } else if (*p == '?') {
      fraction.Put(' ');
    }
  }
  fraction.Finish();

  if (minus) result.Put('-');
  result.Put(integerOut + begin);
  // The point depends on there being text after it: 5 under "0.##" gives "5".
  if (fraction.length) {
    result.Put('.');
    result.Put(fractionOut);
  }
  result.Finish();
}

// "general" anywhere in the code wins; otherwise the first deciding character outside quotes,
// brackets and escapes sets the class, and a code without one is a plain number. Null arguments
// leave outClass untouched.
void NumFmt_Classify(const char* code, uint8_t* outClass) {
  if (!code || !outClass) return;
  static const char kGeneral[] = "general";
  for (const char* p = code; *p; ++p) {
    size_t i = 0;
    while (kGeneral[i] && p[i] && (p[i] | 0x20) == kGeneral[i]) ++i;
    if (!kGeneral[i]) {
      *outClass = kNumFmtGeneral;
      return;
    }
  }
  auto fractionSide = [](char c) { return (c >= '0' && c <= '9') || c == '#' || c == '?'; };
  bool quoted = false;
  for (const char* p = code; *p; ++p) {
    const char c = *p;
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    switch (c) {
      // Tags are stepped over so that their letters do not decide: the e and d of [Red] would
      // otherwise mean an exponent or a date.
      case '[':
        while (p[1] && *p != ']') ++p;  // unclosed: runs to the end
        break;
      case '\\':
        if (p[1]) ++p;
        break;
      case '"':
        quoted = true;
        break;
      case 'E':
      case 'e':
        *outClass = kNumFmtScientific;
        return;
      case '%':
        *outClass = kNumFmtPercent;
        return;
      case '/':
        // A slash makes a fraction when a digit or placeholder stands before it and another, or
        // the end of the code, after it; other slashes are separators.
        if (p != code && fractionSide(p[-1]) && (!p[1] || fractionSide(p[1]))) {
          *outClass = kNumFmtFraction;
          return;
        }
        break;
      case 'Y': case 'y': case 'D': case 'd': case 'H': case 'h':
      case 'S': case 's': case 'M': case 'm':
        *outClass = kNumFmtDateTime;
        return;
      default:
        break;
    }
  }
  *outClass = kNumFmtNumber;
}

// Adds x until the sum is within 0.01 of a whole number. The count of terms is the denominator:
// 0.75, 1.5, 2.25, 3.0 gives 3/4.
void NumFmt_ApproxFraction(int* outNumerator, int* outDenominator, double x) {
  if (!outNumerator || !outDenominator) return;
  int denominator = 1;
  double c = x;
  if (std::isfinite(x)) {
    // Every step moves the fractional part by the same amount, so a value
    // that never comes within 0.01 of a whole number stops at the bound.
    while (denominator < 10000) {
      const double fractional = c - std::trunc(c);
      if (!(fractional > 0.01 && fractional < 0.99)) break;
      c += x;
      ++denominator;
    }
  } else {
    c = 0;
  }
  // Clamped to the range of int, since converting a larger double is undefined.
  const double rounded = c + 0.5;
  *outNumerator = rounded >= 2147483647.0 ? 2147483647 : rounded <= -2147483648.0 ? -2147483647 - 1
                                                                                     : int(rounded);
  *outDenominator = denominator;
}

int Mem_IsAllZero(const void* data, size_t size) {
  // Null data or a size of 0 counts as all zero.
  if (!data || !size) return 1;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i]) return 0;
  return 1;
}

// Prints with a fixed number of decimals, then trims the mantissa apart from the exponent, whose
// zeros must stay: "5.00000000000000E+10" becomes "5E+10".
void NumFmt_FormatMantissa(double v, int precision, char* out, int outSize) {
  if (!out || outSize <= 0) return;
  char text[64];
  // The limit of 20 decimals keeps the text well inside its 64 bytes.
  std::snprintf(text, sizeof text, "%.*E", precision < 0 ? 0 : (precision > 20 ? 20 : precision), v);
  char* e = std::strchr(text, 'E');
  // Infinity and NaN print without an E and are passed on as printf wrote them.
  if (!e) {
    std::snprintf(out, size_t(outSize), "%s", text);
    return;
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "%s", e);
  *e = 0;
  if (std::strchr(text, '.')) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '0') text[--n] = 0;
    if (n > 0 && text[n - 1] == '.') text[--n] = 0;
  }
  std::snprintf(out, size_t(outSize), "%s%s", text, exponent);
}

void NumFmt_FormatGeneral(double v, char* out, int outSize) {
  if (!out || outSize <= 0) return;
  const double a = std::fabs(v);
  // Zero has no logarithm, so it is written directly; infinity and NaN give an empty text.
  if (a == 0 || !std::isfinite(v)) {
    std::snprintf(out, size_t(outSize), "%s", a == 0 ? "0" : "");
    return;
  }
  if (a <= 1e-10 || a >= 1e15) {
    NumFmt_FormatMantissa(v, 14, out, outSize);
    return;
  }
  // The count of digits before the point, zero or negative for small values. 1234.5 has 4, which
  // leaves 11 decimals and trims to "1234.5"; 0.00123 has -2, which leaves 17.
  const int whole = static_cast<int>(std::floor(std::log10(a))) + 1;
  const int decimals = 15 - whole < 0 ? 0 : (15 - whole > 20 ? 20 : 15 - whole);
  std::snprintf(out, size_t(outSize), "%.*f", decimals, v);
  // Trimming needs a point in the text; without this test the zeros of a whole number would be cut
  // off.
  if (std::strchr(out, '.')) {
    size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == '0') out[--n] = 0;
    if (n > 0 && out[n - 1] == '.') out[--n] = 0;
  }
}
