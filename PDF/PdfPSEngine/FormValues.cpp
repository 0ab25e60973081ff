// Form field values as this system stores them: on the head of the field
// group, so every widget of a field shows one value, and widgets marked for
// appearance regeneration with our own mark rather than the library's.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "PdfAdaptations.h"
#include "PdfAnnotFonts.h"

namespace form_values_detail {

constexpr int kFieldRadio = 0x8000;
constexpr int kFieldPushbutton = 0x10000;
constexpr int kFieldNoToggleToOff = 0x4000;
// Field trees deeper than this, or with more widgets, are hostile.
constexpr int kMaxFieldDepth = 32;
constexpr int kMaxWidgets = 100000;

// Object numbers marked per document. The engine forgets a document's marks
// before it drops it.
struct RegenerationMarks {
  std::mutex lock;
  std::unordered_map<const pdf_document*, std::set<int>> marked;
};

RegenerationMarks& Marks() {
  static RegenerationMarks* marks = new RegenerationMarks();  // lives to the end of the process
  return *marks;
}

// Marks are keyed by the document's address: a document dropped with marks
// left (a generator that failed) hands them on to the next document made at
// that address unless the drop forgets them. All PDF documents share one
// drop function, kept here the first time.
fz_document_drop_fn* g_library_pdf_drop = nullptr;

void DropForgettingMarks(fz_context* ctx, fz_document* doc) {
  v_pdf_forget_regeneration_marks(reinterpret_cast<pdf_document*>(doc));
  // Its annotation fonts' links too: they keep font programs alive.
  v_pdf_forget_annot_document(ctx, reinterpret_cast<pdf_document*>(doc));
  if (g_library_pdf_drop) g_library_pdf_drop(ctx, doc);
}

// Called with the marks' lock held.
void ForgetMarksOnDrop(pdf_document* doc) {
  fz_document_drop_fn* own = doc->super.drop_document;
  if (own == DropForgettingMarks) return;
  if (!g_library_pdf_drop) g_library_pdf_drop = own;
  if (own == g_library_pdf_drop) doc->super.drop_document = DropForgettingMarks;
}

// The nearest of the object and its ancestors that carries a name (T);
// null when none does.
pdf_obj* FieldGroupHead(fz_context* ctx, pdf_obj* obj) {
  for (int depth = 0; obj && depth < kMaxFieldDepth; ++depth) {
    if (pdf_dict_get(ctx, obj, PDF_NAME(T))) return obj;
    obj = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
  }
  return nullptr;
}

pdf_obj* HeadOrSelf(fz_context* ctx, pdf_obj* obj) {
  pdf_obj* head = FieldGroupHead(ctx, obj);
  return head ? head : obj;
}

// Calls visit on obj and every object below it through Kids, depth first.
template <typename Visit>
void VisitFieldTree(fz_context* ctx, pdf_obj* obj, int depth, int* budget, Visit& visit) {
  if (!obj || depth > kMaxFieldDepth || *budget <= 0) return;
  --*budget;
  visit(obj);
  pdf_obj* kids = pdf_dict_get(ctx, obj, PDF_NAME(Kids));
  const int n = pdf_array_len(ctx, kids);
  for (int i = 0; i < n; ++i) VisitFieldTree(ctx, pdf_array_get(ctx, kids, i), depth + 1, budget, visit);
}

void MarkTree(fz_context* ctx, pdf_document* doc, pdf_obj* root) {
  int budget = kMaxWidgets;
  auto mark = [&](pdf_obj* obj) { v_pdf_mark_for_regeneration(ctx, doc, obj); };
  VisitFieldTree(ctx, root, 0, &budget, mark);
}

// The widget's first normal-appearance state other than Off; null if none.
pdf_obj* OnStateName(fz_context* ctx, pdf_obj* widget) {
  pdf_obj* normal = pdf_dict_getp(ctx, widget, "AP/N");
  const int n = pdf_dict_len(ctx, normal);
  for (int i = 0; i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, normal, i);
    if (pdf_is_name(ctx, key) && !pdf_name_eq(ctx, key, PDF_NAME(Off))) return key;
  }
  return nullptr;
}

bool HasAppearanceState(fz_context* ctx, pdf_obj* widget, pdf_obj* state) {
  return pdf_dict_get(ctx, pdf_dict_getp(ctx, widget, "AP/N"), state) != nullptr;
}

// A text string object: the bytes when all are ASCII, else UTF-16BE behind
// the byte order mark.
pdf_obj* NewTextString(fz_context* ctx, const char* text) {
  const size_t length = strlen(text);
  bool ascii = true;
  for (size_t i = 0; i < length && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 128;
  if (ascii) return pdf_new_string(ctx, text, length);
  std::string utf16;
  bool grown = true;
  try {
    utf16.reserve(2 + length * 4);
  } catch (...) {
    grown = false;
  }
  if (!grown) fz_throw(ctx, FZ_ERROR_MEMORY, "text string of %zu bytes", length);
  utf16 += "\xFE\xFF";
  auto put16 = [&utf16](unsigned v) {
    utf16 += static_cast<char>(v >> 8);
    utf16 += static_cast<char>(v & 0xFF);
  };
  for (const char* p = text; *p;) {
    int rune = 0;
    p += fz_chartorune(&rune, p);
    const unsigned c = static_cast<unsigned>(rune);
    if (c > 0xFFFF) {
      put16(0xD800 + ((c - 0x10000) >> 10));
      put16(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put16(c);
    }
  }
  return pdf_new_string(ctx, utf16.data(), utf16.size());
}

// Puts V and drops the value on every way out (its own frame, so the try
// block has no loop variables to clobber).
void PutValueDrop(fz_context* ctx, pdf_obj* target, pdf_obj* value) {
  fz_try(ctx) { pdf_dict_put(ctx, target, PDF_NAME(V), value); }
  fz_always(ctx) { pdf_drop_obj(ctx, value); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace form_values_detail

void v_pdf_mark_for_regeneration(fz_context* ctx, pdf_document* doc, pdf_obj* obj) {
  const int num = pdf_to_num(ctx, obj);
  if (!doc || num <= 0) return;  // only indirect objects carry a mark
  auto& marks = form_values_detail::Marks();
  std::lock_guard<std::mutex> hold(marks.lock);
  try {
    marks.marked[doc].insert(num);
    form_values_detail::ForgetMarksOnDrop(doc);
  } catch (...) {
    // Out of memory: the appearance keeps its old look.
  }
}

int v_pdf_needs_regeneration(fz_context* ctx, pdf_document* doc, pdf_obj* obj) {
  const int num = pdf_to_num(ctx, obj);
  auto& marks = form_values_detail::Marks();
  std::lock_guard<std::mutex> hold(marks.lock);
  auto it = marks.marked.find(doc);
  return it != marks.marked.end() && it->second.count(num) ? 1 : 0;
}

void v_pdf_clear_regeneration(fz_context* ctx, pdf_document* doc, pdf_obj* obj) {
  const int num = pdf_to_num(ctx, obj);
  auto& marks = form_values_detail::Marks();
  std::lock_guard<std::mutex> hold(marks.lock);
  auto it = marks.marked.find(doc);
  if (it != marks.marked.end()) it->second.erase(num);
}

void v_pdf_forget_marks_on_drop(pdf_document* doc) {
  if (!doc) return;
  auto& marks = form_values_detail::Marks();
  std::lock_guard<std::mutex> hold(marks.lock);
  form_values_detail::ForgetMarksOnDrop(doc);
}

void v_pdf_forget_regeneration_marks(pdf_document* doc) {
  auto& marks = form_values_detail::Marks();
  std::lock_guard<std::mutex> hold(marks.lock);
  marks.marked.erase(doc);
}

void v_pdf_toggle_widget(fz_context* ctx, pdf_document* doc, pdf_obj* widget) {
  using namespace form_values_detail;
  if (!widget) return;
  pdf_obj* state = pdf_dict_get(ctx, widget, PDF_NAME(AS));
  const int flags = pdf_field_flags(ctx, widget);
  const bool radio = (flags & (kFieldRadio | kFieldPushbutton)) == kFieldRadio;
  pdf_obj* group = radio ? pdf_dict_get(ctx, widget, PDF_NAME(Parent)) : FieldGroupHead(ctx, widget);
  if (!group) group = widget;

  if (state && !pdf_name_eq(ctx, state, PDF_NAME(Off))) {
    // A radio button with NoToggleToOff stays on.
    if ((flags & (kFieldPushbutton | kFieldNoToggleToOff | kFieldRadio)) == (kFieldNoToggleToOff | kFieldRadio)) return;
    pdf_dict_put(ctx, widget, PDF_NAME(AS), PDF_NAME(Off));
    pdf_dict_put(ctx, group, PDF_NAME(V), PDF_NAME(Off));
    pdf_calculate_form(ctx, doc);
    return;
  }

  pdf_obj* on = OnStateName(ctx, widget);
  if (!on) return;
  if (radio) {
    pdf_obj* kids = pdf_dict_get(ctx, group, PDF_NAME(Kids));
    const int n = std::min(pdf_array_len(ctx, kids), kMaxWidgets);
    for (int i = 0; i < n; ++i) pdf_dict_put(ctx, pdf_array_get(ctx, kids, i), PDF_NAME(AS), PDF_NAME(Off));
    pdf_dict_put(ctx, widget, PDF_NAME(AS), on);
  } else {
    int budget = kMaxWidgets;
    auto setState = [&](pdf_obj* node) {
      if (pdf_dict_get(ctx, node, PDF_NAME(Kids))) return;  // a field, not a widget
      pdf_dict_put(ctx, node, PDF_NAME(AS), HasAppearanceState(ctx, node, on) ? on : PDF_NAME(Off));
    };
    VisitFieldTree(ctx, group, 0, &budget, setState);
  }
  // The value follows the state, so a saved file reads back as it shows.
  pdf_dict_put(ctx, group, PDF_NAME(V), on);
}

void v_pdf_set_field_value(fz_context* ctx, pdf_document* doc, pdf_obj* field, const char* text) {
  using namespace form_values_detail;
  if (!field) return;
  if (!text) text = "";
  pdf_obj* target = HeadOrSelf(ctx, field);
  const int type = pdf_field_type(ctx, field);
  const bool button = type == PDF_WIDGET_TYPE_CHECKBOX || type == PDF_WIDGET_TYPE_RADIOBUTTON;
  pdf_obj* value = button ? pdf_new_name(ctx, text) : NewTextString(ctx, text);
  PutValueDrop(ctx, target, value);
  MarkTree(ctx, doc, target);
}

void v_pdf_choice_widget_set_value(fz_context* ctx, pdf_document* doc, pdf_obj* widget, int n, const char* options[]) {
  using namespace form_values_detail;
  if (!widget) return;
  if (n < 0 || (n > 0 && !options)) fz_throw(ctx, FZ_ERROR_GENERIC, "bad option list");
  pdf_obj* value = nullptr;
  fz_var(value);
  fz_try(ctx) {
    pdf_obj* target = HeadOrSelf(ctx, widget);
    if (n == 1) {
      value = NewTextString(ctx, options[0] ? options[0] : "");
    } else {
      value = pdf_new_array(ctx, doc, n);
      for (int i = 0; i < n; ++i) pdf_array_push_drop(ctx, value, NewTextString(ctx, options[i] ? options[i] : ""));
    }
    pdf_dict_put(ctx, target, PDF_NAME(V), value);
    pdf_dict_del(ctx, target, PDF_NAME(I));
    MarkTree(ctx, doc, target);
    // The library records every object change as unsaved by itself.
  }
  fz_always(ctx) { pdf_drop_obj(ctx, value); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}
