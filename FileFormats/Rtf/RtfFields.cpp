/*
 * Reads RTF field groups from the input and hangs the outcome on the run that starts the field.
 * RtfTranslator_Field adds the start run, lets RtfTranslator_ReadField collect the field, finds
 * the start run again, gives it the data and adds the end run. Nested fields recurse into
 * ReadField and share one RtfFieldInst: their instruction text goes into one string, with braces
 * marking the nesting, while flags, form data and results are kept per level. The outermost result
 * is parsed straight into the surrounding story, and deeper results become stories of their own
 * owned by their level. ReadField and RtfTranslator_ReadFormField step back onto their closing
 * brace, because the caller counts it.
 */
#include "RtfFields.h"

#include <cstring>

#include "RtfFilter.h"
#include "RtfGroupWalk.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "RtfStrings.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// List entries past this number are still read from the input, but their text is dropped.
constexpr int32_t kMaxFormListEntries = 100000;
constexpr int32_t kMaxSavedFlags = 256;

// Keeps the instruction terminated, with capacity covering length plus the final zero; text itself
// needs no terminator. Capacity starts at 64 and doubles, or jumps to the exact need: from 64, a
// need of 200 gives 200. If growing fails, the old buffer stays with the field.
int AppendInstruction(RtfFieldInst* field, const char* text, size_t length) {
  const size_t need = static_cast<size_t>(field->length) + length + 1;
  if (need > 0x7FFFFFF0u) return VK_ERR_FORMAT;
  if (need > field->capacity) {
    size_t grown = field->capacity ? static_cast<size_t>(field->capacity) * 2 : 64;
    if (grown < need) grown = need;
    char* bigger = static_cast<char*>(RtfMem_Realloc(field->instruction, grown, __LINE__));
    if (!bigger) return RtfMem_Failed(grown);
    field->instruction = bigger;
    field->capacity = static_cast<uint32_t>(grown);
  }
  std::memcpy(field->instruction + field->length, text, length);
  field->length += static_cast<uint32_t>(length);
  field->instruction[field->length] = 0;
  return VK_SUCCESS;
}

// Instruction bytes collected in the document's code page.
struct PendingBytes {
  // Bytes gather here before decoding because a double-byte code page can spread one character
  // over two hex escapes, which must not be decoded one by one.
  uint8_t bytes[1024];
  int32_t count = 0;
  // Must run before anything else appends to the instruction or searches it, or the text would be
  // out of order or incomplete. Code page 1252 is used when the document names none.
  int Flush(const RtfDocument* document, RtfFieldInst* field) {
    if (count == 0) return VK_SUCCESS;
    size_t length = 0;
    char* utf8 = RtfText_DecodeBytes(document->codePage > 0 ? document->codePage : 1252, bytes,
                                     static_cast<size_t>(count), &length);
    // Cleared before the failure check, so the same bytes cannot be appended twice.
    count = 0;
    if (!utf8) return RtfMem_Failed(sizeof bytes * 4);
    const int status = AppendInstruction(field, utf8, length);
    RtfStr_Free(utf8);
    return status;
  }
  int Add(const RtfDocument* document, RtfFieldInst* field, uint8_t b) {
    if (count == static_cast<int32_t>(sizeof bytes)) {
      const int status = Flush(document, field);
      if (status != VK_SUCCESS) return status;
    }
    bytes[count++] = b;
    return VK_SUCCESS;
  }
};

// Leaves the lists and texts empty, so the form can be filled or freed again afterwards.
void FreeForm(RtfFormFieldProps* form) {
  for (int32_t i = 0; i < form->listCount; ++i) RtfStr_Free(form->list[i]);
  RtfMem_Free(form->list, __LINE__);
  for (char*& text : form->texts) {
    RtfStr_Free(text);
    text = nullptr;
  }
  form->list = nullptr;
  form->listCount = form->listCapacity = 0;
}

// Text up to a brace or backslash as it stands, a final ";" removed.
int ReadFormText(RtfInputReader* reader, char** target) {
  char buffer[256];
  int32_t n = 0;
  const int status = RtfParser_ReadPlainText(reader, buffer, static_cast<int32_t>(sizeof buffer) - 1, &n, nullptr);
  if (status != VK_SUCCESS) return status;
  if (n > 0 && buffer[n - 1] == ';') --n;
  // A word that occurs twice replaces its earlier text, so the old string is released first.
  RtfStr_Free(*target);
  *target = nullptr;
  return RtfStr_Copy(target, static_cast<size_t>(n), buffer, 1);
}

// The run at `index` of the paragraph that holds the field start: the item
// remembered, or (when the result ran into a table) a cell of that row.
RtfRun* FindStartRun(RtfContentItem* items, int32_t itemCount, int32_t itemIndex, int32_t runIndex) {
  // itemIndex is the item count from before the result was read, which is where the then open
  // paragraph lands once it ends.
  if (itemIndex < 0 || itemIndex >= itemCount) return nullptr;
  RtfContentItem& item = items[itemIndex];
  if (item.kind == kRtfItemParagraph && item.paragraph && runIndex < item.paragraph->runCount)
    return &item.paragraph->runs[runIndex];
  if (item.kind == kRtfItemRow && item.row) {
    // Inside a row the remembered run index no longer applies. The first start run without field
    // data is taken; those that already have theirs are passed over.
    for (int32_t c = 0; c < item.row->cellCount; ++c) {
      RtfTableCell& cell = item.row->cells[c];
      for (int32_t i = 0; i < cell.itemCount; ++i) {
        RtfParagraph* p = cell.items[i].kind == kRtfItemParagraph ? cell.items[i].paragraph : nullptr;
        for (int32_t r = 0; p && r < p->runCount; ++r)
          if (p->runs[r].kind == kRtfRunFieldStart && !p->runs[r].field) return &p->runs[r];
      }
    }
  }
  return nullptr;
}
}  // namespace

// Accepts null and partly read fields, since levels counts only entries that were allocated.
// Stories parsed for nested results are owned by their entry and go with it.
void RtfFieldInst_Free(RtfFieldInst* field) {
  if (!field) return;
  RtfMem_Free(field->instruction, __LINE__);
  for (int32_t i = 0; field->entries && i < field->levels; ++i) {
    RtfFieldEntry& entry = field->entries[i];
    if (entry.result) {
      RtfParserState_Free(entry.result);
      RtfMem_Free(entry.result, __LINE__);
    }
    FreeForm(&entry.form);
  }
  RtfMem_Free(field->entries, __LINE__);
  RtfMem_Free(field, __LINE__);
}

int RtfTranslator_SkipDataField(RtfDocument* document, RtfInputReader* reader) {
  auto onWord = [&](const RtfToken& token) -> int {
    if (token.keyword.id == kRtfKw_bin && token.hasParam && token.param > 0) {
      // Raw binary may contain brace bytes, so it is jumped over rather than scanned. \bin500 read
      // up to position 1200 continues at 1700; a target past the end of the file is an error.
      const int64_t target = reader->Tell() + token.param;
      if (target > reader->fileSize || reader->Seek(target, 0) < 0) return VK_ERR_FILE_READ;
    }
    return VK_SUCCESS;
  };
  return RtfTranslator_ReadGroupWords(document, reader, onWord, [](uint8_t) -> int { return VK_SUCCESS; });
}

// Starts inside the group, hence depth 1. A text word only sets target; the next plain text is
// stored there and target is cleared, so in {\*\ffname Check1} the name receives "Check1".
int RtfTranslator_ReadFormField(RtfInputReader* reader, RtfParserState* story, RtfFormFieldProps* form) {
  // The position in this table is the index into form->values. RtfFieldPage.cpp reads positions 4,
  // 9 and 10 by number, so the order must not change on its own.
  static const int kValueWords[kRtfFormFieldValues] = {
      kRtfKw_fftype, kRtfKw_ffownhelp,    kRtfKw_ffownstat, kRtfKw_ffprot, kRtfKw_ffsize,   kRtfKw_fftypetxt,
      kRtfKw_ffrecalc, kRtfKw_ffhaslistbox, kRtfKw_ffmaxlen, kRtfKw_ffhps, kRtfKw_ffdefres, kRtfKw_ffres};
  static const int kTextWords[kRtfFormFieldTexts] = {kRtfKw_ffname,     kRtfKw_ffdeftext,  kRtfKw_ffformat,
                                                     kRtfKw_ffhelptext, kRtfKw_ffstattext, kRtfKw_ffentrymcr,
                                                     kRtfKw_ffexitmcr};
  int32_t depth = 1;
  char** target = nullptr;
  for (;;) {
    const int64_t pos = reader->Tell();
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      // A word whose group closes without text must not claim the text of the next group.
      target = nullptr;
      if (--depth == 0) {
        // The brace goes back to the input because ReadField counts it as the end of the group it
        // opened.
        reader->Seek(-1, 1);
        return VK_SUCCESS;
      }
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepState(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      const int id = token.keyword.id;
      for (int i = 0; i < kRtfFormFieldValues; ++i)
        if (kValueWords[i] == id) form->values[i] = static_cast<int16_t>(token.param);
      for (int i = 0; i < kRtfFormFieldTexts; ++i)
        if (kTextWords[i] == id) target = &form->texts[i];
      if (id == kRtfKw_ffl) {
        target = nullptr;
        if (form->listCount >= kMaxFormListEntries) continue;
        if (form->listCount >= form->listCapacity) {
          // Capacity runs 8, 16, 32 and so on.
          const int32_t grown = form->listCapacity ? form->listCapacity * 2 : 8;
          auto* bigger = static_cast<char**>(RtfMem_Realloc(form->list, sizeof(char*) * grown, __LINE__));
          if (!bigger) return RtfMem_Failed(sizeof(char*) * grown);
          form->list = bigger;
          form->listCapacity = grown;
        }
        // The slot is nulled and counted before its text is read, so a failed read leaves a list
        // that FreeForm can walk. An entry without text stays null.
        form->list[form->listCount] = nullptr;
        target = &form->list[form->listCount++];
      }
    } else {
      // The byte already taken is the first of the text, so the reader steps back to it. Text that
      // no word asked for is read into ignored and released.
      reader->Seek(pos, 0);
      char* ignored = nullptr;
      status = ReadFormText(reader, target ? target : &ignored);
      RtfStr_Free(ignored);
      if (status != VK_SUCCESS) return status;
      target = nullptr;
    }
  }
}

namespace {

// The values a hyperlink style may change, saved when a field starts.
struct LinkValues {
  int32_t underline;
  uint32_t color;
  uint32_t underlineColor;
  int32_t underlineKind;
};

LinkValues SaveLinkValues(const RtfCharProps& c) { return {c.underline, c.color, c.underlineColor, c.underlineKind}; }

void RestoreLinkValues(RtfCharProps* c, const LinkValues& v) {
  c->underline = v.underline;
  c->color = v.color;
  c->underlineColor = v.underlineColor;
  c->underlineKind = v.underlineKind;
}

// A case-sensitive search through the whole instruction gathered so far, not just its first word:
// "TOC" is found, but "_Toc12" is no match.
bool InstructionHas(const RtfFieldInst* field, const char* word) {
  return field->instruction && std::strstr(field->instruction, word) != nullptr;
}

// A hyperlink inside a table of contents: the "Hyperlink" character style's
// values go to the layout context for the character reader; true when the
// style exists.
bool UseTocLinkStyle(RtfDocument* document, RtfParserState* story) {
  if (!document->layout) return false;
  const RtfStyle* style = document->styles;
  while (style && !(style->name && (std::strcmp(style->name, "Hyperlink") == 0 ||
                                    std::strcmp(style->name, "hyperlink") == 0)))
    style = style->next;
  if (!style) return false;
  RtfCharProps fresh;
  RtfCharProps_Reset(&fresh);
  // Replaying the style must not move the story's associated-font state.
  RtfGroupState& g = story->group;
  // CharacterWord works on the story as well as on fresh, so these values are saved around the
  // replay and put back after it.
  const int32_t mode = g.assocMode, target = story->borderTarget;
  const int16_t low = g.lowFont, high = g.highFont, lowSize = g.lowFontSize, highSize = g.highFontSize;
  for (int32_t i = 0; i < style->tokenCount; ++i)
    if (style->tokens[i].keyword.group == kRtfGroupCharacter)
      RtfTranslator_CharacterWord(document, story, &style->tokens[i], &fresh);
  g.assocMode = mode;
  story->borderTarget = target;
  g.lowFont = low, g.highFont = high, g.lowFontSize = lowSize, g.highFontSize = highSize;
  RtfTocLinkStyle& toc = document->layout->tocLink;
  toc.style = style->number;
  toc.underline = fresh.underline;
  toc.color = fresh.color;
  toc.underlineColor = fresh.underlineColor;
  toc.underlineKind = fresh.underlineKind;
  return true;
}

}  // namespace

int RtfTranslator_ReadField(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                            RtfFieldInst* field) {
  // Taken before the instruction is read, because formatting words inside it change the story's
  // character properties.
  const LinkValues savedLink = SaveLinkValues(story->group.charProps);
  // Bounds the recursion for fields nested within instructions.
  if (field->levels >= kRtfMaxStoryDepth) return VK_ERR_FORMAT;
  auto* entries = static_cast<RtfFieldEntry*>(
      RtfMem_Realloc(field->entries, sizeof(RtfFieldEntry) * (static_cast<size_t>(field->levels) + 1), __LINE__));
  if (!entries) return RtfMem_Failed(sizeof(RtfFieldEntry) * (static_cast<size_t>(field->levels) + 1));
  field->entries = entries;
  // The level is counted only once its entry exists, and the entry is zeroed at once, so
  // RtfFieldInst_Free can clean up after a failure at any later point.
  const int32_t level = field->levels++;
  std::memset(&field->entries[level], 0, sizeof(RtfFieldEntry));
  // Only field boundaries put braces into the text; plain groups inside the instruction leave
  // none. A PAGE field nested in an IF thus reads "{IF {PAGE} = 1 ...}".
  int status = AppendInstruction(field, "{", 1);
  if (status != VK_SUCCESS) return status;
  int32_t depth = 1;
  // Indexed by group depth: the group opened at depth 1 stores its flag in saved[1], and its
  // closing brace brings the depth back to 1 and reads it again. Groups nested deeper than the
  // array keep the current flag.
  int32_t saved[kMaxSavedFlags] = {};
  PendingBytes pending;
  for (;;) {
    uint8_t b = 0;
    status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    // Line breaks in the RTF source are not content, and raw tabs are dropped with them.
    if (b == '\t' || b == '\r' || b == '\n') continue;
    if (b == '{' || b == '}' || b == '\\') {
      const int64_t pos = reader->Tell();
      if (b == '\\') {
        // A hex escape or a literal escape stays part of the text.
        RtfToken token;
        // Reading a word may change dataMode, so the value from before is restored.
        const int32_t mode = story->group.dataMode;
        status = RtfParser_ReadControlWord(reader, story, &token);
        story->group.dataMode = mode;
        if (status != VK_SUCCESS) return status;
        if (token.keyword.id == kRtfKw_Hex) {
          uint8_t byte = 0;
          status = RtfParser_ReadHexPair(reader, &byte);
          if (status == VK_SUCCESS) status = pending.Add(document, field, byte);
          if (status != VK_SUCCESS) return status;
          continue;
        }
        if (token.literal) {
          const char c = token.text[0];
          // \~ becomes an ordinary space, \- disappears, and other literals stand for themselves:
          // \\l in the input gives the switch \l.
          if (c != '-') status = pending.Add(document, field, static_cast<uint8_t>(c == '~' ? ' ' : c));
          if (status != VK_SUCCESS) return status;
          continue;
        }
        // A nested field appends to the same instruction, and the result branch searches it, so
        // waiting bytes must be in place first.
        status = pending.Flush(document, field);
        if (status != VK_SUCCESS) return status;
        const int id = token.keyword.id;
        // Fetched anew for each word, because a nested ReadField reallocates the array and would
        // leave an older reference dangling.
        RtfFieldEntry& entry = field->entries[level];
        if (token.keyword.group == kRtfGroupCharacter) {
          RtfTranslator_CharacterWord(document, story, &token, &story->group.charProps);
        } else if (id == kRtfKw_datafield) {
          status = RtfTranslator_SkipDataField(document, reader);
        } else if (id == kRtfKw_field) {
          status = RtfTranslator_ReadField(document, reader, story, field);
        } else if (id == kRtfKw_flddirty) {
          entry.dirty = 1;
        } else if (id == kRtfKw_fldedit) {
          entry.edit = 1;
        } else if (id == kRtfKw_fldlock) {
          entry.locked = 1;
        } else if (id == kRtfKw_fldpriv) {
          entry.priv = 1;
        } else if (id == kRtfKw_fldinst) {
          // \* usually precedes \fldinst and marks the group ignorable; without this reset, the
          // next unhandled word would skip the rest of the instruction.
          story->group.ignorable = 0;
        } else if (id == kRtfKw_fldrslt) {
          if (document->storyDepth >= kRtfMaxStoryDepth) return VK_ERR_FORMAT;
          if (level == 0) {
            // The outermost result is text of the story itself.
            const int32_t savedDepth = story->depth, savedFlush = story->noFinalFlush;
            const int32_t savedToc = story->inTocField, savedTocStyle = story->tocHyperlinkStyle;
            // Counting restarts at 0 for this parse, so a depth of 0 afterwards shows that the
            // result group was closed and not cut off by the end of input.
            story->depth = 0;
            story->noFinalFlush = 1;
            // Tested before the TOC check below sets the flag, so it holds only for links inside
            // the result of an enclosing table of contents.
            if (story->inTocField == 1 && InstructionHas(field, "HYPERLINK") && UseTocLinkStyle(document, story)) {
              story->tocHyperlinkStyle = 1;
              RestoreLinkValues(&story->group.charProps, savedLink);
            }
            // Set before parsing so that fields inside the result see it; the saved value returns
            // afterwards.
            if (InstructionHas(field, "TOC")) story->inTocField = 1;
            status = RtfParser_PushGroup(document, story);
            if (status == VK_SUCCESS) {
              ++document->storyDepth;
              status = RtfParser_Parse(document, reader, story);
              --document->storyDepth;
            }
            const bool closed = story->depth == 0;
            story->inTocField = savedToc;
            story->tocHyperlinkStyle = savedTocStyle;
            story->depth = savedDepth;
            story->noFinalFlush = savedFlush;
            // The parse consumed the closing brace, and this loop still has to count it.
            if (status == VK_SUCCESS && closed && reader->Seek(-1, 1) < 0) status = VK_ERR_FILE_READ;
          } else if (field->entries[level].result) {
            // A level keeps its first result.
            status = RtfTranslator_SkipGroup(document, reader);
          } else {
            RtfParserState* result = RtfTranslator_NewStory(document, &status);
            if (result) {
              // Attached before parsing, so the field already owns the story and frees it if the
              // parse fails.
              field->entries[level].result = result;
              status = RtfTranslator_ParseStory(document, reader, result);
            }
          }
        } else if (id == kRtfKw_formfield) {
          entry.hasFormField = 1;
          status = RtfTranslator_ReadFormField(reader, story, &entry.form);
        } else if (id != kRtfKw_Ignorable && story->group.ignorable) {
          status = RtfTranslator_SkipGroup(document, reader);
        }
        if (status != VK_SUCCESS) return status;
        continue;
      }
      (void)pos;
      status = pending.Flush(document, field);
      if (status != VK_SUCCESS) return status;
      if (b == '{') {
        if (depth < kMaxSavedFlags) saved[depth] = story->group.ignorable;
        ++depth;
      } else {
        --depth;
        if (depth < kMaxSavedFlags) story->group.ignorable = saved[depth];
        if (depth == 0) {
          // Written only at the field's own closing brace, matching the one appended on entry.
          status = AppendInstruction(field, "}", 1);
          if (status != VK_SUCCESS) return status;
          if (reader->Seek(-1, 1) < 0) return VK_ERR_FILE_READ;
          return Rtf_StatusCheck(document->statusRecord);
        }
      }
      continue;
    }
    status = pending.Add(document, field, b);
    if (status != VK_SUCCESS) return status;
  }
}

int RtfTranslator_Field(RtfDocument* document, RtfInputReader* reader, RtfParserState* story) {
  int status = VK_SUCCESS;
  RtfRun* start = RtfTranslator_AddRun(document, story, kRtfRunFieldStart, &status);
  if (!start) return status;
  start->fieldDepth = 0;
  // An index is kept instead of the pointer, because reading the result can add runs and move the
  // array.
  const int32_t runIndex = story->curParagraph->runCount - 1;
  const bool inCell = story->inTable && story->tableLevel == 1 && story->curRow->cells &&
                      story->curRow->cellCount < story->curRow->cellCapacity;
  RtfTableCell* cell = inCell ? &story->curRow->cells[story->curRow->cellCount] : nullptr;
  // Shows later whether paragraphs ended meanwhile: with 5 items before and 6 after, the start run
  // is in item 5.
  const int32_t itemCount = cell ? cell->itemCount : story->itemCount;
  auto* field = RtfMem_New<RtfFieldInst>(__LINE__);
  if (!field) return RtfMem_Failed(sizeof(RtfFieldInst));
  ++story->fieldDepth;
  status = RtfTranslator_ReadField(document, reader, story, field);
  if (status != VK_SUCCESS) {
    // No run owns the field yet, so it is released here, and the depth count is undone.
    RtfFieldInst_Free(field);
    --story->fieldDepth;
    return status;
  }
  // The result may have ended paragraphs: find the start run again.
  RtfRun* run = nullptr;
  // The cell array may have moved and the current cell may have advanced, so the pointer is
  // derived again; when the row has no cell left, the first one is used.
  if (cell && story->curRow->cells) cell = &story->curRow->cells[story->curRow->cellCount < story->curRow->cellCapacity
                                                                    ? story->curRow->cellCount
                                                                    : 0];
  RtfContentItem* items = cell ? cell->items : story->items;
  const int32_t count = cell ? cell->itemCount : story->itemCount;
  if (count > itemCount) run = FindStartRun(items, count, itemCount, runIndex);
  else if (runIndex < story->curParagraph->runCount) run = &story->curParagraph->runs[runIndex];
  if (run && run->kind == kRtfRunFieldStart && !run->field) {
    // Ownership passes to the run. If no matching start run was found, the field is freed below,
    // and its result text stays in the story.
    run->field = field;
    // The start run takes on the formatting that words in the instruction left on the story, since
    // the run was created before they were read.
    RtfCharProps_Copy(&run->charProps, &story->group.charProps);
    run->deleted = static_cast<uint32_t>(story->group.deleted);
  } else {
    RtfFieldInst_Free(field);
  }
  // Added even when the field data was dropped, so the start run still gets its partner.
  RtfRun* end = RtfTranslator_AddRun(document, story, kRtfRunFieldEnd, &status);
  --story->fieldDepth;
  return end ? VK_SUCCESS : status;
}
