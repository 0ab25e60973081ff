// Appearance sessions and handles: a context and document kept alive by
// reference counts, appearances generated on a scratch page, handles that
// callers copy and free on any thread.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <cstring>

#include "PdfAdaptations.h"
#include "PdfAnnotSession.h"
#include "PdfAnnotSessionState.h"
#include "PdfEngineFrame.h"
#include "PdfEngineRender.h"
#include "PdfFontServices.h"
#include "vkkrn_memory.h"
#include "vkkrn_sync.h"
#include "vkstatus.h"

namespace annot_session_detail {

constexpr char kHandleTag[8] = "V_APPTR";

struct AppearanceHandle {
  char tag[8];
  pdf_obj* object;
  pdfengine::PdfAppearanceSession* session;
};
static_assert(sizeof(AppearanceHandle) == 24, "appearance handle");

// Callers may pass flat text at any address: the tag is read as bytes, and a
// handle (always allocated aligned) is never at a misaligned one.
AppearanceHandle* AsTagged(void* handle) {
  if (reinterpret_cast<uintptr_t>(handle) % alignof(AppearanceHandle) != 0) return nullptr;
  char tag[sizeof kHandleTag];
  memcpy(tag, handle, sizeof tag);
  return memcmp(tag, kHandleTag, sizeof kHandleTag) == 0 ? static_cast<AppearanceHandle*>(handle) : nullptr;
}

char* CopyTextN(const char* text, size_t length) {
  auto* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// The annotation dictionary of the caller's text, an indirect object of doc.
pdf_obj* ParseAnnotText(fz_context* ctx, pdf_document* doc, const char* text, size_t length) {
  fz_stream* stm = nullptr;
  pdf_obj* obj = nullptr;
  pdf_lexbuf buf;
  pdf_lexbuf_init(ctx, &buf, PDF_LEXBUF_SMALL);
  fz_var(stm);
  fz_var(obj);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(text), length);
    obj = pdf_parse_stm_obj(ctx, doc, stm, &buf);
    if (!pdf_is_dict(ctx, obj)) fz_throw(ctx, FZ_ERROR_SYNTAX, "annotation text is not a dictionary");
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stm);
    pdf_lexbuf_fin(ctx, &buf);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, obj);
    fz_rethrow(ctx);
  }
  return obj;
}

}  // namespace annot_session_detail

namespace pdfengine {

namespace asd = annot_session_detail;

PdfAppearanceSession* NewAppearanceSession(fz_context* ctx, pdf_document* doc) {
  void* memory = V_LocalAllocInit(1, sizeof(PdfAppearanceSession), VK_SRC);
  if (!memory) return nullptr;
  auto* session = new (memory) PdfAppearanceSession();
  session->references = 1;
  session->document.context = ctx;
  session->document.document = doc;
  session->document.cachedPageIndex = -1;
  session->fontsInstalled = InstallEngineFonts(ctx) == VK_SUCCESS;
  return session;
}

void RetainAppearanceSession(PdfAppearanceSession* session) {
  if (session) InterlockedIncrement(&session->references);
}

void ReleaseAppearanceSession(PdfAppearanceSession* session) {
  if (!session || InterlockedDecrement(&session->references) != 0) return;
  fz_context* ctx = session->document.context;
  if (ctx) {
    if (session->fontsInstalled) v_pdf_drop_font_drawing_engine(ctx);
    pdf_drop_obj(ctx, session->scratchPage);
  }
  PdfEngineDocument record = session->document;
  session->~PdfAppearanceSession();
  V_LocalFree(session, VK_SRC);
  ReleaseCachedPage(&record);
  if (record.context) {
    fz_drop_document(record.context, reinterpret_cast<fz_document*>(record.document));
    DropEngineContext(record.context);
  }
}

void* NewAppearanceHandle(pdf_obj* ap, PdfAppearanceSession* session) {
  if (!ap || !session) return nullptr;
  auto* handle = static_cast<asd::AppearanceHandle*>(V_LocalAlloc(1, sizeof(asd::AppearanceHandle), VK_SRC));
  if (!handle) return nullptr;
  memcpy(handle->tag, asd::kHandleTag, sizeof asd::kHandleTag);
  {
    std::lock_guard<std::mutex> hold(session->objectLock);
    handle->object = pdf_keep_obj(session->document.context, ap);
  }
  handle->session = session;
  RetainAppearanceSession(session);
  return handle;
}

void FreeAppearanceHandle(void* handle) {
  if (!handle) return;
  if (asd::AppearanceHandle* tagged = asd::AsTagged(handle)) {
    PdfAppearanceSession* session = tagged->session;
    {
      std::lock_guard<std::mutex> hold(session->objectLock);
      pdf_drop_obj(session->document.context, tagged->object);
    }
    memset(tagged->tag, 0, sizeof tagged->tag);
    ReleaseAppearanceSession(session);
  }
  V_LocalFree(handle, VK_SRC);
}

pdf_obj* AppearanceHandleObject(void* handle, PdfAppearanceSession** session) {
  asd::AppearanceHandle* tagged = handle ? asd::AsTagged(handle) : nullptr;
  if (session) *session = tagged ? tagged->session : nullptr;
  return tagged ? tagged->object : nullptr;
}

int CopyAppearanceHandle(void** out, void* handle) {
  if (!out) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  if (!handle) return VK_SUCCESS;
  if (asd::AppearanceHandle* tagged = asd::AsTagged(handle)) {
    void* copy = NewAppearanceHandle(tagged->object, tagged->session);
    if (!copy) return VK_ERR_NO_MEMORY;
    *out = copy;
    return VK_SUCCESS;
  }
  const char* text = static_cast<const char*>(handle);
  char* copy = asd::CopyTextN(text, strlen(text));
  if (!copy) return VK_ERR_NO_MEMORY;
  *out = copy;
  return VK_SUCCESS;
}

int StartAppearanceSession(PdfAppearanceSession** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  int status = VK_ERR_NO_MEMORY;
  fz_context* ctx = NewEngineContext(&status);
  if (!ctx) return VK_ERR_NO_MEMORY;
  pdf_document* doc = nullptr;
  fz_try(ctx) { doc = pdf_create_document(ctx); }
  fz_catch(ctx) {
    DropEngineContext(ctx);
    return VK_ERR_NO_MEMORY;
  }
  PdfAppearanceSession* session = NewAppearanceSession(ctx, doc);
  if (!session) {
    fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
    DropEngineContext(ctx);
    return VK_ERR_NO_MEMORY;
  }
  *out = session;
  return VK_SUCCESS;
}

int StopAppearanceSession(PdfAppearanceSession* session) {
  if (!session) return VK_ERR_NULL_POINTER;
  // Entries hold references of their owning sessions (this one among them).
  std::vector<DeferredObject> entries;
  entries.swap(session->deferred);
  for (DeferredObject& entry : entries) {
    {
      std::lock_guard<std::mutex> hold(entry.owner->objectLock);
      pdf_drop_obj(entry.owner->document.context, entry.object);
    }
    ReleaseAppearanceSession(entry.owner);
  }
  ReleaseAppearanceSession(session);
  return VK_SUCCESS;
}

int GenerateAppearance(PdfAppearanceSession* session, PdfEngineAnnotation* item, const char* text, size_t length) {
  if (!session || !item || !session->document.context || !session->document.document) return VK_ERR_NULL_POINTER;
  if (!text) return VK_ERR_NULL_POINTER;
  fz_context* ctx = session->document.context;
  pdf_document* doc = session->document.document;
  pdf_obj* dict = nullptr;
  pdf_obj* annotRef = nullptr;
  fz_page* page = nullptr;
  void* handle = nullptr;
  int status = VK_SUCCESS;
  fz_var(dict);
  fz_var(annotRef);
  fz_var(page);
  fz_var(handle);
  fz_try(ctx) {
    if (!session->fontsInstalled) session->fontsInstalled = InstallEngineFonts(ctx) == VK_SUCCESS;
    if (!session->scratchPage) {
      pdf_obj* blank = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), 0, nullptr, nullptr);
      pdf_insert_page(ctx, doc, -1, blank);
      session->scratchPage = blank;
    }
    dict = asd::ParseAnnotText(ctx, doc, text, length);
    if (item->kind == 12 && item->kindInfo) {
      auto* stamp = static_cast<PdfEngineStampAnnotInfo*>(item->kindInfo);
      pdf_dict_puts_drop(ctx, dict, "VVertTextAlign", pdf_new_int(ctx, stamp->verticalAlignment));
    }
    // Only the annotation on the scratch page at a time: earlier ones keep
    // living as objects of the document through their handles.
    pdf_dict_put(ctx, dict, PDF_NAME(P), session->scratchPage);
    pdf_dict_del(ctx, dict, PDF_NAME(AP));
    annotRef = pdf_add_object(ctx, doc, dict);
    pdf_obj* annots = pdf_new_array(ctx, doc, 1);
    pdf_dict_put_drop(ctx, session->scratchPage, PDF_NAME(Annots), annots);
    pdf_array_push(ctx, annots, annotRef);
    page = fz_load_page(ctx, &doc->super, pdf_count_pages(ctx, doc) - 1);
    pdf_annot* annot = pdf_first_annot(ctx, reinterpret_cast<pdf_page*>(page));
    if (!annot) fz_throw(ctx, FZ_ERROR_GENERIC, "annotation kind without an appearance");
    pdf_annot_request_resynthesis(ctx, annot);
    pdf_update_annot(ctx, annot);
    pdf_obj* ap = pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(AP));
    if (!ap) fz_throw(ctx, FZ_ERROR_GENERIC, "no appearance made");
    handle = NewAppearanceHandle(ap, session);
  }
  fz_always(ctx) {
    fz_drop_page(ctx, page);
    pdf_drop_obj(ctx, annotRef);
    pdf_drop_obj(ctx, dict);
  }
  // Every failure of a step counts as -1, the text's faults included.
  fz_catch(ctx) { status = VK_ERR_NO_MEMORY; }
  if (status != VK_SUCCESS) return status;
  FreeAppearanceHandle(item->appearanceHandle);
  item->appearanceHandle = handle;
  return VK_SUCCESS;
}

}  // namespace pdfengine
