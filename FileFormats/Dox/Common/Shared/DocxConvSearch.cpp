/*
 * Finds the first or last position of a character in a NUL-terminated text by pointer difference.
 */
#include "DocxConvSearch.h"

#include <cstring>

int32_t DocxConv_IndexOfChar(const char* text, char c) {
  if (!text || !*text) return -1;
  const char* found = std::strchr(text, c);
  // strchr matches the terminator when c is zero, so c is tested as well.
  return found && c ? static_cast<int32_t>(found - text) : -1;
}

int32_t DocxConv_LastIndexOfChar(const char* text, char c) {
  if (!text || !*text || !c) return 0;
  const char* found = std::strrchr(text, c);
  return found ? static_cast<int32_t>(found - text) : 0;
}
