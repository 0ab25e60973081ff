/* Filled in by the kernel work in progress. */
#ifndef VKBITMAP_H
#define VKBITMAP_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
