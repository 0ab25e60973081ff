/*
 * Converts and formats small values for the PDF writer: text strings, dates, axis ranges,
 * hexadecimal and escaped bytes. The functions share no state, and most work only on their
 * arguments. Strings they allocate come from the V_Local allocator and have to be released with
 * V_LocalFree or, for an info string, with its own free function.
 */
#include "PdfWrtUtils.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vkkrn.h"

// Clearing the record after the release makes a second call harmless. The record must have been
// initialised, since its pointers are read here.
void pdfwrt_freeInfoString(PDFWRTInfoString* info) {
  if (!info) return;
  if (info->text) V_LocalFree(info->text, __LINE__, __FILE__);
  if (info->utf16) V_LocalFree(info->utf16, __LINE__, __FILE__);
  *info = PDFWRTInfoString{};
}

void pdfwrt_setInfoString(PDFWRTInfoString* info, const char* utf8) {
  // Null or empty text leaves the stored value as it was; it does not clear it.
  if (!info || !utf8 || !*utf8) return;
  const int count = MultiByteToWideChar(0, 0, utf8, -1, nullptr, 0);
  if (count <= 0) return;
  auto* wide = static_cast<wchar_t*>(V_LocalAllocInit(count + 1, sizeof(wchar_t), __LINE__, __FILE__));
  if (!wide) return;
  // Conversion finishes before the old strings are released, so a failure up to here keeps the old
  // value. utf8 must not point into info, because it is read again after that release.
  if (MultiByteToWideChar(0, 0, utf8, -1, wide, count + 1) <= 0) {
    V_LocalFree(wide, __LINE__, __FILE__);
    return;
  }
  pdfwrt_freeInfoString(info);
  const size_t length = std::strlen(utf8);
  info->text = static_cast<char*>(V_LocalAlloc(length + 1, 1, __LINE__, __FILE__));
  if (info->text) {
    std::memcpy(info->text, utf8, length + 1);
    info->length = static_cast<int32_t>(length);
    // count includes the terminator, and the extra unit is the byte order mark. "A" has count 2
    // and takes 6 bytes: FE FF 00 41 00 00.
    const int32_t bytes = 2 * (count + 1);
    info->utf16 = static_cast<uint8_t*>(V_LocalAlloc(bytes, 1, __LINE__, __FILE__));
    if (info->utf16) {
      info->utf16[0] = 0xFE;
      info->utf16[1] = 0xFF;
      for (int i = 0; i < count; ++i) {
        const uint32_t c = static_cast<uint32_t>(wide[i]);
        info->utf16[2 + 2 * i] = static_cast<uint8_t>(c >> 8);
        info->utf16[3 + 2 * i] = static_cast<uint8_t>(c);
      }
      info->utf16Length = bytes;
    } else {
      // Both forms are stored or neither is.
      pdfwrt_freeInfoString(info);
    }
  }
  V_LocalFree(wide, __LINE__, __FILE__);
}

// Uses local time and writes no zone. The returned pointer is the caller's own buffer.
char* pdfwrt_dateString(int form, char* buffer) {
  const time_t now = std::time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  std::snprintf(buffer, 32, form ? "%04d-%02d-%02dT%02d:%02d:%02d" : "%04d%02d%02d%02d%02d%02d",
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

// 2000 is a leap year and 1900 is not.
int pdfwrt_isLeapYear(int year) {
  return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

// Counts days from time1 to time2, which must not lie in an earlier year, as the year loop only
// runs forwards.
float pdfwrt_dayDifference(struct tm* time1, struct tm* time2) {
  // mktime fills in tm_yday, which the fractions need, and normalises the caller's records in
  // place.
  std::mktime(time1);
  std::mktime(time2);
  auto fraction = [](const struct tm* t) {
    return static_cast<float>(t->tm_yday) + t->tm_hour / 24.0f + t->tm_min / 1440.0f + t->tm_sec / 86400.0f;
  };
  float days = fraction(time2) - fraction(time1);
  // From 31 December 2023 to 1 January 2024 the day numbers give 0 - 364, and the 365 days of 2023
  // bring the result to 1.
  for (int year = time1->tm_year; year < time2->tm_year; ++year) days += pdfwrt_isLeapYear(year + 1900) ? 366 : 365;
  return days;
}

// Gives a mantissa from 1 up to but not including 10, with the sign kept: 250 becomes 2.5 with
// exponent 2, and 0.04 becomes 4 with exponent -2. The value must be finite, or the first loop
// does not end.
double pdfwrt_decimalDecompose(double value, int* exponent) {
  *exponent = 0;
  if (value == 0) return 0;
  double m = std::fabs(value);
  while (m >= 10) {
    m /= 10;
    ++*exponent;
  }
  while (m < 1) {
    m *= 10;
    --*exponent;
  }
  return value < 0 ? -m : m;
}

namespace {
struct AxisRow {
  int limit, minor, major;
};
// Rows must stay in ascending order of limit, because the search takes the first one that is large
// enough.
constexpr AxisRow kAxisRows[] = {{10, 1, 5},  {12, 1, 4},  {15, 1, 5},   {16, 1, 4},  {20, 1, 5},
                                 {25, 1, 5},  {30, 2, 10}, {35, 5, 10},  {40, 5, 10}, {50, 5, 10},
                                 {60, 10, 20}, {80, 10, 20}, {90, 10, 30}, {100, 10, 50}};
}  // namespace

// For 0 to 37 the larger magnitude selects the row with limit 40, giving an axis from 0 to 40 with
// major step 10 and minor step 5. Any output pointer may be null.
void pdfwrt_axisRange(double* start, double* end, double* start2, double* majorStep, double* axisMin,
                      double* minorStep, float minimum, float maximum) {
  const double v = std::fmax(std::fabs(minimum), std::fabs(maximum));
  int p = 0;
  double m = pdfwrt_decimalDecompose(v, &p);
  if (v != 0) {
    // Moves the mantissa into the table's range of 10 to 100 and corrects the exponent to match.
    m *= 10;
    p -= 1;
  }
  // The small allowance stops rounding noise just above a whole number from selecting the next
  // larger row.
  m = std::ceil(m - 1e-9);
  const AxisRow* row = &kAxisRows[0];
  for (const AxisRow& r : kAxisRows) {
    if (r.limit >= m) {
      row = &r;
      break;
    }
  }
  const double scale = std::pow(10.0, p);
  const double h = row->major * scale;
  double s = 0, e = 0;
  if (maximum > 0 && minimum >= 0) {
    e = row->limit * scale;
    s = e;
    while (s > minimum) s -= h;
  } else if (maximum < 0 || (maximum == 0 && minimum >= 0)) {
    s = -row->limit * scale;
    e = s;
    while (e < maximum) e += h;
  } else {
    while (e < maximum) e += h;
    while (s > minimum) s -= h;
  }
  if (start) *start = s;
  if (end) *end = e;
  if (start2) *start2 = s;
  if (majorStep) *majorStep = h;
  if (axisMin) *axisMin = s;
  if (minorStep) *minorStep = row->minor * scale;
}

int pdfwrt_hexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void pdfwrt_hexEncode(const uint8_t* bytes, char* out, int32_t count, int withMarker) {
  static const char kDigits[] = "0123456789ABCDEF";
  char* o = out;
  if (withMarker) {
    // A mark in either byte order counts as present. The count test comes first so that short
    // input is not read past its end.
    const bool marked = count >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE));
    if (!marked) {
      std::memcpy(o, "FEFF", 4);
      o += 4;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    *o++ = kDigits[bytes[i] >> 4];
    *o++ = kDigits[bytes[i] & 15];
  }
  *o = 0;
}

int32_t pdfwrt_hexDecode(const char* text, uint8_t* out) {
  int32_t count = 0;
  int high = -1;
  for (const char* p = text; *p; ++p) {
    const int v = pdfwrt_hexDigitValue(static_cast<unsigned char>(*p));
    // Characters that are not hex digits are skipped, even between two halves of a byte, so "48
    // 65" gives 0x48 0x65.
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out[count++] = static_cast<uint8_t>(high << 4 | v);
      high = -1;
    }
  }
  if (high >= 0) out[count] = static_cast<uint8_t>(high << 4);
  return count;
}

char* pdfwrt_escapeBytes(const uint8_t* bytes, int64_t length, int64_t* outLength) {
  // In the worst case each byte needs a backslash, hence twice the length plus the terminator.
  auto* out = static_cast<char*>(V_LocalAlloc(2 * static_cast<size_t>(length) + 1, 1, __LINE__, __FILE__));
  if (!out) return nullptr;
  int64_t n = 0;
  for (int64_t i = 0; i < length; ++i) {
    const uint8_t c = bytes[i];
    if (c == '(' || c == ')' || c == '\\') {
      out[n++] = '\\';
      out[n++] = static_cast<char>(c);
    } else if (c == '\r') {
      // A raw CR inside a PDF literal string would be read back as a line feed.
      out[n++] = '\\';
      out[n++] = 'r';
    } else {
      out[n++] = static_cast<char>(c);
    }
  }
  out[n] = 0;
  if (outLength) *outLength = n;
  return out;
}

int pdfwrt_checkAlloc(const void* pointer) { return pointer ? 1 : -1; }

// Null text yields an empty string, not a null pointer. The caller frees the copy with
// V_LocalFree.
int pdfwrt_duplicateString(char** out, const char* text) {
  if (!out) return -814;
  const size_t n = text ? std::strlen(text) : 0;
  *out = static_cast<char*>(V_LocalAlloc(n + 1, 1, __LINE__, __FILE__));
  if (!*out) return -1;
  if (n) std::memcpy(*out, text, n);
  (*out)[n] = 0;
  return 1;
}

void pdfwrt_rotatedExtents(double width, double height, double angle, double* outWidth, double* outHeight) {
  const double r = angle * 3.141592654 / 180.0;
  // Absolute values make the box right in every quadrant: 100 by 20 turned by 90 degrees becomes
  // 20 by 100.
  const double c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
  *outWidth = width * c + height * s;
  *outHeight = width * s + height * c;
}
