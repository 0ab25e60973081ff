// Number labels and bullet characters. Labels take any counter value: the
// lists of a slide may run to thousands of paragraphs.
#include "PptxBullet.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Pptx.h"
#include "PptxView.h"
#include "SymbolFaceCodes.h"

namespace {

// Appends text to buffer within its size; the buffer stays terminated.
struct Label {
  // size counts the terminator and length does not, so length stays at most size - 1.
  char* buffer;
  int32_t size;
  int32_t length;
  void Put(char c) {
    // A character that does not fit is dropped without a sign: with size 4 three characters are
    // kept. The terminator moves along with each one stored, so the text can be read at any
    // moment.
    if (length + 1 < size) {
      buffer[length++] = c;
      buffer[length] = '\0';
    }
  }
  void Put(const char* text) {
    while (*text) Put(*text++);
  }
};

void Decimal(Label* label, int32_t n) {
  char digits[16];
  int32_t count = 0;
  // Widened to 64 bits because negating INT32_MIN would overflow 32. Its ten digits fit
  // digits[16], the sign being put separately.
  int64_t v = n;
  const bool negative = v < 0;
  if (negative) v = -v;
  do {
    // Digits come out lowest first, so the loop at the end writes them backwards. The do loop lets
    // 0 yield one digit.
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  if (negative) label->Put('-');
  while (count > 0) label->Put(digits[--count]);
}

// a .. z, then aa .. zz, aaa ...: the letter repeated once per round.
void Letters(Label* label, int32_t n, char first) {
  // No letter stands for a counter below 1, so it is written as a decimal: 0 gives "0".
  if (n < 1) return Decimal(label, n);
  const char letter = static_cast<char>(first + (n - 1) % 26);
  // For n = 28 the letter is 27 % 26 = 1 past first, and the repeat is 27 / 26 + 1 = 2, which
  // gives "bb".
  const int32_t repeat = (n - 1) / 26 + 1;
  // The test for a full buffer also bounds the time: a counter near INT32_MAX asks for some 82
  // million repeats.
  for (int32_t i = 0; i < repeat && label->length + 1 < label->size; ++i) label->Put(letter);
}

// Thousands as repeated M, bounded by the buffer.
void Roman(Label* label, int32_t n, bool upper) {
  if (n < 1) return Decimal(label, n);
  // Descending order with the subtractive pairs as entries of their own makes the greedy walk
  // correct: 1994 takes 1000, 900, 90 and 4, giving MCMXCIV. The three tables share one index, so
  // an entry must be added to all of them and to the bound 13.
  static const int32_t values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  static const char* const lower[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
  static const char* const capital[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
  int32_t rest = n;
  for (int32_t k = 0; k < 13 && label->length + 1 < label->size; ++k) {
    // A full buffer ends the loop before rest is used up. Put works by character, so a pair such
    // as "CM" can be cut after its first letter.
    while (rest >= values[k] && label->length + 1 < label->size) {
      label->Put(upper ? capital[k] : lower[k]);
      rest -= values[k];
    }
  }
}

struct Scheme {
  const char* name;
  char kind;  // d decimal, a / A letters, r / R roman
  const char* before;
  const char* after;
  int32_t gap;
};

// Each row is the number style with the text around it. A kind other than d, a, A or r would fall
// to capital roman in the switch of PptxView_FormatAutoNumber.
const Scheme kSchemes[] = {
    {"arabicPeriod", 'd', "", ".", 2},     {"arabicParenBoth", 'd', "(", ")", 5},
    {"arabicParenR", 'd', "", ")", 5},     {"arabicPlain", 'd', "", "", 5},
    {"alphaLcParenBoth", 'a', "(", ")", 5}, {"alphaLcParenR", 'a', "", ")", 5},
    {"alphaLcPeriod", 'a', "", ".", 5},    {"alphaUcParenBoth", 'A', "(", ")", 5},
    {"alphaUcParenR", 'A', "", ")", 5},    {"alphaUcPeriod", 'A', "", ".", 5},
    {"romanLcParenBoth", 'r', "(", ")", 7}, {"romanLcParenR", 'r', "", ")", 7},
    {"romanLcPeriod", 'r', "", ".", 7},    {"romanUcParenBoth", 'R', "(", ")", 7},
    {"romanUcParenR", 'R', "", ")", 7},    {"romanUcPeriod", 'R', "", ".", 7},
};

// Length of the well-formed UTF-8 character at text, 0 when it is not one.
int32_t WellFormedLength(const unsigned char* s, uint32_t* codePoint) {
  const unsigned char c = s[0];
  int32_t length;
  uint32_t cp;
  if (c < 0x80) {
    *codePoint = c;
    // The terminator gives 0, so an empty text counts as having no character.
    return c ? 1 : 0;
  }
  // C0 and C1 could only begin overlong forms and 80 to BF are continuation bytes, so none of them
  // may start a character.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  for (int32_t i = 1; i < length; ++i) {
    // A terminator fails this test too, so a sequence cut short by the end of the text is refused
    // before anything past it is read.
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  // Indexed by length, this refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 that
  // three bytes must reach. Surrogates and values past U+10FFFF are refused as well.
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *codePoint = cp;
  return length;
}

}  // namespace

int32_t PptxView_FormatAutoNumber(const char* type, int32_t n, char* buffer, int32_t size, int32_t* gapUnits) {
  // Set before the first return, so the caller gets a defined gap even without a usable buffer.
  if (gapUnits) *gapUnits = 0;
  if (!buffer || size < 1) return 0;
  buffer[0] = '\0';
  Label label{buffer, size, 0};
  const Scheme* scheme = nullptr;
  for (const Scheme& s : kSchemes)
    if (Pptx_EqualsNoCaseSafe(type, s.name)) scheme = &s;
  if (!scheme) {
    if (gapUnits) *gapUnits = 2;
    return 0;
  }
  if (gapUnits) *gapUnits = scheme->gap;
  label.Put(scheme->before);
  switch (scheme->kind) {
    case 'd': Decimal(&label, n); break;
    case 'a': Letters(&label, n, 'a'); break;
    case 'A': Letters(&label, n, 'A'); break;
    case 'r': Roman(&label, n, false); break;
    default: Roman(&label, n, true); break;
  }
  // The closing text is the first to go when space is short: "(12)" needs 5 bytes, and a buffer of
  // 4 ends up with "(12".
  label.Put(scheme->after);
  return label.length;
}

int32_t PptxView_AutoNumberCounter(const PptxView* view) {
  if (!view) return 1;
  const int32_t level = view->paragraphLevel;
  return level >= 1 && level <= 9 ? view->autoNumbers[level - 1] : 1;
}

void PptxView_AdvanceAutoNumber(PptxView* view) {
  if (!view) return;
  const int32_t level = view->paragraphLevel;
  if (level < 1 || level > 9) return;
  // Stopping at the largest value avoids signed overflow, which is undefined.
  if (view->autoNumbers[level - 1] < INT32_MAX) ++view->autoNumbers[level - 1];
  // Levels count from 1 and the array from 0, so index level is the next deeper level. Level 9 has
  // none, and levels deeper than the next keep their counters.
  if (level < 9) view->autoNumbers[level] = 1;
}

void PptxView_ResetAutoNumbers(PptxView* view) {
  if (!view) return;
  for (int32_t& counter : view->autoNumbers) counter = 1;
}

int32_t PptxView_BulletCharacter(const char* text, char* buffer, int32_t size, uint32_t* codePoint) {
  uint32_t cp = 0x2022;
  if (!buffer || size < 1) return 0;
  buffer[0] = '\0';
  int32_t length = 0;
  if (text && *text && static_cast<int64_t>(std::strlen(text)) < size)
    length = WellFormedLength(reinterpret_cast<const unsigned char*>(text), &cp);
  const char* source = text;
  if (length == 0) {
    cp = 0x2022;
    source = "\xE2\x80\xA2";
    length = 3;
  }
  // The default bullet takes three bytes and a terminator. In a smaller buffer the text stays
  // empty, yet the code point is still reported.
  if (length >= size) {
    if (codePoint) *codePoint = cp;
    return 0;
  }
  std::memcpy(buffer, source, static_cast<size_t>(length));
  buffer[length] = '\0';
  if (codePoint) *codePoint = cp;
  return length;
}

void PptxView_BulletFace(const char* typeface, int32_t autoNumber, uint32_t firstChar, const char* majorFace,
                         const char* minorFace, char face[32]) {
  if (!face) return;
  const char* chosen = nullptr;
  if (!autoNumber && typeface) {
    if (std::strcmp(typeface, "+mj-lt") == 0) chosen = majorFace;
    else if (std::strcmp(typeface, "+mn-lt") == 0) chosen = minorFace;
    else chosen = typeface;
  }
  // Only a symbol face cannot show a character past Latin-1; a text face
  // (the deck's own or the text's) draws it, as LibreOffice does.
  if (firstChar > 0xFF && SymbolFace_Kind(chosen ? chosen : face) != kSymbolFaceNone) chosen = "Calibri";
  // Nothing chosen, as for a number or a theme without the face, leaves the text's face that was
  // there on entry.
  if (!chosen) return;
  // strncpy adds no terminator when the name has 31 bytes or more, so the last byte is set by
  // hand.
  std::strncpy(face, chosen, 31);
  face[31] = '\0';
}

double PptxView_BulletSize(double textSize, const char* sizePoints, const char* sizePercent, int32_t dpiY) {
  if (sizePoints) {
    errno = 0;
    // The division drops fractions of a point: "1050" becomes 10 points, which is 13.33 pixels at
    // 96 dpi. Text that is no number reads as 0 and is raised to 1 point.
    long long v = std::strtoll(sizePoints, nullptr, 10) / 100;
    if (v < 1) v = 1;
    if (v > 4000) v = 4000;
    return static_cast<double>(v) * dpiY / 72.0;
  }
  if (sizePercent) {
    // A fraction of the text size, 1.0 being equal size. The lower bound is tested in negated form
    // so that a NaN also ends at 0.25.
    double fraction = Pptx_ParseNumber(sizePercent);
    // The range a list's bullets may take: a quarter to four times the text.
    if (!(fraction >= 0.25)) fraction = 0.25;
    if (fraction > 4.0) fraction = 4.0;
    return textSize * fraction;
  }
  return textSize;
}
