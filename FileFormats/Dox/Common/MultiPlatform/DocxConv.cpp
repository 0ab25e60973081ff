/*
 * Converts attribute texts to colours, bytes, codes, labels and wide strings, and edits strings on
 * the kernel heap. The colour readers build on each other: a "#" text is normalised to six digits
 * and passed to the hexadecimal parser, anything else is looked up by name. Bad input mostly
 * yields a default, a zero or an untouched output rather than an error, so callers cannot rely on
 * the status alone. Edited strings are new blocks that the caller frees with V_LocalFree.
 */
#include "DocxConv.h"

#include <cstring>

#include "DocxLayout.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_conv_detail {

constexpr uint32_t kOpaque = 0xFF000000u;

void Append(char* output, size_t capacity, size_t* used, char c) {
  // One byte stays free for the terminator, which the caller writes.
  if (*used + 1 < capacity) output[(*used)++] = c;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace docx_conv_detail

uint32_t DocxConv_ParseHexColor(const char* text, uint32_t defaultColor) {
  if (!text || std::strcmp(text, "auto") == 0) return defaultColor;
  // Stops at the first zero byte, so a text shorter than six characters is not read past its end.
  // Characters after the sixth are ignored.
  for (int i = 0; i < 6; ++i)
    if (!text[i]) return defaultColor;
  const uint32_t red = DocxConv_HexByte(text), green = DocxConv_HexByte(text + 2), blue = DocxConv_HexByte(text + 4);
  // Red lands in the lowest byte: "FF8000" gives 0xFF0080FF.
  return docx_conv_detail::kOpaque + (blue << 16) + (green << 8) + red;
}

uint32_t DocxConv_ParseColor(const char* text, uint32_t defaultColor) {
  if (!text) return defaultColor;
  if (text[0] == '#') {
    char digits[7] = {0};
    size_t n = 0;
    while (n < 6 && text[1 + n]) {
      digits[n] = text[1 + n];
      ++n;
    }
    // The short form doubles each digit: "#1AF" becomes "11AAFF". Other lengths below six reach
    // the hexadecimal parser as they are and give the default colour.
    if (n == 3) {
      const char r = digits[0], g = digits[1], b = digits[2];
      const char doubled[7] = {r, r, g, g, b, b, 0};
      std::memcpy(digits, doubled, sizeof doubled);
    }
    return DocxConv_ParseHexColor(digits, defaultColor);
  }
  // The first word, copied: the caller's text may be a shared cached attribute.
  char word[64];
  size_t n = 0;
  while (text[n] && text[n] != ' ' && n + 1 < sizeof word) {
    word[n] = text[n];
    ++n;
  }
  word[n] = 0;
  // The default colour plays no part here; an unknown name gets whatever the name lookup answers.
  return DocxColorFromName(word);
}

int DocxConv_HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  // A character that is no hexadecimal digit counts as 0, so callers cannot tell it from a real
  // zero.
  return 0;
}

uint8_t DocxConv_HexByte(const char* text) {
  if (!text || !text[0]) return 0;
  // A single character is read as the high digit, since its terminator counts as 0: "A" gives
  // 0xA0.
  return static_cast<uint8_t>(DocxConv_HexDigitValue(text[0]) * 16 + DocxConv_HexDigitValue(text[1]));
}

int DocxConv_HexToBytes(const char* text, uint8_t* output, int32_t count) {
  if (!text || !output || count < 0) return VK_SUCCESS;
  // The length must match exactly. Otherwise output is left unwritten though the status is still
  // success.
  if (std::strlen(text) != static_cast<size_t>(count) * 2) return VK_SUCCESS;
  for (int32_t i = 0; i < count; ++i) output[i] = DocxConv_HexByte(text + 2 * i);
  return VK_SUCCESS;
}

int DocxConv_FormatLetterNumber(int32_t number, int32_t upperCase, char* output, size_t capacity) {
  using docx_conv_detail::Append;
  if (!output || capacity == 0) return VK_SUCCESS;
  size_t used = 0;
  // 0 gives "Z" as (0 - 1) mod 26 does; negatives are treated alike.
  const int64_t n = number >= 1 ? number : 0;
  // After Z the letter is repeated, not carried: 27 is "AA" and 28 is "BB", from index 27 % 26 = 1
  // and repeat 27 / 26 + 1 = 2.
  const int64_t index = n >= 1 ? (n - 1) % 26 : 25;
  const int64_t repeat = n >= 1 ? (n - 1) / 26 + 1 : 1;
  const char letter = static_cast<char>((upperCase ? 'A' : 'a') + index);
  // Also stops when the buffer is full, so a huge number from the file costs no more than the
  // capacity.
  for (int64_t i = 0; i < repeat && used + 1 < capacity; ++i) Append(output, capacity, &used, letter);
  output[used] = 0;
  return VK_SUCCESS;
}

int32_t Docx_ParseDocGridType(const char* text) {
  if (!text) return 0;
  if (std::strcmp(text, "lines") == 0) return 1;
  if (std::strcmp(text, "linesAndChars") == 0) return 2;
  if (std::strcmp(text, "snapToChars") == 0) return 3;
  return 0;
}

int32_t DocxConv_IsOnValue(const char* text) {
  if (!text) return 1;
  return !(std::strcmp(text, "0") == 0 || std::strcmp(text, "false") == 0 || std::strcmp(text, "off") == 0);
}

int32_t DocxConv_Utf8ToWide(const char* text, wchar_t** wide, int32_t allocate, int32_t capacity) {
  if (!text || !wide) return 0;
  // A length of -1 makes the measured count include the terminator.
  const int needed = MultiByteToWideChar(VK_CP_UTF8, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  if (allocate) {
    const size_t bytes = std::strlen(text) + 1;
    const size_t count = (bytes > static_cast<size_t>(needed) ? bytes : static_cast<size_t>(needed)) + 1;
    *wide = static_cast<wchar_t*>(V_LocalAllocInit(count, sizeof(wchar_t), VK_SRC));
    if (!*wide) return VK_ERR_NO_MEMORY;
    capacity = static_cast<int32_t>(count);
  }
  // A buffer that is too small gives 0 with nothing written, rather than a cut text.
  if (!*wide || capacity < needed) return 0;
  return MultiByteToWideChar(VK_CP_UTF8, 0, text, -1, *wide, capacity);
}

int32_t DocxConv_TextToWide(const DocxTextRef* record, wchar_t** wide, int32_t allocate, int32_t capacity) {
  // The record's length is not consulted, so its text must be zero-terminated. For an empty text
  // *wide is not touched.
  if (!record || !record->text || !record->text[0]) return 0;
  return DocxConv_Utf8ToWide(record->text, wide, allocate, capacity);
}

int DocxConv_AppendText(char** string, const char* text) {
  if (!string || !text) return VK_ERR_INVALID_PARAMETER;
  const size_t added = std::strlen(text);
  const size_t old = *string ? std::strlen(*string) : 0;
  auto* grown = static_cast<char*>(V_LocalAlloc(old + added + 1, 1, VK_SRC));
  if (!grown) return VK_ERR_NO_MEMORY;
  if (old) std::memcpy(grown, *string, old);
  std::memcpy(grown + old, text, added + 1);
  // The old block is released only after both copies. A failed allocation therefore leaves *string
  // intact, and text may point into the old string.
  V_LocalFree(*string, VK_SRC);
  *string = grown;
  return VK_SUCCESS;
}

int DocxConv_AppendTextIfAny(char** string, const char* text) {
  if (!string) return 0;
  if (!text) return VK_SUCCESS;
  return DocxConv_AppendText(string, text);
}

char* DocxConv_SubstringCopy(const char* text, int32_t position, int32_t length) {
  if (!text) return nullptr;
  // The block is 256 zeroed bytes whatever the length asked for, so at most 255 characters are
  // copied and the result is already terminated. A position out of range gives an empty string;
  // null means no text or no memory.
  auto* copy = static_cast<char*>(V_LocalAllocInit(256, 1, VK_SRC));
  if (!copy || position < 0 || length <= 0) return copy;
  // Stop at the text's end: the position and length come from field codes.
  const size_t available = std::strlen(text);
  if (static_cast<size_t>(position) >= available) return copy;
  size_t count = static_cast<size_t>(length) < 255 ? static_cast<size_t>(length) : 255;
  // Position 3 and length 10 in "abcde" leave 2 characters, "de".
  if (count > available - position) count = available - position;
  std::memcpy(copy, text + position, count);
  return copy;
}

char* DocxConv_RemoveRange(const char* text, int32_t position, int32_t count) {
  if (!text || position < 0 || count < 0) return nullptr;
  const size_t length = std::strlen(text);
  // A range reaching past the end is refused with null, not shortened.
  if (length < static_cast<size_t>(position) + static_cast<size_t>(count)) return nullptr;
  auto* copy = static_cast<char*>(V_LocalAlloc(length - count + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  std::memcpy(copy, text, position);
  // The extra byte carries the terminator over: removing 3 at position 2 from "abcdef" copies
  // "ab", then "f" and the zero.
  std::memcpy(copy + position, text + position + count, length - position - count + 1);
  return copy;
}

int DocxConv_CopyBounded(char* buffer, size_t size, const char* text) {
  if (!buffer || size == 0) return VK_SUCCESS;
  // The text, then zeros to the end: each byte written once.
  const size_t length = text ? strnlen(text, size - 1) : 0;
  std::memcpy(buffer, text ? text : "", length);
  std::memset(buffer + length, 0, size - length);
  return VK_SUCCESS;
}

int DocxConv_CopyString(char** string, size_t size, const char* text, int32_t allocate) {
  if (!string || size == 0) return VK_ERR_INVALID_PARAMETER;
  // The previous value of *string is overwritten without being freed, so it must not be the only
  // pointer to a block.
  if (allocate) {
    *string = static_cast<char*>(V_LocalAllocInit(size, 1, VK_SRC));
    if (!*string) return VK_ERR_NO_MEMORY;
  }
  if (!*string) return VK_ERR_INVALID_PARAMETER;
  return DocxConv_CopyBounded(*string, size, text);
}
