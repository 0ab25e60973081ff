// Drawing of the floating objects of a DOC page: pictures from the reader's
// temporary files, shapes by type, group children with their linked text
// boxes, text-box stories, WordArt and arrowheads, through small primitives
// that turn a shape's line and fill into a pen and a brush.
#ifndef VK_DOC_SHAPE_DRAWING_H
#define VK_DOC_SHAPE_DRAWING_H

#include <cstdint>

#include "DocShapes.h"
#include "DrawText.h"
#include "vkfil.h"

struct DocPageContext;
struct DocDrawTarget;
struct DocStory;
struct BITMAPHANDLE;

// A shape's fill: kind 0 none, 9 white, any other solid; colour 0x00BBGGRR.
struct DocShapeFill {
  int32_t kind;
  int32_t color;
  double opacity;
};

// A shape's outline: width in pixels (0 draws one pixel wide), dash kind
// 0 solid and 1-6 the preset dashes, custom dash lengths in pen widths.
struct DocShapeLine {
  int32_t on;
  double width;
  int32_t dashing;
  int32_t color;
  int32_t dashCount;
  const uint32_t* dashes;
};

// A freeform in pixels: kind 0 open polyline, 1 closed polygon, 2 and more
// drawn by its segments.
struct DocFreeform {
  int32_t kind;
  const DocVertex* vertices;
  int32_t vertexCount;  // what the vertex array holds
  const DocPathSegment* segments;
  int32_t segmentCount;
  DocShapeLine line;
  int32_t fillOn;
  int32_t fillColor;
};

// The box (left, top, right, bottom) in page pixels.
struct DocShapeBox {
  double left, top, right, bottom;
};

DocShapeFill DocShapes_FillOf(const DocShapeStyle& style);
DocShapeLine DocShapes_LineOf(const DocShapeStyle& style);

// Pens and brushes; none (and 1) for an outline that is off or no fill.
int32_t DocShapes_MakeBrush(vkdrw::Engine* engine, const DocShapeFill* fill, vkdrw::Brush** out);
int32_t DocShapes_MakePen(vkdrw::Engine* engine, const DocShapeLine* line, vkdrw::Pen** out);

// Primitives: each disposes its pen and brush and answers the status
// callback after a drawing result of 1, else the drawing result.
int32_t DocShapes_DrawRect(DocPageContext* page, const DocShapeFill* fill, const DocShapeBox* box,
                           const DocShapeLine* line);
int32_t DocShapes_DrawPreset(DocPageContext* page, const DocShapeFill* fill, const int32_t* adjust, int32_t shapeType,
                             DocShapeBox* textBox, const DocShapeBox* box, const DocShapeLine* line);
int32_t DocShapes_DrawRoundRect(DocPageContext* page, const DocShapeFill* fill, int32_t adjust, DocShapeBox* textBox,
                                const DocShapeBox* box, const DocShapeLine* line);
int32_t DocShapes_DrawEllipse(DocPageContext* page, const DocShapeFill* fill, const DocShapeBox* box,
                              const DocShapeLine* line);
int32_t DocShapes_DrawLine(DocPageContext* page, const DocShapeLine* line, double x1, double y1, double x2,
                           double y2);
// Ends the path where the vertices run out.
int32_t DocShapes_DrawPath(DocPageContext* page, const DocFreeform* freeform);
int32_t DocShapes_DrawPolygon(DocPageContext* page, const DocFreeform* freeform);

// One end of a line: its line-end kind (0 none, 1 triangle, 2 stealth,
// 3 diamond, 4 oval, 5 open, any other a triangle) and its size classes
// (width 0 narrow, 1 medium, 2 wide; length 0 short, 1 medium, 2 long).
struct DocArrowEnd {
  int32_t type;
  int32_t width;
  int32_t length;
};

DocArrowEnd DocShapes_EndArrowOf(const DocShapeStyle& style);
DocArrowEnd DocShapes_StartArrowOf(const DocShapeStyle& style);

// A head's width across the line and length along it, in pixels: 2, 3 or
// 5 line widths by class (others medium), a line thinner than 2 points at
// the dpi counting as 2 points.
void DocShapes_ArrowSize(const DocShapeLine* line, const DocArrowEnd* end, int32_t dpi, double* width,
                         double* length);
// How far short of its end point the line stops so that the head covers
// its end: 0 for no head and for the centred diamond and oval.
double DocShapes_ArrowInset(const DocShapeLine* line, const DocArrowEnd* end, int32_t dpi);

// The head of the end at (x2, y2), pointing along the line from (x1, y1):
// filled in the line colour without an outline, its tip on (x2, y2); the
// diamond and the oval centred there. Nothing for a line of no length.
int32_t DocShapes_DrawArrowEnd(vkdrw::Engine* engine, double x1, double y1, double x2, double y2, int32_t dpi,
                               const DocShapeLine* line, const DocArrowEnd* end);
// The same with medium width and length.
int32_t DocShapes_DrawArrowhead(vkdrw::Engine* engine, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dpi,
                                const DocShapeLine* line, int32_t endType);
// A straight line from (x0, y0) to (x1, y1) with the style's heads: the
// line stops where each head covers it, then the end head at (x1, y1) and
// the start head at (x0, y0).
int32_t DocShapes_DrawArrowLine(DocPageContext* page, const DocShapeStyle& style, double x0, double y0, double x1,
                                double y1);

// The process-wide lock shared with the document decryption: held while a
// temporary picture file is read.
void DocShapes_ProcessLock();
void DocShapes_ProcessUnlock();

// The bytes of a picture file of the drawing (kernel memory, the caller's;
// a DIB gets its file header): 1 with *out null when the file cannot be
// opened or is empty, 2 past the picture bound, -7 short read, -1 out of
// memory.
int32_t DocShapes_ReadPictureFile(const char* path, int32_t format, uint8_t** out, int64_t* outSize);
// 1 loaded (or 1 without a bitmap when the file cannot be opened or is
// empty), 2 when the host cannot decode it, -7 short read, -1 out of memory.
int32_t DocShapes_LoadPictureFile(LoadFromMemoryFunction load, BITMAPHANDLE* bitmap, int32_t format,
                                  const char* path);

// The floating object anchored at the character, for the pass (0 behind
// the text, 1 in front); with drawFlag 0 only the position and status steps
// run. 1, a status-callback answer other than 1, or the first failure.
int32_t DocShapes_DrawShape(DocPageContext* page, const DocDrawTarget* target, DocStory* story, int32_t charIndex,
                            int32_t drawFlag, int32_t pass);
int32_t DocShapes_DrawGroupChildren(DocPageContext* page, const DocShapeRecord* anchor, const DocDrawTarget* target,
                                    double x, double y);
int32_t DocShapes_DrawGroupChild(DocPageContext* page, DocShapeOutput* child, const DocDrawTarget* target, double x,
                                 double y);
int32_t DocShapes_DrawPictureFile(DocPageContext* page, const DocDrawTarget* target, const char* path,
                                  int32_t format, const float crop[4], double x0, double y0, double x1, double y1);
// Lays the style's text-box range (or, for a linked box without its own,
// the continuation of the previous box) into the box less its margins.
int32_t DocShapes_DrawTextBoxStory(DocPageContext* page, DocShapeStyle* style, double left, double top, double right,
                                   double bottom);

// WordArt: the text filled with the fill colour, scaled horizontally to the
// box; a text that measures 0 wide draws nothing.
int32_t DocShapes_DrawWordArt(DocPageContext* page, DocWordArtText* wordArt, const DocShapeFill* fill,
                              double rotation, double left, double top, double right, double bottom);
DrawFontDesc DocShapes_MakeWordArtFont(const DocPageContext* page, const DocWordArtText* wordArt);

#endif
