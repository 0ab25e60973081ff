// The walk over a document-core document that drives a builder, and the
// entry points that create and destroy builders.
#include <cstring>
#include <memory>
#include <string>

#include "DocumentBuilder.h"
#include "vkkrn.h"

namespace vkDocWrtBuilder {

namespace {

// Attributes are optional for most readers here: this status means that the value preset by the
// caller stands.
constexpr int kAbsent = VK_ERR_ATTRIBUTE_ABSENT;

// Releases a document-core handle on every path.
class CVKDocCoreAutoHandle {
 public:
  CVKDocCoreAutoHandle() = default;
  ~CVKDocCoreAutoHandle() { V_DC_DeleteHandle(handle_); }
  // A copy would delete the same handle a second time.
  CVKDocCoreAutoHandle(const CVKDocCoreAutoHandle&) = delete;
  CVKDocCoreAutoHandle& operator=(const CVKDocCoreAutoHandle&) = delete;
  // Storing a second handle through this would lose the first, which is why loops declare a fresh
  // object for each round.
  DocCoreHandle* out() { return &handle_; }
  DocCoreHandle get() const { return handle_; }

 private:
  DocCoreHandle handle_ = nullptr;
};

// Kernel text freed on every path.
struct KernelText {
  char* text = nullptr;
  ~KernelText() {
    if (text) V_LocalFree(text, VK_SRC);
  }
};

// Positive statuses are success and kAbsent is accepted as well; 0 and other negative values are
// failures.
bool Failed(int status) { return status <= 0 && status != kAbsent; }

// Tells WalkElement what the children of a collection are and so what its untyped record points
// to: a ListTableRecord for kListDefinition, a ParagraphPropsRecord for kTabStop, a
// TablePropsRecord for kCell. A wrong pairing compiles and then casts to the wrong type.
enum Context { kDocument, kMain, kBlock, kMarginal, kListDefinition, kTabStop, kRun, kCell };

struct Walker {
  DocumnetBuilder* b;
  // Set once BeginDocument has succeeded from a section; BuildDocument starts a default document
  // if it is still false after the walk.
  bool begun = false;

  int WalkTree(DocCoreHandle element, Context context, void* record);
  int WalkElement(DocCoreHandle element, Context context, void* record);
  int WalkChildren(DocCoreHandle element, Context context, void* record);
  int WalkLists(DocCoreHandle lists);
  int WalkSection(DocCoreHandle section);
  int WalkParagraph(DocCoreHandle paragraph);
  int WalkRunItem(DocCoreHandle item);
  int WalkImage(DocCoreHandle item);
  int WalkTable(DocCoreHandle table);
  int WalkCell(DocCoreHandle cell, TablePropsRecord* table);
  int EmitLineBreakRun();
};

// Copies a string attribute into a fixed field when 1 to limit bytes long.
int ReadFixedString(DocCoreHandle h, const char* key, char* field, int32_t limit) {
  int32_t length = 0;
  int status = V_DC_GetSTRINGLength(h, key, &length);
  if (status != VK_SUCCESS) return status;
  // An empty or overlong string counts as success and leaves the field as it was, so callers clear
  // the field first. The field must have limit + 2 bytes: 126 goes with the 128 of listId, 1022
  // with the 1024 of fontFamily.
  if (length < 1 || length > limit) return VK_SUCCESS;
  return V_DC_GetSTRING(h, key, field, static_cast<uint32_t>(limit + 2), nullptr);
}

// Ownership passes to out on success alone; on failure the buffer is freed here. out must be empty
// beforehand, as older text in it would be overwritten without being freed.
int ReadStringAlloc(DocCoreHandle h, const char* key, int32_t length, KernelText* out) {
  char* buffer = static_cast<char*>(V_LocalAllocInit(static_cast<size_t>(length) + 1, 1, VK_SRC));
  if (!buffer) return VK_ERR_NO_MEMORY;
  int status = V_DC_GetSTRING(h, key, buffer, static_cast<uint32_t>(length) + 1, nullptr);
  if (status != VK_SUCCESS) {
    V_LocalFree(buffer, VK_SRC);
    return status;
  }
  out->text = buffer;
  return VK_SUCCESS;
}

// Returns from the function around it on failure and goes on when the attribute is absent. Inside
// a lambda it leaves just the lambda, which WalkParagraph makes use of. The do/while form lets it
// stand as one statement before a semicolon.
#define READ(call)                      \
  do {                                  \
    int read_ = (call);                 \
    if (Failed(read_)) return read_;    \
  } while (0)

int ReadRunProps(DocCoreHandle h, RunPropsRecord* r, KernelText* hyperlink) {
  std::memset(r, 0, sizeof *r);
  READ(V_DC_GetCOLOR(h, "_color", &r->color));
  READ(V_DC_GetCOLOR(h, "_highlightColor", &r->highlight));
  READ(V_DC_GetUINT32(h, "_fontSize", &r->fontSize));
  READ(V_DC_GetBOOL(h, "_bold", &r->bold));
  READ(V_DC_GetBOOL(h, "_italic", &r->italic));
  READ(V_DC_GetUINT32(h, "_strikethrough", &r->strikethrough));
  READ(V_DC_GetUINT32(h, "_script", &r->script));
  READ(V_DC_GetUINT32(h, "_underline", &r->underline));
  READ(ReadFixedString(h, "_fontFamily", r->fontFamily, 1022));
  int32_t length = 0;
  int status = V_DC_GetSTRINGLength(h, "_hyperlink", &length);
  if (Failed(status)) return status;
  // A link that is empty or longer than 1022 bytes is passed over, and the item becomes an
  // ordinary run.
  if (status == VK_SUCCESS && length >= 1 && length <= 1022) {
    READ(ReadStringAlloc(h, "_hyperlink", length, hyperlink));
    // An alias: the KernelText passed in stays the owner, so it has to live as long as the
    // record's pointer is used.
    r->hyperlink = hyperlink->text;
  }
  return VK_SUCCESS;
}

// The media type of a data URL decides the image kind; other types are
// handed on as JPEG.
int32_t ImageKindOf(const char* url) {
  // For "data:image/PNG;base64,..." the first 5 characters are skipped and the type ends at the
  // semicolon, which leaves "image/PNG"; lower case then makes it match image/png.
  const char* type = std::strncmp(url, "data:", 5) == 0 ? url + 5 : url;
  size_t length = std::strcspn(type, ";,");
  std::string media(type, length);
  for (char& c : media) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (media == "image/png") return kImagePng;
  if (media == "image/jpeg" || media == "image/jpg") return kImageJpeg;
  if (media == "image/gif") return kImageGif;
  return kImageJpeg;
}

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // '=' and the terminating null land here too, and that is what ends the scan in DecodeBase64.
  return -1;
}

int DecodeBase64(const char* text, KernelText* out, uint64_t* count) {
  size_t n = 0;
  while (Base64Value(static_cast<unsigned char>(text[n])) >= 0) ++n;
  // Every 4 characters give 3 bytes, with a started group counted as whole: n = 6 gives 3 * 2 + 1
  // = 7. The extra byte keeps the request above zero when there is nothing to decode.
  size_t capacity = 3 * ((n + 3) / 4) + 1;
  auto* bytes = static_cast<uint8_t*>(V_LocalAllocInit(capacity, 1, VK_SRC));
  if (!bytes) return VK_ERR_NO_MEMORY;
  uint64_t written = 0;
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < n; ++i) {
    // Six bits come in per character and a byte goes out once 8 are waiting. "TW" is 19 and 22: 19
    // * 64 + 22 = 1238, shifted right by 4 is 77, or 'M', and 4 bits remain for the next byte.
    // Bits pushed off the top of acc were written long before, and a rest of fewer than 8 bits at
    // the end is padding and is dropped.
    acc = (acc << 6) | static_cast<uint32_t>(Base64Value(static_cast<unsigned char>(text[i])));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes[written++] = static_cast<uint8_t>((acc >> bits) & 0xFF);
    }
  }
  out->text = reinterpret_cast<char*>(bytes);
  *count = written;
  return VK_SUCCESS;
}

// Writes a run that holds nothing but a line break. WalkImage places one on each side of an image
// of style 1.
int Walker::EmitLineBreakRun() {
  RunPropsRecord props;
  std::memset(&props, 0, sizeof props);
  std::strcpy(props.fontFamily, "Arial");
  int status = b->BeginRun();
  if (status <= 0) return status;
  if ((status = b->SetRunProps(&props)) <= 0) return status;
  if ((status = b->AddBreak()) <= 0) return status;
  return b->EndRun();
}

// Entered with the run that WalkRunItem has opened. Once AddImage is reached the run is ended
// here, so the caller returns this status directly and must not end the run again.
int Walker::WalkImage(DocCoreHandle item) {
  int32_t length = 0;
  int status = V_DC_GetSTRINGLength(item, "_imageUrl", &length);
  // Here an absent attribute is returned as it is, unlike in the READ calls: an image item cannot
  // do without its URL.
  if (status != VK_SUCCESS) return status;
  if (length <= 0) return VK_ERR_NULL_POINTER;
  KernelText url;
  if ((status = ReadStringAlloc(item, "_imageUrl", length, &url)) != VK_SUCCESS) return status;
  if (length <= 25) return VK_ERR_BAD_SHORT_DESCRIPTOR;
  ImageRecord image;
  std::memset(&image, 0, sizeof image);
  image.kind = ImageKindOf(url.text);
  const char* base64 = std::strstr(url.text, "base64");
  // base64[6] is the separator after the word. Requiring it to be there means that base64 + 7
  // below is at worst the end of the string, never past it.
  if (!base64 || !base64[6]) return VK_ERR_BAD_SHORT_DESCRIPTOR;
  READ(V_DC_GetDOUBLE(item, "_x", &image.x));
  READ(V_DC_GetDOUBLE(item, "_y", &image.y));
  READ(V_DC_GetDOUBLE(item, "_width", &image.width));
  READ(V_DC_GetDOUBLE(item, "_height", &image.height));
  READ(V_DC_GetUINT32(item, "_flags", &image.flags));
  KernelText bytes;
  uint64_t count = 0;
  if ((status = DecodeBase64(base64 + 7, &bytes, &count)) != VK_SUCCESS) return status;
  image.bytes = reinterpret_cast<const uint8_t*>(bytes.text);
  image.byteCount = count;
  uint32_t style = 0;
  READ(V_DC_GetUINT32(item, "_style", &style));
  // Style 1 puts the image on a line of its own: the open run is closed, a break run written, the
  // image given a new run, and another break run follows.
  if (style == 1) {
    if ((status = b->EndRun()) <= 0) return status;
    if ((status = EmitLineBreakRun()) <= 0) return status;
    if ((status = b->BeginRun()) <= 0) return status;
    if ((status = b->AddImage(&image)) <= 0) {
      b->EndRun();
      return status;
    }
    if ((status = b->EndRun()) <= 0) return status;
    return EmitLineBreakRun();
  }
  image.wrapMode = style == 2 ? 2 : 0;
  if ((status = b->AddImage(&image)) <= 0) {
    b->EndRun();
    return status;
  }
  return b->EndRun();
}

int Walker::WalkRunItem(DocCoreHandle item) {
  // The preset matches no known type. With 0 instead, an item lacking its type would be taken for
  // text.
  uint32_t type = 0xFFFFFFFFu, objectType = 0xFFFFFFFFu;
  READ(V_DC_GetUINT32(item, "type", &type));
  READ(V_DC_GetUINT32(item, "objectType", &objectType));
  const bool text = type == 0, tab = type == 2 && objectType == 0, image = type == 2 && objectType == 1;
  // Unknown items are skipped with success, because a failure would stop the walk over the items
  // after them.
  if (!text && !tab && !image) return VK_SUCCESS;
  RunPropsRecord props;
  KernelText hyperlink;
  int status = ReadRunProps(item, &props, &hyperlink);
  if (Failed(status)) return status;
  // Both kinds of run are closed by the same EndRun.
  status = props.hyperlink && props.hyperlink[0] ? b->BeginHyperlinkRun(props.hyperlink) : b->BeginRun();
  if (status <= 0) return status;
  status = b->SetRunProps(&props);
  if (hyperlink.text) {
    V_LocalFree(hyperlink.text, VK_SRC);
    // Clearing the pointer keeps the destructor from freeing the text twice. props.hyperlink now
    // points to freed memory and must not be used below.
    hyperlink.text = nullptr;
  }
  if (status <= 0) {
    b->EndRun();
    return status;
  }
  if (image) return WalkImage(item);
  if (tab) {
    status = b->AddTab();
  } else {
    int32_t length = 0;
    status = V_DC_GetSTRINGLength(item, "text", &length);
    if (status == VK_SUCCESS) {
      KernelText value;
      if (length > 0) status = ReadStringAlloc(item, "text", length, &value);
      if (status == VK_SUCCESS) {
        const char* pointer = value.text;
        status = b->AddText(&pointer);
      }
    } else if (status == kAbsent) {
      // A text item without its text attribute still gives a run, just without an AddText call.
      status = VK_SUCCESS;
    }
  }
  if (status <= 0) {
    // The run is closed on failure too, so the builder's begin and end calls stay paired; the
    // first error is the one reported.
    b->EndRun();
    return status;
  }
  return b->EndRun();
}

int Walker::WalkParagraph(DocCoreHandle paragraph) {
  int status = b->BeginParagraph();
  if (status <= 0) return status;
  auto props = std::make_unique<ParagraphPropsRecord>();
  std::memset(props.get(), 0, sizeof *props);
  ParagraphPropsRecord& p = *props;
  // The reads sit in a lambda so that a failing READ comes back here, where EndParagraph can still
  // be called before leaving.
  auto read = [&]() -> int {
    READ(V_DC_GetCOLOR(paragraph, "_color", &p.color));
    READ(V_DC_GetCOLOR(paragraph, "_highlightColor", &p.highlight));
    READ(V_DC_GetUINT32(paragraph, "_fontSize", &p.fontSize));
    READ(V_DC_GetDOUBLE(paragraph, "_spaceAfter", &p.spaceAfter));
    READ(V_DC_GetDOUBLE(paragraph, "_spaceBefore", &p.spaceBefore));
    READ(V_DC_GetBOOL(paragraph, "_bold", &p.bold));
    READ(V_DC_GetBOOL(paragraph, "_italic", &p.italic));
    READ(V_DC_GetUINT32(paragraph, "_strikethrough", &p.strikethrough));
    READ(V_DC_GetUINT32(paragraph, "_script", &p.script));
    READ(V_DC_GetUINT32(paragraph, "_underline", &p.underline));
    READ(V_DC_GetUINT32(paragraph, "_alignment", &p.alignment));
    READ(V_DC_GetDOUBLE(paragraph, "_lineSpacing", &p.lineSpacing));
    READ(V_DC_GetDOUBLE(paragraph, "_firstLineIndent", &p.firstLineIndent));
    READ(V_DC_GetDOUBLE(paragraph, "_rightIndent", &p.rightIndent));
    READ(V_DC_GetDOUBLE(paragraph, "_leftIndent", &p.leftIndent));
    READ(V_DC_GetUINT32(paragraph, "_listLevel", &p.listLevel));
    READ(ReadFixedString(paragraph, "_fontFamily", p.fontFamily, 1022));
    int listStatus = ReadFixedString(paragraph, "listId", p.listId, 126);
    if (Failed(listStatus)) return listStatus;
    // An empty or overlong id also reads as success, with listId left at zeros, so the first
    // character has to be tested as well.
    p.inList = listStatus == VK_SUCCESS && p.listId[0] != 0;
    return VK_SUCCESS;
  };
  status = read();
  if (Failed(status)) {
    b->EndParagraph();
    return status;
  }
  CVKDocCoreAutoHandle stops;
  // Stops must be gathered before SetParagraphProps, which hands them over. The status is not
  // used: stops read before a failing one are kept.
  if (V_DC_GetELEMENT(paragraph, "stops", stops.out()) == VK_SUCCESS) WalkTree(stops.get(), kTabStop, &p);
  status = b->SetParagraphProps(&p);
  if (status <= 0) {
    b->EndParagraph();
    return status;
  }
  CVKDocCoreAutoHandle content;
  // The status of the runs is dropped, so a run that fails ends this paragraph's content but not
  // the paragraph or the document.
  if (V_DC_GetELEMENT(paragraph, "content", content.out()) == VK_SUCCESS) WalkTree(content.get(), kRun, nullptr);
  return b->EndParagraph();
}

// Writes one cell and, as rows have no elements of their own here, opens and closes rows from the
// column number. Cells are therefore expected row by row from left to right, with the first cell
// of a merge ahead of those that link to it.
int Walker::WalkCell(DocCoreHandle cell, TablePropsRecord* table) {
  {
    CVKDocCoreAutoHandle lists;
    if (V_DC_GetELEMENT(cell, "lists", lists.out()) == VK_SUCCESS) WalkLists(lists.get());
  }
  if (!table) return VK_SUCCESS;
  CellPropsRecord c;
  std::memset(&c, 0, sizeof c);
  // A cell without a width is dropped with success. It may be the last of its row, which is why an
  // open row is also closed at the next column 0 and at the end of WalkTable.
  if (V_DC_GetDOUBLE(cell, "_width", &c.width) != VK_SUCCESS) return VK_SUCCESS;
  READ(V_DC_GetDOUBLE(cell, "_height", &c.height));
  READ(V_DC_GetCOLOR(cell, "_backgroundColor", &c.background));
  // -1 keeps a cell without a position from passing as column 0 and starting a row.
  int32_t point[2] = {-1, -1}, link[2] = {-1, -1};
  READ(V_DC_GetPOINT(cell, "point", point));
  c.column = point[0];
  c.row = point[1];
  int status = V_DC_GetPOINT(cell, "linkPoint", link);
  if (Failed(status)) return status;
  // A cell with a link belongs to another cell's merge; its spans are 1 until they are looked up
  // below. A cell without one brings its own spans.
  if (status == VK_SUCCESS) {
    c.rowSpan = c.columnSpan = 1;
  } else {
    uint32_t rows = 0, columns = 0;
    READ(V_DC_GetUINT32(cell, "rowSpan", &rows));
    READ(V_DC_GetUINT32(cell, "colSpan", &columns));
    c.rowSpan = static_cast<int32_t>(rows);
    c.columnSpan = static_cast<int32_t>(columns);
    link[0] = link[1] = -1;
  }
  uint32_t cellStatus = 0;
  READ(V_DC_GetUINT32(cell, "status", &cellStatus));
  if (cellStatus == 0 && (c.rowSpan > 1 || c.columnSpan > 1)) {
    // Remembered under column and row so that the linked cells, which carry no spans, can find
    // them later.
    table->anchors.emplace(std::make_pair(c.column, c.row), std::make_pair(c.rowSpan, c.columnSpan));
    c.mergeState = 1;
  } else if (cellStatus == 1 && link[0] >= 0 && link[1] >= 0) {
    auto found = table->anchors.find(std::make_pair(link[0], link[1]));
    c.rowSpan = found != table->anchors.end() ? found->second.first : 0;
    c.columnSpan = found != table->anchors.end() ? found->second.second : 0;
    c.mergeState = 2;
  }
  READ(V_DC_GetDOUBLE(cell, "_marginTop", &c.marginTop));
  READ(V_DC_GetDOUBLE(cell, "_marginBottom", &c.marginBottom));
  READ(V_DC_GetDOUBLE(cell, "_marginLeft", &c.marginLeft));
  READ(V_DC_GetDOUBLE(cell, "_marginRight", &c.marginRight));
  static const char* const kSides[4] = {"top", "bottom", "left", "right"};
  BorderRecord* borders[4] = {&c.top, &c.bottom, &c.left, &c.right};
  for (int i = 0; i < 4; ++i) {
    std::string base = std::string("_border-") + kSides[i];
    READ(V_DC_GetCOLOR(cell, (base + "-color").c_str(), &borders[i]->color));
    READ(V_DC_GetDOUBLE(cell, (base + "-size").c_str(), &borders[i]->width));
    READ(V_DC_GetUINT32(cell, (base + "-style").c_str(), &borders[i]->style));
  }
  CVKDocCoreAutoHandle content;
  V_DC_GetELEMENT(cell, "content", content.out());
  if (c.column == 0) {
    // A row whose last cell was dropped is ended before the next begins.
    if (table->rowOpen) b->EndRow();
    if ((status = b->BeginRow()) <= 0) return status;
    table->rowOpen = true;
  }
  // Columns to the right of the first cell in a merge are left out. If a merge starts at column 1
  // and spans 2 columns and 2 rows, the cell at column 2 is covered, but the one at column 1 in
  // the next row is not (1 > 1 is false) and is written with mergeState 2.
  const bool covered = cellStatus != 0 && c.column > link[0] && c.column <= link[0] + c.columnSpan;
  if (!covered) {
    // The cell at column 0 may have been dropped, so the first cell that is written opens the row.
    if (!table->rowOpen) {
      if ((status = b->BeginRow()) <= 0) return status;
      table->rowOpen = true;
    }
    if ((status = b->BeginCell()) <= 0) return status;
    int contentStatus = VK_SUCCESS;
    if ((status = b->SetCellProps(&c)) == VK_SUCCESS && content.get())
      contentStatus = WalkTree(content.get(), kBlock, nullptr);
    // The cell is ended before the status of its content is looked at, so failing content does not
    // leave it open.
    status = b->EndCell();
    if (Failed(contentStatus)) return contentStatus;
    if (status <= 0) return status;
  }
  // Covered cells get here as well, so a merge that reaches the right edge still ends its row.
  // With 3 columns the row ends after column 2; the signed 64-bit form makes 0 columns give -1
  // rather than wrap to a huge number.
  if (static_cast<int64_t>(c.column) == static_cast<int64_t>(table->columns) - 1 && table->rowOpen) {
    // Cleared before the call so that WalkTable does not end the row again if EndRow fails.
    table->rowOpen = false;
    if ((status = b->EndRow()) <= 0) return status;
  }
  return VK_SUCCESS;
}

int Walker::WalkTable(DocCoreHandle table) {
  // The attributes are read before BeginTable, so a failed read returns with no table begun.
  TablePropsRecord t;
  t.alignment = 0;
  t.leftIndent = 0;
  t.rows = t.columns = 0;
  READ(V_DC_GetUINT32(table, "_alignment", &t.alignment));
  READ(V_DC_GetDOUBLE(table, "_leftIndent", &t.leftIndent));
  READ(V_DC_GetUINT32(table, "rows", &t.rows));
  READ(V_DC_GetUINT32(table, "columns", &t.columns));
  CVKDocCoreAutoHandle cells;
  V_DC_GetELEMENT(table, "cells", cells.out());
  int status = b->BeginTable();
  if (status <= 0) return status;
  if ((status = b->SetTableProps(&t)) <= 0) return status;
  // t goes through all cells and carries the merges and the open-row flag from one to the next. A
  // cell that fails stops the remaining cells, but the row and the table are still closed.
  if (status == VK_SUCCESS && cells.get()) WalkTree(cells.get(), kCell, &t);
  if (t.rowOpen) b->EndRow();
  return b->EndTable();
}

int Walker::WalkLists(DocCoreHandle lists) {
  ListTableRecord record;
  std::memset(&record, 0, sizeof record);
  // The lists are passed on if the whole walk succeeded and found at least one. A bad definition
  // costs the lists, not the document, since success is returned in any case.
  if (WalkTree(lists, kListDefinition, &record) == VK_SUCCESS && record.count > 0) b->SetLists(&record);
  return VK_SUCCESS;
}

int Walker::WalkSection(DocCoreHandle section) {
  PagePropsRecord page;
  SectionPropsRecord props;
  std::memset(&page, 0, sizeof page);
  std::memset(&props, 0, sizeof props);
  READ(V_DC_GetCOLOR(section, "_color", &page.pageColor));
  READ(V_DC_GetDOUBLE(section, "_width", &props.pageWidth));
  READ(V_DC_GetDOUBLE(section, "_height", &props.pageHeight));
  READ(V_DC_GetDOUBLE(section, "_marginTop", &props.marginTop));
  READ(V_DC_GetDOUBLE(section, "_marginBottom", &props.marginBottom));
  READ(V_DC_GetDOUBLE(section, "_marginLeft", &props.marginLeft));
  READ(V_DC_GetDOUBLE(section, "_marginRight", &props.marginRight));
  READ(V_DC_GetUINT32(section, "_orientation", &props.orientation));
  // With orientation 1 a page of 8.5 by 11 becomes 11 by 8.5 before any builder sees it.
  if (props.orientation == 1) std::swap(props.pageWidth, props.pageHeight);
  READ(V_DC_GetDOUBLE(section, "_headerWhitespace", &props.headerDistance));
  READ(V_DC_GetDOUBLE(section, "_footerWhitespace", &props.footerDistance));
  uint32_t marginal = 0;
  READ(V_DC_GetUINT32(section, "_activeMarginal", &marginal));
  // Value 1 asks for separate even and odd headers, 2 for a title page and 3 for both; 0 sets
  // neither.
  page.evenAndOddHeaders = marginal == 1 || marginal == 3;
  props.titlePage = marginal == 2 || marginal == 3;
  // A section without a page size gets US Letter rather than a page of nothing.
  if (props.pageWidth <= 0) props.pageWidth = 8.5;
  if (props.pageHeight <= 0) props.pageHeight = 11;
  int status = b->BeginDocument(&page);
  if (status != VK_SUCCESS) return status;
  begun = true;
  return b->SetSectionProps(&props);
}

// Handles one element by its context. Unknown blocks, incomplete headers or footers and surplus
// list entries return success, because WalkChildren stops at the first status of 0 or below.
int Walker::WalkElement(DocCoreHandle element, Context context, void* record) {
  switch (context) {
    case kDocument:
    case kMain: {
      {
        CVKDocCoreAutoHandle lists;
        if (V_DC_GetELEMENT(element, "lists", lists.out()) == VK_SUCCESS) {
          int status = WalkLists(lists.get());
          if (status <= 0) return status;
        }
      }
      CVKDocCoreAutoHandle main;
      if (V_DC_GetELEMENT(element, "main", main.out()) == VK_SUCCESS) return WalkChildren(main.get(), kMain, record);
      // A root without "main" is not an error; BuildDocument then writes an empty page.
      if (context == kDocument) return VK_SUCCESS;
      uint32_t marginal = 0;
      int status = V_DC_GetUINT32(element, "_activeMarginal", &marginal);
      // The first section begins the document even without its marginal
      // setting, so that its content has somewhere to go.
      if (status == VK_SUCCESS || (status == kAbsent && !begun)) {
        status = WalkSection(element);
        if (status <= 0) return status;
      } else if (Failed(status)) {
        return status;
      }
      CVKDocCoreAutoHandle content, marginals;
      // Body content goes out before the headers and footers, and neither status stops the walk to
      // the next section.
      if (V_DC_GetELEMENT(element, "content", content.out()) == VK_SUCCESS) WalkTree(content.get(), kBlock, nullptr);
      if (V_DC_GetELEMENT(element, "marginals", marginals.out()) == VK_SUCCESS)
        WalkTree(marginals.get(), kMarginal, nullptr);
      return VK_SUCCESS;
    }
    case kBlock: {
      uint32_t type = 0xFFFFFFFFu, blockType = 0xFFFFFFFFu;
      READ(V_DC_GetUINT32(element, "type", &type));
      READ(V_DC_GetUINT32(element, "blockType", &blockType));
      if (type != 1) return VK_SUCCESS;
      switch (blockType) {
        case 0: return WalkParagraph(element);
        case 2: return WalkTable(element);
        case 3: return b->AddPageBreak();
        case 4: return b->AddHorizontalLine();
        default: return VK_SUCCESS;
      }
    }
    case kMarginal: {
      uint32_t type = 0xFFFFFFFFu, position = 0xFFFFFFFFu;
      READ(V_DC_GetUINT32(element, "type", &type));
      READ(V_DC_GetUINT32(element, "position", &position));
      if (type == 0xFFFFFFFFu || position == 0xFFFFFFFFu) return VK_SUCCESS;
      // Positions 0 and 1 are kept; any other value becomes 2.
      int where = position == 0 ? 0 : position == 1 ? 1 : 2;
      int status = type == 0 ? b->BeginHeader(where) : b->BeginFooter(where);
      if (status <= 0) return status;
      CVKDocCoreAutoHandle content;
      if (V_DC_GetELEMENT(element, "content", content.out()) == VK_SUCCESS) WalkTree(content.get(), kBlock, nullptr);
      type == 0 ? b->EndHeader() : b->EndFooter();
      return VK_SUCCESS;
    }
    case kListDefinition: {
      auto* lists = static_cast<ListTableRecord*>(record);
      if (!lists || lists->count >= 12) return VK_SUCCESS;
      ListEntry& entry = lists->entries[lists->count];
      int status = ReadFixedString(element, "id", entry.id, 126);
      if (status == kAbsent) return VK_SUCCESS;
      if (Failed(status)) return status;
      status = V_DC_GetUINT32(element, "_listPreset", &entry.preset);
      // The entry counts once both id and preset are read. Until then the slot stays free and the
      // next definition writes over it.
      if (status == VK_SUCCESS) ++lists->count;
      return Failed(status) ? status : VK_SUCCESS;
    }
    case kTabStop: {
      auto* p = static_cast<ParagraphPropsRecord*>(record);
      // Stops beyond the 64 that fit are ignored without an error.
      if (!p || p->stopCount >= 64) return VK_SUCCESS;
      TabStopRecord& stop = p->stops[p->stopCount];
      stop.reserved1 = stop.reserved2 = 0;
      int status = V_DC_GetDOUBLE(element, "left", &stop.position);
      if (status == VK_SUCCESS) ++p->stopCount;
      return Failed(status) ? status : VK_SUCCESS;
    }
    case kRun:
      return WalkRunItem(element);
    case kCell:
      return WalkCell(element, static_cast<TablePropsRecord*>(record));
  }
  return VK_SUCCESS;
}

int Walker::WalkChildren(DocCoreHandle element, Context context, void* record) {
  CVKDocCoreAutoHandle iterator;
  // An element that cannot be iterated is treated as one without children.
  if (V_DC_IterateElementChildren(element, iterator.out()) <= 0) return VK_SUCCESS;
  while (V_DC_MoreElementChildren(iterator.get()) == 1) {
    // Declared inside the loop so that each child handle is released before the next is fetched.
    CVKDocCoreAutoHandle child;
    int status = V_DC_GetElementChild(iterator.get(), child.out());
    if (status <= 0) return status;
    status = WalkElement(child.get(), context, record);
    // No exception is made for kAbsent here: a child that returns it ends the loop too.
    if (status <= 0) return status;
    // This moves the loop on; a path that skipped it without returning would visit the same child
    // for ever.
    V_DC_NextElementChild(iterator.get());
  }
  return VK_SUCCESS;
}

int Walker::WalkTree(DocCoreHandle element, Context context, void* record) {
  // Collections (content, cells, stops, lists) are walked through their
  // children; the document root itself is an element with keys.
  if (context == kDocument) {
    int status = WalkElement(element, context, record);
    return status <= 0 ? status : VK_SUCCESS;
  }
  return WalkChildren(element, context, record);
}

// Goes by the kind the builder reports and frees nothing for an unknown one, so BuildDocument sets
// the kind straight after creation, before anything can fail.
int DestroyBuilder(DocumnetBuilder* builder) {
  if (!builder) return VK_ERR_INVALID_PARAMETER;
  switch (builder->GetKind()) {
    case kBuilderDocx: return V_DocxBuilder_Destroy(builder);
    case kBuilderText: return V_TextBuilder_Destroy(builder);
    default: return VK_SUCCESS;
  }
}

// Creates a builder, walks the document into it and finishes the output. *out is written when
// everything has succeeded and is left untouched otherwise, so the caller has to go by the status.
int BuildDocument(DocumnetBuilder** out, DocCoreHandle root, const char* outputPath, int32_t kind) {
  DocumnetBuilder* builder = nullptr;
  int status;
  if (kind == kBuilderDocx)
    status = V_DocxBuilder_Create(&builder);
  else if (kind == kBuilderText)
    status = V_TextBuilder_Create(&builder);
  else
    return VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  if (!builder) return VK_SUCCESS;
  builder->SetKind(kind);
  builder->SetOutputFile(outputPath);
  Walker walker{builder};
  status = walker.WalkTree(root, kDocument, nullptr);
  // Reached when no section began the document. EndSection and EndDocument below need one that has
  // begun, so a blank 8.5 by 11 page is set up.
  if (status > 0 && !walker.begun) {
    // A document without sections still gets its (empty) output.
    PagePropsRecord page;
    SectionPropsRecord section;
    std::memset(&page, 0, sizeof page);
    std::memset(&section, 0, sizeof section);
    section.pageWidth = 8.5;
    section.pageHeight = 11;
    status = builder->BeginDocument(&page);
    if (status == VK_SUCCESS) status = builder->SetSectionProps(&section);
  }
  if (status <= 0) {
    // Nobody else holds the builder: it goes, with its unfinished output.
    DestroyBuilder(builder);
    return status;
  }
  builder->EndSection();
  // The status of EndDocument decides the result; that of EndSection is not looked at.
  int ended = builder->EndDocument();
  if (ended <= 0) {
    // A package that could not be finished is no result to hand out.
    DestroyBuilder(builder);
    return ended;
  }
  *out = builder;
  return status;
}

}  // namespace

}  // namespace vkDocWrtBuilder

using namespace vkDocWrtBuilder;

VK_API(int32_t) V_DocumentBuilder_CreateA(DocumentBuilder** builder, const char* jsonPath, const char* outputPath,
                                          int32_t kind) {
  try {
    if (kind != DOCUMENTBUILDER_DOCX && kind != DOCUMENTBUILDER_TEXT) return VK_ERR_FORMAT;
    // A null result pointer is accepted once the kind is valid: nothing is read or written, and
    // success is returned.
    if (!builder) return VK_SUCCESS;
    if (!jsonPath || !outputPath || !*outputPath) return VK_ERR_INVALID_PARAMETER;
    DocCoreHandle root = nullptr;
    int status = V_DCE_ImportJSON(jsonPath, &root);
    if (status != VK_SUCCESS) {
      *builder = nullptr;
      return status;
    }
    status = BuildDocument(builder, root, outputPath, kind == DOCUMENTBUILDER_DOCX ? kBuilderDocx : kBuilderText);
    // The document is needed just for the walk, so it is released whether the build succeeded or
    // not.
    V_DC_DeleteHandle(root);
    return status;
  } catch (...) {
    // No C++ exception may leave through this exported function, so whatever is thrown becomes a
    // status.
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int32_t) V_DocumentBuilder_Destroy(DocumentBuilder* builder) {
  try {
    if (!builder) return VK_ERR_INVALID_PARAMETER;
    // The result is dropped: any non-null builder gives success unless something is thrown.
    DestroyBuilder(builder);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
