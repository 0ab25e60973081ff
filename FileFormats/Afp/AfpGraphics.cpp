// The GOCA object of a page: its window and units from the descriptor and
// the drawing orders of its Graphics Data fields, gathered for the drawer.
#include <cstring>
#include <vector>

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
  ResetGraphicsAttributes(g);
  d->graphicsObject = g;
  return 1;
}

// The descriptor is a list of self-defining parameters (id, length, data);
// writers put others (the drawing-order subset X'F7', current defaults
// X'21') before the graphics window parameter X'F6', which is the one read here.
int ReadGraphicsDataDescriptor(AfpDocument* d) {
  AfpGraphicsObject* g = d->graphicsObject;
  if (!g) return 1;
  const int32_t n = d->header.DataLength();
  if (n <= 19) return kAfpBadGraphics;
  std::vector<uint8_t> data(static_cast<size_t>(n));
  if (AfpReadExact(d, data.data(), n) != 1) return kAfpShortRead;
  size_t at = 0;
  while (at + 20 <= data.size() && data[at] != 0xF6) at += 2 + static_cast<size_t>(data[at + 1]);
  if (at + 20 > data.size()) return kAfpBadGraphics;
  const uint8_t* w = data.data() + at;
  g->unitBase = w[5];
  g->xUnits = GraphicsBe16(w + 6);
  g->yUnits = GraphicsBe16(w + 8);
  g->windowLeft = static_cast<int16_t>(GraphicsBe16(w + 12));
  g->windowRight = static_cast<int16_t>(GraphicsBe16(w + 14));
  g->windowBottom = static_cast<int16_t>(GraphicsBe16(w + 16));
  g->windowTop = static_cast<int16_t>(GraphicsBe16(w + 18));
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
  if (!(begin[7] & 0x06)) {
    g->segmentLength = 0;
    ResetGraphicsAttributes(g);
  }
  const int32_t rest = n - 14;
  if (rest <= 0) return 1;
  const int status = Grow(g, g->segmentLength + rest);
  if (status != 1) return status;
  if (AfpReadExact(d, g->segmentData + g->segmentLength, rest) != 1) return kAfpShortRead;
  g->segmentLength += rest;
  return 1;
}

void EndGraphicsObject(AfpDocument* d) { FreeGraphics(d); }
