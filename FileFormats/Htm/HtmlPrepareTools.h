// The HTML preparation tools that the HTML, EPUB, MOBI and engine plug-ins
// carry: detection, a byte scanner over raw HTML (no document tree), the
// rewriting of references and images before conversion, base64, and the
// hand-over of prepared documents to the file host.
#ifndef VK_HTM_HTMLPREPARETOOLS_H
#define VK_HTM_HTMLPREPARETOOLS_H

#include <cstddef>
#include <cstdint>

#include "DocWrt/AccountedBuffer.h"
#include "HtmlLoadOptions.h"
#include "vkfil.h"
#include "vkkrn_io.h"

// Every text the HTML family edits lives in one of these.
using GrowBuffer = AccountedBuffer;
struct HtmlLayout;

// Keeps a zero after the counted bytes without counting it (unlike
// Terminate, a zero that is already the last counted byte stays counted).
int HtmlPrep_KeepTerminated(GrowBuffer* buffer);

// ---- Detection and decoding.

// 1 HTML, -9 not HTML, -7 read or seek failure; the file position is kept.
int HtmlPrep_SniffHtml(VKRHANDLE file);
// 1 when the text is a saved mail message, else 0.
int HtmlPrep_IsMailMessage(const char* text, uint64_t length);
// First position in [from, to) where text occurs, ASCII case ignored.
const char* HtmlPrep_FindNoCase(const char* from, const char* to, const char* text);
// Zero bytes become spaces unless the data starts with a UTF-16 mark.
void HtmlPrep_NulToSpace(char* data, uint64_t length);
// UTF-16 text (with or without mark) becomes UTF-8 behind EF BB BF.
int GrowBuffer_Utf16ToUtf8(GrowBuffer* buffer, int* changed);
// size bytes from the file's position into the buffer, spare zero bytes
// behind them (uncounted): 1, -1 or -7.
int HtmlPrep_ReadBytes(VKRHANDLE file, GrowBuffer* buffer, int64_t size, uint64_t spare);
// A whole redirected file as UTF-8; flag: it had a byte-order mark.
int HtmlPrep_ReadFileAsText(VKRHANDLE file, GrowBuffer* buffer, int* flag);
// Adds <meta charset="UTF-8"> after the head tag unless a charset is named.
// The text is a kernel block (V_LocalAlloc); a new one replaces it.
int HtmlPrep_EnsureCharsetMeta(char** text, uint64_t* length);

// ---- Scanner. Ranges are [from, to) in one text; results lie inside it.

bool HtmlPrep_IsSpace(uint8_t byte);
const char* HtmlPrep_FindQuote(const char* from, const char* to);
const char* HtmlPrep_FindUnescaped(char quote, const char* from, const char* to);
const char* HtmlPrep_FindBytes(const char* from, const char* to, const char* bytes, size_t n);
int HtmlPrep_FindOpenQuote(const char* from, const char* to, const char** resume);
int HtmlPrep_FindOpenComment(const char* from, const char* to, const char** start);
const char* HtmlPrep_FindCommentEnd(const char* from, const char* to);
int HtmlPrep_InQuoteOrComment(const char* from, const char* to, const char** resume);
// flags bit 0: a word name must not follow a word byte.
const char* HtmlPrep_FindTag(const char* from, const char* to, char first, const char* rest,
                             size_t restLength, int flags);
const char* HtmlPrep_FindTagEnd(const char* from, const char* to);
const char* HtmlPrep_NextTag(const char* from, const char* to, const char** nameEnd);
const char* HtmlPrep_FindTagByName(const char* text, uint64_t length, const char* name,
                                   size_t nameLength);
const char* HtmlPrep_AfterTag(const char* text, uint64_t length, const char* name,
                              size_t nameLength);
int HtmlPrep_FindAttribute(const char* from, const char* to, const char* name,
                           const char** value, const char** valueEnd);
int HtmlPrep_FindCssRule(const char* from, const char* to, const char* selector, size_t n,
                         const char** rule, const char** ruleEnd);
// Removes [from, to) from a text ending at *end (and *secondEnd when given).
void HtmlPrep_CutRange(char* from, char* to, char** end, char** secondEnd);
// A zero-terminated text and its length, edited in place.
struct HtmlText {
  char* data;
  uint64_t length;
};
void HtmlPrep_StripElementContent(HtmlText* text, const char* open, const char* otherOpen,
                                  const char* close, const char* otherClose);
int HtmlPrep_FindSymbolElement(const char* text, uint64_t length, const char* id, size_t idLength,
                               const char** start, const char** end);

// ---- References and images.

int HtmlPrep_IsLocalReference(const char* value, const char* end, int* flag);
int HtmlPrep_IsDataUri(const char* value, const char* end);
void HtmlPrep_RewriteReferences(GrowBuffer* buffer);
int HtmlPrep_MakeReferencesAbsolute(const char* path, GrowBuffer* buffer, int keepSvg, int* local);
int HtmlPrep_PrepareReferences(const char* path, GrowBuffer* buffer, int keepSvg, int* local);
int HtmlPrep_FilterImages(GrowBuffer* buffer, const char* hostList, int* changed, int* local);
int HtmlPrep_FileUrlFromPath(GrowBuffer* buffer, const char* path);
// 1, 5 for a mail message, or the first failure.
int HtmlPrep_PrepareFile(const char* path, GrowBuffer* buffer, int keepAsIs,
                         const HtmlLoadOptions* options, int* changed, int* local);

// ---- Base64 and the layout record.

int HtmlPrep_Base64Encode(const uint8_t* data, uint64_t length, char* out, uint64_t outSize,
                          uint64_t* count);
void HtmlPrep_FreeLayout(HtmlLayout* layout);

// ---- Hand-over to the host.

int HtmlPrep_InfoThroughHost(FilterInfoRecord* info, FilterLoadRecord* load, HtmlLayout* result,
                             const GrowBuffer* text, const char* path, int32_t index,
                             int32_t page);
int HtmlPrep_InfoThroughHostI(FilterInfoRecord* info, HtmlLayout* result, const GrowBuffer* text,
                              const char* path, int32_t index, int32_t page);
int HtmlPrep_InfoThroughHostL(FilterLoadRecord* load, HtmlLayout* result, const GrowBuffer* text,
                              const char* path, int32_t index, int32_t page);
int HtmlPrep_InfoThroughHostPdf(FilterInfoRecord* info, FilterFileInfo* fileInfo,
                                const char* pdfPath, int32_t pdfKind, int32_t cached);
int HtmlPrep_LoadThroughHost(FilterLoadRecord* load, FilterFileInfo* fileInfo,
                             const char* pdfPath, int32_t pdfKind, int32_t cached);

#endif
