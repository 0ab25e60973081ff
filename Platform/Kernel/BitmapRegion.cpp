// Regions carried by bitmaps.
#include "BitmapRegion.h"

#include <new>
#include "BitmapPixels.h"

using namespace vkimg;

namespace vkimg {
// The magic is the mark V_SetBitmapRgnHandle tests before it takes a region, so it is cleared
// before the memory is released. The pointer is then nulled, which makes a repeated call harmless.
void DeleteBitmapRegion(BITMAPHANDLE* b) {
  if (auto* r = const_cast<VkRegion*>(BitmapRegionOf(*b))) {
    r->magic = 0;
    delete r;
  }
  b->Region = nullptr;
}
}  // namespace vkimg

namespace {

// Combines shape (bitmap coordinates) into the bitmap's region by mode.
int ApplyShape(BITMAPHANDLE* b, const RegionData& shape, int32_t mode) {
  // Clipping first keeps every result inside the bitmap, including for OR and SETNOT, as a shape
  // may reach past the edges.
  const RegionData whole = RegionData::FromRect(0, 0, b->Width, b->Height);
  const RegionData clipped = RegionData::Combine(shape, whole, RegionOp::And);
  const VkRegion* current = BitmapRegionOf(*b);
  const RegionData none;
  // A bitmap without a region counts as having an empty one: AND then gives nothing, while OR, XOR
  // and ANDNOTRGN give the clipped shape.
  const RegionData& r = current ? current->data : none;
  RegionData result;
  switch (mode) {
    case VK_RGNM_AND: result = RegionData::Combine(r, clipped, RegionOp::And); break;
    case VK_RGNM_SET: result = clipped; break;
    // The two difference modes are mirror images: this one removes the shape from the current
    // region, the next keeps the part of the shape outside that region.
    case VK_RGNM_ANDNOTBITMAP: result = RegionData::Combine(r, clipped, RegionOp::Diff); break;
    case VK_RGNM_ANDNOTRGN: result = RegionData::Combine(clipped, r, RegionOp::Diff); break;
    case VK_RGNM_OR: result = RegionData::Combine(r, clipped, RegionOp::Or); break;
    case VK_RGNM_XOR: result = RegionData::Combine(r, clipped, RegionOp::Xor); break;
    case VK_RGNM_SETNOT: result = RegionData::Combine(whole, clipped, RegionOp::Diff); break;
    default: return VK_ERR_INVALID_PARAMETER;
  }
  // The old region is deleted only after the result is complete, because r, and possibly shape,
  // refers to its data. If the allocation throws, the bitmap keeps what it had. An empty result is
  // still attached as a region, not turned into null.
  auto* fresh = new VkRegion;
  fresh->data = std::move(result);
  DeleteBitmapRegion(b);
  b->Region = fresh;
  return VK_SUCCESS;
}

// Relies on the mode constants being consecutive from AND to SETNOT. Testing early rejects a bad
// mode before any shape is built.
bool IsRegionMode(int32_t mode) { return mode >= VK_RGNM_AND && mode <= VK_RGNM_SETNOT; }

}  // namespace

VK_API(int) V_SetBitmapRgnRect(pBITMAPHANDLE bitmap, const VK_RECT* rect, int32_t mode) {
  const int status = CheckHandle(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!rect || !IsRegionMode(mode)) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    return ApplyShape(bitmap, RegionData::FromRect(rect->left, rect->top, rect->right, rect->bottom), mode);
  });
}

// The alternate rule leaves out areas that the outline encloses an even number of times. Columns
// beyond the bitmap are cut later by ApplyShape.
VK_API(int) V_SetBitmapRgnPolygon(pBITMAPHANDLE bitmap, const VK_POINT* points, int32_t count, int32_t mode) {
  const int status = CheckHandle(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!points || count < 3 || !IsRegionMode(mode)) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    // Only rows inside the bitmap matter.
    return ApplyShape(bitmap, RegionData::Polygon(points, count, VK_ALTERNATE, 0, bitmap->Height), mode);
  });
}

// Builds the shape from horizontal runs of matching pixels, one band per row, and combines it once
// at the end. It needs CheckPixels rather than CheckHandle because it reads the stored rows.
VK_API(int) V_SetBitmapRgnColor(pBITMAPHANDLE bitmap, uint32_t colour, int32_t mode) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!IsRegionMode(mode)) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    const BITMAPHANDLE& b = *bitmap;
    // An index is compared with the stored value itself, so two entries of the same colour stay
    // distinct, and an index beyond the depth matches nothing. A plain colour is compared after
    // conversion to 8 bits per channel, ignoring alpha, and so matches all entries that have it.
    const bool byIndex = IsIndexedDepth(b.BitsPerPixel) && (colour & 0xFF000000u) == 0x01000000u;
    const uint64_t index = colour & 0xFFFFu;
    const uint8_t r = static_cast<uint8_t>(colour), g = static_cast<uint8_t>(colour >> 8),
                  bl = static_cast<uint8_t>(colour >> 16);
    RowConverter rows(b);
    RegionData shape;
    std::vector<Span> spans;
    for (int32_t y = 0; y < b.Height; ++y) {
      spans.clear();
      const uint8_t* stored = RowPtr(b, y);
      const uint8_t* px = byIndex ? nullptr : rows.Read(y);
      int32_t start = -1;
      // The loop goes one column past the end, where match stays false, to close a run that
      // touches the right edge. With width 5 and matches at 2, 3 and 4, the span {2, 5} is added
      // at x = 5; its end is exclusive.
      for (int32_t x = 0; x <= b.Width; ++x) {
        bool match = false;
        if (x < b.Width) {
          match = byIndex ? GetRaw(stored, b.BitsPerPixel, x) == index
                          : px[x * 4] == bl && px[x * 4 + 1] == g && px[x * 4 + 2] == r;
        }
        if (match && start < 0) start = x;
        if (!match && start >= 0) {
          spans.push_back({start, x});
          start = -1;
        }
      }
      shape.AddBand(y, y + 1, spans.data(), spans.size());
    }
    return ApplyShape(bitmap, shape, mode);
  });
}

// A null handle removes the region. Otherwise the bitmap receives its own clipped copy, and the
// caller's region is left unchanged.
VK_API(int) V_SetBitmapRgnHandle(pBITMAPHANDLE bitmap, HVKRGN rgn) {
  const int status = CheckHandle(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!rgn) {
    DeleteBitmapRegion(bitmap);
    return VK_SUCCESS;
  }
  if (rgn->magic != kRegionMagic) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] { return ApplyShape(bitmap, rgn->data, VK_RGNM_SET); });
}

// Success with a null result means that the bitmap has no region. Otherwise the caller receives a
// separate copy, which later changes to the bitmap do not affect.
VK_API(int) V_GetBitmapRgnHandle(const BITMAPHANDLE* bitmap, HVKRGN* rgn) {
  const int status = CheckHandle(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!rgn) return VK_ERR_INVALID_PARAMETER;
  *rgn = nullptr;
  const VkRegion* current = BitmapRegionOf(*bitmap);
  if (!current) return VK_SUCCESS;
  return Guard([&] {
    auto* copy = new VkRegion;
    copy->data = current->data;
    *rgn = copy;
    return static_cast<int>(VK_SUCCESS);
  });
}

// The answer is 1 or 0 instead of a status code, and a region that covers nothing still counts as
// 1.
VK_API(int) V_BitmapHasRgn(const BITMAPHANDLE* bitmap) {
  if (!bitmap || bitmap->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_INVALID_PARAMETER;
  return BitmapRegionOf(*bitmap) ? 1 : 0;
}

VK_API(int) V_FreeBitmapRgn(pBITMAPHANDLE bitmap) {
  if (!bitmap || bitmap->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_INVALID_PARAMETER;
  DeleteBitmapRegion(bitmap);
  return VK_SUCCESS;
}

// A source without a region clears the one in dst. Otherwise the copy is clipped to the size of
// dst, so columns 0 to 200 copied to a bitmap 100 wide become 0 to 100.
VK_API(int) V_CopyBitmapRgn(pBITMAPHANDLE dst, const BITMAPHANDLE* src) {
  int status = CheckHandle(src);
  if (status == VK_SUCCESS) status = CheckHandle(dst);
  if (status != VK_SUCCESS) return status;
  if (dst == src) return VK_SUCCESS;
  const VkRegion* current = BitmapRegionOf(*src);
  if (!current) {
    DeleteBitmapRegion(dst);
    return VK_SUCCESS;
  }
  return Guard([&] { return ApplyShape(dst, current->data, VK_RGNM_SET); });
}
