/*
 * Supplies the RTF writer with buffered file output, string building and the font and colour
 * tables. TxtWrite hands full buffers to the kernel through the file functions chosen at Open; the
 * last partial buffer is written by Close, while Abandon and the destructor drop it. OutStr turns
 * a failed allocation into a flag, so callers can chain many appends and test once. The tables
 * return the index of an equal entry or append a new one.
 */
#include "RtfStreams.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "vkkrn.h"

TxtWrite::~TxtWrite() { Abandon(); }

void TxtWrite::Abandon() {
  if (open_) {
    if (temp_)
      V_RedirectedTempFileClose(handle_);
    else
      V_RedirectedClose(handle_);
  }
  delete[] buffer_;
  buffer_ = nullptr;
  handle_ = -1;
  open_ = false;
  used_ = 0;
}

int TxtWrite::Open(const char* path, bool temp) {
  // Refused while open, since a second Open would lose the first handle and buffer.
  if (open_) return VK_ERR_INVALID_PARAMETER;
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  // The output file gets the user's usual permissions; the body file is private.
  handle_ = temp ? V_RedirectedTempFileOpenUTF8(path, flags, 0600) : V_RedirectedOpenUTF8(path, flags, 0666);
  if (handle_ == -1) return V_OsGetLastError(VK_ERR_FILE_CREATE);
  buffer_ = new (std::nothrow) char[kBufferBytes];
  if (!buffer_) {
    temp ? V_RedirectedTempFileClose(handle_) : V_RedirectedClose(handle_);
    handle_ = -1;
    return VK_ERR_NO_MEMORY;
  }
  temp_ = temp;
  open_ = true;
  used_ = 0;
  return VK_SUCCESS;
}

// A short write counts as a failure. The buffer is marked empty whatever the result, so the same
// bytes are not sent again.
int TxtWrite::Drain() {
  if (used_ == 0) return VK_SUCCESS;
  int32_t count = static_cast<int32_t>(used_);
  int32_t written = temp_ ? V_RedirectedTempFileWrite(handle_, buffer_, count) : V_RedirectedWrite(handle_, buffer_, count);
  used_ = 0;
  return written == count ? VK_SUCCESS : V_OsGetLastError(VK_ERR_FILE_WRITE);
}

int TxtWrite::Write(const void* bytes, size_t count) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    // Fills the buffer to the brim before draining: with 1000 bytes waiting, a write of 100 copies
    // 24, drains 1024 and keeps 76.
    size_t n = kBufferBytes - used_;
    if (n > count) n = count;
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
    p += n;
    count -= n;
    if (used_ == kBufferBytes) {
      int status = Drain();
      if (status != VK_SUCCESS) return status;
    }
  }
  return VK_SUCCESS;
}

int TxtWrite::Write(const char* text) { return text ? Write(text, std::strlen(text)) : VK_SUCCESS; }

int TxtWrite::WriteInt(long value) {
  char text[32];
  int n = std::snprintf(text, sizeof text, "%ld", value);
  return Write(text, static_cast<size_t>(n));
}

int TxtWrite::Close() {
  if (!open_) return VK_ERR_NO_OUTPUT;
  // Drained while the handle is still open. Handle and buffer are released even if that fails, and
  // the first error is the one returned.
  int status = Drain();
  int closed = temp_ ? V_RedirectedTempFileClose(handle_) : V_RedirectedClose(handle_);
  if (status == VK_SUCCESS && closed != VK_SUCCESS) status = V_OsGetLastError(VK_ERR_FILE_WRITE);
  delete[] buffer_;
  buffer_ = nullptr;
  handle_ = -1;
  open_ = false;
  return status;
}

OutStr& OutStr::Append(const char* text) { return text ? Append(text, std::strlen(text)) : *this; }

// The flag is sticky: later appends that succeed do not restore it, only Reset does.
OutStr& OutStr::Append(const char* bytes, size_t length) {
  try {
    text_.append(bytes, length);
  } catch (const std::bad_alloc&) {
    valid_ = false;
  }
  return *this;
}

OutStr& OutStr::Append(char c) { return Append(&c, 1); }

OutStr& OutStr::AppendInt(long value) {
  char text[32];
  int n = std::snprintf(text, sizeof text, "%ld", value);
  return Append(text, static_cast<size_t>(n));
}

void OutStr::Reset() {
  // Swapping with a fresh string gives back the memory of a large body, which clear() would
  // normally keep.
  std::string fresh;
  text_.swap(fresh);
  try {
    text_.reserve(1024);
    valid_ = true;
  } catch (const std::bad_alloc&) {
    valid_ = false;
  }
}

// A linear search keeps each colour listed once, at the index already used in the body.
int RTFColor::FindOrAdd(uint32_t colour) {
  for (size_t i = 0; i < colours_.size(); ++i)
    if (colours_[i] == colour) return static_cast<int>(i);
  try {
    colours_.push_back(colour);
  } catch (const std::bad_alloc&) {
    colours_.clear();
    return VK_ERR_NO_MEMORY;
  }
  return static_cast<int>(colours_.size() - 1);
}

int RTFColor::Get(int index, uint32_t* colour) const {
  if (index < 0 || index >= Count()) return VK_ERR_INVALID_PARAMETER;
  *colour = colours_[static_cast<size_t>(index)];
  return VK_SUCCESS;
}

int RTFFont::Find(int32_t family, const char* name) const {
  // Compares 31 characters, as many as an entry can hold, so a longer name still matches its
  // shortened entry.
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].family == family && std::strncmp(fonts_[i].name, name, sizeof fonts_[i].name - 1) == 0)
      return static_cast<int>(i);
  return -1;
}

int RTFFont::FindOrAdd(int32_t family, const char* name) {
  int found = Find(family, name);
  if (found >= 0) return found;
  Entry entry;
  // The zeroed entry provides the terminator, which strncpy does not write for a name of 31
  // characters or more.
  std::memset(&entry, 0, sizeof entry);
  entry.family = family;
  std::strncpy(entry.name, name, sizeof entry.name - 1);
  try {
    fonts_.push_back(entry);
  } catch (const std::bad_alloc&) {
    fonts_.clear();
    return VK_ERR_NO_MEMORY;
  }
  return static_cast<int>(fonts_.size() - 1);
}

int RTFFont::Get(int index, int32_t* family, char* name, size_t size) const {
  if (index < 0 || index >= Count() || size == 0) return VK_ERR_INVALID_PARAMETER;
  const Entry& entry = fonts_[static_cast<size_t>(index)];
  *family = entry.family;
  // Shortens the name to what the caller's buffer holds, leaving room for the terminator.
  size_t n = std::strlen(entry.name);
  if (n > size - 1) n = size - 1;
  if (n > 31) n = 31;
  std::memcpy(name, entry.name, n);
  name[n] = 0;
  name[size - 1] = 0;
  return VK_SUCCESS;
}
