#include "XmlOutput.h"

#include <time.h>

#include <cstring>
#include <new>

#include "ModuleGlue.h"
#include "vkkrn.h"

namespace {

constexpr uint64_t kFirstGrain = 8192;
constexpr uint64_t kDoublingLimit = 0x2000000;  // 32 MiB
constexpr int kCreateReadWrite = 0x42;
constexpr int kCreateReadWriteTruncate = 0x242;
constexpr int kModeRead = 256;
// Files we create stay readable and writable by their owner, so the next save
// of the same name can open them again.
constexpr int kModeCreate = 0600;

}  // namespace

void xml_writer_disk_file::write(const void* data, size_t size) { std::fwrite(data, 1, size, file_); }

xml_writer_local_buf::~xml_writer_local_buf() {
  if (buffer) V_LocalFree(buffer, VK_SRC);
}

void xml_writer_local_buf::write(const void* data, size_t size) {
  if (failed || size == 0) return;
  const uint64_t needed = used + size;
  if (capacity < needed) {
    uint64_t grown;
    if (capacity == 0)
      grown = (size + kFirstGrain) / kFirstGrain * kFirstGrain;
    else
      grown = capacity <= kDoublingLimit ? capacity * 2 : capacity + kDoublingLimit;
    if (grown < needed) grown += size;
    auto* moved = static_cast<uint8_t*>(V_LocalRealloc(buffer, grown, VK_SRC));
    if (!moved) {
      failed = true;
      return;
    }
    buffer = moved;
    capacity = grown;
  }
  std::memcpy(buffer + used, data, size);
  used = needed;
}

uint8_t* xml_writer_local_buf::Take() {
  uint8_t* out = buffer;
  buffer = nullptr;
  used = capacity = 0;
  return out;
}

int Xml_SaveToRedirectedHandle(const pugi::xml_document& document, VKRHANDLE handle, const char* indent,
                               unsigned int flags, pugi::xml_encoding encoding) {
  if (handle == 0 || handle == VK_INVALID_RHANDLE) return 0;
  xml_writer_redirected writer(handle);
  document.save(writer, indent, flags, encoding);
  V_RedirectedClose(handle);
  return writer.failed ? 0 : 1;
}

int Xml_SaveToFileByKind(const pugi::xml_document& document, const char* path, int32_t kind,
                         const char* indent, unsigned int flags, pugi::xml_encoding encoding) {
  if (!path) return 0;
  switch (kind) {
    case kXmlFileStdio: {
      FILE* file = std::fopen(path, (flags & pugi::format_save_file_text) ? "w" : "wb");
      if (!file) return 0;
      xml_writer_disk_file writer(file);
      document.save(writer, indent, flags, encoding);
      const int ok = std::ferror(file) ? 0 : 1;
      return std::fclose(file) == 0 ? ok : 0;
    }
    case kXmlFileRedirected: {
      // Truncate so that a shorter document leaves no tail of an older one.
      const VKRHANDLE handle = V_RedirectedOpenA(path, kCreateReadWriteTruncate, kModeCreate);
      if (handle == VK_INVALID_RHANDLE) return 0;
      return Xml_SaveToRedirectedHandle(document, handle, indent, flags, encoding);
    }
    case kXmlFileTemp: {
      const VKRHANDLE handle = V_RedirectedTempFileOpenA(path, kCreateReadWriteTruncate, kModeCreate);
      if (handle == VK_INVALID_RHANDLE || handle == 0) return 0;
      xml_writer_redirected_temp writer(handle);
      document.save(writer, indent, flags, encoding);
      V_RedirectedTempFileClose(handle);
      return writer.failed ? 0 : 1;
    }
    default:
      return 0;
  }
}

int RedirectBuffer_Stop(RedirectBufferSession* session, void** buffer, int64_t* size, int64_t* capacity) {
  if (!session || !session->active) return VK_SUCCESS;
  int status;
  if (session->callerBuffer && *session->callerBuffer == session->startBuffer && buffer != session->callerBuffer) {
    void* moved = nullptr;
    int64_t movedSize = 0, movedCapacity = 0;
    status = V_StopRedirectToBuffer(session->redirection, &moved, &movedSize, &movedCapacity);
    if (status == VK_SUCCESS) {
      *session->callerBuffer = moved;
      if (buffer) *buffer = moved;
      if (size) *size = movedSize;
      if (capacity) *capacity = movedCapacity;
    }
  } else {
    status = V_StopRedirectToBuffer(session->redirection, buffer, size, capacity);
  }
  session->active = false;
  session->callerBuffer = nullptr;
  session->startBuffer = nullptr;
  return status;
}

int Xml_SaveToMemory(const pugi::xml_document& document, void** buffer, int64_t* size, const char* indent,
                     unsigned int flags, pugi::xml_encoding encoding) {
  if (!buffer || !size) return VK_ERR_NULL_POINTER;
  RedirectBufferSession session;
  const int started = V_StartRedirectToBuffer(&session.redirection, nullptr, 9, nullptr, 0, 0);
  if (started != VK_SUCCESS) return started;
  session.active = true;
  const VKRHANDLE handle = V_RedirectedOpenA("memory", kCreateReadWrite, kModeRead);
  if (handle == VK_INVALID_RHANDLE || !Xml_SaveToRedirectedHandle(document, handle, indent, flags, encoding)) {
    RedirectBuffer_Stop(&session, nullptr, nullptr, nullptr);
    return VK_ERR_NO_MEMORY;
  }
  const int status = RedirectBuffer_Stop(&session, buffer, size, nullptr);
  return status == VK_SUCCESS ? VK_SUCCESS : status;
}

int Xml_SaveToLocalBuffer(const pugi::xml_document& document, uint8_t** buffer, uint64_t* size,
                          const char* indent, unsigned int flags, pugi::xml_encoding encoding) {
  if (!buffer || !size) return VK_ERR_NO_MEMORY;
  xml_writer_local_buf writer;
  document.save(writer, indent, flags, encoding);
  if (writer.failed) return VK_ERR_NO_MEMORY;
  *size = writer.used;
  *buffer = writer.Take();
  return VK_SUCCESS;
}

namespace {

pugi::xpath_node_set* volatile g_emptyNodeSet = nullptr;
volatile int32_t g_emptyNodeSetSpin = 0;

class SpinHold {
 public:
  SpinHold() {
    while (InterlockedIncrement(&g_emptyNodeSetSpin) > 1) {
      InterlockedDecrement(&g_emptyNodeSetSpin);
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  ~SpinHold() { InterlockedDecrement(&g_emptyNodeSetSpin); }
  SpinHold(const SpinHold&) = delete;
  SpinHold& operator=(const SpinHold&) = delete;
};

}  // namespace

const pugi::xpath_node_set* XmlEmptyNodeSet_Get(uint32_t moduleIdentifier) {
  if (pugi::xpath_node_set* existing = __atomic_load_n(&g_emptyNodeSet, __ATOMIC_ACQUIRE)) return existing;
  SpinHold hold;
  if (!g_emptyNodeSet) {
    auto* created = new (std::nothrow) pugi::xpath_node_set();
    if (!created) return nullptr;
    __atomic_store_n(&g_emptyNodeSet, created, __ATOMIC_RELEASE);
    Module_RegisterCleanup(moduleIdentifier, XmlEmptyNodeSet_Free, created,
                           const_cast<pugi::xpath_node_set**>(&g_emptyNodeSet));
  }
  return g_emptyNodeSet;
}

void XmlEmptyNodeSet_Free(void* nodeSet, void* pointerSlot) {
  delete static_cast<pugi::xpath_node_set*>(nodeSet);
  if (pointerSlot) __atomic_store_n(static_cast<pugi::xpath_node_set**>(pointerSlot), nullptr, __ATOMIC_RELEASE);
}
