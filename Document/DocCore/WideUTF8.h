// Scoped converters between wide text (32-bit wchar_t) and UTF-8, with their
// results in kernel memory.
#ifndef VKDOCCORE_WIDEUTF8_H
#define VKDOCCORE_WIDEUTF8_H

#include <cstdint>

class WIDE_2_UTF8 {
 public:
  // A negative count means the text ends at its NUL.
  WIDE_2_UTF8(const wchar_t* wide, int32_t count);
  virtual ~WIDE_2_UTF8();
  WIDE_2_UTF8(const WIDE_2_UTF8&) = delete;
  WIDE_2_UTF8& operator=(const WIDE_2_UTF8&) = delete;

  char* text = nullptr;
  int32_t length = 0;
};

class UTF8_2_WIDE {
 public:
  UTF8_2_WIDE(const char* utf8, int32_t count);
  virtual ~UTF8_2_WIDE();
  UTF8_2_WIDE(const UTF8_2_WIDE&) = delete;
  UTF8_2_WIDE& operator=(const UTF8_2_WIDE&) = delete;

  wchar_t* text = nullptr;
  int32_t length = 0;  // wide characters produced
};

#endif
