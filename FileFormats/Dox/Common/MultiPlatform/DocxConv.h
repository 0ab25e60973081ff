// Small conversions the DOCX readers share: colour texts, list-number labels,
// hexadecimal bytes, the document-grid type, UTF-8 to wide text and a few
// text functions on kernel-allocated strings. No state, no locks.
#ifndef VK_DOCX_CONV_H
#define VK_DOCX_CONV_H

#include <cstddef>
#include <cstdint>

#include "WordFieldText.h"
#include "WordNumberText.h"

// Colours are 0xAABBGGRR with alpha 0xFF for every colour read from text.
uint32_t DocxConv_ParseHexColor(const char* text, uint32_t defaultColor);
// "#RGB" / "#RRGGBB", else the first word as a colour name. The text is
// never written to: cached parts are shared by concurrent renders.
uint32_t DocxConv_ParseColor(const char* text, uint32_t defaultColor);
int DocxConv_HexDigitValue(char digit);
uint8_t DocxConv_HexByte(const char* text);
int DocxConv_HexToBytes(const char* text, uint8_t* output, int32_t count);

// Labels written into output, never more than capacity - 1 bytes, always
// terminated: numbers come from the file, so the label length is too.
int DocxConv_FormatLetterNumber(int32_t number, int32_t upperCase, char* output, size_t capacity);

int32_t Docx_ParseDocGridType(const char* text);
// An on/off w:val: 0 for "0", "false" and "off", 1 for anything else or no value (null).
int32_t DocxConv_IsOnValue(const char* text);

// Wide characters written including the terminator; -1 no memory, 0 failure.
// allocate 1 hands back a new zeroed array (V_LocalFree) in *wide; 0 writes
// into *wide, which holds capacity characters.
int32_t DocxConv_Utf8ToWide(const char* text, wchar_t** wide, int32_t allocate, int32_t capacity);
struct DocxTextRef {
  const char* text;
  int32_t length;
};
int32_t DocxConv_TextToWide(const DocxTextRef* record, wchar_t** wide, int32_t allocate, int32_t capacity);

// Heap strings (V_LocalAlloc / V_LocalFree).
int DocxConv_AppendText(char** string, const char* text);
int DocxConv_AppendTextIfAny(char** string, const char* text);
char* DocxConv_SubstringCopy(const char* text, int32_t position, int32_t length);
char* DocxConv_RemoveRange(const char* text, int32_t position, int32_t count);
int DocxConv_CopyBounded(char* buffer, size_t size, const char* text);
// allocate 1: *string gets a new block of size bytes; else *string is the
// caller's buffer of size bytes. Copies at most size - 1 bytes. 1, -1 no memory.
int DocxConv_CopyString(char** string, size_t size, const char* text, int32_t allocate);

#endif
