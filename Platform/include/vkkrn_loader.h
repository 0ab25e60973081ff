/* Filled in by the kernel work in progress. */
#ifndef VKKRN_LOADER_H
#define VKKRN_LOADER_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
