// Recording doubles of functions built elsewhere; a real definition wins.
#include <cstdint>

#include "../../Images/PendingDocText.h"
#include "../PendingShapeDrawing.h"

// Weak linkage lets this body share a link with a strong definition without a duplicate-symbol
// error.
__attribute__((weak)) int32_t DocShapes_DrawWordArt(DocPageContext*, double, double, double, double, double,
                                                    const uint16_t*, int32_t, int32_t) {
  return 1;
}
__attribute__((weak)) int32_t DocText_FillRunBackground(DocPageContext*, const DocParaRecord*, uint32_t, int32_t,
                                                        int32_t, double, double, double) {
  // 1 is the success status: DocTable_DrawTable returns early on any other result, so a 0 here
  // would end the row at its first shaded cell.
  return 1;
}
__attribute__((weak)) int32_t DocText_DrawRun(DocPageContext*, const DocDrawTarget*, const char*, int32_t,
                                              const DrawFontDesc*, uint32_t, double, double, int32_t, const int32_t*,
                                              int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  // The engine is never touched, so a run sent here adds nothing to its recording.
  return 1;
}
