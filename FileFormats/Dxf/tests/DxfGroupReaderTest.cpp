// The line reader and the group reader over memory files.
#include <gtest/gtest.h>

#include "DxfTestSupport.h"

using namespace vfdxf;
using dxftest::MemoryFile;

namespace {

// Feeds one string to a line reader, as a file held in memory. The members are built in this
// order: b is moved into bytes first, so file has to be made from the member and not from the
// emptied parameter, and the reader opens last on the finished handle.
struct Lines {
  std::string bytes;
  MemoryFile file;
  DxfLineReader lr;
  explicit Lines(std::string b) : bytes(std::move(b)), file(bytes) { OpenLineReader(&lr, file.handle); }
  // Runs before the members are destroyed, so the reader is closed while its file still exists.
  ~Lines() { CloseLineReader(&lr); }
  std::vector<std::string> All(int max = 100) {
    std::vector<std::string> out;
    // The status alone can't end this loop, since reading past the end keeps succeeding with empty
    // lines. It stops when neither the file nor the buffer has bytes left, and max bounds it if
    // those counts never reach zero.
    while (max-- > 0 && (lr.fileLeft > 0 || lr.bufferLeft > 0)) {
      if (ReadLine(&lr) != VK_SUCCESS) break;
      out.push_back(lr.text);
    }
    return out;
  }
};

TEST(DxfLineReader, LineEndsReadAlike) {
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    Lines l(std::string("0") + eol + "LINE" + eol + " 10" + eol + "1.5" + eol);
    // The code line " 10" comes back as "10": the line's text has lost its leading blank.
    EXPECT_EQ(l.All(), (std::vector<std::string>{"0", "LINE", "10", "1.5"})) << "eol " << (int)eol[0];
  }
}

TEST(DxfLineReader, CarriageReturnEndingAChunkAndLineFeedStartingTheNext) {
  // 1023 letters and the carriage return make 1024 bytes, so the line feed is the first byte after
  // them.
  std::string first(1023, 'a');
  Lines l(first + "\r\nnext\n");
  ASSERT_EQ(ReadLine(&l.lr), VK_SUCCESS);
  EXPECT_EQ(std::string(l.lr.text), first);
  ASSERT_EQ(ReadLine(&l.lr), VK_SUCCESS);
  // If that line feed were taken for a line end of its own, this read would give an empty line
  // instead.
  EXPECT_STREQ(l.lr.text, "next");
}

TEST(DxfLineReader, LongLines) {
  // 1024 characters are accepted but cut to 1023, while one more makes the whole group fail. The
  // kept length is compared only where the read succeeds.
  struct Case {
    size_t length;
    int status;
    size_t kept;  // in a group's text
  } cases[] = {{1023, VK_SUCCESS, 1023}, {1024, VK_SUCCESS, 1023}, {1025, VK_ERR_FILE_READ, 0}};
  for (const Case& c : cases) {
    Lines l("1\n" + std::string(c.length, 'v') + "\n");
    DxfGroup g;
    EXPECT_EQ(ReadGroup(&l.lr, &g), c.status) << c.length;
    if (c.status == VK_SUCCESS) {
      EXPECT_EQ(strlen(g.text), c.kept);
      EXPECT_EQ(strlen(g.rawText), c.kept);
    }
  }
}

// Running out of data is no error for ReadLine, so a caller that loops on its status must also
// watch fileLeft and bufferLeft.
TEST(DxfLineReader, EndOfDataReadsEmptyLinesForEver) {
  Lines l("0\n");
  ASSERT_EQ(ReadLine(&l.lr), VK_SUCCESS);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(ReadLine(&l.lr), VK_SUCCESS);
    EXPECT_STREQ(l.lr.text, "");
  }
}

// Only one line can be held back. The refused second call leaves the first in place, so "a" is
// still read again.
TEST(DxfLineReader, SecondPushBackFails) {
  Lines l("a\nb\n");
  ASSERT_EQ(ReadLine(&l.lr), VK_SUCCESS);
  EXPECT_EQ(PushBack(&l.lr), VK_SUCCESS);
  EXPECT_EQ(PushBack(&l.lr), VK_ERR_FORMAT);
  ASSERT_EQ(ReadLine(&l.lr), VK_SUCCESS);
  EXPECT_STREQ(l.lr.text, "a");
}

// Blanks are trimmed from text but kept in rawText, and tabs stay in both the text and the line.
// The first point has no y or z, and the code 1 that ends it must still arrive as the next group.
TEST(DxfGroupReader, CodesAndTrimming) {
  Lines l("  10\n1.5\n  1\n  two words  \n1\n\ttab\t\n");
  DxfGroup g;
  ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS);
  EXPECT_EQ(g.code, 10);
  EXPECT_EQ(g.type, kTypePoint);
  EXPECT_DOUBLE_EQ(g.pointValue.x, 1.5);
  ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS);
  EXPECT_EQ(g.code, 1);
  EXPECT_STREQ(g.text, "two words");
  EXPECT_STREQ(g.rawText, "  two words  ");
  ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS);
  EXPECT_STREQ(g.text, "\ttab\t");
}

// After an x code the reader takes the y and z that belong to it, 10 and 20 higher, in either
// order, and leaves the first other group for the next call. For 12, the 22 is its y, but 20 would
// be the y of 10, so it is handed out by itself. Coordinates not given are 0.
TEST(DxfGroupReader, PointsInAnyOrder) {
  struct Case {
    const char* text;
    double x, y, z;
    const char* next;
  } cases[] = {
      {"10\n1\n20\n2\n30\n3\n0\nX\n", 1, 2, 3, "X"},
      {"10\n1\n30\n3\n20\n2\n0\nX\n", 1, 2, 3, "X"},  // z before y
      {"10\n1\n0\nX\n", 1, 0, 0, "X"},                  // neither
      {"210\n0\n220\n1\n230\n-1\n0\nX\n", 0, 1, -1, "X"},
      {"12\n5\n22\n6\n20\n9\n0\nX\n", 5, 6, 0, nullptr},  // 20 belongs to another point
  };
  for (const Case& c : cases) {
    Lines l(c.text);
    DxfGroup g;
    ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS) << c.text;
    EXPECT_EQ(g.type, kTypePoint);
    EXPECT_DOUBLE_EQ(g.pointValue.x, c.x) << c.text;
    EXPECT_DOUBLE_EQ(g.pointValue.y, c.y) << c.text;
    EXPECT_DOUBLE_EQ(g.pointValue.z, c.z) << c.text;
    ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS);
    if (c.next) {
      EXPECT_STREQ(g.text, c.next);
    } else {
      EXPECT_EQ(g.code, 20);
    }
  }
}

// Whole numbers too big for their type wrap and are not refused: 70000 becomes 70000 - 65536 =
// 4464 as 16 bits, and 300 becomes 300 - 256 = 44 as 8 bits.
TEST(DxfGroupReader, TypesByCode) {
  struct Case {
    const char* text;
    int type;
    double value;
  } cases[] = {{"40\n2.5\n", kTypeDouble, 2.5},  {"62\n70000\n", kTypeInt16, (int16_t)70000},
               {"90\n123456\n", kTypeInt32, 123456}, {"280\n300\n", kTypeInt8, (int8_t)300},
               {"2\nNAME\n", kTypeText, 0},       {"1\nPRIMARY\n", kTypePrimary, 0}};
  for (const Case& c : cases) {
    Lines l(c.text);
    DxfGroup g;
    ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS) << c.text;
    EXPECT_EQ(g.type, c.type) << c.text;
    // Reads the field that goes with the expected type; the two text rows have no number and
    // compare as 0.
    const double got = c.type == kTypeDouble  ? g.doubleValue
                       : c.type == kTypeInt16 ? g.int16Value
                       : c.type == kTypeInt32 ? g.int32Value
                       : c.type == kTypeInt8  ? g.int8Value
                                              : 0;
    EXPECT_EQ(got, c.value) << c.text;
  }
}

// For a code without a type, such as 290, the read succeeds but only the code changes. Type, value
// and text are still those of the 40 before it, so a caller must look at the code before using
// them.
TEST(DxfGroupReader, UntypedCodeKeepsThePreviousGroup) {
  Lines l("40\n2.5\n290\n1\n");
  DxfGroup g;
  ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS);
  ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS);
  EXPECT_EQ(g.code, 290);
  EXPECT_EQ(g.type, kTypeDouble);
  EXPECT_DOUBLE_EQ(g.doubleValue, 2.5);
  EXPECT_STREQ(g.text, "2.5");
}

TEST(DxfGroupReader, HandlesAndHexReferences) {
  Lines l("330\n1F\n340\n1A\n");
  DxfGroup g;
  ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS);
  EXPECT_STREQ(g.rawText, "1F");
  int32_t code = 0;
  // The same pair of lines can be read in two steps, code first and then value. Code 340 is parsed
  // as hexadecimal: 1A is 1 * 16 + 10 = 26.
  ASSERT_EQ(ReadCode(&l.lr, &code), VK_SUCCESS);
  uint32_t v = 0;
  ASSERT_EQ(ReadValue(&l.lr, code, &v, sizeof(v)), VK_SUCCESS);
  EXPECT_EQ(v, 26u);
}

// A line that can't be a code is dropped and the next one is tried as the code, which brings the
// reader back in step with the pairs.
TEST(DxfGroupReader, CodeLineOutOfStepIsPassed) {
  for (const char* stray : {"%%d", "{ACAD", "value(1)", "a@b"}) {
    Lines l(std::string(stray) + "\n8\nLAYER1\n");
    DxfGroup g;
    ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS) << stray;
    EXPECT_EQ(g.code, 8);
    EXPECT_STREQ(g.text, "LAYER1");
  }
  Lines last("{last\n");  // nothing left to step on to
  DxfGroup g;
  EXPECT_EQ(ReadGroup(&last.lr, &g), VK_ERR_FORMAT);
}

// The limit is lower than what a double can hold: 1e101 would fit, yet it is refused like 1e400,
// which overflows.
TEST(DxfGroupReader, NumbersOutOfRangeAreRefused) {
  for (const char* v : {"nan", "inf", "-inf", "1e400", "1e101"}) {
    Lines l(std::string("40\n") + v + "\n");
    DxfGroup g;
    EXPECT_EQ(ReadGroup(&l.lr, &g), VK_ERR_FORMAT) << v;
  }
}

// The skip must leave the code 0 itself unread; otherwise the next ReadGroup would take NEXT for a
// code.
TEST(DxfGroupReader, SkipsToCodeZero) {
  Lines l("8\nA\n10\n1\n20\n2\n62\n3\n0\nNEXT\n");
  ASSERT_EQ(SkipToCode0(&l.lr), VK_SUCCESS);
  DxfGroup g;
  ASSERT_EQ(ReadGroup(&l.lr, &g), VK_SUCCESS);
  EXPECT_EQ(g.code, 0);
  EXPECT_STREQ(g.text, "NEXT");
}

}  // namespace
