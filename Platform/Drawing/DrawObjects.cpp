/*
 * Setters that refuse an argument do so before storing anything, so a failed call leaves the
 * object as it was. Dash style and custom pattern work as a pair: storing a pattern also switches
 * the style to custom, and Dashes turns the current style into the lengths to draw. Alignment is
 * reached through the Pen interface, by a cast to PenImpl.
 */
#include "DrawObjects.h"

#include <cmath>

#include "vkstatus.h"

namespace vkdrw {

int32_t PenImpl::Slot5(const Color* c) {
  if (!c) return VK_ERR_INVALID_PARAMETER;
  color = *c;
  return 1;
}

int32_t PenImpl::Slot7(double w) {
  if (!std::isfinite(w) || w < 0) return VK_ERR_INVALID_PARAMETER;
  width = w;
  return 1;
}

int32_t PenImpl::Slot9(int32_t style) {
  dashStyle = style;
  return 1;
}

int32_t PenImpl::SetDashPattern(const double* pattern, int32_t count) {
  if (!pattern || count < 0) return VK_ERR_INVALID_PARAMETER;
  // Built aside and swapped in at the end, so a bad value halfway through keeps the old pattern
  // and style.
  std::vector<double> dashes;
  for (int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(pattern[i]) || pattern[i] < 0) return VK_ERR_INVALID_PARAMETER;
    dashes.push_back(pattern[i]);
  }
  customDashes.swap(dashes);
  dashStyle = DashCustom;
  return 1;
}

int32_t PenImpl::Slot12(int32_t join) {
  if (join < JoinMiter || join > JoinRound) return VK_ERR_INVALID_PARAMETER;
  lineJoin = join;
  return 1;
}

int32_t PenImpl::Slot14(int32_t cap) {
  if (cap < CapFlat || cap > CapRound) return VK_ERR_INVALID_PARAMETER;
  lineCap = cap;
  return 1;
}

const std::vector<double>& PenImpl::Dashes() const {
  static const std::vector<double> kSolid;
  static const std::vector<double> kDash{3, 1}, kDot{1, 1}, kDashDot{3, 1, 1, 1},
      kDashDotDot{3, 1, 1, 1, 1, 1};
  switch (dashStyle) {
    case DashDash: return kDash;
    case DashDot: return kDot;
    case DashDashDot: return kDashDot;
    case DashDashDotDot: return kDashDotDot;
    case DashCustom: return customDashes;
    default: return kSolid;  // unknown styles draw solid
  }
}

int32_t SolidBrushImpl::Slot5(const Color* c) {
  if (!c) return VK_ERR_INVALID_PARAMETER;
  color = *c;
  return 1;
}

int32_t Pen::SetAlignment(int32_t alignment) {
  // The cast gives null for a Pen that is not a PenImpl, which has no alignment field to set.
  auto* pen = dynamic_cast<PenImpl*>(this);
  if (!pen) return VK_ERR_NOT_AVAILABLE;
  if (alignment != PenAlignCenter && alignment != PenAlignInset) return VK_ERR_INVALID_PARAMETER;
  pen->alignment = alignment;
  return 1;
}

int32_t Pen::GetAlignment() {
  auto* pen = dynamic_cast<PenImpl*>(this);
  return pen ? pen->alignment : VK_ERR_NOT_AVAILABLE;
}

}  // namespace vkdrw
