// Readers of the table-stream structures of a Word binary document: the file
// information block, the piece table, the formatted disk pages of character
// and paragraph exceptions, the style sheet and the font table.
#ifndef VK_DOC_FIBPROP_H
#define VK_DOC_FIBPROP_H

#include <cstdint>

#include "Read.h"

int32_t FIBProp_ReadFib(DocReader* reader);
// Adds step to *offset when the sum stays within limit (then 1), else 0.
int32_t PropPars_AdvanceWithin(uint32_t* offset, uint32_t limit, uint32_t step);

int32_t FIBProp_ReadPieceTable(DocReader* reader);
void FIBProp_FreePieceTable(DocPiece* head);

int32_t FIBProp_ReadChpxBinTable(DocReader* reader);
int32_t FIBProp_ReadPapxBinTable(DocReader* reader);
int32_t FIBProp_ReadNextPapx(DocReader* reader, DocBinTable* table, DocPapxRecord* out);
int32_t FIBProp_GetNextPapx(DocReader* reader, DocBinTable* table, DocPapxRecord* out);
int32_t FIBProp_ReadNextChpx(DocReader* reader, DocBinTable* table, DocChpxRecord* out);
int32_t FIBProp_ReadChpx(DocReader* reader, const DocRun* run, DocChpxRecord* out);
int32_t FIBProp_BuildChpxRunMap(DocReader* reader);
void FIBProp_FreeChpxBinTable(DocReader* reader);
void FIBProp_FreePapxBinTable(DocReader* reader);

int32_t FIBProp_ReadStyleSheet(DocReader* reader);
int32_t FIBProp_ReadStyle(DocReader* reader, DocStyle* style);
int32_t FIBProp_ResolveStyles(DocReader* reader);
int32_t FIBProp_ApplyCharStyle(DocReader* reader, uint32_t istd, DocChp* chp);
void FIBProp_FreeStyleSheet(DocStyle* styles, int32_t count);

int32_t FIBProp_ReadFontTable(DocReader* reader);
void FIBProp_FreeFontTable(DocFont* fonts, int32_t count);

#endif
