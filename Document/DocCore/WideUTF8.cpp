/*
 * Converts text between wide characters and UTF-8 in a scoped object that frees its result when
 * destroyed. The constructors leave text null when the input is null or the conversion fails, so
 * callers test text before using length. The two element setters below build on this, passing
 * either the converted bytes or a null string to the narrow setters.
 */
#include "WideUTF8.h"

#include "VKDocCoreElement.h"

#include <cstring>
#include <cwchar>

#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"

namespace {
constexpr unsigned kCodePageUtf8 = 65001;
}

WIDE_2_UTF8::WIDE_2_UTF8(const wchar_t* wide, int32_t count) {
  if (!wide) return;
  if (count == 0) {
    text = static_cast<char*>(V_LocalAllocInit(1, 1, VK_SRC));
    return;
  }
  // The first pass only measures. For a one-letter "é" with count -1 it reports 3: two bytes plus
  // the NUL. The later decrement then leaves length at 2.
  int needed = WideCharToMultiByte(kCodePageUtf8, 0, wide, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  char* buffer = static_cast<char*>(V_LocalAllocInit(static_cast<size_t>(needed) + 1, 1, VK_SRC));
  if (!buffer) return;
  int written = WideCharToMultiByte(kCodePageUtf8, 0, wide, count, buffer, needed, nullptr, nullptr);
  if (written <= 0) {
    V_LocalFree(buffer, VK_SRC);
    return;
  }
  // A count of -1 converts the NUL as well; it is not part of the length.
  if (count < 0 && written > 0 && buffer[written - 1] == 0) --written;
  buffer[written] = 0;
  text = buffer;
  length = written;
}

WIDE_2_UTF8::~WIDE_2_UTF8() {
  if (text) V_LocalFree(text, VK_SRC);
}

UTF8_2_WIDE::UTF8_2_WIDE(const char* utf8, int32_t count) {
  if (!utf8) return;
  size_t chars = count < 0 ? std::strlen(utf8) : static_cast<size_t>(count);
  wchar_t* buffer = static_cast<wchar_t*>(V_LocalAllocInit(chars + 1, sizeof(wchar_t), VK_SRC));
  if (!buffer) return;
  if (chars == 0) {
    text = buffer;
    return;
  }
  // Room for one wide character per input byte is enough, because UTF-8 never decodes to more
  // characters than it has bytes.
  int converted = MultiByteToWideChar(kCodePageUtf8, 0, utf8, static_cast<int>(chars), buffer,
                                      static_cast<int>(chars));
  if (converted <= 0) {
    V_LocalFree(buffer, VK_SRC);
    return;
  }
  buffer[converted] = 0;
  text = buffer;
  length = converted;
}

UTF8_2_WIDE::~UTF8_2_WIDE() {
  if (text) V_LocalFree(text, VK_SRC);
}

// Element operations that store wide text as UTF-8.

int CVKDocCoreElement::SetWideSTRING(const char* key, const wchar_t* text) {
  WIDE_2_UTF8 utf8(text, -1);
  // Null input and failed conversion both end here as a null string.
  if (!utf8.text) return SetSTRING(key, static_cast<const char*>(nullptr));
  return SetSTRINGLength(key, utf8.text, utf8.length);
}

int CVKDocCoreElement::SetWideText(const wchar_t* text, int32_t count) {
  WIDE_2_UTF8 utf8(text, count);
  // The key is the number 24 held in the pointer itself, not the address of a string.
  const char* key24 = reinterpret_cast<const char*>(static_cast<uintptr_t>(24));
  if (!utf8.text) return SetSTRING(key24, static_cast<const char*>(nullptr));
  return SetSTRINGLength(key24, utf8.text, utf8.length);
}

