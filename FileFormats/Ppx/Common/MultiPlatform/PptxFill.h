// DrawingML colours, fills and slide backgrounds of the presentation reader.
// Colours are 0xAABBGGRR (red in the low byte, 0xFF opaque).
#ifndef VK_PPX_PPTXFILL_H
#define VK_PPX_PPTXFILL_H

#include <cstdint>

#include <pugixml.hpp>

#include "vkbitmap_handle.h"

struct PptxView;
struct PptxShape;
namespace vkdrw {
class Engine;
class Brush;
class Pen;
}

constexpr int32_t kPptxMaxStops = 10;

enum PptxFillKind : int32_t { kPptxFillSolid = 0, kPptxFillNone = 1, kPptxFillPattern = 2 };

struct PptxFill {
  uint32_t backColor;
  int32_t kind;
  uint32_t color;
  int32_t patternIndex;
  int32_t reserved;
  int32_t fromStyle;
  int32_t gradient;
  BITMAPHANDLE picture;
  int32_t hasPicture;
  int32_t isGradient;
  uint32_t stopColor[kPptxMaxStops];
  double stopPos[kPptxMaxStops];
  uint8_t stopAlpha[kPptxMaxStops];
  int32_t stopCount;
  int32_t angle;  // whole degrees; 270 without a:lin
  int32_t rotWithShape;
  // Which stops carry an alpha child of their own (the rest are opaque).
  uint8_t stopHasAlpha[kPptxMaxStops];
};

// ---- colours ----
uint32_t PptxView_ColorOfElement(PptxView* view, pugi::xml_node element);
uint32_t PptxView_ColorOfHolder(PptxView* view, pugi::xml_node holder);
uint32_t PptxView_ShadowColor(PptxView* view, pugi::xml_node holder);
uint32_t PptxView_SchemeEntryColor(PptxView* view, pugi::xml_node entry);
uint32_t PptxView_SchemeColor(PptxView* view, pugi::xml_node element, pugi::xml_node placeholder);
// A new text (Pptx_FreeText), or none when the map gives no answer.
char* PptxView_MapSchemeName(const char* name, pugi::xml_node placeholder, pugi::xml_node map);
uint32_t PptxView_PresetColor(pugi::xml_node element);
uint32_t PptxView_ScRgbColor(pugi::xml_node element);
uint32_t PptxView_HlsToRgb(double hue, double saturation, double lightness);
void PptxView_ApplyColorTransforms(pugi::xml_node first, uint32_t* color);
int PptxView_SplitAlpha(pugi::xml_node element, uint32_t* color, uint8_t* alpha);
// The colour of one element by the common rules; sysValue is the text a
// sysClr without lastClr reads its number from. False when the element is
// none of the six or has no colour to give.
bool PptxView_ReadColorRule(PptxView* view, pugi::xml_node element, pugi::xml_node placeholder,
                            const char* sysValue, uint32_t* color);
// The first of the six colour elements among the children, by local name.
pugi::xml_node PptxView_FindColorChild(pugi::xml_node holder, bool withScheme);

// ---- fills ----
void PptxView_ReadShapeFill(PptxView* view, pugi::xml_node shape, PptxFill* fill, pugi::xml_node groupFill,
                            pugi::xml_node layoutShape, pugi::xml_node masterShape, double width, double height);
void PptxView_ReadConnectorFill(PptxView* view, pugi::xml_node shape, PptxFill* fill, pugi::xml_node groupFill);
void PptxView_ReadGroupFill(PptxView* view, pugi::xml_node element, PptxFill* fill);
void PptxView_ReadSolidFill(PptxView* view, pugi::xml_node element, pugi::xml_node placeholder, PptxFill* fill);
void PptxView_ReadGradientFill(PptxView* view, pugi::xml_node element, pugi::xml_node placeholder, PptxFill* fill);
void PptxView_ReadFillReference(PptxView* view, pugi::xml_node reference, PptxFill* fill);
void PptxView_ReadPatternFill(PptxView* view, pugi::xml_node element, PptxFill* fill);
int32_t PptxView_PatternIndex(const char* name);
int32_t PptxView_ParseTileFlip(const char* text);
// Tile size in whole pixels: the whole part, plus 1 from a half up.
int32_t Pptx_NearestPixels(double value);
// Tiles under one pixel are refused, and no more than this many are drawn.
constexpr int64_t kPptxMaxTiles = 1 << 16;
// Pictures of more pixels than this are refused before they are decoded.
constexpr uint64_t kPptxMaxPicturePixels = 64ull << 20;
// Tile grid of a frame: false when the tile is under a pixel or the count
// is beyond the bound.
bool Pptx_TileGrid(double frameWidth, double frameHeight, int32_t tileWidth, int32_t tileHeight, int64_t* columns,
                   int64_t* rows);
void PptxFill_Release(PptxFill* fill);

// ---- pictures ----
// The blip's picture decoded by the host into out: 1; 2 when there is no
// such picture (nothing to draw); a negative status when decoding fails or
// the picture is above the size cap.
int PptxView_DecodeBlip(PptxView* view, pugi::xml_node blip, BITMAPHANDLE* out);
int PptxView_ApplyBlipFillEffects(PptxView* view, pugi::xml_node blip, PptxFill* fill);
int PptxView_TileBitmap(PptxView* view, pugi::xml_node tile, PptxFill* fill, double width, double height);
// Tiles of w x h from (x0, y0) over width x height, neighbours mirrored as
// flip asks; beyond kPptxMaxTiles a block of tiles becomes the tile.
int Pptx_DrawTiles(vkdrw::Engine* engine, BITMAPHANDLE* tile, double x0, double y0, double width, double height,
                   int32_t w, int32_t h, int32_t flip);
int Pptx_DrawPictureBackground(PptxView* view, vkdrw::Engine* engine, pugi::xml_node blipFill, int32_t fromTheme);

// ---- painting ----
// The gradient line across a rectangle at an angle (degrees, clockwise from
// left-to-right), so the brush spans what it paints.
void Pptx_GradientLine(double x, double y, double width, double height, double angle, double points[4]);
// A brush for a fill over a rectangle (none for kind 1); the caller disposes it.
int PptxFill_MakeBrush(vkdrw::Engine* engine, const PptxFill* fill, double x, double y, double width,
                       double height, double rotation, void** brush);
// A rectangle painted with a brush and a pen (either may be none); both are disposed.
int PptxFill_PaintRect(vkdrw::Engine* engine, vkdrw::Brush* brush, vkdrw::Pen* pen, double x, double y, double w,
                       double h);
int Pptx_DrawGradientRect(PptxView* view, vkdrw::Engine* engine, const PptxShape* shape, pugi::xml_node gsLst,
                          pugi::xml_node placeholder, double angle, uint32_t lineColor, int32_t lineStyle);
int Pptx_DrawAngleGradientRect(PptxView* view, vkdrw::Engine* engine, const PptxShape* shape, uint32_t color,
                               double angle, uint32_t lineColor, int32_t lineStyle);
int PptxView_DrawBackground(PptxView* view, vkdrw::Engine* engine, pugi::xml_node background);
// The box of a gradient-filled shape painted with the gradient's whole stop
// list: 1 when drawn, 0 when the shape has no gradient, else a status.
int PptxView_DrawShapeGradient(PptxView* view, vkdrw::Engine* engine, pugi::xml_node element, PptxShape* shape);
int PptxView_ReadBackground(PptxView* view, vkdrw::Engine* engine, pugi::xml_node fmtScheme, int64_t index,
                            pugi::xml_node placeholder);

// Helpers of the colour and fill sources.
namespace pptx_fill_detail {
// An owned copy of an XML text, freed on every way out.
struct Text {
  char* text;
  explicit Text(char* t);
  ~Text();
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  explicit operator bool() const { return text != nullptr; }
};
// Truncated and clamped to 0-255; not-a-number gives 0.
inline int32_t ClampByte(double v) {
  if (!(v == v) || v <= 0) return 0;
  return v >= 255 ? 255 : static_cast<int32_t>(v);
}
}  // namespace pptx_fill_detail

#endif
