// The one-pass contents extraction: each page of the range loaded once and
// handed to every step the caller asked for, in one opening of the document
// kept in an appearance session (annotation handles may outlive the call).
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>

#include "PdfAdaptations.h"
#include "PdfAnnotExtraction.h"
#include "PdfAnnotSession.h"
#include "PdfEngineFrame.h"
#include "PdfEngineObjects.h"
#include "PdfEngineSignatures.h"
#include "PdfEngineWriters.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine_contents.h"
#include "vkstatus.h"

namespace pdf_engine_contents_detail {

constexpr size_t kHyperlinkWords = 7;
constexpr int32_t kHyperlinkStep = 10;
constexpr int32_t kMaxHyperlinks = 1 << 24;

struct HyperlinkItem {
  int32_t zero;
  int32_t page;
  char* uri;
  double x0, y0, x1, y1;
  char* second;
};
static_assert(sizeof(HyperlinkItem) == kHyperlinkWords * 8, "hyperlink item of 56 bytes");

// Room for one more item (10 first, then 10 more each time): false without
// memory.
bool GrowHyperlinks(PdfEngineHyperlinkList* list, int32_t* capacity) {
  if (list->count < *capacity) return true;
  if (*capacity >= kMaxHyperlinks) return false;
  const size_t item = sizeof(HyperlinkItem);
  void* grown = list->items ? V_LocalReallocInit(list->items, size_t(*capacity) * item,
                                                 size_t(*capacity + kHyperlinkStep) * item, VK_SRC)
                            : V_LocalAllocInit(kHyperlinkStep, item, VK_SRC);
  if (!grown) return false;
  list->items = static_cast<uint64_t(*)[kHyperlinkWords]>(grown);
  *capacity += kHyperlinkStep;
  return true;
}

// The page's URI links with a non-zero rectangle: 1 or -1. Raises library
// errors.
int AddPageHyperlinks(fz_context* ctx, fz_page* page, int pageNumber, PdfEngineHyperlinkList* list,
                      int32_t* capacity) {
  int status = VK_SUCCESS;
  fz_link* links = nullptr;
  fz_var(links);
  fz_var(status);
  fz_try(ctx) {
    const float H = fz_bound_page(ctx, page).y1;
    fz_point box = {0, 0};
    pdfengine::PageBoxOffset(ctx, reinterpret_cast<pdf_page*>(page), &box.x, &box.y);
    links = fz_load_links(ctx, page);
    for (fz_link* link = links; link && status == VK_SUCCESS; link = link->next) {
      if (!link->uri || !fz_is_external_link(ctx, link->uri)) continue;
      const fz_rect r = link->rect;
      // All zeros in the page space of the record (a link without a place).
      if (r.x0 == 0 && r.x1 == 0 && H - r.y1 == 0 && H - r.y0 == 0) continue;
      const size_t length = strlen(link->uri);
      char* uri = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
      if (!uri || !GrowHyperlinks(list, capacity)) {
        if (uri) V_LocalFree(uri, VK_SRC);
        status = VK_ERR_NO_MEMORY;
        break;
      }
      memcpy(uri, link->uri, length + 1);
      HyperlinkItem item = {0, pageNumber, uri, r.x0 + box.x, H - r.y1 + box.y, r.x1 + box.x, H - r.y0 + box.y,
                            nullptr};
      memcpy(list->items[list->count++], &item, sizeof item);
    }
  }
  fz_always(ctx) fz_drop_link(ctx, links);
  fz_catch(ctx) fz_rethrow(ctx);
  return status;
}

struct ContentsLists {
  PdfEngineList* objects;
  PdfEngineHyperlinkList* hyperlinks;
  const void* objectRequest;
  PdfEngineList* internalLinks;
  PdfEngineAnnotationList* annotations;
  PdfEngineFormFieldList* formFields;
  PdfEngineSignatureList* signatures;
};

struct ContentsWalk {
  fz_context* ctx;
  pdf_document* doc;
  PdfEngineFileObject* file;
  pdfengine::PdfAppearanceSession* session;
  int flags;
  pdfengine::PageObjectsWalk objects;
  PdfEngineList scratchObjects{sizeof(PdfEngineList), 0, nullptr};
  int linkCapacity = 0;
  int32_t hyperlinkCapacity = 0;
  int fieldGroup = 0;
};

// Every asked step over one loaded page: 1 or the status that stops.
int ExtractPage(ContentsWalk& w, const ContentsLists& lists, fz_page* page, int index) {
  fz_context* ctx = w.ctx;
  const int pageNumber = index + 1;
  pdf_page* pdfPage = reinterpret_cast<pdf_page*>(page);
  int status = VK_SUCCESS;
  if (lists.objects || lists.objectRequest) {
    status = w.objects.Page(ctx, page, pageNumber, lists.objects ? lists.objects : &w.scratchObjects);
    if (!lists.objects) pdfengine::FreeObjects(&w.scratchObjects);
  }
  if (lists.annotations && status == VK_SUCCESS)
    status = pdfengine::AppendPageAnnotations(ctx, w.doc, page, pageNumber, lists.annotations, w.flags & 0xa000,
                                              w.session);
  if (lists.internalLinks && status == VK_SUCCESS)
    status = pdfengine::AddPageLinks(ctx, w.doc, page, index, lists.internalLinks, &w.linkCapacity);
  if (lists.hyperlinks && status == VK_SUCCESS) {
    fz_try(ctx) status = AddPageHyperlinks(ctx, page, pageNumber, lists.hyperlinks, &w.hyperlinkCapacity);
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  }
  if (lists.formFields && status == VK_SUCCESS) {
    fz_try(ctx) status = pdf_engine_forms_detail::collect_page_form_fields(ctx, w.doc, pdfPage, pageNumber,
                                                                          &w.fieldGroup, lists.formFields);
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  }
  if (lists.signatures && status == VK_SUCCESS) {
    fz_try(ctx) status = collect_page_signatures(ctx, w.doc, w.file, pdfPage, pageNumber, lists.signatures);
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  }
  // A step that stopped without a status still stopped the extraction.
  return status == VK_FALSE_OR_NOT_FOUND ? VK_ERR_PDF_NO_PAGES : status;
}

void ClearList(PdfEngineList* list) {
  if (list) list->structSize = sizeof(PdfEngineList), list->count = 0, list->items = nullptr;
}

}  // namespace pdf_engine_contents_detail

namespace pcd = pdf_engine_contents_detail;

VK_API(int) V_PdfEngineExtractDocumentContents(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                               void* passwordUser, int32_t firstPage, int32_t lastPage,
                                               PdfEngineList* objects, PdfEngineHyperlinkList* hyperlinks,
                                               const void* objectRequest, PdfEngineList* bookmarks,
                                               PdfEngineList* internalLinks, PdfEngineAnnotationList* annotations,
                                               PdfEngineFormFieldList* formFields, PdfEngineSignatureList* signatures,
                                               int32_t flags) {
  if (!file) return VK_ERR_NULL_POINTER;
  // Every list given starts empty, as with the separate entries.
  pcd::ClearList(objects);
  pcd::ClearList(bookmarks);
  pcd::ClearList(internalLinks);
  if (hyperlinks) hyperlinks->structSize = sizeof(PdfEngineHyperlinkList), hyperlinks->count = 0, hyperlinks->items = nullptr;
  if (annotations) annotations->structSize = sizeof(PdfEngineAnnotationList), annotations->count = 0, annotations->items = nullptr;
  if (formFields) formFields->structSize = sizeof(PdfEngineFormFieldList), formFields->count = 0, formFields->items = nullptr;
  if (signatures) signatures->structSize = sizeof(PdfEngineSignatureList), signatures->count = 0, signatures->items = nullptr;
  int status = VK_ERR_NO_MEMORY;
  fz_context* ctx = pdfengine::NewEngineContext(&status);
  if (!ctx) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NO_MEMORY;
  }
  pdf_document* doc = nullptr;
  int first = firstPage, last = lastPage;
  status = pdfengine::OpenEngineDocument(ctx, file, password, passwordUser, &doc, &first, &last, nullptr, 1);
  if (status != VK_SUCCESS) return status;
  pdfengine::PdfAppearanceSession* session = pdfengine::NewAppearanceSession(ctx, doc);
  if (!session) {
    fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
    pdfengine::DropEngineContext(ctx);
    return VK_ERR_NO_MEMORY;
  }
  status = VK_SUCCESS;
  if (bookmarks) status = pdfengine::ExtractBookmarkList(ctx, doc, bookmarks);
  const pcd::ContentsLists lists{objects, hyperlinks, objectRequest, internalLinks, annotations, formFields, signatures};
  {
    pcd::ContentsWalk walk{ctx, doc, file, session, flags};
    const int pageFlags = (flags & PDF_ENGINE_CONTENTS_PLAIN_PAGES) ? 0 : int(0x80000000u);
    for (int index = first; index <= last && status == VK_SUCCESS; ++index) {
      if ((status = v_pdf_stop_status()) != VK_SUCCESS) break;
      fz_page* page = pdfengine::LoadPageWithFlags(ctx, doc, index, pageFlags);
      if (!page) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) status = VK_ERR_NO_MEMORY;
        continue;
      }
      status = pcd::ExtractPage(walk, lists, page, index);
      fz_drop_page(ctx, page);
    }
  }
  if (annotations && (flags & PDF_ENGINE_CONTENTS_FLATTEN))
    status = pdfengine::FlattenAnnotationAppearances(annotations, status);
  pdfengine::ReleaseAppearanceSession(session);
  return status < 0 ? status : VK_SUCCESS;
}

VK_API(void) V_PdfEngineFreeHyperlinks(PdfEngineHyperlinkList* list) {
  if (!list || !list->items) return;
  free_hyperlink_texts(list);
  V_LocalFree(list->items, VK_SRC);
  list->items = nullptr;
  list->count = 0;
}
