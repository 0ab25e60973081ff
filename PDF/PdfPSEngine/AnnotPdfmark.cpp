// Annotation appearances as pdfmark text: every object behind an AP
// dictionary defined with /OBJ, filled with /PUT and closed with /CLOSE;
// deferred objects (subset fonts) written by a later pass.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <string>

#include "DocWrt/AccountedBuffer.h"
#include "DocWrt/AccountedBufferText.h"
#include "PdfAdaptations.h"
#include "PdfAnnotFonts.h"
#include "PdfAnnotSession.h"
#include "PdfAnnotSessionState.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace annot_pdfmark_detail {

using pdfengine::PdfAppearanceSession;

constexpr size_t kChunk = 0x1000000;
// Direct objects nest this deep at most before the writer gives up.
constexpr int kDepthLimit = 200;
constexpr char kFlatTag[9] = "V_APFLT\n";

struct Writer {
  fz_context* ctx;
  PdfAppearanceSession* owner;  // the session whose document holds the objects
  PdfAppearanceSession* list;   // the session whose list names them
  AccountedBuffer* out;
  int depth = 0;
};

bool Put(Writer& w, const char* text) { return PdfMark::AppendString(w.out, text) == 1; }
template <typename... A>
bool PutF(Writer& w, const char* format, A... values) {
  return PdfMark::AppendFormat(w.out, format, values...) == 1;
}

bool IsPrivateKey(const char* key) {
  return !strcmp(key, "VUsedGlyphListKey") || !strcmp(key, "VWriteAnnotFlagKey") ||
         !strcmp(key, "VSerializedNameKey");
}

bool WriteObject(Writer& w, pdf_obj* obj, const std::string& prefix, int parent);

bool WriteDictBody(Writer& w, pdf_obj* dict, const std::string& prefix, int number, bool omitLength) {
  fz_context* ctx = w.ctx;
  const int n = pdf_dict_len(ctx, dict);
  const bool lines = n > 2;
  const char* separator = lines ? "\n" : " ";
  if (!Put(w, lines ? "<< \n" : "<< ")) return false;
  for (int i = 0; i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, dict, i);
    const char* keyText = pdf_is_name(ctx, key) ? pdf_to_name(ctx, key) : nullptr;
    if (keyText && ((omitLength && !strcmp(keyText, "Length")) || IsPrivateKey(keyText))) continue;
    if (!WriteObject(w, key, prefix + ".key" + std::to_string(i), number) || !Put(w, " ")) return false;
    const std::string valuePrefix = prefix + "." + (keyText ? keyText : "val" + std::to_string(i));
    if (!WriteObject(w, pdf_dict_get_val(ctx, dict, i), valuePrefix, number) || !Put(w, separator)) return false;
  }
  return Put(w, lines ? ">>\n" : ">> ");
}

bool WriteStreamData(Writer& w, const std::string& name, const unsigned char* bytes, size_t length) {
  return PutF(w, "[ {%s} ", name.c_str()) && PdfMark::AppendPdfString(w.out, bytes, length) == 1 &&
         Put(w, " /PUT pdfmark\n");
}

bool WriteStreamContents(Writer& w, pdf_obj* obj, const std::string& name) {
  fz_context* ctx = w.ctx;
  fz_buffer* data = nullptr;
  fz_var(data);
  fz_try(ctx) { data = pdf_load_raw_stream(ctx, obj); }
  fz_catch(ctx) { return false; }
  unsigned char* bytes = nullptr;
  const size_t length = fz_buffer_storage(ctx, data, &bytes);
  bool ok = true;
  size_t at = 0;
  do {
    const size_t piece = length - at < kChunk ? length - at : kChunk;
    ok = WriteStreamData(w, name, bytes + at, piece);
    at += piece;
  } while (ok && at < length);
  fz_drop_buffer(ctx, data);
  return ok && PutF(w, "[ {%s} /CLOSE pdfmark\n", name.c_str());
}

// Entries keep the reference (streams are known by it); identity is the
// object it resolves to.
const pdfengine::DeferredObject* FindEntry(fz_context* ctx, PdfAppearanceSession* list, pdf_obj* resolved) {
  for (const pdfengine::DeferredObject& entry : list->deferred)
    if (pdf_resolve_indirect(ctx, entry.object) == resolved) return &entry;
  return nullptr;
}

bool WriteNamedObject(Writer& w, pdf_obj* obj, const std::string& prefix, int number, int flags) {
  fz_context* ctx = w.ctx;
  const bool stream = pdf_is_stream(ctx, obj);
  pdf_obj* stored = pdf_dict_gets(ctx, obj, "VSerializedNameKey");
  std::string name = pdf_is_string(ctx, stored) && pdf_to_str_len(ctx, stored) > 0
                         ? std::string(pdf_to_str_buf(ctx, stored), pdf_to_str_len(ctx, stored))
                         : prefix + (stream ? ".stream" : ".dict");
  pdfengine::DeferredObject entry;
  {
    std::lock_guard<std::mutex> hold(w.owner->objectLock);
    entry.object = pdf_keep_obj(ctx, obj);
  }
  entry.name = name;
  entry.owner = w.owner;
  entry.flags = (flags & 2) ? 1 : 0;
  pdfengine::RetainAppearanceSession(w.owner);
  w.list->deferred.push_back(entry);
  pdf_dict_puts_drop(ctx, obj, "VSerializedNameKey", pdf_new_string(ctx, name.data(), name.size()));
  if (!PutF(w, "{%s}", name.c_str())) return false;
  if (!stream) {
    if (!PutF(w, "\n[ /_objdef {%s} /type /dict /OBJ pdfmark\n", name.c_str())) return false;
    if (flags & 2) return true;
  } else if (!PutF(w, "\n[ /_objdef {%s} /type /stream /OBJ pdfmark\n", name.c_str())) {
    return false;
  }
  if (!PutF(w, "[ {%s} ", name.c_str()) || !WriteDictBody(w, obj, name, number, true) || !Put(w, " /PUT pdfmark\n"))
    return false;
  return !stream || WriteStreamContents(w, obj, name);
}

bool WriteObject(Writer& w, pdf_obj* obj, const std::string& prefix, int parent) {
  fz_context* ctx = w.ctx;
  if (++w.depth > kDepthLimit) return false;
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{w.depth};
  if (pdf_is_dict(ctx, obj)) {
    const int number = pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0;
    pdf_obj* resolved = pdf_resolve_indirect(ctx, obj);
    const int flags = pdf_to_int(ctx, pdf_dict_gets(ctx, resolved, "VWriteAnnotFlagKey"));
    // Objects named already are referred to, before anything else: an
    // object holding itself would otherwise be written in place forever.
    if (number > 0) {
      if (const pdfengine::DeferredObject* entry = FindEntry(ctx, w.list, resolved))
        return PutF(w, "{%s}", entry->name.c_str());
    }
    if (number == parent) return WriteDictBody(w, resolved, prefix, number, false);
    if (number == 0 && !pdf_is_stream(ctx, obj) && !(flags & 1)) {
      pdf_obj* type = pdf_dict_get(ctx, resolved, PDF_NAME(Type));
      if (!pdf_name_eq(ctx, type, PDF_NAME(Font)) && !pdf_name_eq(ctx, type, PDF_NAME(FontDescriptor)))
        return WriteDictBody(w, resolved, prefix, number, false);
    }
    if (const pdfengine::DeferredObject* entry = FindEntry(ctx, w.list, resolved))
      return PutF(w, "{%s}", entry->name.c_str());
    return WriteNamedObject(w, obj, prefix, number, flags);
  }
  if (pdf_is_array(ctx, obj)) {
    const int own = pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0;
    if (!Put(w, "[")) return false;
    const int n = pdf_array_len(ctx, obj);
    for (int i = 0; i < n; ++i)
      if (!WriteObject(w, pdf_array_get(ctx, obj, i), prefix + "." + std::to_string(i), own) || !Put(w, " "))
        return false;
    return Put(w, "] ");
  }
  if (pdf_is_null(ctx, obj)) return Put(w, "null ");
  if (pdf_is_bool(ctx, obj)) return Put(w, pdf_to_bool(ctx, obj) ? "true " : "false ");
  if (pdf_is_int(ctx, obj)) return PutF(w, "%lld ", static_cast<long long>(pdf_to_int64(ctx, obj)));
  if (pdf_is_real(ctx, obj)) return PutF(w, "%f ", double(pdf_to_real(ctx, obj)));
  if (pdf_is_string(ctx, obj))
    return PdfMark::AppendPdfString(w.out, reinterpret_cast<const uint8_t*>(pdf_to_str_buf(ctx, obj)),
                                    pdf_to_str_len(ctx, obj)) == 1;
  if (pdf_is_name(ctx, obj)) return PutF(w, "/%s ", pdf_to_name(ctx, obj));
  return true;
}

int BufferStatus(AccountedBuffer* out) { return out->status < 0 ? out->status : 0; }

int DeferredPass(PdfAppearanceSession* session, AccountedBuffer* out) {
  for (const pdfengine::DeferredObject& entry : session->deferred) {
    if (!(entry.flags & 1)) continue;
    const int rc = v_subset_font(entry.owner->document.context, entry.owner->document.document, entry.object);
    if (rc != 1) fz_warn(entry.owner->document.context, "subset_obj_list: Warning! l_subset_font failed %d\n", rc);
  }
  // Writing a body names further objects, which grows the list: entries are
  // taken by index and copied, never held by reference across a write.
  for (size_t i = 0; i < session->deferred.size(); ++i) {
    if (!(session->deferred[i].flags & 1)) continue;
    session->deferred[i].flags |= 4;
    const std::string name = session->deferred[i].name;
    pdf_obj* object = session->deferred[i].object;
    PdfAppearanceSession* owner = session->deferred[i].owner;
    Writer w{owner->document.context, owner, session, out};
    const bool stream = pdf_is_stream(w.ctx, object);
    bool ok = false;
    fz_try(w.ctx) {
      ok = PutF(w, "[ {%s} ", name.c_str()) && WriteDictBody(w, object, name, 0, true) &&
           Put(w, " /PUT pdfmark\n") && (!stream || PutF(w, "[ {%s} /CLOSE pdfmark\n", name.c_str()));
    }
    fz_catch(w.ctx) { ok = false; }
    if (!ok) return BufferStatus(out);
  }
  return VK_SUCCESS;
}

}  // namespace annot_pdfmark_detail

namespace pdfengine {

namespace apd = annot_pdfmark_detail;

int WriteExistingAnnotationStream(PdfAppearanceSession* session, AccountedBuffer* out, const char* name,
                                  void* handle) {
  if (!out) return VK_ERR_NULL_POINTER;
  if (handle && !strncmp(static_cast<const char*>(handle), apd::kFlatTag, 8)) {
    return PdfMark::AppendString(out, static_cast<const char*>(handle) + 8) == 1 ? VK_SUCCESS : apd::BufferStatus(out);
  }
  if (!session) return VK_ERR_NULL_POINTER;
  if (!handle) return apd::DeferredPass(session, out);
  PdfAppearanceSession* owner = nullptr;
  pdf_obj* ap = AppearanceHandleObject(handle, &owner);
  if (!ap || !name) return VK_ERR_NULL_POINTER;
  apd::Writer w{owner->document.context, owner, session, out};
  bool ok = false;
  fz_try(w.ctx) { ok = apd::Put(w, "/AP ") && apd::WriteObject(w, ap, name, 0); }
  fz_catch(w.ctx) { ok = false; }
  if (!ok) return apd::BufferStatus(out);
  out->Terminate();
  return VK_SUCCESS;
}

// The pdfmark name of an item: "O", each character of its object reference
// as four hexadecimal digits, and a number unique to the call.
std::string FlatteningName(const char* reference) {
  std::string name = "O";
  char piece[16];
  for (const char* p = reference && *reference ? reference : "L"; *p; ++p) {
    snprintf(piece, sizeof piece, "%.4x", static_cast<unsigned char>(*p));
    name += piece;
  }
  snprintf(piece, sizeof piece, ".%x", static_cast<unsigned>(V_PdfGetUniqueIndex()));
  return name + piece;
}

void ReleaseObjectHandles(PdfEngineAnnotationList* list) {
  for (int i = 0; list && i < list->count; ++i) {
    void* handle = list->items[i].appearanceHandle;
    if (handle && AppearanceHandleObject(handle, nullptr)) {
      FreeAppearanceHandle(handle);
      list->items[i].appearanceHandle = nullptr;
    }
  }
}

int FlattenAnnotationAppearances(PdfEngineAnnotationList* list, int status) {
  if (status < 1) {
    ReleaseObjectHandles(list);
    return status;
  }
  if (!list || list->count < 1 || !list->items) return VK_SUCCESS;
  AccountedBuffer out;
  int result = VK_SUCCESS;
  for (int i = 0; i < list->count && result == VK_SUCCESS; ++i) {
    PdfEngineAnnotation& item = list->items[i];
    void* handle = item.appearanceHandle;
    if (!handle || !AppearanceHandleObject(handle, nullptr)) continue;
    PdfAppearanceSession* session = nullptr;
    result = StartAppearanceSession(&session);
    if (result != VK_SUCCESS) break;
    const std::string name = FlatteningName(item.objectRef);
    out.length = 0;
    result = WriteExistingAnnotationStream(session, &out, name.c_str(), handle);
    if (result == VK_SUCCESS) result = WriteExistingAnnotationStream(session, &out, nullptr, nullptr);
    StopAppearanceSession(session);
    if (result != VK_SUCCESS) break;
    FreeAppearanceHandle(handle);
    auto* flat = static_cast<char*>(V_LocalAlloc(8 + out.length + 1, 1, VK_SRC));
    if (flat) {
      memcpy(flat, apd::kFlatTag, 8);
      if (out.length) memcpy(flat + 8, out.Bytes(), out.length);
      flat[8 + out.length] = 0;
    }
    item.appearanceHandle = flat;
  }
  ReleaseObjectHandles(list);
  return result;
}

}  // namespace pdfengine
