// Whether a page's content streams can be interpreted, and the page run that
// leaves out contents that cannot: a content stream behind an image decoder
// (JBIG2, JPEG, JPEG 2000, CCITT) is damaged, and decoding it would spend
// the decoder's full image size on bytes no lexer can use.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>

#include "PdfAdaptations.h"
#include "PdfPageContents.h"

namespace page_contents_detail {

bool IsImageOnlyFilter(fz_context* ctx, pdf_obj* name) {
  static const char* const kImageFilters[] = {"JBIG2Decode", "DCTDecode", "DCT", "JPXDecode", "CCITTFaxDecode", "CCF"};
  if (!pdf_is_name(ctx, name)) return false;
  const char* text = pdf_to_name(ctx, name);
  for (const char* filter : kImageFilters)
    if (strcmp(text, filter) == 0) return true;
  return false;
}

bool StreamHasImageFilter(fz_context* ctx, pdf_obj* stream) {
  pdf_obj* filter = pdf_dict_get(ctx, stream, PDF_NAME(Filter));
  if (pdf_is_name(ctx, filter)) return IsImageOnlyFilter(ctx, filter);
  const int count = pdf_array_len(ctx, filter);
  for (int i = 0; i < count; ++i)
    if (IsImageOnlyFilter(ctx, pdf_array_get(ctx, filter, i))) return true;
  return false;
}

}  // namespace page_contents_detail

int v_pdf_page_contents_runnable(fz_context* ctx, pdf_page* page) {
  namespace pc = page_contents_detail;
  pdf_obj* contents = pdf_dict_get(ctx, page->obj, PDF_NAME(Contents));
  if (pdf_is_array(ctx, contents)) {
    const int count = pdf_array_len(ctx, contents);
    for (int i = 0; i < count; ++i)
      if (pc::StreamHasImageFilter(ctx, pdf_array_get(ctx, contents, i))) return 0;
    return 1;
  }
  return pc::StreamHasImageFilter(ctx, contents) ? 0 : 1;
}

void v_pdf_run_page_contents(fz_context* ctx, pdf_page* page, fz_device* dev, fz_matrix ctm, fz_cookie* cookie) {
  if (v_pdf_page_contents_runnable(ctx, page))
    pdf_run_page_contents(ctx, page, dev, ctm, cookie);
  else
    v_pdf_note_damaged_stream(ctx);
}

void v_pdf_run_page(fz_context* ctx, fz_page* page, fz_device* dev, fz_matrix ctm, fz_cookie* cookie) {
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
  if (!pdfPage || v_pdf_page_contents_runnable(ctx, pdfPage)) {
    fz_run_page(ctx, page, dev, ctm, cookie);
    return;
  }
  // Annotations and widgets draw over contents that are left out.
  v_pdf_note_damaged_stream(ctx);
  fz_run_page_annots(ctx, page, dev, ctm, cookie);
  fz_run_page_widgets(ctx, page, dev, ctm, cookie);
}
