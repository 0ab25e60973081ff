/*
 * Copies and trims C strings, and splits a text into tokens without changing the caller's buffer.
 * Tokenize starts strtok_r on a copy, and Next continues from the position kept in the object.
 * Tokens point into that copy, so they last only until the next Tokenize or the destructor.
 */
#include "StringHelper.h"

#include <cctype>
#include <cstring>

#include "OcrMemory.h"
#include "vkstatus.h"

int32_t StringHelper_Duplicate(const char* text, char** copy) {
  *copy = nullptr;
  if (!text) return 1;
  size_t length = strlen(text);
  char* out = static_cast<char*>(OCR_ALLOC(length + 1, 1));
  if (!out) return VK_ERR_NO_MEMORY;
  memcpy(out, text, length + 1);
  *copy = out;
  return 1;
}

char* StringHelper_Trim(char* text, bool left, bool right) {
  if (!text || !*text) return text;
  // Skipping moves the pointer, so the result may not be the address to free.
  if (left) {
    while (*text && isspace(static_cast<unsigned char>(*text))) ++text;
  }
  if (right) {
    size_t length = strlen(text);
    while (length > 0 && isspace(static_cast<unsigned char>(text[length - 1]))) --length;
    text[length] = '\0';
  }
  return text;
}

namespace vkocr {
namespace Internal {

StringTokenizer::~StringTokenizer() { DropCopy(); }

void StringTokenizer::DropCopy() {
  if (heapCopy_) OCR_FREE(heapCopy_);
  heapCopy_ = nullptr;
  // Makes Next return null until a Tokenize gets as far as strtok_r again.
  position_ = nullptr;
}

char* StringTokenizer::Tokenize(const char* text, const char* delimiters, int32_t* status) {
  DropCopy();
  if (status) *status = 1;
  if (!text || !delimiters) return nullptr;
  size_t size = strlen(text) + 1;
  char* copy = inline_;
  // size counts the terminator: 1023 characters still fit inline, 1024 need the heap.
  if (size > sizeof(inline_)) {
    heapCopy_ = static_cast<char*>(OCR_ALLOC(size, 1));
    if (!heapCopy_) {
      if (status) *status = VK_ERR_NO_MEMORY;
      return nullptr;
    }
    copy = heapCopy_;
  }
  memcpy(copy, text, size);
  return strtok_r(copy, delimiters, &position_);
}

char* StringTokenizer::Next(const char* delimiters) {
  if (!position_ || !delimiters) return nullptr;
  return strtok_r(nullptr, delimiters, &position_);
}

}  // namespace Internal
}  // namespace vkocr
