// The format of a WordprocessingML table as the layout reads it: table
// (w:tblPr, w:tblpPr, w:tblGrid), row (w:trPr) and cell (w:tcPr) properties
// in pixels at the document resolution, and their readers.
#ifndef VK_DOCX_TABLE_FORMAT_H
#define VK_DOCX_TABLE_FORMAT_H

#include <cstdint>

#include "DocxProps.h"

struct DocxDocument;
struct DocxTableLayout;
namespace pugi {
struct xml_node_struct;
}
using DocxNode = pugi::xml_node_struct*;

constexpr int32_t kDocxMaxGridColumns = 150;
// No length a table reads (column, cell, row, margin) is longer than the
// largest page: 22 inches.
constexpr double kDocxMaxTableInches = 22;
constexpr int32_t kDocxTableConditionCount = 13;
// Table styles named through one another (w:tblStyle in a style's w:tblPr,
// w:basedOn): at most this many are applied for one table.
constexpr int32_t kDocxMaxTableStyleVisits = 128;

struct DocxTableBorder {
  int32_t set;
  int32_t style;  // border-style code: 0 nil, 1 none, 2 single...
  int32_t size;   // eighths of a point
  uint32_t colour;
  int32_t space;  // points
  int32_t autoColour;
};

enum : int32_t { kDocxSideTop = 0, kDocxSideLeft, kDocxSideBottom, kDocxSideRight, kDocxSideInsideH, kDocxSideInsideV };

struct DocxTableBorderSet {
  int32_t set;
  DocxTableBorder sides[6];  // top, left, bottom, right, insideH, insideV
};

struct DocxTableLook {
  int32_t firstRow, lastRow, firstColumn, lastColumn, noHBand, noVBand;
};

struct DocxCellMargins {
  double left, right, top, bottom;
};

// Thirteen first children of w:tblStylePr, in the order of the condition codes.
struct DocxTableStyleCondFormats {
  DocxNode nodes[kDocxTableConditionCount];
};

struct DocxTableFormat {
  // Table part (reset by DocxTableProps_Init).
  double gridWidths[kDocxMaxGridColumns];
  int32_t gridColumnCount;
  double tableIndent;
  double tableWidth;
  int32_t tableWidthSet;
  int32_t rowBandSize, colBandSize;
  DocxTableBorderSet tableBorders;
  DocxTableLook look;
  DocxCellMargins defaultCellMargins;
  int32_t cantSplit;
  double rowHeight;
  int32_t rowHeightRule;  // 0 auto, 1 exact, 2 at least
  double widthBefore, widthAfter;
  int32_t cellSpacingSet;
  double cellSpacing;
  int32_t rowAlignment;
  int32_t rowHidden;
  int32_t gridBefore, gridAfter;
  DocxCnfStyle rowCnf;
  int32_t headerRow;
  int32_t rowDeleted;
  int32_t hMergeRestart, vMergeRestart;
  int32_t shadingSet;
  uint32_t shadingFill, shadingColor;
  int32_t themeFillSet;
  uint32_t themeFill;
  int32_t noWrap;
  int32_t gridSpan, gridSpanRead;
  DocxTableBorderSet cellBorders;
  int32_t fitText;
  DocxCellMargins cellMargins;
  int32_t verticalAlignment;  // 0 top, 1 center, 2 bottom
  double cellWidth;
  int32_t textDirection;
  DocxCnfStyle cellCnf;
  int32_t vMerged, hideMark, hMerged;
  DocxTableStyleCondFormats* condFormats;  // owned: DocxTableProps_FreeBuffer
  int32_t layoutType;  // 0 fixed, 1 autofit
  char styleName[128];
  char alignment[128];
  int32_t inTextBox;
  double textBoxWidth, textBoxX;
  int32_t floating;
  int32_t vertAnchor, horzAnchor;  // 0 text, 1 margin, 2 page
  double floatX, floatY;
  const char* floatYSpec;
  const char* floatXSpec;
  double distBottom, distLeft, distRight, distTop;
  int32_t tableWidthPct;
  double tableWidthShare;  // w:tblW of type "pct": the share of the room it fills (1 all of it)
  int32_t bidiVisual;
  // Style chain bookkeeping: table styles already applied to this table.
  int32_t styleVisits;
  int32_t styleVisited[kDocxMaxTableStyleVisits];
};

// Zeroes the table part, layoutType 1, "noStyle", "none"; keeps nothing.
void DocxTableProps_Init(DocxTableFormat* format);
void DocxTableProps_FreeBuffer(DocxTableFormat* format);
// A copy sharing no buffer with the source (the copy's condFormats is the
// source's pointer: the copy must not free it).
void DocxTableFormat_CopyTablePart(DocxTableFormat* destination, const DocxTableFormat* source);

// Readers: first child of the named element. 1, -100, or the status callback's answer.
int DocxDocument_ReadTableProps(DocxDocument* document, DocxNode first, DocxTableFormat* format, int32_t styleFlag);
int DocxDocument_ApplyDefaultTableStyle(DocxDocument* document, DocxNode first, DocxTableFormat* format);
// The w:framePr of the table's first paragraph (first row, through a w:sdt,
// first cell) into frame: 1 when there is one, else 0.
int32_t DocxDocument_ReadTableFramePr(DocxDocument* document, DocxNode table, DocxFrameProps* frame);
// A table whose first paragraph's frame has a width and a height floats
// where the frame is: 1 when it became floating.
int32_t DocxTable_PlaceFramed(DocxDocument* document, DocxNode table, DocxTableFormat* format);
int DocxDocument_ReadRowProps(DocxDocument* document, DocxNode first, DocxTableFormat* format);
// The same inside depth nested w:trPrChange records (bounded).
int DocxDocument_ReadRowPropsAt(DocxDocument* document, DocxNode first, DocxTableFormat* format, int32_t depth);
int DocxDocument_ReadCellProps(DocxDocument* document, DocxNode first, DocxTableFormat* format, int32_t marginsTarget);
// The w:tblGrid element; layout may be null.
int DocxDocument_ReadTableGrid(DocxDocument* document, DocxNode grid, DocxTableFormat* format,
                               DocxTableLayout* layout);
int DocxDocument_ReadCellCnfStyle(DocxDocument* document, DocxTableFormat* format, DocxNode cell);
int DocxDocument_ReadCellMargins(DocxDocument* document, DocxNode first, DocxCellMargins* margins);
int DocxDocument_ReadTableIndent(DocxDocument* document, DocxNode element, DocxTableFormat* format);
int DocxTable_ReadBorders(DocxDocument* document, DocxNode first, DocxTableBorderSet* set);
void DocxTable_ReadBorder(DocxDocument* document, DocxNode side, DocxTableBorder* border);
int DocxTable_ReadTableLook(DocxDocument* document, DocxNode element, DocxTableLook* look);
int DocxTable_ReadTableJc(DocxNode element, DocxTableFormat* format);
uint32_t DocxDocument_ThemeColorByName(DocxDocument* document, const char* name);
void DocxCnfStyle_Copy(DocxCnfStyle* destination, const DocxCnfStyle* source);
// A table style by id onto the format (its w:tblPr, w:trPr, w:tcPr with
// margins target 1, through w:basedOn), its w:pPr and w:rPr onto the given
// records (either may be null), and its conditional formats: 1, -1, -100.
int DocxTable_ApplyTableStyle(DocxDocument* document, const char* styleId, DocxTableFormat* format,
                              DocxParaProps* para, DocxRunProps* run);

#endif
