// What the processor offers, asked once per process: roads with wider
// vector instructions check it before they are taken.
#pragma once

namespace vk {

inline bool HasAvx2() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace vk
