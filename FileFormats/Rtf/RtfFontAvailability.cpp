// Whether a font-table entry's face is there to draw with. A metric-
// compatible stand-in that the drawing library reports for a face (the
// Liberation faces for the core Windows faces, Carlito for Calibri) counts
// as the face itself, so \falt is taken only for faces really missing.
#include <cstring>

#include "FontAvailability.h"
#include "RtfModel.h"

namespace {
struct MetricAlias {
  const char* face;
  const char* standIn;
};

const MetricAlias kMetricAliases[] = {
    {"Times New Roman", "Liberation Serif"}, {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},      {"Arial Narrow", "Liberation Sans Narrow"},
    {"Calibri", "Carlito"},                  {"Cambria", "Caladea"},
    {"Helvetica", "Liberation Sans"},        {"Times", "Liberation Serif"},
};
}  // namespace

int RtfFont_IsAvailable(vkdrw::Engine* engine, const RtfFont* font, double resolution) {
  if (!font) return 1;
  char face[32];
  std::strncpy(face, font->name, 31);
  face[31] = 0;
  if (DocxFont_IsFontAvailable(engine, face, resolution)) return 1;
  for (const MetricAlias& alias : kMetricAliases)
    if (std::strcmp(alias.face, face) == 0) return DocxFont_IsFontAvailable(engine, alias.standIn, resolution);
  return 0;
}
