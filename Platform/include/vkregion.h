/* Filled in by the kernel work in progress. */
#ifndef VKREGION_H
#define VKREGION_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
