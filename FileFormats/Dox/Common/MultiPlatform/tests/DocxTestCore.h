// Document-core helpers of the reader tests that read the JSON back.
#ifndef VK_DOCX_TEST_CORE_H
#define VK_DOCX_TEST_CORE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../Shared/tests/DocCoreReads.h"
#include "vkdoccore.h"

// A document-core handle released with its holder, and the children of the
// element owner[key] (none when it is missing): the builder tests' own.
using DocxTestCoreHandle = doc_core_reads::Handle;
inline std::vector<DocxTestCoreHandle> DocxTest_CoreMembers(DocCoreHandle owner, const char* key) {
  return doc_core_reads::Children(owner, key);
}

// The string h[key]; empty when it is missing.
inline std::string DocxTest_CoreString(DocCoreHandle h, const char* key) {
  int32_t length = 0;
  if (V_DC_GetSTRINGLength(h, key, &length) != 1 || length < 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  V_DC_GetSTRING(h, key, &text[0], static_cast<uint32_t>(text.size()), &length);
  text.resize(std::strlen(text.c_str()));
  return text;
}

#endif
