// Document-core output: the parsed document walked into builder calls
// (sections, headers and footers, paragraphs, runs, fields, pictures,
// tables) instead of being paginated.
#ifndef VK_RTF_RTFDOCCORE_H
#define VK_RTF_RTFDOCCORE_H

#include <cstdint>

#include "DocBuilder.h"
#include "RtfModel.h"

struct RtfFieldInst;

// The field whose result runs are being emitted.
struct RtfPendingField {
  int32_t active;
  const char* instruction;
  const RtfFieldInst* field;
  int32_t level;  // field level of its result runs
  int32_t added;  // its check box or symbol is out: once a field
};

// Most grid columns of one table.
constexpr int32_t kRtfDocCoreMaxGrid = 149;

int RtfDocCore_Emit(RtfDocument* document);
int RtfDocCore_EmitHeadersFooters(RtfDocument* document, const RtfSection* section);
int RtfDocCore_EmitContent(RtfDocument* document, const RtfContentItem* items, int32_t count);
int RtfDocCore_EmitParagraph(RtfDocument* document, const RtfParagraph* paragraph, int32_t row, int32_t column);
int RtfDocCore_EmitRun(RtfDocument* document, const RtfParagraph* paragraph, int32_t runIndex,
                       RtfPendingField* pending);
int RtfDocCore_RunTextProps(RtfDocument* document, const RtfCharProps* props, int32_t fieldDepth,
                            RtfPendingField* pending);
int RtfDocCore_EmitTable(RtfDocument* document, const RtfContentItem* items, int32_t count, int32_t* rowIndex,
                         int32_t parentRow, int32_t parentColumn, int32_t nested);
void RtfDocCore_ParagraphProps(const RtfParaProps* props, DocBuilderParagraph* out);
void RtfDocCore_CharProps(const RtfCharProps* props, DocBuilderTextProps* out);
void RtfDocCore_PageSetup(const RtfSectionProps* geometry, DocBuilderPageSetup* out);
// 0..11, or a negative status.
int RtfDocCore_ListKind(const RtfDocument* document, int32_t listId);
// The hyperlink target of a HYPERLINK instruction: 1..1023 characters
// between its first pair of double quotes; 0 when there is none.
int RtfDocCore_HyperlinkTarget(const char* instruction, char* out, int32_t capacity);

#endif
