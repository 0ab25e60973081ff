#include "TrackedRelease.h"

#include "OcrMemory.h"

void TrackedWideString_Free(uint32_t line, const char* file, std::wstring* text) {
  vkocr::DeleteTracked(static_cast<int>(line), file, text);
}

void TrackedBufferHolder_Free(uint32_t line, const char* file, vkocr::TrackedBufferHolder* holder) {
  if (!holder) return;
  V_ResourceRemove(vkocr::kTrackedObject, holder, static_cast<int>(line), file);
  if (holder->buffer) OCR_FREE(holder->buffer);
  delete holder;
}
