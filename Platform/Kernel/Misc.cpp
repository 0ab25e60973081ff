// Small services: screen resolution, time zone, sorting with a context,
// tracing, the per-thread status callback, locale and language.
#include <atomic>
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Guard.h"
#include "vkkrn_misc.h"
#include "vkkrn_text.h"

int V_GetScreenDpiX(void) { return 96; }
int V_GetScreenDpiY(void) { return 96; }

int GetTimeZoneInformation(VK_TIME_ZONE_INFORMATION* info) {
  if (!info) return -1;
  memset(info, 0, sizeof *info);
  tzset();
  const time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return -1;
  // timezone: seconds west of UTC in standard time.
  info->Bias = static_cast<int32_t>(timezone / 60);
  for (int i = 0; i < 31 && tzname[0] && tzname[0][i]; ++i)
    info->StandardName[i] = static_cast<unsigned char>(tzname[0][i]);
  for (int i = 0; i < 31 && tzname[1] && tzname[1][i]; ++i)
    info->DaylightName[i] = static_cast<unsigned char>(tzname[1][i]);
  info->DaylightBias = daylight ? -60 : 0;
  return local.tm_isdst > 0 ? 2 : 1;
}

namespace {

struct SortContext {
  VK_QSORT_S_COMPARE compare;
  void* context;
};

int SortThunk(const void* a, const void* b, void* arg) {
  auto* s = static_cast<SortContext*>(arg);
  return s->compare(s->context, a, b);
}

bool TraceEnabled() {
  static const bool enabled = [] {
    const char* v = getenv("VK_TRACE");
    return v && *v && strcmp(v, "0") != 0;
  }();
  return enabled;
}

struct StatusCallback {
  VK_STATUS_CALLBACK callback = nullptr;
  void* user = nullptr;
};
thread_local StatusCallback t_status;

}  // namespace

void qsort_s(void* base, size_t count, size_t size, VK_QSORT_S_COMPARE compare, void* context) {
  if (!base || !compare || size == 0 || count < 2) return;
  SortContext s{compare, context};
  qsort_r(base, count, size, SortThunk, &s);
}

void Trace(const char* format, ...) {
  if (!format || !TraceEnabled()) return;
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}

int V_SetStatusCallBack(VK_STATUS_CALLBACK callback, void* user) {
  t_status.callback = callback;
  t_status.user = user;
  return VK_SUCCESS;
}

int V_GetStatusCallBack(VK_STATUS_CALLBACK* callback, void** user) {
  if (!callback && !user) return VK_ERR_INVALID_PARAMETER;
  if (callback) *callback = t_status.callback;
  if (user) *user = t_status.user;
  return VK_SUCCESS;
}

int V_StatusCallBackCall(int value) {
  return t_status.callback ? t_status.callback(value, t_status.user) : VK_SUCCESS;
}

int V_Krn_MLCreateEngineA(const char*, void** model) {
  if (model) *model = nullptr;
  return VK_ERR_NOT_AVAILABLE;
}

int V_Krn_MLDestroyEngine(void*) { return VK_ERR_NOT_AVAILABLE; }

namespace {

// The locale this thread installed through V_Setlocale.
struct ThreadLocale {
  locale_t locale = nullptr;
  std::string answer;
  ~ThreadLocale() {
    if (locale) {
      uselocale(LC_GLOBAL_LOCALE);
      freelocale(locale);
    }
  }
};
thread_local ThreadLocale t_locale;

}  // namespace

namespace {

const char* SetThreadLocale(int category, const char* name) {
  const int query = category == LC_ALL ? LC_CTYPE : category;
  if (!name) {
    locale_t current = uselocale(nullptr);
    if (current == LC_GLOBAL_LOCALE) return setlocale(category, nullptr);
    t_locale.answer = nl_langinfo_l(_NL_LOCALE_NAME(query), current);
    return t_locale.answer.c_str();
  }
  locale_t base = duplocale(t_locale.locale ? t_locale.locale : LC_GLOBAL_LOCALE);
  if (!base) return nullptr;
  const int mask = category == LC_ALL ? LC_ALL_MASK : 1 << category;
  locale_t next = newlocale(mask, name, base);
  if (!next) {
    freelocale(base);
    return nullptr;
  }
  uselocale(next);
  if (t_locale.locale) freelocale(t_locale.locale);
  t_locale.locale = next;
  t_locale.answer = nl_langinfo_l(_NL_LOCALE_NAME(query), next);
  return t_locale.answer.c_str();
}

}  // namespace

const char* V_Setlocale(int category, const char* name) {
  if (category < LC_CTYPE || category > LC_IDENTIFICATION) return nullptr;
  return vkkrn::Guarded<const char*>(nullptr, [&] { return SetThreadLocale(category, name); });
}

// Process-wide; 0 (the default) answers 1033. Tests set other languages to
// see the labels that follow them.
static std::atomic<uint16_t> g_language{0};

uint16_t V_GetLanguage(void) {
  const uint16_t set = g_language.load(std::memory_order_relaxed);
  return set ? set : 1033;
}

int V_SetLanguage(uint16_t language) {
  g_language.store(language, std::memory_order_relaxed);
  return VK_SUCCESS;
}
