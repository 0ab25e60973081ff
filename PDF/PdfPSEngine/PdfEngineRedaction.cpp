// Redaction: the caller's rectangles are applied page by page as Redact
// areas; the content filter removes the text under them, paints them
// black and drops links over them; each image they touch is blanked under
// them, handed to the caller's callback to repaint and written back; the
// document is then saved.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfContentFilter.h"
#include "PdfEngineFrame.h"
#include "PdfEngineSave.h"
#include "PdfEngineWriters.h"
#include "PdfEngineObjects.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_redaction_detail {

// An image an area touched: its object and the areas in its pixels.
struct TouchedImage {
  int num = 0, gen = 0;
  std::vector<fz_rect> pixels;
};

// The table's entries as the image pass takes them.
std::vector<TouchedImage> TouchedFromTable(const VRedactImageTable& table) {
  std::vector<TouchedImage> touched;
  for (int i = 0; i < table.count; ++i) {
    const VRedactImageEntry& e = table.entries[i];
    TouchedImage t;
    t.num = e.image_num;
    t.gen = e.image_gen;
    for (int k = 0; k < e.rect_count; ++k)
      t.pixels.push_back(fz_make_rect(float(e.rects[k].x0), float(e.rects[k].y0), float(e.rects[k].x1),
                                      float(e.rects[k].y1)));
    touched.push_back(std::move(t));
  }
  return touched;
}

// Redacts the page's areas: they are applied as Redact Rects (with the
// page's own Redact annotations); the page's content is filtered (text
// under the areas removed, black boxes painted, links over them dropped)
// and the images under them are recorded in the table for the image pass.
// 1, or a status.
int FilterRedactedPage(fz_context* ctx, pdf_document* doc, fz_page* page, const std::vector<fz_rect>& areas,
                       VRedactImageTable* table) {
  if (areas.empty()) return VK_SUCCESS;
  int status = VK_SUCCESS;
  // Outside the fz_try: the library's error jump lands in this frame.
  std::vector<fz_rect> pdfAreas;
  pdfAreas.reserve(areas.size());
  fz_try(ctx) {
    auto* p = reinterpret_cast<pdf_page*>(page);
    // The caller's areas are in page space (y down); Rects are in PDF space.
    fz_matrix pageCtm = fz_identity;
    pdf_page_transform(ctx, p, nullptr, &pageCtm);
    const fz_matrix toPdf = fz_invert_matrix(pageCtm);
    for (const fz_rect& area : areas) pdfAreas.push_back(fz_transform_rect(area, toPdf));
    VRedactOptions options;
    options.table = table;
    options.extra = pdfAreas.data();
    options.extra_count = pdfAreas.size();
    redact_filter_page_contents(ctx, doc, p, &options);
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  return status;
}

int FormatCode(int typeCode) {
  switch (typeCode) {
    case 11: return 21;
    case 3: case 4: case 5: case 6: return 68;
    case 10: return 178;
    case 7: return 183;
    case 12: return 323;
    case 2: return 382;
    default: return 381;
  }
}

pdf_obj* FilterName(int format) {
  switch (format) {
    case 21: return PDF_NAME(DCTDecode);
    case 68: return PDF_NAME(CCITTFaxDecode);
    case 178: return PDF_NAME(LZWDecode);
    case 183: return PDF_NAME(JBIG2Decode);
    case 323: return PDF_NAME(JPXDecode);
    case 382: return PDF_NAME(RunLengthDecode);
    default: return PDF_NAME(FlateDecode);
  }
}

// Replaces the image object's data: encoded with the format's filter (raw
// samples flate-compressed when the caller gave nothing).
void StoreImage(fz_context* ctx, pdf_document* doc, pdf_obj* ref, fz_buffer* data, int format, int width,
                int bitsPerComponent, bool gray) {
  pdf_dict_del(ctx, ref, PDF_NAME(Filter));
  pdf_dict_del(ctx, ref, PDF_NAME(ColorSpace));
  pdf_dict_del(ctx, ref, PDF_NAME(Decode));
  pdf_dict_del(ctx, ref, PDF_NAME(DecodeParms));
  pdf_dict_del(ctx, ref, PDF_NAME(BitsPerComponent));
  pdf_dict_del(ctx, ref, PDF_NAME(SMask));
  pdf_dict_del(ctx, ref, PDF_NAME(Mask));
  pdf_dict_put(ctx, ref, PDF_NAME(Filter), FilterName(format));
  if (format == 68) {
    pdf_obj* parms = pdf_dict_put_dict(ctx, ref, PDF_NAME(DecodeParms), 2);
    pdf_dict_put_int(ctx, parms, PDF_NAME(K), -1);
    pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), width);
  }
  pdf_dict_put_int(ctx, ref, PDF_NAME(BitsPerComponent), bitsPerComponent);
  pdf_dict_put(ctx, ref, PDF_NAME(ColorSpace), gray ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
  pdf_update_stream(ctx, doc, ref, data, 1);
}

// One image: its pixels blanked under the areas (so the redaction holds
// whatever the callback does), handed to the callback, written back.
// 1, the callback's answer, or a status.
int RewriteImage(fz_context* ctx, pdf_document* doc, const TouchedImage& entry,
                 PdfEngineRedactionImageCallback callback, void* user) {
  int status = VK_SUCCESS;
  fz_image* image = nullptr;
  fz_pixmap* pix = nullptr;
  fz_pixmap* converted = nullptr;
  fz_buffer* data = nullptr;
  pdf_obj* ref = nullptr;
  std::vector<double> rects;
  PdfEngineRedactionImageRequest request{};
  fz_var(image);
  fz_var(pix);
  fz_var(converted);
  fz_var(data);
  fz_var(ref);
  fz_var(status);
  fz_try(ctx) {
    ref = pdf_new_indirect(ctx, doc, entry.num, entry.gen);
    const int typeCode = pdfengine::FilterTypeCode(ctx, ref);
    image = pdf_load_image(ctx, doc, ref);
    pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    const bool gray = pix->n - pix->alpha == 1;
    if (!gray && (pix->n - pix->alpha != 3 || pix->alpha)) {
      converted = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 0);
      fz_drop_pixmap(ctx, pix);
      pix = converted;
      converted = nullptr;
    } else if (pix->alpha) {
      converted = fz_convert_pixmap(ctx, pix, fz_device_gray(ctx), nullptr, nullptr, fz_default_color_params, 0);
      fz_drop_pixmap(ctx, pix);
      pix = converted;
      converted = nullptr;
    }
    const int n = pix->n;
    for (const fz_rect& r : entry.pixels) {
      const fz_irect area = fz_intersect_irect(fz_round_rect(r), fz_make_irect(0, 0, pix->w, pix->h));
      for (int y = area.y0; y < area.y1; ++y) memset(pix->samples + size_t(y) * pix->stride + size_t(area.x0) * n, 0,
                                                     size_t(area.x1 - area.x0) * n);
      rects.insert(rects.end(), {r.x0, r.y0, r.x1, r.y1});
    }
    int format = FormatCode(typeCode);
    int bpc = 8;
    if (callback) {
      request.width = pix->w;
      request.height = pix->h;
      request.bitsPerComponent = 8;
      request.bitsPerPixel = std::max(8 * n, int(8 * pix->stride / std::max(pix->w, 1)));
      request.formatCode = format;
      request.sampleSize = int64_t(pix->w) * n * pix->h;
      request.rectCount = int32_t(entry.pixels.size());
      request.rects = rects.data();
      request.gray = gray ? 1 : 0;
      request.samples = pix->samples;
      status = callback(&request, user);
    }
    if (status == VK_SUCCESS) {
      const void* out = request.outputHandle ? request.outputHandle : request.outputBuffer;
      if (out && request.outputSize > 0) {
        data = fz_new_buffer_from_copied_data(ctx, static_cast<const unsigned char*>(out), size_t(request.outputSize));
        bpc = request.bitsPerComponent > 0 && request.bitsPerComponent <= 16 ? request.bitsPerComponent : 8;
      } else {
        // Nothing new from the caller: the blanked samples are written.
        format = 381;
        const size_t length = size_t(pix->w) * n * pix->h;
        fz_buffer* raw = fz_new_buffer(ctx, length ? length : 1);
        for (int y = 0; y < pix->h; ++y) fz_append_data(ctx, raw, pix->samples + size_t(y) * pix->stride, size_t(pix->w) * n);
        fz_try(ctx) data = fz_new_buffer(ctx, compressBound(uLong(raw->len)));
        fz_always(ctx) {}
        fz_catch(ctx) {
          fz_drop_buffer(ctx, raw);
          fz_rethrow(ctx);
        }
        uLongf size = uLongf(data->cap);
        const int z = compress2(data->data, &size, raw->data, uLong(raw->len), Z_DEFAULT_COMPRESSION);
        fz_drop_buffer(ctx, raw);
        if (z != Z_OK) fz_throw(ctx, FZ_ERROR_MEMORY, "cannot compress the image");
        data->len = size;
      }
      StoreImage(ctx, doc, ref, data, format, pix->w, bpc, gray);
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, data);
    fz_drop_pixmap(ctx, pix);
    fz_drop_pixmap(ctx, converted);
    fz_drop_image(ctx, image);
    pdf_drop_obj(ctx, ref);
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (request.outputHandle) V_GlobalFree(request.outputHandle);
  if (request.outputBuffer) free(request.outputBuffer);
  return status;
}

// Every touched image in turn; the first failure stops the pass (nothing
// is saved then).
int rewrite_redacted_images(fz_context* ctx, pdf_document* doc, const std::vector<TouchedImage>& table,
                            PdfEngineRedactionImageCallback callback, void* user) {
  for (const TouchedImage& entry : table) {
    const int status = RewriteImage(ctx, doc, entry, callback, user);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

}  // namespace pdf_engine_redaction_detail

namespace rdd = pdf_engine_redaction_detail;

VK_API(int) V_PdfEngineRedactDocument(PdfEngineFileObject* file, const char* outputPath,
                                      PdfEnginePasswordCallback password, void* passwordUser,
                                      const PdfEngineRedactionList* list, void*, PdfEngineRedactionImageCallback callback,
                                      void* callbackUser) {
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
  std::vector<fz_rect> areas;
  VRedactImageTable table;
  if (redact_image_table_init(&table, 50) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  for (int i = 0; i < list->count && status == VK_SUCCESS; ++i) {
    const PdfEngineRedactionRect& r = list->items[i];
    if (r.page != loadedPage) {
      if (loaded) status = rdd::FilterRedactedPage(ctx, entry.doc, loaded, areas, &table);
      areas.clear();
      fz_drop_page(ctx, loaded);
      loaded = nullptr;
      if (status != VK_SUCCESS) break;
      loaded = pdfengine::LoadPageWithFlags(ctx, entry.doc, r.page - 1, 0);
      loadedPage = r.page;
      table.current_page = r.page - 1;
      if (!loaded) {
        status = VK_ERR_PDF_PAGE;
        break;
      }
    }
    if (areas.size() >= size_t(1) << 24) {
      status = VK_ERR_INVALID_PARAMETER;
      break;
    }
    areas.push_back(fz_make_rect(float(r.x0), float(r.y0), float(r.x1), float(r.y1)));
  }
  if (loaded && status == VK_SUCCESS) status = rdd::FilterRedactedPage(ctx, entry.doc, loaded, areas, &table);
  fz_drop_page(ctx, loaded);
  std::vector<rdd::TouchedImage> touched = rdd::TouchedFromTable(table);
  redact_image_table_release(&table);
  if (status != VK_SUCCESS) return status;
  status = rdd::rewrite_redacted_images(ctx, entry.doc, touched, callback, callbackUser);
  if (status != VK_SUCCESS) return status;
  pdfengine::EngineSaveOptions options{};
  options.compress = options.compressFonts = options.garbage = 1;
  return pdfengine::SaveEngineDocument(ctx, entry.doc, outputPath, &options);
}
