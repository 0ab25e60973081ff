// Heap texts and A1 references of the formula evaluator.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "FormulaTypes.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"


static constexpr int32_t kFormulaRefMaxColumn = 16384;
static constexpr int32_t kFormulaRefMaxRow = 1048576;

static char* FormulaRef_DupBytes(const char* text, size_t length) {
  char* copy = static_cast<char*>(V_LocalAllocInit(length + 1, 1, __LINE__, __FILE__));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

static void FormulaRef_ColumnLetters(int32_t column, char* out) {
  char rev[4];
  int n = 0;
  while (column > 0 && n < 3) {
    int32_t r = (column - 1) % 26;
    rev[n++] = static_cast<char>('A' + r);
    column = (column - 1) / 26;
  }
  for (int i = 0; i < n; ++i) out[i] = rev[n - 1 - i];
  out[n] = 0;
}

// One corner such as $B$12 or C; 1 when it has reference syntax.
static int FormulaRef_ParseCorner(const char* p, size_t n, FormulaCellRef* cell) {
  std::memset(cell, 0, sizeof(*cell));
  if (n == 0 || n > 12) return VK_ERR_INVALID_PARAMETER;
  size_t i = 0;
  int absColumn = 0, absRow = 0;
  if (p[i] == '$') absColumn = 1, ++i;
  int32_t column = 0;
  size_t letters = 0;
  while (i < n && std::isalpha(static_cast<unsigned char>(p[i]))) {
    if (column <= kFormulaRefMaxColumn) column = column * 26 + (std::toupper(static_cast<unsigned char>(p[i])) - 'A' + 1);
    ++letters, ++i;
  }
  if (letters == 0) return VK_ERR_INVALID_PARAMETER;
  if (i < n && p[i] == '$') absRow = 1, ++i;
  int32_t row = 0;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(p[i]))) {
    if (row <= kFormulaRefMaxRow) row = row * 10 + (p[i] - '0');
    ++digits, ++i;
  }
  if (i != n) return VK_ERR_INVALID_PARAMETER;
  if (digits == 0 && absRow) return VK_ERR_INVALID_PARAMETER;
  if (digits > 0 && row == 0) return VK_ERR_INVALID_PARAMETER;
  if (row > kFormulaRefMaxRow) row = kFormulaRefMaxRow;
  if (column > kFormulaRefMaxColumn) column = kFormulaRefMaxColumn + 1;
  FormulaRef_SetCell(cell, column, row);
  if (!cell->valid) {
    cell->column = column;
    cell->row = row;
    cell->wholeColumn = (row == 0);
  }
  cell->absColumn = absColumn;
  cell->absRow = absRow;
  return 1;
}


char* Formula_StrDup(const char* text) {
  if (!text) return nullptr;
  return FormulaRef_DupBytes(text, std::strlen(text));
}

int ChartString::Set(ChartString* s, const char* text) {
  if (!s) return VK_ERR_INVALID_PARAMETER;
  V_LocalFree(s->text, __LINE__, __FILE__);
  s->text = nullptr;
  s->length = -1;
  if (!text) return 1;
  size_t n = std::strlen(text);
  s->text = FormulaRef_DupBytes(text, n);
  if (!s->text) return VK_ERR_NO_MEMORY;
  s->length = static_cast<int32_t>(n);
  return 1;
}

int ChartString::Append(ChartString* s, const char* text) {
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!text) return 1;
  size_t old = (s->length < 0 || !s->text) ? 0 : static_cast<size_t>(s->length);
  size_t add = std::strlen(text);
  char* grown = static_cast<char*>(V_LocalAllocInit(old + add + 1, 1, __LINE__, __FILE__));
  if (!grown) {
    ChartString::Free(s);
    return VK_ERR_NO_MEMORY;
  }
  if (old) std::memcpy(grown, s->text, old);
  std::memcpy(grown + old, text, add);
  V_LocalFree(s->text, __LINE__, __FILE__);
  s->text = grown;
  s->length = static_cast<int32_t>(old + add);
  return 1;
}

void ChartString::Free(ChartString* s) {
  if (!s) return;
  V_LocalFree(s->text, __LINE__, __FILE__);
  s->text = nullptr;
  s->length = -1;
}

int Chart_SetStr(char** field, const char* text) {
  if (!field) return VK_ERR_INVALID_PARAMETER;
  V_LocalFree(*field, __LINE__, __FILE__);
  *field = nullptr;
  if (!text) return 1;
  *field = Formula_StrDup(text);
  return *field ? 1 : VK_ERR_NO_MEMORY;
}

char* Str_DupLower(const char* text) {
  if (!text || !*text) return nullptr;
  char* copy = Formula_StrDup(text);
  if (!copy) return nullptr;
  for (char* p = copy; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return copy;
}

int XlsxCompareText(const char* a, const char* b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  return std::strcmp(a, b);
}

void FormulaRef_SetCell(FormulaCellRef* cell, int32_t column, int32_t row) {
  std::memset(cell, 0, sizeof(*cell));
  cell->wholeColumn = (row == 0);
  if (column < 1 || column > kFormulaRefMaxColumn || row < 0 || row > kFormulaRefMaxRow) return;
  cell->valid = 1;
  cell->column = column;
  cell->row = row;
  FormulaRef_ColumnLetters(column, cell->text);
  if (row > 0) {
    // By hand: this runs for every cell a formula reads.
    size_t n = std::strlen(cell->text);
    char digits[8];
    int count = 0;
    for (int32_t r = row; r > 0 && count < 8; r /= 10) digits[count++] = static_cast<char>('0' + r % 10);
    while (count > 0) cell->text[n++] = digits[--count];
    cell->text[n] = 0;
  }
}

void FormulaRef_SetRange(FormulaRef* range, int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                         int32_t lastRow) {
  if (firstColumn == lastColumn && firstRow == lastRow) {
    FormulaRef_SetCell(&range->first, firstColumn, firstRow);
    FormulaRef_SetCell(&range->last, firstColumn, firstRow);
    range->single = 1;
    range->validRange = range->first.valid;
    range->wholeColumns = (firstRow == 0);
    std::snprintf(range->rangeText, sizeof(range->rangeText), "%.12s", range->first.text);
    return;
  }
  FormulaRef_SetCell(&range->first, firstColumn, firstRow);
  FormulaRef_SetCell(&range->last, lastColumn, lastRow);
  range->single = 0;
  range->wholeColumns = (firstRow == 0 && lastRow == 0);
  range->validRange = range->first.valid && range->last.valid;
  std::snprintf(range->rangeText, sizeof(range->rangeText), "%.12s:%.12s", range->first.text, range->last.text);
}

void FormulaRef_Clear(FormulaRef* range) {
  if (!range) return;
  V_LocalFree(range->sheetName, __LINE__, __FILE__);
  std::memset(range, 0, sizeof(*range));
}

int Chart_ParseCellRange(FormulaRef* range, const char* text) {
  if (!range || !text) return VK_ERR_INVALID_PARAMETER;
  FormulaRef_Clear(range);
  const char* cells = text;
  if (text[0] == '\'') {
    // 'Sheet name'!A1, with '' for a quote inside the name.
    size_t n = std::strlen(text);
    char* name = static_cast<char*>(V_LocalAllocInit(n + 1, 1, __LINE__, __FILE__));
    if (!name) return VK_ERR_NO_MEMORY;
    size_t i = 1, k = 0;
    bool closed = false;
    while (i < n) {
      if (text[i] == '\'') {
        if (i + 1 < n && text[i + 1] == '\'') {
          name[k++] = '\'';
          i += 2;
          continue;
        }
        closed = true;
        ++i;
        break;
      }
      name[k++] = text[i++];
    }
    if (!closed || text[i] != '!') {
      V_LocalFree(name, __LINE__, __FILE__);
      return VK_ERR_INVALID_PARAMETER;
    }
    range->sheetName = name;
    cells = text + i + 1;
  } else if (const char* bang = std::strchr(text, '!')) {
    range->sheetName = FormulaRef_DupBytes(text, static_cast<size_t>(bang - text));
    if (!range->sheetName) return VK_ERR_NO_MEMORY;
    cells = bang + 1;
  }
  const char* colon = std::strchr(cells, ':');
  size_t firstLength = colon ? static_cast<size_t>(colon - cells) : std::strlen(cells);
  if (FormulaRef_ParseCorner(cells, firstLength, &range->first) != 1) return VK_ERR_INVALID_PARAMETER;
  if (colon) {
    if (FormulaRef_ParseCorner(colon + 1, std::strlen(colon + 1), &range->last) != 1) return VK_ERR_INVALID_PARAMETER;
  } else {
    range->last = range->first;
  }
  const FormulaCellRef& a = range->first;
  const FormulaCellRef& b = range->last;
  // A whole column (A:A) is a range even with equal corners.
  range->single = !colon || (a.column == b.column && a.row == b.row && a.row != 0 && a.absColumn == b.absColumn &&
                             a.absRow == b.absRow);
  range->wholeColumns = (a.row == 0 && b.row == 0);
  range->validRange = a.valid && b.valid;
  if (range->single)
    std::snprintf(range->rangeText, sizeof(range->rangeText), "%.12s", a.text);
  else
    std::snprintf(range->rangeText, sizeof(range->rangeText), "%.12s:%.12s", a.text, b.text);
  return 1;
}

int XlsxFormatCellRef(int32_t column, int32_t row, int absColumn, int absRow, ChartString* out,
                      int columnOnly) {
  if (!out || column < 1 || column > kFormulaRefMaxColumn || row > kFormulaRefMaxRow || row < 0 || (row == 0 && !columnOnly))
    return VK_ERR_INVALID_PARAMETER;
  char letters[4];
  FormulaRef_ColumnLetters(column, letters);
  char buffer[32];
  if (columnOnly)
    std::snprintf(buffer, sizeof(buffer), "%s%s", absColumn ? "$" : "", letters);
  else
    std::snprintf(buffer, sizeof(buffer), "%s%s%s%d", absColumn ? "$" : "", letters, absRow ? "$" : "", row);
  return ChartString::Set(out, buffer);
}

int32_t XlsxRefColumn(const char* text) {
  if (!text) return 0;
  const char* p = text;
  if (*p == '$') ++p;
  int32_t column = 0;
  while (std::isalpha(static_cast<unsigned char>(*p)) && column <= kFormulaRefMaxColumn)
    column = column * 26 + (std::toupper(static_cast<unsigned char>(*p++)) - 'A' + 1);
  return column;
}

int32_t XlsxRefRow(const char* text) {
  if (!text || !(std::isalpha(static_cast<unsigned char>(*text)) || *text == '$')) return 0;
  const char* p = text;
  while (*p == '$' || std::isalpha(static_cast<unsigned char>(*p))) ++p;
  int32_t row = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    row = row * 10 + (*p++ - '0');
    if (row > 65535) return 65535;
  }
  return row;
}
