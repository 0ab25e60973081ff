// OfficeArt shapes of an XLS sheet as one flat style record: the anchor in
// sheet pixels, line, fill (solid, none or a named hatch), geometry box and
// adjust values, rotation and flips, free-form vertices and segments and the
// picture adjustments; and the shape pass that draws a sheet's drawing
// objects (OfficeArt shapes with nested groups, then BIFF5 objects).
#ifndef VK_XLS_VIWER_SHAPE_STYLE_H
#define VK_XLS_VIWER_SHAPE_STYLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "vkmatrix.h"

struct XlsWorkbook;
struct XlsShape;
namespace vkdrw {
class Engine;
}

// Where the children of the last group read lie in sheet pixels.
struct XlsShapeGroupCoords {
  double originX = 0, originY = 0;  // the group's FSPGR left and top
  double anchorX = 0, anchorY = 0;  // the group's anchor
  double scaleX = 1, scaleY = 1;
};

struct XlsShapeSegment {
  uint8_t type = 0;    // 0 line to, 1 curve to, 2 move to, 3 close, 4 end, 5 escape, 6 client escape
  uint8_t escape = 0;  // escape code of type 5
  uint16_t count = 0;
};

struct XlsShapeStyle {
  double x = 0, y = 0, width = 0, height = 0;
  int32_t dashStyle = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 no line
  int32_t lineWidth = 1, strokeWidth = 1;
  uint32_t lineColour = 0xFF000000u;
  int32_t fillKind = 1;  // 0 solid, 1 none, 2 hatch
  uint32_t fillColour = 0xFFFFFFFFu;
  int32_t hatch = 0;  // 0-5
  uint32_t fillBackColour = 0xFFFFFFFFu;
  int32_t geoLeft = 0, geoTop = 0, geoRight = 21600, geoBottom = 21600;
  int32_t adjust[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t connectionSites = 0;
  int32_t connectionEntry = -1;  // index of the pConnectionSites property
  int32_t transform[4] = {};
  double rotation = 0;
  int32_t fillPicture = 0;
  uint16_t shapeFlags = 0;
  std::vector<double> vertices;  // x, y pairs
  std::vector<XlsShapeSegment> segments;
  uint32_t pictureFlags = 0;  // bit 0 brightness given, bit 1 contrast given
  uint32_t pictureBooleans = 0;
  uint32_t pictureIndex = 0;
  int32_t contrast = 0x10000, brightness = 0;
  // A WordArt text (pid 192) for a text box that holds none; kept here so
  // painting never writes into the loaded model.
  std::string wordArtText;
  XlsShapeGroupCoords group;

  int32_t VertexCount() const { return static_cast<int32_t>(vertices.size() / 2); }
};

struct XlsSheetGeometry;
// The rectangle {x, y, width, height} of a cell anchor (first column, x
// offset in 1/1024 of its width, top row, y offset in 1/256 of its height,
// then the same for the far corner) in sheet pixels; capRight caps the far
// x offset at the whole column. 1, or 0 and zeros without a usable geometry.
int XlsView_CellAnchorRect(const XlsSheetGeometry* geometry, const uint16_t anchor[8], int capRight, double out[4]);
// An OfficeArt colour value as 0xAABBGGRR.
uint32_t XlsView_ShapeColour(const XlsWorkbook* workbook, uint32_t value);
// The hatch pattern (0-5) of a fill picture name, or -1 for a name the
// table does not hold.
int32_t XlsView_HatchOfName(const char* name);
// Reads the shape's anchor and properties into the style (the group
// coordinates of the last group read stay): 1, -13 null argument, -1 out
// of memory, or the failure of a text conversion.
int XlsView_ReadShapeStyle(XlsShapeStyle* style, const XlsWorkbook* workbook, const XlsShape* shape);
// Rotation about the anchor's centre, then the horizontal and the vertical
// flip, applied before what the matrix does.
void XlsView_ApplyShapeTransform(const XlsShapeStyle* style, VK_MATRIX* matrix);
// An IMsoArray (6-byte head, then elements) of size bytes: at most as many
// elements as the bytes hold. 1, or -1 out of memory.
int XlsView_DecodeVertices(const uint8_t* array, uint32_t size, std::vector<double>* vertices);
int XlsView_DecodeSegments(XlsShapeStyle* style, const uint8_t* array, uint32_t size);

// The page painter's object pass: the OfficeArt shapes of the current
// sheet, then its BIFF5 objects; the first failing draw's status.
int XlsView_DrawSheetObjects(const XlsWorkbook* workbook, vkdrw::Engine* engine);
// A chart sheet's chart over its page.
int XlsView_DrawChartSheet(const XlsWorkbook* workbook, vkdrw::Engine* engine);

#endif
