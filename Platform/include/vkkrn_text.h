/* Filled in by the kernel work in progress. */
#ifndef VKKRN_TEXT_H
#define VKKRN_TEXT_H
#include "vkexport.h"
#include "vkstatus.h"
#endif
