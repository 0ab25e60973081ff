/*
 * Tokens are cut by wcstok inside a copy the object owns, so the caller's text stays unchanged and
 * tokens last until the next Start or destruction.
 */
#include "StringTokenizer.h"

#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkspellchecker {
namespace Internal {

StringTokenizer::StringTokenizer() : heapCopy_(nullptr), position_(nullptr) { inlineCopy_[0] = 0; }

StringTokenizer::~StringTokenizer() { V_LocalFree(heapCopy_, __LINE__, __FILE__); }

wchar_t* StringTokenizer::Start(const wchar_t* text, const wchar_t* delimiters, int* status) {
  position_ = nullptr;
  V_LocalFree(heapCopy_, __LINE__, __FILE__);
  heapCopy_ = nullptr;
  if (status) *status = VK_SUCCESS;
  if (!text) return nullptr;
  size_t length = wcslen(text);
  wchar_t* copy = inlineCopy_;
  // The terminator needs a place too: 1023 characters still fit inline, 1024 go to the heap.
  if (length >= (size_t)kInlineChars) {
    heapCopy_ = (wchar_t*)V_LocalAlloc(length + 1, sizeof(wchar_t), __LINE__, __FILE__);
    if (!heapCopy_) {
      if (status) *status = VK_ERR_NO_MEMORY;
      return nullptr;
    }
    copy = heapCopy_;
  }
  wmemcpy(copy, text, length + 1);
  return wcstok(copy, delimiters, &position_);
}

wchar_t* StringTokenizer::Next(const wchar_t* delimiters) {
  // Null before any Start and after one that got no text or no memory.
  if (!position_) return nullptr;
  return wcstok(nullptr, delimiters, &position_);
}

}  // namespace Internal
}  // namespace vkspellchecker
