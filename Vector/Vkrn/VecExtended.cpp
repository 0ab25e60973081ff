// Extended object data. Every block here is a kernel block, so that vector
// dumps can hand the records over.
#include "VecExtended.h"

#include <algorithm>

#include "VecKindOps.h"
#include "vkkrn_memory.h"

namespace {

char* CopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  auto* out = static_cast<char*>(V_LocalAlloc(n, 1, VK_SRC));
  if (out) std::memcpy(out, text, n);
  return out;
}

// The member pointer chooses the field, so that tooltip and description share one routine.
int SetText(VecDrawing* d, const VecObject* h, const char* text, char* VecExtendedData::*field) {
  if (!d || !h || !text) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecExtendedData* x = VecExtendedGetOrCreate(d, h);
    // A null record means either that no such object was found or that the allocation failed; both
    // are answered with the same code.
    if (!x) return VK_ERR_NO_MEMORY;
    // The copy is made before the old text is freed. A failed allocation therefore leaves the old
    // text in place, and `text` may even point into it.
    char* copy = CopyText(text);
    if (!copy) return VK_ERR_NO_MEMORY;
    V_LocalFree(x->*field, VK_SRC);
    x->*field = copy;
    return VK_SUCCESS;
  });
}

// Answers the number of bytes including the terminator, or 0 when there is no text; a null buffer
// asks for the size needed. Longer text is cut: "abcd" needs 5 bytes, and with a size of 3 the
// buffer receives "ab" and a terminator, and 3 is returned.
int GetText(VecDrawing* d, const VecObject* h, char* buffer, uint32_t size, char* VecExtendedData::*field) {
  if (!d || !h) return 0;
  VecExtendedData* x = VecExtendedGet(d, h);
  if (!x || !(x->*field)) return 0;
  const char* text = x->*field;
  const uint32_t need = static_cast<uint32_t>(std::strlen(text)) + 1;
  if (!buffer) return static_cast<int>(need);
  // Must come before the copy: with n at 0, n - 1 would wrap around to a huge length.
  if (size == 0) return 0;
  const uint32_t n = std::min(need, size);
  std::memcpy(buffer, text, n - 1);
  buffer[n - 1] = 0;
  return static_cast<int>(n);
}

// The result points into the object's link array, which V_VecAddHyperlinkA may move, so it must
// not be kept across an addition.
VecHyperlink* Link(VecDrawing* d, const VecObject* h, uint32_t index) {
  if (!d || !h) return nullptr;
  VecExtendedData* x = VecExtendedGet(d, h);
  if (!x || index >= x->hyperlinkCount || !x->hyperlinks) return nullptr;
  return &x->hyperlinks[index];
}

// Takes the pointer by reference so that the field in the record is cleared and a second call
// finds nothing to do. The incoming status is returned only when there is no handle; otherwise the
// answer of the deletion takes its place.
int DeleteShown(VecDrawing* d, VecObject*& handle, int status) {
  if (!handle) return status;
  status = V_VecDeleteObject(d, handle, 0);
  V_LocalFree(handle, VK_SRC);
  handle = nullptr;
  return status;
}

}  // namespace

// Null stands for both an unknown object and one without extended data.
VecExtendedData* VecExtendedGet(VecDrawing* d, const VecObject* h) {
  VecStoredObject* rec = VecFindLayerObject(d, h);
  return rec ? static_cast<VecExtendedData*>(rec->extended) : nullptr;
}

VecExtendedData* VecExtendedGetOrCreate(VecDrawing* d, const VecObject* h) {
  VecStoredObject* rec = VecFindLayerObject(d, h);
  if (!rec) return nullptr;
  // The record is created on first use. Other routines read its pointers, link count and viewSet
  // without setting them first, so they rely on a new block starting zeroed.
  if (!rec->extended) rec->extended = V_LocalAllocInit(1, sizeof(VecExtendedData), VK_SRC);
  return static_cast<VecExtendedData*>(rec->extended);
}

// The members go before the record that holds their pointers. The stored object's `extended` field
// is not touched here, so the caller must not use it afterwards.
void VecExtendedFree(VecExtendedData* x) {
  if (!x) return;
  V_LocalFree(x->description, VK_SRC);
  V_LocalFree(x->tooltip, VK_SRC);
  V_LocalFree(x->tooltipText, VK_SRC);
  V_LocalFree(x->tooltipFrame, VK_SRC);
  V_LocalFree(x->hyperlinks, VK_SRC);
  V_LocalFree(x, VK_SRC);
}

VK_API(int) V_VecSetObjectTooltipA(VecDrawing* d, const VecObject* h, const char* text) {
  return SetText(d, h, text, &VecExtendedData::tooltip);
}
VK_API(int) V_VecGetObjectTooltipA(VecDrawing* d, const VecObject* h, char* buffer, uint32_t size) {
  return GetText(d, h, buffer, size, &VecExtendedData::tooltip);
}
VK_API(int) V_VecSetObjectDescriptionA(VecDrawing* d, const VecObject* h, const char* text) {
  return SetText(d, h, text, &VecExtendedData::description);
}
VK_API(int) V_VecGetObjectDescriptionA(VecDrawing* d, const VecObject* h, char* buffer, uint32_t size) {
  return GetText(d, h, buffer, size, &VecExtendedData::description);
}

VK_API(int) V_VecAddHyperlinkA(VecDrawing* d, const VecObject* h, const VecHyperlink* link) {
  if (!d || !h || !link) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecExtendedData* x = VecExtendedGetOrCreate(d, h);
    if (!x) return VK_ERR_NO_MEMORY;
    auto* grown = static_cast<VecHyperlink*>(
        V_LocalRealloc(x->hyperlinks, (size_t(x->hyperlinkCount) + 1) * sizeof(VecHyperlink), VK_SRC));
    // The grown array goes through a local pointer, so that on failure the record still holds its
    // old array and count.
    if (!grown) return VK_ERR_NO_MEMORY;
    x->hyperlinks = grown;
    grown[x->hyperlinkCount++] = *link;
    return VK_SUCCESS;
  });
}

// Replaces an existing link only; an index equal to the count is refused, and V_VecAddHyperlinkA
// is the way to append.
VK_API(int) V_VecSetHyperlinkA(VecDrawing* d, const VecObject* h, uint32_t index, const VecHyperlink* link) {
  VecHyperlink* at = link ? Link(d, h, index) : nullptr;
  if (!at) return VK_ERR_INVALID_PARAMETER;
  *at = *link;
  return VK_SUCCESS;
}

VK_API(int) V_VecGetHyperlinkA(VecDrawing* d, const VecObject* h, uint32_t index, VecHyperlink* out) {
  VecHyperlink* at = out ? Link(d, h, index) : nullptr;
  if (!at) return VK_ERR_INVALID_PARAMETER;
  *out = *at;
  return VK_SUCCESS;
}

VK_API(int) V_VecGetHyperlinkCount(VecDrawing* d, const VecObject* h) {
  VecExtendedData* x = (d && h) ? VecExtendedGet(d, h) : nullptr;
  return x ? static_cast<int>(x->hyperlinkCount) : 0;
}

// An inactive link succeeds without doing anything. An object-mode link reports its target through
// an event; any other link changes the view, either to the view context stored on `h` or, without
// one, to the target's rectangle.
VK_API(int) V_VecGotoHyperlink(VecDrawing* d, const VecObject* h, uint32_t index) {
  VecHyperlink* at = Link(d, h, index);
  if (!at) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    if (!at->active) return VK_SUCCESS;
    // Works on a copy, because the callbacks run below may change the link array and leave `at`
    // dangling.
    const VecHyperlink link = *at;
    if (link.objectMode) {
      VecDescriptorBuffer desc;
      std::memset(&desc, 0, sizeof(desc));
      std::memcpy(desc.bytes, &link.target, sizeof(VecObject));
      int r = V_VecGetObjectA(d, &link.target, link.target.kind, desc.bytes);
      if (r == VK_SUCCESS) {
        // If the opening phase is refused, the closing one is not sent. The answer to the closing
        // phase is ignored, and the descriptor is freed in both cases.
        r = VecFireEvent(d, 0, 1, 10049, nullptr, desc.bytes);
        if (r == VK_SUCCESS) VecFireEvent(d, 1, 1, 10049, nullptr, desc.bytes);
        V_VecFreeObject(link.target.kind, desc.bytes);
      }
      return r;
    }
    VecExtendedData* x = VecExtendedGet(d, h);
    if (x && x->viewSet) {
      const VecPoint lower = x->viewLower, upper = x->viewUpper;
      return V_VecSetParallelogram(d, &lower, &upper);
    }
    VecRect rect;
    int r = V_VecGetObjectRect(d, &link.target, &rect, 0);
    return r == VK_SUCCESS ? V_VecZoomRect(d, &rect) : r;
  });
}

VK_API(int) V_VecSetObjectViewContext(VecDrawing* d, const VecObject* h, const VecPoint* lower, const VecPoint* upper) {
  if (!d || !h || !lower || !upper) return VK_ERR_INVALID_PARAMETER;
  VecExtendedData* x = VecExtendedGetOrCreate(d, h);
  if (!x) return VK_ERR_NO_MEMORY;
  x->viewLower = *lower;
  x->viewUpper = *upper;
  x->viewSet = 1;
  return VK_SUCCESS;
}

// Answers 1 or 0 rather than a status code. Either output may be null when only the other corner
// is wanted.
VK_API(int) V_VecGetObjectViewContext(VecDrawing* d, const VecObject* h, VecPoint* lower, VecPoint* upper) {
  VecExtendedData* x = (d && h) ? VecExtendedGet(d, h) : nullptr;
  if (!x || !x->viewSet) return 0;
  if (lower) *lower = x->viewLower;
  if (upper) *upper = x->viewUpper;
  return 1;
}

VK_API(int) V_VecRemoveObjectViewContext(VecDrawing* d, const VecObject* h) {
  VecExtendedData* x = (d && h) ? VecExtendedGet(d, h) : nullptr;
  // Only the flag is cleared; the corners stay in the record but are not read again until a new
  // context is set.
  if (x) x->viewSet = 0;
  return VK_SUCCESS;
}

VK_API(int) V_VecShowObjectTooltipA(VecDrawing* d, const VecObject* h, const VecTooltipDesc* tip) {
  if (!d || !h || !tip) return VK_ERR_INVALID_PARAMETER;
  VecExtendedData* x = VecExtendedGet(d, h);
  if (!x || !x->tooltip) return VK_SUCCESS;
  // The tooltip is a text object over a framed rectangle, and the text kind
  // cannot be stored by this kernel yet: its refusal is answered.
  return VK_ERR_VEC_BAD_KIND;
}

VK_API(int) V_VecHideObjectTooltip(VecDrawing* d, const VecObject* h) {
  if (!d || !h) return VK_ERR_INVALID_PARAMETER;
  VecExtendedData* x = VecExtendedGet(d, h);
  if (!x || !x->tooltip) return VK_SUCCESS;
  return VecGuard([&]() -> int {
    int status = DeleteShown(d, x->tooltipText, VK_SUCCESS);
    // The record is looked up again because the deletion just made may have changed or removed it;
    // without a record only the first status is left to return.
    x = VecExtendedGet(d, h);
    return x ? DeleteShown(d, x->tooltipFrame, status) : status;
  });
}
