/* The toolkit kernel (libvkkrn): everything a library of the system may call. */
#ifndef VKKRN_H
#define VKKRN_H

#include "vkexport.h"
#include "vkstatus.h"
#include "vkbitmap_handle.h"
#include "vkkrn_memory.h"
#include "vkkrn_io.h"
#include "vkkrn_text.h"
#include "vkkrn_sync.h"
#include "vkkrn_loader.h"
#include "vkkrn_misc.h"
#include "vkbitmap.h"
#include "vkmatrix.h"
#include "vkregion.h"
#ifdef __cplusplus
#include "vkkrn_threads.h"
#endif

#endif
