// Embedded files with their collection fields, the bytes of one of them, the
// security settings, and the small text helpers these share.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineObjects.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_attachments_detail {

// Attachments bigger than this are refused rather than held in memory.
constexpr size_t kLargestAttachment = size_t(1) << 30;

struct EntryCollector {
  std::vector<pdf_obj*> files;
};

void CollectEntry(fz_context*, pdf_obj*, pdf_obj* value, int, void* user) {
  auto* c = static_cast<EntryCollector*>(user);
  if (c->files.size() < 100000) c->files.push_back(value);
}

void CollectEntries(fz_context* ctx, pdf_document* doc, EntryCollector* entries) {
  pdf_obj* tree = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/EmbeddedFiles");
  pdfengine::WalkNameTree(ctx, tree, 0, CollectEntry, entries);
}

// A kernel-allocated UTF-8 copy of a PDF text (null object: empty text).
char* KernelText(fz_context* ctx, pdf_obj* string) {
  const size_t capacity = pdf_text_capacity(ctx, string);
  char* text = static_cast<char*>(V_LocalAllocInit(1, capacity, VK_SRC));
  if (text) pdf_text_utf8(ctx, string, text, capacity);
  return text;
}

char* KernelCopy(const char* s) {
  const size_t n = strlen(s) + 1;
  char* text = static_cast<char*>(V_LocalAllocInit(1, n, VK_SRC));
  if (text) memcpy(text, s, n);
  return text;
}

const char* FieldTypeLetter(fz_context* ctx, pdf_obj* subtype) {
  const char* s = pdf_to_name(ctx, subtype);
  if (!strcmp(s, "D") || !strcmp(s, "ModDate") || !strcmp(s, "CreationDate")) return "D";
  if (!strcmp(s, "N") || !strcmp(s, "Size")) return "N";
  return "S";
}

// The entry's value of a collection field as text (kernel allocation).
char* FieldValue(fz_context* ctx, pdf_obj* value) {
  if (pdf_is_dict(ctx, value)) {
    char* prefix = KernelText(ctx, pdf_dict_get(ctx, value, PDF_NAME(P)));
    char* data = KernelText(ctx, pdf_dict_get(ctx, value, PDF_NAME(D)));
    char* joined = nullptr;
    if (prefix && data) {
      const size_t a = strlen(prefix), b = strlen(data);
      joined = static_cast<char*>(V_LocalAllocInit(1, a + b + 1, VK_SRC));
      if (joined) {
        memcpy(joined, prefix, a);
        memcpy(joined + a, data, b + 1);
      }
    }
    if (prefix) V_LocalFree(prefix, VK_SRC);
    if (data) V_LocalFree(data, VK_SRC);
    return joined;
  }
  if (pdf_is_number(ctx, value)) {
    char number[20];
    snprintf(number, sizeof number, "%d", pdf_to_int(ctx, value));
    return KernelCopy(number);
  }
  return KernelText(ctx, value);
}

void FreeFieldTexts(PdfEngineCollectionField* field) {
  if (field->name) V_LocalFree(field->name, VK_SRC);
  if (field->value) V_LocalFree(field->value, VK_SRC);
  if (field->type) V_LocalFree(field->type, VK_SRC);
  field->name = field->value = field->type = nullptr;
}

void FreeEmbeddedItems(PdfEngineList* list) {
  auto* items = static_cast<PdfEngineEmbeddedFile*>(list->items);
  for (int i = 0; items && i < list->count; ++i) {
    PdfEngineEmbeddedFile& item = items[i];
    for (int f = 0; item.fields && f < item.fieldCount; ++f) FreeFieldTexts(&item.fields[f]);
    if (item.fields) V_LocalFree(item.fields, VK_SRC);
    if (item.name) V_LocalFree(item.name, VK_SRC);
    if (item.description) V_LocalFree(item.description, VK_SRC);
  }
  if (items) V_LocalFree(items, VK_SRC);
  list->items = nullptr;
  list->count = 0;
}

// Fills one entry; false when an allocation failed.
bool FillEntry(fz_context* ctx, pdf_obj* attached, pdf_obj* schema, const std::vector<pdf_obj*>& keys,
               PdfEngineEmbeddedFile* item) {
  bool ok = true;
  pdf_obj* stream = pdf_dict_getp(ctx, attached, "EF/F");
  char reference[32];
  snprintf(reference, sizeof reference, " %d %d ", pdf_to_num(ctx, stream), pdf_to_gen(ctx, stream));
  memcpy(item->reference, reference, sizeof item->reference);
  item->reference[sizeof item->reference - 1] = 0;
  pdf_obj* name = pdf_dict_get(ctx, attached, PDF_NAME(UF));
  if (!pdf_is_string(ctx, name)) name = pdf_dict_get(ctx, attached, PDF_NAME(F));
  item->name = KernelText(ctx, name);
  item->description = KernelText(ctx, pdf_dict_get(ctx, attached, PDF_NAME(Desc)));
  ok = item->name && item->description;
  pdf_obj* params = pdf_dict_get(ctx, stream, PDF_NAME(Params));
  item->size = pdf_to_int64(ctx, pdf_dict_get(ctx, params, PDF_NAME(Size)));
  const char* created = pdf_to_text_string(ctx, pdf_dict_get(ctx, params, PDF_NAME(CreationDate)));
  const char* modified = pdf_to_text_string(ctx, pdf_dict_get(ctx, params, PDF_NAME(ModDate)));
  item->created = pdfengine::PdfDateToTime(strncmp(created, "D:", 2) == 0 ? created + 2 : created);
  item->modified = pdfengine::PdfDateToTime(strncmp(modified, "D:", 2) == 0 ? modified + 2 : modified);
  pdf_obj* values = pdf_dict_get(ctx, attached, PDF_NAME(CI));
  for (int f = 0; f < item->fieldCount; ++f) {
    PdfEngineCollectionField& field = item->fields[f];
    pdf_obj* def = pdf_dict_get(ctx, schema, keys[f]);
    field.name = KernelText(ctx, pdf_dict_get(ctx, def, PDF_NAME(N)));
    field.type = KernelCopy(FieldTypeLetter(ctx, pdf_dict_get(ctx, def, PDF_NAME(Subtype))));
    pdf_obj* visible = pdf_dict_get(ctx, def, PDF_NAME(V));
    field.visible = visible ? pdf_to_bool(ctx, visible) : 1;
    field.editable = pdf_to_bool(ctx, pdf_dict_get(ctx, def, PDF_NAME(E)));
    field.value = FieldValue(ctx, pdf_dict_get(ctx, values, keys[f]));
    if (!field.name || !field.type || !field.value) ok = false;
  }
  return ok;
}

}  // namespace pdf_engine_attachments_detail

namespace pdfengine {

namespace atd = pdf_engine_attachments_detail;

int GetEmbeddedFilesInfo(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                         PdfEngineList* list) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!list) return VK_ERR_INVALID_PARAMETER;
  EntryDocument entry;
  int status = entry.Open(file, password, user, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  atd::EntryCollector entries;
  std::vector<pdf_obj*> keys;
  PdfEngineList made = {list->structSize, 0, nullptr};
  fz_var(status);
  fz_try(ctx) {
    atd::CollectEntries(ctx, doc, &entries);
    pdf_obj* schema = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Collection/Schema");
    const int fieldCount = pdf_dict_len(ctx, schema);
    for (int i = 0; i < fieldCount; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, schema, i);
      if (!pdf_name_eq(ctx, key, PDF_NAME(Type))) keys.push_back(key);
    }
    const int n = static_cast<int>(entries.files.size());
    if (n > 0) {
      auto* items = static_cast<PdfEngineEmbeddedFile*>(V_LocalAllocInit(size_t(n), sizeof(PdfEngineEmbeddedFile), VK_SRC));
      if (!items) v_pdf_throw_status(ctx, VK_ERR_NO_MEMORY, "no memory");
      made.items = items;
      made.count = n;
      for (int i = 0; i < n; ++i) {
        items[i].number = i + 1;
        if (!keys.empty()) {
          items[i].fields = static_cast<PdfEngineCollectionField*>(
              V_LocalAllocInit(keys.size(), sizeof(PdfEngineCollectionField), VK_SRC));
          if (!items[i].fields) v_pdf_throw_status(ctx, VK_ERR_NO_MEMORY, "no memory");
          items[i].fieldCount = static_cast<int>(keys.size());
        }
      }
      for (int i = 0; i < n; ++i)
        if (!atd::FillEntry(ctx, entries.files[i], schema, keys, &items[i])) status = VK_ERR_NO_MEMORY;
    }
  }
  fz_catch(ctx) {
    status = v_pdf_status_from_error(ctx);
    atd::FreeEmbeddedItems(&made);
  }
  if (status == VK_SUCCESS && made.count > 0) {
    list->count = made.count;
    list->items = made.items;
  } else if (made.items) {
    if (status == VK_SUCCESS) status = VK_ERR_NO_MEMORY;
    atd::FreeEmbeddedItems(&made);
  }
  return status;
}

int ExtractEmbeddedFileBuffer(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, int number,
                              void** buffer, uint64_t* size) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  EntryDocument entry;
  int status = entry.Open(file, password, user, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  fz_buffer* data = nullptr;
  fz_var(data);
  fz_var(status);
  fz_try(ctx) {
    atd::EntryCollector entries;
    atd::CollectEntries(ctx, doc, &entries);
    pdf_obj* stream = number >= 1 && size_t(number) <= entries.files.size()
                          ? pdf_dict_getp(ctx, entries.files[size_t(number) - 1], "EF/F")
                          : nullptr;
    if (!pdf_is_stream(ctx, stream)) {
      status = VK_ERR_PDF_EMBEDDED_FILE;
    } else {
      bool tooLarge = false;
      data = ReadStreamBounded(ctx, stream, atd::kLargestAttachment, &tooLarge);
      if (buffer && size) {
        unsigned char* bytes = nullptr;
        const size_t n = fz_buffer_storage(ctx, data, &bytes);
        void* copy = V_LocalAlloc(1, n ? n : 1, VK_SRC);
        if (!copy) {
          status = VK_ERR_NO_MEMORY;
        } else {
          if (n) memcpy(copy, bytes, n);
          *buffer = copy;
          *size = n;
        }
      }
    }
  }
  fz_always(ctx) fz_drop_buffer(ctx, data);
  fz_catch(ctx) {
    status = v_pdf_status_from_error(ctx);
    if (status == VK_ERR_PDF_NO_PAGES) status = VK_ERR_MEMORY_LIMIT;
  }
  return status;
}

int ExtractSecurityInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                               PdfEngineSecurityInfo* info) {
  if (!file) return VK_ERR_NULL_POINTER;
  EntryDocument entry;
  int status = entry.Open(file, password, user, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  if (info) {
    fz_try(ctx) {
      if (!doc->crypt) {
        info->print = info->highQualityPrint = info->copy = info->modify = 1;
        info->annotate = info->assemble = info->fillForms = info->accessibility = 1;
      } else {
        memset(info, 0, sizeof *info);
        const char* method = pdf_crypt_method(ctx, doc->crypt);
        if (!strncmp(method, "RC4", 3))
          info->level = pdf_crypt_length(ctx, doc->crypt) >= 128 ? 1 : 0;
        else if (!strncmp(method, "AES", 3))
          info->level = 1;
        else
          info->level = 2;
        const int p = pdf_document_permissions(ctx, doc);
        const bool low = info->level == 0;
        info->print = (p & 4) != 0;
        info->copy = (p & 0x10) != 0;
        info->modify = (p & 8) != 0;
        info->annotate = (p & 0x20) != 0;
        info->fillForms = (p & 0x100) != 0 || low;
        // 40-bit handlers have no accessibility bit (bits 10 and up must be
        // set there): copying decides, as the edge case of the print-only
        // document expects.
        info->accessibility = low ? (p & 0x10) != 0 : (p & 0x200) != 0;
        info->assemble = (p & 0x400) != 0 || low;
        info->highQualityPrint = (p & 0x800) != 0 || low;
      }
    }
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  }
  return status;
}

void FreeEmbeddedFiles(PdfEngineList* list) {
  if (list) atd::FreeEmbeddedItems(list);
}

}  // namespace pdfengine

size_t pdf_text_capacity(fz_context* ctx, pdf_obj* string) {
  if (!pdf_is_string(ctx, string)) return 1;
  return strlen(pdf_to_text_string(ctx, string)) + 1;
}

size_t pdf_text_utf8(fz_context* ctx, pdf_obj* string, char* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  const char* text = pdf_is_string(ctx, string) ? pdf_to_text_string(ctx, string) : "";
  size_t n = strlen(text);
  if (n >= capacity) {
    n = capacity - 1;
    // Cut before a continuation byte's lead so no character is split.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  memcpy(out, text, n);
  out[n] = 0;
  return n;
}

void free_hyperlink_texts(PdfEngineHyperlinkList* list) {
  if (!list || !list->items) return;
  for (int i = 0; i < list->count; ++i) {
    for (int word : {6, 1}) {
      void* text = reinterpret_cast<void*>(static_cast<uintptr_t>(list->items[i][word]));
      if (text) {
        V_LocalFree(text, VK_SRC);
        list->items[i][word] = 0;
      }
    }
  }
}
