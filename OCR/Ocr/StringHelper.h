// Text copies, trimming and a tokenizer over a private copy of a text.
#ifndef VKOCR_STRINGHELPER_H
#define VKOCR_STRINGHELPER_H

#include <cstdint>

// Copy into a kernel allocation; no text gives 1 and no copy, -1 without memory.
int32_t StringHelper_Duplicate(const char* text, char** copy);
// Trims in place and returns the start of the trimmed text.
char* StringHelper_Trim(char* text, bool left, bool right);

namespace vkocr {
namespace Internal {

class StringTokenizer {
 public:
  StringTokenizer() = default;
  virtual ~StringTokenizer();
  StringTokenizer(const StringTokenizer&) = delete;
  StringTokenizer& operator=(const StringTokenizer&) = delete;

  // First token of a private copy of text, as strtok_r gives it.
  char* Tokenize(const char* text, const char* delimiters, int32_t* status);
  char* Next(const char* delimiters);

 private:
  void DropCopy();
  char* heapCopy_ = nullptr;
  char inline_[1024] = {};
  char* position_ = nullptr;
};

}  // namespace Internal
}  // namespace vkocr

#endif
