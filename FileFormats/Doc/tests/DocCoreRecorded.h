// Reading back what a drawing recorded into the document core's recording
// engine: its elements in order, and their string properties.
#ifndef VK_DOC_TESTS_DOCCORE_RECORDED_H
#define VK_DOC_TESTS_DOCCORE_RECORDED_H

#include <cstring>
#include <string>

#include "vkdoccore.h"

namespace doc_fixtures {

// Hands every recorded element of the document to each, then frees its handle.
template <typename Each>
void ForEachRecorded(DocCoreHandle document, Each each) {
  DocCoreHandle it = nullptr;
  if (V_DC_IterateElementChildren(document, &it) != 1) return;
  for (; V_DC_MoreElementChildren(it) == 1; V_DC_NextElementChild(it)) {
    DocCoreHandle e = nullptr;
    if (V_DC_GetElementChild(it, &e) != 1) break;
    each(e);
    V_DC_DeleteHandle(e);
  }
  V_DC_DeleteHandle(it);
}

// The element's string under key, "" where it has none.
inline std::string RecordedString(DocCoreHandle e, const char* key) {
  int32_t length = 0;
  if (V_DC_GetSTRINGLength(e, key, &length) != 1 || length <= 0) return {};
  std::string out(static_cast<size_t>(length) + 1, '\0');
  int32_t got = 0;
  if (V_DC_GetSTRING(e, key, &out[0], static_cast<uint32_t>(out.size()), &got) != 1) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace doc_fixtures

#endif
