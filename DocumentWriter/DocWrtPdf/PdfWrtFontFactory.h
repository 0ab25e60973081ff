// The annotation font factory seeded with a document's fonts.
#ifndef VK_DOCWRTPDF_PDFWRTFONTFACTORY_H
#define VK_DOCWRTPDF_PDFWRTFONTFACTORY_H

struct PDFWRTDoc;
struct PdfFontFactory;

// 1 with *out; -814 for a null argument; -1 when the factory cannot be made;
// -74 for a record the factory does not hold; else the factory's status.
int pdfwrt_createFontFactory(PDFWRTDoc* doc, PdfFontFactory** out);
// Marks the factory for the outside library before the file is assembled.
int pdfwrt_attachFontFactory(PDFWRTDoc* doc, PdfFontFactory* factory);
// -814 when either is null; else the factory is destroyed and 1.
int pdfwrt_freeFontFactory(PDFWRTDoc* doc, PdfFontFactory* factory);

#endif
