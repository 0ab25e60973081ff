// Tables in web-settings divisions (w:divId): the divisions' margins taken
// by a table, where each division began on the page being rendered, and the
// division borders drawn round a division that a table or paragraph ends.
#ifndef VK_DOCX_TABLE_DIVISIONS_H
#define VK_DOCX_TABLE_DIVISIONS_H

#include <cstdint>

#include "DocxStructs.h"

struct DocxTableLayout;

// The division a body element lies in, 0 for none: a table's through its
// first row, a paragraph's through its properties.
int32_t DocxTable_DivisionOf(DocxNode element);

// The div chain of the paragraph or table before (before != 0) or after an
// element, what lies between skipped; empty when that block is in no div.
void DocxDivisions_NeighbourChain(DocxDocument* document, DocxNode element, int32_t before, DocxDivChain* chain);

// Whether a div chain holds the div; a margin read from the file kept within
// a page's reach (not finite: 0).
bool DocxDivisions_Holds(const DocxDivChain& chain, int32_t id);
double DocxDivisions_Bounded(double margin);

// Render: a paragraph entering divisions, placed below their top margins at
// document->y: the boxes of those begun with it begin there, as a table's.
void DocxDivisions_BeginBelowTop(DocxDocument* document, DocxNode paragraph);

// A table in a division takes the margins of the division and of the ones
// around it; the top margins of those the element before was not in yet
// come above it (d->y grows).
void DocxTable_EnterDivisions(DocxDocument* document, DocxNode table, DocxTableLayout* layout);

// Render: before each body element, the divisions it lies in are kept open
// with the y the first of their elements on the page began at.
void DocxTable_NoteDivisions(DocxDocument* document, DocxNode element, int32_t index);

// Render: after a table not floating that ends on this page at document->y,
// the boxes of the divisions it ends (the next paragraph or table is not in
// them) with their borders, outermost first. VK_SUCCESS or a drawing status.
int DocxTable_DrawEndedDivisions(DocxDocument* document, DocxNode table);

// Render: after a body paragraph ending on this page, whose last line ends
// at bottom, the boxes of the divisions it ends, an inner one closing above
// the bottom margin that parts it from the one round it.
int DocxDivisions_DrawEndedByParagraph(DocxDocument* document, DocxNode paragraph, double bottom);

#endif
