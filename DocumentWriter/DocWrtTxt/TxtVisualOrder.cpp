#include <cstdint>

#include "TxtWriter.h"

namespace {

// Hebrew block and the Arabic presentation forms B, as the recogniser gives them.
bool IsRightToLeft(wchar_t c) {
  uint32_t page = (static_cast<uint32_t>(c) >> 8) & 0xFF;
  return static_cast<uint32_t>(c) <= 0xFFFF && (page == 0x05 || page == 0xFE);
}

// Letters and digits of left-to-right scripts end a right-to-left run.
bool IsStrongLeftToRight(wchar_t c) {
  if (IsRightToLeft(c)) return false;
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

wchar_t Mirror(wchar_t c) {
  switch (c) {
    case L'(': return L')';
    case L')': return L'(';
    case L'[': return L']';
    case L']': return L'[';
    case L'{': return L'}';
    case L'}': return L'{';
    default: return c;
  }
}

void Reverse(wchar_t* text, size_t length, bool mirror) {
  for (size_t i = 0, j = length; i < j--; ++i) {
    wchar_t a = text[i];
    text[i] = text[j];
    text[j] = a;
  }
  if (mirror)
    for (size_t i = 0; i < length; ++i) text[i] = Mirror(text[i]);
}

}  // namespace

void TxtVisualOrder(wchar_t* text, size_t length, bool rtlDocument) {
  size_t i = 0;
  while (i < length) {
    if (!IsRightToLeft(text[i])) {
      ++i;
      continue;
    }
    // A run holds right-to-left characters and the neutral ones between
    // them; it ends before the first left-to-right letter or digit, a line
    // end or the separator 0x14, and never takes trailing neutrals along.
    size_t start = i;
    size_t lastRtl = i;
    for (size_t k = i + 1; k < length; ++k) {
      wchar_t c = text[k];
      if (c == 0x14 || c == L'\r' || c == L'\n' || IsStrongLeftToRight(c)) break;
      if (IsRightToLeft(c)) lastRtl = k;
    }
    Reverse(text + start, lastRtl - start + 1, rtlDocument);
    i = lastRtl + 1;
  }
}
