#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vkkrn.h"

namespace {

std::wstring ToWide(uint32_t cp, const std::string& bytes, uint32_t flags = 0) {
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
  if (n <= 0) return L"<fail>";
  std::wstring out(n, 0);
  EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), &out[0], n), n);
  return out;
}

std::string ToBytes(uint32_t cp, const std::wstring& text, int* usedDefault = nullptr) {
  const int n = WideCharToMultiByte(cp, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                    usedDefault);
  if (n <= 0) return "<fail>";
  std::string out(n, 0);
  EXPECT_EQ(WideCharToMultiByte(cp, 0, text.data(), int(text.size()), &out[0], n, nullptr,
                                usedDefault),
            n);
  return out;
}

struct PageCase {
  uint32_t cp;
  std::string bytes;
  std::wstring text;
};

TEST(CodePagesTest, RoundTripsEveryPage) {
  const std::vector<PageCase> cases = {
      {65001, "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80", L"Gr\u00FC\u00DF \U0001F600"},
      {0, "\xE2\x82\xAC", L"\u20AC"},
      {65000, "Hi Mom -+Jjo--!", L"Hi Mom -\u263A-!"},
      {1252, "\x80\xE9", L"\u20AC\u00E9"},
      {1250, "\x8A\xB9", L"\u0160\u0105"},
      {1251, "\xCF\xF0\xE8", L"\u041F\u0440\u0438"},
      {1253, "\xC1\xE2", L"\u0391\u03B2"},
      {1254, "\xD0\xFD", L"\u011E\u0131"},
      {1255, "\xE0", L"\u05D0"},
      {1256, "\xC7", L"\u0627"},
      {1257, "\xC0", L"\u0104"},
      {1258, "\xC3", L"\u0102"},
      {874, "\xA1", L"\u0E01"},
      {932, "\x93\xFA\x96\x7B", L"\u65E5\u672C"},
      {936, "\xD6\xD0\xCE\xC4", L"\u4E2D\u6587"},
      {949, "\xC7\xD1", L"\uD55C"},
      {950, "\xA4\xA4\xA4\xE5", L"\u4E2D\u6587"},
      {28591, "\xE9", L"\u00E9"},
      {28595, "\xB0", L"\u0410"},
      {28605, "\xA4", L"\u20AC"},
      {20866, "\xC1", L"\u0430"},
      {437, "\x82", L"\u00E9"},
      {866, "\x80", L"\u0410"},
      {54936, "\x81\x30\x81\x30", L"\u0080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.text);
    if (c.cp == 65000)  // UTF-7 may encode optional characters either way
      EXPECT_EQ(ToWide(c.cp, ToBytes(c.cp, c.text)), c.text);
    else
      EXPECT_EQ(ToBytes(c.cp, c.text), c.bytes);
  }
}

TEST(CodePagesTest, InvalidSequences) {
  // Lenient: each bad byte becomes U+FFFD; strict: failure.
  EXPECT_EQ(ToWide(65001, "a\xC3(b\xF0\x9F"), L"a\uFFFD(b\uFFFD\uFFFD");
  EXPECT_EQ(ToWide(65001, "\xC0\xAF"), L"\uFFFD\uFFFD");       // overlong
  EXPECT_EQ(ToWide(65001, "\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");  // surrogate
  EXPECT_EQ(ToWide(65001, "a\xFF", VK_MB_ERR_INVALID_CHARS), L"<fail>");
  EXPECT_EQ(ToWide(932, "\x93"), L"\uFFFD");  // cut double-byte character
  EXPECT_EQ(ToWide(932, "\x93\xFA\x93", VK_MB_ERR_INVALID_CHARS), L"<fail>");
  EXPECT_EQ(GetLastError(), -1113);
  // Unmappable characters become '?' and are reported.
  int used = 0;
  EXPECT_EQ(ToBytes(1252, L"a\u4E2Db", &used), "a?b");
  EXPECT_EQ(used, 1);
  used = 0;
  EXPECT_EQ(ToBytes(1252, L"ab", &used), "ab");
  EXPECT_EQ(used, 0);
  // Lone surrogates in wide text.
  EXPECT_EQ(ToBytes(65001, std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
  // Surrogate pairs stored one per unit are joined.
  const wchar_t pair[] = {0xD83D, 0xDE00, 0};
  EXPECT_EQ(ToBytes(65001, pair), "\xF0\x9F\x98\x80");
  char dflt = '#';
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(1252, 0, L"\u4E2D", 1, out, 8, &dflt, nullptr), 1);
  EXPECT_EQ(out[0], '#');
}

TEST(CodePagesTest, MeasureTerminatorAndErrors) {
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);  // with the NUL
  wchar_t w[4];
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 4), 4);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 3), 0);  // too small
  EXPECT_EQ(GetLastError(), -122);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", 3, w, 4), 0);  // unknown page
  EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 3, w, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, w, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -2, w, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 4), 0);
  EXPECT_EQ(WideCharToMultiByte(65001, 0, L"x", -1, nullptr, 0, nullptr, nullptr), 2);
  EXPECT_EQ(WideCharToMultiByte(12345, 0, L"x", 1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(65001, 0, nullptr, 1, nullptr, 0, nullptr, nullptr), 0);
  char small[2];
  EXPECT_EQ(WideCharToMultiByte(65001, 0, L"\u00E9\u00E9", 2, small, 2, nullptr, nullptr), 0);
}

TEST(CodePagesTest, Utf16Input) {
  const uint16_t text[] = {'A', 0xD83D, 0xDE00, 0x00E9, 0};
  char out[16];
  EXPECT_EQ(UTF16ToMultiByte(65001, text, -1, out, sizeof out), 8);
  EXPECT_STREQ(out, "A\xF0\x9F\x98\x80\xC3\xA9");
  EXPECT_EQ(UTF16ToMultiByte(1252, text + 3, 1, out, sizeof out), 1);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xE9);
  const uint16_t lone[] = {0xDC00};
  EXPECT_EQ(UTF16ToMultiByte(65001, lone, 1, out, sizeof out), 3);
  EXPECT_EQ(UTF16ToMultiByte(65001, nullptr, 1, out, sizeof out), 0);
}

TEST(CodePagesTest, Utf8Helpers) {
  char out[16];
  EXPECT_EQ(V_WideToUTF8(L"\u00E9t\u00E9", -1, out, sizeof out), 5);
  EXPECT_STREQ(out, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(V_WideToUTF8(L"", -1, out, sizeof out), 0);
  EXPECT_EQ(V_WideToUTF8(L"abcdef", -1, out, 4), VK_ERR_TEXT_TOO_LONG);
  const wchar_t bad[] = {0x110000, 0};
  EXPECT_EQ(V_WideToUTF8(bad, -1, out, sizeof out), VK_ERR_CONVERSION_EMPTY);
  EXPECT_EQ(V_WideToUTF8(nullptr, -1, out, sizeof out), VK_ERR_INVALID_PARAMETER);

  const int64_t blocks = V_GetMemoryBlockCount();
  wchar_t* w = V_WideFromUTF8("\xC3\xA9\xFFz");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::wstring(w), L"\u00E9\uFFFDz");
  V_LocalFree(w, VK_SRC);
  EXPECT_EQ(V_WideFromUTF8(nullptr), nullptr);
  char* copy = V_A2THelper("/tmp/x");
  EXPECT_STREQ(copy, "/tmp/x");
  V_LocalFree(copy, VK_SRC);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);

  EXPECT_EQ(V_UTF8ToUTF8("a\xFF", out, sizeof out), 4);
  EXPECT_STREQ(out, "a\xEF\xBF\xBD");

  const char* s = "\xE2\x82\xAC\xFFx";
  EXPECT_EQ(V_CharNextUTF8(s, 5), s + 3);
  EXPECT_EQ(V_CharNextUTF8(s + 3, 2), s + 4);  // failed step = one byte
  EXPECT_EQ(V_CharNextUTF8(s, 2), s + 1);      // cut sequence
  EXPECT_EQ(V_CharNextUTF8(s, 0), s);
  const wchar_t units[] = {0xD83D, 0xDE00, 'a', 0xD83D};
  EXPECT_EQ(V_CharNextUTF16(units, 4), units + 2);
  EXPECT_EQ(V_CharNextUTF16(units + 2, 2), units + 3);
  EXPECT_EQ(V_CharNextUTF16(units + 3, 1), units + 4);
  EXPECT_EQ(V_CharNextUTF16(units, 1), units + 1);
}

}  // namespace
