// XML output over the kernel's redirected files, redirected temporary files,
// memory and C-library files, on top of the XML library (pugixml).
#ifndef VK_COMMON_XMLOUTPUT_H
#define VK_COMMON_XMLOUTPUT_H

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>

#include "vkkrn_io.h"

namespace VORK_PUGI = pugi;

// Allocation hooks of the XML library (kernel allocator, zero-filled).
void* XmlMemory_Allocate(size_t size);
void XmlMemory_Free(void* pointer);
void XmlMemory_Install();

// Writes through fwrite.
class xml_writer_disk_file : public pugi::xml_writer {
 public:
  explicit xml_writer_disk_file(FILE* file) : file_(file) {}
  void write(const void* data, size_t size) override;

 private:
  FILE* file_;
};

using xml_writer_stream = pugi::xml_writer_stream;

// Appends to a growing kernel buffer: doubles up to 32 MiB, then grows by
// 32 MiB. A failed growth sets the failure flag; later writes are ignored.
class xml_writer_local_buf : public pugi::xml_writer {
 public:
  xml_writer_local_buf() = default;
  ~xml_writer_local_buf() override;
  xml_writer_local_buf(const xml_writer_local_buf&) = delete;
  xml_writer_local_buf& operator=(const xml_writer_local_buf&) = delete;
  void write(const void* data, size_t size) override;

  // Hands the buffer to the caller (who frees it with V_LocalFree).
  uint8_t* Take();
  uint8_t* buffer = nullptr;
  uint64_t used = 0;
  uint64_t capacity = 0;
  bool failed = false;
};

// Writes in chunks that fit a signed 32-bit count through one kernel write
// function; a short write sets the failure flag and stops.
template <int32_t (*Write)(VKRHANDLE, const void*, int32_t)>
class xml_writer_VORK_redirect : public pugi::xml_writer {
 public:
  explicit xml_writer_VORK_redirect(VKRHANDLE handle) : handle(handle) {}
  void write(const void* data, size_t size) override {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0 && !failed) {
      const int32_t chunk = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
      if (Write(handle, p, chunk) != chunk) failed = true;
      p += chunk;
      size -= static_cast<size_t>(chunk);
    }
  }
  bool failed = false;
  VKRHANDLE handle;
};

using xml_writer_redirected = xml_writer_VORK_redirect<V_RedirectedWrite>;
using xml_writer_redirected_temp = xml_writer_VORK_redirect<V_RedirectedTempFileWrite>;

// Kinds of Xml_SaveToFileByKind.
enum XmlFileKind : int32_t { kXmlFileStdio = 0, kXmlFileRedirected = 1, kXmlFileTemp = 2 };

// 1 on success, 0 on any failure (a truth value).
int Xml_SaveToFileByKind(const pugi::xml_document& document, const char* path, int32_t kind,
                         const char* indent, unsigned int flags, pugi::xml_encoding encoding);
// Saves, closes the handle; 1 unless a write failed, 0 for a null handle.
int Xml_SaveToRedirectedHandle(const pugi::xml_document& document, VKRHANDLE handle, const char* indent,
                               unsigned int flags, pugi::xml_encoding encoding);
// Through the kernel's memory redirection: the buffer is a kernel block
// (free with V_GlobalFree). -814 null outputs, -1 open or write failure.
int Xml_SaveToMemory(const pugi::xml_document& document, void** buffer, int64_t* size, const char* indent,
                     unsigned int flags, pugi::xml_encoding encoding);
// Into a growing kernel buffer (free with V_LocalFree); -1 null outputs or no
// memory. Nothing written gives a null buffer and size 0.
int Xml_SaveToLocalBuffer(const pugi::xml_document& document, uint8_t** buffer, uint64_t* size,
                          const char* indent, unsigned int flags, pugi::xml_encoding encoding);

// A running memory redirection of the kernel.
struct RedirectBufferSession {
  VKRHANDLE redirection = VK_INVALID_RHANDLE;
  bool active = false;
  void** callerBuffer = nullptr;  // caller's own buffer pointer, when it brought one
  void* startBuffer = nullptr;    // its value when the redirection started
};
int RedirectBuffer_Stop(RedirectBufferSession* session, void** buffer, int64_t* size, int64_t* capacity);

// The process-wide empty XPath node set, made on first use and destroyed by
// the kernel's cleanup.
const pugi::xpath_node_set* XmlEmptyNodeSet_Get(uint32_t moduleIdentifier);
void XmlEmptyNodeSet_Free(void* nodeSet, void* pointerSlot);

#endif
