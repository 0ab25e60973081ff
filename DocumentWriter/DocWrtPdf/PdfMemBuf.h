// Growable memory stream into which page content, object bodies and whole
// PDF files are assembled. The data is always followed by a NUL.
#ifndef VK_DOCWRTPDF_PDFMEMBUF_H
#define VK_DOCWRTPDF_PDFMEMBUF_H

#include <cstdint>

struct pdfwrtMemBuf {
  uint64_t magic;
  char* data;
  int32_t length;
  uint64_t capacity;
};

constexpr uint64_t kPdfMemBufMagic = 0xA5B5CAFEull;
constexpr uint64_t kPdfMemBufInitial = 0x40000;

pdfwrtMemBuf* pdfwrt_memBufCreate();
void pdfwrt_memBufReset(pdfwrtMemBuf* stream);
void pdfwrt_memBufDestroy(pdfwrtMemBuf* stream);
void pdfwrt_memBufGet(const pdfwrtMemBuf* stream, char** data, int32_t* length, uint64_t* capacity);
// 0 on success; -13 for no stream; -1, -1490, -5 or -7 when even a spill
// through a temporary file cannot make room (the stream is then empty).
int pdfwrt_memBufAppend(pdfwrtMemBuf* stream, const void* bytes, uint64_t count);
int pdfwrt_memBufAppendByte(int byte, pdfwrtMemBuf* stream);
int pdfwrt_memBufAppendString(const char* text, pdfwrtMemBuf* stream);
// 1, -1490 when the file cannot be created, -5 on a short write.
int pdfwrt_memBufSave(const pdfwrtMemBuf* stream, const char* path);

#endif
