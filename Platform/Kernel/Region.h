// The kernel region: y-sorted bands of x-sorted, disjoint spans. Right and
// bottom are exclusive. Bands never overlap, hold at least one span, and two
// touching bands never carry the same spans (so equal sets compare equal).
#ifndef VKKRN_REGION_H
#define VKKRN_REGION_H

#include <climits>
#include <cstdint>
#include <vector>
#include "vkregion.h"

namespace vkimg {

// First word of every kernel GDI object, so V_WinDeleteObject can tell them
// apart.
constexpr uint32_t kRegionMagic = 0x4E475256u;   // "VRGN"
constexpr uint32_t kPaletteMagic = 0x4C415056u;  // "VPAL"

struct Span {
  int32_t x0, x1;
  bool operator==(const Span& o) const { return x0 == o.x0 && x1 == o.x1; }
};

enum class RegionOp { And, Or, Xor, Diff };

class RegionData {
 public:
  struct Band {
    int32_t y0, y1;
    uint32_t first, count;  // into spans
  };

  static RegionData FromRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  static RegionData Combine(const RegionData& a, const RegionData& b, RegionOp op);
  // Rows outside [clipTop, clipBottom) are not scanned.
  static RegionData Polygon(const VK_POINT* points, int32_t count, int fillMode, int64_t clipTop = INT32_MIN,
                            int64_t clipBottom = INT32_MAX);

  // Appends spans for rows [y0, y1), below every band added so far; spans
  // sorted and disjoint. Touching identical bands merge.
  void AddBand(int32_t y0, int32_t y1, const Span* spans, size_t count);

  bool Empty() const { return bands_.empty(); }
  bool Contains(int32_t x, int32_t y) const;
  bool Intersects(const VK_RECT& r) const;
  VK_RECT Box() const;
  void Offset(int32_t dx, int32_t dy);
  int Kind() const;  // VK_NULLREGION, VK_SIMPLEREGION or VK_COMPLEXREGION
  bool operator==(const RegionData& o) const;

  const std::vector<Band>& Bands() const { return bands_; }
  const Span* SpansOf(const Band& b) const { return spans_.data() + b.first; }

 private:
  std::vector<Band> bands_;
  std::vector<Span> spans_;
};

}  // namespace vkimg

struct VkRegion {
  uint32_t magic = vkimg::kRegionMagic;
  vkimg::RegionData data;
};

#endif
