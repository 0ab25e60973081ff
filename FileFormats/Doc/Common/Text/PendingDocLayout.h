// Services of the page layout that the text drawing calls.
#ifndef VK_DOC_TEXT_PENDING_LAYOUT_H
#define VK_DOC_TEXT_PENDING_LAYOUT_H

#include <cstdint>

#include "CpsPropLayout.h"
#include "DocTextTypes.h"

// Built elsewhere (the layout's line drawing): draws first..last as laid-out lines.
int32_t CpsProp_DrawParagraph(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t first,
                              int32_t last, int32_t context, double width1, double width2, double width3,
                              double width4, int32_t finalLine, int32_t pass);
// Built elsewhere (the layout's run records): 1 for an East Asian UTF-16 unit.
int32_t Doc_IsEastAsianChar(uint16_t ch);

#endif
