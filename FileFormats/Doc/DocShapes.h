// Shape records of the DOC layout's drawing, and their placement from the
// OfficeArt properties and anchors of a shape.
#ifndef VK_DOC_SHAPES_H
#define VK_DOC_SHAPES_H

#include <cstdint>

#include "ODrawRec.h"

struct DocShapeRecord {
  uint8_t horizontalPosition;  // OfficeArt posh + 1; 0 not given
  uint8_t horizontalRelation;  // posrelh + 1
  uint8_t verticalPosition;
  uint8_t verticalRelation;
  int32_t allowOverlap;
  int32_t layoutInCell;
  int32_t ownRect[4];  // left, top, right, bottom
  int32_t groupOriginX, groupOriginY;
  float groupScaleX, groupScaleY;
  float groupOffsetX, groupOffsetY;
  float rotation;
  float crop[4];
  const ODrawRecord* blip;  // the picture's BLIP record, or null
};

struct DocShapeOutput {
  int32_t present;
  int32_t shapeType;
  int32_t rect[4];
  int32_t cropped;
  float crop[4];
  const uint8_t* pictureData;
  uint32_t pictureSize;
  char pictureId[256];
  int32_t imageFormat;
  int64_t other;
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
void ODrawRec_ComputeAnchorRect(const DocShapeRecord* shape, const void* ownAnchor, const ODrawRect* childAnchor,
                                const int64_t* third, DocAnchorRect* out);
void DocShapes_PlaceShape(const ODrawRect* childAnchor, DocShapeOutput* out, DocShapeRecord* shape,
                          const DocAnchorRect* anchor, const int64_t* other, int32_t shapeType);
int32_t DocShapes_SetupPicture(const ODrawRect* childAnchor, DocShapeOutput* out, DocShapeRecord* shape,
                               const DocAnchorRect* anchor);

#endif
