/* libvkvkrn: the vector kernel. Drawings of typed objects in layers, with a
 * view (viewport, pan, transformation, camera, unit), pooled attributes,
 * change events and rendering through the drawing library.
 *
 * Every record here is ABI: packed to 4 bytes and checked by static_assert. */
#ifndef VKVKRN_H
#define VKVKRN_H

#include <stddef.h>
#include <stdint.h>

#include "vkbitmap_handle.h"
#include "vkexport.h"
#include "vkstatus.h"

#ifdef __cplusplus
namespace vkdrw {
/* Only pointers to the engine appear in this header, so an incomplete type is enough and callers
   never depend on its size or members. */
class Engine;
}
typedef vkdrw::Engine VecEngine;
#else
/* C has no namespaces, so here the same name is an opaque struct tag. C code can hold and pass the
   pointer but cannot look inside or create one by value. */
typedef struct VecEngine VecEngine;
#endif

/* Equals sizeof(VecDrawing). The static_assert further down repeats the number as a literal and
   does not use this macro, so a change to the record has to be made in both places and in the size
   note on the struct's first field. */
#define VEC_DRAWING_SIZE 1092u
#define VEC_SIGNATURE 0x17620000u
#define VEC_EMPTY_MARKER 0xAA55AA55u

/* Object kinds. */
enum VecKind {
  /* The kind value decides which descriptor struct a void pointer stands for. It cannot be
     replaced by the struct size: 4 and 5 share VecPolylineObject (112 bytes), and 11 and 12 share
     VecPieObject (444 bytes). Numbering starts at 1, so a zeroed header names none of these kinds. */
  VEC_KIND_VERTEX = 1,
  VEC_KIND_LINE = 2,
  VEC_KIND_RECTANGLE = 3,
  VEC_KIND_POLYLINE = 4,
  VEC_KIND_BEZIER = 5,
  VEC_KIND_POLYGON = 6,
  VEC_KIND_ELLIPSE = 7,
  VEC_KIND_CIRCLE = 8,
  VEC_KIND_ARC = 9,
  VEC_KIND_ELLIPTICAL_ARC = 10,
  VEC_KIND_PIE = 11,
  VEC_KIND_CHORD = 12,
  VEC_KIND_POLYDRAW = 13,
  VEC_KIND_TEXT = 14,
  VEC_KIND_RASTER = 15,
  VEC_KIND_DESCRIPTOR_ONLY = 16,
  VEC_KIND_CLONE = 17,
  VEC_KIND_TYPED_BEZIER = 18,
  VEC_KIND_SPLINE = 19
};

/* Object flag bits. */
#define VEC_OBJ_SELECTED 0x001u
/* The bits are combined with OR in VecObject.flags, so a selected and hidden object has 0x003.
   Polydraw objects also use 0x10 and 0x20 in the same word, which means a new common flag must
   avoid those two bits as well as the ones listed here. */
#define VEC_OBJ_HIDDEN 0x002u
#define VEC_OBJ_EXCLUDED 0x004u
#define VEC_OBJ_TRANSFORMED 0x200u
/* A different bit from the 0x10 that marks a polydraw object as a clip object. A test with one
   mask does not see the other. */
#define VEC_OBJ_CLIP 0x400u
/* A raster object that is a glyph: shrunk by more than half, its set pixels
 * keep their ink as a font rasteriser's would. */
#define VEC_OBJ_RASTER_GLYPH 0x2000u

/* Drawing state flags. */
#define VEC_STATE_CHANGED 0x01u
/* These bits share values with the object flags but belong to another word: 0x01 means changed
   here and selected there. Never test a drawing's state with a VEC_OBJ mask or the other way
   round. */
#define VEC_STATE_DRAW_OUTSIDE 0x08u
#define VEC_STATE_BACKGROUND_SET 0x20u

/* Point types of a point list. */
#define VEC_PT_CLOSE 1
/* The three segment types are even, which leaves bit 0 free for VEC_PT_CLOSE. A line that ends and
   closes a figure is 2 | 1 = 3, a closing Bezier point 4 | 1 = 5. Clear bit 0 before comparing a
   type byte with these values. */
#define VEC_PT_LINETO 2
#define VEC_PT_BEZIERTO 4
/* 6 has the bits of both line-to (2) and Bezier-to (4). Compare the masked type for equality; a
   test such as `type & 2` would also accept a move-to. */
#define VEC_PT_MOVETO 6

#pragma pack(push, 4)

/* Under the 4-byte packing in force from here on, doubles, pointers and 64-bit integers can start
   at offsets that are not multiples of 8. Code that takes the address of such a member must not
   assume natural 8-byte alignment. */
typedef struct VecRect {
  int32_t left, top, right, bottom;
} VecRect;

/* Two integers, so neither a fraction nor a depth survives in a device point. A logical point that
   is converted to this form and back need not return to its starting value. */
typedef struct VecDevicePoint {
  int32_t x, y;
} VecDevicePoint;

/* Three doubles and a 4-byte word make 28 bytes; natural alignment would usually pad this to 32.
   In an array of points every second element therefore starts 4 bytes off an 8-byte boundary, and
   the stride must be taken from sizeof rather than written as 32. */
typedef struct VecPoint {
  double x, y, z;
  int32_t word; /* reference count in the vertex table, else carried along */
} VecPoint;

typedef struct VecMatrix {
  double m[4][4];
} VecMatrix;

/* Eight 4-byte words and one 8-byte pointer give 40 bytes. Storage is untyped: only uElementSize
   tells how far apart the elements are, so the compiler cannot catch a caller that casts an
   element to the wrong struct. */
typedef struct VecArray {
  uint32_t uStructSize; /* 40 */
  int32_t nSlotsInUse;
  int32_t nLive;
  int32_t nCapacity;
  int32_t nLastRemoved;
  uint32_t uEmptyMarker;
  uint32_t uElementSize;
  uint32_t uGrowStep;
  void* pStorage;
} VecArray;

/* Receives a run of bytes with its length, plus the user pointer that the writer keeps in pUser.
   The bytes are const, so a flush function that wants to transform them needs its own copy. */
typedef int (*VecWriterFlushCallback)(const void* bytes, uint32_t count, void* user);

typedef struct VecWriter {
  VecWriterFlushCallback pfnFlush;
  void* pUser;
  uint32_t uBufferSize;
  uint32_t uFree;
  uint8_t* pBuffer;
  uint8_t* pWrite;
} VecWriter;

/* 4 bytes of size and three 28-byte points make 88. The points begin at offset 4, so their doubles
   depend on the packing above. */
typedef struct VecTransformation {
  uint32_t uStructSize; /* 88 */
  VecPoint scale;
  VecPoint rotation;
  VecPoint translation;
} VecTransformation;

/* 4 + 8 + 8 + 28 + 8 + 4 = 60 bytes. The perspective field is an integer word, unlike the doubles
   around it. */
typedef struct VecCamera {
  uint32_t uStructSize; /* 60 */
  double rotation;
  double tilt;
  VecPoint target;
  double distance;
  uint32_t perspective;
} VecCamera;

typedef struct VecUnit {
  uint32_t uStructSize; /* 8 */
  uint32_t unit;
} VecUnit;

/* Logical pen (16 bytes) and logical brush (16 bytes). */
typedef struct VecLogPen {
  uint32_t style;
  int32_t widthX;
  int32_t widthY;
  uint32_t colour;
} VecLogPen;

/* hatch is 64 bits wide and sits at offset 8, so the brush is 16 bytes with or without the
   packing. */
typedef struct VecLogBrush {
  uint32_t style;
  uint32_t colour;
  uint64_t hatch;
} VecLogBrush;

/* 60 bytes, the largest member of the pen union, so it sets the size of VecPenDesc. dashCount must
   not go above 8, since the dash lengths are stored inline in a fixed array. */
typedef struct VecExtPen {
  uint32_t style;
  uint32_t width;
  uint32_t widthMode; /* 1007 device pixels, 0x10000 vertical unit scale */
  uint32_t colour;
  uint64_t hatch;
  uint32_t dashCount;
  uint32_t dashes[8];
} VecExtPen;

/* `extended` sits after the union at offset 64 and must be read before either member. The two pens
   overlap only in part: style (offset 0) and colour (offset 12) coincide, but log.widthY lies on
   ext.widthMode, so an extended pen read as a logical one yields a mode number as its second
   width. */
typedef struct VecPenDesc {
  uint32_t uStructSize; /* 68 */
  union {
    VecLogPen log;
    VecExtPen ext;
  } u;
  uint32_t extended; /* 0 logical pen, else extended */
} VecPenDesc;

typedef struct VecGradientBrush {
  uint32_t colour1, colour2, steps, style;
} VecGradientBrush;

/* Assigning this struct copies the `slots` pointer and not the slots, so both copies then refer to
   the same count * 8 bytes. Decide which copy owns them before freeing either. */
typedef struct VecPatternBrush {
  uint32_t patternKind;
  VecLogPen linePen;
  VecLogBrush background;
  int32_t cellSize;
  double angle;
  int32_t count;
  void* slots; /* count 8-byte slots */
  uint64_t extra[2];
} VecPatternBrush;

/* The union is as large as BITMAPHANDLE, its biggest member: 292 - 8 = 284 bytes. A change to the
   size of that handle therefore shifts the fields after every embedded brush. `kind` selects the
   valid member, and a plain brush still takes the full 292 bytes. */
typedef struct VecBrushDesc {
  uint32_t uStructSize; /* 292 */
  uint32_t kind;        /* 0 plain, 1 bitmap tiles, 2 gradient, 3 pattern */
  union {
    VecLogBrush plain;
    BITMAPHANDLE bitmap;
    VecGradientBrush gradient;
    VecPatternBrush pattern;
  } u;
} VecBrushDesc;

/* Five 4-byte numbers, eight single bytes and the 32-byte face name make 60 bytes. The name is
   stored inline, so a font can be copied by plain assignment with no memory to own or release. */
typedef struct VecLogFont {
  int32_t height, width, escapement, orientation, weight;
  uint8_t italic, underline, strikeOut, charSet;
  uint8_t outPrecision, clipPrecision, quality, pitchAndFamily;
  char faceName[32];
} VecLogFont;

typedef struct VecFontDesc {
  uint32_t uStructSize; /* 64 */
  VecLogFont font;
} VecFontDesc;

/* The size word plus the 284-byte handle. Assigning this struct copies the handle's fields, not
   the pixel data they may refer to. */
typedef struct VecBitmapDesc {
  uint32_t uStructSize; /* 288 */
  BITMAPHANDLE bitmap;
} VecBitmapDesc;

/* The style bits say which parts of the embedded pen and brush count. A mask of 5 (1 | 4) takes
   pen style and pen colour and leaves pen width and both brush values out; 31 selects all five.
   Filling in `pen` or `brush` without setting the bit does not select it. */
typedef struct VecMarker {
  uint32_t uStructSize; /* 368 */
  uint32_t style;       /* mask: 1 pen style, 2 pen width, 4 pen colour, 8 brush style, 16 brush colour */
  VecPenDesc pen;
  VecBrushDesc brush;
} VecMarker;

typedef struct VecHitTestSettings {
  uint32_t uStructSize; /* 12 */
  int32_t tolerance;
  uint32_t mode;
} VecHitTestSettings;

/* Has no size word, unlike the neighbouring records. The layout, five words and then the cache
   pointer, is the same as displayOptions followed by pBrushCache in VecDrawing, so keep the two in
   step. */
typedef struct VecDisplayOptions {
  uint32_t words[5]; /* word 0 text display mode, word 4 clip mode */
  void* pBrushCache;  /* handed back unchanged */
} VecDisplayOptions;

/* Three points and five 40-byte arrays after the size word: 4 + 84 + 200 = 288. Objects in a
   drawing share the pooled entries, and for vertices the reference count is kept in VecPoint.word,
   so that word must not be overwritten when only coordinates of a table entry change. */
typedef struct VecAttribStore {
  uint32_t uStructSize; /* 288 */
  VecPoint extentMin;   /* the parallelogram */
  VecPoint extentMax;
  VecPoint origin;
  VecArray vertices;
  VecArray pens;
  VecArray brushes;
  VecArray fonts;
  VecArray bitmaps;
} VecAttribStore;

/* Declared ahead of the struct body because the callback types name the drawing and the event
   record, while the drawing in turn stores those callbacks. */
typedef struct VecDrawing VecDrawing;
typedef struct VecEventRecord VecEventRecord;
typedef int (*VecEventCallback)(VecDrawing* drawing, uint32_t depth, VecEventRecord* event, void* user);
/* The font pointer is not const, which lets the mapper replace the face or any other font value in
   place. */
typedef int (*VecFontMapper)(VecDrawing* drawing, VecLogFont* font, void* user);

/* The assert on the total size and those on three offsets pin this layout. The pointers from
   pBrushCache (offset 612) and pPalette (620) on lie at multiples of 4 but not of 8, so the struct
   keeps its 1092 bytes only under the 4-byte packing. */
struct VecDrawing {
  uint32_t uStructSize; /* 1092 */
  uint32_t signature;
  uint32_t locked;
  uint32_t bindVerticesMode;
  VecRect viewport;
  VecDevicePoint pan;
  uint32_t backgroundColour;
  /* An index and not a pointer; it has the same type as VecLayer.index and VecObject.layer. */
  int32_t activeLayer;
  VecTransformation view;
  VecCamera camera;
  VecMarker marker;
  VecUnit unit;
  VecHitTestSettings hitTest;
  int32_t polygonMode;
  uint32_t viewMode;
  uint32_t displayOptions[5];
  void* pBrushCache;
  void* pPalette;
  VecAttribStore attribs;
  uint32_t stateFlags;
  VecArray layers;
  VecArray groups;
  VecArray pending;
  /* The two reserved words take 16 bytes, from 1040 to 1056. Removing them would move eventDepth
     away from its asserted offset. */
  uint64_t reservedA;
  uint64_t reservedB;
  uint32_t eventDepth;
  /* There is room for one callback and its user pointer. V_VecSetEventCallbackA hands back the old
     pair, so a second listener has to keep both values and pass events on itself; the old function
     must be called with its own user pointer and not with the new one. */
  VecEventCallback pfnEvent;
  void* pEventUser;
  VecFontMapper pfnFontMapper;
  void* pFontMapperUser;
};

/* Object header: the head of every typed descriptor and the object handle. */
typedef struct VecObject {
  /* In a typed descriptor this is the size of the whole struct and not of the 32-byte header, for
     example 128 for a vertex and 512 for a text. The header is the first member everywhere, so a
     pointer to any descriptor can be read as a VecObject to find its size and kind. */
  uint32_t uStructSize;
  uint32_t kind;
  int32_t slot;
  /* Check for -1 before using this as a layer index; for such objects the `group` field names the
     holder. */
  int32_t layer; /* -1 when a group holds the object */
  int32_t group;
  int32_t drawMode;
  uint32_t flags;
  uint32_t reserved;
} VecObject;

/* A handle with just an index and no link to its drawing. The same VecLayer names a different
   layer, or none, when passed with another drawing, so calls that work on two drawings take one
   handle for each. */
typedef struct VecLayer {
  uint32_t uStructSize; /* 8 */
  int32_t index;
} VecLayer;

/* Same layout as VecLayer but a separate type, so the compiler rejects a layer pointer where a
   group is expected. */
typedef struct VecGroup {
  uint32_t uStructSize; /* 8 */
  int32_t index;
} VecGroup;

/* userValue starts at 4 + 64 = 68, which is not a multiple of 8. Natural alignment would usually
   insert 4 bytes there and give 80 instead of 76. */
typedef struct VecGroupDesc {
  uint32_t uStructSize; /* 76 */
  char name[64];
  uint64_t userValue;
} VecGroupDesc;

/* Two more words than a group descriptor put userValue at offset 76, giving 84 bytes in all. */
typedef struct VecLayerDesc {
  uint32_t uStructSize; /* 84 */
  char name[64];
  uint32_t visible;
  uint32_t locked;
  uint64_t userValue;
} VecLayerDesc;

/* Four words, eight pointers, `value` and 8 reserved bytes: 16 + 64 + 4 + 8 = 92. A handler must
   look at `phase`, since the same code can stand for the time before or after a change. What it
   points to is const, and objectDesc has to be cast by the kind of the object concerned. */
struct VecEventRecord {
  uint32_t uStructSize; /* 92 */
  uint32_t code;
  uint32_t phase; /* 0 before, 1 after */
  int32_t status;
  const VecObject* object;
  const void* objectDesc;
  const VecLayer* layer;
  const VecLayerDesc* layerDesc;
  const VecGroup* group;
  const void* groupDesc;
  const void* firstPoint;
  const void* secondPoint;
  uint32_t value;
  uint8_t reserved[8];
};

/* `target` is a copy of an object handle and not a pointer to one, so a later change to the
   original handle does not show up here. callerData is stored inline and fills the record up to
   276 bytes. */
typedef struct VecHyperlink {
  uint32_t active;
  VecObject target;
  uint32_t objectMode; /* not 0: following hands the target over (event 10049) */
  uint8_t callerData[236];
} VecHyperlink;

typedef struct VecTooltipDesc {
  int32_t x, y;
  VecLogPen textPen;
  VecLogBrush background;
  VecLogFont font;
} VecTooltipDesc;

/* Two parallel arrays of `count` entries: types[i] belongs to points[i] and uses the VEC_PT
   values. A closed triangle has three points and the types 6, 2, 3, where the 3 is a line-to with
   the close bit. */
typedef struct VecPolyPoint {
  int32_t count;
  VecPoint* points;
  uint8_t* types;
} VecPolyPoint;

/* Typed descriptors of the vertex, line and rectangle kinds. */
typedef struct VecVertexObject {
  VecObject header; /* size 128, kind 1 */
  VecPoint point;
  VecPenDesc pen;
} VecVertexObject;

typedef struct VecLineObject {
  VecObject header; /* size 156, kind 2 */
  VecPoint p1;
  VecPoint p2;
  VecPenDesc pen;
} VecLineObject;

/* Laid out like a line with a brush added: 156 + 292 = 448. The corners and the pen have the same
   offsets as in VecLineObject. */
typedef struct VecRectangleObject {
  VecObject header; /* size 448, kind 3 */
  VecPoint p1;
  VecPoint p2;
  VecPenDesc pen;
  VecBrushDesc brush;
} VecRectangleObject;

/* The points lie outside the struct, so plain assignment makes two descriptors share one array.
   The same holds for the other descriptors with a `points` pointer. */
typedef struct VecPolylineObject {
  VecObject header; /* size 112, kind 4 or 5 */
  VecPoint* points;
  int32_t count;
  VecPenDesc pen;
} VecPolylineObject;

typedef struct VecRasterObject {
  VecObject header; /* size 376, kind 15 */
  VecPoint p1;
  VecPoint p2;
  VecBitmapDesc bitmap; /* owns its data when the handle's allocated bit is set */
} VecRasterObject;

/* Matches VecPolylineObject up to the pen. The brush and the fill mode follow it. */
typedef struct VecPolygonObject {
  VecObject header; /* size 408, kind 6 */
  VecPoint* points;
  int32_t count;
  VecPenDesc pen;
  VecBrushDesc brush;
  /* Alternate filling is chosen here by the value 1, while a polydraw object chooses it by bit
     0x20 in its header flags. Converting between the two kinds means translating the setting. */
  uint32_t fillMode; /* 1 alternate, else winding */
} VecPolygonObject;

typedef struct VecEllipseObject {
  VecObject header; /* size 436, kind 7 */
  VecPoint centre;
  VecPenDesc pen;
  VecBrushDesc brush;
  double radiusX, radiusY;
} VecEllipseObject;

typedef struct VecCircleObject {
  VecObject header; /* size 428, kind 8 */
  VecPoint centre;
  VecPenDesc pen;
  VecBrushDesc brush;
  double radius;
} VecCircleObject;

/* Centre, pen and three doubles, with no brush, as an arc is an open curve. A pie or chord has the
   same values but its brush moves `radius` from offset 128 to 420. */
typedef struct VecArcObject {
  VecObject header; /* size 152, kind 9 */
  VecPoint centre;
  VecPenDesc pen;
  double radius, start, sweep;
} VecArcObject;

typedef struct VecEllipticalArcObject {
  VecObject header; /* size 160, kind 10 */
  VecPoint centre;
  VecPenDesc pen;
  double radiusX, radiusY, start, sweep;
} VecEllipticalArcObject;

typedef struct VecPieObject {
  VecObject header; /* size 444, kind 11 (pie) or 12 (chord) */
  VecPoint centre;
  VecPenDesc pen;
  VecBrushDesc brush;
  double radius, start, sweep;
} VecPieObject;

typedef struct VecTypedBezierObject {
  VecObject header; /* size 120, kind 18 */
  VecPoint* points;
  /* Counts segments and not points, so it must not be used as the bound of the `points` array. */
  int32_t segmentCount;
  VecPenDesc pen;
  uint32_t* degrees;
} VecTypedBezierObject;

typedef struct VecSplineObject {
  VecObject header; /* size 116, kind 19 */
  VecPoint* points;
  int32_t count;
  VecPenDesc pen;
  /* Separate from header.flags: 0x20 here picks the curve type, whereas 0x20 in the header of a
     polydraw object picks its filling. */
  uint32_t flags; /* 0x20 quadratic B-spline, else natural cubic spline */
} VecSplineObject;

/* Polydraw (kind 13): a free path; one type byte per point (6 move-to,
 * 2 line-to, 4 Bezier-to, +1 closes the figure). The descriptor owns both
 * arrays. Object flags: 0x10 clip object, 0x20 alternate filling. */
typedef struct VecPolyDrawObject {
  VecObject header; /* size 412, kind 13 */
  VecPoint* points;
  int32_t count;
  /* One byte per point, so both arrays must hold `count` entries and be resized together. This
     extra pointer puts the pen at offset 52, against 44 in a polygon. */
  uint8_t* types;
  VecPenDesc pen;
  VecBrushDesc brush;
} VecPolyDrawObject;

/* Text (kind 14): lines of 8-bit text separated by line feeds, placed at a
 * base point; the pen colour is the text colour. The descriptor owns the text. */
typedef struct VecTextObject {
  VecObject header; /* size 512, kind 14 */
  VecPoint base;
  char* text;
  /* Alignment bits combine, so 1 | 4 = 5 places the text right and bottom. These bits are apart
     from header.flags, where 1 means selected. */
  uint32_t flags;   /* 1 right, 2 centre, 4 bottom, 8 vertical centre, 0x20 outline, 0x80 points ... */
  double height;    /* 0: the font's own size */
  double width;     /* 0: the font's natural width */
  VecPenDesc pen;
  VecBrushDesc brush;
  /* An angle of 45 degrees is stored as an escapement of 450. A clone's rotation is in whole
     degrees, so the two need a factor of 10 between them. */
  VecFontDesc font; /* escapement in tenths of a degree is the angle */
} VecTextObject;

/* Clone (kind 17): a group shown at a position, scaled and rotated. */
typedef struct VecCloneObject {
  VecObject header; /* size 488, kind 17 */
  VecPoint position;
  VecGroup group;
  /* The pen and brush below count only when bits 1 and 2 are set; otherwise the clone does not
     replace those of the group. With 1 | 2 = 3 it supplies both. */
  uint32_t cloneFlags; /* 1 own pen, 2 own brush, 4 about the origin, 8 nested clones keep theirs */
  VecPenDesc pen;
  VecBrushDesc brush;
  VecPoint scale;
  VecPoint rotation; /* degrees about X, Y, Z */
} VecCloneObject;

#pragma pack(pop)

#ifdef __cplusplus
/* The checks are compiled only as C++; a C build uses the same structs unchecked. They also fix
   the pointer size: VecArray reaches 40 bytes only with 8-byte pointers and would be 36 with
   4-byte ones. */
static_assert(sizeof(VecPoint) == 28, "VecPoint");
static_assert(sizeof(VecMatrix) == 128, "VecMatrix");
static_assert(sizeof(VecArray) == 40, "VecArray");
static_assert(sizeof(VecWriter) == 40, "VecWriter");
static_assert(sizeof(VecTransformation) == 88, "VecTransformation");
static_assert(sizeof(VecCamera) == 60, "VecCamera");
static_assert(sizeof(VecPenDesc) == 68, "VecPenDesc");
static_assert(sizeof(VecBrushDesc) == 292, "VecBrushDesc");
static_assert(sizeof(VecFontDesc) == 64, "VecFontDesc");
static_assert(sizeof(VecLogFont) == 60, "VecLogFont");
static_assert(sizeof(VecBitmapDesc) == 288, "VecBitmapDesc");
static_assert(sizeof(VecMarker) == 368, "VecMarker");
static_assert(sizeof(VecDisplayOptions) == 28, "VecDisplayOptions");
static_assert(sizeof(VecAttribStore) == 288, "VecAttribStore");
static_assert(sizeof(VecDrawing) == 1092, "VecDrawing");
/* Offsets are checked as well because the total size does not notice reordering. Moving stateFlags
   behind `layers` would leave 1092 unchanged but shift the layers from 920 to 916. */
static_assert(offsetof(VecDrawing, attribs) == 628, "VecDrawing.attribs");
static_assert(offsetof(VecDrawing, layers) == 920, "VecDrawing.layers");
static_assert(offsetof(VecDrawing, eventDepth) == 1056, "VecDrawing.eventDepth");
static_assert(sizeof(VecObject) == 32, "VecObject");
static_assert(sizeof(VecLayerDesc) == 84, "VecLayerDesc");
static_assert(sizeof(VecGroupDesc) == 76, "VecGroupDesc");
static_assert(sizeof(VecEventRecord) == 92, "VecEventRecord");
static_assert(sizeof(VecPolyPoint) == 20, "VecPolyPoint");
static_assert(sizeof(VecHyperlink) == 276, "VecHyperlink");
static_assert(sizeof(VecTooltipDesc) == 100, "VecTooltipDesc");
static_assert(sizeof(VecVertexObject) == 128, "VecVertexObject");
static_assert(sizeof(VecLineObject) == 156, "VecLineObject");
static_assert(sizeof(VecRectangleObject) == 448, "VecRectangleObject");
static_assert(sizeof(VecPolylineObject) == 112, "VecPolylineObject");
static_assert(sizeof(VecPolygonObject) == 408, "VecPolygonObject");
static_assert(sizeof(VecRasterObject) == 376, "VecRasterObject");
static_assert(sizeof(VecEllipseObject) == 436, "VecEllipseObject");
static_assert(sizeof(VecCircleObject) == 428, "VecCircleObject");
static_assert(sizeof(VecArcObject) == 152, "VecArcObject");
static_assert(sizeof(VecEllipticalArcObject) == 160, "VecEllipticalArcObject");
static_assert(sizeof(VecPieObject) == 444, "VecPieObject");
static_assert(sizeof(VecTypedBezierObject) == 120, "VecTypedBezierObject");
static_assert(sizeof(VecSplineObject) == 116, "VecSplineObject");
static_assert(sizeof(VecPolyDrawObject) == 412, "VecPolyDrawObject");
static_assert(sizeof(VecTextObject) == 512, "VecTextObject");
static_assert(sizeof(VecCloneObject) == 488, "VecCloneObject");
/* 32 bytes of header and a 28-byte position come before the group handle. */
static_assert(offsetof(VecCloneObject, group) == 60, "VecCloneObject.group");
#endif

typedef int (*VecEnumObjectsCallback)(VecDrawing* drawing, VecObject* object, void* user);
typedef int (*VecEnumLayersCallback)(VecDrawing* drawing, VecLayer* layer, void* user);
/* The descriptor arrives untyped. Read it as a VecObject first, then cast by its kind. It is
   temporary, so a callback that needs it later must duplicate it and not store the pointer. */
typedef int (*VecEnumRawCallback)(VecDrawing* drawing, void* descriptor, void* user);
typedef int (*VecEnumGroupsCallback)(VecDrawing* drawing, VecGroup* group, void* user);
typedef int (*VecEnumVerticesCallback)(VecDrawing* drawing, VecPoint* vertex, void* user);

/* Growable arrays and output buffers. */
VK_API(void) V_VecArrayReset(VecArray* array, uint32_t elementSize, uint32_t growStep, uint32_t marker);
VK_API(void) V_VecArrayFree(VecArray* array);
VK_API(int) V_VecArrayAdd(VecArray* array, const void* data, uint32_t length);
VK_API(int) V_VecArrayAddFast(VecArray* array, const void* data, uint32_t length);
VK_API(void*) V_VecArrayGet(const VecArray* array, int32_t index);
VK_API(int) V_VecArrayReplace(VecArray* array, const void* data, uint32_t length, int32_t index);
VK_API(int) V_VecArrayRemove(VecArray* array, int32_t index);
VK_API(int) V_VecArrayRemoveAll(VecArray* array);
VK_API(int) V_VecArrayCopy(VecArray* dst, const VecArray* src, int mode);
VK_API(void) V_VecWriterReset(VecWriter* writer);
VK_API(int) V_VecWriterOpen(VecWriter* writer, uint32_t bufferSize, VecWriterFlushCallback flush, void* user);
VK_API(int) V_VecWriterAdd(VecWriter* writer, const void* data, uint32_t count);
VK_API(void) V_VecWriterClose(VecWriter* writer);

/* Geometry helpers. */
VK_API(void) V_VecPointReset(VecPoint* p);
VK_API(void) V_VecPointCopy(VecPoint* dst, const VecPoint* src);
VK_API(int) V_VecPointIsEqual(const VecPoint* a, const VecPoint* b);
VK_API(void) V_VecPointMin(VecPoint* r, const VecPoint* a, const VecPoint* b);
VK_API(void) V_VecPointMax(VecPoint* r, const VecPoint* a, const VecPoint* b);
VK_API(void) V_VecPointAdd(VecPoint* r, const VecPoint* a, const VecPoint* b);
VK_API(void) V_VecPointSubtract(VecPoint* r, const VecPoint* a, const VecPoint* b);
VK_API(double) V_VecPointDot(const VecPoint* a, const VecPoint* b);
VK_API(void) V_VecPointCross(VecPoint* r, const VecPoint* a, const VecPoint* b);
VK_API(double) V_VecPointMagnitude(const VecPoint* a);
/* Takes no separate result and works on its argument, so copy the vector first if the original
   length is still needed. */
VK_API(void) V_VecPointNormalize(VecPoint* a);
VK_API(double) V_VecPointFindAngle(const VecPoint* a, const VecPoint* b);
VK_API(int) V_VecGetLineQuadNum(const VecPoint* point, const VecPoint* ref);
VK_API(double) V_VecGetLineAngle(int quadrant, double acute);
/* The three points are passed by value and stay unchanged in the caller; the results come back
   through the four leading pointers. */
VK_API(void) V_VecGetVorkArc(double* centre, double* radius, double* sweep, double* start,
                             VecPoint p1, VecPoint p2, VecPoint p3);
/* Takes the address of the caller's pointer and can therefore change that pointer. Keep the start
   of the buffer in a separate variable if it is needed afterwards. */
VK_API(int) V_VecBezierToLine(const VecPoint* p0, const VecPoint* p1, const VecPoint* p2, const VecPoint* p3,
                              VecPoint** buffer);

/* Matrices, transformations and units. */
VK_API(void) V_VecMatrixReset(VecMatrix* m);
VK_API(void) V_VecMatrixIdentity(VecMatrix* m);
/* The elements are listed with the second index running fastest, m01 before m10. A transposed list
   compiles just as well, so check the order when converting from another matrix type. */
VK_API(void) V_VecMatrixSet(VecMatrix* m, double m00, double m01, double m02, double m03, double m10, double m11,
                            double m12, double m13, double m20, double m21, double m22, double m23, double m30,
                            double m31, double m32, double m33);
VK_API(void) V_VecMatrixCopy(VecMatrix* dst, const VecMatrix* src);
VK_API(void) V_VecMatrixScale(VecMatrix* m, const VecPoint* factors);
/* The order of `a` and `b` matters, because matrix multiplication is not commutative. */
VK_API(void) V_VecMatrixMultiply(VecMatrix* result, const VecMatrix* a, const VecMatrix* b);
VK_API(void) V_VecMatrixMulByPoint(VecPoint* result, const VecMatrix* m, const VecPoint* p);
VK_API(void) V_VecMatrixInverse(VecMatrix* result, const VecMatrix* source);
VK_API(void) V_VecMatrixRotation(VecMatrix* m, const VecPoint* axis, double degrees);
VK_API(int) V_VecGetTranslation(VecDrawing* d, VecPoint* out);
VK_API(int) V_VecGetRotation(VecDrawing* d, VecPoint* out);
VK_API(int) V_VecGetScale(VecDrawing* d, VecPoint* out);
VK_API(int) V_VecGetOrigin(VecDrawing* d, VecPoint* out);
VK_API(int) V_VecSetTranslation(VecDrawing* d, const VecPoint* translation, VecObject* object, uint32_t flags);
VK_API(int) V_VecSetRotation(VecDrawing* d, const VecPoint* angles, VecObject* object, const VecPoint* centre,
                             uint32_t flags);
VK_API(int) V_VecSetScale(VecDrawing* d, const VecPoint* factors, VecObject* object, const VecPoint* centre,
                          uint32_t flags);
VK_API(int) V_VecSetOrigin(VecDrawing* d, const VecPoint* origin);
VK_API(int) V_VecApplyTransformation(VecDrawing* d);
VK_API(int) V_VecZoomRect(VecDrawing* d, const VecRect* rect);
VK_API(int) V_VecSetUnit(VecDrawing* d, const VecUnit* unit);
VK_API(int) V_VecGetUnit(VecDrawing* d, VecUnit* out);
VK_API(int) V_VecConvertPointToUnit(VecDrawing* d, VecPoint* out, const VecPoint* in, const VecUnit* unit);
VK_API(int) V_VecConvertPointFromUnit(VecDrawing* d, VecPoint* out, const VecPoint* in, const VecUnit* unit);

/* Drawing record and view. */
VK_API(int) V_VecInit(VecDrawing* d);
VK_API(int) V_VecFree(VecDrawing* d);
VK_API(int) V_VecEmpty(VecDrawing* d);
VK_API(int) V_VecIsEmpty(VecDrawing* d);
VK_API(int) V_VecIsLocked(VecDrawing* d);
VK_API(int) V_VecSetLocked(VecDrawing* d, int lock);
VK_API(int) V_VecCopy(VecDrawing* dst, const VecDrawing* src, uint32_t flags);
VK_API(int) V_VecSetDisplayOptions(VecDrawing* d, const VecDisplayOptions* options);
VK_API(int) V_VecGetDisplayOptions(VecDrawing* d, VecDisplayOptions* options);
VK_API(int) V_VecInvertColors(VecDrawing* d);
VK_API(int) V_VecSetViewport(VecDrawing* d, const VecRect* rect);
VK_API(int) V_VecGetViewport(VecDrawing* d, VecRect* rect);
VK_API(int) V_VecSetPan(VecDrawing* d, const VecDevicePoint* pan);
VK_API(int) V_VecGetPan(VecDrawing* d, VecDevicePoint* pan);
VK_API(int) V_VecIs3D(VecDrawing* d);
VK_API(int) V_VecSetBackgroundColor(VecDrawing* d, uint32_t colour);
/* Returns the colour itself and not a status, so the result must not be tested as one. */
VK_API(uint32_t) V_VecGetBackgroundColor(VecDrawing* d);
VK_API(int) V_VecLogicalToPhysical(VecDrawing* d, VecDevicePoint* out, const VecPoint* in);
VK_API(int) V_VecPhysicalToLogical(VecDrawing* d, VecPoint* out, const VecDevicePoint* in);
VK_API(int) V_VecSetPalette(VecDrawing* d, void* palette);
VK_API(void*) V_VecGetPalette(VecDrawing* d);
VK_API(int) V_VecSetViewMode(VecDrawing* d, uint32_t mode);
VK_API(int) V_VecGetViewMode(VecDrawing* d);
VK_API(int) V_VecGetSize(VecDrawing* d, int mode, uint32_t* width, uint32_t* height);
VK_API(int) V_VecIsDirtyTransformAndCamera(VecDrawing* d, int kind);
VK_API(int) V_VecSetPolygonMode(VecDrawing* d, int mode);
VK_API(int) V_VecGetPolygonMode(VecDrawing* d);
VK_API(int) V_VecSetMarker(VecDrawing* d, const VecMarker* marker);
VK_API(int) V_VecGetMarker(VecDrawing* d, VecMarker* marker);

/* Rendering. */
VK_API(int) V_VecDraw(VecEngine* engine, VecDrawing* d, uint32_t flags);
VK_API(int) V_VecDrawRealize(BITMAPHANDLE* bitmap, VecDrawing* d, uint32_t flags);
VK_API(int) V_VecRealize(BITMAPHANDLE* bitmap, VecDrawing* d, uint32_t flags);
VK_API(int) V_VecDrawPaint(VecEngine* engine, VecDrawing* d, int width, int height, const VecRect* dst,
                           const VecRect* dstClip, const VecRect* src, const VecRect* srcClip, uint32_t flags);
/* Takes the whole descriptor and not the inner union, so the `extended` word that tells the pen
   types apart comes with it. The brush call below likewise gets `kind`. */
VK_API(int) V_VecGetLogPen(const VecPenDesc* pen, VecLogPen* out);
VK_API(int) V_VecGetLogBrush(const VecBrushDesc* brush, VecLogBrush* out);

/* Change events. */
VK_API(int) V_VecSetEventCallbackA(VecDrawing* d, VecEventCallback callback, void* user, VecEventCallback* oldCallback,
                                   void** oldUser);
VK_API(int) V_VecEvent(VecDrawing* d, VecEventRecord* event);

/* Objects. */
VK_API(int) V_VecInitObject(VecObject* object);
/* `kind` must match the struct behind `desc`; with a void pointer the compiler cannot check it. */
VK_API(int) V_VecFreeObject(uint32_t kind, void* desc);
VK_API(int) V_VecIsObjectValidForAdding(uint32_t kind, void* desc);
/* Needed in place of a plain struct copy for kinds with pointers. Copying a text or polydraw
   descriptor by assignment leaves two owners of one allocation, and freeing both would release it
   twice. */
VK_API(int) V_VecDuplicateObjectDescriptor(uint32_t kind, void* dst, const void* src);
/* `out` must have room for the struct of the given kind: 128 bytes for a vertex, but 512 for a
   text. The call has no size parameter for the buffer. */
VK_API(int) V_VecGetObjectA(VecDrawing* d, const VecObject* handle, uint32_t kind, void* out);
VK_API(int) V_VecSetObjectA(VecDrawing* d, const VecObject* handle, uint32_t kind, const void* desc);
/* The number of points an object keeps (a polyline's, a polydraw's, a spline's
 * control points...), without copying them. */
VK_API(int) V_VecGetObjectPointCount(VecDrawing* d, const VecObject* handle, int32_t* count);
VK_API(int) V_VecGetObjectAttributesA(VecDrawing* d, const VecObject* handle, int32_t* drawMode, VecPenDesc* pen,
                                      VecBrushDesc* brush, VecFontDesc* font);
VK_API(int) V_VecSetObjectAttributesA(VecDrawing* d, const VecObject* handle, const int32_t* drawMode,
                                      const VecPenDesc* pen, const VecBrushDesc* brush, const VecFontDesc* font,
                                      uint32_t flags);
/* The descriptor is not const here, unlike in V_VecSetObjectA, so a caller must not count on it
   being unchanged afterwards. */
VK_API(int) V_VecAddObjectA(VecDrawing* d, const VecLayer* layer, uint32_t kind, void* desc, VecObject* out);
VK_API(int) V_VecAddObjectToGroupA(VecDrawing* d, const VecGroup* group, uint32_t kind, void* desc, VecObject* out);
/* The destination comes first and the source last. `layer` belongs to `dst` and `srcHandle` to
   `src`; swapping the handles' drawings is not caught by the compiler when both are valid
   pointers. */
VK_API(int) V_VecCopyObject(VecDrawing* dst, const VecLayer* layer, VecObject* out, VecDrawing* src,
                            const VecObject* srcHandle);
VK_API(int) V_VecDeleteObject(VecDrawing* d, const VecObject* handle, uint32_t flags);
VK_API(int) V_VecExplodeObject(VecDrawing* d, const VecObject* handle, uint32_t flags);
VK_API(int) V_VecEnumObjects(VecDrawing* d, VecEnumObjectsCallback callback, void* user, uint32_t flags);
VK_API(int) V_VecEnumObjectsInLayer(VecDrawing* d, const VecLayer* layer, VecEnumObjectsCallback callback,
                                    void* user, uint32_t flags);
VK_API(int) V_VecEnumObjectsInGroup(VecDrawing* d, const VecGroup* group, VecEnumObjectsCallback callback,
                                    void* user, uint32_t flags);
/* The handle is not const, unlike in the queries below, as it carries a flags word of its own.
   Other copies of the same handle are separate values and do not follow a change made to this one. */
VK_API(int) V_VecSelectObject(VecDrawing* d, VecObject* handle, int on);
VK_API(int) V_VecHideObject(VecDrawing* d, VecObject* handle, int on);
VK_API(int) V_VecIsObjectSelected(VecDrawing* d, const VecObject* handle);
VK_API(int) V_VecIsObjectHidden(VecDrawing* d, const VecObject* handle);
VK_API(int) V_VecGetObjectParallelogram(VecDrawing* d, const VecObject* handle, VecPoint* min, VecPoint* max,
                                        uint32_t flags);
VK_API(int) V_VecGetObjectRect(VecDrawing* d, const VecObject* handle, VecRect* out, uint32_t flags);
VK_API(int) V_VecIsObjectInsideParallelogram(VecDrawing* d, const VecObject* handle, const VecPoint* min,
                                             const VecPoint* max, uint32_t flags);
VK_API(int) V_VecIsObjectInsideRect(VecDrawing* d, const VecObject* handle, const VecRect* rect, uint32_t flags);
VK_API(VecPolyPoint*) V_VecObjectGetPolyPoint(VecDrawing* d, const VecObject* handle);
/* Every visible object of the visible layers as a temporary typed descriptor;
 * no change events. */
VK_API(int) V_VecEnumObjectsRaw(VecDrawing* d, VecEnumRawCallback callback, void* user);

/* Layers. */
VK_API(int) V_VecAddLayerA(VecDrawing* d, VecLayerDesc* desc, VecLayer* out, uint32_t flags);
VK_API(int) V_VecDeleteLayer(VecDrawing* d, const VecLayer* layer);
VK_API(int) V_VecEmptyLayer(VecDrawing* d, const VecLayer* layer);
VK_API(int) V_VecCopyLayer(VecDrawing* dst, const VecLayer* target, VecDrawing* src, const VecLayer* source,
                           uint32_t flags);
VK_API(int) V_VecGetLayerByNameA(VecDrawing* d, const char* name, VecLayer* out);
VK_API(int) V_VecGetLayerCount(VecDrawing* d);
VK_API(int) V_VecGetLayerByIndex(VecDrawing* d, int32_t n, VecLayer* out);
VK_API(int) V_VecGetLayerA(VecDrawing* d, const VecLayer* layer, VecLayerDesc* out);
/* Takes only the descriptor and no drawing, so it concerns the caller's record. V_VecDeleteLayer
   is the call that names a layer in a drawing. */
VK_API(int) V_VecFreeLayerA(VecLayerDesc* desc);
VK_API(int) V_VecSetLayerA(VecDrawing* d, const VecLayer* layer, const VecLayerDesc* desc);
VK_API(int) V_VecSetActiveLayer(VecDrawing* d, const VecLayer* layer);
VK_API(int) V_VecGetActiveLayer(VecDrawing* d, VecLayer* out);
VK_API(int) V_VecEnumLayers(VecDrawing* d, VecEnumLayersCallback callback, void* user);

/* Groups: named containers shown through clones. */
VK_API(int) V_VecAddGroupA(VecDrawing* d, VecGroupDesc* desc, VecGroup* out, uint32_t flags);
VK_API(int) V_VecDeleteGroup(VecDrawing* d, const VecGroup* group);
VK_API(int) V_VecDeleteGroupClones(VecDrawing* d, const VecGroup* group, uint32_t flags);
VK_API(int) V_VecEmptyGroup(VecDrawing* d, const VecGroup* group);
VK_API(int) V_VecCopyGroup(VecDrawing* dst, const VecGroup* target, VecDrawing* src, const VecGroup* source,
                           uint32_t flags);
VK_API(int) V_VecGetGroupByNameA(VecDrawing* d, const char* name, VecGroup* out);
VK_API(int) V_VecGetGroupCount(VecDrawing* d);
VK_API(int) V_VecGetGroupByIndex(VecDrawing* d, int32_t n, VecGroup* out);
VK_API(int) V_VecGetGroupA(VecDrawing* d, const VecGroup* group, VecGroupDesc* out);
VK_API(int) V_VecFreeGroupA(VecGroupDesc* desc);
VK_API(int) V_VecSetGroupA(VecDrawing* d, const VecGroup* group, const VecGroupDesc* desc);
VK_API(int) V_VecEnumGroups(VecDrawing* d, VecEnumGroupsCallback callback, void* user);

/* Camera, parallelogram and bind-vertices mode. */
VK_API(int) V_VecGetCamera(VecDrawing* d, VecCamera* out);
VK_API(int) V_VecSetCamera(VecDrawing* d, const VecCamera* camera);
VK_API(int) V_VecGetParallelogram(VecDrawing* d, VecPoint* lower, VecPoint* upper);
VK_API(int) V_VecSetParallelogram(VecDrawing* d, const VecPoint* lower, const VecPoint* upper);
VK_API(int) V_VecEnumVertices(VecDrawing* d, VecEnumVerticesCallback callback, void* user, uint32_t flags);
VK_API(int) V_VecGetBindVerticesMode(VecDrawing* d);
VK_API(int) V_VecSetBindVerticesMode(VecDrawing* d, uint32_t mode);

/* Attributes. */
VK_API(int) V_VecSetFontMapperA(VecDrawing* d, VecFontMapper mapper, void* user);
/* Gives back the function alone; the user pointer that was set with it is not part of the result. */
VK_API(int) V_VecGetFontMapperA(VecDrawing* d, VecFontMapper* out);

/* The library's load hook. */
VK_API(intptr_t) VORK_Load(void);

/* Point lists. */
VK_API(int) V_VecCreatePolyPoint(const VecObject* object, VecPolyPoint* out);
/* The counterpart of V_VecCreatePolyPoint, for a list whose arrays that call filled in. The
   VecPolyPoint struct itself is the caller's. */
VK_API(void) V_VecFreePolyPoint(VecPolyPoint* list);
/* Extent of a text descriptor laid out at its height and width (x, y, z of `out`). */
VK_API(int) V_VecCalculateTextParallelogram(VecDrawing* d, const VecTextObject* text, VecPoint* out);

/* Extended object data of layer objects. */
VK_API(int) V_VecSetObjectTooltipA(VecDrawing* d, const VecObject* object, const char* text);
VK_API(int) V_VecGetObjectTooltipA(VecDrawing* d, const VecObject* object, char* buffer, uint32_t size);
VK_API(int) V_VecShowObjectTooltipA(VecDrawing* d, const VecObject* object, const VecTooltipDesc* tooltip);
VK_API(int) V_VecHideObjectTooltip(VecDrawing* d, const VecObject* object);
VK_API(int) V_VecSetObjectDescriptionA(VecDrawing* d, const VecObject* object, const char* text);
VK_API(int) V_VecGetObjectDescriptionA(VecDrawing* d, const VecObject* object, char* buffer, uint32_t size);
VK_API(int) V_VecAddHyperlinkA(VecDrawing* d, const VecObject* object, const VecHyperlink* link);
VK_API(int) V_VecSetHyperlinkA(VecDrawing* d, const VecObject* object, uint32_t index, const VecHyperlink* link);
VK_API(int) V_VecGetHyperlinkA(VecDrawing* d, const VecObject* object, uint32_t index, VecHyperlink* out);
VK_API(int) V_VecGetHyperlinkCount(VecDrawing* d, const VecObject* object);
VK_API(int) V_VecGotoHyperlink(VecDrawing* d, const VecObject* object, uint32_t index);
VK_API(int) V_VecSetObjectViewContext(VecDrawing* d, const VecObject* object, const VecPoint* lower,
                                      const VecPoint* upper);
VK_API(int) V_VecGetObjectViewContext(VecDrawing* d, const VecObject* object, VecPoint* lower, VecPoint* upper);
VK_API(int) V_VecRemoveObjectViewContext(VecDrawing* d, const VecObject* object);

/* Hit testing. */
VK_API(int) V_VecHitTest(VecDrawing* d, const VecDevicePoint* point, VecObject* out);
VK_API(int) V_VecSetHitTest(VecDrawing* d, const VecHitTestSettings* settings);
VK_API(int) V_VecGetHitTest(VecDrawing* d, VecHitTestSettings* out);

/* Vector dumps ("VECDUMP4") and raster dump records ("RASDUMP1") over the
 * kernel's redirected I/O handles. */
#define VEC_DUMP_BYTES 0x33u
#define VEC_DUMP_BLOCK 0x55u
/* The stream is an intptr_t, wide enough for a pointer-sized handle. Keep it in that type, since
   storing it in an int would cut off the upper half on a 64-bit platform. */
VK_API(int) V_VecDumpSave(intptr_t stream, uint32_t tag, uint32_t length, const void* data);
VK_API(int) V_VecDumpLoad(intptr_t stream, void* destination, uint32_t size, int allocationMode);
VK_API(int) V_VecArrayDumpSave(intptr_t stream, const VecArray* array, int mode);
VK_API(int) V_VecDumpSaveVector(intptr_t stream, VecDrawing* d);
VK_API(int) V_VecDumpLoadVector(intptr_t stream, VecDrawing* d);
VK_API(int) V_VecDumpSaveRaster(intptr_t stream, BITMAPHANDLE* bitmap);
VK_API(int) V_VecDumpLoadRaster(intptr_t stream, BITMAPHANDLE* bitmap, uint32_t bitmapSize);

#endif
