// The plain-text writer: positioned text of each page becomes lines of text,
// horizontal gaps become runs of spaces.
#ifndef VK_DOCWRTTXT_TXTWRITER_H
#define VK_DOCWRTTXT_TXTWRITER_H

#include <cstddef>

struct DocWriterFunctionTable;

const DocWriterFunctionTable* TxtWriterRow();

// Puts runs of right-to-left characters of text (length characters) into
// visual order in place. rtlDocument: the document holds right-to-left text,
// so brackets inside runs are mirrored.
void TxtVisualOrder(wchar_t* text, size_t length, bool rtlDocument);

#endif
