// The relative key of a formula text, for cells that share one formula.
#include "XlsxFormulaGroups.h"

#include <strings.h>

#include <cstring>

namespace xlsx_formula_groups_detail {

// Longer texts are rare and seldom repeat: they are not grouped.
constexpr size_t kMaxText = 1024;
constexpr uint32_t kMaxColumn = 16384, kMaxRow = 1048576;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '.'; }

// A cell reference at `p` ($A$1, A1, ...) ending where no name goes on:
// its length, or 0.
size_t ReadReference(const char* p, bool* absColumn, uint32_t* column, bool* absRow, uint32_t* row) {
  const char* at = p;
  *absColumn = *at == '$';
  if (*absColumn) ++at;
  uint32_t c = 0;
  int letters = 0;
  for (; IsLetter(*at) && letters < 4; ++at, ++letters) c = c * 26 + static_cast<uint32_t>((*at | 0x20) - 'a' + 1);
  if (letters < 1 || letters > 3 || c > kMaxColumn) return 0;
  *absRow = *at == '$';
  if (*absRow) ++at;
  uint32_t r = 0;
  int digits = 0;
  for (; IsDigit(*at) && digits < 8; ++at, ++digits) r = r * 10 + static_cast<uint32_t>(*at - '0');
  if (digits < 1 || digits > 7 || r < 1 || r > kMaxRow) return 0;
  // A function (LOG10), a name or a sheet (Q1!) goes on after it.
  if (IsNameChar(*at) || *at == '(' || *at == '!' || *at == '$' || *at == '[') return 0;
  *column = c;
  *row = r;
  return static_cast<size_t>(at - p);
}

bool IsBoolean(const char* p, size_t length) {
  return (length == 4 && !strncasecmp(p, "TRUE", 4)) || (length == 5 && !strncasecmp(p, "FALSE", 5));
}

}  // namespace xlsx_formula_groups_detail

bool XlsxFormula_RelativeKey(const char* text, uint32_t column, uint32_t row, std::string* key) {
  namespace d = xlsx_formula_groups_detail;
  if (!text || !key || !*text) return false;
  const size_t length = std::strlen(text);
  if (length > d::kMaxText) return false;
  key->clear();
  key->reserve(length + 16);
  for (const char* p = text; *p;) {
    const char c = *p;
    if (c == '"') {  // a text literal, "" inside it
      const char* at = p + 1;
      for (;; ++at) {
        if (!*at) return false;
        if (*at == '"') {
          if (at[1] != '"') break;
          ++at;
        }
      }
      key->append(p, static_cast<size_t>(at + 1 - p));
      p = at + 1;
    } else if (d::IsDigit(c) || (c == '.' && d::IsDigit(p[1]))) {  // a number
      const char* at = p;
      while (d::IsDigit(*at) || *at == '.') ++at;
      if ((*at == 'e' || *at == 'E') && (d::IsDigit(at[1]) || ((at[1] == '+' || at[1] == '-') && d::IsDigit(at[2])))) {
        at += 2;
        while (d::IsDigit(*at)) ++at;
      }
      // Whole rows (1:3) and anything glued to a number.
      if (*at == ':' || d::IsNameChar(*at) || *at == '$' || *at == '(') return false;
      key->append(p, static_cast<size_t>(at - p));
      p = at;
    } else if (c == '$' || d::IsLetter(c) || c == '_') {
      bool absColumn = false, absRow = false;
      uint32_t refColumn = 0, refRow = 0;
      const size_t used = d::ReadReference(p, &absColumn, &refColumn, &absRow, &refRow);
      if (used) {
        // Marks no formula text holds outside a literal.
        *key += '\x01';
        *key += absColumn ? 'C' : 'c';
        *key += std::to_string(absColumn ? static_cast<int64_t>(refColumn)
                                         : static_cast<int64_t>(refColumn) - static_cast<int64_t>(column));
        *key += absRow ? 'R' : 'r';
        *key += std::to_string(absRow ? static_cast<int64_t>(refRow)
                                      : static_cast<int64_t>(refRow) - static_cast<int64_t>(row));
        *key += '\x02';
        p += used;
        continue;
      }
      if (c == '$') return false;
      const char* at = p;
      while (d::IsNameChar(*at)) ++at;
      // Functions and the two booleans; any other name could be a reference.
      if (*at != '(' && !d::IsBoolean(p, static_cast<size_t>(at - p))) return false;
      key->append(p, static_cast<size_t>(at - p));
      p = at;
    } else if (c == ':' && d::IsDigit(p[1])) {
      return false;
    } else if (std::strchr("+-*/^&=<>(),%: ", c)) {
      *key += c;
      ++p;
    } else {
      return false;  // sheets, names, array constants, errors, line breaks...
    }
  }
  return true;
}
