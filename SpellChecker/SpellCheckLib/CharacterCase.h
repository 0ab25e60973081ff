// Letter-case classes and the fixed case maps of the spell checker.
#ifndef VK_SPELLCHECK_CHARACTERCASE_H
#define VK_SPELLCHECK_CHARACTERCASE_H

#include <wchar.h>

namespace vkspellchecker {
namespace Internal {

bool CharIsLower(wchar_t c);
bool CharIsUpper(wchar_t c);
wchar_t CharToLower(wchar_t c);
wchar_t CharToUpper(wchar_t c);
// Any alphabetic character, whatever the locale.
bool CharIsAlpha(wchar_t c);

// Keeps a lower-case letter, maps anything else through CharToLower.
inline wchar_t FoldLower(wchar_t c) {
  if (c >= L'a' && c <= L'z') return c;
  if (c >= L'A' && c <= L'Z') return c + 32;
  if (c < 0x80) return c;
  return CharIsLower(c) ? c : CharToLower(c);
}

}  // namespace Internal
}  // namespace vkspellchecker

#endif
