// Heap texts and A1 references of the formula evaluator.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FormulaTypes.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"


// Column XFD: 24 * 676 + 6 * 26 + 4 = 16384. Parsers use one more than this as the mark for a
// column past the edge.
static constexpr int32_t kFormulaRefMaxColumn = 16384;
static constexpr int32_t kFormulaRefMaxRow = 1048576;

// Copies length bytes and writes no terminator, so it depends on the allocation coming back
// zeroed. Gives null when memory runs out, and the caller owns the copy.
static char* FormulaRef_DupBytes(const char* text, size_t length) {
  char* copy = static_cast<char*>(V_LocalAllocInit(length + 1, 1, __LINE__, __FILE__));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

// Column letters have no zero digit, hence the minus one before each step. For 28, 27 % 26 = 1
// gives B and 27 / 26 = 1 gives A, so the text is AB. out needs four bytes; column 0 gives an
// empty text.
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
  // The longest reference, $XFD$1048576, has exactly 12 characters.
  if (n == 0 || n > 12) return VK_ERR_INVALID_PARAMETER;
  size_t i = 0;
  int absColumn = 0, absRow = 0;
  if (p[i] == '$') absColumn = 1, ++i;
  int32_t column = 0;
  size_t letters = 0;
  while (i < n && std::isalpha(static_cast<unsigned char>(p[i]))) {
    // Stops adding once past the limit, so a long run of letters can't overflow: the value peaks
    // at 16384 * 26 + 26 = 426010.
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
  // The whole text must be used up, so A1B fails here.
  if (i != n) return VK_ERR_INVALID_PARAMETER;
  if (digits == 0 && absRow) return VK_ERR_INVALID_PARAMETER;
  // Row 0 stands for a whole column inside the cell, so a written A0 must not pass for column A.
  if (digits > 0 && row == 0) return VK_ERR_INVALID_PARAMETER;
  // The two limits act differently: a row past the end is pulled back to the last row, while a
  // column past XFD becomes 16385, which FormulaRef_SetCell refuses.
  if (row > kFormulaRefMaxRow) row = kFormulaRefMaxRow;
  if (column > kFormulaRefMaxColumn) column = kFormulaRefMaxColumn + 1;
  FormulaRef_SetCell(cell, column, row);
  // A refused cell comes back zeroed. The parsed position is put back, so the cell still tells
  // where it pointed although it isn't valid.
  if (!cell->valid) {
    cell->column = column;
    cell->row = row;
    cell->wholeColumn = (row == 0);
  }
  // Set last, because FormulaRef_SetCell clears the whole cell, these flags included.
  cell->absColumn = absColumn;
  cell->absRow = absRow;
  return 1;
}


char* Formula_StrDup(const char* text) {
  if (!text) return nullptr;
  return FormulaRef_DupBytes(text, std::strlen(text));
}

// Compares bytes, so case counts. Null is not equal to anything, not even to another null.
int XlsxCompareText(const char* a, const char* b) {
  if (!a) return -1;
  if (!b) return 1;
  return std::strcmp(a, b);
}

// Rebuilds the cell from nothing: absolute marks and the error flag are lost, and callers that
// need them must set them afterwards. Row 0 means the whole column. A position off the sheet
// leaves valid at 0 and the text empty.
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
    // The digits come out last first and are then written backwards: 120 is gathered as 0, 2, 1.
    // The last row has seven digits, so eight places are enough.
    for (int32_t r = row; r > 0 && count < 8; r /= 10) digits[count++] = static_cast<char>('0' + r % 10);
    while (count > 0) cell->text[n++] = digits[--count];
    cell->text[n] = 0;
  }
}

// Sets corners and flags but keeps the sheet name. Corners are stored in the order given, without
// sorting, and the range is valid when the corners it sets are valid.
void FormulaRef_SetRange(FormulaRef* range, int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                         int32_t lastRow) {
  if (!range) return;
  range->error = 0;
  if (firstColumn == lastColumn && firstRow == lastRow) {
    FormulaRef_SetCell(&range->first, firstColumn, firstRow);
    range->single = 1;
    range->validRange = range->first.valid;
    range->wholeColumns = range->first.wholeColumn;
    if (range->validRange) std::snprintf(range->rangeText, sizeof(range->rangeText), "%.12s", range->first.text);
    return;
  }
  FormulaRef_SetCell(&range->first, firstColumn, firstRow);
  FormulaRef_SetCell(&range->last, lastColumn, lastRow);
  range->single = 0;
  range->wholeColumns = range->first.wholeColumn && range->last.wholeColumn;
  range->validRange = range->first.valid && range->last.valid;
  if (range->validRange)
    std::snprintf(range->rangeText, sizeof(range->rangeText), "%.12s:%.12s", range->first.text, range->last.text);
}

// Frees the sheet name, so the range must have been initialised before: the pointer has to be null
// or owned by it.
void FormulaRef_Clear(FormulaRef* range) {
  if (!range) return;
  V_LocalFree(range->sheetName, __LINE__, __FILE__);
  range->sheetName = nullptr;
  std::memset(&range->first, 0, sizeof(range->first));
  std::memset(&range->last, 0, sizeof(range->last));
  range->single = range->wholeColumns = range->validRange = range->error = 0;
}

void FormulaRef_Copy(FormulaRef* destination, const FormulaRef* source) {
  if (!destination || !source) return;
  std::memcpy(destination->rangeText, source->rangeText, sizeof(destination->rangeText));
  // Without this test a copy onto itself would free the sheet name before duplicating it.
  if (destination != source) {
    V_LocalFree(destination->sheetName, __LINE__, __FILE__);
    destination->sheetName = Formula_StrDup(source->sheetName);
    destination->first = source->first;
    destination->last = source->last;
  }
  destination->single = source->single;
  destination->wholeColumns = source->wholeColumns;
  destination->validRange = source->validRange;
  destination->error = source->error;
}

// More lenient than FormulaRef_ParseCorner: it reads the column from the front and the row from
// the first digit, without checking the rest. A text starting with # counts as valid with the
// error flag set. An empty or too long text changes just the valid flag.
void FormulaRef_Parse(FormulaCellRef* cell, const char* text) {
  if (!cell) return;
  const size_t n = text ? std::strlen(text) : 0;
  if (n == 0 || n > 12) {
    cell->valid = 0;
    return;
  }
  if (text[0] == '#') {
    cell->valid = 1;
    cell->error = 1;
    return;
  }
  const int32_t column = XlsxRefColumn(text);
  const char* digits = text;
  while (*digits && !std::isdigit(static_cast<unsigned char>(*digits))) ++digits;
  int32_t row = 0;
  if (*digits) {
    const long value = std::strtol(digits, nullptr, 10);
    row = (value < 0 || value > kFormulaRefMaxRow) ? kFormulaRefMaxRow : static_cast<int32_t>(value);
  }
  cell->wholeColumn = (row == 0);
  cell->absColumn = cell->absRow = 0;
  // A dollar sign at the start fixes the column and a further one the row; a first sign later on
  // can belong to the row alone. So $B$12 fixes both, $B12 the column and B$12 the row.
  if (const char* dollar = std::strchr(text, '$')) {
    if (dollar == text) {
      cell->absColumn = 1;
      if (std::strchr(text + 1, '$')) cell->absRow = 1;
    } else {
      cell->absRow = 1;
    }
  }
  cell->error = 0;
  cell->column = column;
  cell->row = row;
  cell->valid = (column >= 1 && column <= kFormulaRefMaxColumn);
  // Keeps the text as written, dollar signs included, unlike FormulaRef_SetCell. At most 13 bytes
  // are copied, terminator included.
  if (cell->valid) std::memcpy(cell->text, text, n + 1);
}

// Moves the cell but keeps its absolute marks, which go into the new text. A target off the sheet,
// or the present position, changes nothing and still returns 1.
int FormulaRef_MoveTo(FormulaCellRef* cell, int32_t column, int32_t row) {
  if (!cell) return VK_ERR_INVALID_PARAMETER;
  if ((column == cell->column && row == cell->row) || column < 1 || column > kFormulaRefMaxColumn || row < 0 ||
      row > kFormulaRefMaxRow)
    return 1;
  cell->valid = 1;
  cell->error = 0;
  cell->column = column;
  cell->row = row;
  cell->wholeColumn = (row == 0);
  ChartString text = {nullptr, -1};
  const int status = XlsxFormatCellRef(column, row, cell->absColumn, cell->absRow, &text, row == 0);
  if (status == 1) std::snprintf(cell->text, sizeof(cell->text), "%s", text.text);
  text.Release();
  return status;
}

// Splits off an optional sheet name, then parses one or two corners. The old contents are released
// first, so text must not point into the range's own sheet name. On an error the range may already
// hold a new sheet name, which stays its own to free.
int FormulaRef_ParseRange(FormulaRef* range, const char* text) {
  if (!range || !text) return VK_ERR_INVALID_PARAMETER;
  FormulaRef_Clear(range);
  const char* cells = text;
  if (text[0] == '\'') {
    // 'Sheet name'!A1, with '' for a quote inside the name.
    size_t n = std::strlen(text);
    // Taking out doubled quotes can only shorten the name, so the length of the whole text is
    // enough.
    char* name = static_cast<char*>(V_LocalAllocInit(n + 1, 1, __LINE__, __FILE__));
    if (!name) return VK_ERR_NO_MEMORY;
    size_t i = 1, k = 0;
    bool closed = false;
    while (i < n) {
      if (text[i] == '\'') {
        // A doubled quote is one quote of the name and a lone one ends it: 'It''s'!B2 gives the
        // sheet It's and the cell B2.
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
    // When the quote closes at the very end, text[i] is the terminator and the test for the
    // exclamation mark fails as it should.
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
  // Correct syntax off the sheet still returns 1. XFE1 is column 16385, so it parses but
  // validRange is 0.
  range->validRange = a.valid && b.valid;
  if (range->single)
    std::snprintf(range->rangeText, sizeof(range->rangeText), "%.12s", a.text);
  else
    std::snprintf(range->rangeText, sizeof(range->rangeText), "%.12s:%.12s", a.text, b.text);
  return 1;
}

// Builds the text from numbers: column 28, row 5 with a fixed column gives $AB5. Row 0 is accepted
// just with columnOnly, which leaves out the row and its dollar sign.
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

// Reads the letters after an optional dollar sign: AB12 gives 1 * 26 + 2 = 28. Returns 0 without
// letters and 16385 for any column past XFD, so callers can test the range.
int32_t XlsxRefColumn(const char* text) {
  if (!text) return 0;
  const char* p = text;
  if (*p == '$') ++p;
  int32_t column = 0;
  while (std::isalpha(static_cast<unsigned char>(*p))) {
    // Four letters or more lie past XFD: saturate instead of overflowing.
    if (column <= kFormulaRefMaxColumn)
      column = column * 26 + (std::toupper(static_cast<unsigned char>(*p)) - 'A' + 1);
    ++p;
  }
  return column > kFormulaRefMaxColumn ? kFormulaRefMaxColumn + 1 : column;
}

// Returns 0 when the text has no row, as in a whole column, or starts with a digit. Rows past the
// end become the last row.
int32_t XlsxRefRow(const char* text) {
  if (!text || !(std::isalpha(static_cast<unsigned char>(*text)) || *text == '$')) return 0;
  const char* p = text + 1;
  while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return 0;
  const long value = std::strtol(p, nullptr, 10);
  return (value < 0 || value > kFormulaRefMaxRow) ? kFormulaRefMaxRow : static_cast<int32_t>(value);
}

void XlsxParseRange(const char* text, int32_t* firstRow, int32_t* lastRow, int32_t* firstColumn,
                    int32_t* lastColumn) {
  char first[32] = {}, last[32] = {};
  if (text) {
    const char* colon = std::strchr(text, ':');
    const size_t firstLength = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    std::snprintf(first, sizeof(first), "%.*s", static_cast<int>(firstLength < 31 ? firstLength : 31), text);
    if (colon) std::snprintf(last, sizeof(last), "%.31s", colon + 1);
  }
  // A text without a colon leaves last empty, so its row and column read as 0 and the maximum
  // below falls back to the first corner: B2 gives rows 2 to 2 and columns 2 to 2. A null text
  // gives zeros throughout.
  const int32_t r1 = XlsxRefRow(first), c1 = XlsxRefColumn(first);
  const int32_t r2 = XlsxRefRow(last), c2 = XlsxRefColumn(last);
  if (firstRow) *firstRow = r1;
  if (lastRow) *lastRow = r2 > r1 ? r2 : r1;
  if (firstColumn) *firstColumn = c1;
  if (lastColumn) *lastColumn = c2 > c1 ? c2 : c1;
}
