// The slide renderer lands with the rendering work; until then a load reads
// every record and answers that drawing is not available here.
#include "PendingPptRender.h"

#include "vkstatus.h"

__attribute__((weak)) int32_t PptViwer_RenderSlide(PptPresentation*) { return VK_ERR_NOT_AVAILABLE; }
