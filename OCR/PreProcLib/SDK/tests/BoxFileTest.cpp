/*
 * Writes small box and zone files to temporary paths and checks what the readers make of them, bad
 * lines included. Box lines are read one at a time until the reader answers false, which is also
 * when it closes the file. Zone files are read in one go into a block list, with y flipped against
 * the page height.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "ccstruct/box_file.h"

namespace {

// mkstemp rewrites the path in place, hence the array. The writer is closed first so that its data
// is on file before reading starts. Unlinking an open file removes the name only; the content
// lasts until the reader closes it.
FILE* Open(const std::string& text) {
  char path[] = "/tmp/boxfile-XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* w = fdopen(fd, "wb");
  fwrite(text.data(), 1, text.size(), w);
  fclose(w);
  FILE* r = sdk_fopen(path, "rb", __LINE__, __FILE__);
  unlink(path);
  return r;
}

struct Box {
  std::string text;
  int l, b, r, t;
};

// Has to loop until the reader answers false, or the file stays open. The text buffer is reused,
// and each Box takes its own copy.
std::vector<Box> ReadAll(const std::string& content, int page) {
  std::vector<Box> out;
  FILE* f = Open(content);
  char text[kBoxTextSize];
  int l, b, r, t;
  while (read_next_box(page, f, text, &l, &b, &r, &t)) out.push_back({text, l, b, r, t});
  return out;  // the reader closed the file at its end
}

}  // namespace

// A line without a page number belongs to page 0, so "a" shows up for 0 but not for 1 or 2. Page
// -1 takes lines from any page.
TEST(BoxFile, PagesAndMissingPageNumbers) {
  const std::string file = "a 1 2 3 4\nb 5 6 7 8 2\n";
  struct Case {
    int page;
    std::string want;
  } cases[] = {{0, "a"}, {-1, "ab"}, {3, ""}, {1, ""}, {2, "b"}};
  for (const Case& c : cases) {
    std::string got;
    for (const Box& box : ReadAll(file, c.page)) got += box.text;
    EXPECT_EQ(c.want, got) << c.page;
  }
  auto boxes = ReadAll(file, -1);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(5, boxes[1].l);
  EXPECT_EQ(8, boxes[1].t);
}

// 24 characters fit and 25 are skipped, which pins the length limit. A stray or cut-off UTF-8
// byte, a blank line and a line with three numbers are passed over as well.
TEST(BoxFile, SkipsBadTextAndReadsAfterByteOrderMark) {
  std::string long_text(25, 'x');
  std::string file = "\xEF\xBB\xBF" "\xC3\xA9 1 2 3 4\n" + long_text + " 1 1 2 2\n" +
                     "\x80x 1 1 2 2\n" "\xC3 1 1 2 2\n" "   \t\n" "\t z 9 9 10 10\n" "q 1 2 3\n" +
                     std::string(24, 'y') + " -5 -6 7 8\n";
  auto boxes = ReadAll(file, -1);
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ("\xC3\xA9", boxes[0].text);
  EXPECT_EQ("z", boxes[1].text);
  EXPECT_EQ(9, boxes[1].l);
  EXPECT_EQ(std::string(24, 'y'), boxes[2].text);
  EXPECT_EQ(-5, boxes[2].l);
}

TEST(BoxFile, EmptyOrInvalidFileAnswersFalseAtOnce) {
  EXPECT_TRUE(ReadAll("", -1).empty());
  EXPECT_TRUE(ReadAll("garbage\n\nx 99999999999999 2 3 4 5\n", -1).empty());
  char text[kBoxTextSize];
  int l, b, r, t;
  EXPECT_FALSE(read_next_box(-1, nullptr, text, &l, &b, &r, &t));
}

#include "ccstruct/text_block.h"
#include "ccstruct/zone_file.h"

namespace {

// A zone file "<folder>/page.uzn" holding the given text, removed at the end.
struct ZoneFileOnDisk {
  char dir[32] = "/tmp/zonefile-XXXXXX";
  std::string base;
  explicit ZoneFileOnDisk(const char* text) {
    // On failure base stays empty, which the tests check before they go on.
    if (!mkdtemp(dir)) return;
    base = std::string(dir) + "/page";
    FILE* w = fopen((base + ".uzn").c_str(), "w");
    if (!w) return;
    fputs(text, w);
    fclose(w);
  }
  ~ZoneFileOnDisk() {
    // The file has to go first, as rmdir removes empty folders only.
    unlink((base + ".uzn").c_str());
    rmdir(dir);
  }
};

}  // namespace

TEST(ZoneFile, ZonesBecomeBlocksWithFlippedRows) {
  ZoneFileOnDisk file("10 20 100 50 Text\n0 0 5 5 Text 7 8 9 9 Text\n1 2 3\n4 5 6 7 Text\n");
  const std::string& base = file.base;
  ASSERT_FALSE(base.empty());
  STRING name;
  ASSERT_EQ(1, name.assign_text(base.c_str()));
  TEXT_BLOCK_LIST blocks;
  bool ok = false;
  ASSERT_EQ(1, read_unlv_file(&name, 1000, &blocks, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(base + ".uzn", std::string(name.string()));
  // "1 2 3 4" takes "5" as its type; reading stops at "6 7 Text".
  ASSERT_EQ(4, blocks.length());
  TEXT_BLOCK* first = blocks.first_block();
  // A zone gives left, top, width and height from the top of the page. With height 1000, "10 20
  // 100 50" has its top at 1000 - 20 = 980, its bottom at 980 - 50 = 930 and its right at 110.
  EXPECT_EQ(BOX16(10, 930, 110, 980), first->outline.box);
  EXPECT_EQ(base + ".uzn", std::string(first->name.string()));

  STRING missing;
  ASSERT_EQ(1, missing.assign_text("/nonexistent/page"));
  TEXT_BLOCK_LIST none;
  // Set to true beforehand to prove that a missing file clears it, while the call itself still
  // returns 1.
  ok = true;
  EXPECT_EQ(1, read_unlv_file(&missing, 1000, &none, &ok));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(none.is_empty());

  ASSERT_EQ(1, full_page_block(640, 480, &none));
  EXPECT_EQ(BOX16(0, 0, 640, 480), none.first_block()->outline.box);
  EXPECT_EQ(1, none.first_block()->proportional);
}

TEST(ZoneFile, EdgesBeyondSixteenBitsAreHeldToTheirRange) {
  // Sums of these overflow an int; the block keeps the nearest 16-bit edges.
  ZoneFileOnDisk file("2147483647 -2147483648 2147483647 2147483647 Text\n-40000 100 50000 200 Text\n");
  ASSERT_FALSE(file.base.empty());
  STRING name;
  ASSERT_EQ(1, name.assign_text(file.base.c_str()));
  TEXT_BLOCK_LIST blocks;
  bool ok = false;
  ASSERT_EQ(1, read_unlv_file(&name, 1000, &blocks, &ok));
  EXPECT_TRUE(ok);
  ASSERT_EQ(2, blocks.length());
  TEXT_BLOCK* first = blocks.first_block();
  // The bottom is 1000 - (-2147483648 + 2147483647) = 1001, which fits; the other three edges lie
  // beyond 32767 and are held there.
  EXPECT_EQ(BOX16(32767, 1001, 32767, 32767), first->outline.box);
  TEXT_BLOCK* second = static_cast<TEXT_BLOCK*>(first->next);
  ASSERT_NE(second, nullptr);
  // The right edge comes from the full left value, -40000 + 50000 = 10000, and only then is the
  // left held to -32768.
  EXPECT_EQ(BOX16(-32768, 700, 10000, 900), second->outline.box);
}
