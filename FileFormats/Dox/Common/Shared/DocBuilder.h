// The document builder of the word-processing plug-ins: turns layout events
// (page setup, paragraphs, runs, tabs, lists, tables, headers and footers,
// pictures) into a document-core document through the engine object the host
// hands over, then exports it as JSON, whole or segment by segment.
#ifndef VK_DOX_DOC_BUILDER_H
#define VK_DOX_DOC_BUILDER_H

#include <cstdint>

#include "vkdoccore_output.h"

struct _DocCoreHandle;
namespace vkdoccore {
class DocCoreEngine;
}

// Lengths pass through unchanged; a negative length means "not set".
struct DocBuilderPageSetup {
  double width, height;
  int32_t titlePage;
  double headerDistance, footerDistance;
  double marginTop, marginBottom, marginLeft, marginRight;
  double gutter;
};

struct DocBuilderIndents {
  double left, right, firstLine, hanging;
  int32_t kind;  // 2 = hanging
};

enum : int32_t { kDocBuilderMaxTabs = 64 };

struct DocBuilderParagraph {
  double spaceAfter, spaceBefore, lineSpacing;
  uint32_t alignment;
  DocBuilderIndents indents;
  double tabs[kDocBuilderMaxTabs];
  int32_t tabCount;
  int32_t listFlag;
  int32_t listLevel;
  int32_t listId;
  int32_t listType;
};

enum : int32_t { kDocBuilderFamilyCapacity = 132, kDocBuilderLinkCapacity = 1024 };

struct DocBuilderTextProps {
  int32_t underline;       // non-zero = underlined
  int32_t highlight;       // 0 = none
  int32_t highlightColor;  // 0x??BBGGRR
  int32_t strike;          // 0 none, 2 double, other single
  int32_t script;          // 0 none, 2, or other
  int32_t bold;
  int32_t italic;
  uint32_t size;  // points
  char family[kDocBuilderFamilyCapacity];
  int32_t color;  // 0 = none
  int32_t shadingKind;
  int32_t shadingColor;
  char hyperlink[kDocBuilderLinkCapacity];  // empty = none
  // Carried for the layouts; the builder does not read them.
  int32_t rightToLeft, colorKind;
  int32_t outline, emboss, imprint, shadow, caps, smallCaps, hidden;
  int32_t position, scale, spacing;
  int32_t shadingSet, shadingAuto;
  int32_t fontSlotKind;
};

struct DocBuilderBorder {
  int32_t present;
  uint32_t style;
  int32_t color;
  double size;
};

struct DocBuilderCellProps {
  uint32_t row, column;
  double marginTop, marginBottom, marginLeft, marginRight;
  DocBuilderBorder borders[4];  // top, bottom, left, right
  int32_t backgroundSet;
  int32_t backgroundColor;
  int32_t verticalAlignment;  // 0 top, 1 centre, 2 bottom
  int32_t fitText;
  int32_t nestingIndex;  // 0 for an outermost table
};

struct DocBuilderImage {
  double x, y, width, height;
  int32_t wrapFirst, wrapSecond;
  int32_t anchored;
  int32_t svg;
  const uint8_t* bytes;
  uint64_t size;
  // Position relative to the anchor rather than the page, per axis.
  int32_t xRelative, yRelative;
  // The source picture's turn (degrees clockwise), flips and crop fractions;
  // rendered is 1 when the bytes already show them (drawn at resolution dpi).
  double rotation;
  int32_t flipHorizontal, flipVertical;
  double cropLeft, cropTop, cropRight, cropBottom;
  int32_t rendered;
  double resolution;
};

struct DocBuilderTableProps {
  double leftIndent;
  uint32_t alignment;
};

// A row height or a column width.
struct DocBuilderRowColumn {
  uint32_t index;
  double value;
};

// Holds one document-core handle and releases it with the engine.
class CVKDocCoreAutoHandle {
public:
  CVKDocCoreAutoHandle() = default;
  CVKDocCoreAutoHandle(const CVKDocCoreAutoHandle&) = delete;
  CVKDocCoreAutoHandle& operator=(const CVKDocCoreAutoHandle&) = delete;
  virtual ~CVKDocCoreAutoHandle();

  void Release();
  // Releases the old handle first; the slot then owns the new one.
  void Reset(vkdoccore::DocCoreEngine* engine, _DocCoreHandle* handle);
  // The slot to pass as an engine's out argument (the old handle released).
  _DocCoreHandle** Out(vkdoccore::DocCoreEngine* engine);
  _DocCoreHandle* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

private:
  vkdoccore::DocCoreEngine* engine_ = nullptr;
  _DocCoreHandle* handle_ = nullptr;
};

enum : int32_t { kDocBuilderListSlots = 12, kDocBuilderTableGrowth = 500 };

struct DocBuilderTableEntry {
  CVKDocCoreAutoHandle table;
  int32_t parent;
  int32_t targetRow, targetColumn, targetTable;
  int32_t rows, columns;
};

// What SetTextProps writes for a record: the same key, the same attributes.
struct DocBuilderPropsKey {
  int32_t size, bold, italic, underline, strike, script, colorSet, color, highlighted, highlight;
  char family[kDocBuilderFamilyCapacity + 1];
  char link[kDocBuilderLinkCapacity + 1];
};

enum : int32_t { kDocBuilderPropsSlots = 16 };

// What SetCellProps writes for a record, row and column aside.
struct DocBuilderCellKey {
  double margins[4];       // top, bottom, left, right
  double borderSizes[4];   // top, left, bottom, right: 0 for an absent border
  int32_t borderColors[4];
  uint32_t borderStyles[4];
  int32_t borderPresent[4];
  int32_t backgroundSet, backgroundColor;
  int32_t verticalAlignment, fitText;
};

// What SetParagraphProps writes for a record after the list: final values.
struct DocBuilderParagraphKey {
  double spaceAfter, spaceBefore, lineSpacing, leftIndent, rightIndent, firstLineIndent;
  uint32_t alignment;
  int32_t unused;  // keeps the padding defined for the byte compare
};

enum : int32_t { kDocBuilderShapeSlots = 8 };

// A prepared attribute set: made the second time its record is seen, then
// copied onto each element that wants the same values.
template <class Key>
struct DocBuilderShapeEntry {
  CVKDocCoreAutoHandle props;  // null until the record comes again
  Key key;
  uint64_t used = 0;  // 0: empty
};

// A text-props object made for one key and kept for the runs that follow.
struct DocBuilderPropsEntry {
  CVKDocCoreAutoHandle props;
  DocBuilderPropsKey key;
  uint64_t used = 0;  // 0: empty
};

class DocCoreBuilder {
public:
  DocCoreBuilder() { Init(); }
  ~DocCoreBuilder() { Release(); }
  DocCoreBuilder(const DocCoreBuilder&) = delete;
  DocCoreBuilder& operator=(const DocCoreBuilder&) = delete;

  void Init();
  int32_t Bind(DocCoreOutputRecord* record);
  int32_t BeginDocument(const void* marker);
  int32_t EndDocument();
  void Release();

  int32_t SetSectionProps(const DocBuilderPageSetup* setup);
  int32_t SetPageSetup(const DocBuilderPageSetup* setup);

  int32_t NewParagraph();
  int32_t NewCellParagraph(int32_t tableIndex, int32_t row, int32_t column);
  int32_t SetParagraphProps(const DocBuilderParagraph* paragraph);
  int32_t NewTextProps();
  int32_t SetTextProps(const DocBuilderTextProps* run);
  int32_t ApplyTextProps();
  int32_t AddText(const char* text);
  int32_t AddTab();
  int32_t EndParagraph();

  int32_t SelectList(int32_t listId, int32_t listType);

  int32_t BeginTable(int32_t rows, int32_t columns);
  int32_t BeginNestedTable(int32_t tableIndex, int32_t row, int32_t column, int32_t rows, int32_t columns);
  int32_t EndTable();
  int32_t GetCurrentTable() const { return currentTable_; }
  int32_t SetColumnWidth(const DocBuilderRowColumn* record);
  int32_t SetRowHeight(const DocBuilderRowColumn* record);
  int32_t SetTableAlignment(const DocBuilderTableProps* table);
  int32_t MergeCells(int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn);
  int32_t SetCellProps(const DocBuilderCellProps* cell);

  int32_t BeginHeader(int32_t kind);
  int32_t BeginFooter(int32_t kind);
  int32_t EndMarginal();
  int32_t AddPageBreak();
  int32_t AddHorzLine();
  int32_t AddImage(const DocBuilderImage* image);

  // Standard alphabet with "=" padding and a terminating zero: 1, 0 when the
  // buffer is too small, -13 for bad arguments.
  static int32_t Base64Encode(const uint8_t* bytes, int64_t count, char* buffer, int64_t bufferSize,
                              int64_t* length);

  // Set by the caller when wanted.
  int32_t marginalFlag = 0;
  int32_t pageColorSet = 0;
  int32_t pageColor = 0;  // 0x00BBGGRR

  int64_t Estimate() const { return estimate_; }
  int32_t TableCount() const { return tableCount_; }
  int32_t ListCount() const { return listCount_; }
  bool Segmented() const { return segmented_ != 0; }

private:
  using CreateOperation = int32_t (vkdoccore::DocCoreEngine::*)(_DocCoreHandle*, _DocCoreHandle**);
  // One element of the document through the engine's create operation.
  int32_t Create(CreateOperation create, CVKDocCoreAutoHandle& slot);
  int32_t GrowTableStack();
  void FreeTableList();
  int32_t BeginMarginal(int32_t which, int32_t kind);
  int32_t AddInlineImage(const DocBuilderImage* image);
  int32_t AddAnchoredImage(const DocBuilderImage* image);
  int32_t PlaceImage(const DocBuilderImage* image, int32_t placement, int32_t wrap, double x, double y);
  int32_t WritePictureEffects(_DocCoreHandle* picture, const DocBuilderImage* image);
  // The container of the current content (a cell stays held by the builder).
  int32_t CurrentContainer(_DocCoreHandle** container, bool forList);
  int32_t AppendToContainer(_DocCoreHandle* child);
  int32_t AppendRun(_DocCoreHandle* run);
  bool TargetCellComplete(const DocBuilderTableEntry& entry) const;
  vkdoccore::DocCoreEngine* engine() const;
  int32_t WriteTextProps(_DocCoreHandle* props, const DocBuilderPropsKey& key);
  void ReleaseTextProps();
  // The cell (row, column) of the table at index, kept until another is asked for.
  int32_t CellOf(int32_t table, int32_t row, int32_t column, _DocCoreHandle** cell);
  void ReleaseCell();
  int32_t WriteCellProps(_DocCoreHandle* cell, const DocBuilderCellKey& key);
  int32_t WriteParagraphProps(_DocCoreHandle* paragraph, const DocBuilderParagraphKey& key);
  // An element without attributes to carry a prepared set.
  int32_t NewBareProps(CVKDocCoreAutoHandle& slot);
  // Writes key's values onto element, through a prepared set when the key came before.
  template <class Key>
  int32_t ApplyShape(DocBuilderShapeEntry<Key>* entries, _DocCoreHandle* element, const Key& key,
                     int32_t (DocCoreBuilder::*write)(_DocCoreHandle*, const Key&));
  void ReleaseShapes();

  // Runs and paragraphs only copy attributes from a text-props object, so
  // one object per distinct record (over the defaults) serves them all:
  // props_ is the bare defaults or a kept object.
  enum PropsKind : int32_t { kPropsNone, kPropsBare, kPropsKept };
  _DocCoreHandle* props_ = nullptr;
  PropsKind propsKind_ = kPropsNone;
  int32_t keptIndex_ = 0;
  CVKDocCoreAutoHandle bareProps_;
  DocBuilderPropsEntry kept_[kDocBuilderPropsSlots];
  uint64_t propsClock_ = 0;

  DocBuilderShapeEntry<DocBuilderCellKey> cellShapes_[kDocBuilderShapeSlots];
  DocBuilderShapeEntry<DocBuilderParagraphKey> paragraphShapes_[kDocBuilderShapeSlots];
  uint64_t shapeClock_ = 0;

  // The cell last asked for: the content of a cell goes to it paragraph by paragraph.
  CVKDocCoreAutoHandle cell_;
  int32_t cellTable_ = -1, cellAtRow_ = -1, cellAtColumn_ = -1;

  DocBuilderTableEntry* tables_ = nullptr;
  CVKDocCoreAutoHandle document_, section_, marginal_, paragraph_;
  CVKDocCoreAutoHandle lists_[kDocBuilderListSlots];
  double firstMargins_[5] = {};
  int32_t listIds_[kDocBuilderListSlots] = {};
  int32_t listCount_ = 0;
  int32_t currentList_ = -1;
  int32_t inMarginal_ = 0;
  int32_t tableCount_ = 0, tableCapacity_ = 0, currentTable_ = -1;
  int32_t cellRow_ = -1, cellColumn_ = -1;
  int32_t firstSection_ = 1;
  DocCoreOutputRecord* record_ = nullptr;
  int64_t estimate_ = 0;
  int64_t segmentSize_ = 0;
  int32_t segmented_ = 0;
  double leftOffset_ = 0, rightOffset_ = 0;
};

#endif
