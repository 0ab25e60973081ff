// A text page context: page size and margins in pixels, the line reader, the
// page bitmap and drawing engine with the font, brushes and string format of
// the text options, and the page table. One lives for one plug-in call.
#ifndef VK_TXT_TXTPAGE_H
#define VK_TXT_TXTPAGE_H

#include <cstdint>

#include "DocBuilder.h"
#include "TextLineReader.h"
#include "TxtOptions.h"
#include "TxtPageTable.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkfil.h"

enum : uint32_t {
  kTxtLayoutWrap = 1,
  kTxtLayoutAutoWidth = 2,
  kTxtLayoutAutoHeight = 4,
};

struct TxtPage {
  RenderSettings settings = {};
  int32_t resolution = 0;
  int32_t pageWidth = 0, pageHeight = 0;
  int32_t minAutoHeight = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t layoutWidth = 0, layoutHeight = 0;
  TxtLoadOptions options = {};
  TextLineReader* reader = nullptr;
  BITMAPHANDLE bitmap = {};
  int32_t bitmapCreated = 0;
  int32_t scaled = 0;
  vkdrw::Engine* engine = nullptr;
  double engineOldDpi = 0;
  int32_t ownsEngine = 0;
  vkdrw::Font* font = nullptr;
  vkdrw::SolidBrush* textBrush = nullptr;
  vkdrw::SolidBrush* pageBrush = nullptr;
  vkdrw::StringFormat* format = nullptr;
  int32_t tabSize = 0;
  double lineHeight = 0;
  uint32_t layoutFlags = 0;
  int32_t currentPage = 0, targetPage = 0, pagesFinished = 0, pageOpen = 0;
  TxtPageTable table;
  StatusCallbackRecord* status = nullptr;
  DocCoreBuilder builder;
  DocBuilderTextProps textProps = {};
  DocBuilderParagraph paragraph = {};
  int32_t docCoreMode = 0;
  DocCoreOutputRecord* docCore = nullptr;
  uint32_t pageColor = 0xFFFFFF;
  // Measuring calls of the last layout (a cached start costs one page).
  int64_t measureCalls = 0;
};

// Creates a context; on failure it is released and *out stays null.
// handle -1 opens fileName. engine: the host's (kept, not owned) or null.
// loadRecord (may be null) asks for a smaller, scaled page bitmap.
int TxtPage_Create(TxtPage** out, const RenderSettings* settings, UnitConvertFunction convert,
                   VKRHANDLE handle, const char* fileName, vkdrw::Engine* engine, int32_t makeBitmap,
                   const TxtLoadOptions* options, FilterDataSlot* slot, const FilterLoadRecord* loadRecord);
// Releases what the context holds; stores its page table into the slot as a
// "TXT2" block unless failed or in document-core mode; frees it with freeContext.
void TxtPage_Free(TxtPage* page, int32_t freeContext, FilterDataSlot* slot, int32_t failed);

// Lays the text out up to the target page (0: counts every page). 1 or a status.
int TxtPage_Layout(TxtPage* page);
int32_t TxtPage_EstimateMaxChars(TxtPage* page, const vkdrw::RectD* rect, int32_t limit);
int TxtPage_FillBackground(TxtPage* page);
// Hands the page bitmap to the row callback, top row first.
int TxtPage_DeliverRows(TxtPage* page, FilterFileInfo* info, RowCallback callback, void* user);
// Pages laid out (at least 1).
int32_t TxtPage_PageCount(const TxtPage* page);

int TxtPage_BeginDocCore(TxtPage* page);
int TxtPage_AddDocCoreLine(TxtPage* page, int32_t lineBreak, const wchar_t* text, int32_t count);
int TxtPage_EndDocCore(TxtPage* page);
void TxtPage_GetTextProps(const TxtPage* page, DocBuilderTextProps* props);
void TxtPage_GetPageSetup(const TxtPage* page, DocBuilderPageSetup* setup);

#endif
