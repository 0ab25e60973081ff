// The BIFF record reader over records written here: continuation parts and
// the option byte that restarts each character run, the three string forms,
// property tables, stepping back across a part boundary, and the small
// conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "RECORDS.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Appends v low byte first, the order the records store their numbers in: 0x003C becomes 3C 00.
void Add16(Bytes& b, uint16_t v) { b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }

// Puts type and body length, two bytes each, before the body: Rec(0x003C, {0, 'c', 'd'}) gives 3C
// 00 03 00 00 63 64. The length is cut to 16 bits, so a body has to stay below 65536 bytes. These
// four header bytes are what the tests skip when they seek to offset 4.
Bytes Rec(uint16_t type, const Bytes& body) {
  Bytes out;
  Add16(out, type);
  Add16(out, static_cast<uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Sets the records end to end without padding, because a reader expects the next header right
// where the previous body stops. A 0x003C part therefore has to come directly after the record it
// continues.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A text a read replaces.
int32_t* rd_test_OldText() {
  // On the heap and not a static array, because the read it is handed to takes the text over: a
  // failed read must leave the caller's pointer null, and whatever the pointer holds at the end
  // goes to BiffFreeChars.
  auto* chars = static_cast<int32_t*>(V_LocalAllocInit(2, sizeof(int32_t), __LINE__, __FILE__));
  chars[0] = 'o';
  return chars;
}

// Narrows a zero-terminated text for comparison. Null gives "", so a failed read can be compared
// with an empty expectation, and values from 128 up become '?', so this suits ASCII texts only.
std::string Text(const int32_t* chars) {
  std::string out;
  for (; chars && *chars; ++chars) out += static_cast<char>(*chars < 128 ? *chars : '?');
  return out;
}

// The stream begins with a whole 0x00FC record, header included. Text and run count are compared
// only for cases that expect success.
struct RichCase {
  const char* label;
  Bytes stream;
  std::string text;
  uint16_t runs;
  int status;
};

// A string here is a 16-bit character count, an option byte (1 for 16-bit units, 4 for extended
// data, 8 for runs), the run count and extended size when flagged, then the characters. In the
// first case three 8-bit characters fill the first part, and the 1 that opens the next part makes
// the remaining three 16-bit.
TEST(BiffRecords, RichStringsAcrossContinueParts) {
  // A record of another type ends the chain, so the search for further 0x003C parts has a header
  // to stop at.
  const Bytes eof = Rec(0x000A, {});
  const std::vector<RichCase> cases = {
      // 8-bit start, the CONTINUE's option byte 1 switches to 16-bit units.
      {"8 to 16 bit", Join({Rec(0x00FC, {6, 0, 0, 'a', 'b', 'c'}), Rec(0x003C, {1, 'd', 0, 'e', 0, 'f', 0}), eof}),
       "abcdef", 0, VK_SUCCESS},
      {"16 to 8 bit", Join({Rec(0x00FC, {4, 0, 1, 'a', 0, 'b', 0}), Rec(0x003C, {0, 'c', 'd'}), eof}), "abcd", 0,
       VK_SUCCESS},
      // A first byte above 1 keeps the width and is data.
      {"no option byte", Join({Rec(0x00FC, {4, 0, 0, 'a', 'b'}), Rec(0x003C, {'c', 'd'}), eof}), "abcd", 0,
       VK_SUCCESS},
      // Runs and extended data spill into the continuation.
      {"rich and extended", Join({Rec(0x00FC, {3, 0, 0x0C, 1, 0, 2, 0, 0, 0, 'x', 'y', 'z', 0, 0}),
                                  Rec(0x003C, {1, 0, 2, 0, 9, 9}), eof}),
       "xyz", 1, VK_SUCCESS},
      // An empty string with rich and extended flags reads neither.
      {"empty rich", Join({Rec(0x00FC, {0, 0, 0x0C, 1, 0, 2, 0, 0, 0}), eof}), "", 0, VK_SUCCESS},
      {"run ends at the boundary", Join({Rec(0x00FC, {2, 0, 0, 'a', 'b'}), Rec(0x003C, {3, 0, 0, 'c', 'd', 'e'}), eof}),
       "ab", 0, VK_SUCCESS},
      {"characters beyond the record", Join({Rec(0x00FC, {200, 0, 0, 'a'}), eof}), "", 0, VK_ERR_FORMAT},
      {"odd 16-bit piece", Join({Rec(0x00FC, {2, 0, 1, 'a', 0, 'b'}), Rec(0x003C, {0, 'c'}), eof}), "", 0,
       VK_ERR_FORMAT},
  };
  for (const RichCase& c : cases) {
    MemoryFile file(c.stream);
    V_RedirectedSeek(file.handle(), 4, VK_SEEK_SET);
    BiffRecordReader reader;
    // The header is passed in by hand, as the stream already stands behind it. The low length byte
    // at stream[2] is enough because these first records are shorter than 256 bytes; the first
    // case has 6.
    ASSERT_EQ(reader.Init(file.handle(), BiffHeader{0x00FC, static_cast<uint16_t>(c.stream[2])}), VK_SUCCESS)
        << c.label;
    BiffRichString text;
    EXPECT_EQ(BiffReadRichString(&reader, &text), c.status) << c.label;
    if (c.status == VK_SUCCESS) {
      EXPECT_EQ(Text(text.chars), c.text) << c.label;
      EXPECT_EQ(text.runCount, c.runs) << c.label;
    }
    // Runs after failed reads too, so freeing has to cope with a string that was never completed.
    BiffFreeRichString(&text);
  }
}

// The parts hold 1 2 3 and 4 5 6. Reading four bytes ends one byte into the second part, stepping
// back two lands on the 3 in the first, and the next read crosses the boundary again to give 3 4
// 5. Plain reads drop no option byte.
TEST(BiffRecords, StepBackAcrossAPartBoundary) {
  const Bytes stream = Join({Rec(0x00FC, {1, 2, 3}), Rec(0x003C, {4, 5, 6}), Rec(0x000A, {})});
  MemoryFile file(stream);
  V_RedirectedSeek(file.handle(), 4, VK_SEEK_SET);
  BiffRecordReader reader;
  ASSERT_EQ(reader.Init(file.handle(), BiffHeader{0x00FC, 3}), VK_SUCCESS);
  // Known before anything is read: 3 + 3 bytes, the header of the second part not counted.
  EXPECT_EQ(reader.Total(), 6u);
  uint8_t b[4];
  ASSERT_EQ(reader.Read(b, 4), VK_SUCCESS);
  EXPECT_EQ(b[3], 4);
  ASSERT_EQ(reader.StepBack(2), VK_SUCCESS);
  ASSERT_EQ(reader.Read(b, 3), VK_SUCCESS);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 4);
  EXPECT_EQ(b[2], 5);
  // The reader stands at offset 5, so seven back would be before the record's start. The step is
  // refused, and one byte is left, too few for the read of two that follows.
  EXPECT_EQ(reader.StepBack(7), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(reader.Read(b, 2), VK_ERR_FORMAT);  // past the last part
}

TEST(BiffRecords, StreamLevelStrings) {
  struct ShortCase {
    const char* label;
    Bytes body;
    std::string text;
    int status;
  };
  // The body is a count byte, an option byte and the characters. {3, 'x', 'y', 'z'} is exactly 1 +
  // 3 bytes long, which leaves no room for an option byte, so 'x' is already text.
  const ShortCase shortCases[] = {
      {"8-bit", {3, 0, 'a', 'b', 'c'}, "abc", VK_SUCCESS},
      {"16-bit", {2, 1, 'a', 0, 'b', 0}, "ab", VK_SUCCESS},
      // One byte longer than its count: no option byte.
      {"no option byte", {3, 'x', 'y', 'z'}, "xyz", VK_SUCCESS},
      {"too short", {5, 0, 'a'}, "", VK_ERR_FORMAT},
      {"one byte", {1}, "", VK_ERR_FORMAT},
  };
  for (const ShortCase& c : shortCases) {
    MemoryFile file(c.body);
    int32_t* chars = nullptr;
    uint64_t used = 0;
    // The second argument is the number of bytes the record has for the string; the reader needs
    // it to recognise the form without an option byte and to refuse a count that does not fit.
    EXPECT_EQ(BiffReadShortString(file.handle(), c.body.size(), &chars, &used), c.status) << c.label;
    EXPECT_EQ(Text(chars), c.text) << c.label;
    BiffFreeChars(&chars);
  }
  // The string is read in one go: the stream stands right after it, whatever
  // the record holds behind it, and a failed read drops the old text.
  struct AfterCase {
    const char* label;
    Bytes body;
    // What the record claims to hold, which may exceed the file: 900 for a body of six bytes still
    // succeeds, as the string itself takes five.
    uint64_t available;
    // Bytes the string took, count and option byte included: 2 + 200 = 202 for the 8-bit text, 2 +
    // 2 * 37 = 76 for the 16-bit one, and 0 after a failure.
    uint64_t used;
    size_t length;
    int status;
  };
  Bytes long8 = {200, 0}, long16 = {37, 1};
  for (int i = 0; i < 200; ++i) long8.push_back(static_cast<uint8_t>('a' + i % 26));
  for (int i = 0; i < 37; ++i) long16.insert(long16.end(), {static_cast<uint8_t>('A' + i % 26), 0});
  // A marker behind the string. The loop below reads one byte after the call and must get this
  // one, which shows the stream was not left too far on.
  long8.push_back(0xEE);
  long16.push_back(0xEE);
  // In the last case 11 available bytes are just enough for nine characters, so the length check
  // passes and the missing bytes surface as a read error, not as VK_ERR_FORMAT.
  const AfterCase afterCases[] = {
      {"8-bit, more behind", long8, long8.size(), 202, 200, VK_SUCCESS},
      {"16-bit, more behind", long16, long16.size(), 76, 37, VK_SUCCESS},
      {"record longer than the file", {3, 0, 'a', 'b', 'c', 0xEE}, 900, 5, 3, VK_SUCCESS},
      {"file ends inside", {9, 0, 'a', 'b'}, 11, 0, 0, VK_ERR_FILE_READ},
  };
  for (const AfterCase& c : afterCases) {
    MemoryFile file(c.body);
    int32_t* chars = rd_test_OldText();
    uint64_t used = 0;
    EXPECT_EQ(BiffReadShortString(file.handle(), c.available, &chars, &used), c.status) << c.label;
    EXPECT_EQ(used, c.used) << c.label;
    if (c.status == VK_SUCCESS) {
      EXPECT_EQ(XlsWideLength(chars), c.length) << c.label;
      uint8_t next = 0;
      EXPECT_EQ(V_RedirectedRead(file.handle(), &next, 1), 1) << c.label;
      EXPECT_EQ(next, 0xEE) << c.label;
    } else {
      EXPECT_EQ(chars, nullptr) << c.label;
    }
    BiffFreeChars(&chars);
  }
  // A 16-bit count above the limit is an 8-bit count (older FORMAT records).
  const Bytes old = {10, 'd', 'd', '.', 'm', 'm', '.', 'y', 'y', 'y', 'y'};
  MemoryFile file(old);
  BiffString text;
  // Read as 16 bits, the count is 10 and 'd' together, 0x640A or 25610. That is over 255, so the
  // first byte alone is the count and 'd' becomes the first character.
  text.maxLength = 255;
  text.available = old.size();
  EXPECT_EQ(BiffReadString16(file.handle(), &text, nullptr), VK_SUCCESS);
  EXPECT_EQ(Text(text.chars), "dd.mm.yyyy");
  BiffFreeChars(&text.chars);
  const Bytes wide = {2, 0, 'h', 0, 'i', 0};
  MemoryFile wideFile(wide);
  int32_t* chars = nullptr;
  EXPECT_EQ(BiffReadWideString(wideFile.handle(), wide.size(), &chars), VK_SUCCESS);
  EXPECT_EQ(Text(chars), "hi");
  BiffFreeChars(&chars);
  MemoryFile shortWide(Bytes{9, 0, 'h', 0});
  // Nine 16-bit units would need 2 + 18 bytes and four are available.
  EXPECT_EQ(BiffReadWideString(shortWide.handle(), 4, &chars), VK_ERR_FORMAT);
}

// With strings set, the 1 that opens the second part is dropped as an option byte, while the 5
// that opens the third is above 1 and stays: six bytes. Without it the bodies are joined
// untouched: seven bytes.
TEST(BiffRecords, WholeRecordDropsOptionBytes) {
  const Bytes stream = Join({Rec(0x00FC, {1, 2}), Rec(0x003C, {1, 7, 8}), Rec(0x003C, {5, 6}), Rec(0x000A, {})});
  for (bool strings : {true, false}) {
    MemoryFile file(stream);
    V_RedirectedSeek(file.handle(), 4, VK_SEEK_SET);
    uint8_t* buffer = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(BiffReadWholeRecord(file.handle(), BiffHeader{0x00FC, 2}, strings, &buffer, &length), VK_SUCCESS);
    const Bytes got(buffer, buffer + length);
    EXPECT_EQ(got, strings ? Bytes({1, 2, 7, 8, 5, 6}) : Bytes({1, 2, 1, 7, 8, 5, 6}));
    // The buffer comes from the reader and belongs to the caller.
    V_LocalFree(buffer, __LINE__, __FILE__);
  }
}

// The body is a row of 6-byte entries, a 16-bit id and a 32-bit value, with the complex data after
// the last entry.
TEST(BiffRecords, PropertyTables) {
  // Two properties: a simple one, and a complex array whose cbElem 0xFFF0
  // gives 6 more bytes than its op says.
  Bytes body;
  Add16(body, 0x0004);
  body.insert(body.end(), {7, 0, 0, 0});
  // 0x8000 marks complex data, 0x4000 a blip id, and the low 14 bits are the id, 0x0145.
  Add16(body, 0xC145);
  // The value counts the ten element bytes but not the 6-byte array header, so the reader has to
  // arrive at 16, or the last six bytes would be lost.
  body.insert(body.end(), {10, 0, 0, 0});
  Bytes array = {2, 0, 2, 0, 0xF0, 0xFF};
  for (int i = 0; i < 10; ++i) array.push_back(static_cast<uint8_t>(i));
  body.insert(body.end(), array.begin(), array.end());
  const Bytes stream = Join({Rec(0x00EC, body), Rec(0x000A, {})});
  MemoryFile file(stream);
  V_RedirectedSeek(file.handle(), 4, VK_SEEK_SET);
  BiffRecordReader reader;
  ASSERT_EQ(reader.Init(file.handle(), BiffHeader{0x00EC, static_cast<uint16_t>(body.size())}), VK_SUCCESS);
  BiffShapeProperty* properties = nullptr;
  int32_t count = 0;
  OfficeArtHeader header;
  // The low four bits are the version, 3, and the bits above carry the number of properties, 2.
  header.verInstance = 2 << 4 | 3;
  header.type = 0xF00B;
  header.length = static_cast<uint32_t>(body.size());
  ASSERT_EQ(BiffReadShapeProperties(&reader, header, &properties, &count), VK_SUCCESS);
  ASSERT_EQ(count, 2);
  const int32_t value0 = properties[0].value, value1 = properties[1].value, blip = properties[1].blipId;
  const uint16_t id1 = properties[1].id;
  const uint8_t* data = properties[1].data;
  EXPECT_EQ(value0, 7);
  EXPECT_EQ(id1, 0x0145);
  EXPECT_EQ(blip, 1);
  EXPECT_EQ(value1, 16);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[6], 0);
  EXPECT_EQ(data[15], 9);
  BiffFreeShapeProperties(&properties, &count);
  EXPECT_EQ(count, 0);
}

TEST(BiffRecords, SmallConversions) {
  // The low 16 bits are the fraction: 0x18000 / 65536 is 1.5, and 0xFFFF8000 taken as signed is
  // -32768 / 65536, or -0.5.
  EXPECT_EQ(BiffFixedToDouble(0x00018000), 1.5);
  EXPECT_EQ(BiffFixedToDouble(static_cast<int32_t>(0xFFFF8000u)), -0.5);
  EXPECT_EQ(XlsSystemColour(0x41), 0xFFFFFFFFu);
  EXPECT_EQ(XlsSystemColour(0x4E), 0xFFFFFFFFu);
  EXPECT_EQ(XlsSystemColour(0x40), 0xFF000000u);
  const int32_t padded[] = {' ', '\t', 'a', 'b', ' ', 0};
  size_t length = 0;
  // The result points into the input, with the length given apart, so the trailing space is still
  // in memory behind it.
  const int32_t* trimmed = XlsTrimSpaces(padded, &length);
  EXPECT_EQ(trimmed, padded + 2);
  EXPECT_EQ(length, 2u);
  // A surrogate pair read as two units is one code point; a lone one is U+FFFD.
  const uint16_t units[] = {'A', 0xD83D, 0xDE00, 0xDC00};
  char* utf8 = nullptr;
  // 0xD83D 0xDE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8.
  EXPECT_EQ(XlsUtf16ToUtf8(&utf8, units, 4), VK_SUCCESS);
  EXPECT_EQ(std::string(utf8), "A\xF0\x9F\x98\x80\xEF\xBF\xBD");
  V_LocalFree(utf8, __LINE__, __FILE__);
  utf8 = nullptr;
  // A null text is no error and gives null, not an empty string.
  EXPECT_EQ(XlsWideToUtf8(&utf8, nullptr), VK_SUCCESS);
  EXPECT_EQ(utf8, nullptr);
}

// Texts are narrowed in blocks while they are ASCII: every position of a
// non-ASCII character, a surrogate pair or a 0 around the block edges gives
// what a character-by-character conversion gives.
TEST(BiffRecords, Utf8OfLongTextsMatchesCharacterByCharacter) {
  // The second value is 0 unless the entry is a surrogate pair. The {0, 0} entry puts a 0 inside
  // the text, and -5 becomes a huge number when taken as unsigned, so it is replaced by U+FFFD.
  const int32_t specials[][2] = {{0xE9, 0}, {0x20AC, 0}, {0xD83D, 0xDE00}, {0xDC00, 0}, {0, 0}, {-5, 0}, {0x7F, 0}};
  for (const auto& special : specials) {
    // Stopping at 40 of 48 keeps at + 1 inside the text for a pair and leaves ordinary letters
    // after it.
    for (size_t at = 0; at < 40; ++at) {
      std::vector<int32_t> text;
      for (size_t i = 0; i < 48; ++i) text.push_back(static_cast<int32_t>('a' + i % 26));
      text[at] = special[0];
      if (special[1]) text[at + 1] = special[1];
      std::string expected;
      for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
          c = 0xFFFD;
        }
        if (c < 0x80) {
          expected += static_cast<char>(c);
        } else if (c < 0x800) {
          expected += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
          expected += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                       static_cast<char>(0x80 | (c & 0x3F))};
        } else {
          expected += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                       static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        }
      }
      // Four bytes for each unit is the most UTF-8 needs, plus the terminator. The 'x' filling
      // makes sure that a '\0' found at out[n] was written by the conversion.
      std::vector<char> out(text.size() * 4 + 1, 'x');
      const size_t n = XlsWideToUtf8Into(out.data(), text.data(), text.size());
      // Built with its length, so a 0 inside the text is compared as well.
      EXPECT_EQ(std::string(out.data(), n), expected) << std::hex << special[0] << " at " << std::dec << at;
      EXPECT_EQ(out[n], '\0');
    }
  }
}

// 8-bit and 16-bit runs of every length up to a few blocks widen as stored.
TEST(BiffRecords, LongCharacterRunsWiden) {
  for (int wide = 0; wide < 2; ++wide) {
    for (uint8_t count = 1; count < 70; ++count) {
      Bytes body = {count, static_cast<uint8_t>(wide)};
      for (int i = 0; i < count; ++i) {
        // The 8-bit values run from 0x80 to at most 0xC4, so a byte widened with its sign would
        // come out negative and be noticed.
        const uint16_t c = wide ? static_cast<uint16_t>(0x3B1 + i * 37) : static_cast<uint16_t>(0x80 + i);
        body.push_back(static_cast<uint8_t>(c));
        if (wide) body.push_back(static_cast<uint8_t>(c >> 8));
      }
      MemoryFile file(body);
      int32_t* chars = nullptr;
      ASSERT_EQ(BiffReadShortString(file.handle(), body.size(), &chars, nullptr), VK_SUCCESS);
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(chars[i], wide ? 0x3B1 + i * 37 : 0x80 + i) << "wide " << wide << " count " << int{count};
      EXPECT_EQ(chars[count], 0);
      BiffFreeChars(&chars);
    }
  }
}

}  // namespace
