// Weak doubles of the page drawing calls that the text and picture services
// make and that are built elsewhere (paragraph drawing, shading colours,
// WordArt). Programs that link the DOC core before those land take these;
// a real definition wins once it lands.
#include "DocTextTypes.h"
#include "PendingDocLayout.h"
#include "PendingShapeDrawing.h"

__attribute__((weak)) int32_t CpsProp_DrawParagraph(DocPageContext*, const DocDrawTarget*, DocStory*, int32_t,
                                                    int32_t, int32_t, double, double, double, double, int32_t,
                                                    int32_t) {
  return 1;
}

__attribute__((weak)) int32_t DocShapes_DrawWordArt(DocPageContext*, double, double, double, double, double,
                                                    const uint16_t*, int32_t, int32_t) {
  return 1;
}
