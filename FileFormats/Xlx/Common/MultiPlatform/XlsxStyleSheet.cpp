// The workbook's style sheet: built-in number formats, the reader of the
// styles part and the defaults of a package that has none.
#include <pugixml.hpp>

#include <cstring>
#include <new>

#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTracked.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_style_sheet_detail {

// Upper limit on how many records a count attribute may claim beyond the children present. It
// bounds the arrays that ReadStyles allocates from that count.
constexpr int32_t kCountSlack = 1024;

struct BuiltInFormat {
  int32_t id;
  const char* text;
};

const BuiltInFormat kBuiltInFormats[] = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"$\"#,##0_);(\"$\"#,##0)"},
    {6, "\"$\"#,##0_);[Red](\"$\"#,##0)"},
    {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
    {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?" "?/??"},
    {14, "M/d/yyyy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "H:mm"},
    {21, "H:mm:ss"},
    {22, "M/d/yyyy H:mm"},
    {37, "#,##0_);(#,##0)"},
    {38, "#,##0_);[Red](#,##0)"},
    {39, "#,##0.00_);(#,##0.00)"},
    {40, "#,##0.00_);[Red](#,##0.00)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};

// The position in this list becomes the _BuiltInStyle value in RegisterBuiltInTableStyles:
// TableStyleLight1 gives 0, TableStyleMedium2 gives 2. Reordering or inserting names therefore
// changes which style a name means.
const char* const kBuiltInTableStyles[] = {
    "TableStyleLight1",  "TableStyleLight19", "TableStyleMedium2",  "TableStyleMedium5",
    "TableStyleMedium9", "TableStyleMedium20", "PivotStyleLight16", "PivotStyleMedium27",
    "TableStyleMedium7", "TableStyleMedium15", "TableStyleMedium17", "TableStyleMedium3",
};

// A section's record count: its count attribute when present (a text that is
// no number counts 0), else its children of that name; never more than the
// children present plus slack.
int32_t SectionCount(const pugi::xml_node& section, const char* childName, int32_t* children) {
  // The children are counted even when the attribute exists, because the cap is relative to them.
  int32_t n = 0;
  for (pugi::xml_node child = section.child(childName); child; child = child.next_sibling(childName)) ++n;
  *children = n;
  const pugi::xml_attribute count = section.attribute("count");
  if (!count) return n;
  const long long value = count.as_llong();
  if (value <= 0) return 0;
  // With 3 children, count="5000" gives 3 + 1024 = 1027, count="5" gives 5 and count="1" gives 1.
  // The result can thus be above or below the number of children, and the callers' loops must
  // handle both.
  return value > static_cast<long long>(n) + kCountSlack ? n + kCountSlack : static_cast<int32_t>(value);
}

// Gives the sheet a single font so that font index 0 exists. It serves both InitDefaults and a
// styles part whose fonts section is missing or counts 0. Without a workbook the font is set up
// for a resolution of 96.
int MakeDefaultFont(VuviVodurezeduzov::StyleSheet* sheet, const XlsxWorkbook* workbook) {
  sheet->fonts = XlsxArray_New<XlsxFont>(VK_SRC, 1);
  if (!sheet->fonts) return VK_ERR_NO_MEMORY;
  XlsxFont_InitDefault(sheet->fonts, workbook ? workbook->resolutionY : 96);
  sheet->fontCount = 1;
  return VK_SUCCESS;
}

// The same for fills: one record of kind kFillNone at index 0.
int MakeDefaultFill(VuviVodurezeduzov::StyleSheet* sheet) {
  sheet->fills = XlsxArray_New<XlsxFill>(VK_SRC, 1);
  if (!sheet->fills) return VK_ERR_NO_MEMORY;
  sheet->fills[0].kind = kFillNone;
  sheet->fillCount = 1;
  return VK_SUCCESS;
}

// Each edge owns its style name, so the names go before the array that holds them. The count must
// be the one the array was allocated with, as every record up to it is visited.
void FreeBorders(XlsxBorder** borders, int32_t count) {
  if (!*borders) return;
  for (int32_t i = 0; i < count; ++i)
    for (XlsxBorderSide& side : (*borders)[i].edges) XlsxStrFree(&side.styleName);
  XlsxArray_Free(VK_SRC, borders);
}

// Also frees single inline formats, which are arrays of length 1. Besides the edge names, a record
// owns its number format text.
void FreeDxfs(XlsxDxf** dxfs, int32_t count) {
  if (!*dxfs) return;
  for (int32_t i = 0; i < count; ++i) {
    XlsxStrFree(&(*dxfs)[i].numberFormat);
    for (XlsxBorderSide& side : (*dxfs)[i].border.edges) XlsxStrFree(&side.styleName);
  }
  XlsxArray_Free(VK_SRC, dxfs);
}

// Inline formats beyond this many in one workbook are not kept.
constexpr size_t kMaxInlineDxfs = 1 << 16;

}  // namespace xlsx_style_sheet_detail

namespace xlsx_style_sheet_detail {

}  // namespace xlsx_style_sheet_detail

using VuviVodurezeduzov::StyleSheet;

void StyleSheet::Init(StyleSheet* sheet) {
  if (!sheet) return;
  // Clear walks the borders and dxfs by their counts, so it has to run before those counts are
  // zeroed below; otherwise the strings inside the records would leak. The sheet must already be
  // constructed, with valid pointers and counts.
  sheet->Clear();
  sheet->loaded = 0;
  sheet->hasBorders = 0;
  sheet->hasCustomTableStyles = 0;
  sheet->borderCount = sheet->cellStyleFormatCount = sheet->cellFormatCount = sheet->fillCount = 0;
  sheet->fontCount = sheet->indexedColorCount = sheet->dxfCount = 0;
  sheet->builtInTableStyles.clear();
}

int StyleSheet::InitBuiltInNumberFormats(XlsxWorkbook* workbook) {
  // The guard is declared outside the if so that the lock lasts to the end of the function. A
  // workbook without a lock is handled unlocked.
  RwLockGuard hold;
  if (workbook && workbook->lock) hold.AcquireWrite(workbook->lock);
  for (const auto& format : xlsx_style_sheet_detail::kBuiltInFormats) {
    // An id that already has a text keeps it, so a repeated call neither overwrites a format nor
    // leaks the earlier copy.
    if (numberFormats.count(format.id)) continue;
    // The map holds its own copies rather than the table's literals, because Clear frees every
    // entry.
    numberFormats.emplace(format.id, XlsxStrDup(format.text));
  }
  return VK_SUCCESS;
}

// Sets the text for an id in up to three short lock scopes: look, remove the old entry, insert the
// new one. ReadStyles calls it after the built-in formats are in place, so a numFmt with a
// built-in id such as 14 replaces the built-in text.
int StyleSheet::ReplaceNumberFormat(XlsxWorkbook* workbook, int32_t id, const char* text) {
  ReaderWriterLock* lock = workbook ? workbook->lock : nullptr;
  bool present = false;
  {
    RwLockGuard hold;
    if (lock) hold.AcquireRead(lock);
    present = numberFormats.count(id) != 0;
  }
  if (present) {
    RwLockGuard hold;
    if (lock) hold.AcquireWrite(lock);
    // The read lock was released before the write lock was taken, so the entry may be gone by now
    // and has to be looked up again.
    auto found = numberFormats.find(id);
    if (found != numberFormats.end()) {
      XlsxStrFree(&found->second);
      numberFormats.erase(found);
    }
  }
  // The copy is made with no lock held. If there is none, the id is left without an entry and the
  // call still reports success.
  char* copy = XlsxStrDup(text);
  if (!copy) return VK_SUCCESS;
  RwLockGuard hold;
  if (lock) hold.AcquireWrite(lock);
  numberFormats[id] = copy;
  return VK_SUCCESS;
}

int StyleSheet::RegisterBuiltInTableStyles(XlsxWorkbook* workbook) {
  try {
    RwLockGuard hold;
    if (workbook && workbook->lock) hold.AcquireWrite(workbook->lock);
    int32_t id = 0;
    for (const char* name : xlsx_style_sheet_detail::kBuiltInTableStyles)
      builtInTableStyles.emplace(name, static_cast<_BuiltInStyle>(id++));
    return VK_SUCCESS;
  } catch (...) {
    // Any exception, for instance from growing the container, becomes a status code here and does
    // not reach the callers.
    return VK_ERR_READER_EXCEPTION;
  }
}

// Builds a usable sheet with one record of each basic kind, so index 0 is valid for cell formats,
// style formats, fonts, borders and fills. A failure returns early with loaded still 0; what was
// allocated by then stays in the sheet until Clear frees it.
int StyleSheet::InitDefaults(XlsxWorkbook* workbook) {
  using namespace xlsx_style_sheet_detail;
  if (loaded) return VK_SUCCESS;
  InitBuiltInNumberFormats(workbook);
  cellFormats = XlsxArray_New<XlsxCellFormat>(VK_SRC, 1);
  if (!cellFormats) return VK_ERR_NO_MEMORY;
  XlsxCellFormat_InitRecord(cellFormats);
  cellFormatCount = 1;
  cellStyleFormats = XlsxArray_New<XlsxCellFormat>(VK_SRC, 1);
  if (!cellStyleFormats) return VK_ERR_NO_MEMORY;
  XlsxCellFormat_InitRecord(cellStyleFormats);
  cellStyleFormatCount = 1;
  if (MakeDefaultFont(this, workbook) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  borders = XlsxArray_New<XlsxBorder>(VK_SRC, 1);
  if (!borders) return VK_ERR_NO_MEMORY;
  XlsxBorder_InitRecord(borders);
  borderCount = 1;
  if (MakeDefaultFill(this) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  const int status = RegisterBuiltInTableStyles(workbook);
  if (status != VK_SUCCESS) return status;
  loaded = 1;
  return VK_SUCCESS;
}

int StyleSheet::ReadStyles(const pugi::xml_node& styleSheet, XlsxWorkbook* workbook) {
  using namespace xlsx_style_sheet_detail;
  // A sheet is filled once. Later calls return at once until Init sets loaded back to 0.
  if (loaded) return VK_SUCCESS;
  if (!styleSheet) return InitDefaults(workbook);
  // The defaults above can be built without a workbook, but reading cannot: the fill loop calls
  // ReadFill on it.
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  int status = InitBuiltInNumberFormats(workbook);
  if (status != VK_SUCCESS) return status;
  if (pugi::xml_node list = styleSheet.child("cellXfs")) {
    // The last argument tells the two lists apart: 0 for cellXfs, 1 for cellStyleXfs.
    status = VuviVodurezeduzov::XlsxReadCellFormats(this, workbook, list, 0);
    if (status != VK_SUCCESS) return status;
  }
  if (pugi::xml_node list = styleSheet.child("cellStyleXfs")) {
    status = VuviVodurezeduzov::XlsxReadCellFormats(this, workbook, list, 1);
    if (status != VK_SUCCESS) return status;
  }
  for (pugi::xml_node format = styleSheet.child("numFmts").child("numFmt"); format;
       format = format.next_sibling("numFmt")) {
    const pugi::xml_attribute id = format.attribute("numFmtId"), code = format.attribute("formatCode");
    // An entry lacking either attribute is skipped. ReplaceNumberFormat takes the workbook lock
    // itself, so it must not be held here.
    if (id && code) ReplaceNumberFormat(workbook, id.as_int(), code.as_string());
  }
  int32_t children = 0;
  // Borders.
  if (pugi::xml_node section = styleSheet.child("borders")) {
    const int32_t count = SectionCount(section, "border", &children);
    if (count > 0) {
      borders = XlsxArray_New<XlsxBorder>(VK_SRC, static_cast<size_t>(count));
      if (!borders) return VK_ERR_NO_MEMORY;
      // The count is stored before any record is read, so that after a failed read Clear still
      // visits the whole array and frees the names read so far.
      borderCount = count;
      // Every slot is initialized, not just those with a child: count may exceed the children, and
      // the read loop stops at whichever ends first.
      for (int32_t i = 0; i < count; ++i) XlsxBorder_InitRecord(&borders[i]);
      int32_t i = 0;
      for (pugi::xml_node border = section.child("border"); border && i < count;
           border = border.next_sibling("border"), ++i) {
        status = XlsxBorder::Read(&borders[i], border, workbook);
        if (status != VK_SUCCESS) return status;
        // One border with a visible edge is enough to set the flag, and later borders never reset
        // it.
        if (borders[i].noVisibleEdge == 0) hasBorders = 1;
      }
    }
  }
  // Fonts: element 0 is the base of the others.
  {
    const pugi::xml_node section = styleSheet.child("fonts");
    const int32_t count = section ? SectionCount(section, "font", &children) : 0;
    if (count >= 1) {
      fonts = XlsxArray_New<XlsxFont>(VK_SRC, static_cast<size_t>(count));
      if (!fonts) return VK_ERR_NO_MEMORY;
      fontCount = count;
      // Preset for all slots, since those beyond the last font child are never passed to
      // XlsxFont_Read.
      for (int32_t i = 0; i < count; ++i) fonts[i].color = 0xFF000000u;
      int32_t i = 0;
      for (pugi::xml_node font = section.child("font"); font && i < count; font = font.next_sibling("font"), ++i) {
        // Font 0 is read without a base and the others receive the array's start, which is font 0,
        // as theirs. The loop must therefore go in ascending order.
        status = XlsxFont_Read(&fonts[i], workbook, font, 0, i == 0 ? nullptr : fonts);
        if (status != VK_SUCCESS) return status;
      }
    } else {
      status = MakeDefaultFont(this, workbook);
      if (status != VK_SUCCESS) return status;
    }
  }
  // Fills.
  {
    const pugi::xml_node section = styleSheet.child("fills");
    const int32_t count = section ? SectionCount(section, "fill", &children) : 0;
    if (count > 0) {
      fills = XlsxArray_New<XlsxFill>(VK_SRC, static_cast<size_t>(count));
      if (!fills) return VK_ERR_NO_MEMORY;
      fillCount = count;
      pugi::xml_node fill = section.child("fill");
      // Unlike the border and font loops, this one runs through all slots. Once the children are
      // used up, fill is a null node, on which pugixml lookups simply return null nodes.
      for (int32_t i = 0; i < count; ++i) {
        workbook->ReadFill(fill, &fills[i], 0);
        const pugi::xml_node pattern = fill.child("patternFill");
        if (pattern) {
          const pugi::xml_node bg = pattern.child("bgColor");
          // Applies when bgColor is missing or marked auto. A fill without a patternFill keeps the
          // background it got from ReadFill.
          if (!bg || bg.attribute("auto").as_bool()) fills[i].backgroundColor = 0xFFFFFFFFu;
        }
        if (fill) fill = fill.next_sibling("fill");
      }
    } else {
      status = MakeDefaultFill(this);
      if (status != VK_SUCCESS) return status;
    }
  }
  // Differential formats.
  if (pugi::xml_node section = styleSheet.child("dxfs")) {
    const int32_t count = SectionCount(section, "dxf", &children);
    if (count > 0) {
      dxfs = XlsxArray_New<XlsxDxf>(VK_SRC, static_cast<size_t>(count));
      if (!dxfs) return VK_ERR_NO_MEMORY;
      dxfCount = count;
      // Takes the whole dxf record, not just its border, and covers the slots without a child too.
      for (int32_t i = 0; i < count; ++i) XlsxBorder_Init(&dxfs[i]);
      int32_t i = 0;
      for (pugi::xml_node dxf = section.child("dxf"); dxf && i < count; dxf = dxf.next_sibling("dxf"), ++i) {
        status = XlsxDxf::Read(&dxfs[i], workbook, dxf);
        if (status != VK_SUCCESS) return status;
      }
    }
  }
  // Table styles with their elements (after the dxfs they point into). The
  // built-in names mean their styles whether or not the part has the
  // section (LibreOffice writes none, and its tables use built-in names).
  status = RegisterBuiltInTableStyles(workbook);
  if (status != VK_SUCCESS) return status;
  if (pugi::xml_node section = styleSheet.child("tableStyles")) {
    if (pugi::xml_attribute a = section.attribute("defaultTableStyle")) {
      XlsxStrFree(&defaultTableStyle);
      defaultTableStyle = XlsxStrDup(a.as_string());
    }
    if (pugi::xml_attribute a = section.attribute("defaultPivotStyle")) {
      XlsxStrFree(&defaultPivotStyle);
      defaultPivotStyle = XlsxStrDup(a.as_string());
    }
    for (pugi::xml_node element = section.child("tableStyle"); element;
         element = element.next_sibling("tableStyle")) {
      XlsxTableStyle* style = XlsxTableStyle_New();
      if (!style) return VK_ERR_NO_MEMORY;
      // The style receives the dxf array and its length, which is why the dxfs section has to be
      // complete by this point.
      status = XlsxTableStyle::Read(style, element, dxfs, dxfCount);
      if (status != VK_SUCCESS) {
        XlsxTableStyle_Free(style);
        return status;
      }
      // Styles are keyed by name, so one without a name could not be looked up and is dropped
      // without failing the read.
      if (!style->name || !*style->name) {
        XlsxTableStyle_Free(style);
        continue;
      }
      bool kept = false;
      {
        RwLockGuard hold;
        if (workbook && workbook->lock) hold.AcquireWrite(workbook->lock);
        // The first style of a given name wins. With two entries of the same name, the second
        // emplace inserts nothing and kept is false, so the map did not take ownership and the
        // style is freed below.
        kept = customTableStyles.emplace(style->name, style).second;
      }
      if (!kept) XlsxTableStyle_Free(style);
    }
    hasCustomTableStyles = customTableStyles.empty() ? 0 : 1;
  }
  loaded = 1;
  return VK_SUCCESS;
}

// Frees all that the sheet owns but leaves the counts and flags alone; Init resets those after
// calling it.
void StyleSheet::Clear() {
  using namespace xlsx_style_sheet_detail;
  XlsxArray_Free(VK_SRC, &cellFormats);
  XlsxArray_Free(VK_SRC, &cellStyleFormats);
  FreeBorders(&borders, borderCount);
  XlsxArray_Free(VK_SRC, &fonts);
  FreeDxfs(&dxfs, dxfCount);
  // Each inline format is its own allocation of one record, hence the count of 1.
  for (XlsxDxf*& inlineDxf : inlineDxfs) FreeDxfs(&inlineDxf, 1);
  inlineDxfs.clear();
  inlineDxfIds.clear();
  XlsxArray_Free(VK_SRC, &fills);
  XlsxArray_Free(VK_SRC, &indexedColors);
  XlsxStrFree(&defaultTableStyle);
  XlsxStrFree(&defaultPivotStyle);
  for (auto& entry : numberFormats) XlsxStrFree(&entry.second);
  numberFormats.clear();
  for (auto& entry : customTableStyles) XlsxTableStyle_Free(entry.second);
  customTableStyles.clear();
}

void StyleSheet_Free(int line, const char* file, StyleSheet* sheet) {
  if (!sheet) return;
  sheet->Clear();
  // The resource entry is removed while the address still belongs to this sheet; after the delete
  // it could be handed out again.
  V_ResourceRemove(VK_RESOURCE_OBJECT, sheet, line, file);
  delete sheet;
}

// Resolves one index space made of two lists: the dxfs of the styles part first, then the inline
// formats. The result may be null, and it points into the sheet, so it is valid only until Clear.
const XlsxDxf* StyleSheet::Dxf(int32_t index, bool fallback) const {
  if (index < 0) return nullptr;
  if (index < dxfCount) return dxfs ? &dxfs[index] : nullptr;
  // With dxfCount 10 and 3 inline formats, index 12 gives past = 2, the third inline format. Index
  // 20 gives past = 10, which is outside both lists and yields dxfs[0] if fallback is set, else
  // null.
  const size_t past = static_cast<size_t>(index) - static_cast<size_t>(dxfCount > 0 ? dxfCount : 0);
  if (past < inlineDxfs.size()) return inlineDxfs[past];
  return fallback && dxfs && dxfCount > 0 ? &dxfs[0] : nullptr;
}

// Stores a format given outside the dxfs section and returns an id that Dxf resolves. Success does
// not mean an id was assigned: a null element or a full list leaves it at -1, which Dxf answers
// with null.
int StyleSheet::AddInlineDxf(const XlsxWorkbook* workbook, int64_t key, const pugi::xml_node& element, int32_t* id) {
  using namespace xlsx_style_sheet_detail;
  if (!id) return VK_ERR_INVALID_PARAMETER;
  *id = -1;
  if (!element) return VK_SUCCESS;
  try {
    const auto known = inlineDxfIds.find(key);
    // The key alone decides identity. A known key returns its earlier id and the element passed
    // this time is not read.
    if (known != inlineDxfIds.end()) {
      *id = known->second;
      return VK_SUCCESS;
    }
    if (inlineDxfs.size() >= kMaxInlineDxfs) return VK_SUCCESS;
    XlsxDxf* dxf = XlsxArray_New<XlsxDxf>(VK_SRC, 1);
    if (!dxf) return VK_ERR_NO_MEMORY;
    XlsxBorder_Init(dxf);
    int status = XlsxDxf::Read(dxf, workbook, element);
    if (status != VK_SUCCESS) {
      FreeDxfs(&dxf, 1);
      return status;
    }
    // Computed before the push, so it is the new entry's index: 10 dxfs and 3 inline formats give
    // 13, which Dxf maps back to inlineDxfs[3]. Ids already given out hold only while dxfCount
    // stays the same, so the styles must be loaded first.
    const int32_t made = (dxfCount > 0 ? dxfCount : 0) + static_cast<int32_t>(inlineDxfs.size());
    try {
      // Geometric growth (an exact reserve per format would copy the list
      // each time); a failed push leaves the list and map as they were.
      inlineDxfs.push_back(dxf);
    } catch (...) {
      FreeDxfs(&dxf, 1);
      return VK_ERR_NO_MEMORY;
    }
    try {
      inlineDxfIds.emplace(key, made);
    } catch (...) {
      // The list and the map must agree. The pointer is taken off the list before the record is
      // freed, or Clear would free it a second time.
      inlineDxfs.pop_back();
      FreeDxfs(&dxf, 1);
      return VK_ERR_NO_MEMORY;
    }
    *id = made;
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}
