#include "DrawingPercentage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

double DocxDrawing_ParsePercentage(const char* text) {
  if (!text || !*text) return 0;
  const char* percent = std::strchr(text, '%');
  if (!percent) {
    const double v = std::strtod(text, nullptr);
    return std::isfinite(v) ? v / 100000.0 : 0;
  }
  // The number before the sign; a longer run of digits than this is no percentage.
  char head[26];
  const size_t n = static_cast<size_t>(percent - text) < 25 ? static_cast<size_t>(percent - text) : 25;
  std::memcpy(head, text, n);
  head[n] = '\0';
  const double v = std::strtod(head, nullptr);
  return std::isfinite(v) ? v / 100.0 : 0;
}
