// Library loading: by file name over dlopen, and by toolkit identifier and
// key through the table below. Bare names are searched on the library path,
// then beside libvkkrn.so, then by the dynamic loader; the first file found
// is loaded or the load fails.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Guard.h"
#include "KernelPaths.h"
#include "ResourceTracker.h"
#include "vkkrn_loader.h"

namespace {

struct LibraryEntry {
  int id;  // 0 when only the key names it
  const char* key;
  const char* file;
};

const LibraryEntry kLibraries[] = {
    {2, "Vorksuite.Codecs.Tif.TifCodec", "libvftif.so"},
    {22, "Vorksuite.Vector.Internal.VectorImpl", "libvkvkrn.so"},
    {23, "Vorksuite.Codecs.Svg.SvgCodec", "libvksvg.so"},
    {27, "Vorksuite.SpellCheckers.SpellChecker", "libvkspell2.so"},
    {28, "Vorksuite.SpellCheckers.SpellChecker", "libvkspell3.so"},
    {56, "Vorksuite.WebKitEngine.WebKitEngineCodec", "libvkwebkitengine.so"},
    {60, "Vorksuite.Icr.IcrCodec", "libvkicr.so"},
    {0, "Vorksuite.ColorConversion.ColorConverter", "libvkclrcnv.so"},
};

std::mutex g_mutex;
std::string g_libraryPath;
bool g_pathSet = false;
std::unordered_map<void*, int>& Handles() {  // our dlopen handles, with counts
  static auto* handles = new std::unordered_map<void*, int>();
  return *handles;
}

std::string LibraryPath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_pathSet) return g_libraryPath;
  const char* env = getenv("VK_LIBRARY_PATH");
  return env ? env : "";
}

void* OpenFile(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++Handles()[h];
  }
  return h;
}

void* Open(const char* name) {
  if (!name || !*name) return nullptr;
  if (strchr(name, '/')) return OpenFile(name);
  // Folders the caller set come first, so a chosen copy wins over ours.
  std::string folders = LibraryPath() + ":" + vkkrn::KernelDirectory();
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string dir = folders.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    const std::string path = dir + "/" + name;
    if (access(path.c_str(), F_OK) != 0) continue;
    return OpenFile(path);  // the first one found is the one meant
  }
  return OpenFile(name);
}

bool IsOurHandle(void* module) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Handles().count(module) != 0;
}

int Close(void* module) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Handles().find(module);
    if (it == Handles().end()) return 0;
    if (--it->second == 0) Handles().erase(it);
  }
  vkkrn::SettleResourceRegistrations();
  return dlclose(module) == 0 ? 1 : 0;
}

const LibraryEntry* Find(int id, const char* key) {
  if (id != 0)
    for (const auto& e : kLibraries)
      if (e.id == id) return &e;
  if (key)
    for (const auto& e : kLibraries)
      if (strcmp(e.key, key) == 0) return &e;
  return nullptr;
}

}  // namespace

void* LoadLibrary(const char* fileName) {
  try {
    return Open(fileName);
  } catch (...) {
    return nullptr;
  }
}

void* LoadLibraryA(const char* fileName) { return LoadLibrary(fileName); }

void* GetProcAddress(void* module, const char* name) {
  if (!module || !name || !IsOurHandle(module)) return nullptr;
  return dlsym(module, name);
}

int FreeLibrary(void* module) { return module ? Close(module) : 0; }

namespace {

uint32_t ModuleFileName(void* module, char* buffer, uint32_t size) {
  std::string path;
  if (!module) {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return 0;
    path.assign(exe, n);
  } else if (IsOurHandle(module)) {
    struct link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return 0;
    path = map->l_name;
  } else {
    Dl_info info;
    if (!dladdr(module, &info) || !info.dli_fname) return 0;
    path = info.dli_fname;
  }
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) path = resolved;
  const size_t n = path.size() < size - 1 ? path.size() : size - 1;
  memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return static_cast<uint32_t>(n);
}

}  // namespace

uint32_t GetModuleFileName(void* module, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  return vkkrn::Guarded<uint32_t>(0, [&] { return ModuleFileName(module, buffer, size); });
}

int V_SetLibraryPath(const char* folders) {
  try {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_libraryPath = folders ? folders : "";
    g_pathSet = folders != nullptr;
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int V_GetLibraryFileName(int libraryId, const char* key, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return VK_ERR_INVALID_PARAMETER;
  const LibraryEntry* e = Find(libraryId, key);
  if (!e) return VK_ERR_NOT_AVAILABLE;
  return vkkrn::Guarded<int>(VK_ERR_NO_MEMORY, [&] {
    return vkkrn::CopyOut(e->file, buffer, size) ? VK_SUCCESS : VK_ERR_BUFFER_TOO_SMALL;
  });
}

struct V_DllLoader::Impl {
  void* module = nullptr;
  std::unordered_map<std::string, void*> functions;
};

V_DllLoader::V_DllLoader() : m_impl(new (std::nothrow) Impl()) {}

V_DllLoader::~V_DllLoader() {
  Unload();
  delete m_impl;
}

int V_DllLoader::LoadLib(int libraryId, int, const char* key) {
  const LibraryEntry* e = Find(libraryId, key);
  return e ? LoadLibByName(e->file) : 0;
}

int V_DllLoader::LoadLibByName(const char* fileName) {
  if (!m_impl || !fileName) return 0;
  if (m_impl->module) return 1;
  m_impl->module = LoadLibrary(fileName);
  return m_impl->module ? 1 : 0;
}

bool V_DllLoader::IsLoaded() const { return m_impl && m_impl->module; }

int V_DllLoader::AddFunction(const char* name) {
  if (!m_impl || !m_impl->module || !name) return 0;
  void* f = dlsym(m_impl->module, name);
  if (!f) return 0;
  try {
    m_impl->functions[name] = f;
  } catch (...) {
    return 0;
  }
  return 1;
}

bool V_DllLoader::IsFunctionOk(const char* name) const {
  return GetFunction(name) != nullptr;
}

void* V_DllLoader::GetFunction(const char* name) const {
  if (!m_impl || !m_impl->module || !name) return nullptr;
  try {
    auto it = m_impl->functions.find(name);
    return it == m_impl->functions.end() ? nullptr : it->second;
  } catch (...) {
    return nullptr;
  }
}

void V_DllLoader::Unload() {
  if (!m_impl || !m_impl->module) return;
  m_impl->functions.clear();
  Close(m_impl->module);
  m_impl->module = nullptr;
}
