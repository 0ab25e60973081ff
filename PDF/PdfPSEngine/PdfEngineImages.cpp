// Images of a document: decoding one image XObject into pixel buffers,
// counting the image XObjects of large documents, and a page as SVG.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PdfAdaptations.h"
#include "PdfPageContents.h"
#include "PdfEngineFrame.h"
#include "PdfEngineObjects.h"
#include "PdfEngineRender.h"
#include "PdfFontServices.h"
#include "PdfSvg.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_images_detail {

// " %d %d ": the number after the first blank, the generation after the
// next; no blank gives object 0.
void ParseReference(const char* text, int* num, int* gen) {
  *num = 0;
  *gen = 0;
  // The text must have at least 20 readable bytes, since both the search and the copy below run
  // over that length whatever the text holds.
  const char* blank = static_cast<const char*>(memchr(text, ' ', 20));
  if (!blank) return;
  char copy[21];
  memcpy(copy, text, 20);
  copy[20] = 0;
  // For " 12 0 " the first blank is at index 0, so 12 becomes the number and 0 the generation. For
  // "12 0" without the leading blank, the first blank comes after the 12, the number reads as 0
  // and the result is object 0.
  const char* p = copy + (blank - text);
  char* end = nullptr;
  const long n = strtol(p + 1, &end, 10);
  // No digits, a zero or negative number, or one beyond 31 bits leaves both results at 0.
  if (end == p + 1 || n <= 0 || n > 0x7fffffff) return;
  *num = static_cast<int>(n);
  if (*end == ' ') {
    // The generation is read only when a blank follows the number directly; a value outside 1 to
    // 65535 becomes 0.
    const long g = strtol(end + 1, nullptr, 10);
    *gen = g > 0 && g < 65536 ? static_cast<int>(g) : 0;
  }
}

// The pixmap's bytes in a new pixel buffer: 1 or the service's status.
int CopyToPixelBuffer(fz_pixmap* pix, void** block, uint32_t* size) {
  // The product is formed in 64 bits so that it cannot wrap before the check; the size goes back
  // in 32 bits, hence the limit. Rows are copied with their stride, not packed to the width.
  const uint64_t bytes = uint64_t(pix->h) * uint64_t(pix->stride);
  if (bytes > 0xffffffffu) return VK_ERR_MEMORY_LIMIT;
  int status = VK_SUCCESS;
  void* made = V_PdfHugeMemoryAlloc(bytes, &status);
  // A failed allocation must not come back as success, so a status left at success is replaced by
  // the out-of-memory one.
  if (!made) return status != VK_SUCCESS ? status : VK_ERR_NO_MEMORY;
  huge_memory_copy_in(made, 0, pix->samples, bytes);
  *block = made;
  *size = static_cast<uint32_t>(bytes);
  return VK_SUCCESS;
}

}  // namespace pdf_engine_images_detail

// The library's scaler: in the archive, not in its public headers.
extern "C" fz_pixmap* fz_scale_pixmap(fz_context* ctx, fz_pixmap* src, float x, float y, float w, float h,
                                      const fz_irect* clip);

namespace pdf_engine_images_detail {

// The mask at the colour pixmap's size, by the library's own scaler (the
// one its other users of the same mask get); raises when it cannot.
fz_pixmap* ScaleMask(fz_context* ctx, fz_pixmap* src, int w, int h) {
  fz_pixmap* dst = fz_scale_pixmap(ctx, src, 0, 0, static_cast<float>(w), static_cast<float>(h), nullptr);
  if (!dst) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot scale the mask");
  // The caller matches mask and colour by position, so even one row or column of difference counts
  // as a failure. The pixmap is dropped before the throw because the caller never receives it.
  if (dst->w != w || dst->h != h) {
    fz_drop_pixmap(ctx, dst);
    fz_throw(ctx, FZ_ERROR_GENERIC, "mask scaled to another size");
  }
  return dst;
}

// A stencil mask decodes to one channel without colour space, its samples
// as stored (0 where painted with the default Decode): shown as grey, as
// other readers show them.
fz_pixmap* StencilToGrey(fz_context* ctx, fz_pixmap* alpha) {
  // The new pixmap has one grey channel and no alpha, so each output pixel is one byte. The input
  // is stepped by its own channel count and both by their own strides. The input stays with the
  // caller, who drops it.
  fz_pixmap* grey = fz_new_pixmap(ctx, fz_device_gray(ctx), alpha->w, alpha->h, nullptr, 0);
  for (int y = 0; y < alpha->h; ++y) {
    const unsigned char* in = alpha->samples + size_t(y) * alpha->stride;
    unsigned char* out = grey->samples + size_t(y) * grey->stride;
    for (int x = 0; x < alpha->w; ++x) out[x] = in[size_t(x) * alpha->n];
  }
  return grey;
}

// Counts uses, not distinct images: an image named in the resources of two forms adds two. Forms
// are followed through their own resources, down to the shared depth limit.
int CountXObjectImages(fz_context* ctx, pdf_obj* xobjects, int depth) {
  if (!pdf_is_dict(ctx, xobjects) || depth > pdfengine::kMaxWalkDepth) return 0;
  // Marking fails when this dictionary is already being walked further up, as when a form's
  // resources name the form itself; that branch then adds 0 instead of recursing without end.
  if (pdf_mark_obj(ctx, xobjects)) return 0;
  int count = 0;
  fz_try(ctx) {
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n; ++i) {
      pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
      pdf_obj* subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
      if (pdf_name_eq(ctx, subtype, PDF_NAME(Image)))
        ++count;
      else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)))
        count += CountXObjectImages(
            ctx, pdf_dict_get(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), PDF_NAME(XObject)), depth + 1);
    }
  }
  // The mark must go on the error path too, or a later walk would take the dictionary for a cycle
  // and count nothing in it.
  fz_always(ctx) pdf_unmark_obj(ctx, xobjects);
  fz_catch(ctx) fz_rethrow(ctx);
  return count;
}

}  // namespace pdf_engine_images_detail

namespace pdfengine {

namespace imd = pdf_engine_images_detail;

// A null image and one that keeps no compressed data both give the unknown code, since the kind is
// read from the compressed buffer's parameters.
int ImageTypeCode(fz_context* ctx, fz_image* image) {
  fz_compressed_buffer* cb = image ? fz_compressed_image_buffer(ctx, image) : nullptr;
  if (!cb) return VK_PDF_IMAGE_UNKNOWN;
  // By the kinds' names: the library's numbering moved between versions.
  switch (cb->params.type) {
    case FZ_IMAGE_RAW: return VK_PDF_IMAGE_RAW;
    case FZ_IMAGE_FAX: {
      // The sign of K picks the fax scheme: negative is Group 4, positive mixes one- and
      // two-dimensional rows, and 0 is one-dimensional, where the end-of-line flag chooses between
      // the last two codes.
      const int k = cb->params.u.fax.k;
      if (k < 0) return VK_PDF_IMAGE_CCITT_G4;
      if (k > 0) return VK_PDF_IMAGE_CCITT_2D;
      return cb->params.u.fax.end_of_line ? VK_PDF_IMAGE_CCITT_3 : VK_PDF_IMAGE_CCITT_4;
    }
    case FZ_IMAGE_FLATE: return VK_PDF_IMAGE_FLATE;
    case FZ_IMAGE_LZW: return VK_PDF_IMAGE_LZW;
    case FZ_IMAGE_RLD: return VK_PDF_IMAGE_RUNLENGTH;
    case FZ_IMAGE_JPEG: return VK_PDF_IMAGE_DCT;
    case FZ_IMAGE_JPX: return VK_PDF_IMAGE_JPX;
    case FZ_IMAGE_PNG: return VK_PDF_IMAGE_PNG;
    case FZ_IMAGE_TIFF: return VK_PDF_IMAGE_OTHER;
    case FZ_IMAGE_JBIG2: return VK_PDF_IMAGE_JBIG2;
    default: return VK_PDF_IMAGE_UNKNOWN;
  }
}

// Goes from a decoded image back to its object number by comparing pointers with what the store
// holds for each image XObject. The result is 0 when there is no match, which includes an image
// that is no longer in the store.
int FindImageObject(fz_context* ctx, pdf_obj* resources, fz_image* image, int depth) {
  pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  // The mark is taken last, after the type and depth checks, so that none of these early returns
  // leaves a mark behind.
  if (!pdf_is_dict(ctx, xobjects) || depth > kMaxWalkDepth || pdf_mark_obj(ctx, xobjects)) return 0;
  int found = 0;
  fz_try(ctx) {
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n && !found; ++i) {
      pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
      pdf_obj* subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
      if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
        // The interpreter keeps the images it loads in the store, keyed by
        // their object.
        auto* stored = static_cast<fz_image*>(pdf_find_item(ctx, fz_drop_image_imp, x));
        if (stored) {
          if (stored == image) found = pdf_to_num(ctx, x);
          // The lookup returned a reference of its own, which has to be released whether or not it
          // was the image sought.
          fz_drop_image(ctx, stored);
        }
      } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form))) {
        // A 0 from the form lets the loop go on with the next entry; any other number ends the
        // walk at every level.
        found = FindImageObject(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), image, depth + 1);
      }
    }
  }
  fz_always(ctx) pdf_unmark_obj(ctx, xobjects);
  fz_catch(ctx) fz_rethrow(ctx);
  return found;
}

void FillImageReference(fz_context* ctx, pdf_document* doc, pdf_obj* ref, PdfEngineImageInfo* info) {
  const int num = pdf_to_num(ctx, ref);
  char text[32];
  // This is the form ParseReference reads back in DecodeImage; object 12 of generation 0 becomes "
  // 12 0 ", and the leading blank is required there.
  snprintf(text, sizeof text, " %d %d ", num, pdf_to_gen(ctx, ref));
  memcpy(info->reference, text, sizeof info->reference);
  info->reference[sizeof info->reference - 1] = 0;
  pdf_obj* cs = pdf_dict_get(ctx, ref, PDF_NAME(ColorSpace));
  // A colour space with parameters is an array whose first element names its family, so [/ICCBased
  // 7 0 R] is recorded as ICCBased.
  if (pdf_is_array(ctx, cs)) cs = pdf_array_get(ctx, cs, 0);
  if (pdf_is_name(ctx, cs)) {
    // At most all but the last byte is written, so the terminator of a very long name has to be
    // there already: the caller passes the field zeroed.
    strncpy(info->colorspace, pdf_to_name(ctx, cs), sizeof info->colorspace - 1);
  }
  // This is the length of the stored, still encoded data, not of the decoded pixels.
  info->streamLength = pdf_dict_get_int(ctx, ref, PDF_NAME(Length));
  // Only numbers inside the cross-reference table are looked up; for others the offset keeps the
  // value the caller put there.
  if (num > 0 && num < pdf_xref_len(ctx, doc)) {
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    if (entry) info->streamOffset = entry->stm_ofs;
  }
}

int DecodeImage(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, PdfEngineImageInfo* info,
                void** pixels, uint32_t* size, void** mask, uint32_t* maskSize) {
  // The file object is consumed by this call: the argument check below frees it, and once it is
  // passed to Open nothing here frees it.
  if (!file) return VK_ERR_NULL_POINTER;
  if (!info || !pixels || !size) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  *pixels = nullptr;
  *size = 0;
  if (mask) *mask = nullptr;
  if (maskSize) *maskSize = 0;
  EntryDocument entry;
  int status = entry.Open(file, password, user, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  int num = 0, gen = 0;
  imd::ParseReference(info->reference, &num, &gen);
  pdf_obj* ref = nullptr;
  fz_image* image = nullptr;
  fz_pixmap* colour = nullptr;
  fz_pixmap* alpha = nullptr;
  // These locals change inside fz_try and are read after it; without fz_var their values would be
  // undefined after an error jumps out.
  fz_var(ref);
  fz_var(image);
  fz_var(colour);
  fz_var(alpha);
  fz_var(status);
  fz_try(ctx) {
    ref = pdf_new_indirect(ctx, doc, num, gen);
    image = pdf_load_image(ctx, doc, ref);
  }
  fz_catch(ctx) {
    // The library's own status is not used here: whatever kept the object from loading as an
    // image, the caller is told that the reference was a wrong parameter.
    v_pdf_status_from_error(ctx);
    status = VK_ERR_INVALID_PARAMETER;
  }
  // The result is RGB in one block of at most 4 GB: a larger picture is
  // refused before it is decoded (decoding it first spends its whole size
  // in memory or scratch file to no end).
  if (status == VK_SUCCESS && uint64_t(image->w) * uint64_t(image->h) * 3 > 0xffffffffu)
    status = VK_ERR_MEMORY_LIMIT;
  if (status == VK_SUCCESS) {
    fz_try(ctx) {
      colour = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
      // A pixmap without colour space is a stencil. Here and in the steps below the old pixmap is
      // dropped only once its replacement exists, so an error leaves the variable with a pixmap
      // that the cleanup can still drop.
      if (!colour->colorspace) {
        fz_pixmap* grey = imd::StencilToGrey(ctx, colour);
        fz_drop_pixmap(ctx, colour);
        colour = grey;
      }
      // Grey, including the converted stencil, goes through this too, so the pixels handed out are
      // in RGB whatever the image used.
      if (colour->colorspace != fz_device_rgb(ctx)) {
        fz_pixmap* rgb = fz_convert_pixmap(ctx, colour, fz_device_rgb(ctx), nullptr, nullptr,
                                           fz_default_color_params, 1);
        fz_drop_pixmap(ctx, colour);
        colour = rgb;
      }
      if (image->mask) {
        alpha = fz_get_pixmap_from_image(ctx, image->mask, nullptr, nullptr, nullptr, nullptr);
        // A soft mask may have its own resolution. It is brought to the colour's size so that the
        // same x and y address both blocks.
        if (alpha->w != colour->w || alpha->h != colour->h) {
          fz_pixmap* scaled = imd::ScaleMask(ctx, alpha, colour->w, colour->h);
          fz_drop_pixmap(ctx, alpha);
          alpha = scaled;
        }
      }
    }
    fz_catch(ctx) {
      status = v_pdf_status_from_error(ctx);
      // The no-pages status would mislead for a single image, so it is turned into out of memory;
      // other statuses pass unchanged.
      if (status == VK_ERR_PDF_NO_PAGES) status = VK_ERR_NO_MEMORY;
    }
  }
  if (status == VK_SUCCESS) status = imd::CopyToPixelBuffer(colour, pixels, size);
  // The mask is handed out only if both of its results were asked for. An image without a mask
  // succeeds with the mask pointer left null.
  if (status == VK_SUCCESS && alpha && mask && maskSize) {
    status = imd::CopyToPixelBuffer(alpha, mask, maskSize);
    // Both blocks or neither: when the mask cannot be copied, the pixel block already made is
    // freed and its results are reset.
    if (status != VK_SUCCESS) {
      V_PdfHugeMemoryFree(*pixels);
      *pixels = nullptr;
      *size = 0;
    }
  }
  if (status == VK_SUCCESS) {
    // Size and depth come from the decoded pixmap, so they describe the block handed out and not
    // the image dictionary.
    info->width = colour->w;
    info->height = colour->h;
    info->bitsPerPixel = colour->n * 8;
  }
  fz_drop_pixmap(ctx, alpha);
  fz_drop_pixmap(ctx, colour);
  fz_drop_image(ctx, image);
  pdf_drop_obj(ctx, ref);
  return status;
}

int GetImageCount(PdfEngineFileObject* file, int32_t first, int32_t last, int32_t limit, int32_t* count) {
  if (!file || !count) {
    if (file) V_PdfFileFreeFile(file);
    return VK_ERR_NULL_POINTER;
  }
  *count = 0;
  EntryDocument entry;
  int status = entry.Open(file, nullptr, nullptr, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  int sum = 0;
  fz_var(sum);
  fz_try(ctx) {
    const int objects = pdf_xref_len(ctx, doc);
    const int pages = pdf_count_pages(ctx, doc);
    // Documents of up to 10000 objects are not searched: they give a count of 0 with success.
    if (objects > 10000) {
      // Page numbers count from 1; 0 and -1 both stand for the last page, and a number past the
      // end is brought back to it.
      int lastIndex = (last == 0 || last == -1) ? pages - 1 : last - 1;
      if (lastIndex > pages - 1) lastIndex = pages - 1;
      const int firstIndex = first - 1 > 0 ? first - 1 : 0;
      // A range below about 80 percent of the pages is walked page by page, otherwise all objects
      // are scanned once. With 100 pages, 79 pages give 98 and are walked, while 80 give 100 and
      // lead to the scan.
      if ((int64_t(lastIndex) - firstIndex + 1) * 10 / 8 < pages) {
        for (int i = firstIndex; i <= lastIndex && sum < limit; ++i) {
          pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
          pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
          sum += imd::CountXObjectImages(ctx, pdf_dict_get(ctx, resources, PDF_NAME(XObject)), 0);
        }
      } else {
        // Object 0 heads the free list and is left out. Unlike the page walk, this counts each
        // image object once, however often it is used.
        for (int i = 1; i < objects && sum < limit; ++i) {
          pdf_obj* obj = nullptr;
          // The inner try keeps one unreadable object from ending the whole count; it is simply
          // not counted.
          fz_try(ctx) obj = pdf_load_object(ctx, doc, i);
          fz_catch(ctx) obj = nullptr;
          if (pdf_is_dict(ctx, obj) && pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Image)))
            ++sum;
          pdf_drop_obj(ctx, obj);
        }
      }
      // One page can carry the sum past the limit, so it is cut back here. With a negative limit
      // the loops never ran and the sum stays 0.
      if (sum > limit && limit >= 0) sum = limit;
    }
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  *count = sum;
  return status;
}

int SvgConvert(PdfEngineFileObject* file, int32_t pageNumber, PdfEnginePasswordCallback password, void* user,
               const char* path, int32_t listLimit, int32_t xres, int32_t yres, int32_t flags,
               PdfEngineDocument* record) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!path || xres <= 0 || xres > 9600 || yres <= 0 || yres > 9600) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  // A record counts as kept only with both its context and its document; otherwise this call makes
  // its own and drops them at the end.
  const bool kept = record && record->context && record->document;
  fz_context* ctx = nullptr;
  pdf_document* doc = nullptr;
  int status = VK_SUCCESS;
  if (kept) {
    ctx = record->context;
    doc = record->document;
    // The last argument is 0 because the context belongs to the record and must outlive a failed
    // open. In the other branch it is 1, so the context is already gone on failure and must not be
    // dropped again.
    status = OpenEngineDocument(ctx, file, password, user, &doc, nullptr, nullptr, nullptr, 0);
    if (status != VK_SUCCESS) return status;
  } else {
    ctx = NewEngineContext(&status);
    if (!ctx) {
      V_PdfFileFreeFile(file);
      return status;
    }
    status = OpenEngineDocument(ctx, file, password, user, &doc, nullptr, nullptr, nullptr, 1);
    if (status != VK_SUCCESS) return status;
  }
  // Every exit after a successful open goes through here. A kept document only lets go of its file
  // and stays open for the next call; a document made here is dropped before the context it lives
  // in.
  auto finish = [&](int result) {
    v_pdf_drop_font_drawing_engine(ctx);
    if (kept) {
      CloseDocumentFile(ctx, doc);
    } else {
      fz_drop_document(ctx, &doc->super);
      DropEngineContext(ctx);
    }
    return result;
  };
  status = InstallEngineFonts(ctx);
  if (status != VK_SUCCESS) return finish(status);
  fz_page* page = LoadPageWithFlags(ctx, doc, pageNumber - 1, flags);
  // A page that cannot be loaded is a failure, not a silent 0.
  if (!page) return finish(VK_ERR_PDF_NO_PAGES);
  VSvgRecording* list = nullptr;
  fz_device* dev = nullptr;
  fz_link* links = nullptr;
  fz_output* out = nullptr;
  intptr_t handle = VK_INVALID_RHANDLE;
  bool created = false;
  const bool refuseDamaged = !(flags & VK_PDF_PAGE_DAMAGED_OK);
  fz_var(created);
  fz_var(list);
  fz_var(dev);
  fz_var(links);
  fz_var(out);
  fz_var(handle);
  fz_var(status);
  fz_try(ctx) {
    const fz_rect bounds = fz_bound_page(ctx, page);
    // The horizontal resolution scales both axes.
    const float scale = static_cast<float>(xres) / 72.0f;
    // The page's corner is moved to the origin before scaling. At 144 dpi the scale is 2, so a
    // page of 612 by 792 points becomes 1224 by 1584.
    const fz_matrix ctm = fz_post_scale(fz_translate(-bounds.x0, -bounds.y0), scale, scale);
    const fz_rect scaled = fz_transform_rect(bounds, fz_scale(scale, scale));
    const float width = scaled.x1 - scaled.x0, height = scaled.y1 - scaled.y0;
    int made = VK_SUCCESS;
    list = v_svg_recording_new(ctx, 0, 0, width, height, flags & kVSvgCollectDecorations, &made);
    if (!list) v_pdf_throw_status(ctx, made, "no recording");
    dev = v_new_recording_device(ctx, list);
    fz_cookie cookie = {};
    // Cleared just before the run, so that the check afterwards speaks of this page and not of
    // earlier work in a kept context.
    v_pdf_clear_damaged_stream(ctx);
    v_pdf_run_page(ctx, page, dev, ctm, &cookie);
    fz_close_device(ctx, dev);
    fz_drop_device(ctx, dev);
    // The variable is used again for the SVG device, and fz_always drops whatever it holds;
    // without the reset, an error before then would drop the recording device twice.
    dev = nullptr;
    if (refuseDamaged && v_pdf_damaged_stream_seen(ctx)) {
      status = VK_ERR_PDF_NO_PAGES;
    } else if (listLimit != 0 && v_svg_recording_node_count(list) > static_cast<size_t>(listLimit)) {
      status = VK_ERR_USER_ABORT;
    } else {
      if (flags & kVSvgCollectDecorations) svg_merge_text_spans(ctx, list);
      links = fz_load_links(ctx, page);
      // The page content was recorded through ctm, so the link rectangles need the same transform
      // to lie over it.
      for (fz_link* link = links; link; link = link->next) link->rect = fz_transform_rect(link->rect, ctm);
      fz_link* handed = links;
      // The list is given away in the next call; clearing the variable first keeps fz_always from
      // dropping it as well, even if that call raises.
      links = nullptr;
      svg_apply_page_links(ctx, list, handed);
      // 0666 less the process's umask, as other tools create files.
      handle = V_PdfFileRedirectedOpen(path, 0x242, 0666);
      if (handle == VK_INVALID_RHANDLE) {
        fz_warn(ctx, "cannot create file '%s': %s", path, strerror(errno));
        status = VK_ERR_FILE_CREATE;
      } else {
        // Set before anything is written, so that every failure from here on removes the file.
        created = true;
        out = v_pdf_new_redirected_output(ctx, handle, 1);
        // The output now has the handle; left set, it would also be closed in fz_always.
        handle = VK_INVALID_RHANDLE;
        dev = v_new_svg_device_xy(ctx, out, 1, 0, xres, yres, 0, width, height);
        // The recording is replayed into the SVG device, so the page itself is not interpreted a
        // second time.
        v_svg_recording_run(ctx, list, dev);
        fz_close_device(ctx, dev);
        // Closing flushes and can still raise an error; dropping the output without closing it
        // would lose that report.
        fz_close_output(ctx, out);
        // Images are decoded while the picture is written.
        if (refuseDamaged && v_pdf_damaged_stream_seen(ctx)) status = VK_ERR_PDF_NO_PAGES;
      }
    }
  }
  fz_always(ctx) {
    // The device goes before the output it writes to, and the page before finish lets go of the
    // document.
    fz_drop_device(ctx, dev);
    fz_drop_output(ctx, out);
    if (handle != VK_INVALID_RHANDLE) V_PdfFileRedirectedClose(handle);
    fz_drop_link(ctx, links);
    v_svg_recording_drop(ctx, list);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    status = v_pdf_status_from_error(ctx);
    // Apart from lack of memory, every error raised above is reported as a page that could not be
    // rendered, including the status thrown when no recording could be made.
    if (status != VK_ERR_NO_MEMORY) status = VK_ERR_PDF_NO_PAGES;
  }
  // No half-written or damaged picture is left as if it were good.
  if (status != VK_SUCCESS && created) remove(path);
  return finish(status);
}

}  // namespace pdfengine
