// The shape property context: a shape's OfficeArt properties over their
// defaults, with the decoded vertices, segments and guide values that the
// drawers read.
#ifndef VK_PPT_SHAPE_CONTEXT_H
#define VK_PPT_SHAPE_CONTEXT_H

#include <cstdint>

#include "ODrawRec.h"

struct PptPresentation;

struct PptSegment {
  uint16_t count;
  uint16_t type;
};

struct PptShapeContext {
  int32_t rotation;
  int32_t dxTextLeft, dyTextTop, dxTextRight, dyTextBottom;
  int32_t wrapText, anchorText;
  uint32_t textFlags;
  ODrawPropEntry gtextUnicode, gtextFont;
  int32_t gtextSize, gtextAlign, gtextSpacing;
  float cropFromTop, cropFromBottom, cropFromLeft, cropFromRight;
  int32_t cropPresent;
  uint32_t pib;
  int32_t pictureContrast, pictureBrightness;
  uint32_t blipFlags;
  int32_t geoLeft, geoTop, geoRight, geoBottom;
  uint32_t pVertices, pSegmentInfo, pGuides;
  int32_t adjust[8];
  uint32_t fillType, fillColor, fillOpacity, fillBackColor, fillBackOpacity, fillCrMod;
  uint32_t fillBlip, fillAngle, fillFlags;
  uint32_t fillColorExt, fillColorExtMod, fillBackColorExt, fillBackColorExtMod;
  uint32_t lineColor, lineOpacity, lineBackColor, lineCrMod, lineType, lineWidth, lineMiterLimit, lineStyle;
  uint32_t lineDashing, lineStartArrowhead, lineEndArrowhead;
  uint32_t lineStartArrowWidth, lineStartArrowLength, lineEndArrowWidth, lineEndArrowLength;
  uint32_t lineJoinStyle, lineEndCapStyle, lineFlags;
  uint32_t prop1DB, prop1DD, prop1DF;
  uint32_t hspMaster;
  uint32_t tableProperties;  // bit 0: the group is a table of cell shapes and border lines
  int32_t hidden;
  struct {
    uint16_t count, allocated, elementSize;
    int32_t geoLeft, geoTop, geoRight, geoBottom;
    ODrawPoint* points;
  } vertices;
  struct {
    uint16_t count, allocated, elementSize;
    PptSegment* segments;
  } segments;
  struct {
    uint16_t count, allocated, elementSize;
    uint16_t* values;
  } guides;
  // Set by the slide renderer.
  double left, top, width, height;
  int32_t shapeType;
  uint32_t shapeId;
  uint32_t fspFlagsLow, fspFlagsHigh;
  double totalRotation;
};

void PptViwer_InitShapeContext(PptShapeContext* c);
void PptViwer_ReadShapeProperties(PptPresentation* p, const ODrawRecord* fopt, PptShapeContext* c);
void PptViwer_MergeTertiaryFill(PptPresentation* p, const ODrawRecord* fopt, PptShapeContext* c);
// Writers that keep a group's table property in its tertiary FOPT.
void PptViwer_MergeTertiaryTable(const ODrawRecord* fopt, PptShapeContext* c);
void PptViwer_ReleaseShapeContext(PptShapeContext* c);
// head and data: a pGuides array header (6 bytes) and its elements of dataSize bytes.
void PptViwer_EvalGuides(const uint8_t head[6], const uint8_t* data, uint32_t dataSize, uint16_t* out,
                         PptShapeContext* c);
uint16_t PptViwer_GuideFormula(uint32_t opcode, uint16_t a, uint16_t b, uint16_t c);
uint16_t PptViwer_GuideOperand(uint16_t operand, int32_t special, const PptShapeContext* c);
// Segments decoded from count 16-bit entries.
void ODrawRec_ReadPathSegments(const uint8_t head[6], const uint8_t* elements, uint32_t count, PptSegment* out);

#endif
