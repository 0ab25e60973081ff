// Compound-file (OLE2) storage that reads and writes: one open file with its
// header, allocation tables and directory; streams are in CompoundFileStream.h.
#ifndef VK_DOX_COMPOUND_FILE_H
#define VK_DOX_COMPOUND_FILE_H

#include <string>
#include <vector>

#include "CompoundFileDirectory.h"
#include "CompoundFileFat.h"
#include "CompoundFileHeader.h"
#include "CompoundFileStream.h"
#include "CompoundFileTypes.h"
#include "KernelAlloc.h"

class CfbFile : public KernelObject {
public:
  explicit CfbFile(const std::string& path, CfbDocKind kind = CfbDocKind::None);
  explicit CfbFile(CfbIoHandle handle, CfbDocKind kind = CfbDocKind::None);
  ~CfbFile();
  CfbFile(const CfbFile&) = delete;
  CfbFile& operator=(const CfbFile&) = delete;

  // False when a part could not be allocated at construction.
  bool IsComplete() const { return header && directory && fat && mini_fat; }

  // Opening, creating, flushing.
  bool Open(bool writable, bool create);
  void Load(bool writable);
  void InitNew();
  void Close();
  void CloseIfOpen();
  // False, with nothing written, when a changed table or directory sector has
  // no valid place in the file (a damaged file opened for writing).
  bool Flush();
  bool CreateFile();

  // Paths.
  CfbStream* OpenStream(const std::string& path, bool create, uint64_t stream_size);
  bool DeleteEntry(const std::string& path);
  bool DeleteStreamEntry(CfbDirEntry* entry, const std::string& path);
  bool DeleteStorageEntry(CfbDirEntry* entry, const std::string& path);
  bool DeleteEntryChecked(const std::string& path);
  static bool Exists(CfbFile** handle, const std::string& path);
  static bool IsStorage(CfbFile** handle, const std::string& path);
  static void ListEntries(std::vector<std::string>& names, CfbFile** handle, const std::string& path);

  // Sector I/O; results are byte counts.
  uint64_t ReadBigSectors(const std::vector<uint64_t>& sectors, uint8_t* buffer, uint64_t max_length);
  uint64_t ReadBigSector(uint64_t sector, uint8_t* buffer, uint64_t max_length);
  uint64_t WriteBigSectors(const std::vector<uint64_t>& sectors, uint64_t offset, const uint8_t* data,
                           uint64_t length);
  uint64_t WriteBigSector(uint64_t sector, uint64_t offset, const uint8_t* data, uint64_t length);
  uint64_t ReadMiniSectors(const std::vector<uint64_t>& sectors, uint8_t* buffer, uint64_t max_length);
  uint64_t ReadMiniSector(uint64_t sector, uint8_t* buffer, uint64_t max_length);
  uint64_t WriteMiniSectors(const std::vector<uint64_t>& chain, uint64_t offset, const uint8_t* data,
                            uint64_t length, uint64_t first_index);
  uint64_t WriteMiniSector(uint64_t sector, uint64_t offset, const uint8_t* data, uint64_t length);

  // Bytes [position, position + length) of the file: what lies past its end
  // reads as zero. Returns the bytes that were inside the file.
  uint64_t ReadFileBytes(uint64_t position, uint8_t* buffer, uint64_t length);
  uint64_t WriteFileBytes(uint64_t position, const uint8_t* data, uint64_t length);

  // Bytes of a chain of sectors from element `index` at `offset` in it, one
  // transfer per run of adjacent sectors; results are the bytes handled.
  uint64_t ReadChainBytes(const std::vector<uint64_t>& chain, size_t index, uint64_t offset, uint8_t* buffer,
                          uint64_t length);
  uint64_t WriteChainBytes(const std::vector<uint64_t>& chain, size_t index, uint64_t offset, const uint8_t* data,
                           uint64_t length);

  // Allocation tables.
  uint64_t NewSector(std::vector<uint64_t>& chain);
  void AddFatSector();
  std::vector<uint64_t> ListFatSectors(bool load);
  void FlushFat();
  void FlushMiniFat();
  void FlushDifat();
  void FreeChain(const std::vector<uint64_t>& chain, bool mini);

  uint64_t SectorSize() const { return uint64_t{1} << header->b_shift; }
  uint64_t MiniSectorSize() const { return uint64_t{1} << header->s_shift; }
  // A sector that the FAT describes: the only places a write may go.
  bool IsPlaceable(uint64_t sector) const { return sector <= kCfbMaxRegularSector && sector < fat->Count(); }

  std::string file_name;
  CfbIoHandle handle = 0;
  CfbResult result = CfbResult::Ok;
  bool opened = false;
  uint64_t file_size = 0;
  bool writable = false;
  bool use_redirected = false;
  CfbHeader* header = nullptr;
  CfbDirectory* directory = nullptr;
  CfbFat* fat = nullptr;
  CfbFat* mini_fat = nullptr;
  std::vector<uint64_t> ministream_sectors;
  std::vector<uint64_t> difat_sectors;
  std::vector<uint64_t> difat_entries;
  bool difat_changed = false;

private:
  void Construct(CfbDocKind kind);
  bool LoadParts();
  bool ReadChain(const std::vector<uint64_t>& chain, KernelBuffer& out, uint64_t& length);
  bool FlushHasPlaces();
  bool HasBackEnd() const;
  CfbIoHandle Io() const { return use_redirected ? handle : own_handle_; }

  // The path back end: a redirected handle that this object opened itself.
  CfbIoHandle own_handle_ = -1;
};

// Handle-level functions; a handle is the address of the caller's CfbFile pointer.
void CfbFile_NewFromPath(CfbFile** out, const char* path);
void CfbFile_NewFromPathMode(CfbFile** out, const char* path, CfbDocKind kind);
void CfbFile_NewFromHandle(CfbFile** out, CfbIoHandle handle);
void CfbFile_NewFromHandleMode(CfbFile** out, CfbIoHandle handle, CfbDocKind kind);
void CfbFile_Delete(CfbFile** handle);
bool CfbFile_OpenPtr(CfbFile** handle, bool writable, bool create);
void CfbFile_Close(CfbFile** handle);
bool CfbFile_Flush(CfbFile** handle);
bool CfbFile_FlushIfAny(CfbFile** handle);
void CfbFile_ListAllStreams(std::vector<std::string>& paths, CfbFile** handle, const std::string& path);
void CfbFile_OpenStreamTo(CfbStream** out, CfbFile** handle, const std::string& path, bool create,
                          int32_t stream_size);
bool CfbFile_DeleteEntry(CfbFile** handle, const std::string& path);
CfbResult CfbFile_Result(CfbFile** handle);
bool CfbFile_IsWritable(CfbFile** handle);
void CfbFile_GetStats(CfbFile** handle, uint64_t* entries, uint64_t* unused_entries, uint64_t* fat_entries,
                      uint64_t* free_fat_entries, uint64_t* mini_fat_entries, uint64_t* free_mini_fat_entries);

#endif
