// A text attribute of a document-core element ("" when it has none), for
// the tests that read what a plug-in recorded through the host.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "vkdoccore.h"
#include "vkstatus.h"

namespace vk_doccore {

inline std::string TextOf(DocCoreHandle element, const char* key) {
  int32_t length = 0;
  if (V_DC_GetSTRINGLength(element, key, &length) != VK_SUCCESS || length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (V_DC_GetSTRING(element, key, &text[0], static_cast<uint32_t>(text.size()), &length) != VK_SUCCESS)
    return std::string();
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace vk_doccore
