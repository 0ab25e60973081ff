// Redaction: the caller's rectangles become Redact annotations page by
// page, the library's redaction removes the text under them, paints them
// black, blanks image pixels under them and drops links over them; the
// document is then saved.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineSave.h"
#include "PdfEngineWriters.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_redaction_detail {

// Applies the page's Redact annotations: 1, or a status.
int FilterRedactedPage(fz_context* ctx, pdf_document* doc, fz_page* page) {
  int status = VK_SUCCESS;
  fz_try(ctx) {
    pdf_redact_options options = {1, PDF_REDACT_IMAGE_PIXELS};
    pdf_redact_page(ctx, doc, reinterpret_cast<pdf_page*>(page), &options);
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  return status;
}

}  // namespace pdf_engine_redaction_detail

namespace rdd = pdf_engine_redaction_detail;

VK_API(int) V_PdfEngineRedactDocument(PdfEngineFileObject* file, const char* outputPath,
                                      PdfEnginePasswordCallback password, void* passwordUser,
                                      const PdfEngineRedactionList* list, void*, PdfEngineRedactionImageCallback,
                                      void*) {
  if (!file) return VK_ERR_INVALID_PARAMETER;
  if (!list || list->count <= 0 || !list->items) {
    V_PdfFileFreeFile(file);
    return VK_SUCCESS;
  }
  if (!outputPath || !*outputPath) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  int first = 1, last = -1;
  pdfengine::WriterEntry entry;
  int status = entry.Open(file, password, passwordUser, &first, &last);
  if (status != VK_SUCCESS) return status;
  (void)entry.InstallFonts();
  fz_context* ctx = entry.ctx;
  // A rectangle on a page the document does not have is refused before
  // anything changes: it must not land on another page.
  for (int i = 0; i < list->count; ++i) {
    const PdfEngineRedactionRect& r = list->items[i];
    if (r.page < 1 || r.page - 1 > last || !(r.x0 == r.x0 && r.y0 == r.y0 && r.x1 == r.x1 && r.y1 == r.y1))
      return VK_ERR_INVALID_PARAMETER;
  }
  fz_page* loaded = nullptr;
  int loadedPage = 0;
  for (int i = 0; i < list->count && status == VK_SUCCESS; ++i) {
    const PdfEngineRedactionRect& r = list->items[i];
    if (r.page != loadedPage) {
      if (loaded) status = rdd::FilterRedactedPage(ctx, entry.doc, loaded);
      fz_drop_page(ctx, loaded);
      loaded = nullptr;
      if (status != VK_SUCCESS) break;
      loaded = pdfengine::LoadPageWithFlags(ctx, entry.doc, r.page - 1, 0);
      loadedPage = r.page;
      if (!loaded) {
        status = VK_ERR_PDF_PAGE;
        break;
      }
    }
    fz_try(ctx) {
      pdf_annot* annot = pdf_create_annot(ctx, reinterpret_cast<pdf_page*>(loaded), PDF_ANNOT_REDACT);
      pdf_set_annot_rect(ctx, annot, fz_make_rect(float(r.x0), float(r.y0), float(r.x1), float(r.y1)));
      pdf_drop_annot(ctx, annot);
    }
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  }
  if (loaded && status == VK_SUCCESS) status = rdd::FilterRedactedPage(ctx, entry.doc, loaded);
  fz_drop_page(ctx, loaded);
  if (status != VK_SUCCESS) return status;
  pdfengine::EngineSaveOptions options{};
  options.compress = options.compressFonts = options.garbage = 1;
  return pdfengine::SaveEngineDocument(ctx, entry.doc, outputPath, &options);
}
