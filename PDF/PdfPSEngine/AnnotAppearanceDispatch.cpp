// The one entry through which annotation and widget appearances are made.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <string.h>

#include <algorithm>

#include "PdfAdaptations.h"
#include "PdfAnnotAppearance.h"
#include "PdfAnnotReaders.h"
#include "PdfAppearance.h"
#include "PdfWidgetAppearance.h"
#include "vkstatus.h"

namespace annot_dispatch_detail {

const char* const kDispatchSubtypes[] = {"Text", "Link", "FreeText", "Line", "Square", "Circle", "Polygon",
                                         "PolyLine", "Highlight", "Underline", "Squiggly", "StrikeOut", "Redact",
                                         "Stamp", "Caret", "Ink", "Popup", "FileAttachment", "Sound", "Movie",
                                         "Widget", "Screen", "PrinterMark", "TrapNet", "Watermark", "3D"};

// Field entries are inherited through Parent; the walk is bounded so a
// Parent cycle ends.
pdf_obj* DispatchInherited(fz_context* ctx, pdf_obj* obj, pdf_obj* key) {
  for (int depth = 0; obj && depth < 64; ++depth) {
    if (pdf_obj* v = pdf_dict_get(ctx, obj, key)) return v;
    obj = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
  }
  return nullptr;
}

// The generators that draw each type; widgets keep their own states.
bool DispatcherDraws(fz_context* ctx, pdf_obj* annot) {
  switch (annot_type_code(ctx, annot)) {
    case kVAnnotText: case kVAnnotHighlight: case kVAnnotUnderline: case kVAnnotSquiggly: case kVAnnotStrikeOut:
    case kVAnnotInk:
    case kVAnnotSquare: case kVAnnotCircle: case kVAnnotPolygon: case kVAnnotPolyLine: case kVAnnotStamp:
    case kVAnnotFreeText:
      return true;
    case kVAnnotLine:
      return pdf_array_len(ctx, pdf_dict_get(ctx, annot, PDF_NAME(L))) == 4;
    default:
      return false;
  }
}

enum PlaceholderNeedKind { kNeedsNothing, kNeedsMark, kNeedsForm };

// What the pass before page load does for one annotation: nothing (a type
// the dispatcher does not draw, or a document-own appearance not marked),
// a mark, or a mark and a new empty form.
int PlaceholderNeed(fz_context* ctx, pdf_document* doc, pdf_obj* ref, pdf_obj* annot) {
  if (!pdf_is_dict(ctx, annot) || !DispatcherDraws(ctx, annot)) return kNeedsNothing;
  pdf_obj* normal = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), PDF_NAME(N));
  if (normal && !pdf_is_local_object(ctx, doc, normal) && !v_pdf_needs_regeneration(ctx, doc, ref)) return kNeedsNothing;
  return !normal || pdf_is_local_object(ctx, doc, normal) ? kNeedsForm : kNeedsMark;
}

// The empty form the pass before page load leaves: no box, no bytes.
bool IsUnfilledPlaceholder(fz_context* ctx, pdf_obj* normal) {
  if (!pdf_is_indirect(ctx, normal) || !pdf_is_stream(ctx, normal)) return false;
  const fz_rect box = pdf_dict_get_rect(ctx, normal, PDF_NAME(BBox));
  return box.x0 == 0 && box.y0 == 0 && box.x1 == 0 && box.y1 == 0 &&
         pdf_dict_get_int(ctx, normal, PDF_NAME(Length)) == 0 && !pdf_dict_get(ctx, normal, PDF_NAME(Resources));
}

// A placeholder no generator filled leaves the document as it was.
void DropUnfilledPlaceholder(fz_context* ctx, pdf_document* doc, pdf_obj* annot) {
  fz_try(ctx) {
    pdf_obj* ap = pdf_dict_get(ctx, annot, PDF_NAME(AP));
    pdf_obj* normal = pdf_dict_get(ctx, ap, PDF_NAME(N));
    if (IsUnfilledPlaceholder(ctx, normal)) {
      const int num = pdf_to_num(ctx, normal);
      pdf_dict_del(ctx, ap, PDF_NAME(N));
      if (pdf_dict_len(ctx, ap) == 0) pdf_dict_del(ctx, annot, PDF_NAME(AP));
      pdf_delete_object(ctx, doc, num);
    }
  }
  fz_catch(ctx) {
    // Left as an empty appearance: nothing more can be done here.
  }
}

// The transform of the page a pass updates, looked up once per pass rather
// than several times per annotation; only that page's annotations use it.
struct PassPageCtm {
  const pdf_page* page;
  fz_matrix ctm;
};
thread_local const PassPageCtm* t_passPageCtm = nullptr;

class PassPageCtmScope {
 public:
  PassPageCtmScope(fz_context* ctx, pdf_page* page) : saved_(t_passPageCtm) {
    memo_.page = page;
    memo_.ctm = fz_identity;
    fz_try(ctx) {
      pdf_page_transform(ctx, page, nullptr, &memo_.ctm);
      t_passPageCtm = &memo_;
    }
    fz_catch(ctx) {
      // Without the memo each annotation looks the transform up itself.
    }
  }
  ~PassPageCtmScope() { t_passPageCtm = saved_; }
  PassPageCtmScope(const PassPageCtmScope&) = delete;
  PassPageCtmScope& operator=(const PassPageCtmScope&) = delete;

 private:
  PassPageCtm memo_;
  const PassPageCtm* saved_;
};

}  // namespace annot_dispatch_detail

int prepare_page_annot_appearances(fz_context* ctx, pdf_document* doc, int pageNumber) {
  namespace adt = annot_dispatch_detail;
  if (!ctx || !doc) return VK_ERR_INVALID_PARAMETER;
  int marked = 0;
  pdf_obj* form = nullptr;
  fz_buffer* empty = nullptr;
  int* nums = nullptr;
  fz_var(form);
  fz_var(empty);
  fz_var(nums);
  int status = 0;
  fz_var(marked);
  fz_var(status);
  fz_try(ctx) {
    if (pageNumber < 0 || pageNumber >= pdf_count_pages(ctx, doc)) {
      status = VK_ERR_PAGE_RANGE;
      break;
    }
    pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, pageNumber), PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    // Which annotations get a mark, and which of those a new empty form.
    // An annotation listed twice gets one form.
    int forms = 0;
    nums = static_cast<int*>(fz_malloc(ctx, sizeof(int) * size_t(n > 0 ? n : 1)));
    for (int i = 0; i < n; ++i) {
      pdf_obj* ref = pdf_array_get(ctx, annots, i);
      if (adt::PlaceholderNeed(ctx, doc, ref, pdf_resolve_indirect(ctx, ref)) == adt::kNeedsForm)
        nums[forms++] = pdf_is_indirect(ctx, ref) ? pdf_to_num(ctx, ref) : -1 - i;
    }
    std::sort(nums, nums + forms);
    forms = int(std::unique(nums, nums + forms) - nums);
    // The forms' numbers taken in one run: the library grows its table of
    // new objects by one entry per object, and with other allocations
    // between two growths each one moves the whole table (quadratic in the
    // annotations). The numbers are the ones adding each form would take.
    int next = 0;
    for (int k = 0; k < forms; ++k) {
      const int num = pdf_create_object(ctx, doc);
      if (k == 0) next = num;
    }
    for (int i = 0; i < n; ++i) {
      pdf_obj* ref = pdf_array_get(ctx, annots, i);
      // Read and edited as the dictionary itself: no look-up of the
      // reference per key. The marks go by the reference's number.
      pdf_obj* annot = pdf_resolve_indirect(ctx, ref);
      const int need = adt::PlaceholderNeed(ctx, doc, ref, annot);
      if (need == adt::kNeedsNothing) continue;
      // A document-own N (a state dictionary too) stays as it is.
      if (need == adt::kNeedsForm && forms > 0) {
        --forms;
        // Made whole before it is an object of the document: edits of a
        // document object cost a full alteration each. The keys in the
        // order the generator's edits would give them.
        form = pdf_new_dict(ctx, doc, 5);
        pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
        // Bound to the document: the generator then fills its numbers in place.
        const float noBox[4] = {0, 0, 0, 0};
        pdf_dict_put_drop(ctx, form, PDF_NAME(BBox), new_number_array_sharing(ctx, doc, noBox, 4));
        pdf_dict_put_int(ctx, form, PDF_NAME(Length), 0);
        // The generator's form for an unturned appearance keeps this one.
        const float identity[6] = {1, 0, 0, 1, 0, 0};
        pdf_dict_put_drop(ctx, form, PDF_NAME(Matrix), new_number_array_sharing(ctx, doc, identity, 6));
        pdf_update_object(ctx, doc, next, form);
        pdf_drop_obj(ctx, form);
        form = pdf_new_indirect(ctx, doc, next, 0);
        if (!empty) empty = fz_new_buffer(ctx, 1);
        attach_stream_bytes(ctx, doc, next++, empty);
        pdf_obj* ap = pdf_dict_get(ctx, annot, PDF_NAME(AP));
        if (!pdf_is_dict(ctx, ap)) ap = pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1);
        pdf_dict_put(ctx, ap, PDF_NAME(N), form);
        pdf_drop_obj(ctx, form);
        form = nullptr;
      }
      v_pdf_mark_for_regeneration(ctx, doc, ref);
      ++marked;
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, form);
    fz_drop_buffer(ctx, empty);
    fz_free(ctx, nums);
  }
  fz_catch(ctx) status = VK_ERR_FORMAT;
  return status < 0 ? status : marked;
}

void update_page_annot_appearances(fz_context* ctx, pdf_document* doc, pdf_page* page) {
  if (!ctx || !doc || !page) return;
  const annot_dispatch_detail::PassPageCtmScope pageCtm(ctx, page);
  fz_try(ctx) {
    for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) pdf_update_appearance(ctx, doc, a);
    // Widgets the form functions or edits marked; unmarked ones keep theirs.
    for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w))
      if (v_pdf_needs_regeneration(ctx, doc, pdf_annot_obj(ctx, w))) pdf_update_appearance(ctx, doc, w);
  }
  // An appearance that cannot be made (a damaged object, the file's table
  // repaired under it) leaves the rest as they are: the page still loads,
  // and is not lost to its caller.
  fz_catch(ctx) { (void)v_pdf_status_from_error(ctx); }
}

fz_page* load_page_with_annot_appearances(fz_context* ctx, pdf_document* doc, int index) {
  // A failing pass leaves the library's own synthesis, which never reaches
  // the document: the page still loads.
  (void)prepare_page_annot_appearances(ctx, doc, index);
  fz_page* page = fz_load_page(ctx, &doc->super, index);
  update_page_annot_appearances(ctx, doc, reinterpret_cast<pdf_page*>(page));
  return page;
}

int update_marked_annot_appearances(fz_context* ctx, pdf_document* doc) {
  if (!ctx || !doc) return VK_ERR_INVALID_PARAMETER;
  int visited = 0;
  int status = 0;
  fz_page* page = nullptr;
  fz_var(visited);
  fz_var(status);
  fz_var(page);
  fz_try(ctx) {
    const int count = pdf_count_pages(ctx, doc);
    for (int i = 0; i < count; ++i) {
      pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
      const int n = pdf_array_len(ctx, annots);
      bool marked = false;
      for (int k = 0; k < n && !marked; ++k) marked = v_pdf_needs_regeneration(ctx, doc, pdf_array_get(ctx, annots, k));
      if (!marked) continue;
      page = load_page_with_annot_appearances(ctx, doc, i);
      fz_drop_page(ctx, page);
      page = nullptr;
      ++visited;
    }
  }
  fz_catch(ctx) {
    fz_drop_page(ctx, page);
    status = v_pdf_status_from_error(ctx);
  }
  return status < 0 ? status : visited;
}

int annot_type_code(fz_context* ctx, pdf_obj* annot) {
  namespace adt = annot_dispatch_detail;
  pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
  if (!pdf_is_name(ctx, subtype)) return -1;
  const char* name = pdf_to_name(ctx, subtype);
  for (int i = 0; i < int(sizeof(adt::kDispatchSubtypes) / sizeof(adt::kDispatchSubtypes[0])); ++i)
    if (strcmp(name, adt::kDispatchSubtypes[i]) == 0) return i;
  return -1;
}

int widget_field_type_code(fz_context* ctx, pdf_obj* widget) {
  namespace adt = annot_dispatch_detail;
  pdf_obj* ft = adt::DispatchInherited(ctx, widget, PDF_NAME(FT));
  const int flags = pdf_to_int(ctx, adt::DispatchInherited(ctx, widget, PDF_NAME(Ff)));
  if (pdf_name_eq(ctx, ft, PDF_NAME(Btn))) {
    if (flags & 0x10000) return 0;
    return (flags & 0x8000) ? 2 : 1;
  }
  if (pdf_name_eq(ctx, ft, PDF_NAME(Ch))) return (flags & 0x20000) ? 5 : 4;
  if (pdf_name_eq(ctx, ft, PDF_NAME(Tx))) return 3;
  if (pdf_name_eq(ctx, ft, PDF_NAME(Sig))) return 6;
  return -1;
}

float annot_line_width(fz_context* ctx, pdf_annot* annot) {
  pdf_obj* obj = annot_dict(ctx, annot);
  pdf_obj* w = pdf_dict_get(ctx, pdf_dict_get(ctx, obj, PDF_NAME(BS)), PDF_NAME(W));
  float width = 0;
  if (pdf_is_number(ctx, w)) width = pdf_to_real(ctx, w);
  if (!(width > 0)) {
    pdf_obj* border = pdf_dict_get(ctx, obj, PDF_NAME(Border));
    width = pdf_is_array(ctx, border) ? pdf_array_get_real(ctx, border, 2) : 0;
  }
  // NaN, infinite and non-positive widths count as the default.
  if (!(width > 0) || !(width < 1e6f)) width = 1;
  return width;
}

pdf_obj* annot_dict(fz_context* ctx, pdf_annot* annot) {
  return pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, annot));
}

fz_matrix annot_page_ctm(fz_context* ctx, pdf_annot* annot) {
  fz_matrix ctm = fz_identity;
  pdf_page* page = pdf_annot_page(ctx, annot);
  const annot_dispatch_detail::PassPageCtm* memo = annot_dispatch_detail::t_passPageCtm;
  if (memo && page == memo->page) return memo->ctm;
  if (page) pdf_page_transform(ctx, page, nullptr, &ctm);
  return ctm;
}

fz_device* new_annot_drawing_device(fz_context* ctx, pdf_annot* annot, fz_matrix ctm, fz_display_list** list) {
  *list = nullptr;
  const fz_matrix top = fz_invert_matrix(annot_page_ctm(ctx, annot));
  // Where the drawing's space is the stream's own, operators go straight
  // into the stream; elsewhere the library's device does the mapping.
  if (fz_is_identity(fz_concat(ctm, top))) return new_appearance_content_writer(ctx, top);
  fz_display_list* made = fz_new_display_list(ctx, fz_infinite_rect);
  fz_device* dev = nullptr;
  fz_try(ctx) dev = fz_new_list_device(ctx, made);
  fz_catch(ctx) {
    fz_drop_display_list(ctx, made);
    fz_rethrow(ctx);
  }
  *list = made;
  return dev;
}

void finish_annot_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_device* dev,
                             fz_display_list* list, fz_rect rect) {
  fz_close_device(ctx, dev);
  if (list)
    set_appearance_from_display_list(ctx, doc, annot, rect, nullptr, list, 0);
  else
    set_appearance_from_content_writer(ctx, doc, annot, rect, dev);
  // Viewers reload the new form; the library's own generator leaves it be.
  pdf_set_annot_resynthesised(ctx, annot);
}

void pdf_update_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  if (!ctx || !doc || !annot) return;
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  fz_try(ctx) {
    // Read as the dictionary itself; marks and widgets go by the reference.
    pdf_obj* dict = pdf_resolve_indirect(ctx, obj);
    pdf_obj* ap = pdf_dict_get(ctx, dict, PDF_NAME(AP));
    pdf_obj* normal = pdf_dict_get(ctx, ap, PDF_NAME(N));
    // A local N is the library's own display synthesis, not the document's.
    if (normal && !pdf_is_local_object(ctx, doc, normal) && !v_pdf_needs_regeneration(ctx, doc, obj)) break;
    const int type = annot_type_code(ctx, dict);
    switch (type) {
      case kVAnnotText:
        build_text_icon_appearance(ctx, doc, annot);
        break;
      case kVAnnotHighlight:
      case kVAnnotUnderline:
      case kVAnnotSquiggly:
      case kVAnnotStrikeOut:
        build_text_markup_appearance(ctx, doc, annot, type);
        break;
      case kVAnnotInk:
        build_ink_appearance(ctx, doc, annot);
        break;
      case kVAnnotSquare:
        build_square_appearance(ctx, doc, annot);
        break;
      case kVAnnotCircle:
        build_circle_appearance(ctx, doc, annot);
        break;
      case kVAnnotLine:
      case kVAnnotPolygon:
      case kVAnnotPolyLine: {
        const fz_matrix ctm = annot_page_ctm(ctx, annot);
        const float width = annot_line_width(ctx, annot);
        if (type == kVAnnotLine) {
          pdf_obj* l = pdf_dict_get(ctx, dict, PDF_NAME(L));
          if (pdf_array_len(ctx, l) == 4) build_line_appearance(ctx, doc, annot, l, ctm, 0, width, 0, 0);
        } else {
          int cloudy = 0, intensity = 0;
          if (type == kVAnnotPolygon) pdfannot::read_border_effect(ctx, dict, &cloudy, &intensity);
          // A cloud needs a positive intensity; others draw plain.
          if (intensity <= 0) cloudy = 0;
          build_line_appearance(ctx, doc, annot, pdf_dict_get(ctx, dict, PDF_NAME(Vertices)), ctm,
                                type == kVAnnotPolygon, width, cloudy, intensity);
        }
        break;
      }
      case kVAnnotStamp:
        build_stamp_appearance(ctx, doc, annot);
        break;
      case kVAnnotFreeText:
        build_free_text_appearance(ctx, doc, annot);
        break;
      case kVAnnotWidget:
        switch (widget_field_type_code(ctx, obj)) {
          case 0:
            update_pushbutton_appearance(ctx, doc, obj);
            break;
          case 3:
            update_text_appearance(ctx, doc, annot, nullptr);
            break;
          case 4:
            update_listbox_appearance(ctx, doc, annot);
            break;
          case 5:
            update_combobox_appearance(ctx, doc, annot);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
    v_pdf_clear_regeneration(ctx, doc, obj);
  }
  fz_catch(ctx) {
    // Dropped on purpose: the mark stays so the next update tries again.
  }
  annot_dispatch_detail::DropUnfilledPlaceholder(ctx, doc, obj);
}
