// Class cut-offs read from the text and binary "pffmtable" forms.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "classify/class_cutoffs.h"
#include "classify/classifier.h"
#include "classify/intproto.h"

namespace {

// The insertion order in SetUp fixes the ids the tests index by: 0 for the blank, 1 for "a", 2 for
// "b". In the data the blank goes by the name NULL.
class ClassCutoffsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    classifier_.char_set.unichar_insert(" ");
    classifier_.char_set.unichar_insert("a");
    classifier_.char_set.unichar_insert("b");
    classifier_.current_char_set = &classifier_.char_set;
    char pattern[] = "/tmp/class_cutoffs_XXXXXX";
    // mkstemp creates the file as well as naming it, so the descriptor is closed at once and Read
    // reopens the file by path.
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = pattern;
  }
  void TearDown() override { remove(path_.c_str()); }

  // Reads `bytes` with the component ending at `end` bytes into the file (or the file's end).
  int Read(const std::string& bytes, bool binary, int64_t end = -1) {
    // Mode "wb" empties the file on each call, but cutoffs_ keeps the values of the previous call.
    // A 1000 after a case that had set 250 shows that the reader refills the table first.
    FILE* f = fopen(path_.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    SDK_FILE* file = sdk_file_open_stdio(path_.c_str(), "rb");
    int status = read_class_cutoffs(&classifier_, file, end, binary, cutoffs_.data());
    sdk_file_close(nullptr, file);
    return status;
  }

  static std::string Entry(const char* text, int32_t value) {
    // An entry is 28 bytes: the name padded with NULs to 24, then the value in the machine's own
    // byte order.
    std::string e(24, '\0');
    memcpy(&e[0], text, strlen(text));
    e.append(reinterpret_cast<const char*>(&value), 4);
    return e;
  }
  static std::string Count(int32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

  Classifier classifier_;
  std::string path_;
  // The start value 7 is expected by no test, so a slot the reader fails to write shows up.
  std::vector<int16_t> cutoffs_ = std::vector<int16_t>(MAX_NUM_CLASSES, 7);
};

TEST_F(ClassCutoffsTest, TextForm) {
  struct Case {
    const char* text;
    int blank, a, b;
  } cases[] = {
      {"a 250\n", 1000, 250, 1000},
      {"NULL 300\na 12\nb 40\n", 300, 12, 40},
      {"z 5\nb 40\n", 1000, 1000, 40},      // outside the set: skipped
      {"a 250\nb\na 3\n", 1000, 250, 1000},  // a line without both fields ends the reading
      {"", 1000, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Read(c.text, false), 1);
    EXPECT_EQ(cutoffs_[0], c.blank);
    EXPECT_EQ(cutoffs_[1], c.a);
    EXPECT_EQ(cutoffs_[2], c.b);
    EXPECT_EQ(cutoffs_[MAX_NUM_CLASSES - 1], 1000);
  }
  // The component ends before the next one: "b 40" lies past its last byte.
  ASSERT_EQ(Read("a 250\nb 40\n", false, 5), 1);
  // "a 250" fills bytes 0 to 4, so an end of 5 cuts just before the newline and the entry still
  // counts.
  EXPECT_EQ(cutoffs_[1], 250);
  EXPECT_EQ(cutoffs_[2], 1000);
}

TEST_F(ClassCutoffsTest, BinaryForm) {
  // "zz" is not in the set: it uses up one of the three counted entries without changing the
  // status.
  ASSERT_EQ(Read(Count(3) + Entry("NULL", 300) + Entry("b", 40) + Entry("zz", 9), true), 1);
  EXPECT_EQ(cutoffs_[0], 300);
  EXPECT_EQ(cutoffs_[1], 1000);
  EXPECT_EQ(cutoffs_[2], 40);
  std::string whole = Count(2) + Entry("a", 250) + Entry("b", 40);
  // The cuts fall inside the count, one byte short of the first entry's end (31 of 32), and one
  // byte short of the whole (59 of 60).
  for (size_t cut : {size_t{2}, size_t{4 + 27}, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Read(whole.substr(0, cut), true), -7);
  }
  EXPECT_EQ(read_class_cutoffs(nullptr, nullptr, -1, true, cutoffs_.data()), 0);
}

}  // namespace
