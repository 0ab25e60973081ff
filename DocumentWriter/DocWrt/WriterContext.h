// The writer context behind a V_DocWriter* handle.
#ifndef VK_DOCWRT_WRITERCONTEXT_H
#define VK_DOCWRT_WRITERCONTEXT_H

#include "SafeSave.h"
#include "WriterFunctionTable.h"
#include "WriterSettings.h"
#include "vkdocwrt.h"

namespace vkdrw {
class Engine;
}

struct DocWriterProgress {
  STATUSCALLBACK pfnStatus;
  void* pUserData;
  int32_t nPercent;
  int32_t bCancelled;
};

struct DocWriterContext {
  int32_t nStatus;
  int32_t nPageXResolution;
  int32_t nPageYResolution;
  void* pWriterData;
  DocWriterFunctionTable FunctionTable;
  DocWriterProgress SecondaryProgress;
  int32_t nFormatCopy;
  int32_t bPdfA;
  uint32_t uWriterMode;
  int32_t nFontCount;
  void* pFontData;
  void* pFontNamesEnd;
  DocWriterSettings Settings;
  char szFileNameUtf8[1056];
  char szFileName[264];
  int32_t nFormat;
  int32_t nEngineType;
  int32_t nWriterKind;
  union {
    uint8_t bytes[292];
    DOCWRTOPTIONS common;
    VKDOCWRTPDFOPTIONS pdf;
  } Options;
  uint32_t uObjectMask;
  uint32_t uFormatFlags;
  int32_t bDocumentOpen;
  int32_t bFontsSet;
  int32_t nPercent;
  void* pUserData;
  STATUSCALLBACK pfnStatusCallback;
  int32_t bDocumentBegun;
  int32_t bCancelled;
  DocumentWriterLD* pOcrDocument;
  vkdrw::Engine* hDrawing;
  void* pSvgState;
  // The file the format writer writes until the save is complete.
  SafeSave Output;
};

// Reports percent through the caller's callback unless cancelled; a result
// other than 1 cancels the writer and is returned.
int DocWriter_Report(DocWriterContext* context, int percent);
int DocWriter_BeginDocument(DocWriterContext* context);
void DocWriter_Teardown(DocWriterContext* context);
int DocWriter_AddOptionAnnotations(DocWriterContext* context, int format, DOCWRTOPTIONS* options);

#endif
