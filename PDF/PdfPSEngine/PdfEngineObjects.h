// Inventory helpers shared by the image, object, resource and navigation
// entries of the engine.
#ifndef VK_PDF_ENGINE_OBJECTS_H
#define VK_PDF_ENGINE_OBJECTS_H

#include <stdint.h>

#include <mupdf/fitz/buffer.h>

#include "vkpdfpsengine.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_image fz_image;
typedef struct fz_page fz_page;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_page pdf_page;
}

namespace pdfengine {

// Nesting of resources, name trees and outlines followed at most.
constexpr int kMaxWalkDepth = 64;

// The context and document of one entry, dropped together. Open takes the
// file object (freed on every failure) and clamps the page range when both
// numbers are given: 1 or the open's status.
struct EntryDocument {
  fz_context* ctx = nullptr;
  pdf_document* doc = nullptr;
  int Open(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, int* first, int* last);
  ~EntryDocument();
};

// Code of an image's compressed data (0 without).
int ImageTypeCode(fz_context* ctx, fz_image* image);
// Code of a stream dictionary's Filter entry.
int FilterTypeCode(fz_context* ctx, pdf_obj* dict);
// Object number of an image the page's interpretation loaded, found through
// the page's resources (Form XObjects too); 0 when not found.
int FindImageObject(fz_context* ctx, pdf_obj* resources, fz_image* image, int depth);
// Fills reference, colour space, stream position and Length of an image
// XObject dictionary into the record.
void FillImageReference(fz_context* ctx, pdf_document* doc, pdf_obj* ref, PdfEngineImageInfo* info);

// The object extraction one page at a time (the contents extraction), the
// font numbering kept across its pages. Page: 1 or the status that stops.
class PageObjectsWalk {
 public:
  PageObjectsWalk();
  ~PageObjectsWalk();
  PageObjectsWalk(const PageObjectsWalk&) = delete;
  PageObjectsWalk& operator=(const PageObjectsWalk&) = delete;
  int Page(fz_context* ctx, fz_page* page, int pageNumber, PdfEngineList* list);

 private:
  void* fonts_;
};

// Lower-left corner of the intersection of the page's inherited MediaBox
// and CropBox: the offset of page coordinates in PDF space.
void PageBoxOffset(fz_context* ctx, pdf_page* page, float* x, float* y);

// The decoded bytes of a stream; raises beyond limit bytes (*tooLarge set).
fz_buffer* ReadStreamBounded(fz_context* ctx, pdf_obj* stream, size_t limit, bool* tooLarge);
// Visits the name and value pairs of a name tree (pairs: of the visited
// node); loops and depth stopped by visiting marks. Raises library errors.
typedef void (*NameTreeVisitor)(fz_context* ctx, pdf_obj* name, pdf_obj* value, int pairs, void* user);
void WalkNameTree(fz_context* ctx, pdf_obj* node, int depth, NameTreeVisitor visit, void* user);

// The entries (arguments as the exports').
int DecodeImage(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, PdfEngineImageInfo* info,
                void** pixels, uint32_t* size, void** mask, uint32_t* maskSize);
int GetImageCount(PdfEngineFileObject* file, int32_t first, int32_t last, int32_t limit, int32_t* count);
int SvgConvert(PdfEngineFileObject* file, int32_t pageNumber, PdfEnginePasswordCallback password, void* user,
               const char* path, int32_t listLimit, int32_t xres, int32_t yres, int32_t flags,
               PdfEngineDocument* record);
int ExtractObjects(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, int first, int last,
                   PdfEngineList* list);
void FreeObjects(PdfEngineList* list);
int ExtractResources(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                     PdfEngineList* imageList, PdfEngineList* fontList, int first, int last, int32_t* reserved);
int GetDocumentType(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, int first, int last,
                    int32_t* results);
void FreeFontOrImageList(PdfEngineList* list);
int ExtractBookmarksAndLinks(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                             PdfEngineList* bookmarks, PdfEngineList* links, int first, int last);
void FreeBookmarks(PdfEngineList* list);
// The contents extraction's steps: the outline (1 or a status; the list
// emptied on failure) and one loaded page's internal links appended (the
// capacity kept by the caller, 0 first): 1 or a status.
int ExtractBookmarkList(fz_context* ctx, pdf_document* doc, PdfEngineList* list);
int AddPageLinks(fz_context* ctx, pdf_document* doc, fz_page* page, int index, PdfEngineList* list, int* capacity);
void FreeInternalLinks(PdfEngineList* list);
int ExtractJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                       PdfEngineJavaScriptList* list);
int WriteJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, const char* path,
                     const PdfEngineJavaScriptList* list);
void FreeJavaScriptList(PdfEngineJavaScriptList* list);
int GetEmbeddedFilesInfo(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                         PdfEngineList* list);
int ExtractEmbeddedFileBuffer(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, int number,
                              void** buffer, uint64_t* size);
int ExtractSecurityInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                               PdfEngineSecurityInfo* info);
void FreeEmbeddedFiles(PdfEngineList* list);

// The object list of the pages first..last (0-based): 1, 0 for a page that
// cannot be loaded, -1 or -728; the list is released on failure.
int ExtractObjectsOfPages(fz_context* ctx, pdf_document* doc, int first, int last, PdfEngineList* list);

// A growable array of image records that grows as images are found.
struct ImageRecords {
  PdfEngineImageInfo* items = nullptr;
  int count = 0;
  int capacity = 0;
};
// The set of image objects already listed (sorted object numbers).
struct SeenObjects {
  uint64_t* keys = nullptr;
  int count = 0;
  int capacity = 0;
};
void FreeSeenObjects(SeenObjects* seen);
// Adds the page's image XObjects not seen yet: 1, or -1 without memory.
// Raises library errors.
int CollectResourceImages(fz_context* ctx, pdf_document* doc, pdf_obj* resources, int pageNumber,
                          ImageRecords* images, SeenObjects* seen, int depth);

// Text of a PDF string as UTF-8 (UTF-16 with either byte-order mark
// converted, other bytes kept), from malloc; null without memory.
char* PdfStringToUtf8(const unsigned char* bytes, size_t length);

}  // namespace pdfengine

// PDF text string (PDFDocEncoding or UTF-16BE) to UTF-8 into out (capacity
// bytes, NUL-terminated, cut on a character boundary); the length written.
size_t pdf_text_utf8(fz_context* ctx, pdf_obj* string, char* out, size_t capacity);
// Bytes pdf_text_utf8 needs for the whole text, its NUL included.
size_t pdf_text_capacity(fz_context* ctx, pdf_obj* string);
// Releases the owned texts of a hyperlink list's items; keeps the array.
void free_hyperlink_texts(PdfEngineHyperlinkList* list);

#endif
