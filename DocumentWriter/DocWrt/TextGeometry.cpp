/*
 * Converts face names, hands text runs to the writer, and supplies the rectangle arithmetic and
 * character orderings used for laying text out. The functions hold no state between calls; scaling
 * relies on the clamp for its conversions, and one ordering alters the records it compares.
 */
#include "TextGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "vkkrn.h"

int DocWriter_SetFaceName(const wchar_t* faceName, LOGFONT* font) {
  char narrow[32] = {0};
  if (faceName) {
    // Cut to what the face name holds, on a character boundary.
    int length = static_cast<int>(std::wcslen(faceName));
    // Conversion fails while the result exceeds 31 bytes, so one wide character is dropped per
    // try: 40 ASCII letters fit at the tenth attempt, with 31 left.
    while (length > 0 && WideCharToMultiByte(0, 0, faceName, length, narrow, sizeof narrow - 1, nullptr, nullptr) <= 0)
      --length;
    if (length == 0) narrow[0] = 0;
  }
  std::memcpy(font->lfFaceName, narrow, sizeof font->lfFaceName);
  font->lfFaceName[31] = 0;
  return VK_SUCCESS;
}

int DocWriter_AddTextRun(const VK_RECT* rect, const wchar_t* text, double y, const DocWriterRunState* run) {
  if (!text || !*text) return -1;
  double width = std::fabs(static_cast<double>(rect->right - rect->left));
  V_DocWriterAddText(run->writer, text, run->font, run->pen, run->brush, nullptr, rect->right, y, width, 0, width, 1.0,
                     run->alignment, run->flags);
  return VK_SUCCESS;
}

void DocWriter_UnionRect(VK_RECT* destination, const VK_RECT* a, const VK_RECT* b) {
  // An empty destination takes b and ignores a, so a running union can start from an empty
  // rectangle.
  if (V_Rect_IsEmpty(destination)) {
    *destination = *b;
    return;
  }
  V_Rect_FromLTRB(destination, std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                  std::max(a->bottom, b->bottom));
}

int32_t DocWriter_ClampToInt32(double value) {
  // The negated test also catches NaN, which then fails value < 0 and gives 0. Both limits are
  // tested before the cast because converting an out-of-range double is undefined.
  if (!(value > -2147483648.0)) return value < 0 ? INT32_MIN : 0;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

VK_RECT DocWriter_ScaleRect(const VK_RECT& r, double xScale, double yScale) {
  // For positive edges the added 0.5 turns truncation into rounding: 101 * 0.5 + 0.5 is 51.
  return {DocWriter_ClampToInt32(r.left * xScale + 0.5), DocWriter_ClampToInt32(r.top * yScale + 0.5),
          DocWriter_ClampToInt32(r.right * xScale + 0.5), DocWriter_ClampToInt32(r.bottom * yScale + 0.5)};
}

bool DocWriter_ByBaselineDescending(const LdCharacterRecord& a, const LdCharacterRecord& b) {
  return a.Bounds.top + a.Base > b.Bounds.top + b.Base;
}

bool DocWriter_ByBaselineThenLeft(const LdCharacterRecord& a, const LdCharacterRecord& b) {
  int32_t baseA = a.Bounds.top + a.Base;
  int32_t baseB = b.Bounds.top + b.Base;
  if (baseA != baseB) return baseA < baseB;
  return a.Bounds.left < b.Bounds.left;
}

bool DocWriter_ByLeftDescending(const LdCharacterRecord& a, const LdCharacterRecord& b) {
  if (a.Bounds.left != b.Bounds.left) return a.Bounds.left > b.Bounds.left;
  return a.Positions != 4 && b.Positions == 4;  // a lone word end sorts after the other
}

bool DocWriter_ByLeftMovingLineEnd(LdCharacterRecord& a, LdCharacterRecord& b) {
  // With equal lefts b counts as the earlier one, so its line end moves to a.
  bool before = a.Bounds.left < b.Bounds.left;
  LdCharacterRecord& earlier = before ? a : b;
  LdCharacterRecord& later = before ? b : a;
  if (earlier.Positions & 1u) {
    earlier.Positions &= ~1u;
    later.Positions |= 1u;
  }
  return before;
}
