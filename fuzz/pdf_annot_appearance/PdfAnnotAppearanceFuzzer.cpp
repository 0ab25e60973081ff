// Annotation dictionaries from outside bytes through the appearance
// dispatcher on a one-page document. The annotation gets an empty AP/N
// first, so only our generators run (the library synthesises nothing for
// an annotation that has one), and our regeneration mark.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>

#include "../FontWarmUp.h"
#include "../PdfFuzzContext.h"
#include "PdfAnnotAppearance.h"

namespace annot_appearance_fuzz {

void AppearanceRoad(fz_context* ctx, const uint8_t* data, size_t size) {
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  pdf_obj* annot = nullptr;
  pdf_obj* parsed = nullptr;
  fz_stream* in = nullptr;
  pdf_lexbuf lb;
  pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
  fz_var(doc);
  fz_var(page);
  fz_var(annot);
  fz_var(parsed);
  fz_var(in);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    pdf_obj* pageObj = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 300, 300), 0, nullptr, nullptr);
    pdf_insert_page(ctx, doc, -1, pageObj);
    pdf_drop_obj(ctx, pageObj);
    in = fz_open_memory(ctx, data, size);
    // Dropped on every way out: an error in the edits below (the memory
    // limit reached) would otherwise leave the whole parsed tree behind.
    parsed = pdf_parse_stm_obj(ctx, doc, in, &lb);
    if (pdf_is_dict(ctx, parsed)) {
      annot = pdf_add_object(ctx, doc, parsed);
      pdf_dict_del(ctx, annot, PDF_NAME(AP));
      pdf_obj* po = pdf_lookup_page_obj(ctx, doc, 0);
      pdf_dict_put(ctx, annot, PDF_NAME(P), po);
      pdf_array_push(ctx, pdf_dict_put_array(ctx, po, PDF_NAME(Annots), 1), annot);
      // The engine's pass before the page load; the types it leaves get an
      // empty form too, so the library synthesises nothing.
      prepare_page_annot_appearances(ctx, doc, 0);
      if (!pdf_dict_getp(ctx, annot, "AP/N")) {
        pdf_obj* normal = pdf_new_dict(ctx, doc, 1);
        fz_buffer* empty = fz_new_buffer(ctx, 1);
        fz_try(ctx) {
          pdf_obj* stream = pdf_add_stream(ctx, doc, empty, normal, 0);
          pdf_dict_put_drop(ctx, pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1), PDF_NAME(N), stream);
        }
        fz_always(ctx) {
          pdf_drop_obj(ctx, normal);
          fz_drop_buffer(ctx, empty);
        }
        fz_catch(ctx) fz_rethrow(ctx);
      }
    }
    pdf_drop_obj(ctx, parsed);
    parsed = nullptr;
    if (annot) {
      page = pdf_load_page(ctx, doc, 0);
      pdf_annot* a = pdf_first_widget(ctx, page);
      if (!a) a = pdf_first_annot(ctx, page);
      if (a) {
        v_pdf_mark_for_regeneration(ctx, doc, pdf_annot_obj(ctx, a));
        pdf_update_appearance(ctx, doc, a);
        pdf_update_appearance(ctx, doc, a);
      }
    }
  }
  fz_always(ctx) {
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_obj(ctx, annot);
    pdf_drop_obj(ctx, parsed);
    fz_drop_stream(ctx, in);
    pdf_lexbuf_fin(ctx, &lb);
    if (doc) v_pdf_forget_regeneration_marks(doc);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {}
}

}  // namespace annot_appearance_fuzz

// Text fields and notes reach installed fonts through fontconfig: its
// one-time load happens here, out of the leak check (see FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VkFuzzLeakCheckOff();
  if (fz_context* ctx = VkPdfFuzzContext()) {
    static const char kWarm[] = "<< /Subtype /Widget /FT /Tx /Rect [0 0 90 20] /V (A\\u0416) /DA (/NoSuchFace 9 Tf) >>";
    annot_appearance_fuzz::AppearanceRoad(ctx, reinterpret_cast<const uint8_t*>(kWarm), sizeof kWarm - 1);
  }
  VkFuzzLeakCheckOn();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  fz_context* ctx = VkPdfFuzzContext();
  if (!ctx) return 0;
  annot_appearance_fuzz::AppearanceRoad(ctx, data, size);
  return 0;
}
