// Slicers of a sheet's drawing part, drawn as grids of item buttons from
// the slicer, slicer-cache, pivot-cache and table parts of the package.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "DrawObjects.h"
#include "DrawText.h"
#include "PluginMutex.h"
#include "XlsxCells.h"
#include "XlsxDrawing.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxUnZip.h"
#include "pugixml.hpp"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xlsx_view_slicer_detail {

// Items read of one slicer at most: far more than a frame can show.
constexpr size_t kMaxItems = 100000;

// One button of the slicer. selected and noData together choose which of four style elements it is
// drawn with.
struct SlicerItem {
  std::string text;
  bool hasText;
  bool selected;
  bool noData;
};

// found tells a missing relationship from a failed load: an id that is not listed returns success
// with found false, so callers test found as well as the status.
int LoadPart(XlsxWorkbook* workbook, const XlsxRelationship* relationships, int32_t count, const char* id,
             pugi::xml_document* document, bool* found) {
  *found = false;
  // The lookup takes a non-const pointer, hence the cast.
  const XlsxRelationship* r = XlsxView_FindRelationship(const_cast<XlsxRelationship*>(relationships), count, id);
  if (!r) return VK_SUCCESS;
  *found = true;
  return XlsxUnZip_LoadXmlPart(workbook->packageFile, workbook->packageData, workbook->packageSize, workbook->package,
                               r->path, document);
}

// An empty prefix matches each text. When text is the shorter one, its terminating zero differs
// from the prefix and ends the loop before anything behind it is read.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  // The casts to unsigned char above matter for bytes over 127: tolower is undefined for negative
  // values other than EOF.
  return true;
}

// Puts a real line break in place of the first "_x000a_", so "Net_x000a_Sales" becomes two lines.
// A name without it comes back unchanged.
std::string Unescape(const char* name) {
  std::string s(name);
  const size_t at = s.find("_x000a_");
  if (at != std::string::npos) s.replace(at, 7, "\n");
  return s;
}

// Names compared with their line breaks as blanks: an XML parser may have
// turned a break inside an attribute into one.
bool SameName(std::string a, std::string b) {
  // The names are taken by value, so this rewrites copies and leaves the caller's strings alone.
  for (std::string* s : {&a, &b})
    for (char& c : *s)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return a == b;
}

// Tries the cell's own text, then the shared string, then rich text, and gives null if there is
// none of them. The result points into the cell or the shared strings and must not be freed.
const char* CellText(const XlsxWorkbook* workbook, const XlsxCell* cell) {
  if (cell->text && *cell->text) return cell->text;
  // The index comes from the file, so it is checked against the table at both ends before use.
  if (cell->kind == kXlsxCellSharedString && workbook->sharedStrings && cell->sharedString >= 0 &&
      cell->sharedString < workbook->sharedStrings->count)
    return workbook->sharedStrings->items[cell->sharedString].text;
  if (cell->rich) return cell->rich->text;
  return nullptr;
}

// The slicer's items (under the plug-in mutex); 1, -1 or a part load's failure.
int ReadItems(XlsxWorkbook* workbook, XlsxSheet* sheet, const std::string& slicerName, const pugi::xml_node& slicer,
              std::vector<SlicerItem>* items) {
  XlsxPackage* package = workbook->package;
  // Success with items left empty means that there is nothing to draw; the caller tests for that.
  // The other early exits that return success work the same way.
  if (!package || !package->workbookXml) return VK_SUCCESS;
  const pugi::xml_node book = package->workbookXml->child("workbook");
  pugi::xml_document pivot, cache;
  bool found = false, havePivot = false, haveCache = false;
  if (pugi::xml_node pc = book.child("pivotCaches").child("pivotCache")) {
    const int status = LoadPart(workbook, package->workbookRelationships, package->workbookRelationshipCount,
                                pc.attribute("r:id").as_string(), &pivot, &found);
    // Tested ahead of the status, since a missing relationship is reported as success and would
    // otherwise leave an empty document to be read.
    if (!found) return VK_SUCCESS;
    if (status != VK_SUCCESS) return status;
    havePivot = static_cast<bool>(pivot.child("pivotCacheDefinition"));
  }
  const char* cacheName = slicer.attribute("cache").as_string();
  // Looks through the lists of slicer caches and stops at the first match; haveCache ends all
  // three loops. Each candidate part has to be loaded, because the names to compare are inside it.
  for (pugi::xml_node ext = book.child("extLst").child("ext"); ext && !haveCache; ext = ext.next_sibling("ext")) {
    for (int kind = 0; kind < 2 && !haveCache; ++kind) {
      const pugi::xml_node list = ext.child(kind == 0 ? "x14:slicerCaches" : "x15:slicerCaches");
      for (pugi::xml_node sc = list.child("x14:slicerCache"); sc && !haveCache; sc = sc.next_sibling("x14:slicerCache")) {
        pugi::xml_document candidate;
        const int status = LoadPart(workbook, package->workbookRelationships, package->workbookRelationshipCount,
                                    sc.attribute("r:id").as_string(), &candidate, &found);
        if (!found) return VK_SUCCESS;
        if (status != VK_SUCCESS) return status;
        const pugi::xml_node def = candidate.child("slicerCacheDefinition");
        // The cache's source name is compared with the slicer's name. In the x14 list, the cache
        // name that the slicer refers to counts as well, provided it is not empty.
        if (SameName(slicerName, def.attribute("sourceName").as_string()) ||
            (kind == 0 && *cacheName && std::strcmp(cacheName, def.attribute("name").as_string()) == 0)) {
          // Makes a copy, because candidate and the nodes in it are gone at the end of this round.
          cache.reset(candidate);
          haveCache = true;
        }
      }
    }
  }
  if (!haveCache) return VK_SUCCESS;
  const pugi::xml_node def = cache.child("slicerCacheDefinition");
  if (havePivot) {
    const pugi::xml_node tabular = def.child("data").child("tabular");
    // The stated count is a limit, not just a hint: below 1 nothing is read, and otherwise no more
    // texts or items than that are taken.
    const long long count = tabular.child("items").attribute("count").as_llong(0);
    if (count < 1) return VK_SUCCESS;
    // The count comes from the file, so it is cut to kMaxItems: 250000 becomes 100000.
    const size_t n = static_cast<size_t>(std::min<long long>(count, kMaxItems));
    const char* source = def.attribute("sourceName").as_string();
    pugi::xml_node field;
    for (pugi::xml_node f = pivot.child("pivotCacheDefinition").child("cacheFields").child("cacheField"); f;
         f = f.next_sibling("cacheField"))
      if (StartsWithNoCase(f.attribute("name").as_string(), source)) {
        field = f;
        break;
      }
    std::vector<std::string> texts;
    const pugi::xml_node group = field.child("fieldGroup");
    // A grouped field has its captions in groupItems, other fields in sharedItems.
    const pugi::xml_node shared = group ? group.child("groupItems") : field.child("sharedItems");
    for (pugi::xml_node s = shared.child("s"); s && texts.size() < n; s = s.next_sibling("s"))
      if (s.attribute("v")) texts.push_back(s.attribute("v").as_string());
    // Each item refers to its caption by position in texts, and brings its own flags for selected
    // (s) and without data (nd).
    for (pugi::xml_node i = tabular.child("items").child("i"); i && items->size() < n; i = i.next_sibling("i")) {
      SlicerItem item{std::string(), false, i.attribute("s").as_bool(), i.attribute("nd").as_bool()};
      // A missing x becomes the largest unsigned value, which is past the end of texts, so the
      // item stays without text.
      const unsigned x = i.attribute("x").as_uint(0xFFFFFFFFu);
      if (x < texts.size() && !texts[x].empty()) {
        item.text = texts[x];
        item.hasText = true;
      }
      items->push_back(std::move(item));
    }
    return VK_SUCCESS;
  }
  // Without a pivot cache the items come from a table on this sheet. The cache names the table and
  // the column by id.
  const pugi::xml_node tsc = def.child("extLst").child("x:ext").child("x15:tableSlicerCache");
  if (!tsc || !tsc.attribute("tableId") || tsc.attribute("column").as_int(-1) < 0) return VK_SUCCESS;
  const int32_t tableId = tsc.attribute("tableId").as_int(), columnId = tsc.attribute("column").as_int();
  const VuviVodurezeduzov::Table* table = nullptr;
  for (int32_t k = 0; k < sheet->tableCount; ++k) {
    const VuviVodurezeduzov::TableBase* base = sheet->tables ? sheet->tables[k] : nullptr;
    // Pivot entries must be skipped before the cast below, which is valid just for objects that
    // really are a Table.
    if (!base || base->isPivot) continue;
    const auto* t = static_cast<const VuviVodurezeduzov::Table*>(base);
    table = t;
    if (t->id == tableId) break;
  }
  if (!table) return VK_SUCCESS;
  int32_t columnIndex = -1;
  // Turns the column's id into its position in the table, since ids need not follow the order of
  // the columns.
  for (int32_t k = 0; k < table->columnCount; ++k)
    if (table->columns[k].id == columnId) columnIndex = k;
  if (columnIndex < 0) return VK_SUCCESS;
  // The position counts from the table's left edge: with firstColumn 2 and an index of 3, the
  // cells of column 5 are read.
  const uint32_t column = static_cast<uint32_t>(table->firstColumn + columnIndex);
  std::unordered_set<std::string> seen;
  // Starts one row below the table's first: a table over rows 4 to 10 is read from 5 to 10.
  for (int32_t row = table->firstRow + 1; row <= table->lastRow && items->size() < kMaxItems; ++row) {
    const XlsxCell* cell = XlsxSheet_FindCell(sheet, workbook, column, static_cast<uint32_t>(row));
    const char* text = cell ? CellText(workbook, cell) : nullptr;
    // insert reports true just for a text not met before, so each value gets one button, in order
    // of first appearance. Items from a table are marked as selected and as having data.
    if (text && seen.insert(text).second) items->push_back(SlicerItem{text, true, true, false});
  }
  return VK_SUCCESS;
}

// The n-th element child.
pugi::xml_node NthElement(const pugi::xml_node& parent, int64_t n) {
  // Counts from 0. n goes down for element nodes alone, as the type test comes first, so comments
  // and text between the elements do not shift the index. Past the end the result is a null node.
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && n-- == 0) return c;
  return pugi::xml_node();
}

// The differential format of a slicer style element type, or none.
pugi::xml_node SlicerStyleDxf(const XlsxWorkbook* workbook, const char* type) {
  // A null node from here is a normal result: the caller's lookups in it find nothing, and its
  // default fill and font apply.
  if (!workbook->package || !workbook->package->stylesXml) return pugi::xml_node();
  const pugi::xml_node sheet = workbook->package->stylesXml->child("styleSheet");
  pugi::xml_node dxfs, elements;
  // The formats and the style elements sit in two separate extension blocks, told apart by uri.
  // Both are collected before the search below, so their order in the file does not matter.
  for (pugi::xml_node ext = sheet.child("extLst").child("ext"); ext; ext = ext.next_sibling("ext")) {
    const char* uri = ext.attribute("uri").as_string();
    if (std::strcmp(uri, "{46F421CA-312F-682f-3DD2-61675219B42D}") == 0) dxfs = ext.child("x14:dxfs");
    if (std::strcmp(uri, "{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}") == 0)
      elements = ext.child("x14:slicerStyles").child("x14:slicerStyle").child("x14:slicerStyleElements");
  }
  for (pugi::xml_node e = elements.child("x14:slicerStyleElement"); e; e = e.next_sibling("x14:slicerStyleElement"))
    if (std::strcmp(e.attribute("type").as_string(), type) == 0)
      return NthElement(dxfs, std::max<long long>(0, e.attribute("dxfId").as_llong(0)));
  return pugi::xml_node();
}

}  // namespace xlsx_view_slicer_detail

// Works out the grid in the units of width and height. Example: 7 items in 3 columns, rowHeight
// 20, in a box of 300 by 200, make 3 rows with a gap of 5.12 and a header of 38. The content takes
// 60 + 20.48 + 10.24 + 38 = 128.72, which fits, so each button is (300 - 30.72) / 3 = 89.76 wide.
void XlsxSlicer_Layout(int32_t itemCount, int32_t columnCount, double rowHeight, double width, double height,
                       XlsxSlicerLayout* layout) {
  if (!layout) return;
  *layout = XlsxSlicerLayout{};
  // A missing or non-positive count is the attribute's default, 1.
  const int32_t cols = columnCount > 0 ? columnCount : 1;
  const int32_t n = itemCount > 0 ? itemCount : 0;
  // Division rounded up, so a last row that is partly filled still counts: 7 items in 3 columns
  // need 3 rows.
  const int32_t rows = n > 0 ? (n + cols - 1) / cols : 0;
  const double gap = 0.0256 * height, header = 0.19 * height;
  const double h = rowHeight > 0 ? rowHeight : 0;
  // The height needed is that of the rows, four gaps of margin, one gap between neighbouring rows
  // and the header.
  const bool fits = rows * h + 4 * gap + (rows > 0 ? rows - 1 : 0) * gap + header <= height;
  layout->rows = rows;
  layout->columns = cols;
  layout->gap = gap;
  layout->header = header;
  // When the rows do not fit, 12 percent of the width is kept free for the scroll bar and the
  // buttons share the rest.
  layout->scrollWidth = fits ? 0 : 0.12 * width;
  // Can turn out zero or negative in a narrow, tall box, because the gaps grow with the height.
  // The caller has to check it.
  layout->buttonWidth = (width - ((cols - 1) * gap + 4 * gap) - layout->scrollWidth) / cols;
}

// Copies text to out, cut and ended with "..." if it is wider than width. Lengths are in bytes,
// and out is terminated on each path where size is above 0.
void XlsxSlicer_FitLabel(vkdrw::Engine* engine, const DrawFontDesc* font, const char* text, double width, char* out,
                         int32_t size) {
  if (!out || size <= 0) return;
  // Set first, so that the return below leaves an empty string.
  out[0] = 0;
  if (!text || !font) return;
  // One byte of the buffer is reserved for the terminator.
  const int32_t length = static_cast<int32_t>(strnlen(text, static_cast<size_t>(size - 1)));
  auto measure = [&](int32_t n) {
    DrawTextSize s{0, 0};
    DrawObjs_MeasureText(engine, text, n, font, &s);
    return s.width;
  };
  int32_t keep = length;
  // A text of one byte is kept even if it is too wide, as there is nothing to shorten.
  if (length > 1 && measure(length) > width) {
    int32_t l = length - 1;
    while (l > 1 && measure(l) > width) --l;
    // One byte more than needed to fit is given up, to make room for the dots. If the first 6
    // bytes are the longest start that fits, 5 are kept.
    keep = std::max(0, l - 1);
    // Never cut inside a character.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    // A continuation byte of UTF-8 has the form 10xxxxxx. The loop above has moved keep back to
    // the start of a character, so the copy ends on a whole one.
    std::memcpy(out, text, static_cast<size_t>(keep));
    std::strncpy(out + keep, "...", static_cast<size_t>(size - keep - 1));
    // strncpy adds no terminator when it fills its space, so one is written here. Close to the end
    // of the buffer, the dots are cut rather than the limit passed.
    out[std::min(size - 1, keep + 3)] = 0;
    return;
  }
  std::memcpy(out, text, static_cast<size_t>(keep));
  out[keep] = 0;
}

// Collects the items under the plug-in mutex, places the frame, lays out the grid and draws the
// buttons row by row. A slicer that cannot be matched, placed or laid out is skipped with success.
int XlsxView_DrawSlicer(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                        const pugi::xml_node& alternate) {
  namespace d = xlsx_view_slicer_detail;
  if (!workbook || !sheet || !engine) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node frame = alternate.child("mc:Choice").child("xdr:graphicFrame");
  const pugi::xml_node mark = frame.child("a:graphic").child("a:graphicData").child("sle:slicer");
  const char* frameName = mark.attribute("name").as_string();
  // The frame's name is the link to the slicer, and the list id names the sheet's slicer part.
  // Without either there is nothing to look up.
  if (!*frameName || !sheet->cells || sheet->cells->slicerListId.empty()) return VK_SUCCESS;
  std::vector<d::SlicerItem> items;
  int32_t columnCount = 1;
  double rowHeightEmu = 0;
  int status = VK_SUCCESS;
  std::string name;
  try {
    // Held while the parts are loaded and the items read, and released at the end of the try block
    // or on an early return, before any drawing starts.
    PluginMutexHold hold;
    pugi::xml_document part;
    bool found = false;
    status = d::LoadPart(workbook, sheet->relationships, sheet->relationshipCount,
                         sheet->cells->slicerListId.c_str(), &part, &found);
    if (!found || status != VK_SUCCESS) return status;
    pugi::xml_node slicer;
    for (pugi::xml_node s = part.child("slicers").child("slicer"); s; s = s.next_sibling("slicer"))
      if (d::SameName(d::Unescape(s.attribute("name").as_string()), frameName)) {
        slicer = s;
        break;
      }
    if (!slicer) return VK_SUCCESS;
    columnCount = slicer.attribute("columnCount").as_int(1);
    rowHeightEmu = slicer.attribute("rowHeight").as_double(0);
    // Copied because the slicer's node belongs to part, which ends with this block. The items hold
    // their own strings for the same reason.
    name = slicer.attribute("name").as_string();
    // The cache matches the stored name, escape included, or the frame's.
    status = d::ReadItems(workbook, sheet, d::Unescape(name.c_str()), slicer, &items);
    if (status == VK_SUCCESS && items.empty() && d::Unescape(name.c_str()) != name)
      status = d::ReadItems(workbook, sheet, name, slicer, &items);
  } catch (const std::bad_alloc&) {
    // Strings and vectors can throw while parts are read. The failure is turned into a status
    // here, so no exception passes to the caller.
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
  if (status != VK_SUCCESS || items.empty()) return status;

  // Placement.
  const pugi::xml_node xfrm = frame.child("xdr:xfrm");
  // The frame's own box as x, y, width and height. It is the starting value: a two-cell anchor is
  // given the whole of it to place, a one-cell anchor replaces just the position, and inside a
  // group all four are computed again.
  double rect[4] = {std::trunc(XlsxView_EmuToPixels(workbook, sheet, xfrm.child("a:off").attribute("x").as_double(), 0) + 0.5),
                    std::trunc(XlsxView_EmuToPixels(workbook, sheet, xfrm.child("a:off").attribute("y").as_double(), 1) + 0.5),
                    std::trunc(XlsxView_EmuToPixels(workbook, sheet, xfrm.child("a:ext").attribute("cx").as_double(), 0) + 0.5),
                    std::trunc(XlsxView_EmuToPixels(workbook, sheet, xfrm.child("a:ext").attribute("cy").as_double(), 1) + 0.5)};
  const char* parent = alternate.parent().name();
  const bool inGroup = std::strcmp(parent, "xdr:twoCellAnchor") != 0 && std::strcmp(parent, "xdr:oneCellAnchor") != 0;
  if (std::strcmp(parent, "xdr:twoCellAnchor") == 0) {
    XlsxView_TwoCellAnchorRect(workbook, sheet, alternate.parent(), rect);
  } else if (std::strcmp(parent, "xdr:oneCellAnchor") == 0) {
    double point[4];
    XlsxView_OneCellAnchorPoint(workbook, sheet, alternate.parent(), point);
    rect[0] = point[0];
    rect[1] = point[1];
  } else {
    const XlsxGroupTransform& t = workbook->groupTransform;
    // From the group's child units to page pixels: with x 1000, a child offset of 200, a scale of
    // 8 and an origin of 30, the result is 800 / 8 + 30 = 130.
    rect[0] = (xfrm.child("a:off").attribute("x").as_double() - t.childOffsetX) / t.scaleX + t.originX;
    rect[1] = (xfrm.child("a:off").attribute("y").as_double() - t.childOffsetY) / t.scaleY + t.originY;
    rect[2] = xfrm.child("a:ext").attribute("cx").as_double() / t.scaleX;
    rect[3] = xfrm.child("a:ext").attribute("cy").as_double() / t.scaleY;
  }
  // The negated comparisons also turn away NaN, for which a test for <= 0 would be false.
  if (!XlsxView_IsUsableBox(rect) || !(rect[2] > 0) || !(rect[3] > 0)) return VK_SUCCESS;
  // The row height has to be in the same units as rect, so inside a group it goes through the
  // group's scale and not the sheet's.
  const double h = inGroup ? rowHeightEmu / workbook->groupTransform.scaleY
                           : XlsxView_EmuToPixels(workbook, sheet, rowHeightEmu, 1);
  // A slicer without a rowHeight reads as 0 and is not drawn.
  if (!(h > 0) || !std::isfinite(h)) return VK_SUCCESS;
  XlsxSlicerLayout layout;
  XlsxSlicer_Layout(static_cast<int32_t>(items.size()), columnCount, h, rect[2], rect[3], &layout);
  if (!(layout.buttonWidth > 0)) return VK_SUCCESS;

  const double scale = sheet->geometry.scaled ? sheet->geometry.scale : 1.0;
  uint32_t labelColor = 0xFF000000u;
  const int32_t cols = layout.columns;
  // Runs on across the rows, so the items fill the grid from left to right and then downwards.
  size_t next = 0;
  for (int32_t row = 0; row < layout.rows && next < items.size(); ++row) {
    // With the frame at 100, a header of 38, h 20 and a gap of 5.12, the third row (row 2) starts
    // at 138 + 2 * 25.12 = 188.24.
    const double top = rect[1] + layout.header + row * (h + layout.gap);
    // Rows below the frame are out of view (the frame scrolls).
    if (top + h > rect[1] + rect[3]) break;
    // Two gaps are left free on this side; the layout has set aside four for the two margins
    // together.
    double left = rect[0] + 2 * layout.gap;
    for (int32_t k = 0; k < cols && next < items.size(); ++k, ++next) {
      const d::SlicerItem& item = items[next];
      if (!item.hasText) continue;
      const char* type = item.selected ? (item.noData ? "selectedItemWithNoData" : "selectedItemWithData")
                                       : (item.noData ? "unselectedItemWithNoData" : "unselectedItemWithData");
      const pugi::xml_node dxf = d::SlicerStyleDxf(workbook, type);
      // These starting values stay when the style has no fill for this kind of item.
      XlsxFill fill{0xFFFFFFFFu, 1, 0, 0, 0};
      if (pugi::xml_node f = dxf.child("fill")) workbook->ReadFill(f, &fill, 1);
      vkdrw::Brush* brush = nullptr;
      if (fill.kind == 2)
        DrawObjs_MakePatternBrush(engine, fill.color, fill.backgroundColor, 2, fill.hatch, &brush);
      else
        DrawObjs_MakeBrush(engine, fill.color, fill.kind, 0, &brush);
      // The corner radius is 8 percent of the button's shorter side, without its fraction: a side
      // of 20 gives 1.6 and so 1. The call below is given twice the radius for each direction.
      const double radius = std::trunc(8000 * std::min(layout.buttonWidth, h) / 100000);
      status = DrawObjs_RoundRectangle(engine, nullptr, brush, left, top, layout.buttonWidth, h, 2 * radius, 2 * radius);
      // Disposed of before the status is looked at, so the brush is freed on a failure too.
      DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
      if (status != VK_SUCCESS) return status;
      DrawFontDesc font{};
      // 15 pixels at scale 1 unless the style gives a size. That is in points, 72 to the inch: 11
      // points at 96 dpi are 14.67 pixels.
      double size = 15 * scale;
      const pugi::xml_node f = dxf.child("font");
      if (pugi::xml_node sz = f.child("sz")) size = workbook->resolutionY * sz.attribute("val").as_double() * scale / 72;
      // Keeps a size from the file between 1 and 2000 before it is converted to an int below.
      size = std::min(std::max(size, 1.0), 2000.0);
      if (pugi::xml_node family = f.child("family")) font.pitchAndFamily = static_cast<uint8_t>(family.attribute("val").as_int());
      const char* face = f.child("name").attribute("val").as_string();
      // A style that names no font takes the sheet's minor font.
      if (!*face) face = sheet->minorFont.faceName;
      // font starts zeroed, so leaving the last byte alone keeps the name terminated.
      std::strncpy(font.faceName, face, sizeof font.faceName - 1);
      if (pugi::xml_node color = f.child("color")) labelColor = workbook->ReadColor(color);
      font.weight = 700;
      font.height = size;
      // The same size rounded to a whole number and negated: 14.67 gives -15.
      font.logHeight = -static_cast<int32_t>(std::trunc(size + 0.5));
      char label[512];
      // 20 less than the button is wide, to match the text's start 10 to the right of the button's
      // edge and leave as much on the other side.
      XlsxSlicer_FitLabel(engine, &font, item.text.c_str(), layout.buttonWidth - 20, label, sizeof label);
      // An empty label is not sent to the engine; status is then still the success of the button's
      // shape.
      if (label[0])
        status = DrawObjs_DrawTextBox(engine, label, static_cast<int32_t>(std::strlen(label)), &font, labelColor, 0,
                                      left + 10, top + 4, layout.buttonWidth, h, 0, 0);
      if (status != VK_SUCCESS) return status;
      left += layout.buttonWidth + layout.gap;
    }
  }
  return VK_SUCCESS;
}
