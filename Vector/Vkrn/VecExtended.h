// Extra data an object of a layer may carry: description, tooltip,
// hyperlinks and a view context.
#pragma once

#include "VecInternal.h"

#pragma pack(push, 4)
struct VecExtendedData {
  char* description;
  char* tooltip;
  VecObject* tooltipText;
  VecObject* tooltipFrame;
  VecHyperlink* hyperlinks;
  uint32_t hyperlinkCount;
  uint8_t reserved[64];
  VecPoint viewLower;
  VecPoint viewUpper;
  uint32_t viewSet;
  uint32_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(VecExtendedData) == 172, "extended data");
static_assert(sizeof(VecHyperlink) == 276, "hyperlink");

VecExtendedData* VecExtendedGet(VecDrawing* d, const VecObject* handle);
VecExtendedData* VecExtendedGetOrCreate(VecDrawing* d, const VecObject* handle);
// Frees the record and everything it owns (the tooltip's objects stay in
// the drawing).
void VecExtendedFree(VecExtendedData* x);
