// Document-core helpers of the reader tests that read the JSON back.
#ifndef VK_DOCX_TEST_CORE_H
#define VK_DOCX_TEST_CORE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vkdoccore.h"

// A document-core handle released with its holder.
struct DocxTestCoreHandle {
  DocCoreHandle h = nullptr;
  DocxTestCoreHandle() = default;
  DocxTestCoreHandle(const DocxTestCoreHandle&) = delete;
  DocxTestCoreHandle& operator=(const DocxTestCoreHandle&) = delete;
  DocxTestCoreHandle(DocxTestCoreHandle&& other) noexcept : h(other.h) { other.h = nullptr; }
  ~DocxTestCoreHandle() { V_DC_DeleteHandle(h); }
  DocCoreHandle* out() {
    V_DC_DeleteHandle(h);
    h = nullptr;
    return &h;
  }
};

// The children of the element owner[key]; none when it is missing.
inline std::vector<DocxTestCoreHandle> DocxTest_CoreMembers(DocCoreHandle owner, const char* key) {
  std::vector<DocxTestCoreHandle> found;
  DocxTestCoreHandle collection, it;
  if (V_DC_GetELEMENT(owner, key, collection.out()) != 1) return found;
  if (V_DC_IterateElementChildren(collection.h, it.out()) != 1) return found;
  while (V_DC_MoreElementChildren(it.h) == 1) {
    DocxTestCoreHandle child;
    V_DC_GetElementChild(it.h, child.out());
    found.push_back(std::move(child));
    V_DC_NextElementChild(it.h);
  }
  return found;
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
