// Helpers of the compound-file tests: memory-redirected files, a builder of
// compound files laid out by hand (any sector shift, damaged on purpose),
// and small byte utilities.
#ifndef VK_DOX_CFB_TEST_SUPPORT_H
#define VK_DOX_CFB_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "CompoundFile.h"

using Bytes = std::vector<uint8_t>;

// A memory-redirected file: opened for writing over a fresh growing buffer,
// or over a copy of the given bytes. Bytes() closes the handle and hands the
// final content back.
class MemoryFile {
public:
  MemoryFile();
  explicit MemoryFile(const Bytes& content, bool writable = false);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  CfbIoHandle handle() const { return handle_; }
  const std::string& name() const { return name_; }
  Bytes Finish();

private:
  void Start(const Bytes* content, bool writable);
  std::string name_;
  Bytes source_;
  VKRHANDLE redirect_ = 0;
  CfbIoHandle handle_ = -1;
};

// A compound file opened from bytes through a memory redirection.
struct OpenedCfb {
  explicit OpenedCfb(const Bytes& bytes, bool writable = false);
  ~OpenedCfb();
  OpenedCfb(const OpenedCfb&) = delete;
  OpenedCfb& operator=(const OpenedCfb&) = delete;
  Bytes Read(const std::string& path);
  MemoryFile memory;
  CfbFile* file = nullptr;
  bool ok = false;
};

// A storage or stream for SyntheticCfb: streams below the cutoff go to the
// mini stream, others to sectors; storages hold children.
struct SynthNode {
  std::string name;
  bool storage = false;
  Bytes data;
  std::vector<SynthNode> children;
};

// Writes a compound file by hand with any sector shift.
struct SyntheticCfb {
  explicit SyntheticCfb(int b_shift, int s_shift = 6);
  Bytes Build(const std::vector<SynthNode>& root_children);

  int b_shift, s_shift;
  uint64_t sector_size, mini_size;
  // Where the pieces landed, for tests that damage them.
  std::vector<uint32_t> fat_sectors, difat_sectors, dir_chain;
  uint32_t dirent_start = 0;
  Bytes fat;  // the whole FAT as written
  // Directory entry offsets by name, in file bytes.
  std::vector<std::pair<std::string, uint64_t>> entry_offsets;

  uint64_t SectorOffset(uint32_t sector) const { return (uint64_t{sector} + 1) * sector_size; }
  uint64_t EntryOffset(const std::string& name) const;
};

// A path in the test temporary folder, unique to this process.
std::string TempPath(const std::string& name);
Bytes PatternBytes(size_t count, uint32_t seed);
uint32_t GetLe32(const Bytes& bytes, size_t offset);
void PutLe32(Bytes& bytes, size_t offset, uint32_t value);
Bytes ReadWholeStream(CfbFile** file, const std::string& path);

#endif
