#include "TextLineReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

std::string WriteTemp(const std::string& bytes) {
  char path[] = "/tmp/textlinereaderXXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
  close(fd);
  return path;
}

struct ReadResult {
  int32_t encoding = 0;
  std::vector<std::wstring> lines;
  int status = 0;
};

ReadResult ReadAll(const std::string& bytes, int32_t hint = 3) {
  ReadResult res;
  std::string path = WriteTemp(bytes);
  TextLineReader* r = nullptr;
  res.status = TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), hint);
  if (res.status == VK_SUCCESS) {
    res.encoding = TextLineReader_GetEncoding(r);
    for (int guard = 0; guard < 100000; ++guard) {
      TextLine line;
      res.status = TextLineReader_ReadLine(r, &line);
      if (res.status != VK_SUCCESS) break;
      if (line.isLast && line.length == 0) break;
      TextLineReader_TrimLineEnd(r, &line);
      wchar_t* text = nullptr;
      int32_t count = 0;
      res.status = TextLineReader_LineToWide(r, &line, &text, &count);
      if (res.status != VK_SUCCESS) break;
      res.lines.emplace_back(text ? std::wstring(text, (size_t)count) : std::wstring());
      if (line.isLast) break;
    }
    TextLineReader_Free(r);
  }
  unlink(path.c_str());
  return res;
}

std::string Utf16Le(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back((char)(c & 0xFF));
    out.push_back((char)(c >> 8));
  }
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  int32_t encoding;
  std::vector<std::wstring> lines;
};

TEST(TextLineReader, EncodingsAndLineEnds) {
  std::string utf32le("\xFF\xFE\0\0", 4);
  for (uint32_t v : {0x61u, 0x1F600u, 0x0Au, 0x62u}) {
    for (int i = 0; i < 4; ++i) utf32le.push_back((char)((v >> (8 * i)) & 0xFF));
  }
  std::string utf16be("\xFE\xFF\0a\0\r\0\n\0b", 10);
  const Case cases[] = {
      {"utf8 mark", "\xEF\xBB\xBFone\ntwo\n", TEXT_ENCODING_UTF8, {L"one", L"two"}},
      {"hint utf8", "caf\xC3\xA9\r\nx", TEXT_ENCODING_UTF8, {L"caf\u00e9", L"x"}},
      {"bare cr", "a\rb\r\rc", TEXT_ENCODING_UTF8, {L"a", L"b", L"", L"c"}},
      {"empty", "", TEXT_ENCODING_UTF8, {}},
      {"utf16le mark", "\xFF\xFE" + Utf16Le(u"ab\r\ncd"), TEXT_ENCODING_UTF16LE, {L"ab", L"cd"}},
      // Without a mark the zero-byte pattern names the encoding and the
      // first character is kept.
      {"utf16le bare", Utf16Le(u"ab\ncd"), TEXT_ENCODING_UTF16LE, {L"ab", L"cd"}},
      {"utf16be mark", utf16be, TEXT_ENCODING_UTF16BE, {L"a", L"b"}},
      // Characters above U+FFFF come out as a surrogate pair.
      {"utf32le", utf32le, TEXT_ENCODING_UTF32LE, {L"a\xD83D\xDE00", L"b"}},
      // Eight-bit text that is no UTF-8 reads as Windows-1252, line by line:
      // accents, the euro sign and smart quotes; an overlong form too.
      {"cp1252", "Caf\xE9 \x80 5 \x93q\x94\r\nna\xEFve", TEXT_ENCODING_UTF8,
       {L"Caf\u00e9 \u20ac 5 \u201cq\u201d", L"na\u00efve"}},
      {"utf8 beside cp1252", "caf\xC3\xA9\ncaf\xE9\n\xC0\xAF", TEXT_ENCODING_UTF8,
       {L"caf\u00e9", L"caf\u00e9", L"\u00c0\u00af"}},
  };
  for (const Case& c : cases) {
    ReadResult res = ReadAll(c.bytes);
    EXPECT_EQ(VK_SUCCESS, res.status) << c.name;
    EXPECT_EQ(c.encoding, res.encoding) << c.name;
    EXPECT_EQ(c.lines, res.lines) << c.name;
  }
}

TEST(TextLineReader, LongLinesAndSplitPairAcrossReads) {
  // Lines longer than the first buffer grow it; a CR LF pair straddling a
  // refill still ends exactly one line.
  std::string longLine(5000, 'x');
  std::string pad(2047, 'p');
  std::string bytes = longLine + "\n" + pad + "\r\nnext\n" + std::string(20000, 'y');
  ReadResult res = ReadAll(bytes);
  ASSERT_EQ(VK_SUCCESS, res.status);
  ASSERT_EQ(4u, res.lines.size());
  EXPECT_EQ(std::wstring(5000, L'x'), res.lines[0]);
  EXPECT_EQ(std::wstring(2047, L'p'), res.lines[1]);
  EXPECT_EQ(L"next", res.lines[2]);
  EXPECT_EQ(std::wstring(20000, L'y'), res.lines[3]);
}

TEST(TextLineReader, OffsetsLeadBackToTheLine) {
  std::string bytes = "\xEF\xBB\xBF[A]\nab\xC3\xA9\n[Words]\nrest\n";
  std::string path = WriteTemp(bytes);
  TextLineReader* r = nullptr;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), 3));
  EXPECT_EQ(1, TextLineReader_HasMark(r));
  EXPECT_EQ(3, TextLineReader_MarkLength(r));
  int64_t wordsOffset = -1;
  for (int i = 0; i < 3; ++i) {
    TextLine line;
    ASSERT_EQ(VK_SUCCESS, TextLineReader_ReadLine(r, &line));
    TextLineReader_TrimLineEnd(r, &line);
    wchar_t* text = nullptr;
    int32_t count = 0;
    ASSERT_EQ(VK_SUCCESS, TextLineReader_LineToWide(r, &line, &text, &count));
    ASSERT_EQ(VK_SUCCESS, TextLineReader_GetCharOffset(r, &line, text, count, 0, &wordsOffset));
    if (i == 1) {
      // Offset of the last character: the line end minus its two UTF-8 bytes.
      int64_t charOffset = 0;
      ASSERT_EQ(VK_SUCCESS, TextLineReader_GetCharOffset(r, &line, text + 2, 1, 0, &charOffset));
      EXPECT_EQ(line.offset + 2, charOffset);
    }
  }
  // The third line starts at data offset 4 + 5; its file position adds the mark.
  EXPECT_EQ(9, wordsOffset);
  VKRHANDLE h = TextLineReader_GetHandle(r);
  ASSERT_GE(V_RedirectedSeek(h, wordsOffset + TextLineReader_MarkLength(r), VK_SEEK_SET), 0);
  char head[8] = {0};
  ASSERT_EQ(7, V_RedirectedRead(h, head, 7));
  EXPECT_STREQ("[Words]", head);
  // Reset rewinds to the first line.
  ASSERT_EQ(VK_SUCCESS, TextLineReader_Reset(r, 0));
  TextLine line;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_ReadLine(r, &line));
  EXPECT_EQ(std::string("[A]\n"), std::string((const char*)line.data, (size_t)line.length));
  TextLineReader_Free(r);
  unlink(path.c_str());
}

TEST(TextLineReader, LargeLinesAreAccountedAndRefusedCleanly) {
  // A 9 MB line takes the buffer past the accounting threshold; with a
  // kernel memory limit below it the read fails with -1 and the reader can
  // still be freed without leaving a reservation behind.
  std::string path = WriteTemp(std::string(9000000, 'z') + "\nend\n");
  int64_t reservedBefore = V_GetMemoryReserved();
  for (bool limited : {false, true}) {
    if (limited) V_SetMemoryLimit(V_GetMemoryInUse() + 4000000);
    TextLineReader* r = nullptr;
    ASSERT_EQ(VK_SUCCESS, TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), 3));
    TextLine line;
    int st = TextLineReader_ReadLine(r, &line);
    if (limited) {
      EXPECT_EQ(VK_ERR_NO_MEMORY, st);
    } else {
      ASSERT_EQ(VK_SUCCESS, st);
      EXPECT_EQ(9000001, line.length);
      EXPECT_GT(V_GetMemoryReserved(), reservedBefore);
      ASSERT_EQ(VK_SUCCESS, TextLineReader_ReadLine(r, &line));
      EXPECT_EQ(std::string("end\n"), std::string((const char*)line.data, (size_t)line.length));
    }
    TextLineReader_Free(r);
    V_SetMemoryLimit(0);
    EXPECT_EQ(reservedBefore, V_GetMemoryReserved());
  }
  unlink(path.c_str());
}

TEST(TextLineReader, Tabs) {
  std::string path = WriteTemp("x");
  TextLineReader* r = nullptr;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), 3));
  wchar_t source[] = L"abcde\tf";
  wchar_t* text = source;
  int32_t count = 7;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_ExpandTabs(r, 4, &text, &count));
  EXPECT_EQ(std::wstring(L"abcde   f"), std::wstring(text, (size_t)count));
  EXPECT_EQ(2, TextLineReader_TabExtra(r, 0, 0, count, 4));
  EXPECT_EQ(0, TextLineReader_TabExtra(r, 0, 6, 3, 4));
  TextLineReader_Free(r);
  unlink(path.c_str());
}

std::string Utf32(const std::vector<uint32_t>& values, bool bigEndian) {
  std::string out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back((char)((v >> (8 * (bigEndian ? 3 - i : i))) & 0xFF));
  return out;
}

TEST(TextLineReader, Utf32ValuesThatAreNoCharacterBecomeReplacements) {
  for (bool big : {false, true}) {
    std::string bytes = Utf32({0xFEFF, 'a', 0x110000, 0xD800, 0xFFFFFFFF, 0x10FFFF, '\n', 'b'}, big);
    ReadResult res = ReadAll(bytes);
    ASSERT_EQ(VK_SUCCESS, res.status);
    EXPECT_EQ(big ? TEXT_ENCODING_UTF32BE : TEXT_ENCODING_UTF32LE, res.encoding);
    const std::vector<std::wstring> want = {L"a\xFFFD\xFFFD\xFFFD\xDBFF\xDFFF", L"b"};
    EXPECT_EQ(want, res.lines) << (big ? "big-endian" : "little-endian");
  }
}

TEST(TextLineReader, Utf32DataOffsetsAreFileOffsets) {
  // A character above U+FFFF is one 4-byte value in the file and two wide
  // units: the offset of the text after it still leads to it in the file.
  std::string bytes = Utf32({0xFEFF, 'x', 0x1F600, 'y', 'z', '\n', 'q'}, false);
  std::string path = WriteTemp(bytes);
  TextLineReader* r = nullptr;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), 3));
  EXPECT_EQ(4, TextLineReader_MarkLength(r));
  TextLine line;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_ReadLine(r, &line));
  EXPECT_EQ(0, line.offset);
  EXPECT_EQ(20, line.length);
  ASSERT_EQ(VK_SUCCESS, TextLineReader_TrimLineEnd(r, &line));
  EXPECT_EQ(16, line.length);
  wchar_t* text = nullptr;
  int32_t count = 0;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_LineToWide(r, &line, &text, &count));
  ASSERT_EQ(5, count);
  int64_t offset = -1;
  // The span "yz" starts at the third value of the data.
  ASSERT_EQ(VK_SUCCESS, TextLineReader_GetCharOffset(r, &line, text + 3, 2, 0, &offset));
  EXPECT_EQ(8, offset);
  // The span from the surrogate pair on starts at the second value.
  ASSERT_EQ(VK_SUCCESS, TextLineReader_GetCharOffset(r, &line, text + 1, 4, 0, &offset));
  EXPECT_EQ(4, offset);
  // A reader started there reads from that character.
  TextLineReader* again = nullptr;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_Create(&again, VK_INVALID_RHANDLE, path.c_str(), 3));
  ASSERT_EQ(VK_SUCCESS, TextLineReader_SetStart(again, 8));
  ASSERT_EQ(VK_SUCCESS, TextLineReader_ReadLine(again, &line));
  TextLineReader_TrimLineEnd(again, &line);
  ASSERT_EQ(VK_SUCCESS, TextLineReader_LineToWide(again, &line, &text, &count));
  EXPECT_EQ(std::wstring(L"yz"), std::wstring(text, (size_t)count));
  EXPECT_EQ(8, line.offset);
  TextLineReader_Free(again);
  TextLineReader_Free(r);
  unlink(path.c_str());
}

TEST(TextLineReader, MarksAndZeroBytePatterns) {
  struct MarkCase {
    const char* name;
    std::string bytes;
    int32_t encoding;
    int32_t mark;
    std::vector<std::wstring> lines;
  };
  const MarkCase cases[] = {
      // The whole UTF-7 mark goes, not only "+/v".
      {"utf7 mark", "+/v8-ab\nc+AOk-", TEXT_ENCODING_UTF7, 5, {L"ab", L"c\u00e9"}},
      {"utf7 mark then text", "+/v8 x", TEXT_ENCODING_UTF7, 4, {L" x"}},
      // "ab" as mark-less UTF-16: both characters are text.
      {"utf16le ab", std::string("a\0b\0", 4), TEXT_ENCODING_UTF16LE, 0, {L"ab"}},
      {"utf16be ab", std::string("\0a\0b", 4), TEXT_ENCODING_UTF16BE, 0, {L"ab"}},
      {"hint utf16le", std::string("\x01\x02\x03\x04", 4), TEXT_ENCODING_UTF16LE, 0, {L"\u0201\u0403"}},
  };
  for (const MarkCase& c : cases) {
    ReadResult res = ReadAll(c.bytes, 4);
    EXPECT_EQ(VK_SUCCESS, res.status) << c.name;
    EXPECT_EQ(c.encoding, res.encoding) << c.name;
    EXPECT_EQ(c.lines, res.lines) << c.name;
    std::string path = WriteTemp(c.bytes);
    TextLineReader* r = nullptr;
    ASSERT_EQ(VK_SUCCESS, TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), 4));
    EXPECT_EQ(c.mark, TextLineReader_MarkLength(r)) << c.name;
    TextLineReader_Free(r);
    unlink(path.c_str());
  }
}

TEST(TextLineReader, EmptyFilesAndLastLinesCarryTheEndFlag) {
  for (const std::string& bytes : {std::string(), std::string("one\ntwo")}) {
    std::string path = WriteTemp(bytes);
    TextLineReader* r = nullptr;
    ASSERT_EQ(VK_SUCCESS, TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), 3));
    TextLine line;
    ASSERT_EQ(VK_SUCCESS, TextLineReader_ReadLine(r, &line));
    if (bytes.empty()) {
      EXPECT_EQ(1, line.isLast);
      EXPECT_EQ(0, line.length);
    } else {
      EXPECT_EQ(0, line.isLast);
      ASSERT_EQ(VK_SUCCESS, TextLineReader_ReadLine(r, &line));
      EXPECT_EQ(1, line.isLast);
      EXPECT_EQ(std::string("two"), std::string((const char*)line.data, (size_t)line.length));
      EXPECT_EQ(4, line.offset);
    }
    TextLineReader_Free(r);
    unlink(path.c_str());
  }
}

TEST(TextLineReader, ABigLineWithoutTerminatorIsRefusedUnderTheMemoryLimit) {
  std::string path = WriteTemp(std::string(100 * 1000 * 1000, 'w'));
  int64_t reservedBefore = V_GetMemoryReserved();
  V_SetMemoryLimit(V_GetMemoryInUse() + 64 * 1000 * 1000);
  TextLineReader* r = nullptr;
  ASSERT_EQ(VK_SUCCESS, TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), 3));
  TextLine line;
  EXPECT_EQ(VK_ERR_NO_MEMORY, TextLineReader_ReadLine(r, &line));
  TextLineReader_Free(r);
  V_SetMemoryLimit(0);
  EXPECT_EQ(reservedBefore, V_GetMemoryReserved());
  unlink(path.c_str());
}

TEST(TextLineReader, BadArgumentsLeaveNothingBehind) {
  int64_t before = V_ResourceCount(VK_RESOURCE_OBJECT);
  TextLineReader* r = nullptr;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, TextLineReader_Create(nullptr, VK_INVALID_RHANDLE, "x", 3));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, TextLineReader_Create(&r, VK_INVALID_RHANDLE, nullptr, 3));
  EXPECT_EQ(VK_ERR_FILE_OPEN, TextLineReader_Create(&r, VK_INVALID_RHANDLE, "/nonexistent/dir/f", 3));
  std::string path = WriteTemp("abc");
  EXPECT_EQ(VK_ERR_FORMAT, TextLineReader_Create(&r, VK_INVALID_RHANDLE, path.c_str(), -1));
  unlink(path.c_str());
  EXPECT_EQ(nullptr, r);
  EXPECT_EQ(before, V_ResourceCount(VK_RESOURCE_OBJECT));
  TextLine line;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, TextLineReader_ReadLine(nullptr, &line));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, TextLineReader_TrimLineEnd(nullptr, &line));
  EXPECT_EQ(VK_ERR_NULL_POINTER, TextLineReader_GetCharOffset(nullptr, &line, nullptr, 0, 0, nullptr));
  TextLineReader_Free(nullptr);
}

}  // namespace
