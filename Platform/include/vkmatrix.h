/* Filled in by the kernel work in progress. */
#ifndef VKMATRIX_H
#define VKMATRIX_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
