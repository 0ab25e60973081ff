// A stand-in for the HTML-to-PDF engine plug-in: answers with a status of its
// own so the binding's forwarding shows. The partial build lacks fltFreeData.
#include <cstdint>

#include "vkexport.h"

extern "C" VK_EXPORT int fltInfo(void*) { return 4242; }
extern "C" VK_EXPORT int fltLoad(void*) { return 4343; }
#ifndef VK_FAKE_ENGINE_PARTIAL
extern "C" VK_EXPORT int fltFreeData(void*, int32_t flag) { return flag ? -13 : 4444; }
#endif
