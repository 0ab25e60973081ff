// Shape services the page layout calls that are built elsewhere.
#ifndef VK_DOC_PENDING_SHAPE_SERVICES_H
#define VK_DOC_PENDING_SHAPE_SERVICES_H

#include <cstdint>

#include "CpsProp.h"

struct DocPageContext;
struct DocDrawTarget;

// Built elsewhere (the shape drawing): draws the floating object anchored at
// the character, for the pass (0 behind the text, 1 in front).
int32_t DocShapes_DrawShape(DocPageContext* page, const DocDrawTarget* target, DocStory* story, int32_t charIndex,
                            int32_t drawFlag, int32_t pass);

#endif
