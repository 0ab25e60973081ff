// Drawing DrawingML preset shapes through the drawing engine.
#ifndef VK_DML_SHAPE_H
#define VK_DML_SHAPE_H

#include <cstdint>

#include "vkdrw.h"

struct BITMAPHANDLE;
struct DmlGeometry;

// x' = m[0]·x + m[1]·y + m[2], y' = m[3]·x + m[4]·y + m[5]; the last row is 0 0 1.
struct DmlMatrix {
  double m[9];
};
void DmlMatrix_Identity(DmlMatrix* matrix);
void DmlMatrix_Flip(int32_t flipH, int32_t flipV, DmlMatrix* matrix, double x, double y);
// Clockwise on a y-down page, about (cx, cy).
void DmlMatrix_Rotation(DmlMatrix* matrix, float degrees, double cx, double cy);

// Mirrors about the box centre, then rotates about it.
void DmlShape_TransformPoints(int32_t flipH, int32_t flipV, vkdrw::PointD* points, int32_t count,
                              float rotation, double x, double y, double width, double height);

// Colours are 0xAABBGGRR; hue in degrees, saturation and luminance in percent.
void DmlColor_RgbToHsl(uint32_t color, double* hue, double* saturation, double* luminance);
void DmlColor_HslToRgb(uint32_t* color, double hue, double saturation, double luminance,
                       uint8_t alpha);

// The preset's text rectangle comes back as left, top, right, bottom relative
// to the shape's top-left corner, before flips and rotation. 1 on success, 2
// when the definitions cannot be parsed, -1 out of memory, or the failing
// engine path operation's status.
int32_t DmlShape_DrawPreset(const char* name, vkdrw::Engine* engine, vkdrw::Brush* brush,
                            vkdrw::Pen* pen, const int32_t* adjusts, int32_t flipH,
                            float rotation, double x, double y, double width, double height,
                            int32_t flipV);
int32_t DmlShape_DrawPresetTextRect(const char* name, vkdrw::Engine* engine, vkdrw::Brush* brush,
                                    vkdrw::Pen* pen, const int32_t* adjusts, int32_t flipH,
                                    float rotation, double x, double y, double width,
                                    double height, int32_t flipV, double* textRect);
int32_t DmlShape_DrawPresetFilled(const char* name, vkdrw::Engine* engine, vkdrw::Brush* brush,
                                  vkdrw::Pen* pen, const int32_t* adjusts, int32_t flipH,
                                  float rotation, double x, double y, double width,
                                  double height, int32_t flipV, BITMAPHANDLE* picture);
int32_t DmlShape_DrawPresetCore(const char* name, vkdrw::Engine* engine, vkdrw::Brush* brush,
                                vkdrw::Pen* pen, const int32_t* adjusts, int32_t flipH,
                                float rotation, double x, double y, double width, double height,
                                int32_t flipV, BITMAPHANDLE* picture, double* textRect);
int32_t DmlShape_DrawCustomGeometry(DmlGeometry* geometry, vkdrw::Engine* engine,
                                    vkdrw::Brush* brush, vkdrw::Pen* pen);

// One path command with its operands in the path's own space: the kinds of
// DmlPresetProgram.h; arcTo holds wR, hR, stAng, swAng (60000ths of a degree).
struct DmlPathCommand {
  int32_t kind;
  double v[6];
};
struct DmlPathBox {
  double x, y, width, height;
  int32_t flipH, flipV;
  float rotation;  // degrees, clockwise
};
// Adds the commands to the path, scaled from the path's space to the box,
// mirrored and rotated about its centre, with the shared arc code. With a
// trail, trail[i] receives the current point after command i. 1 or the
// failing path operation's status.
int32_t DmlShape_AddPathCommands(vkdrw::GraphicsPath* path, const DmlPathBox& box,
                                 double pathWidth, double pathHeight,
                                 const DmlPathCommand* commands, int32_t count,
                                 int32_t closeWithLine, vkdrw::PointD* trail);
// The colour a path's darken, darkenLess, lighten or lightenLess mode gives.
uint32_t DmlShape_ShadedColor(uint32_t color, int32_t mode);
// Draws the picture sized to the box and clipped to the path.
int32_t DmlShape_DrawPictureInPath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                                   BITMAPHANDLE* picture, double x, double y, double width,
                                   double height);
// The centre of the ellipse whose point at angle degrees is (px, py), the
// radius interpolated between r0 and r1; and the point in the direction
// start + sweep of the ellipse about (cx, cy).
void DmlShape_ArcPoint(vkdrw::PointD* out, double angle, double px, double py, double r0,
                       double r1);
void DmlShape_EllipsePoint(vkdrw::PointD* out, double start, double sweep, double rx, double ry,
                           double cx, double cy);

#endif
