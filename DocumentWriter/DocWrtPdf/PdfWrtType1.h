// Type 1 font files: the font map that names a font's two files, the PFB
// reader that fills a font-file record, and the document's settings for them.
#ifndef VK_DOCWRTPDF_PDFWRTTYPE1_H
#define VK_DOCWRTPDF_PDFWRTTYPE1_H

#include <cstdint>
#include <cstdio>

struct PDFWRTDoc;
struct PDFWRTFontFile;

// firstFile/secondFile hold at least 1024 bytes and are appended to (see the
// directory rules). 0 found; 1 no font map; -1 no such font; 2 a value missing.
int pdfwrt_findFontMapEntry(PDFWRTDoc* doc, const char* fontName, char* firstFile, char* secondFile);
// 0 ok; -1 no memory; 1 cannot open; 2 bad marker; 3 unexpected segment type;
// 4, 5, 6 short read in section 1, 2, 3.
int ReadPFB(const char* path, PDFWRTFontFile* fontFile);
void pdfwrt_setFontMapFile(PDFWRTDoc* doc, const char* name);
void pdfwrt_setType1Directories(PDFWRTDoc* doc, const char* metricDirectory, const char* programDirectory);
int pdfwrt_fileExists(const char* path);
int pdfwrt_checkPfbSegment(FILE* file, const char* path, int expectedType, int section);
uint32_t pdfwrt_swap32(uint32_t value);

#endif
