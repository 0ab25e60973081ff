// The plug-in's cache block and the exchange with the host's loaders of the
// converted body document.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "DocWrt/AccountedBuffer.h"
#include "vkfil.h"

enum : int32_t {
  kPstFormatStore = 385,
  kPstFormatMsg = 386,
  kPstFormatMime = 387,
  kPstFormatNone = 388,
  kPstDocRtf = 226,
  kPstDocText = 316,
  kPstDocHtml = 369,
};
enum : int32_t { kBodyHtml = 0, kBodyRtf = 1, kBodyText = 2, kBodyNone = 3 };

constexpr uint32_t kPstBlockTag = VK_TAG('P', 'S', 'T', 0);

struct PstBlock {
  PstBlock();
  ~PstBlock();
  PstBlock(const PstBlock&) = delete;
  PstBlock& operator=(const PstBlock&) = delete;

  uint32_t tag = kPstBlockTag;  // first word: the slot finds the block by it
  AccountedBuffer body{1024};
  int32_t documentFormat = 0;
  int32_t pageNumber = 0;
  int32_t pageCount = 0;
  std::vector<std::string> inlineItems;
  char htmlTempFile[264] = {};
  char pictureFolder[264] = {};
  int32_t width = 0, height = 0;
  uint32_t xResolution = 0, yResolution = 0;
  uint64_t imageSize = 0;
  int32_t reportedFormat = 0;
  int32_t inputFormat = kPstFormatNone;
  int32_t messageCount = 0;
  int32_t tempFileMode = 1;
  int32_t deferredStatus = 1;
  RenderSettings settings = {};
  int32_t inlineCount = 0, attachmentCount = 0;
  // The message the block holds: the index asked and the one loaded.
  int32_t askedIndex = -1;
  int32_t loadedIndex = -1;
};

int Pst_IdentifyFile(const uint8_t* first12);
int Pst_GetInfo(FilterInfoRecord* record);
int Pst_LoadPage(FilterLoadRecord* record);
int Pst_FreeData(void* block, int32_t flag);
int PstBlock_WriteHtmlTempFile(PstBlock* block);
void PstBlock_Delete(PstBlock* block);
