// The shape record of the slide walk and the readers that fill it: lines
// with their theme styles, style references, frames, line ends, adjust
// values, outer shadows; and the geometry, transform, arrowhead and
// picture drawers that read it. Lengths are pixels, colours 0xAABBGGRR.
#ifndef VK_PPX_PPTXSHAPE_H
#define VK_PPX_PPTXSHAPE_H

#include <cstdint>

#include <pugixml.hpp>

#include "PptxFill.h"
#include "vkdrw.h"

struct PptxView;
struct GroupTransform;
struct GroupXfrm;
struct BITMAPHANDLE;

// Dash styles as DrawObjs_MakePen takes them; 5 draws no line.
struct PptxLine {
  int32_t dashStyle;
  int32_t width;
  int32_t arrowFloor;  // the open arrowhead's smallest scale
  uint32_t color;
};

struct PlaceholderId {
  int32_t idx;
  char name[264];
  int32_t typeCode;  // 0 title or no type, 1 body and others, 2 ctrTitle, 5 sldNum, 9 not a placeholder
};

struct PptxShape {
  double x, y, width, height;
  int32_t hasFrame;
  int32_t geometryKind;  // 1 preset geometry
  char presetName[128];
  int32_t pointsFinal;   // 1: the engine transform carries flips and rotation
  double lIns, tIns, rIns, bIns;  // EMU
  // Filled by the shape-properties reader.
  PptxLine line;
  PptxFill fill;
  PptxFill overlayFill;
  int32_t adj[8];  // -1 absent
  float rotation;  // degrees, clockwise
  int32_t flipH, flipV;
  char* geometryName;
  PlaceholderId placeholder;
  double gradientAngle;
  int32_t anchor;
  int32_t headEnd, tailEnd;  // 0 none, 1 arrow, 2 any other end
  uint32_t styleTextColor;
  char styleTypeface[128];
  int32_t hasShadow;
  uint32_t shadowColor;
  double shadowDistance, shadowDirection, shadowBlur, shadowScaleX, shadowScaleY;
};

// Lines.
int32_t PptxView_DashStyle(const char* name);
void PptxView_ReadLine(PptxView* view, pugi::xml_node line, PptxLine* record);
PptxLine PptxView_ReadChildLine(PptxView* view, pugi::xml_node element);
PptxLine PptxView_ReadShapeLine(PptxView* view, pugi::xml_node shape, pugi::xml_node line);
PptxLine PptxView_ReadConnectorLine(PptxView* view, pugi::xml_node shape, pugi::xml_node line);
PptxLine PptxView_ReadBorderLine(PptxView* view, pugi::xml_node border);
// The shape record's defaults (line {0, 1, 1, opaque black}, fills none).
void PptxShape_SetDefaults(PptxShape* shape);
// The adjust values of an avLst ("adj"/"adj1" .. "adj8").
void PptxView_ReadAdjustValues(pugi::xml_node avLst, int32_t adj[8]);
// "val N" gives N (clamped to 32 bits); any other formula -1.
int32_t PptxView_ParseGuideValue(const char* formula);
int32_t PptxView_PlaceholderTypeCode(const char* type);
int PptxView_ReadPlaceholderId(pugi::xml_node nvSpPr, PlaceholderId* id);

// Geometry.
int PptxView_ReadCustomPath(PptxShape* shape, vkdrw::Engine* engine, pugi::xml_node path,
                            vkdrw::GraphicsPath* out, vkdrw::PointD points[4], int32_t dpiX, int32_t dpiY,
                            int32_t* lastLine, int32_t* lastCurve);
int PptxView_DrawPictureCustGeom(PptxView* view, PptxShape* shape, vkdrw::Engine* engine, pugi::xml_node custGeom,
                                 BITMAPHANDLE* picture, pugi::xml_node line);
void PptxView_FlipRotatePoints(const PptxShape* shape, vkdrw::PointD* points, int32_t count);
void PptxView_RotationMatrix(const PptxShape* shape, double matrix[9], double cx, double cy);
void PptxView_RotatePoint(vkdrw::PointD* point, double cx, double cy, float angle);

// Transforms, shadows, arrowheads.
int PptxView_ApplyShapeTransform(vkdrw::Engine* engine, int32_t flipH, int32_t flipV, double angle, double cx,
                                 double cy);
int PptxView_DrawShapeShadow(vkdrw::Engine* engine, const PptxShape* shape, double x, double y, double width,
                             double height, const int32_t* adj);
// Arrowhead length: resolution / 150 x 20 (x 15 for the triangle).
double PptxView_ArrowheadLength(int32_t dpi, int32_t triangle);
int PptxView_DrawOpenArrowhead(vkdrw::Engine* engine, const PptxLine* line, int32_t dpi, double fromX, double fromY,
                               double tipX, double tipY);
int PptxView_DrawTriangleArrowhead(vkdrw::Engine* engine, const PptxLine* line, int32_t dpi, double fromX,
                                   double fromY, double tipX, double tipY);

// Pictures.
int PptxView_ApplyPictureEffects(pugi::xml_node picture, BITMAPHANDLE* bitmap, PptxView* view);
int PptxView_ApplyColorChange(PptxView* view, BITMAPHANDLE* bitmap, pugi::xml_node change);
int PptxView_RecolorBitmap(BITMAPHANDLE* bitmap, uint32_t color1, uint32_t color2);
double PptxView_RgbToHslFractions(uint32_t color);
// The lum brightness and contrast the kernel call receives; false without bright or contrast.
bool PptxView_LumValues(pugi::xml_node lum, int32_t* contrast, int32_t* brightness);
// The crop of an image of width x height by a srcRect: false when nothing is left.
bool PptxView_CropRect(pugi::xml_node srcRect, int32_t width, int32_t height, int32_t bottomUp, int32_t* left,
                       int32_t* top, int32_t* cropWidth, int32_t* cropHeight);
// The picture's frame in pixels and its centre (0, 0 unless from its own xfrm).
void PptxView_PictureFrame(PptxView* view, pugi::xml_node picture, const GroupTransform* frame,
                           const GroupTransform* childFrame, int32_t apply, double box[4], double centre[2]);

#endif
