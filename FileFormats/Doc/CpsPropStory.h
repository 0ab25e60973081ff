// Reading a story into layout records: the resolved property sets of each
// paragraph, run and table row, the records built from them, character
// kinds, measuring through the glyph cache, line heights, tab advances and
// the list labels of numbered paragraphs.
#ifndef VK_DOC_CPSPROPSTORY_H
#define VK_DOC_CPSPROPSTORY_H

#include <cstdint>
#include <vector>

#include "CpsProp.h"
#include "DocTextTypes.h"
#include "PropPars.h"
#include "Read.h"

// ---- property resolution ----
int32_t CpsProp_ResolveChp(DocReader* reader, const DocChpxRecord* chpx, DocChp* chp, int32_t paraIstd,
                           const DocPiece* piece);
int32_t CpsProp_ResolvePap(DocReader* reader, DocPap* pap, DocPapxRecord* papx, const DocPiece* piece);
// mode 2 leaves out the table-properties grpprl; iterator null starts from a
// copy of the reader's PAPX cursor.
int32_t CpsProp_ResolveTap(DocReader* reader, DocPapxRecord* scratch, const DocPap* pap, DocTap* tap, int32_t mode,
                           const DocBinTable* iterator);
void CpsProp_ApplyPrmToChp(uint8_t isprm, uint8_t operand, DocChp* chp);
void CpsProp_ApplyPrmToPap(uint8_t isprm, uint8_t operand, DocPap* pap);

int32_t CpsProp_AddChunkLimit(DocLayout* layout, int32_t index);

// One nested-table level: its row properties and the current row's first and last character.
struct DocTableState {
  DocTap tap;
  int32_t rowFirst, rowLast;
  int32_t rowOpen;
  int32_t rows;
  int32_t tapRead;
};
int32_t CpsProp_GrowTableLevels(DocTableState** array, int32_t* count, int32_t depth);
void CpsProp_FreeTableLevels(DocTableState* array, int32_t count);
DocSection* CpsProp_FindSectionForPosition(DocReader* reader, const DocStory* story, int32_t cp,
                                           DocSection* current);

// ---- records and kinds ----
int32_t CpsProp_BuildParaRecord(DocReader* reader, DocCharRecord* first, DocParaRecord* out, const DocPap* pap);
int32_t CpsProp_BuildRunRecord(DocReader* reader, DocRunRecord* out, const DocChp* chp);
int32_t Doc_DecodeBrc(DocBorder* out, const uint8_t* presenceAndBrc);
int32_t Doc_DecodeBrc80(DocBorder* out, uint32_t brc80);
int32_t CpsProp_DecodeParaBorders(DocBorder out[4], const DocPap* pap);
int32_t CpsProp_DecodeParaShading(DocShading* out, const DocPap* pap);
int32_t CpsProp_DecodeRunShading(DocShading* out, const DocChp* chp);
int32_t CpsProp_ClassifyChar(DocReader* reader, DocCharRecord* record, const DocPap* pap, int32_t cp);
int32_t Doc_IsEastAsianChar(uint16_t ch);
// No East Asian block lies below U+1100: most text never makes the call.
inline bool Doc_IsEastAsian(uint16_t ch) { return ch >= 0x1100 && Doc_IsEastAsianChar(ch); }
int32_t CpsProp_HideFieldCode(DocStory* story, int32_t limit, int32_t* index, int32_t* nested);

// ---- measuring ----
struct DocGlyphSlot {
  double width, fineWidth, lineHeight, height, ascent, descent;
  int32_t valid;
};
struct DocGlyphEntry {
  char face[256];
  int32_t size;
  int32_t style;  // bit 0 bold, bit 1 italic, bits 2-3 raised or lowered, bit 4 capitals, bit 5 small capitals
  DocGlyphSlot slots[256];
};
struct DocGlyphBucket {
  int32_t count;
  int32_t capacity;
  DocGlyphEntry* entries;
};
struct DocGlyphCache {
  DocGlyphBucket buckets[26];
  // The entry found last (runs repeat their font for many characters); null after a bucket grows.
  DocGlyphEntry* last;
  char lastFace[32];
};
void CpsProp_FreeGlyphCache(DocReader* reader);
// The text services' measuring context: the reader's fonts and engine at the layout's 150 dpi.
DocPageContext CpsProp_MeasureContext(DocReader* reader);
int32_t CpsProp_MeasureChar(DocReader* reader, DocCharRecord* record, DocRunRecord* run, const DrawFontDesc* font);
int32_t CpsProp_MeasureCharCached(DocReader* reader, DocCharRecord* record, DocRunRecord* run,
                                  const DrawFontDesc& font);
int32_t CpsProp_CopyGlyphMetrics(DocReader* reader, DocCharRecord* record, DocRunRecord* run, DocGlyphEntry* entry);
// The pair kerning of the run being read: its face's pairs, looked up once a run.
struct FontKerningFace;
struct DocRunKerning {
  int32_t run = -1;
  const FontKerningFace* face = nullptr;
};
// Pair kerning from the run's threshold up (its kerning size in half points),
// as word processors lay text out: the pair's adjustment goes to the first
// letter's advance. record is the character just measured, previous the one
// before it; runIndex is record's run.
void CpsProp_KernPair(DocReader* reader, DocRunKerning* kerning, DocCharRecord* previous, const DocCharRecord* record,
                      const DocRunRecord* run, int32_t runIndex);
// A line whose height the picture at `picture` gives, under the single and
// at-least rules, has the picture stand on the baseline with the descent of
// the line's text (its marks aside) below it: true with that descent, else
// false.
// How far a formula on the line reaches below the baseline past the text.
double CpsProp_FormulaLineExtra(const DocStory* story, int32_t first, int32_t last);
bool CpsProp_PictureLineDescent(const DocStory* story, int32_t picture, int32_t first, int32_t last, double* descent);
double CpsProp_LineHeight(const DocStory* story, int32_t first, int32_t alternate, double* extra, double resolution,
                          const DocSection* section, int32_t mode);
// Whether a line under the rule snaps to its section's line grid in the
// story's line mode (CpsProp_StoryLineMode), as CpsProp_LineHeight sets it.
bool CpsProp_SnapsToGrid(const DocSection* section, int32_t lineRule, int32_t mode);
// Whether the line's text stands in its section's grid rows: a snapped
// line's, and a double-spaced one's, whose height does not snap.
bool CpsProp_PlacedOnGrid(const DocSection* section, int32_t lineRule, int32_t mode);
// On a line grid a line's text stands centred in the grid rows its own
// ascent and descent need, as LibreOffice sets it: the room those rows leave
// is split evenly above and below the text, and what the spacing rule adds
// beyond them stays below. Returns that drop of the baseline (layout pixels)
// beyond the line's ascent; 0 for lines that do not snap and lines shorter
// than their rows.
double CpsProp_GridTextLead(const DocSection* section, int32_t lineRule, int32_t mode, double lineHeight, double ascent,
                            double descent);
// Off the grid, the room an at-least or exact spacing adds to a line (or
// takes from it) lies above its text, as LibreOffice sets it: at least
// stands the text on the line's foot, exactly puts the baseline four fifths
// down the line. Returns that drop of the baseline (layout pixels) beyond
// the line's ascent; 0 under the other rules.
double CpsProp_RuleTextDrop(int32_t lineRule, double lineHeight, double ascent, double descent);
// The character giving the line first..last its height (-1 when none does),
// with that height and the line's tallest ascent and descent (each may be
// null).
int32_t CpsProp_TallestChar(const DocStory* story, int32_t first, int32_t last, const DocSection* section,
                            double* height, double* ascent, double* descent);
// Room a following line of a paragraph under multiple spacing takes above
// its text (pixels, below 0 where it is shorter): the spacing's extra times
// the line's growth over the line before, as LibreOffice keeps a line's own
// extra between it and the line before, in every story. now and before are
// the tallest characters of the line and of the line before (-1, or out of
// the line, to find them; the line before then from its line end).
double CpsProp_LineLead(const DocStory* story, int32_t first, int32_t last, const DocSection* section, int32_t now,
                        int32_t before);
// The mode a story's lines are measured in, its read mode: 1 for the main
// story (the grid-snapping flag keeps its lines off the grid), 2 for headers
// and footers and 3 and 4 for text boxes (never snapped), 0 for notes.
int32_t CpsProp_StoryLineMode(const DocStory* story);
int32_t CpsProp_MeasureListLabelHeight(DocLayout* layout, const DocStory* story, int32_t index, double pair[2]);
double CpsProp_TabAdvance(DocReader* reader, DocStory* story, int32_t index, int32_t fine, int32_t mode,
                          double position, double offset);

// ---- lists ----
struct DocListNumber {
  int16_t ilfo;
  uint8_t level;
  uint8_t nfc;
  uint16_t textLength;
  uint16_t* text;
  uint8_t rgbxchNums[9];
  int32_t counters[9];
  uint8_t placeholderNfc[9];  // each placeholder in its own level's format (decimal for legal numbering)
  uint8_t legal;
  int32_t paragraphValue;
  uint8_t ixchFollow;
  uint8_t jc;
  DocChp chp;
  int32_t simple;
  int32_t nextLevelDecimal;
  DocListNumber* next;
};
// The label record a list paragraph's first character holds: the text
// drawing's label first, then what the layout keeps beside it.
struct DocListLabelRecord {
  DocListLabel label;
  uint8_t ixchFollow;  // 0 tab, 1 space, 2 nothing
  double advanceFine;
  double advance;
  uint8_t level;
  int16_t ilfo;
  int32_t simple;
  int32_t nextLevelDecimal;
};
// Every label the story reading hangs on a character is a DocListLabelRecord.
inline DocListLabelRecord* CpsProp_LabelRecord(DocListLabel* label) {
  return reinterpret_cast<DocListLabelRecord*>(label);
}
inline const DocListLabelRecord* CpsProp_LabelRecord(const DocListLabel* label) {
  return reinterpret_cast<const DocListLabelRecord*>(label);
}
int32_t CpsProp_AdvanceListCounters(DocReader* reader, DocPap* pap, const DocChp* markChp, int32_t value);
int32_t CpsProp_AttachListLabel(DocReader* reader, DocCharRecord* first);
int32_t CpsProp_BuildLabelRunRecord(DocReader* reader, DocListLabel* label, const DocChp* chp);
// The label as drawn: placeholders replaced by their counters in the level's format (UTF-16).
int32_t CpsProp_FormatListLabel(const DocListLabel* label, uint16_t* out, int32_t capacity);
double CpsProp_ListLabelWidth(DocReader* reader, const DocStory* story, int32_t index);
int32_t CpsProp_PlaceListLabel(DocReader* reader, DocStory* story, int32_t index, double pair[2]);
int32_t CpsProp_DocCoreListType(DocReader* reader, const DocListLabel* label);
void CpsProp_FreeListLabel(DocListLabel* label);

// ---- story reading ----
// A footnote reference's note: its text in the footnote story.
struct DocNoteRecord {
  int32_t first, last;
  int32_t index;
  double height;
  // The story holding the note's text: footnotes or endnotes.
  int32_t story;
  // Whether height was measured (it may be 0).
  int32_t measured;
};
// Lines of a note drawn on a later page than its reference's: the page
// (1-based), the note and its text's range there (first..limit - 1) and
// their height. Pagination stopped before the page keeps the pieces that
// wait for it with limit -1.
struct DocNotePiece {
  int32_t page;
  DocNoteRecord* note;
  int32_t first, limit;
  double height;
};
struct DocNotePieces {
  std::vector<DocNotePiece> pieces;
};
// The note's text story, and its character range clamped to that story
// (first..limit - 1; empty when the story has none of it).
DocStory* DocNote_Text(DocLayout* layout, const DocNoteRecord* note, int32_t* first, int32_t* limit);
struct DocTextCursor {
  const DocPiece* piece;
  DocBinTable papx;
  DocBinTable chpx;
  int64_t charsRead;
  int64_t bytesRead;
};
int32_t CpsProp_ReadParagraphs(DocReader* reader, DocStory* story, DocTextCursor* cursor, int32_t mode,
                               DocSection* section);
// Frees what the story reading hung on the characters (labels, notes), then the story.
void CpsProp_FreeStory(DocStory* story);

#endif
