// Whole-file reads and writes through the kernel's redirected I/O, so that
// "Memory" redirections and callers' redirect tables apply.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ByteSink.h"
#include "vkkrn_memory.h"

namespace vkfil {

// Owns one redirected handle.
class RedirectedFile {
 public:
  RedirectedFile() = default;
  explicit RedirectedFile(VKRHANDLE h) : m_handle(h) {}
  ~RedirectedFile() { Close(); }
  RedirectedFile(const RedirectedFile&) = delete;
  RedirectedFile& operator=(const RedirectedFile&) = delete;

  int OpenRead(const char* path);
  bool IsOpen() const { return m_handle != VK_INVALID_RHANDLE && m_handle != 0; }
  VKRHANDLE Handle() const { return m_handle; }
  int Close();

 private:
  VKRHANDLE m_handle = VK_INVALID_RHANDLE;
};

// Largest file the host reads whole.
constexpr int64_t kMaxFileBytes = int64_t(1) << 31;

// The bytes of an open file for the codecs. A large file on disk is mapped,
// not copied, so that only the pages a decoder touches are ever read in (a
// header check of a huge file costs a few pages); other files and
// redirections are read whole.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  int Load(VKRHANDLE h);
  const uint8_t* Data() const { return m_map ? m_map : m_copy.data(); }
  size_t Size() const { return m_map ? m_mapSize : m_copy.size(); }
  bool Mapped() const { return m_map != nullptr; }
  // Gives a mapped file's pages read so far back to the kernel, which reads
  // them again from its cache when touched: a page decoded from the file
  // front to back then holds a little of it at a time. Copies are kept.
  void LetPagesGo() const;
  // The same for the whole pages inside bytes [from, to) only: what one
  // decoder has read past, which pages other decoders of the file are at
  // stay. The span of bytes handed back (empty when none): a reader asks
  // again for the part of a page it has not finished.
  std::pair<size_t, size_t> LetPagesGo(size_t from, size_t to) const;

  // Files from this size up are mapped.
  static constexpr int64_t kMapFrom = int64_t(1) << 20;

 private:
  void Release();
  std::vector<uint8_t> m_copy;
  const uint8_t* m_map = nullptr;
  size_t m_mapSize = 0;
};

int ReadWholeFile(const char* path, std::vector<uint8_t>& out);
// Reads what an open handle holds from its start (the position is restored).
int ReadWholeHandle(VKRHANDLE h, std::vector<uint8_t>& out);
// Writes bytes as the whole file; on failure nothing is left behind.
int WriteWholeFile(const char* path, const uint8_t* data, size_t size);
// The same with the bytes made as they are written: write puts them into
// the sink and answers a status; a failure of it or of the file leaves no
// file behind.
int WriteFileStreamed(const char* path, const std::function<int(ByteSink&)>& write);

}  // namespace vkfil
