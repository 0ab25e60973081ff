/*
 * Finds a control word's row by a linear scan, narrowed by its first two letters, and copies it
 * into the token. An unknown word keeps id kRtfKw_None and still returns success, so callers test
 * the id.
 */
#include "RtfKeywords.h"

#include <cstring>

#include "vkstatus.h"

#include "RtfKeywordTable.inc"

int RtfParser_LookupKeyword(RtfToken* token) {
  if (!token) return VK_SUCCESS;
  std::memset(&token->keyword, 0, sizeof token->keyword);
  token->keyword.id = kRtfKw_None;
  const char* text = token->text;
  int32_t start;
  int32_t end;
  const char first = text[0];
  if (first >= 'a' && first <= 'z') {
    const int letter = first - 'a';
    start = kRtfFirstLetter[letter].offset;
    end = letter < 25 ? kRtfFirstLetter[letter + 1].offset : kRtfKeywordCount;
    const char second = text[1];
    // The second letter's offset counts from the first letter's start, and the scan still runs to
    // that letter's end.
    if (second >= 'a' && second <= 'z') start += kRtfSecondLetter[letter * 26 + (second - 'a')].offset;
  } else {
    // Upper-case words and control symbols: only the symbol rows.
    start = kRtfSymbolRangeStart;
    end = kRtfKeywordCount;
  }
  for (int32_t i = start; i < end; ++i) {
    if (std::strcmp(kRtfKeywords[i].name, text) == 0) {
      token->keyword = kRtfKeywords[i];
      return VK_SUCCESS;
    }
  }
  return VK_SUCCESS;
}
