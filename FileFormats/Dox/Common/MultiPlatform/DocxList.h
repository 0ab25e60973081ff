// Numbering of word/numbering.xml: abstract definitions with their level
// counters, instances with their start overrides, and the label text of a
// numbered paragraph.
#ifndef VK_DOCX_LIST_H
#define VK_DOCX_LIST_H

#include <cstdint>

#include "DocxPageItems.h"
#include "DocxStructs.h"

struct DocxLoadContext;
struct DocxParaProps;
struct DocxFlowContext;

struct DocxLevelOverride {
  int32_t level;
  int32_t startOverride;  // -1 when absent
  DocxNode levelNode;     // its w:lvl, or null
  int32_t applied;
};

struct DocxNumInstance {
  int32_t abstractId;
  int32_t numId;
  int32_t abstractIndex;  // into the document's definitions, -1 none
  DocxLevelOverride* overrides;
  int32_t overrideCount;
};

// The working record of one level.
struct DocxListLevel {
  char levelText[kDocxNameCapacity];
  int32_t numberFormat;
  int32_t start;
  int32_t hasStart;
  int32_t suffix;  // 0 tab, 1 blank, 2 nothing
  char paraStyle[kDocxNameCapacity];
  DocxNode runProps;  // first child of the level's w:rPr
  int32_t rightJustified;
};

// The document's list state: the label to lay out next and the numbering part.
struct DocxListState {
  char labelText[kDocxNameCapacity];
  int32_t numId;
  int32_t level;
  DocxNode runProps;
  int32_t suffix;
  char paraStyle[kDocxNameCapacity];
  int32_t roman;
  int32_t labelShift;
  int32_t rightJustified;
  int32_t numberFormat;
  int32_t lastAbstractId;
  int32_t lastLabelLevel;
  // The last labels the pagination counted, oldest first: a page that opens
  // before their elements gives their counters back (its render counts them).
  struct Counted {
    int32_t element, abstractIndex, level, before;
  } counted[64];
  int32_t countedCount;
  DocxPart part;
  DocxNode root;  // w:numbering, or null
};

enum : int32_t {
  kDocxNumFormatDecimal = 0,
  kDocxNumFormatUpperRoman = 1,
  kDocxNumFormatLowerRoman = 2,
  kDocxNumFormatUpperLetter = 3,
  kDocxNumFormatLowerLetter = 4,
  kDocxNumFormatDecimalZero = 22,
  kDocxNumFormatBullet = 23,
  kDocxNumFormatNone = 47,
  kDocxMaxNumberingEntries = 100000,  // definitions, instances, overrides read
};

// 1; -1 no memory; -9 a level outside 0-8; -100 cancelled.
int DocxList_LoadNumbering(DocxDocument* document, DocxLoadContext* context);
void DocxList_Free(DocxDocument* document);
// 1 found (levels and count filled), 0 none, -1 no memory.
int DocxList_FindNumbering(DocxDocument* document, int32_t numId, DocxAbstractNum** levels, int32_t* levelCount);
// 1 or -100.
int DocxList_ComputeLabel(DocxDocument* document, DocxParaProps* para, DocxNode numPr, int32_t level, int32_t numId);
int DocxList_ApplyLevelParaProps(DocxDocument* document, int32_t numId, int32_t level);
int DocxList_ReadLevel(DocxDocument* document, DocxParaProps* para, DocxNode lvl, DocxListLevel* out);
int DocxList_FormatLabel(const DocxAbstractNum* levels, int32_t level, const DocxListLevel* record, char* out,
                         const DocxNumInstance* instance);
// out holds capacity bytes (at most 128).
void DocxList_ReplaceAll(const char* text, const char* placeholder, const char* replacement, int32_t capacity,
                         char* out);
int DocxList_AppendInt(int32_t** array, int32_t* count, int32_t* capacity, int32_t value);
// Adds 1 to the counter of (numId, level) once its label has been laid out.
void DocxList_AdvanceCounter(DocxDocument* document, int32_t numId, int32_t level);

// Copies the list counters into a new page's record as they stood before
// element `first`: the labels counted since for it and later elements are
// taken back. 1, or VK_ERR_NO_MEMORY.
int DocxList_SnapshotBefore(DocxDocument* document, int32_t first, DocxAbstractNum** out, int32_t* outCount);

// Label kind 0-11 for the document builder, or a negative conversion failure.
int DocxParser_ListLabelKind(DocxDocument* document, const DocxListState* list);
// The label at the start of the current paragraph: 1, -100, or a failure.
int DocxParser_LayoutListLabel(DocxDocument* document, DocxParaProps* para, DocxFlowContext* flow,
                               DocxListState* list);

#endif
