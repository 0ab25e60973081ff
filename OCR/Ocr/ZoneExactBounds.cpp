// Exact character bounds: each box becomes the bound of the ink the image
// library finds in it, unless that would make neighbours overlap more.
#include <algorithm>
#include <new>
#include <vector>

#include "OcrPage.h"
#include "PageImage.h"
#include "ZonePostProcessing.h"
#include "vkimgcor.h"

namespace vkocr {

namespace {

// Coordinates are widened to 64 bits so that the differences and products in the area arithmetic
// are not done in 32.
struct Box {
  int64_t l, t, r, b;
};

// Area of the intersection, 0 when it is empty.
int64_t OverlapArea(const Box& a, const Box& b) {
  const int64_t l = std::max(a.l, b.l), t = std::max(a.t, b.t), r = std::min(a.r, b.r), bo = std::min(a.b, b.b);
  // Boxes that only touch share no area, and the test keeps two negative extents from multiplying
  // into a positive one.
  return (l < r && t < bo) ? (r - l) * (bo - t) : 0;
}

Box In(const VKOBJECTBOUNDRECORD& r) { return {r.InLeft, r.InTop, r.InRight, r.InBottom}; }
Box Out(const VKOBJECTBOUNDRECORD& r) { return {r.OutLeft, r.OutTop, r.OutRight, r.OutBottom}; }
// Records are zeroed before the library call, so left and right both 0 mean that no bound was set.
bool Found(const VKOBJECTBOUNDRECORD& r) { return !(r.OutLeft == 0 && r.OutRight == 0); }

// The tight boxes of two neighbours overlap more than their engine boxes did
// and by more than 15 % of this character's box.
bool Crowds(const VKOBJECTBOUNDRECORD& self, const VKOBJECTBOUNDRECORD& other) {
  const Box in = In(self);
  const double area = static_cast<double>(in.r - in.l) * static_cast<double>(in.b - in.t);
  const int64_t io = OverlapArea(Out(self), Out(other));
  // The limit is taken from this character's engine box, so two neighbours can be judged
  // differently. With a 20 by 30 engine box the limit is 90: a tight overlap of 100 against an
  // engine overlap of 60 crowds, one of 80 does not.
  return io > 0 && OverlapArea(in, In(other)) < io && io > 0.15 * area;
}

}  // namespace

int32_t PagesHelper_ComputeExactBounds(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results || (results->Count && !results->Zones)) return -13;
  size_t total = 0;
  for (uint32_t z = 0; z < results->Count; ++z) total += results->Zones[z].Count;
  if (total == 0) return 1;
  if (!PageImageInStep(page)) return 1;
  const BITMAPHANDLE* bitmap = page->Image()->ProcessingBitmap();
  const double s = page->Image()->ZoningScale();
  std::vector<VKOBJECTBOUNDRECORD> records;
  // Allocating before the extraction means a failure here has no extracted data to release.
  try {
    records.resize(total);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  VKEXTRACTOBJECTSSUBOPTIONS sub = {12, {0, 0}};
  VKEXTRACTOBJECTSOPTIONS options = {};
  options.uStructSize = sizeof(options);
  options.Flags = 0x246;
  options.Mode = 5;
  options.Sub = &sub;
  options.Count = 1;
  pVKOBJECTSDATA data = nullptr;
  int32_t status = V_ExtractObjectsBitmap(bitmap, &options, &data);
  if (status != 1) {
    if (data) V_ExtractObjects_FreeData(data);
    return status;
  }
  // k numbers the characters across all zones. The write-back loop must walk in the same order, as
  // k alone ties a record to its character.
  size_t k = 0;
  for (uint32_t z = 0; z < results->Count; ++z)
    for (uint32_t i = 0; i < results->Zones[z].Count; ++i, ++k) {
      const OcrRect& b = results->Zones[z].Characters[i].Bounds;
      VKOBJECTBOUNDRECORD& r = records[k];
      r = {};
      r.uStructSize = sizeof(r);
      // Page coordinates are scaled to bitmap pixels and truncated: at scale 1.5, a left edge of
      // 101 becomes 151.
      r.InLeft = static_cast<int32_t>(b.left * s);
      r.InTop = static_cast<int32_t>(b.top * s);
      r.InRight = static_cast<int32_t>(b.right * s);
      r.InBottom = static_cast<int32_t>(b.bottom * s);
    }
  VKCONTENTBOUNDOPTIONS bound = {};
  bound.uStructSize = sizeof(bound);
  // The margin grows with the scale but never falls below 4: scale 2.5 gives 10, scale 0.5 gives
  // 4.
  bound.Margin = s > 1 ? static_cast<int32_t>(s * 4) : 4;
  status = V_ExtractObjects_CalcContentBound(data, records.data(), static_cast<int32_t>(total), &bound);
  // Freed before the status is tested, so success and failure both release it. No box has been
  // changed yet.
  V_ExtractObjects_FreeData(data);
  if (status != 1) return status;
  // Neighbours are taken across zones: the page's characters are one sequence.
  k = 0;
  for (uint32_t z = 0; z < results->Count; ++z)
    for (uint32_t i = 0; i < results->Zones[z].Count; ++i, ++k) {
      const VKOBJECTBOUNDRECORD& r = records[k];
      if (!Found(r)) continue;
      // Both tests read the records and not the page boxes, so boxes already replaced cannot
      // affect later decisions. A neighbour without ink has zero width and never crowds.
      if (k > 0 && Crowds(r, records[k - 1])) continue;
      if (k + 1 < total && Crowds(r, records[k + 1])) continue;
      OcrRect& b = results->Zones[z].Characters[i].Bounds;
      b = {static_cast<int32_t>(r.OutLeft / s), static_cast<int32_t>(r.OutTop / s),
           static_cast<int32_t>(r.OutRight / s), static_cast<int32_t>(r.OutBottom / s)};
    }
  return 1;
}

}  // namespace vkocr
