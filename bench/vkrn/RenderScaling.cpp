// Renders drawings of 1,000 to 100,000 line and rectangle objects into a
// 4000 x 3000 bitmap and checks that the time per object stays flat: the
// largest drawing may cost at most kMaxGrowth times more per object than the
// smallest. Exits non-zero when the goal is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "vkbitmap.h"
#include "vkvkrn.h"

namespace {

// Times an empty drawing first and then three filled ones, all rendered into one bitmap, and takes
// the empty time off each result so that the cost of the objects is left. Fill builds the layer,
// the objects and the view; RenderSeconds gives the best of several renders. A drawing goes
// through V_VecInit, Fill, RenderSeconds and V_VecFree in that order. The growth is worked out
// from the smallest and largest counts, while the middle one's time is only printed.
constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMaxGrowth = 2.0;

VecPenDesc Pen(uint32_t colour, int32_t width) {
  VecPenDesc p{};
  p.uStructSize = sizeof(p);
  p.u.log = {0, width, 0, colour};
  return p;
}

// Objects of the same size mix at every count, so only the count changes.
int Fill(VecDrawing* d, int count) {
  VecLayerDesc desc{};
  desc.uStructSize = sizeof(desc);
  std::strcpy(desc.name, "bench");
  desc.visible = 1;
  VecLayer layer;
  if (V_VecAddLayerA(d, &desc, &layer, 0) != 1 || V_VecSetActiveLayer(d, &layer) != 1) return -1;
  // The fixed seed makes a smaller drawing the start of a larger one: the first 1,000 objects are
  // the same at every count. Positions stop 40 short of the right and bottom edges and sizes stay
  // within 40, so each object lies inside the bitmap's area.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> x(0, kWidth - 40), y(0, kHeight - 40), size(4, 40);
  const uint32_t colours[4] = {0x0000FF, 0x00AA00, 0xFF0000, 0x404040};
  for (int i = 0; i < count; i++) {
    double x0 = x(rng), y0 = y(rng), w = size(rng), h = size(rng);
    // Even i makes rectangles and odd i lines, so i & 3 gives the rectangles entries 0 and 2 and
    // the lines entries 1 and 3.
    uint32_t c = colours[i & 3];
    int r;
    if (i & 1) {
      VecLineObject l{};
      V_VecInitObject(&l.header);
      l.header.uStructSize = sizeof(l);
      l.header.kind = VEC_KIND_LINE;
      l.p1 = {x0, y0, 0, 0};
      l.p2 = {x0 + w, y0 + h, 0, 0};
      l.pen = Pen(c, 1);
      r = V_VecAddObjectA(d, nullptr, VEC_KIND_LINE, &l, nullptr);
    } else {
      VecRectangleObject o{};
      V_VecInitObject(&o.header);
      o.header.uStructSize = sizeof(o);
      o.header.kind = VEC_KIND_RECTANGLE;
      o.p1 = {x0, y0, 0, 0};
      o.p2 = {x0 + w, y0 + h, 0, 0};
      o.pen = Pen(0, 1);
      o.brush.uStructSize = sizeof(o.brush);
      o.brush.u.plain = {0, c, 0};
      r = V_VecAddObjectA(d, nullptr, VEC_KIND_RECTANGLE, &o, nullptr);
    }
    if (r != 1) return r;
  }
  VecPoint lo{0, 0, 0, 0}, hi{kWidth, kHeight, 0, 0};
  VecRect vp{0, 0, kWidth, kHeight};
  if (V_VecSetParallelogram(d, &lo, &hi) != 1 || V_VecSetOrigin(d, nullptr) != 1 || V_VecSetCamera(d, nullptr) != 1 ||
      V_VecSetViewport(d, &vp) != 1)
    return -1;
  return 1;
}

// Best of a few renders, in seconds.
double RenderSeconds(VecDrawing* d, BITMAPHANDLE* bm, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    auto t0 = std::chrono::steady_clock::now();
    int r = V_VecRealize(bm, d, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r != 1) {
      std::fprintf(stderr, "render failed: %d\n", r);
      return -1;
    }
    best = std::min(best, s);
  }
  return best;
}

}  // namespace

int main() {
  BITMAPHANDLE bm{};
  if (V_CreateBitmap(&bm, sizeof(bm), VK_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != 1) {
    std::fprintf(stderr, "cannot make the bitmap\n");
    return 1;
  }
  std::unique_ptr<VecDrawing> empty(new VecDrawing);
  V_VecInit(empty.get());
  Fill(empty.get(), 0);
  double base = RenderSeconds(empty.get(), &bm, 5);
  V_VecFree(empty.get());

  const int counts[] = {1000, 10000, 100000};
  std::vector<double> perObject;
  int status = 0;
  for (int n : counts) {
    std::unique_ptr<VecDrawing> d(new VecDrawing);
    V_VecInit(d.get());
    auto t0 = std::chrono::steady_clock::now();
    if (Fill(d.get(), n) != 1) {
      std::fprintf(stderr, "building %d objects failed\n", n);
      status = 1;
      break;
    }
    double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double s = RenderSeconds(d.get(), &bm, n >= 100000 ? 2 : 5);
    V_VecFree(d.get());
    if (s < 0) {
      status = 1;
      break;
    }
    // The base is the cost of a render without objects: 2 ms of base and 5 ms for 1,000 objects
    // make 3 us each. Noise can put a small drawing below the base, and the clamp then gives 0,
    // not a negative cost.
    double per = std::max(s - base, 0.0) / n;
    perObject.push_back(per);
    std::printf("vkrn render %6d objects: %8.2f ms (%.3f us/object), build %.2f ms (%.3f us/object)\n", n, s * 1e3,
                per * 1e6, build * 1e3, build / n * 1e6);
  }
  V_FreeBitmap(&bm);
  // A break above leaves status at 1 and fewer than three entries, so perObject[2] is read only
  // after a full run.
  if (status == 0 && perObject.size() == 3) {
    // The floor keeps a first cost of 0 from being the divisor. With 3 us at 1,000 objects and 4.5
    // us at 100,000 the growth is 1.5, within the goal.
    double growth = perObject[2] / std::max(perObject[0], 1e-12);
    std::printf("vkrn per-object growth 1,000 -> 100,000: %.2fx (goal <= %.1fx)\n", growth, kMaxGrowth);
    if (growth > kMaxGrowth) status = 1;
  }
  std::printf("vkrn %s\n", status ? "MISSED" : "ok");
  return status;
}
