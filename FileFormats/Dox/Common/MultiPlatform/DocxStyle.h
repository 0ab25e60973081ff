// Styles of word/styles.xml: the style list, the default and base property
// sets, and the application of paragraph, character and table styles with
// their w:basedOn chains.
#ifndef VK_DOCX_STYLE_H
#define VK_DOCX_STYLE_H

#include <cstdint>

#include "DocxStructs.h"

struct DocxRunProps;
struct DocxParaProps;
struct DocxBorderSide;
struct GraphicsCellBorder;

constexpr int32_t kDocxStyleConditionCount = 13;  // 12 conditions, then wholeTable
// How many ancestors of one style are applied: longer chains are cut at
// their root end, and a cycle ends where it meets a style already taken.
constexpr int32_t kDocxMaxStyleChain = 256;

enum DocxStyleType { kDocxParagraphStyle = 0, kDocxCharacterStyle = 1, kDocxTableStyle = 2, kDocxNumberingStyle = 3 };

struct DocxStyleEntry {
  // What every application reads comes first, in one cache line with the
  // start of the id.
  int32_t ordinal;  // 1-based
  int32_t isDefault;
  int32_t type;  // DocxStyleType
  int32_t appliedAsBase;
  DocxNode paraProps;
  DocxNode runProps;
  DocxStyleEntry* next;
  char styleId[kDocxNameCapacity];
  char name[kDocxNameCapacity];
  char basedOn[kDocxNameCapacity];
  char link[kDocxNameCapacity];
  DocxNode tableProps;
  DocxNode cellProps;
  DocxNode rowProps;
  DocxNode conditions[kDocxStyleConditionCount];
};

// The conditional formats a table keeps of its style chain: the most derived
// style's set, empty slots included.
struct DocxTableStyleConditions {
  DocxNode conditions[kDocxStyleConditionCount];
};

void DocxStyleEntry_Copy(DocxStyleEntry* destination, const DocxStyleEntry* source);

// Reads the theme, then the styles part, then the default and base sets:
// 1, -1 memory, or the status callback's answer (-100).
int DocxStyle_LoadStyles(DocxDocument* document);
void DocxStyle_FreeStyles(DocxDocument* document);
// 1 and a copy in *out when found, else 0.
int DocxStyle_FindById(DocxDocument* document, const char* id, DocxStyleEntry* out);
// The entry in the list, or null.
const DocxStyleEntry* DocxStyle_Find(const DocxDocument* document, const char* id);
// 1, -1, or -100. Any record may be null.
int DocxStyle_ApplyStyle(DocxDocument* document, const char* id, DocxTableStyleConditions* table, DocxParaProps* para,
                         DocxRunProps* run);
int DocxStyle_ApplyParagraphStyle(DocxDocument* document, const DocxStyleEntry* style, DocxParaProps* para,
                                  DocxRunProps* run);
int DocxStyle_ApplyCharacterStyle(DocxDocument* document, const DocxStyleEntry* style, const char* excludedLink,
                                  DocxRunProps* run);
int DocxStyle_ApplyTableStyle(DocxDocument* document, const DocxStyleEntry* style, DocxTableStyleConditions* table,
                              DocxParaProps* para, DocxRunProps* run);
// One conditional format's w:pPr and w:rPr into the given records (style mode).
int DocxStyle_ApplyTableStyleProps(DocxDocument* document, DocxNode content, DocxParaProps* para, DocxRunProps* run);
// The w:numId of the style's w:numPr, or -1.
int32_t DocxStyle_NumIdOfStyle(DocxDocument* document, const char* id);

// ---- Table routines of the layout ----

// The index of the cell whose grid columns cover column start + offset, the
// cells' w:gridSpan values (0 or less counting as 1) summed from the first
// cell; start when no cell does or there are none.
int32_t DocxTable_FindCellAtColumn(const int32_t* gridSpans, int32_t cellCount, int32_t start, int32_t offset);
// A parsed border of style code 2 or more into a drawing border: present
// flag, colour and space as parsed, width in pixels at 150 dpi (1 below one
// point), pen style by code (0 past the table). Others leave it unchanged.
// The drawing pen style of a border-style code (0 for a code past the table).
int32_t Docx_BorderPenStyle(int32_t style);
void Docx_ConvertBorder(GraphicsCellBorder* drawing, const DocxBorderSide* border);

#endif
