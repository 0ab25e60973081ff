// Character search in a text, as the Office readers' string code uses it.
#ifndef VK_DOX_DOCXCONVSEARCH_H
#define VK_DOX_DOCXCONVSEARCH_H

#include <cstdint>

// Index of the first occurrence of c; -1 when it is absent or the text is
// null or empty.
int32_t DocxConv_IndexOfChar(const char* text, char c);
// Index of the last occurrence of c; 0 when it is absent or the text is null
// or empty (so callers cannot tell "absent" from "first": they test the
// first character when that matters).
int32_t DocxConv_LastIndexOfChar(const char* text, char c);

#endif
