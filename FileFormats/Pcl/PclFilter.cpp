/*
 * Answers a host's calls to describe, load and save PCL, HP-GL and PCL XL pages, and keeps
 * interpreted pages in a cache block hung in the host's data slot. PclGetInfo interprets a page
 * into a vector drawing, fills the host's info and caches the drawing unless the host supplied it.
 * PclLoadPage takes the cached drawing or interprets the file again, and RenderPageToHost turns it
 * into rows for the host's callback. A read/write lock in the block guards its entries and page
 * list; interpreting and drawing run with that lock released.
 */
#include "PclFilter.h"
#include "PclXl.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "FilterData.h"
#include "PclProbe.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Both totals cover the whole process and are atomic, so calls on several threads can raise them.
// g_interpretations counts attempts, since it is raised before the interpreter runs.
std::atomic<int64_t> g_interpretations{0};
std::atomic<int64_t> g_directPages{0};

using ReuseFunction = int (*)();

// Reuse needs the service to be present and to answer 0; a missing getter or a null function
// counts as a refusal.
bool HostAllowsReuse(ServiceGetter getter) {
  if (!getter) return false;
  auto fn = reinterpret_cast<ReuseFunction>(getter(VK_SVC_REUSE_DRAWINGS));
  return fn && fn() == 0;
}

// Builds the part of the cache key that is compared as raw bytes. It is taken by byte offset, so
// moving members of FilterInfoRecord changes what the key covers.
void KeyC(const FilterInfoRecord* r, uint8_t out[32]) {
  std::memcpy(out, reinterpret_cast<const uint8_t*>(r) + 832, 32);
  // Without a background the colour is no part of the key.
  if (r->BackgroundFlag == 0) std::memset(out + 28, 0, 4);
}

// Missing options, a page of 0 or less and the value 32000 all mean page 1. The page count is not
// known here; ClampPage applies it later.
int32_t RequestedPage(const FilterLoadOptions* o) {
  const int32_t p = o ? o->PageNumber : 1;
  return p <= 0 || p == 32000 ? 1 : p;
}

// A count of 0 sets no upper limit. Page 9 of a 4-page file becomes 4, and page 0 becomes 1.
int32_t ClampPage(int32_t page, int32_t count) {
  if (page <= 0 || page == 32000) page = 1;
  if (count > 0 && page > count) page = count;
  return page;
}

// Returns null when either the allocation or V_VecInit fails. The result has to go to FreeDrawing,
// which releases the contents first and then the structure itself.
VecDrawing* NewDrawing() {
  auto* d = static_cast<VecDrawing*>(V_LocalAllocInit(1, sizeof(VecDrawing), VK_SRC));
  if (!d) return nullptr;
  if (V_VecInit(d) != VK_SUCCESS) {
    V_LocalFree(d, VK_SRC);
    return nullptr;
  }
  return d;
}

void FreeDrawing(VecDrawing* d) {
  if (!d) return;
  V_VecFree(d);
  V_LocalFree(d, VK_SRC);
}

// Unlinks the entry; false when another call already took it out.
bool Unlink(PclCacheBlock* b, PclCacheEntry* e) {
  // Walking the links instead of the entries lets the head be removed like any other. The caller
  // holds the write lock, and e is read only once it has been found in the list.
  for (PclCacheEntry** p = &b->entries; *p; p = &(*p)->next) {
    if (*p == e) {
      *p = e->next;
      e->next = nullptr;
      return true;
    }
  }
  return false;
}

// Needs the block's lock. The first match is enough, because PclCacheBlock_InsertEntry drops an
// older entry for the same page.
PclCacheEntry* FindEntry(PclCacheBlock* b, int32_t page) {
  for (PclCacheEntry* e = b->entries; e; e = e->next)
    if (e->page == page) return e;
  return nullptr;
}

// Reverses the V_ResourceAdd of PclGetInfo, then frees the entries and the drawings they own. No
// guard may still hold the block's lock, since the lock is destroyed with the block.
void FreeBlock(PclCacheBlock* b) {
  if (!b) return;
  V_ResourceRemove(4, b, VK_SRC);
  for (PclCacheEntry* e = b->entries; e;) {
    PclCacheEntry* next = e->next;
    PclCacheEntry_Free(e);
    e = next;
  }
  b->entries = nullptr;
  delete b;
}

// A slot whose list block is malformed holds no block of ours.
PclCacheBlock* FindCacheBlock(const FilterDataSlot* slot) {
  if (!slot || !slot->Block) return nullptr;
  int32_t count = 0;
  if (FilterData_GetListCount(slot->Block, slot->Size, slot->Kind, &count) != VK_SUCCESS) return nullptr;
  return static_cast<PclCacheBlock*>(FilterData_FindBlock(slot, kPclTag));
}

// Copies only as many bytes as both structures hold, so a host with a shorter FilterFileInfo is
// not written past its end. A size of 0 is taken as the full structure. With a host size of 100
// and a stored size of 120, 100 bytes are copied.
void CopyInfo(FilterFileInfo* host, const FilterFileInfo& stored) {
  const uint32_t hostSize = host->uStructSize ? host->uStructSize : sizeof(FilterFileInfo);
  const uint32_t storedSize = stored.uStructSize ? stored.uStructSize : sizeof(FilterFileInfo);
  const uint32_t n = std::min<uint32_t>(std::min(hostSize, storedSize), sizeof(FilterFileInfo));
  std::memcpy(host, &stored, n);
  // The copy has overwritten the host's size field with the stored one, so it is put back.
  host->uStructSize = hostSize;
  if (hostSize > n && hostSize <= sizeof(FilterFileInfo))
    std::memset(reinterpret_cast<uint8_t*>(host) + n, 0, hostSize - n);
}

// Pixel size of the page for the requested size mode and resolution.
int PageSize(VecDrawing* d, const PclInterpreterState& s, int32_t reqW, int32_t reqH, int32_t mode, int32_t xres,
             int32_t yres, int32_t* outW, int32_t* outH) {
  if (mode > 3 || mode < 0) mode = 0;
  int32_t w = 0, h = 0;
  bool direct = false;
  if (reqW <= 0 && reqH <= 0) {
    w = h = 0;
  } else if (mode == 1 && reqW > 0 && reqH > 0) {
    // In mode 1 with both sides given, the size is taken as it stands. The drawing's proportions
    // are not consulted, and even a side of 1 is kept.
    w = reqW;
    h = reqH;
    direct = true;
  } else {
    // Mode 1 needs both sides. With the width missing it turns into mode 3, with the height
    // missing into mode 2, and V_VecGetSize works out the rest.
    if (mode == 1) mode = reqW <= 0 ? 3 : 2;
    uint32_t uw = reqW > 0 ? static_cast<uint32_t>(reqW) : 0, uh = reqH > 0 ? static_cast<uint32_t>(reqH) : 0;
    const int st = V_VecGetSize(d, mode, &uw, &uh);
    if (st != VK_SUCCESS) return st;
    // The cap keeps the unsigned result positive when it is converted to int32_t.
    w = static_cast<int32_t>(std::min<uint32_t>(uw, 1u << 30));
    h = static_cast<int32_t>(std::min<uint32_t>(uh, 1u << 30));
  }
  if (!direct) {
    // A side of 0 or 1 counts as undetermined and is derived from the paper at 300 units an inch:
    // 2550 units at 150 dpi give 1275.4999, which is cut to 1275.
    if (w <= 1) w = static_cast<int32_t>(xres * s.pageWidth / 300 + 0.4999);
    if (h <= 1) h = static_cast<int32_t>(yres * s.pageLength / 300 + 0.4999);
  }
  if (w < 1 || h < 1) return VK_ERR_FORMAT;
  *outW = w;
  *outH = h;
  return VK_SUCCESS;
}

void FillPageInfo(FilterFileInfo* info, VecDrawing* d, const PclInterpreterState& s, int32_t w, int32_t h,
                  int32_t bpp, int32_t page, int32_t count) {
  info->Format = (s.flagsB & kFlagBHpglStream) ? 137 : VK_FMT_PCL;
  info->Width = w;
  info->Height = h;
  info->BitsPerPixel = bpp;
  // Each row is rounded up to whole bytes: 10 pixels at 1 bit take (10 + 7) >> 3 = 2 bytes. The
  // casts keep the product in 64 bits for large pages.
  info->SizeDisk = static_cast<uint64_t>(h) * ((static_cast<uint64_t>(w) * bpp + 7) >> 3);
  std::memset(info->Compression, 0, sizeof info->Compression);
  std::memcpy(info->Compression, "None", 4);
  info->One = 1;
  info->ColorHint = 1;
  info->PageNumber = page;
  info->TotalPages = count;
  // The resolution follows from the final pixel size and not from the request: 1275 pixels across
  // 2550 units give 150.
  info->XResolution = static_cast<int32_t>(w * 300.0 / s.pageWidth + 0.5);
  info->YResolution = static_cast<int32_t>(h * 300.0 / s.pageLength + 0.5);
  // The paper in inches (the job's units are 300 a inch), so a host drawing
  // at another resolution sizes the page from it.
  if (s.pageWidth > 0 && s.pageLength > 0) {
    info->HasInches = 1;
    info->InchesUnit = 1;
    info->PageWidthInches = s.pageWidth / 300.0;
    info->PageHeightInches = s.pageLength / 300.0;
  }
  info->HasExtents = 1;
  info->ExtentsSize = 64;
  VecPoint lo{}, hi{};
  V_VecGetParallelogram(d, &lo, &hi);
  info->ExtentsMin = {lo.x, lo.y, lo.z, static_cast<uint32_t>(lo.word)};
  info->ExtentsMax = {hi.x, hi.y, hi.z, static_cast<uint32_t>(hi.word)};
  info->ExtentsEnd = -1;
}

// Owns the interpreter state for one call, so that early returns release it too. The drawing is
// freed only while kFlagAOwnsDrawing is set; a drawing supplied by the host lacks that flag and is
// left alone.
struct StateHolder {
  std::unique_ptr<PclInterpreterState> s{new PclInterpreterState()};
  ~StateHolder() {
    if (!s) return;
    ReleaseInterpreterState(s.get());
    if (s->flagsA & kFlagAOwnsDrawing) FreeDrawing(s->drawing);
  }
  // Hands the drawing over: the holder no longer frees it.
  VecDrawing* Take() {
    s->flagsA &= static_cast<uint8_t>(~kFlagAOwnsDrawing);
    return s->drawing;
  }
};

}  // namespace

int64_t PclInterpretationCount() { return g_interpretations.load(); }
int64_t PclDirectPageCount() { return g_directPages.load(); }

// Bit 0 of flags says that the entry owns its drawing; without it only the entry is deleted.
void PclCacheEntry_Free(PclCacheEntry* e) {
  if (!e) return;
  if (e->flags & 1) FreeDrawing(e->drawing);
  delete e;
}

// Puts e at the front and then thins out the entries behind it. The walk starts after e, so e
// itself is not dropped and the caller can go on using it under the lock. The caller must hold the
// write lock.
void PclCacheBlock_InsertEntry(PclCacheBlock* b, PclCacheEntry* e) {
  e->next = b->entries;
  b->entries = e;
  int64_t total = (e->flags & 1) ? e->rasterCount : 0;
  if (!(e->flags & 1)) e->rasterCount = 0;
  int n = 1;
  PclCacheEntry** p = &e->next;
  while (*p) {
    PclCacheEntry* old = *p;
    bool keep = false;
    if (old->flags & 1) {
      const int32_t r = old->rasterCount;
      // Pages of up to 20 rasters pass whatever the total is. A larger one passes only while the
      // sum stays within 5000: with 4000 counted so far, a page of 1500 is dropped and one of 900
      // passes.
      if (r <= 20 || total + r <= 5000) {
        ++n;
        if (n <= kPclMaxOwnedEntries && old->page != e->page) {
          keep = true;
          total += r;
        }
      }
    } else {
      old->rasterCount = 0;
      // Entries that own no drawing cost no raster budget and give way only to a new entry for
      // their page.
      keep = old->page != e->page;
    }
    if (!keep) --n;
    if (keep) {
      p = &old->next;
    } else {
      *p = old->next;
      PclCacheEntry_Free(old);
    }
  }
}

// A nonzero flag leaves the block alone. The tag is read before the cast, because only a block
// tagged kPclTag has the layout of PclCacheBlock.
void PclFreeData(void* block, int32_t flag) {
  if (flag != 0 || !block) return;
  // Blocks of other plug-ins in a shared slot are not ours to free.
  if (FilterData_Tag(block) != kPclTag) return;
  FreeBlock(static_cast<PclCacheBlock*>(block));
}

// Tries the cache first and the stream second. A matching entry yields its info at once or moves
// its drawing into the host's; otherwise the page is interpreted and measured, and a drawing made
// here is stored. On success Options->PageNumber, where options are given, holds the page really
// used, which can differ from the one requested.
int PclGetInfo(FilterInfoRecord* r) {
  FilterFileInfo* info = r->FileInfo;
  PclCacheBlock* block = FindCacheBlock(r->Slot);
  RwLockGuard guard;
  // The read lock covers the look at the entries and the page list. It is given up for the write
  // lock wherever the list is to change.
  if (block && guard.AcquireRead(&block->lock) != VK_SUCCESS) return VK_ERR_NO_MEMORY;

  StateHolder holder;
  PclInterpreterState* s = holder.s.get();
  InitInterpreterState(s, r->PclOptions);
  s->status = r->Status;
  s->loadFromMemory = r->LoadFromMemory;
  const VKRHANDLE file = static_cast<VKRHANDLE>(r->File);
  if (!ProbePclStream(s, file)) return VK_ERR_FORMAT;

  PclCacheBlock* made = nullptr;
  if (!block && r->Slot) {
    made = new PclCacheBlock();
    if (made->lock.Init() != VK_SUCCESS) {
      delete made;
      return VK_ERR_NO_MEMORY;
    }
    // A refusal at this moment marks the block for good: bit 0 rules out the shortcut below even
    // if the service later answers differently.
    if (!HostAllowsReuse(r->GetService)) made->flags |= 1;
    V_ResourceAdd(4, made, VK_SRC);
  }
  // Until the slot has accepted the new block it belongs to this owner, so an early return frees
  // it through FreeBlock.
  std::unique_ptr<PclCacheBlock, void (*)(PclCacheBlock*)> madeOwner(made, FreeBlock);

  int32_t page = RequestedPage(r->Options);
  uint8_t keyC[32];
  KeyC(r, keyC);
  if (block) {
    PclCacheEntry* e = FindEntry(block, page);
    if (e) {
      // An entry is reused only if interpreting again would start from the same settings: PCL
      // options, pen options and the raw key must all match. It must also own its drawing, and the
      // host is asked for its consent on each call.
      const bool reusable = e->drawing && !(block->flags & 1) && HostAllowsReuse(r->GetService) &&
                            std::memcmp(&e->keyA, &r->PclOptions, sizeof e->keyA) == 0 &&
                            std::memcmp(&e->keyB, &r->PenOptions, sizeof e->keyB) == 0 &&
                            std::memcmp(e->keyC, keyC, 32) == 0 &&
                            e->page == ClampPage(page, block->pageCountSeen) && (e->flags & 1);
      if (reusable) {
        if (!info) return VK_ERR_NULL_POINTER;
        auto* host = static_cast<VecDrawing*>(r->VectorDrawing);
        // When the host brings no drawing, or already holds this very one, the info is all it
        // needs and the entry stays in the list.
        if (!host || host == e->drawing) {
          CopyInfo(info, e->info);
          if (r->Options) r->Options->PageNumber = e->page;
          return VK_SUCCESS;
        }
        // The cached page moves into the host's drawing, which then owns it.
        guard.Release();
        guard.AcquireWrite(&block->lock);
        // Another call may take the entry between the two locks, so the result of Unlink decides
        // who has it. Once out of the list it belongs to this call alone, and the copy can run
        // without the lock.
        const bool mine = Unlink(block, e);
        guard.Release();
        if (mine) {
          V_VecFree(host);
          int st = V_VecInit(host);
          if (st == VK_SUCCESS) st = V_VecCopy(host, e->drawing, 0);
          guard.AcquireWrite(&block->lock);
          if (st != VK_SUCCESS) {
            // A failed copy returns the entry to the list, so the cached page is not lost.
            PclCacheBlock_InsertEntry(block, e);
            return st;
          }
          // The host may free its drawing at any time: no entry keeps it.
          CopyInfo(info, e->info);
          if (r->Options) r->Options->PageNumber = e->page;
          PclCacheEntry_Free(e);
          return VK_SUCCESS;
        }
        // Another call took the entry: the page is read again.
        if (guard.AcquireRead(&block->lock) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
        e = nullptr;
      }
    }
    if (e) {
      // A drawing that is the host's own is read again into it; any other
      // mismatch makes the entry stale.
      guard.Release();
      guard.AcquireWrite(&block->lock);
      if (std::memcmp(&e->keyA, &r->PclOptions, sizeof e->keyA) != 0) block->pages.clear();
      if (Unlink(block, e)) PclCacheEntry_Free(e);
      guard.Release();
      if (guard.AcquireRead(&block->lock) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
    }
  }

  // Interpreting into the host's own drawing leaves kFlagAOwnsDrawing unset. That keeps the holder
  // from freeing it and, near the end, keeps it out of the cache.
  if (r->VectorDrawing) {
    s->drawing = static_cast<VecDrawing*>(r->VectorDrawing);
  } else {
    s->drawing = NewDrawing();
    if (!s->drawing) return VK_ERR_NO_MEMORY;
    s->flagsA |= kFlagAOwnsDrawing;
  }
  BuildGrayPalette(s);
  SetPenSetup(s, &r->PenOptions);

  int32_t isXl = 0;
  int st = DetectPclXlStream(file, &isXl);
  if (st != VK_SUCCESS) return st;
  PageList pages;
  const bool hpgl = (s->flagsB & kFlagBHpglStream) != 0;
  if (isXl) {
    // This path needs nothing more from the block, so other calls may change it while the page is
    // being read.
    guard.Release();
    ++g_interpretations;
    int32_t count = 0;
    st = LoadPclXlPage(s, file, page, &count);
    if (st != VK_SUCCESS) {
      // The format is reported on failure too, so the host still learns what kind of stream it
      // has.
      if (info) info->Format = kPclXlFormat;
      return st;
    }
    // One record per page: the stream is read from its start for each.
    pages.assign(static_cast<size_t>(count), DefaultPageStart(r->PclOptions));
    // The count is known only after the load, so the request is limited afterwards.
    page = ClampPage(page, count);
    if (r->Options) r->Options->PageNumber = page;
  } else {
    // A list from an earlier call saves scanning the file again; it is copied while the read lock
    // is held. When the scan fails or finds nothing, one default page stands in, so pages is not
    // empty from here on.
    if (block && !block->pages.empty()) {
      pages = block->pages;
    } else if (BuildPageList(file, r->PclOptions, &pages, hpgl ? 1 : 0) != VK_SUCCESS || pages.empty()) {
      pages.assign(1, DefaultPageStart(r->PclOptions));
    }
    page = ClampPage(page, static_cast<int32_t>(pages.size()));
    if (r->Options) r->Options->PageNumber = page;
    guard.Release();

    ++g_interpretations;
    st = InterpretPclPage(s, nullptr, info, file, 0, &pages, page);
    if (st != VK_SUCCESS) {
      if (info) info->Format = hpgl ? 137 : VK_FMT_PCL;
      return st;
    }
  }
  if (!info) return VK_ERR_NULL_POINTER;
  // A background set by the host wins, and only without one are the strokes examined. The
  // replacement colour is not 0xFFFFFF, so RenderRasterPageDirect will decline such a drawing.
  if (r->BackgroundFlag == 1) V_VecSetBackgroundColor(s->drawing, r->BackgroundColor);
  else if (HasManyWhiteStrokes(s)) V_VecSetBackgroundColor(s->drawing, 0x822000);

  // These defaults matter only where PageSize has to derive a side from the paper.
  int32_t xres = 150, yres = 150;
  if (r->Options && r->Options->XResolution > 0) xres = r->Options->XResolution;
  if (r->Options && r->Options->YResolution > 0) yres = r->Options->YResolution;
  const int32_t bpp = r->OutputBitsPerPixel < 1 ? 24 : r->OutputBitsPerPixel;
  int32_t w = 0, h = 0;
  st = PageSize(s->drawing, *s, r->OutputWidth, r->OutputHeight, r->SizeMode, xres, yres, &w, &h);
  if (st != VK_SUCCESS) return st;
  const int32_t count = static_cast<int32_t>(pages.size());
  // A count of 0 is below any page number, and page 1 is then reported.
  FillPageInfo(info, s->drawing, *s, w, h, bpp, count < page ? 1 : page, count);
  if (isXl) info->Format = kPclXlFormat;

  PclCacheBlock* target = block ? block : made;
  if (!target) return VK_SUCCESS;
  guard.AcquireWrite(&target->lock);
  // The list and the count only grow: a shorter list from this call does not replace a longer one.
  if (target->pages.size() < pages.size()) target->pages = pages;
  if (target->pageCountSeen < count) target->pageCountSeen = count;
  const bool owned = (s->flagsA & kFlagAOwnsDrawing) != 0;
  if (!owned) {
    // A page read into the host's drawing is the host's: nothing to cache.
    guard.Release();
    // The new block is still useful for its page list. If the slot refuses it, madeOwner keeps it
    // and frees it on return, which is why the lock was released first.
    if (made && FilterData_AddBlock(r->Slot, r->Slot->KindValue, made, 0) == VK_SUCCESS) madeOwner.release();
    return VK_SUCCESS;
  }
  auto* e = new PclCacheEntry();
  e->flags = owned ? 1 : 0;
  e->keyA = r->PclOptions;
  e->keyB = r->PenOptions;
  std::memcpy(e->keyC, keyC, 32);
  e->page = info->PageNumber;
  std::memcpy(&e->info, info, sizeof e->info);
  // The cached copy drops this call's pointer, so CopyInfo cannot hand it to a later caller.
  e->info.SubBlock = nullptr;
  // The entry takes over the drawing here; without Take the holder would free it on return while
  // the cache still pointed to it.
  e->drawing = holder.Take();
  e->rasterCount = owned ? s->rasterObjects : 0;
  PclCacheBlock_InsertEntry(target, e);
  // The lock has to go before the block can: if the slot refuses made, madeOwner destroys it
  // together with its lock.
  guard.Release();
  if (made) {
    if (FilterData_AddBlock(r->Slot, r->Slot->KindValue, made, 0) == VK_SUCCESS) madeOwner.release();
  }
  return VK_SUCCESS;
}

namespace {

// Hands the bitmap to the host row by row. The first callback result other than VK_SUCCESS ends
// the loop and is returned, so the host can stop the load. Without a callback the rows are read
// and dropped.
int DeliverRows(FilterLoadRecord* r, BITMAPHANDLE* tmp) {
  const int32_t height = tmp->Height;
  auto* row = static_cast<uint8_t*>(V_LocalAlloc(1, static_cast<size_t>(tmp->BytesPerLine) + 4, VK_SRC));
  if (!row) return VK_ERR_NO_MEMORY;
  int st = V_IntAccessBitmap(tmp, 0);
  int result = VK_SUCCESS;
  if (st == VK_SUCCESS) {
    for (int32_t i = 0; i < height; ++i) {
      // Rows are top-down in the kernel's bitmaps: row 0 is the page's top.
      st = V_GetBitmapRow(tmp, row, i, static_cast<uint32_t>(tmp->BytesPerLine));
      // A result of 0 carries no error code of its own and becomes VK_ERR_NO_BITMAP_DATA; negative
      // codes are passed on.
      if (st <= 0) {
        result = st < 0 ? st : VK_ERR_NO_BITMAP_DATA;
        break;
      }
      // The first row carries 5, the last 10, and a single row carries both as 15. Rows in between
      // carry 0.
      const uint32_t flags = height == 1 ? 15u : (i == 0 ? 5u : (i == height - 1 ? 10u : 0u));
      result = r->Callback ? r->Callback(r->FileInfo, r->Bitmap, row, flags, i, 1, r->UserData) : VK_SUCCESS;
      if (result != VK_SUCCESS) break;
    }
    // Each successful access is paired with this release, also when the loop broke off.
    V_IntReleaseBitmap(tmp, 0, result);
  } else {
    result = st;
  }
  V_LocalFree(row, VK_SRC);
  return result;
}

// One opaque 1-bit raster of a page, placed dot for dot on the device.
struct DirectRaster {
  int32_t left = 0, top = 0, width = 0, height = 0, stride = 0;  // device rectangle
  int32_t sourceWidth = 0, sourceHeight = 0;
  std::vector<uint8_t> bits;  // rows of (source width + 7) / 8 bytes, set bits black
  std::vector<int32_t> columns;  // first source column of each device column, and the end
  bool transparent = false;      // white pixels leave what lies below
  bool glyph = false;            // shrunk by more than half, set pixels keep their ink
};

// Gathers the page during the enumeration. The scales are device pixels per drawing unit, a layer
// of -2 means that no object has been seen yet, and usable turns false at the first object that
// cannot be composed directly.
struct DirectPage {
  double scaleX = 1, scaleY = 1, pageHeight = 0;
  int32_t layer = -2;
  bool usable = true;
  std::vector<DirectRaster> rasters;
};

// Takes a coordinate within 1e-6 of a whole number, which absorbs rounding noise: 12.0000004 gives
// 12, while 12.4 is refused.
bool Whole(double v, int32_t* out) {
  const double n = std::floor(v + 0.5);
  if (std::fabs(v - n) > 1e-6 || std::fabs(n) > 1e7) return false;
  *out = static_cast<int32_t>(n);
  return true;
}

// Copies one raster of the drawing into the page. A single object of another kind, with other
// flags or on another layer rules out the whole page, because the composer could not paint it and
// the result would lack it.
int CollectDirectRaster(VecDrawing*, void* descriptor, void* user) {
  auto* page = static_cast<DirectPage*>(user);
  auto* header = static_cast<VecObject*>(descriptor);
  if (header->kind != VEC_KIND_RASTER || (header->flags & ~(kRasterTransparent | VEC_OBJ_RASTER_GLYPH)) != 0 ||
      (page->layer != -2 && header->layer != page->layer)) {
    page->usable = false;
    return 0;
  }
  page->layer = header->layer;
  const auto* o = static_cast<VecRasterObject*>(descriptor);
  const BITMAPHANDLE& b = o->bitmap.bitmap;
  // Index 0 must be white and index 1 black, so that the composer can read a set bit as black
  // without looking at the palette.
  const bool whiteBlack = b.Palette && b.Palette[0].rgbRed == 255 && b.Palette[0].rgbGreen == 255 &&
                          b.Palette[0].rgbBlue == 255 && b.Palette[1].rgbRed == 0 && b.Palette[1].rgbGreen == 0 &&
                          b.Palette[1].rgbBlue == 0;
  DirectRaster d;
  int32_t right = 0, bottom = 0;
  const double sx = page->scaleX, sy = page->scaleY;
  const double x0 = std::fmin(o->p1.x, o->p2.x) * sx, x1 = std::fmax(o->p1.x, o->p2.x) * sx;
  // Drawing coordinates grow upwards and device rows downwards, so the larger y becomes the top.
  // With a page height of 3300 and a scale of 0.5, y from 3000 to 3300 covers device rows 0 to
  // 150.
  const double y0 = (page->pageHeight - std::fmax(o->p1.y, o->p2.y)) * sy;
  const double y1 = (page->pageHeight - std::fmin(o->p1.y, o->p2.y)) * sy;
  // Transparent only by its white (index 0) pixels, or opaque.
  d.transparent = (header->flags & kRasterTransparent) && (b.Flags & VK_BMF_TRANSPARENT);
  d.glyph = d.transparent && (header->flags & VEC_OBJ_RASTER_GLYPH);
  const bool plain = d.transparent ? static_cast<uint32_t>(b.TransparentColor) == VK_PALETTEINDEX(0)
                                   : !(header->flags & kRasterTransparent) || !(b.Flags & VK_BMF_TRANSPARENT);
  bool placed = b.BitsPerPixel == 1 && whiteBlack && plain && !b.Region && b.Data &&
                b.ViewPerspective == VK_VIEW_TOPLEFT && b.Width > 0 && b.Height > 0;
  if (placed && sx == 1 && sy == 1) {
    // Dot for dot: whole device positions and the bitmap's own size.
    placed = Whole(x0, &d.left) && Whole(x1, &right) && Whole(y0, &d.top) && Whole(y1, &bottom) &&
             right - d.left == b.Width && bottom - d.top == b.Height;
  } else if (placed) {
    placed = std::fabs(x0) < 1e7 && std::fabs(x1) < 1e7 && std::fabs(y0) < 1e7 && std::fabs(y1) < 1e7;
    if (placed) {
      // Edges are rounded to device pixels, and each raster keeps at least one: 10.2 to 10.4 gives
      // left 10 and right 11. The bound of 1e7 tested above keeps the rounded values within
      // int32_t.
      d.left = static_cast<int32_t>(std::lround(x0));
      right = std::max(d.left + 1, static_cast<int32_t>(std::lround(x1)));
      d.top = static_cast<int32_t>(std::lround(y0));
      bottom = std::max(d.top + 1, static_cast<int32_t>(std::lround(y1)));
    }
  }
  if (!placed) {
    page->usable = false;
    return 0;
  }
  d.width = right - d.left;
  d.height = bottom - d.top;
  d.sourceWidth = b.Width;
  d.sourceHeight = b.Height;
  d.stride = (b.Width + 7) / 8;
  d.bits.resize(static_cast<size_t>(d.stride) * b.Height);
  // Rows are packed without the padding of BytesPerLine; a width of 10 takes 2 bytes. The composer
  // then works on these copies and not on the drawing's bitmaps.
  for (int32_t y = 0; y < b.Height; ++y)
    std::memcpy(&d.bits[static_cast<size_t>(y) * d.stride], b.Data + static_cast<size_t>(y) * b.BytesPerLine,
                static_cast<size_t>(d.stride));
  page->rasters.push_back(std::move(d));
  return 1;
}

// A page of opaque black-and-white rasters at the device's own resolution (a
// printer driver's raster job) is composed row by row into the host's rows:
// the pixels the drawing library paints, without a page bitmap. 2: not such a page.
int RenderRasterPageDirect(FilterLoadRecord* r, VecDrawing* d) {
  const int32_t w = r->PageWidth, h = r->PageHeight;
  // All tests that lead to a 2 come before the first callback. A 2 after that would make
  // RenderPageToHost send rows a second time.
  if (r->ViewMode == 1 || (r->Bitmap && r->Bitmap->BitsPerPixel != 24) || V_VecGetBackgroundColor(d) != 0xFFFFFF)
    return 2;
  VecPoint lo{}, hi{};
  if (V_VecGetParallelogram(d, &lo, &hi) != VK_SUCCESS || lo.x != 0 || lo.y != 0 || !(hi.x > 0) || !(hi.y > 0))
    return 2;
  DirectPage page;
  page.scaleX = w / hi.x;
  page.scaleY = h / hi.y;
  page.pageHeight = hi.y;
  // Dot for dot or smaller (pages at or below 300 dpi).
  for (double* s : {&page.scaleX, &page.scaleY}) {
    if (!(*s <= 1 + 1e-12) || *s < 0.05) return 2;
    // The scale has to be exactly 1, because CollectDirectRaster compares with == to choose
    // between dot for dot and scaling.
    if (std::fabs(*s - 1) < 1e-12) *s = 1;
  }
  if (V_VecEnumObjectsRaw(d, CollectDirectRaster, &page) != VK_SUCCESS || !page.usable || page.rasters.empty()) return 2;
  if (r->Bitmap) {
    // The resolution the page was drawn at: the load's own, else the
    // description's.
    if (r->Options && r->Options->XResolution > 0 && r->Options->YResolution > 0) {
      r->Bitmap->XResolution = r->Options->XResolution;
      r->Bitmap->YResolution = r->Options->YResolution;
    } else if (r->FileInfo) {
      r->Bitmap->XResolution = r->FileInfo->XResolution;
      r->Bitmap->YResolution = r->FileInfo->YResolution;
    }
  }
  for (DirectRaster& ras : page.rasters) {
    if (ras.width == ras.sourceWidth && ras.height == ras.sourceHeight) continue;
    ras.columns.resize(static_cast<size_t>(ras.width) + 1);
    // Neighbouring boxes share an edge, so no source column is lost or counted twice when
    // shrinking. 10 source columns on 4 device columns give the edges 0, 2, 5, 7 and 10.
    for (int32_t x = 0; x <= ras.width; ++x)
      ras.columns[static_cast<size_t>(x)] = static_cast<int32_t>(static_cast<int64_t>(x) * ras.sourceWidth / ras.width);
  }
  ++g_directPages;
  // Pixels, then the row padding (zero, as in the kernel's bitmaps).
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3 + 4, 0);
  const size_t pixelBytes = static_cast<size_t>(w) * 3;
  // Rows that no raster reaches are handed over white without being rebuilt.
  bool rowWhite = false;
  // A row is filled with white when the first raster reaches it, or after the loop if none does.
  // Rasters are then painted in the order of the enumeration, so later ones cover or blend with
  // earlier ones.
  for (int32_t y = 0; y < h; ++y) {
    bool touched = false;
    for (const DirectRaster& ras : page.rasters) {
      if (y < ras.top || y >= ras.top + ras.height) continue;
      if (!touched && !rowWhite) std::memset(row.data(), 255, pixelBytes);
      touched = true;
      rowWhite = false;
      // A raster may reach beyond the page, so its columns are clipped to the row buffer.
      const int32_t x0 = std::max(0, ras.left), x1 = std::min(w, ras.left + ras.width);
      if (ras.width == ras.sourceWidth && ras.height == ras.sourceHeight) {
        const uint8_t* bits = &ras.bits[static_cast<size_t>(y - ras.top) * ras.stride];
        for (int32_t x = x0; x < x1; ++x) {
          const int32_t i = x - ras.left;
          // The leftmost pixel is the highest bit of its byte: pixel 10 is bit 5 of byte 1.
          const bool black = (bits[i >> 3] >> (7 - (i & 7))) & 1;
          if (!black && ras.transparent) continue;
          uint8_t* p = &row[static_cast<size_t>(x) * 3];
          p[0] = p[1] = p[2] = black ? 0 : 255;
        }
        continue;
      }
      // Smaller than its bitmap: each device pixel is the share of white in its box of source pixels.
      const int64_t dy = y - ras.top;
      const int32_t sy0 = static_cast<int32_t>(dy * ras.sourceHeight / ras.height);
      // A box spans at least one source row, even where the raster is enlarged in this direction.
      // For 2 source rows on 4 device rows, row 0 would otherwise get the empty range 0 to 0 and
      // an area of 0 to divide by.
      const int32_t sy1 = std::max(sy0 + 1, static_cast<int32_t>((dy + 1) * ras.sourceHeight / ras.height));
      for (int32_t x = x0; x < x1; ++x) {
        const int32_t sx0 = ras.columns[static_cast<size_t>(x - ras.left)];
        const int32_t sx1 = std::max(sx0 + 1, ras.columns[static_cast<size_t>(x - ras.left) + 1]);
        int32_t black = 0;
        for (int32_t sy = sy0; sy < sy1 && sy < ras.sourceHeight; ++sy) {
          const uint8_t* bits = &ras.bits[static_cast<size_t>(sy) * ras.stride];
          for (int32_t sx = sx0; sx < sx1 && sx < ras.sourceWidth; ++sx) black += (bits[sx >> 3] >> (7 - (sx & 7))) & 1;
        }
        const int32_t area = (sy1 - sy0) * (sx1 - sx0);
        uint8_t* p = &row[static_cast<size_t>(x) * 3];
        // Transparent: the white share of the box keeps the grey below. A
        // glyph shrunk by more than half inks twice its covered share, as
        // the vector renderer does, so thin strokes stay dark.
        if (ras.glyph && ras.width * 2 < ras.sourceWidth && ras.height * 2 < ras.sourceHeight) {
          // With 3 of 9 pixels black, ink is (1530 + 4) / 9 = 170, and white paper darkens to 85
          // instead of the 170 that a plain share would give. The limit of 255 holds from half
          // coverage upwards.
          const int32_t ink = std::min(255, (2 * 255 * black + area / 2) / area);
          p[0] = p[1] = p[2] = static_cast<uint8_t>((p[0] * (255 - ink) + 127) / 255);
          continue;
        }
        // On white, 3 black of 9 give 170 in both forms. They differ over existing grey: on 100
        // the transparent form gives (600 + 4) / 9 = 67, while the opaque one still gives 170.
        const uint8_t v = ras.transparent ? static_cast<uint8_t>((p[0] * (area - black) + area / 2) / area)
                                          : static_cast<uint8_t>(255 - (255 * black + area / 2) / area);
        p[0] = p[1] = p[2] = v;
      }
    }
    if (!touched && !rowWhite) {
      std::memset(row.data(), 255, pixelBytes);
      rowWhite = true;
    }
    const uint32_t flags = h == 1 ? 15u : (y == 0 ? 5u : (y == h - 1 ? 10u : 0u));
    const int result = r->Callback ? r->Callback(r->FileInfo, r->Bitmap, row.data(), flags, y, 1, r->UserData) : VK_SUCCESS;
    if (result != VK_SUCCESS) return result;
    // The host may write into the row it was handed.
    rowWhite = false;
  }
  return VK_SUCCESS;
}

}  // namespace

// Renders d at PageWidth by PageHeight and sends the rows to the host. It sets the pan, the
// viewport and sometimes the view mode of the drawing, so no other call may be using d meanwhile;
// PclLoadPage therefore unlinks a cached entry first.
int RenderPageToHost(FilterLoadRecord* r, VecDrawing* d, int allowDirect) {
  const int32_t w = r->PageWidth, h = r->PageHeight;
  // The product is formed in double, since two int32_t sides could overflow. 20000 by 20000 is
  // exactly the limit and still passes.
  if (w < 1 || h < 1 || static_cast<double>(w) * h > 4.0e8) return VK_ERR_BAD_POSITION;
  if (allowDirect) {
    // Results other than 2 are final, errors and a stop by the host included.
    const int direct = RenderRasterPageDirect(r, d);
    if (direct != 2) return direct;
  }
  BITMAPHANDLE tmp{};
  // Every pixel is painted white below: the storage need not be cleared first.
  int st = V_CreateBitmap(&tmp, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL | VK_MEMORY_UNINITIALIZED, w, h, 24,
                          r->Bitmap && r->Bitmap->Order == VK_ORDER_RGB ? VK_ORDER_RGB : VK_ORDER_BGR, nullptr,
                          VK_VIEW_TOPLEFT, nullptr, 0);
  if (st != VK_SUCCESS) return st;
  V_FillBitmap(&tmp, 0xFFFFFF);
  vkdrw::Engine* engine = nullptr;
  st = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &tmp);
  if (st != VK_SUCCESS || !engine) {
    // The engine is tested separately, since a failed call may still have set the pointer.
    if (engine) V_Drw_Destroy(engine);
    V_FreeBitmap(&tmp);
    return st != VK_SUCCESS ? st : VK_ERR_NO_MEMORY;
  }
  VecDevicePoint pan{0, 0};
  V_VecSetPan(d, &pan);
  VecRect view{0, 0, w, h};
  V_VecSetViewport(d, &view);
  if (r->ViewMode == 1) V_VecSetViewMode(d, 1);
  d->displayOptions[4] = 1;
  const int drawn = V_VecDraw(engine, d, 1);
  // The engine goes before the bitmap it paints on is freed, and also when drawing failed; the
  // result in drawn is examined further down.
  V_Drw_Destroy(engine);
  if (r->Bitmap) {
    // The resolution the page was drawn at: the load's own, else the
    // description's.
    if (r->Options && r->Options->XResolution > 0 && r->Options->YResolution > 0) {
      r->Bitmap->XResolution = r->Options->XResolution;
      r->Bitmap->YResolution = r->Options->YResolution;
    } else if (r->FileInfo) {
      r->Bitmap->XResolution = r->FileInfo->XResolution;
      r->Bitmap->YResolution = r->FileInfo->YResolution;
    }
  }
  const int32_t bpp = r->Bitmap ? r->Bitmap->BitsPerPixel : 24;
  if (drawn == VK_SUCCESS && bpp != 24 && bpp > 0) {
    // The page is drawn at 24 bits and reduced to the host's depth afterwards.
    st = V_ColorResBitmap(&tmp, nullptr, VK_BITMAPHANDLE_SIZE, bpp, VK_CRF_OPTIMIZEDPALETTE, nullptr, nullptr, 0);
    if (st != VK_SUCCESS) {
      V_FreeBitmap(&tmp);
      return st;
    }
    // The host's bitmap needs the new palette before the rows arrive, because their pixels are
    // indexes into it. A ColorCount of 0 is taken as the full table, 16 colours at 4 bits.
    if (bpp <= 8 && tmp.Palette) V_SetBitmapNewPalette(r->Bitmap, tmp.Palette, tmp.ColorCount ? tmp.ColorCount : 1 << bpp);
  }
  if (drawn != VK_SUCCESS) {
    V_FreeBitmap(&tmp);
    return drawn;
  }
  st = DeliverRows(r, &tmp);
  V_FreeBitmap(&tmp);
  return st;
}

// Mode 0 delivers pixels through the callback, and mode 1 fills the host's vector drawing. A
// cached drawing is used when there is one; otherwise the file is opened by name and interpreted
// as in PclGetInfo, but the result is not cached.
int PclLoadPage(FilterLoadRecord* r) {
  PclCacheBlock* block = FindCacheBlock(r->Slot);
  const int32_t requested = RequestedPage(r->Options);
  if (block) {
    RwLockGuard guard;
    guard.AcquireWrite(&block->lock);
    // With a block in the slot, calls in another mode end here and leave r->VectorDrawing
    // untouched.
    if (r->Mode != 0) return VK_SUCCESS;
    PclCacheEntry* e = FindEntry(block, requested);
    // The entry is out of the list while it is rendered, so the lock need not be held through the
    // host's callbacks. A call that asks for the same page meanwhile finds no entry and reads the
    // file.
    if (e && e->drawing && Unlink(block, e)) {
      guard.Release();
      const int st = RenderPageToHost(r, e->drawing);
      guard.AcquireWrite(&block->lock);
      // The entry goes back whether or not rendering succeeded, and to the front, where the limits
      // on older entries do not touch it.
      PclCacheBlock_InsertEntry(block, e);
      return st;
    }
  }
  if (r->Mode != 0 && r->Mode != 1) return VK_ERR_FORMAT;
  if (!r->FileName) return VK_ERR_INVALID_PARAMETER;
  StateHolder holder;
  PclInterpreterState* s = holder.s.get();
  InitInterpreterState(s, r->PclOptions);
  s->status = r->Status;
  SetPenSetup(s, &r->PenOptions);
  if (r->Mode == 0) {
    // The holder frees this drawing on return, after the rows have been delivered.
    s->drawing = NewDrawing();
    if (!s->drawing) return VK_ERR_NO_MEMORY;
    s->flagsA |= kFlagAOwnsDrawing;
  } else {
    if (!r->VectorDrawing) return VK_ERR_INVALID_PARAMETER;
    s->drawing = static_cast<VecDrawing*>(r->VectorDrawing);
  }
  const VKRHANDLE file = V_RedirectedOpenA(r->FileName, 0x8000, 256);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  struct Closer {
    VKRHANDLE f;
    // Closes the file on each return below, the failed ones included.
    ~Closer() { V_RedirectedClose(f); }
  } closer{file};
  if (!ProbePclStream(s, file)) return VK_ERR_FORMAT;
  s->loadFromMemory = r->LoadFromMemory;
  int32_t isXl = 0;
  int st = DetectPclXlStream(file, &isXl);
  if (st != VK_SUCCESS) return st;
  if (isXl) {
    int32_t count = 0;
    ++g_interpretations;
    st = LoadPclXlPage(s, file, requested, &count);
    if (st != VK_SUCCESS) return st;
    if (r->Options) r->Options->PageNumber = ClampPage(requested, count);
    if (r->BackgroundFlag == 1) V_VecSetBackgroundColor(s->drawing, r->BackgroundColor);
    if (r->Mode == 0) return RenderPageToHost(r, s->drawing);
    return VK_SUCCESS;
  }
  PageList pages;
  {
    // The inner scope ends the read lock as soon as the list is copied, before the file is scanned
    // or interpreted.
    RwLockGuard guard;
    if (block && guard.AcquireRead(&block->lock) == VK_SUCCESS && !block->pages.empty()) pages = block->pages;
  }
  if (pages.empty() && BuildPageList(file, r->PclOptions, &pages, (s->flagsB & kFlagBHpglStream) ? 1 : 0) !=
                           VK_SUCCESS)
    pages.clear();
  // A failed scan was cleared above, so both cases end up with one default page and the clamp
  // below has a count of at least 1.
  if (pages.empty()) pages.assign(1, DefaultPageStart(r->PclOptions));
  const int32_t page = ClampPage(requested, static_cast<int32_t>(pages.size()));
  if (r->Options) r->Options->PageNumber = page;
  ++g_interpretations;
  st = InterpretPclPage(s, nullptr, r->FileInfo, file, 0, &pages, page);
  if (st != VK_SUCCESS) return st;
  if (r->BackgroundFlag == 1) V_VecSetBackgroundColor(s->drawing, r->BackgroundColor);
  else if (HasManyWhiteStrokes(s)) V_VecSetBackgroundColor(s->drawing, 0x822000);
  if (r->Mode == 0) return RenderPageToHost(r, s->drawing);
  return VK_SUCCESS;
}

// Writes the host's drawing to a file. The checks run from the record itself to its kind and then
// its drawing, each with its own error code.
int PclSaveDrawing(FilterSaveRecord* r) {
  if (!r) return VK_ERR_NULL_POINTER;
  if (r->SaveKind != 1) return VK_ERR_NOT_AVAILABLE;
  if (!r->VectorDrawing) return VK_ERR_INVALID_PARAMETER;
  // 137 is the format that FillPageInfo reports for HP-GL streams; other values go on to the PCL
  // writer.
  if (r->Format == 137) return PltWriteDrawing(static_cast<VecDrawing*>(r->VectorDrawing), r->FileName);
  uint32_t options = 0;
  // The four bytes are copied because the untyped block promises no alignment. Without writer
  // options the value stays 0.
  if (r->WriterOptions) std::memcpy(&options, static_cast<const uint8_t*>(r->WriterOptions) + 12, sizeof options);
  return PclWriteDrawing(static_cast<VecDrawing*>(r->VectorDrawing), r->Format, r->FileName, options);
}
