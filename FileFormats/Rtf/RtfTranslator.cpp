/*
 * Turns RTF control words into the document model. DispatchToken picks a handler by keyword group,
 * and OtherWord takes what no property group claims: characters, breaks, destinations and words to
 * skip. Property words change the story's current group state, which is copied into a run when the
 * run is added and into a paragraph when it ends. Runs gather in the story's open paragraph; a
 * word that ends it moves it to the story's item list and opens a fresh one, so curParagraph must
 * be set before runs are added. Sections refer to that list by item index.
 */
#include "RtfTranslator.h"

#include <cstring>

#include "RtfFilter.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "RtfStrings.h"
#include "vkstatus.h"

namespace {
// Longest run of \u words stored as one run; the rest starts the next.
constexpr int32_t kUnicodeChunkLimit = 32768;

// The present flag is left out on purpose of the comparison: EndParagraph clears it on borders it
// merges, and a third equal paragraph must still match the second one afterwards.
bool BordersEqual(const RtfBorder& a, const RtfBorder& b) {
  return a.style == b.style && a.width == b.width && a.color == b.color;
}

bool ParagraphBordersEqual(const RtfParaProps& a, const RtfParaProps& b) {
  return BordersEqual(a.borderTop, b.borderTop) && BordersEqual(a.borderBottom, b.borderBottom) &&
         BordersEqual(a.borderLeft, b.borderLeft) && BordersEqual(a.borderRight, b.borderRight);
}

// Finds the border that border words currently change, from the target number an earlier word left
// in the story. Cell and row targets switch to the nested set inside an inner table, by the same
// test as in DispatchToken, so border words and cell words reach the same definition. An unlisted
// target gives null, and DispatchToken then ignores the word.
RtfBorder* BorderTarget(RtfDocument* document, RtfParserState* story) {
  RtfGroupState& g = story->group;
  const bool nested = story->inTable && story->tableLevel > 1;
  switch (story->borderTarget) {
    case 1: return &g.paraProps.borderLeft;
    case 2: return &g.paraProps.borderRight;
    case 3: return &g.paraProps.borderTop;
    case 4: return &g.paraProps.borderBottom;
    case 5: case 6: case 7: case 8: {
      RtfCellProps** cells = nested ? &g.nestedCells : &g.cells;
      int32_t* count = nested ? &g.nestedCellCount : &g.cellCount;
      int32_t* capacity = nested ? &g.nestedCellCapacity : &g.cellCapacity;
      // The cell being defined lies one past the counted ones, so room for it must exist before
      // its address is taken. With 2 finished cells the border belongs to index 2.
      if (RtfArray_GrowCellDefs(cells, *count, capacity, &document->memoryCounter) != VK_SUCCESS) return nullptr;
      RtfCellProps& cell = (*cells)[*count];
      switch (story->borderTarget) {
        case 5: return &cell.borderLeft;
        case 6: return &cell.borderRight;
        case 7: return &cell.borderTop;
        default: return &cell.borderBottom;
      }
    }
    case 11: case 12: case 13: case 14: case 15: case 16: {
      RtfRowProps& row = nested ? g.nestedRowProps : g.rowProps;
      switch (story->borderTarget) {
        case 11: return &row.borderLeft;
        case 12: return &row.borderRight;
        case 13: return &row.borderTop;
        case 14: return &row.borderBottom;
        case 15: return &row.borderInsideH;
        default: return &row.borderInsideV;
      }
    }
    case 17: return &g.charProps.border;
    // Page border targets do not follow the array order: 18 and 19 go to entries 4 and 5, while 20
    // to 23 go to entries 0 to 3.
    case 18: return &g.sectionProps.pageBorders[4].border;
    case 19: return &g.sectionProps.pageBorders[5].border;
    case 20: return &g.sectionProps.pageBorders[0].border;
    case 21: return &g.sectionProps.pageBorders[1].border;
    case 22: return &g.sectionProps.pageBorders[2].border;
    case 23: return &g.sectionProps.pageBorders[3].border;
    default: return nullptr;
  }
}

// Skips the fallback of one \u: `count` characters, a hex escape counting
// one byte and any other control word one character; a brace ends it.
int SkipUnicodeFallback(RtfInputReader* reader, int32_t count) {
  while (count > 0) {
    // The position is kept so that a brace can be handed back unread; the group it opens or closes
    // must still be seen by the main parser, even when fewer characters than announced were
    // skipped.
    const int64_t pos = reader->Tell();
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
    if (b == '{' || b == '}') {
      reader->Seek(pos, 0);
      return VK_SUCCESS;
    }
    // An escape counts as one character however many bytes it has: with a count of 1, \'80 is
    // consumed whole. An escaped brace or backslash is also consumed here as one character, so the
    // brace test above sees bare braces alone.
    if (b == '\\') {
      uint8_t c = 0;
      reader->raw = 1;
      status = reader->ReadByte(&c);
      if (status == VK_SUCCESS && c == '\'') {
        reader->raw = 0;
        uint8_t ignored = 0;
        status = RtfParser_ReadHexPair(reader, &ignored);
      } else if (status == VK_SUCCESS && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        // A whole control word (letters, parameter, delimiter).
        while (status == VK_SUCCESS && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
          status = reader->ReadByte(&c);
        if (status == VK_SUCCESS && c == '-') status = reader->ReadByte(&c);
        while (status == VK_SUCCESS && c >= '0' && c <= '9') status = reader->ReadByte(&c);
        // A space after a control word is its delimiter and goes with it; any other byte is
        // already the next character and is put back.
        if (status == VK_SUCCESS && c != ' ') reader->Seek(-1, 1);
      }
      reader->raw = 0;
      // A format error from the hex digits and a memory failure keep their own codes; other
      // failures count as a read error.
      if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY || status == VK_ERR_FORMAT ? status
                                                                                              : VK_ERR_FILE_READ;
    }
    --count;
  }
  return VK_SUCCESS;
}

// The 16-bit unit of a \u parameter: negative values stand for units above
// 32767; anything outside 16 bits is no character.
uint32_t UnicodeUnit(int32_t param) {
  // Example: -10179 becomes 55357, which is 0xD83D, the first half of a surrogate pair. The sum is
  // done in 64 bits, and a value such as 70000 gives the replacement character 0xFFFD.
  int64_t unit = param;
  if (unit < 0) unit += 65536;
  return unit >= 0 && unit <= 0xFFFF ? static_cast<uint32_t>(unit) : 0xFFFDu;
}

// UTF-8 of UTF-16 units, surrogate pairs joined.
char* UnitsToUtf8(const uint32_t* units, int32_t count, size_t* length) {
  // Three bytes a unit are enough: a single unit needs at most 3 in UTF-8, and a joined pair needs
  // 4 where 6 were reserved. The spare 4 bytes hold the terminator. The caller frees the result
  // with RtfStr_Free.
  char* out = static_cast<char*>(RtfMem_Alloc(static_cast<size_t>(count) * 3 + 4, __LINE__));
  if (!out) return nullptr;
  size_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i
      // keeps the second half from being encoded again.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    // A zero unit would end the zero-terminated result early, so it is dropped; the length can
    // therefore be 0 even when units were given.
    if (c == 0) continue;
    n += RtfText_EncodeUtf8(c, out + n);
  }
  out[n] = 0;
  *length = n;
  return out;
}

int32_t WidowControl(const RtfDocument* document) { return document->settings.widowControl; }
}  // namespace

// Adds a run to the open paragraph with the group's current character formatting. On failure it
// returns null, leaves the run count alone and puts the reason in status. The pointer holds until
// the next run is added, since growing the array may move it.
RtfRun* RtfTranslator_AddRun(RtfDocument* document, RtfParserState* story, uint8_t kind, int* status) {
  RtfParagraph* paragraph = story->curParagraph;
  *status = RtfArray_GrowRuns(&paragraph->runs, paragraph->runCount, &paragraph->runCapacity,
                              &document->memoryCounter);
  if (*status != VK_SUCCESS) return nullptr;
  RtfRun* run = &paragraph->runs[paragraph->runCount++];
  // Array growth gives room, not cleared entries; fields that a run kind does not set, such as
  // ptab or noteNumber, must read as zero.
  std::memset(run, 0, sizeof *run);
  run->kind = kind;
  run->fieldDepth = static_cast<int16_t>(story->fieldDepth);
  RtfCharProps_Copy(&run->charProps, &story->group.charProps);
  run->deleted = static_cast<uint32_t>(story->group.deleted);
  return run;
}

// Shared by both ways of ending a paragraph. The properties are taken at the end and not at the
// start, because in RTF the paragraph words in force at the paragraph mark decide the format of
// the whole paragraph.
int RtfTranslator_StoreParagraphProps(RtfParserState* story, RtfParagraph* paragraph) {
  const int status = RtfParaProps_Copy(&paragraph->props, &story->group.paraProps);
  if (status != VK_SUCCESS) return status;
  // A finished paragraph keeps one free run entry, not its growth room.
  if (paragraph->runs && paragraph->runCapacity > paragraph->runCount + 1) {
    const int32_t keep = paragraph->runCount + 1;
    auto* smaller = static_cast<RtfRun*>(RtfMem_Realloc(paragraph->runs, sizeof(RtfRun) * keep, __LINE__));
    // A failed shrink is no error: the old block is still valid, so pointer and capacity change
    // together or not at all. Example: 3 runs in an array of 20 shrink to 4 entries.
    if (smaller) {
      paragraph->runs = smaller;
      paragraph->runCapacity = keep;
    }
  }
  const RtfCharProps& c = story->group.charProps;
  paragraph->markProps = RtfMarkProps{c.font, c.fontSize, c.italic, c.bold, c.underline, c.codePage};
  paragraph->deleted = static_cast<uint32_t>(story->group.deleted);
  story->pendingLead = -1;
  return VK_SUCCESS;
}

// Appends one entry to the story's item list. The entry keeps the pointers themselves, so after
// success the list holds the object and the caller lets go of it; after a failure the caller still
// has it.
int RtfTranslator_AppendItem(RtfDocument* document, RtfParserState* story, int32_t kind, RtfParagraph* paragraph,
                             RtfTableRow* row, int32_t* breakKind) {
  const int status =
      RtfArray_GrowContentItems(&story->items, story->itemCount, &story->itemCapacity, &document->memoryCounter, 500);
  if (status != VK_SUCCESS) return status;
  RtfContentItem& item = story->items[story->itemCount++];
  item.kind = kind;
  item.paragraph = paragraph;
  item.row = row;
  item.breakKind = breakKind;
  return VK_SUCCESS;
}

int RtfTranslator_SkipGroup(RtfDocument* document, RtfInputReader* reader) {
  // The group's opening brace has been read already, so counting starts at 1.
  int32_t depth = 1;
  uint8_t previous = 0;
  for (;;) {
    uint8_t b = 0;
    const int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
    if (b == '{' && previous != '\\') {
      ++depth;
    } else if (b == '}' && previous != '\\') {
      // The closing brace of the group itself ends the loop without being counted. An escaped one
      // does not: in \} the byte before is a backslash. In \\} the second backslash resets
      // previous to 0, so that brace does close the group.
      if (depth == 1) break;
      --depth;
    }
    // An escaped backslash escapes nothing after it.
    previous = (b == '\\' && previous == '\\') ? 0 : b;
  }
  // The closing brace is put back, so that the main parser ends the group and restores its state.
  if (reader->Seek(-1, 1) < 0) return VK_ERR_FILE_READ;
  return Rtf_StatusCheck(document->statusRecord);
}

// Adds a character named by a control word, such as \bullet, as ordinary text in the current
// formatting.
int RtfTranslator_InsertSymbol(RtfDocument* document, RtfParserState* story, uint32_t codeUnit) {
  char utf8[8];
  const size_t length = RtfText_EncodeUtf8(codeUnit, utf8);
  return RtfParser_AppendText(document, story, utf8, length, 0, false);
}

int RtfTranslator_ReadUnicode(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                              const RtfToken* token) {
  const int32_t skip = story->group.ucSkip < 0 ? 0 : story->group.ucSkip;
  uint32_t* units = nullptr;
  int32_t capacity = 0, count = 0;
  int status = VK_SUCCESS;
  int32_t param = token->param;
  for (;;) {
    status = SkipUnicodeFallback(reader, skip);
    if (status != VK_SUCCESS) break;
    if (count + 1 > capacity) {
      const int32_t grown = capacity ? capacity * 2 : 101;
      auto* bigger = static_cast<uint32_t*>(RtfMem_Realloc(units, static_cast<size_t>(grown) * sizeof(uint32_t),
                                                           __LINE__));
      if (!bigger) {
        status = RtfMem_Failed(static_cast<size_t>(grown) * sizeof(uint32_t));
        break;
      }
      units = bigger;
      capacity = grown;
    }
    units[count++] = UnicodeUnit(param);
    if (count >= kUnicodeChunkLimit) break;
    // Another \u right behind joins this run.
    const int64_t after = reader->Tell();
    uint8_t b = 0;
    if (reader->ReadByte(&b) != VK_SUCCESS || b != '\\') {
      reader->Seek(after, 0);
      break;
    }
    RtfToken next;
    const int read = RtfParser_ReadWordKeepState(reader, story, &next);
    if (read != VK_SUCCESS || next.keyword.id != kRtfKw_u || !next.hasParam) {
      // The word was read just to look ahead. Going back to its backslash lets the main parser
      // read it again and act on it.
      reader->Seek(after, 0);
      break;
    }
    param = next.param;
  }
  // Units collected before a failure are dropped, not added as partial text.
  if (status == VK_SUCCESS && count > 0) {
    size_t length = 0;
    char* utf8 = UnitsToUtf8(units, count, &length);
    if (!utf8) {
      status = RtfMem_Failed(static_cast<size_t>(count) * 3 + 4);
    } else {
      // Joined to an equally formatted run before it like any text: a run
      // per escape would multiply the memory of non-Latin documents.
      if (length) status = RtfParser_AppendText(document, story, utf8, length, 0, true);
      RtfStr_Free(utf8);
    }
  }
  RtfMem_Free(units, __LINE__);
  return status;
}

// Ends a paragraph at \par outside a table: stores its formatting, closes a table that stood
// before it, appends it to the items, merges borders with the paragraph before it and opens the
// next one.
int RtfTranslator_EndParagraph(RtfDocument* document, RtfParserState* story) {
  RtfParagraph* paragraph = story->curParagraph;
  int status = RtfTranslator_StoreParagraphProps(story, paragraph);
  if (status != VK_SUCCESS) return status;
  if (!paragraph->runs) {
    // An empty paragraph keeps the formatting of its mark in an uncounted run.
    status = RtfArray_GrowRuns(&paragraph->runs, 0, &paragraph->runCapacity, &document->memoryCounter);
    if (status != VK_SUCCESS) return status;
    RtfCharProps_Copy(&paragraph->runs[0].charProps, &story->group.charProps);
    paragraph->runs[0].deleted = static_cast<uint32_t>(story->group.deleted);
  }
  if (story->itemCount > 0) {
    RtfContentItem& last = story->items[story->itemCount - 1];
    // A paragraph outside a table right after a row means that the table is over, so that row is
    // marked as its last. This must happen before the paragraph is appended, while the row is
    // still the last item.
    if (last.kind == kRtfItemRow && last.row && !last.row->lastRow && !story->inTable) {
      last.row->lastRow = 1;
      story->tableLevel = 0;
    }
  }
  status = RtfTranslator_AppendItem(document, story, kRtfItemParagraph, paragraph, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  // The item list holds the paragraph now. Clearing the pointer keeps the story from holding it
  // too if opening the next one fails.
  story->curParagraph = nullptr;
  if (story->itemCount > 1) {
    RtfContentItem& before = story->items[story->itemCount - 2];
    // Neighbours with equal borders form one box: the line between them goes, the outer ones stay.
    // With three equal paragraphs the first keeps its top, the middle one keeps its sides alone
    // and the last keeps its bottom. The flags change in the stored properties, not in the group
    // state, so later paragraphs still start with full borders.
    if (before.kind == kRtfItemParagraph && before.paragraph &&
        ParagraphBordersEqual(before.paragraph->props, paragraph->props)) {
      before.paragraph->props.borderBottom.present = 0;
      paragraph->props.borderTop.present = 0;
    }
  }
  story->curParagraph = RtfParagraph_New();
  if (!story->curParagraph) return RtfMem_Failed(sizeof(RtfParagraph));
  return Rtf_StatusCheck(document->statusRecord);
}

// Ends the paragraph and puts a break item behind it. That item also keeps the borders on both
// sides apart, since EndParagraph merges with a directly preceding paragraph item alone.
int RtfTranslator_EndParagraphWithBreak(RtfDocument* document, RtfParserState* story, int32_t breakKind) {
  RtfParagraph* paragraph = story->curParagraph;
  int status = RtfTranslator_StoreParagraphProps(story, paragraph);
  if (status != VK_SUCCESS) return status;
  status = RtfTranslator_AppendItem(document, story, kRtfItemParagraph, paragraph, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  story->curParagraph = nullptr;
  auto* kind = RtfMem_New<int32_t>(__LINE__);
  if (!kind) return RtfMem_Failed(sizeof(int32_t));
  *kind = breakKind;
  status = RtfTranslator_AppendItem(document, story, kRtfItemBreak, nullptr, nullptr, kind);
  if (status != VK_SUCCESS) {
    // The item was not added, so nothing else holds the break kind and it has to be freed here.
    RtfMem_Free(kind, __LINE__);
    return status;
  }
  story->curParagraph = RtfParagraph_New();
  if (!story->curParagraph) return RtfMem_Failed(sizeof(RtfParagraph));
  return Rtf_StatusCheck(document->statusRecord);
}

// Closes the current section at \sect and prepares the next. At least one section must exist
// already, as the current one is read at sectionCount - 1.
int RtfTranslator_EndSection(RtfDocument* document, RtfParserState* story) {
  RtfSectionProps* props = &story->group.sectionProps;
  // A section without any section word of its own still needs the document's page settings.
  if (!props->initialised) RtfSection_InitFromDocument(props, &document->settings);
  int status = RtfArray_GrowSections(&document->sections, document->sectionCount, &document->sectionCapacity);
  if (status != VK_SUCCESS) return status;
  if (document->renderSettings && document->renderSettings->PageSizeMode != 0) {
    RtfPageSetup setup{};
    RtfPage_SetupFromSettings(&setup, document->renderSettings, document->unitConvert, 150, 150, props);
    RtfSection_ApplyPageSetup(props, setup);
  }
  RtfSection_SpreadColumns(props);
  // These references are taken after the array has grown, because growth may move the sections.
  RtfSection& last = document->sections[document->sectionCount - 1];
  RtfSection& next = document->sections[document->sectionCount];
  std::memset(&next, 0, sizeof next);
  // The same properties go to both sections: section words apply to the section they stand in, and
  // without \sectd the next one carries on with them.
  RtfSectionProps_Copy(&last.props, props);
  // The next section starts out with the header and footer records of the one before it.
  for (int i = 0; i < kRtfHeaderSlotCount; ++i) next.slots[i] = RtfHeaderSlot{last.slots[i].record, 0};
  next.hasHeaderOrFooter = last.hasHeaderOrFooter;
  next.hasHeader = last.hasHeader;
  last.lastItem = story->itemCount - 1;
  next.firstItem = story->itemCount;
  RtfSectionProps_Copy(&next.props, props);
  status = RtfTranslator_EndParagraphWithBreak(document, story, kRtfBreakSection);
  ++document->sectionCount;
  if (status != VK_SUCCESS) return status;
  // The value 2 is neither success nor an error code of this function: it reports that an
  // info-only read can end here.
  return document->infoOnly ? 2 : status;
}

// Reads a footnote separator group by itself, without the main parser. It starts from the default
// character formatting, applies character words to the separator and notes whether \chftnsep
// occurs; literal text is passed over. Inner braces are counted but save no state, so formatting
// set in an inner group stays in force after it.
int RtfTranslator_ReadFootnoteSeparator(RtfInputReader* reader, RtfDocument* document,
                                        RtfFootnoteSeparator* separator) {
  RtfCharProps_Copy(&separator->charProps, &document->defaultCharProps);
  RtfParserState* story = document->body;
  int32_t depth = 1;
  for (;;) {
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      if (--depth == 0) break;
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepState(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      if (token.keyword.group == kRtfGroupCharacter) {
        RtfTranslator_CharacterWord(document, story, &token, &separator->charProps);
      } else if (token.keyword.id == kRtfKw_chftnsep) {
        separator->hasMark = 1;
      }
    }
  }
  if (reader->Seek(-1, 1) < 0) return VK_ERR_FILE_READ;
  return Rtf_StatusCheck(document->statusRecord);
}

// Sends a word to the handler of its keyword group, together with the properties it should change.
// Inside \defpap or \defchp these are the document defaults instead of the group's own.
int RtfTranslator_DispatchToken(RtfDocument* document, RtfInputReader* reader, RtfToken* token,
                                RtfParserState* story) {
  RtfGroupState& g = story->group;
  const bool nested = story->inTable && story->tableLevel > 1;
  switch (token->keyword.group) {
    case kRtfGroupParagraph:
      return RtfTranslator_ParagraphWord(document, story, token,
                                         story->inDefPap ? &document->defaultParaProps : &g.paraProps);
    case kRtfGroupCharacter:
      return RtfTranslator_CharacterWord(document, story, token,
                                         story->inDefChp ? &document->defaultCharProps : &g.charProps);
    case kRtfGroupDocument:
      return RtfTranslator_DocumentWord(document, story, token, &document->settings);
    case kRtfGroupSection: {
      // The defaults must be in place before the first section word is applied; filled in later,
      // they would overwrite it.
      if (!g.sectionProps.initialised) RtfSection_InitFromDocument(&g.sectionProps, &document->settings);
      const int status = RtfTranslator_SectionWord(document, story, token, &g.sectionProps);
      if (status != VK_SUCCESS) return status;
      // An info-only read needs no more than the page size. Once width and height have both been
      // seen, the properties go to the current section, as no \sect will come to store them, and 2
      // ends the read.
      if (document->infoOnly && document->pageWidthSeen && document->pageHeightSeen) {
        if (document->sections && document->sectionCount > 0)
          RtfSectionProps_Copy(&document->sections[document->sectionCount - 1].props, &g.sectionProps);
        return 2;
      }
      return VK_SUCCESS;
    }
    case kRtfGroupRow:
    case kRtfGroupCell: {
      RtfCellProps** cells = nested ? &g.nestedCells : &g.cells;
      int32_t* count = nested ? &g.nestedCellCount : &g.cellCount;
      int32_t* capacity = nested ? &g.nestedCellCapacity : &g.cellCapacity;
      // As in BorderTarget, the open definition at index count must exist before its address is
      // handed out. CellWord also gets the count itself, so that it can finish the definition.
      const int status = RtfArray_GrowCellDefs(cells, *count, capacity, &document->memoryCounter);
      if (status != VK_SUCCESS) return status;
      if (token->keyword.group == kRtfGroupRow)
        return RtfTranslator_RowWord(document, story, token, nested ? &g.nestedRowProps : &g.rowProps);
      return RtfTranslator_CellWord(document, story, token, &(*cells)[*count], count);
    }
    case kRtfGroupBorder: {
      // The box target stands for the four paragraph sides, so the word is applied to each in
      // turn.
      if (story->borderTarget == kRtfBorderTargetBox) {
        RtfParaProps& pp = g.paraProps;
        RtfBorder* const sides[] = {&pp.borderTop, &pp.borderBottom, &pp.borderLeft, &pp.borderRight};
        for (RtfBorder* side : sides)
          RtfTranslator_BorderWord(document, story, token, side);
        return VK_SUCCESS;
      }
      RtfBorder* border = BorderTarget(document, story);
      return border ? RtfTranslator_BorderWord(document, story, token, border) : VK_SUCCESS;
    }
    default:
      return RtfTranslator_OtherWord(document, reader, token, story);
  }
}

// Handles words outside the property groups. What the switch does not know is offered to the table
// words, then to a pending destination; if neither takes it, the ignorable flag decides between
// skipping the group and ignoring the word alone.
int RtfTranslator_OtherWord(RtfDocument* document, RtfInputReader* reader, RtfToken* token, RtfParserState* story) {
  RtfGroupState& g = story->group;
  const int32_t param = token->param;
  int status = VK_SUCCESS;
  switch (token->keyword.id) {
    case kRtfKw_ansi: document->charsetKind = 0; return VK_SUCCESS;
    case kRtfKw_mac: document->charsetKind = 1; return VK_SUCCESS;
    case kRtfKw_pc: document->charsetKind = 2; return VK_SUCCESS;
    case kRtfKw_pca: document->charsetKind = 3; return VK_SUCCESS;
    case kRtfKw_ansicpg: document->codePage = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_deff:
      // Text before any \f is in the default font, as after \plain.
      if (g.charProps.font == document->defaultFont) g.charProps.font = static_cast<int16_t>(param);
      // The default changes after the comparison above, which needs the old value. Example: with
      // default 0, \deff3 moves a group still in font 0 to font 3, while one set to font 5 keeps
      // it.
      document->defaultFont = static_cast<int16_t>(param);
      return VK_SUCCESS;
    case kRtfKw_adeff: document->defaultAssocFont = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_deflang: document->defaultLang = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_deflangfe: document->defaultLangFE = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_adeflang: document->defaultAssocLang = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_stshfdbch: document->styleSheetFonts[0] = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_stshfloch: document->styleSheetFonts[1] = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_stshfhich: document->styleSheetFonts[2] = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_stshfbi: document->styleSheetFonts[3] = static_cast<int16_t>(param); return VK_SUCCESS;
    case kRtfKw_uc: g.ucSkip = param < 0 ? 0 : param; return VK_SUCCESS;
    case kRtfKw_defchp:
      story->inDefChp = 1;
      document->defaultCharPropsSeen = 1;
      return VK_SUCCESS;
    case kRtfKw_defpap: story->inDefPap = 1; return VK_SUCCESS;
    case kRtfKw_deleted: g.deleted = 1; return VK_SUCCESS;
    case kRtfKw_ftnalt:
      if (story->inFootnote) story->isEndnote = 1;
      return VK_SUCCESS;
    case kRtfKw_ptabldot: story->ptabFill = 1; return VK_SUCCESS;
    case kRtfKw_ptabluscore: story->ptabFill = 3; return VK_SUCCESS;
    case kRtfKw_ptablminus: story->ptabFill = 2; return VK_SUCCESS;
    case kRtfKw_ptablmdot: story->ptabFill = 4; return VK_SUCCESS;
    // Clearing the flag keeps the end of this function from skipping the group when an unknown
    // word turns up in it.
    case kRtfKw_nesttableprops: g.ignorable = 0; return VK_SUCCESS;
    case kRtfKw_Ignorable:
    case kRtfKw_Hex: return VK_SUCCESS;
    case kRtfKw_plain:
      RtfCharProps_Reset(&g.charProps);
      // The reset alone would lose the document's font and code page, which \plain has to return
      // to.
      g.charProps.font = document->defaultFont;
      g.charProps.codePage = document->codePage;
      g.assocMode = 0;
      g.lowFont = g.lowFontSize = g.highFont = g.highFontSize = -1;
      return VK_SUCCESS;
    // Widow control comes from the document settings, so \pard does not switch off a document-wide
    // choice.
    case kRtfKw_pard: RtfParaProps_Reset(&g.paraProps, WidowControl(document)); return VK_SUCCESS;
    case kRtfKw_sectd: RtfSection_InitFromDocument(&g.sectionProps, &document->settings); return VK_SUCCESS;
    case kRtfKw_par:
      return story->inTable ? RtfTranslator_EndTableParagraph(document, story)
                            : RtfTranslator_EndParagraph(document, story);
    case kRtfKw_page: return RtfTranslator_EndParagraphWithBreak(document, story, kRtfBreakPage);
    case kRtfKw_column: return RtfTranslator_EndParagraphWithBreak(document, story, kRtfBreakColumn);
    case kRtfKw_sect: return RtfTranslator_EndSection(document, story);
    case kRtfKw_line: RtfTranslator_AddRun(document, story, kRtfRunLineBreak, &status); return status;
    case kRtfKw_tab:
      if (RtfTranslator_AddRun(document, story, kRtfRunTab, &status)) ++story->curParagraph->tabCount;
      return status;
    case kRtfKw_pindtabqc: case kRtfKw_pindtabql: case kRtfKw_pindtabqr:
    case kRtfKw_pmartabqc: case kRtfKw_pmartabql: case kRtfKw_pmartabqr: {
      const int id = token->keyword.id;
      auto* ptab = RtfMem_New<RtfPositionalTab>(__LINE__);
      if (!ptab) return RtfMem_Failed(sizeof(RtfPositionalTab));
      // The fill comes from an earlier word such as \ptabldot, which therefore has to precede the
      // tab word.
      ptab->fill = story->ptabFill;
      // Example: \pmartabqr gives relativeTo 1, the margin, and alignment 3, right; \pindtabql
      // gives 2, the indent, and 1, left.
      ptab->relativeTo = (id == kRtfKw_pmartabqc || id == kRtfKw_pmartabql || id == kRtfKw_pmartabqr) ? 1 : 2;
      ptab->alignment = (id == kRtfKw_pindtabql || id == kRtfKw_pmartabql) ? 1
                        : (id == kRtfKw_pindtabqc || id == kRtfKw_pmartabqc) ? 2 : 3;
      RtfParagraph* paragraph = story->curParagraph;
      RtfRun* run = RtfTranslator_AddRun(document, story, kRtfRunPositionalTab, &status);
      if (!run) {
        RtfMem_Free(ptab, __LINE__);
        return status;
      }
      run->ptab = ptab;
      // The new run is already counted, so the one before it is at runCount - 2; a tab that opens
      // the paragraph has none.
      if (paragraph->runCount > 1) paragraph->runs[paragraph->runCount - 2].beforeNote = 1;
      ++paragraph->ptabCount;
      return VK_SUCCESS;
    }
    case kRtfKw_bullet: return RtfTranslator_InsertSymbol(document, story, 0x2022);
    case kRtfKw_emdash: return RtfTranslator_InsertSymbol(document, story, 0x2014);
    case kRtfKw_endash: return RtfTranslator_InsertSymbol(document, story, 0x2013);
    case kRtfKw_emspace: return RtfTranslator_InsertSymbol(document, story, 0x2003);
    case kRtfKw_enspace: return RtfTranslator_InsertSymbol(document, story, 0x2002);
    case kRtfKw_lquote: return RtfTranslator_InsertSymbol(document, story, 0x2018);
    case kRtfKw_rquote: return RtfTranslator_InsertSymbol(document, story, 0x2019);
    case kRtfKw_ldblquote: return RtfTranslator_InsertSymbol(document, story, 0x201C);
    case kRtfKw_rdblquote: return RtfTranslator_InsertSymbol(document, story, 0x201D);
    case kRtfKw_u: return RtfTranslator_ReadUnicode(document, reader, story, token);
    case kRtfKw_chftn: {
      RtfRun* run = RtfTranslator_AddRun(document, story, story->isEndnote ? kRtfRunEndnoteMark : kRtfRunFootnoteMark,
                                         &status);
      // The count covers the notes before this one, so after two notes the mark gets number 3. The
      // kind of mark depends on \ftnalt having been read first.
      if (run) run->noteNumber = static_cast<int16_t>(story->footnoteCount + 1);
      return status;
    }
    case kRtfKw_bin: {
      // Binary data belongs to the word before it; it is never text.
      if (!token->hasParam || param <= 0) return VK_SUCCESS;
      const int64_t target = reader->Tell() + param;
      // A length that runs past the end of the file is reported as a read error before the reader
      // moves.
      if (target > reader->fileSize) return VK_ERR_FILE_READ;
      return reader->Seek(target, 0) < 0 ? VK_ERR_FILE_READ : VK_SUCCESS;
    }
    case kRtfKw_ftnsep: return RtfTranslator_ReadFootnoteSeparator(reader, document, &document->footnoteSeparator);
    // These groups hold substitutes for readers without list numbering, nested tables or the newer
    // picture form; reading them as text would show the content twice.
    case kRtfKw_listtext:
    case kRtfKw_pntext:
    case kRtfKw_nonesttables:
    case kRtfKw_nonshppict:
      return RtfTranslator_SkipGroup(document, reader);
    default: break;
  }
  int handled = 0;
  status = RtfTranslator_TableWord(document, token, story, &handled);
  if (handled) return status;
  status = RtfTranslator_ReadPendingDestination(document, reader, token, story, &handled);
  if (handled) return status;
  // An unknown word in a group marked ignorable drops the rest of that group. Without the mark
  // just the word is ignored and the text after it is still read, as RTF asks of readers.
  if (g.ignorable) return RtfTranslator_SkipGroup(document, reader);
  return VK_SUCCESS;
}
