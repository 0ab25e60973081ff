/*
 * Checks the small helpers under the PDF writer with fixed inputs: text conversion and escaping,
 * version and axis arithmetic, and the MD5 digest. The tests share no state, and each releases
 * what it obtains, whether a string record, a document or an escaped buffer. Most expectations are
 * exact bytes, since the results end up in a file format where one byte matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DocWrtPdf/PdfMd5.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtUtils.h"
#include "vkkrn.h"

TEST(PdfWrtUtils, InfoStringHoldsUtf8AndUtf16Be) {
  PDFWRTInfoString s{};
  pdfwrt_setInfoString(&s, "A");
  ASSERT_NE(s.utf16, nullptr);
  EXPECT_EQ(s.length, 1);
  // Two bytes of byte order mark, two for the letter and two for the terminator. The accented word
  // below has three characters, so 2 + 6 + 2 = 10, while its UTF-8 length is 5.
  EXPECT_EQ(s.utf16Length, 6);
  const uint8_t expected[] = {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(s.utf16, expected, 6), 0);
  pdfwrt_setInfoString(&s, "\xC3\xA9t\xC3\xA9");  // "été"
  EXPECT_EQ(s.length, 5);
  EXPECT_EQ(s.utf16Length, 10);
  EXPECT_EQ(s.utf16[2], 0x00);
  EXPECT_EQ(s.utf16[3], 0xE9);
  pdfwrt_setInfoString(&s, "");  // ignored
  EXPECT_STREQ(s.text, "\xC3\xA9t\xC3\xA9");
  pdfwrt_freeInfoString(&s);
  EXPECT_EQ(s.text, nullptr);
}

TEST(PdfWrtUtils, VersionOnlyRises) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(doc, nullptr);
  doc->minor = 4;
  // Asking for 1.2 when the document is already at 1.4 must leave it alone.
  pdfwrt_raiseVersion(doc, 1, 2);
  EXPECT_EQ(doc->minor, 4);
  doc->minor = 2;
  pdfwrt_raiseVersion(doc, 1, 6);
  EXPECT_EQ(doc->minor, 6);
  EXPECT_EQ(doc->major, 1);
  pdfwrt_close(doc);
}

TEST(PdfWrtUtils, LeapYearsAndAxisRange) {
  EXPECT_EQ(pdfwrt_isLeapYear(1900), 0);
  EXPECT_EQ(pdfwrt_isLeapYear(2000), 1);
  EXPECT_EQ(pdfwrt_isLeapYear(2024), 1);
  EXPECT_EQ(pdfwrt_isLeapYear(2023), 0);
  double start, end, start2, major, axisMin, minor;
  pdfwrt_axisRange(&start, &end, &start2, &major, &axisMin, &minor, 0.0f, 7.3f);
  EXPECT_DOUBLE_EQ(start, 0);
  // A step of 2 covers 7.3 in four steps, so the axis ends at 8, and the minor step is half the
  // major one.
  EXPECT_NEAR(end, 8, 1e-9);
  EXPECT_NEAR(major, 2, 1e-9);
  EXPECT_NEAR(minor, 1, 1e-9);
  pdfwrt_axisRange(&start, &end, &start2, &major, &axisMin, &minor, -30.0f, 12.0f);
  EXPECT_LE(start, -30);
  EXPECT_GE(end, 12);
}

TEST(PdfWrtUtils, HexTextBothWays) {
  const uint8_t bytes[] = {0x00, 0xFF};
  char out[16];
  pdfwrt_hexEncode(bytes, out, 2, 0);
  EXPECT_STREQ(out, "00FF");
  pdfwrt_hexEncode(bytes, out, 2, 1);
  // The last argument asks for a byte order mark in front. The next case already starts with one,
  // and it isn't doubled.
  EXPECT_STREQ(out, "FEFF00FF");
  const uint8_t marked[] = {0xFE, 0xFF, 0x00, 0x41};
  pdfwrt_hexEncode(marked, out, 4, 1);
  EXPECT_STREQ(out, "FEFF0041");
  uint8_t decoded[8] = {};
  EXPECT_EQ(pdfwrt_hexDecode("4A 6b", decoded), 2);
  EXPECT_EQ(decoded[0], 0x4A);
  EXPECT_EQ(decoded[1], 0x6B);
  // The odd last digit fills the high half of a byte, giving 0x60, but the count covers complete
  // pairs only.
  EXPECT_EQ(pdfwrt_hexDecode("4A6", decoded), 1);
  EXPECT_EQ(decoded[1], 0x60);
}

TEST(PdfWrtUtils, LiteralStringEscapes) {
  const uint8_t text[] = {'a', '(', ')', '\\', '\r', 'b'};
  int64_t length = 0;
  char* escaped = pdfwrt_escapeBytes(text, sizeof text, &length);
  ASSERT_NE(escaped, nullptr);
  // The carriage return becomes a backslash and the letter r, so six bytes grow to ten.
  EXPECT_EQ(std::string(escaped, length), "a\\(\\)\\\\\\rb");
  V_LocalFree(escaped, __LINE__, __FILE__);
}

TEST(PdfMd5, RfcVectors) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const Case& c : cases) {
    Md5Context ctx;
    Md5_Init(&ctx);
    // Two updates exercise the carry between calls.
    const uint32_t n = static_cast<uint32_t>(std::strlen(c.text));
    // The 80-character case splits into 40 and 40, so the second call has to complete a 64-byte
    // block begun by the first. For the empty text both calls add nothing.
    Md5_Update(&ctx, c.text, n / 2);
    Md5_Update(&ctx, c.text + n / 2, n - n / 2);
    Md5_Final(&ctx);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", ctx.digest[i]);
    EXPECT_STREQ(hex, c.digest) << c.text;
  }
}
