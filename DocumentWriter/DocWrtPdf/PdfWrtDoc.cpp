/*
 * Creates, opens, writes and closes the PDF document record. Output goes to a memory buffer unless
 * a path was set before pdfwrt_open, and sequential writes pass through pdfwrt_writeRaw, which
 * advances doc->position. pdfwrt_beginObject notes that position as the object's offset, so bytes
 * written by another way would shift the offsets. Page content takes a separate path, into the
 * current content buffer or file, and does not move the position. A failed file write is kept in
 * doc->writeFailure, because many callers ignore the result.
 */
#include "PdfWrtDoc.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "PdfWrtAnnots.h"
#include "PdfWrtContentFile.h"
#include "PdfWrtFonts.h"
#include "PdfWrtImages.h"
#include "PdfWrtOutlines.h"
#include "vkkrn.h"

const uint8_t kPdfFileId[16] = {0x5c, 0x1e, 0x97, 0x3a, 0x0d, 0xb4, 0x62, 0xf8,
                                0x21, 0x7c, 0xe5, 0x49, 0x8a, 0x33, 0xd6, 0x0f};

namespace {

constexpr int kOpenOutputFlags = 0x8242;  // read-write, created and truncated
constexpr int kOutputMode = 0666;  // an ordinary document: the umask decides

// A positive limit wins, then a positive argument, then the fallback. For pages, a limit of 0 with
// 50 given yields 50, and with 0 given yields 20000.
int32_t Limit(const PDFWRTLimits* limits, int32_t PDFWRTLimits::*field, int32_t given, int32_t fallback) {
  if (limits && limits->*field > 0) return limits->*field;
  return given > 0 ? given : fallback;
}

// Output and content both start in memory; -1 marks that no content file is open.
void SetDefaults(PDFWRTDoc* doc) {
  doc->instanceId = -1;
  doc->major = 1;
  doc->minor = 1;
  doc->pointsPerInch = 72.0f;
  doc->rotation = 270;
  doc->memoryOutput = 1;
  doc->currentPage = 1;
  doc->pageCount = 1;
  doc->contentInMemory = 1;
  doc->contentFile = -1;
  doc->state = 1;
}

}  // namespace

// The new node goes to the end, so the list keeps the order of the calls. Its next pointer is not
// set here and relies on the allocation being cleared.
int pdfwrt_listAppend(PdfListNode** list, int32_t index) {
  auto* node = static_cast<PdfListNode*>(V_LocalAllocInit(1, sizeof(PdfListNode), __LINE__, __FILE__));
  if (!node) return -1;
  node->index = index;
  PdfListNode** tail = list;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return 1;
}

void pdfwrt_listFree(PdfListNode** list) {
  PdfListNode* node = *list;
  while (node) {
    // The link is read before its node is freed.
    PdfListNode* next = node->next;
    V_LocalFree(node, __LINE__, __FILE__);
    node = next;
  }
  *list = nullptr;
}

// The length grows to count but never shrinks. Use the returned pointer rather than one kept from
// before, as growing may move the items.
uint64_t* pdfwrt_reserveObjectOffsets(AccountedArray<uint64_t>* offsets, uint64_t count) {
  if (count > offsets->capacity && offsets->Reserve(count) != 1) return nullptr;
  if (offsets->length < count) offsets->length = count;
  return offsets->Items();
}

PDFWRTDoc* pdfwrt_create(int32_t id2, const PDFWRTLimits* limits, int32_t linearize, int32_t pdfA, int32_t pages,
                         int32_t fonts, int32_t images, int32_t annotations, int32_t objects, int32_t encrypt) {
  void* block = V_LocalAllocInit(1, sizeof(PDFWRTDoc), __LINE__, __FILE__);
  if (!block) return nullptr;
  // The record is constructed inside a block of the kernel's heap, so pdfwrt_close runs the
  // destructor by hand and frees the block, instead of using delete.
  auto* doc = new (block) PDFWRTDoc();
  doc->pdfA = pdfA;
  std::memcpy(doc->fileId, kPdfFileId, sizeof doc->fileId);
  doc->encrypt = encrypt;
  const int32_t nPages = Limit(limits, &PDFWRTLimits::pages, pages, 20000);
  doc->fonts.requestedFonts = Limit(limits, &PDFWRTLimits::fonts, fonts, 3000);
  const int32_t nObjects = (limits && limits->objects) ? limits->objects : (objects ? objects : 100000);
  // Tables start small and grow by their step; a huge limit must not reserve
  // gigabytes up front.
  const uint64_t pageCapacity = static_cast<uint64_t>(nPages < 2048 ? nPages : 2048) + 1;
  // With the default of 20000 pages the tables start at 2049 entries, with 10 pages at 11. The
  // default of 100000 objects starts at 10240 offsets.
  bool ok = doc->pageInfos.Reserve(pageCapacity) == 1 && doc->kidsIndex.Reserve(pageCapacity) == 1 &&
            pdfwrt_reserveObjectOffsets(&doc->objectOffsets, nObjects < 10240 ? nObjects : 10240) != nullptr &&
            doc->wellKnownObjects.Resize(kObjWellKnownSlots) == 1;
  if (ok) {
    // Reserving also raised the length. It goes back to 0 because no object exists yet, while the
    // capacity stays.
    doc->objectOffsets.length = 0;
    // All slots are marked free before the length covers them, so no page record is reached
    // unmarked.
    pdfwrt_markPagesFree(doc, 0, doc->pageInfos.capacity);
    doc->pageInfos.length = doc->pageInfos.capacity;
  }
  SetDefaults(doc);
  doc->id2 = id2;
  doc->linearize = linearize;
  // Each step runs only if those before it worked, and one cleanup at the end serves them all.
  // Success is 1 for most of these calls but 0 for pdfwrt_setMonthNames.
  if (ok) ok = pdfwrt_duplicateString(&doc->filterName, "/FlateDecode") == 1;
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (ok) ok = pdfwrt_setMonthNames(doc, kMonths) == 0;
  if (ok) ok = (doc->scratchStream = pdfwrt_memBufCreate()) != nullptr;
  if (!ok) {
    // Closing copes with a half-built record: memoryOutput is already 1, so no output file is
    // touched, and members not yet made are null.
    pdfwrt_close(doc);
    return nullptr;
  }
  return doc;
}

// Clearing memoryOutput is what turns the document to file output, so this must come before
// pdfwrt_open.
void pdfwrt_setOutputPath(PDFWRTDoc* doc, const char* path) {
  if (!doc || !path) return;
  std::snprintf(doc->outputName, sizeof doc->outputName, "%s", path);
  doc->outputNameSet = 1;
  doc->memoryOutput = 0;
}

// Returns 1 on success. All info strings are cleared and only the author is set, so the other
// strings have to be given after this call.
int pdfwrt_open(PDFWRTDoc* doc, const char* author) {
  if (!doc) return VK_ERR_NULL_POINTER;
  for (PDFWRTInfoString& s : doc->info) pdfwrt_freeInfoString(&s);
  pdfwrt_setInfoString(&doc->info[kInfoAuthor], author);
  doc->state = 2;
  if (doc->memoryOutput) {
    doc->outputStream = pdfwrt_memBufCreate();
    return doc->outputStream ? 1 : -1;
  }
  return pdfwrt_openOutput(doc);
}

int pdfwrt_openOutput(PDFWRTDoc* doc) {
  if (!doc->outputNameSet) {
    // No name given: a fresh temporary file of the kernel's, made private
    // and unique, rather than a fixed name others could guess or plant.
    if (V_GetTempFileName3UTF8(doc->outputName, sizeof doc->outputName, "_pdfwrt", ".pdf") != VK_SUCCESS)
      return VK_ERR_FILE_CREATE;
    doc->outputNameSet = 1;
  }
  // Standard output is not a target here: refuse at once rather than take
  // the pages and fail on the first write.
  if (std::strcmp(doc->outputName, "-") == 0 || doc->useStdout) return VK_ERR_NOT_AVAILABLE;
  VKRHANDLE h = V_RedirectedOpenA(doc->outputName, kOpenOutputFlags, kOutputMode);
  // Both 0 and -1 stand for a failed open, as pdfwrt_closeOutput also assumes.
  if (h == 0 || h == -1) return V_OsGetLastError(VK_ERR_FILE_CREATE);
  doc->output = h;
  return 1;
}

// Memory output is written to the path at once. With file output only the stored name changes; a
// file already open keeps receiving the data.
int pdfwrt_saveOutputAs(PDFWRTDoc* doc, const char* path) {
  if (!doc || !path) return VK_ERR_NULL_POINTER;
  std::snprintf(doc->outputName, sizeof doc->outputName, "%s", path);
  doc->outputNameSet = 1;
  if (doc->memoryOutput && doc->outputStream) return pdfwrt_memBufSave(doc->outputStream, path);
  return 1;
}

void pdfwrt_closeOutput(PDFWRTDoc* doc) {
  // A close can be the first call to report that earlier data did not reach the disk, so its
  // failure is recorded too, unless an earlier one is known.
  if (doc->output != 0 && doc->output != -1 && V_RedirectedClose(doc->output) != VK_SUCCESS && !doc->writeFailure) {
    const int rc = V_OsGetLastError(VK_ERR_FILE_WRITE);
    // The system's error is used only when negative, so that writeFailure cannot stay 0 after a
    // failure.
    doc->writeFailure = rc < 0 ? rc : VK_ERR_FILE_WRITE;
  }
  doc->output = 0;
}

// The buffer still belongs to the document: it ends with pdfwrt_close, and further output may move
// it. With file output the result is null and the size 0.
const char* pdfwrt_getOutputBuffer(PDFWRTDoc* doc, int32_t* size) {
  if (doc && doc->memoryOutput && doc->outputStream) {
    if (size) *size = doc->outputStream->length;
    return doc->outputStream->data;
  }
  if (size) *size = 0;
  return nullptr;
}

// Also used by pdfwrt_create for a record that is only partly built. What the members point to is
// freed first, then the destructor runs, and the block goes last.
void pdfwrt_close(PDFWRTDoc* doc) {
  if (!doc) return;
  if (!doc->memoryOutput) pdfwrt_closeOutput(doc);
  if (doc->firstOutline) pdfwrt_freeOutlines(doc->firstOutline);
  doc->firstOutline = doc->lastOutline = nullptr;
  pdfwrt_freeImages(doc);
  pdfwrt_freeAnnots(doc);
  pdfwrt_freeFonts(doc);
  pdfwrt_freePages(doc);
  pdfwrt_freeMonthNames(doc);
  if (doc->filterName) V_LocalFree(doc->filterName, __LINE__, __FILE__);
  pdfwrt_memBufDestroy(doc->scratchStream);
  pdfwrt_memBufDestroy(doc->outputStream);
  doc->state = 0;
  for (PDFWRTInfoString& s : doc->info) pdfwrt_freeInfoString(&s);
  doc->~PDFWRTDoc();
  V_LocalFree(doc, __LINE__, __FILE__);
}

void pdfwrt_setViewerOptions(PDFWRTDoc* doc, const PDFWRTViewerOptions* options) {
  if (doc && options) doc->viewer = *options;
}

// From 1.1, a call with (1, 4) takes the first branch and gives 1.4. From 1.7, a call with (2, 0)
// has no higher minor number, so the second branch sets both and gives 2.0.
void pdfwrt_raiseVersion(PDFWRTDoc* doc, int32_t major, int32_t minor) {
  if (minor > doc->minor) {
    doc->minor = minor;
    if (doc->major < major) doc->major = major;
  } else if (doc->major < major) {
    doc->major = major;
    doc->minor = minor;
  }
}

// Compression stays off while there is no filter name. FlateDecode came with PDF 1.2, hence the
// raised version; the filter is looked at only here, so set it first.
void pdfwrt_setCompression(PDFWRTDoc* doc, int32_t on) {
  if (on && doc->filterName) {
    doc->compress = on;
    if (std::strstr(doc->filterName, "FlateDecode")) pdfwrt_raiseVersion(doc, 1, 2);
  } else {
    doc->compress = 0;
  }
}

int pdfwrt_setCompressionFilter(PDFWRTDoc* doc, const char* filter) {
  // The copy is made before the old name is freed, so a failure leaves the old filter in place,
  // and the current name itself may be passed in.
  char* copy = nullptr;
  if (pdfwrt_duplicateString(&copy, filter) != 1) return -1;
  if (doc->filterName) V_LocalFree(doc->filterName, __LINE__, __FILE__);
  doc->filterName = copy;
  return 1;
}

void pdfwrt_setProgress(PDFWRTDoc* doc, PdfProgressCallback callback, void* user) {
  doc->progress = callback;
  doc->progressUser = user;
  doc->progressStopped = 0;
}

// The percentage may pass the ceiling by one step: at 96 with step 3 and ceiling 96 it becomes 99
// and then stays there. The callback is still called after that, until it returns something other
// than 1.
void pdfwrt_progressStep(PDFWRTDoc* doc, int32_t step, int32_t ceiling) {
  if (!doc->progress || doc->progressStopped) return;
  if (doc->progressPercent <= ceiling) doc->progressPercent += step;
  if (doc->progress(doc->progressPercent, doc->progressUser) != 1) doc->progressStopped = 1;
}

// Output --------------------------------------------------------------------

int pdfwrt_writeRaw(PDFWRTDoc* doc, const void* bytes, uint64_t length) {
  if (doc->memoryOutput) {
    int rc = pdfwrt_memBufAppend(doc->outputStream, bytes, length);
    if (rc < 0) return rc;
  } else {
    const int64_t written = V_RedirectedWriteBig(doc->output, bytes, static_cast<int64_t>(length));
    if (written != static_cast<int64_t>(length)) {
      // The part of a short write that did arrive is counted, so the position still matches the
      // file.
      if (written > 0) doc->position += written;
      // Many writes ignore their result; the file is judged whole only
      // when none of them failed.
      const int rc = V_OsGetLastError(VK_ERR_FILE_WRITE);
      // The first failure is kept, and later failed writes return that one as well.
      if (!doc->writeFailure) doc->writeFailure = rc < 0 ? rc : VK_ERR_FILE_WRITE;
      return doc->writeFailure;
    }
  }
  doc->position += length;
  return 1;
}

int pdfwrt_write(PDFWRTDoc* doc, const char* text) { return pdfwrt_writeRaw(doc, text, std::strlen(text)); }

// Text longer than doc->scratch is cut to fit, so long strings belong in pdfwrt_write. Returns 1
// or a failure status, not a count of characters.
int pdfwrt_printf(PDFWRTDoc* doc, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(doc->scratch, sizeof doc->scratch, format, args);
  va_end(args);
  if (n < 0) return VK_ERR_INVALID_PARAMETER;
  if (n >= static_cast<int>(sizeof doc->scratch)) n = sizeof doc->scratch - 1;
  return pdfwrt_writeRaw(doc, doc->scratch, n);
}

void pdfwrt_writeBytes(PDFWRTDoc* doc, const void* bytes, uint64_t length) {
  if (!doc) return;
  pdfwrt_writeRaw(doc, bytes, length);
  pdfwrt_progressStep(doc, 3, 96);
}

// Overwrites bytes already written, without moving doc->position. The text must be as long as the
// space left for it, since nothing after it is shifted.
void pdfwrt_writeAt(PDFWRTDoc* doc, uint64_t position, const char* text) {
  const size_t n = std::strlen(text);
  if (doc->memoryOutput) {
    // A patch that would reach past the end of the buffer is skipped whole.
    if (doc->outputStream && position + n <= static_cast<uint64_t>(doc->outputStream->length))
      std::memcpy(doc->outputStream->data + position, text, n);
    return;
  }
  // The place is remembered and restored below; otherwise the next write would go on right behind
  // the patch and overwrite the output there.
  const int64_t here = V_RedirectedSeek(doc->output, 0, VK_SEEK_CUR);
  V_RedirectedSeek(doc->output, static_cast<int64_t>(position), VK_SEEK_SET);
  if (V_RedirectedWriteBig(doc->output, text, static_cast<int64_t>(n)) != static_cast<int64_t>(n) && !doc->writeFailure)
    doc->writeFailure = VK_ERR_FILE_WRITE;
  V_RedirectedSeek(doc->output, here, VK_SEEK_SET);
}

int pdfwrt_content_write(PDFWRTDoc* doc, const void* bytes, uint64_t length) {
  if (!doc) return VK_ERR_NULL_POINTER;
  // With content kept in files, the bytes go to the file that pdfwrt_openContentFile made current
  // last.
  if (!doc->contentInMemory) return pdfwrt_contentFileWrite(doc, bytes, length);
  return pdfwrt_memBufAppend(doc->currentContent, bytes, length);
}

int pdfwrt_content_printf(PDFWRTDoc* doc, const char* format, ...) {
  if (!doc) return VK_ERR_NULL_POINTER;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(doc->scratch, sizeof doc->scratch, format, args);
  va_end(args);
  // Empty text gives 0 and a formatting error a negative number; neither writes anything.
  if (n < 1) return n;
  if (n >= static_cast<int>(sizeof doc->scratch)) n = sizeof doc->scratch - 1;
  return pdfwrt_content_write(doc, doc->scratch, n);
}

int pdfwrt_content_puts(PDFWRTDoc* doc, const char* text) {
  return pdfwrt_content_write(doc, text, std::strlen(text));
}

// Call it directly before the object's own bytes, since the current position is noted as the
// object's start. Number 0 is refused because a PDF cross-reference table reserves it for the list
// of free objects.
bool pdfwrt_beginObject(PDFWRTDoc* doc, int32_t n) {
  if (n <= 0) return false;
  // The number is used as the index, so object 5 needs six entries.
  uint64_t* offsets = pdfwrt_reserveObjectOffsets(&doc->objectOffsets, static_cast<uint64_t>(n) + 1);
  if (!offsets) return false;
  // Noted before the header is written, as the offset must point at the object number itself.
  offsets[n] = doc->position;
  pdfwrt_printf(doc, "%d 0 obj\n", n);
  return true;
}
