// Lists and paragraph numbering: the list table and the override table of
// the document header, the number texts (decimal, roman, letters, bullets,
// templates of several levels) and the labels' layout and drawing.
#ifndef VK_RTF_RTFLISTS_H
#define VK_RTF_RTFLISTS_H

#include <cstdint>

#include "RtfLayout.h"
#include "RtfParser.h"
#include "SymbolFaceCodes.h"

struct RtfListToken {
  int32_t id;
  int32_t param;
  int32_t hasParam;
};

struct RtfListLevel {
  int16_t startAt;
  int32_t tentative;
  int16_t format;   // 0 decimal, 1/2 roman, 3/4 letters, 23 bullet, other decimal
  int16_t justify;  // 0 left, 1 centre, 2 right
  int16_t formatN, justifyN, old, prev;
  int32_t textCapacity, textLength;
  uint16_t* text;
  uint16_t* numbers;  // 1-based placeholder positions in text
  int32_t numberCount, numberCapacity;
  int16_t follow;  // 0 tab, 1 space, 2 nothing
  int16_t legal, noRestart, picture;
  int32_t pictureNoSize;
  RtfListToken* charTokens;
  int32_t charTokenCount, charTokenCapacity;
  RtfListToken* paraTokens;
  int32_t paraTokenCount, paraTokenCapacity;
  int32_t counter;  // the next number to give, plus 1
};

constexpr int32_t kRtfListLevels = 9;

struct RtfList {
  int64_t listId;
  int64_t templateId;
  int16_t simple;
  int32_t hybrid;
  int16_t restartHdn;
  int16_t styleId;
  RtfListLevel levels[kRtfListLevels];
  RtfList* nextList;
};

struct RtfListOverrideLevel {
  int32_t startAtGiven;
  int32_t formatOverride;  // -1 when absent
  RtfListLevel level;
  int16_t startAt;
  int32_t hasLevel;
};

struct RtfListOverride {
  int64_t listId;
  int16_t overrideLevelCount;
  int16_t ls;
  RtfListOverrideLevel* levels;
  int32_t levelCount;
  RtfListOverride* next;
  uint32_t restartsDone;  // levels whose override start has been applied
};

// The label of a list paragraph, numbered once in document order.
struct RtfListNumber {
  char* text;
  int32_t value;
  int16_t justify;
  int16_t follow;
  RtfCharProps charProps;
};

// Most lists, overrides, override levels and tokens a level keeps; more are
// read past.
constexpr int32_t kRtfMaxLists = 32768;
constexpr int32_t kRtfMaxListTokens = 4096;
constexpr int32_t kRtfMaxLevelNumbers = 64;

int RtfList_ReadListTable(RtfDocument* document, RtfInputReader* reader);
int RtfList_ReadLevel(RtfDocument* document, RtfInputReader* reader, RtfListLevel* level);
int RtfList_ReadOverrideTable(RtfDocument* document, RtfInputReader* reader);
int RtfList_ReadOverrideLevel(RtfDocument* document, RtfInputReader* reader, RtfListOverrideLevel* overrideLevel);
// Write a number into `length` bytes (a terminator included).
void RtfList_FormatRoman(int32_t value, int32_t upperCase, char* buffer, int32_t length);
void RtfList_FormatLetters(int32_t value, int32_t upperCase, char* buffer, int32_t length);
// Template of `level` expanded with the counters of `list` (128 bytes); the
// bullet codes of a symbol face become the characters they show.
void RtfList_FormatNumberText(const RtfList* list, const RtfListLevel* level, int32_t paragraphLevel, char* buffer,
                              SymbolFaceKind face = kSymbolFaceNone);
void RtfList_BuildNumberText(const RtfList* list, const RtfListLevel* level, int32_t paragraphLevel, char* buffer,
                             int32_t length, SymbolFaceKind face = kSymbolFaceNone);
// Numbers every list paragraph of the body in document order.
int RtfList_NumberParagraphs(RtfDocument* document);
// The label's width and the first line's start; before the first line.
int RtfList_LayoutNumber(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                         RtfParaLayout* layout);
void RtfListNumber_Free(RtfListNumber* number);
void RtfList_FreeAll(RtfDocument* document);

#endif
