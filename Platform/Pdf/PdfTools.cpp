#include <atomic>
#include <cstring>
#include <ctime>

#include "vkpdf.h"

// The annotation model of the PDF library is not part of this stand-in: no
// list it could be handed was made by it, so there is nothing to copy,
// convert or free.
VK_API(int) V_PdfToolsCopyAnnotations(const PdfAnnotationList* source, PdfAnnotationList* destination, int) {
  if (!source || !destination) return VK_ERR_INVALID_PARAMETER;
  return VK_ERR_NOT_AVAILABLE;
}

VK_API(int) V_PdfToolsConvertToObjects(void* objects, const void*, const PdfAnnotationList* list, int) {
  if (!objects || !list) return VK_ERR_INVALID_PARAMETER;
  return VK_ERR_NOT_AVAILABLE;
}

VK_API(void) V_PdfToolsFree(void*, int) {}

namespace pdf_tools_date_detail {

// Reads exactly n digits at *p; false (nothing consumed) otherwise.
bool ReadDigits(const char*& p, const char* end, int n, int* value) {
  if (end - p < n) return false;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  p += n;
  *value = v;
  return true;
}

}  // namespace pdf_tools_date_detail

VK_API(int) V_PdfToolsParseDateTime(struct tm* out, const char* text, int32_t length, int32_t, int32_t) {
  namespace d = pdf_tools_date_detail;
  if (!out || !text) return VK_ERR_INVALID_PARAMETER;
  const char* p = text;
  const char* end = text + (length < 0 ? strlen(text) : static_cast<size_t>(length));
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  if (!d::ReadDigits(p, end, 4, &year)) return VK_ERR_INVALID_PARAMETER;
  // Each later field is optional, but only when all after it are missing too.
  if (d::ReadDigits(p, end, 2, &month) && d::ReadDigits(p, end, 2, &day) && d::ReadDigits(p, end, 2, &hour) &&
      d::ReadDigits(p, end, 2, &minute))
    d::ReadDigits(p, end, 2, &second);
  if (month < 1 || month > 12) month = 1;
  if (day < 1 || day > 31) day = 1;
  if (hour > 23) hour = 0;
  if (minute > 59) minute = 0;
  if (second > 59) second = 0;
  int offsetMinutes = 0;
  if (p < end && (*p == '+' || *p == '-')) {
    const int sign = *p == '-' ? -1 : 1;
    ++p;
    int zh = 0, zm = 0;
    if (d::ReadDigits(p, end, 2, &zh)) {
      if (p < end && *p == '\'') ++p;
      d::ReadDigits(p, end, 2, &zm);
      if (zh <= 23 && zm <= 59) offsetMinutes = sign * (zh * 60 + zm);
    }
  }
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute - offsetMinutes;  // local time minus the zone is UTC
  local.tm_sec = second;
  const time_t utc = timegm(&local);
  struct tm normal = {};
  if (!gmtime_r(&utc, &normal)) return VK_ERR_INVALID_PARAMETER;
  *out = normal;
  return VK_SUCCESS;
}

VK_API(int32_t) V_PdfToolsGetUtcOffset(int64_t time) {
  const time_t t = static_cast<time_t>(time);
  struct tm local = {};
  if (!localtime_r(&t, &local)) return 0;
  return static_cast<int32_t>(local.tm_gmtoff);
}

VK_API(int32_t) V_PdfGetUniqueIndex(void) {
  static std::atomic<int32_t> next{0};
  return next.fetch_add(1) + 1;
}
