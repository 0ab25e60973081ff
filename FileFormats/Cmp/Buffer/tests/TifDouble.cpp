// A stand-in TIFF plug-in for the binding tests: its region functions
// answer a number made of their arguments.
#include <stdint.h>

extern "C" __attribute__((visibility("default"))) int TifLoadRegion(void* a, void* b, void* c) {
  return static_cast<int>(reinterpret_cast<intptr_t>(a) * 100 + reinterpret_cast<intptr_t>(b) * 10 +
                          reinterpret_cast<intptr_t>(c));
}

extern "C" __attribute__((visibility("default"))) int TifSaveRegion(void* a, void* b, void* c, void* d, void* e) {
  return static_cast<int>(reinterpret_cast<intptr_t>(a) * 10000 + reinterpret_cast<intptr_t>(b) * 1000 +
                          reinterpret_cast<intptr_t>(c) * 100 + reinterpret_cast<intptr_t>(d) * 10 +
                          reinterpret_cast<intptr_t>(e));
}
