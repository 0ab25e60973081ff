// The laid-out Word binary document: every story as flat arrays of records
// indexed by character (one per character, paragraph and run), the sections,
// the page table and the units of all positions. Line building, pagination,
// drawing and the document-core output all work on these arrays.
#ifndef VK_DOC_CPSPROP_H
#define VK_DOC_CPSPROP_H

#include <cstdint>
#include <memory>

#include "DrawText.h"
#include "vkkrn_memory.h"

namespace vkdrw { class Engine; }
struct StatusCallbackRecord;
struct DocListLabel;
struct DocPictureRecord;
struct DocNoteRecord;
struct DocNotePieces;
struct DocShapeRecord;
struct DocEmbeddedObject;
struct DocTableRowLayout;
struct DocCoreBuilder;
struct ODrawRecList;
struct ODrawRecord;
struct BITMAPHANDLE;
struct FilterLoadOptions;
struct FilterFileInfo;

// Vertical positions are pixels at 150 dpi (twips / 9.6); horizontal text
// positions are fine units of 1/384 inch (twips / 3.75).
constexpr double kDocLayoutDpi = 150.0;
constexpr double kDocTwipsPerPixel = 1440.0 / kDocLayoutDpi;
constexpr double kDocTwipsPerFineUnit = 3.75;
constexpr int32_t kDocFineUnitMode = 1;
// Border widths in eighths of a point, to pixels.
constexpr double kDocPixelsPerEighthPoint = 0.125 * kDocLayoutDpi / 72.0;
constexpr double kDocPixelsPerPoint = kDocLayoutDpi / 72.0;
constexpr int kDocPathChars = 260;

struct DocUnits {
  int32_t unitMode = kDocFineUnitMode;  // 1: horizontal values in fine units
  double fineDivisor = kDocTwipsPerFineUnit;
  double pixelDivisor = kDocTwipsPerPixel;
  double dpi = kDocLayoutDpi;
};

double Doc_HorizontalFromTwips(const DocUnits& units, double twips);
double Doc_VerticalFromTwips(double twips);

enum DocCharKind : int32_t {
  kDocCharText = 0,
  kDocCharPicture = 1,
  kDocCharCheckBox = 2,
  kDocCharCellMark = 3,
  kDocCharInnerCellEnd = 4,
  kDocCharObject = 5,
  kDocCharTab = 6,
  kDocCharHidden = 7,
  kDocCharLineEnd = 8,
  kDocCharCellParaMark = 9,
  kDocCharPageBreak = 10,
  kDocCharField = 11,
  kDocCharFrameParaMark = 12,
  kDocCharBreakOpportunity = 13,
  kDocCharOpenParen = 14,
  kDocCharNoteReference = 15,
  kDocCharColumnBreak = 16,
  kDocCharDropDown = 17,
};

struct DocFrameRecord {
  uint8_t positioned;
  uint8_t wrap;
  int16_t width;
  int16_t height;
  uint8_t hAlign;
  int16_t dxaAbs;
  uint8_t pcHorz;
  int16_t dxaFromText;
  uint8_t vAlign;
  int16_t dyaAbs;
  uint8_t pcVert;
  int16_t dyaFromText;
  uint8_t locked;
};

struct DocCharExtra;

// One per character of a story, walked by every layout and drawing pass:
// the fields most passes read come first, and within each group the widest
// first, so no padding is carried. The 0-or-1 flags are single bits and the
// small counts single bytes: a long story's records are read from memory at
// every pass, so each byte saved is a byte less to wait for.
struct DocCharRecord {
  double width;
  double fineWidth;
  double height, lineHeight;
  double baseHeight, baseLineHeight;
  double ascentPart, descentPart;
  int32_t paragraph;
  int32_t run;
  DocTableRowLayout* rowLayouts;
  // The fields few characters carry (DocChar_Extra); null when all are 0.
  DocCharExtra* extra;
  uint16_t ch;
  uint8_t kind;  // DocCharKind
  uint8_t tableDepth;
  // Tab advance: the leader of the custom stop a tab reaches.
  uint8_t tabLeader;
  // Wrapping: 1 where a floating area moves the text, 2 where it moves it
  // past a frame or a whole shape (the pen jumps to the extra's resume[1]).
  uint8_t wrapFlags[1];
  // The row layouts a row start holds, one a nesting level (at most 255).
  uint8_t rowLayoutCount;
  // The paragraph's tab stop a tab reaches (of at most 64), -1 for none.
  int8_t tabStop;
  // Flags, 0 or 1.
  uint8_t lineEnd : 1;
  uint8_t columnEnd : 1;
  uint8_t pageBreakBefore : 1;
  uint8_t paragraphStart : 1;
  uint8_t rowEnd : 1;
  uint8_t truncated : 1;
  uint8_t objectPrepared : 1;
  uint8_t tabFlag : 1;
  uint8_t rowStart : 1, nestedRowStart : 1, cellLaidOut : 1, listParagraph : 1;
  uint8_t tocLine : 1;
  uint8_t tocHyperlink : 1, textBoxChar : 1;
  // Text drawing: field and link marks.
  uint8_t fieldFlag : 1, hyperlink : 1;
  // Table rows: 1 when the collapsing space rule adds no space before at
  // this paragraph start.
  uint8_t spaceBeforeSuppressed : 1;
  // Small capitals: a lower-case letter of a small-caps run, held as its
  // capital and measured and drawn at the reduced size.
  uint8_t smallCap : 1;
};
// Every layout and drawing pass walks these records: what few characters
// carry stays in the extra fields.
static_assert(sizeof(DocCharRecord) <= 104, "the character record stays within 104 bytes");

// Held apart from the character record, which every pass walks: framed
// paragraphs' frames and boxes, text-box edges, list label overrides and
// where wrapped text resumes. Kept by the story (DocStory_CharExtra).
struct DocCharExtra {
  // What the character stands for: a list paragraph's label, a picture, an
  // embedded object, a formula's text, a note.
  DocListLabel* listLabel;
  DocPictureRecord* picture;
  void* object;
  uint16_t* fieldText;
  DocNoteRecord* note;
  double frameBox[4];
  double resume[2];
  // Text drawing: the edges of a text-box character and the list label's
  // position override.
  double boxLeft, boxRight;
  // The text box's vertical anchor (kDocTextAnchor...).
  int32_t boxAnchor;
  double labelOverride;
  // Wrapping: on a line's first character, the x (pixels from the text's
  // left) where a floating shape ends the line; 0 when none does.
  double wrapLimit;
  // ... and how far the line moves down below a shape that leaves it no room.
  double wrapDrop;
  int32_t frameFirst, frameLast;
  int32_t labelXOverride, labelYOverride;
  // Fields: on a field's begin mark, its type, the end of a TOC field and
  // the length of a formula's text (fieldText).
  int32_t fieldType, fieldEnd;
  int32_t fieldTextLength;
  // On a field's begin mark: 1 when the field is locked (it keeps its result).
  int32_t fieldLocked;
  DocFrameRecord frame;
};

// Where a shape's text stands in its box (the shape's anchorText property).
enum DocTextAnchor : int32_t {
  kDocTextAnchorTop = 0,
  kDocTextAnchorMiddle = 1,
  kDocTextAnchorBottom = 2,
  kDocTextAnchorTopCentred = 3,
  kDocTextAnchorMiddleCentred = 4,
  kDocTextAnchorBottomCentred = 5,
};

// The record's extra fields; all zero when it has none.
inline const DocCharExtra& DocChar_Extra(const DocCharRecord& c) {
  static const DocCharExtra kNone{};
  return c.extra ? *c.extra : kNone;
}

struct DocTabStop {
  int16_t position;  // twips
  uint8_t alignment;  // 0 left, 1 centre, 2 right, 3 decimal, 4 bar
  uint8_t leader;     // 0 to 7
};
static_assert(sizeof(DocTabStop) == 4, "tab stops are four-byte entries");

struct DocBorderSpec {
  uint8_t style;  // 255 none
  double width;   // pixels
  uint32_t colour;
  uint8_t space;
  uint8_t shadow;
  uint8_t frame;
};

// A border as the Brc and Brc80 decoders give it: width in points.
struct DocBorder {
  uint32_t colour;  // 0xAABBGGRR
  double width;
  uint8_t type;
  uint8_t space;
  uint8_t shadow;
  uint8_t frame;
  uint8_t present;
};

struct DocShading {
  uint8_t present;
  uint32_t fore;
  uint32_t back;
  uint16_t pattern;
};

struct DocParaRecord {
  int32_t limit;
  int32_t style;
  uint8_t justification;  // 0 left, 1 centre, 2 right, 3 justified
  uint8_t outlineLevel;
  uint8_t rightToLeft;
  int16_t leftIndent, rightIndent;  // twips
  uint8_t firstLineKind;            // 0 none, 1 indented, 2 hanging
  int16_t firstLineIndent;
  uint8_t contextualSpacing;
  int16_t spaceBefore, spaceAfter;
  uint8_t lineRule;  // 0 single, 1 multiple, 2 at least, 3 exactly, 4 double
  int16_t lineValue;
  int32_t spaceBeforeAuto, spaceAfterAuto;
  int16_t tabCount;
  DocTabStop* tabs;  // at most 64
  uint8_t widowControl, keepWithNext, keepLines, pageBreakBefore, noLineNumbers, noAutoHyphen;
  DocBorderSpec borders[4];  // top, left, right, bottom
  DocShading shading;
  int32_t dropCapKind, dropCapLines;
  // A dropped capital's distance from the text beside it (twips).
  int16_t dropCapFromText;
  // Text drawing: nonzero keeps form fields of the paragraph unshaded.
  int32_t noFormShading;
};

struct DocRunRecord {
  int32_t limit;
  int16_t language;
  int16_t fontIndex;  // into the font table
  uint8_t bold, italic;
  int16_t size;  // half-points
  int32_t baselineOffset;
  uint32_t colour;
  int32_t autoColour;
  uint32_t complexColour;
  uint8_t highlighted;
  uint32_t highlightColour;
  // Part of a form text field whose paragraph lets it be shaded: drawn on
  // grey unless the run is highlighted or the document turns the shading off.
  uint8_t formShaded;
  uint8_t underline;
  uint32_t underlineColour;
  uint8_t strike, doubleStrike, subSuper, imprint, shadow, outline, emphasis, emboss, smallCaps, allCaps, hidden;
  uint16_t horizontalScale;
  int16_t letterSpacing;
  int32_t kerning;
  uint8_t rightToLeft, data, special, ole2, specialVanish, deleted, inserted, object, scriptHint, complexScripts;
  int32_t pictureLocation;
  int32_t symbol;
  DrawFontDesc fontDesc;
  DocShading shading;
  // Text drawing: the run takes part in the justification of its line.
  uint8_t justify;
  // The font of the run's East Asian characters (its ideographs, kana and
  // hangul), into the font table, and its description for drawing (set
  // when it is another face than the run's).
  int16_t eastAsianFontIndex;
  uint8_t hasEastAsianFont;
  DrawFontDesc eastAsianFont;
  // The language of those characters (rgLid1), whatever the run's hint.
  int16_t eastAsianLanguage;
  // Nonzero while the run's small capitals are measured or drawn: its font
  // is then four fifths of its size, unrounded (11 pt gives 8.8 pt).
  uint8_t smallCapStretch;
  // A character border (sprmCBrc, else sprmCBrc80), and how far it stands
  // outside the text above and below, in points: its line width and space
  // (0 without one).
  DocBorder border;
  double borderExtent;
};

enum DocStoryKind : int32_t {
  kDocStoryMain = 0,
  kDocStoryFootnotes = 1,
  kDocStoryHeaderSeparators = 2,
  kDocStoryComments = 3,
  kDocStoryEndnotes = 4,
  kDocStoryTextBoxes = 5,
  kDocStoryHeaderTextBoxes = 6,
  kDocStoryMarginal = 7,
  kDocStoryCount = 7,
};

struct DocStory {
  DocCharRecord* chars;  // count + 2, zero-filled
  int32_t charCount;
  DocParaRecord* paras;  // grown by 100
  int32_t paraCount;
  DocRunRecord* runs;    // grown by 100
  int32_t firstCp;
  int32_t kind;
  int32_t paraCapacity;
  int32_t runCount;
  int32_t runCapacity;
  // Story reading: list labels and note records hung on characters (0: none to free).
  int32_t attachments;
  // The characters' extra fields: one pool, made with the character array,
  // which copies of the story share and the story frees.
  struct DocCharExtraPool* extras;
  // Story reading: 1 when the story holds no field mark, joiner or hidden or
  // deleted run, so the field pass would change nothing.
  int32_t noFieldMarks;
  // Story reading: the characters whose floating object it prepared.
  int32_t preparedObjects;
  // Story reading: 1 when it marked no table row start and read no page or
  // column break, so pagination need not look for them (0: not known).
  uint8_t noRowStarts, noHardBreaks;
};

// A section's header or footer story.
struct DocMarginalStory {
  DocStory story;
  double height;        // pixels; 0 for an empty story
  double secondHeight;  // the extent reserved on the page
  int32_t ownStory;     // 0: copies of the previous section's pointers
};

enum DocMarginalSlot { kDocEvenHeader, kDocDefaultHeader, kDocFirstHeader, kDocEvenFooter, kDocDefaultFooter,
                       kDocFirstFooter, kDocMarginalCount };

constexpr int kDocMaxSectionColumns = 43;

struct DocSection {
  int32_t firstCp, limitCp;
  int32_t storiesRead;
  int16_t topMargin;
  int32_t exactTop;
  int16_t leftMargin, bottomMargin, rightMargin;
  int16_t pageWidth, pageHeight;
  double horizontalScale;
  int32_t currentColumn;  // 1-based
  int32_t columnCount;
  int32_t columnOffset;
  int32_t columnTop;
  double columnX;
  int16_t columnWidths[kDocMaxSectionColumns];
  int16_t columnSpacings[kDocMaxSectionColumns];
  uint8_t newPage;
  int16_t headerDistance, footerDistance;
  uint8_t facingPages;
  // Mirrored margins (the document's).
  uint8_t mirrorMargins;
  uint8_t titlePage;
  int16_t linePitch;
  int32_t charSpacing;
  uint16_t gridType;
  int32_t gridSnapping;
  DocMarginalStory marginals[kDocMarginalCount];
  uint8_t restartNumbering;
  int16_t startNumber;
  int32_t secondaryStart;
  int32_t firstPageIndex;
  int32_t numberingBasePage;
  int16_t numberAtBase;
  uint8_t pageBorders[4][9];
  int16_t pageBorderProps;
  // Text drawing: the number format of PAGE fields (a list number format)
  // and the gutter (twips) that frames are placed beside.
  int32_t pageNumberFormat;
  int32_t gutter;
  // The gutter's share of the left, right and top margins above (twips): the
  // text area starts after it. A gutter kept on the right (sprmSFRTLGutter)
  // stays there when mirrored margins trade sides.
  int16_t leftGutter, rightGutter, topGutter;
  uint8_t rightToLeftGutter;
  // Section builder: the page borders decoded (top, left, right, bottom),
  // and the SEP values kept besides the layout's own.
  DocBorder pageBorderSides[4];
  uint8_t orientation;
  int16_t firstTray, otherTray;
  uint8_t rightToLeft;
  uint8_t verticalJustification;
  uint8_t lineBetween;  // a line drawn between the columns
};

// The section's margins as the file gives them (twips): the gutter's share
// that the text area takes is left off each.
struct DocFileMargins {
  int32_t left, top, right;
};
inline DocFileMargins DocSection_MarginsLessGutter(const DocSection& s) {
  return {s.leftMargin - s.leftGutter, s.topMargin - s.topGutter, s.rightMargin - s.rightGutter};
}

struct DocPageRecord {
  DocSection* section;
  int32_t firstChar, lastChar;
  int32_t paragraph;
  int32_t sectionNumber;  // 1-based
  int32_t chunk;          // 1-based
  int32_t firstOfSection;
  // The notes of the page's own references stop at the reference
  // noteCut - 1 (0: none): its note keeps here its text before noteCutChar,
  // noteCutHeight high; the rest of it and later notes go on later pages.
  int32_t noteCut;
  int32_t noteCutChar;
  double noteCutHeight;
  // The column (from 0) the page's body begins in: 1 when its first line
  // went on beside its own shape standing over the first column.
  int32_t firstColumn;
};

// 24 bytes: rows hold 130 of these, so the widths are kept tight.
struct DocBorderRecord {
  int32_t firstBoundary;
  uint8_t style;   // 255 none
  int16_t points;  // at most 31 (an eighth-point width shifted down)
  double pixels;
  uint32_t colour;  // 0xFF000000 automatic
  int32_t automatic;
};

// Fields ordered widest first: a row holds 63 of these, and padding was a
// quarter of each.
struct DocTableCellLayout {
  DocBorderRecord borders[4];
  // The row's column edges at this cell: its left one (firstBoundary the
  // cell's left position, twips) and the top one drawn between rows.
  DocBorderRecord columnLeft, columnTop;
  double width, textWidth;
  double contentHeight, contentHeightFine;
  double mergedHeight;
  int32_t firstChar, endChar;
  int32_t verticalMerge;  // 0 none, 3 starts, 2 continues, 1 ends
  uint32_t shadingColour;
  int32_t horizontalMerge;  // 0 none, 1 first, 2 continued
  int32_t laidOut;
  uint16_t flags;  // merge, flow, vertical merge, vertical alignment bits
  uint8_t shaded;
  uint8_t borderMask;  // 1 top, 2 left, 4 bottom, 8 right
  // Row splitting: 1 when the cell resumes from the previous page (its space
  // before spent there) and the layout y it resumed at. Merged heights: the
  // done flag, and the running total carried down a vertical merge (rows
  // spanned so far, the first character of the merge's first row).
  int32_t continued;
  double continuationTop;
  int32_t mergeDone;
  int32_t mergeRows;
  int32_t mergeStartRow;
  // Turned text in a row of automatic height: the length (twips) its lines
  // run along, the height the row's other cells give it; 0 otherwise.
  double turnedLength;
  // A nested cell cut at its outer cell's edge: the width (twips) its frame
  // is drawn with, -1 when wholly past the edge, 0 when not cut. width keeps
  // the cell's own for its text and the document core.
  double drawnWidth;
  // Left and right margins (twips) a cell-range padding gave this cell
  // alone, flagged in ownSides (1 left, 2 right); the row's otherwise.
  int32_t sideMargins[2];
  uint8_t ownSides;
  // A vertical merge cut by a column's foot, set by the pagination: the
  // merge's text cell draws only up to drawEnd (0: its whole text), in the
  // merge's part of drawHeight above the cut (layout pixels), and the
  // merge's first cell in the next column draws [carryFirst, carryEnd), the
  // lines left over, in carryHeight (the rest of the merge).
  int32_t drawEnd;
  double drawHeight;
  int32_t carryFirst, carryEnd;
  double carryHeight;
};

// The width (twips) a cell's frame and shading are drawn with.
inline double DocTableCell_DrawnWidth(const DocTableCellLayout& c) {
  return c.drawnWidth > 0 ? c.drawnWidth : c.drawnWidth < 0 ? 0 : c.width;
}

constexpr int kDocMaxRowCells = 63;
// Cells a row record holds in itself. A row of more keeps the rest in a
// block of its own sized to its cell count, so the records of a long table of
// a few cells a row stay small (a fixed 63 made each 15 KB).
constexpr int kDocInlineRowCells = 4;

// Out-of-range cell indexes land on a per-thread spare cell, zeroed at each
// such access, never outside the record.
struct DocTableCellLayout;
DocTableCellLayout& DocRowCells_Spare();

// The cells of a row, indexed as an array; valid below Capacity(), which
// DocTableRow_SetCellCount makes at least the row's cell count. The overflow
// block belongs to the record: DocTableRow_Copy copies it, DocTableRow_FreeCells
// frees it (a byte copy of a record shares it).
struct DocRowCells {
  DocTableCellLayout inlineCells[kDocInlineRowCells];
  DocTableCellLayout* overflow;
  int32_t overflowCount;
  int32_t Capacity() const { return kDocInlineRowCells + (overflow ? overflowCount : 0); }
  DocTableCellLayout& operator[](int32_t i) {
    if (static_cast<uint32_t>(i) < static_cast<uint32_t>(kDocInlineRowCells)) return inlineCells[i];
    const int32_t k = i - kDocInlineRowCells;
    return overflow && k >= 0 && k < overflowCount ? overflow[k] : DocRowCells_Spare();
  }
  const DocTableCellLayout& operator[](int32_t i) const { return const_cast<DocRowCells&>(*this)[i]; }
};

// The row's own fields first and the cells last, so the part a row of a
// few cells touches lies together (a long table walks thousands of these).
struct DocTableRowLayout {
  double specifiedHeight, specifiedHeight2;
  double computedHeight, computedHeightFine;
  double topBorderWidth, bottomBorderWidth;
  float fromText[4];
  int32_t leftOffset;
  int32_t cellMargins[4];
  int32_t cellSpacing[4];
  int32_t spacingSlots[4];
  int32_t firstChar, lastChar;
  int32_t rowWidth;
  int32_t preferredWidth;
  int32_t maySplit;
  int32_t headerRow, headerFirstChar;
  int32_t cellCount;
  int32_t drawnWidth;
  int32_t verticalMergedText;
  int32_t previousRow;
  // Row splitting: the first cell drawn on this page (0 for an unsplit row).
  int32_t firstCellToDraw;
  int16_t hPosition;
  int16_t vPosition;
  uint8_t alignment;
  uint8_t styleNoWrap, rightToLeft;
  uint8_t hAnchor;
  uint8_t vAnchor;
  uint8_t topBorderSet, bottomBorderSet;
  uint8_t firstRow, lastRow;
  DocBorderRecord topBorder, bottomBorder;
  DocBorderRecord tableBorders[4];
  DocRowCells cells;
};

// A cell's left (side 0) or right (side 2) margin, twips.
inline int32_t DocTableCell_SideMargin(const DocTableRowLayout& row, const DocTableCellLayout& c, int side) {
  const int k = side == 2 ? 1 : 0;
  return c.ownSides & (1 << k) ? c.sideMargins[k] : row.cellMargins[k ? 2 : 0];
}

// The row's cell count set to count (held to 0..63), its cell storage grown
// to hold them (new cells zeroed). VK_SUCCESS, or the allocation failure's
// status with the count held to the cells the record has.
int32_t DocTableRow_SetCellCount(DocTableRowLayout* row, int32_t count);
// The cells that may be read: the cell count held to 0..Capacity().
inline int32_t DocTableRow_CellCount(const DocTableRowLayout* row) {
  const int32_t n = row->cellCount < 0 ? 0 : row->cellCount;
  const int32_t cap = row->cells.Capacity();
  return n < cap ? n : cap;
}
// Whether cell i continues a horizontal merge: a merged cell after a merge's
// first cell or another cell it continues over. A merged cell with no merge
// begun before it is laid out and framed as a cell of its own.
inline bool DocTableRow_MergeContinues(const DocTableRowLayout* row, int32_t i) {
  if (i <= 0 || i >= DocTableRow_CellCount(row) || row->cells[i].horizontalMerge != 2) return false;
  while (--i >= 0 && row->cells[i].horizontalMerge == 2) {
  }
  return i >= 0 && row->cells[i].horizontalMerge == 1;
}
// to made a copy of from with cells of its own (to's earlier overflow reused
// or freed; to zeroed or a record). VK_SUCCESS or the allocation failure's
// status (to then holds from's inline cells only).
int32_t DocTableRow_Copy(DocTableRowLayout* to, const DocTableRowLayout* from);
// Frees the row's overflow cells (the record itself stays).
void DocTableRow_FreeCells(DocTableRowLayout* row);
// Frees the overflow cells of count records and then the array.
void DocTableRow_FreeRecords(DocTableRowLayout* rows, int32_t count);

struct DocKeptLines;
struct DocKeptLinesFree {
  void operator()(DocKeptLines* lines) const;
};

struct DocLayout {
  char dataPath[kDocPathChars] = {};
  VKRHANDLE dataHandle = VK_INVALID_RHANDLE;
  double twipsPerPixel = kDocTwipsPerPixel;
  double dpi = kDocLayoutDpi;
  DocStory stories[kDocStoryCount];
  ODrawRecList* drawingRecords = nullptr;
  ODrawRecord* drawingGroup = nullptr;
  ODrawRecord* mainDrawing = nullptr;
  ODrawRecord* headerDrawing = nullptr;
  // The main drawing's background shape's solid fill (0xAABBGGRR), drawn
  // under every page; 0 without one.
  uint32_t pageBackground = 0;
  DocShapeRecord* mainAnchors = nullptr;
  int32_t mainAnchorCount = 0;
  DocShapeRecord* headerAnchors = nullptr;
  int32_t headerAnchorCount = 0;
  uint8_t* mainTextBoxes = nullptr;  // 26-byte entries
  int32_t mainTextBoxCount = 0;
  uint8_t* headerTextBoxes = nullptr;
  int32_t headerTextBoxCount = 0;
  int32_t sectionCount = 0;
  DocSection* sections = nullptr;
  int32_t pageCount = 1;
  int32_t pageCapacity = 0;
  DocPageRecord* pages = nullptr;
  // Note text carried over to later pages, in page order (null: none).
  DocNotePieces* notePieces = nullptr;
  // The main story's line heights as the pagination measured them, which
  // the drawing takes again (DocFlow_KeepLineHeight); freed with the layout
  // however it is freed.
  std::unique_ptr<DocKeptLines, DocKeptLinesFree> keptLines;
  int32_t ccpText = 0;
  int32_t* footnoteStarts = nullptr;
  int32_t footnoteStartCount = 0;
  uint8_t* footnoteRefs = nullptr;  // {int32 CP, int16 FRD}
  int32_t footnoteRefCount = 0;
  // The same tables of the endnotes, and the number format of their references.
  int32_t* endnoteStarts = nullptr;
  int32_t endnoteStartCount = 0;
  uint8_t* endnoteRefs = nullptr;
  int32_t endnoteRefCount = 0;
  int16_t endnoteFormat = 2;
  int32_t requestedPage = 0;
  int32_t allPages = 0;
  int32_t chunkCount = 0;
  int32_t* chunks = nullptr;
  int32_t chunkCapacity = 0;
  int16_t defaultTab = 720;
  int32_t fullSpacing = 0;
  int32_t gridSnapping = 0;
  // Some section has a document grid: lines then leave out the faces' line gap.
  int32_t gridDocument = 0;
  int32_t contextualOverride = 0;
  int32_t autoSpacing = 0;
  int32_t noFormShading = 0;
  DocEmbeddedObject* embeddedObjects = nullptr;
  int32_t embeddedObjectCount = 0;
  // ObjectPool ids of formula objects (those with an "Equation Native" stream).
  int32_t* equationIds = nullptr;
  int32_t equationIdCount = 0;
  int32_t equationIdCapacity = 0;
  int32_t headersPresent = 0;
  vkdrw::Engine* engine = nullptr;
  // Picture drawing: the host's decoder of picture bytes (its load-from-memory function).
  int (*loadFromMemory)(const void* data, BITMAPHANDLE* bitmap, uint32_t bitmapSize, int32_t bpp, int32_t order,
                        uint64_t length, FilterLoadOptions* options, FilterFileInfo* info) = nullptr;
};

// 1 when the record or its function is absent, else the function's answer.
int32_t Doc_CallStatusCallback(const StatusCallbackRecord* status);

// Story arrays: characters zero-filled for count + 2, paragraphs and runs
// grown by 100 entries. -1 (or the kernel's answer) when memory is refused.
int32_t DocStory_Allocate(DocStory* story, int32_t charCount, int32_t kind, int32_t firstCp);
// As DocStory_Allocate, but the first charCount character records are left
// unset, for a caller that writes each whole before anything reads it (and
// zeroes what it leaves unwritten); the two past them are zero.
int32_t DocStory_AllocateUnset(DocStory* story, int32_t charCount, int32_t kind, int32_t firstCp);
DocParaRecord* DocStory_AppendParagraph(DocStory* story, int32_t* status);
DocRunRecord* DocStory_AppendRun(DocStory* story, int32_t* status);
void DocStory_Free(DocStory* story);
// The extra fields of character `index` for writing, zero-filled when first
// asked for; null for an index outside the story or when memory runs out.
DocCharExtra* DocStory_CharExtra(DocStory* story, int32_t index);
// Frees the extra fields of a story whose character array is not its own
// (DocStory_Free does it with the rest); the records' `extra` pointers are
// left dangling.
void DocStory_FreeCharExtras(DocStory* story);

// Reports a refused allocation: -1 when the kernel grants the report, else its answer.
int32_t Doc_ReportAllocationFailure(size_t bytes);

#endif
