// Page objects: every character (box, code, font size, angle, word and line
// ends) and every image of a page range, from the library's structured text.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfPageContents.h"
#include "PdfEngineFrame.h"
#include "PdfEngineObjects.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_objects_detail {

// The fonts met in one call: a character's font identifier is its index.
struct FontsMet {
  std::vector<fz_font*> fonts;
  int IndexOf(fz_font* font) {
    if (!font) return -1;
    for (size_t i = fonts.size(); i-- > 0;)
      if (fonts[i] == font) return static_cast<int>(i);
    fonts.push_back(font);
    return static_cast<int>(fonts.size() - 1);
  }
};

void ReleaseObjectItems(PdfEngineList* list) {
  auto* items = static_cast<PdfEngineObject*>(list->items);
  if (items) {
    for (int i = 0; i < list->count; ++i) {
      free(items[i].charInfo);
      free(items[i].imageInfo);
    }
    free(items);
  }
  list->items = nullptr;
  list->count = 0;
}

struct PageWalk {
  fz_context* ctx;
  pdf_page* page;
  int pageNumber;  // 1-based
  fz_point offset;
  PdfEngineList* list;
  FontsMet* fonts;
};

void SetBox(PdfEngineObject* item, fz_rect box, float height, fz_point offset) {
  item->x0 = box.x0 + offset.x;
  item->x1 = box.x1 + offset.x;
  item->y0 = height - box.y1 + offset.y;
  item->y1 = height - box.y0 + offset.y;
}

void FillImageItem(const PageWalk& walk, fz_stext_block* block, PdfEngineImageInfo* info) {
  fz_context* ctx = walk.ctx;
  fz_image* image = block->u.i.image;
  info->page = walk.pageNumber - 1;
  info->bitsPerComponent = image->bpc;
  info->components = image->colorspace ? fz_colorspace_n(ctx, image->colorspace) : image->n;
  info->bitsPerPixel = info->components * info->bitsPerComponent;
  info->width = image->w;
  info->height = image->h;
  if (image->colorspace) strncpy(info->colorspace, fz_colorspace_name(ctx, image->colorspace), 19);
  info->typeCode = pdfengine::ImageTypeCode(ctx, image);
  int num = 0;
  fz_try(ctx) {
    pdf_obj* resources = pdf_page_resources(ctx, walk.page);
    num = pdfengine::FindImageObject(ctx, resources, image, 0);
    if (num > 0) {
      pdf_obj* ref = pdf_new_indirect(ctx, walk.page->doc, num, 0);
      fz_try(ctx) {
        pdfengine::FillImageReference(ctx, walk.page->doc, ref, info);
        // Images the library decodes at load (JPEG 2000) keep no compressed
        // data: their filter says what they are.
        if (info->typeCode == VK_PDF_IMAGE_UNKNOWN) info->typeCode = pdfengine::FilterTypeCode(ctx, ref);
      }
      fz_always(ctx) pdf_drop_obj(ctx, ref);
      fz_catch(ctx) fz_rethrow(ctx);
    }
  }
  fz_catch(ctx) {
    // The record keeps what is known without the reference.
    v_pdf_status_from_error(ctx);
  }
}

// Adds the items of the structured-text page: 1 or -1 (list released).
int AddPageItems(const PageWalk& walk, fz_stext_page* text) {
  size_t added = 0;
  for (fz_stext_block* block = text->first_block; block; block = block->next) {
    if (block->type == FZ_STEXT_BLOCK_IMAGE) {
      ++added;
    } else if (block->type == FZ_STEXT_BLOCK_TEXT) {
      for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
        for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) ++added;
    }
  }
  if (added == 0) return VK_SUCCESS;
  PdfEngineList* list = walk.list;
  const size_t total = size_t(list->count) + added;
  if (total > size_t(INT32_MAX) / sizeof(PdfEngineObject)) {
    ReleaseObjectItems(list);
    return VK_ERR_NO_MEMORY;
  }
  void* grown = list->items ? realloc(list->items, total * sizeof(PdfEngineObject))
                            : calloc(total, sizeof(PdfEngineObject));
  if (!grown) {
    ReleaseObjectItems(list);
    return VK_ERR_NO_MEMORY;
  }
  auto* items = static_cast<PdfEngineObject*>(grown);
  memset(items + list->count, 0, added * sizeof(PdfEngineObject));
  list->items = items;
  const float height = text->mediabox.y1 - text->mediabox.y0;
  int at = list->count;
  auto fail = [&]() {
    list->count = at;
    ReleaseObjectItems(list);
    return VK_ERR_NO_MEMORY;
  };
  for (fz_stext_block* block = text->first_block; block; block = block->next) {
    if (block->type == FZ_STEXT_BLOCK_IMAGE) {
      PdfEngineObject* item = &items[at];
      item->kind = 2;
      SetBox(item, block->bbox, height, walk.offset);
      item->imageInfo = static_cast<PdfEngineImageInfo*>(calloc(1, sizeof(PdfEngineImageInfo)));
      if (!item->imageInfo) return fail();
      ++at;
      FillImageItem(walk, block, item->imageInfo);
      continue;
    }
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      const double angle = atan2(line->dir.y, line->dir.x) * 57.29577951308232;
      PdfEngineObject* lastOfLine = nullptr;
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        PdfEngineObject* item = &items[at];
        item->charInfo = static_cast<PdfEngineCharInfo*>(calloc(1, sizeof(PdfEngineCharInfo)));
        if (!item->charInfo) return fail();
        ++at;
        SetBox(item, fz_rect_from_quad(ch->quad), height, walk.offset);
        item->code = ch->c;
        item->kind = 0;
        item->charInfo->fontSize = ch->size;
        item->charInfo->fontId = walk.fonts->IndexOf(ch->font);
        item->charInfo->extra = ch->color;
        item->charInfo->angle = angle;
        if (ch->c == 10 || ch->c == 32 || ch->c == 44) {
          item->charInfo->flags |= VK_PDF_CHAR_WORD_END;
          // The first item of the list has no previous one to mark.
          if (at >= 2 && items[at - 2].charInfo) items[at - 2].charInfo->flags |= VK_PDF_CHAR_WORD_END;
        }
        lastOfLine = item;
      }
      // A line is one run here: its last item ends the word and the line.
      if (lastOfLine) lastOfLine->charInfo->flags |= VK_PDF_CHAR_LINE_END;
    }
  }
  list->count = at;
  if (at > 0 && items[at - 1].charInfo) items[at - 1].charInfo->flags |= VK_PDF_CHAR_PAGE_END;
  return VK_SUCCESS;
}

int ExtractPageObjects(PageWalk& walk) {
  fz_context* ctx = walk.ctx;
  fz_stext_page* text = nullptr;
  fz_device* dev = nullptr;
  int status = VK_SUCCESS;
  fz_var(text);
  fz_var(dev);
  fz_var(status);
  fz_try(ctx) {
    text = fz_new_stext_page(ctx, fz_bound_page(ctx, &walk.page->super));
    fz_stext_options options = {};
    options.flags = FZ_STEXT_PRESERVE_IMAGES;
    dev = fz_new_stext_device(ctx, text, &options);
    fz_cookie cookie = {};
    v_pdf_run_page(ctx, &walk.page->super, dev, fz_identity, &cookie);
    fz_close_device(ctx, dev);
    status = AddPageItems(walk, text);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_stext_page(ctx, text);
  }
  fz_catch(ctx) {
    status = v_pdf_status_from_error(ctx);
    if (status != VK_ERR_NO_MEMORY && status != VK_ERR_MEMORY_LIMIT) status = VK_ERR_PDF_NO_PAGES;
  }
  return status;
}

}  // namespace pdf_engine_objects_detail

namespace pdfengine {

namespace obd = pdf_engine_objects_detail;

int EntryDocument::Open(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, int* first,
                        int* last) {
  int status = VK_ERR_NO_MEMORY;
  ctx = NewEngineContext(&status);
  if (!ctx) {
    V_PdfFileFreeFile(file);
    return status;
  }
  status = OpenEngineDocument(ctx, file, password, user, &doc, first, last, nullptr, 1);
  // A failed open has dropped the context.
  if (status != VK_SUCCESS) ctx = nullptr, doc = nullptr;
  return status;
}

EntryDocument::~EntryDocument() {
  if (!ctx) return;
  if (doc) fz_drop_document(ctx, &doc->super);
  DropEngineContext(ctx);
}

void PageBoxOffset(fz_context* ctx, pdf_page* page, float* x, float* y) {
  fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(MediaBox)));
  pdf_obj* crop = pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(CropBox));
  if (pdf_is_array(ctx, crop)) media = fz_intersect_rect(media, pdf_to_rect(ctx, crop));
  *x = media.x0;
  *y = media.y0;
}

int ExtractObjectsOfPages(fz_context* ctx, pdf_document* doc, int first, int last, PdfEngineList* list) {
  obd::FontsMet fonts;
  int status = VK_SUCCESS;
  for (int index = first; index <= last && status == VK_SUCCESS; ++index) {
    if ((status = v_pdf_stop_status()) != VK_SUCCESS) break;
    fz_page* page = LoadPageWithFlags(ctx, doc, index, 0);
    if (!page) {
      status = VK_FALSE_OR_NOT_FOUND;
      break;
    }
    obd::PageWalk walk{ctx, reinterpret_cast<pdf_page*>(page), index + 1, {0, 0}, list, &fonts};
    fz_try(ctx) PageBoxOffset(ctx, walk.page, &walk.offset.x, &walk.offset.y);
    fz_catch(ctx) v_pdf_status_from_error(ctx);
    status = obd::ExtractPageObjects(walk);
    fz_drop_page(ctx, page);
  }
  if (status != VK_SUCCESS) obd::ReleaseObjectItems(list);
  return status;
}

int ExtractObjects(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, int first, int last,
                   PdfEngineList* list) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!list) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  list->count = 0;
  list->items = nullptr;
  EntryDocument entry;
  int status = entry.Open(file, password, user, &first, &last);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  status = ExtractObjectsOfPages(ctx, doc, first, last, list);
  return status;
}

PageObjectsWalk::PageObjectsWalk() : fonts_(new (std::nothrow) obd::FontsMet) {}
PageObjectsWalk::~PageObjectsWalk() { delete static_cast<obd::FontsMet*>(fonts_); }

int PageObjectsWalk::Page(fz_context* ctx, fz_page* page, int pageNumber, PdfEngineList* list) {
  if (!fonts_) return VK_ERR_NO_MEMORY;
  obd::PageWalk walk{ctx, reinterpret_cast<pdf_page*>(page), pageNumber, {0, 0}, list,
                     static_cast<obd::FontsMet*>(fonts_)};
  fz_try(ctx) PageBoxOffset(ctx, walk.page, &walk.offset.x, &walk.offset.y);
  fz_catch(ctx) v_pdf_status_from_error(ctx);
  return obd::ExtractPageObjects(walk);
}

void FreeObjects(PdfEngineList* list) {
  // Pointer and count cleared: a second free or a reuse finds nothing.
  if (list) obd::ReleaseObjectItems(list);
}

}  // namespace pdfengine
