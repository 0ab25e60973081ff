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

#endif
