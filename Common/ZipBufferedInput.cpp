// Reading archives over a redirected handle through one buffer: minizip reads
// its headers a byte at a time and opens the central directory again for
// every entry, which unbuffered costs a system call per header byte.
#include <cstdlib>
#include <cstring>

#include "ZipFiles.h"
#include "vkkrn.h"

namespace {

constexpr uint32_t kBufferSize = 16 * 1024;

// The stream of the buffered set: the file position minizip sees, and the
// window of the file the buffer holds.
struct BufferedZipInput {
  VKRHANDLE handle;
  uint64_t position;
  uint64_t start;
  uint32_t length;
  uint8_t buffer[kBufferSize];
};

BufferedZipInput* AsInput(voidpf stream) { return static_cast<BufferedZipInput*>(stream); }

// Reads count bytes at offset into target; the bytes read, 0 at the end or on failure.
uint64_t ReadAt(VKRHANDLE handle, uint64_t offset, void* target, uint64_t count) {
  // The handle may be shared: every read states its own offset.
  if (offset > static_cast<uint64_t>(INT64_MAX) ||
      V_RedirectedSeek(handle, static_cast<int64_t>(offset), VK_SEEK_SET) == -1)
    return 0;
  const int64_t n = V_RedirectedReadBig(handle, target, static_cast<int64_t>(count));
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

voidpf BufferedOpen(voidpf, const void* name, int) { return const_cast<void*>(name); }

uLong BufferedRead(voidpf, voidpf stream, void* target, uLong count) {
  BufferedZipInput* input = AsInput(stream);
  if (!input || !target) return 0;
  auto* out = static_cast<uint8_t*>(target);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t wanted = count - done;
    if (input->position >= input->start && input->position < input->start + input->length) {
      const uint64_t at = input->position - input->start;
      const uint64_t n = wanted < input->length - at ? wanted : input->length - at;
      std::memcpy(out + done, input->buffer + at, n);
      input->position += n;
      done += n;
      continue;
    }
    // Large reads (compressed data) go straight to the caller.
    if (wanted >= kBufferSize) {
      const uint64_t n = ReadAt(input->handle, input->position, out + done, wanted);
      input->position += n;
      done += n;
      break;
    }
    // Aligned windows: the search for the directory records reads backwards
    // from the end in small steps, and should not fetch a window per step.
    input->start = input->position - input->position % kBufferSize;
    input->length = static_cast<uint32_t>(ReadAt(input->handle, input->start, input->buffer, kBufferSize));
    if (input->position >= input->start + input->length) break;
  }
  return static_cast<uLong>(done);
}

ZPOS64_T BufferedTell(voidpf, voidpf stream) {
  const BufferedZipInput* input = AsInput(stream);
  return input ? input->position : static_cast<ZPOS64_T>(-1);
}

long BufferedSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  BufferedZipInput* input = AsInput(stream);
  if (!input) return -1;
  int64_t base;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = static_cast<int64_t>(input->position); break;
    case ZLIB_FILEFUNC_SEEK_END: base = V_RedirectedSeek(input->handle, 0, VK_SEEK_END); break;
    default: return -1;
  }
  if (base < 0) return -1;
  // minizip passes negative moves as wrapped unsigned values.
  const int64_t target = static_cast<int64_t>(static_cast<uint64_t>(base) + offset);
  if (target < 0) return -1;
  input->position = static_cast<uint64_t>(target);
  return 0;
}

int BufferedClose(voidpf, voidpf stream) {
  std::free(stream);
  return 0;
}

}  // namespace

unzFile Unzip_OpenRedirected(VKRHANDLE handle) {
  if (handle == 0 || handle == VK_INVALID_RHANDLE) return nullptr;
  auto* input = static_cast<BufferedZipInput*>(std::malloc(sizeof(BufferedZipInput)));
  if (!input) return nullptr;
  input->handle = handle;
  input->position = input->start = 0;
  input->length = 0;
  ZipFileFuncs table{BufferedOpen, BufferedRead, nullptr,          BufferedTell,
                     BufferedSeek, BufferedClose, ZipFile_TestError, nullptr};
  // A failed open has closed the stream, which frees it.
  return unzOpen2_64(input, &table);
}
