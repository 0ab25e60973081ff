// Fuzzes the compound-file reader (and a few writes on the damaged file):
// any input must end in a status, without crashes, leaks or runaway loops.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CompoundFile.h"
#include "vkkrn_io.h"

namespace {

// Serves the bytes as a redirected file under a generated name and holds a handle open on it for
// the object's lifetime.
class MemoryInput {
public:
  MemoryInput(const uint8_t* data, size_t size, bool writable) {
    char name[64] = {0};
    V_GetUniqueRedirectFileNameA(name);
    int flags = VK_RTB_INITIAL_DATA;
    if (writable) flags |= VK_RTB_WRITE | VK_RTB_GROW | VK_RTB_KERNEL_BUFFER;
    // Gives an empty input a valid pointer to go with its zero length, as data may be null then.
    static const uint8_t kEmpty = 0;
    V_StartRedirectToBuffer(&redirect_, name, flags, size ? data : &kEmpty, static_cast<int64_t>(size),
                            static_cast<int64_t>(size));
    handle_ = V_RedirectedOpenA(name, writable ? 0x8002 : 0x8000, 256);
  }
  ~MemoryInput() {
    // Undone in reverse order: the handle reads through the redirection, so it closes first. The
    // initial values -1 and 0 mark what was never opened or started.
    if (handle_ != -1) V_RedirectedClose(handle_);
    if (redirect_) V_StopRedirectToBuffer(redirect_, nullptr, nullptr, nullptr);
  }
  CfbIoHandle handle() const { return handle_; }

private:
  VKRHANDLE redirect_ = 0;
  CfbIoHandle handle_ = -1;
};

void ReadEverything(CfbFile** file, std::vector<std::string>& streams) {
  CfbFile_ListAllStreams(streams, file, "/");
  std::vector<std::string> names;
  CfbFile::ListEntries(names, file, "/");
  for (const std::string& name : names) CfbFile::IsStorage(file, name);
  uint8_t chunk[8192];
  size_t opened = 0;
  for (const std::string& path : streams) {
    if (++opened > 64) break;
    CfbStream* stream = nullptr;
    CfbFile_OpenStreamTo(&stream, file, path, false, 0);
    if (!stream) continue;
    uint64_t total = 0;
    // A damaged chain may yield far more bytes than the file holds, so the total is capped. With
    // full chunks of 8192 bytes, 8192 reads reach 64 MiB and the next one ends the loop.
    for (uint64_t got; (got = CfbStream_ReadIfOpen(stream, chunk, sizeof chunk)) > 0 && total < (64u << 20);)
      total += got;
    CfbStream_Seek(stream, 0);
    for (int i = 0; i < 5000 && CfbStream_GetByte(stream) >= 0; ++i) {
    }
    CfbStream_Free(stream);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    // Declared before the file object, so the handle outlives CfbFile_Delete and is released on
    // the early return too.
    MemoryInput input(data, size, false);
    CfbFile* file = nullptr;
    CfbFile_NewFromHandle(&file, input.handle());
    if (!file) return 0;
    std::vector<std::string> streams;
    if (CfbFile_OpenPtr(&file, false, false)) ReadEverything(&file, streams);
    CfbFile_Delete(&file);
  }
  {
    // The same bytes opened for writing: changes must stay bounded too.
    MemoryInput input(data, size, true);
    CfbFile* file = nullptr;
    CfbFile_NewFromHandle(&file, input.handle());
    if (!file) return 0;
    if (CfbFile_OpenPtr(&file, true, false)) {
      std::vector<std::string> streams;
      CfbFile_ListAllStreams(streams, &file, "/");
      static const uint8_t kBytes[5000] = {1, 2, 3};
      if (!streams.empty()) {
        CfbStream* stream = nullptr;
        CfbFile_OpenStreamTo(&stream, &file, streams[0], false, 0);
        CfbStream_WriteIfOpen(stream, kBytes, 100);
        // Crosses 4096 bytes, the usual mini stream cutoff of compound files, in either direction:
        // a 100-byte stream grows to 6000, a 5000-byte one shrinks to 10.
        CfbStream_SetSize(stream, CfbStream::Size(stream) < 4096 ? 6000 : 10);
        CfbStream_Free(stream);
        // With a single stream this is the one just resized, which is why its object is freed
        // first.
        CfbFile_DeleteEntry(&file, streams.back());
      }
      CfbStream* added = nullptr;
      // The true argument differs from the opens above because this path is normally new to the
      // file.
      CfbFile_OpenStreamTo(&added, &file, "Fuzz/Added", true, 0);
      CfbStream_WriteIfOpen(added, kBytes, sizeof kBytes);
      CfbStream_Free(added);
      std::vector<std::string> names;
      CfbFile::ListEntries(names, &file, "/");
      if (!names.empty()) CfbFile_DeleteEntry(&file, names[0]);
      CfbFile_Flush(&file);
    }
    CfbFile_Delete(&file);
  }
  return 0;
}
