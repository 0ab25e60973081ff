/*
 * Writes the text of DATE and TIME fields and manages the growable buffer that holds it.
 * DocxParser_FormatDateField sizes the result, takes the time from a replaceable clock and first
 * writes a month/day/year default, which a usable quoted picture then replaces. Both writes go
 * through DocxParser_StrftimeInLocale, which opens the language's locale for one call and frees it
 * again. The buffer belongs to the DocxFieldResult, whose text and capacity change together, and
 * DocxFieldResult_Free releases it. The clock pointer is the one piece of state that outlives a
 * call.
 */
#include "DocxField.h"

#include <locale.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_field_detail {

// Null means the system clock. It is atomic so that one thread can set a clock while another
// formats a date.
std::atomic<time_t (*)()> g_fieldClock{nullptr};

constexpr size_t kPictureCapacity = 256;
constexpr size_t kMaxLanguageTag = 15;

void AppendBounded(char* out, size_t capacity, const char* text) {
  const size_t used = std::strlen(out), length = std::strlen(text);
  if (used + length + 1 > capacity) return;  // a piece that does not fit is left out whole
  std::memcpy(out + used, text, length + 1);
}

// A language tag as a locale name, or empty when the tag is not tag-shaped:
// the text comes from the file and must not steer the system library.
std::string LocaleName(const char* tag) {
  if (!tag || !*tag) return {};
  const size_t length = std::strlen(tag);
  if (length > kMaxLanguageTag) return {};
  for (const char* p = tag; *p; ++p) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return {};
  }
  std::string name(tag);
  const size_t dash = name.find('-');
  // Just the first '-' becomes '_': zh-Hans-CN gives zh_Hans-CN.UTF-8, and where no such locale
  // opens, DocxParser_StrftimeInLocale uses the default one.
  if (dash != std::string::npos) name[dash] = '_';
  return name + ".UTF-8";
}

// The new buffer is allocated before the old one is freed, so a failure leaves text and capacity
// as they were. A smaller wanted size does not shrink the buffer.
bool Grow(DocxFieldResult* result, int32_t wanted) {
  if (result->text && result->capacity >= wanted) return true;
  auto* text = static_cast<char*>(V_LocalAllocInit(1, static_cast<size_t>(wanted), VK_SRC));
  if (!text) return false;
  if (result->text) std::snprintf(text, static_cast<size_t>(wanted), "%s", result->text);
  V_LocalFree(result->text, VK_SRC);
  result->text = text;
  result->capacity = wanted;
  return true;
}

}  // namespace docx_field_detail

void DocxFieldResult_Free(DocxFieldResult* result) {
  if (!result) return;
  V_LocalFree(result->text, VK_SRC);
  // Cleared so that a later Reserve allocates afresh instead of reusing a freed pointer.
  result->text = nullptr;
  result->capacity = 0;
}

bool DocxFieldResult_Reserve(DocxFieldResult* result, int32_t wanted) {
  return result && wanted > 0 && docx_field_detail::Grow(result, wanted);
}

bool DocxFieldResult_Set(DocxFieldResult* result, const char* text) {
  if (!text) text = "";
  const size_t length = std::strlen(text);
  if (length >= static_cast<size_t>(INT32_MAX)) return false;
  // Short texts still ask for 128 bytes: a length of 5 asks for 128, a length of 200 for 201.
  const int32_t wanted = static_cast<int32_t>(length + 1) < 128 ? 128 : static_cast<int32_t>(length + 1);
  if (!DocxFieldResult_Reserve(result, wanted)) return false;
  std::memcpy(result->text, text, length + 1);
  return true;
}

void DocxField_SetClock(time_t (*clock)()) { docx_field_detail::g_fieldClock.store(clock); }

size_t DocxParser_StrftimeInLocale(char* out, size_t capacity, const char* format, const struct tm* time,
                                   const char* languageTag) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  if (!format || !time) return 0;
  const std::string name = docx_field_detail::LocaleName(languageTag);
  locale_t locale = name.empty() ? static_cast<locale_t>(0) : newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  size_t written = 0;
  if (locale) {
    written = strftime_l(out, capacity, format, time, locale);
    freelocale(locale);
  } else {
    written = std::strftime(out, capacity, format, time);
  }
  if (written == 0) out[0] = 0;  // too long for the buffer: nothing rather than an undefined text
  return written;
}

int DocxParser_FormatDateField(const char* instruction, int32_t length, DocxFieldResult* result,
                               const char* languageTag) {
  using namespace docx_field_detail;
  (void)length;
  if (!result) return VK_ERR_INVALID_PARAMETER;
  if (!Grow(result, 128)) return VK_ERR_NO_MEMORY;
  // Loaded once, so the null check and the call use the same pointer.
  time_t (*clock)() = g_fieldClock.load();
  const time_t now = clock ? clock() : std::time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) std::memset(&local, 0, sizeof local);
  const size_t capacity = static_cast<size_t>(result->capacity);
  // This default stays whenever a check below returns early, for TIME as well as DATE.
  DocxParser_StrftimeInLocale(result->text, capacity, "%m/%d/%Y", &local, languageTag);
  if (!instruction) return VK_SUCCESS;
  char first[8] = {0}, second[8] = {0};
  if (std::sscanf(instruction, " %7s %7s", first, second) != 2) return VK_SUCCESS;
  if ((std::strcmp(first, "DATE") != 0 && std::strcmp(first, "TIME") != 0) || std::strcmp(second, "\\@") != 0)
    return VK_SUCCESS;
  const char* open = std::strchr(instruction, '"');
  const char* close = open ? std::strchr(open + 1, '"') : nullptr;
  if (!close) return VK_SUCCESS;
  std::string picture(open + 1, static_cast<size_t>(close - open - 1));
  const size_t ampm = picture.find("am/pm");
  // Everything from am/pm on is cut and the marker is appended after formatting: "h:mm am/pm" at
  // 15:04 formats "h:mm " and then gets PM.
  if (ampm != std::string::npos) picture.erase(ampm);
  char format[kPictureCapacity];
  DocxParser_FormatDateTime(picture.c_str(), static_cast<int32_t>(picture.size()), format, sizeof format);
  DocxParser_StrftimeInLocale(result->text, capacity, format, &local, languageTag);
  if (ampm != std::string::npos) AppendBounded(result->text, capacity, local.tm_hour < 12 ? "AM" : "PM");
  return VK_SUCCESS;
}
