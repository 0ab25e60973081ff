// DrawingML graphics of word-processing drawings: colours, fills, lines and
// effects read into plain records, shapes, pictures, groups and canvases
// read with their theme, and all of it drawn through the drawing engine.
// Records are zero-filled kernel blocks; every release resets what it freed.
#ifndef VK_OFFICE_DRAWING_ML_H
#define VK_OFFICE_DRAWING_ML_H

#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "DmlGeometry.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"

// Deeper nesting of groups is refused as malformed.
constexpr int32_t kOfficeDmlMaxGroupDepth = 64;
// Index 0 is left unused, so valid slots run from 1 to 16. The colour table and the map share this
// size and must grow together.
constexpr int32_t kOfficeDmlSchemeSlots = 17;
// Counts the terminating zero, so a stored name has at most 127 characters. The buffers sit inside
// the records, and raising this enlarges each record that holds one.
constexpr int32_t kOfficeDmlNameCapacity = 128;

// ---- colours ----

struct OfficeDmlSchemeColors {
  // Red sits in the low byte, the reverse of the RRGGBB order of DrawingML hex text: an opaque
  // FF8000 is held as 0xFF0080FF.
  uint32_t slot[kOfficeDmlSchemeSlots];  // 0xAABBGGRR; slot 0 unused
};
// Runs parallel to OfficeDmlSchemeColors but holds slot numbers instead of colours.
// MapThemeColorName works on it from the document's mapping, and ReadSchemeColorList takes it
// along with the theme's colours, so the mapping has to be done first.
struct OfficeDmlSchemeMap {
  int32_t slot[kOfficeDmlSchemeSlots];
};

double OfficeDrawingML_ParsePercent(const char* text);
uint32_t OfficeDrawingML_ParseHexColor(const char* text);
uint32_t OfficeDrawingML_ReadSrgbColor(pugi::xml_node node, uint32_t defaultColor);
// A DrawingML theme style writes phClr where the colour of the shape's own style reference
// belongs, and placeholder carries that colour. Here it comes before defaultColor, while
// ReadColorElement, ReadColorChild and ReadFill take the two the other way round. Both are
// uint32_t, so the compiler accepts a swapped call.
uint32_t OfficeDrawingML_ReadSchemeColor(pugi::xml_node node, const OfficeDmlSchemeColors* scheme,
                                         uint32_t placeholder, uint32_t defaultColor);
uint32_t OfficeDrawingML_ReadScRgbColor(pugi::xml_node node);
uint32_t OfficeDrawingML_ReadSysColor(pugi::xml_node node);
uint32_t OfficeDrawingML_ReadHslColor(pugi::xml_node node);
uint32_t OfficeDrawingML_PresetColor(pugi::xml_node node, uint32_t defaultColor);
// The preset colour of a name (0xAABBGGRR); false for an unknown name.
bool OfficeDrawingML_PresetColorByName(const char* name, uint32_t* color);
int32_t OfficeDrawingML_PresetColorCount();
const char* OfficeDrawingML_PresetColorName(int32_t index);
uint32_t OfficeDrawingML_ReadColorElement(pugi::xml_node node, const OfficeDmlSchemeColors* scheme,
                                          uint32_t defaultColor, uint32_t placeholder);
uint32_t OfficeDrawingML_ReadColorChild(pugi::xml_node parent, const OfficeDmlSchemeColors* scheme,
                                        uint32_t defaultColor, uint32_t placeholder);
int32_t OfficeDrawingML_IsColorNode(pugi::xml_node node);
void OfficeDrawingML_ApplyColorTransforms(pugi::xml_node first, uint32_t* color);
void OfficeDrawingML_ReadSchemeColorList(pugi::xml_node clrScheme, OfficeDmlSchemeColors* scheme,
                                         const OfficeDmlSchemeMap* map);
int32_t OfficeDrawingML_SchemeIndexOfName(const char* name);
void OfficeDrawingML_MapThemeColorName(pugi::xml_node mapping, OfficeDmlSchemeMap* map,
                                       int32_t slotCount);

// ---- fills, lines, effects ----

enum : int32_t {
  // The kind tells which pointer of OfficeDmlFill to follow. None and group have no pointer of
  // their own; a group fill stands for the fill of the enclosing group, which the graphic carries
  // in currentGroupFill.
  kOfficeDmlFillNone = 0, kOfficeDmlFillSolid = 1, kOfficeDmlFillGradient = 2,
  kOfficeDmlFillPicture = 3, kOfficeDmlFillPattern = 4, kOfficeDmlFillGroup = 5,
};

struct OfficeDmlGradientStop {
  uint32_t color;
  double position;
};
struct OfficeDmlGradient {
  OfficeDmlGradientStop* stops;
  int32_t stopCount;
  int32_t rotWithShape;
  int32_t flip;
  double tileRect[4];  // left, top, right, bottom fractions
  // A quarter turn is 90 * 60000 = 5400000.
  int32_t angle;       // 60000ths of a degree
  int32_t scaled;
};
// Declared ahead because a picture fill points to geometries that are defined further down;
// pointers need no more than the names.
struct OfficeDmlPresetGeometry;
struct OfficeDmlCustomGeometry;
struct OfficeDmlBlipFill {
  // A relationship id, not a path: the host turns it into a bitmap in LoadPicture.
  char embedId[kOfficeDmlNameCapacity];
  int32_t hasLum;
  // Meaningful only with hasLum set, since 0 is also what a zero-filled record holds.
  double brightness, contrast;
  int32_t hasDuotone;
  uint32_t duotone1, duotone2;
  int32_t stretch;
  // Not the unit of sourceRect below: a quarter is 25000 here and 0.25 there, so values cannot be
  // copied from one to the other without scaling.
  int32_t fillRect[4];  // thousandths of a percent
  int32_t tile, tileAlignment, tileFlip;
  double tileScaleX, tileScaleY;
  // There are 914400 EMU to an inch, so an offset of 9525 is one pixel at 96 dpi.
  int32_t tileOffsetX, tileOffsetY;  // EMU
  int32_t hasSourceRect;
  double sourceRect[4];  // left, top, right, bottom fractions
  // Picture shapes only.
  OfficeDmlPresetGeometry* presetGeometry;
  OfficeDmlCustomGeometry* customGeometry;
};
struct OfficeDmlPattern {
  uint32_t background, foreground;
  int32_t preset;
};
// present is kept apart from kind because kind 0 already means no fill: an explicit noFill has
// present set, while a missing fill element leaves it clear. The record owns what its pointers
// refer to, so copying it by value shares those blocks, and freeing one copy leaves the other
// pointing at released memory.
struct OfficeDmlFill {
  int32_t present;
  int32_t kind;
  uint32_t* solid;
  OfficeDmlGradient* gradient;
  OfficeDmlBlipFill* picture;
  OfficeDmlPattern* pattern;
};
struct OfficeDmlDashStop {
  double dash, space;  // line widths
};
struct OfficeDmlLineEnd {
  // Test present before type: in a zero-filled record type 0 reads as an open arrow, not as no
  // line end.
  int32_t present, length, width, type;
};
struct OfficeDmlLine {
  int32_t present;
  OfficeDmlFill fill;
  // The has flags separate a stated 0 from an attribute that was left out, which a zero-filled
  // record alone could not show.
  int32_t hasWidth, width;  // EMU
  int32_t hasPresetDash, presetDash;
  int32_t hasCustomDash;
  // Holds dashCount entries, used with hasCustomDash. A preset dash is kept as an index in
  // presetDash instead and needs no array.
  OfficeDmlDashStop* dashStops;
  int32_t dashCount;
  OfficeDmlLineEnd head, tail;
  int32_t cap, alignment;
};

struct OfficeDmlBlur { int32_t grow, radius; };
// The nested fill may own blocks itself, so releasing the overlay means releasing this fill first.
struct OfficeDmlFillOverlay { int32_t blend; OfficeDmlFill fill; };
struct OfficeDmlGlow { int32_t radius; uint32_t color; };
struct OfficeDmlInnerShadow { int32_t blurRadius, direction, distance; uint32_t color; };
struct OfficeDmlOuterShadow {
  int32_t alignment, blurRadius, direction, distance, skewX, skewY, rotWithShape, scaleX, scaleY;
  uint32_t color;
};
struct OfficeDmlPresetShadow { int32_t preset, direction, distance; uint32_t color; };
struct OfficeDmlReflection {
  int32_t alignment, blurRadius, direction, distance, endAlpha, endPosition, fadeDirection, skewX,
      skewY, rotWithShape, startAlpha, startPosition, scaleX, scaleY;
};
struct OfficeDmlSoftEdge { int32_t radius; };
// An effect that was not given has a null pointer. present speaks for the list as a whole, so it
// can be set while the pointers are null, which is how an empty list differs from a missing one.
struct OfficeDmlEffects {
  int32_t present;
  OfficeDmlBlur* blur;
  OfficeDmlFillOverlay* fillOverlay;
  OfficeDmlGlow* glow;
  OfficeDmlInnerShadow* innerShadow;
  OfficeDmlOuterShadow* outerShadow;
  OfficeDmlPresetShadow* presetShadow;
  OfficeDmlReflection* reflection;
  OfficeDmlSoftEdge* softEdge;
};

int32_t OfficeDrawingML_ReadFill(pugi::xml_node element, OfficeDmlFill* fill,
                                 const OfficeDmlSchemeColors* scheme, uint32_t defaultColor,
                                 uint32_t placeholder);
pugi::xml_node OfficeDrawingML_FindFillChild(pugi::xml_node node);
int32_t OfficeDrawingML_ReadGradientFill(pugi::xml_node element, OfficeDmlGradient* gradient,
                                         const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
int32_t OfficeDrawingML_ReadBlipFill(pugi::xml_node element, OfficeDmlBlipFill* fill,
                                     const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
// Fills the same record as ReadBlipFill. In DrawingML the blip element carries the picture
// reference and its colour changes, while cropping, stretching and tiling belong to the blipFill
// around it.
int32_t OfficeDrawingML_ReadBlip(pugi::xml_node blip, OfficeDmlBlipFill* fill,
                                 const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
int32_t OfficeDrawingML_ReadPatternFill(pugi::xml_node element, OfficeDmlPattern* pattern,
                                        const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
int32_t OfficeDrawingML_ReadLine(pugi::xml_node element, OfficeDmlLine* line,
                                 const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
void OfficeDrawingML_ReadLineEnd(pugi::xml_node element, OfficeDmlLineEnd* end);
int32_t OfficeDrawingML_ReadCustomDash(pugi::xml_node element, OfficeDmlLine* line);
int32_t OfficeDrawingML_ReadEffectList(pugi::xml_node element, OfficeDmlEffects* effects,
                                       const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
// Blur, glow, the shadows, reflection and soft edge are flat records without pointers, so their
// readers return nothing. ReadFillOverlay returns a status because its nested fill can need
// memory.
void OfficeDrawingML_ReadBlur(pugi::xml_node element, OfficeDmlBlur* blur);
int32_t OfficeDrawingML_ReadFillOverlay(pugi::xml_node element, OfficeDmlFillOverlay* overlay,
                                        const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
void OfficeDrawingML_ReadGlow(pugi::xml_node element, OfficeDmlGlow* glow,
                              const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
void OfficeDrawingML_ReadInnerShadow(pugi::xml_node element, OfficeDmlInnerShadow* shadow,
                                     const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
void OfficeDrawingML_ReadOuterShadow(pugi::xml_node element, OfficeDmlOuterShadow* shadow,
                                     const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
void OfficeDrawingML_ReadPresetShadow(pugi::xml_node element, OfficeDmlPresetShadow* shadow,
                                      const OfficeDmlSchemeColors* scheme, uint32_t placeholder);
void OfficeDrawingML_ReadReflection(pugi::xml_node element, OfficeDmlReflection* reflection);
void OfficeDrawingML_ReadSoftEdge(pugi::xml_node element, OfficeDmlSoftEdge* softEdge);
// Releases what the record points to, not the record, since fills are embedded in shapes, lines,
// groups and canvases.
void OfficeDrawingML_FreeFill(OfficeDmlFill* fill);
void OfficeDrawingML_FreeLine(OfficeDmlLine* line);
void OfficeDrawingML_FreeEffects(OfficeDmlEffects* effects);

// Names are turned into an index once, when reading. Drawing then passes that index to
// PatternHatchStyle for the engine's hatch; PresetDashIndex and DashPenStyle split the work the
// same way for dashes.
int32_t OfficeDrawingML_PatternIndex(const char* name);
int32_t OfficeDrawingML_PatternHatchStyle(int32_t patternIndex);
int32_t OfficeDrawingML_PresetDashIndex(const char* name);
int32_t OfficeDrawingML_DashPenStyle(int32_t presetDash);
// The preset's dash and space lengths in line widths (at most 6); 0 for
// solid or an unknown preset.
int32_t OfficeDrawingML_PresetDashLengths(int32_t presetDash, double lengths[6]);
int32_t OfficeDrawingML_LineCap(const char* name);
int32_t OfficeDrawingML_PenAlignment(const char* name);
int32_t OfficeDrawingML_LineEndType(const char* name);
int32_t OfficeDrawingML_LineEndWidth(const char* name);
int32_t OfficeDrawingML_LineEndLength(const char* name);
int32_t OfficeDrawingML_TileFlip(const char* name);
int32_t OfficeDrawingML_RectAlignment(const char* name);
int32_t OfficeDrawingML_BlendMode(const char* name);
int32_t OfficeDrawingML_PresetShadowIndex(const char* name);

// None is 2, not 0, so a plain test for non-zero does not tell whether an end is drawn.
enum : int32_t {  // line end types
  kOfficeDmlEndArrow = 0, kOfficeDmlEndDiamond, kOfficeDmlEndNone, kOfficeDmlEndOval,
  kOfficeDmlEndStealth, kOfficeDmlEndTriangle,
};
// Medium is 0, so a zero-filled line end has the size DrawingML assumes when none is written.
enum : int32_t { kOfficeDmlEndMedium = 0, kOfficeDmlEndLarge = 1, kOfficeDmlEndSmall = 2 };
// These are not bit flags: X is 1 and Y is 3, while both together are 2. Compare with the names,
// as combining X and XY by bits would give Y.
enum : int32_t { kOfficeDmlFlipNone = 0, kOfficeDmlFlipX, kOfficeDmlFlipXY, kOfficeDmlFlipY };

// ---- shapes, groups, canvases ----

using OfficeDmlAdjustGuide = DmlAdjust;
using OfficeDmlGeomGuide = DmlGuide;

// cx and cy are the width and height, not a centre; x and y are the top left corner before
// rotation. A width of 914400 is one inch, or 96 pixels at 96 dpi.
struct OfficeDmlXfrm {
  int32_t rotation;  // 60000ths of a degree
  int32_t flipH, flipV;
  double cx, cy, x, y;  // EMU
};
// DrawingML insets that are left out are not zero but 91440 at left and right and 45720 at top and
// bottom, so a zero-filled record does not mean the same as an empty bodyPr.
struct OfficeDmlBodyProps {
  int32_t anchor, anchorCtr;
  int32_t bottomInset, topInset, leftInset, rightInset;  // EMU
  int32_t compatLineSpacing, forceAntiAlias, fromWordArt;
  int32_t horzOverflow;
  int32_t columnCount, rotation, rtlColumns, columnSpacing, spaceFirstLastPara, upright;
  int32_t vert, vertOverflow, wrap;
  int32_t shapeAutofit, normalAutofit;
  double fontScale, lineSpacingReduction;
};
// The values have a gap, bottom being 4, so they cannot index a table of three.
enum : int32_t { kOfficeDmlAnchorTop = 0, kOfficeDmlAnchorCtr = 1, kOfficeDmlAnchorBottom = 4 };
// In DrawingML vert turns the text 90 degrees clockwise and vert270 turns it 270 degrees.
enum : int32_t { kOfficeDmlVert = 3, kOfficeDmlVert270 = 4 };

// The adjust values are a fixed array inside the record, so they need no release of their own and
// cannot exceed kDmlAdjustCount.
struct OfficeDmlPresetGeometry {
  char name[kOfficeDmlNameCapacity];
  OfficeDmlAdjustGuide adjusts[kDmlAdjustCount];
};
// Arc is 0, so a zero-filled command already reads as an arc. The kind must be set explicitly, and
// -1 marks the absence of a command.
enum : int32_t {
  kOfficeDmlCmdArcTo = 0, kOfficeDmlCmdClose, kOfficeDmlCmdCubicBezTo, kOfficeDmlCmdLnTo,
  kOfficeDmlCmdMoveTo, kOfficeDmlCmdQuadBezTo, kOfficeDmlCmdNone = -1,
};
// An arc uses the radii and angles. The others use points: one for a move or a line, two for a
// quadratic curve, three for a cubic one, none for a close.
struct OfficeDmlPathCommand {
  int32_t kind;
  int32_t heightRadius, startAngle, sweepAngle, widthRadius;
  double points[3][2];
};
struct OfficeDmlPath {
  int32_t commandCount;
  OfficeDmlPathCommand* commands;
  int32_t stroke, filled, fillMode, extrusionOk;
  // Size of the path's own coordinate space, which is stretched to the shape: with w 200 on a
  // shape 100 pixels wide, x 50 lands at pixel 25.
  double h, w;
};
// Ownership is nested: the geometry holds the paths and each path its commands, so release has to
// work from the commands outwards.
struct OfficeDmlCustomGeometry {
  OfficeDmlGeomGuide* guides;
  int32_t guideCount;
  int32_t pathCount;
  OfficeDmlPath* paths;
  OfficeDmlAdjustGuide adjusts[kDmlAdjustCount];
  int32_t textRect[4];  // left, top, right, bottom in path units
};

// Selects presetGeometry, customGeometry or pictureFill in the shape. Preset is 0, so a freshly
// zeroed shape claims a preset while its presetGeometry is still null.
enum : int32_t { kOfficeDmlGeomPreset = 0, kOfficeDmlGeomCustom = 1, kOfficeDmlGeomPicture = 2 };

// Properties written on the shape and those from its theme style are kept side by side, so that
// present can decide between them when drawing. They are released separately, by FreeShapeProps
// and FreeStyleProps.
struct OfficeDmlShape {
  int32_t geometryKind;
  OfficeDmlFill fill;
  OfficeDmlLine line;
  OfficeDmlEffects effects;
  OfficeDmlXfrm xfrm;
  OfficeDmlFill styleFill;
  OfficeDmlLine styleLine;
  OfficeDmlEffects styleEffects;
  char styleFont[kOfficeDmlNameCapacity];
  uint32_t textColor, fillRefColor, lineRefColor, effectRefColor;
  OfficeDmlPresetGeometry* presetGeometry;
  OfficeDmlCustomGeometry* customGeometry;
  OfficeDmlBlipFill* pictureFill;
  int32_t hasTextBox;
  OfficeDmlBodyProps body;
  int32_t linked, linkedId, linkedSequence;
  // A pugi node is a bare handle into its document and owns nothing, so the parsed document must
  // stay alive and unchanged for as long as the shape is used.
  pugi::xml_node textBoxContent;
  int32_t textBoxId;
  double groupScaleX, groupScaleY;
};

struct OfficeDmlGroup;
// A child is either a shape or a nested group, so one pointer is expected to be set and the other
// null.
struct OfficeDmlGroupChild {
  OfficeDmlShape* shape;
  OfficeDmlGroup* group;
};
struct OfficeDmlGroup {
  int32_t childCount;
  OfficeDmlGroupChild* children;
  OfficeDmlXfrm xfrm;
  // The coordinate space of the children, mapped onto xfrm: with childCx 400 and xfrm.cx 200, a
  // child 100 wide appears 50 wide.
  double childCx, childCy, childX, childY;
  OfficeDmlFill fill;
  OfficeDmlEffects effects;
  double scaleX, scaleY;
};
// Has no transform of its own; its place and size come from the bounds given to DrawCanvas.
struct OfficeDmlCanvas {
  int32_t childCount;
  OfficeDmlGroupChild* children;
  OfficeDmlFill background;
  OfficeDmlEffects effects;
  OfficeDmlLine line;
};

// What the document behind a drawing does for it: pictures by relationship
// id and the paragraphs of text boxes. Results 1 or a failure status.
class OfficeDmlHost {
 public:
  virtual ~OfficeDmlHost() = default;
  // Loads into an uninitialised bitmap; width and height are the wanted size.
  virtual int32_t LoadPicture(const char* relationshipId, BITMAPHANDLE* bitmap, int32_t width,
                              int32_t height) = 0;
  // Gives the height the paragraphs need at this width, which has to be known before text can be
  // anchored: text 40 high in a box of 100 starts at 30 when centred and at 60 at the bottom.
  virtual int32_t MeasureTextBox(pugi::xml_node firstContent, double width, double* height) = 0;
  virtual int32_t DrawTextBox(pugi::xml_node firstContent, uint32_t textColor, double x, double y,
                              double width, double height) = 0;
};

// Both the settings and the result of reading. isGroup and isCanvas tell which of group and canvas
// applies, with shape for the rest. Fields marked caller have to be set beforehand: the prefixes
// and fonts for reading, the engine and host for drawing. Engine and host are plain pointers that
// must outlive their use here.
struct OfficeDmlGraphic {
  OfficeDmlShape* shape;
  int32_t isGroup;
  OfficeDmlGroup* group;
  int32_t isCanvas;
  OfficeDmlCanvas* canvas;
  OfficeDmlSchemeColors scheme;
  char majorFont[kOfficeDmlNameCapacity];  // caller
  char minorFont[kOfficeDmlNameCapacity];  // caller
  // Handles into the theme's document, which therefore must not be destroyed while they are still
  // in use.
  pugi::xml_node fillStyles, lineStyles, backgroundFillStyles, effectStyles, colorScheme;
  pugi::xml_node colorMapping;  // caller: w:clrSchemeMapping
  // Room for 9 characters and the terminating zero. Prefixes are held as data because a document
  // may bind a namespace to a prefix of its own choosing.
  char shapePrefix[10], groupPrefix[10], canvasPrefix[10], contentPrefix[10];  // caller
  // Borrowed, not owned. There is one slot for the whole graphic, so a nested group that sets it
  // hides the outer group's fill until the old pointer is put back.
  OfficeDmlFill* currentGroupFill;
  int32_t layoutDpi, deviceDpi;  // caller
  vkdrw::Engine* engine;         // caller
  int32_t measureOnly;           // caller
  OfficeDmlHost* host;           // caller
};

struct OfficeDmlBounds {
  double x, y, width, height;
};

// Reads the child of a graphic's data with the theme's elements (an empty
// node without a theme). 1, -1 out of memory, -9 nesting too deep.
int32_t OfficeDrawingML_ReadGraphic(OfficeDmlGraphic* graphic, pugi::xml_node element,
                                    pugi::xml_node themeElements);
int32_t OfficeDrawingML_ReadShape(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                  pugi::xml_node element);
// Style references are numbers into the theme's lists. In DrawingML a fill reference counts from
// 1, 0 means none, and values above 1000 pick a background fill: 1002 is the second entry of
// backgroundFillStyles.
int32_t OfficeDrawingML_ReadStyleRefs(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                      pugi::xml_node style);
int32_t OfficeDrawingML_ReadShapeProps(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                       pugi::xml_node spPr);
void OfficeDrawingML_ReadXfrm(pugi::xml_node xfrm, OfficeDmlXfrm* out);
int32_t OfficeDrawingML_ReadBodyProps(OfficeDmlBodyProps* body, pugi::xml_node bodyPr);
int32_t OfficeDrawingML_ReadPresetGeometry(pugi::xml_node prstGeom, OfficeDmlPresetGeometry* out);
// Adjust values come first, then guides, then paths, since each step may refer to names from those
// before. Guide formulas can also use the shape's width and height, so its transform must already
// be read.
int32_t OfficeDrawingML_ReadCustomGeometry(pugi::xml_node custGeom, OfficeDmlCustomGeometry* out,
                                           const OfficeDmlShape* shape);
// guides must have room for maximum entries; the limit keeps a long list in the document from
// running past the fixed array.
int32_t OfficeDrawingML_ReadAdjustList(pugi::xml_node avLst, OfficeDmlAdjustGuide* guides,
                                       int32_t maximum);
int32_t OfficeDrawingML_ReadGuideList(pugi::xml_node gdLst, OfficeDmlCustomGeometry* geometry,
                                      const OfficeDmlShape* shape);
// Operands resolve against the geometry's adjust values and guides.
int32_t OfficeDrawingML_ReadPathList(pugi::xml_node pathLst, OfficeDmlCustomGeometry* geometry,
                                     const OfficeDmlShape* shape, const DmlOperandScope& scope);
void OfficeDrawingML_ReadPathPoints(pugi::xml_node element, OfficeDmlPathCommand* command,
                                    const DmlOperandScope& scope);
// depth must grow by one for each nested group, as it is what keeps a deeply nested document from
// exhausting the stack.
int32_t OfficeDrawingML_ReadGroup(OfficeDmlGraphic* graphic, OfficeDmlGroup* group,
                                  pugi::xml_node element, int32_t depth);
int32_t OfficeDrawingML_ReadGroupProps(OfficeDmlGraphic* graphic, OfficeDmlGroup* group,
                                       pugi::xml_node grpSpPr);
int32_t OfficeDrawingML_ReadCanvas(OfficeDmlGraphic* graphic, OfficeDmlCanvas* canvas,
                                   pugi::xml_node element);
// The count sizes the children array, so it has to accept the same elements that are later stored
// there.
int32_t OfficeDrawingML_CountGroupChildren(pugi::xml_node element);
pugi::xml_node OfficeDrawingML_Child(pugi::xml_node node, const char* name);
pugi::xml_node OfficeDrawingML_ChildByPrefixedName(pugi::xml_node node, const char* prefix,
                                                   const char* name);
int32_t OfficeDrawingML_FindChar(const char* text, char c);
const char* OfficeDrawingML_AfterColon(const char* text);
void OfficeDrawingML_FreeGraphic(OfficeDmlGraphic* graphic);
// The functions taking a pointer to a pointer free the record itself and clear the caller's
// pointer. Those taking a single pointer, such as FreeGraphic and FreeShapeProps, empty a record
// that stays with its owner.
void OfficeDrawingML_FreeShape(OfficeDmlShape** shape);
void OfficeDrawingML_FreeGroup(OfficeDmlGroup** group);
void OfficeDrawingML_FreeCanvas(OfficeDmlCanvas** canvas);
void OfficeDrawingML_FreeCanvasIfAny(OfficeDmlCanvas** canvas);
void OfficeDrawingML_FreeShapeProps(OfficeDmlShape* shape);
void OfficeDrawingML_FreeStyleProps(OfficeDmlShape* shape);
void OfficeDrawingML_FreeCustomGeometry(OfficeDmlCustomGeometry** geometry);
void OfficeDrawingML_FreePathList(OfficeDmlCustomGeometry* geometry);
void OfficeDrawingML_FreePathListIfAny(OfficeDmlCustomGeometry* geometry);
void OfficeDrawingML_FreePathCommands(OfficeDmlPath* path);

// ---- drawing ----

struct OfficeDmlBrush {
  int32_t kind;
  uint32_t color;
  vkdrw::Brush* brush;
  int32_t hatch;
  uint32_t foreground;
  BITMAPHANDLE picture;  // allocated only for pictures
};
void OfficeDrawingML_FreeBrush(vkdrw::Engine* engine, OfficeDmlBrush* brush);

int32_t OfficeDrawingML_DrawGraphic(OfficeDmlGraphic* graphic, OfficeDmlBounds bounds);
int32_t OfficeDrawingML_DrawShape(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                  OfficeDmlBounds bounds);
int32_t OfficeDrawingML_DrawGroup(OfficeDmlGraphic* graphic, OfficeDmlGroup* group,
                                  OfficeDmlBounds bounds, int32_t depth);
int32_t OfficeDrawingML_DrawCanvas(OfficeDmlGraphic* graphic, OfficeDmlCanvas* canvas,
                                   OfficeDmlBounds bounds);
// Has to come before the children, which would otherwise be painted over.
int32_t OfficeDrawingML_DrawCanvasBackground(OfficeDmlGraphic* graphic, OfficeDmlCanvas* canvas,
                                             OfficeDmlBounds bounds);
int32_t OfficeDrawingML_MakeShapePen(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                     vkdrw::Pen** pen);
// Pen values of a line; dash receives dash and space lengths in line widths.
void OfficeDrawingML_LinePenParams(const OfficeDmlLine* line, double resolution, double* width,
                                   int32_t* style, uint32_t* color, std::vector<double>* dash);
uint32_t OfficeDrawingML_FillColor(const OfficeDmlFill* fill);
// Gradients and pictures are laid out to bounds, so a brush made for one shape does not suit
// another of a different place or size.
int32_t OfficeDrawingML_MakeShapeBrush(OfficeDmlGraphic* graphic, OfficeDmlFill* fill,
                                       OfficeDmlBrush* brush, OfficeDmlBounds bounds);
// Takes degrees, while xfrm.rotation is in 60000ths: 2700000 becomes 45. saved receives the
// transform in force before, and the caller must restore it or whatever is drawn next is turned as
// well.
int32_t OfficeDrawingML_BeginRotation(OfficeDmlGraphic* graphic, vkdrw::Matrix* saved,
                                      double degrees, OfficeDmlBounds bounds);
// textRect is an output here and an input of DrawTextBox, so the geometry has to be drawn before
// the text inside it.
int32_t OfficeDrawingML_DrawPresetShape(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                        const OfficeDmlPresetGeometry* geometry,
                                        OfficeDmlBrush* brush, vkdrw::Pen* pen, double* textRect,
                                        OfficeDmlBounds bounds);

// Pictures and text boxes.
int32_t OfficeDrawingML_DrawPicture(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                    vkdrw::Pen* pen, OfficeDmlBounds bounds);
int32_t OfficeDrawingML_PreparePicture(OfficeDmlGraphic* graphic, OfficeDmlBlipFill* fill,
                                       BITMAPHANDLE* target, OfficeDmlBounds bounds);
int32_t OfficeDrawingML_LoadPicture(OfficeDmlGraphic* graphic, OfficeDmlBlipFill* fill,
                                    BITMAPHANDLE* bitmap, int32_t width, int32_t height);
int32_t OfficeDrawingML_AdjustPicture(OfficeDmlBlipFill* fill, BITMAPHANDLE* bitmap);
// In a DrawingML duotone dark pixels move towards the first colour and light ones towards the
// second, so swapping the arguments inverts the picture's tones.
int32_t OfficeDrawingML_Duotone(BITMAPHANDLE* bitmap, uint32_t color1, uint32_t color2);
void OfficeDrawingML_BrightnessContrast(BITMAPHANDLE* bitmap, const OfficeDmlBlipFill* fill);
// resolution converts the EMU offsets of the fill to pixels: 457200 at 96 dpi is a shift of 48.
int32_t OfficeDrawingML_TilePicture(const OfficeDmlBlipFill* fill, BITMAPHANDLE* source,
                                    BITMAPHANDLE* target, int32_t resolution, double width,
                                    double height);
int32_t OfficeDrawingML_MirrorBitmap(BITMAPHANDLE* bitmap);
int32_t OfficeDrawingML_FlipBitmap(BITMAPHANDLE* bitmap);
int32_t OfficeDrawingML_DrawTextBox(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                    OfficeDmlBounds bounds, const double* textRect);
// Vertical text runs along the shape's height, so in a box 100 wide and 300 high the lines are up
// to 300 long. x and y are adjusted in place for the turned axes, and saved must be restored after
// the text.
int32_t OfficeDrawingML_RotateVerticalText(OfficeDmlGraphic* graphic, int32_t vert,
                                           vkdrw::Matrix* saved, double* x, double* y,
                                           int32_t anchor, double width, double height,
                                           double degrees, double measured,
                                           OfficeDmlBounds shapeBounds);
int32_t OfficeDrawingML_MeasureTextBox(OfficeDmlGraphic* graphic, pugi::xml_node content,
                                       double* height, double width);
int32_t OfficeDrawingML_DrawTextBoxContent(OfficeDmlGraphic* graphic, pugi::xml_node content,
                                           uint32_t color, double x, double y, double width,
                                           double height);

// Custom geometry and line ends.
int32_t OfficeDrawingML_DrawGeometryPaths(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                          const OfficeDmlCustomGeometry* geometry,
                                          OfficeDmlBrush* brush, vkdrw::Pen* pen,
                                          double* textRect, OfficeDmlBounds bounds);
int32_t OfficeDrawingML_DrawPictureInPath(OfficeDmlGraphic* graphic, OfficeDmlBrush* brush,
                                          vkdrw::GraphicsPath* path, OfficeDmlBounds bounds);
int32_t OfficeDrawingML_DrawConnectorEnds(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                          vkdrw::Pen* pen, OfficeDmlBounds bounds);
// The two points give the arrow its direction, so they must differ; coinciding points have none.
int32_t OfficeDrawingML_DrawOpenArrow(vkdrw::Engine* engine, vkdrw::Pen* pen, int32_t length,
                                      int32_t width, vkdrw::PointD from, vkdrw::PointD to);
int32_t OfficeDrawingML_DrawTriangleArrow(vkdrw::Engine* engine, vkdrw::Pen* pen, int32_t length,
                                          int32_t width, vkdrw::PointD from, vkdrw::PointD to);
// Changes the points in place. Flips act about the middle of bounds: with x 0 and width 100, a
// horizontal flip moves 10 to 90.
void OfficeDrawingML_TransformPoints(int32_t flipH, int32_t flipV, vkdrw::PointD* points,
                                     int32_t count, double degrees, OfficeDmlBounds bounds);
int32_t OfficeDrawingML_DrawLineEnd(OfficeDmlGraphic* graphic, vkdrw::Pen* pen,
                                    const OfficeDmlLineEnd* end, vkdrw::PointD from,
                                    vkdrw::PointD to);

#endif
