/*
 * Turns code-page bytes and wide characters into UTF-8 and edits short UTF-8 strings in freshly
 * allocated buffers. Both byte decoders put their characters through one encoder, which replaces
 * invalid code points, and the general decoder falls back to the Windows-1252 one when a page
 * yields no characters. Buffers come from RtfMem_Alloc and pass to the caller, while intermediate
 * ones are released before return. Positions and counts are bytes, not characters, so a cut can
 * fall inside a multi-byte sequence.
 */
#include "RtfStrings.h"

#include <cstring>

#include "RtfMemory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace {
// Windows-1252 0x80-0x9F; the five unassigned bytes give U+FFFD.
const uint16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

bool IsDoubleBytePage(int32_t codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}
}  // namespace

// Writes one to four bytes and no terminator, so callers keep room for four and add the NUL
// themselves. Surrogates and values above 0x10FFFF become U+FFFD. For example 0x20AC takes the
// three-byte branch: 0xE0|2, 0x80|2, 0x80|0x2C gives E2 82 AC.
size_t RtfText_EncodeUtf8(uint32_t c, char* out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

int RtfConv_MultiByteToWide(uint32_t codePage, uint32_t flags, const char* bytes, int count, wchar_t* out,
                            int outSize) {
  if (!bytes || count == 0) return 0;
  return MultiByteToWideChar(codePage, flags, bytes, count, out, outSize);
}

int RtfConv_WideToUtf8(const wchar_t* text, char** out, int allocate) {
  if (!text || text[0] == 0 || !out) return 0;
  // The length of -1 makes the count include the terminating NUL, so the second call writes a
  // finished string.
  const int size = WideCharToMultiByte(VK_CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return 0;
  if (allocate == 1) {
    *out = static_cast<char*>(RtfMem_Alloc(static_cast<size_t>(size) + 1, __LINE__));
    if (!*out) return RtfMem_Failed(static_cast<size_t>(size) + 1);
  }
  if (!*out) return 0;
  const int written = WideCharToMultiByte(VK_CP_UTF8, 0, text, -1, *out, size, nullptr, nullptr);
  return written > 0 ? 1 : 0;
}

// The joined text gets no explicit terminator, so it depends on RtfMem_Alloc handing out zeroed
// memory; the substring, remove and insert functions below depend on it too.
int RtfText_Append(RtfTextHolder* record, const char* text) {
  if (!record) return 0;
  if (!text) return VK_SUCCESS;
  const size_t add = std::strlen(text);
  const size_t old = record->text ? std::strlen(record->text) : 0;
  char* joined = static_cast<char*>(RtfMem_Alloc(old + add + 1, __LINE__));
  if (!joined) return RtfMem_Failed(old + add + 1);
  if (old) std::memcpy(joined, record->text, old);
  std::memcpy(joined + old, text, add);
  // The old text is released only after both copies, so `text` may point into the record's own
  // text.
  RtfMem_Free(record->text, __LINE__);
  record->text = joined;
  return VK_SUCCESS;
}

// The buffer is a fixed 256 bytes, so at most 255 bytes are returned whatever `count` asks for.
// Position 2 and count 3 of "header" give "ade". A position at or behind the end gives the
// untouched buffer, not null.
char* RtfStr_Substring(const char* text, int32_t position, int32_t count) {
  if (!text || count < 0 || position < 0) return nullptr;
  char* out = static_cast<char*>(RtfMem_Alloc(256, __LINE__));
  if (!out) return nullptr;
  const size_t length = std::strlen(text);
  if (static_cast<size_t>(position) >= length) return out;
  size_t n = length - static_cast<size_t>(position);
  if (n > static_cast<size_t>(count)) n = static_cast<size_t>(count);
  if (n > 255) n = 255;
  std::memcpy(out, text + position, n);
  return out;
}

// A range that reaches past the end is refused with null instead of being shortened. Position 1
// and count 2 of "abcdef" give "adef". The source is left to its owner.
char* RtfStr_Remove(const char* text, int32_t position, int32_t count) {
  if (!text || position < 0 || count < 0) return nullptr;
  const size_t length = std::strlen(text);
  if (length < static_cast<size_t>(position) + static_cast<size_t>(count)) return nullptr;
  char* out = static_cast<char*>(RtfMem_Alloc(length - count + 2, __LINE__));
  if (!out) return nullptr;
  std::memcpy(out, text, static_cast<size_t>(position));
  std::memcpy(out + position, text + position + count, length - position - count);
  return out;
}

// Returns either a new buffer or, on a bad argument or without memory, `text` itself. The old text
// is not freed, so a caller must compare the pointers before releasing it.
char* RtfStr_Insert(char* text, int32_t position, const char* insert) {
  if (!text || !insert || position < 0) return text;
  const size_t length = std::strlen(text);
  if (length < static_cast<size_t>(position)) return text;
  const size_t add = std::strlen(insert);
  char* out = static_cast<char*>(RtfMem_Alloc(length + add + 1, __LINE__));
  if (!out) return text;
  std::memcpy(out, text, static_cast<size_t>(position));
  std::memcpy(out + position, insert, add);
  std::memcpy(out + position + add, text + position, length - position);
  return out;
}

// Copies exactly `length` bytes without looking for a NUL, so the source must be readable that
// far. With `allocate` other than 1 the caller's buffer must hold length + 1 bytes.
int RtfStr_Copy(char** out, size_t length, const char* source, int allocate) {
  if (!out || !source) return VK_ERR_INVALID_PARAMETER;
  if (allocate == 1) {
    *out = static_cast<char*>(RtfMem_Alloc(length + 1, __LINE__));
    if (!*out) return RtfMem_Failed(length + 1);
  }
  if (!*out) return VK_ERR_INVALID_PARAMETER;
  std::memcpy(*out, source, length);
  (*out)[length] = 0;
  return VK_SUCCESS;
}

void RtfStr_Free(char* text) { RtfMem_Free(text, __LINE__); }

char* RtfParser_Cp1252ToUtf8(const uint8_t* bytes, size_t length, size_t* outLength) {
  if (!bytes) return nullptr;
  char* out = static_cast<char*>(RtfMem_Alloc(3 * length + 1, __LINE__));
  if (!out) return nullptr;
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = bytes[i];
    // Bytes from 0xA0 up equal their code points; only 0x80 to 0x9F need the table. Byte 0x93
    // reads entry 19, U+201C, and becomes E2 80 9C.
    const uint32_t c = b < 0x80 ? b : (b < 0xA0 ? kCp1252High[b - 0x80] : b);
    n += RtfText_EncodeUtf8(c, out + n);
  }
  out[n] = 0;
  if (outLength) *outLength = n;
  return out;
}

// Page 932 has a gap from 0xA0 to 0xDF because its single-byte katakana lie there; treating those
// as lead bytes would swallow the character that follows.
bool RtfText_IsLeadByte(int32_t codePage, uint8_t b) {
  if (!IsDoubleBytePage(codePage)) return false;
  if (codePage == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0x81 && b <= 0xFE;
}

char* RtfText_DecodeBytes(int32_t codePage, const uint8_t* bytes, size_t length, size_t* outLength) {
  if (!bytes) return nullptr;
  // Pages 0, 1 and 3 would mean UTF-8 to the kernel; RTF's default is 1252.
  if (codePage <= 3 || codePage == 1252 || length > 0x3FFFFFFF)
    return RtfParser_Cp1252ToUtf8(bytes, length, outLength);
  const char* in = reinterpret_cast<const char*>(bytes);
  // The cast cannot overflow, since longer input has already gone to the 1252 decoder.
  const int count = static_cast<int>(length);
  const int units = length ? MultiByteToWideChar(static_cast<uint32_t>(codePage), 0, in, count, nullptr, 0) : 0;
  if (length && units <= 0) return RtfParser_Cp1252ToUtf8(bytes, length, outLength);
  const size_t wideBytes = (static_cast<size_t>(units) + 1) * sizeof(wchar_t);
  auto* wide = static_cast<wchar_t*>(RtfMem_Alloc(wideBytes, __LINE__));
  if (!wide) return nullptr;
  if (units) MultiByteToWideChar(static_cast<uint32_t>(codePage), 0, in, count, wide, units);
  // Four bytes per unit is the most the encoder can write in one call, plus one for the NUL.
  char* out = static_cast<char*>(RtfMem_Alloc(4 * static_cast<size_t>(units) + 1, __LINE__));
  if (!out) {
    RtfMem_Free(wide, __LINE__);
    return nullptr;
  }
  size_t n = 0;
  for (int i = 0; i < units; ++i) n += RtfText_EncodeUtf8(static_cast<uint32_t>(wide[i]), out + n);
  out[n] = 0;
  RtfMem_Free(wide, __LINE__);
  if (outLength) *outLength = n;
  return out;
}
