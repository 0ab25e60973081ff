// The intermediate OCR document object: one open "VORKOCRDocument" file and
// the map from entry index to the entry's offset.
#ifndef VK_DOCWRT_OCRDOCUMENT_H
#define VK_DOCWRT_OCRDOCUMENT_H

#include <map>

#include "vkdocwrt.h"
#include "vkkrn.h"

namespace VkDocWrt {
namespace Internal {
namespace LD {

// The name has 15 characters, so together with its closing zero it fills the 16 bytes exactly; a
// longer name would not compile.
constexpr char kLdSignature[16] = "VORKOCRDocument";
constexpr uint32_t kLdPageFixedBytes = 64;  // page fields after the entry information
constexpr uint32_t kLdTrailerBytes = 28;
constexpr uint32_t kLdZoneBytes = 400;
constexpr uint32_t kLdCellBytes = 80;
constexpr uint32_t kLdCharBytes = 184;
constexpr uint32_t kLdFontSlotBytes = 512;

// File access goes through the four pointers read_, write_, seek_ and close_ rather than through
// direct calls, as Tell and SeekTo show, so they and handle_ must be set before a method that
// touches the file runs.
class DocumentWriterLDImpl : public DocumentWriterLD {
 public:
  DocumentWriterLDImpl();
  ~DocumentWriterLDImpl() override;

  // The limit is stored unsigned, so -1 is held as 4294967295 and GetMaxMemory turns it back into
  // -1.
  void SetMaxMemory(int32_t limitKiB) override { memoryLimitKiB_ = static_cast<uint32_t>(limitKiB); }
  int32_t GetMaxMemory() override { return static_cast<int32_t>(memoryLimitKiB_); }
  int Open(const char* path, int32_t mode, int32_t useTempFile) override;
  // Answers from the header held in memory, without reading the file, so header_ must be kept in
  // step with the entries.
  uint32_t GetPageCount() override { return header_.entryCount; }
  void Close() override;
  int GetEntryInfo(int32_t index, LdEntryInfo* out) override;
  int ReadPage(int32_t index, LdPageRecord* out, int32_t skipImageAndText) override;
  int ReadEntry1(uint32_t index, LdSvgEntry* out) override;
  int ReadEntry3(uint32_t index, LdRasterEntry* out) override;
  int ReadEntry2(uint32_t index, LdEntryInfo* out) override;
  int GetHeader(LdFileHeader* out) override;
  int ReadHeader(LdFileHeader* out) override;
  int WritePage(LdPageRecord* record) override;
  int WriteEntry1(LdSvgEntry* record) override;
  int WriteEntry3(LdRasterEntry* record) override;
  int WriteEntry2(LdEntryInfo* record) override;
  void FreePage(LdPageRecord* record) override;
  void FreeEntry1(LdSvgEntry* record) override;
  void FreeEntry3(LdRasterEntry* record) override;
  int CopyFile(const char* sourcePath, int32_t sourceTemp, const char* destinationPath,
               int32_t destinationTemp) override;
  int Append(DocumentWriterLD* other) override;
  int32_t IsOpen() override { return handle_ != VK_INVALID_RHANDLE ? 1 : 0; }

 private:
  using ReadFn = int32_t (*)(VKRHANDLE, void*, int32_t);
  using WriteFn = int32_t (*)(VKRHANDLE, const void*, int32_t);
  using SeekFn = int64_t (*)(VKRHANDLE, int64_t, int);
  using CloseFn = int (*)(VKRHANDLE);

  void SelectFunctions(int32_t useTempFile);
  int CreateFile(const char* path, int32_t useTempFile);
  int BuildEntryMap();
  void RenumberEntries();
  int SkipEntry();
  int SeekToEntry(int64_t index);
  // The count is 64 bits wide while read_ takes a signed 32-bit one, so a request above 2147483647
  // bytes does not fit into a single call of read_.
  int ReadExact(void* buffer, uint64_t count);
  int WriteExact(const void* buffer, uint64_t count);
  // A move by 0 bytes from the current position leaves the position alone and yields the offset.
  int64_t Tell() { return seek_(handle_, 0, VK_SEEK_CUR); }
  // Only a negative answer counts as failure, so a move to offset 0, which answers 0, is a
  // success.
  int SeekTo(int64_t position) { return seek_(handle_, position, VK_SEEK_SET) < 0 ? VK_ERR_FILE_SEEK : VK_SUCCESS; }
  int SkipForward(uint64_t count);
  uint64_t BytesLeft();
  int ReadInfo(int64_t index, LdEntryInfo* out, int32_t kind);
  int ReadCount(uint64_t* blockLeft, uint64_t itemBytes, uint32_t* count);
  template <typename T>
  int ReadRecords(uint64_t* blockLeft, uint64_t count, T** out);
  int ReadZoneBlock(LdPageRecord* out);
  int ReadCharBlock(LdPageRecord* out);
  int ReadFontBlock(LdPageRecord* out);
  // Hand in the address of a local pointer and copy it into the record afterwards: a packed field
  // may lie at an address that is misaligned for a pointer.
  int LoadBitmap(uint64_t byteCount, uint64_t kib, BITMAPHANDLE** out);  // out: a local, not a packed field
  int SaveBitmap(BITMAPHANDLE* bitmap, uint64_t* savedBytes);
  int BeginEntry(const LdEntryInfo& info, int64_t* entryOffset, uint32_t* entryIndex);
  int CommitEntry(int64_t entryOffset, uint32_t entryIndex);
  int AbandonEntry(int64_t entryOffset, int status);
  template <typename Body>
  int WriteEntry(const LdEntryInfo& info, Body body);
  int WriteFieldsAndImage(const void* fields, size_t fieldBytes, size_t lengthAt, BITMAPHANDLE* bitmap,
                          uint64_t* bitmapBytes);
  int WriteBitmapField(BITMAPHANDLE* bitmap, int64_t lengthFieldOffset, uint64_t* bitmapBytes);
  int WritePageBlocks(const LdPageRecord* record);
  int CopyToEnd(DocumentWriterLDImpl* other);
  int CopyBytes(DocumentWriterLDImpl* other, uint64_t length);
  int CopyEntriesByIndex(DocumentWriterLDImpl* other);
  bool IsStoredInOrder() const;

  LdFileHeader header_;
  // Room for 263 characters and the closing zero.
  char path_[264];
  int32_t mode_;
  VKRHANDLE handle_;
  ReadFn read_;
  WriteFn write_;
  SeekFn seek_;
  CloseFn close_;
  int32_t useTempFile_;
  // Counted in KiB: 1024 stands for 1 MiB.
  uint32_t memoryLimitKiB_;
  // The map is sorted by index, so walking it visits entries by rising index whatever their place
  // in the file. The offsets have 64 bits, so entries beyond 4 GiB can be addressed.
  std::map<uint32_t, uint64_t> entries_;
};

// Size estimate of a page image in KiB (0 without allocated pixels).
uint64_t BitmapKiB(const BITMAPHANDLE* bitmap);
// Releases the bitmap handle a record points at (its pixels too when owned); null result for the field.
BITMAPHANDLE* FreeRecordBitmap(BITMAPHANDLE* bitmap, uint32_t owned);

}  // namespace LD
}  // namespace Internal
}  // namespace VkDocWrt

#endif
