// The library's page count, replaced at link time (--wrap): a page is an
// object of its own, so a tree that claims more pages than the file holds
// objects (a /Count of two thousand million over one page, or one page
// listed two hundred thousand times) is taken at the objects' number. Loops
// over every page then end with the file's real reach instead of running
// for hours.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

extern "C" int __real_pdf_count_pages(fz_context* ctx, pdf_document* doc);

extern "C" int __wrap_pdf_count_pages(fz_context* ctx, pdf_document* doc) {
  const int declared = __real_pdf_count_pages(ctx, doc);
  if (declared <= 0 || !doc) return declared;
  const int objects = pdf_xref_len(ctx, doc);
  return declared < objects ? declared : objects;
}
