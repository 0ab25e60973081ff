/* The PDF engine's writers: form fields read and filled, document
 * properties and XMP metadata, merging, rotation, annotation removal,
 * linearised saves, images stamped onto pages and redaction. Every writer
 * saves to a new file; a failure leaves no output file behind. Records are
 * packed on 4-byte boundaries. */
#ifndef VKPDFPSENGINE_FORMS_H
#define VKPDFPSENGINE_FORMS_H

#include <stddef.h>
#include <stdint.h>

#include "vkexport.h"
#include "vkpdfpsengine.h"

#ifdef __cplusplus
extern "C" {
#endif

struct PdfEngineFileObject;

/* Field kinds. */
#define VK_PDF_FIELD_CHECKBOX 0
#define VK_PDF_FIELD_RADIO 1
#define VK_PDF_FIELD_TEXT 2
#define VK_PDF_FIELD_LISTBOX 3
#define VK_PDF_FIELD_COMBOBOX 4
/* On fill, a text field's value is the path of an image file. */
#define VK_PDF_FIELD_CONTENT_IMAGE 5

#pragma pack(push, 4)
typedef struct PdfEngineFormField {
  uint32_t structSize;
  double rect[4]; /* x0 y0 x1 y1, page top-down coordinates */
  int32_t page;   /* 1-based */
  char* name;     /* full names, UTF-8 */
  char* alternateName;
  char* mappingName;
  void* reserved;
  int32_t kind;
  int32_t contentType;
  int32_t valueCount;
  char** values;
  char** exportValues;
  int32_t selectedCount;
  char** selectedValues;
  int32_t maxLength;
  int32_t isOn;
  int32_t group;
  int32_t hasBackground;
  uint32_t backgroundColor; /* 0x00BBGGRR */
  int32_t borderStyle;      /* 0 solid, 1 dashed, 2 beveled, 3 inset, 4 underline, 5 none */
  int32_t borderWidth;
  uint32_t borderColor;
  uint32_t textColor;
  char fontName[100];
  int32_t fontSize;
  int32_t alignment;
  int32_t rotation;
  int32_t fieldFlags;
  int32_t annotationFlags;
} PdfEngineFormField;

/* The item pointer comes before the count in this list. */
typedef struct PdfEngineFormFieldList {
  uint32_t structSize;
  PdfEngineFormField* items;
  int32_t count;
} PdfEngineFormFieldList;

typedef struct PdfEngineMergeItem {
  uint32_t structSize;
  struct PdfEngineFileObject* file;
  PdfEnginePasswordCallback password;
  void* passwordUser;
  int32_t firstPage; /* 1-based; rewritten to 0-based indexes by the merge */
  int32_t lastPage;
} PdfEngineMergeItem;

typedef struct PdfEngineMergeList {
  uint32_t structSize;
  PdfEngineMergeItem* items;
  int32_t count;
} PdfEngineMergeList;

typedef struct PdfEngineMergeOutput {
  uint32_t reserved;
  const char* path;
} PdfEngineMergeOutput;

typedef struct PdfEngineImagePlacement {
  uint32_t structSize;
  double x0, y0, x1, y1; /* page top-down coordinates; the image is anchored at (x0, y1) */
  int32_t page;          /* 1-based */
} PdfEngineImagePlacement;

typedef struct PdfEngineImageItem {
  uint32_t structSize;
  int32_t placementCount;
  PdfEngineImagePlacement* placements;
  void* bitmap; /* kernel bitmap handle */
} PdfEngineImageItem;

typedef struct PdfEngineImageList {
  uint32_t structSize;
  int32_t count;
  PdfEngineImageItem* items;
} PdfEngineImageList;

typedef struct PdfEngineRedactionRect {
  uint32_t structSize;
  int32_t page;          /* 1-based */
  double x0, y0, x1, y1; /* page top-down coordinates */
  uint8_t reserved[28];
} PdfEngineRedactionRect;

typedef struct PdfEngineRedactionList {
  uint32_t structSize;
  int32_t count;
  PdfEngineRedactionRect* items;
} PdfEngineRedactionList;

/* An image a redaction touched, handed to the caller to repaint: the picture
 * (part 0), then its mask (part 1, gray coverage) when secondPart is set. The
 * pixels under the areas are already blanked (black; transparent in a mask).
 * The callback answers 1 with
 * new encoded data in outputHandle (kernel handle) or outputBuffer (malloc)
 * of outputSize bytes, encoded as formatCode says. */
typedef struct PdfEngineRedactionImageRequest {
  int32_t width;
  int32_t height;
  int32_t bitsPerComponent;
  int32_t bitsPerPixel;
  int32_t formatCode; /* 21 DCT, 68 CCITT G4, 178 LZW, 183 JBIG2, 323 JPX, 381 Flate, 382 RunLength */
  int64_t sampleSize;
  int64_t outputSize;
  int32_t rectCount;
  const double* rects; /* rectCount x {x0, y0, x1, y1} in image pixels */
  int32_t gray;
  int32_t secondPart;
  int32_t part;
  const uint8_t* samples;
  void* outputHandle;
  void* outputBuffer;
} PdfEngineRedactionImageRequest;
#pragma pack(pop)

typedef int32_t (*PdfEngineRedactionImageCallback)(PdfEngineRedactionImageRequest* request, void* user);
/* Called for each Info entry; 1 continues, any other value stops and is returned. */
typedef int32_t (*PdfEngineInfoCallback)(const char* key, int32_t keyLength, const char* value, int32_t valueLength,
                                         void* user);

#ifdef __cplusplus
static_assert(offsetof(PdfEngineFormField, page) == 36, "page at 36");
static_assert(offsetof(PdfEngineFormField, kind) == 72, "kind at 72");
static_assert(offsetof(PdfEngineFormField, fontName) == 148, "font name at 148");
static_assert(sizeof(PdfEngineFormField) == 268, "form field record");
static_assert(offsetof(PdfEngineFormFieldList, count) == 12, "count after the items");
static_assert(sizeof(PdfEngineMergeItem) == 36, "merge item");
static_assert(sizeof(PdfEngineImagePlacement) == 40, "placement");
static_assert(sizeof(PdfEngineRedactionRect) == 68, "redaction rectangle");
#endif

/* Forms. Load: 1, 0 when a page cannot be loaded, -1, or the open status.
 * Fill: version 0 keeps the document's, 1-5 give 1.2 1.3 1.4 1.4 1.5, others 1.5. */
VK_API(int) V_PdfEngineLoadFormFields(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                      void* passwordUser, PdfEngineFormFieldList* list, int32_t firstPage,
                                      int32_t lastPage);
VK_API(int) V_PdfEngineFillFormFields(struct PdfEngineFileObject* file, const char* outputPath,
                                      PdfEnginePasswordCallback password, void* passwordUser,
                                      const PdfEngineDocumentProperties* properties, int32_t version,
                                      PdfEngineFormFieldList* list);
VK_API(void) V_PdfEngineFreeFormFields(PdfEngineFormFieldList* list);

/* Properties and XMP. GetXmp appends to *buffer (V_LocalAlloc'd; start with
 * null and 0): the metadata stream's bytes, then the engine's packet. */
VK_API(int) V_PdfEngineSetDocumentProperties(struct PdfEngineFileObject* file, const char* outputPath,
                                             PdfEnginePasswordCallback password, void* passwordUser,
                                             const PdfEngineDocumentProperties* properties, int32_t ignored);
VK_API(int) V_PdfEngineGetXmp(struct PdfEngineFileObject* file, char** buffer, uint64_t* length);
VK_API(int) V_PdfEngineSetXmp(struct PdfEngineFileObject* input, struct PdfEngineFileObject* output,
                              const void* bytes, int64_t count);

/* Editing. */
VK_API(int) V_PdfEngineMergeDocuments(PdfEngineMergeList* list, const PdfEngineMergeOutput* output, void* ignored);
VK_API(int) V_PdfEngineRotatePdfDocument(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                         void* passwordUser, const char* outputPath, int32_t firstPage,
                                         int32_t lastPage, const int32_t* rotations);
VK_API(int) V_PdfEngineRemoveAnnotations(struct PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                         void* passwordUser, const char* outputPath, int32_t firstPage,
                                         int32_t lastPage);
VK_API(int) V_PdfEngineLinearizeDocument(struct PdfEngineFileObject* file, const char* outputPath,
                                         PdfEnginePasswordCallback password, void* passwordUser,
                                         const PdfEngineDocumentProperties* properties, int32_t version);
VK_API(int) V_PdfEngineAddImages(struct PdfEngineFileObject* file, const char* outputPath,
                                 PdfEnginePasswordCallback password, void* passwordUser,
                                 const PdfEngineImageList* images, const PdfEngineDocumentProperties* properties,
                                 int32_t version);

/* Redaction: 1 at once for an empty list; -13 for a rectangle on a page the
 * document does not have (nothing changed). */
VK_API(int) V_PdfEngineRedactDocument(struct PdfEngineFileObject* file, const char* outputPath,
                                      PdfEnginePasswordCallback password, void* passwordUser,
                                      const PdfEngineRedactionList* list, void* ignored,
                                      PdfEngineRedactionImageCallback callback, void* callbackUser);

#ifdef __cplusplus
}
#endif

#endif
