// A colour-converter library missing V_FreeICCProfile: binding it must fail
// and unload it.
#include "vkclrcnv.h"
#include "vkstatus.h"

VK_API(int32_t) V_ClrInitA(void**, int32_t, int32_t, const VK_CLR_OPTIONS*) { return 1; }
VK_API(int32_t) V_ClrConvert(void*, const void*, void*, int32_t, int32_t, int32_t, int32_t) { return 1; }
VK_API(int32_t) V_ClrFree(void*) { return 1; }
VK_API(int32_t) V_ClrGetEmbeddedProfile(void*, void**, uint32_t*) { return VK_ERR_NOT_AVAILABLE; }
VK_API(int32_t) V_FillICCProfileStructure(VK_ICC_PROFILE*, const void*, uint32_t) { return 1; }
