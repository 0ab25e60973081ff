// The page a shape drawing test or bench draws into: the layout's section
// on an engine at 150 dpi, the resolution the LibreOffice references are
// rasterised at.
#ifndef VK_DOC_SHAPES_TESTS_SHAPE_PAGE_H
#define VK_DOC_SHAPES_TESTS_SHAPE_PAGE_H

#include "DocPageContext.h"

inline DocPageContext ShapePageAt150(DocLayout* layout, vkdrw::Engine* engine, const DocSection* section) {
  DocPageContext page{};
  page.layout = layout;
  page.engine = engine;
  page.dpi = page.layoutResolution = page.outputResolution = 150;
  page.twipsPerPixel = kDocTwipsPerPixel;
  page.fineDivisor = kDocTwipsPerFineUnit;
  page.section = section;
  return page;
}

#endif
