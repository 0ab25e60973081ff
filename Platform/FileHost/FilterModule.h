// A loaded format plug-in: its entry points, bound once through the
// kernel's loader, and the lock that serialises it when it cannot overlap.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "FilterRegistry.h"
#include "vkfil.h"

namespace vkfil {

class FilterModule {
 public:
  ~FilterModule();
  // The module for entry (loaded and registered on first use). Failures:
  // VK_ERR_NOT_AVAILABLE with the host error text naming what is missing;
  // a plug-in not installed is told by the kind of file at path.
  static int Get(const FilterEntry& entry, std::shared_ptr<FilterModule>& out, const std::string& path = "");
  // Loaded module owning kind, or null.
  static std::shared_ptr<FilterModule> Loaded(int32_t kind);
  // Unloads every module (after their blocks were freed).
  static void UnloadAll();

  const std::string& Library() const { return m_library; }
  int32_t Kind() const { return m_kind; }
  // Another export of the plug-in, or null.
  void* Symbol(const char* name) const;
  fltInfoProc info = nullptr;
  fltLoadProc load = nullptr;
  fltFreeDataProc freeData = nullptr;
  fltSaveProc save = nullptr;
  fltReadFileMetaDataItemsProc metaData = nullptr;
  // Held around every call of a plug-in that must run alone in the process.
  std::recursive_mutex processLock;

 private:
  FilterModule() = default;
  void* m_handle = nullptr;
  std::string m_library;
  int32_t m_kind = 0;
};

// What a user calls a file the entry's plug-in reads ("Word 97-2003
// document") and the extension that tells it ("doc", or "").
struct FileKind {
  std::string name = "document of this kind";
  std::string extension;
};
FileKind KindOfFile(const FilterEntry& entry, const std::string& path);

// Module identifier the host hands to RegisterCleanupFunction for a kind.
constexpr uint32_t kModuleIdBase = 1000;

}  // namespace vkfil
