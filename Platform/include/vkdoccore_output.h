/* The host's request for a document-core document, delivered in chunks: one
 * packed record of 72 bytes that the file host hands to plug-ins (vkfil.h)
 * and the document core fills (vkdoccore.h). Declared here once so that
 * both headers go in one file. */
#ifndef VKDOCCORE_OUTPUT_RECORD_H
#define VKDOCCORE_OUTPUT_RECORD_H

#include <stdint.h>

typedef struct DocCoreOutputRecord DocCoreOutputRecord;

/* Chunk sink: called after each chunk; <= 0 stops, and the bytes are
 * offered again later. */
typedef int (*DocCoreChunkCallback)(DocCoreOutputRecord* record, void* user, uint64_t chunkLength);

#pragma pack(push, 1)
struct DocCoreOutputRecord {
  uint32_t uStructSize;          /*  0 */
  int64_t ChunkSize;             /*  4: the low 32 bits are the buffer size; 0 = 32768 */
  uint8_t Reserved12[4];         /* 12 */
  void* Engine;                  /* 16: the VKDocCoreEngine for the plug-in */
  const char* OutputFile;        /* 24: when set, chunks go to this file */
  uint64_t Delivered;            /* 32: total bytes accepted so far */
  const uint8_t* Chunk;          /* 40: the current chunk */
  uint64_t ChunkLength;          /* 48 */
  DocCoreChunkCallback Callback; /* 56: may be null */
  void* UserData;                /* 64 */
};
#pragma pack(pop)

#endif
