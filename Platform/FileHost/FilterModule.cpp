#include "FilterModule.h"

#include <map>

#include "HostError.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

std::mutex g_modulesLock;
std::map<std::string, std::shared_ptr<FilterModule>>& Modules() {
  static auto* modules = new std::map<std::string, std::shared_ptr<FilterModule>>();
  return *modules;
}

}  // namespace

FilterModule::~FilterModule() {
  if (m_handle) FreeLibrary(m_handle);
}

int FilterModule::Get(const FilterEntry& entry, std::shared_ptr<FilterModule>& out) {
  std::lock_guard<std::mutex> lock(g_modulesLock);
  auto it = Modules().find(entry.library);
  if (it != Modules().end()) {
    out = it->second;
    return VK_SUCCESS;
  }
  std::shared_ptr<FilterModule> m(new FilterModule());
  m->m_library = entry.library;
  m->m_kind = entry.kind;
  m->m_handle = LoadLibrary(entry.library.c_str());
  if (!m->m_handle)
    return HostError(VK_ERR_NOT_AVAILABLE, "the plug-in %s for this format is not installed", entry.library.c_str());
  m->info = reinterpret_cast<fltInfoProc>(GetProcAddress(m->m_handle, "fltInfo"));
  m->load = reinterpret_cast<fltLoadProc>(GetProcAddress(m->m_handle, "fltLoad"));
  m->freeData = reinterpret_cast<fltFreeDataProc>(GetProcAddress(m->m_handle, "fltFreeData"));
  m->save = reinterpret_cast<fltSaveProc>(GetProcAddress(m->m_handle, "fltSave"));
  m->metaData = reinterpret_cast<fltReadFileMetaDataItemsProc>(GetProcAddress(m->m_handle, "fltReadFileMetaDataItems"));
  if (!m->info || !m->load)
    return HostError(VK_ERR_NOT_AVAILABLE, "the plug-in %s lacks the entry point %s", entry.library.c_str(),
                     m->info ? "fltLoad" : "fltInfo");
  // Once per loaded module, before any filter call; some plug-ins have none.
  auto registerCleanup =
      reinterpret_cast<RegisterCleanupFunctionProc>(GetProcAddress(m->m_handle, "RegisterCleanupFunction"));
  if (registerCleanup) registerCleanup(kModuleIdBase + static_cast<uint32_t>(entry.kind), nullptr, nullptr, nullptr);
  Modules()[entry.library] = m;
  out = m;
  return VK_SUCCESS;
}

std::shared_ptr<FilterModule> FilterModule::Loaded(int32_t kind) {
  std::lock_guard<std::mutex> lock(g_modulesLock);
  for (auto& [name, m] : Modules())
    if (m->m_kind == kind) return m;
  return nullptr;
}

void FilterModule::UnloadAll() {
  std::map<std::string, std::shared_ptr<FilterModule>> gone;
  {
    std::lock_guard<std::mutex> lock(g_modulesLock);
    gone.swap(Modules());
  }
}

}  // namespace vkfil
