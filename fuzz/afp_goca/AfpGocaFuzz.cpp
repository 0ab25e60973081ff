// The GOCA interpreter over hostile orders. Input: byte 0 the unit base,
// bytes 1-2 x and y units (as a multiplier of 1440), bytes 3-10 the window
// (signed 16-bit left, top, right, bottom), byte 11 where the orders split
// between two Graphics Data fields, then the orders.
#include <cstdint>
#include <cstring>

#include "AfpDocument.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

void Feed(AfpDocument* d, const uint8_t* orders, size_t n) {
  AfpGraphicsObject* g = d->graphicsObject;
  if (n == 0) return;
  const int32_t wanted = g->segmentLength + static_cast<int32_t>(n);
  void* grown = V_LocalRealloc(g->segmentData, wanted, VK_SRC);
  if (!grown) return;
  g->segmentData = static_cast<uint8_t*>(grown);
  g->segmentCapacity = wanted;
  std::memcpy(g->segmentData + g->segmentLength, orders, n);
  g->segmentLength = wanted;
  DrawGraphicsOrders(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12 || size > 1 << 20) return 0;
  BITMAPHANDLE page{};
  if (V_CreateBitmap(&page, sizeof page, 1, 160, 200, 24, 1, nullptr, 1, nullptr, 0) <= 0) return 0;
  AfpDocument d;
  AfpDocument_Init(&d);
  d.resolution = 24;
  d.pageBitmap = &page;
  if (V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &d.engine, &page) == 1 && BeginGraphicsObject(&d) == 1) {
    AfpGraphicsObject* g = d.graphicsObject;
    g->unitBase = data[0] & 1;
    g->xUnits = (data[1] % 8) * 1440;
    g->yUnits = (data[2] % 8) * 1440;
    g->windowLeft = S16(data + 3);
    g->windowTop = S16(data + 5);
    g->windowRight = S16(data + 7);
    g->windowBottom = S16(data + 9);
    const size_t n = size - 12, split = n ? data[11] % (n + 1) : 0;
    Feed(&d, data + 12, split);
    Feed(&d, data + 12 + split, n - split);
    EndGraphicsObject(&d);
  }
  if (d.engine) V_Drw_Destroy(d.engine);
  V_FreeBitmap(&page);
  return 0;
}
