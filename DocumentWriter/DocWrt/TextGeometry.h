// Text and geometry helpers the OCR text pass lays runs out with.
#ifndef VK_DOCWRT_TEXTGEOMETRY_H
#define VK_DOCWRT_TEXTGEOMETRY_H

#include "vkdocwrt.h"

// The writer, font, pen, brush and ints that every run of a pass shares.
struct DocWriterRunState {
  DocWriterContext* writer;
  LOGFONT* font;
  LOGPEN* pen;
  LOGBRUSH* brush;
  int alignment;
  int flags;
};

int DocWriter_SetFaceName(const wchar_t* faceName, LOGFONT* font);
int DocWriter_AddTextRun(const VK_RECT* rect, const wchar_t* text, double y, const DocWriterRunState* run);
void DocWriter_UnionRect(VK_RECT* destination, const VK_RECT* a, const VK_RECT* b);
VK_RECT DocWriter_ScaleRect(const VK_RECT& rect, double xScale, double yScale);
// Truncated toward zero and held to the int32 range (NaN gives 0): sizes and
// positions of a page read from a file may be anything.
int32_t DocWriter_ClampToInt32(double value);

// Orderings of recognised characters for the standard sort (true: a before b).
bool DocWriter_ByBaselineDescending(const LdCharacterRecord& a, const LdCharacterRecord& b);
bool DocWriter_ByBaselineThenLeft(const LdCharacterRecord& a, const LdCharacterRecord& b);
bool DocWriter_ByLeftDescending(const LdCharacterRecord& a, const LdCharacterRecord& b);
// By left ascending; a line end of the earlier of the two moves to the later one.
bool DocWriter_ByLeftMovingLineEnd(LdCharacterRecord& a, LdCharacterRecord& b);

#endif
