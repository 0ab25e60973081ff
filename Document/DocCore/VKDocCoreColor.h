// Colour text: CSS-style names, "#rrggbb", rgb() and rgba() to and from the
// four colour bytes of COLOR values.
#ifndef VKDOCCORE_COLOR_H
#define VKDOCCORE_COLOR_H

#include <string>

#include "vkdoccore.h"

class CVKDocCoreHTMLColorMap {
 public:
  virtual ~CVKDocCoreHTMLColorMap() = default;
  int ParseColor(const char* text, DocCoreColor* color) const;
  static int FormatColor(DocCoreColor color, std::string* text);
  // 0xRRGGBB of a lower-case name, or -1 when the map does not hold it.
  long Find(const std::string& name) const;
};

inline bool IsNoColor(DocCoreColor c) { return c.alpha == 0 && c.red == 0 && c.green == 0 && c.blue == 0; }

#endif
