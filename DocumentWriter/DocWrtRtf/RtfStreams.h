// Small parts of the RTF writer: a buffered output stream over the kernel's
// files, the growing string builder the body is composed in, and the colour
// and font tables.
#ifndef VK_DOCWRTRTF_RTFSTREAMS_H
#define VK_DOCWRTRTF_RTFSTREAMS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vkkrn_io.h"

class TxtWrite {
 public:
  static constexpr size_t kBufferBytes = 1024;
  TxtWrite() = default;
  ~TxtWrite();
  TxtWrite(const TxtWrite&) = delete;
  TxtWrite& operator=(const TxtWrite&) = delete;

  // temp: through the kernel's temporary-file functions.
  int Open(const char* path, bool temp);
  int Write(const char* text);
  int Write(const void* bytes, size_t count);
  int WriteChar(char c) { return Write(&c, 1); }
  int WriteInt(long value);
  int Close();
  // Closes without writing what the buffer holds.
  void Abandon();
  bool IsOpen() const { return open_; }

 private:
  int Drain();
  VKRHANDLE handle_ = -1;
  bool open_ = false;
  bool temp_ = false;
  char* buffer_ = nullptr;
  size_t used_ = 0;
};

class OutStr {
 public:
  OutStr() { Reset(); }
  OutStr& Append(const char* text);
  OutStr& Append(const char* bytes, size_t length);
  OutStr& Append(char c);
  OutStr& AppendInt(long value);
  const std::string& Content() const { return text_; }
  size_t Length() const { return text_.size(); }
  bool Valid() const { return valid_; }
  void Reset();

 private:
  // Grows geometrically, so long picture data costs linear time.
  std::string text_;
  bool valid_ = true;
};

class RTFColor {
 public:
  // Index of the colour (0x00BBGGRR), appended when new; -1 without memory.
  int FindOrAdd(uint32_t colour);
  int Count() const { return static_cast<int>(colours_.size()); }
  int Get(int index, uint32_t* colour) const;

 private:
  std::vector<uint32_t> colours_;
};

class RTFFont {
 public:
  struct Entry {
    int32_t family;
    char name[32];
  };
  int Find(int32_t family, const char* name) const;
  int FindOrAdd(int32_t family, const char* name);
  int Count() const { return static_cast<int>(fonts_.size()); }
  int Get(int index, int32_t* family, char* name, size_t size) const;

 private:
  std::vector<Entry> fonts_;
};

#endif
