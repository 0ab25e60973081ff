// Page drawing services of the layout that are built elsewhere (paragraph
// borders, shading, tab leaders, note numbers, page border lines and the
// floating shapes of a page). Declared weak: until they land the page is
// drawn without them, and a real definition takes their place when it does.
#ifndef VK_DOC_PENDING_LAYOUT_H
#define VK_DOC_PENDING_LAYOUT_H

#include <cstdint>

#include "CpsProp.h"
#include "DocTextTypes.h"

__attribute__((weak)) int32_t CpsProp_DrawParaBorders(DocPageContext* context, DocStory* story, int32_t first,
                                                      int32_t last);
__attribute__((weak)) int32_t CpsProp_DrawParaShading(DocPageContext* context, DocStory* story, int32_t first,
                                                      int32_t last, int32_t mode);
__attribute__((weak)) int32_t CpsProp_DrawTabLeader(DocPageContext* context, const DocDrawTarget* target,
                                                    DocStory* story, int32_t line, int32_t tab, int32_t mode);
__attribute__((weak)) int32_t CpsProp_DrawNoteNumber(DocPageContext* context, const DocDrawTarget* target,
                                                     DocStory* story, int32_t index, int32_t paragraphChar,
                                                     int32_t mode, int32_t number);
__attribute__((weak)) int32_t Doc_DrawBorderLine(vkdrw::Engine* engine, const DocBorder* border, double x1, double y1,
                                                 double x2, double y2);
__attribute__((weak)) int32_t DocShapes_DrawAnchoredShapes(DocPageContext* context, DocStory* story,
                                                           const int32_t* characters, int32_t count, int32_t mode,
                                                           int32_t tableLimit);

#endif
