// The one entry through which annotation and widget appearances are made.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <string.h>

#include "PdfAdaptations.h"
#include "PdfAnnotAppearance.h"
#include "PdfAnnotReaders.h"
#include "PdfAppearance.h"
#include "PdfWidgetAppearance.h"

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

}  // namespace annot_dispatch_detail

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
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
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

fz_matrix annot_page_ctm(fz_context* ctx, pdf_annot* annot) {
  fz_matrix ctm = fz_identity;
  if (pdf_page* page = pdf_annot_page(ctx, annot)) pdf_page_transform(ctx, page, nullptr, &ctm);
  return ctm;
}

void finish_annot_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, fz_device* dev,
                             fz_display_list* list, fz_rect rect) {
  fz_close_device(ctx, dev);
  set_appearance_from_display_list(ctx, doc, annot, rect, nullptr, list, 0);
  // Viewers reload the new form; the library's own generator leaves it be.
  pdf_set_annot_resynthesised(ctx, annot);
}

void pdf_update_appearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  if (!ctx || !doc || !annot) return;
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  fz_try(ctx) {
    pdf_obj* ap = pdf_dict_get(ctx, obj, PDF_NAME(AP));
    pdf_obj* normal = pdf_dict_get(ctx, ap, PDF_NAME(N));
    // A local N is the library's own display synthesis, not the document's.
    if (normal && !pdf_is_local_object(ctx, doc, normal) && !v_pdf_needs_regeneration(ctx, doc, obj)) break;
    const int type = annot_type_code(ctx, obj);
    switch (type) {
      case kVAnnotText:
        build_text_icon_appearance(ctx, doc, annot);
        break;
      case kVAnnotHighlight:
      case kVAnnotUnderline:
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
          pdf_obj* l = pdf_dict_get(ctx, obj, PDF_NAME(L));
          if (pdf_array_len(ctx, l) == 4) build_line_appearance(ctx, doc, annot, l, ctm, 0, width, 0, 0);
        } else {
          int cloudy = 0, intensity = 0;
          if (type == kVAnnotPolygon) pdfannot::read_border_effect(ctx, obj, &cloudy, &intensity);
          // A cloud needs a positive intensity; others draw plain.
          if (intensity <= 0) cloudy = 0;
          build_line_appearance(ctx, doc, annot, pdf_dict_get(ctx, obj, PDF_NAME(Vertices)), ctm,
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
}
