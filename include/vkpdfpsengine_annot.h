/* Annotations of the PDF engine: the records an extraction hands out (packed
 * on 4-byte boundaries, texts UTF-8 in kernel memory, colours packed RGB with
 * red in the low byte) and the entries that fill and free them. */
#ifndef VKPDFPSENGINE_ANNOT_H
#define VKPDFPSENGINE_ANNOT_H

#include <stddef.h>
#include <stdint.h>

#include "vkexport.h"
#include "vkpdfpsengine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum PdfEngineAnnotationKind {
  PDF_ENGINE_ANNOT_TEXT = 0,
  PDF_ENGINE_ANNOT_FREETEXT = 1,
  PDF_ENGINE_ANNOT_LINE = 2,
  PDF_ENGINE_ANNOT_SQUARE = 3,
  PDF_ENGINE_ANNOT_CIRCLE = 4,
  PDF_ENGINE_ANNOT_POLYLINE = 5,
  PDF_ENGINE_ANNOT_POLYGON = 6,
  PDF_ENGINE_ANNOT_INK = 7,
  PDF_ENGINE_ANNOT_HIGHLIGHT = 8,
  PDF_ENGINE_ANNOT_UNDERLINE = 9,
  PDF_ENGINE_ANNOT_STRIKEOUT = 10,
  PDF_ENGINE_ANNOT_SQUIGGLY = 11,
  PDF_ENGINE_ANNOT_STAMP = 12
};

/* Caller flags of the extraction. */
#define PDF_ENGINE_ANNOT_RENDER_STAMPS 0x8000
#define PDF_ENGINE_ANNOT_APPEARANCE_HANDLES 0x2000
#define PDF_ENGINE_ANNOT_PAGE_SPACE 0x10000000

/* Border styles. */
#define PDF_ENGINE_BORDER_SOLID 0
#define PDF_ENGINE_BORDER_NONE 1
#define PDF_ENGINE_BORDER_DASHED 2
#define PDF_ENGINE_BORDER_BEVELED 3
#define PDF_ENGINE_BORDER_INSET 4
#define PDF_ENGINE_BORDER_UNDERLINE 5

#pragma pack(push, 4)

typedef struct PdfEnginePoint {
  double x, y;
} PdfEnginePoint;

typedef struct PdfEngineBorderStyle {
  uint32_t structSize; /* 32 only inside the line record */
  uint32_t color;
  double width;
  int32_t dashCount;
  double* dashes;
  int32_t style;
} PdfEngineBorderStyle;

typedef struct PdfEngineInteriorColor {
  uint32_t reserved;
  uint32_t color;
  int32_t kind; /* 0 IC colour, 1 none, 2 pattern */
} PdfEngineInteriorColor;

typedef struct PdfEngineRunStyle {
  char fullName[100];
  char familyName[100];
  uint32_t color;
  float components[4];
  int32_t componentCount; /* 1 gray, 3 RGB, 4 CMYK */
  double fontSize;
  int32_t decoration; /* 0 none, 1 underline, 2 word, 3 double, 4 double word */
  int32_t lineThrough;
  int32_t bold;
  int32_t italic;
  double extraLineSpacing;
  int32_t alignment; /* 0 left, 1 centre, 2 right */
  int32_t reserved;
} PdfEngineRunStyle;

typedef struct PdfEngineFreeTextInfo {
  uint32_t structSize; /* 256, 276 inside a stamp record */
  double rect[4];
  double fontSize;
  double extraLineSpacing;
  int32_t quadding;
  uint32_t textColor;
  PdfEngineBorderStyle border;
  uint32_t reserved;
  uint32_t backgroundColor;
  int32_t backgroundAbsent;
  char familyName[100];
  int32_t styleFlags; /* 1 bold, 2 italic, 4 underlined, 8 line-through */
  int32_t rotation;
  int32_t cloudy;
  int32_t cloudIntensity;
  char* intent;
  char* startLineEnding;
  int32_t calloutCount;
  PdfEnginePoint* callout;
  char* richText;
} PdfEngineFreeTextInfo;

typedef struct PdfEngineSquareAnnotInfo {
  uint32_t structSize; /* 88 */
  double rect[4];
  int32_t cloudy;
  int32_t cloudIntensity;
  PdfEngineBorderStyle border;
  PdfEngineInteriorColor interior;
} PdfEngineSquareAnnotInfo;

typedef struct PdfEngineCircleAnnotInfo {
  uint32_t structSize; /* 88 */
  double centerX, centerY, radiusX, radiusY;
  int32_t cloudy;
  int32_t cloudIntensity;
  PdfEngineBorderStyle border;
  PdfEngineInteriorColor interior;
} PdfEngineCircleAnnotInfo;

typedef struct PdfEngineTextAnnotInfo {
  uint32_t structSize; /* 48 */
  int32_t open;
  double anchorX, anchorY;
  uint32_t color;
  int32_t iconIndex;
  char* state;
  char* stateModel;
} PdfEngineTextAnnotInfo;

typedef struct PdfEngineLineAnnotInfo {
  uint32_t structSize; /* 128 */
  PdfEnginePoint start;
  PdfEnginePoint end;
  PdfEngineBorderStyle border;
  char* startLineEnding;
  char* endLineEnding;
  char* intent;
  char* captionOffset; /* CO read as a name text */
  int32_t leaderLength;
  int32_t leaderExtension;
  int32_t leaderOffset;
  int32_t caption;
  PdfEngineInteriorColor interior;
} PdfEngineLineAnnotInfo;

typedef struct PdfEnginePolylineAnnotInfo {
  uint32_t structSize; /* 84 */
  int32_t pointCount;
  PdfEnginePoint* points;
  char* intent;
  char* startLineEnding;
  char* endLineEnding;
  PdfEngineBorderStyle border;
  PdfEngineInteriorColor interior;
} PdfEnginePolylineAnnotInfo;

typedef struct PdfEnginePolygonAnnotInfo {
  uint32_t structSize; /* 76 */
  int32_t pointCount;
  PdfEnginePoint* points;
  char* intent;
  int32_t cloudy;
  int32_t cloudIntensity;
  PdfEngineBorderStyle border;
  PdfEngineInteriorColor interior;
} PdfEnginePolygonAnnotInfo;

typedef struct PdfEngineInkAnnotInfo {
  uint32_t structSize; /* 56 */
  int32_t pointCount;
  PdfEnginePoint* points;
  int32_t* strokeFlags; /* 0 first point of a stroke, 1 the others */
  PdfEngineBorderStyle border;
} PdfEngineInkAnnotInfo;

typedef struct PdfEngineMarkupAnnotInfo {
  uint32_t structSize; /* 20 */
  int32_t pointCount;
  PdfEnginePoint* points;
  uint32_t color;
} PdfEngineMarkupAnnotInfo;

typedef struct PdfEngineStampAnnotInfo {
  PdfEngineFreeTextInfo text; /* structSize 276 */
  char* name;
  void* bitmap; /* BITMAPHANDLE of the appearance with flag 0x8000, or null */
  int32_t verticalAlignment;
} PdfEngineStampAnnotInfo;

typedef struct PdfEngineAnnotation {
  uint32_t reserved;
  int32_t kind;
  double rect[4];
  char* author;
  char* subject;
  char* contents;
  int32_t pageNumber; /* from 1 */
  double opacity;
  int64_t modTime; /* seconds since 1970 UTC, 0 when absent */
  int32_t flags;
  char* objectRef;
  char* replyRef;
  char* replyType;
  double appearanceMatrix[6]; /* a, c, b, d, e, f */
  int32_t appearanceFlags;    /* bit 0: has an appearance stream */
  void* appearanceHandle;
  void* kindInfo;
} PdfEngineAnnotation;

typedef struct PdfEngineAnnotationList {
  uint32_t structSize;
  int32_t count;
  PdfEngineAnnotation* items;
} PdfEngineAnnotationList;

#pragma pack(pop)

/* Reads the annotations of pages firstPage..lastPage (from 1) into list;
 * free it with V_PdfEngineFreeAnnotations. */
VK_API(int) V_PdfEngineExtractAnnotations(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                          void* passwordUser, PdfEngineAnnotationList* list, int32_t firstPage,
                                          int32_t lastPage, int32_t flags);
VK_API(void) V_PdfEngineFreeAnnotations(PdfEngineAnnotationList* list);

/* Appearance sessions: appearances generated from annotation dictionaries
 * in PDF syntax; handles (tagged, or flat texts) are copied and freed by the
 * caller on any thread and keep their session alive after Stop. */
VK_API(int) V_PdfEngineStartGenerateAppearanceStream(void** session);
VK_API(int) V_PdfEngineGenerateAppearanceStream(void* session, PdfEngineAnnotation* item, const char* annotText,
                                                int32_t annotTextLength);
VK_API(int) V_PdfEngineStopGenerateAppearanceStream(void* session);
VK_API(int) V_PdfEngineCopyAppearanceStream(void** handleOut, void* handle);
VK_API(void) V_PdfEngineFreeAppearanceStream(void* handle);
/* Appends the pdfmark text of a handle's appearance to buffer (a MemBuffer
 * record), objects named from name; a null handle writes the objects the
 * session put aside (subset fonts). */
VK_API(int) V_PdfEngineWriteExistingAnnotationStream(void* session, void* buffer, const char* name, void* handle);

/* Called with printf semantics for each piece of path text. */
typedef int (*PdfEnginePathPrinter)(void* user, const char* format, ...);

/* Prints the cloudy outline of a closed polygon (count points, PDF user
 * space) as path operators and its paint operator, and grows bbox by the
 * cloud: 1, 4 when no cloud could be made, or a negative status. */
VK_API(int) V_PdfEngineDrawPolyLineCloudy(PdfEnginePathPrinter print, void* user, const double* points,
                                          int32_t count, const PdfEngineBorderStyle* border,
                                          const PdfEngineInteriorColor* interior, int32_t intensity, double* bbox);

#ifdef __cplusplus
}

static_assert(sizeof(PdfEngineBorderStyle) == 32, "border style");
static_assert(offsetof(PdfEngineBorderStyle, dashes) == 20, "dashes at 20");
static_assert(sizeof(PdfEngineInteriorColor) == 12, "interior colour");
static_assert(sizeof(PdfEngineRunStyle) == 264, "run style");
static_assert(offsetof(PdfEngineRunStyle, fontSize) == 224, "font size at 224");
static_assert(offsetof(PdfEngineRunStyle, extraLineSpacing) == 248, "spacing at 248");
static_assert(sizeof(PdfEngineFreeTextInfo) == 256, "free text");
static_assert(offsetof(PdfEngineFreeTextInfo, border) == 60, "border at 60");
static_assert(offsetof(PdfEngineFreeTextInfo, familyName) == 104, "family at 104");
static_assert(offsetof(PdfEngineFreeTextInfo, intent) == 220, "intent at 220");
static_assert(offsetof(PdfEngineFreeTextInfo, richText) == 248, "rich text at 248");
static_assert(sizeof(PdfEngineSquareAnnotInfo) == 88, "square");
static_assert(sizeof(PdfEngineCircleAnnotInfo) == 88, "circle");
static_assert(offsetof(PdfEngineCircleAnnotInfo, border) == 44, "circle border at 44");
static_assert(sizeof(PdfEngineTextAnnotInfo) == 48, "text note");
static_assert(sizeof(PdfEngineLineAnnotInfo) == 128, "line");
static_assert(offsetof(PdfEngineLineAnnotInfo, startLineEnding) == 68, "line endings at 68");
static_assert(offsetof(PdfEngineLineAnnotInfo, interior) == 116, "line interior at 116");
static_assert(sizeof(PdfEnginePolylineAnnotInfo) == 84, "polyline");
static_assert(sizeof(PdfEnginePolygonAnnotInfo) == 76, "polygon");
static_assert(sizeof(PdfEngineInkAnnotInfo) == 56, "ink");
static_assert(sizeof(PdfEngineMarkupAnnotInfo) == 20, "markup");
static_assert(sizeof(PdfEngineStampAnnotInfo) == 276, "stamp");
static_assert(offsetof(PdfEngineStampAnnotInfo, verticalAlignment) == 272, "alignment at 272");
static_assert(sizeof(PdfEngineAnnotation) == 180, "annotation item");
static_assert(offsetof(PdfEngineAnnotation, pageNumber) == 64, "page at 64");
static_assert(offsetof(PdfEngineAnnotation, objectRef) == 88, "object reference at 88");
static_assert(offsetof(PdfEngineAnnotation, appearanceMatrix) == 112, "matrix at 112");
static_assert(offsetof(PdfEngineAnnotation, appearanceHandle) == 164, "handle at 164");
static_assert(offsetof(PdfEngineAnnotation, kindInfo) == 172, "kind record at 172");
static_assert(offsetof(PdfEngineAnnotationList, items) == 8, "items at 8");
#endif

#endif
