/* Code-page conversion (iconv), UTF-8/UTF-16 helpers, locale and language.
 * Wide characters are 32-bit wchar_t, one code point each. Code pages 0
 * (ANSI), 1 (OEM) and 3 (thread ANSI) mean UTF-8, the narrow encoding of this
 * platform. Supported: 65001, 65000 (UTF-7), 1200/1201 (UTF-16 LE/BE), 874,
 * 932, 936, 949, 950, 1250-1258, 437, 850, 866, 20127, 20866, 21866,
 * 28591-28606, 10000, 54936, 51932, 50220. */
#ifndef VKKRN_TEXT_H
#define VKKRN_TEXT_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#include "vkexport.h"
#include "vkstatus.h"

#define VK_CP_ACP 0
#define VK_CP_UTF7 65000
#define VK_CP_UTF8 65001
/* MultiByteToWideChar flag: fail on invalid input instead of substituting. */
#define VK_MB_ERR_INVALID_CHARS 0x08

/* Windows semantics: count -1 = up to and including the NUL; out null or size
 * 0 measures; answer = units written (or needed), 0 on failure (unknown code
 * page, output too small, invalid input under VK_MB_ERR_INVALID_CHARS).
 * Without that flag invalid bytes become U+FFFD. */
VK_API(int) MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* text, int count,
                                wchar_t* out, int outSize);
/* Input is 32-bit wchar_t; surrogate pairs stored one per unit are joined.
 * Unmappable characters become defaultChar (or '?') and set *usedDefault. */
VK_API(int) WideCharToMultiByte(uint32_t codePage, uint32_t flags, const wchar_t* text,
                                int count, char* out, int outSize, const char* defaultChar,
                                int* usedDefault);
/* 16-bit UTF-16 input; same answers as WideCharToMultiByte. */
VK_API(int) UTF16ToMultiByte(uint32_t codePage, const uint16_t* text, int count, char* out,
                             int outSize);
/* UTF-8 of count wide chars (-1 = up to NUL), NUL-terminated. Answers the
 * bytes written without the NUL, VK_ERR_TEXT_TOO_LONG when out is too small,
 * VK_ERR_CONVERSION_EMPTY for an invalid code point. */
VK_API(int) V_WideToUTF8(const wchar_t* text, int count, char* out, int outSize);
/* New wide text (free with V_LocalFree); invalid bytes become U+FFFD; null
 * only for a null argument or no memory. */
VK_API(wchar_t*) V_WideFromUTF8(const char* text);
/* Copies UTF-8 replacing invalid sequences with U+FFFD; answers bytes. */
VK_API(int) V_UTF8ToUTF8(const char* text, char* out, int outSize);
/* Next character; a failed step counts as one byte / one unit. */
VK_API(const char*) V_CharNextUTF8(const char* text, int bytesLeft);
VK_API(const wchar_t*) V_CharNextUTF16(const wchar_t* text, int unitsLeft);
/* Narrow path -> new narrow copy (free with V_LocalFree); null on failure. */
VK_API(char*) V_A2THelper(const char* path);

/* glibc category numbers; the locale is the thread's (uselocale). */
VK_API(const char*) V_Setlocale(int category, const char* locale);
/* Windows LANGID of the user interface: 1033 unless V_SetLanguage chose
 * another. */
VK_API(uint16_t) V_GetLanguage(void);
/* Process-wide LANGID that V_GetLanguage answers (0 restores 1033); 1. */
VK_API(int) V_SetLanguage(uint16_t language);

#endif
