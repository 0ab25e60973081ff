// The presentation build of the OfficeArt reader: drawings read from a
// region of the "PowerPoint Document" stream, and the picture lookup of the
// slide renderer.
#ifndef VK_PPT_ODRAW_H
#define VK_PPT_ODRAW_H

#include <cstdint>

#include "ODrawRec.h"

class CfbStream;
struct PptBlipEntry;

// Reads the records of [start, start + length) of stream into list; the
// stream's position is left as it was. 1, -7 short read, -1 no memory.
int32_t PptODraw_ReadStream(CfbStream* stream, uint64_t start, uint32_t length, ODrawRecList* list);

// The picture of a 1-based blip number, copied whole into out (its data
// stays the list's): 1, -13 (no list, or a store too short), -9 not found.
int32_t ODrawRec_FindBlip(const PptBlipEntry* store, uint32_t storeCount, const ODrawRecList* list, int32_t blip,
                          ODrawRecord* out);

#endif
