// Hands fuzz input to code that opens files by name: the bytes become a
// writable, growing memory-redirected file for the length of one call.
#ifndef VK_FUZZ_REDIRECTEDINPUT_H
#define VK_FUZZ_REDIRECTEDINPUT_H

#include <cstddef>
#include <cstdint>

#include "vkkrn_io.h"

template <typename F>
void FuzzWithRedirectedFile(const uint8_t* data, size_t size, F call) {
  static const uint8_t kEmpty = 0;
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA | VK_RTB_WRITE | VK_RTB_GROW, size ? data : &kEmpty,
                          static_cast<int64_t>(size), static_cast<int64_t>(size));
  call(name);
  if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
}

#endif
