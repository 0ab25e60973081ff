/* Windows-style synchronisation shims and thread start. */
#ifndef VKKRN_SYNC_H
#define VKKRN_SYNC_H

#include <stddef.h>
#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"
#include "vkkrn_memory.h"

/* Recursive critical section, embedded by value in records: its size and
 * alignment never change. Not copyable once initialised. */
typedef struct CRITICAL_SECTION {
  int64_t Opaque[6];
} CRITICAL_SECTION;
#ifdef __cplusplus
static_assert(sizeof(CRITICAL_SECTION) == 48, "critical section is 48 bytes");
#endif
VK_API(void) InitializeCriticalSection(CRITICAL_SECTION* cs);
VK_API(void) EnterCriticalSection(CRITICAL_SECTION* cs);
VK_API(int) TryEnterCriticalSection(CRITICAL_SECTION* cs);
VK_API(void) LeaveCriticalSection(CRITICAL_SECTION* cs);
VK_API(void) DeleteCriticalSection(CRITICAL_SECTION* cs);

/* Events and mutexes are kernel objects closed with V_WinCloseHandle. */
VK_API(VKHANDLE) V_WinCreateEventA(void* attributes, int manualReset, int initialState,
                                   const char* name);
VK_API(int) SetEvent(VKHANDLE event);
VK_API(int) ResetEvent(VKHANDLE event);
VK_API(VKHANDLE) V_WinCreateMutexA(void* attributes, int initialOwner, const char* name);
/* Non-zero on success; a null handle succeeds. */
VK_API(int) ReleaseMutex(VKHANDLE mutex);
VK_API(int) V_WinCloseHandle(VKHANDLE handle);

#define VK_INFINITE 0xFFFFFFFFu
#define VK_WAIT_OBJECT_0 0
#define VK_WAIT_TIMEOUT 0x102
#define VK_WAIT_FAILED (-1)
/* Events, mutexes and threads. 0 when signalled (a null handle too),
 * VK_WAIT_TIMEOUT, or VK_WAIT_FAILED for a bad handle. */
VK_API(int) V_WaitForSingleObject(VKHANDLE handle, uint32_t milliseconds);

VK_API(int32_t) InterlockedIncrement(volatile int32_t* value);
VK_API(int32_t) InterlockedDecrement(volatile int32_t* value);
VK_API(int32_t) InterlockedExchange(volatile int32_t* target, int32_t value);
VK_API(int32_t) InterlockedExchangeAdd(volatile int32_t* target, int32_t value);
VK_API(int32_t) InterlockedCompareExchange(volatile int32_t* target, int32_t exchange,
                                           int32_t comparand);

VK_API(void) V_Sleep(uint32_t milliseconds);

/* Thread record: the routine gets the record's address. The kernel fills
 * Handle (wait on it to join; V_WinCloseHandle detaches) before the routine
 * runs. StartedEvent is the caller's; the routine sets it. Records may extend
 * this head. */
typedef struct VK_THREAD_RECORD VK_THREAD_RECORD;
typedef intptr_t (*VK_THREAD_ROUTINE)(VK_THREAD_RECORD* record);
struct VK_THREAD_RECORD {
  VK_THREAD_ROUTINE Routine; /* 0 */
  VKHANDLE Handle;           /* 8 */
  VKHANDLE StartedEvent;     /* 16 */
};
/* 1 when started; VK_ERR_INVALID_PARAMETER, VK_ERR_NO_MEMORY otherwise. */
VK_API(int) V_VorkThreadCreateAndRun(VK_THREAD_RECORD* record);

#endif
