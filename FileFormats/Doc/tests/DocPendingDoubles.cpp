// Weak doubles of the page drawing calls that the text and picture services
// make and that are built elsewhere (paragraph drawing, shading colours,
// WordArt). Programs that link the DOC core before those land take these;
// a real definition wins once it lands.
#include "DocTextTypes.h"
#include "PendingDocLayout.h"
#include "PendingShapeDrawing.h"
#include "DocShapeDrawing.h"

__attribute__((weak)) int32_t CpsProp_DrawParagraph(DocPageContext*, const DocDrawTarget*, DocStory*, int32_t,
                                                    int32_t, int32_t, double, double, double, double, int32_t,
                                                    int32_t) {
  return 1;
}

__attribute__((weak)) int32_t DocShapes_DrawWordArt(DocPageContext*, double, double, double, double, double,
                                                    const uint16_t*, int32_t, int32_t) {
  return 1;
}

// Records the characters whose shapes a page drew.
int32_t g_docDrawnShapes[16];
int32_t g_docDrawnShapeCount = 0;
// The column each was drawn from (the context section's current one and its offset).
int32_t g_docDrawnColumns[16];
double g_docDrawnOffsets[16];
__attribute__((weak)) int32_t DocShapes_DrawShape(DocPageContext* ctx, const DocDrawTarget*, DocStory*,
                                                  int32_t charIndex, int32_t, int32_t) {
  if (g_docDrawnShapeCount < 16) {
    g_docDrawnShapes[g_docDrawnShapeCount] = charIndex;
    g_docDrawnColumns[g_docDrawnShapeCount] = ctx && ctx->section ? ctx->section->currentColumn : -1;
    g_docDrawnOffsets[g_docDrawnShapeCount] = ctx && ctx->section ? ctx->section->columnOffset : -1;
  }
  ++g_docDrawnShapeCount;
  return 1;
}
