// The host's picture services a document-core call needs when it draws a
// turned or cropped picture: decoding, and the drawn picture to memory.
#ifndef VK_DOC_TESTS_PICTURE_SERVICES_H
#define VK_DOC_TESTS_PICTURE_SERVICES_H

#include "vkfil.h"

namespace doc_picture_services {

inline int SaveToMemory(void** handle, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality,
                        uint64_t* size, void*) {
  return V_SaveBitmapMemoryA(handle, bitmap, format, bpp, quality, size);
}

inline void* Services(int32_t number) {
  return number == VK_SVC_BITMAP_TO_GLOBAL ? reinterpret_cast<void*>(&SaveToMemory) : nullptr;
}

// Gives an info record both services.
inline void Install(FilterInfoRecord* record) {
  record->LoadFromMemory = V_LoadBitmapMemoryA;
  record->GetService = Services;
}

}  // namespace doc_picture_services

#endif
