// The control words the RTF reader knows, and the token the tokenizer fills
// for each word it reads. The table itself is generated from RtfKeywords.txt.
#ifndef VK_RTF_RTFKEYWORDS_H
#define VK_RTF_RTFKEYWORDS_H

#include <cstdint>

#include "RtfKeywordIds.h"

enum RtfKeywordKind : int32_t {
  kRtfKindToggle = 1,
  kRtfKindValue = 2,
  kRtfKindFlag = 3,
  kRtfKindDestination = 4,
  kRtfKindSymbol = 5,
};

enum RtfKeywordGroup : int32_t {
  kRtfGroupOther = 0,
  kRtfGroupParagraph = 1,
  kRtfGroupCharacter = 2,
  kRtfGroupDocument = 3,
  kRtfGroupSection = 4,
  kRtfGroupRow = 5,
  kRtfGroupCell = 6,
  kRtfGroupBorder = 7,
};

struct RtfKeyword {
  char name[32];
  int32_t kind;
  int32_t id;
  int32_t group;
};
static_assert(sizeof(RtfKeyword) == 44, "a keyword row is 44 bytes");

struct RtfLetterIndex {
  int32_t letter;
  int32_t offset;
};

struct RtfToken {
  char text[32];
  int32_t param;
  int32_t hasParam;
  RtfKeyword keyword;  // id -1 when the word is not in the table
  int32_t literal;     // \{ \| \} \~ \- \: \\ \_ : turned into text, never dispatched
  int32_t newline;     // backslash before a line feed: dispatched as \par
};

extern const RtfKeyword kRtfKeywords[kRtfKeywordCount];
extern const RtfLetterIndex kRtfFirstLetter[26];
extern const RtfLetterIndex kRtfSecondLetter[26 * 26];

// Fills the token's keyword copy from its text; always 1.
int RtfParser_LookupKeyword(RtfToken* token);

#endif
