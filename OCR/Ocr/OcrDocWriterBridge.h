// The OCR library's side of the document writer: its intermediate OCR
// document object, its page record and its options records. The writer's
// header declares records of the same names as ours with its own layouts, so
// only OcrDocWriterBridge.cpp includes it; the rest of the library hands
// pages over in the neutral form below.
#ifndef VKOCR_OCRDOCWRITERBRIDGE_H
#define VKOCR_OCRDOCWRITERBRIDGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "vkbitmap_handle.h"

namespace VkDocWrt {
namespace Internal {
class DocumentWriterLD;
}
}  // namespace VkDocWrt

namespace vkocr {

using OcrLdObject = VkDocWrt::Internal::DocumentWriterLD;

// A page as the writer's page record carries it. The zone (400 bytes), cell
// (80 bytes) and character (180 bytes) records are copied as they are.
struct DocPageZone {
  const void* zone = nullptr;
  uint32_t cellCount = 0;
  const void* cells = nullptr;
};
struct DocPageCharacters {
  uint32_t count = 0;
  const void* characters = nullptr;
  std::vector<int32_t> fontIndexes;
};
struct DocPageExport {
  int32_t width = 0, height = 0, xResolution = 0, yResolution = 0;
  int32_t recognized = 0;
  std::vector<DocPageZone> zones;
  std::vector<DocPageCharacters> lists;
  bool hasLists = false;
  std::vector<std::string> fontNames;  // UTF-8, 14 per font set
  const BITMAPHANDLE* bitmap = nullptr;  // copied as a handle (pixels shared) when set
  int32_t textArea[4] = {0, 0, 0, 0};    // left, top, right margin, bottom margin
  uint32_t pageColor = 0x00FFFFFF;
};

int32_t DocWriterBridge_CreateObject(OcrLdObject** object);
void DocWriterBridge_DestroyObject(OcrLdObject* object);
// mode 0 create, 2 open for reading and writing.
int32_t DocWriterBridge_Open(OcrLdObject* object, const char* path, int32_t mode, int32_t temporary);
uint32_t DocWriterBridge_PageCount(OcrLdObject* object);
int32_t DocWriterBridge_Append(OcrLdObject* to, OcrLdObject* from);
int32_t DocWriterBridge_CopyFile(const char* source, const char* destination);
void DocWriterBridge_SetMaxMemory(OcrLdObject* object, int32_t value);
// Writes the page at position (1-based; 0 appends).
int32_t DocWriterBridge_WritePage(OcrLdObject* object, const DocPageExport& page, int32_t position);

// Writes one page into a plain-text (5) or SVG (12) file.
int32_t DocWriterBridge_WriteSinglePage(const DocPageExport& page, const char* fileName, int32_t format,
                                        void* options);

// Converts the object into the output file of the format.
typedef int32_t (*DocWriterStepCallback)(void* context, int32_t step, int32_t pageIndex);
typedef int32_t (*DocWriterBitmapCallback)(void* context, int32_t reserved, int32_t pageIndex, BITMAPHANDLE* bitmap);
typedef int32_t (*DocWriterPercentCallback)(int32_t percentage, void* context);
int32_t DocWriterBridge_Convert(OcrLdObject* object, void* context, DocWriterStepCallback step,
                                DocWriterBitmapCallback bitmap, const char* fileName, int32_t format, void* options,
                                DocWriterPercentCallback percent, int32_t mobileImages);

// Options records, by writer format (0-13, 4096); size 0 for others.
uint32_t DocWriterBridge_OptionsSize(int32_t format);
// Offset of uFlags in the format's record, or -1 when it has none.
int32_t DocWriterBridge_OptionsFlagsOffset(int32_t format);
int32_t DocWriterBridge_DefaultOptions(int32_t format, void* record);
int32_t DocWriterBridge_CopyOptions(int32_t format, const void* source, void* destination);
int32_t DocWriterBridge_FreeOptions(int32_t format, void* record);

}  // namespace vkocr

#endif
