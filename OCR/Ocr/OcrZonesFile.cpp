/*
 * Writes the zones of a page to an XML document and reads them back as an array of entries. Each
 * zone or table cell is an element with a "Values" child, whose "Value" children carry one
 * attribute each when written. Writing goes from OcrZonesXml_Write through WriteZone to the small
 * Add helpers; reading goes from OcrZonesXml_Read through ReadDocument to ReadZone and ReadCell,
 * which gather the attributes with CollectFields. Fields that are absent keep their defaults. The
 * entries read belong to the caller, who gives them back with OcrZonesXml_FreeEntries, also after
 * a failed read.
 */
#include "OcrZonesFile.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OcrLanguageManager.h"
#include "OcrMemory.h"
#include "OcrZoneCollection.h"
#include "XmlHelper.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

const char kRoot[] = "vorksuite_ocr_zones";

// One "Value" element carrying one attribute.
int32_t AddValue(pugi::xml_node values, const char* name, const char* text) {
  // A failed append in pugixml yields an empty node, which tests as false; that is how a shortage
  // of memory shows up here.
  pugi::xml_node value = values.append_child("Value");
  if (!value) return VK_ERR_FILE_WRITE;
  pugi::xml_attribute attribute = value.append_attribute(name);
  if (!attribute || !attribute.set_value(text)) return VK_ERR_FILE_WRITE;
  return 1;
}

int32_t AddNumber(pugi::xml_node values, const char* name, int32_t number) {
  char text[16];
  snprintf(text, sizeof(text), "%d", number);
  return AddValue(values, name, text);
}

int32_t AddRect(pugi::xml_node values, const char* name, const OcrRect& r) {
  // Four numbers of at most 11 characters, three commas and the terminator need 48 bytes, so the
  // text is not cut.
  char text[64];
  snprintf(text, sizeof(text), "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  return AddValue(values, name, text);
}

int32_t AddColor(pugi::xml_node values, const char* name, uint32_t color) {
  char text[16];
  ColorToText(color, text, sizeof(text));
  return AddValue(values, name, text);
}

// Writes one zone, and its cells if it is a table that has any. Once a value fails, the status
// checks skip the remaining ones and the first error is returned.
int32_t WriteZone(pugi::xml_node parent, const OcrZoneEntry& entry) {
  const OcrZoneRecord& z = entry.zone;
  pugi::xml_node zone = parent.append_child("zone");
  pugi::xml_node values = zone ? zone.append_child("Values") : pugi::xml_node();
  if (!values) return VK_ERR_FILE_WRITE;
  char name[sizeof(z.Name) + 1];
  size_t length = strnlen(z.Name, sizeof(z.Name));  // a full field may lack its terminator
  memcpy(name, z.Name, length);
  name[length] = '\0';
  char filters[128];
  CharacterFiltersToText(z.CharacterFilters, filters, sizeof(filters));
  // Only a positive language value is looked up; otherwise, or when no code is found, the
  // attribute is written empty so that the field is still present.
  const char* language = z.Language > 0 ? OcrLanguage_Code(z.Language) : nullptr;
  int32_t status = AddNumber(values, "Id", z.Id);
  if (status == 1) status = AddValue(values, "Name", name);
  if (status == 1) status = AddRect(values, "Bounds", z.Bounds);
  if (status == 1) status = AddValue(values, "ZoneType", ZoneName(kZoneTypeNames, z.ZoneType));
  if (status == 1) status = AddValue(values, "CharacterFilters", filters);
  if (status == 1) status = AddValue(values, "Language", language ? language : "");
  if (status == 1) status = AddColor(values, "ForeColor", z.ForeColor);
  if (status == 1) status = AddColor(values, "BackColor", z.BackColor);
  if (status == 1) status = AddValue(values, "ViewPerspective", ZoneName(kViewPerspectiveNames, z.ViewPerspective));
  if (status == 1) status = AddValue(values, "TextDirection", ZoneName(kTextDirectionNames, z.TextDirection));
  if (status == 1) status = AddValue(values, "TextStyle", ZoneName(kTextStyleNames, z.TextStyle));
  if (status != 1 || z.ZoneType != OcrZoneType_Table || !entry.cellCount) return status;
  pugi::xml_node cells = zone.append_child("cells");
  if (!cells) return VK_ERR_FILE_WRITE;
  for (uint32_t i = 0; status == 1 && i < entry.cellCount; ++i) {
    const OcrCellRecord& c = entry.cells[i];
    pugi::xml_node cell = cells.append_child("cell");
    pugi::xml_node v = cell ? cell.append_child("Values") : pugi::xml_node();
    if (!v) return VK_ERR_FILE_WRITE;
    status = AddValue(v, "ZoneType", ZoneName(kZoneTypeNames, c.CellType));
    if (status == 1) status = AddRect(v, "Bounds", c.Bounds);
    if (status == 1) status = AddValue(v, "LeftBorderStyle", ZoneName(kBorderStyleNames, c.LeftBorderStyle));
    if (status == 1) status = AddValue(v, "TopBorderStyle", ZoneName(kBorderStyleNames, c.TopBorderStyle));
    if (status == 1) status = AddValue(v, "RightBorderStyle", ZoneName(kBorderStyleNames, c.RightBorderStyle));
    if (status == 1) status = AddValue(v, "BottomBorderStyle", ZoneName(kBorderStyleNames, c.BottomBorderStyle));
    if (status == 1) status = AddValue(v, "BackgroundFillStyle", ZoneName(kFillStyleNames, c.BackgroundFillStyle));
    if (status == 1) status = AddNumber(v, "LeftBorderWidth", c.LeftBorderWidth);
    if (status == 1) status = AddNumber(v, "TopBorderWidth", c.TopBorderWidth);
    if (status == 1) status = AddNumber(v, "RightBorderWidth", c.RightBorderWidth);
    if (status == 1) status = AddNumber(v, "BottomBorderWidth", c.BottomBorderWidth);
    if (status == 1) status = AddColor(v, "BackColor", c.BackgroundColor);
    if (status == 1) status = AddColor(v, "LeftBorderColor", c.LeftBorderColor);
    if (status == 1) status = AddColor(v, "TopBorderColor", c.TopBorderColor);
    if (status == 1) status = AddColor(v, "RightBorderColor", c.RightBorderColor);
    if (status == 1) status = AddColor(v, "BottomBorderColor", c.BottomBorderColor);
  }
  return status;
}

// The fields of one "Values" element: the first attribute of each name
// among its "Value" children, in one pass.
template <size_t N>
void CollectFields(pugi::xml_node values, const char* const (&names)[N], const char* (&found)[N]) {
  // Fields start as null, which readers take as "not in the file". The pointers found lead into
  // the document and are valid only while it lives and is unchanged.
  for (size_t i = 0; i < N; ++i) found[i] = nullptr;
  for (pugi::xml_node value = values.child("Value"); value; value = value.next_sibling("Value"))
    for (pugi::xml_attribute a = value.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      for (size_t i = 0; i < N; ++i)
        if (!found[i] && strcmp(name, names[i]) == 0) {
          found[i] = a.value();
          break;
        }
    }
}

// Takes negative numbers too: strtoul wraps "-5" around and the cast brings it back to -5. Text
// that does not start with a number gives 0.
int32_t Unsigned(const char* text) { return static_cast<int32_t>(strtoul(text, nullptr, 10)); }

// Names longer than the field are cut to 79 bytes, at a character boundary.
void CopyName(char (&field)[80], const char* text) {
  size_t length = strlen(text);
  if (length >= sizeof(field)) {
    // Steps back while the first byte left out is a UTF-8 continuation byte. If a two-byte
    // character occupies bytes 78 and 79, the length goes from 79 to 78 and the whole character is
    // dropped, not half of it.
    length = sizeof(field) - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  memcpy(field, text, length);
  field[length] = '\0';
}

// The values are indexes into kZoneFields, so both lists must keep the same order. The assertion
// below compares only their lengths and would not notice two swapped names.
enum ZoneField { fId, fName, fBounds, fZoneType, fForeColor, fBackColor, fFilters, fView, fDirection, fStyle,
                 fFill, fLanguage, kZoneFieldCount };
const char* const kZoneFields[] = {"Id",       "Name",          "Bounds",    "ZoneType",
                                   "ForeColor", "BackColor",    "CharacterFilters", "ViewPerspective",
                                   "TextDirection", "TextStyle", "FillMethod", "Language"};
static_assert(sizeof(kZoneFields) / sizeof(kZoneFields[0]) == kZoneFieldCount, "zone fields");

// Besides matching kCellFields, the styles, widths and colors must each stay four in a row as
// left, top, right, bottom, because ReadCell reaches them by adding 0 to 3 to the left one.
enum CellField { cType, cBounds, cLeftStyle, cTopStyle, cRightStyle, cBottomStyle, cFill, cLeftWidth, cTopWidth,
                 cRightWidth, cBottomWidth, cBack, cLeftColor, cTopColor, cRightColor, cBottomColor,
                 kCellFieldCount };
const char* const kCellFields[] = {"ZoneType",        "Bounds",           "LeftBorderStyle", "TopBorderStyle",
                                   "RightBorderStyle", "BottomBorderStyle", "BackgroundFillStyle",
                                   "LeftBorderWidth", "TopBorderWidth",   "RightBorderWidth", "BottomBorderWidth",
                                   "BackColor",       "LeftBorderColor",  "TopBorderColor",  "RightBorderColor",
                                   "BottomBorderColor"};
static_assert(sizeof(kCellFields) / sizeof(kCellFields[0]) == kCellFieldCount, "cell fields");

// Starts from an all-zero cell, so an element without "Values" still counts as a valid, empty
// cell. Only bounds that cannot be parsed make it fail.
int32_t ReadCell(pugi::xml_node element, OcrCellRecord* cell) {
  memset(cell, 0, sizeof(*cell));
  cell->uStructSize = sizeof(OcrCellRecord);
  pugi::xml_node values = element.child("Values");
  if (!values) return 1;
  const char* f[kCellFieldCount];
  CollectFields(values, kCellFields, f);
  if (f[cType]) cell->CellType = ZoneValueFromName(kZoneTypeNames, f[cType], 0);
  if (f[cBounds]) {
    int32_t status = 1;
    cell->Bounds = XmlHelper_ParseRect(f[cBounds], &status);
    if (status != 1) return status;
  }
  int32_t* styles[] = {&cell->LeftBorderStyle, &cell->TopBorderStyle, &cell->RightBorderStyle,
                       &cell->BottomBorderStyle};
  int32_t* widths[] = {&cell->LeftBorderWidth, &cell->TopBorderWidth, &cell->RightBorderWidth,
                       &cell->BottomBorderWidth};
  uint32_t* colors[] = {&cell->LeftBorderColor, &cell->TopBorderColor, &cell->RightBorderColor,
                        &cell->BottomBorderColor};
  // One pass per side: with i at 2, cLeftStyle + 2 is cRightStyle and styles[2] is
  // RightBorderStyle. A style name that is not known becomes 1, whereas other unknown names in a
  // cell become 0.
  for (int i = 0; i < 4; ++i) {
    if (f[cLeftStyle + i]) *styles[i] = ZoneValueFromName(kBorderStyleNames, f[cLeftStyle + i], 1);
    if (f[cLeftWidth + i]) *widths[i] = Unsigned(f[cLeftWidth + i]);
    if (f[cLeftColor + i]) *colors[i] = ColorFromText(f[cLeftColor + i]);
  }
  if (f[cFill]) cell->BackgroundFillStyle = ZoneValueFromName(kFillStyleNames, f[cFill], 0);
  if (f[cBack]) cell->BackgroundColor = ColorFromText(f[cBack]);
  return 1;
}

// Expects an entry that OcrZoneEntry_Init has prepared, since fields missing from the file are
// left as they are. On failure the entry may be half filled, but can still be released.
int32_t ReadZone(pugi::xml_node element, OcrZoneEntry* entry) {
  OcrZoneRecord& z = entry->zone;
  pugi::xml_node values = element.child("Values");
  if (values) {
    const char* f[kZoneFieldCount];
    CollectFields(values, kZoneFields, f);
    if (f[fId]) z.Id = Unsigned(f[fId]);
    if (f[fName]) CopyName(z.Name, f[fName]);
    if (f[fBounds]) {
      int32_t status = 1;
      z.Bounds = XmlHelper_ParseRect(f[fBounds], &status);
      if (status != 1) return status;
    }
    if (f[fZoneType]) {
      const char* text = f[fZoneType];
      static const char* const kOlderGraphic[] = {"AutoGraphic"};
      // The one-name list is asked first, with -1 for no match, so that "AutoGraphic" is read as a
      // graphic zone instead of falling back to text like other unknown names.
      z.ZoneType = ZoneValueFromName({kOlderGraphic, 1}, text, -1) == 0
                       ? OcrZoneType_Graphic
                       : ZoneValueFromName(kZoneTypeNames, text, OcrZoneType_Text);
    }
    if (f[fForeColor]) z.ForeColor = ColorFromText(f[fForeColor]);
    if (f[fBackColor]) z.BackColor = ColorFromText(f[fBackColor]);
    if (f[fFilters]) z.CharacterFilters = CharacterFiltersFromText(f[fFilters]);
    if (f[fView]) z.ViewPerspective = ZoneValueFromName(kViewPerspectiveNames, f[fView], 1);
    if (f[fDirection]) z.TextDirection = ZoneValueFromName(kTextDirectionNames, f[fDirection], 0);
    if (f[fStyle]) z.TextStyle = ZoneValueFromName(kTextStyleNames, f[fStyle], 0);
    // This must follow the ZoneType field because it overrides it: a zone of type "Table" with the
    // method "Omr" ends up as an OMR zone, and its cells are then not read. WriteZone does not
    // write this field.
    if (f[fFill]) {
      static const char* const kFillMethods[] = {"Omr", "NoRecognition"};
      int32_t method = ZoneValueFromName({kFillMethods, 2}, f[fFill], -1);
      if (method == 0) z.ZoneType = OcrZoneType_OMR;
      if (method == 1) z.ZoneType = OcrZoneType_None;
    }
    if (f[fLanguage]) {
      // Starts at 0 so that the zone gets a defined value even if the lookup sets none.
      int32_t language = 0;
      V_OcrLanguageManager_GetLanguageValueA(f[fLanguage], &language);
      z.Language = language;
    }
  }
  if (z.ZoneType != OcrZoneType_Table) return 1;
  // Both spellings of the element are accepted, but not mixed. The lower-case one is used if at
  // least one such element contains a cell; an empty "cells" beside a filled "Cells" leads to the
  // latter.
  const char* cellsName = "cells";
  bool any = false;
  for (pugi::xml_node c = element.child("cells"); c && !any; c = c.next_sibling("cells")) any = c.child("cell");
  if (!any) cellsName = "Cells";
  // Counts first so that the array is allocated once. The second walk must visit the same
  // elements, or i would run past the count.
  uint32_t count = 0;
  for (pugi::xml_node c = element.child(cellsName); c; c = c.next_sibling(cellsName))
    for (pugi::xml_node cell = c.child("cell"); cell; cell = cell.next_sibling("cell")) ++count;
  if (!count) return 1;
  // The array is attached to the entry before the cells are read, so that releasing the entry
  // after a failed cell also frees it.
  entry->cells = static_cast<OcrCellRecord*>(OCR_ALLOC_ZERO(count, sizeof(OcrCellRecord)));
  if (!entry->cells) return VK_ERR_NO_MEMORY;
  entry->cellCount = count;
  uint32_t i = 0;
  for (pugi::xml_node c = element.child(cellsName); c; c = c.next_sibling(cellsName))
    for (pugi::xml_node cell = c.child("cell"); cell; cell = cell.next_sibling("cell")) {
      int32_t status = ReadCell(cell, &entry->cells[i++]);
      if (status != 1) return status;
    }
  return 1;
}

}  // namespace

// Builds the page element in memory and saves at the very end; an error before that returns
// without saving anything.
int32_t OcrZonesXml_Write(OcrZoneCollection* zones, const char* fileName, uint32_t pageNumber,
                          const OcrXmlWriteOptions* options) {
  pugi::xml_document document;
  int32_t status = XmlHelper_OpenPagesDocument(document, fileName, options, kRoot);
  if (status != 1) return status;
  pugi::xml_node page = XmlHelper_ReplacePageElement(document, kRoot, "zones", "PageNumber", pageNumber);
  if (!page) return VK_ERR_FILE_WRITE;
  char number[16];
  snprintf(number, sizeof(number), "%u", pageNumber);
  status = XmlHelper_AddTextAttribute(page, "PageNumber", number);
  for (size_t i = 0; status == 1 && i < zones->Size(); ++i)
    status = WriteZone(page, *zones->Entry(static_cast<int32_t>(i)));
  if (status != 1) return status;
  return XmlHelper_SaveDocument(document, fileName, options);
}

// Undoes a read: releases what each entry holds, then the array itself. The count must be the one
// delivered with the array; a null array is accepted.
void OcrZonesXml_FreeEntries(OcrZoneEntry* entries, uint32_t count) {
  if (!entries) return;
  for (uint32_t i = 0; i < count; ++i) OcrZoneEntry_Release(&entries[i]);
  OCR_FREE(entries);
}

int32_t OcrZonesXml_ReadDocument(const pugi::xml_document& document, uint32_t pageNumber, OcrZoneEntry** entries,
                                 uint32_t* count) {
  *entries = nullptr;
  *count = 0;
  pugi::xml_node root = document.child(kRoot);
  if (!root) return VK_ERR_FORMAT;
  pugi::xml_node page;
  for (pugi::xml_node zones = root.child("zones"); zones; zones = zones.next_sibling("zones")) {
    pugi::xml_attribute number = zones.attribute("PageNumber");
    // The first match wins, and an element without a page number matches every page. If elements
    // numbered 1, none and 3 follow each other, a request for page 3 gets the unnumbered one.
    if (!number || strtoul(number.value(), nullptr, 10) == pageNumber) {
      page = zones;
      break;
    }
  }
  // A page that is not in the file, or that has no zones, is no error: the status is 1 with a null
  // array and a count of 0. A missing root element is a format error.
  if (!page) return 1;
  uint32_t total = 0;
  for (pugi::xml_node zone = page.child("zone"); zone; zone = zone.next_sibling("zone")) ++total;
  if (!total) return 1;
  auto* list = static_cast<OcrZoneEntry*>(OCR_ALLOC_ZERO(total, sizeof(OcrZoneEntry)));
  if (!list) return VK_ERR_NO_MEMORY;
  // Each entry is initialised before the first is read. If the second of five fails, the caller
  // already has the array and the full count, and can release all five.
  for (uint32_t i = 0; i < total; ++i) OcrZoneEntry_Init(&list[i]);
  *entries = list;
  *count = total;
  uint32_t i = 0;
  for (pugi::xml_node zone = page.child("zone"); zone; zone = zone.next_sibling("zone")) {
    int32_t status = ReadZone(zone, &list[i++]);
    if (status != 1) return status;
  }
  return 1;
}

// The document ends with this call, which the entries survive because ReadZone copies the name and
// converts the other texts to values.
int32_t OcrZonesXml_Read(const char* fileName, uint32_t pageNumber, OcrZoneEntry** entries, uint32_t* count) {
  *entries = nullptr;
  *count = 0;
  pugi::xml_document document;
  int32_t status = XmlHelper_LoadDocument(document, fileName);
  if (status != 1) return status;
  return OcrZonesXml_ReadDocument(document, pageNumber, entries, count);
}

}  // namespace vkocr
