// Text extraction that leaves out characters drawn twice at one place (fake
// bold, shadows): a filter device in front of the text-extraction device.
// A character is a duplicate of an earlier one with the same code on the
// same line (same y) whose x lies within half a unit.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "PdfAdaptations.h"
#include "PdfFilteredText.h"
#include "PdfPageContents.h"
#include "vkstatus.h"

namespace duplicate_glyph_detail {

constexpr float kSamePlace = 0.5f;

// Origins seen so far per (code, bits of y); x kept ordered so a look-up is
// logarithmic however many characters share a line.
class SeenGlyphs {
 public:
  // False when memory ran out (the glyph then counts as new and unrecorded).
  bool IsDuplicate(uint32_t code, float x, float y) {
    auto it = lines_.find(Key(code, y));
    if (it == lines_.end()) return false;
    auto near = it->second.lower_bound(x - kSamePlace);
    return near != it->second.end() && *near <= x + kSamePlace;
  }
  void Add(uint32_t code, float x, float y) {
    try {
      lines_[Key(code, y)].insert(x);
    } catch (...) {
      // Nothing recorded: a later copy is then kept, never a character lost.
    }
  }

 private:
  static std::pair<uint32_t, uint32_t> Key(uint32_t code, float y) {
    uint32_t bits;
    memcpy(&bits, &y, sizeof bits);
    return {code, bits};
  }
  std::map<std::pair<uint32_t, uint32_t>, std::set<float>> lines_;
};

struct DuplicateFilterDevice {
  fz_device super;
  fz_device* target;
  SeenGlyphs* seen;
};

DuplicateFilterDevice* Filter(fz_device* dev) { return reinterpret_cast<DuplicateFilterDevice*>(dev); }

// The text without its duplicates; null when every character was one. A
// ligature's continuation items follow the decision for its first item.
fz_text* WithoutDuplicates(fz_context* ctx, DuplicateFilterDevice* dev, const fz_text* text, fz_matrix ctm) {
  fz_text* kept = fz_new_text(ctx);
  bool any = false;
  fz_try(ctx) {
    for (const fz_text_span* span = text->head; span; span = span->next) {
      bool dropping = false;
      for (int i = 0; i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        if (item.ucs >= 0 || i == 0) {
          const uint32_t code = item.ucs >= 0 ? uint32_t(item.ucs) : 0x80000000u | uint32_t(item.gid & 0x7fffffff);
          const fz_point origin = fz_transform_point_xy(item.x, item.y, ctm);
          dropping = std::isfinite(origin.x) && std::isfinite(origin.y) &&
                     dev->seen->IsDuplicate(code, origin.x, origin.y);
          if (!dropping && std::isfinite(origin.x) && std::isfinite(origin.y)) dev->seen->Add(code, origin.x, origin.y);
        }
        if (dropping) continue;
        fz_matrix trm = span->trm;
        trm.e = item.x;
        trm.f = item.y;
        fz_show_glyph(ctx, kept, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                      static_cast<fz_bidi_direction>(span->markup_dir),
                      static_cast<fz_text_language>(span->language));
        any = true;
      }
    }
  }
  fz_catch(ctx) {
    fz_drop_text(ctx, kept);
    fz_rethrow(ctx);
  }
  if (!any) {
    fz_drop_text(ctx, kept);
    return nullptr;
  }
  return kept;
}

void FilterFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                    const float* color, float alpha, fz_color_params params) {
  fz_text* kept = WithoutDuplicates(ctx, Filter(dev), text, ctm);
  if (!kept) return;
  fz_try(ctx) { fz_fill_text(ctx, Filter(dev)->target, kept, ctm, cs, color, alpha, params); }
  fz_always(ctx) { fz_drop_text(ctx, kept); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

void FilterStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  fz_text* kept = WithoutDuplicates(ctx, Filter(dev), text, ctm);
  if (!kept) return;
  fz_try(ctx) { fz_stroke_text(ctx, Filter(dev)->target, kept, stroke, ctm, cs, color, alpha, params); }
  fz_always(ctx) { fz_drop_text(ctx, kept); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Clips keep their whole text: the pop that follows must find its push.
void FilterClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  fz_clip_text(ctx, Filter(dev)->target, text, ctm, scissor);
}
void FilterClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                          fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_text(ctx, Filter(dev)->target, text, stroke, ctm, scissor);
}
void FilterIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  fz_text* kept = WithoutDuplicates(ctx, Filter(dev), text, ctm);
  if (!kept) return;
  fz_try(ctx) { fz_ignore_text(ctx, Filter(dev)->target, kept, ctm); }
  fz_always(ctx) { fz_drop_text(ctx, kept); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}
void FilterFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                     fz_color_params params) {
  fz_fill_image(ctx, Filter(dev)->target, image, ctm, alpha, params);
}
void FilterFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                         const float* color, float alpha, fz_color_params params) {
  fz_fill_image_mask(ctx, Filter(dev)->target, image, ctm, cs, color, alpha, params);
}
void FilterClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  fz_clip_image_mask(ctx, Filter(dev)->target, image, ctm, scissor);
}
void FilterFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                    fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  fz_fill_path(ctx, Filter(dev)->target, path, evenOdd, ctm, cs, color, alpha, params);
}
void FilterStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  fz_stroke_path(ctx, Filter(dev)->target, path, stroke, ctm, cs, color, alpha, params);
}
void FilterClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                    fz_rect scissor) {
  fz_clip_path(ctx, Filter(dev)->target, path, evenOdd, ctm, scissor);
}
void FilterClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                          fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_path(ctx, Filter(dev)->target, path, stroke, ctm, scissor);
}
void FilterFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                     fz_color_params params) {
  fz_fill_shade(ctx, Filter(dev)->target, shade, ctm, alpha, params);
}
void FilterPopClip(fz_context* ctx, fz_device* dev) { fz_pop_clip(ctx, Filter(dev)->target); }
void FilterBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
                     const float* bc, fz_color_params params) {
  fz_begin_mask(ctx, Filter(dev)->target, area, luminosity, cs, bc, params);
}
void FilterEndMask(fz_context* ctx, fz_device* dev) { fz_end_mask(ctx, Filter(dev)->target); }
void FilterBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                      int blendmode, float alpha) {
  fz_begin_group(ctx, Filter(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}
void FilterEndGroup(fz_context* ctx, fz_device* dev) { fz_end_group(ctx, Filter(dev)->target); }
int FilterBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
                    fz_matrix ctm, int id) {
  return fz_begin_tile_id(ctx, Filter(dev)->target, area, view, xstep, ystep, ctm, id);
}
void FilterEndTile(fz_context* ctx, fz_device* dev) { fz_end_tile(ctx, Filter(dev)->target); }

void FilterDrop(fz_context*, fz_device* dev) {
  delete Filter(dev)->seen;
  Filter(dev)->seen = nullptr;
}

SeenGlyphs* NewSeenGlyphs() {
  try {
    return new SeenGlyphs();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace duplicate_glyph_detail

fz_device* v_pdf_new_duplicate_filter_device(fz_context* ctx, fz_device* target) {
  using namespace duplicate_glyph_detail;
  SeenGlyphs* seen = NewSeenGlyphs();
  if (!seen) fz_throw(ctx, FZ_ERROR_MEMORY, "duplicate-glyph table");
  DuplicateFilterDevice* dev = nullptr;
  fz_try(ctx) { dev = fz_new_derived_device(ctx, DuplicateFilterDevice); }
  fz_catch(ctx) {
    delete seen;
    fz_rethrow(ctx);
  }
  dev->target = target;
  dev->seen = seen;
  dev->super.drop_device = FilterDrop;
  dev->super.fill_text = FilterFillText;
  dev->super.stroke_text = FilterStrokeText;
  dev->super.clip_text = FilterClipText;
  dev->super.clip_stroke_text = FilterClipStrokeText;
  dev->super.ignore_text = FilterIgnoreText;
  dev->super.fill_image = FilterFillImage;
  dev->super.fill_image_mask = FilterFillImageMask;
  dev->super.clip_image_mask = FilterClipImageMask;
  dev->super.fill_path = FilterFillPath;
  dev->super.stroke_path = FilterStrokePath;
  dev->super.clip_path = FilterClipPath;
  dev->super.clip_stroke_path = FilterClipStrokePath;
  dev->super.fill_shade = FilterFillShade;
  dev->super.pop_clip = FilterPopClip;
  dev->super.begin_mask = FilterBeginMask;
  dev->super.end_mask = FilterEndMask;
  dev->super.begin_group = FilterBeginGroup;
  dev->super.end_group = FilterEndGroup;
  dev->super.begin_tile = FilterBeginTile;
  dev->super.end_tile = FilterEndTile;
  return &dev->super;
}

fz_stext_page* v_pdf_new_filtered_stext_page(fz_context* ctx, fz_document* doc, int pageIndex) {
  fz_page* page = nullptr;
  fz_stext_page* stext = nullptr;
  fz_device* extract = nullptr;
  fz_device* filter = nullptr;
  fz_var(page);
  fz_var(stext);
  fz_var(extract);
  fz_var(filter);
  fz_try(ctx) {
    if (pageIndex < 0 || pageIndex >= fz_count_pages(ctx, doc)) fz_throw(ctx, FZ_ERROR_GENERIC, "no page %d", pageIndex);
    page = fz_load_page(ctx, doc, pageIndex);
    stext = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
    extract = fz_new_stext_device(ctx, stext, nullptr);
    filter = v_pdf_new_duplicate_filter_device(ctx, extract);
    v_pdf_run_page(ctx, page, filter, fz_identity, nullptr);
    fz_close_device(ctx, filter);
    fz_close_device(ctx, extract);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, filter);
    fz_drop_device(ctx, extract);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    fz_drop_stext_page(ctx, stext);
    fz_rethrow(ctx);
  }
  return stext;
}

int v_pdf_page_text(fz_context* ctx, fz_document* doc, int pageIndex, char** text) {
  if (!ctx || !doc || !text || pageIndex < 0) return VK_ERR_INVALID_PARAMETER;
  *text = nullptr;
  fz_stext_page* stext = nullptr;
  fz_buffer* buffer = nullptr;
  fz_output* out = nullptr;
  char* result = nullptr;
  int status = VK_SUCCESS;
  fz_var(stext);
  fz_var(buffer);
  fz_var(out);
  fz_var(result);
  fz_try(ctx) {
    stext = v_pdf_new_filtered_stext_page(ctx, doc, pageIndex);
    buffer = fz_new_buffer(ctx, 1024);
    out = fz_new_output_with_buffer(ctx, buffer);
    fz_print_stext_page_as_text(ctx, out, stext);
    fz_close_output(ctx, out);
    const size_t length = buffer->len;
    result = static_cast<char*>(fz_malloc(ctx, length + 1));
    if (length) memcpy(result, buffer->data, length);
    result[length] = 0;
  }
  fz_always(ctx) {
    fz_drop_output(ctx, out);
    fz_drop_buffer(ctx, buffer);
    fz_drop_stext_page(ctx, stext);
  }
  fz_catch(ctx) {
    fz_free(ctx, result);
    result = nullptr;
    status = v_pdf_status_from_error(ctx);
  }
  *text = result;
  return status;
}
