// One open file: identified, described once (fltInfo or the built-in
// codec), its filter-data slot kept while pages are loaded, possibly from
// several threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FilterModule.h"
#include "FilterRegistry.h"
#include "FilterSlot.h"
#include "ImageCodecs.h"
#include "RedirectedFile.h"
#include "vkfil.h"

struct VecDrawing;

namespace vkfil {

class BandConsumer;

struct OpenParams {
  int32_t expectedFormat = 0;      // nested requests name the format they want
  uint32_t slotFlags = 0;          // VK_SLOT_*
  const FilterLoadOptions* options = nullptr;  // page; sub-block (flag 4)
  PasswordSource* password = nullptr;
  StatusCallbackRecord* status = nullptr;
  DocCoreOutputRecord* docCore = nullptr;
  uint32_t infoFlags = 0;          // pre-filled [148]
  uint8_t slideFlags = 0;          // VK_SLIDES_*: presentations' hidden slides
};

struct PageParams {
  int32_t page = 1;
  int32_t bpp = 0;
  int32_t order = VK_ORDER_BGR;
  int32_t view = VK_VIEW_TOPLEFT;
  const RenderSettings* settings = nullptr;  // null = thread's rasterize options
  RowCallback forward = nullptr;
  void* user = nullptr;
  FilterFileInfo* forwardInfo = nullptr;
  StatusCallbackRecord* status = nullptr;
  PasswordSource* password = nullptr;
  void* engine = nullptr;
  const FilterLoadOptions* options = nullptr;  // caller's options (copied)
  uint32_t renderFlags = 0;                    // the plug-in's load flags
  uint64_t memoryTarget = 0;                   // a document-core engine's output record
  BandConsumer* bands = nullptr;               // rows go here, not into a bitmap
};

// A vector drawing the host made: the plug-in module whose kernel made it
// stays loaded while it lives.
struct VectorHold {
  std::shared_ptr<FilterModule> module;
  VecDrawing* drawing = nullptr;  // made with new; its contents freed by free
  int (*free)(VecDrawing* drawing) = nullptr;
};

class HostDocument {
 public:
  ~HostDocument();
  static int Open(const char* path, const OpenParams& params, std::unique_ptr<HostDocument>& out);

  const FilterFileInfo& Info() const { return m_info; }
  // Info() as callers see it: a document measured in inches is described at
  // the resolution and page size a load without settings draws it at.
  FilterFileInfo DescribedInfo() const;
  // Counts the pages a plug-in left for later (VK_FI_PAGES_PENDING), once;
  // a failure is returned and the count tried again by the next call.
  int EnsureCounted(PasswordSource* password, StatusCallbackRecord* status);
  // Document-core output (params.docCore) through this open's slot while
  // its count is pending: the plug-in emits on the parse it keeps there.
  // *handled false: the caller opens the file afresh instead.
  int EmitDocCore(const OpenParams& params, bool* handled);
  bool IsImage() const { return m_image; }
  // A picture page LoadPage can hand to params.bands as it is decoded (the
  // files of LoadImageRows), answered before any decode.
  bool StreamsImageRows(const PageParams& params) const;
  // A plug-in export taking one record (the attachment calls), run one at
  // a time as the plug-in's other calls are; -16 when it has none.
  int CallRecordExport(const char* name, void* record);
  const std::string& Library() const { return m_entry.library; }
  // Page into bitmap (an uninitialised or freed record; null: rows only go
  // to params.forward).
  int LoadPage(const PageParams& params, BITMAPHANDLE* bitmap);
  FilterSlot& Slot() { return m_slot; }
  // Named document properties through the plug-in (none for pictures or
  // plug-ins that keep none).
  int ReadMetaData(PasswordSource* password, std::vector<MetaDataItem>& items);
  // A drawing's page (DXF layout, PCL or HP-GL/2 page) read by its plug-in
  // into a vector drawing the host makes; -16 for other documents.
  int LoadVector(const PageParams& params, VectorHold& out);

 private:
  HostDocument();
  int OpenImage(const OpenParams& params);
  int TakePluginDescription(const FilterFileInfo& described, const OpenParams& params, int32_t page);
  static int OpenEncryptedPackage(const char* path, const std::string& ext, const OpenParams& params,
                                  std::unique_ptr<HostDocument>& out);
  int OpenWithPlugin(const OpenParams& params);
  int DescribeWithPlugin(const OpenParams& params);
  int LoadImagePage(const PageParams& params, BITMAPHANDLE* bitmap);
  int LoadImageRows(const PageParams& params);
  void FillInfoRecord(FilterInfoRecord& record, const OpenParams& params, FilterLoadOptions& options);
  // The plug-in's info call into fileInfo: its status, stored as the host's error.
  // settings: the record's render settings (null: the thread's).
  // slot: another slot than the open's (null: the open's); layout: the DXF
  // layout index the page shows.
  int CallInfo(const OpenParams& params, FilterFileInfo* fileInfo, const RenderSettings* settings = nullptr,
               FilterDataSlot* slot = nullptr, int32_t layout = 0);
  // A DXF drawing's pages are its layouts (Model and paper layouts).
  int CountLayouts();
  // Runs one filter call under the lock the plug-in's concurrency asks for.
  template <typename Call>
  int CallPlugin(Call&& call) {
    std::unique_lock<std::recursive_mutex> fileLock(m_fileLock, std::defer_lock);
    std::unique_lock<std::recursive_mutex> processLock(m_module->processLock, std::defer_lock);
    if (m_entry.concurrency == VK_CONCURRENT_GLOBAL) processLock.lock();
    else if (m_entry.concurrency == VK_CONCURRENT_PER_FILE) fileLock.lock();
    return call();
  }

  std::string m_path;
  // What the file's own bytes show is wrong with it ("" when nothing), told
  // when its plug-in cannot read it.
  const char* m_damage = "";
  FilterEntry m_entry;
  std::shared_ptr<FilterModule> m_module;
  bool m_image = false;
  FileBytes m_bytes;              // built-in codecs decode from memory
  // Filled by the open's decode, then read by every page (and by the
  // row road's up-front answer).
  mutable PageIndex m_pages;
  RedirectedFile m_file;
  FilterSlot m_slot;
  FilterFileInfo m_info;
  int32_t m_message = 0;          // mail store message of the opening thread (1-based; 0 first)
  uint32_t m_sheetFlags = 0;      // sheet page mode of the opening thread, for every call
  FilterSlideOptions m_slides{sizeof(FilterSlideOptions), 0, {0, 0, 0}};  // the open's, for every call
  std::recursive_mutex m_fileLock;  // serialises plug-ins that need it per file
  std::mutex m_countLock;
  std::atomic<bool> m_countPending{false};
};

// Asks the status callback (missing record or function counts as 1).
int PollStatus(const StatusCallbackRecord* status);

}  // namespace vkfil
