// List table and override readers, number texts and list labels.
#include "RtfLists.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kernel/Utf.h"
#include "RtfFilter.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfTables.h"
#include "RtfText.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// Gives the document's own head pointer as an assignable reference, so the table reader can link
// the first list through it and RtfList_FreeAll can clear it.
RtfList*& ListHead(RtfDocument* d) { return reinterpret_cast<RtfList*&>(d->lists); }
RtfListOverride*& OverrideHead(RtfDocument* d) { return reinterpret_cast<RtfListOverride*&>(d->overrides); }

// Frees what the level owns, not the level itself. Counts and capacities keep their old values, so
// afterwards the level may only be dropped or zeroed, not filled again.
void ListFreeLevel(RtfListLevel* level) {
  RtfMem_Free(level->text, __LINE__);
  RtfMem_Free(level->numbers, __LINE__);
  RtfMem_Free(level->charTokens, __LINE__);
  RtfMem_Free(level->paraTokens, __LINE__);
  level->text = level->numbers = nullptr;
  level->charTokens = level->paraTokens = nullptr;
}

// Keeps a formatting word of a level for later replay. Words past kRtfMaxListTokens are dropped
// and still count as success, so an overlong level does not stop the reading.
int ListAddToken(RtfListToken** tokens, int32_t* count, int32_t* capacity, const RtfToken& token) {
  if (*count >= kRtfMaxListTokens) return VK_SUCCESS;
  if (*count >= *capacity) {
    // The first block holds 256 tokens; after that it grows by one at a time, 256 to 257.
    const int32_t grown = *capacity < 256 ? 256 : *capacity + 1;
    auto* bigger = static_cast<RtfListToken*>(RtfMem_Realloc(*tokens, sizeof(RtfListToken) * grown, __LINE__));
    // The old block and its count are untouched at this point, so the level can still be freed
    // normally.
    if (!bigger) return RtfMem_Failed(sizeof(RtfListToken) * grown);
    *tokens = bigger;
    *capacity = grown;
  }
  (*tokens)[(*count)++] = RtfListToken{token.keyword.id, token.param, token.hasParam};
  return VK_SUCCESS;
}

// The text never grows: its capacity comes from the length that opens \leveltext. Units beyond it,
// or arriving before the length, are dropped.
void ListAppendUnit(RtfListLevel* level, uint32_t unit) {
  if (level->text && level->textLength < level->textCapacity)
    level->text[level->textLength++] = static_cast<uint16_t>(unit);
}

// Stores a 1-based placeholder position, growing the array by one entry; positions past
// kRtfMaxLevelNumbers are dropped without an error.
int ListAppendNumber(RtfListLevel* level, uint32_t value) {
  if (level->numberCount >= kRtfMaxLevelNumbers) return VK_SUCCESS;
  if (level->numberCount >= level->numberCapacity) {
    const int32_t grown = level->numberCapacity + 1;
    auto* bigger = static_cast<uint16_t*>(RtfMem_Realloc(level->numbers, sizeof(uint16_t) * grown, __LINE__));
    if (!bigger) return RtfMem_Failed(sizeof(uint16_t) * grown);
    level->numbers = bigger;
    level->numberCapacity = grown;
  }
  level->numbers[level->numberCount++] = static_cast<uint16_t>(value);
  return VK_SUCCESS;
}

// The character a symbol face's bullet code shows; in a face of no known
// kind, a private-area code is read as Wingdings' or else Symbol's.
uint32_t ListBulletOf(uint32_t code, SymbolFaceKind face) {
  if (face != kSymbolFaceNone) return SymbolFace_BulletCodePoint(code, face);
  // Outside 0xF000 to 0xF0FF there is no symbol code to read; 0 tells ListPutUnit to keep the code
  // as it is.
  if ((code & 0xFF00) != 0xF000) return 0;
  const uint32_t shown = SymbolFace_BulletCodePoint(code, kSymbolFaceWingdings);
  return shown ? shown : SymbolFace_BulletCodePoint(code, kSymbolFaceSymbol);
}

// Appends one UTF-16 unit (a surrogate pair through `pending`) as UTF-8.
void ListPutUnit(char* out, int32_t* at, int32_t limit, uint32_t unit, uint32_t* pending, SymbolFaceKind face) {
  uint32_t code = unit;
  // The first half of a pair writes nothing and waits in `pending` for the next unit; if an
  // ordinary unit follows instead, the half is lost.
  if (unit >= 0xD800 && unit < 0xDC00) {
    *pending = unit;
    return;
  }
  if (unit >= 0xDC00 && unit < 0xE000) {
    // A second half with no first half before it has no character and is dropped.
    if (!*pending) return;
    // Units 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    code = 0x10000 + ((*pending - 0xD800) << 10) + (unit - 0xDC00);
  }
  *pending = 0;
  // The symbol face is asked first. A private-area code it does not know falls back to the ASCII
  // character in its low byte, so 0xF041 becomes 'A'.
  if (const uint32_t shown = ListBulletOf(code, face)) code = shown;
  else if (code >= 0xF020 && code < 0xF080) code -= 0xF000;
  std::string bytes;
  vkkrn::AppendUtf8(bytes, code);
  // A character goes in whole or not at all, so the text never ends inside a UTF-8 sequence.
  if (*at + static_cast<int32_t>(bytes.size()) > limit) return;
  std::memcpy(out + *at, bytes.data(), bytes.size());
  *at += static_cast<int32_t>(bytes.size());
}

// Writes no terminator: callers pass a limit one below the buffer size and put the closing zero at
// `at` themselves.
void ListPutText(char* out, int32_t* at, int32_t limit, const char* text) {
  for (; *text && *at < limit; ++text) out[(*at)++] = *text;
}

void ListFormatValue(int32_t value, int16_t format, char* buffer, int32_t length) {
  switch (format) {
    case 1: RtfList_FormatRoman(value, 1, buffer, length); break;
    case 2: RtfList_FormatRoman(value, 0, buffer, length); break;
    case 3: RtfList_FormatLetters(value, 1, buffer, length); break;
    case 4: RtfList_FormatLetters(value, 0, buffer, length); break;
    // Formats without a case here, 0 included, come out as decimal digits.
    default: std::snprintf(buffer, static_cast<size_t>(length), "%d", value); break;
  }
}

// A table reader's walk: words to `onWord`, `\listlevel`/`\lfolevel` groups
// through it as well; the closing brace at depth 1 is put back.
template <typename OnWord>
int ListWalkTable(RtfDocument* document, RtfInputReader* reader, OnWord onWord) {
  RtfParserState* story = document->body;
  int32_t depth = 1;
  for (;;) {
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    // Input that ends inside the table is not an error in itself: what was read so far is kept,
    // and just a memory failure or an already recorded status is reported.
    if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : Rtf_StatusCheck(document->statusRecord);
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      if (--depth == 0) {
        // The walk starts inside an open group, so depth 0 means that group's own brace; it is put
        // back for the caller to close the group with.
        reader->Seek(-1, 1);
        return Rtf_StatusCheck(document->statusRecord);
      }
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepState(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      if (token.keyword.id == kRtfKw_Hex) {
        // The two digits are taken off the input and dropped, as hex pairs carry nothing at this
        // level of the tables.
        uint8_t ignored = 0;
        RtfParser_ReadHexPair(reader, &ignored);
        continue;
      }
      // onWord may read on through the group its word stands in, provided it puts the closing
      // brace back: the opening brace was counted here, and the closing one must be too.
      status = onWord(token);
      if (status != VK_SUCCESS) return status;
    }
  }
}
}  // namespace

// Takes the largest part that fits, again and again; the table holds the subtractive pairs, so
// 1994 becomes M, CM, XC, IV. Zero and negative values give an empty string.
void RtfList_FormatRoman(int32_t value, int32_t upperCase, char* buffer, int32_t length) {
  if (!buffer || length <= 0) return;
  static const struct {
    int32_t value;
    const char* upper;
    const char* lower;
  } kParts[] = {{1000, "M", "m"}, {900, "CM", "cm"}, {500, "D", "d"}, {400, "CD", "cd"}, {100, "C", "c"},
                {90, "XC", "xc"},  {50, "L", "l"},    {40, "XL", "xl"}, {10, "X", "x"},    {9, "IX", "ix"},
                {5, "V", "v"},     {4, "IV", "iv"},   {1, "I", "i"}};
  int32_t at = 0;
  const int32_t limit = length - 1;
  int64_t v = value < 0 ? 0 : value;
  for (const auto& part : kParts) {
    // The buffer test also bounds the work: a value of 2000000000 would otherwise loop through two
    // million M's.
    while (v >= part.value && at < limit) {
      ListPutText(buffer, &at, limit, upperCase ? part.upper : part.lower);
      v -= part.value;
    }
  }
  buffer[at] = 0;
}

// Counts past Z by repeating the letter: 26 is Z, 27 is AA, 28 is BB and 52 is ZZ. Zero and
// negative values give a single Z. The repeats are cut to the buffer.
void RtfList_FormatLetters(int32_t value, int32_t upperCase, char* buffer, int32_t length) {
  if (!buffer || length <= 0) return;
  int64_t v = value < 0 ? 0 : value;
  char letter;
  int64_t times;
  if (v % 26 == 0) {
    letter = 'Z';
    times = v == 0 ? 1 : v / 26;
  } else {
    letter = static_cast<char>('A' + (v - 1) % 26);
    times = (v - 1) / 26 + 1;
  }
  // ASCII lower-case letters lie 32 above the capitals.
  if (!upperCase) letter = static_cast<char>(letter + 32);
  int32_t at = 0;
  for (; at < times && at < length - 1; ++at) buffer[at] = letter;
  buffer[at] = 0;
}

// Expands a level's text: `numbers` holds the 1-based positions of placeholders, and the unit at
// such a position is the index of the level whose number goes there. Text 0 . 1 with positions 1
// and 3 can give "2.3". The buffer must hold 128 bytes, since no length is passed.
void RtfList_FormatNumberText(const RtfList* list, const RtfListLevel* level, int32_t paragraphLevel, char* buffer,
                              SymbolFaceKind face) {
  constexpr int32_t kLimit = 127;
  int32_t at = 0;
  uint32_t pending = 0;
  int32_t next = 0;
  for (int32_t i = 0; level->text && i < level->textLength; ++i) {
    const uint32_t unit = level->text[i];
    // Positions are matched in stored order against a rising index, so they must ascend: with 3
    // before 1, the 1 is never reached and its unit is written as text.
    if (next < level->numberCount && level->numbers[next] == i + 1) {
      ++next;
      // A placeholder naming no level of the list is written as text.
      if (unit < static_cast<uint32_t>(kRtfListLevels)) {
        const RtfListLevel& shown = list->levels[unit];
        // A counter stands one above the next number. A level starting at 1 has counter 2 and
        // shows 1; once used it is 3, so a deeper paragraph shows 3 - 2 = 1 for it. An outer level
        // not used yet shows its start. The sum is done in 64 bits so the subtraction cannot wrap.
        int64_t k;
        if (static_cast<int32_t>(unit) < paragraphLevel)
          k = shown.counter == shown.startAt + 1 ? shown.startAt : static_cast<int64_t>(shown.counter) - 2;
        else
          k = static_cast<int64_t>(shown.counter) - 1;
        if (k < INT32_MIN) k = INT32_MIN;
        if (k > INT32_MAX) k = INT32_MAX;
        char number[64];
        // With the legal flag, outer levels are written in decimal whatever their own format, so
        // "II.1" becomes "2.1"; the paragraph's own level keeps its format.
        const int16_t format = level->legal && static_cast<int32_t>(unit) < paragraphLevel ? 0 : shown.format;
        ListFormatValue(static_cast<int32_t>(k), format, number, sizeof number);
        ListPutText(buffer, &at, kLimit, number);
        continue;
      }
    }
    ListPutUnit(buffer, &at, kLimit, unit, &pending, face);
  }
  buffer[at] = 0;
}

// Fills the buffer with the label's text, empty when the level is null or has no text. The list's
// counters are read but not advanced; that is left to ListNumberParagraph.
void RtfList_BuildNumberText(const RtfList* list, const RtfListLevel* level, int32_t paragraphLevel, char* buffer,
                             int32_t length, SymbolFaceKind face) {
  if (!buffer || length <= 0) return;
  buffer[0] = 0;
  if (!level || !level->text) return;
  // Text of this format is copied as it stands, with no placeholder replaced, and is still passed
  // through the symbol face.
  if (level->format == 23) {
    int32_t at = 0;
    uint32_t pending = 0;
    const int32_t limit = length - 1 < 127 ? length - 1 : 127;
    for (int32_t i = 0; i < level->textLength; ++i) ListPutUnit(buffer, &at, limit, level->text[i], &pending, face);
    buffer[at] = 0;
    return;
  }
  // Expanded in a buffer of the size RtfList_FormatNumberText needs, then cut to the caller's
  // length.
  char expanded[128];
  RtfList_FormatNumberText(list, level, paragraphLevel, expanded, face);
  std::snprintf(buffer, static_cast<size_t>(length), "%s", expanded);
}

// Reads one level up to its closing brace, which is put back. Returns 1 there or at the end of
// input and 0 when a hex pair cannot be read; callers stop on a negative value alone, so both keep
// the level as far as it was read.
int RtfList_ReadLevel(RtfDocument* document, RtfInputReader* reader, RtfListLevel* level) {
  RtfParserState* story = document->body;
  int32_t depth = 1;
  int32_t mode = 0;  // 1 inside \leveltext, 2 inside \levelnumbers
  // Depth of the group in which \leveltext or \levelnumbers was met; the mode lasts until that
  // group closes.
  int32_t textDepth = 0;
  for (;;) {
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : 1;
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      // Compared before the depth is lowered: a mode set at depth 2 ends at the brace that closes
      // depth 2, while a group nested inside it at depth 3 leaves the mode on.
      if (mode && depth <= textDepth) mode = 0;
      if (--depth == 0) {
        reader->Seek(-1, 1);
        return 1;
      }
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepState(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      const int id = token.keyword.id;
      const int16_t p16 = static_cast<int16_t>(token.param);
      if (id == kRtfKw_Hex) {
        uint8_t value = 0;
        if (RtfParser_ReadHexPair(reader, &value) != VK_SUCCESS) return 0;
        if (mode == 1) {
          // The first hex pair of the text is its length, not a character: \'03\'00.\'01 sets a
          // capacity of 3 and then stores 0, '.' and 1.
          if (!level->text) {
            level->textCapacity = value;
            // The spare unit gives a text of length 0 a block too; a null pointer here would make
            // the next hex pair count as the length again.
            level->text = static_cast<uint16_t*>(RtfMem_Alloc(sizeof(uint16_t) * (value + 1u), __LINE__));
            if (!level->text) return RtfMem_Failed(sizeof(uint16_t) * (value + 1u));
          } else {
            ListAppendUnit(level, value);
          }
        } else if (mode == 2) {
          // Here a hex pair is a placeholder position, so \'01\'03 stores 1 and 3.
          status = ListAppendNumber(level, value);
          if (status != VK_SUCCESS) return status;
        }
        continue;
      }
      if (token.literal) {
        // \~ becomes a plain space and \- is left out; the other literals stand for their own
        // character.
        if (mode == 1 && token.text[0] != '-') ListAppendUnit(level, static_cast<uint8_t>(token.text[0] == '~' ? ' ' : token.text[0]));
        continue;
      }
      if (id == kRtfKw_u && mode == 1) {
        // RTF writes units above 32767 as negative numbers; the cast brings them back, so -3913
        // becomes 0xF0B7. Surrogate halves are stored as they come and joined in ListPutUnit.
        ListAppendUnit(level, static_cast<uint16_t>(token.param));
        continue;
      }
      // Formatting words are kept in reading order; ListLabelProps replays the character ones when
      // a label is made.
      if (token.keyword.group == kRtfGroupParagraph) {
        status = ListAddToken(&level->paraTokens, &level->paraTokenCount, &level->paraTokenCapacity, token);
      } else if (token.keyword.group == kRtfGroupCharacter) {
        status = ListAddToken(&level->charTokens, &level->charTokenCount, &level->charTokenCapacity, token);
      }
      if (status != VK_SUCCESS) return status;
      switch (id) {
        case kRtfKw_levelnfc: level->format = p16; break;
        case kRtfKw_levelnfcn: level->formatN = p16; break;
        case kRtfKw_leveljc: level->justify = p16; break;
        case kRtfKw_leveljcn: level->justifyN = p16; break;
        case kRtfKw_levelfollow: level->follow = p16; break;
        // The bare word means on, while an explicit parameter of 0 turns the flag off.
        case kRtfKw_levellegal: level->legal = token.hasParam ? p16 : 1; break;
        case kRtfKw_levelnorestart: level->noRestart = token.hasParam ? p16 : 1; break;
        case kRtfKw_levelold: level->old = p16; break;
        case kRtfKw_levelprev: level->prev = p16; break;
        case kRtfKw_levelpicture: level->picture = p16; break;
        case kRtfKw_levelpicturenosize: level->pictureNoSize = 1; break;
        case kRtfKw_lvltentative: level->tentative = 1; break;
        case kRtfKw_levelstartat:
          level->startAt = p16;
          // Keeps the counter one above the next number to show: a start of 5 gives 6.
          level->counter = p16 + 1;
          break;
        case kRtfKw_leveltext:
          mode = 1;
          textDepth = depth;
          break;
        case kRtfKw_levelnumbers:
          mode = 2;
          textDepth = depth;
          break;
        default: break;
      }
    } else if (b == '\r' || b == '\n' || b == ';') {
      // In RTF a ';' ends the text or the positions, and line breaks have no meaning, so neither
      // is stored.
      continue;
    } else if (mode == 1) {
      ListAppendUnit(level, b);
    } else if (mode == 2 && level->numbers) {
      // Plain bytes count as positions once a hex pair has created the array; before that they are
      // skipped.
      const int status2 = ListAppendNumber(level, b);
      if (status2 != VK_SUCCESS) return status2;
    }
  }
}

int RtfList_ReadListTable(RtfDocument* document, RtfInputReader* reader) {
  // New lists go after those already present, so a second list table adds to the first.
  RtfList* last = ListHead(document);
  while (last && last->nextList) last = last->nextList;
  int32_t levelIndex = 0;
  return ListWalkTable(document, reader, [&](const RtfToken& token) -> int {
    const int id = token.keyword.id;
    if (id == kRtfKw_list) {
      if (document->listCount >= kRtfMaxLists) {
        // With no current list, the words of this list and of later ones fall through the test
        // below, while the walk still counts their braces.
        last = nullptr;
        return VK_SUCCESS;
      }
      auto* list = RtfMem_New<RtfList>(__LINE__);
      if (!list) return RtfMem_Failed(sizeof(RtfList));
      // The level is zeroed, so its start is 0, and a counter of 1 is one above it as
      // RtfList_FormatNumberText expects.
      for (RtfListLevel& level : list->levels) level.counter = 1;
      if (last) last->nextList = list;
      else ListHead(document) = list;
      last = list;
      ++document->listCount;
      levelIndex = 0;
      return Rtf_StatusCheck(document->statusRecord);
    }
    if (!last) return VK_SUCCESS;
    const int16_t p16 = static_cast<int16_t>(token.param);
    switch (id) {
      case kRtfKw_listlevel:
        // Levels are filled in the order they appear. Those past kRtfListLevels are not read; the
        // walk just passes over their words.
        if (levelIndex < kRtfListLevels) {
          const int status = RtfList_ReadLevel(document, reader, &last->levels[levelIndex++]);
          // RtfList_ReadLevel uses 0 and 1 for normal ends, so a comparison with VK_SUCCESS would
          // be wrong here.
          if (status < 0) return status;
        }
        break;
      case kRtfKw_listid: last->listId = token.param; break;
      case kRtfKw_listtemplateid: last->templateId = token.param; break;
      case kRtfKw_listsimple: last->simple = token.hasParam ? p16 : 1; break;
      case kRtfKw_listrestarthdn: last->restartHdn = 1; break;
      case kRtfKw_liststyleid: last->styleId = p16; break;
      case kRtfKw_listhybrid: last->hybrid = 1; break;
      default: break;
    }
    return VK_SUCCESS;
  });
}

int RtfList_ReadOverrideLevel(RtfDocument* document, RtfInputReader* reader, RtfListOverrideLevel* overrideLevel) {
  // Marks the format override as not given; ListNumberParagraph uses the override's level when
  // this is 0 or more.
  overrideLevel->formatOverride = -1;
  return ListWalkTable(document, reader, [&](const RtfToken& token) -> int {
    switch (token.keyword.id) {
      case kRtfKw_levelstartat: overrideLevel->startAt = static_cast<int16_t>(token.param); break;
      case kRtfKw_listoverrideformat: overrideLevel->formatOverride = token.param; break;
      case kRtfKw_listoverridestartat: overrideLevel->startAtGiven = 1; break;
      case kRtfKw_listlevel: {
        // A level already read is left alone, as reading again would append to its text and
        // positions.
        if (overrideLevel->hasLevel) break;
        overrideLevel->level.counter = 1;
        const int status = RtfList_ReadLevel(document, reader, &overrideLevel->level);
        if (status < 0) return status;
        overrideLevel->hasLevel = 1;
        // A start inside the level stands for the override's start too.
        overrideLevel->startAt = overrideLevel->level.startAt;
        break;
      }
      default: break;
    }
    return VK_SUCCESS;
  });
}

int RtfList_ReadOverrideTable(RtfDocument* document, RtfInputReader* reader) {
  // Appends behind the entries of an earlier override table.
  RtfListOverride* last = OverrideHead(document);
  while (last && last->next) last = last->next;
  return ListWalkTable(document, reader, [&](const RtfToken& token) -> int {
    const int id = token.keyword.id;
    if (id == kRtfKw_listoverride) {
      if (document->overrideCount >= kRtfMaxLists) {
        last = nullptr;
        return VK_SUCCESS;
      }
      auto* entry = RtfMem_New<RtfListOverride>(__LINE__);
      if (!entry) return RtfMem_Failed(sizeof(RtfListOverride));
      if (last) last->next = entry;
      else OverrideHead(document) = entry;
      last = entry;
      ++document->overrideCount;
      return Rtf_StatusCheck(document->statusRecord);
    }
    if (!last) return VK_SUCCESS;
    switch (id) {
      case kRtfKw_listid: last->listId = token.param; break;
      // The count the file declares; levelCount counts the levels really read, and numbering
      // checks an index against both.
      case kRtfKw_listoverridecount: last->overrideLevelCount = static_cast<int16_t>(token.param); break;
      case kRtfKw_ls: last->ls = static_cast<int16_t>(token.param); break;
      case kRtfKw_lfolevel: {
        if (last->levelCount >= kRtfListLevels) {
          // A surplus level is read into a temporary so that its group is consumed, and its
          // buffers are freed at once, also after a failure.
          RtfListOverrideLevel scratch{};
          const int status = RtfList_ReadOverrideLevel(document, reader, &scratch);
          ListFreeLevel(&scratch.level);
          return status < 0 ? status : VK_SUCCESS;
        }
        auto* bigger = static_cast<RtfListOverrideLevel*>(
            RtfMem_Realloc(last->levels, sizeof(RtfListOverrideLevel) * (last->levelCount + 1), __LINE__));
        if (!bigger) return RtfMem_Failed(sizeof(RtfListOverrideLevel) * (last->levelCount + 1));
        // The array may have moved, so pointers into the old one are dead; the new level's address
        // is taken after this.
        last->levels = bigger;
        RtfListOverrideLevel* level = &last->levels[last->levelCount++];
        // Grown memory holds arbitrary bytes, and levelCount already includes this entry. It must
        // be zeroed before the read can fail, or RtfList_FreeAll would free stray pointers.
        std::memset(level, 0, sizeof *level);
        const int status = RtfList_ReadOverrideLevel(document, reader, level);
        if (status < 0) return status;
        break;
      }
      default: break;
    }
    return VK_SUCCESS;
  });
}

namespace {
// Builds the label's look in layers: the first run's properties or the document's defaults, then
// the paragraph mark's font, then the level's own character words, which win.
RtfCharProps ListLabelProps(RtfDocument* document, const RtfParagraph* paragraph, const RtfListLevel* level) {
  RtfCharProps props = paragraph->runCount > 0 ? paragraph->runs[0].charProps : document->defaultCharProps;
  const RtfMarkProps& mark = paragraph->markProps;
  // A font size of 0 means that the mark brings no font of its own, so the run's values stay.
  if (mark.fontSize > 0) {
    props.font = mark.font;
    props.fontSize = mark.fontSize;
    props.bold = mark.bold;
    props.italic = mark.italic;
  }
  // Lines and hiding belong to the text and are not passed on to its label; the level's words
  // below can still set some of them.
  props.underline = 0;
  props.underlineKind = 0;
  props.strike = props.doubleStrike = 0;
  props.hidden = 0;
  for (int32_t i = 0; i < level->charTokenCount; ++i) {
    const RtfListToken& t = level->charTokens[i];
    // Toggles are on when bare and off with 0: \b sets bold, \b0 clears it.
    const int32_t on = !t.hasParam || t.param != 0;
    switch (t.id) {
      case kRtfKw_f:
        // A font number missing from the font table leaves the earlier font in place.
        if (RtfFonts_Find(document->fonts, static_cast<uint32_t>(t.param))) props.font = static_cast<int16_t>(t.param);
        break;
      case kRtfKw_fs:
        // Accepts sizes that are positive and fit the 16-bit field; others are ignored.
        if (t.param > 0 && t.param < 32767) props.fontSize = static_cast<int16_t>(t.param);
        break;
      case kRtfKw_b: props.bold = on; break;
      case kRtfKw_i: props.italic = on; break;
      case kRtfKw_ul: props.underline = on; break;
      case kRtfKw_ulnone: props.underline = 0; props.underlineKind = 0; break;
      case kRtfKw_strike: props.strike = on; break;
      case kRtfKw_caps: props.caps = on; break;
      case kRtfKw_scaps: props.smallCaps = on; break;
      case kRtfKw_cf: props.color = RtfColors_Get(document, t.param, 0xFF000000u); break;
      case kRtfKw_v: props.hidden = on; break;
      default: break;
    }
  }
  return props;
}

// Follows the paragraph's override number to its entry, the entry's list id to the list, and the
// list to the level. A missing link leaves the paragraph without a new label and is no error.
// Paragraphs must come in document order, since each numbered one advances the counters.
int ListNumberParagraph(RtfDocument* document, RtfParagraph* paragraph, std::vector<RtfListOverride*>& bySlot,
                    std::unordered_map<int64_t, RtfList*>& byId) {
  const RtfParaProps& props = paragraph->props;
  if (!props.hasList || props.listOverride <= 0) return VK_SUCCESS;
  // Any 16-bit index is inside the table, which has 65536 slots.
  RtfListOverride* entry = bySlot[static_cast<uint16_t>(props.listOverride)];
  if (!entry) return VK_SUCCESS;
  auto found = byId.find(entry->listId);
  if (found == byId.end()) return VK_SUCCESS;
  RtfList* list = found->second;
  int32_t L = props.listLevel;
  // Levels out of range are pulled to the nearest valid one, so the array indexing below holds.
  if (L < 0) L = 0;
  if (L >= kRtfListLevels) L = kRtfListLevels - 1;
  RtfListLevel* own = &list->levels[L];
  // `level` supplies the text and format and may switch to the override's; `own` stays the list's
  // level, so overrides of one list share a single count.
  const RtfListLevel* level = own;
  if (entry->levelCount > 0 && entry->overrideLevelCount > 0) {
    // A simple list has one level, so the first override level serves whatever level the paragraph
    // names.
    if (list->simple) {
      if (entry->levels[0].hasLevel) level = &entry->levels[0].level;
    } else if (L < entry->overrideLevelCount && L < entry->levelCount) {
      const RtfListOverrideLevel& o = entry->levels[L];
      if (o.hasLevel && o.formatOverride >= 0) level = &o.level;
      // An override's start restarts the list's count at its first use.
      if (o.startAtGiven && !(entry->restartsDone & (1u << L))) {
        // A start of 5 sets the counter to 6, so this paragraph shows 5. The bit for the level
        // then keeps later paragraphs of this override from starting again, and they go on with 6.
        own->counter = o.startAt + 1;
        entry->restartsDone |= 1u << L;
      }
    }
  }
  const RtfCharProps labelProps = ListLabelProps(document, paragraph, level);
  const RtfFont* labelFont = RtfFonts_Find(document->fonts, static_cast<uint32_t>(labelProps.font));
  char text[128];
  // Built before the counter moves on, as the text and number->value both rest on the value before
  // the increase.
  RtfList_BuildNumberText(list, level, L, text, sizeof text, SymbolFace_Kind(labelFont ? labelFont->name : nullptr));
  auto* number = RtfMem_New<RtfListNumber>(__LINE__);
  if (!number) return RtfMem_Failed(sizeof(RtfListNumber));
  const size_t length = std::strlen(text);
  number->text = static_cast<char*>(RtfMem_Alloc(length + 1, __LINE__));
  if (!number->text) {
    // The half-made label is released, and the paragraph keeps the one it had.
    RtfMem_Free(number, __LINE__);
    return RtfMem_Failed(length + 1);
  }
  std::memcpy(number->text, text, length + 1);
  number->value = own->counter - 1;
  // Values other than 0, 1 and 2 fall back to 0, so RtfList_LayoutNumber meets known cases.
  number->justify = level->justify >= 0 && level->justify <= 2 ? level->justify : 0;
  number->follow = level->follow >= 0 && level->follow <= 2 ? level->follow : 0;
  number->charProps = labelProps;
  // The old label is freed once the new one is complete, so numbering again replaces it without a
  // leak.
  RtfListNumber_Free(static_cast<RtfListNumber*>(paragraph->listNumber));
  paragraph->listNumber = number;
  // Stops at the largest value instead of overflowing.
  if (own->counter < INT32_MAX) ++own->counter;
  // Deeper levels return to their start: after 1, 1.1, 1.2 and then 2, the next deeper item is
  // 2.1.
  for (int32_t deeper = L + 1; deeper < kRtfListLevels; ++deeper)
    list->levels[deeper].counter = list->levels[deeper].startAt + 1;
  return VK_SUCCESS;
}

// Visits paragraphs and, cell by cell, the contents of rows in document order, so that items
// inside tables take part in the same counts as those around them.
int ListNumberItems(RtfDocument* document, RtfContentItem* items, int32_t count, int32_t depth,
                std::vector<RtfListOverride*>& bySlot, std::unordered_map<int64_t, RtfList*>& byId) {
  // Bounds the recursion: content nested more than 64 tables deep gets no labels, and the rest is
  // numbered as usual.
  if (depth > 64) return VK_SUCCESS;
  for (int32_t i = 0; i < count; ++i) {
    RtfContentItem& item = items[i];
    int status = VK_SUCCESS;
    if (item.kind == kRtfItemParagraph && item.paragraph) {
      status = ListNumberParagraph(document, item.paragraph, bySlot, byId);
    } else if (item.kind == kRtfItemRow && item.row && item.row->cells) {
      for (int32_t c = 0; c < item.row->cellCount && status == VK_SUCCESS; ++c)
        status = ListNumberItems(document, item.row->cells[c].items, item.row->cells[c].itemCount, depth + 1, bySlot, byId);
    }
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}
}  // namespace

// Needs the list tables and the body to be read already. Counters and restart marks live in the
// lists and overrides, and carry over from one call to the next.
int RtfList_NumberParagraphs(RtfDocument* document) {
  if (!document || !document->body || !document->lists || !document->overrides) return VK_SUCCESS;
  // One slot for each 16-bit override number, so lookups need no range check.
  std::vector<RtfListOverride*> bySlot(65536, nullptr);
  for (RtfListOverride* o = OverrideHead(document); o; o = o->next) {
    RtfListOverride*& slot = bySlot[static_cast<uint16_t>(o->ls)];
    // When two overrides carry the same number, the first one in the table wins.
    if (!slot) slot = o;
  }
  std::unordered_map<int64_t, RtfList*> byId;
  // emplace leaves an existing key alone, so for a repeated list id the first list wins here too.
  for (RtfList* list = ListHead(document); list; list = list->nextList) byId.emplace(list->listId, list);
  return ListNumberItems(document, document->body->items, document->body->itemCount, 0, bySlot, byId);
}

// Measures the label, places it by its justification and moves the first line's indent to where
// the text begins after it. The indent is both read and overwritten, so it must be set afresh
// before another call.
int RtfList_LayoutNumber(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                         RtfParaLayout* layout) {
  const auto* number = static_cast<const RtfListNumber*>(paragraph->listNumber);
  layout->hasListLabel = 0;
  // A paragraph without a visible label keeps its indents unchanged.
  if (!number || !number->text || number->charProps.hidden) return VK_SUCCESS;
  const double res = context->layoutResolution > 0 ? context->layoutResolution : 150.0;
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, document, &number->charProps, res);
  DrawTextSize size{};
  const int32_t length = static_cast<int32_t>(std::strlen(number->text));
  // An empty label is not measured and counts as width 0, yet what follows it can still move the
  // text.
  if (length > 0) RtfText_MeasureRun(nullptr, context->engine, number->text, length, &desc, &size);
  double width = std::isfinite(size.width) ? size.width : 0;
  // The label hangs at the first line's start, held at the left margin when the indents point
  // beyond it.
  double start = layout->leftIndent + layout->firstIndent;
  if (start < 0) start = 0;
  double labelX = start;
  // With a start of 100 and a width of 30 the label begins at 100 when left aligned, at 85 centred
  // and at 70 right aligned.
  if (number->justify == 1) labelX = start - width / 2;
  else if (number->justify == 2) labelX = start - width;
  if (labelX < 0) labelX = 0;
  const double end = labelX + width;
  double textStart = end;
  // A tab carries the text to the next stop past the label's end; without a usable stop the text
  // follows directly.
  if (number->follow == 0) {
    RtfTabEntry tab{};
    RtfText_NextTabStop(document, context, layout, &paragraph->props.tabs, &tab, 0, end, 0);
    if (tab.position > end && std::isfinite(tab.position)) textStart = tab.position;
  } else if (number->follow == 1) {
    DrawTextSize space{};
    RtfText_MeasureRun(nullptr, context->engine, " ", 1, &desc, &space);
    textStart = end + (std::isfinite(space.width) ? space.width : 0);
  }
  // Stored relative to the left indent: with a left indent of 75, a label ending at 57.5 and a
  // stop at 75, the first indent becomes 0 and the first line aligns with the others.
  layout->firstIndent = textStart - layout->leftIndent;
  // An empty label is not marked for drawing, although its position is recorded.
  layout->hasListLabel = length > 0 ? 1 : 0;
  layout->listX = labelX;
  layout->listWidth = width;
  return VK_SUCCESS;
}

void RtfListNumber_Free(RtfListNumber* number) {
  if (!number) return;
  RtfMem_Free(number->text, __LINE__);
  RtfMem_Free(number, __LINE__);
}

// Releases both chains with the buffers of their levels. Paragraph labels hold copies of their
// text, so they stay valid and are freed through RtfListNumber_Free.
void RtfList_FreeAll(RtfDocument* document) {
  for (RtfList* list = ListHead(document); list;) {
    // The link is read before its owner is freed.
    RtfList* next = list->nextList;
    for (RtfListLevel& level : list->levels) ListFreeLevel(&level);
    RtfMem_Free(list, __LINE__);
    list = next;
  }
  ListHead(document) = nullptr;
  document->listCount = 0;
  for (RtfListOverride* o = OverrideHead(document); o;) {
    RtfListOverride* next = o->next;
    // Runs over the levels really read, not the declared overrideLevelCount, which may be larger
    // than the array.
    for (int32_t i = 0; i < o->levelCount; ++i) ListFreeLevel(&o->levels[i].level);
    RtfMem_Free(o->levels, __LINE__);
    RtfMem_Free(o, __LINE__);
    o = next;
  }
  // With both heads null and the counts at 0, a second call finds nothing to free, and new tables
  // can be read.
  OverrideHead(document) = nullptr;
  document->overrideCount = 0;
}
