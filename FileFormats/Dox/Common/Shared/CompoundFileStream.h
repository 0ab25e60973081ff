// An open stream of a compound file: reads, byte reads through a small
// cache, writes that grow the chain, and size changes across the cutoff.
#ifndef VK_DOX_COMPOUND_FILE_STREAM_H
#define VK_DOX_COMPOUND_FILE_STREAM_H

#include <string>
#include <vector>

#include "CompoundFileTypes.h"
#include "KernelAlloc.h"

class CfbFile;
struct CfbDirEntry;

class CfbStream : public KernelObject {
public:
  static constexpr uint64_t kCacheBytes = 4096;

  CfbStream(CfbFile* file, CfbDirEntry* entry);
  ~CfbStream() = default;
  // A copy would hold its own blocks and position for the same directory entry, and the two would
  // drift apart on the first write.
  CfbStream(const CfbStream&) = delete;
  CfbStream& operator=(const CfbStream&) = delete;

  // Returns the bytes read, cut at the stream's end, and leaves pos alone.
  uint64_t ReadAt(uint64_t position, uint8_t* buffer, uint64_t length);
  uint64_t Read(uint8_t* buffer, uint64_t length);
  int GetByte();
  void FillCache();
  uint64_t WriteAt(uint64_t position, const uint8_t* data, uint64_t length);
  uint64_t Write(const uint8_t* data, uint64_t length);
  void SetSize(uint64_t size);
  void Seek(uint64_t position) { pos = position; }
  uint64_t Tell() const { return pos; }
  uint64_t CurrentSize() const;

  static uint64_t Size(CfbStream* handle) { return handle ? handle->CurrentSize() : 0; }

  // Not owned; it must outlive the stream, since nearly all methods go through it.
  CfbFile* file;
  // Index in the file's directory; the entry is looked up by it on each use rather than kept as a
  // pointer.
  uint64_t entry_number = static_cast<uint64_t>(-1);
  std::string stream_path;
  // Data sectors in stream order, numbered in the mini FAT or the FAT depending on the current
  // size.
  std::vector<uint64_t> blocks;
  // May lie past the end: reads then give nothing.
  uint64_t pos = 0;
  KernelBuffer read_cache;
  // Zero means that nothing is cached.
  uint64_t read_cache_length = 0;
  uint64_t read_cache_start = 0;

private:
  CfbDirEntry* Entry() const;
  bool IsMini() const;
  uint64_t ReadBig(uint64_t position, uint8_t* buffer, uint64_t length);
  uint64_t ReadMini(uint64_t position, uint8_t* buffer, uint64_t length);
  uint64_t WriteBig(uint64_t position, const uint8_t* data, uint64_t length);
  uint64_t WriteMini(uint64_t position, const uint8_t* data, uint64_t length);
  void AddMiniSector();
};

uint64_t CfbStream_Tell(CfbStream* handle);
void CfbStream_Seek(CfbStream* handle, uint64_t position);
uint64_t CfbStream_ReadIfOpen(CfbStream* handle, void* buffer, uint64_t length);
int CfbStream_GetByte(CfbStream* handle);
uint64_t CfbStream_WriteIfOpen(CfbStream* handle, const void* data, uint64_t length);
void CfbStream_SetSize(CfbStream* handle, uint64_t size);
std::string CfbStream_Path(CfbStream* handle);
void CfbStream_Free(CfbStream* handle);

#endif
