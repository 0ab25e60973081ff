// The plain-text road of the TXT plug-in's entry points: information and
// page loads over a page context, the format tests, and the default text
// options for hosts that pass none.
#ifndef VK_TXT_TXTFILTER_H
#define VK_TXT_TXTFILTER_H

#include "TxtOptions.h"
#include "vkfil.h"

bool TxtFilter_IsTextFormat(const FilterFileInfo* info);
bool TxtFilter_IsCsv(const FilterFileInfo* info);
// Liberation Mono 10 pt, black on white, word wrap, tab size 8, hint 0, no
// automatic size.
TxtLoadOptions TxtFilter_DefaultOptions();

int TxtFilter_Info(FilterInfoRecord* record);
int TxtFilter_Load(FilterLoadRecord* record);
// Frees one block of this plug-in (or a list of them).
void TxtFilter_FreeBlock(void* block);

#endif
