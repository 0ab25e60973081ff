// Records of the two attachment exports, as the host lays them out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "DocWrt/AccountedBuffer.h"

#pragma pack(push, 1)

struct NameValuePair {
  char name[128];
  char value[128];  // at most 127 bytes and a zero
};

struct AttachmentInfoEntry {
  uint64_t number;  // 1-based in attachment order
  char* fileName;
  char* displayName;
  char* description;
  uint64_t size;
  uint64_t creationTime;      // seconds since 1970
  uint64_t modificationTime;  // seconds since 1970
  uint64_t pairCount;
  NameValuePair* pairs;
  uint64_t reserved[2];
};

struct AttachmentInfoList {
  int32_t reserved0;
  int32_t format;     // 4: input format
  int32_t reserved8;
  int32_t entrySize;  // 12: 88
  uint64_t count;     // 16
  AttachmentInfoEntry* entries;  // 24
};

struct AttachmentMessageRef {
  int32_t reserved0;
  int32_t messageNumber;  // 4: 1-based
};

struct AttachmentExtractRecord {
  uint8_t reserved0[8];
  const char* fileName;        // 8
  uint8_t reserved16[24];
  int32_t attachmentNumber;    // 40: 1-based
  uint8_t reserved44[4];
  const char* outputFileName;  // 48: may be null
  void* resultData;            // 56
  uint64_t resultLength;       // 64
  uint8_t reserved72[12];
  AttachmentMessageRef* message;  // 84
};

struct AttachmentInfoRequest {
  uint8_t reserved0[8];
  const char* fileName;          // 8
  uint8_t reserved16[24];
  AttachmentInfoList* result;    // 40
  uint8_t reserved48[12];
  AttachmentMessageRef* message; // 60
};

#pragma pack(pop)

static_assert(sizeof(NameValuePair) == 256, "pair");
static_assert(sizeof(AttachmentInfoEntry) == 88, "entry");
static_assert(sizeof(AttachmentInfoList) == 32, "list");
static_assert(offsetof(AttachmentInfoList, format) == 4 && offsetof(AttachmentInfoList, entrySize) == 12 &&
              offsetof(AttachmentInfoList, count) == 16 && offsetof(AttachmentInfoList, entries) == 24, "list");
static_assert(offsetof(AttachmentExtractRecord, fileName) == 8 && offsetof(AttachmentExtractRecord, attachmentNumber) == 40 &&
              offsetof(AttachmentExtractRecord, outputFileName) == 48 && offsetof(AttachmentExtractRecord, resultData) == 56 &&
              offsetof(AttachmentExtractRecord, resultLength) == 64 && offsetof(AttachmentExtractRecord, message) == 84,
              "extract record");
static_assert(offsetof(AttachmentInfoRequest, fileName) == 8 && offsetof(AttachmentInfoRequest, result) == 40 &&
              offsetof(AttachmentInfoRequest, message) == 60, "info request");

// The entries the information walk collects before the list is built.
using AttachmentEntryList = AccountedArray<AttachmentInfoEntry>;

void AttachmentInfoEntry_Release(AttachmentInfoEntry* entry);
int Pst_ExtractAttachment(AttachmentExtractRecord* record);
int Pst_GetAttachmentInfo(AttachmentInfoRequest* request);
