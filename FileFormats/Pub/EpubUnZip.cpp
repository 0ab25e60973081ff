// The EPUB container: recognised by its media type, listed and read in one
// walk of the zip, and either written into a private book folder or kept in
// memory. Sizes and counts the zip declares are bounded before use.
#include <errno.h>
#include <fcntl.h>
#include <fts.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "EpubBook.h"
#include "ZipFiles.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Recognises an EPUB container, lists its entries and brings their bytes either into a private
// folder or into memory. Unpacking first runs the recognition, then opens the container again and
// walks it once, checking each entry's declared sizes before reading it. The list it leaves in the
// package also holds directory positions, which later let a single entry be read again without a
// walk. When unpacking fails midway, the entries and folder made so far stay in the package for
// its owner to release. The folder is removed by a separate call.
const char kMediaType[] = "application/epub+zip";

// An open container over the redirected file; closes both on the way out.
class Container {
 public:
  // A failure here leaves zip() null, and that is what callers test; size() stays -1 if the file
  // was not opened.
  explicit Container(const char* path) {
    if (!path || !path[0]) return;
    handle_ = V_RedirectedOpenA(path, 0, 0600);
    if (handle_ == VK_INVALID_RHANDLE || handle_ == 0) return;
    // Every read of the archive states its own offset: the seek moves nothing.
    size_ = V_RedirectedSeek(handle_, 0, VK_SEEK_END);
    zip_ = Unzip_OpenRedirected(handle_);
  }
  ~Container() {
    // The archive reads through the handle, so it is closed first.
    if (zip_) unzClose(zip_);
    if (handle_ != VK_INVALID_RHANDLE && handle_ != 0) V_RedirectedClose(handle_);
  }
  // A copy would close the same archive and handle twice.
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;
  unzFile zip() const { return zip_; }
  int64_t size() const { return size_; }

 private:
  VKRHANDLE handle_ = VK_INVALID_RHANDLE;
  unzFile zip_ = nullptr;
  int64_t size_ = -1;
};

bool Contains(const char* data, size_t n, const char* text) {
  const size_t t = std::strlen(text);
  // Written as i + t <= n, since n - t would wrap for data shorter than the text. Bytes are
  // compared because the data may hold zeros and has no terminator.
  for (size_t i = 0; i + t <= n; ++i)
    if (std::memcmp(data + i, text, t) == 0) return true;
  return false;
}

// Up to n bytes of the current entry: bytes read, or -7 when it cannot be
// opened, -9 when it cannot be read.
int ReadHead(unzFile zip, char* buffer, int n) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return VK_ERR_FILE_READ;
  const int got = unzReadCurrentFile(zip, buffer, static_cast<unsigned>(n));
  unzCloseCurrentFile(zip);
  // An empty entry gives 0, which is not an error here; callers decide what it means.
  return got < 0 ? VK_ERR_FORMAT : got;
}

bool IsDirectory(const char* path) {
  struct stat st;
  // lstat looks at the name itself, so a link to a directory does not count as one.
  return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes one entry below the book folder; directories are made 0700, files
// 0600, nothing follows a link.
int WriteEntry(const std::string& folder, const EpubEntry& entry, const uint8_t* data) {
  std::string path = folder;
  size_t start = 0;
  const std::string& name = entry.name;
  // Makes the folders one part at a time: "OEBPS/img/a.png" creates OEBPS, then OEBPS/img, and
  // leaves a.png for the open below. The name must have passed EpubZip_IsSafeName; it is not
  // checked again here.
  while (true) {
    const size_t slash = name.find('/', start);
    if (slash == std::string::npos) break;
    // An empty part, as in "a//b", is skipped.
    if (slash > start) {
      path += '/';
      path.append(name, start, slash - start);
      if (path.size() > 263) return VK_ERR_FILE_COPY;
      // Entries share folders, so one that exists already is fine, provided it is a real
      // directory.
      if (::mkdir(path.c_str(), 0700) != 0 && !(errno == EEXIST && IsDirectory(path.c_str())))
        return VK_ERR_FILE_CREATE;
    }
    start = slash + 1;
  }
  if (start >= name.size()) return VK_SUCCESS;  // a directory entry
  path += '/';
  path.append(name, start, std::string::npos);
  if (path.size() > 263) return VK_ERR_FILE_COPY;
  // O_TRUNC lets a later entry of the same name replace the earlier file; O_NOFOLLOW makes the
  // open fail if the last part is a link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return VK_ERR_FILE_CREATE;
  uint64_t done = 0;
  // entry.size has to be the length of data, not merely the declared size; the caller sets it
  // after reading.
  while (done < entry.size) {
    const ssize_t w = ::write(fd, data + done, entry.size - done);
    if (w <= 0) {
      ::close(fd);
      return VK_ERR_FILE_WRITE;
    }
    done += static_cast<uint64_t>(w);
  }
  // Some write errors show only at close, so its result counts.
  return ::close(fd) == 0 ? VK_SUCCESS : VK_ERR_FILE_WRITE;
}

int MakeBookFolder(std::string* folder) {
  char temp[VK_MAX_PATH] = {0};
  if (V_GetTempDirectoryA(temp, sizeof temp) != VK_SUCCESS) return VK_ERR_FILE_CREATE;
  std::string pattern = temp;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "pubXXXXXX";
  if (pattern.size() > 250) return VK_ERR_FILE_COPY;
  // mkdtemp overwrites the X's in place and needs a writable, zero-terminated array.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // Exclusive and private: nobody else can have made or linked it.
  if (!::mkdtemp(name.data())) return VK_ERR_FILE_CREATE;
  *folder = name.data();
  return VK_SUCCESS;
}

}  // namespace

bool EpubZip_IsSafeName(const char* name, size_t length) {
  // A name with a zero inside is refused: its stored length is greater than what strlen sees.
  if (!name || length == 0 || std::strlen(name) != length) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0;
  // Running to i == length checks the last part too. "a/../b" is refused for its middle part,
  // while "a/..b" passes, as that part has three characters.
  for (size_t i = 0; i <= length; ++i) {
    if (i == length || name[i] == '/' || name[i] == '\\') {
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
      start = i + 1;
    }
  }
  return std::strchr(name, ':') == nullptr;
}

// Goes by content, not by entry name: the first 200 bytes of each entry are searched until one
// holds the media type. An empty first entry ends the search with VK_ERR_FORMAT; later empty ones
// are passed over.
int EpubZip_IsEpub(const char* path) {
  Container container(path);
  unzFile zip = container.zip();
  if (!zip || unzGoToFirstFile(zip) != UNZ_OK) return VK_ERR_FILE_READ;
  char head[201];
  int got = ReadHead(zip, head, 200);
  if (got == VK_ERR_FILE_READ) return VK_ERR_FILE_READ;
  if (got <= 0) return VK_ERR_FORMAT;
  if (Contains(head, static_cast<size_t>(got), kMediaType)) return 1;
  for (int32_t walked = 1; walked < kEpubMaxEntries; ++walked) {
    if (unzGoToNextFile(zip) != UNZ_OK) return VK_ERR_FORMAT;
    got = ReadHead(zip, head, 200);
    if (got == VK_ERR_FILE_READ) return VK_ERR_FILE_READ;
    if (got < 0) return VK_ERR_FORMAT;
    if (Contains(head, static_cast<size_t>(got), kMediaType)) return 1;
  }
  return VK_ERR_FORMAT;
}

int EpubZip_Unpack(const char* path, EpubPackage* package) {
  if (!package) return VK_ERR_INVALID_PARAMETER;
  int status = EpubZip_IsEpub(path);
  if (status != 1) return status;
  Container container(path);
  unzFile zip = container.zip();
  unz_global_info64 global;
  if (!zip || unzGetGlobalInfo64(zip, &global) != UNZ_OK || global.number_entry == 0) return VK_ERR_FORMAT;
  if (global.number_entry > static_cast<ZPOS64_T>(kEpubMaxEntries)) return VK_ERR_FORMAT;
  package->containerSize = container.size();
  const bool folderMode = package->storageMode == 1;
  try {
    package->entries.reserve(static_cast<size_t>(global.number_entry));
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  // A folder already named by the caller is used as it is.
  if (folderMode && package->bookFolder.empty()) {
    status = MakeBookFolder(&package->bookFolder);
    if (status != VK_SUCCESS) return status;
  }
  bool mimetypeSeen = false;
  uint64_t declared = 0;
  int walk = unzGoToFirstFile(zip);
  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    // Tested at the top of the next round, so the expected end-of-list result after the last entry
    // is not taken for an error.
    if (walk != UNZ_OK) return VK_ERR_FORMAT;
    unz_file_info64 info;
    char name[256] = {0};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
      return VK_ERR_FORMAT;
    if (info.flag & 1u) return VK_ERR_FORMAT;  // an encrypted entry
    // A longer name would have been cut to the buffer and could then pass for another entry.
    if (info.size_filename > 255) return VK_ERR_FORMAT;
    // A zip bomb is refused by what it declares; a lying entry by the read.
    declared += info.uncompressed_size;
    // The sum cannot slip through by wrapping: it was at most 512 MiB before this entry, and an
    // entry big enough to wrap it fails the first test.
    if (info.uncompressed_size > kEpubMaxEntrySize || declared > kEpubMaxTotalSize) return VK_ERR_FORMAT;
    EpubEntry entry;
    entry.name.assign(name, std::strlen(name));
    entry.size = static_cast<uint32_t>(info.uncompressed_size);
    entry.crc = static_cast<uint32_t>(info.crc);
    // Gets the stored length, not that of the copied text, so that a zero inside the name is
    // noticed.
    entry.safe = EpubZip_IsSafeName(name, info.size_filename);
    unz64_file_pos pos;
    if (unzGetFilePos64(zip, &pos) == UNZ_OK) {
      entry.position = pos.pos_in_zip_directory;
      entry.fileNumber = pos.num_of_file;
    }
    if (!mimetypeSeen && entry.name == "mimetype") {
      char head[51] = {0};
      const int got = ReadHead(zip, head, 50);
      // Compares 20 characters and 4 zeros. The array starts zeroed, so exactly the media type
      // passes, while a line break after it refuses the book.
      if (got < 1 || std::memcmp(head, "application/epub+zip\0\0\0\0", 24) != 0) return VK_ERR_FORMAT;
      mimetypeSeen = true;
    }
    uint8_t* data = nullptr;
    uint64_t size = 0;
    // A damaged entry stays listed without data, as an unreadable one.
    if (Unzip_ReadCurrentEntry(zip, kEpubMaxEntrySize, &data, &size) != VK_SUCCESS) data = nullptr;
    // From here on the size is that of the bytes really read.
    if (data) entry.size = static_cast<uint32_t>(size);
    if (folderMode) {
      // An entry with an unsafe name is not written, but stays in the list.
      if (data && entry.safe) {
        status = WriteEntry(package->bookFolder, entry, data);
        if (status != VK_SUCCESS) {
          V_LocalFree(data, VK_SRC);
          return status;
        }
      }
      if (data) V_LocalFree(data, VK_SRC);
    } else {
      // The entry owns the data from here until Epub_FreePackage.
      entry.data = data;
    }
    try {
      package->entries.push_back(std::move(entry));
    } catch (...) {
      // EpubEntry has no destructor that frees data, so it has to be released by hand.
      if (!folderMode && data) V_LocalFree(data, VK_SRC);
      return VK_ERR_NO_MEMORY;
    }
    walk = unzGoToNextFile(zip);
  }
  return mimetypeSeen ? 1 : VK_ERR_FORMAT;
}

int64_t EpubZip_ReadEntry(const char* path, const char* name, uint8_t** data, EpubPackage* package) {
  if (!data || !name || !package) return VK_ERR_FORMAT;
  *data = nullptr;
  const EpubEntry* found = nullptr;
  for (const EpubEntry& e : package->entries)
    if (e.name == name) {
      found = &e;
      break;
    }
  if (!found) return VK_ERR_FORMAT;
  // In memory mode the caller gets a copy to free for itself; the package keeps its own.
  if (found->data) {
    if (found->size == 0) return VK_ERR_FORMAT;
    auto* copy = static_cast<uint8_t*>(V_LocalAlloc(found->size + 1u, 1, VK_SRC));
    if (!copy) return VK_ERR_NO_MEMORY;
    std::memcpy(copy, found->data, found->size);
    *data = copy;
    return static_cast<int64_t>(found->size);
  }
  // Reached in folder mode, and for entries kept without data. The path must lead to the same
  // container as was unpacked, as the stored positions belong to its directory.
  Container container(path);
  unzFile zip = container.zip();
  if (!zip) return VK_ERR_FORMAT;
  // Straight to the entry by its directory position: no walk from the first.
  unz64_file_pos pos{found->position, found->fileNumber};
  if (unzGoToFilePos64(zip, &pos) != UNZ_OK) return VK_ERR_FORMAT;
  uint64_t size = 0;
  const int status = Unzip_ReadCurrentEntry(zip, kEpubMaxEntrySize, data, &size);
  // Lack of memory is reported as such; every other failure, and an empty entry, becomes
  // VK_ERR_FORMAT with *data null.
  if (status == VK_ERR_NO_MEMORY) return status;
  if (status != VK_SUCCESS || size == 0) {
    if (*data) V_LocalFree(*data, VK_SRC);
    *data = nullptr;
    return VK_ERR_FORMAT;
  }
  return static_cast<int64_t>(size);
}

int Epub_RemoveFolder(const char* folder) {
  if (!folder || !folder[0]) return 0;
  char* roots[2] = {const_cast<char*>(folder), nullptr};
  // Links are not followed but removed themselves, other file systems are not entered, and the
  // process keeps its working directory.
  FTS* tree = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
  if (!tree) return 0;
  int result = 1;
  while (FTSENT* node = ::fts_read(tree)) {
    switch (node->fts_info) {
      // A directory is met twice: here before its contents, when it cannot be removed yet, and
      // again after them, when the default case removes it.
      case FTS_D:
        break;
      case FTS_DNR:
      case FTS_ERR:
      case FTS_NS:
        // An error is remembered, but the walk goes on and removes what it can.
        result = 0;
        break;
      default:
        if (::remove(node->fts_accpath) != 0) result = 0;
        break;
    }
  }
  ::fts_close(tree);
  return result;
}
