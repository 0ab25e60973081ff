/* Small kernel services: screen, time zone, sorting, tracing, status
 * callback, machine-learning engine. */
#ifndef VKKRN_MISC_H
#define VKKRN_MISC_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#include "vkexport.h"
#include "vkstatus.h"

/* No screen here: 96. */
VK_API(int) V_GetScreenDpiX(void);
VK_API(int) V_GetScreenDpiY(void);

typedef struct VK_SYSTEMTIME {
  uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} VK_SYSTEMTIME;
typedef struct VK_TIME_ZONE_INFORMATION {
  int32_t Bias; /* minutes, UTC = local + Bias */
  wchar_t StandardName[32];
  VK_SYSTEMTIME StandardDate;
  int32_t StandardBias;
  wchar_t DaylightName[32];
  VK_SYSTEMTIME DaylightDate;
  int32_t DaylightBias;
} VK_TIME_ZONE_INFORMATION;
/* 1 standard time, 2 daylight time, -1 on failure. */
VK_API(int) GetTimeZoneInformation(VK_TIME_ZONE_INFORMATION* info);

/* Comparator gets the context first, as the Windows CRT. */
typedef int (*VK_QSORT_S_COMPARE)(void* context, const void* a, const void* b);
VK_API(void) qsort_s(void* base, size_t count, size_t size, VK_QSORT_S_COMPARE compare,
                     void* context);

/* Diagnostic line to stderr, only when VK_TRACE is set in the environment.
 * %S prints a wide string. */
VK_API(void) Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Status callback of the calling thread: callback(value, user) answers 1 to
 * continue; anything else stops the operation with that status. */
typedef int (*VK_STATUS_CALLBACK)(int value, void* user);
VK_API(int) V_SetStatusCallBack(VK_STATUS_CALLBACK callback, void* user);
VK_API(int) V_GetStatusCallBack(VK_STATUS_CALLBACK* callback, void** user);
/* 1 when there is no callback, else its answer (used by long operations). */
VK_API(int) V_StatusCallBackCall(int value);

/* No machine-learning engine here: VK_ERR_NOT_AVAILABLE. */
VK_API(int) V_Krn_MLCreateEngineA(const char* modelPath, void** model);
VK_API(int) V_Krn_MLDestroyEngine(void* model);

#endif
