// The text-body layout and line drawers the table cells use; built with the
// slide text elsewhere (weak stand-ins in PendingPptxDrawers.cpp until then).
#ifndef VK_PPX_PENDINGPPTXTEXT_H
#define VK_PPX_PENDINGPPTXTEXT_H

#include "PendingPptxDrawers.h"

int PptxView_DrawTextBody(PptxView* view, vkdrw::Engine* engine, pugi::xml_node element, pugi::xml_node body,
                          int32_t inTable, TextBodyLayout* layout, double left, double top, double right,
                          double bottom, const void* shapeDefaults, const void* cellDefaults);
int PptxView_DrawTextLine(PptxView* view, vkdrw::Engine* engine, TextBodyLayout* layout, int32_t line,
                          PptxShape* shape, double left, double top, double right, double bottom);
void PptxView_FreeTextLines(TextBodyLayout* layout);

#endif
