/*
 * Turns the finished document into PDF bytes: it numbers all objects, derives the file identifier
 * and then the security from that, and writes header, objects, cross-reference table and trailer.
 * Numbering and writing pick pages, images and annotations by the same section and grouping tests,
 * so a change on one side must be made on the other. A linearized file has two sections, with the
 * first page's objects ahead of the rest, and its front part is filled in last. The offset table
 * is the shared state that ties the objects to the cross-reference sections.
 */
#include "PdfWrtAssembly.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "DocWrt/SafeSave.h"
#include "PdfMd5.h"
#include "PdfWrtContentFile.h"
#include "PdfWrtDoc.h"
#include "PdfWrtDocObjects.h"
#include "PdfWrtFonts.h"
#include "PdfWrtHints.h"
#include "PdfRawObjects.h"
#include "PdfWrtAnnots.h"
#include "PdfWrtImages.h"
#include "PdfWrtOutlines.h"
#include "PdfWrtSecurity.h"
#include "vkkrn.h"

namespace {

// Binary marker after the header line: tells transfer tools the file is binary.
const char kHeaderMarker[] = "%\xE2\xE3\xCF\xD3\xB5\xC4\xA9\xF1\xE6\xD7\xBE\xAB\xC8\xF4\xB2\xA1\xDD\xCA\xEE\xBF\xD9\xE9";
static_assert(sizeof kHeaderMarker - 1 == 23, "23-byte marker");
// Tells pdfwrt_writeStartXref to append at the end instead of overwriting text at an offset.
constexpr uint64_t kNoPosition = ~0ull;
constexpr int32_t kHintStreamBytes = 44;

int32_t WellKnown(PDFWRTDoc* doc, int32_t slot) { return doc->wellKnownObjects[slot]; }

// In a linearized file section 1 holds the first page and section 0 the other pages. Otherwise
// there is one section and any page belongs to it.
bool InSection(int32_t page, int32_t firstPage, int32_t section, bool linearized) {
  if (!linearized) return true;
  return section == 1 ? page == firstPage : page != firstPage;
}

// A start page outside the document falls back to 1: with five pages, 7 gives 1.
int32_t InitialPage(PDFWRTDoc* doc) {
  const int32_t p = doc->viewer.initialPage;
  return p >= 1 && p <= doc->pageCount ? p : 1;
}

// Opening at page 1 with fit type 0 needs no action, so no object number is spent on one.
bool WantsOpenAction(PDFWRTDoc* doc) { return doc->viewer.initialPage > 1 || doc->viewer.fitType != 0; }

// Outlines shown when the file opens belong to its first-page section.
bool OutlinesFirst(PDFWRTDoc* doc) { return doc->linearize && doc->outlineCount && doc->viewer.pageMode == 1; }

// Must run after numbering, since it copies the pages' object numbers. The resulting kidsCount can
// be below pageCount and is what the linearization dictionary states as /N.
void FillKids(PDFWRTDoc* doc) {
  doc->kidsCount = 0;
  for (int32_t i = 1; i <= doc->pageCount; ++i) {
    const PDFWRTPageInfo* p = pdfwrt_page(doc, i);
    if (!p) continue;  // pages never initialized are not part of the tree
    doc->kidsIndex[doc->kidsCount++] = p->objectNumber;
  }
}

// The high half of each byte comes first, so 0xA3 becomes a3. The result is 32 digits and a
// closing zero.
void HexDigest(const uint8_t digest[16], char out[33]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  out[32] = 0;
}

// Sixteen fresh bytes from the kernel; the clock and the process stand in
// only when it has none to give.
void FreshBytes(uint8_t out[16]) {
  size_t got = 0;
  // The kernel can deliver fewer bytes than asked, or a signal can interrupt the call. Both cases
  // go round again for the rest; any other error ends the loop.
  while (got < 16) {
    const ssize_t n = getrandom(out + got, 16 - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (got == 16) return;
  std::random_device device;
  // Starts at got, which keeps the bytes the kernel did deliver.
  for (size_t i = got; i < 16; ++i) out[i] = static_cast<uint8_t>(device());
}

// The file identifier, which the trailer's first /ID element carries and the
// encryption key derives from. PDF/A output hashes its catalog and
// information references with the creation time; any other file hashes the
// time, its name, its size and fresh random bytes, so that no two files
// (and no two files protected with the same password) share it.
void MakeFileId(PDFWRTDoc* doc, int32_t highest) {
  Md5Context ctx;
  Md5_Init(&ctx);
  char text[128];
  if (doc->pdfA) {
    char date[32];
    int n = std::snprintf(text, sizeof text, "/Root %d 0 R\n", WellKnown(doc, kObjCatalog));
    Md5_Update(&ctx, text, n);
    n = std::snprintf(text, sizeof text, "/Info %d 0 R\n", WellKnown(doc, kObjInfo));
    Md5_Update(&ctx, text, n);
    n = std::snprintf(text, sizeof text, "/CreationDate (D:%sZ)\n", pdfwrt_dateString(0, date));
    Md5_Update(&ctx, text, n);
  } else {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int n = std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(now.tv_sec), now.tv_nsec);
    Md5_Update(&ctx, text, n);
    if (doc->outputNameSet || doc->outputName[0]) Md5_Update(&ctx, doc->outputName, std::strlen(doc->outputName));
    uint64_t bytes = 0;
    // The data lengths are summed in 64 bits and enter the hash as text together with the counts,
    // such as 3 pages 20 objects 4096 image bytes.
    for (size_t i = 0; i < doc->imageInfos.Count(); ++i) bytes += static_cast<uint64_t>(doc->imageInfos[i].dataLength);
    n = std::snprintf(text, sizeof text, "%d pages %d objects %llu image bytes", doc->pageCount, highest,
                      static_cast<unsigned long long>(bytes));
    Md5_Update(&ctx, text, n);
    uint8_t fresh[16];
    FreshBytes(fresh);
    Md5_Update(&ctx, fresh, sizeof fresh);
  }
  Md5_Final(&ctx);
  std::memcpy(doc->fileId, ctx.digest, sizeof doc->fileId);
}

void WriteIdentifier(PDFWRTDoc* doc) {
  // Second element: the same identifier (an empty second element is not
  // valid hexadecimal text for every reader).
  char hex[33];
  HexDigest(doc->fileId, hex);
  pdfwrt_printf(doc, "/ID[<%s><%s>]\n", hex, hex);
}

// Adds step but holds at 99: with step 5, 93 goes to 98 and 94 goes to 99. An answer other than 1
// from the callback ends further calls to it, while the writing in progress goes on.
void ProgressByStep(PDFWRTDoc* doc, int32_t step) {
  if (!doc->progress || doc->progressStopped) return;
  if (doc->progressPercent < 99 - step)
    doc->progressPercent += step;
  else if (doc->progressPercent <= 98)
    doc->progressPercent = 99;
  if (doc->progress(doc->progressPercent, doc->progressUser) != 1) doc->progressStopped = 1;
}

// Rounds up, so a share of progress does not shrink to 0: 20 over 7 pages gives 3 and over 50
// pages gives 1. A divisor of 0, from a document without pages, gives a back.
int32_t CeilDiv(int32_t a, int32_t b) { return b > 0 ? (a + b - 1) / b : a; }

// Rewrites everything after a given position; used to cut a memory output back.
void Truncate(PDFWRTDoc* doc, uint64_t position) {
  doc->position = position;
  if (doc->memoryOutput && doc->outputStream) {
    doc->outputStream->length = static_cast<int32_t>(position);
    // Keeps the buffer zero-terminated at its new end.
    doc->outputStream->data[position] = 0;
  }
}

// In a linearized file each later page's own images and annotations follow
// it, so that a page and what only it uses are one run of objects (as its
// hint table entry describes). The page that alone uses each image, or 0.
std::vector<int32_t> ImageOwners(PDFWRTDoc* doc) {
  std::vector<int32_t> owners(doc->imageInfos.Count(), 0);
  for (int32_t i = 1; i <= doc->pageCount; ++i) {
    const PDFWRTPageInfo* p = pdfwrt_page(doc, i);
    if (!p) continue;
    for (const PdfListNode* node = p->images; node; node = node->next) {
      if (node->index < 0 || static_cast<size_t>(node->index) >= owners.size()) continue;
      int32_t& owner = owners[static_cast<size_t>(node->index)];
      // The first listing makes that page the owner and a second one marks the image as shared:
      // pages 3 and 5 take it from 0 to 3 to -1, and the loop below turns -1 into 0.
      owner = owner == 0 ? i : -1;
    }
  }
  for (int32_t& owner : owners)
    if (owner < 0) owner = 0;
  return owners;
}

// True for objects that the page loops place right behind their page. The later loops skip them by
// this same test, so each is numbered and written once. Owner 0, shared or unused, is not grouped.
bool GroupedWithPage(PDFWRTDoc* doc, int32_t owner, int32_t firstPage, int32_t section) {
  return doc->linearize && section == 0 && owner != 0 && owner != firstPage;
}

}  // namespace

// Hands out numbers from n on and returns the next free one, or a negative error from finalizing a
// page. Starting at 10, a later page of a linearized file with one masked image of its own takes
// 10 for the page, 11 for its content, 12 for the image and 13 for the mask, so 14 is next.
int32_t pdfwrt_numberResources(PDFWRTDoc* doc, int32_t n, int32_t firstPage, int32_t section) {
  const bool linearized = doc->linearize != 0;
  const std::vector<int32_t> owners = ImageOwners(doc);
  auto numberImage = [&](PDFWRTImageInfo& e) {
    e.objectNumber = n++;
    // PDF/A output gets no soft mask object, so no number is set aside. pdfwrt_writeBody tests the
    // same condition.
    if (e.hasSoftMask && !doc->pdfA) e.maskObjectNumber = n++;
  };
  auto numberAnnot = [&](PDFWRTAnnotInfo& a) {
    a.objectNumber = n++;
    // Objects inside the raw tree take the numbers that follow the annotation's own.
    if (a.raw) n = PdfRawObject_Number(doc, n, a.raw);
  };
  for (int32_t i = 1; i <= doc->pageCount; ++i) {
    PDFWRTPageInfo* p = pdfwrt_page(doc, i);
    if (!p || !InSection(i, firstPage, section, linearized)) continue;
    p->objectNumber = n;
    p->parentNumber = WellKnown(doc, kObjPageTree);
    p->contentNumber = n + 1;
    const int rc = pdfwrt_finalizePage(doc, i);
    if (rc < 0) return rc;
    n += 2;
    if (!GroupedWithPage(doc, i, firstPage, section)) continue;
    for (uint64_t k = 0; k < doc->imageInfos.Count(); ++k)
      if (owners[k] == i && !doc->imageInfos[k].firstPage) numberImage(doc->imageInfos[k]);
    for (uint64_t k = 0; k < doc->annotInfos.Count(); ++k)
      if (doc->annotInfos[k].ownerPage == i) numberAnnot(doc->annotInfos[k]);
  }
  n = pdfwrt_numberFonts(doc, n, section);
  for (uint64_t i = 0; i < doc->imageInfos.Count(); ++i) {
    PDFWRTImageInfo& e = doc->imageInfos[i];
    // Goes by the firstPage flag, so a flagged image stays in section 1 even when other pages use
    // it too.
    if (linearized && (e.firstPage != 0) != (section == 1)) continue;
    if (GroupedWithPage(doc, owners[i], firstPage, section)) continue;
    numberImage(e);
  }
  for (uint64_t i = 0; i < doc->annotInfos.Count(); ++i) {
    PDFWRTAnnotInfo& a = doc->annotInfos[i];
    if (linearized && (a.ownerPage == firstPage) != (section == 1)) continue;
    if (GroupedWithPage(doc, a.ownerPage, firstPage, section)) continue;
    numberAnnot(a);
  }
  return n;
}

// Returns the highest number in use or a negative error; openAction receives an object number or
// -1. Without linearization, open action, outlines and encryption, the catalog is 1, the page tree
// 2 and the procedure set 3, so the first page gets 4.
int32_t pdfwrt_assignObjectNumbers(PDFWRTDoc* doc, int32_t* openAction) {
  int32_t n;
  if (!doc->linearize) {
    doc->wellKnownObjects[kObjCatalog] = 1;
    *openAction = WantsOpenAction(doc) ? 2 : -1;
    n = *openAction == 2 ? 3 : 2;
    if (doc->outlineCount) doc->wellKnownObjects[kObjOutlines] = n++;
    doc->wellKnownObjects[kObjPageTree] = n;
    doc->wellKnownObjects[kObjProcSet] = n + 1;
    n += 2;
    if (doc->security.on) doc->security.objectNumber = n++;
    n = pdfwrt_numberResources(doc, n, 0, 0);
    if (n < 0) return n;
    if (doc->outlineCount) pdfwrt_numberOutlines(&n, doc->firstOutline);
    doc->wellKnownObjects[kObjInfo] = n++;
    if (doc->pdfA) {
      doc->wellKnownObjects[kObjMetadata] = n++;
      doc->wellKnownObjects[kObjOutputIntents] = n++;
      doc->wellKnownObjects[kObjIccProfile] = n++;
    }
  } else {
    const int32_t first = InitialPage(doc);
    // The page tree's number is needed by the pages numbered before it.
    n = pdfwrt_numberResources(doc, 1, first, 0);
    if (n < 0) return n;
    doc->wellKnownObjects[kObjPageTree] = n++;
    for (int32_t i = 1; i <= doc->pageCount; ++i)
      if (PDFWRTPageInfo* p = pdfwrt_page(doc, i)) p->parentNumber = WellKnown(doc, kObjPageTree);
    doc->wellKnownObjects[kObjInfo] = n++;
    if (doc->pdfA) {
      doc->wellKnownObjects[kObjMetadata] = n++;
      doc->wellKnownObjects[kObjOutputIntents] = n++;
      doc->wellKnownObjects[kObjIccProfile] = n++;
    }
    // The split between the two sections. This number belongs to the linearization dictionary and
    // the next to the catalog, and everything from here up is listed in the first-page
    // cross-reference section.
    doc->firstLinearized = n;
    doc->wellKnownObjects[kObjCatalog] = n + 1;
    n += 2;
    const bool outlinesFirst = OutlinesFirst(doc);
    if (doc->outlineCount && !outlinesFirst) doc->wellKnownObjects[kObjOutlines] = n++;
    *openAction = WantsOpenAction(doc) ? n++ : -1;
    if (doc->outlineCount && !outlinesFirst) pdfwrt_numberOutlines(&n, doc->firstOutline);
    if (doc->security.on) doc->security.objectNumber = n++;
    n = pdfwrt_numberResources(doc, n, first, 1);
    if (n < 0) return n;
    for (int32_t i = 1; i <= doc->pageCount; ++i)
      if (PDFWRTPageInfo* p = pdfwrt_page(doc, i)) p->parentNumber = WellKnown(doc, kObjPageTree);
    doc->wellKnownObjects[kObjProcSet] = n++;
    if (outlinesFirst) {
      doc->wellKnownObjects[kObjOutlines] = n++;
      pdfwrt_numberOutlines(&n, doc->firstOutline);
    }
    // Numbered last although it is written near the front. The offset table makes the order of
    // numbers independent of the order of bytes.
    doc->hintStreamNumber = n++;
  }
  FillKids(doc);
  return n - 1;
}

// Writes the page's drawing commands and then frees them, so it can run just once for a page. The
// data are encrypted in their own buffer, either the compressed bytes or the plain content.
uint64_t pdfwrt_writeContentStream(PDFWRTDoc* doc, PDFWRTPageInfo* page) {
  if (!pdfwrt_beginObject(doc, page->contentNumber)) return doc->position;
  if (page->flags & kPageCompressed) {
    // The length is printed before the data are encrypted, so encryption must keep the byte count.
    pdfwrt_printf(doc, "<<\n/Length %ld\n/Filter [%s]\n>>\nstream\n", static_cast<long>(page->compressedLength),
                  doc->filterName);
    pdfwrt_encryptForObject(doc, page->contentNumber, page->compressed, page->compressedLength);
    pdfwrt_writeRaw(doc, page->compressed, page->compressedLength);
    V_LocalFree(page->compressed, __LINE__, __FILE__);
    page->compressed = nullptr;
    page->compressedLength = 0;
  } else {
    const int32_t length = page->content ? page->content->length : 0;
    pdfwrt_printf(doc, "<</Length %d>>\nstream\n", length);
    if (length > 0) {
      pdfwrt_encryptForObject(doc, page->contentNumber, reinterpret_cast<uint8_t*>(page->content->data),
                              static_cast<uint64_t>(length));
      pdfwrt_writeRaw(doc, page->content->data, static_cast<uint64_t>(length));
    }
    // The document may still point at this buffer; the pointer is cleared first so that it does
    // not dangle after the buffer is destroyed.
    if (doc->currentContent == page->content) doc->currentContent = nullptr;
    pdfwrt_memBufDestroy(page->content);
    page->content = nullptr;
  }
  pdfwrt_write(doc, "\nendstream\nendobj\n");
  pdfwrt_progressStep(doc, 3, 96);
  return doc->position;
}

// Writes one section in the order in which pdfwrt_numberResources numbered it: pages with their
// content, fonts, images, annotations. Without linearization, section 0 covers the whole body.
// Returns 1, or a negative error after which the output is incomplete.
int pdfwrt_writeBody(PDFWRTDoc* doc, int32_t firstPage, int32_t section) {
  if (!doc) return VK_ERR_NULL_POINTER;
  const bool linearized = doc->linearize != 0;
  const int32_t pages = doc->pageCount;
  // The pages share about 20 points of progress: six pages get 4 each.
  const int32_t pageStep = CeilDiv(20, pages);
  const std::vector<int32_t> owners = ImageOwners(doc);
  auto writeImage = [&](PDFWRTImageInfo& e) -> int {
    const int64_t rc = pdfwrt_writeImageObject(doc, &e);
    if (rc < 0) return static_cast<int>(rc);
    if (e.hasSoftMask && !doc->pdfA) {
      const int mask = pdfwrt_writeSoftMaskObject(doc, &e);
      if (mask < 0) return mask;
    }
    return 1;
  };
  for (int32_t i = 1; i <= pages; ++i) {
    PDFWRTPageInfo* p = pdfwrt_page(doc, i);
    if (!p || !InSection(i, firstPage, section, linearized)) continue;
    pdfwrt_writePage(doc, p);
    if (doc->contentInMemory) {
      pdfwrt_writeContentStream(doc, p);
    } else {
      const int rc = pdfwrt_writeContentFromFile(doc, p);
      // Any result but 1 ends the body. A negative code passes through and the others become a
      // read error.
      if (rc != 1) return rc < 0 ? rc : VK_ERR_FILE_READ;
    }
    if (GroupedWithPage(doc, i, firstPage, section)) {
      for (uint64_t k = 0; k < doc->imageInfos.Count(); ++k) {
        if (owners[k] != i || doc->imageInfos[k].firstPage) continue;
        const int rc = writeImage(doc->imageInfos[k]);
        if (rc < 0) return rc;
      }
      for (uint64_t k = 0; k < doc->annotInfos.Count(); ++k)
        if (doc->annotInfos[k].ownerPage == i) pdfwrt_writeAnnotObject(doc, &doc->annotInfos[k]);
    }
    ProgressByStep(doc, pageStep);
  }
  pdfwrt_writeFonts(doc, section);
  for (uint64_t i = 0; i < doc->imageInfos.Count(); ++i) {
    PDFWRTImageInfo& e = doc->imageInfos[i];
    // These two tests must match those in the numbering; otherwise an image would be written in a
    // section whose table does not cover its number.
    if (linearized && (e.firstPage != 0) != (section == 1)) continue;
    if (GroupedWithPage(doc, owners[i], firstPage, section)) continue;
    const int rc = writeImage(e);
    if (rc < 0) return rc;
  }
  for (uint64_t i = 0; i < doc->annotInfos.Count(); ++i) {
    PDFWRTAnnotInfo& a = doc->annotInfos[i];
    if (linearized && (a.ownerPage == firstPage) != (section == 1)) continue;
    if (GroupedWithPage(doc, a.ownerPage, firstPage, section)) continue;
    pdfwrt_writeAnnotObject(doc, &a);
  }
  // Without linearization the outline items close the body. In a linearized file they go into
  // section 0, unless they are shown at opening, in which case pdfwrt_writeFile puts them behind
  // the first page.
  if (doc->outlineCount && (!linearized || (section == 0 && !OutlinesFirst(doc))))
    pdfwrt_writeOutlines(doc, doc->firstOutline);
  return 1;
}

// Writes zeros as a placeholder, because hints describe objects that have no offsets yet at this
// point. pdfwrt_finishHintStream is called once those objects are written.
void pdfwrt_writeHintStream(PDFWRTDoc* doc) {
  if (!pdfwrt_beginObject(doc, doc->hintStreamNumber)) return;
  uint8_t zeros[kHintStreamBytes] = {};
  pdfwrt_printf(doc, "<</Length %u>>\nstream\n", static_cast<unsigned>(kHintStreamBytes));
  pdfwrt_encryptForObject(doc, doc->hintStreamNumber, zeros, sizeof zeros);
  pdfwrt_writeRaw(doc, zeros, sizeof zeros);
  pdfwrt_write(doc, "\nendstream\nendobj\n");
}

// With highest 30 and firstLinearized 21, section 0 lists 0 to 20 with /Size 21, while section 1
// lists the ten numbers 21 to 30 with /Size 31 and points to the main table through /Prev. Without
// linearization, section 0 lists all numbers.
uint64_t pdfwrt_writeXref(PDFWRTDoc* doc, int32_t highest, int32_t section, uint64_t previous,
                          uint64_t* firstEntry) {
  int32_t from = 1, to = highest;
  if (doc->linearize) {
    if (section == 0)
      to = doc->firstLinearized - 1;
    else
      from = doc->firstLinearized;
  } else {
    doc->xrefPosition = doc->position;
  }
  uint64_t* offsets = pdfwrt_reserveObjectOffsets(&doc->objectOffsets, static_cast<uint64_t>(highest) + 1);
  if (!offsets) return doc->position;
  if (section == 1) {
    pdfwrt_printf(doc, "xref\n%d %d\n", from, to - from + 1);
  } else {
    pdfwrt_printf(doc, "xref\n0 %d\n", to + 1);
  }
  // Marks the first entry, not the xref keyword, since the linearization dictionary gives this
  // position as /T.
  if (firstEntry) *firstEntry = doc->position;
  if (section == 0) pdfwrt_write(doc, "0000000000 65535 f \n");
  for (int32_t i = from; i <= to; ++i) {
    // Each entry must be exactly 20 bytes, hence the space before the line end. An offset of 0
    // means that no object was written under the number, which is then listed as free.
    if (offsets[i])
      pdfwrt_printf(doc, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets[i]));
    else
      pdfwrt_printf(doc, "%010llu 00000 f \n", 0ull);
  }
  pdfwrt_printf(doc, "trailer\n<<\n/Size %d\n", section == 1 ? highest + 1 : to + 1);
  if (section == 1) pdfwrt_printf(doc, "/Prev %llu\n", static_cast<unsigned long long>(previous));
  pdfwrt_printf(doc, "/Root %d 0 R\n/Info %d 0 R\n", WellKnown(doc, kObjCatalog), WellKnown(doc, kObjInfo));
  if (doc->security.on) pdfwrt_printf(doc, "/Encrypt %d 0 R\n", doc->security.objectNumber);
  WriteIdentifier(doc);
  pdfwrt_write(doc, ">>\n");
  return doc->position;
}

// The value is padded to eight places, so the text is 25 bytes for any value below 100000000.
// WriteLinearization relies on that size.
uint64_t pdfwrt_writeStartXref(PDFWRTDoc* doc, uint64_t position, uint64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "startxref\n%8llu\n%%%%EOF\n", static_cast<unsigned long long>(value));
  if (position == kNoPosition)
    pdfwrt_write(doc, text);
  else
    pdfwrt_writeAt(doc, position, text);
  return doc->position;
}

namespace {

// Room to keep free after the header: 20 bytes per counted table entry plus a fixed part for the
// remaining text. With first 21 and highest 30, entries is 8 and the size 483.
uint64_t ReservedSize(int32_t highest, int32_t first) {
  const int64_t entries = highest - 1 - first;
  return 322 + 20 * static_cast<uint64_t>(entries > 0 ? entries : 0) + 1;
}

// Fills the area reserved after the header with the linearization dictionary,
// the first-page cross-reference section and its trailer.
int WriteLinearization(PDFWRTDoc* doc, int32_t highest, uint64_t reserved, uint64_t mainXref) {
  const uint64_t end = doc->position;
  // Must be set before the section is written, because the dictionary's own number is the first
  // entry there.
  doc->objectOffsets[doc->firstLinearized] = reserved;
  // /L must state the final length, and the closing startxref text of 25 bytes is still to come.
  const uint64_t fileLength = end + 25;
  char dict[512];
  int n = std::snprintf(dict, sizeof dict,
                        "%d 0 obj\n<<\n/Linearized 1\n/O %d \n/H [ %llu %d ] \n/L %llu \n/E %llu \n/N %d \n/T %llu\n>>\nendobj\n",
                        doc->firstLinearized, doc->firstPageObject,
                        static_cast<unsigned long long>(doc->hintStreamOffset), doc->hintStreamLength,
                        static_cast<unsigned long long>(fileLength), static_cast<unsigned long long>(doc->firstPageEnd),
                        doc->kidsCount, static_cast<unsigned long long>(doc->mainXrefFirstEntry));
  // The section is appended at the end for a moment, copied out and cut off again. That way the
  // ordinary table writer can produce text that belongs at the front.
  pdfwrt_writeXref(doc, highest, 1, mainXref, nullptr);
  std::string section(doc->outputStream->data + end, doc->position - end);
  char tail[64];
  // The startxref of the first-page section is a dummy 0 by PDF convention; the value that readers
  // follow stands at the end of the file.
  std::snprintf(tail, sizeof tail, "startxref\n%8llu\n%%%%EOF\n", 0ull);
  section += tail;
  Truncate(doc, end);
  // The text must never run into the catalog that follows the reserved area.
  if (static_cast<uint64_t>(n) + section.size() > ReservedSize(highest, doc->firstLinearized))
    return VK_ERR_BUFFER_TOO_SMALL;
  std::string whole(dict, n);
  whole += section;
  pdfwrt_writeAt(doc, reserved, whole.c_str());
  // The table starts directly behind the dictionary, whose length is n.
  doc->linearizationXref = reserved + static_cast<uint64_t>(n);
  return 1;
}

// A file that could not be completed must not stay behind looking whole;
// a target written in place that is no regular file (a device) stays.
int Fail(PDFWRTDoc* doc, int rc) {
  if (!doc->memoryOutput) {
    // Taken before the output is closed. Both 0 and -1 count as no open file, and then there is
    // nothing to remove.
    const bool opened = doc->output != 0 && doc->output != -1;
    pdfwrt_closeOutput(doc);
    if (opened) SafeSave_RemoveUnfinished(doc->outputName);
  }
  return rc;
}

}  // namespace

// Runs the whole output and returns 1 or an error code. Encryption is turned on when both user and
// owner are given; one alone leaves it off.
int pdfwrt_writeFile(PDFWRTDoc* doc, const char* user, const char* owner, int32_t strong, int32_t permissions) {
  if (!doc) return VK_ERR_NULL_POINTER;
  // The front of a linearized file is built by reading back and cutting the output buffer, which
  // file output does not offer.
  if (doc->linearize && !doc->memoryOutput) return VK_ERR_INVALID_PARAMETER;
  // Any raise of the version has to come before the header is printed.
  if (doc->fonts.type0Count > 0) pdfwrt_raiseVersion(doc, 1, 2);
  // Numbering first: the identifier hashes numbers and the key derives from
  // the identifier; both settle the version the header states.
  doc->security.on = user && owner ? 1 : 0;
  int32_t openAction = -1;
  const int32_t highest = pdfwrt_assignObjectNumbers(doc, &openAction);
  if (highest < 0) return Fail(doc, highest);
  doc->highestObject = highest;
  MakeFileId(doc, highest);
  pdfwrt_setupSecurity(doc, user, owner, strong, permissions);
  doc->position = 0;
  int rc;
  if (doc->linearize) {
    rc = pdfwrt_printf(doc, "%%PDF-%d.%d\n%s\n", doc->major, doc->minor, "%\xE2\xE3\xCF\xD3\r");
  } else if (doc->pdfA) {
    rc = pdfwrt_printf(doc, "%%PDF-%d.%d\n%%\xE2\xE3\xCF\xD3%s\n", doc->major, doc->minor, kHeaderMarker);
  } else {
    rc = pdfwrt_printf(doc, "%%PDF-%d.%d\n%s\n", doc->major, doc->minor, kHeaderMarker);
  }
  if (rc < 0) return Fail(doc, rc);
  uint64_t* offsets = pdfwrt_reserveObjectOffsets(&doc->objectOffsets, 2);
  if (!offsets) return Fail(doc, VK_ERR_NO_MEMORY);
  offsets[0] = 0;
  offsets[1] = doc->position;
  // Object numbers run from 0 to highest, so the table needs one slot more than highest.
  if (!pdfwrt_reserveObjectOffsets(&doc->objectOffsets, static_cast<uint64_t>(highest) + 1))
    return Fail(doc, VK_ERR_NO_MEMORY);
  const int32_t initial = InitialPage(doc);
  const PDFWRTPageInfo* initialPage = pdfwrt_page(doc, initial);
  const int32_t initialObject = initialPage ? initialPage->objectNumber : 0;

  if (!doc->linearize) {
    pdfwrt_writeCatalog(doc, WellKnown(doc, kObjCatalog), openAction, initialObject);
    if (doc->outlineCount) pdfwrt_writeOutlinesRoot(doc, WellKnown(doc, kObjOutlines));
    pdfwrt_writePageTree(doc, WellKnown(doc, kObjPageTree));
    pdfwrt_writeProcSet(doc, WellKnown(doc, kObjProcSet));
    if (doc->security.on && (rc = pdfwrt_writeEncryptDict(doc)) < 0) return Fail(doc, rc);
    ProgressByStep(doc, 5);
    if ((rc = pdfwrt_writeBody(doc, 0, 0)) < 0) return Fail(doc, rc);
    pdfwrt_writeInfo(doc, WellKnown(doc, kObjInfo));
    if (doc->pdfA) {
      pdfwrt_writeMetadata(doc, WellKnown(doc, kObjMetadata));
      pdfwrt_writeOutputIntents(doc, WellKnown(doc, kObjOutputIntents));
      pdfwrt_writeIccProfile(doc, WellKnown(doc, kObjIccProfile));
    }
    // Kept before the table is written, because startxref must give the table's start and not its
    // end.
    const uint64_t xref = doc->position;
    pdfwrt_writeXref(doc, highest, 0, 0, &doc->mainXrefFirstEntry);
    pdfwrt_writeStartXref(doc, kNoPosition, xref);
  } else {
    doc->firstPageObject = initialObject;
    const uint64_t reserved = doc->position;
    const uint64_t size = ReservedSize(highest, doc->firstLinearized);
    // Blanks hold the place for text whose offsets are known at the end. What the text does not
    // use remains as white space before the catalog.
    std::string blanks(size - 1, ' ');
    blanks += '\n';
    pdfwrt_writeRaw(doc, blanks.data(), blanks.size());
    pdfwrt_writeCatalog(doc, WellKnown(doc, kObjCatalog), openAction, initialObject);
    if (doc->outlineCount && !OutlinesFirst(doc)) pdfwrt_writeOutlinesRoot(doc, WellKnown(doc, kObjOutlines));
    if (doc->security.on && (rc = pdfwrt_writeEncryptDict(doc)) < 0) return Fail(doc, rc);
    // Start and length of the hint stream object go into /H of the linearization dictionary, so
    // nothing else may be written between the two measurements.
    doc->hintStreamOffset = doc->position;
    pdfwrt_writeHintStream(doc);
    doc->hintStreamLength = static_cast<int32_t>(doc->position - doc->hintStreamOffset);
    ProgressByStep(doc, 5);
    if ((rc = pdfwrt_writeBody(doc, initial, 1)) < 0) return Fail(doc, rc);
    // The first page refers to the procedure set, so readers count it into
    // the first-page section.
    pdfwrt_writeProcSet(doc, WellKnown(doc, kObjProcSet));
    if (OutlinesFirst(doc)) {
      pdfwrt_writeOutlinesRoot(doc, WellKnown(doc, kObjOutlines));
      pdfwrt_writeOutlines(doc, doc->firstOutline);
    }
    // Stated as /E, the end of the first-page section. An object moved across this line would
    // change what a reader loads for the first page.
    doc->firstPageEnd = doc->position;
    if ((rc = pdfwrt_writeBody(doc, initial, 0)) < 0) return Fail(doc, rc);
    pdfwrt_writePageTree(doc, WellKnown(doc, kObjPageTree));
    pdfwrt_writeInfo(doc, WellKnown(doc, kObjInfo));
    if (doc->pdfA) {
      pdfwrt_writeMetadata(doc, WellKnown(doc, kObjMetadata));
      pdfwrt_writeOutputIntents(doc, WellKnown(doc, kObjOutputIntents));
      pdfwrt_writeIccProfile(doc, WellKnown(doc, kObjIccProfile));
    }
    // Called after the last object and before the tables, when the positions of the pages and
    // their objects are settled.
    if ((rc = pdfwrt_finishHintStream(doc, highest)) < 0) return Fail(doc, rc);
    const uint64_t xref = doc->position;
    pdfwrt_writeXref(doc, highest, 0, 0, &doc->mainXrefFirstEntry);
    if ((rc = WriteLinearization(doc, highest, reserved, xref)) < 0) return Fail(doc, rc);
    // The final startxref leads to the first-page section near the front, and its /Prev leads on
    // to the main table.
    pdfwrt_writeStartXref(doc, kNoPosition, doc->linearizationXref);
  }
  ProgressByStep(doc, 5);
  if (!doc->memoryOutput) pdfwrt_closeOutput(doc);
  // A failure noted in writeFailure along the way is reported here in place of 1.
  return doc->writeFailure ? doc->writeFailure : 1;
}
