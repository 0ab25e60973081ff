// Raw objects of the outside PDF library: release, numbering of the indirect
// objects a tree reaches, serialization and stream preparation.
#ifndef VK_DOCWRTPDF_PDFRAWOBJECTS_H
#define VK_DOCWRTPDF_PDFRAWOBJECTS_H

#include <cstdint>

#include "vkpdf.h"

struct PDFWRTDoc;
struct AccountedBuffer;
template <typename T>
struct AccountedArray;
struct PDFWRTRawObjectEntry;

void PdfRawObject_Release(PdfRawObject* object);
void PdfRawObject_Destroy(PdfRawObject* object);
int32_t PdfRawObject_Number(PDFWRTDoc* doc, int32_t next, PdfRawObject* object);
// pending collects indexes into the document's rawObjects still to write.
void PdfRawObject_Write(PDFWRTDoc* doc, PdfRawObject* object, AccountedArray<int32_t>* pending, int32_t top,
                        int32_t objectNumber);
int PdfRawObject_PrepareStream(int32_t compress, int32_t pdfA, PdfRawObject** stream);
int PdfRawObject_NewName(PdfRawObject** out, const char* text);
int PdfRawObject_NewInteger(PdfRawObject** out, int64_t value);
int PdfRawObject_DictSet(PdfRawObject* object, PdfRawObject* key, PdfRawObject* value);
int PdfObjectEqual(const PdfRawObject* a, const PdfRawObject* b);
// Deflates into the buffer when the result fits in 97 % of the input: 1, else 0.
int pdfwrt_deflateInto(AccountedBuffer* buffer, const uint8_t* bytes, uint64_t length, int32_t level);
// Writes an annotation's raw tree as object n and every indirect object it reaches.
void pdfwrt_writeRawTree(PDFWRTDoc* doc, PdfRawObject* object, int32_t n);

#endif
