// The inside of an appearance session, shared by the session code and the
// pdfmark writer.
#ifndef VK_PDF_ANNOT_SESSION_STATE_H
#define VK_PDF_ANNOT_SESSION_STATE_H

#include <mutex>
#include <string>
#include <vector>

#include "PdfAnnotSession.h"
#include "vkpdfpsengine.h"

namespace pdfengine {

// An object the pdfmark writer named: written in place once, its contents
// (deferred ones) by the deferred pass.
struct DeferredObject {
  pdf_obj* object;
  std::string name;
  PdfAppearanceSession* owner;
  unsigned char flags;  // bit 0 deferred contents, bit 2 written by the deferred pass
};

struct PdfAppearanceSession {
  PdfEngineDocument document;
  volatile int32_t references;
  int32_t fontsInstalled;
  pdf_obj* scratchPage;
  std::vector<DeferredObject> deferred;
  // Copies of one handle share a library object; the context has no locks,
  // so releases and copies of them are serialised here.
  std::mutex objectLock;
};

}  // namespace pdfengine

#endif
