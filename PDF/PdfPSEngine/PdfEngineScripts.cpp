// Document JavaScript: the name tree read into name and script pairs, and
// written back (sorted) into a new document file.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineObjects.h"
#include "PdfEngineOutput.h"
#include "PdfEngineSave.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_scripts_detail {

// Scripts bigger than this are left out: a small stream may inflate to
// gigabytes.
constexpr size_t kLargestScript = size_t(16) << 20;

// State that ExtractJavaScripts passes through WalkNameTree to AddScript. The list belongs to the
// caller. A failure is kept in status because the walk ignores what the visitor does; later pairs
// are then skipped.
struct ScriptCollector {
  PdfEngineJavaScriptList* list;
  // Allocated slots in list->items; the public list records only how many are filled.
  int capacity = 0;
  int status = VK_SUCCESS;
};

// Makes room for one more script. The size of the current leaf serves as a hint: a first leaf of 5
// pairs allocates 0 + 5 + 10 = 15 slots, and the next growth comes when all 15 are filled. On
// failure the collector is left unchanged.
bool ReserveScripts(ScriptCollector* c, int pairs) {
  if (c->list->count + 1 <= c->capacity) return true;
  const int capacity = c->list->count + pairs + 10;
  void* grown = c->list->items ? V_LocalRealloc(c->list->items, size_t(capacity) * sizeof(PdfEngineJavaScript), VK_SRC)
                               : V_LocalAllocInit(size_t(capacity), sizeof(PdfEngineJavaScript), VK_SRC);
  if (!grown) return false;
  c->list->items = static_cast<PdfEngineJavaScript*>(grown);
  c->capacity = capacity;
  return true;
}

// Adds one name and script pair to the list. The script may be a stream or a string; another type
// leaves the buffer null, and the pair is dropped as empty.
void AddScript(fz_context* ctx, pdf_obj* name, pdf_obj* action, int pairs, ScriptCollector* c) {
  if (c->status != VK_SUCCESS) return;
  pdf_obj* js = pdf_dict_get(ctx, action, PDF_NAME(JS));
  fz_buffer* script = nullptr;
  fz_var(script);
  fz_try(ctx) {
    if (pdf_is_stream(ctx, js)) {
      bool tooLarge = false;
      // A stream above the limit raises an error, which the catch below treats like an unreadable
      // script, so tooLarge is not consulted here.
      script = pdfengine::ReadStreamBounded(ctx, js, kLargestScript, &tooLarge);
    } else if (pdf_is_string(ctx, js)) {
      script = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, js)),
                                              pdf_to_str_len(ctx, js));
    }
    const size_t nameLength = pdf_to_str_len(ctx, name);
    unsigned char* bytes = nullptr;
    const size_t scriptLength = script ? fz_buffer_storage(ctx, script, &bytes) : 0;
    // Pairs with an empty name or an empty script are not reported.
    if (nameLength > 0 && scriptLength > 0) {
      if (!ReserveScripts(c, pairs)) {
        c->status = VK_ERR_NO_MEMORY;
      } else {
        char* n = pdfengine::PdfStringToUtf8(reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, name)),
                                             nameLength);
        char* s = n ? pdfengine::PdfStringToUtf8(bytes, scriptLength) : nullptr;
        // s is null when either conversion failed, and free accepts a null n. The slot is written
        // only with both strings in hand, so the list holds no half-filled pair.
        if (!s) {
          free(n);
          c->status = VK_ERR_NO_MEMORY;
        } else {
          c->list->items[c->list->count].name = n;
          c->list->items[c->list->count].script = s;
          ++c->list->count;
        }
      }
    }
  }
  fz_always(ctx) fz_drop_buffer(ctx, script);
  fz_catch(ctx) {
    // An unreadable script is skipped; the others are kept.
    v_pdf_status_from_error(ctx);
  }
}

// Orders the entries by the bytes of their names, with a null name treated as empty, because a
// name tree must be stored in sorted order. Only the pointers move; the strings stay where they
// are.
void SortByName(std::vector<PdfEngineJavaScript>* items) {
  std::vector<PdfEngineJavaScript>& v = *items;
  // Insertion sort keeps equal names in the caller's order.
  for (size_t i = 1; i < v.size(); ++i) {
    PdfEngineJavaScript item = v[i];
    size_t j = i;
    while (j > 0 && strcmp(v[j - 1].name ? v[j - 1].name : "", item.name ? item.name : "") > 0) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = item;
  }
}

// Replaces the document's whole JavaScript tree with the given items, which must be sorted
// already. Library errors pass to the caller.
void SetJavaScriptNameTree(fz_context* ctx, pdf_document* doc, const std::vector<PdfEngineJavaScript>& items) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  pdf_obj* names = pdf_dict_get(ctx, root, PDF_NAME(Names));
  if (items.empty()) {
    // With nothing to write the JavaScript entry is removed, and the Names dictionary too if that
    // leaves it empty. Other name trees in it are kept.
    if (!names) return;
    pdf_dict_del(ctx, names, PDF_NAME(JavaScript));
    if (pdf_dict_len(ctx, names) == 0) pdf_dict_del(ctx, root, PDF_NAME(Names));
    return;
  }
  if (!pdf_is_dict(ctx, names)) names = pdf_dict_put_dict(ctx, root, PDF_NAME(Names), 1);
  // A new dictionary takes the place of the old tree, so former Kids nodes are no longer reached
  // from it.
  pdf_obj* tree = pdf_dict_put_dict(ctx, names, PDF_NAME(JavaScript), 1);
  // The tree is a single leaf: name and action alternate, two array entries per item, in the
  // layout WalkNameTree reads back.
  pdf_obj* array = pdf_dict_put_array(ctx, tree, PDF_NAME(Names), int(items.size() * 2));
  for (const PdfEngineJavaScript& item : items) {
    pdf_array_push_text_string(ctx, array, item.name ? item.name : "");
    pdf_obj* action = pdf_array_push_dict(ctx, array, 2);
    pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(JavaScript));
    pdf_dict_put_text_string(ctx, action, PDF_NAME(JS), item.script ? item.script : "");
  }
}


}  // namespace pdf_engine_scripts_detail

namespace pdfengine {

namespace scd = pdf_engine_scripts_detail;

// Reads a decoded stream in chunks and stops as soon as the limit would be passed, so the full
// size is never held in memory. The caller must drop the returned buffer. On an error, tooLarge
// tells the limit apart from other causes.
fz_buffer* ReadStreamBounded(fz_context* ctx, pdf_obj* stream, size_t limit, bool* tooLarge) {
  *tooLarge = false;
  fz_stream* stm = pdf_open_stream(ctx, stream);
  fz_buffer* buffer = nullptr;
  fz_var(buffer);
  fz_try(ctx) {
    buffer = fz_new_buffer(ctx, 4096);
    unsigned char chunk[8192];
    for (;;) {
      const size_t n = fz_read(ctx, stm, chunk, sizeof chunk);
      if (n == 0) break;
      // Tested before appending, so the buffer does not exceed the limit; a stream of exactly
      // limit bytes is accepted.
      if (buffer->len + n > limit) {
        *tooLarge = true;
        fz_throw(ctx, FZ_ERROR_GENERIC, "stream larger than allowed");
      }
      fz_append_data(ctx, buffer, chunk, n);
    }
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buffer);
    fz_rethrow(ctx);
  }
  return buffer;
}

// Visits the pairs of a name tree in stored order. The visitor also gets the number of pairs in
// the current leaf, which AddScript uses for sizing. A node that is not a dictionary, such as a
// missing tree, yields no visits.
void WalkNameTree(fz_context* ctx, pdf_obj* node, int depth, NameTreeVisitor visit, void* user) {
  // The mark is set last, so the other early returns leave none behind, and it ends trees whose
  // Kids lead back to a parent.
  if (!pdf_is_dict(ctx, node) || depth > kMaxWalkDepth || pdf_mark_obj(ctx, node)) return;
  fz_try(ctx) {
    pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
    if (pdf_is_array(ctx, names)) {
      // Two entries make a pair; an odd last entry is ignored, so 5 entries give 2 pairs. A node
      // with a Names array is a leaf, and its Kids are not read.
      const int n = pdf_array_len(ctx, names) / 2;
      for (int i = 0; i < n; ++i)
        visit(ctx, pdf_array_get(ctx, names, 2 * i), pdf_array_get(ctx, names, 2 * i + 1), n, user);
    } else {
      pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      const int n = pdf_array_len(ctx, kids);
      for (int i = 0; i < n; ++i) WalkNameTree(ctx, pdf_array_get(ctx, kids, i), depth + 1, visit, user);
    }
  }
  fz_always(ctx) pdf_unmark_obj(ctx, node);
  fz_catch(ctx) fz_rethrow(ctx);
}

// Returns a malloc string the caller must free, or null without memory. UTF-16 is recognised by
// its byte order mark, in either order; other bytes are copied unchanged.
char* PdfStringToUtf8(const unsigned char* bytes, size_t length) {
  const bool big = length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  const bool little = length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  if (!big && !little) {
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) return nullptr;
    memcpy(copy, bytes, length);
    copy[length] = 0;
    return copy;
  }
  // The two bytes of the mark are left out and an odd last byte is dropped: length 7 gives 2
  // units.
  const size_t units = (length - 2) / 2;
  // Three bytes per unit are enough: a single unit needs at most 3 in UTF-8, and a surrogate pair
  // needs 4 for its two units.
  char* out = static_cast<char*>(malloc(units * 3 + 1));
  if (!out) return nullptr;
  size_t at = 0;
  auto unit = [&](size_t i) -> uint32_t {
    const unsigned char* p = bytes + 2 + 2 * i;
    return big ? (uint32_t(p[0]) << 8 | p[1]) : (uint32_t(p[1]) << 8 | p[0]);
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = unit(i);
    // A high and a low surrogate join into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200
    // = 0x1F600. The second unit is then skipped.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner has no UTF-8 form and becomes the replacement character.
      c = 0xFFFD;
    }
    at += fz_runetochar(out + at, static_cast<int>(c));
  }
  out[at] = 0;
  return out;
}

// Fills the list with copies that outlive the document; the caller releases them with
// FreeJavaScriptList. A document without scripts gives success and an empty list.
int ExtractJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                       PdfEngineJavaScriptList* list) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!list) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  // Set before opening, so that the list is valid to free on each later failure.
  list->structSize = sizeof(PdfEngineJavaScriptList);
  list->itemSize = sizeof(PdfEngineJavaScript);
  list->count = 0;
  list->items = nullptr;
  EntryDocument entry;
  int status = entry.Open(file, password, user, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  scd::ScriptCollector collector{list};
  fz_try(ctx) {
    pdf_obj* tree = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/JavaScript");
    WalkNameTree(
        ctx, tree, 0,
        [](fz_context* c, pdf_obj* name, pdf_obj* value, int pairs, void* u) {
          scd::AddScript(c, name, value, pairs, static_cast<scd::ScriptCollector*>(u));
        },
        &collector);
    status = collector.status;
  }
  fz_catch(ctx) {
    status = v_pdf_status_from_error(ctx);
    // Library errors other than lack of memory are reported under this one status.
    if (status != VK_ERR_NO_MEMORY) status = VK_ERR_PDF_NO_PAGES;
  }
  // Pairs gathered before the failure are released, so the caller gets a complete list or an empty
  // one.
  if (status != VK_SUCCESS) FreeJavaScriptList(list);
  return status;
}

// A null or empty list removes the document's scripts. The caller's list is neither changed nor
// released.
int WriteJavaScripts(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, const char* path,
                     const PdfEngineJavaScriptList* list) {
  if (!file) return VK_ERR_NULL_POINTER;
  // These checks come before Open, so the file object has to be released here.
  if (!path || (list && list->count > 0 && !list->items) || (list && list->count < 0)) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  std::vector<PdfEngineJavaScript> items;
  // Copies the pointers, not the strings, so sorting leaves the caller's order alone.
  if (list && list->count > 0) items.assign(list->items, list->items + list->count);
  if (items.size() >= 2) scd::SortByName(&items);
  EntryDocument entry;
  int status = entry.Open(file, password, user, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  fz_try(ctx) scd::SetJavaScriptNameTree(ctx, doc, items);
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  // Saved only when the tree was written without error, with the library's default options.
  if (status == VK_SUCCESS) status = SaveEngineDocument(ctx, doc, path, nullptr);
  return status;
}

// Two allocators are involved: the strings come from malloc, the array from the V_Local functions,
// and each must go back to its own. Clearing the fields makes a second call do nothing.
void FreeJavaScriptList(PdfEngineJavaScriptList* list) {
  if (!list) return;
  for (int i = 0; list->items && i < list->count; ++i) {
    free(list->items[i].name);
    free(list->items[i].script);
  }
  if (list->items) V_LocalFree(list->items, VK_SRC);
  list->items = nullptr;
  list->count = 0;
}

}  // namespace pdfengine
