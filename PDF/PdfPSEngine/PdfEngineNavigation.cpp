// Bookmarks (the outline) and the page-to-page links of a page range.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineObjects.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_navigation_detail {

enum : int { kLeftValid = 1, kTopValid = 2, kFitH = 16, kFitV = 32 };

struct Destination {
  int page = -1;  // 0-based
  int flags = 0;
  double left = 0, top = 0;  // PDF user space
};

// The destination of an internal URI, its point back in the page's space.
Destination ResolveDestination(fz_context* ctx, pdf_document* doc, const char* uri) {
  Destination d;
  fz_link_dest dest = fz_resolve_link_dest(ctx, &doc->super, uri);
  d.page = fz_page_number_from_location(ctx, &doc->super, dest.loc);
  switch (dest.type) {
    case FZ_LINK_DEST_XYZ:
    case FZ_LINK_DEST_FIT_R:
      if (!std::isnan(dest.x)) d.flags |= kLeftValid;
      if (!std::isnan(dest.y)) d.flags |= kTopValid;
      break;
    case FZ_LINK_DEST_FIT_H:
    case FZ_LINK_DEST_FIT_BH:
      d.flags |= kFitH;
      if (!std::isnan(dest.y)) d.flags |= kTopValid;
      break;
    case FZ_LINK_DEST_FIT_V:
    case FZ_LINK_DEST_FIT_BV:
      d.flags |= kFitV;
      if (!std::isnan(dest.x)) d.flags |= kLeftValid;
      break;
    default:
      break;
  }
  if ((d.flags & (kLeftValid | kTopValid)) && d.page >= 0) {
    fz_rect media;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, pdf_lookup_page_obj(ctx, doc, d.page), &media, &ctm);
    const fz_point p = fz_transform_point_xy(std::isnan(dest.x) ? 0 : dest.x, std::isnan(dest.y) ? 0 : dest.y,
                                             fz_invert_matrix(ctm));
    d.left = p.x;
    d.top = p.y;
  }
  return d;
}

int FitKind(int flags) { return (flags & kFitV) ? 2 : (flags & kFitH) ? 1 : 0; }

// Room for one more item (steps of 10): false without memory.
bool Grow(PdfEngineList* list, int* capacity, size_t itemSize) {
  if (list->count < *capacity) return true;
  const int more = *capacity + 10;
  void* grown = list->items ? realloc(list->items, size_t(more) * itemSize) : malloc(size_t(more) * itemSize);
  if (!grown) return false;
  list->items = grown;
  *capacity = more;
  return true;
}

void FreeBookmarkItems(PdfEngineList* list) {
  auto* items = static_cast<PdfEngineBookmark*>(list->items);
  for (int i = 0; items && i < list->count; ++i)
    if (items[i].title) V_LocalFree(items[i].title, VK_SRC);
  free(list->items);
  list->items = nullptr;
  list->count = 0;
}

// A destination as the file gives it: an explicit array, a named one, or a
// GoTo action's D; coordinates as written (PDF user space).
Destination RawDestination(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
  Destination d;
  if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) dest = pdf_lookup_dest(ctx, doc, dest);
  if (pdf_is_dict(ctx, dest)) dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
  if (!pdf_is_array(ctx, dest)) return d;
  pdf_obj* page = pdf_array_get(ctx, dest, 0);
  d.page = pdf_is_int(ctx, page) ? pdf_to_int(ctx, page) : pdf_lookup_page_number(ctx, doc, page);
  pdf_obj* kind = pdf_array_get(ctx, dest, 1);
  auto number = [&](int i, int flag, double* out) {
    pdf_obj* v = pdf_array_get(ctx, dest, i);
    if (pdf_is_number(ctx, v)) {
      *out = pdf_to_real(ctx, v);
      d.flags |= flag;
    }
  };
  if (pdf_name_eq(ctx, kind, PDF_NAME(XYZ)) || pdf_name_eq(ctx, kind, PDF_NAME(FitR))) {
    number(2, kLeftValid, &d.left);
    number(pdf_name_eq(ctx, kind, PDF_NAME(FitR)) ? 5 : 3, kTopValid, &d.top);
  } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitH)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBH))) {
    d.flags |= kFitH;
    number(2, kTopValid, &d.top);
  } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitV)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBV))) {
    d.flags |= kFitV;
    number(2, kLeftValid, &d.left);
  }
  return d;
}

// Outline entries walked over the file's objects (the library clamps
// destination points to the page); Next chains and First links that loop
// end at the visiting marks.
int AddOutlineEntries(fz_context* ctx, pdf_document* doc, PdfEngineList* list, int* capacity, pdf_obj* entry,
                      int depth) {
  if (depth > pdfengine::kMaxWalkDepth) return VK_SUCCESS;
  int status = VK_SUCCESS;
  std::vector<pdf_obj*> marked;
  fz_var(status);
  fz_try(ctx) {
    for (; pdf_is_dict(ctx, entry) && status == VK_SUCCESS; entry = pdf_dict_get(ctx, entry, PDF_NAME(Next))) {
      if (pdf_mark_obj(ctx, entry)) break;
      marked.push_back(entry);
      pdf_obj* action = pdf_dict_get(ctx, entry, PDF_NAME(A));
      pdf_obj* dest = pdf_dict_get(ctx, entry, PDF_NAME(Dest));
      pdf_obj* kind = pdf_dict_get(ctx, action, PDF_NAME(S));
      // Entries of other action kinds (URI, launch, ...) give no item.
      const bool internal = !action || pdf_name_eq(ctx, kind, PDF_NAME(GoTo));
      if (internal) {
        if (!Grow(list, capacity, sizeof(PdfEngineBookmark))) {
          status = VK_ERR_NO_MEMORY;
          break;
        }
        PdfEngineBookmark* item = static_cast<PdfEngineBookmark*>(list->items) + list->count;
        memset(item, 0, sizeof *item);
        ++list->count;
        pdf_obj* title = pdf_dict_get(ctx, entry, PDF_NAME(Title));
        if (pdf_is_string(ctx, title)) {
          const char* text = pdf_to_text_string(ctx, title);
          const size_t n = strlen(text);
          char* copy = static_cast<char*>(V_LocalAllocInit(1, n * 2 + 2, VK_SRC));
          if (!copy) {
            status = VK_ERR_NO_MEMORY;
            break;
          }
          memcpy(copy, text, n);
          item->title = copy;
          item->structSize = sizeof(PdfEngineBookmark);
        }
        item->depth = depth;
        Destination d;
        fz_try(ctx) d = RawDestination(ctx, doc, action ? pdf_dict_get(ctx, action, PDF_NAME(D)) : dest);
        fz_catch(ctx) v_pdf_status_from_error(ctx);
        item->page = d.page + 1;
        if (d.flags & kLeftValid) item->left = d.left / 10;
        if (d.flags & kTopValid) item->top = d.top / 10;
        item->fit = FitKind(d.flags);
      }
      status = AddOutlineEntries(ctx, doc, list, capacity, pdf_dict_get(ctx, entry, PDF_NAME(First)), depth + 1);
    }
  }
  fz_always(ctx) {
    for (pdf_obj* obj : marked) pdf_unmark_obj(ctx, obj);
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  return status;
}

int ExtractBookmarks(fz_context* ctx, pdf_document* doc, PdfEngineList* list) {
  pdf_obj* first = nullptr;
  fz_try(ctx) first = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Outlines/First");
  fz_catch(ctx) {
    v_pdf_status_from_error(ctx);
    first = nullptr;
  }
  int capacity = 0;
  const int status = AddOutlineEntries(ctx, doc, list, &capacity, first, 0);
  if (status != VK_SUCCESS) FreeBookmarkItems(list);
  return status;
}

// The internal links of one loaded page appended: 1 or -1. Raises library
// errors.
int AddPageLinkItems(fz_context* ctx, pdf_document* doc, fz_page* page, int index, PdfEngineList* list,
                     int* capacity) {
  int status = VK_SUCCESS;
  fz_link* links = nullptr;
  fz_var(links);
  fz_var(status);
  fz_try(ctx) {
    const float H = fz_bound_page(ctx, page).y1;
    fz_point box = {0, 0};
    pdfengine::PageBoxOffset(ctx, reinterpret_cast<pdf_page*>(page), &box.x, &box.y);
    links = fz_load_links(ctx, page);
    for (fz_link* link = links; link && status == VK_SUCCESS; link = link->next) {
      if (!link->uri || fz_is_external_link(ctx, link->uri)) continue;
      const Destination d = ResolveDestination(ctx, doc, link->uri);
      if (!Grow(list, capacity, sizeof(PdfEngineInternalLink))) {
        status = VK_ERR_NO_MEMORY;
        break;
      }
      PdfEngineInternalLink* item = static_cast<PdfEngineInternalLink*>(list->items) + list->count++;
      memset(item, 0, sizeof *item);
      item->structSize = sizeof(PdfEngineInternalLink);
      item->sourcePage = index + 1;
      item->x0 = link->rect.x0 + box.x;
      item->x1 = link->rect.x1 + box.x;
      item->y0 = H - link->rect.y1 + box.y;
      item->y1 = H - link->rect.y0 + box.y;
      item->destinationPage = d.page + 1;
      if (d.flags & kLeftValid) item->left = d.left / 10;
      if (d.flags & kTopValid) item->top = d.top / 10;
      item->fit = FitKind(d.flags);
    }
  }
  fz_always(ctx) fz_drop_link(ctx, links);
  fz_catch(ctx) fz_rethrow(ctx);
  return status;
}

int ExtractInternalLinks(fz_context* ctx, pdf_document* doc, int first, int last, PdfEngineList* list) {
  int capacity = 0;
  int status = VK_SUCCESS;
  for (int index = first; index <= last && status == VK_SUCCESS; ++index) {
    if ((status = v_pdf_stop_status()) != VK_SUCCESS) break;
    fz_page* page = pdfengine::LoadPageWithFlags(ctx, doc, index, int(0x80000000u));
    if (!page) continue;
    fz_try(ctx) status = AddPageLinkItems(ctx, doc, page, index, list, &capacity);
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  }
  if (status != VK_SUCCESS) {
    free(list->items);
    list->items = nullptr;
    list->count = 0;
  }
  return status;
}

}  // namespace pdf_engine_navigation_detail

namespace pdfengine {

namespace nvd = pdf_engine_navigation_detail;

int ExtractBookmarksAndLinks(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                             PdfEngineList* bookmarks, PdfEngineList* links, int first, int last) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (bookmarks) bookmarks->count = 0, bookmarks->items = nullptr;
  if (links) links->count = 0, links->items = nullptr;
  EntryDocument entry;
  int status = entry.Open(file, password, user, &first, &last);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  if (bookmarks) status = nvd::ExtractBookmarks(ctx, doc, bookmarks);
  if (links && status == VK_SUCCESS) status = nvd::ExtractInternalLinks(ctx, doc, first, last, links);
  return status;
}

int ExtractBookmarkList(fz_context* ctx, pdf_document* doc, PdfEngineList* list) {
  return nvd::ExtractBookmarks(ctx, doc, list);
}

int AddPageLinks(fz_context* ctx, pdf_document* doc, fz_page* page, int index, PdfEngineList* list, int* capacity) {
  int status = VK_SUCCESS;
  fz_try(ctx) status = nvd::AddPageLinkItems(ctx, doc, page, index, list, capacity);
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  return status;
}

void FreeBookmarks(PdfEngineList* list) {
  if (list) nvd::FreeBookmarkItems(list);
}

void FreeInternalLinks(PdfEngineList* list) {
  if (!list) return;
  free(list->items);
  list->items = nullptr;
  list->count = 0;
}

}  // namespace pdfengine
