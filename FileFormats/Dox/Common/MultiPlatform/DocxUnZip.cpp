#include "DocxUnZip.h"

#include <cstring>

#include "ZipFiles.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_unzip_detail {

// Closes the archive on every way out.
class ZipArchiveHold {
 public:
  explicit ZipArchiveHold(unzFile archive) : archive_(archive) {}
  ~ZipArchiveHold() {
    if (archive_) unzClose(archive_);
  }
  ZipArchiveHold(const ZipArchiveHold&) = delete;
  ZipArchiveHold& operator=(const ZipArchiveHold&) = delete;
  unzFile get() const { return archive_; }

 private:
  unzFile archive_;
};

unzFile OpenFromStart(VKRHANDLE file) {
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) < 0) return nullptr;
  return Unzip_OpenRedirected(file);
}

}  // namespace docx_unzip_detail

int DocxUnZip_ReadDirectory(VKRHANDLE file, DocxPackageIndex* index, const char* wanted, int32_t* found) {
  using namespace docx_unzip_detail;
  if (!index) return VK_ERR_INVALID_PARAMETER;
  DocxPackageIndex_Free(index);
  ZipArchiveHold archive(OpenFromStart(file));
  if (!archive.get()) return VK_ERR_FORMAT;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) return VK_ERR_FORMAT;
  if (global.number_entry == 0 || global.number_entry > static_cast<ZPOS64_T>(kDocxMaxEntries))
    return VK_ERR_FORMAT;
  const int32_t count = static_cast<int32_t>(global.number_entry);
  index->sizes = static_cast<uint32_t*>(V_LocalAllocInit(count, sizeof(uint32_t), VK_SRC));
  index->positions = static_cast<uint64_t*>(V_LocalAllocInit(count, sizeof(uint64_t), VK_SRC));
  index->names = static_cast<char**>(V_LocalAllocInit(count, sizeof(char*), VK_SRC));
  if (!index->sizes || !index->positions || !index->names) {
    DocxPackageIndex_Free(index);
    return VK_ERR_NO_MEMORY;
  }
  int status = unzGoToFirstFile(archive.get()) == UNZ_OK ? VK_SUCCESS : VK_ERR_FORMAT;
  for (int32_t i = 0; i < count && status == VK_SUCCESS; ++i) {
    if (i > 0 && unzGoToNextFile(archive.get()) != UNZ_OK) {
      status = VK_ERR_FORMAT;
      break;
    }
    char name[kDocxMaxEntryName];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        (info.flag & 1u)) {
      status = VK_ERR_FORMAT;
      break;
    }
    name[sizeof name - 1] = 0;
    unz64_file_pos position;
    if (unzGetFilePos64(archive.get(), &position) != UNZ_OK) {
      status = VK_ERR_FORMAT;
      break;
    }
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
    if (!copy) {
      status = VK_ERR_FORMAT;
      break;
    }
    std::memcpy(copy, name, length + 1);
    index->names[i] = copy;
    index->sizes[i] = info.uncompressed_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(info.uncompressed_size);
    index->positions[i] = position.pos_in_zip_directory;
    index->count = i + 1;
    if (wanted && found && std::strcmp(name, wanted) == 0) *found = 1;
  }
  if (status != VK_SUCCESS) DocxPackageIndex_Free(index);
  return status;
}

int32_t DocxPackageIndex_Find(const DocxPackageIndex* index, const char* path) {
  if (!index || !path || !index->names) return -1;
  for (int32_t i = 0; i < index->count; ++i)
    if (index->names[i] && std::strcmp(index->names[i], path) == 0) return i;
  return -1;
}

namespace docx_unzip_detail {

// Reads entry `at` of the index from an open archive.
int ReadEntry(unzFile zip, int32_t at, uint8_t** buffer, uint32_t* size, const DocxPackageIndex* index) {
  unz64_file_pos position;
  position.pos_in_zip_directory = index->positions[at];
  position.num_of_file = static_cast<ZPOS64_T>(at);
  if (unzGoToFilePos64(zip, &position) != UNZ_OK) return VK_ERR_FORMAT;
  unz_file_info64 info;
  char name[kDocxMaxEntryName];
  if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    return VK_ERR_FORMAT;
  name[sizeof name - 1] = 0;
  // The directory may have changed under us (another file behind the handle).
  if (std::strcmp(name, index->names[at]) != 0 || (info.flag & 1u)) return VK_ERR_FORMAT;
  // Zip bombs: a declared size past the cap, or a ratio no XML or picture has.
  const uint64_t declared = info.uncompressed_size;
  if (declared == 0 || declared > kDocxMaxPartSize) return VK_ERR_FORMAT;
  if (declared > kDocxRatioFloor && declared / kDocxMaxInflationRatio > info.compressed_size) return VK_ERR_FORMAT;
  // minizip checks the CRC as it reads and reports a mismatch at the close,
  // so the data is checksummed once, not twice.
  if (unzOpenCurrentFile(zip) != UNZ_OK) return VK_ERR_FORMAT;
  auto* data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(declared) + 1, 1, VK_SRC));
  if (!data) {
    unzCloseCurrentFile(zip);
    return VK_ERR_NO_MEMORY;
  }
  uint64_t read = 0;
  int status = VK_SUCCESS;
  while (read < declared) {
    const int n = unzReadCurrentFile(zip, data + read, static_cast<unsigned>(declared - read));
    if (n <= 0) {
      status = VK_ERR_FORMAT;
      break;
    }
    read += static_cast<uint64_t>(n);
  }
  uint8_t probe;
  if (status == VK_SUCCESS && unzReadCurrentFile(zip, &probe, 1) != 0) status = VK_ERR_FORMAT;
  if (unzCloseCurrentFile(zip) != UNZ_OK) status = VK_ERR_FORMAT;
  if (status != VK_SUCCESS) {
    V_LocalFree(data, VK_SRC);
    return status;
  }
  data[declared] = 0;
  *buffer = data;
  if (size) *size = static_cast<uint32_t>(read);
  return static_cast<int>(read);
}

}  // namespace docx_unzip_detail

int DocxUnZip_ReadPart(VKRHANDLE file, const char* path, uint8_t** buffer, uint32_t* size,
                       const DocxPackageIndex* index) {
  using namespace docx_unzip_detail;
  if (!buffer) return VK_ERR_INVALID_PARAMETER;
  *buffer = nullptr;
  if (size) *size = 0;
  const int32_t at = DocxPackageIndex_Find(index, path);
  if (at < 0 || !index->positions) return VK_ERR_FORMAT;
  ZipArchiveHold archive(OpenFromStart(file));
  if (!archive.get()) return VK_ERR_FORMAT;
  return ReadEntry(archive.get(), at, buffer, size, index);
}

int DocxUnZip_ReadPartKept(VKRHANDLE file, void** kept, const char* path, uint8_t** buffer, uint32_t* size,
                           const DocxPackageIndex* index) {
  using namespace docx_unzip_detail;
  if (!kept) return DocxUnZip_ReadPart(file, path, buffer, size, index);
  if (!buffer) return VK_ERR_INVALID_PARAMETER;
  *buffer = nullptr;
  if (size) *size = 0;
  const int32_t at = DocxPackageIndex_Find(index, path);
  if (at < 0 || !index->positions) return VK_ERR_FORMAT;
  // Every read of the archive seeks first, so other reads of the file
  // between two parts do not disturb it.
  if (!*kept) *kept = OpenFromStart(file);
  if (!*kept) return VK_ERR_FORMAT;
  const int read = ReadEntry(static_cast<unzFile>(*kept), at, buffer, size, index);
  if (read <= 0) DocxUnZip_CloseKept(kept);  // the next part starts afresh
  return read;
}

void DocxUnZip_CloseKept(void** kept) {
  if (!kept || !*kept) return;
  unzClose(static_cast<unzFile>(*kept));
  *kept = nullptr;
}

void DocxPackageIndex_Free(DocxPackageIndex* index) {
  if (!index) return;
  if (index->names) {
    for (int32_t i = 0; i < index->count; ++i) V_LocalFree(index->names[i], VK_SRC);
    V_LocalFree(index->names, VK_SRC);
  }
  V_LocalFree(index->sizes, VK_SRC);
  V_LocalFree(index->positions, VK_SRC);
  std::memset(index, 0, sizeof *index);
}
