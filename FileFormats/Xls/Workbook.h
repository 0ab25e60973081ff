// The load context of one fltInfo or fltLoad call of the XLS plug-in: what
// the compound-file reader, the record loops and the painter share.
#ifndef VK_XLS_WORKBOOK_H
#define VK_XLS_WORKBOOK_H

#include <cstdint>

#include "XlsCFile.h"
#include "vkkrn_io.h"

class MultiRedirectIO;
struct StatusCallbackRecord;
struct XlsGlobals;
struct XlsSharedStrings;
struct XlsDrawingGroup;

struct XlsWorkbook {
  VKRHANDLE input = VK_INVALID_RHANDLE;
  XlsCFileState cfile;
  MultiRedirectIO* redirect = nullptr;
  const StatusCallbackRecord* status = nullptr;
  char fileName[264] = {};
  int32_t infoMode = 0;
  int32_t resolution = 96;
  // Parse results.
  int32_t biff5 = 0;
  uint16_t bofYear = 0;
  XlsGlobals* globals = nullptr;
  XlsSharedStrings* sharedStrings = nullptr;
  XlsDrawingGroup* drawingGroup = nullptr;
  char* password = nullptr;  // the one that opened a protected workbook (V_LocalFree)
};

// The host's status callback: 1 to go on; any other result stops the step.
int32_t XlsCallStatusCallback(const XlsWorkbook* workbook);

#endif
