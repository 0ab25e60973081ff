/* Drawing library (libvkdrw): records and drawing-object interfaces.
 *
 * Every class here is a polymorphic interface whose virtual functions sit in
 * a fixed slot order (Itanium layout: the virtual destructor takes slots 0
 * and 1). Other libraries implement these interfaces too and forward by
 * slot, so never insert, remove or reorder a virtual function. Type
 * information is exported from libvkdrw.so so dynamic_cast works across
 * libraries. Objects are released with vkdrw::Engine::DisposeObject, never
 * with delete. */
#ifndef VKDRW_OBJECTS_H
#define VKDRW_OBJECTS_H

#include <stddef.h>
#include <stdint.h>

#include "vkexport.h"
#include "vkmatrix.h"

namespace vkdrw {

class Engine;

/* Colour record passed by pointer: {alpha, red, green, blue}. Getters return
 * the same four bytes as one little-endian word: a | r<<8 | g<<16 | b<<24. */
struct Color {
  uint8_t a, r, g, b;
};
static_assert(sizeof(Color) == 4, "colour record is 4 bytes");

/* Points {x, y}, rectangles {x, y, width, height} and the kernel's 56-byte
 * matrix record (row vectors: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy). */
using PointD = ::VK_POINTD;
using RectD = ::VK_RECTD;
using Matrix = ::VK_MATRIX;
static_assert(sizeof(PointD) == 16 && sizeof(RectD) == 32, "point/rect records");
static_assert(sizeof(Matrix) == 56, "matrix record is 56 bytes");

/* Font metrics in whole pixels at a resolution (Font::Slot10). */
struct FontMetrics {
  int32_t height;       /* [0] line spacing = ascent + descent + line gap */
  int32_t ascent;       /* [1] */
  int32_t descent;      /* [2] positive */
  int32_t reserved3;    /* [3] 0 */
  int32_t reserved4;    /* [4] 0 */
  int32_t typoAscent;   /* [5] typographic ascent (ascent when the font has none) */
  int32_t typoDescent;  /* [6] typographic descent, positive */
  int32_t avgCharWidth; /* [7] */
  int32_t maxCharWidth; /* [8] */
};
static_assert(sizeof(FontMetrics) == 36, "nine int32");

/* Per-character horizontal metrics in pixels; a + b + c = advance. */
struct AbcWidth {
  int32_t a, b, c;
};

/* Constants. */
enum : int32_t {
  /* font style bits */
  FontStyleBold = 1, FontStyleItalic = 2, FontStyleUnderline = 4, FontStyleStrikeout = 8,
  /* dash styles */
  DashSolid = 0, DashDash = 1, DashDot = 2, DashDashDot = 3, DashDashDotDot = 4, DashCustom = 5,
  /* line caps (Pen::Slot13/14) and joins (Pen::Slot11/12) */
  CapFlat = 0, CapSquare = 1, CapRound = 2,
  JoinMiter = 0, JoinBevel = 1, JoinRound = 2,
  /* pen alignment */
  PenAlignCenter = 0, PenAlignInset = 1,
  /* hatch styles */
  HatchCross = 0, HatchDiagonalCross = 1, HatchForwardDiagonal = 2 /* "/" */,
  HatchBackwardDiagonal = 3 /* "\" */, HatchHorizontal = 4, HatchVertical = 5,
  /* fill modes */
  FillAlternate = 0, FillWinding = 1,
  /* clip / path combine modes */
  CombineReplace = 0, CombineIntersect = 1, CombineUnion = 2, CombineXor = 3, CombineExclude = 4,
  /* path point types; bit 0 closes the figure after the point */
  PathTypeStart = 1, PathTypeLine = 2, PathTypeBezier = 4, PathTypeMove = 6, PathTypeCloseBit = 1,
  /* string format: alignments (options 1 and 2) and flags (option 3) */
  AlignNear = 0, AlignCenter = 1, AlignFar = 2, AlignBaseline = 4,
  FormatMeasureTrailingSpaces = 0x4, FormatNoWrap = 0x8, FormatLineLimit = 0x10, FormatNoClip = 0x20,
  FormatEndMark = 0x40,
  /* GetFontData table numbers */
  FontTableHead = 0, FontTableHhea = 1, FontTableLoca = 2, FontTableMaxp = 3, FontTableCvt = 4,
  FontTablePrep = 5, FontTableGlyf = 6, FontTableHmtx = 7, FontTableFpgm = 8, FontTableName = 9,
  FontTableOs2 = 10, FontTableCmap = 11, FontTableWholeFont = 12, FontTablePost = 13,
};

/* Root of every drawing object and of the engine. */
class VK_EXPORT Disposable {
 public:
  virtual ~Disposable();                    /* 0, 1 */
  virtual void* GetUserData() = 0;          /* 2 */
  virtual void SetUserData(void* data) = 0; /* 3 */
};

class VK_EXPORT Pen : public Disposable {
 public:
  ~Pen() override;
  virtual uint32_t GetColor() = 0;                                     /* 4 */
  virtual int32_t Slot5(const Color* color) = 0;                       /* 5 SetColor */
  virtual double GetWidth() = 0;                                       /* 6 */
  virtual int32_t Slot7(double width) = 0;                             /* 7 SetWidth */
  virtual int32_t GetDashStyle() = 0;                                  /* 8 */
  virtual int32_t Slot9(int32_t dashStyle) = 0;                        /* 9 SetDashStyle */
  virtual int32_t SetDashPattern(const double* pattern, int32_t count) = 0; /* 10, lengths in pen widths */
  virtual int32_t Slot11() = 0;                                        /* 11 GetLineJoin */
  virtual int32_t Slot12(int32_t join) = 0;                            /* 12 SetLineJoin */
  virtual int32_t Slot13() = 0;                                        /* 13 GetLineCap */
  virtual int32_t Slot14(int32_t cap) = 0;                             /* 14 SetLineCap */

  int32_t SetColor(const Color* color) { return Slot5(color); }
  int32_t SetWidth(double width) { return Slot7(width); }
  int32_t SetDashStyle(int32_t style) { return Slot9(style); }
  int32_t GetLineJoin() { return Slot11(); }
  int32_t SetLineJoin(int32_t join) { return Slot12(join); }
  int32_t GetLineCap() { return Slot13(); }
  int32_t SetLineCap(int32_t cap) { return Slot14(cap); }
  /* Alignment has no slot: only pens of libvkdrw keep it (others: -16). */
  int32_t SetAlignment(int32_t alignment);
  int32_t GetAlignment();
};

class VK_EXPORT Brush : public Disposable {
 public:
  ~Brush() override;
  /* 4: colour of a solid brush; hatch brushes give the fore colour, gradients
   * the start colour. */
  virtual uint32_t GetColor();
};

class VK_EXPORT SolidBrush : public Brush {
 public:
  ~SolidBrush() override;
  uint32_t GetColor() override = 0;             /* 4 */
  virtual int32_t Slot5(const Color* color) = 0; /* 5 SetColor */
  int32_t SetColor(const Color* color) { return Slot5(color); }
};

class VK_EXPORT HatchBrush : public Brush {
 public:
  ~HatchBrush() override;
};

class VK_EXPORT LinearGradientBrush : public Brush {
 public:
  ~LinearGradientBrush() override;
};

class VK_EXPORT Font : public Disposable {
 public:
  ~Font() override;
  virtual uint32_t Slot4() = 0;                                               /* 4 GetStyle */
  virtual int32_t GetFamilyNameW(wchar_t* buffer, int32_t capacity) = 0;      /* 5 */
  virtual int32_t GetFamilyName(char* buffer, int32_t capacity) = 0;          /* 6 UTF-8 */
  virtual int32_t Slot7(char* buffer, int32_t capacity) = 0;                  /* 7 GetFaceName, UTF-8 */
  /* 8 GetFontFile: null buffer -> size of the whole file; else copies up to
   * size bytes and returns the count; 0xFFFFFFFF on failure. */
  virtual uint32_t Slot8(void* buffer, uint32_t size) = 0;
  virtual double Slot9() = 0;                                                 /* 9 GetEmSize (points) */
  virtual FontMetrics Slot10(Engine* engine, double dpi) = 0;                 /* 10 GetMetrics */
  virtual int32_t Slot11(Engine* engine) = 0;                                 /* 11 GetUnitsPerEm */
  /* 12 GetGlyphIndices: one glyph per 32-bit element; a UTF-16 surrogate pair
   * in two elements gives the glyph in the first and 0 in the second. */
  virtual int32_t Slot12(Engine* engine, const wchar_t* text, int32_t count, uint16_t* glyphs) = 0;
  /* 13 GetCharWidths: 256 advances in design units for the codes 0..255. */
  virtual int32_t Slot13(Engine* engine, uint16_t* widths256) = 0;
  /* 14 GetCharABCWidths for the characters first..last, in pixels at the
   * font's size and the engine's resolution. */
  virtual int32_t Slot14(Engine* engine, uint32_t first, uint32_t last, AbcWidth* out) = 0;
  /* 15 GetFontData: table number (FontTable*), read position, buffer or null,
   * length in/out. Null buffer -> *length = bytes from position to the end. */
  virtual int32_t Slot15(Engine* engine, uint32_t table, uint32_t position, void* buffer,
                         uint32_t* length) = 0;
  /* 16 GetCharAdvances for first..last into advances[last-first+1]:
   * option 0 = world units at the engine's resolution, 1 = design units. */
  virtual int32_t Slot16(Engine* engine, uint32_t first, uint32_t last, double* advances,
                         int32_t option) = 0;
  /* 17 covers every character of the text: 1 yes, 0 no (surrogates paired). */
  virtual int32_t Slot17(Engine* engine, const wchar_t* text, int32_t count) = 0;
  virtual int32_t HasFamilyNameW(const wchar_t* family) = 0;                  /* 18 */
  virtual int32_t HasFamilyName(const char* family) = 0;                      /* 19 */
  virtual double Slot20(Engine* engine) = 0;                                  /* 20 GetHeight (line spacing, world units) */

  uint32_t GetStyle() { return Slot4(); }
  int32_t GetFaceName(char* buffer, int32_t capacity) { return Slot7(buffer, capacity); }
  uint32_t GetFontFile(void* buffer, uint32_t size) { return Slot8(buffer, size); }
  double GetEmSize() { return Slot9(); }
  FontMetrics GetMetrics(Engine* engine, double dpi) { return Slot10(engine, dpi); }
  FontMetrics GetTextMetrics(Engine* engine, double dpi) { return Slot10(engine, dpi); }
  int32_t GetUnitsPerEm(Engine* engine) { return Slot11(engine); }
  int32_t GetGlyphIndices(Engine* e, const wchar_t* text, int32_t count, uint16_t* glyphs) {
    return Slot12(e, text, count, glyphs);
  }
  int32_t GetCharWidths(Engine* engine, uint16_t* widths256) { return Slot13(engine, widths256); }
  int32_t GetCharABCWidths(Engine* e, uint32_t first, uint32_t last, AbcWidth* out) {
    return Slot14(e, first, last, out);
  }
  int32_t GetFontData(Engine* e, uint32_t table, uint32_t position, void* buffer, uint32_t* length) {
    return Slot15(e, table, position, buffer, length);
  }
  int32_t GetCharAdvances(Engine* e, uint32_t first, uint32_t last, double* advances, int32_t option) {
    return Slot16(e, first, last, advances, option);
  }
  int32_t CoversText(Engine* e, const wchar_t* text, int32_t count) { return Slot17(e, text, count); }
  double GetHeight(Engine* engine) { return Slot20(engine); }
};

class VK_EXPORT StringFormat : public Disposable {
 public:
  ~StringFormat() override;
  virtual int32_t Slot4(int32_t alignment) = 0; /* 4 SetAlignment (option 1) */
  virtual int32_t Slot5() = 0;                  /* 5 GetAlignment */
  virtual int32_t Slot6(int32_t alignment) = 0; /* 6 SetLineAlignment (option 2) */
  virtual int32_t Slot7() = 0;                  /* 7 GetLineAlignment */
  virtual int32_t Slot8(int32_t flags) = 0;     /* 8 SetFlags (option 3) */
  virtual int32_t Slot9() = 0;                  /* 9 GetFlags */

  int32_t SetAlignment(int32_t v) { return Slot4(v); }
  int32_t GetAlignment() { return Slot5(); }
  int32_t SetLineAlignment(int32_t v) { return Slot6(v); }
  int32_t GetLineAlignment() { return Slot7(); }
  int32_t SetFlags(int32_t v) { return Slot8(v); }
  int32_t GetFlags() { return Slot9(); }
};

class VK_EXPORT PathData : public Disposable {
 public:
  ~PathData() override;
  virtual int32_t GetCount() = 0;          /* 4 */
  virtual const PointD* GetPoints() = 0;   /* 5 */
  virtual const int32_t* GetTypes() = 0;   /* 6 */
};

class VK_EXPORT GraphicsPath : public Disposable {
 public:
  ~GraphicsPath() override;
  virtual int32_t GetFillMode() = 0;                                           /* 4 */
  virtual int32_t Slot5() = 0;                                                 /* 5 StartFigure */
  virtual int32_t Slot6() = 0;                                                 /* 6 CloseFigure */
  virtual int32_t Slot7(int32_t fillMode) = 0;                                 /* 7 SetFillMode */
  virtual int32_t AddLine(double x1, double y1, double x2, double y2) = 0;     /* 8 */
  virtual int32_t AddLinePoints(const PointD* p1, const PointD* p2) = 0;       /* 9 */
  virtual int32_t AddArc(double x, double y, double width, double height, double startAngle,
                         double sweepAngle) = 0;                               /* 10 */
  virtual int32_t AddArcRect(const RectD* rect, double startAngle, double sweepAngle) = 0; /* 11 */
  virtual int32_t Slot12(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4) = 0;                            /* 12 AddBezier */
  virtual int32_t Slot13(const PointD* points, int32_t count) = 0;             /* 13 AddLines */
  virtual int32_t Slot14(const PointD* points, int32_t count) = 0;             /* 14 AddPolygon */
  virtual int32_t Slot15(const PointD* points, int32_t count) = 0;             /* 15 AddBeziers */
  virtual int32_t Slot16(double x, double y, double width, double height) = 0; /* 16 AddEllipse */
  virtual int32_t Slot17(const RectD* rect) = 0;                               /* 17 AddEllipseRect */
  virtual int32_t AddRectangle(double x, double y, double width, double height) = 0; /* 18 */
  virtual int32_t AddRectangleRect(const RectD* rect) = 0;                     /* 19 */
  /* 20-23 AddString: glyph outlines placed like DrawStringAt / DrawStringInRect. */
  virtual int32_t Slot20(Engine* engine, const wchar_t* text, int32_t length, Font* font,
                         const PointD* origin, StringFormat* format) = 0;      /* 20 wide, at a point */
  virtual int32_t Slot21(Engine* engine, const char* text, int32_t length, Font* font,
                         const PointD* origin, StringFormat* format) = 0;      /* 21 UTF-8, at a point */
  virtual int32_t Slot22(Engine* engine, const wchar_t* text, int32_t length, Font* font,
                         const RectD* layout, StringFormat* format) = 0;       /* 22 wide, in a rectangle */
  virtual int32_t Slot23(Engine* engine, const char* text, int32_t length, Font* font,
                         const RectD* layout, StringFormat* format) = 0;       /* 23 UTF-8, in a rectangle */
  virtual int32_t AddPoints(const PointD* points, const int32_t* types, int32_t count) = 0; /* 24 */
  virtual int32_t AddPathData(PathData* data) = 0;                             /* 25 */
  virtual int32_t GetPathData(PathData** out) = 0;                             /* 26 */
  /* 27 GetBounds: world bounds after the matrix (or none), widened by the pen (or none). */
  virtual int32_t Slot27(RectD* bounds, const Matrix* matrix, Pen* pen) = 0;
  virtual int32_t Slot28(double x, double y) = 0;                              /* 28 IsVisible: 1 inside */
  virtual int32_t Slot29(Pen* pen, double x, double y) = 0;                    /* 29 IsOutlineVisible */
  virtual int32_t CombinePath(Engine* engine, GraphicsPath* other, int32_t mode) = 0; /* 30 */

  int32_t StartFigure() { return Slot5(); }
  int32_t CloseFigure() { return Slot6(); }
  int32_t SetFillMode(int32_t mode) { return Slot7(mode); }
  int32_t AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                    double y4) {
    return Slot12(x1, y1, x2, y2, x3, y3, x4, y4);
  }
  int32_t AddLines(const PointD* p, int32_t n) { return Slot13(p, n); }
  int32_t AddPolygon(const PointD* p, int32_t n) { return Slot14(p, n); }
  int32_t AddBeziers(const PointD* p, int32_t n) { return Slot15(p, n); }
  int32_t AddEllipse(double x, double y, double w, double h) { return Slot16(x, y, w, h); }
  int32_t AddEllipseRect(const RectD* r) { return Slot17(r); }
  int32_t AddPointsWithTypes(const PointD* p, const int32_t* t, int32_t n) { return AddPoints(p, t, n); }
  int32_t AddStringW(Engine* e, const wchar_t* s, int32_t n, Font* f, const PointD* o, StringFormat* fmt) {
    return Slot20(e, s, n, f, o, fmt);
  }
  int32_t AddString(Engine* e, const char* s, int32_t n, Font* f, const PointD* o, StringFormat* fmt) {
    return Slot21(e, s, n, f, o, fmt);
  }
  int32_t GetBounds(RectD* bounds, const Matrix* m, Pen* pen) { return Slot27(bounds, m, pen); }
  int32_t IsVisible(double x, double y) { return Slot28(x, y); }
  int32_t IsOutlineVisible(Pen* pen, double x, double y) { return Slot29(pen, x, y); }
  /* Replaces every curve by line segments (flatness in world units, <= 0
   * picks 0.25). Only paths of libvkdrw: others give -16. */
  int32_t Flatten(const Matrix* matrix, double flatness);
};

class VK_EXPORT FontCollection {
 public:
  virtual ~FontCollection();
  virtual int32_t AddFontFile(const char* path) = 0;                 /* every face of the file */
  virtual int32_t AddFontMemory(const void* data, size_t size) = 0;  /* copied */
  virtual int32_t GetFamilyCount() = 0;
  virtual int32_t GetFamilyName(int32_t index, char* buffer, int32_t capacity) = 0;
};

/* Process-wide, one per engine kind; never released by callers. */
class VK_EXPORT FontManager {
 public:
  virtual ~FontManager();
  virtual int32_t CreateFontCollection(const char* name, FontCollection** out) = 0;
  virtual int32_t DisposeFontCollection(FontCollection* collection) = 0;
  /* Registers a font file under a name that CreateFont then resolves first
   * (temporary fonts, soft fonts); the same name again replaces it. */
  virtual int32_t RegisterFontFile(const char* name, const char* path) = 0;
  virtual int32_t UnregisterFont(const char* name) = 0;
  /* Face that the name resolves to ("SYSTEM" included), UTF-8. */
  virtual int32_t GetFaceNameFor(const wchar_t* family, char* buffer, int32_t capacity) = 0;
  virtual double GetUnitsPerInch() = 0; /* 72 */
};

}  // namespace vkdrw

#endif
