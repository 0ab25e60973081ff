// The outline (bookmark) tree: items added while pages are written,
// numbered and written at assembly.
#ifndef VK_DOCWRTPDF_PDFWRTOUTLINES_H
#define VK_DOCWRTPDF_PDFWRTOUTLINES_H

#include <cstdint>

struct PDFWRTDoc;

// One bookmark. Nodes are allocated zeroed, so a null link means there is no such neighbour;
// destination and title are heap memory owned by the node.
struct PDFWRTOutline {
  // Stays 0 until pdfwrt_numberOutlines.
  int32_t objectNumber;
  // Descendants that show when this item is open; positive even for a closed one.
  int32_t count;
  int32_t pageNumber;  // -1: an action item
  int32_t open;
  // A view such as "/Fit", or the action dictionary's body.
  char* destination;
  // Raw bytes, not necessarily zero-terminated; go by titleLength.
  uint8_t* title;
  int64_t titleLength;
  PDFWRTOutline* parent;
  PDFWRTOutline* prev;
  PDFWRTOutline* next;
  PDFWRTOutline* first;
  PDFWRTOutline* last;
};

PDFWRTOutline* pdfwrt_addOutline(PDFWRTDoc* doc, PDFWRTOutline* reference, int32_t asChild, int32_t open,
                                 int32_t page, const char* title, float n1, float n2, float n3, float n4,
                                 int32_t destinationType, int32_t unicode);
PDFWRTOutline* pdfwrt_addOutlineAction(PDFWRTDoc* doc, PDFWRTOutline* reference, int32_t asChild, int32_t open,
                                       const char* action, const char* title);
char* pdfwrt_outlineDestination(int32_t type, float n1, float n2, float n3, float n4);
// Leaves *next at the first number not used.
void pdfwrt_numberOutlines(int32_t* next, PDFWRTOutline* first);
uint64_t pdfwrt_writeOutlinesRoot(PDFWRTDoc* doc, int32_t n);
void pdfwrt_writeOutlines(PDFWRTDoc* doc, PDFWRTOutline* first);
uint64_t pdfwrt_writeOutlineItem(PDFWRTDoc* doc, PDFWRTOutline* item);
void pdfwrt_freeOutlines(PDFWRTOutline* first);

#endif
