// The HTML layout record that the EPUB and MOBI plug-ins keep in their cache
// blocks. Its arrays are kernel blocks (V_LocalAlloc) and its buffers the
// accounted storage of GrowBuffer, so the record is plain data that
// HtmlPrep_FreeLayout releases.
#ifndef VK_HTM_HTMLLAYOUT_H
#define VK_HTM_HTMLLAYOUT_H

#include <cstdint>

#include "DocWrt/AccountedBuffer.h"

struct HtmlStringArray {
  char** texts;
  int32_t count;
  void* extra;  // one further buffer
};

struct HtmlStringList {
  HtmlStringArray* arrays;
  int32_t count;
};

struct HtmlStyleEntry {
  AccountedStorage first;
  AccountedStorage second;
  void* drawingObject;  // released with V_WinDeleteObject
  void* font;           // the same, unless it is the table's default font
};

struct HtmlStyleTable {
  int32_t count;
  HtmlStyleEntry* entries;
  void* defaultFont;
};

struct HtmlCellRecord {
  AccountedStorage first;
  AccountedStorage second;
  HtmlStringList strings;
};

struct HtmlTableRecord;
struct HtmlTableList {
  HtmlTableRecord* records;
  int32_t count;
};

struct HtmlTableRecord {
  HtmlTableList* nested;  // may be null
  AccountedStorage text;
  HtmlCellRecord* cell;   // may be null
};

struct HtmlLayout {
  HtmlStyleTable styles;
  HtmlTableList tables;
  HtmlStringList strings1;
  HtmlStringList strings2;
  int32_t pageWidth;   // pixels
  int32_t pageHeight;  // pixels
  int32_t pageCount;
};

#endif
