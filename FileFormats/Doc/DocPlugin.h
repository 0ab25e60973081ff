// The block the DOC plug-in keeps in the host's filter-data slot: the
// paginated layout, the render settings it was made with, the host's unit
// conversion and the password that opened the document.
#ifndef VK_DOC_DOCPLUGIN_H
#define VK_DOC_DOCPLUGIN_H

#include <cstdint>
#include <shared_mutex>

#include "CpsProp.h"
#include "vkfil.h"

constexpr uint32_t kDocFilterTag = 0x00444F43u;  // 'D' 'O' 'C' NUL

struct DocFilterData {
  uint32_t tag = kDocFilterTag;
  DocLayout* layout = nullptr;
  RenderSettings* settings = nullptr;
  UnitConvertFunction convert = nullptr;
  char* password = nullptr;
  // Pages drawn from the layout at once share it; a call that paginates it
  // further, or replaces it, has it to itself.
  std::shared_mutex lock;
};

#endif
