// The filter contract of the file host as every Office front end applies it:
// the row hand-over of a rendered page, the status callback poll, the
// requested-page rule, the page description of fltInfo and fltFreeData's rule.
#ifndef VK_COMMON_FILTERCONTRACT_H
#define VK_COMMON_FILTERCONTRACT_H

#include <cstdint>

#include "vkbitmap_handle.h"
#include "vkfil.h"

// Row flags: 7 first, 3 middle, 11 last, 15 for a single row.
uint32_t Filter_RowFlags(int32_t row, int32_t height);

// Hands the bitmap to the load record's row callback row by row: 1 at once
// with a host drawing engine; -2 without storage; -1 without a row size or
// buffer; a row-copy status <= 0 or a callback result other than 1 stops and
// is returned. copyResolution copies the template's resolution first.
int Filter_SendBitmapRows(BITMAPHANDLE* bitmap, const FilterLoadRecord* load, int32_t copyResolution);

// 1 to go on, else the callback's answer; a missing record or function is 1.
int Filter_PollStatus(const StatusCallbackRecord* status);

// Hands the host a plug-in's words for why the request fails, through its
// service table; false when the host offers no such service.
bool Filter_NoteFailure(ServiceGetter getService, const char* cause);

// A requested page below 1 becomes 1 in the options and in the file
// information's page-number word.
void Filter_ApplyRequestedPage(FilterLoadOptions* options, FilterFileInfo* info);

// An info call that may leave the page count for a later one
// (VK_SLOT_COUNT_LATER): the file is checked, its body not laid out. Never
// for document-core output or an info-only request.
bool Filter_CountsLater(const FilterInfoRecord* record);

// The page description fltInfo writes.
struct FilterPageInfo {
  int32_t format;
  int32_t width;   // pixels
  int32_t height;  // pixels
  int32_t bitsPerPixel;
  int32_t page;
  int32_t pageCount;
  int32_t xResolution;
  int32_t yResolution;
  double widthInches;
  double heightInches;
};
void Filter_FillFileInfo(FilterFileInfo* info, const FilterPageInfo& page);

// fltFreeData's rule: frees the block through destroy when flag is 0, the
// block is non-null and carries the plug-in's tag; always 1.
int Filter_FreeOwnBlock(void* block, int32_t flag, uint32_t tag, void (*destroy)(void* block));

#endif
