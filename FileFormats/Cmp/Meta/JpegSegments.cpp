// Reading the marker segments of a JPEG file's head, and writing an edited
// head with the rest of the file into a new file renamed into place.
#include "Meta/JpegSegments.h"

#include <errno.h>
#include <algorithm>
#include <memory>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CMP/CmpHeader.h"
#include "vkstatus.h"

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0)
      close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool ReadAt(int fd, int64_t at, void* buffer, size_t count) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    ssize_t n = pread(fd, p, count, at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n, at += n, count -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    ssize_t n = write(fd, p, count);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n, count -= static_cast<size_t>(n);
  }
  return true;
}

// Markers without a length field: TEM, RST0..7 (and SOI/EOI, handled apart).
bool Standalone(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// Bytes [from, to) of in onto out, in chunk-sized pieces.
bool CopyRange(int in, int out, int64_t from, int64_t to, std::vector<uint8_t>& chunk) {
  bool ok = true;
  for (int64_t at = from; ok && at < to;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(chunk.size(), to - at));
    ok = ReadAt(in, at, chunk.data(), n) && WriteAll(out, chunk.data(), n);
    at += static_cast<int64_t>(n);
  }
  return ok;
}

int32_t WriteNew(int in, const char* name, const JpegHead& head) {
  // Through a link the file it names is replaced, and the link stays.
  std::string target = name;
  struct stat link;
  if (lstat(name, &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = realpath(name, nullptr);
    if (!real)
      return VK_ERR_FILE_OPEN;
    target = real;
    free(real);
  }
  std::string temp = target + ".vkXXXXXX";
  Fd out(mkstemp(&temp[0]));
  if (out.get() < 0)
    return VK_ERR_FILE_OPEN;
  struct stat existing;
  fchmod(out.get(), stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
  bool ok = true;
  std::vector<uint8_t> buffer;
  buffer.reserve(1 << 16);
  // A CMP file's header part as it is; a JPEG file's SOI.
  std::vector<uint8_t> chunk(1 << 20);
  ok = CopyRange(in, out.get(), 0, head.prefixEnd, chunk);
  if (!head.cmp)
    buffer.push_back(0xFF), buffer.push_back(0xD8);
  for (const JpegSegment& s : head.segments) {
    if (s.payload.size() > 65533) {
      ok = false;
      break;
    }
    size_t length = s.payload.size() + 2;
    const uint8_t h[4] = {0xFF, s.marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    const size_t from = buffer.size();
    buffer.insert(buffer.end(), h, h + 4);
    buffer.insert(buffer.end(), s.payload.begin(), s.payload.end());
    // The scramble does not depend on the position: each segment is
    // scrambled alone, and the tail is copied as stored.
    if (head.cmp)
      CmpScrambleRange(buffer.data() + from, buffer.size() - from, 0, 0);
    if (buffer.size() >= (1 << 16)) {
      ok = ok && WriteAll(out.get(), buffer.data(), buffer.size());
      buffer.clear();
    }
  }
  ok = ok && WriteAll(out.get(), buffer.data(), buffer.size());
  // The rest of the file as it is, in large chunks.
  ok = ok && CopyRange(in, out.get(), head.tailOffset, head.fileSize, chunk);
  int fd = out.release();
  if (close(fd) != 0)
    ok = false;
  if (ok && rename(temp.c_str(), target.c_str()) != 0)
    ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return VK_ERR_FILE_WRITE;
  }
  return VK_SUCCESS;
}

}  // namespace

bool JpegSegmentIs(const JpegSegment& s, uint8_t marker, const char* signature, size_t size) {
  return s.marker == marker && s.payload.size() >= size && memcmp(s.payload.data(), signature, size) == 0;
}

namespace {

// Sequential reads through a 64 KB window: runs of fill bytes and many
// small segments cost no system call each.
class HeadReader {
 public:
  HeadReader(int fd, int64_t size, int64_t at = 0, bool scrambled = false)
      : fd_(fd), size_(size), at_(at), scrambled_(scrambled) {}
  int64_t position() const { return at_; }
  // n bytes at the position, advancing; false at the end of the file.
  bool Read(void* out, size_t n) {
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0) {
      if (at_ < start_ || at_ >= start_ + static_cast<int64_t>(filled_)) {
        size_t want = static_cast<size_t>(std::min<int64_t>(sizeof window_, size_ - at_));
        if (want == 0 || !ReadAt(fd_, at_, window_, want))
          return false;
        start_ = at_, filled_ = want;
      }
      size_t take = std::min(n, static_cast<size_t>(start_ + static_cast<int64_t>(filled_) - at_));
      memcpy(p, window_ + (at_ - start_), take);
      if (scrambled_)
        CmpScrambleRange(p, take, 0, 0);
      p += take, at_ += static_cast<int64_t>(take), n -= take;
    }
    return true;
  }
  void Back(int64_t n) { at_ -= n; }

 private:
  int fd_;
  int64_t size_, at_ = 0, start_ = 0;
  bool scrambled_ = false;
  size_t filled_ = 0;
  uint8_t window_[1 << 16];
};

// Real heads hold a few dozen segments; a file of empty ones is refused
// before its records outgrow it.
constexpr size_t kMaxSegments = 65536;

}  // namespace

namespace {

// The segments from the reader's position up to the first SOS or EOI.
int32_t ReadSegments(HeadReader* in, JpegHead* head) {
  uint8_t h[4];
  for (;;) {
    // Fill bytes before a marker are allowed; they are not kept.
    if (!in->Read(h, 2) || h[0] != 0xFF)
      return VK_ERR_FORMAT;
    if (h[1] == 0xFF) {
      in->Back(1);
      continue;
    }
    const int64_t at = in->position() - 2;
    if (h[1] == 0xDA || h[1] == 0xD9) {
      head->tailOffset = at;
      return 0;
    }
    if (h[1] == 0xD8 || h[1] == 0x00 || Standalone(h[1]) || head->segments.size() >= kMaxSegments)
      return VK_ERR_FORMAT;
    if (!in->Read(h + 2, 2))
      return VK_ERR_FORMAT;
    uint32_t length = (h[2] << 8) | h[3];
    if (length < 2 || at + 2 + length > head->fileSize)
      return VK_ERR_FORMAT;
    JpegSegment s;
    s.marker = h[1];
    s.offset = at;
    s.payload.resize(length - 2);
    if (length > 2 && !in->Read(s.payload.data(), length - 2))
      return VK_ERR_FORMAT;
    head->segments.push_back(std::move(s));
  }
}

// The open regular file's size, or -1.
int64_t RegularSize(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

}  // namespace

int32_t JpegReadHead(const char* path, JpegHead* head) {
  if (!path || !head)
    return VK_ERR_INVALID_PARAMETER;
  Fd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    return VK_ERR_FILE_NOT_OPENED;
  *head = JpegHead{};
  if ((head->fileSize = RegularSize(fd.get())) < 0)
    return VK_ERR_FILE_NOT_OPENED;
  std::unique_ptr<HeadReader> in(new HeadReader(fd.get(), head->fileSize));
  uint8_t h[2];
  if (!in->Read(h, 2) || h[0] != 0xFF || h[1] != 0xD8)
    return VK_ERR_FORMAT;
  return ReadSegments(in.get(), head);
}

int32_t CmpReadMarkerHead(const char* path, JpegHead* head) {
  if (!path || !head)
    return VK_ERR_INVALID_PARAMETER;
  Fd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    return VK_ERR_FILE_NOT_OPENED;
  *head = JpegHead{};
  head->cmp = true;
  if ((head->fileSize = RegularSize(fd.get())) < 0)
    return VK_ERR_FILE_NOT_OPENED;
  // The header, the extension and an old-form stamp block's 3-byte head.
  uint8_t b[kCmpNewFormBytes + 3] = {};
  const size_t got = static_cast<size_t>(std::min<int64_t>(sizeof b, head->fileSize));
  CmpHeaderInfo info;
  if (!ReadAt(fd.get(), 0, b, got) || CmpParseHeader(b, got, &info) != 0 || info.DataStart > head->fileSize)
    return VK_ERR_FORMAT;
  head->prefixEnd = head->tailOffset = head->fileSize;
  // The old form and new-form files without segments hold no marker part.
  if (!info.NewForm || !(info.ExtensionFlags & 0x08))
    return 0;
  head->cmpMarkers = true;
  head->prefixEnd = info.DataStart;
  std::unique_ptr<HeadReader> in(new HeadReader(fd.get(), head->fileSize, info.DataStart, true));
  return ReadSegments(in.get(), head);
}

int32_t JpegRewriteFile(const char* path, const JpegHead& head) { return JpegRewriteInto(path, path, head); }

int32_t JpegRewriteInto(const char* source, const char* target, const JpegHead& head) {
  if (!source || !target)
    return VK_ERR_INVALID_PARAMETER;
  Fd in(open(source, O_RDONLY | O_CLOEXEC));
  if (in.get() < 0)
    return VK_ERR_FILE_NOT_OPENED;
  struct stat st;
  // The file must still be the one whose head was read.
  if (fstat(in.get(), &st) != 0 || st.st_size != head.fileSize)
    return VK_ERR_FILE_READ;
  return WriteNew(in.get(), target, head);
}
