// Region objects with Windows semantics, and V_WinDeleteObject.
#include <algorithm>
#include <new>
#include "BitmapCore.h"
#include "PaletteObject.h"
#include "Region.h"

using namespace vkimg;

namespace {

// Polygons taller than this are refused rather than scanned row by row.
constexpr int64_t kMaxPolygonRows = int64_t{1} << 22;

VkRegion* RegionOf(HVKRGN r) { return r && r->magic == kRegionMagic ? r : nullptr; }

HVKRGN NewRegion(RegionData&& data) {
  auto* r = new (std::nothrow) VkRegion;
  if (r) r->data = std::move(data);
  return r;
}

template <class F>
HVKRGN GuardRegion(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return nullptr;
  }
}

int CopyRects(const RegionData& data, VK_RECT* out, int32_t capacity, bool lines) {
  int64_t total = 0;
  for (const auto& band : data.Bands())
    total += static_cast<int64_t>(band.count) * (lines ? band.y1 - band.y0 : 1);
  if (total > INT32_MAX) return VK_ERR_INVALID_PARAMETER;
  if (!out || capacity < total) return static_cast<int>(total);
  int n = 0;
  for (const auto& band : data.Bands()) {
    const Span* spans = data.SpansOf(band);
    if (lines) {
      for (int32_t y = band.y0; y < band.y1; ++y)
        for (uint32_t k = 0; k < band.count; ++k) out[n++] = VK_RECT{spans[k].x0, y, spans[k].x1, y + 1};
    } else {
      for (uint32_t k = 0; k < band.count; ++k) out[n++] = VK_RECT{spans[k].x0, band.y0, spans[k].x1, band.y1};
    }
  }
  return n;
}

}  // namespace

VK_API(HVKRGN) V_WinCreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return GuardRegion([&] { return NewRegion(RegionData::FromRect(left, top, right, bottom)); });
}

VK_API(HVKRGN) V_WinCreateRectRgnIndirect(const VK_RECT* rect) {
  return rect ? V_WinCreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

VK_API(HVKRGN) V_WinCreatePolygonRgn(const VK_POINT* points, int32_t count, int32_t fillMode) {
  if (!points || count < 0 || (fillMode != VK_ALTERNATE && fillMode != VK_WINDING)) return nullptr;
  int32_t minY = INT32_MAX, maxY = INT32_MIN;
  for (int32_t i = 0; i < count; ++i) {
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  if (count > 0 && static_cast<int64_t>(maxY) - minY > kMaxPolygonRows) return nullptr;
  return GuardRegion([&] { return NewRegion(RegionData::Polygon(points, count, fillMode)); });
}

VK_API(int) V_WinCombineRgn(HVKRGN dst, HVKRGN a, HVKRGN b, int32_t mode) {
  VkRegion* d = RegionOf(dst);
  const VkRegion* ra = RegionOf(a);
  const VkRegion* rb = RegionOf(b);
  if (!d || !ra || (mode != VK_RGN_COPY && !rb)) return VK_RGN_ERROR;
  try {
    switch (mode) {
      case VK_RGN_COPY: d->data = ra->data; break;
      case VK_RGN_AND: d->data = RegionData::Combine(ra->data, rb->data, RegionOp::And); break;
      case VK_RGN_OR: d->data = RegionData::Combine(ra->data, rb->data, RegionOp::Or); break;
      case VK_RGN_XOR: d->data = RegionData::Combine(ra->data, rb->data, RegionOp::Xor); break;
      case VK_RGN_DIFF: d->data = RegionData::Combine(ra->data, rb->data, RegionOp::Diff); break;
      default: return VK_RGN_ERROR;
    }
  } catch (...) {
    return VK_RGN_ERROR;
  }
  return d->data.Kind();
}

VK_API(int) V_WinOffsetRgn(HVKRGN rgn, int32_t dx, int32_t dy) {
  VkRegion* r = RegionOf(rgn);
  if (!r) return VK_RGN_ERROR;
  r->data.Offset(dx, dy);
  return r->data.Kind();
}

VK_API(int) V_WinGetRgnBox(HVKRGN rgn, VK_RECT* box) {
  const VkRegion* r = RegionOf(rgn);
  if (!r || !box) return VK_RGN_ERROR;
  *box = r->data.Box();
  return r->data.Kind();
}

VK_API(int) V_WinEqualRgn(HVKRGN a, HVKRGN b) {
  const VkRegion* ra = RegionOf(a);
  const VkRegion* rb = RegionOf(b);
  return ra && rb && ra->data == rb->data ? 1 : 0;
}

VK_API(int) V_WinGetRgnRects(HVKRGN rgn, VK_RECT* rects, int32_t capacity) {
  const VkRegion* r = RegionOf(rgn);
  return r ? CopyRects(r->data, rects, capacity, false) : VK_ERR_INVALID_PARAMETER;
}

VK_API(int) V_WinGetRgnLines(HVKRGN rgn, VK_RECT* lines, int32_t capacity) {
  const VkRegion* r = RegionOf(rgn);
  return r ? CopyRects(r->data, lines, capacity, true) : VK_ERR_INVALID_PARAMETER;
}

VK_API(int) PtInRegion(HVKRGN rgn, int32_t x, int32_t y) {
  const VkRegion* r = RegionOf(rgn);
  return r && r->data.Contains(x, y) ? 1 : 0;
}

VK_API(int) RectInRegion(HVKRGN rgn, const VK_RECT* rect) {
  const VkRegion* r = RegionOf(rgn);
  if (!r || !rect) return 0;
  return Guard([&] { return r->data.Intersects(*rect) ? 1 : 0; }) == 1 ? 1 : 0;
}

VK_API(int) V_WinDeleteObject(void* object) {
  if (!object) return 0;
  const uint32_t magic = *static_cast<const uint32_t*>(object);
  if (magic == kRegionMagic) {
    auto* r = static_cast<VkRegion*>(object);
    r->magic = 0;
    delete r;
    return 1;
  }
  if (magic == kPaletteMagic) {
    auto* p = static_cast<VkPalette*>(object);
    p->magic = 0;
    delete p;
    return 1;
  }
  return 0;
}
