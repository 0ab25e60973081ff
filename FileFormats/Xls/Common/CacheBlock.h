// The parsed workbook an XLS plug-in keeps in the host's filter data slot
// between fltInfo and fltLoad calls, with the options it was built with.
#ifndef VK_XLS_CACHEBLOCK_H
#define VK_XLS_CACHEBLOCK_H

#include <cstdint>

#include "ReaderWriterLock.h"

struct XlsGlobals;
struct XlsSharedStrings;
struct XlsDrawingGroup;
namespace vkdrw {
class Engine;
}

struct XlsCacheBlock {
  int32_t reserved[2] = {};
  // Parsed sheets, destroyed through destroySheet (set by the sheet loader).
  void** sheets = nullptr;  // V_LocalFree
  int32_t sheetCount = 0;
  void (*destroySheet)(void* sheet) = nullptr;
  ReaderWriterLock lock;
  XlsGlobals* globals = nullptr;
  XlsSharedStrings* sharedStrings = nullptr;
  XlsDrawingGroup* drawingGroup = nullptr;
  int32_t state[2] = {};
  int32_t renderSettings[17] = {};  // the host's 68-byte render settings
  int32_t loadOptions = 0;
  void* workBuffer = nullptr;  // V_LocalFree
  vkdrw::Engine* engine = nullptr;

  // Empties the cached workbook and stores the new settings and options.
  int Reset(const int32_t* newSettings, int32_t newLoadOptions);
  // 1 when the block was built with these settings and options.
  bool Matches(const void* settings68, int32_t options) const;
};

#endif
