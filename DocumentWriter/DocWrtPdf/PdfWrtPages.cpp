// Page table of the document: creation, switching, finalization and the
// compression of page content.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <zlib.h>

#include "PdfWrtContentFile.h"
#include "PdfWrtDoc.h"
#include "vkkrn.h"

namespace {

// target must hold at least 64 bytes; longer text is cut and null becomes empty.
void CopyBox(char* target, const char* text) {
  std::snprintf(target, 64, "%s", text ? text : "");
}

int ReplaceHeapText(char** slot, const char* text) {
  // Copying before freeing leaves the old text in place when memory runs out.
  char* copy = nullptr;
  if (pdfwrt_duplicateString(&copy, text) != 1) return -1;
  if (*slot) V_LocalFree(*slot, __LINE__, __FILE__);
  *slot = copy;
  return 1;
}

}  // namespace

// Resets the slots from `from` up to but not including `to` without freeing, so whatever they own
// must be released first. Rotation survives, and page number -1 marks a slot as unused.
void pdfwrt_markPagesFree(PDFWRTDoc* doc, uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) {
    PDFWRTPageInfo& p = doc->pageInfos[i];
    const int32_t rotation = p.rotation;
    p = PDFWRTPageInfo{};
    p.pageNumber = -1;
    p.rotation = rotation;
    p.duration = -1.0f;
    p.contentFile = -1;
  }
}

// Pages count from 1 and slot 0 stays unused. Returns null for a free slot too. Do not hold the
// pointer across pdfwrt_initPage, which can resize the table.
PDFWRTPageInfo* pdfwrt_page(PDFWRTDoc* doc, int32_t page) {
  if (!doc || page < 1 || static_cast<uint64_t>(page) >= doc->pageInfos.length) return nullptr;
  PDFWRTPageInfo* p = &doc->pageInfos[page];
  return p->pageNumber == -1 ? nullptr : p;
}

int pdfwrt_setPageBoxes(PDFWRTDoc* doc, const char* mediaBox, const char* cropBox) {
  if (!doc) return VK_ERR_NULL_POINTER;
  CopyBox(doc->mediaBoxText, mediaBox);
  CopyBox(doc->cropBoxText, cropBox);
  PDFWRTPageInfo* p = pdfwrt_page(doc, doc->currentPage);
  // Having no current page is no error: the texts are kept in the document alone.
  if (!p) return 1;
  if (ReplaceHeapText(&p->mediaBox, doc->mediaBoxText) != 1) return -1;
  if (ReplaceHeapText(&p->cropBox, doc->cropBoxText) != 1) return -1;
  return 1;
}

// Changes the document's texts only; the current page keeps the boxes it has.
void pdfwrt_setPageBoxTexts(PDFWRTDoc* doc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::snprintf(doc->mediaBoxText, sizeof doc->mediaBoxText, "%d %d %d %d", x0, y0, x1, y1);
  std::snprintf(doc->cropBoxText, sizeof doc->cropBoxText, "%d %d %d %d", x0, y0, x1, y1);
}

// Creates page n, or switches to it when it exists. Pages may come out of order: creating page 5
// first makes slots 0 to 5 and leaves all but 5 free.
int pdfwrt_initPage(PDFWRTDoc* doc, int32_t n, int32_t orientation, const char* mediaBox, const char* cropBox) {
  if (!doc) return VK_ERR_NULL_POINTER;
  if (n < 1) return VK_ERR_INVALID_PARAMETER;
  const uint64_t old = doc->pageInfos.length;
  if (static_cast<uint64_t>(n) >= old) {
    int rc = doc->pageInfos.Resize(static_cast<uint64_t>(n) + 1);
    if (rc != 1) return rc;
    pdfwrt_markPagesFree(doc, old, doc->pageInfos.length);
  }
  if (static_cast<uint64_t>(n) >= doc->kidsIndex.capacity) {
    int rc = doc->kidsIndex.Reserve(static_cast<uint64_t>(n) + 1);
    if (rc != 1) return rc;
  }
  // Taken after the resize, which may have moved the entries.
  PDFWRTPageInfo& p = doc->pageInfos[n];
  if (p.pageNumber != -1) {
    if (doc->currentPage != n) pdfwrt_switchPage(doc, n);
    return 0;
  }
  p.pageNumber = n;
  doc->currentPage = n;
  if (n > doc->pageCount) doc->pageCount = n;
  doc->rotation = orientation == 2 ? 90 : orientation == 1 ? 270 : 0;
  p.rotation = doc->rotation;
  // This stores the boxes in the current page, so pageNumber and currentPage must be set above;
  // otherwise pdfwrt_page would find no page and the boxes would be lost. The plot domain below
  // needs the media box text it sets.
  if (pdfwrt_setPageBoxes(doc, mediaBox, cropBox) != 1) return -1;
  p.domain = pdfwrt_newPageDomain(doc->mediaBoxText);
  if (p.domain) {
    doc->plot.pageDomain = p.domain;
    pdfwrt_setPlotDomain(doc, p.domain);
  }
  if (!doc->contentInMemory) return pdfwrt_openContentFile(doc, &p);
  p.content = pdfwrt_memBufCreate();
  doc->currentContent = p.content;
  return p.content ? 0 : -1;
}

// Points the document's current content, file, plot domain and boxes at page n. Returns -1 for an
// unknown page and -2 for a finalized one, whose content is closed to further writing.
int pdfwrt_switchPage(PDFWRTDoc* doc, int32_t n) {
  PDFWRTPageInfo* p = pdfwrt_page(doc, n);
  if (!p) return -1;
  if (p->flags & kPageFinalized) return -2;
  doc->currentPage = n;
  doc->currentContent = p->content;
  doc->contentFile = p->contentFile;
  if (p->contentFileName)
    std::snprintf(doc->contentFileName, sizeof doc->contentFileName, "%s", p->contentFileName);
  if (p->domain) {
    doc->plot.pageDomain = p->domain;
    pdfwrt_setPlotDomain(doc, p->domain);
  }
  std::snprintf(doc->mediaBoxText, 63, "%s", p->mediaBox ? p->mediaBox : "");
  std::snprintf(doc->cropBoxText, 63, "%s", p->cropBox ? p->cropBox : "");
  return 0;
}

// Staying on the current page succeeds without repeating the switch.
int pdfwrt_selectPage(PDFWRTDoc* doc, int32_t n) {
  if (doc && doc->currentPage == n && pdfwrt_page(doc, n)) return 0;
  return pdfwrt_switchPage(doc, n);
}

void pdfwrt_setPageDuration(PDFWRTDoc* doc, float seconds) {
  if (PDFWRTPageInfo* p = pdfwrt_page(doc, doc ? doc->currentPage : 0)) p->duration = seconds;
}

// Redirects page content to another stream. Neither stream is freed, and the caller has to swap
// the previous one back.
pdfwrtMemBuf* pdfwrt_swapContentStream(PDFWRTDoc* doc, pdfwrtMemBuf* stream) {
  pdfwrtMemBuf* previous = doc->currentContent;
  doc->currentContent = stream;
  return previous;
}

// Returns 1 with a block the caller frees through V_LocalFree, or -1 with *out null.
int pdfwrt_deflate(PDFWRTDoc* doc, const uint8_t* bytes, uint64_t length, uint8_t** out, uint64_t* outLength) {
  *out = nullptr;
  *outLength = 0;
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* block = static_cast<uint8_t*>(V_LocalAlloc(size + 1, 1, __LINE__, __FILE__));
  if (!block) return -1;
  const int level = doc->pdfA ? 1 : Z_DEFAULT_COMPRESSION;
  if (compress2(block, &size, bytes, static_cast<uLong>(length), level) != Z_OK) {
    V_LocalFree(block, __LINE__, __FILE__);
    return -1;
  }
  // Pages wait compressed until assembly: they keep only the bytes they
  // use, not the worst case compression was given room for.
  if (auto* fitted = static_cast<uint8_t*>(V_LocalRealloc(block, size + 1, __LINE__, __FILE__))) block = fitted;
  *out = block;
  *outLength = size;
  return 1;
}

int pdfwrt_compressPageContent(PDFWRTDoc* doc, int32_t n) {
  if (!doc->compress) return 0;
  PDFWRTPageInfo* p = pdfwrt_page(doc, n);
  if (!p || !p->content) return 0;
  uint8_t* packed = nullptr;
  uint64_t packedLength = 0;
  int rc = pdfwrt_deflate(doc, reinterpret_cast<const uint8_t*>(p->content->data), p->content->length, &packed,
                          &packedLength);
  // Leaves before the page is touched, so a failed compression keeps the plain content.
  if (rc != 1) return rc;
  p->compressed = packed;
  p->compressedLength = packedLength;
  p->flags |= kPageCompressed;
  // Cleared first, so that the document does not point at a destroyed buffer.
  if (doc->currentContent == p->content) doc->currentContent = nullptr;
  pdfwrt_memBufDestroy(p->content);
  p->content = nullptr;
  return 0;
}

int pdfwrt_finalizePage(PDFWRTDoc* doc, int32_t n) {
  PDFWRTPageInfo* p = pdfwrt_page(doc, n);
  // Finalizing a page again, or one that does not exist, does nothing and counts as success.
  if (!p || (p->flags & (kPageFinalized | kPageCompressed))) return 1;
  if (!doc->contentInMemory) {
    pdfwrt_closeContentFile(p);
    // The document's handle is reset only if it belongs to this page.
    if (doc->contentFile != -1 && doc->currentPage == n) doc->contentFile = -1;
    p->flags |= kPageFinalized;
    return 1;
  }
  // The page is finalized whatever the result; without compression, or when it fails, it keeps its
  // plain content.
  int rc = pdfwrt_compressPageContent(doc, n);
  p->flags |= kPageFinalized;
  return rc;
}

int pdfwrt_freePages(PDFWRTDoc* doc) {
  for (uint64_t i = 1; i < doc->pageInfos.length; ++i) {
    PDFWRTPageInfo& p = doc->pageInfos[i];
    // Free slots own nothing.
    if (p.pageNumber == -1) continue;
    pdfwrt_memBufDestroy(p.content);
    if (p.compressed) V_LocalFree(p.compressed, __LINE__, __FILE__);
    pdfwrt_listFree(&p.fonts);
    pdfwrt_listFree(&p.images);
    pdfwrt_listFree(&p.annots);
    pdfwrt_freePlotDomain(p.domain);
    pdfwrt_freeContentFile(&p);
    for (char** text : {&p.mediaBox, &p.cropBox, &p.transition})
      if (*text) V_LocalFree(*text, __LINE__, __FILE__);
    // Marking the slot free also drops the pointers just released, so a second call passes over
    // it.
    pdfwrt_markPagesFree(doc, i, i + 1);
  }
  // These could still point into the pages just freed.
  doc->currentContent = nullptr;
  doc->plot.pageDomain = doc->plot.domain = nullptr;
  return 0;
}
