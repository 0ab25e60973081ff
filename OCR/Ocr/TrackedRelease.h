// Release of tracked heap objects of the OCR library: the tracker entry goes
// first, with the releasing source line and file, then the object.
#ifndef VKOCR_TRACKEDRELEASE_H
#define VKOCR_TRACKEDRELEASE_H

#include <cstdint>
#include <string>

namespace vkocr {

// A holder whose first field is a buffer it owns (a kernel allocation).
struct TrackedBufferHolder {
  void* buffer;
};

namespace Internal {
struct PagesHelperWork;
class RecognitionData;
}  // namespace Internal

}  // namespace vkocr

void TrackedWideString_Free(uint32_t line, const char* file, std::wstring* text);
void TrackedBufferHolder_Free(uint32_t line, const char* file, vkocr::TrackedBufferHolder* holder);

void PagesHelperWork_Free(uint32_t line, const char* file, vkocr::Internal::PagesHelperWork* work);
// An array from NewTrackedArray: elements destroyed last to first, then the block.
void RecognitionDataArray_Free(uint32_t line, const char* file, vkocr::Internal::RecognitionData* items);

#endif
