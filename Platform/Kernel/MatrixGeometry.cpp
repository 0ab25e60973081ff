// Point and rectangle helpers, and the Windows rectangle/arithmetic shims.
#include <algorithm>
#include <climits>
#include <cmath>
#include "vkmatrix.h"

namespace {

int32_t RoundToInt32(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // half away from zero
  if (r >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (r <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

bool IsEmpty(const VK_RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

VK_API(int) V_PointD_ToPoint(const VK_POINTD* source, VK_POINT* out) {
  if (!source || !out) return VK_ERR_INVALID_PARAMETER;
  out->x = RoundToInt32(source->x);
  out->y = RoundToInt32(source->y);
  return VK_SUCCESS;
}

VK_API(int) V_Rect_FromLTRB(VK_RECT* out, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = VK_RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return VK_SUCCESS;
}

VK_API(int) V_Rect_IsEmpty(const VK_RECT* rect) { return !rect || IsEmpty(*rect) ? 1 : 0; }

VK_API(int) V_Double_IsNaN(double value) { return std::isnan(value) ? 1 : 0; }

VK_API(uint32_t) V_SQRT(uint64_t value) {
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(value)));
  // The double estimate can be one off either way near 2^64.
  if (r > 0xFFFFFFFFull) r = 0xFFFFFFFFull;
  while (r * r > value) --r;
  while (r < 0xFFFFFFFFull && (r + 1) * (r + 1) <= value) ++r;
  return static_cast<uint32_t>(r);
}

VK_API(int) MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  const bool negative = (p < 0) != (c < 0);
  const uint64_t up = p < 0 ? static_cast<uint64_t>(-(p + 1)) + 1 : static_cast<uint64_t>(p);
  const uint64_t uc = c < 0 ? static_cast<uint64_t>(-(static_cast<int64_t>(c))) : static_cast<uint64_t>(c);
  const uint64_t q = (up + uc / 2) / uc;  // half away from zero
  if (negative ? q > static_cast<uint64_t>(INT32_MAX) + 1 : q > static_cast<uint64_t>(INT32_MAX)) return -1;
  return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}

VK_API(int) PtInRect(const VK_RECT* rect, VK_POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom
             ? 1
             : 0;
}

VK_API(int) UnionRect(VK_RECT* dst, const VK_RECT* a, const VK_RECT* b) {
  if (!dst || !a || !b) return 0;
  const bool ea = IsEmpty(*a), eb = IsEmpty(*b);
  if (ea && eb) {
    *dst = VK_RECT{0, 0, 0, 0};
    return 0;
  }
  if (ea) { *dst = *b; return 1; }
  if (eb) { *dst = *a; return 1; }
  *dst = VK_RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
  return 1;
}

VK_API(int) IntersectRect(VK_RECT* dst, const VK_RECT* a, const VK_RECT* b) {
  if (!dst || !a || !b) return 0;
  const VK_RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                  std::min(a->bottom, b->bottom)};
  if (IsEmpty(r)) {
    *dst = VK_RECT{0, 0, 0, 0};
    return 0;
  }
  *dst = r;
  return 1;
}
