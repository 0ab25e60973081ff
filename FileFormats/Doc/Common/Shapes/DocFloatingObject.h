// Floating objects of the DOC layout: the placement record an anchor
// character carries, copied from its story's shape anchor, and the page
// position computed from its positioning properties and the section.
#ifndef VK_DOC_FLOATING_OBJECT_H
#define VK_DOC_FLOATING_OBJECT_H

#include <cstdint>

#include "CpsProp.h"

struct DocReader;

struct DocFloatingObject {
  int32_t shapeId;
  int32_t pictureFormat;  // kernel file format; 0 no picture
  int32_t width, height;  // FSPA extent, twips
  char pictureFile[264];
  int32_t fillBehind;
  int32_t fillColor;  // 0xFFBBGGRR
  int32_t xaLeft, yaTop, xaRight, yaBottom;
  uint8_t wr, wrk, behindText, bx, by, anchorLock;
  int32_t layoutInCell;
  uint8_t posH, posRelH, posV, posRelV;  // OfficeArt value + 1; 0 not given
  int32_t allowOverlap;
  int32_t hasCrop;
  float cropTop, cropLeft, cropRight, cropBottom;
  float wrapTop, wrapLeft, wrapRight, wrapBottom;  // twips
  int32_t allowOverlapAgain;
  int32_t anchorIndex;
  // Set by the layout engine.
  int32_t inCell, cellIndex, rowCharIndex;
  int32_t grayscale, bilevel;
  double posY, posX;  // the anchoring line, 150 dpi
  // The anchoring line's column (0 first) and section (its index + 1; 0 not laid out).
  int32_t column, section;
  double rotation;
  int32_t flipH, flipV;
};

struct DocPointD {
  double x, y;
};

// Story kinds 1 and 3 look cp up among the main story's anchors, 2 and 4
// cp + the story range's first character among the header story's. Replaces (and frees) a record
// the character already carries. The status callback's answer, or -1 (or
// the kernel's answer) when the record cannot be allocated.
int32_t DocShapes_AttachFloatingObject(DocReader* reader, DocCharRecord* character, int32_t cp, int32_t storyKind,
                                       const int32_t range[2]);
// The object's position in pixels; (0, 0) without a floating object.
DocPointD DocShapes_ComputeFloatingPosition(const DocSection* section, int32_t column, const DocStory* story,
                                            int32_t charIndex, double lineY, double lineX, int32_t unitMode,
                                            double d1, double d2);
// 1 when the object's vertical position counts from its anchor line in the
// body (paragraph or line relation, or a page one inside a table cell laid
// out with it), 0 when from the page's top: the position and the wrap area
// both ask this.
bool DocShapes_PlacedFromBody(const DocFloatingObject* f);
// Frees the record a character carries.
void DocShapes_FreeFloatingObject(DocCharRecord* character);

#endif
