// Roman numerals and date-time pictures of the Word formats.
#include "WordNumberText.h"

#include <cstring>

#include "vkstatus.h"

namespace word_number_text {

void Append(char* output, size_t capacity, size_t* used, char c) {
  // Keeps the last byte free for the terminator, which the caller writes.
  if (*used + 1 < capacity) output[(*used)++] = c;
}

void AppendBounded(char* out, size_t capacity, const char* text) {
  // The end of the output is found by its terminator, so out must already hold a terminated
  // string.
  const size_t used = std::strlen(out), length = std::strlen(text);
  if (used + length + 1 > capacity) return;  // a piece that does not fit is left out whole
  std::memcpy(out + used, text, length + 1);
}

// strchr also finds the terminating zero, so c is tested first.
bool IsTokenLetter(char c) { return c && std::strchr("HMdhmsy", c) != nullptr; }

}  // namespace word_number_text

using word_number_text::Append;
using word_number_text::AppendBounded;
using word_number_text::IsTokenLetter;

// Takes the largest step that still fits, again and again; the pairs such as CM and IV are steps
// of their own. 1994 goes M, CM, XC, IV and gives "MCMXCIV". Zero and negative numbers give an
// empty text.
int DocxConv_FormatRomanNumber(int32_t number, int32_t upperCase, char* output, size_t capacity) {
  if (!output || capacity == 0) return VK_SUCCESS;
  size_t used = 0;
  struct Step {
    int value;
    const char* upper;
    const char* lower;
  };
  static const Step kSteps[] = {{900, "CM", "cm"}, {500, "D", "d"}, {400, "CD", "cd"}, {100, "C", "c"},
                                {90, "XC", "xc"},  {50, "L", "l"},  {40, "XL", "xl"},  {10, "X", "x"},
                                {9, "IX", "ix"},   {5, "V", "v"},   {4, "IV", "iv"},   {1, "I", "i"}};
  int64_t rest = number > 0 ? number : 0;
  // Stops once the buffer is full, since the largest int32 would otherwise take 2147483 rounds.
  for (int64_t thousands = rest / 1000; thousands > 0 && used + 1 < capacity; --thousands)
    Append(output, capacity, &used, upperCase ? 'M' : 'm');
  rest %= 1000;
  for (const Step& step : kSteps) {
    while (rest >= step.value) {
      for (const char* c = upperCase ? step.upper : step.lower; *c; ++c) Append(output, capacity, &used, *c);
      rest -= step.value;
    }
  }
  output[used] = 0;
  return VK_SUCCESS;
}

int DocxParser_ConvertPictureToken(const char* token, char* out, size_t capacity) {
  if (!token || !out || capacity == 0) return VK_SUCCESS;
  struct Prefix {
    const char* prefix;
    const char* directive;
  };
  // Longest prefix first.
  static const Prefix kPrefixes[] = {{"yyyy", "%Y"}, {"yy", "%y"}, {"y", "%y"},   {"MMMM", "%B"}, {"MMM", "%b"},
                                     {"MM", "%m"},   {"M", "%m"},  {"hh", "%I"},  {"h", "%I"},    {"HH", "%H"},
                                     {"H", "%H"},    {"mm", "%M"}, {"m", "%M"},   {"ss", "%S"},   {"s", "%S"},
                                     {"dddd", "%A"}, {"ddd", "%a"}, {"dd", "%d"}, {"d", "%d"}};
  // The first match wins, which is why longer prefixes must precede shorter ones of the same
  // letter. What follows the prefix is copied as it stands: "yyyyy" becomes "%Yy".
  for (const Prefix& p : kPrefixes) {
    const size_t length = std::strlen(p.prefix);
    if (std::strncmp(token, p.prefix, length) != 0) continue;
    AppendBounded(out, capacity, p.directive);
    AppendBounded(out, capacity, token + length);
    return VK_SUCCESS;
  }
  AppendBounded(out, capacity, token);
  return VK_SUCCESS;
}

int DocxParser_FormatDateTime(const char* picture, int32_t length, char* out, size_t capacity) {
  if (!out || capacity == 0) return VK_SUCCESS;
  // The pieces are appended after the existing text, so the output must start as an empty string.
  out[0] = 0;
  if (!picture || length <= 0) return VK_SUCCESS;
  for (int32_t i = 0; i < length && picture[i];) {
    const char c = picture[i];
    if (IsTokenLetter(c)) {
      // Five letters and a terminator. A longer run is cut into several tokens: six d's are read
      // as "ddddd" and "d" and give "%Ad%d".
      char token[6] = {0};
      int32_t n = 0;
      while (i < length && picture[i] == c && n < 5) token[n++] = picture[i++];
      DocxParser_ConvertPictureToken(token, out, capacity);
      continue;
    }
    // A literal '%' would be a conversion of its own.
    const char literal[3] = {c, c == '%' ? '%' : '\0', '\0'};
    // A "%" goes in doubled as one piece, so a short buffer cannot keep half of it.
    AppendBounded(out, capacity, literal);
    ++i;
  }
  return VK_SUCCESS;
}
