// Headers and footers of a page: their choice, measuring and drawing.
#ifndef VK_RTF_RTFHEADERS_H
#define VK_RTF_RTFHEADERS_H

#include <cstdint>

#include "RtfModel.h"

struct RtfPageRenderContext;

// The header and footer that page `page` (1-based, of the document) shows.
void RtfSection_ChooseHeaderFooter(const RtfDocument* document, const RtfSection* section, int32_t page,
                                   int32_t forDrawing, RtfHeaderFooter** header, RtfHeaderFooter** footer);
int RtfSection_MeasureHeaderFooter(RtfDocument* document, RtfLayoutContext* context, RtfSection* section);
int RtfHeaderFooter_Measure(RtfDocument* document, RtfLayoutContext* context, RtfHeaderFooter* record,
                            const RtfSection* section, int32_t isHeader);
int RtfSection_DrawHeaderFooter(RtfDocument* document, RtfPageRenderContext* context, const RtfSection* section);
int RtfHeaderFooter_Draw(RtfDocument* document, RtfPageRenderContext* context, const RtfSection* section,
                         const RtfHeaderFooter* record, int32_t isHeader);

#endif
