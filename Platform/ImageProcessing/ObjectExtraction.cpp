// Connected objects of a bitmap and the content bound of boxes over them:
// a loose or cut box becomes the bound of the objects that have ink in it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "Components.h"
#include "PageInk.h"
#include "vkguard.h"
#include "vkimgcor.h"

// These pin the binary layout shared with callers: a changed field or packing stops the build
// instead of silently shifting what they read and write. The uStructSize checks below compare
// against the same sizes.
static_assert(sizeof(VKEXTRACTOBJECTSSUBOPTIONS) == 12, "sub-options");
static_assert(sizeof(VKEXTRACTOBJECTSOPTIONS) == 60, "extraction options");
static_assert(offsetof(VKEXTRACTOBJECTSOPTIONS, Mode) == 28, "Mode");
static_assert(offsetof(VKEXTRACTOBJECTSOPTIONS, Sub) == 44, "Sub");
static_assert(offsetof(VKEXTRACTOBJECTSOPTIONS, Count) == 52, "Count");
static_assert(sizeof(VKOBJECTBOUNDRECORD) == 36, "bound record");
static_assert(sizeof(VKCONTENTBOUNDOPTIONS) == 32, "content-bound options");
static_assert(offsetof(VKCONTENTBOUNDOPTIONS, Margin) == 28, "Margin");

// The object behind the handle: filled once by Extract, only read by the bound calculation, and
// deleted by V_ExtractObjects_FreeData. A run's label indexes components, and the runs of row y
// are rowStart[y] up to, not including, rowStart[y + 1].
struct VKOBJECTSDATA {
  int32_t width = 0, height = 0;
  std::vector<vkimgcor::Run> runs;        // in row order
  std::vector<size_t> rowStart;           // first run of each row, height + 1 entries
  std::vector<vkimgcor::Component> components;
};

namespace {

int Extract(const BITMAPHANDLE& bitmap, VKOBJECTSDATA& data) {
  vkimgcor::InkMask mask;
  vkimgcor::BuildInkMask(bitmap, vkimgcor::FixedInkThreshold(bitmap), mask);
  vkimgcor::FindComponents(mask, data.runs, data.components);
  data.width = mask.width;
  data.height = mask.height;
  // Rows start out at the end of the runs, and the extra last entry stays there to close the last
  // row. Runs on rows 0, 0, 2 of a 3-row mask give 0, 3, 2, 3 after the backward walk, whose last
  // write per row is its first run; the fix-up then makes it 0, 2, 2, 3, leaving row 1 empty.
  data.rowStart.assign(size_t(mask.height) + 1, data.runs.size());
  for (size_t i = data.runs.size(); i-- > 0;) data.rowStart[size_t(data.runs[i].y)] = i;
  // Rows without runs start where the next row does.
  for (int32_t y = mask.height - 1; y >= 0; --y)
    if (data.rowStart[size_t(y)] > data.rowStart[size_t(y) + 1]) data.rowStart[size_t(y)] = data.rowStart[size_t(y) + 1];
  return 1;
}

// Expects seen to hold one zero per component and leaves it that way; labels is scratch space.
void Bound(const VKOBJECTSDATA& data, VKOBJECTBOUNDRECORD& record, int32_t margin, std::vector<int32_t>& seen,
           std::vector<int32_t>& labels) {
  // Clipped to the page, because the rows index rowStart directly.
  const vkimgcor::Rect in{std::max(record.InLeft, 0), std::max(record.InTop, 0), std::min(record.InRight, data.width),
                          std::min(record.InBottom, data.height)};
  record.OutLeft = record.OutTop = record.OutRight = record.OutBottom = 0;
  if (in.Empty()) return;
  labels.clear();
  for (int32_t y = in.t; y < in.b; ++y)
    for (size_t i = data.rowStart[size_t(y)]; i < data.rowStart[size_t(y) + 1]; ++i) {
      const vkimgcor::Run& run = data.runs[i];
      // x1 is exclusive, so a run ending at x1 = 15 does not touch a box starting at 15. The seen
      // flag lists a component once however many of its runs cross the box.
      if (run.x1 <= in.l || run.x0 >= in.r || seen[size_t(run.label)]) continue;
      seen[size_t(run.label)] = 1;
      labels.push_back(run.label);
    }
  auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // Grown from the box as given, in 64 bits, so a huge margin saturates instead of wrapping.
  const vkimgcor::Rect grown{clamp(int64_t(record.InLeft) - margin), clamp(int64_t(record.InTop) - margin),
                             clamp(int64_t(record.InRight) + margin), clamp(int64_t(record.InBottom) + margin)};
  vkimgcor::Rect out;
  for (int32_t label : labels) {
    // An object may extend the result past the box by at most the margin: with a box from 100 to
    // 200 and margin 10, an object from 80 to 150 yields 90 to 150.
    out.Add(data.components[size_t(label)].box.Intersect(grown));
    // Clearing just the flags that were set spares a sweep over all components for each record.
    seen[size_t(label)] = 0;
  }
  // No ink in the box: the output stays all zero.
  if (out.Empty()) return;
  record.OutLeft = out.l;
  record.OutTop = out.t;
  record.OutRight = out.r;
  record.OutBottom = out.b;
}

}  // namespace

VK_API(int) V_ExtractObjectsBitmap(const BITMAPHANDLE* bitmap, const VKEXTRACTOBJECTSOPTIONS* options,
                                   pVKOBJECTSDATA* data) {
  if (data) *data = nullptr;
  if (!bitmap || !options || !data) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(VKEXTRACTOBJECTSOPTIONS)) return VK_ERR_RECORD_SIZE;
  const int status = vkimgcor::CheckReadable(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] {
    VKOBJECTSDATA* made = new (std::nothrow) VKOBJECTSDATA;
    if (!made) return int(VK_ERR_NO_MEMORY);
    // Vector growth can throw halfway, so the partly filled object is deleted before the exception
    // travels on to the guard.
    try {
      Extract(*bitmap, *made);
    } catch (...) {
      delete made;
      throw;
    }
    *data = made;
    return 1;
  });
}

VK_API(int) V_ExtractObjects_CalcContentBound(pVKOBJECTSDATA data, VKOBJECTBOUNDRECORD* records, int32_t count,
                                              const VKCONTENTBOUNDOPTIONS* options) {
  if (!data || !options || count < 0 || (count > 0 && !records)) return VK_ERR_INVALID_PARAMETER;
  if (options->uStructSize != sizeof(VKCONTENTBOUNDOPTIONS)) return VK_ERR_RECORD_SIZE;
  // All records are checked before the first is written, so a bad size in the last one leaves the
  // others unchanged.
  for (int32_t i = 0; i < count; ++i)
    if (records[i].uStructSize != sizeof(VKOBJECTBOUNDRECORD)) return VK_ERR_RECORD_SIZE;
  // A negative margin counts as 0, so the grown box is never smaller than the input box.
  const int32_t margin = std::max(options->Margin, 0);
  return vk::Guard([&] {
    std::vector<int32_t> seen(data->components.size(), 0), labels;
    for (int32_t i = 0; i < count; ++i) Bound(*data, records[i], margin, seen, labels);
    return 1;
  });
}

// Deleting null does nothing. The handle came from new, so it has to be released here and not with
// V_GlobalFree.
VK_API(int) V_ExtractObjects_FreeData(pVKOBJECTSDATA data) {
  delete data;
  return 1;
}
