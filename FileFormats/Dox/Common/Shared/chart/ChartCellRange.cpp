// A1-style references of chart parts: an optional sheet name (quoted or
// not), '!', then one cell or two joined by ':'. Column letters and row
// digits stop counting past the sheet's limits, so no text overflows.
#include <cstring>

#include "ChartModel.h"
#include "ChartReaders.h"

namespace chart_cell_range_detail {

constexpr int kMaxColumn = 16384;
constexpr int kMaxRow = 1048576;
// The longest full reference, $XFD$1048576, has exactly 12 characters; the 13th byte of the text
// buffers stays zero as the terminator.
constexpr size_t kMaxCellText = 12;

// All zeros means unreadable. An error text such as #REF! sets both valid and error and has no
// column or row.
struct CellRead {
  int colAbs = 0, rowAbs = 0, rowMissing = 0, valid = 0, error = 0;
  int col = 0, row = 0;
  char text[13] = {};
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one reference of the given length, which need not end in a terminator. Text over 12
// characters comes back as the empty, invalid result.
CellRead ReadCell(const char* begin, size_t length) {
  CellRead cell;
  if (length > kMaxCellText) return cell;
  if (length && begin[0] == '#') {
    cell.valid = 1;
    cell.error = 1;
    std::memcpy(cell.text, begin, length);
    return cell;
  }
  size_t i = 0;
  if (length && begin[0] == '$') {
    cell.colAbs = 1;
    i = 1;
  }
  long col = 0;
  for (; i < length && IsLetter(begin[i]); ++i) {
    // Base 26 without a zero digit: "AB" is 1 * 26 + 2 = 28. Setting bit 0x20 folds capitals to
    // small letters.
    if (col <= kMaxColumn) col = col * 26 + ((begin[i] | 0x20) - 'a' + 1);
  }
  // A '$' after the first character marks the row absolute.
  for (size_t j = 1; j < length; ++j)
    if (begin[j] == '$') cell.rowAbs = 1;
  long row = 0;
  size_t d = 0;
  while (d < length && !IsDigit(begin[d])) ++d;
  for (; d < length && IsDigit(begin[d]); ++d) {
    row = row * 10 + (begin[d] - '0');
    // Rows past the limit are capped and stay valid, while columns past it make the cell invalid.
    if (row > kMaxRow) {
      row = kMaxRow;
      break;
    }
  }
  // Any overlong column becomes 16385, one past the limit, so the range test below rejects it.
  cell.col = col > kMaxColumn ? kMaxColumn + 1 : int(col);
  cell.row = int(row);
  // True for "A" and for "A0" alike. A missing row doesn't make the cell invalid, which is what
  // lets "A:C" through as whole columns.
  cell.rowMissing = row == 0;
  cell.valid = cell.col >= 1 && cell.col <= kMaxColumn;
  if (cell.valid) std::memcpy(cell.text, begin, length);
  return cell;
}

}  // namespace chart_cell_range_detail

// Replaces the contents of range, which owns its sheet string. The old pointer is freed first, so
// range must be zeroed or filled by an earlier call. Null or empty text leaves it as it was.
void Chart_ParseCellRange(ChartCellRange* range, const char* text) {
  namespace d = chart_cell_range_detail;
  if (!range || !text || !*text) return;
  ChartMem_Free(range->sheet);
  std::memset(range, 0, sizeof *range);

  const char* cells = text;
  if (const char* bang = std::strchr(text, '!')) {
    const char* nameBegin = text;
    const char* nameEnd = bang;
    if (text[0] == '\'') {
      const char* close = std::strchr(text + 1, '\'');
      if (close) {
        nameBegin = text + 1;
        nameEnd = close;
        // The '!' is looked for again after the closing quote, because a quoted name may hold one:
        // in 'A!B'!C1 the cells start at C1.
        bang = std::strchr(close, '!');
      } else {
        nameEnd = nameBegin;  // no name; the first '!' still starts the cells
      }
    }
    if (nameEnd > nameBegin) {
      const size_t length = size_t(nameEnd - nameBegin);
      range->sheet = static_cast<char*>(ChartMem_Alloc(length + 1));
      if (range->sheet) std::memcpy(range->sheet, nameBegin, length);
    }
    // A quoted name with no '!' after it leaves no cell text, so the result is invalid.
    cells = bang ? bang + 1 : text + std::strlen(text);
  }

  const char* colon = std::strchr(cells, ':');
  if (!colon) {
    const d::CellRead cell = d::ReadCell(cells, std::strlen(cells));
    range->singleCell = 1;
    range->firstColAbs = cell.colAbs, range->firstRowAbs = cell.rowAbs, range->firstRowMissing = cell.rowMissing;
    range->firstValid = cell.valid, range->firstError = cell.error;
    range->firstCol = cell.col, range->firstRow = cell.row;
    std::memcpy(range->firstText, cell.text, sizeof range->firstText);
    range->valid = cell.valid;
    range->error = cell.error;
    // An error text is kept in firstText but not in text.
    if (cell.valid && !cell.error) std::memcpy(range->text, cell.text, sizeof cell.text);
    return;
  }
  const d::CellRead first = d::ReadCell(cells, size_t(colon - cells));
  const d::CellRead last = d::ReadCell(colon + 1, std::strlen(colon + 1));
  range->firstColAbs = first.colAbs, range->firstRowAbs = first.rowAbs, range->firstRowMissing = first.rowMissing;
  range->firstValid = first.valid, range->firstError = first.error;
  range->firstCol = first.col, range->firstRow = first.row;
  std::memcpy(range->firstText, first.text, sizeof range->firstText);
  range->lastColAbs = last.colAbs, range->lastRowAbs = last.rowAbs, range->lastRowMissing = last.rowMissing;
  range->lastValid = last.valid, range->lastError = last.error;
  range->lastCol = last.col, range->lastRow = last.row;
  std::memcpy(range->lastText, last.text, sizeof range->lastText);
  // Tested before the equality below, so "A:A" is a whole column, not a single cell. "A1:A1" is a
  // single cell, but "A1:$A$1" is not, since the absolute marks differ.
  if (first.rowMissing && last.rowMissing) {
    range->wholeColumns = 1;
  } else if (first.col == last.col && first.row == last.row && first.colAbs == last.colAbs &&
             first.rowAbs == last.rowAbs) {
    range->singleCell = 1;
  }
  range->error = first.error || last.error;
  range->valid = first.valid && last.valid;
  // Joined again from both parts without the sheet name. With two full parts this takes up to 12 +
  // 1 + 12 characters and the terminator.
  if (range->valid) {
    const size_t a = std::strlen(first.text);
    std::memcpy(range->text, first.text, a);
    range->text[a] = ':';
    std::memcpy(range->text + a + 1, last.text, std::strlen(last.text) + 1);
  }
}
