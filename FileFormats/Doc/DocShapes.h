// Shape records of the DOC layout's drawing, and their placement from the
// OfficeArt properties and anchors of a shape.
#ifndef VK_DOC_SHAPES_H
#define VK_DOC_SHAPES_H

#include <cstdint>

#include "Common/Shapes/DocShapeStyle.h"
#include "ODrawRec.h"

struct DocShapeOutput;

// A picture shape's picture, held apart from its anchor: few shapes are
// pictures. crop is top, left, right, bottom.
struct DocShapePicture {
  const ODrawRecord* blip;  // the picture's BLIP record, or null
  ODrawRecList blips;  // the picture's BLIP records, owned
  float crop[4];
  int32_t grayscale, bilevel;
};

struct DocShapeRecord {
  uint8_t horizontalPosition;  // OfficeArt posh + 1; 0 not given
  uint8_t horizontalRelation;  // posrelh + 1
  uint8_t verticalPosition;
  uint8_t verticalRelation;
  int32_t allowOverlap;
  int32_t layoutInCell;
  int32_t ownRect[4];  // left, top, right, bottom
  float rotation;
  DocShapePicture* picture;  // null unless the shape gives picture properties; owned
  // A freeform's geometry, null for other shapes: few shapes are freeforms. Owned.
  DocShapeGeometry* geometry;
  // The story's anchor (cp and FSPA; ownRect holds the FSPA rectangle) and
  // what its OfficeArt shape gives it.
  int32_t cp;
  int32_t spid;
  uint16_t fspaFlags;  // fHdr, bx, by, wr, wrk, fRcaSimple, fBelowText, fAnchorLock
  int32_t cTxbx;
  int32_t shapeType;  // 0 freeform or no shape matched
  float wrapTop, wrapLeft, wrapRight, wrapBottom;  // twips
  DocShapeStyle style;
  int32_t hasGroups;
  int32_t firstShapeId;
  int32_t childCapacity;
  int32_t drawingShapeCount;
  DocShapeOutput* children;  // childCapacity entries, owned
};

// Ordered by size so that a group's children take little memory.
struct DocShapeOutput {
  const uint8_t* pictureData;
  // The picture's file, borrowed like pictureData; null or empty when in memory.
  const char* pictureId;
  int64_t other;
  DocShapeGeometry* geometry;  // a freeform child's, null for other shapes; owned
  DocShapeStyle style;
  ODrawRecList blips;  // owned
  int32_t present;
  int32_t shapeType;
  int32_t rect[4];
  int32_t cropped;
  float crop[4];
  uint32_t pictureSize;
  int32_t imageFormat;
  // A group child's own shape: rect is in twips from the anchor's top-left.
  int32_t shapeId;
  int32_t grayscale, bilevel;
  int32_t prevTextBox;
};

// How the group being walked maps its children's coordinates into the
// anchor: state of the walk, not of the anchor.
struct DocGroupTransform {
  int32_t originX, originY;
  float scaleX, scaleY;
  float offsetX, offsetY;
};

struct DocAnchorRect {
  double x, y, width, height;
  int32_t geoLeft, geoRight, geoTop, geoBottom;
  int64_t unset[4];
  int64_t third[2];
};

// Five flags of a boolean-property word, each set when its bit and the fUse bit 16 above it are.
struct DocShapeBoolFlags {
  int32_t flags[5];
};

constexpr int32_t kDocPictureFrame = 75;

void ODrawRec_ApplyPositionProps(DocShapeRecord* shape, const ODrawRecord* fopt);
void ODrawRec_DecodeBoolProps(uint32_t value, DocShapeBoolFlags* out);
// A null group maps children one to one.
void ODrawRec_ComputeAnchorRect(const DocShapeRecord* shape, const DocGroupTransform* group, const void* ownAnchor,
                                const ODrawRect* childAnchor, const int64_t* third, DocAnchorRect* out);
void DocShapes_PlaceShape(const ODrawRect* childAnchor, const DocGroupTransform* group, DocShapeOutput* out,
                          DocShapeRecord* shape, const DocAnchorRect* anchor, const int64_t* other, int32_t shapeType);
int32_t DocShapes_SetupPicture(const ODrawRect* childAnchor, const DocGroupTransform* group, DocShapeOutput* out,
                               DocShapeRecord* shape, const DocShapePicture* picture, const DocAnchorRect* anchor);

#endif
