// The document writer (libvkdocwrt) and the OCR library (libvkocr) with
// their dependencies are loaded by the first call that needs them, not at
// start-up: `vkdoc info` and page renders never use them, and loading them
// (about 5 ms, most of a start) made every run pay. Each entry below has
// the library's own signature and forwards to it; a library that cannot be
// loaded answers VK_ERR_NOT_AVAILABLE.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "vkdocwrt.h"
#include "vkfil.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

// The handle of a library from the folder of the file host's (where every
// library of the toolkit is installed), opened once; null when it cannot be.
// The folder is named in full: a sanitizer's dlopen would not search vkdoc's
// RUNPATH.
void* Library(const char* name) {
  // Entries for different functions can make their first call on different threads
  // (RunConvertToPdf draws pages while the writer works), so the lock keeps two of them from
  // filling one slot at once.
  static std::mutex lock;
  static void* writer = nullptr;
  static void* ocr = nullptr;
  std::lock_guard<std::mutex> hold(lock);
  // A reference to the slot, so that the assignment from dlopen below is kept for later calls. Any
  // name other than the writer's shares the ocr slot: a third library needs a slot of its own, or
  // it would be handed the OCR library's handle.
  void*& handle = std::strcmp(name, "libvkdocwrt.so") == 0 ? writer : ocr;
  // A failed load leaves the slot null, so the next entry to resolve tries again and prints its
  // own message.
  if (!handle) {
    std::string path = name;
    Dl_info host;
    // V_FileHostShutdown serves only as an address inside the file host; dladdr tells which file
    // that address was loaded from.
    if (dladdr(reinterpret_cast<void*>(&V_FileHostShutdown), &host) && host.dli_fname) {
      const std::string file = host.dli_fname;
      const size_t slash = file.rfind('/');
      // From /opt/vk/lib/libvkfil.so the part up to and including the last slash, /opt/vk/lib/, is
      // kept and the name appended, giving /opt/vk/lib/libvkocr.so. Without a slash the bare name
      // stays and dlopen searches its usual places.
      if (slash != std::string::npos) path = file.substr(0, slash + 1) + name;
    }
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, rather than in
    // the middle of a later call. RTLD_GLOBAL offers the library's symbols to libraries loaded
    // after it.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) std::fprintf(stderr, "vkdoc: %s\n", dlerror());
  }
  // The handle is never closed here: the function pointers cached by the entries below point into
  // the library and would dangle.
  return handle;
}

// Looks name up in the library, loading it first if needed; null when either the library or the
// symbol is missing. The cast checks nothing, so Fn must match the exported function exactly.
template <typename Fn>
Fn Entry(const char* library, const char* name) {
  void* handle = Library(library);
  // dlsym on this handle searches that library and its dependencies, not the program, so it finds
  // the library's function and not the forwarder of the same name, which would call itself.
  return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
}

}  // namespace

// Defines one forwarder. params and args come in their own parentheses, so their commas do not
// split the macro's arguments: V_DocWriterFinishA gets the body fn(document) and looks up its own
// name through #name. The static fn is resolved once, on the first call, and C++ makes other
// threads wait for it. A null result is kept too, so an entry that failed to resolve goes on
// answering VK_ERR_NOT_AVAILABLE even if another entry loads the library later.
#define VKDOC_FORWARD(library, type, name, params, args)                     \
  extern "C" type name params {                                              \
    using Fn = type(*) params;                                               \
    static const Fn fn = Entry<Fn>(library, #name);                          \
    return fn ? fn args : static_cast<type>(VK_ERR_NOT_AVAILABLE);           \
  }

// Must stay the same text as the name compared in Library, which picks the handle's slot by it.
#define VKDOC_WRITER "libvkdocwrt.so"
#define VKDOC_OCR "libvkocr.so"

// Callers such as RunVkdConvert use these as ordinary functions and need not know about the
// loading. The args must repeat the params in the same order, since two neighbours of one type
// could be swapped without a compile error.
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterAddRasterPage,
              (DocWriterContext * document, int index, const DOCWRTRASTERPAGE* page, const DOCWRTPAGEPROP* properties),
              (document, index, page, properties))
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterConvertA,
              (const char* source, const char* output, int format, DOCWRTOPTIONS* options, STATUSCALLBACK status,
               void* user),
              (source, output, format, options, status, user))
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterFinishA, (DocWriterContext * document), (document))
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterFreeOptions, (int format, DOCWRTOPTIONS* record), (format, record))
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterGetDefaultOptions, (int format, DOCWRTOPTIONS* record), (format, record))
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterGetVkdFileInfo, (const char* path, DOCWRTVKDFILEINFO* info), (path, info))
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterInitA,
              (DocWriterContext * *document, const char* name, int format, DOCWRTOPTIONS* options,
               STATUSCALLBACK status, void* user),
              (document, name, format, options, status, user))
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterPictureResolution, (int width, int height, int given),
              (width, height, given))
VKDOC_FORWARD(VKDOC_WRITER, int, V_DocWriterSetPageJpeg, (DocWriterContext * document, const void* data, uint64_t size),
              (document, data, size))

VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrDocumentManager_CreateDocumentA,
              (VKOCRDOCUMENTMANAGER manager, VKOCRDOCUMENT* document, int32_t flags, const char* name),
              (manager, document, flags, name))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrDocumentManager_GetFormatOptions,
              (VKOCRDOCUMENTMANAGER manager, int32_t format, void* options), (manager, format, options))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrDocumentManager_SetFormatOptions,
              (VKOCRDOCUMENTMANAGER manager, int32_t format, const void* options), (manager, format, options))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrDocument_AddPage, (VKOCRDOCUMENT document, VKOCRPAGE page), (document, page))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrDocument_Destroy, (VKOCRDOCUMENT document), (document))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrDocument_SaveA,
              (VKOCRDOCUMENT document, const char* name, int32_t format, OcrProgressCallback callback, void* user),
              (document, name, format, callback, user))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrEngineManager_CreateEngine, (int32_t type, VKOCRENGINE* engine), (type, engine))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrEngine_Destroy, (VKOCRENGINE engine), (engine))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrEngine_GetDocumentManager, (VKOCRENGINE engine, VKOCRDOCUMENTMANAGER* manager),
              (engine, manager))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrEngine_IsStarted, (VKOCRENGINE engine), (engine))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrEngine_Shutdown, (VKOCRENGINE engine), (engine))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrEngine_StartupA, (VKOCRENGINE engine, const char* work, const char* data),
              (engine, work, data))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrPage_Destroy, (VKOCRPAGE page), (page))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrPage_FromBitmap,
              (VKOCRENGINE engine, VKOCRPAGE* page, const BITMAPHANDLE* bitmap, int32_t sharing,
               OcrProgressCallback callback, void* user),
              (engine, page, bitmap, sharing, callback, user))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrPage_Recognize, (VKOCRPAGE page, OcrProgressCallback callback, void* user),
              (page, callback, user))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrPage_GetRecognizeStatistics,
              (VKOCRPAGE page, OcrRecognizeStatistics* statistics), (page, statistics))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrPage_GetZoneCount, (VKOCRPAGE page, uint32_t* count), (page, count))
VKDOC_FORWARD(VKDOC_OCR, int32_t, V_OcrPage_GetZoneAtA, (VKOCRPAGE page, int32_t index, OcrZoneRecord* zone),
              (page, index, zone))
