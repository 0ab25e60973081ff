// The property records that RTF control words write (character, paragraph,
// tab stop, border, table row, table cell, section, document settings), the
// state saved at every brace, and their defaults and copies. Lengths are in
// twips. The records are plain data compared and copied byte-wise, so they
// are always obtained zero-filled.
#ifndef VK_RTF_RTFPROPS_H
#define VK_RTF_RTFPROPS_H

#include <cstdint>

#include "vkfil.h"

struct RtfBorder {
  int32_t present;
  int32_t style;
  int16_t width;
  uint32_t color;
  int16_t spacing;
};

// Style 13 is \brdrnone: writers name every side and mark the unused ones so.
constexpr int32_t kRtfBorderStyleNone = 13;
inline bool RtfBorder_Shows(const RtfBorder& border) {
  return border.present && border.style != kRtfBorderStyleNone;
}

struct RtfCharProps {
  int16_t charStyle;
  int16_t animText;
  int32_t accent;
  int16_t charsetHint;
  int16_t scaleX;
  int16_t kerning;
  int16_t langFE, langFENP, lang, langNP;
  int32_t ltr, rtl;
  int32_t noProof;
  int32_t noSectExpand;
  int16_t expand, expandTwips;
  int16_t fitText;
  int32_t noSuperSub, subscript, superscript;
  int16_t up, down;
  int16_t font;
  int16_t fontSize;
  int32_t italic, bold;
  int32_t underline;
  int16_t codePage;
  uint32_t color;
  uint32_t background;
  uint32_t underlineColor;
  int32_t underlineKind;
  int32_t outline, smallCaps, shadow, strike, doubleStrike, caps, emboss, hidden, webHidden, engrave;
  int16_t shading;
  uint32_t patternColor, patternBackground;
  RtfBorder border;
  uint32_t highlight;
  // The \dbch font (\af in double-byte mode): East-Asian characters of the
  // run are measured and drawn in it.
  int16_t eastAsianFontSet, eastAsianFont;
};

struct RtfTabStop {
  int16_t position;
  int16_t alignment;  // 0 left, 1 right, 2 centre, 3 decimal
  int16_t leader;     // 0 none, 1 dots, 2 middle dots, 3 hyphens, 4 underline, 5 thick, 6 equals
  int16_t barPosition;
};

struct RtfTabStops {
  int32_t count;
  RtfTabStop* stops;
  int32_t capacity;
};

struct RtfParaProps {
  int32_t hyphenate;
  int32_t inTable;
  int16_t tableLevel;
  int32_t keep, keepNext;
  int16_t level;
  int32_t noLineNumbers;
  int32_t noWidowControl, widowControl;
  int16_t outlineLevel;
  int32_t pageBreakBefore;
  int32_t sideBySide;
  int16_t style;
  int16_t alignment;  // 0 centre, 1 justified, 2 left, 3 right, 4 distributed
  int32_t thaiDistribute;
  int16_t kashida;
  int16_t fontAlignment;
  int16_t firstIndent, firstIndentChars, leftIndent, leftIndentLogical, leftIndentChars;
  int16_t rightIndent, rightIndentLogical, rightIndentChars;
  int32_t adjustRight, mirrorIndents;
  int16_t spaceBefore, spaceAfter;
  int32_t spaceBeforeAuto, spaceAfterAuto;
  int16_t spaceBeforeLines, spaceAfterLines;
  int16_t lineSpacing, lineSpacingMultiple;
  int32_t noSnapLineGrid, contextualSpace, rtl;
  int32_t textboxWrap[5];
  RtfTabStops tabs;
  RtfBorder borderTop, borderBottom, borderLeft, borderRight;
  int16_t shading;
  uint32_t patternColor, patternBackground;
  int32_t framed;
  int16_t frameWidth, frameHeight;
  int32_t frameHRef;
  int32_t frameX;
  int16_t frameNegX;
  int32_t frameHAlign;
  int32_t frameVRef;
  int32_t frameY;
  int16_t frameNegY;
  int32_t frameVAlign;
  int32_t frameNoWrap;
  int16_t frameTextDist, frameTextDistX, frameTextDistY;
  int32_t frameOverlay, frameWrap;
  int16_t dropCapLines, dropCapKind;
  int32_t frameNoOverlap;
  int32_t frameTextFlow;
  int32_t hasList;
  int16_t listOverride, listLevel;
};

struct RtfRowProps {
  int16_t gapHalf;
  int32_t keep, tableRtl, rowRtl, lastRow;
  int16_t autofit;
  int32_t header;
  int16_t left;
  int32_t alignment;
  int16_t height;
  int16_t padding[8];
  int16_t spacing[8];
  int16_t outerPadding[8];
  int16_t outerSpacing[8];
  int16_t preferredWidth, preferredWidthUnit, indent, indentUnit;
  uint32_t patternBackground, patternColor;
  int16_t pattern, shading;
  int32_t patternKind;
  int32_t positioned;
  int16_t textDistLeft, textDistRight, textDistTop, textDistBottom;
  int32_t noOverlap;
  int32_t hRef;
  int16_t negX, x;
  int32_t hAlign;
  int32_t vRef;
  int16_t negY, y;
  int32_t vAlign;
  RtfBorder borderTop, borderBottom, borderLeft, borderRight, borderInsideH, borderInsideV;
};

struct RtfCellProps {
  int32_t hideMark;
  int16_t right;
  int32_t vMergeSpan, vMergeEnd;
  int32_t mergeFirst, merged, vMergeFirst, vMerged;
  int16_t padding[8];
  int16_t spacing[8];
  int16_t preferredWidth, preferredWidthUnit;
  int32_t noShading;
  uint32_t patternBackground, patternColor;
  int32_t shading;
  int32_t patternKind;
  RtfBorder borderTop, borderBottom, borderLeft, borderRight;
  uint8_t vAlign, textFlow;
};

struct RtfNoteSettings {
  int32_t footnotesBeneathText;
  int32_t endnotesBeneathText;
  int32_t endnotesAtSectionEnd;
  int16_t footnoteStart;
  int16_t endnoteStart;
  int32_t footnoteRestart;
  int32_t endnoteRestart;
  int32_t footnoteNumbering;
  int32_t endnoteNumbering;
};

struct RtfDocSettings {
  int16_t defaultTab;
  int32_t paperWidth, paperHeight;
  int16_t paperSize;
  int32_t marginLeft, marginRight, marginTop, marginBottom;
  int32_t facingPages;
  int16_t gutter, outsideGutter;
  int32_t rtlGutter, gutterParallel, mirrorMargins, landscape;
  int32_t pageNumberStart;
  int32_t widowControl, twoOnOne, bookFold, bookFoldReverse, bookFoldSheets;
  int16_t defaultTableStyle;
  int32_t rtlDocument, ltrDocument;
  RtfNoteSettings notes;
  RtfCharProps charDefaults;
  int32_t htmlAutoSpacing, expandedJustify, noTableRowHeightAdjust, linkStyles;
};

constexpr int kRtfMaxColumns = 13;

struct RtfColumnDef {
  int16_t spaceAfter;
  int16_t width;
};

struct RtfPageBorderSide {
  int32_t present;
  RtfBorder border;
};

struct RtfSectionProps {
  int32_t endnotesHere;
  int16_t firstPageTray, otherPagesTray;
  int16_t sectionStyle;
  int16_t numberingLevel;
  int32_t unlocked;
  int32_t breakKind;  // 0 none, 1 column, 2 page, 3 even, 4 odd
  int16_t columnCount;
  int16_t columnSpacing;
  RtfColumnDef columnDefs[kRtfMaxColumns];
  int32_t lineBetweenColumns;
  RtfNoteSettings notes;
  RtfCharProps charDefaults;
  int16_t lineNumberModulus, lineNumberDistance, lineNumberStart;
  int32_t lineNumberRestart;
  int32_t pageWidth, pageHeight;
  int32_t marginLeft, marginRight, marginTop, marginBottom;
  int32_t gutter;
  int32_t mirrorMargins, landscape, titlePage;
  int32_t headerY, footerY;
  int16_t pageNumberStart;
  int32_t pageNumberContinue, pageNumberRestart;
  int32_t pageNumberFormat, pageNumberHeadingLevel, pageNumberSeparator;
  int32_t verticalAlign;
  int32_t rtl, ltr;
  int16_t textFlow;
  RtfPageBorderSide pageBorders[6];  // top, bottom, right, left, header, footer
  int32_t pageBorderOptions;
  int32_t evenColumns;
  int32_t currentColumn;
  int32_t initialised;
  int32_t gridKind, gridExpand, gridPitch;
};

// The state saved at every opening brace and restored at its closing brace.
struct RtfGroupState {
  RtfCharProps charProps;
  RtfParaProps paraProps;
  RtfRowProps rowProps;
  RtfCellProps* cells;
  int32_t cellCount;  // the current cell-definition index
  int32_t cellCapacity;
  // Row and cells of nested tables: kept by the story, not saved per group.
  RtfRowProps nestedRowProps;
  RtfCellProps* nestedCells;
  int32_t nestedCellCount;
  int32_t nestedCellCapacity;
  RtfSectionProps sectionProps;
  int32_t dataMode;  // 0 text, 2 hexadecimal after \'
  int32_t ignorable;
  int32_t ucSkip;
  int32_t assocMode;  // 0 none, 1 \loch, 2 \hich, 3 \dbch, 4 \rtlch, 5 \ltrch
  int16_t lowFont, lowFontSize, highFont, highFontSize;
  int32_t deleted;
  RtfGroupState* below;
};

// The host's 68-byte render-settings block as the page set-up reads it.
using RtfPageSetup = RenderSettings;

void RtfCharProps_Reset(RtfCharProps* props);
void RtfCharProps_Copy(RtfCharProps* to, const RtfCharProps* from);
bool RtfCharProps_Equal(const RtfCharProps* a, const RtfCharProps* b);
void RtfParaProps_Reset(RtfParaProps* props, int32_t widowControl);
// Deep: the destination's tab stops become a copy of the source's; 1 or -1.
int RtfParaProps_Copy(RtfParaProps* to, const RtfParaProps* from);
void RtfParaProps_FreeTabs(RtfParaProps* props);
void RtfRowProps_Copy(RtfRowProps* to, const RtfRowProps* from);
void RtfCellProps_Copy(RtfCellProps* to, const RtfCellProps* from);
void RtfSectionProps_Copy(RtfSectionProps* to, const RtfSectionProps* from);
void RtfDocSettings_Reset(RtfDocSettings* settings);
void RtfSection_InitFromDocument(RtfSectionProps* section, const RtfDocSettings* settings);
// Equal columns over the text width, at most 13 of them.
void RtfSection_SpreadColumns(RtfSectionProps* section);
// Deep copy of a whole group state (tab stops and cell definitions) without
// the nested-table row; 1 or a memory status. `to` must hold no arrays.
int RtfGroupState_Copy(RtfGroupState* to, const RtfGroupState* from);
// Frees the arrays a group state owns (not the nested-table ones).
void RtfGroupState_FreeArrays(RtfGroupState* state);
// The bytes a deep copy of the state holds.
int64_t RtfGroupState_Bytes(const RtfGroupState* state);

// Page set-up from the host's render settings (null: from the section).
void RtfPage_SetupFromSettings(RtfPageSetup* out, const RenderSettings* settings, UnitConvertFunction convert,
                               int32_t resolutionA, int32_t resolutionB, const RtfSectionProps* section);
// Applies a set-up to the section's page size and margins (inches to twips).
void RtfSection_ApplyPageSetup(RtfSectionProps* section, const RtfPageSetup& setup);

int32_t RtfValue_Bool(const char* text);
uint32_t RtfValue_Color(const char* text);
int RtfHex_AppendDigit(uint32_t* value, const char* text);

#endif
