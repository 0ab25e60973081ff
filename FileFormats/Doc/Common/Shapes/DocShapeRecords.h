// Shape records of a DOC story's anchors, built from the OfficeArt drawing:
// the anchor's own shape or group found by its shape id, its style,
// freeform geometry, picture and positioning, and a group's children mapped
// into the anchor's rectangle.
#ifndef VK_DOC_SHAPE_RECORDS_H
#define VK_DOC_SHAPE_RECORDS_H

#include <cstdint>

#include "DocShapes.h"

struct DocReader;

// Array bytes one drawing pass may copy into its anchors (vertices,
// segments, dashes, WordArt text), and the group children it may hold:
// anchors sharing one shape would otherwise multiply the drawing's size.
constexpr uint64_t kDocShapeArrayBudget = 256ull << 20;
constexpr int32_t kDocShapeChildBudget = 1 << 17;

// The drawing is the story's drawing container (its children are the
// top-level records); the drawing group holds the picture store; stream
// holds the delayed pictures. 1, -1 out of memory, or a status callback's
// answer other than 1.
int32_t DocShapes_DrawDrawing(VKRHANDLE stream, const ODrawRecord* drawingGroup, const ODrawRecord* drawing,
                              DocShapeRecord* anchor, DocReader* reader);
// The same for every anchor of a story, with the drawing's shape and group
// containers indexed by shape id once, so that each anchor visits only its own.
int32_t DocShapes_DrawDrawings(VKRHANDLE stream, const ODrawRecord* drawingGroup, const ODrawRecord* drawing,
                               DocShapeRecord* anchors, int32_t count, DocReader* reader);
// Releases what the anchor owns (style and geometry arrays, pictures, children).
void DocShapes_FreeAnchor(DocShapeRecord* anchor);

#endif
