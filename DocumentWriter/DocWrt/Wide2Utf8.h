// The UTF-8 form of a wide string, held in kernel memory for the lifetime of
// the converter. Writers use it wherever a wide text meets a UTF-8 format.
#ifndef VK_DOCWRT_WIDE2UTF8_H
#define VK_DOCWRT_WIDE2UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>

class WIDE_2_UTF8 {
 public:
  // length -1: up to the terminating NUL.
  WIDE_2_UTF8(const wchar_t* source, int length = -1);
  ~WIDE_2_UTF8();
  WIDE_2_UTF8(const WIDE_2_UTF8&) = delete;
  WIDE_2_UTF8& operator=(const WIDE_2_UTF8&) = delete;

  // False when the conversion gave nothing or memory ran out.
  bool Ok() const { return text_ != nullptr; }
  const char* c_str() const { return text_; }
  // Bytes without the terminating NUL.
  size_t Size() const { return size_; }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
};

// Appends one code point as UTF-8; surrogates and values past U+10FFFF
// become U+FFFD. Callers filter what their format cannot carry first.
void AppendUtf8(std::string& out, uint32_t c);

#endif
