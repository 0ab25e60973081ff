// Whether the drawing engine fell back to its default face for a requested
// one: the Office renderers then draw the run in a wide-coverage face.
#ifndef VK_OFFICE_FONT_FALLBACK_H
#define VK_OFFICE_FONT_FALLBACK_H

#include "DrawText.h"

// The face runs are drawn in when the engine fell back.
extern const char kOfficeFallbackFace[];

// 1 when the engine resolved face to "Segoe UI", "DejaVu Sans" or the face it
// makes of a name that cannot exist (another face having been asked for), or
// to "Helvetica"; 0 otherwise, also when no font can be made or the name is
// empty. The name is tried by its first 31 bytes.
int PptxView_IsFallbackFont(vkdrw::Engine* engine, const char* face, DrawFontDesc desc);

#endif
