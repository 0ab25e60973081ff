/*
 * Reads the w:sectPr elements of the main part into a linked list of section records, and works
 * out from them where the body, header and footer of a page stand. DocxSection_LoadSections walks
 * the body and makes one record per w:sectPr plus a closing one; DocxSection_ReadSectPr fills a
 * record starting from defaults. Page sizes, margins and column widths are kept in pixels at the
 * document's resolution. Order matters: the page size, the margins and the page override have to
 * be in place before the columns, whose widths come from the text width. At layout time
 * DocxSection_SetPageMarginsFor turns a record and the measured header and footer heights into the
 * document's body edges. The records stay with the list until DocxSection_FreeList.
 */
#include "DocxSection.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstring>

#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxHdrFtr.h"
#include "DocxLayout.h"
#include "DocxRead.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "DocxXmlHandle.h"
#include "LineGrid.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_section_detail {

bool Is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

int32_t IsOn(const pugi::xml_node& element) {
  const pugi::xml_attribute value = DocxXml_Val(element);
  return DocxRead_IsOn(value ? value.value() : nullptr, 1);
}

// A resolution of 0 or less falls back to the layout's own, so that lengths are not converted with
// a dpi of 0.
double Resolution(const DocxDocument* document) {
  return document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
}

// A new record after the last, inheriting the references of the previous
// section until it names its own.
DocxSectionProps* NewSection(DocxSectionList* list) {
  // The record has to start zeroed: the readers test columns for null before storing anything
  // there, and flags such as topMarginExact are only ever raised.
  auto* section = static_cast<DocxSectionProps*>(V_LocalAllocInit(1, sizeof(DocxSectionProps), VK_SRC));
  if (!section) return nullptr;
  // Paired with the V_ResourceRemove in DocxSection_FreeList.
  V_ResourceAdd(VK_RESOURCE_ARRAY, section, VK_SRC);
  section->numberingValue = 1;
  section->firstPage = 1;
  // Taken before the count goes up, so indexes start at 0: the third section gets 2.
  section->index = list->count;
  if (const DocxSectionProps* previous = list->last) {
    // Only the ids are inherited: what the slots own belongs to one section.
    for (int slot = 0; slot < 6; ++slot)
      std::memcpy(section->references[slot].id, previous->references[slot].id, kDocxNameCapacity);
    // The flags go along with the ids. A section without references of its own still shows the
    // previous one's header and footer, and DocxSection_SetPageMarginsFor reads these flags to
    // make room for them.
    section->hasHeaderOrFooter = previous->hasHeaderOrFooter;
    section->hasHeader = previous->hasHeader;
    section->hasFooter = previous->hasFooter;
    list->last->next = section;
  } else {
    list->first = section;
  }
  // The record joins the list before its w:sectPr is read, so when that read fails
  // DocxSection_FreeList still finds and frees it.
  list->last = section;
  ++list->count;
  return section;
}

// Twips run 1440 to the inch: a page of 8.5 by 11 inches, one-inch margins, header and footer half
// an inch from the edge. At 96 dpi that is 816 by 1056 pixels with margins of 96.
void SetDefaults(DocxSectionProps* section, double dpi) {
  section->pageHeight = Docx_TwipsToPixels(15840, dpi);
  section->pageWidth = Docx_TwipsToPixels(12240, dpi);
  section->marginTop = section->marginBottom = section->marginLeft = section->marginRight =
      Docx_TwipsToPixels(1440, dpi);
  section->headerDistance = section->footerDistance = Docx_TwipsToPixels(720, dpi);
  section->gutter = 0;
  section->widthScale = 1.0;
}

// A page edge: not positive is refused, a huge one is cut to the largest page.
int ReadPageEdge(const pugi::xml_attribute& value, double dpi, double* out) {
  // Without the attribute the edge keeps the value it had, which is the default unless an earlier
  // w:pgSz set it.
  if (!value) return VK_SUCCESS;
  // Text that does not start with a number reads as 0 and is refused with the values below 1.
  const long long twips = value.as_llong(0);
  // The refused edge is stored all the same, held to the 32-bit range the conversion takes, and
  // the error then ends the reading of the section.
  if (twips <= 0) {
    *out = Docx_TwipsToPixels(twips < INT32_MIN ? INT32_MIN : static_cast<int32_t>(twips), dpi);
    return VK_ERR_BAD_POSITION;
  }
  *out = Docx_TwipsToPixels(twips > kDocxLargestPageTwips ? kDocxLargestPageTwips : static_cast<int32_t>(twips), dpi);
  return VK_SUCCESS;
}

// Margins beyond the largest page are cut to it; the body height may reach 0.
void ReadMargin(const pugi::xml_attribute& value, double dpi, double* out, int32_t* exact) {
  // A missing attribute leaves the value already there. A negative one is stored as its size and,
  // where the caller passes `exact`, flagged: a w:top of -1440 becomes a one-inch margin that the
  // header does not push down.
  if (!value) return;
  double pixels = DocxRead_Length(value.value(), dpi);
  if (pixels < 0) {
    pixels = -pixels;
    if (exact) *exact = 1;
  }
  // The limit is converted with the same dpi as the value, so the two compare in pixels.
  const double largest = Docx_TwipsToPixels(kDocxLargestPageTwips, dpi);
  *out = pixels > largest ? largest : pixels;
}

// The first attribute of each "w:" name, in one pass instead of a lookup
// (a library compare per attribute) for each name: what a lookup by name
// finds, the first of a repeated one.
template <size_t N>
void FirstOfEach(const pugi::xml_node& element, const char* const (&names)[N], pugi::xml_attribute (&found)[N]) {
  // Expects names that start with "w:" and differ from each other, and `found` entries that are
  // empty on entry. Names the element does not carry stay empty, and their value() then reads as
  // empty text.
  for (pugi::xml_attribute a = element.first_attribute(); DocxXml_Has(a); a = a.next_attribute()) {
    const char* name = a.name();
    if (name[0] != 'w' || name[1] != ':') continue;
    for (size_t i = 0; i < N; ++i) {
      const char* wanted = names[i] + 2;
      // The first letter rules out most names before the loop below compares the rest.
      if (wanted[0] != name[2]) continue;
      const char* at = name + 2;
      while (*at && *at == *wanted) ++at, ++wanted;
      // Both pointers stop at the first difference or at the end of the attribute's name, so they
      // agree here only when both names ended together: "w:w" does not match "w:width".
      if (*at == *wanted) {
        // A repeated attribute also leaves the inner loop here, but the value found first stays.
        if (!DocxXml_Has(found[i])) found[i] = a;
        break;
      }
    }
  }
}

// The children a w:sectPr reads.
enum SectElement {
  kSectOther, kSectPageSize, kSectMargins, kSectHeaderRef, kSectFooterRef, kSectPageNumbers, kSectType,
  kSectRtlGutter, kSectTitlePage, kSectColumns, kSectPageBorders, kSectEndnotes, kSectDocGrid
};

// The letter after "w:" picks the one or two names worth a compare.
SectElement SectElementOf(const char* name) {
  if (name[0] != 'w' || name[1] != ':') return kSectOther;
  const char* rest = name + 2;
  // A compare against the literal, unrolled: no library call per child.
  const auto pick = [rest](const auto& wanted, SectElement kind) {
    // The letters only choose the candidate; the whole name still has to match, so an unlisted
    // name that shares a first letter comes out as kSectOther.
    return DocxRead_NameIs(rest, wanted) ? kind : kSectOther;
  };
  switch (rest[0]) {
    case 'c': return pick("cols", kSectColumns);
    case 'd': return pick("docGrid", kSectDocGrid);
    case 'e': return pick("endnotePr", kSectEndnotes);
    case 'f': return pick("footerReference", kSectFooterRef);
    case 'h': return pick("headerReference", kSectHeaderRef);
    case 'p':
      // The four names under 'p' share "pg" and differ in the third letter. Testing the second
      // first also keeps rest[2] from being read past the end of a one-letter name.
      if (rest[1] != 'g') return kSectOther;
      switch (rest[2]) {
        case 'S': return pick("pgSz", kSectPageSize);
        case 'M': return pick("pgMar", kSectMargins);
        case 'N': return pick("pgNumType", kSectPageNumbers);
        case 'B': return pick("pgBorders", kSectPageBorders);
        default: return kSectOther;
      }
    case 'r': return pick("rtlGutter", kSectRtlGutter);
    case 't': return rest[1] == 'y' ? pick("type", kSectType) : pick("titlePg", kSectTitlePage);
    default: return kSectOther;
  }
}

// The flags are raised even when w:type is missing; the slots then keep the ids inherited from the
// previous section.
void ReadReference(DocxDocument* document, const pugi::xml_node& element, DocxSectionProps* section, bool header) {
  section->hasHeaderOrFooter = 1;
  (header ? section->hasHeader : section->hasFooter) = 1;
  document->headerFooterRefs = 1;
  const pugi::xml_attribute type = element.attribute("w:type");
  if (!type) return;
  const int base = header ? kDocxFirstHeader : kDocxFirstFooter;
  // Slots lie in the order first, default, even from the base: "first" gives base, "even" base +
  // 2, and other types, "default" among them, base + 1.
  const int slot = Is(type.value(), "first") ? base : Is(type.value(), "even") ? base + 2 : base + 1;
  // Replaces the inherited id of this one slot; the other slots go on with the previous section's.
  DocxConv_CopyBounded(section->references[slot].id, kDocxNameCapacity, element.attribute("r:id").value());
}

// Without a load context the page override is left out, so a caller that passes null to
// DocxSection_ReadSectPr gets the sizes as the file has them.
bool OverrideWanted(const DocxDocument* document, const DocxLoadContext* context) {
  return context && document->renderSettings && document->renderSettings->PageSizeMode != 0;
}

// The continuous-to-next-page rule: a continuous break that changes the page size opens a page.
void MendContinuous(DocxSectionProps* section, double previousHeight, double previousWidth) {
  // Previous sizes of 0 mean there was no section before. The exact compare of doubles holds
  // because equal twips go through the same conversion at the same dpi and give the same pixels.
  if (section->sectionType == 2 && previousHeight != 0 && previousWidth != 0 &&
      (section->pageHeight != previousHeight || section->pageWidth != previousWidth))
    section->sectionType = 0;
}

// Appends one record for each w:sectPr in the paragraph's properties, in file order, and stops at
// the first failure. The records made so far stay in the list.
int ReadParagraphSections(DocxDocument* document, DocxLoadContext* context, DocxSectionList* list,
                          const pugi::xml_node& paragraph) {
  for (pugi::xml_node pPr = paragraph.child("w:pPr"); pPr; pPr = pPr.next_sibling("w:pPr")) {
    for (pugi::xml_node sectPr = pPr.child("w:sectPr"); sectPr; sectPr = sectPr.next_sibling("w:sectPr")) {
      // At the limit further paragraph sections are passed over without an error, and their text
      // falls to a later section. The closing section is added without this test, so the list can
      // hold one more than the limit.
      if (list->count >= kDocxMaxSections) return VK_SUCCESS;
      const DocxSectionProps* previous = list->last;
      const double previousHeight = previous ? previous->pageHeight : 0;
      const double previousWidth = previous ? previous->pageWidth : 0;
      char inheritedFooter[kDocxNameCapacity] = {};
      if (previous) std::memcpy(inheritedFooter, previous->references[kDocxDefaultFooter].id, sizeof inheritedFooter);
      DocxSectionProps* section = NewSection(list);
      if (!section) return VK_ERR_NO_MEMORY;
      const int read = DocxSection_ReadSectPr(document, sectPr, section, context);
      if (read != VK_SUCCESS) return read;
      // Compares the text of the ids, so a section that names the previous section's default
      // footer again also counts as unchanged. The first section never does, having nothing before
      // it.
      section->defaultFooterUnchanged =
          previous && std::strcmp(section->references[kDocxDefaultFooter].id, inheritedFooter) == 0;
      // Has to follow the read, which sets both the section type and the page size it compares.
      MendContinuous(section, previousHeight, previousWidth);
      // An answer other than VK_SUCCESS ends the load, asked after each section so that a long
      // document can be stopped midway.
      const int answer = DocxCallStatusCallback(document->status);
      if (answer != VK_SUCCESS) return answer;
    }
  }
  return VK_SUCCESS;
}

// Whole pixels of one overridden length.
double OverrideLength(double value, int32_t axis, int32_t unit, int32_t dpi, UnitConvertFunction convert) {
  // The caller's conversion, when there is one, runs first and hands back a value in the same
  // unit. Unit 2 is then taken as millimetres, 0 as pixels already, and other units as inches: 210
  // in unit 2 at 96 dpi is 793.7 and becomes 793.
  if (convert) value = convert(axis, dpi, unit, dpi, unit, value);
  if (unit == 2) value = value / 25.4 * dpi;
  else if (unit != 0) value = value * dpi;
  // NaN and infinity become 0, since the callers turn the answer into an integer type.
  return std::isfinite(value) ? std::trunc(value) : 0;
}

// On a grid that snaps lines the body holds only the whole rows that fit,
// centred in the room the margins leave (LibreOffice lays such pages out so),
// which moves the first line down by half the remainder.
void CentreGridRows(const DocxDocument* document, const DocxSectionProps* section, double* top, double* bottom) {
  // Without a grid type or a positive pitch the edges stay as they are. Otherwise the same margin
  // goes onto both: a room of 100 pixels with rows of 30 holds three of them, and the 10 left over
  // put 5 at the top and 5 at the bottom.
  if (section->gridType == 0 || section->gridLinePitch <= 0) return;
  const double margin = LineGrid_CentringMargin(section->pageHeight - *top - *bottom,
                                                Docx_TwipsToPixels(section->gridLinePitch, Resolution(document)));
  *top += margin;
  *bottom += margin;
}

}  // namespace docx_section_detail

// Fills the section's column array from w:cols. The page size and margins must already be final,
// because the text width is taken from them. A null `cols` gives one column as wide as the text.
int DocxSection_ReadColumns(DocxDocument* document, DocxNode cols, DocxSectionProps* section) {
  if (!document || !section) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(cols);
  const double dpi = docx_section_detail::Resolution(document);
  const double textWidth = section->pageWidth - section->marginLeft - section->marginRight;
  // w:num comes from the file: at least one column, and no more than the
  // text width holds at one pixel each.
  static const char* const kNames[] = {"w:num", "w:sep", "w:equalWidth", "w:space"};
  pugi::xml_attribute found[4];
  docx_section_detail::FirstOfEach(node, kNames, found);
  const pugi::xml_attribute &num = found[0], &sep = found[1], &equalWidth = found[2], &spacing = found[3];
  long long count = num ? num.as_llong(1) : 1;
  const long long widest = textWidth >= 1 ? static_cast<long long>(textWidth) : 1;
  // The upper limits come first and the floor last, so a w:num of 0, a negative one or one that is
  // no number ends as a single column. On a text width of 30.5 pixels a w:num of 50 comes to at
  // most 30.
  if (count > widest) count = widest;
  if (count > kDocxMaxColumns) count = kDocxMaxColumns;
  if (count < 1) count = 1;
  section->columnSeparator = sep ? DocxRead_IsOn(sep.value(), 1) : 0;
  // Columns are equal unless w:equalWidth is there and switched off; the w:col children are looked
  // at only in that case.
  const bool equal = !node || !equalWidth || DocxRead_IsOn(equalWidth.value(), 1);
  const double space = std::trunc(DocxRead_Length(spacing.value(), dpi));
  // The array is sized for the count read, also when an earlier w:cols made one.
  if (section->columns && section->columnCount != static_cast<int32_t>(count)) {
    V_LocalFree(section->columns, VK_SRC);
    section->columns = nullptr;
  }
  if (!section->columns) {
    section->columns = static_cast<DocxSectionColumn*>(
        V_LocalAllocInit(static_cast<size_t>(count), sizeof(DocxSectionColumn), VK_SRC));
    if (!section->columns) {
      // The count must not promise entries while the array is null.
      section->columnCount = 0;
      return VK_ERR_NO_MEMORY;
    }
  }
  section->columnCount = static_cast<int32_t>(count);
  // A reused array still holds the earlier w:cols; clearing it also leaves columns that have no
  // w:col of their own at width and space 0.
  std::memset(section->columns, 0, static_cast<size_t>(count) * sizeof(DocxSectionColumn));
  if (equal) {
    // One space less than there are columns: 624 pixels of text, two columns and a space of 48
    // give (624 - 48) / 2 = 288 each.
    const double width = (textWidth - space * static_cast<double>(count - 1)) / static_cast<double>(count);
    for (int32_t i = 0; i < section->columnCount; ++i) section->columns[i] = {space, width};
  } else {
    int32_t i = 0;
    // The count bounds the array, so w:col elements beyond it are not read. A column without its
    // own w:space takes the one from w:cols.
    for (pugi::xml_node col = node.child("w:col"); col && i < section->columnCount; col = col.next_sibling("w:col"), ++i) {
      section->columns[i].space = space;
      if (const pugi::xml_attribute own = col.attribute("w:space")) section->columns[i].space = DocxRead_Length(own.value(), dpi);
      section->columns[i].width = DocxRead_Length(col.attribute("w:w").value(), dpi);
    }
  }
  // Wide spaces can use up the text: 100 pixels, three columns and a space of 60 give (100 - 120)
  // / 3, below zero, and the width kept for the page layout is then 0.
  const double last = section->columns[section->columnCount - 1].width;
  section->lastColumnWidth = last > 0 ? last : 0;
  return VK_SUCCESS;
}

namespace {
// In points, 72 to the inch: 22 * 72 = 1584.
constexpr int32_t kMaxPageBorderSpace = 1584;  // 22 inches
}  // namespace

// Reads into the caller's record. Sides the element does not name are left as they were in `out`.
int DocxSection_ReadPageBorders(DocxDocument*, DocxNode borders, DocxPageBorders* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(borders);
  const pugi::xml_attribute offset = node.attribute("w:offsetFrom");
  // Set for a w:offsetFrom other than "text"; with the attribute missing the borders are measured
  // from the text.
  out->offsetFromPage = offset && std::strcmp(offset.value(), "text") != 0;
  const char* display = node.attribute("w:display").value();
  // 1 is the first page only, 2 all pages but the first, and 0 every page, which is also what a
  // missing or unknown value gives.
  out->display = std::strcmp(display, "firstPage") == 0 ? 1 : std::strcmp(display, "notFirstPage") == 0 ? 2 : 0;
  DocxBorderSide* sides[] = {&out->top, &out->left, &out->right, &out->bottom};
  static const char* const kNames[] = {"w:top", "w:left", "w:right", "w:bottom"};
  for (int i = 0; i < 4; ++i)
    // A page border's space may pass the 31 points of a paragraph's, as
    // LibreOffice writes and draws one (within the largest page).
    if (const pugi::xml_node side = node.child(kNames[i]))
      DocxParser_ParseBorderSide(side.internal_object(), sides[i], kMaxPageBorderSpace);
  return VK_SUCCESS;
}

// Puts the render settings' page size and margins in place of the section's. It has to run before
// DocxSection_ReadColumns, or the columns would be cut from the old text width.
void DocxSection_ApplyPageOverride(DocxDocument* document, DocxSectionProps* section, const RenderSettings* settings,
                                   UnitConvertFunction convert) {
  using docx_section_detail::OverrideLength;
  if (!document || !section || !settings || settings->PageSizeMode == 0) return;
  // One dpi serves both axes, the larger of the two; the document's own stands in when neither is
  // positive.
  int32_t dpi = settings->XResolution > settings->YResolution ? settings->XResolution : settings->YResolution;
  if (dpi <= 0) dpi = static_cast<int32_t>(docx_section_detail::Resolution(document));
  const int32_t unit = settings->Unit;
  // Page edges pass through an unsigned 16-bit type and margins through a signed one, so a
  // negative margin keeps its sign.
  const double width = static_cast<uint16_t>(OverrideLength(settings->PageWidth, 1, unit, dpi, convert));
  const double height = static_cast<uint16_t>(OverrideLength(settings->PageHeight, 0, unit, dpi, convert));
  const double left = static_cast<int16_t>(OverrideLength(settings->LeftMargin, 1, unit, dpi, convert));
  const double right = static_cast<int16_t>(OverrideLength(settings->RightMargin, 1, unit, dpi, convert));
  const double top = static_cast<int16_t>(OverrideLength(settings->TopMargin, 0, unit, dpi, convert));
  const double bottom = static_cast<int16_t>(OverrideLength(settings->BottomMargin, 0, unit, dpi, convert));
  // Must be taken before the section's sizes are overwritten below, since the scale is new text
  // width over old: 816 wide with margins of 96 is 624, and a page of 1000 with margins of 50
  // gives 900 / 624, about 1.44.
  const double oldText = std::trunc(section->pageWidth) - std::trunc(section->marginLeft) - std::trunc(section->marginRight);
  // An old text width of 0 leaves the scale at 1 rather than dividing by it.
  section->widthScale = oldText != 0 ? (width - left - right) / oldText : 1.0;
  // A page edge of 0 in the settings keeps the section's own, while the margins are replaced as
  // given, 0 included.
  if (width > 0) section->pageWidth = width;
  if (height > 0) section->pageHeight = height;
  section->marginLeft = left;
  section->marginRight = right;
  section->marginTop = top;
  section->marginBottom = bottom;
}

// Fills one record from its w:sectPr, children in file order. What the element does not name keeps
// the defaults set first or, for header and footer ids, what NewSection inherited. On an error the
// record is only partly filled.
int DocxSection_ReadSectPr(DocxDocument* document, const pugi::xml_node& sectPr, DocxSectionProps* section,
                           DocxLoadContext* context) {
  using namespace docx_section_detail;
  if (!document || !section) return VK_ERR_INVALID_PARAMETER;
  const double dpi = Resolution(document);
  SetDefaults(section, dpi);
  bool columnsRead = false;
  for (pugi::xml_node child = sectPr.first_child(); DocxXml_Has(child); child = child.next_sibling()) {
    switch (SectElementOf(child.name())) {
      case kSectPageSize: {
        static const char* const kNames[] = {"w:h", "w:w", "w:orient"};
        pugi::xml_attribute size[3];
        FirstOfEach(child, kNames, size);
        if (ReadPageEdge(size[0], dpi, &section->pageHeight) != VK_SUCCESS ||
            ReadPageEdge(size[1], dpi, &section->pageWidth) != VK_SUCCESS)
          return VK_ERR_BAD_POSITION;
        // Only noted: width and height are used as written and are not swapped for a landscape
        // page.
        section->orientation = Is(size[2].value(), "landscape");
        break;
      }
      case kSectMargins: {
        static const char* const kNames[] = {"w:top", "w:bottom", "w:left", "w:right", "w:header", "w:footer",
                                             "w:gutter"};
        pugi::xml_attribute margin[7];
        FirstOfEach(child, kNames, margin);
        // The top margin alone records that it was negative, which DocxSection_SetPageMarginsFor
        // later reads to keep a tall header from moving the body.
        ReadMargin(margin[0], dpi, &section->marginTop, &section->topMarginExact);
        ReadMargin(margin[1], dpi, &section->marginBottom, nullptr);
        ReadMargin(margin[2], dpi, &section->marginLeft, nullptr);
        ReadMargin(margin[3], dpi, &section->marginRight, nullptr);
        ReadMargin(margin[4], dpi, &section->headerDistance, nullptr);
        ReadMargin(margin[5], dpi, &section->footerDistance, nullptr);
        ReadMargin(margin[6], dpi, &section->gutter, nullptr);
        break;
      }
      case kSectHeaderRef: ReadReference(document, child, section, true); break;
      case kSectFooterRef: ReadReference(document, child, section, false); break;
      case kSectPageNumbers:
        if (const pugi::xml_attribute format = child.attribute("w:fmt"))
          section->numberingFormat = DocxParser_ParseNumberFormat(format);
        // The separate flag tells a w:start of 0 from a section that simply goes on counting.
        if (const pugi::xml_attribute start = child.attribute("w:start")) {
          section->numberingStart = DocxRead_Int(start.value());
          section->hasNumberingStart = 1;
        }
        break;
      case kSectType: section->sectionType = DocxParser_ParseSectionType(DocxXml_Val(child)); break;
      case kSectRtlGutter: section->rtlGutter = IsOn(child); break;
      case kSectTitlePage: section->titlePage = IsOn(child); break;
      case kSectColumns:
        // The last point before the column widths are worked out, so the override goes in here.
        if (OverrideWanted(document, context))
          DocxSection_ApplyPageOverride(document, section, document->renderSettings, document->unitConvert);
        if (DocxSection_ReadColumns(document, child.internal_object(), section) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
        columnsRead = true;
        break;
      case kSectPageBorders:
        DocxSection_ReadPageBorders(document, child.internal_object(), &section->pageBorders);
        section->hasPageBorders = 1;
        break;
      case kSectEndnotes:
        // Kept on the document rather than the section, so the last section that names a restart
        // decides for all: 0 continuous, 1 each page, 2 for other values.
        for (pugi::xml_node restart = child.child("w:numRestart"); restart; restart = restart.next_sibling("w:numRestart"))
          if (const pugi::xml_attribute value = DocxXml_Val(restart))
            document->endnoteRestart = Is(value.value(), "continuous") ? 0 : Is(value.value(), "eachPage") ? 1 : 2;
        break;
      case kSectDocGrid: {
        static const char* const kNames[] = {"w:type", "w:charSpace", "w:linePitch"};
        pugi::xml_attribute grid[3];
        FirstOfEach(child, kNames, grid);
        section->gridType = Docx_ParseDocGridType(grid[0].value());
        section->gridCharSpace = DocxRead_Int(grid[1].value());
        // The pitch stays in twips as the file has it; CentreGridRows converts it when a page is
        // set up.
        section->gridLinePitch = DocxRead_Int(grid[2].value());
        break;
      }
      case kSectOther: break;
    }
  }
  // Without a w:cols the override and the single full-width column are still due. Every section
  // read to the end therefore has a column array with at least one entry.
  if (!columnsRead && !section->columns) {
    if (OverrideWanted(document, context))
      DocxSection_ApplyPageOverride(document, section, document->renderSettings, document->unitConvert);
    if (DocxSection_ReadColumns(document, nullptr, section) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// Frees the records and what they own, but not the list itself, which is left empty and can be
// filled again.
void DocxSection_FreeList(DocxSectionList* list) {
  if (!list) return;
  // Newest first: the resource tracker finds a recent registration at once.
  DocxSectionProps* newest = nullptr;
  // Turns the links around in place, which needs no extra memory.
  for (DocxSectionProps* section = list->first; section;) {
    DocxSectionProps* next = section->next;
    section->next = newest;
    newest = section;
    section = next;
  }
  for (DocxSectionProps* section = newest; section;) {
    DocxSectionProps* next = section->next;
    // The columns and the header and footer slots are reached through the record, so they go
    // before it, and its registration is removed while the address is still valid.
    V_LocalFree(section->columns, VK_SRC);
    DocxHdrFtr_FreeSlots(section);
    V_ResourceRemove(VK_RESOURCE_ARRAY, section, VK_SRC);
    V_LocalFree(section, VK_SRC);
    section = next;
  }
  list->first = list->last = nullptr;
  list->count = 0;
  list->hasHeaderFooterParts = 0;
}

// Builds the whole list in document order. A paragraph's w:sectPr describes the section that ends
// there, and the body's own w:sectPr describes the last one, so that one is read after the walk.
int DocxSection_LoadSections(DocxDocument* document, DocxLoadContext* context) {
  using namespace docx_section_detail;
  if (!document || !context || !document->sections) return VK_ERR_INVALID_PARAMETER;
  DocxSectionList* list = document->sections;
  const pugi::xml_node body = pugi::xml_node(context->mainPart.root).child("w:body");
  pugi::xml_node finalSectPr;
  for (pugi::xml_node child = body.first_child(); DocxXml_Has(child); child = child.next_sibling()) {
    const char* name = child.name();
    int status = VK_SUCCESS;
    if (Is(name, "w:p")) {
      status = ReadParagraphSections(document, context, list, child);
    } else if (Is(name, "w:sdt")) {
      // Paragraphs standing directly in a content control can end a section as body paragraphs do.
      for (pugi::xml_node content = child.child("w:sdtContent"); content && status == VK_SUCCESS;
           content = content.next_sibling("w:sdtContent"))
        for (pugi::xml_node p = content.child("w:p"); p && status == VK_SUCCESS; p = p.next_sibling("w:p"))
          status = ReadParagraphSections(document, context, list, p);
    }
    if (status != VK_SUCCESS) return status;
    // Counts only as the last child of the body; a w:sectPr with something after it is passed
    // over.
    if (!child.next_sibling() && Is(name, "w:sectPr")) finalSectPr = child;
  }
  int answer = DocxCallStatusCallback(document->status);
  if (answer != VK_SUCCESS) return answer;
  const DocxSectionProps* previous = list->last;
  const double previousHeight = previous ? previous->pageHeight : 0;
  const double previousWidth = previous ? previous->pageWidth : 0;
  char inheritedFooter[kDocxNameCapacity] = {};
  if (previous) std::memcpy(inheritedFooter, previous->references[kDocxDefaultFooter].id, sizeof inheritedFooter);
  // Made whether or not the body closes with a w:sectPr, so a successful load leaves at least one
  // section and the first and last pointers set.
  DocxSectionProps* last = NewSection(list);
  if (!last) return VK_ERR_NO_MEMORY;
  if (finalSectPr) {
    const int read = DocxSection_ReadSectPr(document, finalSectPr, last, context);
    if (read != VK_SUCCESS) return read;
    last->defaultFooterUnchanged =
        previous && std::strcmp(last->references[kDocxDefaultFooter].id, inheritedFooter) == 0;
  } else {
    // The same steps DocxSection_ReadSectPr takes for an element without children: defaults,
    // override, one column.
    SetDefaults(last, Resolution(document));
    if (OverrideWanted(document, context))
      DocxSection_ApplyPageOverride(document, last, document->renderSettings, document->unitConvert);
    if (DocxSection_ReadColumns(document, nullptr, last) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  }
  MendContinuous(last, previousHeight, previousWidth);
  for (const DocxSectionProps* section = list->first; section; section = section->next)
    if (section->hasHeaderOrFooter) list->hasHeaderFooterParts = 1;
  // Handed to the document only once every section has been read; an earlier error returns before
  // these fields change.
  document->firstSection = list->first;
  document->lastSection = list->last;
  document->sectionCount = list->count;
  document->currentSection = list->first;
  return DocxCallStatusCallback(document->status);
}

// Sets the document's body edges and header and footer positions for one page. The larger of
// margin and header space wins: a top margin of 96, a header distance of 48 and a header 80 high
// start the body at 128.
int DocxSection_SetPageMarginsFor(DocxDocument* document, int32_t page, int32_t displayPage,
                                  const DocxSectionProps* section) {
  if (!document || !section) return VK_SUCCESS;
  // The heights the load laid the page's header and footer out at (0 before
  // that): taller than their margins they push the body's edges.
  double headerHeight = 0, footerHeight = 0;
  if (section->hasHeaderOrFooter) {
    const int32_t headerSlot = DocxSection_PartSlot(document, page, section, 1);
    const int32_t footerSlot = DocxSection_PartSlot(document, page, section, 2);
    if (headerSlot >= 0 && footerSlot >= 0) {
      const DocxHdrFtrRef& header = section->references[headerSlot];
      const DocxHdrFtrRef& footer = section->references[footerSlot];
      // A slot without an id adds no height, and neither does a part as tall as the page or
      // taller, which would leave no body at all.
      if (header.id[0] && header.height > 0 && header.height < section->pageHeight) headerHeight = header.height;
      if (footer.id[0] && footer.height > 0 && footer.height < section->pageHeight) footerHeight = footer.height;
    }
  }
  double bodyTop = section->marginTop, bottom = section->marginBottom;
  double footerSpace = section->marginBottom;
  if (section->hasHeaderOrFooter) {
    (void)displayPage;
    bodyTop = section->headerDistance + headerHeight;
    footerSpace = section->footerDistance + footerHeight;
    // A top margin given as negative is exact and holds even when the header reaches below it.
    if (section->marginTop > bodyTop || section->topMarginExact) bodyTop = section->marginTop;
    // The footer's space and the body's lower edge part here. With a margin of 96, a distance of
    // 48 and a footer 20 high the body ends 96 above the page's edge while the footer starts 68
    // above it.
    bottom = footerSpace > section->marginBottom ? footerSpace : section->marginBottom;
    // A section with only one of the two parts raises hasHeaderOrFooter as well; the side without
    // a part goes back to its plain margin.
    if (!section->hasHeader) bodyTop = section->marginTop;
    if (!section->hasFooter) {
      bottom = section->marginBottom;
      footerSpace = section->marginBottom;
    }
  }
  // Needs both edges settled, and leaves footerSpace alone, so centring the rows does not move the
  // footer.
  docx_section_detail::CentreGridRows(document, section, &bodyTop, &bottom);
  // Holds the distance from the page's top to the body, margin included, not the header's own
  // height; footerBlockHeight is the same from the bottom.
  document->headerBlockHeight = bodyTop;
  document->footerBlockHeight = bottom;
  document->headerTopY = section->headerDistance;
  document->footerTopY = section->pageHeight - footerSpace;
  document->columnWidth = section->lastColumnWidth;
  // A height rather than a position on the page: 1056 with edges of 96 leaves 864. Edges that meet
  // or cross give 0.
  const double height = section->pageHeight - (bottom + bodyTop);
  document->bodyBottom = height > 0 ? height : 0;
  return VK_SUCCESS;
}

// Index into section->references of the part shown on a page, with kind 1 for the header and 2 for
// the footer. The answer can be -1, so it has to be tested before it is used as an index.
int32_t DocxSection_PartSlot(const DocxDocument* document, int32_t page, const DocxSectionProps* section,
                             int32_t kind) {
  static const int32_t kHeaderOf[3] = {kDocxFirstHeader, kDocxDefaultHeader, kDocxEvenHeader};
  static const int32_t kFooterOf[3] = {kDocxFirstFooter, kDocxDefaultFooter, kDocxEvenFooter};
  if (!document || (kind != 1 && kind != 2)) return -1;
  const int32_t set = document->HeaderFooterSetOf(page, section);
  if (set < 0 || set > 2) return -1;
  return kind == 1 ? kHeaderOf[set] : kFooterOf[set];
}

// With mirrored margins the even pages trade left and right; page numbers start at 1, and a
// document with a builder is never mirrored.
int32_t DocxSection_PageIsMirrored(const DocxDocument* document, int32_t page) {
  return document && document->mirrorMargins && !document->builder && page > 0 && page % 2 == 0;
}

namespace {

// The page laid out trades its margins; the header and footer pass lays its
// slots out once with the odd page's (drawn on an even page they move).
bool MarginsTraded(const DocxDocument* document) {
  return document && !document->marginalMode && DocxSection_PageIsMirrored(document, document->pageNumber);
}

}  // namespace

// Both margin functions ask MarginsTraded, so their sum is the same on odd and even pages and the
// column widths worked out at load fit both. With 120 left and 72 right, page 2 gets 72 on the
// left.
double DocxSection_LeftMargin(const DocxDocument* document, const DocxSectionProps* section) {
  if (!section) return 0;
  return MarginsTraded(document) ? section->marginRight : section->marginLeft;
}

double DocxSection_RightMargin(const DocxDocument* document, const DocxSectionProps* section) {
  if (!section) return 0;
  return MarginsTraded(document) ? section->marginLeft : section->marginRight;
}

// Positions measured from these move along when the margins trade sides; those measured from
// something else stay where they are.
int32_t DocxSection_MovesWithMargins(int32_t relativeFromH) {
  constexpr int32_t kMargin = 0, kColumn = 2, kCharacter = 3, kRightMargin = 5;
  return relativeFromH == kMargin || relativeFromH == kColumn || relativeFromH == kCharacter ||
         relativeFromH == kRightMargin;
}

// How far content laid out with the odd page's margins moves on an even page: 120 left and 72
// right give -48, a move to the left. Unlike the margin functions it does not look at
// marginalMode.
double DocxSection_MirrorShift(const DocxDocument* document, int32_t page, const DocxSectionProps* section) {
  return section && DocxSection_PageIsMirrored(document, page) ? section->marginRight - section->marginLeft : 0;
}

// The current section's case of DocxSection_SetPageMarginsFor; a null document changes nothing and
// counts as success.
int DocxSection_SetPageMargins(DocxDocument* document, int32_t page, int32_t displayPage) {
  return document ? DocxSection_SetPageMarginsFor(document, page, displayPage, document->currentSection)
                  : VK_SUCCESS;
}
