// The front end of libvfpcl: fltInfo and fltLoad bodies, the page cache
// block kept in the host's filter-data slot and its entries.
#ifndef VK_PCL_PCLFILTER_H
#define VK_PCL_PCLFILTER_H

#include <atomic>
#include <cstdint>

#include "PclState.h"
#include "ReaderWriterLock.h"
#include "vkfil.h"

constexpr uint32_t kPclTag = 0x004C4350u;  // "PCL" and a NUL
constexpr int kPclMaxOwnedEntries = 8;

struct PclCacheEntry {
  uint8_t flags = 0;  // bit 0 owns its drawing
  PclLoadOptions keyA{};
  PclPenOptions keyB{};
  uint8_t keyC[32] = {};
  int32_t page = 0;
  FilterFileInfo info{};
  VecDrawing* drawing = nullptr;
  int32_t rasterCount = 0;
  PclCacheEntry* next = nullptr;
};

struct PclCacheBlock {
  uint32_t tag = kPclTag;
  ReaderWriterLock lock;
  uint8_t flags = 0;  // bit 0 no reuse
  int32_t pageCountSeen = 0;
  PageList pages;
  PclCacheEntry* entries = nullptr;
};

int PclGetInfo(FilterInfoRecord* record);
int PclLoadPage(FilterLoadRecord* record);
int PclSaveDrawing(FilterSaveRecord* record);
// Draws the drawing into a page bitmap and hands it to the host row by row
// (allowDirect: pages of rasters at the device's resolution are composed without one).
int RenderPageToHost(FilterLoadRecord* record, VecDrawing* drawing, int allowDirect = 1);
// Frees a cache block; anything without the "PCL" tag is left alone.
void PclFreeData(void* block, int32_t flag);
void PclCacheBlock_InsertEntry(PclCacheBlock* block, PclCacheEntry* entry);
void PclCacheEntry_Free(PclCacheEntry* entry);

// Pages interpreted so far in this process (tests watch the cache with it).
int64_t PclInterpretationCount();
// Pages composed row by row from their rasters, without a page bitmap.
int64_t PclDirectPageCount();

#endif
