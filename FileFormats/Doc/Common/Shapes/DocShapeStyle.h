// The outline, fill, text and geometry of one OfficeArt shape as the DOC
// page drawing takes them: lengths in pixels at the document's resolution,
// colours 0x00BBGGRR, arrays owned by the record that holds them.
#ifndef VK_DOC_SHAPE_STYLE_H
#define VK_DOC_SHAPE_STYLE_H

#include <cstdint>

// A shape's WordArt: held apart from its style, since few shapes carry it.
struct DocWordArtText {
  uint16_t* text;  // UTF-16, owned
  int32_t textLength;
  int32_t size;  // whole points
  uint16_t fontName[32];
  int32_t fontNameLength;
  int32_t stretch, textOn, bold, italic, underline;
};

// Ordered by size so that the many shapes of a drawing take little memory.
struct DocShapeStyle {
  // Line record.
  double lineWidth;  // pixels; 0 draws one pixel wide
  uint32_t* dashes;  // dashCount lengths, owned
  int32_t lineOn;
  int32_t lineDashing;
  int32_t lineColor;
  uint16_t dashCount;
  int32_t endArrow, startArrow;
  // Fill record.
  int32_t fillKind;  // 0 none, 9 white, else solid
  int32_t fillColor;  // -1 for a system colour
  double fillOpacity;
  double textLeft, textTop, textRight, textBottom;  // -1 not given
  double rotation;  // degrees
  DocWordArtText* wordArt;  // null unless the shape gives WordArt properties; owned
  int32_t textFirst, textLast;
  int32_t shapeId;
  int32_t nextTextBox;
  int32_t adjust[8];  // -1 not given
  int32_t geoRight, geoLeft;
  int32_t textFlow;
  int8_t textAnchor;  // anchorText: 0 top (the default), 1 middle, 2 bottom, 3-5 the same centred
  int8_t flipH, flipV;
  // Line-end sizes: width 0 narrow, 1 medium, 2 wide; length 0 short,
  // 1 medium, 2 long; medium when the file gives none or another value.
  int8_t startArrowWidth, startArrowLength, endArrowWidth, endArrowLength;
};

struct DocPathSegment {
  uint16_t count;
  uint16_t type;  // 0 line-to, 1 curve-to, 2 move-to, 3 close, 4 end
};

struct DocVertex {
  int32_t x, y;
};

// Freeform geometry in its own coordinate units.
struct DocShapeGeometry {
  DocVertex* vertices;  // vertexCount decoded points, owned
  DocPathSegment* segments;  // segmentCount entries, owned
  uint32_t* dashes;  // owned
  double lineWidth;
  int32_t shapePath;
  int32_t vertexOp;
  int32_t segmentOp;
  int32_t fillKind;
  int32_t fillColor;
  int32_t lineOn;
  int32_t lineDashing;
  int32_t lineColor;
  int32_t geoLeft, geoTop, geoRight, geoBottom;
  int32_t endArrow, startArrow;
  uint16_t vertexCount, vertexCapacity;
  uint16_t segmentCount, segmentCapacity;
  uint16_t dashCount;
};

// Releases the arrays a style or a geometry owns and clears their pointers.
void DocShapeStyle_Free(DocShapeStyle* style);
void DocShapeGeometry_Free(DocShapeGeometry* geometry);

#endif
