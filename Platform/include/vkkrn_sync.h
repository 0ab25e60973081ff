/* Filled in by the kernel work in progress. */
#ifndef VKKRN_SYNC_H
#define VKKRN_SYNC_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
