/*
 * Opens, reads and writes whole files through redirected handles, answering with status codes. A
 * read either maps a large regular file into FileBytes or copies it through ReadWholeHandle, which
 * FileBytes::Load also falls back on. A write goes through WriteFileStreamed: the caller's
 * function puts bytes into a FileSink, the sink is flushed, the handle is closed, and only then is
 * a failed file removed. The flush must come before the close, since the sink borrows the handle
 * and does not flush when destroyed.
 */
#include "RedirectedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "vkkrn_io.h"
#include "vkstatus.h"

namespace vkfil {

int RedirectedFile::OpenRead(const char* path) {
  Close();
  m_handle = V_RedirectedOpenA(path, O_RDONLY, 0400);
  if (!IsOpen()) {
    // IsOpen also counts 0 as not open; both failures are stored as the one invalid value.
    m_handle = VK_INVALID_RHANDLE;
    return V_OsGetLastError(VK_ERR_FILE_OPEN);
  }
  return VK_SUCCESS;
}

int RedirectedFile::Close() {
  if (!IsOpen()) return VK_SUCCESS;
  const int st = V_RedirectedClose(m_handle);
  m_handle = VK_INVALID_RHANDLE;
  return st;
}

int ReadWholeHandle(VKRHANDLE h, std::vector<uint8_t>& out) {
  const int64_t here = V_RedirectedSeek(h, 0, VK_SEEK_CUR);
  const int64_t size = V_RedirectedSeek(h, 0, VK_SEEK_END);
  // The size is the end offset, so a handle that cannot seek is refused here; the last seek leaves
  // the position at 0 for the loop.
  if (here < 0 || size < 0 || V_RedirectedSeek(h, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_SEEK;
  if (size > kMaxFileBytes) return VK_ERR_MEMORY_LIMIT;
  try {
    out.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  int64_t done = 0;
  while (done < size) {
    // A read may bring fewer bytes than asked, so the loop goes on from done; an early end shows
    // as done != size below.
    const int64_t got = V_RedirectedReadBig(h, out.data() + done, size - done);
    if (got <= 0) break;
    done += got;
  }
  V_RedirectedSeek(h, here, VK_SEEK_SET);
  if (done != size) return VK_ERR_FILE_READ;
  return VK_SUCCESS;
}

FileBytes::~FileBytes() { Release(); }

void FileBytes::Release() {
  if (m_map) munmap(const_cast<uint8_t*>(m_map), m_mapSize);
  m_map = nullptr;
  m_mapSize = 0;
  m_copy.clear();
}

void FileBytes::LetPagesGo() const {
  // The mapping is private and never written: nothing of it is lost.
  if (m_map) madvise(const_cast<uint8_t*>(m_map), m_mapSize, MADV_DONTNEED);
}

std::pair<size_t, size_t> FileBytes::LetPagesGo(size_t from, size_t to) const {
  if (!m_map || to > m_mapSize || from >= to) return {from, from};
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded inwards, so a page partly outside the range stays: with 4096-byte pages, [5000, 20000)
  // gives first = 8192 and end = 16384, while [100, 4000) gives 4096 and 0, which is no whole
  // page.
  const size_t first = (from + page - 1) / page * page, end = to / page * page;
  if (first >= end) return {from, from};
  madvise(const_cast<uint8_t*>(m_map) + first, end - first, MADV_DONTNEED);
  return {first, end};
}

int FileBytes::Load(VKRHANDLE h) {
  Release();
  const intptr_t fd = V_ExtractRedirectedFileHandle(h);
  struct stat st{};
  // Small files, pipes and handles without a descriptor fail this test and are copied; so is a
  // large file when mmap fails.
  if (fd >= 0 && fstat(static_cast<int>(fd), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kMapFrom) {
    if (st.st_size > kMaxFileBytes) return VK_ERR_MEMORY_LIMIT;
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, static_cast<int>(fd), 0);
    if (p != MAP_FAILED) {
      m_map = static_cast<const uint8_t*>(p);
      m_mapSize = static_cast<size_t>(st.st_size);
      return VK_SUCCESS;
    }
  }
  return ReadWholeHandle(h, m_copy);
}

int ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
  if (!path || !*path) return VK_ERR_INVALID_PARAMETER;
  RedirectedFile file;
  int st = file.OpenRead(path);
  if (st != VK_SUCCESS) return st;
  return ReadWholeHandle(file.Handle(), out);
}

namespace {

bool WriteAll(VKRHANDLE h, const uint8_t* data, size_t size) {
  int64_t done = 0;
  const int64_t total = static_cast<int64_t>(size);
  while (done < total) {
    const int64_t put = V_RedirectedWriteBig(h, data + done, total - done);
    if (put <= 0) return false;
    done += put;
  }
  return true;
}

// Bytes gathered into large writes.
class FileSink : public ByteSink {
 public:
  explicit FileSink(VKRHANDLE h) : m_handle(h) { m_buffer.reserve(kBytes); }
  bool Put(const uint8_t* data, size_t size) override {
    // With 200000 bytes held, 100000 more would pass 262144, so the held ones go out first. This
    // also keeps the order when a large block bypasses the buffer on the next line.
    if (m_buffer.size() + size > kBytes && !Flush()) return false;
    if (size >= kBytes) return WriteAll(m_handle, data, size);
    m_buffer.insert(m_buffer.end(), data, data + size);
    return true;
  }
  bool PutAt(uint64_t offset, const uint8_t* data, size_t size) override {
    // Gathered bytes must reach the file first: the position saved next then counts them, and
    // offset may lie within them.
    if (!Flush()) return false;
    const int64_t at = V_RedirectedSeek(m_handle, 0, SEEK_CUR);
    if (at < 0 || V_RedirectedSeek(m_handle, static_cast<int64_t>(offset), SEEK_SET) < 0) return false;
    const bool ok = WriteAll(m_handle, data, size);
    return V_RedirectedSeek(m_handle, at, SEEK_SET) >= 0 && ok;
  }
  bool Flush() {
    const bool ok = WriteAll(m_handle, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return ok;
  }

 private:
  static constexpr size_t kBytes = size_t(1) << 18;
  VKRHANDLE m_handle;
  std::vector<uint8_t> m_buffer;
};

}  // namespace

int WriteFileStreamed(const char* path, const std::function<int(ByteSink&)>& write) {
  if (!path || !*path) return VK_ERR_INVALID_PARAMETER;
  // A redirection serves this name when one is installed; only real files
  // are removed after a failed write.
  const bool redirected = V_UsesRedirectIO(path, -1) != 0;
  RedirectedFile file(V_RedirectedOpenA(path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (!file.IsOpen()) return V_OsGetLastError(VK_ERR_FILE_CREATE);
  FileSink sink(file.Handle());
  int st = write(sink);
  // Up to 256 KiB may still wait in the sink after write succeeds.
  if (st == VK_SUCCESS && !sink.Flush()) st = VK_ERR_FILE_WRITE;
  const int closed = file.Close();
  if (st == VK_SUCCESS && closed < 0) st = VK_ERR_FILE_WRITE;
  // Only a file of ours goes: never a device or a pipe that was written to.
  struct stat info;
  if (st != VK_SUCCESS && !redirected && ::stat(path, &info) == 0 && S_ISREG(info.st_mode)) DeleteFile(path);
  return st;
}

int WriteWholeFile(const char* path, const uint8_t* data, size_t size) {
  return WriteFileStreamed(path, [&](ByteSink& sink) { return sink.Put(data, size) ? VK_SUCCESS : VK_ERR_FILE_WRITE; });
}

}  // namespace vkfil
