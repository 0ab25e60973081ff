// Small services every reader of the plug-in uses: the host status poll,
// buffer growth and texts on the kernel allocator.
#include <cctype>
#include <cstring>

#include "XlsxModel.h"
#include "vkkrn.h"
#include "vkstatus.h"

// Without a record or a callback the answer is success, so callers can poll unconditionally;
// otherwise the host's own return value is passed on unchanged.
int XlsxCallStatusCallback(const StatusCallbackRecord* status) {
  if (!status || !status->Callback) return VK_SUCCESS;
  return status->Callback(0, status->UserData);
}

// newCount is the total wanted, not an increment. A null holder gets a fresh block whatever
// currentCount says, and the buffer never shrinks.
int XlsxGrowBuffer(void** holder, size_t elementSize, int32_t currentCount, int32_t newCount) {
  if (!holder || newCount < 1 || currentCount < 0 || elementSize == 0) return VK_ERR_INVALID_PARAMETER;
  if (!*holder) {
    *holder = V_LocalAllocInit(static_cast<size_t>(newCount), elementSize, VK_SRC);
    return *holder ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  }
  if (currentCount >= newCount) return VK_SUCCESS;
  void* grown = V_LocalRealloc(*holder, static_cast<size_t>(newCount) * elementSize, VK_SRC);
  if (!grown) {
    // The old block goes too, so after this error the holder is null and the caller's element
    // count no longer holds.
    V_LocalFree(*holder, VK_SRC);
    *holder = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  // Only the added tail is cleared: from 4 to 10 elements of 8 bytes, 48 bytes starting at byte
  // 32.
  std::memset(static_cast<char*>(grown) + static_cast<size_t>(currentCount) * elementSize, 0,
              static_cast<size_t>(newCount - currentCount) * elementSize);
  *holder = grown;
  return VK_SUCCESS;
}

// On failure the old block is already freed, so the caller must neither use nor free it again.
void* XlsxRealloc(void* pointer, size_t size) {
  void* grown = V_LocalRealloc(pointer, size, VK_SRC);
  if (!grown && pointer) V_LocalFree(pointer, VK_SRC);
  return grown;
}

// An empty part counts as not found, unlike with strstr.
int XlsxContainsNoCase(const char* text, const char* part) {
  if (!text || !part || !*text || !*part) return 0;
  const size_t n = std::strlen(part);
  for (const char* at = text; *at; ++at) {
    size_t i = 0;
    // Testing at[i] stops the comparison at the text's terminator.
    while (i < n && at[i] &&
           std::tolower(static_cast<unsigned char>(at[i])) == std::tolower(static_cast<unsigned char>(part[i])))
      ++i;
    if (i == n) return 1;
  }
  return 0;
}

// Exactly length bytes are copied, so all of them must be readable; a zero byte does not end the
// copy.
char* XlsxStrDupN(const char* text, size_t length) {
  if (!text) return nullptr;
  auto* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

char* XlsxStrDup(const char* text) { return text ? XlsxStrDupN(text, std::strlen(text)) : nullptr; }

void XlsxStrFree(char** text) {
  if (!text || !*text) return;
  V_LocalFree(*text, VK_SRC);
  *text = nullptr;
}

// Adds one slot, for the caller to fill at length - 1. Capacity grows by 20: the 21st call takes
// it from 20 to 40.
int XlsxGrowList(XlsxList** holder) {
  if (!holder) return VK_ERR_INVALID_PARAMETER;
  if (!*holder) {
    *holder = static_cast<XlsxList*>(V_LocalAllocInit(1, sizeof(XlsxList), VK_SRC));
    if (!*holder) return VK_ERR_NO_MEMORY;
  }
  XlsxList* list = *holder;
  if (list->length >= list->capacity) {
    if (list->capacity > INT32_MAX - 20) return VK_ERR_NO_MEMORY;
    void* grown = V_LocalReallocInit(list->slots, static_cast<size_t>(list->capacity) * sizeof(void*),
                                     static_cast<size_t>(list->capacity + 20) * sizeof(void*), VK_SRC);
    // Unlike in XlsxGrowBuffer, the list, its length and its capacity stay as they were.
    if (!grown) return VK_ERR_NO_MEMORY;
    list->slots = static_cast<void**>(grown);
    list->capacity += 20;
  }
  ++list->length;
  return VK_SUCCESS;
}

// Frees the slot array and the list, not what the slots point to.
void XlsxList_Free(XlsxList** holder) {
  if (!holder || !*holder) return;
  if ((*holder)->slots) V_LocalFree((*holder)->slots, VK_SRC);
  V_LocalFree(*holder, VK_SRC);
  *holder = nullptr;
}
