/* Drawing library (libvkdrw): the engine interface and the C entry points.
 *
 * vkdrw::Engine has 79 virtual slots (0-78) in a fixed order; other libraries
 * implement it and forward by slot, so the order below never changes.
 * Statuses are int32: 1 success (exactly 1), negative codes from vkstatus.h.
 * World units are pixels of the target scaled by the page unit, then by the
 * world transform. Em sizes are points: pixels = |em| * GetDpi() / 72. */
#ifndef VKDRW_H
#define VKDRW_H

#include "vkdrw_objects.h"

struct BITMAPHANDLE;

namespace vkdrw {

/* Engine kinds. The document core's recording engine has no page raster (the
   SVG engine, which has none either, shares its value). */
enum : int32_t { EngineKindRaster = 1, EngineKindDocCore = 10 };

/* Page units (SetPageMode). 0-2 map one world unit to one device pixel. */
enum : int32_t {
  PageWorld = 0, PageDisplay = 1, PagePixel = 2, PagePoint = 3, PageInch = 4, PageDocument = 5,
  PageMillimeter = 6,
};

/* Smoothing modes and rendering hints. */
enum : int32_t { SmoothingOff = 1, SmoothingOn = 2, TextHintPlain = 1, TextHintAntiAlias = 2 };

class VK_EXPORT Engine : public Disposable {
 public:
  ~Engine() override;                                                             /* 0, 1 */
  virtual int32_t GetEngineKind() = 0;                                            /* 4 */
  virtual int32_t Slot5() = 0;                                                    /* 5 GetPageMode */
  virtual int32_t Slot6(RectD* bounds) = 0;                                       /* 6 GetClipBounds (world) */
  virtual int32_t Slot7(const Color* color) = 0;                                  /* 7 Clear (clip honoured) */
  virtual int32_t Slot8(double x, double y) = 0;                                  /* 8 IsVisible: 1 inside clip */
  virtual int32_t Slot9(double dx, double dy) = 0;                                /* 9 TranslateTransform (prepend) */
  virtual int32_t Slot10(double sx, double sy) = 0;                               /* 10 ScaleTransform (prepend) */
  virtual int32_t Slot11(double degrees) = 0;                                     /* 11 RotateTransform (prepend) */
  virtual int32_t DisposeObject(Disposable* object) = 0;                          /* 12 */
  virtual int32_t CreatePen(Pen** out, const Color* color, int32_t dashStyle, double width) = 0; /* 13 */
  virtual int32_t CreateSolidBrush(SolidBrush** out, const Color* color) = 0;    /* 14 */
  virtual int32_t CreateLinearGradientBrush(LinearGradientBrush** out, const PointD* start,
                                            const PointD* end, const Color* startColor,
                                            const Color* endColor) = 0;          /* 15 */
  /* 16: angle in degrees, clockwise with y down; 0 runs left to right. A
   * non-zero option makes the angle follow the rectangle's aspect. */
  virtual int32_t CreateLinearGradientBrushFromRect(LinearGradientBrush** out, const RectD* rect,
                                                    const Color* startColor, const Color* endColor,
                                                    double angle, int32_t option = 0) = 0;
  /* 17: points = {start, end}; colours are 32-bit colour words. */
  virtual int32_t CreateLinearGradientBrushBlend(LinearGradientBrush** out, const PointD* points,
                                                 const uint32_t* colors, const double* positions,
                                                 int32_t count) = 0;
  virtual int32_t CreateHatchBrush(HatchBrush** out, int32_t hatchStyle, const Color* foreColor,
                                   const Color* backColor) = 0;                  /* 18 */
  virtual int32_t CreatePath(GraphicsPath** out) = 0;                            /* 19 */
  virtual double Slot20(double pointSize) = 0;                                   /* 20 font size in points -> em size */
  virtual int32_t CreateFontW(Font** out, FontCollection* collection, const wchar_t* family,
                              uint32_t style, double emSize) = 0;                /* 21 */
  virtual int32_t CreateFont(Font** out, FontCollection* collection, const char* family,
                             uint32_t style, double emSize) = 0;                 /* 22 */
  virtual int32_t CreateStringFormat(StringFormat** out, int32_t alignment, int32_t lineAlignment,
                                     int32_t flags) = 0;                         /* 23 */
  virtual int32_t DrawLine(Pen* pen, double x1, double y1, double x2, double y2) = 0; /* 24 */
  virtual int32_t DrawLinePoints(Pen* pen, const PointD* p1, const PointD* p2) = 0;   /* 25 */
  virtual int32_t DrawPath(Pen* pen, Brush* brush, GraphicsPath* path) = 0;           /* 26 */
  virtual int32_t DrawRectangle(Pen* pen, Brush* brush, double x, double y, double width,
                                double height) = 0;                              /* 27 */
  virtual int32_t DrawRectangleRect(Pen* pen, Brush* brush, const RectD* rect) = 0; /* 28 */
  virtual int32_t DrawRoundedRectangle(Pen* pen, Brush* brush, double x, double y, double width,
                                       double height, double cornerWidth,
                                       double cornerHeight) = 0;                 /* 29 */
  virtual int32_t DrawRoundedRectangleRect(Pen* pen, Brush* brush, const RectD* rect,
                                           double cornerWidth, double cornerHeight) = 0; /* 30 */
  virtual int32_t DrawEllipse(Pen* pen, Brush* brush, double x, double y, double width,
                              double height) = 0;                                /* 31 */
  virtual int32_t DrawEllipseRect(Pen* pen, Brush* brush, const RectD* rect) = 0; /* 32 */
  virtual int32_t DrawArc(Pen* pen, double x, double y, double width, double height,
                          double startAngle, double sweepAngle) = 0;             /* 33 */
  virtual int32_t DrawArcRect(Pen* pen, const RectD* rect, double startAngle,
                              double sweepAngle) = 0;                            /* 34 */
  virtual int32_t DrawPie(Pen* pen, Brush* brush, double x, double y, double width, double height,
                          double startAngle, double sweepAngle) = 0;             /* 35 */
  virtual int32_t DrawPieRect(Pen* pen, Brush* brush, const RectD* rect, double startAngle,
                              double sweepAngle) = 0;                            /* 36 */
  virtual int32_t DrawPolygon(Pen* pen, Brush* brush, const PointD* points, int32_t count,
                              int32_t fillMode) = 0;                             /* 37 */
  virtual int32_t DrawLines(Pen* pen, const PointD* points, int32_t count) = 0;   /* 38 */
  virtual int32_t DrawPointsWithTypes(Pen* pen, Brush* brush, const PointD* points,
                                      const int32_t* types, int32_t count,
                                      int32_t fillMode) = 0;                     /* 39 */
  virtual int32_t DrawPathData(Pen* pen, Brush* brush, PathData* data, int32_t fillMode) = 0; /* 40 */
  virtual int32_t DrawBezier(Pen* pen, const PointD* p1, const PointD* p2, const PointD* p3,
                             const PointD* p4) = 0;                              /* 41 */
  virtual int32_t DrawBeziers(Pen* pen, const PointD* points, int32_t count) = 0; /* 42 */
  virtual int32_t SetTransform(const Matrix* matrix) = 0;                        /* 43 */
  /* 44: the matrix applies first, then the current transform (prepend). */
  virtual int32_t ApplyTransform(const Matrix* matrix) = 0;
  virtual int32_t Slot45(const Matrix* matrix) = 0;                              /* 45 AppendTransform */
  virtual int32_t GetTransform(Matrix* out) = 0;                                 /* 46 */
  virtual int32_t ResetTransform() = 0;                                          /* 47 */
  virtual int32_t SetClipRect(const RectD* rect, int32_t mode) = 0;              /* 48 */
  virtual int32_t SetClipPath(GraphicsPath* path, int32_t mode) = 0;             /* 49 */
  virtual int32_t ResetClip() = 0;                                               /* 50 */
  virtual uint64_t SaveState() = 0;                                              /* 51: 0 = failure */
  virtual int32_t RestoreState(uint64_t stateId) = 0;                            /* 52 */
  /* 53: source rectangle in bitmap pixels, all zero = whole bitmap; opacity
   * 0..1 (negative = 1). -27 for a depth it cannot draw. */
  virtual int32_t DrawImage(BITMAPHANDLE* bitmap, const RectD* dest, const RectD* source,
                            double opacity) = 0;
  virtual int32_t DrawStringInRectW(const wchar_t* text, int32_t length, Font* font, Brush* brush,
                                    const RectD* layout, StringFormat* format) = 0; /* 54 */
  virtual int32_t DrawStringInRect(const char* text, int32_t length, Font* font, Brush* brush,
                                   const RectD* layout, StringFormat* format) = 0;  /* 55 */
  virtual int32_t DrawStringAtW(const wchar_t* text, int32_t length, Font* font, Brush* brush,
                                const PointD* origin, StringFormat* format) = 0; /* 56 */
  virtual int32_t DrawStringAt(const char* text, int32_t length, Font* font, Brush* brush,
                               const PointD* origin, StringFormat* format) = 0;  /* 57 */
  /* 58/59: the second text (link target, alternate text) is not drawn. */
  virtual int32_t DrawStringExW(const wchar_t* text, int32_t length, const wchar_t* extra,
                                Font* font, Brush* brush, const RectD* layout,
                                StringFormat* format) = 0;                       /* 58 */
  virtual int32_t DrawStringEx(const char* text, int32_t length, const char* extra, Font* font,
                               Brush* brush, const RectD* layout, StringFormat* format) = 0; /* 59 */
  virtual double GetDpi() = 0;                                                   /* 60 */
  virtual int32_t Slot61(double dpi) = 0;                                        /* 61 SetDpi */
  virtual int32_t SetRenderingHint(int32_t mode) = 0;                            /* 62 */
  virtual int32_t Slot63() = 0;                                                  /* 63 GetRenderingHint */
  virtual int32_t SetSmoothingMode(int32_t mode) = 0;                            /* 64 */
  virtual int32_t Slot65() = 0;                                                  /* 65 GetSmoothingMode */
  virtual int32_t SetPageMode(int32_t mode) = 0;                                 /* 66 page unit */
  virtual int32_t Slot67(double scale) = 0;                                      /* 67 SetPageScale */
  virtual double Slot68() = 0;                                                   /* 68 GetPageScale */
  /* 69: out = measured box (height < 1 when no whole line fits), counts =
   * characters fitted (a surrogate pair counts once), lines filled. */
  virtual int32_t MeasureStringLayoutW(const wchar_t* text, int32_t length, Font* font,
                                       const RectD* layout, StringFormat* format, RectD* out,
                                       int32_t* charsFitted, int32_t* linesFilled) = 0;
  virtual int32_t MeasureStringLayout(const char* text, int32_t length, Font* font,
                                      const RectD* layout, StringFormat* format, RectD* out,
                                      int32_t* charsFitted, int32_t* linesFilled) = 0; /* 70 */
  /* 71/72: size = {width, height} in world units; negative length = NUL-terminated. */
  virtual int32_t MeasureStringW(const wchar_t* text, int32_t length, Font* font, double* size) = 0;
  virtual int32_t MeasureString(const char* text, int32_t length, Font* font, double* size) = 0;
  /* 73: is any installed face able to show the character (1) or not (0). */
  virtual int32_t Slot73(void* fontMapper, uint32_t character, int32_t bold, int32_t italic,
                         uint32_t* sizeOut) = 0;
  /* 74: does the font cover the UTF-16 run: 1 / 0; -13 bad arguments. */
  virtual int32_t Slot74(Font* font, const uint16_t* units, int32_t count) = 0;
  /* 75: UTF-8 face name of an installed font covering the UTF-16 run. */
  virtual int32_t Slot75(const uint16_t* units, int32_t count, char* faceName, int32_t capacity) = 0;
  virtual int32_t Slot76() = 0; /* spare: -16 */
  virtual int32_t Slot77() = 0; /* spare: 0 */
  virtual int32_t Slot78() = 0; /* spare: -16 */

  int32_t GetPageMode() { return Slot5(); }
  int32_t GetClipBounds(RectD* bounds) { return Slot6(bounds); }
  int32_t Clear(const Color* color) { return Slot7(color); }
  int32_t SetDpi(double dpi) { return Slot61(dpi); }
  int32_t GetRenderingHint() { return Slot63(); }
  int32_t GetSmoothingMode() { return Slot65(); }
};

}  // namespace vkdrw

/* The default engine kind: 1. */
VK_API(int32_t) V_Drw_GetDefaultEngine(void);
/* Starts reading the font configuration on a thread of its own, for a
 * caller that knows text will soon be measured (a host opening an office
 * file while its plug-in loads); the first font request takes it. Once per
 * process; returns at once. */
VK_API(void) V_Drw_PrepareFonts(void);
/* An engine without a bitmap: measures, keeps state, accepts drawing. Kind
 * 1 only (others -16); *out is written only on success. */
VK_API(int32_t) V_Drw_Create(int32_t kind, vkdrw::Engine** out);
/* An engine drawing into a kernel bitmap of 1, 8, 24 or 32 bits per pixel
 * (-27 for other depths). The bitmap must outlive the engine. */
VK_API(int32_t) V_Drw_FromBitmap(int32_t kind, vkdrw::Engine** out, BITMAPHANDLE* bitmap);
/* Destroys any engine (virtual delete); null is ignored. Always 1. */
VK_API(int32_t) V_Drw_Destroy(vkdrw::Engine* engine);
VK_API(int32_t) V_Drw_GetFontManager(int32_t kind, vkdrw::FontManager** out);
/* A font of a name registered with the font manager (or any installed
 * family): pixel height = pointSize * resolution / units per inch, turned
 * into the engine's em size. */
VK_API(int32_t) V_Drw_Engine_NewFontA(vkdrw::Engine* engine, vkdrw::Font** out, const char* name,
                                      uint32_t style, double pointSize, double resolution);

/* SVG engines (kind 10): drawing calls become elements of a libvksvg
 * document (vksvg.h). Packed 44-byte request. */
#pragma pack(push, 1)
typedef struct VKDRWSVGREQUEST {
  uint32_t uReserved;            /* 0 */
  double dWidth, dHeight;        /* page in pixels */
  double dXResolution, dYResolution; /* dots per inch; 0 = 96 */
  uint32_t uFlags;               /* 256 */
  uint32_t uReserved2;           /* 0 */
} VKDRWSVGREQUEST;
#pragma pack(pop)
typedef struct VKSVGNODE* HVKSVGNODE;
/* A kind-10 engine and the document it draws into, both the caller's:
 * the engine is released with V_Draw_DestroySvgEngine, the document with
 * V_SvgFreeNode (in either order). Outputs are written only on success. */
VK_API(int32_t) V_Draw_ToSvg(vkdrw::Engine** outEngine, HVKSVGNODE* outTree, const VKDRWSVGREQUEST* request);
VK_API(int32_t) V_Draw_DestroySvgEngine(vkdrw::Engine* engine);
/* Record {12, zone index, first character index} for the text runs that
 * follow on this thread (written as vork:zone / vork:char); null clears. */
VK_API(int32_t) V_Draw_SetTextExtraParams(const int32_t* record);

#endif
