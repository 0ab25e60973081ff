// The bridge between the OCR engine and the recognition engine's wrapper:
// the engine directories, file test, unique names and run-time-file
// callback in the forms the recognition engine's start-up takes.
#ifndef VKOCR_OCRRECOGNITIONENGINE_H
#define VKOCR_OCRRECOGNITIONENGINE_H

#include <cstdint>

struct SdkFileRequest;

namespace vkocr {

// Entry index of a ":"-separated directory list: writes the entry into
// output (cut to size) and returns the next index; 0 after the last entry.
int32_t OcrEngine_NextDirectory(const char* list, int32_t index, char* output, int32_t size);
uint8_t OcrEngine_FileExists(const char* path);
// The recognition engine's data-file requests through the OCR engine's
// run-time-file callback (context: the OcrEngine).
int32_t OcrEngine_DataFileRequest(SdkFileRequest* request, void* context);

}  // namespace vkocr

#endif
