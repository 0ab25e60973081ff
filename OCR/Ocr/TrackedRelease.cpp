/*
 * Gives tracked strings, records and arrays back to the heap, freeing owned buffers while the
 * record that points to them still exists.
 */
#include "TrackedRelease.h"

#include "OcrMemory.h"
#include "PagesHelperWork.h"
#include "RecognitionData.h"

void TrackedWideString_Free(uint32_t line, const char* file, std::wstring* text) {
  vkocr::DeleteTracked(static_cast<int>(line), file, text);
}

void TrackedBufferHolder_Free(uint32_t line, const char* file, vkocr::TrackedBufferHolder* holder) {
  if (!holder) return;
  V_ResourceRemove(vkocr::kTrackedObject, holder, static_cast<int>(line), file);
  if (holder->buffer) OCR_FREE(holder->buffer);
  delete holder;
}

void PagesHelperWork_Free(uint32_t line, const char* file, vkocr::Internal::PagesHelperWork* work) {
  if (!work) return;
  V_ResourceRemove(vkocr::kTrackedObject, work, static_cast<int>(line), file);
  if (work->buffer) OCR_FREE(work->buffer);
  // Empty slots are null and are skipped.
  for (void* array : work->arrays)
    if (array) OCR_FREE(array);
  delete work;
}

void RecognitionDataArray_Free(uint32_t line, const char* file, vkocr::Internal::RecognitionData* items) {
  if (!items) return;
  // Registered under the array kind and released with delete[], so a pointer to a single object
  // does not belong here.
  V_ResourceRemove(vkocr::kTrackedArray, items, static_cast<int>(line), file);
  delete[] items;
}
