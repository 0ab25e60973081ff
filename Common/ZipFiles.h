// Zip archives (minizip) over the kernel's redirected I/O and over memory.
// minizip reaches its file through a table of functions; these are the two
// sets the plug-ins use, plus the entry points that build them.
#ifndef VK_COMMON_ZIPFILES_H
#define VK_COMMON_ZIPFILES_H

#include <cstdint>

#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "vkkrn_io.h"

using ZipFileFuncs = zlib_filefunc64_def;

// State of a memory archive: the opaque pointer of the memory sets.
struct MemoryZipFile {
  uint64_t position;
  uint64_t capacity;  // reading: the caller's buffer size; writing: the owned buffer's
  uint64_t length;    // valid bytes
  uint8_t* buffer;    // owned buffer when writing; null when reading
  int32_t growable;   // 1 when writing into memory
  int32_t owned;      // 1 once the state owns a buffer
};
static_assert(sizeof(MemoryZipFile) == 40, "MemoryZipFile is 40 bytes");

// The stream of the redirected set is an open redirected handle that the
// caller keeps; closing the archive does not close it.
void ZipFuncs_InitRedirected(ZipFileFuncs* table);
void ZipFuncs_InitMemoryRead(ZipFileFuncs* table);
void ZipFuncs_InitMemoryWrite(ZipFileFuncs* table);

// The functions of the sets, in minizip's terms (null open, 0-byte read and
// write, -1 tell and seek on failure).
voidpf RedirectedZipFile_Open(voidpf opaque, const void* name, int mode);
uLong RedirectedZipFile_Read(voidpf opaque, voidpf stream, void* buffer, uLong count);
uLong RedirectedZipFile_Write(voidpf opaque, voidpf stream, const void* buffer, uLong count);
ZPOS64_T RedirectedZipFile_Tell(voidpf opaque, voidpf stream);
long RedirectedZipFile_Seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
int RedirectedZipFile_Close(voidpf opaque, voidpf stream);

voidpf MemoryZipFile_Open(voidpf opaque, const void* name, int mode);
uLong MemoryZipFile_Read(voidpf opaque, voidpf stream, void* buffer, uLong count);
uLong MemoryZipFile_Write(voidpf opaque, voidpf stream, const void* buffer, uLong count);
ZPOS64_T MemoryZipFile_Tell(voidpf opaque, voidpf stream);
long MemoryZipFile_Seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
int MemoryZipFile_Close(voidpf opaque, voidpf stream);
// Error test of both sets: 0 (a short read is the end of the data).
int ZipFile_TestError(voidpf opaque, voidpf stream);

// Archive over an open redirected handle (kept open), read through a buffer
// of its own (ZipBufferedInput.cpp); null when it does not open.
unzFile Unzip_OpenRedirected(VKRHANDLE handle);
// Archive over a caller's buffer, which must outlive it; null on failure.
unzFile Unzip_OpenMemory(const void* buffer, uint64_t size);

// A new archive written into memory. *table receives the heap table whose
// state keeps the bytes after zipClose; hand it to Zip_TakeMemoryResult.
zipFile Zip_CreateInMemory(ZipFileFuncs** table);
// The archive bytes (free with free()) and their count; frees the table.
void Zip_TakeMemoryResult(ZipFileFuncs* table, uint8_t** buffer, uint64_t* size);



// Reads one entry (names compared ignoring case, as package part names are)
// into a new kernel buffer (free with V_LocalFree) with a zero byte after the
// data. Never allocates more than maxSize + 1 bytes whatever the archive
// declares: -310 no such entry, -9 an entry larger than maxSize, damaged data,
// a size or checksum that disagrees with the data; -1 no memory.
int Unzip_ReadEntry(unzFile archive, const char* name, uint64_t maxSize, uint8_t** buffer, uint64_t* size);
// The same for the archive's current entry (after unzGoToFirstFile and friends).
int Unzip_ReadCurrentEntry(unzFile archive, uint64_t maxSize, uint8_t** buffer, uint64_t* size);

#endif
