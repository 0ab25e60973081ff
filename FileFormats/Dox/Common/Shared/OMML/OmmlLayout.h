// The routines behind the math zone entries: fonts and runs, big symbols,
// list walkers and the measure and draw routine of every construct. Positions
// are pixels of the engine drawn on; y is a baseline.
#ifndef VK_OMML_LAYOUT_H
#define VK_OMML_LAYOUT_H

#include <cstdint>

#include "DrawOMML.h"
#include "DrawText.h"

// Sizes in half-points beyond the largest the format allows are taken as
// that largest one, so a hostile size cannot ask for giant fonts or bitmaps.
constexpr int32_t kOmmlMaxHalfPoints = 3276;
// Symbol pictures are resampled up to this many pixels a side; bigger ones
// are scaled by the engine while drawing.
constexpr int32_t kOmmlMaxPictureSide = 4096;
// Characters of a run laid out; the rest of an absurdly long run is dropped.
constexpr int32_t kOmmlMaxRunChars = 65536;

// Scales of script lists (scriptPercentScaleDown and
// scriptScriptPercentScaleDown in hundredths).
constexpr double kOmmlScriptScale = 0.73;
constexpr double kOmmlDegreeScale = 0.60;

// The default math face is not installed on the systems this runs on; its
// elements are drawn in this installed math face, whose metrics are close
// (the engine's own fallback picks faces with very tall line boxes).
constexpr const char* kOmmlDefaultMathFace = "Cambria Math";
constexpr const char* kOmmlMathFaceStandIn = "Noto Sans Math";
// The asked face's typographic ascent and descent in ems.
constexpr double kOmmlMathFaceAscent = 0.78;
constexpr double kOmmlMathFaceDescent = 0.22;

// A size of an element clamped to 0..kOmmlMaxHalfPoints (enlarged sizes to
// four times that).
int32_t Omml_ClampSize(int64_t halfPoints, int32_t factor = 1);
// Constant c of a 2048-unit em in pixels for a size in half-points.
double Omml_Px(const OmmlZone* zone, double c, int32_t size);
// The same with the whole points of the size (bars and border boxes).
double Omml_PxPoints(const OmmlZone* zone, double c, int32_t size);

// ---- fonts, characters and runs ----
// Text metrics and widths of short texts on the zone's measuring engine are
// kept for the length of one zone measure or draw: long runs and big arrays
// repeat few characters in few fonts.
class OmmlWorkspace {
 public:
  explicit OmmlWorkspace(OmmlZone* zone);
  ~OmmlWorkspace();
  OmmlWorkspace(const OmmlWorkspace&) = delete;
  OmmlWorkspace& operator=(const OmmlWorkspace&) = delete;

 private:
  OmmlZone* zone_;
  void* previous_;
};
void Omml_GetTextMetrics(vkdrw::Engine* engine, const OmmlZone* zone, const DrawFontDesc* desc,
                         DrawTextMetrics* out);
double Omml_TextWidth(vkdrw::Engine* engine, const OmmlZone* zone, const char* text,
                      int32_t length, const DrawFontDesc* desc);
// The right edge of what the engine shows, in its current world space
// (infinite when it cannot tell); drawing stops past it.
double Omml_VisibleRight(vkdrw::Engine* engine);

void Omml_MakeFontDesc(DrawFontDesc* out, const OmmlRunProps* props, const OmmlRunBase* base,
                       double dpi);
void Omml_SetFontSize(DrawFontDesc* desc, int32_t halfPoints, double dpi);
double Omml_TextBaselineOffset(vkdrw::Engine* engine, const OmmlZone* zone,
                               const DrawFontDesc* desc);
int32_t Omml_MeasureChar(vkdrw::Engine* engine, const char* text, const DrawFontDesc* desc,
                         DrawTextSize* out, const OmmlZone* zone = nullptr);
// Baseline-anchored math text at (x, y + offset); nothing for an empty font.
int32_t Omml_DrawText(vkdrw::Engine* engine, const char* text, int32_t length,
                      const DrawFontDesc* desc, uint32_t colour, double x, double y,
                      int32_t lineAlignment);

// A straight line with a solid pen of the width in the colour (0xAABBGGRR);
// the pen is released again.
int32_t Omml_DrawRule(vkdrw::Engine* engine, uint32_t colour, double width, double x1, double y1,
                      double x2, double y2);

uint32_t Omml_Utf8Decode(const uint8_t* bytes, int32_t length);
int32_t Omml_Utf8Encode(uint32_t codePoint, char* out);
int32_t Omml_Utf8CharLength(const uint8_t* bytes, int32_t remaining);
int32_t Omml_StyleLetter(uint32_t letter, int32_t sty, char* out);
int32_t Omml_MapDoubleStruckLetter(uint32_t codePoint, int32_t sty, char* out);
bool Omml_CharEquals(const char* text, uint32_t codePoint);
bool Omml_IsIntegral(const char* text);

int32_t Omml_MeasureRun(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                        OmmlRun* run, int32_t notFirst, int32_t* operatorState);
int32_t Omml_DrawRun(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list, OmmlRun* run,
                     int32_t notFirst, int32_t* operatorState, double x, double y);

// ---- big symbols and enlarged characters ----
// 1 with the size, or 2 when the character has no picture.
int32_t Omml_SymbolPictureSize(const char* text, DrawTextSize* out, int32_t grow, double wanted,
                               double dpi, double smallest);
int32_t Omml_DrawSymbolPicture(vkdrw::Engine* engine, OmmlZone* zone, const char* text,
                               DrawTextSize* out, int32_t grow, double x, double y,
                               double wanted, double dpi, double smallest);
int32_t Omml_ScaledFontSize(int32_t size, double charHeight, double cover);
int32_t Omml_NaryFontSize(vkdrw::Engine* engine, OmmlZone* zone, const OmmlNary* nary,
                          double baseHeight);
int32_t Omml_DrawLargeChar(vkdrw::Engine* engine, OmmlZone* zone, const OmmlRunBase* base,
                           double elementHeight, const char* text, DrawTextSize* out,
                           int32_t keepSize, double x, double y);

// ---- lists ----
int32_t Omml_MeasureList(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list);
int32_t Omml_DrawList(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list, double x,
                      double y);
// Ends a measure: stores W x s and H x s, raises the list's ascent and height
// and adds the width.
void Omml_FinishMeasure(OmmlElementList* list, double w, double h, double a, double* width,
                        double* height, bool raiseAscent = true);
// Sets the child's scale and measures it; a null child is fine.
int32_t Omml_MeasureChild(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* child,
                          double scale);
int32_t Omml_DrawChild(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* child, double x,
                       double y);

// ---- constructs: measure (engine, zone, enclosing list, element) and draw
// (engine, zone, element, enclosing list, x, baseline y) ----
#define OMML_CONSTRUCT(Name, Type)                                                           \
  int32_t Omml_Measure##Name(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,  \
                             Type* element);                                                 \
  int32_t Omml_Draw##Name(vkdrw::Engine* engine, OmmlZone* zone, Type* element,              \
                          const OmmlElementList* list, double x, double y);
OMML_CONSTRUCT(Accent, OmmlAccent)
OMML_CONSTRUCT(Bar, OmmlBar)
OMML_CONSTRUCT(Box, OmmlBox)
OMML_CONSTRUCT(BorderBox, OmmlBorderBox)
OMML_CONSTRUCT(Phantom, OmmlPhantom)
OMML_CONSTRUCT(Fraction, OmmlFraction)
OMML_CONSTRUCT(Function, OmmlFunction)
OMML_CONSTRUCT(GroupChar, OmmlGroupChar)
OMML_CONSTRUCT(LowerLimit, OmmlLimit)
OMML_CONSTRUCT(UpperLimit, OmmlLimit)
OMML_CONSTRUCT(SubScript, OmmlSub)
OMML_CONSTRUCT(SupScript, OmmlSup)
OMML_CONSTRUCT(SubSupScript, OmmlSubSup)
OMML_CONSTRUCT(PreScript, OmmlSubSup)
OMML_CONSTRUCT(Delimiter, OmmlDelimiter)
OMML_CONSTRUCT(Nary, OmmlNary)
OMML_CONSTRUCT(Radical, OmmlRadical)
OMML_CONSTRUCT(EqArray, OmmlEqArray)
OMML_CONSTRUCT(Matrix, OmmlMatrix)
#undef OMML_CONSTRUCT

int32_t Omml_MeasureMatrixRow(vkdrw::Engine* engine, OmmlZone* zone, OmmlMatrix* matrix,
                              int32_t row);
int32_t Omml_DrawMatrixRow(vkdrw::Engine* engine, OmmlZone* zone, OmmlMatrix* matrix,
                           int32_t row, double x, double y);

#endif
