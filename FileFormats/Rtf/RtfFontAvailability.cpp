// Whether a font-table entry's face is there to draw with: the Office
// readers' one rule, under which a metric-compatible stand-in (the
// Liberation faces for the core Windows faces, Carlito for Calibri) counts
// as the face itself, so \falt is taken only for faces really missing.
#include <cstring>

#include "FontAvailability.h"
#include "RtfModel.h"

int RtfFont_IsAvailable(vkdrw::Engine* engine, const RtfFont* font, double resolution) {
  if (!font) return 1;
  char face[32];
  std::strncpy(face, font->name, 31);
  face[31] = 0;
  return DocxFont_IsFontAvailable(engine, face, resolution);
}
