#include "DocxSection.h"

#include <pugixml.hpp>

#include <cstring>

#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxLayout.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_section_detail {

bool IsOn(const pugi::xml_node& element) {
  const pugi::xml_attribute value = element.attribute("w:val");
  return DocxConv_IsOnValue(value ? value.value() : nullptr) != 0;
}

int32_t SectionTypeOf(const char* text) {
  static const char* const kTypes[] = {"nextPage", "nextColumn", "continuous", "evenPage", "oddPage"};
  for (int32_t i = 0; i < 5; ++i)
    if (std::strcmp(text, kTypes[i]) == 0) return i;
  return 0;
}

DocxSectionProps* NewSection(DocxSectionList* list) {
  auto* section = static_cast<DocxSectionProps*>(V_LocalAllocInit(1, sizeof(DocxSectionProps), VK_SRC));
  if (!section) return nullptr;
  section->numberingValue = 1;
  section->firstPage = 1;
  section->index = list->count;
  const DocxSectionProps* previous = list->last;
  if (previous) {
    // References carry over until a section names its own.
    section->hasHeaderOrFooter = previous->hasHeaderOrFooter;
    section->hasHeader = previous->hasHeader;
    section->hasFooter = previous->hasFooter;
    list->last->next = section;
  } else {
    list->first = section;
  }
  list->last = section;
  ++list->count;
  return section;
}

void SetDefaults(DocxSectionProps* section, double dpi) {
  section->pageHeight = Docx_TwipsToPixels(15840, dpi);
  section->pageWidth = Docx_TwipsToPixels(12240, dpi);
  section->marginTop = section->marginBottom = section->marginLeft = section->marginRight =
      Docx_TwipsToPixels(1440, dpi);
  section->headerDistance = section->footerDistance = Docx_TwipsToPixels(720, dpi);
  section->gutter = 0;
  section->widthScale = 1.0;
  section->columnCount = 1;
}

// A page edge: not positive is refused, a huge one is cut to the largest page.
int ReadPageEdge(const pugi::xml_attribute& value, double dpi, double* out) {
  if (!value) return VK_SUCCESS;
  const long long twips = value.as_llong(0);
  if (twips <= 0) return VK_ERR_BAD_POSITION;
  *out = Docx_TwipsToPixels(twips > kDocxLargestPageTwips ? kDocxLargestPageTwips : static_cast<int32_t>(twips), dpi);
  return VK_SUCCESS;
}

// Margins beyond the page are cut to its edge; the body height may reach 0.
void ReadMargin(const pugi::xml_attribute& value, double dpi, double* out, int32_t* exact) {
  if (!value) return;
  double pixels = Docx_ParseLength(value.value(), dpi);
  if (pixels < 0) {
    pixels = -pixels;
    if (exact) *exact = 1;
  }
  const double largest = Docx_TwipsToPixels(kDocxLargestPageTwips, dpi);
  *out = pixels > largest ? largest : pixels;
}

int ReadParagraphSections(DocxDocument* document, DocxSectionList* list, const pugi::xml_node& paragraph) {
  for (pugi::xml_node pPr = paragraph.child("w:pPr"); pPr; pPr = pPr.next_sibling("w:pPr")) {
    for (pugi::xml_node sectPr = pPr.child("w:sectPr"); sectPr; sectPr = sectPr.next_sibling("w:sectPr")) {
      const DocxSectionProps* previous = list->last;
      const double previousHeight = previous ? previous->pageHeight : 0;
      const double previousWidth = previous ? previous->pageWidth : 0;
      DocxSectionProps* section = NewSection(list);
      if (!section) return VK_ERR_NO_MEMORY;
      const int read = DocxSection_ReadSectPr(document, sectPr, section);
      if (read != VK_SUCCESS) return read;
      if (section->sectionType == 2 && previousHeight != 0 && previousWidth != 0 &&
          (section->pageHeight != previousHeight || section->pageWidth != previousWidth))
        section->sectionType = 0;
      const int answer = DocxCallStatusCallback(document->status);
      if (answer != VK_SUCCESS) return answer;
    }
  }
  return VK_SUCCESS;
}

}  // namespace docx_section_detail

int DocxSection_ReadSectPr(DocxDocument* document, const pugi::xml_node& sectPr, DocxSectionProps* section) {
  using namespace docx_section_detail;
  const double dpi = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  SetDefaults(section, dpi);
  for (pugi::xml_node child = sectPr.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "w:pgSz") == 0) {
      if (ReadPageEdge(child.attribute("w:h"), dpi, &section->pageHeight) != VK_SUCCESS ||
          ReadPageEdge(child.attribute("w:w"), dpi, &section->pageWidth) != VK_SUCCESS)
        return VK_ERR_BAD_POSITION;
      section->orientation = std::strcmp(child.attribute("w:orient").value(), "landscape") == 0;
    } else if (std::strcmp(name, "w:pgMar") == 0) {
      ReadMargin(child.attribute("w:top"), dpi, &section->marginTop, &section->topMarginExact);
      ReadMargin(child.attribute("w:bottom"), dpi, &section->marginBottom, nullptr);
      ReadMargin(child.attribute("w:left"), dpi, &section->marginLeft, nullptr);
      ReadMargin(child.attribute("w:right"), dpi, &section->marginRight, nullptr);
      ReadMargin(child.attribute("w:header"), dpi, &section->headerDistance, nullptr);
      ReadMargin(child.attribute("w:footer"), dpi, &section->footerDistance, nullptr);
      ReadMargin(child.attribute("w:gutter"), dpi, &section->gutter, nullptr);
    } else if (std::strcmp(name, "w:headerReference") == 0 || std::strcmp(name, "w:footerReference") == 0) {
      section->hasHeaderOrFooter = 1;
      (name[2] == 'h' ? section->hasHeader : section->hasFooter) = 1;
      document->headerFooterRefs = 1;
    } else if (std::strcmp(name, "w:pgNumType") == 0) {
      if (const pugi::xml_attribute start = child.attribute("w:start")) {
        section->numberingStart = start.as_int(0);
        section->hasNumberingStart = 1;
      }
    } else if (std::strcmp(name, "w:type") == 0) {
      section->sectionType = SectionTypeOf(child.attribute("w:val").value());
    } else if (std::strcmp(name, "w:titlePg") == 0) {
      section->titlePage = IsOn(child);
    } else if (std::strcmp(name, "w:pgBorders") == 0) {
      section->hasPageBorders = 1;
    } else if (std::strcmp(name, "w:cols") == 0) {
      const int32_t count = child.attribute("w:num").as_int(1);
      section->columnCount = count >= 1 && count <= 13 ? count : 1;
    } else if (std::strcmp(name, "w:docGrid") == 0) {
      section->gridType = Docx_ParseDocGridType(child.attribute("w:type").value());
      section->gridCharSpace = child.attribute("w:charSpace").as_int(0);
      section->gridLinePitch = child.attribute("w:linePitch").as_int(0);
    }
  }
  // One equal column: the text width, never negative.
  const double width = section->pageWidth - section->marginLeft - section->marginRight;
  section->lastColumnWidth = width > 0 ? width : 0;
  return VK_SUCCESS;
}

void DocxSection_FreeList(DocxSectionList* list) {
  if (!list) return;
  for (DocxSectionProps* section = list->first; section;) {
    DocxSectionProps* next = section->next;
    V_LocalFree(section, VK_SRC);
    section = next;
  }
  list->first = list->last = nullptr;
  list->count = 0;
}

int DocxSection_LoadSections(DocxDocument* document, DocxLoadContext* context) {
  using namespace docx_section_detail;
  if (!document || !context || !document->sections) return VK_ERR_INVALID_PARAMETER;
  DocxSectionList* list = document->sections;
  const pugi::xml_node body = pugi::xml_node(context->mainPart.root).child("w:body");
  pugi::xml_node finalSectPr;
  for (pugi::xml_node child = body.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    int status = VK_SUCCESS;
    if (std::strcmp(name, "w:p") == 0) {
      status = ReadParagraphSections(document, list, child);
    } else if (std::strcmp(name, "w:sdt") == 0) {
      for (pugi::xml_node content = child.child("w:sdtContent"); content && status == VK_SUCCESS;
           content = content.next_sibling("w:sdtContent"))
        for (pugi::xml_node p = content.child("w:p"); p && status == VK_SUCCESS; p = p.next_sibling("w:p"))
          status = ReadParagraphSections(document, list, p);
    }
    if (status != VK_SUCCESS) return status;
    if (!child.next_sibling() && std::strcmp(name, "w:sectPr") == 0) finalSectPr = child;
  }
  int answer = DocxCallStatusCallback(document->status);
  if (answer != VK_SUCCESS) return answer;
  const DocxSectionProps* previous = list->last;
  const double previousHeight = previous ? previous->pageHeight : 0;
  const double previousWidth = previous ? previous->pageWidth : 0;
  DocxSectionProps* last = NewSection(list);
  if (!last) return VK_ERR_NO_MEMORY;
  if (finalSectPr) {
    const int read = DocxSection_ReadSectPr(document, finalSectPr, last);
    if (read != VK_SUCCESS) return read;
  } else {
    SetDefaults(last, document->resolution > 0 ? document->resolution : kDocxLayoutDpi);
    last->lastColumnWidth = last->pageWidth - last->marginLeft - last->marginRight;
  }
  if (last->sectionType == 2 && previousHeight != 0 && previousWidth != 0 &&
      (last->pageHeight != previousHeight || last->pageWidth != previousWidth))
    last->sectionType = 0;
  for (const DocxSectionProps* section = list->first; section; section = section->next)
    if (section->hasHeaderOrFooter) list->hasHeaderFooterParts = 1;
  document->firstSection = list->first;
  document->lastSection = list->last;
  document->sectionCount = list->count;
  document->currentSection = list->first;
  return VK_SUCCESS;
}

int DocxSection_SetPageMarginsFor(DocxDocument* document, int32_t page, int32_t displayPage,
                                  const DocxSectionProps* section) {
  if (!document || !section) return VK_SUCCESS;
  // Header and footer parts are not laid out yet: their heights count as 0.
  const double headerHeight = 0, footerHeight = 0;
  double bodyTop = section->marginTop, bottom = section->marginBottom;
  if (section->hasHeaderOrFooter) {
    (void)page;
    (void)displayPage;
    bodyTop = section->headerDistance + headerHeight;
    const double footerSpace = section->footerDistance + footerHeight;
    if (section->marginTop > bodyTop || section->topMarginExact) bodyTop = section->marginTop;
    bottom = footerSpace > section->marginBottom ? footerSpace : section->marginBottom;
    if (!section->hasHeader) bodyTop = section->marginTop;
    if (!section->hasFooter) bottom = section->marginBottom;
  }
  document->headerBlockHeight = bodyTop;
  document->footerBlockHeight = bottom;
  document->headerTopY = section->headerDistance;
  document->footerTopY = section->pageHeight - bottom;
  document->columnWidth = section->lastColumnWidth;
  const double height = section->pageHeight - (bottom + bodyTop);
  document->bodyBottom = height > 0 ? height : 0;
  return VK_SUCCESS;
}

int DocxSection_SetPageMargins(DocxDocument* document, int32_t page, int32_t displayPage) {
  return document ? DocxSection_SetPageMarginsFor(document, page, displayPage, document->currentSection)
                  : VK_SUCCESS;
}
