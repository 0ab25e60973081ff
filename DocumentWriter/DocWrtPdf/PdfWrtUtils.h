// Small helpers shared by the PDF object layer: document text strings in
// UTF-8 and UTF-16BE, dates, axis ranges, hexadecimal text and escaping.
#ifndef VK_DOCWRTPDF_PDFWRTUTILS_H
#define VK_DOCWRTPDF_PDFWRTUTILS_H

#include <cstdint>
#include <ctime>

struct PDFWRTInfoString {
  char* text;
  uint8_t* utf16;  // FE FF, UTF-16BE characters, 00 00
  int32_t length;
  int32_t utf16Length;
};

void pdfwrt_setInfoString(PDFWRTInfoString* info, const char* utf8);
void pdfwrt_freeInfoString(PDFWRTInfoString* info);

// form != 0: "YYYY-MM-DDThh:mm:ss"; form 0: "YYYYMMDDhhmmss". buffer >= 32 bytes.
char* pdfwrt_dateString(int form, char* buffer);
float pdfwrt_dayDifference(struct tm* time1, struct tm* time2);
int pdfwrt_isLeapYear(int year);
double pdfwrt_decimalDecompose(double value, int* exponent);
void pdfwrt_axisRange(double* start, double* end, double* start2, double* majorStep, double* axisMin,
                      double* minorStep, float minimum, float maximum);
int pdfwrt_hexDigitValue(int c);
// out holds 2 * count + 5 bytes.
void pdfwrt_hexEncode(const uint8_t* bytes, char* out, int32_t count, int withMarker);
int32_t pdfwrt_hexDecode(const char* text, uint8_t* out);
// Escapes '(' ')' '\' and CR for a literal string; a new buffer (V_LocalFree)
// or null; *outLength gets its length.
char* pdfwrt_escapeBytes(const uint8_t* bytes, int64_t length, int64_t* outLength);
int pdfwrt_checkAlloc(const void* pointer);
int pdfwrt_duplicateString(char** out, const char* text);
void pdfwrt_rotatedExtents(double width, double height, double angle, double* outWidth, double* outHeight);

#endif
