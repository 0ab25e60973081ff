// The store of encoded images: each distinct image's data is kept once in a
// temporary file, ordered by size, checksum and content.
#include <cstring>

#include "ApiUtils.h"
#include "PdfWriterData.h"
#include "PdfWriterOps.h"
#include "vkkrn.h"

namespace {

// Keeps encoded image data in temporary files behind a linked list on the writer record. A caller
// compares new data with entries by size, checksum and finally file content, and hands
// PdfWriter_StoreImage the entry to insert after, so keeping the order is the caller's part.
// PdfWriter_FreeStoredImages deletes the files together with the list.
constexpr int kOpenRead = 0;
constexpr int64_t kFirstPiece = 1024;
constexpr int64_t kPiece = 24000;

struct OpenFile {
  VKRHANDLE handle;
  explicit OpenFile(const char* path) : handle(V_RedirectedOpenA(path, kOpenRead, 0)) {}
  ~OpenFile() {
    if (ok()) V_RedirectedClose(handle);
  }
  // Both 0 and -1 count as a failed open, and the destructor closes neither.
  bool ok() const { return handle != 0 && handle != -1; }
};

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

StoredImage* PdfWriter_StoreImage(PdfWriterData* data, const uint8_t* bytes, int64_t size, uint64_t checksum,
                                  StoredImage* after, int* status) {
  if (!data || !bytes || size < 0 || !status) {
    if (status) *status = VK_ERR_INVALID_PARAMETER;
    return nullptr;
  }
  char path[264] = {0};
  *status = V_GetTempFileName4UTF8(nullptr, path, sizeof path, 0, "bjp", "tmp");
  if (*status != VK_SUCCESS) return nullptr;
  *status = ApiUtils_WriteFile(bytes, static_cast<uint64_t>(size), path, kApiFileTemp2);
  // Every failure after the temporary name was made deletes the file, so no file is left without
  // an entry that owns it.
  if (*status != VK_SUCCESS) {
    V_DeleteTempFileA(path);
    return nullptr;
  }
  auto* entry = static_cast<StoredImage*>(V_LocalAllocInit(1, sizeof(StoredImage), VK_SRC));
  if (!entry) {
    V_DeleteTempFileA(path);
    *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  V_ResourceAdd(VK_RESOURCE_OBJECT, entry, VK_SRC);
  entry->size = size;
  std::memcpy(entry->path, path, sizeof entry->path);
  entry->checksum = checksum;
  entry->serial = ++data->storedImageCount;
  if (after) {
    entry->next = after->next;
    after->next = entry;
  } else {
    entry->next = data->storedImages;
    data->storedImages = entry;
  }
  return entry;
}

// Only the first length bytes are compared, so a longer file can still give 0; callers check the
// size beforehand. Seek, read and memory failures give -1, the same as data that sort before.
int PdfWriter_CompareWithFile(const uint8_t* bytes, int64_t length, intptr_t file) {
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return -1;
  // The first 1024 bytes are compared on the stack, so a difference there costs no allocation. For
  // 50000 bytes the rest follows in pieces of 24000, 24000 and 976.
  uint8_t first[kFirstPiece];
  const int64_t head = length < kFirstPiece ? length : kFirstPiece;
  const int64_t got = V_RedirectedReadBig(file, first, head);
  if (got < 0) return -1;
  if (got < head) return 1;
  if (const int d = std::memcmp(bytes, first, static_cast<size_t>(head))) return Sign(d);
  if (length <= head) return 0;
  auto* piece = static_cast<uint8_t*>(V_LocalAlloc(kPiece, 1, VK_SRC));
  if (!piece) return -1;
  int result = 0;
  for (int64_t done = head; done < length && result == 0;) {
    const int64_t want = length - done < kPiece ? length - done : kPiece;
    const int64_t n = V_RedirectedReadBig(file, piece, want);
    if (n < 0) {
      result = -1;
    } else if (n == 0) {
      // The file ended early, so the longer data sort after it.
      result = 1;
    } else {
      result = Sign(std::memcmp(bytes + done, piece, static_cast<size_t>(n)));
      // Advances by what was really read, as a read may return less than asked for.
      done += n;
    }
  }
  V_LocalFree(piece, VK_SRC);
  return result;
}

int PdfWriter_CompareStoredImage(const uint8_t* bytes, int64_t size, uint64_t checksum, const StoredImage* entry) {
  if (!entry) return 1;
  if (size != entry->size) return size < entry->size ? -1 : 1;
  if (checksum != entry->checksum) return checksum < entry->checksum ? -1 : 1;
  OpenFile file(entry->path);
  // An entry whose file cannot be opened counts as different, so it is not taken for a duplicate.
  if (!file.ok()) return 1;
  return PdfWriter_CompareWithFile(bytes, size, file.handle);
}

int PdfWriter_SameContent(const uint8_t* bytes, const char* path, int64_t length) {
  if (!bytes || !path || length < 0) return 0;
  OpenFile file(path);
  if (!file.ok()) return 0;
  const int64_t end = V_RedirectedSeek(file.handle, 0, VK_SEEK_END);
  if (end != length) return 0;
  return PdfWriter_CompareWithFile(bytes, length, file.handle) == 0 ? 1 : 0;
}

void PdfWriter_FreeStoredImages(PdfWriterData* data) {
  StoredImage* entry = data->storedImages;
  while (entry) {
    // Read before the entry is freed.
    StoredImage* next = entry->next;
    V_DeleteTempFileA(entry->path);
    V_ResourceRemove(VK_RESOURCE_OBJECT, entry, VK_SRC);
    V_LocalFree(entry, VK_SRC);
    entry = next;
  }
  data->storedImages = nullptr;
  data->storedImageCount = 0;
}
