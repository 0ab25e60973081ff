// A writer row that begins, pages, ends and frees without doing anything;
// tests fill in the slots they record.
#ifndef VK_DOCWRT_TESTS_BAREWRITERROW_H
#define VK_DOCWRT_TESTS_BAREWRITERROW_H

#include <cstring>

#include "WriterFunctionTable.h"

inline DocWriterFunctionTable BareWriterRow() {
  static int state = 0;
  DocWriterFunctionTable row;
  std::memset(&row, 0, sizeof row);
  row.pWriterBeginDocument = [](void** data, const char*, int, DocWriterSettings*) {
    *data = &state;
    return 1;
  };
  row.pWriterEndDocument = [](void*, int) { return 1; };
  row.pWriterFreeDocument = [](void*) { return 1; };
  row.pWriterBeginPage = [](void*, DOCWRTPAGEPROP*, int, int) { return 1; };
  return row;
}

#endif
