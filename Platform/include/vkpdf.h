/* Stand-in for the outside PDF library: the services the PDF writer calls and
 * the reference-counted raw object record shared with it. */
#ifndef VKPDF_H
#define VKPDF_H

#include <stddef.h>
#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"

enum PdfRawKind {
  PDFRAW_NULL = 0,
  PDFRAW_BOOLEAN = 1,
  PDFRAW_INTEGER = 2,
  PDFRAW_REAL = 3,
  PDFRAW_STRING = 4,
  PDFRAW_NAME = 5,
  PDFRAW_ARRAY = 6,
  PDFRAW_DICTIONARY = 7,
  PDFRAW_STREAM = 8,
  PDFRAW_REFERENCE = 9,
  PDFRAW_MARK = 10,
  PDFRAW_KEYWORD = 11
};

struct PdfRawObject;

#pragma pack(push, 1)
typedef struct PdfRawEntry {
  struct PdfRawObject* key;
  struct PdfRawObject* value;
} PdfRawEntry;

/* 80 bytes, the library's layout: value by kind from offset 16, tag last. */
typedef struct PdfRawObject {
  uint32_t size; /* 80 */
  uint32_t kind;
  int64_t refCount;
  union {
    int32_t boolean;
    int64_t integer;
    double real;
    char* text; /* names (with their slash) and keywords */
    struct {
      uint64_t length;
      uint8_t* bytes;
      int32_t raw; /* bytes are already encoded PDF text */
    } string;
    struct {
      uint32_t count;
      struct PdfRawObject** items; /* unaligned */
    } array;
    struct {
      uint32_t count;
      uint32_t capacity;
      PdfRawEntry* entries;
      uint64_t dataLength; /* streams only */
      uint64_t dataLength2;
      uint8_t* data;
    } dict;
    struct {
      void* owned;
      int32_t number;
      struct PdfRawObject* target; /* unaligned */
    } ref;
    uint8_t value[56];
  } u;
  char* tag;
} PdfRawObject;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(PdfRawObject) == 80, "raw object record is 80 bytes");
static_assert(offsetof(PdfRawObject, u) == 16, "value at 16");
static_assert(offsetof(PdfRawObject, tag) == 72, "tag at 72");
#endif

/* Annotation list record handed between the engine, the writer and the library. */
typedef struct PdfAnnotationList {
  uint32_t size; /* 16 */
  uint32_t reserved;
  void* items;
} PdfAnnotationList;

/* Deep copy of an annotation list; converting annotations into raw objects.
 * This stand-in has no annotation model: both answer VK_ERR_NOT_AVAILABLE. */
VK_API(int) V_PdfToolsCopyAnnotations(const PdfAnnotationList* source, PdfAnnotationList* destination, int reserved);
VK_API(int) V_PdfToolsConvertToObjects(void* objects, const void* fontFactory, const PdfAnnotationList* list,
                                       int reserved);
/* kind 6 an annotation list, kind 19 converted objects; null does nothing. */
VK_API(void) V_PdfToolsFree(void* object, int kind);

/* Huge-memory blocks: 64-bit sized byte runs for pixmap samples. A block is
 * one contiguous run; its byte pointer sits 4 bytes from the record's start.
 * Blocks under the file threshold are kernel memory reserved with
 * V_ManageMemory (so V_SetMemoryLimit refuses them with VK_ERR_MEMORY_LIMIT);
 * larger ones map an unlinked temporary file, so they may exceed memory. */
#pragma pack(push, 1)
typedef struct PdfHugeMemoryBlock {
  uint32_t tag;    /* "VHMB" while live */
  uint8_t* bytes;  /* offset 4: the block's bytes, one run */
  uint64_t size;
  uint32_t kind;   /* 1 kernel memory, 2 file mapping, 3 caller bytes */
  uint64_t mapped; /* bytes mapped (page-rounded), 0 for caller bytes */
} PdfHugeMemoryBlock;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(offsetof(PdfHugeMemoryBlock, bytes) == 4, "byte pointer 4 bytes from the start");
#endif

/* A new zeroed block, or null with *status set (VK_ERR_MEMORY_LIMIT, -1, -13). */
VK_API(void*) V_PdfHugeMemoryAlloc(uint64_t size, int* status);
/* A block over the caller's bytes (no copy; freeing the block leaves them). */
VK_API(void*) V_PdfHugeMemoryCreateFromPtr(void* bytes, uint64_t size, int reserved);
/* Makes the bytes from offset to the block's end addressable: 1 and *window,
 * *available (may be null) at least min(minimum, size - offset); an offset at
 * or past the end, or a bad block, gives VK_ERR_INVALID_PARAMETER. */
VK_API(int) V_PdfHugeMemoryAccess(void* block, void** window, uint64_t offset, uint64_t minimum,
                                  uint64_t* available);
VK_API(void) V_PdfHugeMemoryFree(void* block);

/* Test and tuning hooks. Window cap: per calling thread, bytes one Access may
 * grant beyond its minimum (0 = none). File threshold: blocks of at least this
 * size are file mappings (process-wide; 0 restores the default, 256 MiB).
 * Live count: blocks not yet freed. */
VK_API(void) V_PdfHugeMemorySetWindowCap(uint64_t bytes);
VK_API(void) V_PdfHugeMemorySetFileThreshold(uint64_t bytes);
VK_API(int64_t) V_PdfHugeMemoryLiveBlocks(void);

/* Redirected PDF files over the kernel's redirected I/O (memory redirections
 * and host tables apply). Open: a handle or VK_INVALID_RHANDLE; flags and mode
 * as V_RedirectedOpenUTF8. ReadBig: bytes read, 0 at the end, VK_ERR_FILE_READ.
 * WriteBig: bytes written (0 for count 0), VK_ERR_FILE_WRITE. Seek: the new
 * position or VK_ERR_FILE_SEEK. Close: 1 or VK_ERR_FILE_OPEN. */
VK_API(intptr_t) V_PdfFileRedirectedOpen(const char* path, int flags, int mode);
VK_API(int) V_PdfFileRedirectedClose(intptr_t handle);
VK_API(int64_t) V_PdfFileRedirectedSeek(intptr_t handle, int64_t offset, int whence);
VK_API(int64_t) V_PdfFileRedirectedReadBig(intptr_t handle, void* buffer, int64_t count);
VK_API(int64_t) V_PdfFileRedirectedWriteBig(intptr_t handle, const void* buffer, int64_t count);


/* The caller's file object of the PDF engine: 4-byte packing, the offsets
 * the engine reads and writes. Released only with V_PdfFileFreeFile. */
typedef int64_t (*PdfFileOpenFn)(const char* path, int64_t user);
typedef int32_t (*PdfFileReadFn)(int64_t handle, void* buffer, int32_t count, int64_t user);
typedef int64_t (*PdfFileSeekFn)(int64_t handle, int64_t offset, int32_t origin, int64_t user);
typedef void (*PdfFileCloseFn)(int64_t handle, int64_t user);
#define VK_PDF_FILE_BUFFER 4096
#pragma pack(push, 4)
typedef struct PdfEngineFileObject {
  uint32_t tag;           /* "VPFO" while live */
  int64_t handle;         /* -1: not open */
  int64_t user;           /* last argument of the four functions */
  int32_t status;         /* 1 usable; -4 after a failed seek, -7 after a failed read */
  int32_t openedByEngine; /* the engine opened the handle and closes it */
  uint32_t reserved1;
  char* path;
  uint32_t reserved2;
  PdfFileOpenFn open;
  PdfFileReadFn read;
  PdfFileSeekFn seek;
  PdfFileCloseFn close;
  uint8_t buffer[VK_PDF_FILE_BUFFER];
} PdfEngineFileObject;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(offsetof(PdfEngineFileObject, handle) == 4, "handle at 4");
static_assert(offsetof(PdfEngineFileObject, user) == 12, "user word at 12");
static_assert(offsetof(PdfEngineFileObject, status) == 20, "status at 20");
static_assert(offsetof(PdfEngineFileObject, openedByEngine) == 24, "opened flag at 24");
static_assert(offsetof(PdfEngineFileObject, path) == 32, "path at 32");
static_assert(offsetof(PdfEngineFileObject, open) == 44, "open at 44");
static_assert(offsetof(PdfEngineFileObject, read) == 52, "read at 52");
static_assert(offsetof(PdfEngineFileObject, seek) == 60, "seek at 60");
static_assert(offsetof(PdfEngineFileObject, close) == 68, "close at 68");
static_assert(offsetof(PdfEngineFileObject, buffer) == 76, "read buffer at 76");
#endif

/* A file object for a path (copied) whose open, read, seek and close go
 * through the V_Redirected* calls; not yet open. Null for a null or empty
 * path or without memory. */
VK_API(PdfEngineFileObject*) V_PdfFileCreateFromPath(const char* path);
/* Closes a handle the object still holds open itself and frees it; null does
 * nothing. FreeFiles frees count objects of an array (the array stays). */
VK_API(void) V_PdfFileFreeFile(PdfEngineFileObject* file);
VK_API(void) V_PdfFileFreeFiles(PdfEngineFileObject** files, int32_t count);
/* Test hook: file objects freed so far in this process. */
VK_API(int64_t) V_PdfFileFreedCount(void);

/* A PDF date text after its "D:" (YYYY[MM[DD[HH[mm[SS]]]]][Z|+HH'mm'|-HH'mm'])
 * into *out as UTC (the zone applied; tm_isdst 0). length -1: NUL-terminated.
 * 1, or VK_ERR_INVALID_PARAMETER for a null argument or a text without a
 * year. */
struct tm;
VK_API(int) V_PdfToolsParseDateTime(struct tm* out, const char* text, int32_t length, int32_t reserved1,
                                    int32_t reserved2);
/* The local zone's offset from UTC in seconds at the time (east positive). */
VK_API(int32_t) V_PdfToolsGetUtcOffset(int64_t time);
/* A process-wide number, a new one per call (from 1). */
VK_API(int32_t) V_PdfGetUniqueIndex(void);

#endif
