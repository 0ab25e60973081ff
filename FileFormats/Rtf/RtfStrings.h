// Text of the RTF model is NUL-terminated UTF-8: conversions from code-page
// bytes and wide characters, and the small string operations of the reader.
#ifndef VK_RTF_RTFSTRINGS_H
#define VK_RTF_RTFSTRINGS_H

#include <cstddef>
#include <cstdint>

// Wide characters written (or needed with a null output); 0 for no input.
int RtfConv_MultiByteToWide(uint32_t codePage, uint32_t flags, const char* bytes, int count, wchar_t* out,
                            int outSize);
// 1 when the text produced bytes, 0 for an empty text or no bytes, or a
// memory status. With allocate 1 the out pointer receives a new buffer.
int RtfConv_WideToUtf8(const wchar_t* text, char** out, int allocate);

// Record holding a text pointer as its first member.
struct RtfTextHolder {
  char* text;
};
int RtfText_Append(RtfTextHolder* record, const char* text);
char* RtfStr_Substring(const char* text, int32_t position, int32_t count);
char* RtfStr_Remove(const char* text, int32_t position, int32_t count);
char* RtfStr_Insert(char* text, int32_t position, const char* insert);
int RtfStr_Copy(char** out, size_t length, const char* source, int allocate);
void RtfStr_Free(char* text);

// New UTF-8 text of Windows-1252 bytes (3 bytes per byte at most).
char* RtfParser_Cp1252ToUtf8(const uint8_t* bytes, size_t length, size_t* outLength);
// New UTF-8 text of bytes in a code page: 1252 for 0 or a page the kernel
// does not know. Null without memory.
char* RtfText_DecodeBytes(int32_t codePage, const uint8_t* bytes, size_t length, size_t* outLength);
// 1 for the lead byte of a double-byte character in that code page.
bool RtfText_IsLeadByte(int32_t codePage, uint8_t byte);
// Appends the UTF-8 form of a code point (U+FFFD for an invalid one); bytes.
size_t RtfText_EncodeUtf8(uint32_t codePoint, char* out);

#endif
