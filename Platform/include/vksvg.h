/* SVG library (libvksvg): an SVG document model over pugixml.
 *
 * A document handle is a node handle for the root <svg> element; freeing it
 * frees the document. Node handles handed to enumeration callbacks live for
 * the callback; those of an iterator live until the iterator is freed.
 * Statuses: 1 success, negative codes of vkstatus.h. Files go through the
 * kernel's redirected I/O. Geometry is in user units of the document. */
#ifndef VKSVG_H
#define VKSVG_H

#include <stdint.h>

#include "vkexport.h"
#include "vkmatrix.h"

struct BITMAPHANDLE;
#ifdef __cplusplus
namespace vkdrw { class Engine; }
#endif

typedef struct VKSVGNODE* HVKSVGNODE;
typedef struct VKSVGITERATOR* HVKSVGITERATOR;

/* Element types. 2, 3, 10 and 45 are containers a walker descends into. */
enum {
  VKSVG_OTHER = 1, VKSVG_SVG = 2, VKSVG_GROUP = 3, VKSVG_DEFS = 4, VKSVG_IMAGE = 9, VKSVG_ANCHOR = 10,
  VKSVG_PATH = 12, VKSVG_RECT = 13, VKSVG_CIRCLE = 14, VKSVG_ELLIPSE = 15, VKSVG_LINE = 16,
  VKSVG_POLYLINE = 17, VKSVG_POLYGON = 18, VKSVG_TEXT = 19, VKSVG_TSPAN = 20, VKSVG_USE = 21,
  VKSVG_CLIPPATH = 33, VKSVG_SWITCH = 45
};

/* Transform items, in document order (the first applies last, as in SVG). */
enum { VKSVG_TF_TRANSLATE = 1, VKSVG_TF_SCALE = 2, VKSVG_TF_ROTATE = 3, VKSVG_TF_SKEWX = 4,
       VKSVG_TF_SKEWY = 5, VKSVG_TF_MATRIX = 6 };
typedef struct VKSVGTRANSFORM {
  int32_t nType;
  double dValues[6]; /* translate tx ty; scale sx sy; rotate angle cx cy; skew angle; matrix a b c d e f */
} VKSVGTRANSFORM;

/* Path segments in absolute coordinates: arcs and the short forms are
 * turned into cubics, lines and quadratics. */
enum { VKSVG_SEG_MOVE = 1, VKSVG_SEG_LINE = 2, VKSVG_SEG_CUBIC = 3, VKSVG_SEG_QUAD = 4, VKSVG_SEG_CLOSE = 5 };
typedef struct VKSVGSEGMENT {
  int32_t nType;
  VK_POINTD Points[3]; /* move/line: [0]; cubic: [0],[1] controls, [2] end; quad: [0] control, [1] end */
} VKSVGSEGMENT;

/* Paint kinds of fill and stroke. */
enum { VKSVG_PAINT_NONE = 0, VKSVG_PAINT_COLOR = 1, VKSVG_PAINT_CURRENT = 2, VKSVG_PAINT_URL = 3 };

/* Resolved style (inherited properties included). Opacities are NaN when
 * not set. Colours are 0x00BBGGRR. */
typedef struct VKSVGSTYLE {
  double dOpacity;       /* the element's opacity */
  double dFillOpacity;   /* the second opacity: fill-opacity */
  double dStrokeOpacity;
  int32_t nFillKind;
  uint32_t uFillColor;
  int32_t nStrokeKind;
  uint32_t uStrokeColor;
  double dStrokeWidth;
  int32_t bDashed;
  int32_t bEvenOdd; /* fill-rule evenodd */
  double dFontSize; /* user units; 16 when not set */
  int32_t nFontWeight;
  int32_t bItalic;
  const char* pszFontFamily; /* first family, unquoted */
} VKSVGSTYLE;

typedef struct VKSVGELEMENT {
  uint32_t uStructSize; /* sizeof(VKSVGELEMENT), set by the caller */
  int32_t nType;
  HVKSVGNODE hNode;         /* the element's node; lives as long as the record */
  const char* pszId;        /* "" when none */
  const char* pszClipRef;   /* id of clip-path="url(#id)", or null */
  int32_t nTransforms;
  const VKSVGTRANSFORM* pTransforms;
  VKSVGSTYLE Style;
  /* rect x y width height rx ry; circle cx cy r; ellipse cx cy rx ry;
   * line x1 y1 x2 y2; image x y width height; text first x y. */
  double dGeometry[6];
  int32_t nPoints; /* polyline, polygon */
  const VK_POINTD* pPoints;
  int32_t nSegments; /* path */
  const VKSVGSEGMENT* pSegments;
  const char* pszText; /* text: the characters of the element and its spans, UTF-8 */
  void* pPrivate;
} VKSVGELEMENT;

#pragma pack(push, 1)
/* 60 bytes. bValid 0 = "not valid yet": call V_SvgCalculateBounds. */
typedef struct VKSVGBOUNDS {
  uint32_t bValid;
  double dX, dY, dWidth, dHeight; /* user units (the viewBox) */
  double dXResolution, dYResolution; /* user units per inch */
  double dPageWidth; /* inches */
} VKSVGBOUNDS;
#pragma pack(pop)

/* As a Windows LOGPEN: style 0 solid, 1 dash, 5 none; width in user units. */
typedef struct VKSVGLOGPEN {
  uint32_t lopnStyle;
  int32_t lopnWidthX, lopnWidthY;
  uint32_t lopnColor;
} VKSVGLOGPEN;
/* As a Windows LOGBRUSH: style 0 solid, 1 hollow. */
typedef struct VKSVGLOGBRUSH {
  uint32_t lbStyle;
  uint32_t lbColor;
  uintptr_t lbHatch;
} VKSVGLOGBRUSH;
/* As a Windows LOGFONT with the face name allocated: free with
 * V_SvgFreeLogFontData. lfHeight < 0 is the character height. */
typedef struct VKSVGLOGFONT {
  int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
  char* pszFaceName;
} VKSVGLOGFONT;

typedef struct VKSVGGLYPH {
  double dX, dY;       /* baseline origin, user units */
  double dWidth;       /* advance measured with the drawing engine */
  int32_t bRightToLeft;
  double dRotation;    /* degrees */
} VKSVGGLYPH;
typedef struct VKSVGTEXTDATA {
  uint32_t uStructSize;
  char* pszText;       /* UTF-8 */
  int32_t nGlyphs;     /* one per character (code point) */
  VKSVGGLYPH* pGlyphs;
  double dRotation;    /* the text's own rotate() item, degrees */
} VKSVGTEXTDATA;

/* Save options: 26 bytes, uStructSize 26, the rest zero. */
#pragma pack(push, 1)
typedef struct VKSVGSAVEOPTIONS {
  uint32_t uStructSize;
  uint8_t Reserved[22];
} VKSVGSAVEOPTIONS;
#pragma pack(pop)

typedef int32_t (*VKSVGENUMPROC)(HVKSVGNODE node, void* context);

#ifdef __cplusplus
extern "C" {
#endif

/* flags: 0. -9 not SVG or malformed; -14 file cannot be opened. */
VK_API(int32_t) V_SvgLoadDocument(const char* fileName, HVKSVGNODE* out, int32_t flags);
VK_API(int32_t) V_SvgLoadDocumentMemory(const void* data, uint32_t bytes, HVKSVGNODE* out, int32_t flags);
VK_API(int32_t) V_SvgSaveDocumentA(const char* fileName, HVKSVGNODE document, int32_t flags);
VK_API(int32_t) V_SvgSaveDocumentMemoryA(HVKSVGNODE document, const VKSVGSAVEOPTIONS* options, void** memory,
                                         uint64_t* bytes);
VK_API(int32_t) V_SvgFreeMemory(void* memory);
/* Frees a document (root handle) or a node handle; null and handles lent
 * by callbacks, iterators and element records are ignored. */
VK_API(int32_t) V_SvgFreeNode(HVKSVGNODE node);
VK_API(int32_t) V_SvgCopyDocument(HVKSVGNODE document, HVKSVGNODE* out);
/* Flat = every <use> replaced by a copy of what it references. */
VK_API(int32_t) V_SvgIsFlatDocument(HVKSVGNODE document, int32_t* isFlat);
VK_API(int32_t) V_SvgFlatDocument(HVKSVGNODE document, HVKSVGNODE* out, int32_t flags);
/* Appends a copy of source's content to target as one group; ids that
 * clash are renamed (references follow). */
VK_API(int32_t) V_SvgMergeDocuments(HVKSVGNODE target, HVKSVGNODE source, int32_t flags);
VK_API(int32_t) V_SvgGetBounds(HVKSVGNODE document, VKSVGBOUNDS* bounds, int32_t flags);
/* Sets missing bounds from the drawn elements (96 per inch). */
VK_API(int32_t) V_SvgCalculateBounds(HVKSVGNODE document, int32_t flags);
VK_API(int32_t) V_SvgBeginRenderOptimizeDocument(HVKSVGNODE document);
VK_API(int32_t) V_SvgEndRenderOptimizeDocument(HVKSVGNODE document);
/* User units to page pixels: the identity (user units are pixels at the
 * bounds' resolution). */
VK_API(int32_t) V_SvgGetBaseTransform(HVKSVGNODE document, VK_MATRIX* out);
/* Calls back for each child element of the node (flags 0); a result
 * other than 1 stops the walk and is returned. */
VK_API(int32_t) V_SvgEnumerateElements(HVKSVGNODE node, int32_t flags, VKSVGENUMPROC callback, void* context);
VK_API(int32_t) V_SvgGetElementType(HVKSVGNODE node);
VK_API(int32_t) V_SvgGetElementA(HVKSVGNODE node, VKSVGELEMENT* element);
VK_API(int32_t) V_SvgFreeElement(VKSVGELEMENT* element);
VK_API(int32_t) V_SvgSelectNodesA(HVKSVGNODE node, const char* xpath, HVKSVGITERATOR* out);
/* 1 and the next node, 0 at the end. */
VK_API(int32_t) V_SvgIteratorNext(HVKSVGITERATOR iterator, HVKSVGNODE* node);
VK_API(int32_t) V_SvgFreeIterator(HVKSVGITERATOR iterator);
/* Attribute text copied into buffer (NUL-terminated): -1860 absent, -290
 * buffer too small. */
VK_API(int32_t) V_SvgGetElementAttributeValueA(const VKSVGELEMENT* element, const char* name, char* buffer,
                                               uint32_t size);
VK_API(int32_t) V_SvgGetNodeAttrValue(HVKSVGNODE node, const char* name, char* buffer, uint32_t size);
/* Text elements: the pen carries the fill colour, the brush is hollow. */
VK_API(int32_t) V_SvgGetLogPen(const VKSVGELEMENT* element, VKSVGLOGPEN* pen);
/* 2: the fill is currentColor (take the pen colour). */
VK_API(int32_t) V_SvgGetLogBrush(const VKSVGELEMENT* element, VKSVGLOGBRUSH* brush);
VK_API(int32_t) V_SvgGetLogFont(const VKSVGELEMENT* element, VKSVGLOGFONT* font);
VK_API(int32_t) V_SvgFreeLogFontData(VKSVGLOGFONT* font);
/* Glyph positions from x/y lists, advances measured through engine. */
VK_API(int32_t) V_SvgGetTextElementData(const VKSVGELEMENT* element, vkdrw::Engine* engine, VKSVGTEXTDATA* data);
VK_API(int32_t) V_SvgFreeTextElementData(VKSVGTEXTDATA* data);
/* opacity x fill-opacity, NaN parts taken as 1. */
VK_API(int32_t) V_SvgGetOpacity(const VKSVGELEMENT* element, double* opacity);
/* The element's own opacity attribute (1 when not set). */
VK_API(int32_t) V_SvgGetOriginalOpacity(const VKSVGELEMENT* element, double* opacity);
/* 1 for a path that carries text (attribute vork:text), else 0. */
VK_API(int32_t) V_SvgIsVorkTextPathHandle(HVKSVGNODE node);
/* Decodes a data: PNG of an image element into a new 32-bit bitmap the
 * caller frees with V_FreeBitmap; outside references give -16. */
VK_API(int32_t) V_SvgGetBitmapHandle(const VKSVGELEMENT* element, BITMAPHANDLE* bitmap);

#ifdef __cplusplus
}
#endif

#endif
