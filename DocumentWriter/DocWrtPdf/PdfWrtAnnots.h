// Annotations of the document (text notes, URI, page and action links) and
// page transitions.
#ifndef VK_DOCWRTPDF_PDFWRTANNOTS_H
#define VK_DOCWRTPDF_PDFWRTANNOTS_H

#include <cstdint>

struct PDFWRTDoc;
struct PDFWRTAnnotInfo;
struct PdfRawObject;

// Look of an annotation. A null pointer to it selects defaults by kind. The strings are copied, so
// they need to live no longer than the add call.
struct PDFWRTAnnotStyle {
  int32_t flags;
  const char* border;
  // Dictionary entries for /BS; when this is set, border is ignored.
  const char* borderStyle;
  // Written to the /C entry with four decimals; PDF expects components from 0 to 1.
  float red, green, blue;
};

int pdfwrt_addTextNote(PDFWRTDoc* doc, const char* title, const char* contents, const PDFWRTAnnotStyle* style,
                       float x1, float y1, float x2, float y2);
int pdfwrt_addUriLink(PDFWRTDoc* doc, const char* uri, const PDFWRTAnnotStyle* style, float x1, float y1, float x2,
                      float y2);
int pdfwrt_addPageLink(PDFWRTDoc* doc, int32_t page, const char* view, const PDFWRTAnnotStyle* style, float x1,
                       float y1, float x2, float y2);
int pdfwrt_addActionLink(PDFWRTDoc* doc, const char* action, const PDFWRTAnnotStyle* style, float x1, float y1,
                         float x2, float y2);
// Takes the contents from the file at path and returns 0 on success, where its neighbours return
// 1.
int pdfwrt_addTextNoteFromFile(PDFWRTDoc* doc, const char* title, const char* path, const PDFWRTAnnotStyle* style,
                               float x1, float y1, float x2, float y2);
// Call it before the new record is counted, since the present count is the index it attaches.
int pdfwrt_attachAnnotToPage(PDFWRTDoc* doc, int32_t page);
// A converted annotation of page; the record takes over the reference.
int pdfwrt_addRawAnnot(PDFWRTDoc* doc, int32_t page, PdfRawObject* raw);
// Returns the output position after the object.
uint64_t pdfwrt_writeAnnotObject(PDFWRTDoc* doc, PDFWRTAnnotInfo* annot);
int pdfwrt_freeAnnots(PDFWRTDoc* doc);
int pdfwrt_setPageTransition(PDFWRTDoc* doc, uint32_t style, int32_t dimension, int32_t motion, float duration,
                             float direction);

#endif
