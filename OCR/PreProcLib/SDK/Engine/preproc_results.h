// A recognised character as the wrapper hands it to the zone work item, and
// the conversion of the engine's result records into it.
#ifndef PREPROC_RESULTS_H
#define PREPROC_RESULTS_H

#include <stddef.h>
#include <stdint.h>

struct PreProcCharacter {
  int32_t reserved;
  uint16_t Code;
  uint16_t pad6;
  int32_t Confidence;  // 0..255
  int32_t Left, Top, Right, Bottom;  // page pixels
  int32_t Base;         // the character's base line y
  int32_t Position;     // 2 end of word, 4 end of line, 8 end of paragraph
  int32_t LeadingSpaces;
  int32_t FontSize;
  int32_t Style;        // see kPreProcStyle*
  int32_t TradeoffValue;
  uint16_t AltCode[2];
  uint8_t EngineBytes[2];  // the record's rotation mark and blob tag
  uint16_t pad58;
  int32_t RowBase;      // the row's base line y: the reference of the script tests
  int32_t AltConfidence[2];
  int32_t JoinedLine;
  int32_t BlockMeasure;
  float XHeight;
  float XHeightFixed;
  float Ascender;       // rise above the x-height line
  float Descender;      // drop below the base line
  int32_t ScriptMark;   // 0, 128 raised, 256 lowered (before verification)
  uint8_t IsAlpha, IsDigit, IsUpper;
  uint8_t pad103;
};
static_assert(sizeof(PreProcCharacter) == 104, "character record of the work item");
static_assert(offsetof(PreProcCharacter, Code) == 4 && offsetof(PreProcCharacter, Confidence) == 8, "layout");
static_assert(offsetof(PreProcCharacter, Base) == 28 && offsetof(PreProcCharacter, Style) == 44, "layout");
static_assert(offsetof(PreProcCharacter, AltCode) == 52 && offsetof(PreProcCharacter, RowBase) == 60, "layout");
static_assert(offsetof(PreProcCharacter, XHeight) == 80 && offsetof(PreProcCharacter, ScriptMark) == 96, "layout");
static_assert(offsetof(PreProcCharacter, IsAlpha) == 100, "layout");

constexpr int32_t kPreProcEndOfWord = 2;
constexpr int32_t kPreProcEndOfLine = 4;
constexpr int32_t kPreProcEndOfParagraph = 8;

constexpr int32_t kPreProcStyleBold = 2;
constexpr int32_t kPreProcStyleItalic = 4;
constexpr int32_t kPreProcStyleUnderline = 8;
constexpr int32_t kPreProcStyleNoSerif = 0x10;
constexpr int32_t kPreProcStyleSerif = 0x20;
constexpr int32_t kPreProcStyleUnmarkedWord = 0x40;
constexpr int32_t kPreProcStyleRaised = 0x80;
constexpr int32_t kPreProcStyleLowered = 0x100;

constexpr int32_t kPreProcMarkRaised = 128;
constexpr int32_t kPreProcMarkLowered = 256;

// UTF-8 into at most 80 UTF-16 units; malformed and overlong sequences are
// skipped. The number of units, or -1 when the text does not fit.
int32_t PreProc_Utf8ToUtf16(const char* text, int32_t length, uint16_t* output);
// 0, 128 (raised) or 256 (lowered) for a character against its row's lines.
int32_t PreProc_MarkSubSuperscript(const PreProcCharacter* character, bool strict);
// Confirms or drops the marks line by line; 1, or -1 out of memory.
int32_t PreProc_VerifyScriptMarks(PreProcCharacter* characters, int32_t count);
bool PreProc_IsAdjacentConsistent(const PreProcCharacter* character, const PreProcCharacter* neighbour);

#endif
