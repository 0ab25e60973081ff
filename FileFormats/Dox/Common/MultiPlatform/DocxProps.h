// Run and paragraph property records of the DOCX model, filled by the readers
// (DocxRead.h) and read by the layout and the builder, with their defaults
// and copies. Fixed-size so they embed, copy with one memcpy and reset
// without the heap.
#ifndef VK_DOCX_PROPS_H
#define VK_DOCX_PROPS_H

#include <cstdint>

constexpr int kDocxPropNameCapacity = 128;
constexpr int kDocxToggleWords = 16;
constexpr int kDocxMaxTabStops = 64;
constexpr int kDocxMaxAppliedStyles = 128;

// The toggle block: for bold, italic, boldCs and italicCs in this order, the
// values of the document default, table style, paragraph style and
// character style.
enum DocxToggleProperty { kDocxToggleBold = 0, kDocxToggleItalic = 1, kDocxToggleBoldCs = 2, kDocxToggleItalicCs = 3 };
enum DocxToggleLevel {
  kDocxToggleDocDefault = 0,
  kDocxToggleTableStyle = 1,
  kDocxToggleParaStyle = 2,
  kDocxToggleCharStyle = 3
};
constexpr int DocxToggleIndex(int property, int level) { return property * 4 + level; }

struct DocxRunBorder {
  int32_t present;
  uint32_t colour;
  int32_t style;
  int32_t size;   // eighths of a point
  int32_t space;  // points
};

struct DocxRunProps {
  int32_t bold;
  int32_t italic;
  int32_t size;  // half-points
  int32_t underline;
  char fontAscii[kDocxPropNameCapacity];
  char fontEastAsia[kDocxPropNameCapacity];
  char fontAlternate[kDocxPropNameCapacity];
  char fontHAnsi[kDocxPropNameCapacity];
  int32_t rightToLeft;
  char language[kDocxPropNameCapacity];
  char bidiLanguage[kDocxPropNameCapacity];
  int32_t kerning;
  uint32_t colour;  // 0xAABBGGRR
  int32_t colourAuto;
  int32_t highlight;
  int32_t complexScript;
  int32_t boldCs;
  int32_t italicCs;
  int32_t sizeCs;
  char fontCs[kDocxPropNameCapacity];
  int32_t outline, emboss, imprint, shadow;
  int32_t fontHint;
  int32_t caps, smallCaps, doubleStrike, strike, vanish;
  int32_t vertAlign;  // 0 baseline, 1 superscript, 2 subscript
  int32_t emphasis;   // w:em: 0 none, 1 dot, 2 comma, 3 circle, 4 under-dot
  int32_t position;   // half-points, signed
  int64_t scale;      // percent
  int32_t spacing;    // twentieths of a point, signed
  int32_t pixelSize;  // written by the font description
  void* layoutLink;   // the layout's, never set by the readers
  double fitTextWidth;
  int32_t fitTextId;
  int32_t shadingSet;
  uint32_t shadingFill;
  int32_t shadingAuto;
  DocxRunBorder border;
  uint32_t layoutWords[2];
  // The layout's: a face whose metrics give the line its height in place of
  // the ASCII one (empty: the ASCII face's).
  char heightFace[kDocxPropNameCapacity];
  int32_t toggles[kDocxToggleWords];
  int32_t paragraphMark;
  int32_t keepToggles;

  // The run defaults; fields not named keep their values.
  static void Init(DocxRunProps* run);
  // Everything; with copyToggles 0 the destination keeps its toggle block.
  static void CopyFrom(DocxRunProps* destination, const DocxRunProps* source, int32_t copyToggles);
  // Every field equal (names up to their end), padding and bytes past a
  // name's end ignored.
  static int32_t Same(const DocxRunProps* a, const DocxRunProps* b);
};

// A stretch of a field's collected result read in one run: it runs from
// start (a byte offset into the result) to the next stretch's start.
struct DocxFieldSpan {
  int32_t start;
  DocxRunProps run;
};
// Stretches kept per result; text past the last one keeps its format.
constexpr int32_t kDocxMaxFieldSpans = 256;

struct DocxBorderSide {
  int32_t present;
  uint32_t colour;
  int32_t style;
  int32_t size;   // eighths of a point
  int32_t space;  // points
  int32_t frame;
  int32_t shadow;
};

struct DocxTabStop {
  int32_t fill;
  double position;  // pixels
  int32_t kind;
  int32_t fromListLevel;
};

struct DocxFrameProps {
  int32_t active;
  double height, width, x, y, yAsRead;
  int32_t alignX, alignY, anchorV, anchorH, heightRule, wrap;
  int32_t widthAbsent;
  int32_t dropCap;
  double hSpace, vSpace;  // w:hSpace, w:vSpace: room kept free from the text beside

  // Same frame: every field but y equal.
  static int32_t SameFrame(const DocxFrameProps* a, const DocxFrameProps* b);
};

struct DocxCnfStyle {
  int32_t oddHBand, oddVBand, evenHBand, evenVBand, firstColumn, firstRow, lastColumn, lastRow, firstRowLastColumn,
      firstRowFirstColumn, lastRowLastColumn, lastRowFirstColumn;
};

// w:lineRule "exact" and "atLeast" as DocxParaProps::lineRule holds them.
constexpr int32_t kDocxExactLineRule = 1;
constexpr int32_t kDocxAtLeastLineRule = 2;

struct DocxParaProps {
  double indentLeft, indentRight, indentFirstLine, indentHanging;
  int32_t firstLineKind;  // 1 first line, 2 hanging, 0 none
  int32_t spaceAfter;     // half-points
  int32_t spaceAfterLines;
  int32_t spaceBefore;  // half-points
  int32_t spaceBeforeLines;
  int32_t line;      // 240 = single under the auto rule
  int32_t lineRule;  // 0 auto, 1 exact, 2 atLeast
  DocxFrameProps frame;
  DocxTabStop tabStops[kDocxMaxTabStops];
  int32_t tabCount;
  int32_t justification;  // 1 start
  int32_t textAlignment;  // 4 auto
  int32_t bidi;
  int32_t contextualSpacing;
  int32_t appliedStyleCount;
  int32_t styleCount;  // the initialiser's argument
  int32_t appliedStyles[kDocxMaxAppliedStyles];
  char styleId[kDocxPropNameCapacity];
  DocxCnfStyle cnfStyle;
  DocxBorderSide borderTop, borderLeft, borderRight, borderBottom;
  int32_t hasBorders;
  int32_t layoutValue;  // the layout's, -1
  uint32_t shadingFill;
  int32_t shadingSet;
  int32_t shadingAuto;
  int32_t widowControl;
  int32_t spaceAfterSet;
  int32_t afterAutospacing;
  int32_t beforeAutospacing;
  int32_t pendingLeftSet;
  double pendingLeft;
  int32_t pendingRightSet;
  double pendingRight;
  int32_t pendingFirstLineSet;
  double pendingFirstLine;
  int32_t pendingHangingSet;
  double pendingHanging;
  int32_t pendingFirstLineKind;
  int32_t pendingIndents;
  int32_t listLevel;  // -1 none
  int32_t numId;      // -1 none
  int32_t numberingBusy;
  int32_t divId;
  int32_t labelLevel, labelNumId, labelKind;
  // Twips of w:before and w:after below the half-point (0-9): the layout
  // spaces by the twips as written.
  int32_t spaceBeforeRest, spaceAfterRest;

  // Zeroes the record, then the paragraph defaults; styleCount gets the value.
  static void Init(DocxParaProps* para, int32_t styleCount);
  static void CopyFrom(DocxParaProps* destination, const DocxParaProps* source);
};

// Zeroes a toggle block.
void DocxRunExtra_Clear(int32_t* toggles);

#endif
