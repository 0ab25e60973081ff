// Builders shared by the curve kind tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "VecDumpStreams.h"
#include "VecTestUtil.h"
#include "vkbitmap.h"


// The object borrows the buffer of `pts`, so the struct has to outlive each use of `o`, and a
// copy's `o.points` would still lead to the source's points.
struct Spline {
  std::vector<VecPoint> pts;
  VecSplineObject o{};
  Spline(std::initializer_list<std::pair<double, double>> xy, uint32_t flags = 0, uint32_t colour = 0xFF0000) {
    for (auto& p : xy) pts.push_back({p.first, p.second, 0, 0});
    V_VecInitObject(&o.header);
    o.header.kind = VEC_KIND_SPLINE;
    o.header.uStructSize = sizeof(o);
    // Taken only after the loop, since push_back may move the buffer while it grows.
    o.points = pts.data();
    o.count = int32_t(pts.size());
    o.pen = Pen(colour);
    o.flags = flags;
  }
};

// Like Spline, but the segment count comes from `degrees`, not from the points, so the caller must
// pass points to match: one degree of 3 goes with four points.
struct Chain {
  std::vector<VecPoint> pts;
  std::vector<uint32_t> degrees;
  VecTypedBezierObject o{};
  Chain(std::initializer_list<std::pair<double, double>> xy, std::vector<uint32_t> d, uint32_t colour = 0xFF0000)
      : degrees(std::move(d)) {
    for (auto& p : xy) pts.push_back({p.first, p.second, 0, 0});
    V_VecInitObject(&o.header);
    o.header.kind = VEC_KIND_TYPED_BEZIER;
    o.header.uStructSize = sizeof(o);
    o.points = pts.data();
    o.segmentCount = int32_t(degrees.size());
    o.degrees = degrees.data();
    o.pen = Pen(colour);
  }
};

// T must be the record type that belongs to `h.kind`; nothing here checks it. The size is set
// again after the header is copied, because the handle's own size need not be that of T. EXPECT is
// used since ASSERT cannot stand in a function that returns a value, so a failed read still
// returns `o`.
template <typename T>
inline T Get(VecDrawing* d, const VecObject& h) {
  T o{};
  o.header = h;
  o.header.uStructSize = sizeof(T);
  EXPECT_EQ(V_VecGetObjectA(d, &h, h.kind, &o), 1);
  return o;
}

// The lambda captures nothing, so it can serve as a plain callback, and the vector travels through
// the user pointer. Only headers are collected; Get turns one into its full record.
inline std::vector<VecObject> Objects(VecDrawing* d) {
  std::vector<VecObject> all;
  V_VecEnumObjects(
      d,
      [](VecDrawing*, VecObject* o, void* u) {
        static_cast<std::vector<VecObject>*>(u)->push_back(*o);
        return 1;
      },
      &all, 0);
  return all;
}

inline VecDevicePoint Device(VecDrawing* d, double x, double y) {
  VecPoint p{x, y, 0, 0};
  VecDevicePoint out{};
  V_VecLogicalToPhysical(d, &out, &p);
  return out;
}

// A pixel of the pen's colour, or a lighter shade of it where a line was smoothed.
inline bool Inked(uint32_t pixel, uint32_t colour) {
  // Only channels that are full in the wanted colour are tested. For 0x0000FF the low byte must
  // reach 0xF0, so the lighter 0x8080FF passes and 0x000000 fails. Black has no full channel, so
  // for it any pixel but white counts.
  for (int c = 0; c < 3; c++) {
    const int p = (pixel >> (8 * c)) & 0xFF, want = (colour >> (8 * c)) & 0xFF;
    if (want == 0xFF && p < 0xF0) return false;
  }
  // White has every channel full and would pass the loop for any colour, so it is ruled out here.
  return pixel != 0xFFFFFF;
}

// Owns its bitmap and frees it at the end of the scope, so helpers take it by reference.
struct Image {
  BITMAPHANDLE h{};
  Image(int w, int hh) {
    V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, w, hh, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr,
                   0);
  }
  ~Image() { V_FreeBitmap(&h); }
  // The library call takes the row first, hence the swapped arguments; the mask drops the top byte
  // so results compare with plain 24-bit colours.
  uint32_t At(int x, int y) const { return static_cast<uint32_t>(V_GetPixelColor(&h, y, x)) & 0xFFFFFF; }
  // Any pixel of `colour` (or, for white, any pixel not white) within `r`
  // of device (x, y); lines of width 1 on whole pixels are shared by two rows.
  bool Near(int x, int y, uint32_t colour, int r = 1) const {
    // With r = 1 this looks at nine pixels; the bounds are tested before At is called, so points
    // at the border may be asked for.
    for (int dy = -r; dy <= r; dy++)
      for (int dx = -r; dx <= r; dx++)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < h.Width && y + dy < h.Height && Inked(At(x + dx, y + dy), colour))
          return true;
    return false;
  }
};

// Row by row from the top: pixel (x, y) is at index y * w + x, so two results of the same size
// compare directly.
inline std::vector<uint32_t> Pixels(VecDrawing* d, int w, int h) {
  Image img(w, h);
  EXPECT_EQ(V_VecRealize(&img.h, d, 1), 1);
  std::vector<uint32_t> out;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) out.push_back(img.At(x, y));
  return out;
}

inline std::vector<uint8_t> Save(VecDrawing* d, const char* name) {
  DumpSink sink(name);
  EXPECT_EQ(V_VecDumpSaveVector(sink.h, d), 1);
  return sink.Finish();
}

