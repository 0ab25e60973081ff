// Cell texts under the parts of a format code that the plain renderer
// leaves out: the section a value takes (sign and conditions, empty
// sections that hide), colours, currency and locale tags, scaling commas,
// fractions with a whole part, exponents and elapsed time. Fixed buffers
// only: this runs once per number cell.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NumFmt.h"

namespace numfmt_sections_detail {

// One size for Text and for the part of a code that is read: 255 characters and a terminator.
constexpr size_t kRoom = 256;
constexpr int kMaxSections = 4;

// Fixed buffer that is terminated after each append, so data can be read as a C string at any
// time. Characters past the room are dropped, and a plain assignment copies it.
struct Text {
  char data[kRoom];
  size_t length = 0;
  Text() { data[0] = 0; }
  void Put(char c) {
    if (length + 1 < kRoom) {
      data[length++] = c;
      data[length] = 0;
    }
  }
  void Put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(s[i]);
  }
  void Put(const char* s) { Put(s, std::strlen(s)); }
};

bool IsPlaceholder(char c) { return c == '0' || c == '#' || c == '?'; }

// Folds ASCII letters alone, so the result does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// a is a stretch of a longer code without a terminator, hence its length n; b is a C string.
bool EqualNoCase(const char* a, size_t n, const char* b) {
  if (std::strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The end of the bracket, quote or escape that starts at i (one past it).
size_t SkipUnit(const char* s, size_t n, size_t i) {
  // For i below n the result is above i and at most n, so loops that step by it advance and end.
  // An unclosed quote or bracket runs to the end.
  if (s[i] == '"') {
    size_t j = i + 1;
    while (j < n && s[j] != '"') ++j;
    return j < n ? j + 1 : n;
  }
  if (s[i] == '[') {
    size_t j = i + 1;
    while (j < n && s[j] != ']') ++j;
    return j < n ? j + 1 : n;
  }
  if (s[i] == '\\' || s[i] == '_' || s[i] == '*') return i + 2 < n ? i + 2 : n;
  return i + 1;
}

enum Compare { kNone, kLess, kLessEqual, kGreater, kGreaterEqual, kEqual, kNotEqual };

// One section: its code with colours, conditions and locale tags taken out
// (currency symbols kept as quoted text), and what those tags said.
struct Section {
  // What remains to be rendered. It is empty when the section had no text, or just tags that print
  // nothing, and an empty code is what hides a value.
  Text code;
  int32_t colour = -1;  // palette index
  Compare compare = kNone;
  double operand = 0;
  char elapsed = 0;  // 'h', 'm' or 's' for [h], [m], [s]
  bool currency = false;
};

// Default palette positions of the named colours; [ColorN] is position 7 + N.
int32_t NamedColour(const char* name, size_t n) {
  // The order is the palette order, counted from 8: "red" is third, so 8 + 2 = 10.
  static const char* const kNames[] = {"black", "white", "red", "green", "blue", "yellow", "magenta", "cyan"};
  for (int32_t k = 0; k < 8; ++k)
    if (EqualNoCase(name, n, kNames[k])) return 8 + k;
  if (n > 5 && EqualNoCase(name, 5, "color")) {
    int32_t v = 0;
    for (size_t i = 5; i < n; ++i) {
      // The test on v stops the number before it can overflow. [Color3] gives 7 + 3 = 10; numbers
      // outside 1 to 56 give no colour.
      if (name[i] < '0' || name[i] > '9' || v > 100) return -1;
      v = v * 10 + (name[i] - '0');
    }
    return v >= 1 && v <= 56 ? 7 + v : -1;
  }
  return -1;
}

// Reads the bracketed tag body (without its brackets) into the section.
void ReadTag(const char* tag, size_t n, Section* out) {
  // Sorts a tag by trying colour names, conditions, currency and elapsed time in that order. A
  // second tag of the same kind overwrites the first.
  if (n == 0) return;
  const int32_t colour = NamedColour(tag, n);
  if (colour >= 0) {
    out->colour = colour;
    return;
  }
  const char c = tag[0];
  if (c == '<' || c == '>' || c == '=') {
    size_t at = 1;
    // The two-character operators are tried first, or "<=" would be read as "<" with the operand
    // "=...", which strtod turns into 0.
    if (c == '<' && at < n && tag[at] == '=') out->compare = kLessEqual, ++at;
    else if (c == '<' && at < n && tag[at] == '>') out->compare = kNotEqual, ++at;
    else if (c == '>' && at < n && tag[at] == '=') out->compare = kGreaterEqual, ++at;
    else out->compare = c == '<' ? kLess : c == '>' ? kGreater : kEqual;
    // The tag lies inside the code with no terminator after it, so the operand is copied out for
    // strtod, cut to 63 characters.
    char number[64];
    const size_t length = n - at < sizeof number - 1 ? n - at : sizeof number - 1;
    std::memcpy(number, tag + at, length);
    number[length] = 0;
    out->operand = std::strtod(number, nullptr);
    // strtod also accepts words such as "inf"; a result that is not finite becomes 0.
    if (!std::isfinite(out->operand)) out->operand = 0;
    return;
  }
  if (c == '$') {
    // [$symbol-locale]: the symbol stays as literal text, the locale goes.
    size_t end = 1;
    while (end < n && tag[end] != '-') ++end;
    // A tag such as [$-409] has a locale but no symbol: nothing is added and currency stays false.
    if (end > 1) {
      out->currency = true;
      // The quotes keep the symbol's letters from being read as code: the S and D of USD would
      // otherwise look like date letters. A quote within the symbol is left out, as it would end
      // the literal early.
      out->code.Put('"');
      for (size_t i = 1; i < end; ++i)
        if (tag[i] != '"') out->code.Put(tag[i]);
      out->code.Put('"');
    }
    return;
  }
  // [h], [mm], [ss]: elapsed time, kept in the code for its renderer.
  const char unit = Lower(c);
  if (unit == 'h' || unit == 'm' || unit == 's') {
    // The tag must repeat one letter, as in [hh]; a mixed one such as [hm] prints nothing.
    for (size_t i = 0; i < n; ++i)
      if (Lower(tag[i]) != unit) return;
    out->elapsed = unit;
    // Put back with its brackets, because FormatElapsed needs the position and the number of
    // letters.
    out->code.Put('[');
    out->code.Put(tag, n);
    out->code.Put(']');
  }
  // Anything else (calendars, number scripts) prints nothing.
}

// Moves by whole units, so a '[' inside quotes or after a backslash is copied as a literal and not
// taken for a tag.
void ReadSection(const char* s, size_t n, Section* out) {
  for (size_t i = 0; i < n;) {
    const size_t next = SkipUnit(s, n, i);
    if (s[i] == '[') {
      // A closed tag ends one before next; an unclosed one has no ']' to leave out and reaches to
      // the end.
      const size_t close = next > i + 1 && s[next - 1] == ']' ? next - 1 : next;
      ReadTag(s + i + 1, close - i - 1, out);
    } else {
      out->code.Put(s + i, next - i);
    }
    i = next;
  }
}

// The sections of a code: split at ';' outside quotes, brackets and escapes.
int Split(const char* code, Section* sections) {
  const size_t n = strnlen(code, kRoom - 1);
  int count = 0;
  size_t start = 0;
  // i runs up to n itself, so the end of the code closes the last section. "0;" therefore has two
  // sections, the second empty, and ";;;" has four. Text after a fourth section is ignored.
  for (size_t i = 0; i <= n && count < kMaxSections;) {
    if (i == n || code[i] == ';') {
      ReadSection(code + start, i - start, &sections[count++]);
      start = i + 1;
      ++i;
      continue;
    }
    i = SkipUnit(code, n, i);
  }
  return count;
}

bool Holds(const Section& s, double v) {
  switch (s.compare) {
    case kLess: return v < s.operand;
    case kLessEqual: return v <= s.operand;
    case kGreater: return v > s.operand;
    case kGreaterEqual: return v >= s.operand;
    case kEqual: return v == s.operand;
    case kNotEqual: return v != s.operand;
    default: return true;
  }
}

// The section a value takes, and whether the text gets a minus sign: the
// sign sections (positive and zero; negative; zero), or the conditions.
int Choose(const Section* sections, int count, double v, bool* minus) {
  *minus = false;
  const int numbers = count > 3 ? 3 : count;  // the fourth is for texts
  if (numbers == 0) return -1;
  // Conditions are looked for in the first two sections. One there replaces the choice by sign
  // altogether.
  const bool conditions = sections[0].compare != kNone || (numbers > 1 && sections[1].compare != kNone);
  if (conditions) {
    // Tried in order, and the first that holds wins. A negative value gets a minus sign unless the
    // condition is "<" or "<=", where the section is taken to show the sign itself.
    if (sections[0].compare != kNone && Holds(sections[0], v)) {
      *minus = v < 0 && !(sections[0].compare == kLess || sections[0].compare == kLessEqual);
      return 0;
    }
    if (numbers > 1 && sections[1].compare != kNone && Holds(sections[1], v)) {
      *minus = v < 0 && !(sections[1].compare == kLess || sections[1].compare == kLessEqual);
      return 1;
    }
    // No condition held: the first section if it has none, else the third, else the last. With
    // "[>=100]0;[>=10]0.0;0.00" the value 5 takes "0.00". A second section without a condition
    // serves negatives, so it gets no minus.
    const int other = sections[0].compare == kNone ? 0 : numbers > 2 ? 2 : numbers - 1;
    *minus = v < 0 && !(other == 1 && sections[1].compare == kNone);
    return other;
  }
  if (v < 0) {
    if (numbers >= 2) return 1;
    *minus = true;
    return 0;
  }
  // Zero has a section of its own from three sections on; with fewer it shares the first.
  if (v == 0 && numbers >= 3) return 2;
  return 0;
}

// The class of a cleaned section, quotes and escapes skipped.
struct Shape {
  bool fraction = false, scientific = false, date = false, general = false, text = false;
  int percents = 0;
};

// Literals and brackets are stepped over, so a quoted "days" does not make a date. More than one
// flag can be set, and NumFmt_FormatCode settles that by the order of its tests.
Shape ShapeOf(const Text& t) {
  Shape shape;
  const char* s = t.data;
  const size_t n = t.length;
  for (size_t i = 0; i < n;) {
    const char c = s[i];
    if (c == '"' || c == '\\' || c == '_' || c == '*' || c == '[') {
      i = SkipUnit(s, n, i);
      continue;
    }
    if (n - i >= 7 && EqualNoCase(s + i, 7, "general")) shape.general = true;
    if (c == '@') shape.text = true;
    if (c == '%') ++shape.percents;
    // An E counts as an exponent when a sign follows; a bare E is ordinary text.
    if ((c == 'E' || c == 'e') && i + 1 < n && (s[i + 1] == '+' || s[i + 1] == '-')) shape.scientific = true;
    // The slash needs a placeholder or a digit 1 to 9 on both sides, which leaves out date
    // separators such as "d/m".
    if (c == '/' && i > 0 && (IsPlaceholder(s[i - 1]) || (s[i - 1] >= '1' && s[i - 1] <= '9')) && i + 1 < n &&
        (IsPlaceholder(s[i + 1]) || (s[i + 1] >= '1' && s[i + 1] <= '9')))
      shape.fraction = true;
    if (std::strchr("yYdDhHmMsS", c) && !shape.scientific) shape.date = true;
    ++i;
  }
  if (shape.general) shape.date = false;
  return shape;
}

// Literal text of a stretch of code: quotes opened, escapes and layout marks
// resolved ("_x" is a space, "*x" nothing).
void PutLiteral(const char* s, size_t n, Text* out) {
  for (size_t i = 0; i < n;) {
    const char c = s[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < n && s[j] != '"') out->Put(s[j++]);
      i = j < n ? j + 1 : n;
    } else if (c == '\\') {
      if (i + 1 < n) out->Put(s[i + 1]);
      // May step past n after a lone backslash at the end; the loop test ends the walk then.
      i += 2;
    } else if (c == '_') {
      out->Put(' ');
      i += 2;
    } else if (c == '*') {
      i += 2;
    } else {
      out->Put(c);
      ++i;
    }
  }
}

// Removes the commas that scale by 1,000 (those that no digit placeholder
// follows, after one); their count.
int TakeScalingCommas(Text* t) {
  // In "#,##0,," the first comma has a placeholder after it and stays for grouping; the last two
  // are taken out and the count is 2, a division by 1,000,000.
  Text kept;
  int scaling = 0;
  const char* s = t->data;
  const size_t n = t->length;
  bool afterDigit = false;
  for (size_t i = 0; i < n;) {
    const char c = s[i];
    if (c == '"' || c == '\\' || c == '_' || c == '*' || c == '[') {
      const size_t next = SkipUnit(s, n, i);
      kept.Put(s + i, next - i);
      i = next;
      // A comma behind a literal does not scale, as it no longer follows a digit.
      afterDigit = false;
      continue;
    }
    if (c == ',' && afterDigit) {
      size_t j = i;
      while (j < n && s[j] == ',') ++j;
      const bool grouping = j < n && IsPlaceholder(s[j]);
      if (!grouping) {
        scaling += int(j - i);
        i = j;
        continue;
      }
    }
    afterDigit = IsPlaceholder(c) || (c == ',' && afterDigit) || (c == '.' && afterDigit);
    kept.Put(c);
    ++i;
  }
  *t = kept;
  return scaling;
}

// Digits of a whole number into out (cut to its room); their count.
size_t Digits(double whole, char* out, size_t room) {
  // The sign is the caller's; NaN has no digits but 0.
  whole = std::isnan(whole) ? 0 : std::fabs(whole);
  // From 1e18 on printf writes the digits, which may run to 309; smaller values fit the integer
  // conversion.
  const int n = whole >= 1e18 ? std::snprintf(out, room, "%.0f", whole)
                              : std::snprintf(out, room, "%llu", static_cast<unsigned long long>(whole));
  // snprintf returns the length it wanted to write, so a cut text counts as room - 1.
  return n < 0 ? 0 : size_t(n) < room ? size_t(n) : room - 1;
}

// The closest fraction to x whose denominator is at most limit (continued
// fractions and the best semiconvergent).
void BestFraction(double x, long long limit, long long* num, long long* den) {
  // p1/q1 is the latest convergent and p0/q0 the one before. For 0.36 and limit 9 the steps give
  // 1/3, the next denominator 11 is too large, and the semiconvergent 3/8 is closer, so 3/8 is the
  // result.
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double y = x;
  for (int step = 0; step < 64; ++step) {
    const double a = std::floor(y);
    // Bounds the conversion to an integer. If it stops the very first step, q1 is still 0 and x is
    // returned as a rounded whole number over 1.
    if (a > 1e15) break;
    const long long ai = static_cast<long long>(a);
    const long long q2 = q0 + ai * q1;
    if (q2 > limit) break;
    const long long p2 = p0 + ai * p1;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    const double rest = y - a;
    // The expansion is exact to within rounding; going on would divide by almost zero.
    if (rest < 1e-12) break;
    y = 1 / rest;
  }
  if (q1 == 0) {
    *num = static_cast<long long>(std::llround(x));
    *den = 1;
    return;
  }
  // The largest multiple of q1 that keeps the denominator within limit. On equal error the
  // convergent is kept.
  const long long k = (limit - q0) / q1;
  const long long pb = p0 + k * p1, qb = q0 + k * q1;
  const double e1 = std::fabs(x - double(p1) / double(q1)), e2 = qb > 0 ? std::fabs(x - double(pb) / double(qb)) : 1e300;
  if (e2 < e1) *num = pb, *den = qb;
  else *num = p1, *den = q1;
}

// Writes digits into a field of placeholders: '0' pads with zeros, '?'
// with spaces, '#' with nothing; padding before (right-aligned) or after.
void PutField(const char* digits, size_t count, const char* field, size_t width, bool padAfter, Text* out) {
  size_t pad = 0;
  Text padding;
  if (width > count) {
    for (size_t i = 0; i < width - count; ++i) {
      const char p = field[padAfter ? count + i : i];
      if (p == '0') padding.Put('0');
      else if (p == '?') padding.Put(' ');
    }
    pad = padding.length;
  }
  if (!padAfter && pad) out->Put(padding.data, pad);
  out->Put(digits, count);
  if (padAfter && pad) out->Put(padding.data, pad);
}

// Finds the slash, then reads outwards from it: numerator, denominator, whole part. 2.75 under "#
// ?/?" splits into 2 and 0.75, the denominator may go up to 9, and 3/4 gives "2 3/4". v must not
// be negative.
void FormatFraction(const Text& t, double v, Text* out) {
  const char* s = t.data;
  const size_t n = t.length;
  size_t slash = n;
  for (size_t i = 0; i < n;) {
    if (s[i] == '"' || s[i] == '\\' || s[i] == '_' || s[i] == '*' || s[i] == '[') {
      i = SkipUnit(s, n, i);
      continue;
    }
    if (s[i] == '/') {
      slash = i;
      break;
    }
    ++i;
  }
  // Numerator field: the placeholders right before the slash.
  size_t numStart = slash;
  while (numStart > 0 && IsPlaceholder(s[numStart - 1])) --numStart;
  // Denominator: placeholders, or the digits of a fixed one.
  size_t denEnd = slash + 1;
  long long fixed = 0;
  bool isFixed = false;
  // A digit 1 to 9 after the slash fixes the denominator, as in "# ?/16", so fixed is at least 1
  // and can be divided by below.
  if (denEnd < n && s[denEnd] >= '1' && s[denEnd] <= '9') {
    isFixed = true;
    while (denEnd < n && s[denEnd] >= '0' && s[denEnd] <= '9' && fixed < 100000000) fixed = fixed * 10 + (s[denEnd++] - '0');
  } else {
    while (denEnd < n && IsPlaceholder(s[denEnd])) ++denEnd;
  }
  const size_t denWidth = denEnd - slash - 1;
  // The whole part: the placeholders before the numerator, after literals.
  size_t intEnd = numStart;
  while (intEnd > 0 && !IsPlaceholder(s[intEnd - 1])) --intEnd;
  // Commas within the whole field belong to it and are not printed as literals.
  size_t intStart = intEnd;
  while (intStart > 0 && (IsPlaceholder(s[intStart - 1]) || s[intStart - 1] == ',')) --intStart;
  const bool hasWhole = intEnd > intStart;
  // Without a whole field the entire value goes into the numerator: 2.5 under "?/?" gives 5/2.
  double whole = 0, part = v;
  if (hasWhole) {
    whole = std::floor(v);
    part = v - whole;
  }
  long long num = 0, den = 1;
  if (isFixed) {
    // A fixed denominator is not reduced: 0.5 over 16 stays 8/16.
    den = fixed;
    // Past 1e18 the numerator would not fit its integer (llround overflows).
    num = static_cast<long long>(std::llround(std::min(std::fabs(part) * double(fixed), 1e18)));
  } else {
    long long limit = 1;
    // One placeholder allows denominators up to 9, two up to 99; the loop stops growing at 99999.
    for (size_t i = 0; i < denWidth && limit < 100000; ++i) limit *= 10;
    limit = limit > 1 ? limit - 1 : 1;
    if (!hasWhole && part > 1e12) part = 1e12;
    BestFraction(part, limit, &num, &den);
  }
  // The fraction can round up to a whole: for 2.999 under "# ?/?" the closest is 1/1, which
  // becomes 3 with no fraction.
  if (hasWhole && num >= den && !isFixed) {
    whole += 1;
    num = 0;
  } else if (hasWhole && isFixed && num >= den) {
    whole += double(num / den);
    num %= den;
  }
  const bool showFraction = !(hasWhole && num == 0);
  PutLiteral(s, intStart, out);
  if (hasWhole) {
    char digits[320];
    size_t count = 0;
    // A zero whole part beside a fraction has no digits of its own, so the field decides: 0.5
    // gives "0 1/2" under "0 ?/?", and no 0 under "# ?/?".
    if (whole > 0 || !showFraction) count = Digits(whole, digits, sizeof digits);
    PutField(digits, count, s + intStart, intEnd - intStart, false, out);
  }
  PutLiteral(s + intEnd, numStart - intEnd, out);
  if (showFraction) {
    char digits[320];
    size_t count = Digits(double(num), digits, sizeof digits);
    // The numerator is padded before and the denominator after, so that the slashes line up in a
    // column.
    PutField(digits, count, s + numStart, slash - numStart, false, out);
    out->Put('/');
    count = Digits(double(den), digits, sizeof digits);
    if (isFixed) out->Put(digits, count);
    else PutField(digits, count, s + slash + 1, denWidth, true, out);
  } else {
    // No fraction: its room stays blank so columns keep their alignment.
    // (LibreOffice leaves one blank less where the denominator is fixed.)
    for (size_t i = numStart + (isFixed ? 1 : 0); i < denEnd; ++i) out->Put(' ');
  }
  PutLiteral(s + denEnd, n - denEnd, out);
}

// Splits the code at the E, scales the value to the integer places and rounds it. Under
// "##0.0E+0", 12345 has step 3, exponent 3 and mantissa 12.345, which gives "12.3E+3". v is a
// magnitude; the caller writes the sign.
void FormatScientific(const Text& t, double v, Text* out) {
  const char* s = t.data;
  const size_t n = t.length;
  size_t e = n;
  for (size_t i = 0; i < n;) {
    if (s[i] == '"' || s[i] == '\\' || s[i] == '_' || s[i] == '*' || s[i] == '[') {
      i = SkipUnit(s, n, i);
      continue;
    }
    if ((s[i] == 'E' || s[i] == 'e') && i + 1 < n && (s[i + 1] == '+' || s[i + 1] == '-')) {
      e = i;
      break;
    }
    ++i;
  }
  size_t first = 0;
  while (first < e && !IsPlaceholder(s[first]) && s[first] != '.') first = SkipUnit(s, n, first);
  int intPlaces = 0, intZeros = 0, fracPlaces = 0;
  bool point = false;
  for (size_t i = first; i < e; ++i) {
    if (s[i] == '.') point = true;
    else if (IsPlaceholder(s[i])) {
      if (point) ++fracPlaces;
      else ++intPlaces, intZeros += s[i] == '0';
    }
  }
  // With at most 30 decimals and 15 or so integer digits the mantissa fits in digits.
  if (fracPlaces > 30) fracPlaces = 30;
  const bool plus = e + 1 < n && s[e + 1] == '+';
  size_t expEnd = e + 2;
  int expDigits = 0;
  while (expEnd < n && IsPlaceholder(s[expEnd])) ++expEnd, ++expDigits;
  const int step = intPlaces > 1 ? (intPlaces < 15 ? intPlaces : 15) : 1;
  int exponent = 0;
  double mantissa = 0;
  // Zero has no logarithm and keeps mantissa and exponent 0, so "0.00E+00" shows 0.00E+00. The
  // percent scaling may also overflow to infinity, which is left out here too.
  if (v > 0 && std::isfinite(v)) {
    exponent = int(std::floor(std::log10(v)));
    // Rounds down to a multiple of step, also below zero: exponent -4 with step 3 becomes -6, so
    // 0.00012 shows as 120E-6.
    exponent = int(std::floor(double(exponent) / step)) * step;
    mantissa = v / std::pow(10.0, exponent);
    const double scale = std::pow(10.0, fracPlaces);
    mantissa = std::round(mantissa * scale) / scale;
    // Rounding can add a digit: 9.996 with two decimals becomes 10.00. The exponent then moves up
    // and the mantissa is worked out again from v, giving 1.00 and E+01.
    if (mantissa >= std::pow(10.0, step)) {
      exponent += step;
      mantissa = std::round(v / std::pow(10.0, exponent) * scale) / scale;
    }
  }
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", fracPlaces, mantissa);
  const char* dot = std::strchr(digits, '.');
  const size_t wholeCount = dot ? size_t(dot - digits) : std::strlen(digits);
  PutLiteral(s, first, out);
  // The whole digits: "0" alone stays unless no placeholder asks for it.
  if (!(wholeCount == 1 && digits[0] == '0' && intZeros == 0 && mantissa != 0)) {
    for (int k = int(wholeCount); k < intZeros; ++k) out->Put('0');
    out->Put(digits, wholeCount);
  }
  if (fracPlaces > 0 && dot) out->Put(dot, std::strlen(dot));
  else if (point) out->Put('.');
  // e is a valid index, as this runs when ShapeOf found an exponent under the same skipping rules.
  // The letter keeps its case.
  out->Put(s[e]);
  // A negative exponent shows its sign under both "E+" and "E-"; a plus needs "E+".
  if (exponent < 0) out->Put('-');
  else if (plus) out->Put('+');
  char power[16];
  // The placeholders set a minimum width, here between 1 and 9; a longer exponent is written in
  // full.
  std::snprintf(power, sizeof power, "%0*d", expDigits > 0 ? (expDigits < 9 ? expDigits : 9) : 1, exponent < 0 ? -exponent : exponent);
  out->Put(power);
  PutLiteral(s + expEnd, n - expEnd, out);
}

// The bracketed unit takes the whole amount, and plain letters take what is left over within the
// next larger unit. 1.5 days under "[h]:mm" is 129600 seconds, so "36:00".
void FormatElapsed(const Text& t, double v, Text* out) {
  const char* s = t.data;
  const size_t n = t.length;
  // Decimals of the seconds (ss.00), which the rounding keeps.
  int decimals = 0;
  for (size_t i = 0; i + 1 < n; ++i)
    if ((s[i] == 's' || s[i] == 'S' || s[i] == ']') && s[i + 1] == '.') {
      for (size_t j = i + 2; j < n && s[j] == '0' && decimals < 3; ++j) ++decimals;
      break;
    }
  const double scale = std::pow(10.0, decimals);
  // Rounded once, before the split into units, so the parts agree: 59.6 seconds under "[m]:ss"
  // becomes 60 and shows "1:00", not "0:60".
  double seconds = std::round(v * 86400.0 * scale) / scale;
  // Written with a negation so that it also catches NaN. The cap keeps the conversion to an
  // integer in range.
  if (!(seconds < 9e15)) seconds = 9e15;
  const long long total = static_cast<long long>(std::floor(seconds));
  // Counted in units of the last shown decimal, not necessarily tenths: with ss.000 a half second
  // is 500.
  const long long tenths = static_cast<long long>(std::llround((seconds - double(total)) * scale));
  char unit = 0;
  for (size_t i = 0; i + 1 < n && !unit; ++i)
    if (s[i] == '[') unit = Lower(s[i + 1]);
  for (size_t i = 0; i < n;) {
    const char c = s[i];
    if (c == '[') {
      const size_t next = SkipUnit(s, n, i);
      // The number of letters between the brackets is the minimum width: [hh] pads 5 hours to
      // "05", and 100 hours still show three digits.
      const int width = int(next - i) - 2;
      const long long amount = unit == 'h' ? total / 3600 : unit == 'm' ? total / 60 : total;
      char text[32];
      std::snprintf(text, sizeof text, "%0*lld", width > 0 && width < 10 ? width : 1, amount);
      out->Put(text);
      i = next;
    } else if (c == 'm' || c == 'M' || c == 's' || c == 'S' || c == 'h' || c == 'H') {
      size_t j = i;
      while (j < n && s[j] == c) ++j;
      const char what = Lower(c);
      long long amount = what == 'm' ? (unit == 'h' ? total % 3600 / 60 : total / 60 % 60)
                         : what == 's' ? total % 60
                                       : total / 3600 % 24;
      char text[32];
      std::snprintf(text, sizeof text, "%0*lld", j - i >= 2 ? 2 : 1, amount);
      out->Put(text);
      i = j;
    } else if (c == '.' && i + 1 < n && s[i + 1] == '0' && decimals > 0) {
      // The whole run of zeros is consumed, while the text has at most the three decimals counted
      // above.
      size_t j = i + 1;
      while (j < n && s[j] == '0') ++j;
      char text[16];
      std::snprintf(text, sizeof text, ".%0*lld", decimals, tenths);
      out->Put(text);
      i = j;
    } else {
      const size_t next = SkipUnit(s, n, i);
      PutLiteral(s + i, next - i, out);
      i = next;
    }
  }
}

void Copy(const Text& text, char* out, int outSize) {
  // outSize must be at least 1, or the subtraction would wrap around; both callers check this
  // first. Longer text is cut to fit.
  const size_t n = text.length < size_t(outSize) - 1 ? text.length : size_t(outSize) - 1;
  std::memcpy(out, text.data, n);
  out[n] = 0;
}

}  // namespace numfmt_sections_detail

// Splits the code, picks the section, then hands the magnitude to the renderer for its shape. The
// order of the tests is the priority where a section shows several shapes. On a return of 0 with a
// usable buffer, out is an empty string.
int NumFmt_FormatCode(const char* code, double value, char* out, int outSize, int32_t* colour) {
  namespace d = numfmt_sections_detail;
  // Set ahead of the early returns, so the caller gets a defined value on each path.
  if (colour) *colour = -1;
  if (!code || !out || outSize <= 0) return 0;
  out[0] = 0;
  if (!std::isfinite(value)) return 0;
  d::Section sections[d::kMaxSections];
  const int count = d::Split(code, sections);
  bool minus = false;
  const int chosen = d::Choose(sections, count, value, &minus);
  if (chosen < 0) return 0;
  d::Section& section = sections[chosen];
  // Also set when 0 is returned further down, so a caller that renders a plain number itself still
  // gets its colour.
  if (colour) *colour = section.colour;
  const bool conditions = sections[0].compare != d::kNone || (count > 1 && sections[1].compare != d::kNone);
  d::Text result;
  if (minus) result.Put('-');
  // The sign is settled by minus or by the section, so the renderers below work on the magnitude.
  const double magnitude = std::fabs(value);
  // An empty section hides the value (";;;" hides every number).
  if (section.code.length == 0) {
    out[0] = 0;
    // A code that is empty as a whole, or a lone tag such as [Red], hides nothing and goes back to
    // the caller.
    return count > 1 ? 1 : 0;
  }
  const d::Shape shape = d::ShapeOf(section.code);
  if (shape.general || shape.text) return 0;
  // Tested before the date class, because "[h]:mm" also has date letters outside its brackets.
  if (section.elapsed) {
    d::FormatElapsed(section.code, magnitude, &result);
  } else if (shape.date) {
    return 0;
  } else if (shape.fraction) {
    d::FormatFraction(section.code, magnitude, &result);
  } else if (shape.scientific) {
    d::FormatScientific(section.code, magnitude * std::pow(100.0, shape.percents), &result);
  } else {
    // A copy, as the scaling commas are taken out of it.
    d::Text plain = section.code;
    const int scaling = d::TakeScalingCommas(&plain);
    // Nothing here that the plain renderer lacks. Conditions keep the work here, since that
    // renderer would choose a section by sign.
    if (!scaling && !section.currency && !conditions) return 0;
    // 2500000 under 0.0,,"M" has two scaling commas: 2500000 / 1000^2 = 2.5, shown as "2.5M". The
    // exponents are capped to bound the factors.
    double v = magnitude * std::pow(100.0, shape.percents > 3 ? 3 : shape.percents) / std::pow(1000.0, scaling > 6 ? 6 : scaling);
    char text[d::kRoom];
    // Gets one section and a value that is not negative, so it adds no minus sign to the one
    // already in result.
    NumFmt_FormatNumber(plain.data, text, int(sizeof text), v);
    result.Put(text);
  }
  d::Copy(result, out, outSize);
  return 1;
}

int NumFmt_FormatText(const char* code, const char* text, char* out, int outSize) {
  namespace d = numfmt_sections_detail;
  if (!code || !text || !out || outSize <= 0) return 0;
  out[0] = 0;
  d::Section sections[d::kMaxSections];
  const int count = d::Split(code, sections);
  const d::Section* section = nullptr;
  // The fourth section is used even when empty, so ";;;" hides texts as well; without an "@" it
  // shows just its literals.
  if (count >= 4) section = &sections[3];
  else if (count == 1 && d::ShapeOf(sections[0].code).text) section = &sections[0];
  if (!section) return 0;
  // The section's literals, the text in place of each "@".
  d::Text result;
  const char* s = section->code.data;
  const size_t n = section->code.length;
  size_t start = 0;
  for (size_t i = 0; i < n;) {
    // Literals are stepped over as units, so a quoted or escaped "@" stays an ordinary character.
    if (s[i] == '@') {
      d::PutLiteral(s + start, i - start, &result);
      result.Put(text, std::strlen(text));
      // The next literal stretch starts after the "@", so the sign itself is not printed.
      start = ++i;
      continue;
    }
    i = d::SkipUnit(s, n, i);
  }
  d::PutLiteral(s + start, n - start, &result);
  d::Copy(result, out, outSize);
  return 1;
}

int32_t NumFmt_SectionColour(const char* code, double value) {
  namespace d = numfmt_sections_detail;
  // Colours come from bracketed tags, so a code without '[' is answered without splitting it.
  if (!code || !std::strchr(code, '[') || !std::isfinite(value)) return -1;
  d::Section sections[d::kMaxSections];
  const int count = d::Split(code, sections);
  bool minus = false;
  const int chosen = d::Choose(sections, count, value, &minus);
  return chosen < 0 ? -1 : sections[chosen].colour;
}
