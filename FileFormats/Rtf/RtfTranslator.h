// The translator: every control word the tokenizer reads is routed here by
// its keyword group, and the words of group 0 build the content model
// (paragraph, page, column and section ends, symbols, Unicode text, tabs)
// and open the destinations.
#ifndef VK_RTF_RTFTRANSLATOR_H
#define VK_RTF_RTFTRANSLATOR_H

#include <cstdint>

#include "RtfKeywords.h"

struct RtfDocument;
struct RtfParserState;
struct RtfInputReader;
struct RtfParagraph;
struct RtfTableRow;
struct RtfRun;
struct RtfCharProps;
struct RtfParaProps;
struct RtfDocSettings;
struct RtfSectionProps;
struct RtfRowProps;
struct RtfCellProps;
struct RtfBorder;
struct RtfFootnoteSeparator;

// 1 to go on, 2 to stop early (information only), or a failure.
int RtfTranslator_DispatchToken(RtfDocument* document, RtfInputReader* reader, RtfToken* token,
                                RtfParserState* story);
int RtfTranslator_OtherWord(RtfDocument* document, RtfInputReader* reader, RtfToken* token, RtfParserState* story);
// Skips to the closing brace of the current group and puts it back.
int RtfTranslator_SkipGroup(RtfDocument* document, RtfInputReader* reader);
int RtfTranslator_InsertSymbol(RtfDocument* document, RtfParserState* story, uint32_t codeUnit);
// A run of \u words (the first one's token given) as one text run.
int RtfTranslator_ReadUnicode(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                              const RtfToken* token);
int RtfTranslator_EndParagraph(RtfDocument* document, RtfParserState* story);
int RtfTranslator_EndParagraphWithBreak(RtfDocument* document, RtfParserState* story, int32_t breakKind);
int RtfTranslator_EndSection(RtfDocument* document, RtfParserState* story);
int RtfTranslator_ReadFootnoteSeparator(RtfInputReader* reader, RtfDocument* document,
                                        RtfFootnoteSeparator* separator);

// The paragraph's properties, mark and deleted state from the story.
int RtfTranslator_StoreParagraphProps(RtfParserState* story, RtfParagraph* paragraph);
// Appends a content item; the item owns what it is given from then on.
int RtfTranslator_AppendItem(RtfDocument* document, RtfParserState* story, int32_t kind, RtfParagraph* paragraph,
                             RtfTableRow* row, int32_t* breakKind);
// A new run of that kind at the end of the current paragraph, with the
// story's character properties, field depth and deleted state; null with
// *status set on failure.
RtfRun* RtfTranslator_AddRun(RtfDocument* document, RtfParserState* story, uint8_t kind, int* status);

// Property readers: each takes one word of its group into the record.
int RtfTranslator_CharacterWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                                RtfCharProps* props);
int RtfTranslator_ParagraphWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                                RtfParaProps* props);
int RtfTranslator_DocumentWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                               RtfDocSettings* settings);
int RtfTranslator_SectionWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                              RtfSectionProps* props);
int RtfTranslator_RowWord(RtfDocument* document, RtfParserState* story, const RtfToken* token, RtfRowProps* props);
int RtfTranslator_CellWord(RtfDocument* document, RtfParserState* story, const RtfToken* token, RtfCellProps* cell,
                           int32_t* cellCount);
int RtfTranslator_BorderWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                             RtfBorder* border);

// Table words (\\trowd, \\intbl, \\itap, \\cell, \\row, \\nestcell, \\nestrow,
// \\tcelld); *handled is 0 for other words.
int RtfTranslator_TableWord(RtfDocument* document, const RtfToken* token, RtfParserState* story, int* handled);
// \\par inside a table: the paragraph goes into the current cell.
int RtfTranslator_EndTableParagraph(RtfDocument* document, RtfParserState* story);
int RtfTable_ExtendVerticalMerge(struct RtfContentItem* items, int32_t itemCount, int32_t cellIndex,
                                 int32_t rightEdge);
void RtfTableRow_MarkMergeEnds(RtfTableRow* previous, const RtfTableRow* row, int32_t cellIndex);
void RtfTableRow_FindCoveredCells(const RtfTableRow* row, int32_t cellIndex, const RtfTableRow* previous,
                                  int32_t* first, int32_t* last);
int RtfTableRow_FindCellByEdge(int32_t rightEdge, const RtfTableRow* row);

// Stories of their own: a new one from the document's defaults, and the
// read loop over one up to its closing brace (put back for the caller).
RtfParserState* RtfTranslator_NewStory(RtfDocument* document, int* status);
int RtfTranslator_ParseStory(RtfDocument* document, RtfInputReader* reader, RtfParserState* story);
// \\footnote: *handled is 0 where notes are not kept (the text then stays).
int RtfTranslator_ReadFootnote(RtfDocument* document, RtfInputReader* reader, RtfParserState* body, int* handled);
int RtfTranslator_ReadHeaderFooter(RtfDocument* document, RtfInputReader* reader, int slotIndex);

// Destinations whose own readers are not built yet: read past or ignored.
// *handled is 0 when the word is none of them.
int RtfTranslator_ReadPendingDestination(RtfDocument* document, RtfInputReader* reader, const RtfToken* token,
                                         RtfParserState* story, int* handled);

#endif
