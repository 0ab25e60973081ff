#include "FilterModule.h"

#include <algorithm>
#include <cctype>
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

// What a user calls a file of each extension the plug-ins read (each name
// takes an "s" for many).
struct KindName {
  const char* extensions;  // ';'-separated
  const char* name;
};
constexpr KindName kKindNames[] = {
    {"docx;docm;dotx;dotm", "Word document"},
    {"doc;dot", "Word 97-2003 document"},
    {"xlsx;xlsm;xltx;xltm", "Excel workbook"},
    {"xlsb", "Excel binary workbook"},
    {"xls;xlt", "Excel 97-2003 workbook"},
    {"pptx;pptm;ppsx;potx", "PowerPoint presentation"},
    {"ppt;pps;pot", "PowerPoint 97-2003 presentation"},
    {"rtf", "Rich Text document"},
    {"txt;text;log", "text file"},
    {"csv", "CSV file"},
    {"htm;html;xhtml", "HTML page"},
    {"epub", "EPUB book"},
    {"mobi;prc;azw", "MOBI book"},
    {"pdf", "PDF document"},
    {"pst;ost", "Outlook mail store"},
    {"msg", "Outlook message"},
    {"eml", "mail message"},
    {"pcl;pxl;prn", "PCL print file"},
    {"plt;hpgl;hpg;hgl;hp;hp2", "HP-GL plot"},
    {"dxf", "DXF drawing"},
    {"afp;afpds", "AFP print file"},
    {"cmp", "CMP picture"},
};

bool InList(const std::string& list, const std::string& ext) {
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(';', start), list.size());
    if (list.compare(start, end - start, ext) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// "Word 97-2003 document" with "doc": by the file's own extension when the
// plug-in reads it, else by the plug-in's first one.
FileKind KindOfFile(const FilterEntry& entry, const std::string& path) {
  FileKind kind;
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
    kind.extension = path.substr(dot + 1);
    for (char& c : kind.extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (std::find(entry.extensions.begin(), entry.extensions.end(), kind.extension) == entry.extensions.end())
    kind.extension = entry.extensions.empty() ? "" : entry.extensions.front();
  for (const KindName& k : kKindNames)
    if (!kind.extension.empty() && InList(k.extensions, kind.extension)) kind.name = k.name;
  return kind;
}

FilterModule::~FilterModule() {
  if (m_handle) FreeLibrary(m_handle);
}

int FilterModule::Get(const FilterEntry& entry, std::shared_ptr<FilterModule>& out, const std::string& path) {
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
  const FileKind kind = KindOfFile(entry, path);
  if (!m->m_handle)
    return HostError(VK_ERR_NOT_AVAILABLE, "%s%sreading %ss%s%s%s is not available in this build (no plug-in %s)",
                     path.c_str(), path.empty() ? "" : ": ", kind.name.c_str(), kind.extension.empty() ? "" : " (.",
                     kind.extension.c_str(), kind.extension.empty() ? "" : ")", entry.library.c_str());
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

void* FilterModule::Symbol(const char* name) const {
  return m_handle && name ? GetProcAddress(m_handle, name) : nullptr;
}

}  // namespace vkfil
