// The content model of a parsed RTF file: stories of paragraphs and table
// rows, runs of text, sections, the font, colour and style tables, and the
// document object that holds them with the parse state of its body.
#ifndef VK_RTF_RTFMODEL_H
#define VK_RTF_RTFMODEL_H

#include <cstdint>

#include "DocBuilder.h"
#include "RtfKeywords.h"
#include "RtfProps.h"
#include "vkfil.h"

namespace vkdrw {
class Engine;
}

struct RtfText {
  char* utf8;
  uint32_t length;    // bytes without the terminator
  uint32_t capacity;  // bytes allocated; grows by doubling as text is appended
};

enum RtfRunKind : uint8_t {
  kRtfRunText = 0,
  kRtfRunObject = 1,
  kRtfRunFieldStart = 2,
  kRtfRunLineBreak = 3,
  kRtfRunTab = 4,
  kRtfRunFootnote = 5,
  kRtfRunPositionalTab = 6,
  kRtfRunFieldEnd = 7,
  kRtfRunFootnoteMark = 8,
  kRtfRunEndnote = 9,
  kRtfRunEndnoteMark = 10,
};

struct RtfParserState;

struct RtfNote {
  RtfParserState* story;
  int32_t anchorLine;
  // The 1-based page whose bottom shows the footnote: that of its
  // reference's line (0 until the page calculation has placed it).
  int32_t page;
  // On a page of several columns, the 1-based column whose bottom shows it
  // (0: across the page).
  int32_t column;
};

struct RtfPositionalTab {
  int32_t fill;        // 0 none, 1 dots, 2 hyphens, 3 underscores, 4 middle dots
  int32_t relativeTo;  // 1 margin, 2 indent
  int32_t alignment;   // 1 left, 2 centre, 3 right
};

struct RtfRun {
  uint8_t kind;
  RtfText* text;
  void* object;  // drawing object, made by the picture and shape readers
  void* field;   // field record on a field-start run
  RtfNote* note;
  RtfPositionalTab* ptab;
  int32_t beforeNote;
  int16_t noteNumber;
  int16_t fieldDepth;
  RtfCharProps charProps;
  uint32_t deleted;
  // Written by the layout of a field-start run, read by the drawing: what
  // the field shows (kRtfFieldShow*), the characters and width its line gave
  // it; layoutHidden marks the stored-result runs a computed text replaced.
  uint8_t fieldShow;
  uint8_t layoutHidden;
  int32_t layoutChars;
  double layoutWidth;
};

enum RtfFieldShow : uint8_t {
  kRtfFieldShowStored = 0,
  kRtfFieldShowText = 1,      // computed text in place of the stored result
  kRtfFieldShowSymbol = 2,    // SYMBOL character in place of the stored result
  kRtfFieldShowCheckBox = 3,  // form check box before the stored result
  kRtfFieldShowChoice = 4,    // chosen drop-down entry, shaded
  kRtfFieldShowFormText = 5,  // stored result, shaded
  kRtfFieldShowLink = 6,      // stored result carrying the link target
};

struct RtfMarkProps {
  int16_t font;
  int16_t fontSize;
  int32_t italic, bold, underline;
  int16_t codePage;
};

struct RtfParagraph {
  RtfRun* runs;
  int32_t runCount;
  int32_t runCapacity;
  RtfParaProps props;
  void* layout;  // made by pagination
  int16_t ptabCount;
  int16_t tabCount;
  uint32_t deleted;
  RtfMarkProps markProps;
  // The list label (RtfListNumber), numbered once after the parse.
  void* listNumber;
};

enum RtfItemKind : int32_t { kRtfItemParagraph = 0, kRtfItemRow = 1, kRtfItemBreak = 2 };
enum RtfBreakKind : int32_t { kRtfBreakPage = 0, kRtfBreakColumn = 1, kRtfBreakSection = 2 };

struct RtfTableRow;

struct RtfContentItem {
  int32_t kind;
  RtfParagraph* paragraph;
  RtfTableRow* row;
  int32_t* breakKind;
};

struct RtfTableCell {
  RtfContentItem* items;
  int32_t itemCount;
  int32_t itemCapacity;
  RtfCellProps cellDef;
  void* layout;
  int32_t mergedAway;
};

struct RtfTableRow {
  RtfTableCell* cells;
  int32_t cellCapacity;
  int32_t cellCount;
  RtfRowProps rowProps;
  void* layout;
  int32_t firstRow;
  int32_t lastRow;
  uint32_t deleted;
};

struct RtfHeaderFooter {
  RtfParserState* story;
  double height;
  int32_t placedCount;
  void* placed;
  void* objects;
};

struct RtfHeaderSlot {
  RtfHeaderFooter* record;
  uint32_t owned;
};

enum RtfHeaderSlotIndex : int {
  kRtfHeader = 0,
  kRtfHeaderLeft,
  kRtfHeaderRight,
  kRtfHeaderFirst,
  kRtfFooter,
  kRtfFooterLeft,
  kRtfFooterRight,
  kRtfFooterFirst,
  kRtfHeaderSlotCount
};

struct RtfSection {
  int32_t firstItem;
  int32_t lastItem;
  RtfSectionProps props;
  RtfHeaderSlot slots[kRtfHeaderSlotCount];
  int32_t hasHeaderOrFooter;
  int32_t hasHeader;
  void* layout;
};

struct RtfFont {
  uint32_t number;
  int32_t family;
  char name[128];
  uint32_t nameLength;
  char altName[128];
  uint32_t altNameLength;
  uint32_t pitch;
  char panose[10];
  uint32_t charset;
  uint32_t bias;
  int32_t useAltName;
  RtfFont* next;
};

struct RtfColor {
  int32_t red, green, blue;
  uint32_t rgba;
};

struct RtfStyle {
  int32_t number;
  int32_t kind;  // 0 paragraph, 1 character, 2 table, 3 section
  int32_t additive;
  int16_t basedOn, nextStyle, link;
  int32_t locked;
  int16_t priority;
  RtfToken* tokens;
  int32_t tokenCount;
  int32_t tokenCapacity;
  char* name;
  RtfStyle* next;
};

constexpr int kRtfMaxOpenMerges = 64;

struct RtfOpenMerge {
  int32_t rightEdge;
  RtfTableCell* start;
};

// One story: the body, a header or footer, a note, a text box, a field result.
struct RtfParserState {
  // Content.
  int32_t itemCount;
  int32_t itemCapacity;
  RtfContentItem* items;
  RtfParagraph* curParagraph;
  RtfTableRow* curRow;
  RtfTableRow** nestedRows;
  int32_t nestedRowCount;
  // State.
  RtfGroupState group;
  RtfGroupState* groupStack;
  int32_t depth;
  int32_t borderTarget;
  int32_t inDefPap, inDefChp;
  int32_t inTable;
  int32_t tableLevel;
  int32_t footnotesAllowed;
  int32_t footnoteCount;
  int32_t ptabFill;
  int32_t noFinalFlush;
  int32_t fieldDepth;
  int32_t nestedTableStarted;
  int32_t inFootnote;
  int32_t isEndnote;
  int32_t inTocField;
  int32_t tocHyperlinkStyle;
  // Bytes held by the saved group states (bounded, see RtfParser_PushGroup).
  int64_t groupBytes;
  // A double-byte lead byte that ended a text piece, waiting for its trail.
  int32_t pendingLead;
  // Open vertical merges of the table being read, by right edge: the cell
  // that started each, so that a long merged column costs no walk back.
  int32_t openMergeCount;
  RtfOpenMerge openMerges[kRtfMaxOpenMerges];
};

// A hyperlink character style as the table of contents meets it.
struct RtfTocLinkStyle {
  int32_t style;
  int32_t underline;
  uint32_t color;
  uint32_t underlineColor;
  int32_t underlineKind;
};

// Measuring context of the layout; pagination adds its records here.
struct RtfPage;
struct RtfCharWidthCache;
struct RtfParaLayout;
struct RtfLayoutContext {
  vkdrw::Engine* engine;
  double layoutResolution;  // 150 layout pixels per inch
  double outputResolution;
  // Pagination (layout pixels).
  double curY, curX;
  double bodyHeight, columnWidth;
  double pageWidth, pageHeight, marginLeft, marginTop, marginBottom, marginRight;
  double headerBottom, footerExtent, headerY, footerTop, bodyTop, leftMargin;
  int32_t curSection;
  RtfPage* pages;
  int32_t pageCount, pageCapacity;
  int32_t finalPageCount;
  double prevSpaceAfter;
  int16_t prevStyle, nextStyle;
  int32_t pendingTabKind, pendingPtabKind;
  int32_t pendingTabEntry;  // index of the pending entry in the tab results
  double tableHeight;
  int32_t tableStart;
  int32_t balancing;
  int32_t inHeaderFooter, buildingPage, inColumnMode, inCellMeasure;
  int32_t noteMode;
  int32_t curItem;
  int32_t fieldMark;
  int32_t footnoteCounter;
  double footnoteHeight;
  int32_t column;
  double wrapOffset;
  int32_t forceSplit;
  int32_t prevIsList, nextIsList, firstInCell, lastInCell;
  int32_t relayoutPending, relayoutAnchor, relayoutStop;
  // The paragraph being measured and its layout.
  RtfParaLayout* curLayout;
  RtfCharWidthCache* widthCache;
  // Normal font size (half-points) for the character grid.
  int32_t normalFontSize;
  const RtfSectionProps* curSectionProps;
  int32_t noLineHeightAdjustInTable;
  int32_t facingPages;
  double balancedBodyHeight;  // the body height a balanced pass replaced
  int32_t wordSliceBytes;     // longest slice of a word measured at once
  // Endnote paragraphs (and their rules) placed after the body, in page order.
  struct RtfPlacedNote* placedNotes;
  int32_t placedNoteCount, placedNoteCapacity;
  // Tables: the previous row's widest bottom border, the autofit minimum
  // widths of the table being measured, the nesting depth being measured,
  // measuring mode, and every row split of the page list.
  double prevRowBottomBorder;
  double* autofitWidths;
  int32_t autofitCount;
  int32_t tableDepth;
  int32_t measuring;
  struct RtfRowSplit* rowSplits;
  // Frames: the previous framed paragraph (its properties and frame).
  const struct RtfParagraph* prevFrameParagraph;
  double prevFrameStack;
  // The hyperlink character style of a table of contents, whose colour and
  // underline the character reader does not apply inside the contents.
  RtfTocLinkStyle tocLink;
  // The footnote room the paragraph being placed has taken from the page;
  // its cut gives back the notes of the lines that move on.
  double splitNoteReserve;
};

struct RtfFootnoteSeparator {
  RtfCharProps charProps;
  int32_t hasMark;
};

// Deepest nesting of stories and field levels; deeper input is refused.
constexpr int32_t kRtfMaxStoryDepth = 64;

// The border target of \box: the four sides of the paragraph at once.
constexpr int32_t kRtfBorderTargetBox = 24;

struct RtfDocument {
  RtfParserState* body;
  int32_t fontCount;
  RtfFont* fonts;
  RtfFont* lastFont;
  int32_t colorCount;
  RtfColor* colors;
  int32_t styleCount;
  RtfStyle* styles;
  RtfStyle* lastStyle;
  int32_t listCount;
  void* lists;
  int32_t overrideCount;
  void* overrides;
  int32_t sectionCount;
  int32_t sectionCapacity;
  RtfSection* sections;
  int16_t codePage;
  int32_t charsetKind;  // 0 \ansi, 1 \mac, 2 \pc, 3 \pca
  int16_t defaultFont, defaultLang, defaultLangFE, defaultAssocFont, defaultAssocLang;
  int16_t styleSheetFonts[4];  // double-byte, low-ANSI, high-ANSI, bidirectional
  RtfCharProps defaultCharProps;
  RtfParaProps defaultParaProps;
  RtfDocSettings settings;
  RtfLayoutContext* layout;
  int32_t styleApply;
  int32_t pageCount;
  int32_t memoryCounter;
  int32_t eastAsianBodyFont;
  int32_t defaultCharPropsSeen;
  RtfFootnoteSeparator footnoteSeparator;
  const StatusCallbackRecord* statusRecord;
  const RenderSettings* renderSettings;
  UnitConvertFunction unitConvert;
  DocCoreOutputRecord* docCoreRecord;
  FilterInfoRecord* infoRecord;
  int32_t infoOnly;
  int32_t docCoreOutput;
  int32_t pageWidthSeen;
  int32_t pageHeightSeen;
  // Stories being parsed inside one another (notes, headers, field results).
  int32_t storyDepth;
  int64_t docCoreFile;
  DocCoreBuilder builder;
  // Document-core output: the section being emitted.
  int32_t docCoreSection;
};

// A new document object (tracked, zero apart from its defaults); null
// without memory.
RtfDocument* RtfDocument_New();
// Everything a parse and pagination built; the object stays for a new parse.
void RtfDocument_ReleaseContent(RtfDocument* document);
void RtfDocument_Free(RtfDocument* document);

// Body story, one section, defaults and the measuring engine.
int RtfDocument_Init(RtfDocument* document);
int RtfDocument_InitBodyState(RtfDocument* document, RtfParserState* state);

RtfParagraph* RtfParagraph_New();
RtfTableRow* RtfTableRow_New(int32_t* counter);
void RtfParserState_Free(RtfParserState* story);
void RtfParagraph_Free(RtfParagraph* paragraph);
void RtfRun_Free(RtfRun* run);
void RtfTableRow_Free(RtfTableRow* row);
void RtfTableCell_Free(RtfTableCell* cell);
void RtfHeaderFooter_Free(RtfHeaderFooter* record);
void RtfStyle_Free(RtfStyle* style);
void RtfStyle_Init(RtfStyle* style);

#endif
