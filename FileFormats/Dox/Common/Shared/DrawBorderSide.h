// One side of a table-cell or box border in the word-processing border
// styles (multiple lines, waves, 3D, hatched strokes), and the small
// operations the word-processing plug-ins share with it.
#ifndef VK_DRAW_BORDER_SIDE_H
#define VK_DRAW_BORDER_SIDE_H

#include <cstdint>

#include "vkdrw.h"

// Border codes of the drawing model.
enum : int32_t {
  kBorderSingle = 0, kBorderDashed = 1, kBorderDotted = 2, kBorderDotDash = 3,
  kBorderDotDotDash = 4, kBorderNone = 5, kBorderDouble = 7, kBorderTriple = 8,
  kBorderThinThickSmallGap = 9, kBorderThickThinSmallGap = 10, kBorderThinThickThinSmallGap = 11,
  kBorderThinThickMediumGap = 12, kBorderThickThinMediumGap = 13,
  kBorderThinThickThinMediumGap = 14, kBorderThinThickLargeGap = 15,
  kBorderThickThinLargeGap = 16, kBorderThinThickThinLargeGap = 17, kBorderWave = 18,
  kBorderDoubleWave = 19, kBorderThreeDEmboss = 20, kBorderThreeDEngrave = 21,
  kBorderOutset = 22, kBorderInset = 23, kBorderDashDotStroked = 24,
};

struct DrawBorderLook {
  int32_t style;
  int32_t width;    // pixels
  uint32_t colour;  // 0x00BBGGRR, drawn opaque
  int32_t outerJoin;
  int32_t noJoinAtStart;
  int32_t noJoinAtEnd;
  double spacing;  // pixels
  int32_t lightFace;
};

// Unit direction, unit normal (-uy, ux) and length of a segment.
struct DrawLineFrame {
  double ux, uy, nx, ny, length;
};

struct DrawTripleCentre {
  uint32_t colour;
  int32_t noJoinAtStart;
  int32_t noJoinAtEnd;
};

// Orientation 1 for the top and right sides, 0 for the others. 1, or the
// engine's answer for the plain styles.
int32_t DrawObjs_DrawBorderSide(vkdrw::Engine* engine, int32_t orientation, double x1, double y1,
                                double x2, double y2, DrawBorderLook look);
void DrawObjs_LineFrame(DrawLineFrame* frame, double x1, double y1, double x2, double y2);
int32_t DrawObjs_DrawDoubleLine(vkdrw::Engine* engine, uint32_t colour, int32_t orientation,
                                int32_t outerJoin, int32_t noJoinAtStart, int32_t noJoinAtEnd,
                                double x1, double y1, double x2, double y2, double gap,
                                double width1, double width2);
int32_t DrawObjs_DrawTripleLine(vkdrw::Engine* engine, int32_t orientation, int32_t outerJoin,
                                uint32_t colour1, uint32_t colour2, int32_t withCentre, double x1,
                                double y1, double x2, double y2, double gap, double width1,
                                double width2, double centreWidth, DrawTripleCentre centre);
int32_t DrawObjs_DrawWave(vkdrw::Engine* engine, double amplitude, double step, uint32_t colour,
                          double x1, double y1, double x2, double y2, double penWidth);
int32_t DrawObjs_DrawDoubleWave(vkdrw::Engine* engine, double amplitude, double step,
                                uint32_t colour, double x1, double y1, double x2, double y2,
                                double penWidth, double distance);
int32_t DrawObjs_DrawHatchedStroke(vkdrw::Engine* engine, uint32_t colour, double x1, double y1,
                                   double x2, double y2, double width);

// Makes the cell-border drawer draw each side in its style (the word-
// processing plug-ins call it once when they load).
void DrawObjs_UseBorderSideDrawer();

// Inserts length bytes of source (zeros without one) at position, growing
// the kernel block; 1, -814 without a buffer or size, -1 out of memory.
int32_t ByteBuffer_Insert(uint8_t** buffer, uint64_t* size, uint64_t position, const void* source,
                          uint64_t length);

#endif
