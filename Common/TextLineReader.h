// Line-by-line reader of text files in any of the usual Unicode encodings,
// through the kernel's redirected I/O. Lines are handed out as pointers into
// the reader's buffer, with their terminator and their data offset, so that a
// caller can later start reading exactly at a line.
#ifndef VK_COMMON_TEXTLINEREADER_H
#define VK_COMMON_TEXTLINEREADER_H

#include <stdint.h>
#include <wchar.h>

#include "vkkrn_memory.h"

// Encoding codes.
enum {
  TEXT_ENCODING_ANSI = 1,
  TEXT_ENCODING_UTF8 = 2,
  TEXT_ENCODING_UTF16LE = 3,
  TEXT_ENCODING_UTF16BE = 4,
  TEXT_ENCODING_UTF32LE = 5,
  TEXT_ENCODING_UTF32BE = 6,
  TEXT_ENCODING_UTF7 = 7,
  TEXT_ENCODING_HINTED = 8
};

struct TextLineReader;

struct TextLine {
  uint8_t* data;    // first byte of the line inside the reader's buffer
  int64_t length;   // bytes, terminator included until trimmed
  int64_t offset;   // data offset of the first byte
  int32_t isLast;   // the last line, or no line left (length 0)
};

// 1; -13 no out pointer or neither handle nor path; -1 no memory; -14 path
// cannot be opened; -7 first bytes unreadable; -9 no encoding.
int TextLineReader_Create(TextLineReader** out, VKRHANDLE handle, const char* path, int32_t hint);
void TextLineReader_Free(TextLineReader* reader);
void TextLineReader_Release(TextLineReader* reader);

// 1 (also at the end, with an empty last line); -13, -4, -7, -1.
int TextLineReader_ReadLine(TextLineReader* reader, TextLine* line);
int TextLineReader_TrimLineEnd(TextLineReader* reader, TextLine* line);
// The line as 32-bit characters in a buffer the reader owns (valid until the
// next conversion); an empty line gives null and 0.
int TextLineReader_LineToWide(TextLineReader* reader, const TextLine* line, wchar_t** text,
                              int32_t* count);
int TextLineReader_LineToUtf16(TextLineReader* reader, const TextLine* line, wchar_t** text,
                               int32_t* count);
int TextLineReader_ExpandTabs(TextLineReader* reader, int32_t tabSize, wchar_t** text,
                              int32_t* count);
int32_t TextLineReader_TabExtra(TextLineReader* reader, int32_t spanStart, int32_t position,
                                int32_t count, int32_t tabSize);
// Data offset of the span that ends the (trimmed) line: its end minus what
// the span's characters occupy in the data.
int TextLineReader_GetCharOffset(TextLineReader* reader, const TextLine* line,
                                 const wchar_t* span, int32_t spanLength, int32_t tabExtra,
                                 int64_t* offset);
int TextLineReader_SetStart(TextLineReader* reader, int64_t offset);
int TextLineReader_Reset(TextLineReader* reader, int64_t offset);
int TextLineReader_HasMark(const TextLineReader* reader);
// Bytes of the mark that data offsets leave out (file position = offset + this).
int32_t TextLineReader_MarkLength(const TextLineReader* reader);
VKRHANDLE TextLineReader_GetHandle(const TextLineReader* reader);
int32_t TextLineReader_GetEncoding(const TextLineReader* reader);
// Reads 4 bytes at the handle's position (and does not restore it).
int TextLineReader_ReadEncoding(VKRHANDLE handle, int32_t* code, int32_t hint, int32_t* hasMark);
// Detection on the first (up to) four bytes.
int TextLineReader_DetectEncoding(const uint8_t* bytes, int32_t count, int32_t* code,
                                  int32_t hint, int32_t* hasMark);

#endif
