// Chapter page counts kept across processes. Counting a book's pages lays
// out every chapter in the browser, which costs as much as the whole book;
// a later process that opens the same book with the same page settings
// reads the counts instead and lays out only the chapter it draws. An entry
// is named by a SHA-256 of the book file's identity (device, inode, size,
// modification and change times: any write gives another entry, and no
// other file has them), its central directory as unpacked (each entry's
// name, size and CRC), the settings and the converter named in the
// environment (no entry without libcrypto); the book is not read again for
// it. The drawn chapter's own count is checked against the entry, and an
// entry that disagrees is dropped (fonts or browser changed). The folder
// keeps a bounded number of entries, the least recently used dropped first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "CryptoLib.h"
#include "EpubBook.h"
#include "HtmlLoadOptions.h"
#include "Kernel/UserCachePath.h"
#include "vkkrn.h"

namespace {

// The counts of a book at most this large in text: one number a line.
constexpr size_t kMaxEntryBytes = 16u * kEpubMaxChapters + 64;
const char kHead[] = "vk-epub-pages 1";

// A SHA-256 of what is fed to it (an HMAC with an empty key, which is all
// the bound library's digest calls offer here); false when libcrypto is
// missing.
class Digest {
 public:
  Digest() {
    if (CryptoLib_Load() != 1) return;
    const evp_md_st* sha256 = CryptoLib_EVP_sha256();
    ctx_ = sha256 ? CryptoLib_HMAC_CTX_new() : nullptr;
    if (ctx_ && CryptoLib_HMAC_Init_ex(ctx_, "", 0, sha256, nullptr) != 1) Drop();
  }
  ~Digest() { Drop(); }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  void Add(const void* data, size_t size) {
    if (ctx_ && size && CryptoLib_HMAC_Update(ctx_, static_cast<const unsigned char*>(data), size) != 1) Drop();
  }
  // 64 hex digits, or empty.
  std::string Hex() {
    unsigned char md[64];
    unsigned int n = 0;
    if (!ctx_ || CryptoLib_HMAC_Final(ctx_, md, &n) != 1 || n != 32) return "";
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < n; ++i) {
      std::snprintf(two, sizeof two, "%02x", md[i]);
      hex += two;
    }
    return hex;
  }

 private:
  void Drop() {
    if (ctx_) CryptoLib_HMAC_CTX_free(ctx_);
    ctx_ = nullptr;
  }
  hmac_ctx_st* ctx_ = nullptr;
};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The folder: VK_EPUB_PAGE_CACHE when it names one, none when it is "off",
// else "epub-pages" in the user's cache.
std::string Folder() {
  const std::string set = Env("VK_EPUB_PAGE_CACHE");
  if (set == "off") return "";
  if (!set.empty()) return set[0] == '/' ? set : "";
  return vkkrn::UserCachePath("epub-pages");
}

void MakeFolders(const std::string& folder) {
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    mkdir(folder.substr(0, at).c_str(), 0700);
    if (at == std::string::npos) break;
  }
}

bool IsKey(const std::string& name) {
  return name.size() == 64 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A temporary of a writer that died before its rename is dropped once it
// is this old; a younger one may still be being written.
constexpr time_t kStaleTemporarySeconds = 3600;

// Keeps the folder to kEpubPageCacheMaxEntries entries, the least recently
// used dropped first (reads refresh an entry's time), and drops stale
// temporaries; other files are not ours and stay.
void Trim(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  std::vector<std::pair<struct timespec, std::string>> entries;
  const time_t now = std::time(nullptr);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    const bool temporary = name.size() == 64 + 7 && name[64] == '.' && IsKey(name.substr(0, 64));
    if (!temporary && !IsKey(name)) continue;
    struct stat st;
    const std::string path = folder + "/" + name;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (temporary) {
      if (now - st.st_mtime > kStaleTemporarySeconds) unlink(path.c_str());
      continue;
    }
    entries.push_back({st.st_mtim, path});
    // Bounded however many files another party left here.
    if (entries.size() > 4 * kEpubPageCacheMaxEntries) break;
  }
  closedir(d);
  if (entries.size() <= kEpubPageCacheMaxEntries) return;
  auto older = [](const std::pair<struct timespec, std::string>& a, const std::pair<struct timespec, std::string>& b) {
    if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec < b.first.tv_sec;
    if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec < b.first.tv_nsec;
    return a.second < b.second;
  };
  const size_t drop = entries.size() - kEpubPageCacheMaxEntries;
  std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop), entries.end(), older);
  for (size_t i = 0; i < drop; ++i) unlink(entries[i].second.c_str());
}

std::string EntryPath(const std::string& key) {
  const std::string folder = Folder();
  if (folder.empty() || !IsKey(key)) return "";
  return folder + "/" + key;
}

}  // namespace

std::string EpubPageCache_Key(const char* path, const EpubPackage* package, const RenderSettings* settings,
                              const HtmlLoadOptions* options) {
  if (!path || !package || package->entries.empty() || Folder().empty()) return "";
  // A file on disk only, and the one the container was read from: a name
  // redirected elsewhere has no identity of its own here.
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || package->containerSize != st.st_size)
    return "";
  Digest hash;
  const int64_t identity[] = {static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino),
                              static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                              static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
                              static_cast<int64_t>(st.st_ctim.tv_nsec)};
  hash.Add(identity, sizeof identity);
  for (const EpubEntry& e : package->entries) {
    const uint64_t length = e.name.size();
    hash.Add(&length, sizeof length);
    hash.Add(e.name.data(), e.name.size());
    hash.Add(&e.size, sizeof e.size);
    hash.Add(&e.crc, sizeof e.crc);
  }
  if (settings) hash.Add(settings, sizeof *settings);
  if (options) {
    hash.Add(options->ImageHosts, strnlen(options->ImageHosts, sizeof options->ImageHosts));
    hash.Add(&options->JavaScript, sizeof options->JavaScript);
  }
  hash.Add(&package->storageMode, sizeof package->storageMode);
  const std::string converter = Env("VK_HTML_CONVERTER");
  hash.Add(converter.data(), converter.size());
  return hash.Hex();
}

bool EpubPageCache_Read(const std::string& key, int32_t chapters, std::vector<EpubChapterPages>* pages, int32_t* total,
                        int32_t* width, int32_t* height) {
  const std::string path = EntryPath(key);
  if (path.empty() || chapters < 1 || chapters > kEpubMaxChapters) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text(kMaxEntryBytes + 1, '\0');
  const size_t n = std::fread(&text[0], 1, text.size(), f);
  std::fclose(f);
  if (n == 0 || n > kMaxEntryBytes) return false;
  text.resize(n);
  // head, chapter count, width and height, then one count a line
  size_t at = 0;
  auto line = [&](std::string* out) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    *out = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  auto number = [](const std::string& s, long long low, long long high, long long* out) {
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::atoll(s.c_str());
    return *out >= low && *out <= high;
  };
  std::string s;
  long long count = 0, w = 0, h = 0;
  if (!line(&s) || s != kHead) return false;
  if (!line(&s) || !number(s, chapters, chapters, &count)) return false;
  if (!line(&s) || !number(s, 1, 1000000, &w) || !line(&s) || !number(s, 1, 1000000, &h)) return false;
  std::vector<EpubChapterPages> read;
  read.reserve(static_cast<size_t>(chapters));
  long long sum = 0;
  for (int32_t i = 0; i < chapters; ++i) {
    long long c = 0;
    if (!line(&s) || !number(s, 0, 1000000, &c)) return false;
    sum += c;
    if (sum > 1000000) return false;
    read.push_back({i, static_cast<int32_t>(c)});
  }
  if (at != text.size()) return false;
  utimensat(AT_FDCWD, path.c_str(), nullptr, 0);  // recently used: the last to be dropped
  *pages = std::move(read);
  *total = static_cast<int32_t>(sum);
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

void EpubPageCache_Write(const std::string& key, const std::vector<EpubChapterPages>& pages, int32_t width, int32_t height) {
  const std::string path = EntryPath(key);
  if (path.empty() || pages.empty() || width < 1 || height < 1) return;
  std::string text = std::string(kHead) + "\n" + std::to_string(pages.size()) + "\n" + std::to_string(width) +
                     "\n" + std::to_string(height) + "\n";
  for (const EpubChapterPages& p : pages) text += std::to_string(p.pages) + "\n";
  MakeFolders(path.substr(0, path.rfind('/')));
  // Written whole under another name, then renamed: a reader never sees
  // half an entry.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(&temporary[0]);
  if (fd < 0) return;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return;
  }
  Trim(path.substr(0, path.rfind('/')));
}

void EpubPageCache_Forget(const std::string& key) {
  const std::string path = EntryPath(key);
  if (!path.empty()) unlink(path.c_str());
}
