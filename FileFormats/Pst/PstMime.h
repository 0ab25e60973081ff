// MIME text messages: header fields, parts, their decoders and charsets,
// and the body document made of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "PendingPstLoader.h"

struct PstBlock;

namespace pstmsg {

// Soft line breaks (=CRLF, =LF) vanish, =XX becomes its byte, a lone "="
// at the end is dropped; flags bit 0: "_" is a space (RFC 2047 Q). The
// output needs room for the input's length. Returns 1.
int QuotedPrintable_Decode(const uint8_t* in, size_t length, uint8_t* out, size_t* outLength, int flags);
// JIS X 0208 pairs (0x21-0x7E each) to code points; unmapped cells and bad
// bytes give U+FFFD, a lone first byte at the end gives nothing. 1, or -814
// for a null pointer.
int Jis0208_Decode(const uint8_t* in, size_t length, uint32_t* out, size_t capacity, size_t* count);
// ISO-2022-JP from `offset` on to UTF-8 in place; the "iso-2022-jp" label
// there becomes "UTF-8". 1 or -1.
int Charset_DecodeIso2022Jp(std::string& text, size_t offset);
// Converts text that is not well-formed UTF-8 from the charset (relabelled).
int Charset_EnsureUtf8(std::string& text, uint64_t charset);

// The first line-end byte in [p, end) (LF before the first CR, else CR,
// else end); *cr tells whether a CR occurs in the range.
const char* Text_FindLineEnd(const char* p, const char* end, int* cr);
// The end of a header field that continues on folded lines (lines that
// start with a space or tab); *cr tells whether that line end is a CR.
const char* Text_SkipFoldedLines(const char* p, const char* end, int* cr);
// The first occurrence of the name (any letter case) that starts the range
// or a line; null when none.
const char* Mime_FindHeaderAtLineStart(const char* p, const char* end, const char* name);
// The byte after the first blank line ("\r\n\r\n", "\n\n", then "\r\n"), or end.
const char* Mime_FindBodyStart(const char* p, const char* end);
// The value of a parameter (name with its "="), or null; *valueEnd set.
const char* Mime_FindParameter(const char* p, const char* end, const char* name, const char** valueEnd);
// A parameter value that starts with "=?" is copied into the scratch text
// with its encoded words decoded, and [*start, *end) then spans the copy:
// 1, or -1 out of memory. Any other value: 0, nothing changes; -814 for a
// null pointer.
int Mime_DecodeParameterValue(const char** start, const char** end, std::string& scratch);
// Delimiter "[CR]LF--boundary" of the header in [p, end); 1 found, 2 none.
int Mime_FindBoundary(const char* p, const char* end, std::string& delimiter, const char** next);
// A header field at a line start; 1 (value untouched when absent) or -1.
int Mime_ReadHeaderField(const char* p, const char* end, std::string& value, const char* name, int* utf8);

// One MIME message in memory into the block (format 387): the body
// document with its header block, or the attachments to the request.
int Mime_LoadMessage(const uint8_t* data, size_t size, PstBlock* block, int32_t* bodyKind,
                     const AttachmentRequest* request);
// The whole file behind a redirected handle (or the name when the handle
// is -1 or 0) through Mime_LoadMessage.
int Mime_LoadFile(const char* fileName, int64_t handle, PstBlock* block, int32_t* bodyKind,
                  const AttachmentRequest* request);

}  // namespace pstmsg
