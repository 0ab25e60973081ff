/* The CMP plug-in's information and load calls behind its exports. */
#ifndef VK_CMP_CMPFILTER_H
#define VK_CMP_CMPFILTER_H

#include <stdint.h>

#include "vkfil.h"

int32_t CmpInfo(FilterInfoRecord* record);
int32_t CmpLoad(FilterLoadRecord* record);

extern "C" {
int fltInfoCMP(FilterInfoRecord* record);
int fltLoadCMP(FilterLoadRecord* record);
}

#endif
