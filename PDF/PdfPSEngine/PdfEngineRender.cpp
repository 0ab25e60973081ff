// Page rendering of the engine: bands handed to a callback and rectangles
// handed back, both from one display list per page and call (or per kept
// document), drawn into pixel buffers of the huge-memory service.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>

#include "PdfAdaptations.h"
#include "PdfPageContents.h"
#include "PdfAnnotExtraction.h"
#include "PdfEngineFrame.h"
#include "PdfEngineRender.h"
#include "PdfFontServices.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_render_detail {

// One pixel buffer may not pass this: a page of 200 inches at 300 dpi
// would otherwise ask for tens of gigabytes of file mapping.
constexpr uint64_t kLargestPixelBuffer = uint64_t(4) << 30;

// Rows drawn above and below each band and dropped.
constexpr int kBandMargin = 8;

// The render cookie with its status word (1 until interpretation fails).
struct EngineCookie {
  fz_cookie cookie;
  int status;
};

void RunOwnAppearance(fz_context* ctx, pdf_page* page, pdf_annot* annot, fz_device* dev, fz_cookie* cookie) {
  pdf_obj* ap = pdf_annot_ap(ctx, annot);
  // Appearances the library made up itself live in the local xref.
  if (!ap || pdf_is_local_object(ctx, page->doc, ap)) return;
  pdf_run_annot(ctx, annot, dev, fz_identity, cookie);
}

// The page's annotations, then its form widgets (the library keeps them in
// a list of their own), each by its stored or engine-made appearance.
void RunOwnAppearances(fz_context* ctx, pdf_page* page, fz_device* dev, fz_cookie* cookie) {
  for (pdf_annot* annot = pdf_first_annot(ctx, page); annot; annot = pdf_next_annot(ctx, annot))
    RunOwnAppearance(ctx, page, annot, dev, cookie);
  for (pdf_annot* widget = pdf_first_widget(ctx, page); widget; widget = pdf_next_widget(ctx, widget))
    RunOwnAppearance(ctx, page, widget, dev, cookie);
}

// Type 3 glyphs larger than this many pixels miss the library's glyph cache:
// they are drawn again, whole, for every pixmap they touch.
constexpr float kUncachedGlyphPixels = 256;

// Pixels of one shared drawing for pages with such glyphs: the bands are cut
// from it, so those glyphs are drawn once per this many bytes, not per band.
constexpr uint64_t kSharedDrawingBytes = uint64_t(16) << 20;

// Bands lower than this many rows are cut from shared drawings of at least
// this height too: each drawing runs the whole page's list and draws two
// margins, which for bands of a few rows costs many times the band itself.
constexpr int kSmallBandRows = 128;

// A device that only looks at text: does the page show Type 3 glyphs too
// large for the glyph cache at the band transform?
struct GlyphProbe {
  fz_device super;
  bool uncached;
};

void ProbeText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  auto* probe = reinterpret_cast<GlyphProbe*>(dev);
  for (const fz_text_span* span = text->head; span && !probe->uncached; span = span->next) {
    if (!fz_font_t3_procs(ctx, span->font)) continue;
    for (int i = 0; i < span->len && !probe->uncached; ++i) {
      const fz_text_item& item = span->items[i];
      if (item.gid < 0) continue;
      fz_matrix trm = span->trm;
      trm.e = item.x;
      trm.f = item.y;
      const fz_rect box = fz_bound_glyph(ctx, span->font, item.gid, fz_concat(trm, ctm));
      if (box.x1 - box.x0 > kUncachedGlyphPixels || box.y1 - box.y0 > kUncachedGlyphPixels) probe->uncached = true;
    }
  }
}

void ProbeFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
                   float, fz_color_params) {
  ProbeText(ctx, dev, text, ctm);
}

void ProbeStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                     fz_colorspace*, const float*, float, fz_color_params) {
  ProbeText(ctx, dev, text, ctm);
}

void ProbeClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  ProbeText(ctx, dev, text, ctm);
}

void ProbeClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                         fz_rect) {
  ProbeText(ctx, dev, text, ctm);
}

// True when the list shows uncached glyphs; errors count as not.
bool ShowsUncachedGlyphs(fz_context* ctx, fz_display_list* list, fz_matrix ctm) {
  GlyphProbe* probe = nullptr;
  bool uncached = false;
  fz_var(probe);
  fz_var(uncached);
  fz_try(ctx) {
    probe = fz_new_derived_device(ctx, GlyphProbe);
    probe->super.fill_text = ProbeFillText;
    probe->super.stroke_text = ProbeStrokeText;
    probe->super.clip_text = ProbeClipText;
    probe->super.clip_stroke_text = ProbeClipStrokeText;
    fz_run_display_list(ctx, list, &probe->super, ctm, fz_infinite_rect, nullptr);
    fz_close_device(ctx, &probe->super);
    uncached = probe->uncached;
  }
  fz_always(ctx) { fz_drop_device(ctx, reinterpret_cast<fz_device*>(probe)); }
  fz_catch(ctx) { uncached = false; }
  return uncached;
}

}  // namespace pdf_engine_render_detail

namespace pdfengine {

namespace rd = pdf_engine_render_detail;

void RunPageForEngine(fz_context* ctx, fz_page* page, fz_device* dev, fz_cookie* cookie) {
  auto* pdfPage = reinterpret_cast<pdf_page*>(page);
  v_pdf_run_page_contents(ctx, pdfPage, dev, fz_identity, cookie);
  rd::RunOwnAppearances(ctx, pdfPage, dev, cookie);
}

int CachePageList(PdfEngineDocument* record, int index, int flags, int* interpretationStatus) {
  fz_context* ctx = record->context;
  if (record->cachedPage && record->cachedList && record->cachedPageIndex == index &&
      record->cachedPageFlags == flags)
    return VK_SUCCESS;
  ReleaseCachedPage(record);
  fz_page* page = LoadPageWithFlags(ctx, record->document, index, flags);
  if (!page) return VK_ERR_PDF_NO_PAGES;
  rd::EngineCookie cookie = {};
  cookie.status = 1;
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  int status = VK_SUCCESS;
  fz_var(list);
  fz_var(dev);
  v_pdf_clear_damaged_stream(ctx);
  {
    // A stop during interpretation ends it at the next operator; the part
    // read so far is not kept as the page.
    VPdfStoppableDraw stoppable(ctx, &cookie.cookie.abort);
    fz_try(ctx) {
      list = fz_new_display_list(ctx, fz_bound_page(ctx, page));
      dev = fz_new_list_device(ctx, list);
      RunPageForEngine(ctx, page, dev, &cookie.cookie);
      fz_close_device(ctx, dev);
    }
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
    if (stoppable.stopped != VK_SUCCESS) status = stoppable.stopped;
  }
  if (status != VK_SUCCESS) {
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_page(ctx, page);
    return status;
  }
  record->cachedPageDamaged = v_pdf_damaged_stream_seen(ctx);
  if (cookie.cookie.errors > 0 || record->cachedPageDamaged) cookie.status = VK_ERR_PDF_NO_PAGES;
  if (interpretationStatus && cookie.status != 1) *interpretationStatus = cookie.status;
  record->cachedPage = page;
  record->cachedList = list;
  record->cachedListDevice = dev;
  record->cachedPageIndex = index;
  record->cachedPageFlags = flags;
  return VK_SUCCESS;
}

int NewPixelBuffer(int width, int height, void** block) {
  *block = nullptr;
  if (width < 1 || height < 1) return VK_ERR_NO_MEMORY;
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 3;
  if (bytes > rd::kLargestPixelBuffer) return VK_ERR_MEMORY_LIMIT;
  int status = VK_ERR_NO_MEMORY;
  *block = V_PdfHugeMemoryAlloc(bytes, &status);
  if (!*block) return status < 0 ? status : VK_ERR_NO_MEMORY;
  return VK_SUCCESS;
}

void DrawListIntoBlock(fz_context* ctx, PdfEngineDocument* record, fz_matrix ctm, fz_irect box, int xres, int yres,
                       void* block, fz_cookie* cookie, bool bgr) {
  auto* hb = static_cast<PdfHugeMemoryBlock*>(block);
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    pix = fz_new_pixmap_with_data(ctx, bgr ? fz_device_bgr(ctx) : fz_device_rgb(ctx), w, h, nullptr, 0, w * 3,
                                  hb->bytes);
    pix->x = box.x0;
    pix->y = box.y0;
    fz_set_pixmap_resolution(ctx, pix, xres, yres);
    fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    if (record->cachedPageFlags & VK_PDF_PAGE_DEVICE_HINT) fz_enable_device_hints(ctx, dev, 8);
    // The area of interest is in pixels (the list's contents are moved there
    // first), grown by two: anti-aliased edges spill past a node's bounds, and
    // a band must not skip a node whose spill it shows.
    const fz_rect area = fz_expand_rect(fz_rect_from_irect(box), 2);
    fz_run_display_list(ctx, record->cachedList, dev, ctm, area, cookie);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);  // the samples are the block's, not the pixmap's
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// DrawListIntoBlock under the library's error handling: 1 or the status.
int DrawIntoBlock(PdfEngineDocument* record, fz_matrix ctm, fz_irect box, int xres, int yres, void* block,
                  bool bgr = false) {
  fz_context* ctx = record->context;
  int status = VK_SUCCESS;
  // A stop met inside a node ends the list's run at once; the library's
  // list runner swallows the node's error itself, so the stop is kept aside.
  fz_cookie cookie = {};
  VPdfStoppableDraw stoppable(ctx, &cookie.abort);
  fz_var(status);
  fz_try(ctx) { DrawListIntoBlock(ctx, record, ctm, box, xres, yres, block, &cookie, bgr); }
  fz_catch(ctx) { status = v_pdf_status_from_error(ctx); }
  return stoppable.stopped != VK_SUCCESS ? stoppable.stopped : status;
}

// The scale of one axis: the resolution's own when the rectangle is the page
// at that resolution (within 0.001, or within the pixel that rounding added).
float AxisScale(double pixels, double points, int resolution) {
  const double exact = resolution / 72.0;
  if (points <= 0) return static_cast<float>(exact);
  const double s = pixels / points;
  if (std::fabs(s - exact) < 0.001 || std::fabs(pixels - points * exact) <= 1.0) return static_cast<float>(exact);
  return static_cast<float>(s);
}

int InstallEngineFonts(fz_context* ctx) {
  return v_pdf_install_load_system_font_funcs(ctx, engine_load_system_font, engine_load_system_cjk_font,
                                              engine_load_system_fallback_font);
}

// The end of an entry with its record or temporary one.
void FinishRecord(PdfEngineDocument* record, bool kept) {
  fz_context* ctx = record->context;
  if (!ctx) return;
  v_pdf_drop_font_drawing_engine(ctx);
  if (kept) {
    CloseDocumentFile(ctx, record->document);
    return;
  }
  ReleaseCachedPage(record);
  fz_drop_document(ctx, reinterpret_cast<fz_document*>(record->document));
  DropEngineContext(ctx);
  record->context = nullptr;
  record->document = nullptr;
}

int EntryFrame::Open(PdfEngineFileObject* file, int argumentStatus, PdfEngineDocument** address,
                     PdfEnginePasswordCallback password, void* passwordUser, int* needsPassword) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (argumentStatus != VK_SUCCESS) {
    V_PdfFileFreeFile(file);  // the entry owns it from the call on
    return argumentStatus;
  }
  return BeginRecord(file, address, &local, password, passwordUser, &record, &kept, needsPassword);
}

int BeginRecord(PdfEngineFileObject* file, PdfEngineDocument** address, PdfEngineDocument* local,
                PdfEnginePasswordCallback password, void* passwordUser, PdfEngineDocument** record, bool* kept,
                int* needsPassword) {
  bool made = false;
  PdfEngineDocument* rec = TakeRecord(address, &made);
  *kept = rec != nullptr;
  if (!rec) {
    memset(local, 0, sizeof *local);
    local->cachedPageIndex = -1;
    rec = local;
  }
  fz_context* ctx = rec->context;
  const bool fresh = ctx == nullptr;
  if (fresh) {
    int status = VK_ERR_NO_MEMORY;
    ctx = NewEngineContext(&status);
    if (!ctx) {
      V_PdfFileFreeFile(file);
      return VK_ERR_NO_MEMORY;
    }
  }
  pdf_document* doc = fresh ? nullptr : rec->document;
  const int status =
      OpenEngineDocument(ctx, file, password, passwordUser, &doc, nullptr, nullptr, needsPassword, fresh ? 1 : 0);
  if (status != VK_SUCCESS) {
    if (!fresh && !doc) {
      // The kept document went (it has no pages any more): the record empties.
      ReleaseCachedPage(rec);
      rec->document = nullptr;
      DropEngineContext(rec->context);
      rec->context = nullptr;
    }
    return status;
  }
  rec->context = ctx;
  rec->document = doc;
  *record = rec;
  return VK_SUCCESS;
}

int GetBitmapBands(PdfEngineFileObject* file, PdfEngineDocument** address, int32_t pageNumber, int32_t xres,
                         int32_t yres, PdfEnginePasswordCallback password, void* passwordUser, int32_t* rect,
                         int32_t bandHeight, PdfEngineBandCallback callback, void* callbackUser, int32_t flags,
                         int32_t* interpretationStatus) {
  const bool valid = rect && callback && xres > 0 && yres > 0;
  EntryFrame frame;
  int status = frame.Open(file, valid ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER, address, password, passwordUser, nullptr);
  if (status != VK_SUCCESS) return status;
  PdfEngineDocument* record = frame.record;
  const bool kept = frame.kept;
  fz_context* ctx = record->context;
  const bool bgr = (flags & VK_PDF_PAGE_BGR) != 0;
  const int total = rect[3] - rect[1];
  const int h = bandHeight > 0 ? bandHeight : total;
  rect[3] = rect[1] + h;
  const double ratio = h < 1 ? 1.0 : static_cast<double>(total) / h;
  status = InstallEngineFonts(ctx);
  PdfEngineBand band;
  memset(&band, 0, sizeof band);
  band.width = rect[2] - rect[0];
  band.firstBand = 1;
  int remaining = total;
  if (status == VK_SUCCESS) {
    status = CachePageList(record, pageNumber - 1, flags & ~VK_PDF_PAGE_BGR, interpretationStatus);
    // A page that cannot be loaded is a failure, not a silent zero.
    if (status != VK_SUCCESS) remaining = 0;
  }
  float pageW = 0, pageH = 0;
  if (status == VK_SUCCESS) {
    fz_rect bounds = fz_bound_display_list(ctx, record->cachedList);
    pageW = std::fabs(bounds.x1 - bounds.x0);
    pageH = std::fabs(bounds.y1 - bounds.y0);
    band.pageWidth = pageW;
    band.pageHeight = pageH;
  }
  const float sx = AxisScale(std::fabs(double(rect[2] - rect[0])), pageW, xres);
  const float sy = AxisScale(std::fabs(double(h)) * ratio, pageH, yres);
  // Pages whose glyphs miss the cache are drawn in shared drawings of many
  // bands (the whole rectangle when it fits), each band's rows copied out:
  // such a glyph is drawn relative to its pixmap's edge, so only one drawing
  // of the whole rectangle gives exactly the rectangle entry's pixels.
  const int margin = rd::kBandMargin;
  const int width = rect[2] - rect[0];
  int sharedRows = 0;
  const bool smallBands = h > 0 && h < rd::kSmallBandRows && remaining > h;
  const bool uncached = status == VK_SUCCESS && width > 0 && h > 0 &&
                        rd::ShowsUncachedGlyphs(ctx, record->cachedList, fz_scale(sx, sy));
  if (status == VK_SUCCESS && width > 0 && h > 0 && (smallBands || uncached)) {
    const uint64_t rowBytes = uint64_t(width) * 3;
    const uint64_t fit = rd::kSharedDrawingBytes / rowBytes;
    uint64_t bands = fit > uint64_t(2 * margin + h) ? (fit - 2 * margin) / uint64_t(h) : 1;
    // Small bands alone need only a few hundred rows together.
    const uint64_t few = (uint64_t(rd::kSmallBandRows) + h - 1) / h;
    if (!uncached && few < bands) bands = few;
    const uint64_t need = (uint64_t(remaining) + h - 1) / h;
    sharedRows = static_cast<int>(uint64_t(h) * (bands < need ? bands : need));
  }
  void* shared = nullptr;  // the drawing of rows [sharedTop, sharedTop + sharedRows)
  int sharedTop = 0, sharedOffset = 0;
  const int top = rect[1];
  bool sharedDamaged = false;
  while (remaining > 0 && status == VK_SUCCESS) {
    if ((status = v_pdf_stop_status()) != VK_SUCCESS) break;
    const int rows = remaining < h ? remaining : h;
    remaining -= rows;
    // Every band is drawn at the full band height, so the short last one
    // renders exactly as those before it; only its rows are delivered.
    // Edges are clipped where a pixmap ends, which moves their coverage
    // there by a level; rows drawn a margin inside come out as in one pass.
    void* block = nullptr;
    if (sharedRows > 0) {
      if (!shared || rect[1] + h > sharedTop + sharedRows) {
        V_PdfHugeMemoryFree(shared);
        shared = nullptr;
        sharedTop = rect[1];
        // Where the drawing ends with the caller's rectangle it needs no
        // margin: a drawing of the whole rectangle is then the rectangle's.
        const int below = sharedTop + sharedRows >= top + total ? top + total : sharedTop + sharedRows + margin;
        const fz_irect box = {rect[0], sharedTop == top ? top : sharedTop - margin, rect[2], below};
        sharedOffset = sharedTop - box.y0;
        status = NewPixelBuffer(width, box.y1 - box.y0, &shared);
        v_pdf_clear_damaged_stream(ctx);
        if (status == VK_SUCCESS) status = DrawIntoBlock(record, fz_scale(sx, sy), box, xres, yres, shared, bgr);
        sharedDamaged = v_pdf_damaged_stream_seen(ctx);
      }
      if (status == VK_SUCCESS) status = NewPixelBuffer(width, rows, &block);
      if (status == VK_SUCCESS) {
        const size_t stride = size_t(width) * 3;
        memcpy(static_cast<PdfHugeMemoryBlock*>(block)->bytes,
               static_cast<PdfHugeMemoryBlock*>(shared)->bytes + stride * (rect[1] - sharedTop + sharedOffset),
               stride * rows);
      }
    } else {
      // No margin where the band meets the caller's rectangle's edge, as in
      // the rectangle entry: a page in one band is drawn exactly once.
      const int above = rect[1] == top ? 0 : margin;
      const int below = rect[1] + h >= top + total ? 0 : margin;
      const fz_irect box = {rect[0], rect[1] - above, rect[2], rect[1] + h + below};
      status = NewPixelBuffer(width, h + above + below, &block);
      v_pdf_clear_damaged_stream(ctx);
      if (status == VK_SUCCESS) status = DrawIntoBlock(record, fz_scale(sx, sy), box, xres, yres, block, bgr);
      sharedDamaged = v_pdf_damaged_stream_seen(ctx);
      if (status == VK_SUCCESS && above > 0) {
        auto* bytes = static_cast<PdfHugeMemoryBlock*>(block)->bytes;
        const size_t stride = size_t(width) * 3;
        memmove(bytes, bytes + stride * above, stride * h);
      }
    }
    // Pixels from damaged compressed data (the page's or an image's) are
    // delivered only when the caller accepts them.
    if (status == VK_SUCCESS && (record->cachedPageDamaged || sharedDamaged) && !(flags & VK_PDF_PAGE_DAMAGED_OK))
      status = VK_ERR_PDF_NO_PAGES;
    if (status != VK_SUCCESS) {
      V_PdfHugeMemoryFree(block);
      break;
    }
    band.rows = rows;
    band.lastBand = remaining == 0 ? 1 : 0;
    band.pixels = block;
    // Each band carries the page's annotations, freed after its callback.
    PdfEngineAnnotationList annotations = {0, 0, nullptr};
    // The page-space flag of the page reaches the annotation code.
    status = AppendPageAnnotations(ctx, record->document, record->cachedPage, pageNumber, &annotations,
                                   flags & PDF_ENGINE_ANNOT_PAGE_SPACE, nullptr);
    if (status != VK_SUCCESS) {
      V_PdfHugeMemoryFree(block);
      break;
    }
    band.annotations = &annotations;
    status = callback(&band, callbackUser);
    band.annotations = nullptr;
    FreeAnnotations(&annotations);
    band.firstBand = 0;
    band.rowsDelivered += rows;
    rect[1] += rows;
    rect[3] = rect[1] + (remaining < h ? remaining : h);
    band.pixels = nullptr;
  }
  V_PdfHugeMemoryFree(shared);
  if (!kept) ReleaseCachedPage(record);
  FinishRecord(record, kept);
  return status;
}

int LoadBitmapRect(PdfEngineFileObject* file, PdfEngineDocument** address, int32_t pageNumber,
                         PdfEnginePasswordCallback password, void* passwordUser, const int32_t* rect, double xres,
                         double yres, void** pixels, int32_t flags) {
  const bool valid = rect && pixels && xres > 0 && xres < 100000 && yres > 0 && yres < 100000 && pageNumber >= 1;
  if (pixels) *pixels = nullptr;
  EntryFrame frame;
  int status = frame.Open(file, valid ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER, address, password, passwordUser, nullptr);
  if (status != VK_SUCCESS) return status;
  PdfEngineDocument* record = frame.record;
  const bool kept = frame.kept;
  fz_context* ctx = record->context;
  status = InstallEngineFonts(ctx);
  if (status == VK_SUCCESS) status = CachePageList(record, pageNumber - 1, flags, nullptr);
  void* block = nullptr;
  if (status == VK_SUCCESS) {
    const fz_irect box = {rect[0], rect[1], rect[2], rect[3]};
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (w < 1 || h < 1)
      status = VK_ERR_INVALID_PARAMETER;
    else
      status = NewPixelBuffer(w, h, &block);
    if (status == VK_SUCCESS) {
      const fz_matrix ctm = fz_scale(static_cast<float>(xres / 72.0), static_cast<float>(yres / 72.0));
      status = DrawIntoBlock(record, ctm, box, int(xres + 0.5), int(yres + 0.5), block);
      if (status != VK_SUCCESS) ReleaseCachedPage(record);
    }
    if (status == VK_SUCCESS)
      *pixels = block;
    else
      V_PdfHugeMemoryFree(block);
  }
  FinishRecord(record, kept);
  return status;
}

}  // namespace pdfengine
