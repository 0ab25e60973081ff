// The records of the DOCX reader and its layout: package index and parts,
// the per-package load context kept in the host's slot, the page table, and
// the one document context that parser, layout and drawings share. Records
// owned by readers that live elsewhere are held by pointer so this header
// stays light; their owners allocate and release them.
#ifndef VK_DOCX_STRUCTS_H
#define VK_DOCX_STRUCTS_H

#include <cstddef>
#include <cstdint>

#include "DocxProps.h"
#include "vkbitmap_handle.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_sync.h"

// Late-anchored areas a paragraph's lines are broken again beside (one
// page may hold hundreds), and the pages after its first they may stand on.
constexpr int32_t kDocxMaxLateKnown = 4096;
constexpr int32_t kDocxMaxLateLevels = 8;

// One late-anchored area: {x, y, height, width}, the side text may use, and
// how many pages after its paragraph's first it stands on.
struct DocxLateArea {
  double box[4];
  int32_t side;
  int32_t level;
};

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi
namespace vkdrw {
class Engine;
}
class FieldFormulaEvaluator;
struct DocxVmlHeldObjects;

// Lengths of the fixed path and text fields.
constexpr size_t kDocxPathCapacity = 264;
constexpr size_t kDocxTempPathCapacity = 260;
constexpr size_t kDocxNameCapacity = 128;
constexpr double kDocxLayoutDpi = 150.0;
// The grid LibreOffice measures text on, six pixels a twip.
constexpr double kDocxReferenceGridDpi = 8640.0;

using DocxNode = pugi::xml_node_struct*;

// ---- Package -----------------------------------------------------------------

struct DocxPackageIndex {
  char** names;         // heap copies, in directory order
  uint32_t* sizes;      // uncompressed sizes
  uint64_t* positions;  // directory positions, for a direct seek to the entry
  int32_t count;
};

enum DocxPartLoadStatus : int32_t {
  kDocxPartMissing = 1,
  kDocxPartMalformed = 2,
  kDocxPartLoaded = 3,
};

// One record per package path asked for; a part is parsed at most once.
struct DocxXmlPart {
  char* path;
  size_t pathSize;
  pugi::xml_document* xml;
  uint8_t* bytes;      // the part's text, parsed in place
  int32_t loadStatus;  // DocxPartLoadStatus
  DocxXmlPart* next;
};

// The parsed parts of one package. Concurrent renders share it: lookups and
// appends are serialised by the section.
struct DocxPartCache {
  DocxXmlPart* head;
  DocxXmlPart* tail;
  CRITICAL_SECTION section;
  int32_t sectionReady;
};

struct DocxPart {
  DocxXmlPart* xmlPart;
  DocxNode root;
  int32_t opened;
  char path[kDocxPathCapacity];
  char relsPath[kDocxPathCapacity];  // empty when the package has none
  char folder[kDocxPathCapacity];    // the part's own folder with its '/'
  DocxXmlPart* relsPart;
};

// A picture on its way to the drawing code.
struct DocxImageSource {
  int32_t kind;  // 0 nothing, 1 bitmap in memory, 2 temporary file
  BITMAPHANDLE bitmap;
  char tempPath[kDocxTempPathCapacity];
  int32_t width;
  int32_t height;
};

// ---- Pages -------------------------------------------------------------------

struct DocxSectionProps;
struct DocxAbstractNum;
struct DocxDrawingObject;
struct DocxWrapArea;
struct DocxColumnStates;

// A web-settings division open on the page being rendered: the y its first
// element began at, or the body's top (begun on a page before).
struct DocxOpenDivision {
  int32_t id;
  int32_t begunBefore;
  double y;
};
constexpr int32_t kDocxMaxOpenDivisions = 64;  // as a division chain
struct DocxOpenDivisions {
  DocxOpenDivision entries[kDocxMaxOpenDivisions];
  int32_t count;
};

// Where a page starts and ends, kept per page for the renders.
struct DocxPageState {
  int32_t firstElement;
  DocxNode firstNode;
  int32_t firstChild;
  int32_t firstLine;
  int32_t firstRow;
  double firstRowY;
  int32_t firstRowPart;
  int32_t lastTableAtRowZero;
  int32_t headerRepeatRow;
  int32_t lastHeaderRow;
  int32_t repeatHeaderRows;
  int32_t firstResume;
  int32_t firstSplit;
  int32_t firstRowMark;
  int32_t firstRowLabels;  // the table's rows before firstRow hold list labels
  // A split row's parts 1..firstRowColumnParts lay in columns of the page it
  // started on, each with this room.
  double firstRowColumnRoom;
  int32_t firstRowColumnParts;
  int32_t lastElement;
  int32_t lastChild;
  int32_t lastLine;
  int32_t lastRow;
  int32_t lastSplit;
  int32_t lastRowYValid;
  double lastRowY;
  int32_t lastRowMark;
  int32_t pageHeight;  // pixels at 150 dpi
  int32_t pageWidth;
  int32_t marginTop;
  int32_t marginBottom;
  int32_t marginLeft;
  int32_t marginRight;
  int32_t headerDistance;
  int32_t footerDistance;
  int32_t numberingRestartPage;
  int32_t sectionFirstPage;
  DocxSectionProps* section;
  DocxAbstractNum* numberingSnapshot;
  int32_t numberingSnapshotCount;
  DocxWrapArea* wrapAreas;
  DocxDrawingObject* anchoredObjects;
  int32_t anchoredObjectCount;
  int32_t wrapAreaCount;
  int32_t wrapAreaCapacity;
  DocxColumnStates* columnStates;
  double carriedSpacing;
  double footnoteAreaHeight;
  double footnoteSeparatorHeight;
  double footnoteTrailing;  // below the last note's last line: not drawn room
  int32_t footnoteNumber;
  int32_t footnoteStateSaved;
  int32_t inTocField;
  int32_t lastElementFlag;
  int32_t displayPageNumber;
  int32_t hardBreakTop;  // as DocxPageRecord's
  // The page starts inside a paragraph whose earlier lines were broken on
  // the page before from wrapCarryTop down to its foot wrapCarryBottom,
  // beside priorWrapAreas (that page's list; set for a render).
  int32_t wrapCarrySet;
  double wrapCarryTop, wrapCarryBottom;
  // The page those lines were broken on when it is not the page before
  // (a paragraph running over three pages or more); 0 the page before.
  int32_t wrapCarryStart;
  const DocxWrapArea* priorWrapAreas;
  int32_t priorWrapAreaCount;
  // The page holds lines of a paragraph broken over its pages beside its
  // late areas (lateDeepElement: element + 1; 0 none), which started on page
  // lateDeepStart: the areas on its later pages, each with its page's
  // distance from the start (set for a render).
  int32_t lateDeepElement, lateDeepStart;
  // As the page opened at element stackElement - 1 (0: not recorded): the
  // previous paragraph's frame and the height of the framed paragraphs
  // stacked in it, which a paragraph of the same frame there stands below.
  int32_t stackElement;
  DocxFrameProps stackFrame;
  double stackOffset;
  int32_t lateDeepCount;  // of the document's lateAreas (a render's own state)
};

// One per page of the pagination pass.
struct DocxPageRecord {
  int32_t firstElement;
  DocxNode firstNode;
  int32_t firstChild, firstLine, firstRow;
  double firstRowY;
  int32_t firstRowPart, lastTableAtRowZero, headerRepeatRow, lastHeaderRow, repeatHeaderRows, firstResume,
      firstSplit, firstRowMark, firstRowLabels;
  double firstRowColumnRoom;
  int32_t firstRowColumnParts;
  int32_t lastElement, lastChild, lastLine, lastRow, lastSplit, lastRowYValid;
  double lastRowY;
  int32_t lastRowMark;
  DocxSectionProps* section;
  DocxAbstractNum* numberingSnapshot;
  int32_t numberingSnapshotCount;
  DocxDrawingObject* anchoredObjects;
  int32_t anchoredObjectCount;
  DocxColumnStates* columnStates;
  double carriedSpacing;
  DocxWrapArea* wrapAreas;
  int32_t wrapAreaCount;
  int32_t wrapAreaCapacity;  // in tens of entries
  double footnoteAreaHeight;
  double footnoteSeparatorHeight;
  double footnoteTrailing;  // below the page's last note's last line
  int32_t footnoteNumber, footnoteStateSaved;
  int32_t inTocField, lastElementFlag, displayPageNumber;
  int32_t hardBreakTop;  // a hard page break opened the page: its first paragraph keeps its spacing before
  int32_t wrapCarrySet;  // as DocxPageState's
  double wrapCarryTop, wrapCarryBottom;
  int32_t wrapCarryStart;  // as DocxPageState's
  int32_t lateDeepElement, lateDeepStart;  // as DocxPageState's
  int32_t stackElement;  // as DocxPageState's
  DocxFrameProps stackFrame;
  double stackOffset;
};

// ---- The parse of one package ------------------------------------------------

struct DocxSectionList;
struct DocxStringLists;
struct DocxNodeList;
struct DocxNoteLists;
struct DocxTextBoxOverflowList;
struct DocxTextBoxOverflowEntry;
struct DocxVmlShapeProps;
struct DocxVmlInsets;
struct DocxMeasureCache;

// Allocated zero-filled; lives in the cache block or for one fltLoad.
struct DocxLoadContext {
  int32_t pageCount;
  DocxPageState* pages;
  int32_t sectionCount;
  DocxPackageIndex package;
  DocxPart mainPart;
  DocxPartCache partCache;
  // Filled by the layout, which releases them through releaseLayoutData.
  DocxSectionList* sections;
  DocxStringLists* stringLists;
  DocxNodeList* nodes;
  DocxNoteLists* noteLists;
  DocxTextBoxOverflowList* textBoxOverflow;
  DocxNode* shapeTypes;
  int32_t shapeTypeCount;
  void (*releaseLayoutData)(DocxLoadContext* context);
  vkdrw::Engine* measureEngine;
  DocxMeasureCache* measureCache;  // widths pagination measured with measureEngine (one block)
  int32_t decrypted;
  char tempPath[kDocxTempPathCapacity];

  // A new zero-filled context with its part cache ready; null without memory.
  static DocxLoadContext* New();
  // Frees everything the context holds, deletes a decrypted copy, then the context.
  static void Release(DocxLoadContext* context);
};

// ---- The document context ----------------------------------------------------

// Records of readers outside the package layer, held by pointer.
struct DocxRunProps;
struct DocxParaProps;
struct DocxStyleEntry;
struct DocxFontEntry;
struct DocxNumInstance;
struct DocxListState;
struct DocxMathDefaults;
struct DocxBorderSet;
struct DocxFrameState;
struct DocxEndnoteList;
struct DocxNoteIndex;
struct DocxDivMap;
struct DocxDivChain;
struct DocxPendingItems;
struct DocxTextLine;
struct DocxFloatingObject;
struct DocxTrackedDrawings;
class DocCoreBuilder;

struct DocxNoteEntry {
  int32_t noteId;
  double height;
  int32_t pageNumber;
  int32_t lineNumber;  // footnotes: the paragraph line holding the reference
};


// The paragraph layout embedded in the document.
struct DocxParaLayout {
  int32_t firstLineNumber;
  int32_t currentLineIndex;  // -1 when lines are not counted
  double height;
  uint64_t savedItem;
  char styleName[kDocxNameCapacity];
  DocxNoteEntry* notes;
  int32_t noteCount;
  int32_t noteCapacity;
  double totalNoteHeight;
  double divMargins[4];
  int32_t divRelation[4];
  int32_t markDeleted;
  int32_t shadingByRegion;
  int32_t partialRun;
  int32_t lineCount;
  int32_t currentLineNumber;
  double areaWidth;
  double spacingOwed;
  double spacingBefore;
  char previousStyleName[kDocxNameCapacity];
  int32_t contextual;
  DocxTextLine* head;
  DocxTextLine* tail;
  DocxTextLine* drawLine;
  int32_t recountLines;
  int32_t labelDrawn;
  double widestItem;
  double divLeft, divTopSum, divRight, divBottomSum;
  int32_t displayMath;
  double displayMathHeight;
  int32_t childIndex;
  int32_t columnContinuation;
  // A page break ended one of the lines: the text after it stands in the
  // next page's first column, whatever column the paragraph began in.
  int32_t pageBreakInText;
  int32_t firstPageLine, lastPageLine;
  int32_t splitA, splitB;
  double boxBottom;  // where the last drawn part of a paragraph border box ended
  int32_t renderLineLimit;  // a render adds no text once the paragraph has this many lines (0: none)
  // The predicted top of a line (its lines only grow) for anchors met later in the paragraph.
  const DocxTextLine* lateTopLine;
  double lateTop;
  // Areas of objects anchored in lines that land on the next page, met on
  // a first breaking of the paragraph: the lines carried there are broken
  // again beside them: the first lateKnownCount of the document's lateAreas.
  int32_t lateKnownCount;
  // The lines are broken over further pages beside late areas only (no
  // other area meets them): from lateDeepLine[k] on a line stands on the
  // paragraph's (k + 2)th page, whose top lateDeepTop[k] is.
  int32_t lateDeep;
  int32_t lateDeepCount;
  int32_t lateDeepLine[kDocxMaxLateLevels];
  double lateDeepTop[kDocxMaxLateLevels];
  // The open chain of keep-with-next paragraphs: its first paragraph, the y
  // of that paragraph's first line, its page, column and section;
  // keepStartNode null: none.
  DocxNode keepStartNode;
  int32_t keepStartElement, keepStartPage, keepStartColumn;
  double keepStartY;
  const DocxSectionProps* keepStartSection;
  // Footnote room taken on page notePage by the lines placed there.
  double pageNoteRoom;
  // The spacing after the last of those notes, which may pass the foot.
  double pageNoteTrailing;
  int32_t notePage;
  // Lines flow round the page's wrap areas (1: from a top not yet known,
  // 2: the paragraph's first line starts at wrapTop).
  int32_t wrapMode;
  double wrapTop;
  // A framed paragraph is drawn with its lines starting at frameLeft, its
  // border box and shading between frameLeft and frameRight.
  int32_t framed;
  double frameLeft, frameRight;
  // Lines from wrapCarryLine on (0: none yet) are predicted past the foot
  // (wrapBottom; 0: the page's) and flow round the next page's areas, from
  // its top; wrapCarryTop is that line's top on this page.
  int32_t wrapCarryLine;
  double wrapCarryTop, wrapBottom;
};

// Where the last page break fell.
struct DocxBreakRecord {
  int32_t elementIndex;
  DocxNode element;
  int32_t elementCounter;
  int32_t lineCount;
  int32_t nextElement;
  DocxNode nextNode;
  int32_t column;
};

// Per-element flow state handed down the layout calls.
struct DocxDeferredDrawing {
  uint64_t zOrder;
  int32_t lineNumber;
  DocxNode node;
  uint32_t extra[2];
};

struct GraphicsTable;
struct DrawFontDesc;
struct DrawKeptText;
struct DrawTextMetrics;

// What the font description needs of a run's hyperlink.
struct DocxLinkRecord {
  int32_t isHyperlink;
};

// A form field's w:ffData.
struct DocxFormFieldData {
  char name[128];
  int32_t checkBoxSize;  // half-points, 0 none
  int32_t checked;
  char dropDownText[128];
};

struct DocxFlowContext {
  int32_t parserFlags;
  int32_t drawObjectsNow;
  int32_t objectFlag;  // 1 while a w:object is laid out
  double position;
  uint32_t deferredCount;
  DocxDeferredDrawing* deferred;
  uint32_t inTableCell;
  uint32_t hyperlinkKind;
  char* hyperlinkTarget;
  char* hyperlinkAnchor;
  int32_t colourOverrideSet;
  uint32_t colourOverride;
  uint32_t propOverrideValue;
  int32_t propOverrideSet;
  GraphicsTable* table;
};

// Frees the flow's owned buffers and clears them; null is ignored.
void DocxFreeFlowContext(DocxFlowContext* flow);

// The section record the document builder receives, in inches.
struct DocxDocument;
struct DocxCellLineMarks;
struct DocxVmlShapeType;

// One theme colour: the scheme name without prefix and RRGGBB.
struct DocxThemeColor {
  char name[kDocxNameCapacity];
  char value[kDocxNameCapacity];
};

// What the readers call of the layout and the numbering while a body is laid
// out. Until the body pass and the list labels land the hooks may be null:
// text is then not laid out and numbering is only recorded.
struct DocxReaderHooks {
  void* user;
  // A w:t met by the run reader: its text with the run's properties.
  int (*addRunText)(void* user, DocxDocument* document, const char* text, const DocxRunProps* run);
  // A paragraph's numbering (numPr null when it came from the style): 1 when a label was made.
  int (*computeLabel)(void* user, DocxDocument* document, DocxParaProps* para, DocxNode numPr, int32_t level,
                      int32_t numId);
  // A style's numbering level: its w:pPr applied to the current paragraph.
  int (*applyLevelParaProps)(void* user, DocxDocument* document, DocxParaProps* para, int32_t level, int32_t numId);
};

// The layout's keep-with-next chain as the paragraph reader opens and closes it.
struct DocxKeepNextChain {
  int32_t open;
  int32_t suspended;
  int32_t setHere;  // keep-next set in this paragraph
  int32_t progress;
  int32_t startElement;
  double startY;
  int32_t startLine;
  int32_t startRowEntry;
  int32_t startRowIndex;
  int32_t startRecorded;
  int32_t cellValue;
  int32_t continuation;  // set by the layout
  int32_t labelMark;  // a list label was laid out while the chain was open
};

struct DocxStyleIndex;
struct DocxStyleCache;
struct DocxWebDiv;

// State the property readers keep in the document between calls.
struct DocxBodyCalls;
struct DocxAreaCalls;
struct DocxMathZoneCalls;

struct DocxReaderState {
  const DocxReaderHooks* hooks;
  // The layout operations of the body parser; null takes the road's default.
  const DocxBodyCalls* body;
  // The nested-area calls of headers, footers and notes (DocxHdrFtr.h).
  const DocxAreaCalls* areas;
  // The math layout's zone calls (DocxMath.h).
  const DocxMathZoneCalls* math;
  int32_t bodyNesting;   // runs and inline containers in progress
  int32_t sectionToBuilder;  // sections handed to the document builder so far
  int32_t paraMarkDeleted;
  int32_t paraHasText;
  int32_t keepLines;
  int32_t keepLinesSet;
  int32_t pageBreakBefore;  // consumed by the layout
  DocxNode leadingPageBreak;  // a page break read as a break before its paragraph
  int32_t noBreak;
  int32_t renderSkip[2];
  int32_t numberingLevelMode;
  int32_t numberingFromStyle;
  int32_t listLabelPending;
  int32_t tableRow;  // the current row of the table laid out, -1 none
  int32_t builderPageBreaks;  // w:br page breaks of the paragraph, for the builder after it
  int32_t tableEntry;
  double dropCapSpacing;
  DocxKeepNextChain keepNext;
  // Styles: the root of the styles part, an id index and the defaults kept
  // for the table code.
  DocxNode stylesRoot;
  DocxStyleIndex* styleIndex;
  DocxStyleEntry* styleBlock;  // every entry of the list
  // Per style its property records and its base, made on first use.
  DocxStyleCache* styleCache;
  int32_t styleCount;
  int32_t documentDefaultSize;
  int32_t documentDefaultAlignment;
  int32_t nesting;  // style applications and property readers in progress
  int32_t styleDepth;   // style applications in progress
  int32_t styleBudget;  // chains an outermost style application may still apply
  // Fonts of the font table.
  DocxFontEntry* lastFont;
  int32_t fontCount;
  // Web-settings divs, ordered by id.
  DocxWebDiv* divs;
  int32_t divCount;
  int32_t divCapacity;
};

struct DocxBuilderSectionProps {
  double pageWidth, pageHeight;
  int32_t titlePage;
  double headerDistance, footerDistance;
  double marginTop, marginBottom, marginLeft, marginRight, gutter;
};

// The context of one pass (pagination or one page render) on one thread.
struct DocxDocument {
  // Environment and document parts.
  VKRHANDLE hostFile;
  DocxPart stylesPart;
  DocxStyleEntry* firstStyle;
  DocxStyleEntry* lastStyle;
  double defaultSize;  // 9.6
  double resolution;   // 150 unless the host asks otherwise
  DocxPackageIndex* package;
  DocxPart* mainPart;
  DocxPartCache* sharedPartCache;

  // Layout cursor.
  int32_t lineStart;
  double x;
  double y;
  double areaX;
  double frameX;
  double frameY;
  double yOrigin;
  double lastBlockExtent;
  double textWidth;
  double bottomLimit;
  int32_t textBoxContent;
  int32_t currentColumn;
  double columnOffsetX;
  double columnTop;
  int32_t columnBreak[2];
  int32_t columnBreakPending;
  double tallestColumn;
  double areaOffsetY;
  double lastBlockHeight;
  double columnWidth;
  double bodyBottom;
  double headerBlockHeight;
  double footerBlockHeight;
  double headerTopY;
  double footerTopY;
  double sectionTopY;
  double columnsTopY;
  double balancedHeight;
  int32_t balancingPass;
  double carriedSpacing;
  int32_t newLineFrame;
  // Sections, columns and endnotes of the pass (DocxFlow.h); owned.
  struct DocxFlowState* flowState;

  // Document settings.
  int32_t endnoteSuppressA;
  double cellX;
  double defaultTab;
  int32_t evenAndOddHeaders;
  int32_t mirrorMargins;  // w:mirrorMargins
  int32_t headerFooterRefs;
  int32_t showPageBoundaries;
  int32_t formShadingOff;
  int32_t widthBalance;
  int32_t eastAsianLayout;
  int32_t tableStyleOverride;
  int32_t tableSizeFlag;
  int32_t tableAlignFlag;
  int32_t autoSpacingCompat;
  int32_t alignTablesRowByRow;
  int32_t adjustLineHeightInTable;
  int32_t endnoteFormat;  // default 2
  int32_t endnoteRestart;
  int32_t endnoteStart;   // default 1
  int32_t endnotePosition;
  int32_t notesAtSectionEnd;
  int32_t compatibilityMode;
  int32_t noTabHangingIndent;
  DocxMathDefaults* mathDefaults;
  DocxNode colourSchemeMapping;
  LoadFromMemoryFunction pictureLoader;
  void* hostService;  // first word of the host's service table
  ServiceGetter getService;

  // Parts being laid out.
  int32_t partKind;  // 0 body, 1 header, 2 footer, 3 footnotes, 4 endnotes
  DocxPart* currentHeader;
  DocxPart* currentFooter;
  DocxPart* numberingPart;
  DocxPart* footnotesPart;
  DocxPart* endnotesPart;
  int32_t hasHeaderFooterParts;
  int32_t hdrFtrWrapAreas;
  void* curHeader;
  void* curFooter;

  // Field state.
  int32_t collecting;
  char* instructionText;
  int32_t tocFlag;
  int32_t collectSecond;
  int32_t showCollected;
  int32_t checkBoxColour;

  // Pass flags.
  int32_t paginating;  // loadPass
  int32_t rendering;   // renderPass
  int32_t pageRender;  // 1 all through a page's render (rendering may be off for a measure)
  int32_t drawing;     // drawPass
  int32_t infoOnly;
  int32_t secondOutputMode;
  int32_t labelPending;
  int32_t tabFlags[4];
  int32_t measuring;
  int32_t sectionBreak;
  int32_t sectionBreakSeen;
  int32_t tabFlush;
  int32_t breakClear;  // w:clear of the line break being laid out (DocxClearKind)
  int32_t inTableCell;
  int32_t inFrame;
  int32_t sectionBreakHandled;
  int32_t immediatePage;
  int32_t headerPass;
  int32_t topBorderPending;
  int32_t endnoteSuppressB;
  int32_t nestedLayout;
  int32_t labelsOff;
  int64_t builderBound;
  int32_t builderOverride;
  int32_t headerOnNewPage;
  int32_t prevWasTable;
  int32_t sectionEndsHere;
  int32_t areaKind;
  double hdrFtrAreaTop;  // y at which the header or footer being laid out starts
  // A table cell being measured keeps its line bottoms here; a cell drawn
  // as a page part of its row shows only the lines within the window.
  DocxCellLineMarks* cellLineMarks;
  int32_t cellShowWindow;
  double cellShowTop, cellShowBottom;
  // The cell being laid out: its content's top, the lowest bottom of the
  // wrapping objects anchored in it (the cell reaches it), and the bottom of
  // one standing at its paragraph's first line (the lines start below it).
  double cellContentTop, cellObjectBottom, cellObjectPush;
  int32_t cellObjectPushed;
  double cellDrawBottom;  // the drawn cell's inner bottom (0: not known)
  int32_t cellRowRepeated;  // the drawn cell's row repeats a header row: its objects stand once, in the row itself
  int32_t cellTextTurned;   // the drawn cell's text is turned: its objects are drawn turned with it, at once
  // Objects in front of the text drawn cells met on the page: drawn after
  // the page's text, in z order with the page's own (a render's only).
  DocxDrawingObject* cellFrontObjects;
  int32_t cellFrontObjectCount;
  // The body table cell being measured whose objects are listed: the
  // table's element, its row plus one (0: none), its cell and content top.
  int32_t cellTagTable, cellTagRow, cellTagColumn;
  double cellTagTop;

  // Lists.
  DocxNumInstance* numInstances;
  int32_t numInstanceCount;
  DocxAbstractNum* abstractNums;
  int32_t abstractNumCount;
  DocxListState* listState;
  char themeFonts[4][kDocxNameCapacity];

  // Property sets.
  DocxRunProps* defaultRun;
  DocxParaProps* defaultPara;
  int32_t paraDefaultsPresent;
  DocxRunProps* baseRun;
  DocxParaProps* basePara;
  DocxRunProps* savedDefaultRun;
  DocxParaProps* savedDefaultPara;
  DocxRunProps* savedBaseRun;
  DocxParaProps* savedBasePara;
  DocxRunProps* currentRun;
  DocxParaProps* currentPara;

  // Sections, fonts, engines and pages.
  DocxSectionList* sections;
  DocxSectionProps* firstSection;
  DocxSectionProps* lastSection;
  int32_t sectionCount;
  DocxSectionProps* currentSection;
  DocxFontEntry* fonts;
  vkdrw::Engine* pageEngine;     // first engine: draws
  vkdrw::Engine* measureEngine;  // second engine: measures
  DocxMeasureCache* measureCache;  // its measured words
  int32_t ownsPageEngine;
  DrawKeptText* keptText;  // the page engine's last text objects (an owned engine only)
  // The last face looked up in the font table (Docx_FindFont's memo).
  mutable struct {
    const DocxFontEntry* head;  // the table it was found in, with its size
    int32_t count;
    int32_t index;  // -1: not in the table
    char face[kDocxNameCapacity];
  } fontMemo;
  BITMAPHANDLE* pageBitmap;
  BITMAPHANDLE* chartBitmap;  // the builder's chart picture, kept for the next chart of its size
  // The = fields' evaluator, made at the first formula: its name tables cost
  // more than most formulas, and evaluating leaves it unchanged.
  FieldFormulaEvaluator* formulaEvaluator;
  int32_t pageNumber;
  int32_t pageCount;
  int32_t displayPageNumber;
  int32_t sectionFirstPage;
  int32_t sectionRestartPage;
  int32_t currentElementIndex;
  DocxNode currentElement;
  int32_t elementCounter;
  int32_t lineInParagraph;
  DocxPageRecord* pageTable;
  int32_t pageTableCapacity;
  DocxPageState resumeState;

  // Paragraph layout.
  DocxParaLayout para;
  // The late areas of the paragraph being broken: while paginating those its
  // second breaking knows (para.lateKnownCount), in a render those the
  // pagination placed on its later pages (resumeState.lateDeepCount). One
  // list for the document, not a copy per page record; lateLevelAreas holds
  // one page's of them for the line breaker, with the same capacity.
  DocxLateArea* lateAreas;
  DocxWrapArea* lateLevelAreas;
  int32_t lateAreaCapacity;

  // Footnotes, wrap areas and anchored objects of the page.
  double footnoteAreaHeight;
  int32_t footnoteAreaUsed;
  double footnoteSeparatorHeight;
  int32_t footnoteNumber;
  DocxWrapArea* wrapAreas;
  int32_t wrapAreaCount;
  int32_t wrapAreaCapacity;
  int32_t wrapAreasActive;
  int32_t wrapAreasOnce;
  // The other page's areas for a paragraph that runs over a page break: the
  // next page's header and footer areas while breaking on the page it
  // starts on, that page's areas when its render resumes inside it.
  DocxWrapArea* wrapOtherAreas;
  int32_t wrapOtherCount;
  int32_t wrapOtherPrior;  // 1: the list is the page before's
  int32_t wrapOtherReady;
  int32_t wrapRelayoutPage;  // the page laid out again round an area registered above its text
  int32_t wrapOverAreasPage;  // the page whose first line no area could move off it: its lines ignore them
  int32_t wrapRelayoutElement;  // element + 1 broken again after it moved whole to a new page
  int32_t wrapKeepElementMark;  // element + 1 whose areas stay pending at a page break; 0 none
  // The last floating body table of the page: a table laid out after it
  // that reaches it flows below it.
  struct {
    int32_t active;
    int32_t page;
    int32_t element;
    double left, top, width, height;
  } floatTableArea;
  DocxDrawingObject* anchoredObjects;
  int32_t anchoredObjectCount;
  // The note paragraph's own VML objects, held while it is laid out so
  // they are drawn in z order (null: drawn where met).
  DocxVmlHeldObjects* heldVml;
  DocxNoteLists* noteLists;
  int32_t inTocField;
  int32_t lastElementFlag;

  // Pending text and output.
  DocxPendingItems* pendingItems;
  int32_t builderCell[2];
  int32_t literalText;
  char* pendingText;
  DocxRunProps* pendingTextRun;
  int32_t labelMarks[8];
  double tagExtraHeight;
  double wrapBottom;
  DocxThemeColor themeColours[12];
  int32_t blockTagMode;
  double outputResolution;  // outputDpi
  DocxFloatingObject* floatingObjects;
  int32_t floatingObjectCount;
  int32_t wrapAroundObjects;
  double paragraphMarkHeight;
  int32_t contentCounter;
  int32_t contentEnd;
  DocxBreakRecord breakRecord;
  double noteHeightToDraw;
  // Render: the highest y the next footnote may start at, below the body
  // text it follows and the notes drawn before it (0: none).
  double noteFloor;
  int32_t separatorDrawn;
  // A body table's rows lay out the notes their cells reference (room while
  // paginating, one draw at the page's note area): the cells show marks only.
  int32_t rowNotesHeld;
  int32_t footnoteId;
  double noteLineHeight;
  // The last note laid out: its last paragraph's spacing after and its last
  // line's spacing below the text. The note area ends at that text's foot.
  double noteTrailing;
  // Set by an area paragraph's layout: its height below its last line's text.
  double areaSpacingBelow;
  int32_t footnoteCounter;
  int32_t runCharCounter;
  DocxBorderSet* previousBorders;
  DocxNode currentBodyElement;
  int32_t numberingLevelFlags[2];
  char* secondFieldText;
  int32_t secondFieldLength;
  int32_t fieldFlags[100];
  char* fieldText;
  int32_t fieldDepth;
  // The runs fieldText was read in, in the order of their text.
  DocxFieldSpan* fieldSpans;
  int32_t fieldSpanCount;
  int32_t fieldSpanCapacity;
  // Complex fields: the w:ffData of the field being read, the form-text
  // flag, the nesting levels seen while measuring (at most 5; the count is
  // the index + 1) and the output mode (check boxes, drop-downs and dates
  // are shown only in mode 0).
  DocxFormFieldData formField;
  int32_t formTextFlag;
  int32_t fieldLevels[5][2];
  int32_t fieldLevelCount;
  int32_t fieldOutputMode;
  // Per nesting level: the length of the collected field text when the field
  // began inside the result of the field around it (its result then stays
  // part of that result), or -1 when it began in the instruction.
  int32_t fieldResultMarks[100];
  // Per nesting level: 1 when the field is locked (w:fldLock): it keeps its
  // cached result.
  uint8_t fieldLocks[100];
  DocxEndnoteList* endnotes;
  int32_t endnoteNumber;
  DocxDivMap* divMap;
  DocxDivChain* divChain;
  int32_t lastDivId;
  int32_t divState[4];
  // The paragraph whose div margins were last added to its indents, with its
  // indents before and after: laid out again, it does not add them twice.
  DocxNode divIndentNode;
  double divIndentBase[2], divIndentSet[2];
  // Render: the web-settings divisions open at the element, outermost first,
  // with the y each began at on the page.
  DocxOpenDivisions openDivisions;
  const RenderSettings* renderSettings;
  UnitConvertFunction unitConvert;
  const StatusCallbackRecord* status;
  int32_t backgroundColour;
  int32_t preserveSpace;
  DocxFrameState* previousFrame;
  double frameOffsets[2];
  double tableBorderAllowance;
  int32_t spacingDebtSet;
  double spacingDebt;
  DocCoreBuilder* builder;
  int32_t strictConformance;
  int32_t sectionCounter;
  DocxTrackedDrawings* trackedDrawings;
  DocxTextBoxOverflowList* textBoxOverflow;

  // The last font description measured and its metrics.
  uint8_t metricsCacheDesc[72];
  int32_t metricsCacheValues[9];
  int32_t metricsCacheValid;
  int32_t ownsMeasureEngine;
  int32_t ownsSections;

  DocxReaderState reader;

  // VML shape types met in the document, and the page background colour.
  DocxVmlShapeType* vmlShapeTypes;
  DocxVmlShapeType* vmlShapeTypesTail;
  int32_t vmlShapeTypeCount;
  const DocxXmlPart* vmlTypesParts[8];  // story parts whose types were collected
  int32_t vmlTypesPartCount;
  uint32_t pageBackground;  // 0xAABBGGRR
  int32_t pageBackgroundSet;

  // Headers, footers and notes being laid out.
  int32_t marginalMode;    // 1 while every section's slots are laid out
  int32_t hdrFtrSlot;      // 0 first page, 1 even pages, 2 default
  int32_t headerOverlap;   // a header's anchored object reached the body
  int32_t endnoteListCount;
  DocxNoteIndex* noteIndex[2];  // footnotes, endnotes: id -> note

  // The package's zip, opened by the first part this pass reads and kept
  // for the others (DocxUnZip_ReadPartKept), closed with the document.
  void* openPackage;

  // Life of the document.
  static DocxDocument* New();
  static void Init(DocxDocument* document);
  // Frees what the load did not hand over, the page engine included.
  static void ReleaseLoadState(DocxDocument* document);
  static void Delete(int line, const char* file, DocxDocument* document);
  void FreePageTable();
  void FreePageTableIfAny();
  void FreeLayoutResources();
  // A field's collected result (with the note of its run), and that with
  // the kept instruction text of the fields open around it.
  void FreeFieldResult();
  // Text from start on (a byte offset into fieldText) was read in run.
  // VK_SUCCESS, or VK_ERR_NO_MEMORY.
  int32_t KeepFieldSpan(int32_t start, const DocxRunProps* run);
  void FreeFieldTexts();

  // The default, base, saved default, saved base and current run and
  // paragraph records, initialised, in one block each (freed with the
  // document): 1 or -1.
  int32_t MakePropertyRecords();
  // Reads its parts from the package and part cache of the context.
  void UseLoadContext(DocxLoadContext* context);

  // Page table: 1, or 0 when it cannot grow (left as it was).
  int32_t ReservePages(int32_t page);
  int32_t NewPage();
  // The record of the page being laid out; null outside the page table.
  DocxPageRecord* CurrentPageRecord() const {
    return pageTable && pageNumber >= 1 && pageNumber <= pageTableCapacity ? &pageTable[pageNumber - 1] : nullptr;
  }
  // Moves a reserved footnote area into the page's record.
  void StoreFootnoteAreaState();
  // The header/footer set of a page: 0 first-page, 1 default, 2 even.
  int32_t HeaderFooterSetOf(int32_t page, const DocxSectionProps* section) const;
  void LayoutHeaderFooter(int32_t page, const DocxSectionProps* section);
  int32_t LayoutHeaderFooterIfAny(int32_t page, const DocxSectionProps* section);
  DocxColumnStates* NewColumnStateTable(const DocxSectionList* sections);

  // behind: the page's objects behind the text (a render's; null: none),
  // drawn once the body has loaded what their text boxes' text needs.
  int32_t LayoutBody(DocxLoadContext* context, const DocxDrawingObject* behind = nullptr, int32_t behindCount = 0);
  int32_t DrawObjectsBehindText(const DocxDrawingObject* objects, int32_t count);
  int32_t CreatePageBitmap(FilterLoadRecord* load);
  int32_t SectionToBuilderProps(DocxBuilderSectionProps* out) const;

  // Fonts and metrics at the document resolution.
  static DrawFontDesc* MakeFontDesc(DrawFontDesc* out, DocxDocument* document, DocxRunProps* run,
                                    const DocxLinkRecord* link, int32_t reduced, int32_t sizeOverride,
                                    double resolution, int32_t eastAsianFace, int32_t thirdFace);
  static DrawFontDesc* MakeGridFontDesc(DrawFontDesc* out, const DocxDocument* document, const DrawFontDesc* source);
  int32_t MeasureFont(DocxRunProps* run, int32_t sizeOverride, DrawTextMetrics* out);
  int32_t GetFontMetrics(DocxRunProps* run, int32_t sizeOverride, DrawTextMetrics* out);

  // Text box content (DocxVmlTextBox.cpp): measure 1 sums the height into
  // *contentHeight, 0 draws; overflow continues a linked box.
  int32_t LayoutTextBoxContent(DocxNode first, DocxFlowContext* flow, DocxVmlShapeProps* props, const char* boxName,
                               double* contentHeight, double availableWidth, int32_t measure,
                               const DocxTextBoxOverflowEntry* overflow, const DocxVmlInsets* insets);
  int32_t LayoutContentAt(DocxNode first, const DocxParaLayout* paraLayout, double x, double y,
                          double availableWidth);
};

#endif
