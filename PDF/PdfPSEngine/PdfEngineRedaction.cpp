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

// An image an area touched: its object and the areas in its pixels, and
// its mask stream (SMask or Mask) with the areas in the mask's pixels.
struct TouchedImage {
  int num = 0, gen = 0;
  std::vector<fz_rect> pixels;
  int maskNum = -1, maskGen = 0;
  std::vector<fz_rect> maskPixels;
};

fz_rect ToRect(const VRedactPixelRect& r) {
  return fz_make_rect(float(r.x0), float(r.y0), float(r.x1), float(r.y1));
}

// The table's entries as the image pass takes them.
std::vector<TouchedImage> TouchedFromTable(const VRedactImageTable& table) {
  std::vector<TouchedImage> touched;
  for (int i = 0; i < table.count; ++i) {
    const VRedactImageEntry& e = table.entries[i];
    TouchedImage t;
    t.num = e.image_num;
    t.gen = e.image_gen;
    for (int k = 0; k < e.rect_count; ++k) t.pixels.push_back(ToRect(e.rects[k]));
    if (e.has_mask && e.mask_num > 0 && e.mask_rects) {
      t.maskNum = e.mask_num;
      t.maskGen = e.mask_gen;
      for (int k = 0; k < e.rect_count; ++k) t.maskPixels.push_back(ToRect(e.mask_rects[k]));
    }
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

// Raw samples, flate-compressed, in a new buffer.
fz_buffer* FlateBuffer(fz_context* ctx, const unsigned char* samples, size_t length) {
  fz_buffer* data = fz_new_buffer(ctx, compressBound(uLong(length)));
  uLongf size = uLongf(data->cap);
  if (compress2(data->data, &size, samples, uLong(length), Z_DEFAULT_COMPRESSION) != Z_OK) {
    fz_drop_buffer(ctx, data);
    fz_throw(ctx, FZ_ERROR_MEMORY, "cannot compress the image");
  }
  data->len = size;
  return data;
}

// A colour-key mask no longer matches the rewritten samples: the pixels it
// keyed out become a soft mask (alpha, 0 under the areas) in its place.
void ReplaceColourKey(fz_context* ctx, pdf_document* doc, pdf_obj* ref, const std::vector<unsigned char>& alpha,
                      int width, int height) {
  if (!pdf_is_array(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Mask)))) return;
  pdf_dict_del(ctx, ref, PDF_NAME(Mask));
  if (alpha.empty()) return;
  fz_buffer* data = FlateBuffer(ctx, alpha.data(), alpha.size());
  pdf_obj* dict = nullptr;
  pdf_obj* smask = nullptr;
  fz_var(dict);
  fz_var(smask);
  fz_try(ctx) {
    dict = pdf_new_dict(ctx, doc, 8);
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put_int(ctx, dict, PDF_NAME(Width), width);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Height), height);
    pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(DeviceGray));
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    smask = pdf_add_stream(ctx, doc, data, dict, 1);
    pdf_dict_put(ctx, ref, PDF_NAME(SMask), smask);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, smask);
    pdf_drop_obj(ctx, dict);
    fz_drop_buffer(ctx, data);
  }
  fz_catch(ctx) fz_rethrow(ctx);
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
  // A stencil mask comes back as the soft mask of the same pixels.
  pdf_dict_del(ctx, ref, PDF_NAME(ImageMask));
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

// One part of a touched image (0 the picture, 1 its mask): its pixels
// blanked under the areas (black in the picture, transparent in the mask,
// so the redaction holds whatever the callback does), handed to the
// callback, written back. 1, the callback's answer, or a status.
int RewritePart(fz_context* ctx, pdf_document* doc, int num, int gen, const std::vector<fz_rect>& pixels, int part,
                bool secondPart, PdfEngineRedactionImageCallback callback, void* user) {
  int status = VK_SUCCESS;
  fz_image* image = nullptr;
  fz_pixmap* pix = nullptr;
  fz_pixmap* converted = nullptr;
  fz_buffer* data = nullptr;
  pdf_obj* ref = nullptr;
  std::vector<double> rects;
  std::vector<unsigned char> keyedAlpha, raw;
  PdfEngineRedactionImageRequest request{};
  fz_var(image);
  fz_var(pix);
  fz_var(converted);
  fz_var(data);
  fz_var(ref);
  fz_var(status);
  fz_try(ctx) {
    ref = pdf_new_indirect(ctx, doc, num, gen);
    const int typeCode = pdfengine::FilterTypeCode(ctx, ref);
    image = pdf_load_image(ctx, doc, ref);
    pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    // A stencil mask decodes to coverage alone: its samples are the gray.
    const bool coverage = part == 1 && pix->n == 1 && pix->alpha;
    const bool gray = coverage || pix->n - pix->alpha == 1;
    if (part == 0 && pix->alpha) {
      // Colour-keyed pixels: their alpha becomes the soft mask.
      keyedAlpha.resize(size_t(pix->w) * pix->h);
      for (int y = 0; y < pix->h; ++y)
        for (int x = 0; x < pix->w; ++x)
          keyedAlpha[size_t(y) * pix->w + x] = pix->samples[size_t(y) * pix->stride + size_t(x) * pix->n + pix->n - 1];
    }
    if (!coverage && !gray && (pix->n - pix->alpha != 3 || pix->alpha)) {
      converted = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 0);
      fz_drop_pixmap(ctx, pix);
      pix = converted;
      converted = nullptr;
    } else if (!coverage && pix->alpha) {
      converted = fz_convert_pixmap(ctx, pix, fz_device_gray(ctx), nullptr, nullptr, fz_default_color_params, 0);
      fz_drop_pixmap(ctx, pix);
      pix = converted;
      converted = nullptr;
    }
    const int n = pix->n;
    for (const fz_rect& r : pixels) {
      const fz_irect area = fz_intersect_irect(fz_round_rect(r), fz_make_irect(0, 0, pix->w, pix->h));
      for (int y = area.y0; y < area.y1; ++y) {
        memset(pix->samples + size_t(y) * pix->stride + size_t(area.x0) * n, 0, size_t(area.x1 - area.x0) * n);
        if (!keyedAlpha.empty())
          memset(keyedAlpha.data() + size_t(y) * pix->w + area.x0, 0, size_t(area.x1 - area.x0));
      }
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
      request.rectCount = int32_t(pixels.size());
      request.rects = rects.data();
      request.gray = gray ? 1 : 0;
      request.secondPart = secondPart ? 1 : 0;
      request.part = part;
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
        const size_t row = size_t(pix->w) * n;
        raw.resize(row * size_t(pix->h));
        for (int y = 0; y < pix->h; ++y) memcpy(raw.data() + row * size_t(y), pix->samples + size_t(y) * pix->stride, row);
        data = FlateBuffer(ctx, raw.data(), raw.size());
      }
      StoreImage(ctx, doc, ref, data, format, pix->w, bpc, gray);
      if (part == 0) ReplaceColourKey(ctx, doc, ref, keyedAlpha, pix->w, pix->h);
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

// The picture, then its mask with it: a transparent picture stays
// transparent where nothing was redacted. A stencil mask, rewritten as
// gray coverage, becomes the picture's soft mask.
int RewriteImage(fz_context* ctx, pdf_document* doc, const TouchedImage& entry,
                 PdfEngineRedactionImageCallback callback, void* user) {
  const bool masked = entry.maskNum > 0;
  int status = RewritePart(ctx, doc, entry.num, entry.gen, entry.pixels, 0, masked, callback, user);
  if (status != VK_SUCCESS || !masked) return status;
  status = RewritePart(ctx, doc, entry.maskNum, entry.maskGen, entry.maskPixels, 1, true, callback, user);
  if (status != VK_SUCCESS) return status;
  pdf_obj* picture = nullptr;
  fz_var(picture);
  fz_try(ctx) {
    picture = pdf_new_indirect(ctx, doc, entry.num, entry.gen);
    pdf_obj* mask = pdf_dict_get(ctx, picture, PDF_NAME(Mask));
    if (pdf_is_indirect(ctx, mask) && pdf_to_num(ctx, mask) == entry.maskNum) {
      pdf_dict_put(ctx, picture, PDF_NAME(SMask), mask);
      pdf_dict_del(ctx, picture, PDF_NAME(Mask));
    }
  }
  fz_always(ctx) pdf_drop_obj(ctx, picture);
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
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
