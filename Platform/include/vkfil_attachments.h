/* Records of a mail plug-in's attachment calls (V_FileHostExtractAttachment
 * and V_FileHostGetAttachmentInfo forward them): packed, as the plug-in lays
 * them out. Results are kernel blocks: the caller frees the extracted data,
 * the list, its entries, their texts and pairs with V_LocalFree. */
#ifndef VKFIL_ATTACHMENTS_H
#define VKFIL_ATTACHMENTS_H

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

typedef struct NameValuePair {
  char name[128];
  char value[128]; /* at most 127 bytes and a zero */
} NameValuePair;

typedef struct AttachmentInfoEntry {
  uint64_t number;  /* 1-based in attachment order */
  char* fileName;
  char* displayName;
  char* description;
  uint64_t size;
  uint64_t creationTime;      /* seconds since 1970 */
  uint64_t modificationTime;  /* seconds since 1970 */
  uint64_t pairCount;
  NameValuePair* pairs;
  uint64_t reserved[2];
} AttachmentInfoEntry;

typedef struct AttachmentInfoList {
  int32_t reserved0;
  int32_t format;     /* 4: input format */
  int32_t reserved8;
  int32_t entrySize;  /* 12: 88 */
  uint64_t count;     /* 16 */
  AttachmentInfoEntry* entries;  /* 24 */
} AttachmentInfoList;

typedef struct AttachmentMessageRef {
  int32_t reserved0;
  int32_t messageNumber;  /* 4: 1-based */
} AttachmentMessageRef;

typedef struct AttachmentExtractRecord {
  uint8_t reserved0[8];
  const char* fileName;        /* 8 */
  uint8_t reserved16[24];
  int32_t attachmentNumber;    /* 40: 1-based */
  uint8_t reserved44[4];
  const char* outputFileName;  /* 48: may be null */
  void* resultData;            /* 56 */
  uint64_t resultLength;       /* 64 */
  uint8_t reserved72[12];
  AttachmentMessageRef* message;  /* 84 */
} AttachmentExtractRecord;

typedef struct AttachmentInfoRequest {
  uint8_t reserved0[8];
  const char* fileName;          /* 8 */
  uint8_t reserved16[24];
  AttachmentInfoList* result;    /* 40 */
  uint8_t reserved48[12];
  AttachmentMessageRef* message; /* 60 */
} AttachmentInfoRequest;

#pragma pack(pop)

#ifdef __cplusplus
#define VKFIL_ATT_ASSERT(c, m) static_assert(c, m)
#else
#define VKFIL_ATT_ASSERT(c, m) _Static_assert(c, m)
#endif

VKFIL_ATT_ASSERT(sizeof(NameValuePair) == 256, "pair");
VKFIL_ATT_ASSERT(sizeof(AttachmentInfoEntry) == 88, "entry");
VKFIL_ATT_ASSERT(sizeof(AttachmentInfoList) == 32, "list");
VKFIL_ATT_ASSERT(offsetof(AttachmentInfoList, format) == 4 && offsetof(AttachmentInfoList, entrySize) == 12 &&
              offsetof(AttachmentInfoList, count) == 16 && offsetof(AttachmentInfoList, entries) == 24, "list");
VKFIL_ATT_ASSERT(offsetof(AttachmentExtractRecord, fileName) == 8 && offsetof(AttachmentExtractRecord, attachmentNumber) == 40 &&
              offsetof(AttachmentExtractRecord, outputFileName) == 48 && offsetof(AttachmentExtractRecord, resultData) == 56 &&
              offsetof(AttachmentExtractRecord, resultLength) == 64 && offsetof(AttachmentExtractRecord, message) == 84,
              "extract record");
VKFIL_ATT_ASSERT(offsetof(AttachmentInfoRequest, fileName) == 8 && offsetof(AttachmentInfoRequest, result) == 40 &&
              offsetof(AttachmentInfoRequest, message) == 60, "info request");

#undef VKFIL_ATT_ASSERT

#endif
