// The GOCA object of a page: its window and units from the descriptor and
// the drawing orders of its Graphics Data fields, gathered for the drawer.
#include <cstring>

#include "AfpDocument.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

int32_t GraphicsBe16(const uint8_t* p) { return p[0] << 8 | p[1]; }

void FreeGraphics(AfpDocument* d) {
  AfpGraphicsObject* g = d->graphicsObject;
  if (!g) return;
  ReleaseGraphicsDrawing(g);
  if (g->segmentData) V_LocalFree(g->segmentData, VK_SRC);
  V_ResourceRemove(VK_RESOURCE_HANDLE, g, VK_SRC);
  V_LocalFree(g, VK_SRC);
  d->graphicsObject = nullptr;
}

int Grow(AfpGraphicsObject* g, int32_t wanted) {
  if (wanted <= g->segmentCapacity) return 1;
  if (wanted > kAfpMaxSegmentData) return kAfpMalformed;
  void* grown = V_LocalRealloc(g->segmentData, wanted, VK_SRC);
  if (!grown) return VK_ERR_NO_MEMORY;
  g->segmentData = static_cast<uint8_t*>(grown);
  g->segmentCapacity = wanted;
  return 1;
}

}  // namespace

int BeginGraphicsObject(AfpDocument* d) {
  FreeGraphics(d);
  auto* g = static_cast<AfpGraphicsObject*>(V_LocalAllocInit(1, sizeof(AfpGraphicsObject), VK_SRC));
  if (!g) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_HANDLE, g, VK_SRC);
  g->unitBase = -1;
  g->lineWidth = 1.0;
  g->lineColour[0] = g->fillColour[0] = 255;
  g->penStale = g->brushStale = 1;
  d->graphicsObject = g;
  return 1;
}

int ReadGraphicsDataDescriptor(AfpDocument* d) {
  AfpGraphicsObject* g = d->graphicsObject;
  if (!g) return 1;
  const int32_t n = d->header.DataLength();
  if (n <= 19) return kAfpBadGraphics;
  uint8_t data[20];
  if (AfpReadExact(d, data, 20) != 1) return kAfpShortRead;
  if (data[0] != 0xF6) return kAfpBadGraphics;
  g->unitBase = data[5];
  g->xUnits = GraphicsBe16(data + 6);
  g->yUnits = GraphicsBe16(data + 8);
  g->windowLeft = static_cast<int16_t>(GraphicsBe16(data + 12));
  g->windowRight = static_cast<int16_t>(GraphicsBe16(data + 14));
  g->windowBottom = static_cast<int16_t>(GraphicsBe16(data + 16));
  g->windowTop = static_cast<int16_t>(GraphicsBe16(data + 18));
  return 1;
}

int ReadGraphicsData(AfpDocument* d) {
  AfpGraphicsObject* g = d->graphicsObject;
  const int32_t n = d->header.DataLength();
  if (!g || n < 14) return 1;
  uint8_t begin[14];
  if (AfpReadExact(d, begin, 14) != 1) return kAfpShortRead;
  if (begin[0] != 0x70) return kAfpBadGraphics;
  if (begin[7] & 0x80) return 1;
  if (!(begin[7] & 0x06)) g->segmentLength = 0;
  const int32_t rest = n - 14;
  if (rest <= 0) return 1;
  const int status = Grow(g, g->segmentLength + rest);
  if (status != 1) return status;
  if (AfpReadExact(d, g->segmentData + g->segmentLength, rest) != 1) return kAfpShortRead;
  g->segmentLength += rest;
  return 1;
}

void EndGraphicsObject(AfpDocument* d) { FreeGraphics(d); }
