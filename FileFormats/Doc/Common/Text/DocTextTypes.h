// Records the text drawing of Word binary pages shares with the layout, the
// table and the picture drawing: where a line goes, an integer text box,
// the label of a numbered paragraph and the text items of text-output mode.
#ifndef VK_DOC_TEXT_TYPES_H
#define VK_DOC_TEXT_TYPES_H

#include <cstdint>

#include "DocPageContext.h"

class GraphicsCell;

// The layout's names for its paragraph and run records.
using DocParaProps = DocParaRecord;
using DocRunProps = DocRunRecord;

enum DocDrawTargetKind : int32_t { kDocTargetEngine = 0, kDocTargetCell = 1 };

// Where a line of text goes: the page's engine, or a table cell that places
// text relative to itself.
struct DocDrawTarget {
  int32_t kind;  // DocDrawTargetKind
  GraphicsCell* cell;
};

struct DocTextBox {
  int32_t left, top, right, bottom;
};

constexpr int kDocLabelPlaceholders = 9;

// Number formats of list labels and page numbers.
enum DocNumberFormat : int32_t {
  kDocNfcDecimal = 0,
  kDocNfcUpperRoman = 1,
  kDocNfcLowerRoman = 2,
  kDocNfcUpperLetter = 3,
  kDocNfcLowerLetter = 4,
  kDocNfcBullet = 23,
  kDocNfcDashed = 57,
  kDocNfcNone = 255,
};

// The label of a numbered paragraph, held by the record of its first
// character; the layout owns it and its level text.
struct DocListLabel {
  int32_t numberFormat;  // DocNumberFormat; other codes draw as decimal
  uint16_t textLength;   // units of levelText
  uint16_t* levelText;
  uint8_t placeholders[kDocLabelPlaceholders];  // 1-based, ascending, 0 ends
  int32_t numbers[kDocLabelPlaceholders];       // in placeholder order
  double rawWidth, minWidth;                    // the level text as stored
  uint8_t alignment;                            // 0 left, 1 centred, 2 right
  DocRunRecord run;                             // its fontDesc is the label font
  double ascent, descent;                       // of the label font
  // The format of the level each placeholder names, used when levelFormatsSet
  // is 1 ("%1.%2" shows "1.a" under a lettered second level); legal numbering
  // shows every placeholder in decimal.
  int32_t levelFormats[kDocLabelPlaceholders];
  uint8_t levelFormatsSet;
  uint8_t legal;
  // A face the bullet mapping chose for the mapped level text; empty: the
  // font table's face.
  char bulletFace[32];
};

// One character of text-output mode, at its place on the page.
struct DocTextItem {
  uint32_t ch;
  const DocRunRecord* run;
  int32_t x, y;
  double width, height;
};

#endif
