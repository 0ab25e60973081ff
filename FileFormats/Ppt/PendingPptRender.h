// The slide renderer, built elsewhere: draws the presentation's current
// slide and hands the page to the host.
#ifndef VK_PPT_PENDING_RENDER_H
#define VK_PPT_PENDING_RENDER_H

#include <cstdint>

struct PptPresentation;

int32_t PptViwer_RenderSlide(PptPresentation* p);

#endif
