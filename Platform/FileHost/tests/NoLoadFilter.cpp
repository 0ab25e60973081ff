// A plug-in that lacks fltLoad: the host must refuse it cleanly.
#include "vkfil.h"
#include "vkstatus.h"

VK_API(int) fltInfo(FilterInfoRecord* r) { return r ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER; }
