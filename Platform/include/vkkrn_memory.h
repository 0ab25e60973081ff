/* Filled in by the kernel work in progress. */
#ifndef VKKRN_MEMORY_H
#define VKKRN_MEMORY_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
