/* Filled in by the kernel work in progress. */
#ifndef VKKRN_MISC_H
#define VKKRN_MISC_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
