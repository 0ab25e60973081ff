// The builder interface through which the document-core walk writes a
// document, and the records that cross it.
#ifndef VK_DOCWRTDOCX_DOCUMENTBUILDER_H
#define VK_DOCWRTDOCX_DOCUMENTBUILDER_H

#include <cstdint>
#include <map>
#include <new>
#include <utility>

#include "vkdoccore.h"
#include "vkdocwrt_builder.h"
#include "vkkrn.h"

namespace vkDocWrtBuilder {

// BuildDocument stores this kind in the builder, and DestroyBuilder reads it back to choose the
// matching destroy function.
enum BuilderKind : int32_t { kBuilderDocx = 0, kBuilderText = 2 };

struct PagePropsRecord {
  DocCoreColor pageColor;
  int32_t evenAndOddHeaders;
};

struct ColumnEntry {
  double width;
  double spacing;
};

// Width and height arrive as they are to be laid out: the walk has already swapped them for
// orientation 1. Lengths are in inches, as the fallback page of 8.5 by 11 shows.
struct SectionPropsRecord {
  int32_t breakKind;
  double pageWidth, pageHeight;
  double marginTop, marginBottom, marginLeft, marginRight;
  double headerDistance, footerDistance;
  double gutter;
  int32_t columnCount;
  int32_t equalWidth;
  double columnSpacing;
  ColumnEntry columns[13];
  uint32_t orientation;
  int32_t titlePage;
};

struct RunPropsRecord {
  DocCoreColor color;
  DocCoreColor highlight;
  uint32_t fontSize;
  int32_t bold, italic;
  uint32_t strikethrough;
  uint32_t script;
  uint32_t underline;
  char fontFamily[1024];
  // Borrowed. The walk frees this text as soon as SetRunProps returns, so a builder that needs it
  // later must copy it.
  char* hyperlink;
};

struct TabStopRecord {
  double position;
  int32_t reserved1, reserved2;
};

struct ParagraphPropsRecord {
  DocCoreColor color, highlight;
  uint32_t fontSize;
  double spaceAfter, spaceBefore;
  int32_t bold, italic;
  uint32_t strikethrough, script, underline;
  uint32_t alignment;
  double lineSpacing;
  double firstLineIndent;
  double rightIndent, leftIndent;
  // The first stopCount entries are valid; the walk ignores stops beyond the 64th.
  TabStopRecord stops[64];
  int32_t stopCount;
  uint32_t listLevel;
  // Set when listId holds a non-empty id.
  int32_t inList;
  char listId[128];
  char fontFamily[1024];
};

struct ListEntry {
  char id[128];
  uint32_t preset;
};

struct ListTableRecord {
  ListEntry entries[12];
  int32_t count;
};

// Holds a std::map, so it must not be cleared with memset as the plain records are; the walk sets
// its fields one by one.
struct TablePropsRecord {
  uint32_t alignment;
  double leftIndent;
  uint32_t rows, columns;
  // A cell at column 1, row 0 that spans 2 rows and 3 columns is stored as (1, 0) -> (2, 3).
  std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> anchors;  // (column, row) -> (rows, columns)
  bool rowOpen = false;  // the walk's own: a row begun and not yet ended
};

struct BorderRecord {
  DocCoreColor color;
  double width;
  uint32_t style;
};

struct CellPropsRecord {
  double marginTop, marginBottom, marginLeft, marginRight;
  BorderRecord top, bottom, left, right;
  double width, height;
  int32_t row, column;
  int32_t columnSpan, rowSpan;
  DocCoreColor background;
  // 0 for an ordinary cell, 1 for the cell that starts a merge, 2 for one that continues it and
  // carries the spans of the first.
  int32_t mergeState;
};

enum ImageKind : int32_t { kImagePng = 75, kImageJpeg = 10, kImageGif = 2 };

struct ImageRecord {
  double x, y;
  double reserved;
  int32_t wrapMode;
  double width, height;
  int32_t kind;
  uint32_t flags;
  // Borrowed for the duration of AddImage; the walk frees the decoded bytes afterwards.
  const uint8_t* bytes;
  uint64_t byteCount;
};

// The walk treats a status of 0 or below as failure. SetLists can come before BeginDocument and
// again inside a table, BeginDocument comes once for each section whose settings are read, and
// headers and footers follow the body content of their section.
class DocumnetBuilder {
 public:
  virtual int SetUserData(void* data) = 0;
  virtual void* GetUserData() = 0;
  virtual int SetOutputFile(const char* path) = 0;
  virtual int SetKind(int32_t kind) = 0;
  virtual int GetKind() = 0;
  virtual int BeginDocument(const PagePropsRecord* page) = 0;
  virtual int EndDocument() = 0;
  virtual int SetSectionProps(const SectionPropsRecord* section) = 0;
  virtual int EndSection() = 0;
  virtual int BeginHeader(int position) = 0;
  virtual int EndHeader() = 0;
  virtual int BeginFooter(int position) = 0;
  virtual int EndFooter() = 0;
  virtual int BeginParagraph() = 0;
  virtual int SetParagraphProps(const ParagraphPropsRecord* props) = 0;
  virtual int EndParagraph() = 0;
  virtual int BeginRun() = 0;
  virtual int BeginHyperlinkRun(const char* target) = 0;
  virtual int SetRunProps(const RunPropsRecord* props) = 0;
  // The pointer behind text is null when the text is empty, so an implementation has to test it.
  virtual int AddText(const char* const* text) = 0;
  virtual int AddTab() = 0;
  virtual int AddBreak() = 0;
  virtual int AddImage(const ImageRecord* image) = 0;
  virtual int EndRun() = 0;
  virtual int BeginTable() = 0;
  virtual int SetTableProps(const TablePropsRecord* props) = 0;
  virtual int EndTable() = 0;
  virtual int BeginRow() = 0;
  virtual int EndRow() = 0;
  virtual int BeginCell() = 0;
  virtual int SetCellProps(const CellPropsRecord* props) = 0;
  virtual int EndCell() = 0;
  virtual int SetLists(const ListTableRecord* lists) = 0;
  virtual int AddPageBreak() = 0;
  virtual int AddHorizontalLine() = 0;
  virtual int Reserved1() { return 1; }
  virtual int Reserved2() { return 1; }
  virtual int Reserved3() { return 1; }
  virtual int Reserved4() { return 1; }
  virtual ~DocumnetBuilder() = default;
};

// Creation and destruction shared by the builder kinds: tracked by the
// kernel's resource tracker, statuses as the entry points give them.
template <class Builder>
int NewTrackedBuilder(DocumentBuilder** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  auto* made = new (std::nothrow) Builder();
  // The nothrow form turns lack of memory into a null result, reported as a status with *out
  // cleared.
  if (!made) {
    *out = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  V_ResourceAdd(VK_RESOURCE_OBJECT, made, VK_SRC);
  *out = made;
  return VK_SUCCESS;
}

inline int DeleteTrackedBuilder(DocumentBuilder* builder) {
  if (!builder) return VK_ERR_NULL_POINTER;
  // Taken off the tracker while the object still exists; once it is deleted, a new object could
  // get the same address.
  V_ResourceRemove(VK_RESOURCE_OBJECT, builder, VK_SRC);
  delete builder;
  return VK_SUCCESS;
}

}  // namespace vkDocWrtBuilder

#endif
