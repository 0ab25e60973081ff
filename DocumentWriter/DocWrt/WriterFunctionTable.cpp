/*
 * Finds the operations of a format writer by format number and slot. A row set at run time in a
 * shared array wins over the built-in one, and filling a table repeats the single lookup for the
 * 23 slots. Nothing here locks the array.
 */
#include "WriterFunctionTable.h"

#include <cstring>

namespace {

struct RowOverride {
  int format;
  const DocWriterFunctionTable* row;
};
RowOverride g_overrides[16];

// Rows of the format writers. A writer that is not part of the build leaves
// its row empty, and the engine answers for the missing slots.
const DocWriterFunctionTable* FormatRow(int format) {
  switch (format) {
    case DOCUMENTFORMAT_PDF:
      return PdfWriterRow();
    case DOCUMENTFORMAT_DOCX:
      return DocxWriterRow();
    case DOCUMENTFORMAT_HTML:
    case DOCUMENTFORMAT_EPUB:
    case DOCUMENTFORMAT_MOBI:
      return HtmlWriterRow();
    case DOCUMENTFORMAT_TEXT:
      return TxtWriterRow();
    case DOCUMENTFORMAT_RTF:
      return RtfWriterRow();
    case DOCUMENTFORMAT_ALTOXML:
      return AltoWriterRow();
    case DOCUMENTFORMAT_XLS:
      return XlsWriterRow();
    default:
      return nullptr;
  }
}

}  // namespace

// The pointer is kept, not the row's content, so the row must outlive its use. Clearing the old
// entry first keeps one entry per format.
void DocWriter_SetWriterRow(int format, const DocWriterFunctionTable* row) {
  for (RowOverride& entry : g_overrides)
    if (entry.row && entry.format == format) entry.row = nullptr;
  if (!row) return;
  for (RowOverride& entry : g_overrides)
    if (!entry.row) {
      entry = {format, row};
      return;
    }
}

DocWriterFunction DocWriter_GetWriterFunction(int format, int slot) {
  const DocWriterFunctionTable* row = FormatRow(format);
  // An override replaces the row as a whole: a slot it leaves null does not fall back to the
  // built-in row.
  for (const RowOverride& entry : g_overrides)
    if (entry.row && entry.format == format) row = entry.row;
  if (!row || slot < 0 || slot >= 23) return nullptr;
  DocWriterFunction slots[23];
  static_assert(sizeof slots == sizeof *row, "slot array");
  std::memcpy(slots, row, sizeof slots);
  return slots[slot];
}

void DocWriter_FillFunctionTable(int format, DocWriterFunctionTable* table) {
  DocWriterFunction slots[23];
  for (int k = 0; k < 23; ++k) slots[k] = DocWriter_GetWriterFunction(format, k);
  std::memcpy(table, slots, sizeof slots);
}
