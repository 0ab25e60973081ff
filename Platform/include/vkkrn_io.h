/* Redirected file I/O, per-thread redirect tables, memory redirection,
 * temporary files, OS-file shims and file mapping. Open flags are Linux open(2)
 * flags and modes POSIX permission bits. */
#ifndef VKKRN_IO_H
#define VKKRN_IO_H

#include <stddef.h>
#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"
#include "vkkrn_memory.h"

/* One redirect table. Every function gets its pair's user data last. */
typedef VKRHANDLE (*VK_REDIRECT_OPEN)(const char* path, int flags, int mode, void* user);
typedef int64_t (*VK_REDIRECT_READ)(VKRHANDLE h, void* buffer, int64_t count, void* user);
typedef int64_t (*VK_REDIRECT_WRITE)(VKRHANDLE h, const void* buffer, int64_t count, void* user);
typedef int64_t (*VK_REDIRECT_SEEK)(VKRHANDLE h, int64_t offset, int origin, void* user);
typedef int (*VK_REDIRECT_CLOSE)(VKRHANDLE h, void* user);

#define VK_REDIRECT_TABLE_SIZE 120
typedef struct VK_REDIRECT_TABLE {
  uint32_t uStructSize; /*   0: 120 */
  uint32_t uPadding;    /*   4 */
  VK_REDIRECT_OPEN pfnOpen;   /*   8 */
  void* pOpenUser;            /*  16 */
  VK_REDIRECT_READ pfnRead;   /*  24 */
  void* pReadUser;            /*  32 */
  VK_REDIRECT_WRITE pfnWrite; /*  40 */
  void* pWriteUser;           /*  48 */
  VK_REDIRECT_SEEK pfnSeek;   /*  56 */
  void* pSeekUser;            /*  64 */
  VK_REDIRECT_CLOSE pfnClose; /*  72 */
  void* pCloseUser;           /*  80 */
  void* pfnExtra1;            /*  88: passed through unchanged */
  void* pExtra1User;          /*  96 */
  void* pfnExtra2;            /* 104 */
  void* pExtra2User;          /* 112 */
} VK_REDIRECT_TABLE;

#ifdef __cplusplus
#define VKKRN_ASSERT(c, m) static_assert(c, m)
#else
#define VKKRN_ASSERT(c, m) _Static_assert(c, m)
#endif
VKKRN_ASSERT(sizeof(VK_REDIRECT_TABLE) == 120, "redirect table is 120 bytes");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pfnOpen) == 8, "open");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pOpenUser) == 16, "open user");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pfnRead) == 24, "read");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pReadUser) == 32, "read user");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pfnWrite) == 40, "write");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pWriteUser) == 48, "write user");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pfnSeek) == 56, "seek");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pSeekUser) == 64, "seek user");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pfnClose) == 72, "close");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pCloseUser) == 80, "close user");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pfnExtra1) == 88, "extra 1");
VKKRN_ASSERT(offsetof(VK_REDIRECT_TABLE, pfnExtra2) == 104, "extra 2");

/* Table indexes of V_GetRedirectFunctions. */
#define VK_REDIRECT_CURRENT 0 /* the table in force for the calling thread */
#define VK_REDIRECT_TEMP1 1   /* redirected temporary files */
#define VK_REDIRECT_TEMP2 2   /* temporary files, host redirection off */
#define VK_REDIRECT_OSFILE 3  /* plain OS files, no memory redirection */

/* Seek origins. */
#define VK_SEEK_SET 0
#define VK_SEEK_CUR 1
#define VK_SEEK_END 2

/* Redirected files: handle or -1 (V_OsGetLastError then has the reason).
 * Reads return bytes read, 0 at end, -1 on error. A write of 0 bytes cuts the
 * file at the current position. Seek returns the new position or -1. */
VK_API(VKRHANDLE) V_RedirectedOpenA(const char* path, int flags, int mode);
VK_API(VKRHANDLE) V_RedirectedOpenUTF8(const char* path, int flags, int mode);
VK_API(int32_t) V_RedirectedRead(VKRHANDLE h, void* buffer, int32_t count);
VK_API(int64_t) V_RedirectedReadBig(VKRHANDLE h, void* buffer, int64_t count);
VK_API(int32_t) V_RedirectedWrite(VKRHANDLE h, const void* buffer, int32_t count);
VK_API(int64_t) V_RedirectedWriteBig(VKRHANDLE h, const void* buffer, int64_t count);
VK_API(int64_t) V_RedirectedSeek(VKRHANDLE h, int64_t offset, int origin);
VK_API(int) V_RedirectedClose(VKRHANDLE h);

/* Temporary-file twins: same handle space, through the table of index 1.
 * A failed open answers -1 (never 0). */
VK_API(VKRHANDLE) V_RedirectedTempFileOpenA(const char* path, int flags, int mode);
VK_API(VKRHANDLE) V_RedirectedTempFileOpenUTF8(const char* path, int flags, int mode);
VK_API(int32_t) V_RedirectedTempFileRead(VKRHANDLE h, void* buffer, int32_t count);
VK_API(int64_t) V_RedirectedTempFileReadBig(VKRHANDLE h, void* buffer, int64_t count);
VK_API(int32_t) V_RedirectedTempFileWrite(VKRHANDLE h, const void* buffer, int32_t count);
VK_API(int64_t) V_RedirectedTempFileWriteBig(VKRHANDLE h, const void* buffer, int64_t count);
VK_API(int64_t) V_RedirectedTempFileSeek(VKRHANDLE h, int64_t offset, int origin);
VK_API(int) V_RedirectedTempFileClose(VKRHANDLE h);

/* Non-zero when opens of path are served by redirection (a table installed on
 * this thread, or a memory redirection of that name). */
VK_API(int) V_UsesRedirectIO(const char* path, int reserved);
/* OS descriptor behind a kernel file handle, -1 for memory or foreign ones. */
VK_API(intptr_t) V_ExtractRedirectedFileHandle(VKRHANDLE h);
/* The kernel table that serves h. */
VK_API(int) V_ExtractRedirectFunctions(VKRHANDLE h, VK_REDIRECT_TABLE* table);

/* Copies this thread's table of index 0..3 into table (size 120); always
 * callable functions; 1 on success. */
VK_API(int) V_GetRedirectFunctions(VK_REDIRECT_TABLE* table, uint32_t size, int index,
                                   intptr_t reserved);
/* Table for a path or redirect mode (this thread's table in force). */
VK_API(int) V_GetRedirectFunctions2(VK_REDIRECT_TABLE* table, uint32_t size,
                                    const char* nameOrMode, intptr_t reserved);
/* Exchanges: installs *table for this thread and writes the replaced one back
 * into it, so a second identical call restores. An all-zero record means the
 * kernel's own files. */
VK_API(int) V_SetRedirectFunctions(VK_REDIRECT_TABLE* table, intptr_t reserved1,
                                   intptr_t reserved2);

/* Memory redirection flags. */
#define VK_RTB_KERNEL_BUFFER 0x01 /* the kernel owns the buffer */
#define VK_RTB_INITIAL_DATA 0x04  /* data holds size valid bytes to read */
#define VK_RTB_WRITE 0x08         /* opens may write */
#define VK_RTB_GROW 0x10          /* the buffer grows beyond capacity */
/* From now on opens of name (null or "" = "Memory", case-insensitive) read and
 * write memory. Writable redirections work on a kernel copy, never on data;
 * read-only ones read data in place (it must outlive the redirection). Names
 * registered by the calling thread win over other threads' ones. */
VK_API(int) V_StartRedirectToBuffer(VKRHANDLE* redirect, const char* name, int flags,
                                    const void* data, int64_t size, int64_t capacity);
/* Ends it. *buffer gets the kernel block (free with V_GlobalFree) of a
 * writable redirection, null for a read-only one; null outputs discard it.
 * Handles still open on it fail from then on; close them. */
VK_API(int) V_StopRedirectToBuffer(VKRHANDLE redirect, void** buffer, int64_t* size,
                                   int64_t* capacity);
/* Captures writes to name (null = "DUMMY") in a growing buffer; stop hands
 * back a global block (free with V_GlobalFree) and its size. */
VK_API(int) V_StartSaveRedirectMemory(const char* name);
VK_API(int) V_StopRedirectMemory(const char* name, VKHANDLE* memory, int64_t* size);
/* A unique redirect name, at least 50 bytes. */
VK_API(int) V_GetUniqueRedirectFileNameA(char* buffer);

/* Temporary names. Each creates the file (0600) so the name stays unique;
 * the buffer is at least 260 bytes unless a size is given. */
#define VK_MAX_PATH 260
VK_API(int) V_GetTempFileNameA(char* buffer, const char* prefix);
VK_API(int) V_GetTempFileNameUTF8(char* buffer, const char* prefix);
/* directory null = kernel temp folder; unique 0 = make one up. */
VK_API(int) V_GetTempFileName2A(const char* directory, const char* prefix, uint32_t unique,
                                char* buffer);
/* extension: a text, or any value below 65536 (a flag or 0) for none. */
VK_API(int) V_GetTempFileName3UTF8(char* buffer, uint32_t size, const char* prefix,
                                   const char* extension);
VK_API(int) V_GetTempFileName4UTF8(const char* folder, char* buffer, uint32_t size, int flag,
                                   const char* prefix, const char* extension);
VK_API(int) V_GetTempDirectoryA(char* buffer, uint32_t size);
/* 0 = temporary files on disk (3 would mean memory only). */
VK_API(int) V_GetTempFileMode(void);
/* 0 or 3 (-13 otherwise); process-wide. */
VK_API(int) V_SetTempFileMode(int mode);
VK_API(int) V_DeleteTempFileA(const char* path);
VK_API(int) V_DeleteTempFileUTF8(const char* path);
VK_API(int) V_GetResourceDirectoryA(int kind, char* buffer, uint32_t size);
VK_API(int) V_OsGetTempName(char* buffer, uint32_t size);

/* Plain OS files (descriptors, not redirected handles). */
VK_API(intptr_t) V_OsCreat(const char* path, int flags);
VK_API(int64_t) V_OsSeek(intptr_t fd, int64_t offset, int origin);
VK_API(int32_t) V_OsWrite(intptr_t fd, const void* buffer, int32_t count);
VK_API(int64_t) V_OsWriteBig(intptr_t fd, const void* buffer, int64_t count);
VK_API(int32_t) V_OsRead(intptr_t fd, void* buffer, int32_t count);
VK_API(int) V_OsClose(intptr_t fd, int reserved);
/* Last I/O failure of this thread as a status, else defaultStatus. */
VK_API(int) V_OsGetLastError(int defaultStatus);
/* Last failure as a negative Windows error number (-2 not found, -5 access
 * denied, -32 sharing violation, -80 exists, -112 disk full), 0 if none. */
VK_API(int) GetLastError(void);

VK_API(int) V_CopyFile(const char* source, const char* target, int failIfExists);
VK_API(int) V_CopyFile2(const char* source, const char* target, int failIfExists);
VK_API(int) V_IntCopyFile(const char* source, const char* target, int option);
#define VK_MOVEFILE_REPLACE_EXISTING 1
#define VK_MOVEFILE_COPY_ALLOWED 2
VK_API(int) V_MoveFileEx(const char* source, const char* target, uint32_t flags);
VK_API(int) DeleteFile(const char* path);
/* 0 on success; EINVAL/ERANGE when the result passes size or 259 bytes. */
VK_API(int) _makepath_s(char* buffer, size_t size, const char* drive, const char* dir,
                        const char* fname, const char* ext);

/* File mapping. file is an OS descriptor or -1 for anonymous memory. */
#define VK_PAGE_READWRITE 0x04
#define VK_FILE_MAP_WRITE 0x02
#define VK_FILE_MAP_READ 0x04
VK_API(VKHANDLE) V_WinCreateFileMappingA(intptr_t file, uint32_t protection, uint32_t sizeHigh,
                                         uint32_t sizeLow);
VK_API(void*) MapViewOfFile(VKHANDLE mapping, uint32_t access, uint32_t offsetHigh,
                            uint32_t offsetLow, size_t size);
VK_API(int) V_UnmapViewOfFile(const void* address);

/* Windows SYSTEM_INFO layout. */
typedef struct VK_SYSTEM_INFO {
  uint16_t wProcessorArchitecture;
  uint16_t wReserved;
  uint32_t dwPageSize;
  void* lpMinimumApplicationAddress;
  void* lpMaximumApplicationAddress;
  uintptr_t dwActiveProcessorMask;
  uint32_t dwNumberOfProcessors;
  uint32_t dwProcessorType;
  uint32_t dwAllocationGranularity;
  uint16_t wProcessorLevel;
  uint16_t wProcessorRevision;
} VK_SYSTEM_INFO;
VKKRN_ASSERT(sizeof(VK_SYSTEM_INFO) == 48, "SYSTEM_INFO is 48 bytes");
VK_API(void) V_GetSystemInfo(VK_SYSTEM_INFO* info);

#endif
