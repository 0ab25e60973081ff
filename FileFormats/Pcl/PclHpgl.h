// The HP-GL/2 part of the interpreter state and the raster-graphics state:
// plotter transform, pens, pen path, polygon buffer, monochrome raster rows.
#ifndef VK_PCL_PCLHPGL_H
#define VK_PCL_PCLHPGL_H

#include <cstdint>
#include <string>
#include <vector>

#include "vkfil.h"
#include "vkvkrn.h"

struct PclInterpreterState;

struct HpglPen {
  int32_t style;
  int32_t width;  // page dots
  int32_t spare;
  uint32_t colour;  // 0x00BBGGRR
};

struct HpglFont {
  int32_t typeface;
  double height, pitch;
  int32_t spacing, weight, posture, symbolSet, spare;
};

// Plotter units (1016 per inch) to page dots (300 per inch).
constexpr double kHpglPlotterToDots = 0.2952726843239732;

// Pen numbers beyond what NP can ask for are ignored (SP, PC).
constexpr int32_t kHpglMaxPens = 1024;

struct HpglState {
  int32_t inHpgl = 0, stop = 0, penDown = 0, relative = 0;
  VecPoint pos{};
  double p1x = 0, p1y = 0, p2x = 0, p2y = 0;
  int32_t irFlag = 0;
  int32_t scaleType = -1;
  double window[4] = {};  // xmin, ymin, xmax, ymax (type 2: xmin, ymin, x factor, y factor)
  double isoLeft = 0.5, isoBottom = 0.5;
  int32_t rotation = 0;
  double m[6] = {1, 0, 0, 1, 0, 0};  // x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5
  int32_t dirty = 1;
  double frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0, frameBottom = 0;
  std::vector<HpglPen> pens;
  int32_t penCount = 8;
  int32_t pen = 0;
  int32_t penColourFlag = 0;
  int32_t widthUnit = 0;
  int32_t lineType = 0;
  VecLogBrush fill{1, 0xFFFFFF, 0};
  int32_t grayFill = 0;
  uint8_t terminator = 3;
  uint8_t symbol = 0;  // SM: the character drawn at each point a pen move reaches, 0 none
  double charWidth = 0, charHeight = 0;
  double direction = 0;
  int32_t labelOrigin = 1;
  int32_t fillMode = 0, edgePen = 0;
  HpglFont standard{}, alternate{};
  int32_t alternateSelected = 0;
  int32_t polygonMode = -1;
  std::vector<VecPoint> polyPoints;
  std::vector<uint8_t> polyTypes;
  VecPoint subStart{};
  int32_t newSubPolygon = 0;
  int32_t savedPenDown = 0;
  std::vector<VecPoint> pathPoints;
  std::vector<uint8_t> pathTypes;
  int32_t segments = 0, whiteSegments = 0;
  int32_t lastCode = -1;
  int32_t lastUnrecognised = 0;
  int32_t objects = 0;  // objects added (for tests)
  // Window (clip) objects: the last rectangle added and every handle.
  double lastWindow[4] = {0, 0, 0, 0};
  int32_t hasWindow = 0;
  std::vector<VecObject> windows;
};

// Monochrome raster graphics.
struct PclRasterState {
  int32_t startAtCursor = 0;
  int32_t active = 0;
  double height = -1;  // -1 unset; counts down while unset
  double width = 6000;
  double rowsTransferred = 0;
  int32_t resolution = 75;
  int32_t method = 0;
  std::vector<uint8_t> rows;
  double originX = 0, originY = 0;
  int32_t colourMode = 0;  // ESC * r # U seen: colour rows are dropped unless CMYK converts them
  // CMYK raster (ESC * r -4 U) through the colour-conversion library.
  int32_t cmyk = 0;
  void* converterLibrary = nullptr;
  int (*convert)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t) = nullptr;
  int32_t colourWidth = 0;  // ESC * r # S, 0 unset
  std::vector<uint8_t> planes, seed, image;
  int32_t planePos = 0, imageRows = 0, imageWidth = 0;
  // Colour raster configured by ESC * v # W: direct (24 bits) or indexed by pixel.
  int32_t rgb = 0;
  int32_t rgbBits = 0;  // bits per pixel of a row: 24 direct, 1..8 indexed
  // Rows sent as planes (ESC * b # V, the last by W): one bit of each pixel a plane.
  int32_t planesPerRow = 0;
  int32_t planeColours = 0;  // 0 the palette, 1 RGB bits, 2 CMY bits
  int32_t pendingBlankRows = 0;  // skipped rows of a colour image before its width is known
  int32_t simpleColour = 0;  // ESC * r 3 U (3) or ESC * r -3 U (-3): three planes, fixed colours
  const char* converterName = "VKDIS.so";
};

// The largest page side, in dots, that the page and the reported bitmap take.
constexpr double kPclMaxPageDots = 30000;

// HP-GL/2.
int RunHpgl2(PclInterpreterState* s, const uint8_t* block, int32_t length);
void HpglInitialize(PclInterpreterState* s);
void ResetScalingPoints(PclInterpreterState* s);
void SetDefaultPictureFrame(PclInterpreterState* s);
int SetPenSetup(PclInterpreterState* s, const PclPenOptions* options);
void MoveCursorToPen(PclInterpreterState* s);
// A PCL point (page dots, y downward) in user units; ESC % 1 B starts the pen at the PCL cursor.
void PclToPlotterPoint(PclInterpreterState* s, VecPoint* point);
void MovePenToCursor(PclInterpreterState* s);
void PlotterToPage(PclInterpreterState* s, VecPoint* points, int32_t count);
double PlotterLengthToPage(PclInterpreterState* s, double length);
// Clip window in page dots (Y up); null: the text area.
int SetHpglWindow(PclInterpreterState* s, const double* rectangle);
void RemoveHelperObjects(PclInterpreterState* s);
// The window around an HP-GL/2 block: the picture frame, then the page inset.
int EnterHpgl2Context(PclInterpreterState* s);
int LeaveHpgl2Context(PclInterpreterState* s);
int HpglHasDrawingCommands(const uint8_t* block, int32_t length, int32_t* found);

// Parsed command (exposed for the tests).
struct HpglCommand {
  int32_t code = -1;
  std::vector<double> params;
  std::string text;
};
int32_t ParseHpglCommand(const uint8_t* text, int32_t length, int32_t offset, HpglCommand* cmd);
// The value strtod gives for a parameter token [begin, end) as the command
// parser cuts it (sign, digits, point, fraction, exponent), not finite ones
// clamped to +-1e300.
double HpglNumber(const uint8_t* begin, const uint8_t* end);

// Drawing (pen path, polygons, shapes, PE, labels).
int FlushPenPath(PclInterpreterState* s);
int HpglDrawCommand(PclInterpreterState* s, const HpglCommand& cmd, const uint8_t* block, int32_t at);

// Raster.
int HandleRasterControl(PclInterpreterState* s);
int HandleRasterResolution(PclInterpreterState* s);
int HandleRasterData(PclInterpreterState* s);
int FlushPendingRaster(PclInterpreterState* s);
void ResetRasterState(PclInterpreterState* s);
// Ends a CMYK raster: its rows become a 24-bit bitmap; the converter is released.
int EndColorRaster(PclInterpreterState* s);
// Decoders: each answers the row length (0 when nothing was decoded) and
// the bytes it produced.
int32_t DecodeUnencoded(const uint8_t* data, int32_t n, uint8_t* row, int32_t len, int32_t* decoded);
int32_t DecodeRunLength(const uint8_t* data, int32_t n, uint8_t* row, int32_t len, int32_t* decoded);
int32_t DecodeTiffPackBits(const uint8_t* data, int32_t n, uint8_t* row, int32_t len, int32_t* decoded);
int32_t DecodeDeltaRow(const uint8_t* data, int32_t n, uint8_t* row, int32_t len, int32_t* decoded);
int EnsurePclLayer(PclInterpreterState* s);

#endif
