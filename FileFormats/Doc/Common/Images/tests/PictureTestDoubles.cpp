// Recording doubles of functions built elsewhere; a real definition wins.
#include <cstdint>
#include <string>

#include "../../Shapes/PendingShapeDrawing.h"
#include "../PendingDocText.h"

int g_wordArtCalls = 0;
int g_runCalls = 0;
std::string g_runText;

__attribute__((weak)) int32_t DocShapes_DrawWordArt(DocPageContext*, double, double, double, double, double,
                                                    const uint16_t*, int32_t, int32_t) {
  ++g_wordArtCalls;
  return 1;
}
__attribute__((weak)) int32_t DocText_FillRunBackground(DocPageContext*, const DocParaRecord*, uint32_t, int32_t,
                                                        int32_t, double, double, double) {
  return 1;
}
__attribute__((weak)) int32_t DocText_DrawRun(DocPageContext*, const DocDrawTarget*, const char* text, int32_t length,
                                              const DrawFontDesc*, uint32_t, double, double, int32_t, const int32_t*,
                                              int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  ++g_runCalls;
  g_runText.assign(text, static_cast<size_t>(length));
  return 1;
}
