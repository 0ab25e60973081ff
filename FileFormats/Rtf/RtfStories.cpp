// Destinations with a story of their own: footnotes and endnotes, headers
// and footers. The read loop parses each into its story; stories nest at
// most kRtfMaxStoryDepth deep.
#include <cstring>

#include "RtfFilter.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

int RtfTranslator_ParseStory(RtfDocument* document, RtfInputReader* reader, RtfParserState* story) {
  if (document->storyDepth >= kRtfMaxStoryDepth) return VK_ERR_FORMAT;
  ++document->storyDepth;
  story->depth = 1;
  int status = RtfParser_Parse(document, reader, story);
  --document->storyDepth;
  if (status != VK_SUCCESS) return status;
  // The closing brace the story ended at belongs to the caller's group.
  if (story->depth == 0 && reader->Seek(-1, 1) < 0) return VK_ERR_FILE_READ;
  return VK_SUCCESS;
}

RtfParserState* RtfTranslator_NewStory(RtfDocument* document, int* status) {
  auto* story = RtfMem_New<RtfParserState>(__LINE__);
  if (!story) {
    *status = RtfMem_Failed(sizeof(RtfParserState));
    return nullptr;
  }
  *status = RtfDocument_InitBodyState(document, story);
  if (*status != VK_SUCCESS) {
    RtfParserState_Free(story);
    RtfMem_Free(story, __LINE__);
    return nullptr;
  }
  return story;
}

int RtfTranslator_ReadFootnote(RtfDocument* document, RtfInputReader* reader, RtfParserState* body, int* handled) {
  RtfParagraph* paragraph = body->curParagraph;
  // Only the body keeps notes, and only behind a run; elsewhere the note's
  // text is text of the story.
  *handled = body->footnotesAllowed && paragraph && paragraph->runCount > 0;
  if (!*handled) return VK_SUCCESS;
  // Each note is a story of its own: beyond the limit notes are read past,
  // so that a hostile file's notes cannot take gigabytes.
  if (body->footnoteCount >= kRtfMaxNotes) return RtfTranslator_SkipGroup(document, reader);
  int status = VK_SUCCESS;
  RtfParserState* story = RtfTranslator_NewStory(document, &status);
  if (!story) return status;
  story->footnoteCount = body->footnoteCount;
  story->inFootnote = 1;
  auto* note = RtfMem_New<RtfNote>(__LINE__);
  if (!note) {
    RtfParserState_Free(story);
    RtfMem_Free(story, __LINE__);
    return RtfMem_Failed(sizeof(RtfNote));
  }
  note->story = story;
  RtfRun* run = RtfTranslator_AddRun(document, body, kRtfRunFootnote, &status);
  if (!run) {
    RtfParserState_Free(story);
    RtfMem_Free(story, __LINE__);
    RtfMem_Free(note, __LINE__);
    return status;
  }
  run->note = note;
  status = RtfTranslator_ParseStory(document, reader, story);
  if (status != VK_SUCCESS) return status;
  // The run array may have moved while the note was read.
  paragraph = body->curParagraph;
  run = &paragraph->runs[paragraph->runCount - 1];
  RtfCharProps_Copy(&run->charProps, &body->group.charProps);
  run->fieldDepth = static_cast<int16_t>(body->fieldDepth);
  run->deleted = static_cast<uint32_t>(body->group.deleted);
  if (paragraph->runCount > 1) {
    RtfRun& before = paragraph->runs[paragraph->runCount - 2];
    before.beforeNote = 1;
    if (story->isEndnote && before.kind == kRtfRunFootnoteMark) before.kind = kRtfRunEndnoteMark;
  }
  if (story->isEndnote) run->kind = kRtfRunEndnote;
  ++body->footnoteCount;
  return Rtf_StatusCheck(document->statusRecord);
}

int RtfTranslator_ReadHeaderFooter(RtfDocument* document, RtfInputReader* reader, int slotIndex) {
  if (!document->sections || document->sectionCount < 1) return VK_ERR_FORMAT;
  RtfSection& section = document->sections[document->sectionCount - 1];
  section.hasHeaderOrFooter = 1;
  if (slotIndex < kRtfFooter) section.hasHeader = 1;
  RtfHeaderSlot& slot = section.slots[slotIndex];
  if (slot.owned && slot.record) {
    RtfHeaderFooter_Free(slot.record);
    RtfMem_Free(slot.record, __LINE__);
  }
  slot = RtfHeaderSlot{};
  auto* record = RtfMem_New<RtfHeaderFooter>(__LINE__);
  if (!record) return RtfMem_Failed(sizeof(RtfHeaderFooter));
  slot.record = record;
  slot.owned = 1;
  int status = VK_SUCCESS;
  record->story = RtfTranslator_NewStory(document, &status);
  if (!record->story) return status;
  record->story->group.charProps.font = document->defaultFont;
  record->story->group.charProps.codePage = document->codePage;
  status = RtfTranslator_ParseStory(document, reader, record->story);
  if (status != VK_SUCCESS) return status;
  return Rtf_StatusCheck(document->statusRecord);
}
