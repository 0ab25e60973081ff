// Form fields: read page by page into caller-owned records, filled back
// from such records and saved, and released.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineSave.h"
#include "PdfEngineWriters.h"
#include "PdfWidgetAppearance.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_forms_detail {

constexpr int kOptionSlots = 100;
constexpr int kValueSlots = 20;
constexpr size_t kSlotBytes = 100;
constexpr size_t kButtonNameBytes = 2048;

char* CopyBytes(const char* bytes, size_t n) {
  char* copy = static_cast<char*>(malloc(n + 1));
  if (!copy) return nullptr;
  if (n) memcpy(copy, bytes, n);
  copy[n] = 0;
  return copy;
}

// Text of a string object as UTF-8: UTF-16 behind a mark converted (null
// for one unit or less), other bytes kept.
char* StringObjectText(fz_context* ctx, pdf_obj* obj) {
  const char* bytes = pdf_to_str_buf(ctx, obj);
  const size_t n = pdf_to_str_len(ctx, obj);
  if (pdfengine::has_utf16_bom(bytes, n)) {
    if (n < 4) return nullptr;
    return pdfengine::utf16_bom_text_to_utf8(bytes, n, nullptr);
  }
  return CopyBytes(bytes, n);
}

bool ObjectSeen(std::vector<pdf_obj*>* seen, pdf_obj* obj) {
  for (pdf_obj* s : *seen)
    if (s == obj) return true;
  seen->push_back(obj);
  return false;
}

// The widget's type, or -1 when its field tree is damaged (a Parent loop).
int SafeWidgetType(fz_context* ctx, pdf_annot* w) {
  int type = -1;
  fz_try(ctx) type = pdf_widget_type(ctx, w);
  fz_catch(ctx) type = -1;
  return type;
}

int WidgetKind(int type) {
  switch (type) {
    case PDF_WIDGET_TYPE_CHECKBOX: return VK_PDF_FIELD_CHECKBOX;
    case PDF_WIDGET_TYPE_RADIOBUTTON: return VK_PDF_FIELD_RADIO;
    case PDF_WIDGET_TYPE_TEXT: return VK_PDF_FIELD_TEXT;
    case PDF_WIDGET_TYPE_LISTBOX: return VK_PDF_FIELD_LISTBOX;
    case PDF_WIDGET_TYPE_COMBOBOX: return VK_PDF_FIELD_COMBOBOX;
    default: return -1;
  }
}

// Display texts, export values and the first 100 short texts of the
// options; the count of options.
int get_choice_options(fz_context* ctx, pdf_obj* field, char** display, char** exported) {
  pdf_obj* head = pdfengine::find_field_named_ancestor(ctx, field);
  pdf_obj* opt = pdf_dict_get(ctx, head ? head : field, PDF_NAME(Opt));
  const int n = pdf_array_len(ctx, opt);
  if (!display || n <= 0) return n;
  for (int i = 0; i < n; ++i) {
    pdf_obj* entry = pdf_array_get(ctx, opt, i);
    if (pdf_is_array(ctx, entry)) {
      const int len = pdf_array_len(ctx, entry);
      if (len >= 2) display[i] = StringObjectText(ctx, pdf_array_get(ctx, entry, len - 1));
      if (len >= 1 && exported) exported[i] = StringObjectText(ctx, pdf_array_get(ctx, entry, 0));
    } else if (pdf_is_string(ctx, entry)) {
      display[i] = StringObjectText(ctx, entry);
    }
  }
  return n;
}

// The selected values (V): their count, and up to 20 copies cut to 99 bytes.
int get_choice_values(fz_context* ctx, pdf_obj* field, std::vector<std::string>* copies) {
  pdf_obj* head = pdfengine::find_field_named_ancestor(ctx, field);
  pdf_obj* v = pdf_dict_get(ctx, head ? head : field, PDF_NAME(V));
  auto copy = [&](pdf_obj* s) {
    if (!copies || copies->size() >= size_t(kValueSlots) || !pdf_is_string(ctx, s)) return;
    char* text = StringObjectText(ctx, s);
    std::string t = text ? text : "";
    free(text);
    if (t.size() > kSlotBytes - 1) t.resize(kSlotBytes - 1);
    copies->push_back(t);
  };
  if (pdf_is_string(ctx, v)) {
    copy(v);
    return 1;
  }
  if (!pdf_is_array(ctx, v)) return 0;
  const int n = pdf_array_len(ctx, v);
  for (int i = 0; i < n; ++i) {
    pdf_obj* e = pdf_array_get(ctx, v, i);
    copy(pdf_is_array(ctx, e) ? pdf_array_get(ctx, e, 1) : e);
  }
  return n;
}

void get_field_text_style(fz_context* ctx, pdf_document* doc, pdf_obj* field, PdfEngineFormField* item) {
  pdf_obj* da = pdf_dict_get_inheritable(ctx, field, PDF_NAME(DA));
  if (!da) da = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DA");
  item->alignment = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(Q)));
  const char* text = pdf_to_str_buf(ctx, da);
  if (!text || !*text) return;
  const char* font = nullptr;
  float size = 0, color[4] = {0, 0, 0, 0};
  int n = 0;
  fz_try(ctx) {
    pdf_parse_default_appearance(ctx, text, &font, &size, &n, color);
    if (font) {
      strncpy(item->fontName, font, sizeof(item->fontName) - 1);
      item->fontName[sizeof(item->fontName) - 1] = 0;
    }
    item->fontSize = std::isfinite(size) && std::fabs(size) < 1e6f ? int32_t(size) : 0;
  }
  fz_catch(ctx) {}
}

// The widget's normal-appearance state names: the first not "off", or the last.
char* ExportStateName(fz_context* ctx, pdf_obj* widget) {
  pdf_obj* normal = pdf_dict_getp(ctx, widget, "AP/N");
  const int n = pdf_dict_len(ctx, normal);
  const char* chosen = nullptr;
  for (int i = 0; i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, normal, i);
    if (!pdf_is_name(ctx, key)) continue;
    chosen = pdf_to_name(ctx, key);
    if (fz_strcasecmp(chosen, "off") != 0) break;
  }
  if (!chosen || !*chosen) return nullptr;
  return pdfengine::field_text_to_utf8(chosen, strlen(chosen));
}

struct PageScratch {
  char lastButton[kButtonNameBytes] = {};
};

void FillCommon(fz_context* ctx, pdf_document* doc, pdf_annot* annot, int pageNumber, PdfEngineFormField* item) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  item->structSize = sizeof(PdfEngineFormField);
  const fz_rect r = pdf_bound_widget(ctx, annot);
  item->rect[0] = r.x0, item->rect[1] = r.y0, item->rect[2] = r.x1, item->rect[3] = r.y1;
  item->page = pageNumber;
  item->name = pdfengine::build_field_full_name(ctx, obj, "T", ';');
  item->alternateName = pdfengine::build_field_full_name(ctx, obj, "TU", '_');
  item->mappingName = pdfengine::build_field_full_name(ctx, obj, "TM", ';');
  item->valueCount = item->selectedCount = item->isOn = item->group = -1;
  item->fieldFlags = pdf_field_flags(ctx, obj);
  item->annotationFlags = pdf_dict_get_int(ctx, obj, PDF_NAME(F));
  pdf_obj* mk = pdf_dict_get(ctx, obj, PDF_NAME(MK));
  if (pdf_obj* bg = pdf_dict_get(ctx, mk, PDF_NAME(BG))) pdfengine::color_array_to_rgb(ctx, bg, &item->backgroundColor, &item->hasBackground);
  pdf_obj* bs = pdf_dict_get(ctx, obj, PDF_NAME(BS));
  pdf_obj* w = pdf_dict_get(ctx, bs, PDF_NAME(W));
  const double width = w ? pdf_to_real(ctx, w) : 1.0;
  item->borderWidth = std::isfinite(width) && std::fabs(width) < 1e9 ? int32_t(width) : 0;
  pdf_obj* bc = pdf_dict_get(ctx, mk, PDF_NAME(BC));
  pdf_obj* style = pdf_dict_get(ctx, bs, PDF_NAME(S));
  if (width == 0)
    item->borderStyle = 5;
  else if (!style)
    item->borderStyle = bc ? 0 : 5;
  else if (pdf_name_eq(ctx, style, PDF_NAME(D)))
    item->borderStyle = 1;
  else if (pdf_name_eq(ctx, style, PDF_NAME(B)))
    item->borderStyle = 2;
  else if (pdf_name_eq(ctx, style, PDF_NAME(I)))
    item->borderStyle = 3;
  else if (pdf_name_eq(ctx, style, PDF_NAME(U)))
    item->borderStyle = 4;
  if (bc) pdfengine::color_array_to_rgb(ctx, bc, &item->borderColor, nullptr);
  get_field_text_style(ctx, doc, obj, item);
  if (pdf_obj* rot = pdf_dict_get(ctx, mk, PDF_NAME(R))) item->rotation = pdf_to_int(ctx, rot);
}

void FillText(fz_context* ctx, pdf_annot* annot, PdfEngineFormField* item) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  item->kind = VK_PDF_FIELD_TEXT;
  item->contentType = pdf_text_widget_format(ctx, annot);
  pdf_obj* maxLen = pdf_dict_get_inheritable(ctx, obj, PDF_NAME(MaxLen));
  item->maxLength = pdf_is_int(ctx, maxLen) ? pdf_to_int(ctx, maxLen) : 0;
  const char* text = pdf_field_value(ctx, obj);
  if (!text) return;
  std::string value = text;
  if (value.empty()) return;  // an empty text counts as no value
  if (value.find('\n') == std::string::npos) std::replace(value.begin(), value.end(), '\r', '\n');
  item->values = static_cast<char**>(calloc(1, sizeof(char*)));
  if (!item->values) fz_throw(ctx, FZ_ERROR_MEMORY, "field value");
  item->valueCount = 1;
  item->values[0] = pdfengine::field_text_to_utf8(value.data(), value.size());
}

void FillButton(fz_context* ctx, pdf_annot* annot, int kind, int* group, PageScratch* scratch,
                PdfEngineFormField* item) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  item->kind = kind;
  pdf_obj* as = pdf_dict_get(ctx, obj, PDF_NAME(AS));
  item->isOn = as && !pdf_name_eq(ctx, as, PDF_NAME(Off)) ? 1 : 0;
  if (item->name) {
    if (strncasecmp(item->name, scratch->lastButton, kButtonNameBytes - 1) != 0) {
      strncpy(scratch->lastButton, item->name, kButtonNameBytes - 1);
      ++*group;
    }
    item->group = *group;
  }
  char* state = ExportStateName(ctx, obj);
  if (!state) return;
  item->exportValues = static_cast<char**>(calloc(1, sizeof(char*)));
  if (!item->exportValues) {
    free(state);
    fz_throw(ctx, FZ_ERROR_MEMORY, "export value");
  }
  item->exportValues[0] = state;
  item->valueCount = 1;
}

void FillChoice(fz_context* ctx, pdf_annot* annot, int kind, PdfEngineFormField* item) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  item->kind = kind;
  const int n = get_choice_options(ctx, obj, nullptr, nullptr);
  item->valueCount = n;
  if (n > 0) {
    item->values = static_cast<char**>(calloc(size_t(n), sizeof(char*)));
    item->exportValues = static_cast<char**>(calloc(size_t(n), sizeof(char*)));
    if (!item->values || !item->exportValues) fz_throw(ctx, FZ_ERROR_MEMORY, "options");
    get_choice_options(ctx, obj, item->values, item->exportValues);
    if (!item->exportValues[0]) {
      for (int i = 1; i < n; ++i) free(item->exportValues[i]);
      free(item->exportValues);
      item->exportValues = nullptr;
    }
  }
  const int selected = get_choice_values(ctx, obj, nullptr);
  item->selectedCount = selected;
  if (selected <= 0) return;
  std::vector<std::string> copies;
  get_choice_values(ctx, obj, &copies);
  item->selectedValues = static_cast<char**>(calloc(size_t(selected), sizeof(char*)));
  if (!item->selectedValues) fz_throw(ctx, FZ_ERROR_MEMORY, "selected values");
  // Only the copied values (at most 20) are read, however many V holds.
  for (size_t i = 0; i < copies.size() && i < size_t(selected); ++i) {
    if (copies[i].empty()) continue;
    const char* text = copies[i].c_str();
    for (int k = 0; item->exportValues && k < n; ++k)
      if (item->exportValues[k] && item->values[k] && strcmp(item->exportValues[k], text) == 0) {
        text = item->values[k];
        break;
      }
    item->selectedValues[i] = CopyBytes(text, strlen(text));
  }
}

void FreeItem(PdfEngineFormField* item) {
  free(item->name);
  free(item->mappingName);
  free(item->alternateName);
  for (int i = 0; item->values && i < item->valueCount; ++i) free(item->values[i]);
  for (int i = 0; item->exportValues && i < item->valueCount; ++i) free(item->exportValues[i]);
  for (int i = 0; item->selectedValues && i < item->selectedCount; ++i) free(item->selectedValues[i]);
  free(item->values);
  free(item->exportValues);
  free(item->selectedValues);
  memset(item, 0, sizeof(*item));
}

// One record; a damaged field keeps what was read before the damage.
// False only when memory ran out.
bool FillRecord(fz_context* ctx, pdf_document* doc, pdf_annot* w, int kind, int pageNumber, int* group,
                PageScratch* scratch, PdfEngineFormField* item) {
  bool ok = true;
  fz_try(ctx) {
    FillCommon(ctx, doc, w, pageNumber, item);
    if (kind == VK_PDF_FIELD_TEXT)
      FillText(ctx, w, item);
    else if (kind <= VK_PDF_FIELD_RADIO)
      FillButton(ctx, w, kind, group, scratch, item);
    else
      FillChoice(ctx, w, kind, item);
  }
  fz_catch(ctx) ok = fz_caught(ctx) != FZ_ERROR_MEMORY;
  return ok;
}

// Appends the records of one page's fields: 1, or -1 when the array cannot grow.
int collect_page_form_fields(fz_context* ctx, pdf_document* doc, pdf_page* page, int pageNumber, int* group,
                             PdfEngineFormFieldList* list) {
  int accepted = 0;
  for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w))
    if (WidgetKind(SafeWidgetType(ctx, w)) >= 0) ++accepted;
  if (accepted == 0) return VK_SUCCESS;
  const size_t old = size_t(list->count);
  auto* grown = static_cast<PdfEngineFormField*>(realloc(list->items, (old + accepted) * sizeof(PdfEngineFormField)));
  if (!grown) {
    V_PdfEngineFreeFormFields(list);
    return VK_ERR_NO_MEMORY;
  }
  memset(grown + old, 0, accepted * sizeof(PdfEngineFormField));
  list->items = grown;
  PageScratch scratch;
  for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
    const int kind = WidgetKind(SafeWidgetType(ctx, w));
    if (kind < 0) continue;
    PdfEngineFormField* item = &list->items[list->count];
    ++list->count;  // counted first so a failure part way still frees it
    if (!FillRecord(ctx, doc, w, kind, pageNumber, group, &scratch, item)) fz_throw(ctx, FZ_ERROR_MEMORY, "field record");
  }
  return VK_SUCCESS;
}

struct WidgetEntry {
  pdf_annot* widget;
  int type;
  std::string name;
};

// Sets a button field to the state (null: off) and each widget's AS to it
// where the widget has that appearance.
void SetButtonState(fz_context* ctx, pdf_document* doc, pdf_obj* widget, const char* state) {
  pdf_obj* head = pdfengine::find_field_named_ancestor(ctx, widget);
  if (!head) head = widget;
  v_pdf_set_field_value(ctx, doc, widget, state ? state : "Off");
  pdf_obj* name = pdf_new_name(ctx, state ? state : "Off");
  fz_try(ctx) {
    std::vector<pdf_obj*> stack{head}, seen;
    while (!stack.empty() && seen.size() < 100000) {
      pdf_obj* node = stack.back();
      stack.pop_back();
      if (ObjectSeen(&seen, node)) continue;
      pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      if (pdf_is_array(ctx, kids)) {
        for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) stack.push_back(pdf_array_get(ctx, kids, i));
        continue;
      }
      const bool has = pdf_dict_get(ctx, pdf_dict_getp(ctx, node, "AP/N"), name) != nullptr;
      pdf_dict_put(ctx, node, PDF_NAME(AS), has ? name : PDF_NAME(Off));
    }
  }
  fz_always(ctx) pdf_drop_obj(ctx, name);
  fz_catch(ctx) fz_rethrow(ctx);
}

void RegenerateAppearance(fz_context* ctx, pdf_document* doc, pdf_annot* annot, int type) {
  if (type == PDF_WIDGET_TYPE_TEXT) {
    update_text_appearance(ctx, doc, annot, nullptr);
  } else if (type == PDF_WIDGET_TYPE_LISTBOX) {
    update_listbox_appearance(ctx, doc, annot);
  } else if (type == PDF_WIDGET_TYPE_COMBOBOX) {
    update_combobox_appearance(ctx, doc, annot);
  } else {
    pdf_dirty_annot(ctx, annot);
    pdf_update_annot(ctx, annot);
  }
}

// Applies one record to one widget: 1 or the image placement's status.
int ApplyRecord(fz_context* ctx, pdf_document* doc, pdf_page* page, const WidgetEntry& entry,
                const PdfEngineFormField& item) {
  pdf_obj* obj = pdf_annot_obj(ctx, entry.widget);
  const char* first = item.values && item.valueCount > 0 ? item.values[0] : nullptr;
  const char* firstExport = item.exportValues && item.valueCount > 0 ? item.exportValues[0] : nullptr;
  switch (entry.type) {
    case PDF_WIDGET_TYPE_CHECKBOX:
    case PDF_WIDGET_TYPE_RADIOBUTTON:
      if (item.isOn != 1) {
        if (first)
          SetButtonState(ctx, doc, obj, first);
        else if (entry.type == PDF_WIDGET_TYPE_CHECKBOX)
          SetButtonState(ctx, doc, obj, nullptr);
      } else if (firstExport) {
        SetButtonState(ctx, doc, obj, firstExport);
      }
      return VK_SUCCESS;
    case PDF_WIDGET_TYPE_LISTBOX:
    case PDF_WIDGET_TYPE_COMBOBOX: {
      if (!item.selectedValues || item.selectedCount <= 0 || !item.selectedValues[0]) return VK_SUCCESS;
      std::vector<const char*> chosen;
      for (int i = 0; i < item.selectedCount; ++i) {
        const char* v = item.selectedValues[i];
        if (!v) continue;
        if (entry.type == PDF_WIDGET_TYPE_LISTBOX && item.values && item.exportValues)
          for (int k = 0; k < item.valueCount; ++k)
            if (item.values[k] && item.exportValues[k] && strcmp(item.values[k], v) == 0) {
              v = item.exportValues[k];
              break;
            }
        chosen.push_back(v);
      }
      v_pdf_choice_widget_set_value(ctx, doc, obj, int(chosen.size()), chosen.data());
      return VK_SUCCESS;
    }
    default:
      if (!first) {
        v_pdf_set_field_value(ctx, doc, obj, "");
      } else if (item.contentType != VK_PDF_FIELD_CONTENT_IMAGE) {
        v_pdf_set_field_value(ctx, doc, obj, first);
      } else {
        const fz_rect r = pdf_bound_widget(ctx, entry.widget);
        return pdfengine::place_image_file_on_page(ctx, doc, page, first, &r);
      }
      return VK_SUCCESS;
  }
}

// Fills the fields of one loaded page from the list: 1, or a status.
int FillPage(fz_context* ctx, pdf_document* doc, pdf_page* page, const PdfEngineFormFieldList* list) {
  std::vector<WidgetEntry> table;
  for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
    char* name = pdfengine::build_field_full_name(ctx, pdf_annot_obj(ctx, w), "T", ';');
    std::string n = name ? name : "";
    free(name);
    if (n.size() > 1023) n.resize(1023);
    table.push_back({w, SafeWidgetType(ctx, w), n});
  }
  for (int i = 0; i < list->count; ++i) {
    const PdfEngineFormField& item = list->items[i];
    if (!item.name) continue;
    for (const WidgetEntry& entry : table) {
      if (entry.name != item.name) continue;
      const int status = ApplyRecord(ctx, doc, page, entry, item);
      if (status != VK_SUCCESS) return status;
    }
  }
  for (const WidgetEntry& entry : table) {
    pdf_obj* obj = pdf_annot_obj(ctx, entry.widget);
    if (!v_pdf_needs_regeneration(ctx, doc, obj)) continue;
    v_pdf_clear_regeneration(ctx, doc, obj);
    if (entry.type == PDF_WIDGET_TYPE_CHECKBOX || entry.type == PDF_WIDGET_TYPE_RADIOBUTTON) continue;
    RegenerateAppearance(ctx, doc, entry.widget, entry.type);
  }
  return VK_SUCCESS;
}

}  // namespace pdf_engine_forms_detail

namespace pdfengine {

namespace fmd = pdf_engine_forms_detail;

bool has_utf16_bom(const char* text, size_t length) {
  if (!text || length < 2) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  return (b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE);
}

char* utf16_bom_text_to_utf8(const char* text, size_t length, size_t* outLength) {
  if (!has_utf16_bom(text, length) || length < 4) return nullptr;
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  const bool big = b[0] == 0xFE;
  const size_t count = (length - 2) / 2;
  std::vector<uint16_t> units(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = b + 2 + 2 * i;
    units[i] = big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  return utf16_units_to_utf8(units.data(), count, outLength);
}

char* utf16_units_to_utf8(const uint16_t* units, size_t count, size_t* outLength) {
  char* out = static_cast<char*>(malloc(count * 3 + 1));
  if (!out) return nullptr;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    at += size_t(fz_runetochar(out + at, int(c)));
  }
  out[at] = 0;
  if (outLength) *outLength = at;
  return out;
}

char* field_text_to_utf8(const char* text, size_t length) {
  if (!text) return nullptr;
  if (has_utf16_bom(text, length)) {
    char* converted = utf16_bom_text_to_utf8(text, length, nullptr);
    return converted ? converted : fmd::CopyBytes("", 0);
  }
  // UTF-8 rune by rune: invalid bytes become U+FFFD.
  std::string out;
  const std::string in(text, length);
  for (size_t i = 0; i < in.size();) {
    int rune = 0;
    const int used = fz_chartorune(&rune, in.c_str() + i);
    if (used <= 0) break;
    char buf[8];
    out.append(buf, size_t(fz_runetochar(buf, rune)));
    i += size_t(used);
  }
  return fmd::CopyBytes(out.data(), out.size());
}

pdf_obj* find_field_named_ancestor(fz_context* ctx, pdf_obj* field) {
  std::vector<pdf_obj*> seen;
  for (pdf_obj* f = field; pdf_is_dict(ctx, f) && seen.size() < size_t(kMaxFieldChain);
       f = pdf_dict_get(ctx, f, PDF_NAME(Parent))) {
    if (fmd::ObjectSeen(&seen, f)) break;
    if (pdf_dict_get(ctx, f, PDF_NAME(T))) return f;
  }
  return nullptr;
}

char* build_field_full_name(fz_context* ctx, pdf_obj* field, const char* key, char separator) {
  std::vector<std::string> parts;
  std::vector<pdf_obj*> seen;
  bool any = false;
  for (pdf_obj* f = field; pdf_is_dict(ctx, f) && seen.size() < size_t(kMaxFieldChain);
       f = pdf_dict_get(ctx, f, PDF_NAME(Parent))) {
    if (fmd::ObjectSeen(&seen, f)) break;
    pdf_obj* value = pdf_dict_gets(ctx, f, key);
    if (!pdf_is_string(ctx, value)) continue;
    any = true;
    const char* bytes = pdf_to_str_buf(ctx, value);
    const size_t n = pdf_to_str_len(ctx, value);
    std::string part;
    if (has_utf16_bom(bytes, n)) {
      char* text = utf16_bom_text_to_utf8(bytes, n, nullptr);
      if (text) part = text;
      free(text);
    } else {
      part.assign(bytes, n);
    }
    if (separator == '_') {
      const size_t cut = part.find('_');
      if (cut != std::string::npos && cut > 0) part.resize(cut);
    } else if (separator == ';') {
      const size_t a = part.find(';');
      if (a != std::string::npos) {
        const size_t b = part.find(';', a + 1);
        part = part.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
      }
    }
    parts.push_back(part);
  }
  if (!any) return nullptr;
  std::string joined;
  for (size_t i = parts.size(); i-- > 0;) {
    if (!joined.empty() || i + 1 < parts.size()) joined += '.';
    joined += parts[i];
  }
  return fmd::CopyBytes(joined.data(), joined.size());
}

void color_array_to_rgb(fz_context* ctx, pdf_obj* array, uint32_t* color, int32_t* flag) {
  const int n = pdf_array_len(ctx, array);
  if (n != 1 && n != 3 && n != 4) return;
  auto component = [&](int i) -> uint32_t {
    const float v = pdf_to_real(ctx, pdf_array_get(ctx, array, i)) * 255.0f;
    return v <= 0 || !std::isfinite(v) ? 0u : v >= 255 ? 255u : uint32_t(v);
  };
  const uint32_t r = component(0), g = n == 1 ? r : component(1), b = n == 1 ? r : component(2);
  *color = r | g << 8 | b << 16;
  if (flag) *flag = 1;
}

}  // namespace pdfengine

namespace fmd = pdf_engine_forms_detail;
using pdfengine::WriterEntry;

VK_API(int) V_PdfEngineLoadFormFields(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                      void* passwordUser, PdfEngineFormFieldList* list, int32_t firstPage,
                                      int32_t lastPage) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!list) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NULL_POINTER;
  }
  int first = firstPage, last = lastPage;
  WriterEntry entry;
  const int status = entry.Open(file, password, passwordUser, &first, &last);
  // The open status, not success, when the document cannot be read.
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  list->structSize = sizeof(PdfEngineFormFieldList);
  list->items = nullptr;
  list->count = 0;
  int group = 0;
  int result = VK_SUCCESS;
  bool stopped = false;
  for (int index = first; index <= last; ++index) {
    if ((result = v_pdf_stop_status()) != VK_SUCCESS) {
      stopped = true;
      break;
    }
    fz_page* page = pdfengine::LoadPageWithFlags(ctx, entry.doc, index, 0);
    if (!page) {
      result = VK_FALSE_OR_NOT_FOUND;
      break;
    }
    fz_try(ctx) fmd::collect_page_form_fields(ctx, entry.doc, reinterpret_cast<pdf_page*>(page), index + 1, &group,
                                              list);
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) {
      if (v_pdf_status_from_error(ctx) == VK_ERR_NO_MEMORY) {
        result = VK_ERR_NO_MEMORY;
        break;
      }
    }
  }
  if (result == VK_ERR_NO_MEMORY || stopped) V_PdfEngineFreeFormFields(list);
  return result;
}

VK_API(int) V_PdfEngineFillFormFields(PdfEngineFileObject* file, const char* outputPath,
                                      PdfEnginePasswordCallback password, void* passwordUser,
                                      const PdfEngineDocumentProperties* properties, int32_t version,
                                      PdfEngineFormFieldList* list) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!list || !list->items || list->count < 1 || !outputPath || !*outputPath) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  WriterEntry entry;
  int status = entry.Open(file, password, passwordUser, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  status = entry.InstallFonts();
  if (status != VK_SUCCESS) return status;
  int pages = 0;
  fz_try(ctx) pages = pdf_count_pages(ctx, doc);
  fz_catch(ctx) pages = 0;
  for (int index = 0; index < pages && status == VK_SUCCESS; ++index) {
    fz_page* page = pdfengine::LoadPageWithFlags(ctx, doc, index, 0);
    if (!page) return VK_FALSE_OR_NOT_FOUND;
    fz_try(ctx) status = fmd::FillPage(ctx, doc, reinterpret_cast<pdf_page*>(page), list);
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  }
  if (status != VK_SUCCESS) return status;
  fz_try(ctx) pdfengine::WriteDocumentProperties(ctx, doc, properties);
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (status != VK_SUCCESS) return status;
  pdfengine::ApplyVersionArgument(doc, version);
  pdfengine::EngineSaveOptions options{};
  options.compress = 1;
  return pdfengine::SaveEngineDocument(ctx, doc, outputPath, &options);
}

VK_API(void) V_PdfEngineFreeFormFields(PdfEngineFormFieldList* list) {
  if (!list || !list->items) return;
  for (int i = 0; i < list->count; ++i) fmd::FreeItem(&list->items[i]);
  free(list->items);
  list->items = nullptr;
  list->count = 0;
}
