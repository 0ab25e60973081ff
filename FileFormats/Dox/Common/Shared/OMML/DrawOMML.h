// Office Math zones of word-processing documents: the element records the
// reader builds, their defaults and freeing, and the measuring and drawing
// entry points. Lengths written by measuring are pixels at the zone's dpi,
// already multiplied by the scale of the list holding the element.
#ifndef VK_DRAW_OMML_H
#define VK_DRAW_OMML_H

#include <cstddef>
#include <cstdint>

#include "vkfil.h"

namespace vkdrw {
class Engine;
}

// Element kinds as stored in list entries; other numbers are skipped.
enum OmmlKind : int32_t {
  kOmmlAccent = 1,
  kOmmlBar = 2,
  kOmmlBox = 3,
  kOmmlBorderBox = 4,
  kOmmlDelimiter = 5,
  kOmmlEqArray = 6,
  kOmmlFraction = 7,
  kOmmlFunction = 8,
  kOmmlGroupChar = 9,
  kOmmlLowerLimit = 10,
  kOmmlUpperLimit = 11,
  kOmmlMatrix = 12,
  kOmmlNary = 13,
  kOmmlPhantom = 14,
  kOmmlRadical = 15,
  kOmmlPreScript = 16,
  kOmmlSubScript = 17,
  kOmmlSubSupScript = 18,
  kOmmlSupScript = 19,
  kOmmlRun = 20,
};

// Deepest list nesting that is measured and drawn (the reader should stop
// building there too); deeper lists measure as empty and draw nothing.
constexpr int32_t kOmmlMaxNesting = 64;
// Rows of equation arrays and matrices, and cells of a matrix row, laid out.
constexpr int32_t kOmmlMaxRows = 16;
constexpr int32_t kOmmlMaxColumns = 16;
// Size of the one-character buffers of delimiters, n-ary operators and group
// characters (one BMP character in UTF-8 and a NUL).
constexpr size_t kOmmlCharSize = 5;

// The character formatting every element carries.
struct OmmlRunBase {
  int32_t bold;
  int32_t italic;
  int32_t underline;
  int32_t size;  // half-points
  char fontAscii[128];  // the face used for drawing
  char fontEastAsia[128];
  char fontHAnsi[128];
  uint32_t colour;  // 0xAABBGGRR
  int32_t caps;
  int32_t smallCaps;
  int32_t doubleStrike;
  int32_t strike;
  int64_t charScale;
  int32_t charSpacing;
};

// The "m:rPr" of a math run. sty: 0 plain, 1 bold, 2 italic, 3 bold italic.
struct OmmlRunProps {
  int32_t aln;
  int64_t brk;
  int32_t lit;
  int32_t nor;  // normal text: one piece in the base's formatting
  int32_t scr;
  int32_t sty;
};

struct OmmlListEntry {
  void* element;  // the record of the kind below
  int32_t kind;
};

// A sequence of elements. Entries grow one at a time, new ones zeroed.
struct OmmlElementList {
  OmmlListEntry* items;
  int32_t count;
  double width;
  double height;
  double ascent;
  double scale;
  int32_t scriptFlag;

  // Frees every element by kind and the entry array; not the list record.
  void Free();
};

struct OmmlAccent {
  char accentChar[8];
  OmmlRunBase base;
  OmmlElementList* e;
  double width, height;
};

struct OmmlBar {
  int32_t barPos;  // 1 bottom, 0 top
  OmmlRunBase base;
  OmmlElementList* e;
  double width, height;
};

struct OmmlBox {
  OmmlRunBase base;
  int32_t aln;
  int64_t brk;
  int32_t diff;
  int32_t noBreak;
  int32_t opEmu;
  OmmlElementList* e;
  double width, height;
};

struct OmmlBorderBox {
  OmmlRunBase base;
  int32_t hideBot, hideLeft, hideRight, hideTop;
  int32_t strikeBLTR, strikeH, strikeTLBR, strikeV;
  OmmlElementList* e;
  double width, height;
};

struct OmmlDelimiter {
  OmmlRunBase base;
  char begChr[kOmmlCharSize];
  char endChr[kOmmlCharSize];
  int32_t grow;
  char sepChr[kOmmlCharSize];
  int32_t shape;  // 1 match
  OmmlElementList* args;  // inline lists, one per "m:e"
  int32_t argCount;
  double ascent, width, height;
};

struct OmmlEqArray {
  OmmlRunBase base;
  int32_t baseJc;  // 0 top, 1 center, 2 bottom, 3 bot
  int32_t maxDist;
  int32_t objDist;
  int32_t rowSpacing;
  int64_t rowSpacingRule;
  OmmlElementList* rows;  // inline lists, one per "m:e"
  int32_t rowCount;
  double rowHeight[kOmmlMaxRows];
  double width, height;
};

struct OmmlFraction {
  OmmlRunBase base;
  int32_t fracType;  // 0 bar, 1 skw, 2 lin, 3 noBar
  OmmlElementList* den;
  OmmlElementList* num;
  double width, height;
};

struct OmmlFunction {
  OmmlRunBase base;
  OmmlElementList* fName;
  OmmlElementList* e;
  double width, height;
};

struct OmmlGroupChar {
  OmmlRunBase base;
  char groupChr[kOmmlCharSize];
  int32_t groupPos;  // 1 bot, 0 top
  int32_t vertJc;    // 1 bot, 0 top
  OmmlElementList* e;
  double width, height;
};

// "m:limLow" and "m:limUpp".
struct OmmlLimit {
  OmmlRunBase base;
  OmmlElementList* e;
  OmmlElementList* lim;
  double width, height;
};

struct OmmlMatrixRow {
  OmmlElementList* cells;  // inline lists, one per "m:e"
  int32_t cellCount;
  double tallest;
};

struct OmmlMatrix {
  OmmlRunBase base;
  int32_t baseJc;
  int32_t colGap;
  int64_t colGapRule;
  int32_t colSpacing;
  int32_t rowSpacing;
  int64_t rowSpacingRule;
  int32_t plcHide;
  int32_t mcCount;
  int32_t mcJc;  // 0 left, 1 center, 2 right
  OmmlMatrixRow* rows;
  int32_t rowCount;
  int32_t maxColumns;
  double rowHeight[kOmmlMaxRows];
  double rowAscent[kOmmlMaxRows];
  double colAdvance[kOmmlMaxColumns];
  double colWidth[kOmmlMaxColumns];
  double width, height;
};

struct OmmlNary {
  OmmlRunBase base;
  char naryChr[kOmmlCharSize];
  int32_t grow;
  int32_t limLoc;  // 1 subSup, 0 undOvr, 2 not given
  int32_t subHide;
  int32_t supHide;
  OmmlElementList* e;
  OmmlElementList* sub;
  OmmlElementList* sup;
  double ascent, width, height;
};

struct OmmlPhantom {
  OmmlRunBase base;
  int32_t show, zeroWid, zeroAsc, zeroDesc, transp;
  OmmlElementList* e;
  double width, height;
};

struct OmmlRadical {
  OmmlRunBase base;
  int32_t degHide;
  OmmlElementList* deg;
  OmmlElementList* e;
  double width, height;
};

// "m:sPre" and "m:sSubSup".
struct OmmlSubSup {
  OmmlRunBase base;
  OmmlElementList* e;
  OmmlElementList* sub;
  OmmlElementList* sup;
  double width, height;
};

struct OmmlSub {
  OmmlRunBase base;
  OmmlElementList* e;
  OmmlElementList* sub;
  double width, height;
};

struct OmmlSup {
  OmmlRunBase base;
  OmmlElementList* e;
  OmmlElementList* sup;
  double width, height;
};

struct OmmlRun {
  OmmlRunBase base;
  OmmlRunProps props;
  char* text;  // owned kernel block, NUL-terminated UTF-8, or null
  double width, height;

  void FreeText();
};

// The document's "m:mathPr". defJc: 0 left, 1 right, 2 center,
// 3 centerGroup; intLim and naryLim: 1 subSup, 0 undOvr.
struct OmmlMathProps {
  int32_t brkBin;
  int32_t brkBinSub;
  int32_t defJc;
  int32_t dispDef;
  int32_t lMargin;
  int32_t rMargin;
  int32_t interSp;
  int32_t intraSp;
  int32_t intLim;
  int32_t naryLim;
  char mathFont[128];
  int32_t postSp;
  int32_t preSp;
  int32_t wrapIndent;
  int32_t wrapRight;
  int32_t smallFrac;
  int32_t reserved;
};

// The parse template: math properties and the current run properties. The
// element initialisers set a zeroed record's defaults and copy the template
// into its base.
struct OmmlParser : OmmlMathProps {
  OmmlRunBase run;

  void InitElementBase(OmmlRunBase* base) const;
  void InitAccent(OmmlAccent* element) const;
  void InitBar(OmmlBar* element) const;
  void InitBox(OmmlBox* element) const;
  void InitBorderBox(OmmlBorderBox* element) const;
  void InitDelimiter(OmmlDelimiter* element) const;
  void InitEqArray(OmmlEqArray* element) const;
  void InitFraction(OmmlFraction* element) const;
  void InitFunction(OmmlFunction* element) const;
  void InitGroupChar(OmmlGroupChar* element) const;
  void InitLowerLimit(OmmlLimit* element) const;
  void InitUpperLimit(OmmlLimit* element) const;
  void InitMatrix(OmmlMatrix* element) const;
  void InitNary(OmmlNary* element) const;
  void InitPhantom(OmmlPhantom* element) const;
  void InitRadical(OmmlRadical* element) const;
  void InitScript(OmmlSubSup* element) const;  // kinds 16 and 18
  void InitScript(OmmlSub* element) const;
  void InitScript(OmmlSup* element) const;
};

// Font-unit constants of a 2048-unit em, in the order of the OpenType MATH
// table, then five spacing values.
struct OmmlMathConstants {
  int16_t scriptPercentScaleDown;
  int16_t scriptScriptPercentScaleDown;
  int16_t delimitedSubFormulaMinHeight;
  int16_t displayOperatorMinHeight;
  int16_t mathLeading;
  int16_t axisHeight;
  int16_t accentBaseHeight;
  int16_t flattenedAccentBaseHeight;
  int16_t subscriptShiftDown;
  int16_t subscriptTopMax;
  int16_t subscriptBaselineDropMin;
  int16_t superscriptShiftUp;
  int16_t superscriptShiftUpCramped;
  int16_t superscriptBottomMin;
  int16_t superscriptBaselineDropMax;
  int16_t subSuperscriptGapMin;
  int16_t superscriptBottomMaxWithSubscript;
  int16_t spaceAfterScript;
  int16_t upperLimitGapMin;
  int16_t upperLimitBaselineRiseMin;
  int16_t lowerLimitGapMin;
  int16_t lowerLimitBaselineDropMin;
  int16_t stackTopShiftUp;
  int16_t stackTopDisplayStyleShiftUp;
  int16_t stackBottomShiftDown;
  int16_t stackBottomDisplayStyleShiftDown;
  int16_t stackGapMin;
  int16_t stackDisplayStyleGapMin;
  int16_t stretchStackTopShiftUp;
  int16_t stretchStackBottomShiftDown;
  int16_t stretchStackGapAboveMin;
  int16_t stretchStackGapBelowMin;
  int16_t fractionNumeratorShiftUp;
  int16_t fractionNumeratorDisplayStyleShiftUp;
  int16_t fractionDenominatorShiftDown;
  int16_t fractionDenominatorDisplayStyleShiftDown;
  int16_t fractionNumeratorGapMin;
  int16_t fractionNumDisplayStyleGapMin;
  int16_t fractionRuleThickness;
  int16_t fractionDenominatorGapMin;
  int16_t fractionDenomDisplayStyleGapMin;
  int16_t skewedFractionHorizontalGap;
  int16_t skewedFractionVerticalGap;
  int16_t overbarVerticalGap;
  int16_t overbarRuleThickness;
  int16_t overbarExtraAscender;
  int16_t underbarVerticalGap;
  int16_t underbarRuleThickness;
  int16_t underbarExtraDescender;
  int16_t radicalVerticalGap;
  int16_t radicalDisplayStyleVerticalGap;
  int16_t radicalRuleThickness;
  int16_t radicalExtraAscender;
  int16_t radicalKernBeforeDegree;
  int16_t radicalKernAfterDegree;
  int16_t radicalDegreeBottomRaisePercent;
  int32_t thinMathSpace;
  int32_t mediumMathSpace;
  int32_t thickMathSpace;
  int32_t integralSubscriptKern;
  int32_t integralExtraHeight;
};

// One "m:oMath". The reader fills root, mathProps, pictureLoader, dpi,
// outputDpi, inlineMath and measureEngine; measuring fills the rest.
struct OmmlZone {
  OmmlElementList* root;  // owned
  OmmlParser mathProps;
  double width;
  double height;
  double ascent;  // top to baseline
  LoadFromMemoryFunction pictureLoader;  // may be null: no big symbols
  OmmlMathConstants constants;
  double dpi;
  double outputDpi;
  int32_t inlineMath;
  vkdrw::Engine* measureEngine;
  int32_t nesting;  // the walkers' own depth count
  void* workspace;  // the walkers' text caches, during one measure or draw
};

void OmmlMathProps_Init(OmmlParser* parser);
void OmmlRunProps_Init(OmmlRunProps* props);
// The name the reader uses for the same defaults.
inline void OmmlMathRunProps_Init(OmmlRunProps* props) { OmmlRunProps_Init(props); }
void OmmlMathConstants_Init(OmmlMathConstants* constants);

// Writes the UTF-8 form of one UTF-16 code unit and a NUL; an empty string
// when it does not fit or cannot be converted (a lone surrogate).
void OmmlEncodeChar(char* destination, size_t destinationSize, uint32_t codeUnit);

// Frees what an element of kind 1-19 owns (not the record); other kinds are
// left alone.
void OmmlElement_FreeChildren(int32_t kind, void* element);

// Kernel blocks of this code (records, lists, arrays, run texts), zeroed.
// Null when memory runs out.
void* OmmlAlloc(size_t bytes, int line, const char* file);
void OmmlRelease(void* block);
// A new zeroed list record; freed by OmmlFreeList.
OmmlElementList* OmmlNewList();
// Free()s the list and releases the record; null is ignored.
void OmmlFreeList(OmmlElementList* list);
// Appends {element, kind}; VK_ERR_NO_MEMORY leaves the list as it was (the
// element is then still the caller's).
int32_t OmmlElementList_Append(OmmlElementList* list, void* element, int32_t kind);
// Grows an array of inline lists by one zeroed list and returns it (the
// count is raised); null when memory runs out (array and count unchanged).
OmmlElementList* OmmlAppendInlineList(OmmlElementList** array, int32_t* count);
// Grows a matrix's rows by one zeroed row; null when memory runs out.
OmmlMatrixRow* OmmlAppendMatrixRow(OmmlMatrix* matrix);
// Replaces a run's text with a copy of length bytes; VK_ERR_NO_MEMORY keeps
// the old text.
int32_t OmmlRun_SetText(OmmlRun* run, const char* text, size_t length);

// Measuring and drawing of a zone (1 or the first failing status).
int32_t Omml_MeasureZone(vkdrw::Engine* engine, OmmlZone* zone);
int32_t Omml_DrawZone(vkdrw::Engine* engine, OmmlZone* zone, double x, double y);
// For engines of kind 10: painted into a bitmap first, then drawn.
int32_t Omml_DrawZoneToBitmap(vkdrw::Engine* engine, OmmlZone* zone, uint32_t background,
                              double x, double y);

#endif
