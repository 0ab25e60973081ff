// Document line grids as the word-processor readers (DOC, DOCX) lay them
// out: the body holds whole grid rows, and a line's text stands centred in
// the rows it fills.
#ifndef VK_DOX_SHARED_LINE_GRID_H
#define VK_DOX_SHARED_LINE_GRID_H

#include <cmath>

// What goes above (and as much below) the whole rows of `pitch` that fit in
// `room`: half the rest; 0 when nothing is left or the values are unusable.
inline double LineGrid_CentringMargin(double room, double pitch) {
  if (!(pitch > 0) || !(room >= pitch) || !(room < 1e7)) return 0;
  const double rest = room - std::floor(room / pitch + 1e-9) * pitch;
  return rest > 1e-6 ? rest / 2 : 0;
}

// The drop of text `text` tall centred in `rows`, the whole grid rows it
// needs, on a line `lineHeight` tall (a line shorter than those rows did not
// snap and keeps its text where it was).
inline double LineGrid_TextLead(double text, double lineHeight, double rows) {
  return lineHeight < rows - 1e-6 ? 0 : (rows - text) / 2;
}

#endif
