// Splits one dictionary line into tokens on a private copy of the line.
#ifndef VK_SPELLCHECK_STRINGTOKENIZER_H
#define VK_SPELLCHECK_STRINGTOKENIZER_H

#include <wchar.h>

namespace vkspellchecker {
namespace Internal {

class StringTokenizer {
 public:
  StringTokenizer();
  virtual ~StringTokenizer();
  StringTokenizer(const StringTokenizer&) = delete;
  StringTokenizer& operator=(const StringTokenizer&) = delete;

  // First token or null; status 1, or -1 when a long line cannot be copied.
  wchar_t* Start(const wchar_t* text, const wchar_t* delimiters, int* status);
  wchar_t* Next(const wchar_t* delimiters);
  bool UsesHeapCopy() const { return heapCopy_ != nullptr; }

 private:
  static const int kInlineChars = 1024;
  wchar_t* heapCopy_;
  wchar_t inlineCopy_[kInlineChars];
  wchar_t* position_;
};

}  // namespace Internal
}  // namespace vkspellchecker

#endif
