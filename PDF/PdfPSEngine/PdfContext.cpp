// Library context over the kernel allocator and huge-memory blocks, and the
// mapping of library errors onto statuses.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "PdfAdaptations.h"
#include "PdfAnnotFonts.h"
#include "PdfFontServices.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"

namespace pdf_context_detail {

struct HugeEntry {
  PdfHugeMemoryBlock* block;
  bool detached;
};

// Freed kernel-memory blocks kept for the next request of the same size:
// a page reallocates its group and mask pixmaps many times, and a fresh
// mapping costs a page fault per 4 KiB.
constexpr size_t kCachedBlocks = 8;
constexpr uint64_t kCachedBytes = uint64_t(256) << 20;

// The library takes its allocation lock around every allocation and every
// object reference count change (hundreds of thousands for one page of
// annotations), each held for a moment: a single exchange to take it and a
// store to give it back, waiters yielding the processor.
class BriefLock {
 public:
  // The free case inline without a stack frame (this runs hundreds of
  // thousands of times a page); waiting out of line.
  void lock() {
    if (__builtin_expect(held_.exchange(true, std::memory_order_acquire), 0)) Wait();
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  __attribute__((noinline)) void Wait() {
    do
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    while (held_.exchange(true, std::memory_order_acquire));
  }
  std::atomic<bool> held_{false};
};

struct ContextRecord {
  fz_alloc_context alloc;
  fz_locks_context locks;
  BriefLock allocLock;
  // The other locks can be held across long work (glyph rendering).
  std::mutex libraryLocks[FZ_LOCK_MAX];
  std::mutex hugeLock;
  std::unordered_map<const void*, HugeEntry> huge;
  PdfHugeMemoryBlock* cached[kCachedBlocks] = {};
  uint64_t cachedBytes = 0;
  size_t threshold = kVPdfHugeThreshold;
  void* annotFonts = nullptr;  // the annotation-font side table
  void* glyphExtents = nullptr;  // glyph extents the text layout measured
  std::atomic<int> damagedStream{0};
  std::atomic<uint64_t> inflateLimit{kVPdfInflateLimit};
  VPdfFontServices fonts;      // reached through the user pointer
};

// A cached block of exactly this size, taken out of the cache; under hugeLock.
PdfHugeMemoryBlock* TakeCachedBlock(ContextRecord* rec, uint64_t size) {
  for (PdfHugeMemoryBlock*& slot : rec->cached) {
    if (slot && slot->size == size) {
      PdfHugeMemoryBlock* block = slot;
      slot = nullptr;
      rec->cachedBytes -= size;
      return block;
    }
  }
  return nullptr;
}

// Keeps a freed block when there is room; false when the caller must free it.
// Under a memory limit nothing is kept: a cached block would count against
// every other consumer.
bool CacheBlock(ContextRecord* rec, PdfHugeMemoryBlock* block) {
  if (block->kind != 1 || block->size < kVPdfHugeThreshold || rec->cachedBytes + block->size > kCachedBytes ||
      V_GetMemoryLimit() > 0)
    return false;
  for (PdfHugeMemoryBlock*& slot : rec->cached) {
    if (!slot) {
      slot = block;
      rec->cachedBytes += block->size;
      return true;
    }
  }
  return false;
}

// Gives every cached block back to the service; under hugeLock.
void FlushCachedBlocks(ContextRecord* rec) {
  for (PdfHugeMemoryBlock*& slot : rec->cached) {
    if (slot) V_PdfHugeMemoryFree(slot);
    slot = nullptr;
  }
  rec->cachedBytes = 0;
}

// The failure of the last request on this thread (0 after a success) and a
// status raised with V_FZ_ERROR_STATUS: an error travels on one thread.
thread_local int t_lastRefusal = 0;
thread_local int t_carriedStatus = 0;

ContextRecord* RecordOf(fz_context* ctx) {
  return ctx && ctx->alloc.malloc ? static_cast<ContextRecord*>(ctx->alloc.user) : nullptr;
}

// Huge blocks are page-aligned mappings; kernel blocks carry a header, so an
// unaligned pointer needs no look-up.
inline bool MayBeHuge(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 4095u) == 0; }

void* AllocateHuge(ContextRecord* rec, size_t size) {
  int status = 0;
  PdfHugeMemoryBlock* block;
  {
    std::lock_guard<std::mutex> hold(rec->hugeLock);
    block = TakeCachedBlock(rec, size);
    if (!block && rec->cachedBytes > 0) {
      block = static_cast<PdfHugeMemoryBlock*>(V_PdfHugeMemoryAlloc(size, &status));
      // Refused while blocks sit in the cache: give them back and ask again.
      if (!block) FlushCachedBlocks(rec);
    }
  }
  if (!block) block = static_cast<PdfHugeMemoryBlock*>(V_PdfHugeMemoryAlloc(size, &status));
  if (!block) {
    t_lastRefusal = status ? status : VK_ERR_NO_MEMORY;
    return nullptr;
  }
  uint8_t* const bytes = block->bytes;  // the record is packed: no reference to its field
  std::lock_guard<std::mutex> hold(rec->hugeLock);
  try {
    rec->huge.emplace(bytes, HugeEntry{block, false});
  } catch (...) {
    V_PdfHugeMemoryFree(block);
    t_lastRefusal = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  t_lastRefusal = 0;
  return bytes;
}

void NoteKernelRefusal(size_t size) {
  t_lastRefusal = V_ManageMemory(VK_MEM_REPORT_FAILURE, static_cast<intptr_t>(size), 0) == VK_ERR_MEMORY_LIMIT
                      ? VK_ERR_MEMORY_LIMIT
                      : VK_ERR_NO_MEMORY;
}

void* AllocateKernel(size_t size) {
  void* p = V_LocalAlloc(1, size, __LINE__, __FILE__);
  if (!p) {
    NoteKernelRefusal(size);
    return nullptr;
  }
  t_lastRefusal = 0;
  return p;
}

// Removes the entry of p; its block (null when p is a kernel block, or the
// block was detached and is no longer ours).
bool TakeHugeEntry(ContextRecord* rec, const void* p, PdfHugeMemoryBlock** block) {
  *block = nullptr;
  if (!MayBeHuge(p)) return false;
  std::lock_guard<std::mutex> hold(rec->hugeLock);
  auto it = rec->huge.find(p);
  if (it == rec->huge.end()) return false;
  if (!it->second.detached) *block = it->second.block;
  rec->huge.erase(it);
  return true;
}

void* RecordMalloc(void* user, size_t size) {
  auto* rec = static_cast<ContextRecord*>(user);
  return size >= rec->threshold ? AllocateHuge(rec, size) : AllocateKernel(size);
}

void RecordFree(void* user, void* p) {
  if (!p) return;
  auto* rec = static_cast<ContextRecord*>(user);
  PdfHugeMemoryBlock* block;
  if (TakeHugeEntry(rec, p, &block)) {
    if (!block) return;
    bool kept;
    {
      std::lock_guard<std::mutex> hold(rec->hugeLock);
      kept = CacheBlock(rec, block);
    }
    if (!kept) V_PdfHugeMemoryFree(block);
    return;
  }
  V_LocalFree(p, __LINE__, __FILE__);
}

size_t HugeSize(ContextRecord* rec, const void* p, bool* huge) {
  *huge = false;
  if (!MayBeHuge(p)) return 0;
  std::lock_guard<std::mutex> hold(rec->hugeLock);
  auto it = rec->huge.find(p);
  if (it == rec->huge.end()) return 0;
  *huge = true;
  return it->second.block->size;
}

void* RecordRealloc(void* user, void* old, size_t size) {
  auto* rec = static_cast<ContextRecord*>(user);
  if (!old) return RecordMalloc(user, size);
  bool oldHuge = false;
  const size_t hugeSize = HugeSize(rec, old, &oldHuge);
  if (!oldHuge && size < rec->threshold) {
    void* p = V_LocalRealloc(old, size, __LINE__, __FILE__);
    if (!p) {
      NoteKernelRefusal(size);
      return nullptr;
    }
    t_lastRefusal = 0;
    return p;
  }
  // Between huge blocks a block with room keeps its place, and a growing one
  // gets half again its size: the library grows some arrays (a text's
  // glyphs) a few items at a time, and each move copies the whole block into
  // freshly mapped pages, quadratic in the array's size.
  if (oldHuge && size >= rec->threshold && size <= hugeSize && size >= hugeSize / 2) return old;
  // Across the two kinds, or between huge blocks: a new run and a copy.
  const size_t had = oldHuge ? hugeSize : V_LocalSize(old);
  void* p = nullptr;
  if (oldHuge && size > hugeSize && hugeSize + hugeSize / 2 > size) {
    const int refusal = t_lastRefusal;
    p = RecordMalloc(user, hugeSize + hugeSize / 2);
    if (!p) t_lastRefusal = refusal;  // the exact size may still fit
  }
  if (!p) p = RecordMalloc(user, size);
  if (!p) return nullptr;
  memcpy(p, old, had < size ? had : size);
  RecordFree(user, old);
  return p;
}

__attribute__((noinline)) void LockOther(ContextRecord* rec, int lock) { rec->libraryLocks[lock].lock(); }

void LockLibrary(void* user, int lock) {
  auto* rec = static_cast<ContextRecord*>(user);
  if (__builtin_expect(lock == FZ_LOCK_ALLOC, 1))
    rec->allocLock.lock();
  else
    LockOther(rec, lock);
}
void UnlockLibrary(void* user, int lock) {
  auto* rec = static_cast<ContextRecord*>(user);
  if (lock == FZ_LOCK_ALLOC)
    rec->allocLock.unlock();
  else
    rec->libraryLocks[lock].unlock();
}

// Blocks this thread's library calls allocated while one object was being
// printed, and are still live. The library's object printer grows its text
// buffer with no handler around the formatting, so a growth refused by the
// memory limit loses the buffer; the printing entries (wrapped below) free
// what a failed print left. Only blocks first allocated inside the print
// are counted: a buffer it grows for its caller (the output's) is not.
struct PrintScope {
  static constexpr size_t kMostBlocks = 64;  // past this nothing is freed: a leak at worst, never a wrong free
  void* blocks[kMostBlocks];
  size_t count = 0;
  bool overflowed = false;

  void Add(void* p) {
    if (count < kMostBlocks)
      blocks[count++] = p;
    else
      overflowed = true;
  }
  bool Remove(void* p) {
    for (size_t i = count; i-- > 0;)
      if (blocks[i] == p) {
        blocks[i] = blocks[--count];
        return true;
      }
    return false;
  }
};

thread_local PrintScope* t_printScope = nullptr;

void* TrackedMalloc(void* user, size_t size) {
  void* p = RecordMalloc(user, size);
  if (p && t_printScope) t_printScope->Add(p);
  return p;
}

void* TrackedRealloc(void* user, void* old, size_t size) {
  void* p = RecordRealloc(user, old, size);
  PrintScope* scope = t_printScope;
  if (p && scope && (!old || scope->Remove(old))) scope->Add(p);
  return p;
}

void TrackedFree(void* user, void* p) {
  if (p && t_printScope) t_printScope->Remove(p);
  RecordFree(user, p);
}

// Runs one printing call; when it throws, frees the blocks it left.
template <class Call>
void InPrintScope(fz_context* ctx, Call&& call) {
  PrintScope scope;
  PrintScope* const outer = t_printScope;
  t_printScope = &scope;
  fz_try(ctx) call();
  fz_always(ctx) t_printScope = outer;
  fz_catch(ctx) {
    if (!scope.overflowed)
      for (size_t i = 0; i < scope.count; ++i) fz_free(ctx, scope.blocks[i]);
    fz_rethrow(ctx);
  }
  // What a print returns (a text buffer) is its caller's: an enclosing
  // print counts it as its own.
  if (outer)
    for (size_t i = 0; i < scope.count; ++i) outer->Add(scope.blocks[i]);
}

void DiscardMessage(void*, const char*) {}

}  // namespace pdf_context_detail

// The library's object printers, replaced at link time (--wrap): see
// PrintScope.
extern "C" char* __real_pdf_sprint_obj(fz_context* ctx, char* buf, size_t cap, size_t* len, pdf_obj* obj, int tight,
                                       int ascii);
extern "C" void __real_pdf_print_obj(fz_context* ctx, fz_output* out, pdf_obj* obj, int tight, int ascii);
extern "C" void __real_pdf_print_encrypted_obj(fz_context* ctx, fz_output* out, pdf_obj* obj, int tight, int ascii,
                                               pdf_crypt* crypt, int num, int gen);

extern "C" char* __wrap_pdf_sprint_obj(fz_context* ctx, char* buf, size_t cap, size_t* len, pdf_obj* obj, int tight,
                                       int ascii) {
  char* text = nullptr;
  pdf_context_detail::InPrintScope(ctx, [&] { text = __real_pdf_sprint_obj(ctx, buf, cap, len, obj, tight, ascii); });
  return text;
}

extern "C" void __wrap_pdf_print_obj(fz_context* ctx, fz_output* out, pdf_obj* obj, int tight, int ascii) {
  pdf_context_detail::InPrintScope(ctx, [&] { __real_pdf_print_obj(ctx, out, obj, tight, ascii); });
}

extern "C" void __wrap_pdf_print_encrypted_obj(fz_context* ctx, fz_output* out, pdf_obj* obj, int tight, int ascii,
                                               pdf_crypt* crypt, int num, int gen) {
  pdf_context_detail::InPrintScope(
      ctx, [&] { __real_pdf_print_encrypted_obj(ctx, out, obj, tight, ascii, crypt, num, gen); });
}

// The library's warnings, replaced at link time (--wrap): our contexts
// discard every message, yet the library formats each one and compares it
// with the last before the callback is reached, and a damaged content
// stream can warn once per byte (hundreds of millions of times for one
// page). A context whose callback discards skips that work.
extern "C" void __real_fz_vwarn(fz_context* ctx, const char* fmt, va_list ap);

extern "C" void __wrap_fz_vwarn(fz_context* ctx, const char* fmt, va_list ap) {
  void* user = nullptr;
  if (fz_warning_callback(ctx, &user) == pdf_context_detail::DiscardMessage) return;
  __real_fz_vwarn(ctx, fmt, ap);
}

extern "C" void __wrap_fz_warn(fz_context* ctx, const char* fmt, ...) {
  void* user = nullptr;
  if (fz_warning_callback(ctx, &user) == pdf_context_detail::DiscardMessage) return;
  va_list ap;
  va_start(ap, fmt);
  __real_fz_vwarn(ctx, fmt, ap);
  va_end(ap);
}

namespace pcd = pdf_context_detail;

fz_context* v_pdf_new_context(size_t storeMax, int* status) {
  int ignored = 0;
  if (!status) status = &ignored;
  auto* rec = new (std::nothrow) pcd::ContextRecord;
  if (!rec) {
    *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  rec->alloc = {rec, pcd::TrackedMalloc, pcd::TrackedRealloc, pcd::TrackedFree};
  rec->locks = {rec, pcd::LockLibrary, pcd::UnlockLibrary};
  fz_context* ctx = fz_new_context(&rec->alloc, &rec->locks, storeMax);
  if (!ctx) {
    *status = pcd::t_lastRefusal == VK_ERR_MEMORY_LIMIT ? VK_ERR_MEMORY_LIMIT : VK_ERR_NO_MEMORY;
    delete rec;
    return nullptr;
  }
  fz_set_user_context(ctx, &rec->fonts);
  fz_set_warning_callback(ctx, pcd::DiscardMessage, nullptr);
  fz_set_error_callback(ctx, pcd::DiscardMessage, nullptr);
  int failed = 0;
  fz_var(status);
  fz_try(ctx) { fz_register_document_handlers(ctx); }
  fz_catch(ctx) { failed = v_pdf_status_from_error(ctx); }
  if (failed) {
    v_pdf_drop_context(ctx);
    *status = failed;
    return nullptr;
  }
  *status = VK_SUCCESS;
  return ctx;
}

void v_pdf_drop_context(fz_context* ctx) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  // The table holds fonts: they go while the context still works.
  v_pdf_release_annot_fonts(ctx);
  v_pdf_release_glyph_extents(ctx);
  fz_drop_context(ctx);
  if (!rec) return;
  // Blocks the caller detached are the caller's; nothing else may be left.
  for (auto& [bytes, entry] : rec->huge)
    if (!entry.detached) V_PdfHugeMemoryFree(entry.block);
  pcd::FlushCachedBlocks(rec);
  v_pdf_release_font_services(&rec->fonts);
  delete rec;
}

void** v_pdf_context_annot_slot(fz_context* ctx) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  return rec && ctx->alloc.malloc == pcd::TrackedMalloc ? &rec->annotFonts : nullptr;
}

void** v_pdf_context_extent_slot(fz_context* ctx) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  return rec && ctx->alloc.malloc == pcd::TrackedMalloc ? &rec->glyphExtents : nullptr;
}

VPdfFontServices* v_pdf_font_services(fz_context* ctx) {
  void** slot = v_pdf_context_annot_slot(ctx);
  if (!slot) return nullptr;
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  // Only while the user pointer is still ours.
  return fz_user_context(ctx) == &rec->fonts ? &rec->fonts : nullptr;
}

void v_pdf_release_cached_blocks(fz_context* ctx) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  if (!rec) return;
  std::lock_guard<std::mutex> hold(rec->hugeLock);
  pcd::FlushCachedBlocks(rec);
}

void v_pdf_set_huge_threshold(fz_context* ctx, size_t bytes) {
  if (pcd::ContextRecord* rec = pcd::RecordOf(ctx)) rec->threshold = bytes ? bytes : kVPdfHugeThreshold;
}

void* v_pdf_huge_block_of(fz_context* ctx, const void* bytes) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  if (!rec || !bytes) return nullptr;
  std::lock_guard<std::mutex> hold(rec->hugeLock);
  auto it = rec->huge.find(bytes);
  return it == rec->huge.end() || it->second.detached ? nullptr : it->second.block;
}

void* v_pdf_detach_huge_block(fz_context* ctx, const void* bytes) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  if (!rec || !bytes) return nullptr;
  std::lock_guard<std::mutex> hold(rec->hugeLock);
  auto it = rec->huge.find(bytes);
  if (it == rec->huge.end() || it->second.detached) return nullptr;
  it->second.detached = true;
  return it->second.block;
}

int64_t v_pdf_live_huge_blocks(fz_context* ctx) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  if (!rec) return 0;
  std::lock_guard<std::mutex> hold(rec->hugeLock);
  int64_t live = 0;
  for (auto& [bytes, entry] : rec->huge) live += entry.detached ? 0 : 1;
  return live;
}

void v_pdf_note_damaged_stream(fz_context* ctx) {
  if (pcd::ContextRecord* rec = pcd::RecordOf(ctx)) rec->damagedStream.store(1, std::memory_order_relaxed);
}

int v_pdf_damaged_stream_seen(fz_context* ctx) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  return rec ? rec->damagedStream.load(std::memory_order_relaxed) : 0;
}

void v_pdf_clear_damaged_stream(fz_context* ctx) {
  if (pcd::ContextRecord* rec = pcd::RecordOf(ctx)) rec->damagedStream.store(0, std::memory_order_relaxed);
}

uint64_t v_pdf_inflate_limit(fz_context* ctx) {
  pcd::ContextRecord* rec = pcd::RecordOf(ctx);
  return rec ? rec->inflateLimit.load(std::memory_order_relaxed) : kVPdfInflateLimit;
}

void v_pdf_set_inflate_limit(fz_context* ctx, uint64_t bytes) {
  if (pcd::ContextRecord* rec = pcd::RecordOf(ctx))
    rec->inflateLimit.store(bytes ? bytes : kVPdfInflateLimit, std::memory_order_relaxed);
}

void v_pdf_throw_status(fz_context* ctx, int status, const char* message) {
  if (status == VK_ERR_MEMORY_LIMIT) fz_throw(ctx, V_FZ_ERROR_MEMORY_LIMIT, "%s", message);
  pcd::t_carriedStatus = status < 0 ? status : VK_ERR_PDF_NO_PAGES;
  fz_throw(ctx, V_FZ_ERROR_STATUS, "%s", message);
}

int v_pdf_status_from_error(fz_context* ctx) {
  const int code = fz_caught(ctx);
  int status;
  switch (code) {
    case V_FZ_ERROR_STATUS:
      status = pcd::t_carriedStatus ? pcd::t_carriedStatus : VK_ERR_PDF_NO_PAGES;
      break;
    case V_FZ_ERROR_MEMORY_LIMIT:
      status = VK_ERR_MEMORY_LIMIT;
      break;
    case FZ_ERROR_MEMORY:
      status = pcd::t_lastRefusal == VK_ERR_MEMORY_LIMIT ? VK_ERR_MEMORY_LIMIT : VK_ERR_NO_MEMORY;
      break;
    default:
      status = VK_ERR_PDF_NO_PAGES;
      break;
  }
  pcd::t_carriedStatus = 0;
  pcd::t_lastRefusal = 0;
  return status;
}
