/* Filled in by the kernel work in progress. */
#ifndef VKKRN_IO_H
#define VKKRN_IO_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
