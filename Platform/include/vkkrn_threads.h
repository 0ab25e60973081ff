/* C++ kernel classes: thread pool, wait event, reader-writer lock. */
#ifndef VKKRN_THREADS_H
#define VKKRN_THREADS_H
#include "vkkrn_sync.h"
#endif
