// A format plug-in for the host's tests. Its files are text:
//   VKTESTDOC
//   pages=3 width=40 height=30 band=1 bottomup=0
//   password=secret      (asks the host's password source)
//   nested=other.vkt     (fltInfo: a nested request whose block it keeps)
//   picture=pic.png      (last page: rows from a nested host load)
// Pixels: blue = 40 x page, green = row, red = column (mod 256).
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "TestFilter.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_loader.h"
#include "vkkrn_memory.h"

namespace {

// Acts as a format plug-in that parses a short text description, answers the host's info and load
// requests and counts what it was asked to do. fltInfo parses the file into a TestBlock and may
// leave it in the host's slot; fltLoad uses that block or parses the file again, then paints bands
// of rows or passes the last page to a nested load. fltFreeData takes blocks back and knows its
// own by the tag in their first four bytes. The counters are atomic because loads may overlap.
std::atomic<int> g_parses{0}, g_loads{0}, g_active{0}, g_maxActive{0}, g_frees{0}, g_foreign{0};
std::atomic<int> g_registerCalls{0}, g_passwordAsks{0}, g_chunks{0}, g_nestedRows{0};
std::atomic<uint32_t> g_moduleId{0};
std::atomic<void*> g_engine{nullptr};

const uint32_t kTag = VK_TAG('T', 'S', 'T', 'F');

// Plain data with the tag first, since FindBlock and fltFreeData read the first four bytes before
// they know the type. Fixed arrays let one assignment copy it whole and let V_LocalFree release it
// without a destructor.
struct TestBlock {
  uint32_t tag;
  int32_t pages, width, height, band, bottomUp;
  char password[64];
  char nested[512];
  char picture[512];
};

// Keeps the trailing slash: "/tmp/a/doc.vkt" gives "/tmp/a/". A null path or one without a slash
// gives an empty string, so the name appended to it stays as written.
std::string Directory(const char* path) {
  const char* slash = path ? std::strrchr(path, '/') : nullptr;
  return slash ? std::string(path, slash + 1) : std::string();
}

int ParseText(const std::string& text, const char* fileName, TestBlock& b) {
  if (text.compare(0, 10, "VKTESTDOC\n") != 0) return VK_ERR_FORMAT;
  std::memset(&b, 0, sizeof b);
  b.tag = kTag;
  b.pages = 1, b.width = 16, b.height = 8, b.band = 1;
  size_t pos = 10;
  // Items end at a space or a newline. For "pages=3 width=40" at 10, end is 17, the item is
  // "pages=3" and pos moves to 18. Empty items and words without '=' are skipped, and unknown keys
  // are ignored.
  while (pos < text.size()) {
    size_t end = text.find_first_of(" \n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "pages") b.pages = std::atoi(value.c_str());
    else if (key == "width") b.width = std::atoi(value.c_str());
    else if (key == "height") b.height = std::atoi(value.c_str());
    else if (key == "band") b.band = std::atoi(value.c_str());
    else if (key == "bottomup") b.bottomUp = std::atoi(value.c_str());
    else if (key == "password") std::snprintf(b.password, sizeof b.password, "%s", value.c_str());
    else if (key == "nested") std::snprintf(b.nested, sizeof b.nested, "%s%s", Directory(fileName).c_str(), value.c_str());
    else if (key == "picture") std::snprintf(b.picture, sizeof b.picture, "%s%s", Directory(fileName).c_str(), value.c_str());
  }
  // Bounds the values used later as divisors, loop limits and buffer sizes; g_parses counts just
  // the texts that pass.
  if (b.pages < 1 || b.width < 1 || b.height < 1 || b.band < 1 || b.width > 4096 || b.height > 4096) return VK_ERR_FORMAT;
  ++g_parses;
  return VK_SUCCESS;
}

int ParseHandle(VKRHANDLE h, const char* fileName, TestBlock& b) {
  std::string text;
  char buf[1024];
  // Rewinds first, as the handle may come from the host at another position.
  V_RedirectedSeek(h, 0, VK_SEEK_SET);
  for (;;) {
    const int32_t n = V_RedirectedRead(h, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > 65536) return VK_ERR_FORMAT;
  }
  return ParseText(text, fileName, b);
}

// Any status but VK_SUCCESS from the host's callback becomes the caller's own result, which is how
// a request is cancelled.
int Poll(const StatusCallbackRecord* s) { return s && s->Callback ? s->Callback(0, s->UserData) : VK_SUCCESS; }

// A slot holds either the bare block or, when a nested block was kept too, a list with ours among
// its entries. Null means the caller must parse for itself.
TestBlock* FindBlock(FilterDataSlot* slot) {
  if (!slot || !slot->Block) return nullptr;
  if (*static_cast<uint32_t*>(slot->Block) == kTag) return static_cast<TestBlock*>(slot->Block);
  if (slot->Kind == VK_KIND_LIST && *static_cast<uint32_t*>(slot->Block) == VK_TAG_LIST) {
    auto* list = static_cast<FilterDataList*>(slot->Block);
    for (int32_t i = 0; i < list->Count; ++i)
      if (list->Entries[i].Block && *static_cast<uint32_t*>(list->Entries[i].Block) == kTag)
        return static_cast<TestBlock*>(list->Entries[i].Block);
  }
  return nullptr;
}

// The decrypter's loop: options password, then the remembered one, then
// the host's callback while the answer is wrong.
int CheckPassword(const TestBlock& b, const char* fileName, PasswordSource* source, FilterDataSlot* slot) {
  if (!b.password[0]) return VK_SUCCESS;
  if (source && source->Password && std::strcmp(source->Password, b.password) == 0) return VK_SUCCESS;
  if (slot && slot->Password && std::strcmp(slot->Password, b.password) == 0) return VK_SUCCESS;
  // Decides the final status: a non-empty but wrong options password ends as wrong, not missing,
  // even without a callback. A remembered password that fails does not count as given.
  bool given = source && source->Password && *source->Password;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (!source || !source->Callback) break;
    char* text = nullptr;
    ++g_passwordAsks;
    const int st = source->Callback(fileName, &text, source->UserData);
    if (st != VK_SUCCESS) {
      // The callback may have set a text although it failed; it is released here too.
      if (text) V_FreeBuffer(text);
      break;
    }
    if (!text) break;
    given = true;
    const bool right = std::strcmp(text, b.password) == 0;
    // With a slot, the text passes to it after the old one is freed; without a slot it is freed
    // below.
    if (right && slot) {
      if (slot->Password) V_FreeBuffer(slot->Password);
      slot->Password = text;  // remembered for the next call on this file
      return VK_SUCCESS;
    }
    V_FreeBuffer(text);
    if (right) return VK_SUCCESS;
  }
  return given ? VK_ERR_WRONG_PASSWORD : VK_ERR_NO_PASSWORD;
}

void FillInfo(const TestBlock& b, FilterFileInfo* fi, int32_t page) {
  fi->Format = TEST_FILTER_FORMAT;
  fi->Width = b.width;
  fi->Height = b.height;
  fi->BitsPerPixel = 24;
  // Rows are rounded up to whole bytes: 40 x 30 gives 30 * ((960 + 7) / 8) = 3600.
  fi->SizeDisk = static_cast<uint64_t>(b.height) * ((static_cast<uint64_t>(b.width) * 24 + 7) / 8);
  std::memcpy(fi->Compression, "None", 5);
  fi->One = 1;
  fi->PageNumber = std::min(std::max(page, 0), b.pages);
  fi->TotalPages = b.pages;
  fi->XResolution = 96;
  fi->YResolution = 96;
  // The inch fields are written just for callers whose record is larger than the basic size, so a
  // short record is not overrun.
  if (fi->uStructSize > VK_FILEINFO_SIZE_BASIC) {
    fi->HasInches = 1;
    fi->PageWidthInches = b.width / 96.0;
    fi->PageHeightInches = b.height / 96.0;
    fi->InchesUnit = 1;
  }
}

FilterDataList* MakeList(void* first, int32_t firstKind, const FilterFileInfo& sub) {
  // A 16-byte header and two 24-byte entries, 64 bytes in all; the second entry therefore starts
  // at 16 + 24 = 40.
  const size_t size = 16 + 24 * 2;
  auto* list = static_cast<FilterDataList*>(V_LocalAllocInit(1, size, __LINE__, __FILE__));
  if (!list) return nullptr;
  list->Tag = VK_TAG_LIST;
  list->Count = 2;
  list->TotalSize = size;
  list->Entries[0] = FilterDataEntry{first, 0, firstKind, 0};
  FilterDataEntry second{sub.SubBlock, sub.SubBlockSize, sub.SubBlockKind, 0};
  std::memcpy(reinterpret_cast<uint8_t*>(list) + 40, &second, sizeof second);
  return list;
}

// A nested block this call does not keep goes back through the host.
void ReleaseSub(FilterInfoRecord* r, const FilterFileInfo& sub) {
  if (!sub.SubBlock || !r->GetService) return;
  auto release = reinterpret_cast<ReleaseSubBlockFunction>(r->GetService(VK_SVC_RELEASE_SUBBLOCK));
  if (release) release(sub.SubBlockKind, sub.SubBlock, sub.SubBlockSize, 1);
}

}  // namespace

VK_API(int) RegisterCleanupFunction(uint32_t id, FilterCleanupFunction fn, void* a1, void* a2) {
  // The first caller's id is kept and used for later registrations as well, whatever id they pass.
  if (g_registerCalls++ == 0) g_moduleId = id;
  if (fn) V_RegisterCleanupFunction(g_moduleId, fn, a1, a2);
  return VK_SUCCESS;
}

// Parses and checks the password before any nested request, then fills the file info, then either
// delivers the document-core chunk or fills the slot. A sub-block from the nested request must end
// up in the slot's list or go back through ReleaseSub.
VK_API(int) fltInfo(FilterInfoRecord* r) {
  if (!r || !r->FileInfo) return VK_ERR_INVALID_PARAMETER;
  int st = Poll(r->Status);
  if (st != VK_SUCCESS) return st;
  TestBlock parsed;
  st = ParseHandle(static_cast<VKRHANDLE>(r->File), r->FileName, parsed);
  if (st != VK_SUCCESS) return st;
  st = CheckPassword(parsed, r->FileName, r->Password, r->Slot);
  if (st != VK_SUCCESS) return st;
  FilterFileInfo sub;
  std::memset(&sub, 0, sizeof sub);
  if (parsed.nested[0]) {
    sub.uStructSize = VK_FILEINFO_SIZE;
    sub.Format = TEST_FILTER_FORMAT;
    // Asks for the nested block to be kept only when there is a slot that could hold it.
    const uint32_t flags = r->Slot ? VK_SLOT_KEEP_BLOCK : 0;
    st = r->FileInfoByPath(parsed.nested, &sub, VK_FILEINFO_SIZE, flags, r->Options);
    if (st != VK_SUCCESS) return st;
  }
  if (parsed.picture[0]) {
    FilterFileInfo pic;
    std::memset(&pic, 0, sizeof pic);
    pic.uStructSize = VK_FILEINFO_SIZE;
    pic.Format = VK_FMT_PNG;
    st = r->FileInfoByPath(parsed.picture, &pic, VK_FILEINFO_SIZE, 0, nullptr);
    if (st != VK_SUCCESS) return st;
    // fltLoad passes the picture's rows on as the last page, so its size must equal the size
    // announced for the document.
    if (pic.Width != parsed.width || pic.Height != parsed.height) return VK_ERR_FORMAT;
  }
  const int32_t page = r->Options ? r->Options->PageNumber : 1;
  FillInfo(parsed, r->FileInfo, page < 1 ? 1 : page);
  if (r->DocCore) {
    static const char kJson[] = "{\"type\":\"document\",\"pages\":1}";
    DocCoreOutputRecord* out = r->DocCore;
    out->Chunk = reinterpret_cast<const uint8_t*>(kJson);
    // Leaves out the terminating zero. The text is static, so the pointer outlives this call.
    out->ChunkLength = sizeof kJson - 1;
    st = out->Callback ? out->Callback(out, out->UserData, out->ChunkLength) : VK_ERR_NULL_POINTER;
    // A positive answer means the chunk was taken; zero or less is returned as the status.
    if (st > 0) out->Delivered += out->ChunkLength, ++g_chunks;
    ReleaseSub(r, sub);
    return st > 0 ? VK_SUCCESS : st;
  }
  const bool infoOnly = r->Options && r->Options->PageNumber == VK_PAGE_INFO_ONLY;
  // Nothing is stored without a slot, for an info-only request or when the slot already has our
  // block, so the nested block is given back.
  if (!r->Slot || infoOnly || FindBlock(r->Slot)) {
    ReleaseSub(r, sub);
    return VK_SUCCESS;
  }
  // Comes from V_LocalAlloc because fltFreeData releases it with V_LocalFree, possibly long after
  // this call.
  auto* block = static_cast<TestBlock*>(V_LocalAlloc(1, sizeof(TestBlock), __LINE__, __FILE__));
  if (!block) return VK_ERR_NO_MEMORY;
  *block = parsed;
  if (sub.SubBlock) {
    FilterDataList* list = MakeList(block, r->Slot->KindValue, sub);
    if (!list) {
      V_LocalFree(block, __LINE__, __FILE__);
      return VK_ERR_NO_MEMORY;
    }
    r->Slot->Block = list;
    // The list carries its own TotalSize; the kind set next is what lets FindBlock look inside it.
    r->Slot->Size = 0;
    r->Slot->Kind = VK_KIND_LIST;
  } else {
    r->Slot->Block = block;
    r->Slot->Size = sizeof(TestBlock);
    r->Slot->Kind = r->Slot->KindValue;
  }
  return VK_SUCCESS;
}

// Renders one page. Every exit after g_active is raised must lower it again, which the Leave guard
// does.
VK_API(int) fltLoad(FilterLoadRecord* r) {
  if (!r || !r->Options || !r->FileInfo || !r->Callback) return VK_ERR_INVALID_PARAMETER;
  int st = Poll(r->Status);
  if (st != VK_SUCCESS) return st;
  // Holds a private parse on the stack when the slot has no block; b points at one or the other
  // and is only read.
  TestBlock priv;
  const TestBlock* b = FindBlock(r->Slot);
  if (!b) {
    VKRHANDLE h = V_RedirectedOpenA(r->FileName, O_RDONLY, 0400);
    if (h == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
    st = ParseHandle(h, r->FileName, priv);
    V_RedirectedClose(h);
    if (st != VK_SUCCESS) return st;
    st = CheckPassword(priv, r->FileName, r->Password, r->Slot);
    if (st != VK_SUCCESS) return st;
    b = &priv;
  }
  int32_t page = r->Options->PageNumber;
  // A page below 1 becomes page 1, and the host's options and file info are updated to match.
  if (page < 1) page = r->Options->PageNumber = r->FileInfo->PageNumber = 1;
  if (page > b->pages) return VK_ERR_PAGE_RANGE;
  const int active = ++g_active;
  // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends once
  // another call has stored a value at least as high.
  for (int seen = g_maxActive; active > seen && !g_maxActive.compare_exchange_weak(seen, active);) {
  }
  // Holds the call open so that loads the host allows to overlap are seen together in g_maxActive.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  struct Leave {
    ~Leave() { --g_active; }
  } leave;
  // Asks again after the wait; a load cancelled here is not counted in g_loads.
  st = Poll(r->Status);
  if (st != VK_SUCCESS) return st;
  ++g_loads;
  // With a host engine the pointer is recorded and the load succeeds without sending rows.
  if (r->Engine) {
    g_engine = r->Engine;
    return VK_SUCCESS;
  }
  if (b->picture[0] && page == b->pages) {
    // Copies are changed, not the host's records: the picture is a file of its own, read as PNG
    // from its page 1.
    FilterFileInfo nested = *r->FileInfo;
    nested.Format = VK_FMT_PNG;
    FilterLoadOptions options = *r->Options;
    options.PageNumber = 1;
    options.Flags = 0;
    st = r->LoadBitmapPath(b->picture, r->Bitmap, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, 32, r->Callback, r->UserData,
                           &options, &nested);
    if (st == VK_SUCCESS) ++g_nestedRows;
    return st;
  }
  BITMAPHANDLE desc;
  std::memset(&desc, 0, sizeof desc);
  V_InitBitmap(&desc, VK_BITMAPHANDLE_SIZE, b->width, b->height, 24);
  desc.XResolution = desc.YResolution = 96;
  const size_t rowBytes = static_cast<size_t>(b->width) * 3;
  std::string band(rowBytes * static_cast<size_t>(b->band), '\0');
  // Rounds up: height 30 in bands of 8 gives 37 / 8 = 4 bands, the last starting at row 24 with 6
  // rows.
  const int32_t bands = (b->height + b->band - 1) / b->band;
  for (int32_t k = 0; k < bands && st == VK_SUCCESS; ++k) {
    // Bottom-up reverses the order of the bands; rows inside a band still run downwards.
    const int32_t bandIndex = b->bottomUp ? bands - 1 - k : k;
    const int32_t row = bandIndex * b->band;
    const int32_t count = std::min(b->band, b->height - row);
    for (int32_t i = 0; i < count; ++i)
      for (int32_t x = 0; x < b->width; ++x) {
        uint8_t* px = reinterpret_cast<uint8_t*>(&band[static_cast<size_t>(i) * rowBytes + 3 * x]);
        // Written blue, green, red, each wrapping at 256: page 7 gives blue 280 - 256 = 24.
        px[0] = static_cast<uint8_t>(40 * page), px[1] = static_cast<uint8_t>(row + i), px[2] = static_cast<uint8_t>(x);
      }
    // Adds 4 on the first band and 8 on the last, so a page sent in one band carries 3 + 4 + 8 =
    // 15.
    const uint32_t flags = 3u | (k == 0 ? 4u : 0u) | (k == bands - 1 ? 8u : 0u);
    st = r->Callback(r->FileInfo, &desc, reinterpret_cast<uint8_t*>(&band[0]), flags, row, count, r->UserData);
  }
  if (st != VK_SUCCESS) return st;
  return Poll(r->Status);
}

// Two properties, as the Office plug-ins hand them over.
VK_API(int) fltReadFileMetaDataItems(MetaDataRequest* request) {
  if (!request || !request->FileName || !request->Holder || !request->Callback) return VK_ERR_INVALID_PARAMETER;
  VKRHANDLE h = V_RedirectedOpenA(request->FileName, O_RDONLY, 0400);
  if (h == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  TestBlock b;
  int st = ParseHandle(h, request->FileName, b);
  V_RedirectedClose(h);
  if (st != VK_SUCCESS) return st;
  // Must come before the items are touched: it asks the host for room for two, and the pointer to
  // them is read from the holder afterwards.
  st = request->Callback(request->Holder, 2);
  if (st != VK_SUCCESS) return st;
  MetaDataItem* items;
  // Copied bytewise because offset 12 is not aligned for an eight-byte pointer.
  std::memcpy(&items, static_cast<uint8_t*>(request->Holder) + 12, sizeof items);
  std::snprintf(items[0].Name, sizeof items[0].Name, "author");
  std::snprintf(items[0].Value, sizeof items[0].Value, "vkfil tests");
  std::snprintf(items[1].Name, sizeof items[1].Name, "title");
  std::snprintf(items[1].Value, sizeof items[1].Value, "%d pages", b.pages);
  return VK_SUCCESS;
}

// A non-zero flag or a null block is accepted and ignored. A block with another tag is counted and
// left alone, since it was not allocated here.
VK_API(int) fltFreeData(void* block, int32_t flag) {
  if (flag != 0 || !block) return VK_SUCCESS;
  if (*static_cast<uint32_t*>(block) != kTag) {
    ++g_foreign;
    return VK_SUCCESS;
  }
  ++g_frees;
  V_LocalFree(block, __LINE__, __FILE__);
  return VK_SUCCESS;
}

VK_API(void) TestFilter_GetCounters(TestFilterCounters* out) {
  out->parses = g_parses;
  out->loads = g_loads;
  out->maxActive = g_maxActive;
  out->frees = g_frees;
  out->foreignFrees = g_foreign;
  out->registerCalls = g_registerCalls;
  out->moduleId = g_moduleId;
  out->passwordAsks = g_passwordAsks;
  out->docCoreChunks = g_chunks;
  out->lastEngine = g_engine;
  out->nestedRows = g_nestedRows;
}

VK_API(void) TestFilter_Reset(void) {
  // The registration count and module id are kept, because a cleared count would let the next
  // registration replace the id. g_active is left too, as it tracks loads still running.
  g_parses = g_loads = g_maxActive = g_frees = g_foreign = g_passwordAsks = g_chunks = g_nestedRows = 0;
  g_engine = nullptr;
}
