// Recording doubles of functions built elsewhere (the shape renderer's
// WordArt, the layout's line drawing, East Asian test and shading colour
// that the page text calls); weak, so a real definition wins.
#include <cstdint>

#include "../../Shapes/PendingShapeDrawing.h"
#include "PendingDocLayout.h"

int g_wordArtCalls = 0;

__attribute__((weak)) int32_t DocShapes_DrawWordArt(DocPageContext*, double, double, double, double, double,
                                                    const uint16_t*, int32_t, int32_t) {
  ++g_wordArtCalls;
  return 1;
}

__attribute__((weak)) int32_t CpsProp_DrawParagraph(DocPageContext*, const DocDrawTarget*, DocStory*, int32_t, int32_t,
                                                    int32_t, double, double, double, double, int32_t, int32_t) {
  return 1;
}

__attribute__((weak)) int32_t Doc_IsEastAsianChar(uint16_t c) { return c >= 0x4E00 && c <= 0x9FCF; }

