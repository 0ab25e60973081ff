// The layout's paragraph drawing that text boxes use, built elsewhere (the
// DOC plug-in's laid-out text drawing).
#ifndef VK_DOC_SHAPES_PENDING_PARAGRAPHS_H
#define VK_DOC_SHAPES_PENDING_PARAGRAPHS_H

#include <cstdint>

struct DocPageContext;
struct DocStory;

// Draws the laid-out paragraphs of story characters first..limit; while the
// page's linked-text-box chain flag is set it records in the page's
// continuation range the first character that did not fit.
int32_t CpsProp_DrawParagraphs(DocPageContext* page, DocStory* story, int32_t first, int32_t limit, int32_t mode);

#endif
