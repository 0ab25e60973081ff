// Footnote and endnote references: their marks, their numbering, and the
// layout of the notes they reach (measured while paginating, drawn at the
// page foot), with the separator line above a page's footnotes.
#ifndef VK_DOCX_NOTES_H
#define VK_DOCX_NOTES_H

#include <cstdint>

#include "DocxStructs.h"

// One endnote list: the document's, or one section's when endnotes go to
// the end of each section.
struct DocxEndnoteList {
  DocxNoteEntry* entries;  // {id, height, endnote number}
  int32_t count;
  int32_t capacity;
  int32_t nextNumber;
  int32_t lastPage;
  int32_t sectionIndex;
  double totalHeight;
};

// Marks are cut to this many bytes.
constexpr int32_t kDocxNoteMarkCapacity = 128;

int DocxParser_FootnoteReference(DocxDocument* document, DocxNode reference, DocxRunProps* run,
                                 DocxFlowContext* flow);
int DocxParser_EndnoteReference(DocxDocument* document, DocxNode reference, DocxRunProps* run,
                                DocxFlowContext* flow);
// Lay out the note of the id: 1 (height 0 for a missing id), -100, -7 when
// the notes part cannot be opened, or a layout failure.
int DocxParser_LoadFootnote(DocxDocument* document, int32_t noteId, double* height);
int DocxParser_LoadEndnotes(DocxDocument* document, int32_t noteId, double* height);
int DocxParser_LayoutFootnote(DocxDocument* document, DocxNode note, double* height, int32_t separator);
int DocxParser_LayoutEndnote(DocxDocument* document, DocxNode note, double* height);

// The mark of an endnote number in the endnote format: 0 decimal, 1 upper
// Roman, 3 upper letters, 4 lower letters, other lower Roman.
void DocxNotes_FormatEndnoteMark(int32_t number, int32_t format, char* out, int32_t capacity);
// Lays a note mark out as literal text (nothing while field text is
// collected): 1, or -100.
int DocxNotes_LayOutMark(DocxDocument* document, DocxFlowContext* flow, DocxRunProps* run, const char* mark);
// The list an endnote reference of the current section goes to (made on
// first use): null without memory.
DocxEndnoteList* DocxNotes_EndnoteList(DocxDocument* document);
// Render: draws the footnotes referenced on lines [firstLine, lastLine] of
// the paragraph laid out, from the top of the page's note area down. 1, -100.
int DocxNotes_DrawLineNotes(DocxDocument* document, int32_t firstLine, int32_t lastLine);
// The footnotes a table row's cells reference, in order: measured while
// paginating, drawn from the top of the page's note area while rendering
// (each shows its id as its mark), then no higher than *floor, which moves
// below them (given by the render's draw: DocxNotes_FloorBelow the table's
// rows on the page). Their total height and count; 1, -100.
int DocxNotes_LayOutRowNotes(DocxDocument* document, DocxNode row, double* height, int32_t* count,
                             double* floor = nullptr);
// The highest y a render draws footnotes at below text ending at textFoot:
// the separator's line lower.
double DocxNotes_FloorBelow(DocxDocument* document, double textFoot);
// Frees the paragraph layout's footnote list and the endnote lists.
void DocxNotes_Free(DocxDocument* document);

#endif
