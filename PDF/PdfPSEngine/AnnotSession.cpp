// Appearance sessions and handles: a context and document kept alive by
// reference counts, appearances generated on a scratch page, handles that
// callers copy and free on any thread.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfAnnotAppearance.h"
#include "PdfAnnotSession.h"
#include "PdfAnnotSessionState.h"
#include "PdfEngineFrame.h"
#include "PdfEngineRender.h"
#include "PdfFontServices.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkkrn_sync.h"
#include "vkstatus.h"

namespace annot_session_detail {

// Seven characters and the terminating zero fill all 8 bytes, so the comparison in AsTagged covers
// the terminator too: text that merely begins with these letters and goes on does not match.
constexpr char kHandleTag[8] = "V_APPTR";

// The block behind the opaque pointer given to callers. It owns one reference to object and one to
// session, both taken in NewAppearanceHandle and given back in FreeAppearanceHandle.
struct AppearanceHandle {
  char tag[8];
  pdf_obj* object;
  pdfengine::PdfAppearanceSession* session;
};
// 8 tag bytes and two 8-byte pointers make 24 without padding; a build with another pointer size
// stops here.
static_assert(sizeof(AppearanceHandle) == 24, "appearance handle");

// Callers may pass flat text at any address: the tag is read as bytes, and a
// handle (always allocated aligned) is never at a misaligned one.
AppearanceHandle* AsTagged(void* handle) {
  if (reinterpret_cast<uintptr_t>(handle) % alignof(AppearanceHandle) != 0) return nullptr;
  // The bytes are copied to a local array and compared there, so the pointer is cast to the handle
  // type only once the tag has matched.
  char tag[sizeof kHandleTag];
  memcpy(tag, handle, sizeof tag);
  return memcmp(tag, kHandleTag, sizeof kHandleTag) == 0 ? static_cast<AppearanceHandle*>(handle) : nullptr;
}

// The length comes from the caller, so the source needs no terminator; the copy gets one. The
// block comes from V_LocalAlloc, which is why FreeAppearanceHandle can release a text copy and a
// tagged handle with the same call.
char* CopyTextN(const char* text, size_t length) {
  auto* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// The annotation dictionary of the caller's text, an indirect object of doc.
pdf_obj* ParseAnnotText(fz_context* ctx, pdf_document* doc, const char* text, size_t length) {
  fz_stream* stm = nullptr;
  pdf_obj* obj = nullptr;
  pdf_lexbuf buf;
  pdf_lexbuf_init(ctx, &buf, PDF_LEXBUF_SMALL);
  // fz_try is built on setjmp: a local assigned inside the block has an indeterminate value after
  // a throw unless fz_var marks it. The cleanup below reads both pointers.
  fz_var(stm);
  fz_var(obj);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(text), length);
    obj = pdf_parse_stm_obj(ctx, doc, stm, &buf);
    // Any other well-formed object, such as a number or an array, is turned into an error here;
    // the catch block then drops it, so the caller receives a dictionary it owns or an exception.
    if (!pdf_is_dict(ctx, obj)) fz_throw(ctx, FZ_ERROR_SYNTAX, "annotation text is not a dictionary");
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stm);
    pdf_lexbuf_fin(ctx, &buf);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, obj);
    fz_rethrow(ctx);
  }
  return obj;
}

// Image bitmaps larger than this are refused: a stamp picture, not a page.
constexpr int64_t kLargestImageBytes = int64_t(256) << 20;

// Components of a baseline or progressive JPEG's frame, 0 when none is found.
int JpegComponents(const uint8_t* data, size_t size) {
  // Starts after the two-byte start-of-image marker. Each segment is FF, a marker byte and a
  // big-endian length that counts its own two bytes but not the marker.
  size_t at = 2;
  while (at + 4 <= size && data[at] == 0xFF) {
    const uint8_t marker = data[at + 1];
    const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
    // C0 to CF are frame headers except C4, C8 and CC, which carry other data. After marker and
    // length come one precision byte, two of height and two of width, which puts the component
    // count at offset 9.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return at + 9 < size ? data[at + 9] : 0;
    // A segment at offset 2 with length 16 leads to the next one at 2 + 2 + 16 = 20. A byte other
    // than FF there ends the walk with 0.
    at += 2 + length;
  }
  return 0;
}

// The bitmap's rows top first as DeviceGray (8 bits) or DeviceRGB (24 bits)
// samples; 1 or a status.
int RawBitmapSamples(const BITMAPHANDLE* bitmap, std::vector<uint8_t>* out, int* components) {
  const int bpp = bitmap->BitsPerPixel;
  if (bpp != 8 && bpp != 24) return VK_ERR_UNSUPPORTED_DEPTH;
  // Bytes per row without alignment padding: a 24-bit row of 5 pixels takes (120 + 7) / 8 = 15.
  // The same figure is the stride of out and the count expected from V_GetBitmapRow.
  const int64_t row = (int64_t(bitmap->Width) * bpp + 7) / 8;
  if (row * bitmap->Height > kLargestImageBytes) return VK_ERR_MEMORY_LIMIT;
  try {
    out->assign(size_t(row * bitmap->Height), 0);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  auto* access = const_cast<BITMAPHANDLE*>(bitmap);
  // From here on there is no early return: a failing row ends the loop through status, so the
  // release below is reached and the access taken here is given back.
  int status = V_IntAccessBitmap(access, 0);
  if (status != VK_SUCCESS) return status;
  for (int y = 0; y < bitmap->Height && status == VK_SUCCESS; ++y) {
    // Output row 0 is the top of the picture. In a bottom-left bitmap of height 10 it is read from
    // stored row 9, and output row 9 from stored row 0.
    const int stored = bitmap->ViewPerspective == VK_VIEW_BOTTOMLEFT ? bitmap->Height - 1 - y : y;
    uint8_t* line = out->data() + size_t(row) * y;
    const int got = V_GetBitmapRow(bitmap, line, stored, uint32_t(row));
    if (got < 0) status = got;
    else if (got != row) status = VK_ERR_INDEX_RANGE;
    // The image's samples are red first whatever the bitmap's order.
    if (status == VK_SUCCESS && bpp == 24 && bitmap->Order == VK_ORDER_BGR)
      for (int64_t x = 0; x + 2 < row; x += 3) std::swap(line[x], line[x + 2]);
  }
  status = V_IntReleaseBitmap(access, 0, status);
  *components = bpp == 8 ? 1 : 3;
  return status;
}

// The component count is read back from the encoded bytes, not derived from the bitmap's depth, so
// the colour space written to the PDF agrees with what the encoder produced. Counts other than 1
// and 3 are refused because the caller can name only DeviceGray or DeviceRGB.
int JpegBitmapBytes(const BITMAPHANDLE* bitmap, std::vector<uint8_t>* out, int* components) {
  void* handle = nullptr;
  uint64_t size = 0;
  int status = V_SaveBitmapMemoryA(&handle, const_cast<BITMAPHANDLE*>(bitmap), VK_FMT_JPEG_420, 0, 20, &size);
  if (status == VK_SUCCESS && handle) {
    const auto* bytes = static_cast<const uint8_t*>(handle);
    *components = JpegComponents(bytes, size_t(size));
    try {
      out->assign(bytes, bytes + size);
    } catch (...) {
      status = VK_ERR_NO_MEMORY;
    }
    if (*components != 1 && *components != 3) status = VK_ERR_FORMAT;
  }
  // The encoder's block is freed on the failure paths too. A success that left no bytes, for
  // instance with a null handle, is reported as a format error.
  if (handle) V_GlobalFree(handle);
  return status == VK_SUCCESS && out->empty() ? VK_ERR_FORMAT : status;
}

}  // namespace annot_session_detail

namespace pdfengine {

// Adds the bitmap to doc as an image XObject and hands the caller a reference to it in *out, which
// is null on failure. The samples are encoded or copied before any PDF object is made, so a
// refused bitmap leaves the document untouched.
int add_bitmap_image(fz_context* ctx, pdf_document* doc, const BITMAPHANDLE* bitmap, int asJpeg, pdf_obj** out) {
  namespace asd = annot_session_detail;
  if (!out) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  // The structure size is compared first, so the fields after it are read only from a structure of
  // the expected layout.
  if (!ctx || !doc || !bitmap || bitmap->uStructSize != VK_BITMAPHANDLE_SIZE || !bitmap->Data ||
      bitmap->Width < 1 || bitmap->Height < 1)
    return VK_ERR_INVALID_PARAMETER;
  std::vector<uint8_t> bytes;
  int components = 0;
  int status = asJpeg ? asd::JpegBitmapBytes(bitmap, &bytes, &components)
                      : asd::RawBitmapSamples(bitmap, &bytes, &components);
  if (status != VK_SUCCESS) return status;
  pdf_obj* mask = nullptr;
  // A 32-bit bitmap carries alpha, which becomes a separate image used as the soft mask. The
  // recursive call passes asJpeg as 0, so the mask is stored as raw samples, and RawBitmapSamples
  // accepts it only at 8 or 24 bits.
  if (bitmap->BitsPerPixel == 32) {
    BITMAPHANDLE alpha = {};
    status = V_GetBitmapAlpha(bitmap, &alpha, VK_BITMAPHANDLE_SIZE);
    if (status == VK_SUCCESS) status = add_bitmap_image(ctx, doc, &alpha, 0, &mask);
    // Runs whether or not the alpha was obtained; the structure was zeroed before the call, so it
    // has a defined content in both cases.
    V_FreeBitmap(&alpha);
    if (status != VK_SUCCESS) return status;
  }
  pdf_obj* dict = nullptr;
  pdf_obj* ref = nullptr;
  fz_buffer* buffer = nullptr;
  fz_var(dict);
  fz_var(ref);
  fz_var(buffer);
  fz_try(ctx) {
    dict = pdf_new_dict(ctx, doc, 8);
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Width), bitmap->Width);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Height), bitmap->Height);
    pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), components == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
    if (asJpeg) pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(DCTDecode));
    if (mask) pdf_dict_put(ctx, dict, PDF_NAME(SMask), mask);
    buffer = fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size());
    // The JPEG form is stored as encoded; raw samples as they are.
    ref = pdf_add_stream(ctx, doc, buffer, dict, asJpeg ? 1 : 0);
  }
  fz_always(ctx) {
    // The stream object holds its own references to the dictionary and the buffer, so these are
    // dropped on success as well.
    pdf_drop_obj(ctx, dict);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) {
    if (ref) pdf_delete_object(ctx, doc, pdf_to_num(ctx, ref));
    pdf_drop_obj(ctx, ref);
    ref = nullptr;
    status = v_pdf_status_from_error(ctx);
  }
  // The mask was added before the image. When the image fails, nothing refers to the mask any
  // more, so its object is removed from the document; an error during that removal is swallowed
  // and the first status is kept.
  if (!ref && mask) {
    fz_try(ctx) pdf_delete_object(ctx, doc, pdf_to_num(ctx, mask));
    fz_catch(ctx) {}
  }
  pdf_drop_obj(ctx, mask);
  *out = ref;
  return ref ? VK_SUCCESS : (status < 0 ? status : VK_ERR_NO_MEMORY);
}

}  // namespace pdfengine

namespace pdfengine {

namespace asd = annot_session_detail;

// On success the session owns ctx and doc and releases them with its last reference. On null the
// caller still owns both, as StartAppearanceSession shows. The first reference belongs to the
// caller.
PdfAppearanceSession* NewAppearanceSession(fz_context* ctx, pdf_document* doc) {
  void* memory = V_LocalAllocInit(1, sizeof(PdfAppearanceSession), VK_SRC);
  if (!memory) return nullptr;
  auto* session = new (memory) PdfAppearanceSession();
  session->references = 1;
  session->document.context = ctx;
  session->document.document = doc;
  // Zeroed memory would name page 0 as the cached one; -1 stands for no page.
  session->document.cachedPageIndex = -1;
  // A failed font installation does not fail the session: the flag stays false and
  // GenerateAppearance tries again.
  session->fontsInstalled = InstallEngineFonts(ctx) == VK_SUCCESS;
  return session;
}

void RetainAppearanceSession(PdfAppearanceSession* session) {
  if (session) InterlockedIncrement(&session->references);
}

void ReleaseAppearanceSession(PdfAppearanceSession* session) {
  // The decrement returns the new count, so just one thread sees zero and runs the teardown.
  if (!session || InterlockedDecrement(&session->references) != 0) return;
  fz_context* ctx = session->document.context;
  if (ctx) {
    if (session->fontsInstalled) v_pdf_drop_font_drawing_engine(ctx);
    pdf_drop_obj(ctx, session->scratchPage);
  }
  // The session's memory goes before its document does, so the record is copied out first. The
  // order matters: fonts and scratch page need the context, the cached page goes before the
  // document, and the context goes last because each of those drops uses it.
  PdfEngineDocument record = session->document;
  session->~PdfAppearanceSession();
  V_LocalFree(session, VK_SRC);
  ReleaseCachedPage(&record);
  if (record.context) {
    fz_drop_document(record.context, reinterpret_cast<fz_document*>(record.document));
    DropEngineContext(record.context);
  }
}

// Takes its own reference to ap, so the caller keeps the one it has. The object reference is taken
// under objectLock because handles of one session may be copied and freed on different threads
// while sharing a single context.
void* NewAppearanceHandle(pdf_obj* ap, PdfAppearanceSession* session) {
  if (!ap || !session) return nullptr;
  auto* handle = static_cast<asd::AppearanceHandle*>(V_LocalAlloc(1, sizeof(asd::AppearanceHandle), VK_SRC));
  if (!handle) return nullptr;
  memcpy(handle->tag, asd::kHandleTag, sizeof asd::kHandleTag);
  {
    std::lock_guard<std::mutex> hold(session->objectLock);
    handle->object = pdf_keep_obj(session->document.context, ap);
  }
  handle->session = session;
  RetainAppearanceSession(session);
  return handle;
}

void FreeAppearanceHandle(void* handle) {
  if (!handle) return;
  if (asd::AppearanceHandle* tagged = asd::AsTagged(handle)) {
    // Read out before the block is wiped and freed. The inner scope ends the lock before the
    // session is released, since that release may destroy the mutex along with the session.
    PdfAppearanceSession* session = tagged->session;
    {
      std::lock_guard<std::mutex> hold(session->objectLock);
      pdf_drop_obj(session->document.context, tagged->object);
    }
    // With the tag cleared, AsTagged no longer recognises the block, even before its memory is
    // given back.
    memset(tagged->tag, 0, sizeof tagged->tag);
    ReleaseAppearanceSession(session);
  }
  V_LocalFree(handle, VK_SRC);
}

// Both results are borrowed: no reference is added, so they are good only while the caller's
// handle lives. Flat text and null give a null object and a null session.
pdf_obj* AppearanceHandleObject(void* handle, PdfAppearanceSession** session) {
  asd::AppearanceHandle* tagged = handle ? asd::AsTagged(handle) : nullptr;
  if (session) *session = tagged ? tagged->session : nullptr;
  return tagged ? tagged->object : nullptr;
}

// Copying a tagged handle makes a second block that shares the same object, with a reference of
// its own to object and session; flat text is duplicated byte for byte. A null handle copies to
// null and counts as success.
int CopyAppearanceHandle(void** out, void* handle) {
  if (!out) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  if (!handle) return VK_SUCCESS;
  if (asd::AppearanceHandle* tagged = asd::AsTagged(handle)) {
    void* copy = NewAppearanceHandle(tagged->object, tagged->session);
    if (!copy) return VK_ERR_NO_MEMORY;
    *out = copy;
    return VK_SUCCESS;
  }
  const char* text = static_cast<const char*>(handle);
  char* copy = asd::CopyTextN(text, strlen(text));
  if (!copy) return VK_ERR_NO_MEMORY;
  *out = copy;
  return VK_SUCCESS;
}

// Each failure undoes what was built so far in reverse order, document before context. Callers get
// VK_ERR_NO_MEMORY whatever status NewEngineContext reported.
int StartAppearanceSession(PdfAppearanceSession** out) {
  if (!out) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  int status = VK_ERR_NO_MEMORY;
  fz_context* ctx = NewEngineContext(&status);
  if (!ctx) return VK_ERR_NO_MEMORY;
  pdf_document* doc = nullptr;
  fz_try(ctx) { doc = pdf_create_document(ctx); }
  fz_catch(ctx) {
    DropEngineContext(ctx);
    return VK_ERR_NO_MEMORY;
  }
  PdfAppearanceSession* session = NewAppearanceSession(ctx, doc);
  if (!session) {
    fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
    DropEngineContext(ctx);
    return VK_ERR_NO_MEMORY;
  }
  *out = session;
  return VK_SUCCESS;
}

int StopAppearanceSession(PdfAppearanceSession* session) {
  if (!session) return VK_ERR_NULL_POINTER;
  // Entries hold references of their owning sessions (this one among them).
  std::vector<DeferredObject> entries;
  // The list is moved to a local first, so the session holds no entries while references are being
  // released. The caller's own reference is dropped last and keeps this session alive through the
  // loop, even for entries it owns itself.
  entries.swap(session->deferred);
  for (DeferredObject& entry : entries) {
    {
      std::lock_guard<std::mutex> hold(entry.owner->objectLock);
      pdf_drop_obj(entry.owner->document.context, entry.object);
    }
    ReleaseAppearanceSession(entry.owner);
  }
  ReleaseAppearanceSession(session);
  return VK_SUCCESS;
}

// Parses the text into a dictionary, makes it the sole annotation of the scratch page, loads that
// page so the generators run, and wraps the resulting AP in a handle. The item is changed only
// after everything succeeded.
int GenerateAppearance(PdfAppearanceSession* session, PdfEngineAnnotation* item, const char* text, size_t length) {
  if (!session || !item || !session->document.context || !session->document.document) return VK_ERR_NULL_POINTER;
  if (!text) return VK_ERR_NULL_POINTER;
  fz_context* ctx = session->document.context;
  pdf_document* doc = session->document.document;
  pdf_obj* dict = nullptr;
  pdf_obj* annotRef = nullptr;
  fz_page* page = nullptr;
  void* handle = nullptr;
  int status = VK_SUCCESS;
  fz_var(dict);
  fz_var(annotRef);
  fz_var(page);
  fz_var(handle);
  fz_try(ctx) {
    if (!session->fontsInstalled) session->fontsInstalled = InstallEngineFonts(ctx) == VK_SUCCESS;
    // Made once per session and reused. Index -1 appends the page, and the load further down
    // relies on it staying last, since it asks for the page count minus one.
    if (!session->scratchPage) {
      pdf_obj* blank = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), 0, nullptr, nullptr);
      pdf_insert_page(ctx, doc, -1, blank);
      session->scratchPage = blank;
    }
    dict = asd::ParseAnnotText(ctx, doc, text, length);
    if (item->kind == 12 && item->kindInfo) {
      auto* stamp = static_cast<PdfEngineStampAnnotInfo*>(item->kindInfo);
      if (stamp->bitmap) {
        pdf_obj* image = nullptr;
        const int added = add_bitmap_image(ctx, doc, static_cast<const BITMAPHANDLE*>(stamp->bitmap), 1, &image);
        if (added != VK_SUCCESS) fz_throw(ctx, FZ_ERROR_GENERIC, "stamp bitmap not added (%d)", added);
        // The dictionary takes over the reference to image, so there is nothing to drop here. The
        // new key travels with the annotation into the generating pass.
        pdf_dict_puts_drop(ctx, dict, "VStampImage", image);
      }
      pdf_dict_puts_drop(ctx, dict, "VVertTextAlign", pdf_new_int(ctx, stamp->verticalAlignment));
    }
    // Only the annotation on the scratch page at a time: earlier ones keep
    // living as objects of the document through their handles.
    pdf_dict_put(ctx, dict, PDF_NAME(P), session->scratchPage);
    // An AP in the caller's text is discarded, so one found after the load must come from the
    // generating pass.
    pdf_dict_del(ctx, dict, PDF_NAME(AP));
    annotRef = pdf_add_object(ctx, doc, dict);
    pdf_obj* annots = pdf_new_array(ctx, doc, 1);
    // This replaces the page's previous Annots array, and with it the annotation of the last call.
    // The dictionary now holds the array, so the local pointer stays good for the push that
    // follows.
    pdf_dict_put_drop(ctx, session->scratchPage, PDF_NAME(Annots), annots);
    pdf_array_push(ctx, annots, annotRef);
    // Our generators only: the pass keeps the library's synthesis out.
    page = load_page_with_annot_appearances(ctx, doc, pdf_count_pages(ctx, doc) - 1);
    pdf_annot* annot = pdf_first_annot(ctx, reinterpret_cast<pdf_page*>(page));
    if (!annot) fz_throw(ctx, FZ_ERROR_GENERIC, "not an annotation of a page");
    // Kinds without a generator (Caret) have no AP: a null handle.
    pdf_obj* ap = pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(AP));
    // Creating the handle is the last step that can run in the block, so no later throw can lose
    // it. An AP without a normal appearance also gives a null handle.
    if (pdf_dict_get(ctx, ap, PDF_NAME(N))) handle = NewAppearanceHandle(ap, session);
  }
  fz_always(ctx) {
    fz_drop_page(ctx, page);
    pdf_drop_obj(ctx, annotRef);
    pdf_drop_obj(ctx, dict);
  }
  // Every failure of a step counts as -1, the text's faults included.
  fz_catch(ctx) { status = VK_ERR_NO_MEMORY; }
  if (status != VK_SUCCESS) return status;
  // A failed call has returned by now and left the item's former handle in place. On success the
  // old one is freed and replaced, also when the new one is null.
  FreeAppearanceHandle(item->appearanceHandle);
  item->appearanceHandle = handle;
  return VK_SUCCESS;
}

}  // namespace pdfengine
