// The test plug-in: parse once per file into the host's slot, render pages
// from the shared parse under the block's reader-writer lock, hand rows back.
#include "TestPlugin.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "FilterContract.h"
#include "FilterData.h"
#include "ModuleGlue.h"
#include "ReaderWriterLock.h"
#include "ZipFiles.h"
#include "vkkrn.h"

namespace {

constexpr uint64_t kMaxPartSize = 1 << 20;

struct PageDef {
  int32_t width;
  int32_t height;
  uint32_t color;  // 0xRRGGBB
};

struct Block {
  TestPluginBlockHead head{kTestPluginTag, 0, 0, 0};
  RenderSettings settings{};
  PageDef pages[kTestPluginMaxPages]{};
  ReaderWriterLock lock;
};

int32_t Dpi(const RenderSettings& s) { return s.XResolution > 0 ? s.XResolution : 96; }

// Reads the page list from an open package; -9 for anything malformed.
int Parse(VKRHANDLE file, const RenderSettings& settings, Block* block) {
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_SEEK;
  unzFile archive = Unzip_OpenRedirected(file);
  if (!archive) return VK_ERR_FORMAT;
  uint8_t* xml = nullptr;
  uint64_t size = 0;
  const int read = Unzip_ReadEntry(archive, "pages.xml", kMaxPartSize, &xml, &size);
  unzClose(archive);
  if (read != VK_SUCCESS) return VK_ERR_FORMAT;
  pugi::xml_document doc;
  const bool parsed = doc.load_buffer(xml, size);
  V_LocalFree(xml, VK_SRC);
  if (!parsed) return VK_ERR_FORMAT;
  int32_t n = 0;
  for (pugi::xml_node page : doc.child("pages").children("page")) {
    if (n == kTestPluginMaxPages) return VK_ERR_FORMAT;
    const int w = page.attribute("w").as_int(), h = page.attribute("h").as_int();
    if (w <= 0 || h <= 0 || w > 10000 || h > 10000) return VK_ERR_FORMAT;
    const int32_t dpi = Dpi(settings);
    block->pages[n++] = {w * dpi / 96, h * dpi / 96,
                         static_cast<uint32_t>(std::strtoul(page.attribute("color").as_string("0"), nullptr, 16))};
  }
  if (n == 0) return VK_ERR_FORMAT;
  block->head.pageCount = n;
  block->settings = settings;
  ++block->head.parseCount;
  return VK_SUCCESS;
}

void DestroyBlock(void* block) { DeleteTrackedObject(VK_SRC, static_cast<Block*>(block)); }

// The slot's block, parsed from file when the slot has none. *temporary is
// set when there is no slot to keep it in.
int GetBlock(FilterDataSlot* slot, VKRHANDLE file, const RenderSettings& settings, Block** out, bool* temporary) {
  // Concurrent first loads of one file must not each parse and add a block:
  // the plug-in's own lock makes finding or creating the slot's block atomic.
  static std::mutex slotMutex;
  std::lock_guard<std::mutex> hold(slotMutex);
  *temporary = false;
  if (auto* found = static_cast<Block*>(FilterData_FindBlock(slot, kTestPluginTag))) {
    *out = found;
    return VK_SUCCESS;
  }
  Block* block = NewTrackedObject<Block>(VK_SRC);
  if (!block) return VK_ERR_NO_MEMORY;
  int status = block->lock.Init();
  if (status == VK_SUCCESS) status = Parse(file, settings, block);
  if (status == VK_SUCCESS && slot) status = FilterData_AddBlock(slot, VK_KIND_DEFAULT, block, sizeof(Block));
  if (status != VK_SUCCESS) {
    DestroyBlock(block);
    return status;
  }
  *temporary = slot == nullptr;
  *out = block;
  return VK_SUCCESS;
}

// Takes the read hold on a parse made with these settings, reparsing under
// the write hold when they differ.
int HoldMatchingParse(Block* block, VKRHANDLE file, const RenderSettings& settings, RwLockGuard* guard) {
  for (;;) {
    int status = guard->AcquireRead(&block->lock);
    if (status != VK_SUCCESS) return status;
    if (std::memcmp(&block->settings, &settings, sizeof settings) == 0) return VK_SUCCESS;
    guard->Release();
    guard->AcquireWrite(&block->lock);
    if (std::memcmp(&block->settings, &settings, sizeof settings) != 0) status = Parse(file, settings, block);
    guard->Release();
    if (status != VK_SUCCESS) return status;
  }
}

class RedirectedFile {
 public:
  explicit RedirectedFile(const char* name) : h_(name ? V_RedirectedOpenA(name, 0x8000, 256) : VK_INVALID_RHANDLE) {}
  ~RedirectedFile() {
    if (h_ != VK_INVALID_RHANDLE) V_RedirectedClose(h_);
  }
  RedirectedFile(const RedirectedFile&) = delete;
  RedirectedFile& operator=(const RedirectedFile&) = delete;
  VKRHANDLE get() const { return h_; }

 private:
  VKRHANDLE h_;
};

int Info(FilterInfoRecord* record) {
  int status = Filter_PollStatus(record->Status);
  if (status != VK_SUCCESS) return status;
  int32_t page = 1;
  if (record->Options) {
    if (record->Options->PageNumber < 1) {
      record->Options->PageNumber = 1;
      if (record->FileInfo) record->FileInfo->PageNumber = 1;
    }
    page = record->Options->PageNumber;
  }
  Block* block = nullptr;
  bool temporary = false;
  status = GetBlock(record->Slot, record->File, record->Settings, &block, &temporary);
  if (status != VK_SUCCESS) return status;
  {
    RwLockGuard guard;
    status = guard.AcquireRead(&block->lock);
    if (status == VK_SUCCESS && record->FileInfo) {
      const int32_t index = page <= block->head.pageCount ? page - 1 : 0;
      const PageDef& def = block->pages[index];
      const int32_t dpi = Dpi(block->settings);
      Filter_FillFileInfo(record->FileInfo, {kTestPluginFormat, def.width, def.height, 24, page, block->head.pageCount,
                                             dpi, dpi, def.width / static_cast<double>(dpi),
                                             def.height / static_cast<double>(dpi)});
    }
  }
  if (temporary) DestroyBlock(block);
  return status;
}

int Load(FilterLoadRecord* record) {
  int status = Filter_PollStatus(record->Status);
  if (status != VK_SUCCESS) return status;
  Filter_ApplyRequestedPage(record->Options, record->FileInfo);
  const int32_t page = record->Options ? record->Options->PageNumber : 1;
  RedirectedFile file(record->FileName);
  if (file.get() == VK_INVALID_RHANDLE) return VK_ERR_FILE_NOT_OPENED;
  Block* block = nullptr;
  bool temporary = false;
  status = GetBlock(record->Slot, file.get(), record->Settings, &block, &temporary);
  if (status != VK_SUCCESS) return status;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  {
    RwLockGuard guard;
    status = HoldMatchingParse(block, file.get(), record->Settings, &guard);
    if (status == VK_SUCCESS && page > block->head.pageCount) status = VK_ERR_PAGE_RANGE;
    if (status == VK_SUCCESS) {
      const PageDef def = block->pages[page - 1];
      if (record->Engine) {
        status = V_InitBitmap(&bitmap, sizeof bitmap, def.width, def.height, 24);
      } else {
        status = V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, def.width, def.height, 24,
                                VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
        // V_FillBitmap takes 0x00BBGGRR.
        const uint32_t rgb = def.color;
        if (status == VK_SUCCESS)
          status = V_FillBitmap(&bitmap, ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
      }
    }
  }
  if (status == VK_SUCCESS) status = Filter_PollStatus(record->Status);
  if (status == VK_SUCCESS) status = Filter_SendBitmapRows(&bitmap, record, 1);
  if (status == VK_SUCCESS) status = Filter_PollStatus(record->Status);
  V_FreeBitmap(&bitmap);
  if (temporary) DestroyBlock(block);
  return status;
}

}  // namespace

extern "C" VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Info(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Load(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  return Filter_FreeOwnBlock(block, flag, kTestPluginTag, DestroyBlock);
}
