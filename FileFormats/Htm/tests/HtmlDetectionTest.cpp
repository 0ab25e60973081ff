/*
 * Checks how raw bytes are recognised as HTML or mail and then turned into terminated UTF-8 text.
 * The sniffing and file reading tests take their input from the generated fixture folder and are
 * skipped without it, while the others build their bytes in place. Expected verdicts come from a
 * table written with the corpus, backed by a few named files whose result is spelled out. The
 * conversion tests check the text together with the changed flag, since callers learn from that
 * flag whether the bytes were rewritten.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "HtmlFixtures.h"
#include "HtmlPrepareTools.h"
#include "vkkrn.h"

namespace {

using htmlfixtures::Fill;
using htmlfixtures::Text;

// Owns the handle for one scope. Do not copy it, as both copies would close the same handle.
struct OpenFile {
  VKRHANDLE handle;
  explicit OpenFile(const std::string& path) : handle(V_RedirectedOpenA(path.c_str(), 0, 256)) {}
  ~OpenFile() {
    if (handle != VK_INVALID_RHANDLE) V_RedirectedClose(handle);
  }
};

TEST(HtmlDetection, SnifferMatchesReferenceAndLibmagic) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  auto rows = htmlfixtures::ReadTsv(dir + "/sniff.tsv");
  ASSERT_GT(rows.size(), 100u);
  std::map<std::string, int> verdicts;
  int magicChecked = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    const std::string path = dir + "/sniff/" + row[0];
    OpenFile file(path);
    ASSERT_NE(file.handle, VK_INVALID_RHANDLE);
    const std::string bytes = htmlfixtures::ReadFile(path);
    // Starting at 1 instead of 0 shows that the sniffer restores the caller's position and does
    // not merely rewind. An empty file has no byte 1, so it starts at 0.
    const int64_t start = bytes.size() >= 1 ? 1 : 0;
    ASSERT_EQ(V_RedirectedSeek(file.handle, start, VK_SEEK_SET), start);
    const int verdict = HtmlPrep_SniffHtml(file.handle);
    EXPECT_EQ(verdict, std::stoi(row[1]));
    EXPECT_EQ(V_RedirectedSeek(file.handle, 0, VK_SEEK_CUR), start) << "position kept";
    verdicts[row[0]] = verdict;
    // libmagic's text/html, for files whose "<html" lies where the scan reads.
    std::string lowered = bytes;
    // The cast matters because tolower is undefined for negative char values, which bytes above
    // 127 can become.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lowered.find("<html");
    // The whole five-byte tag has to end within the first 1024 bytes: a tag at 1019 ends at 1024
    // and counts, one at 1020 does not.
    if (row[3] == "1" && at != std::string::npos && at + 5 <= 1024) {
      EXPECT_EQ(verdict, 1);
      ++magicChecked;
    }
    EXPECT_EQ(HtmlPrep_IsMailMessage(bytes.data(), bytes.size()), std::stoi(row[4]));
  }
  // Without this floor the libmagic comparison could stop running unnoticed if no file met its
  // condition.
  EXPECT_GE(magicChecked, 2);
  EXPECT_EQ(verdicts["empty.txt"], VK_ERR_FORMAT);
  EXPECT_EQ(verdicts["bom_only.txt"], VK_ERR_FILE_READ);
  EXPECT_EQ(verdicts["short_utf16.txt"], VK_ERR_FORMAT);
  EXPECT_EQ(verdicts["split_1023.txt"], VK_ERR_FORMAT);
  EXPECT_EQ(verdicts["divs_lines.txt"], 1);
  EXPECT_EQ(verdicts["divs_one_line.txt"], VK_ERR_FORMAT);
  EXPECT_EQ(verdicts["utf16be.html"], 1);
  EXPECT_EQ(verdicts["utf16le_bom.html"], 1);
  EXPECT_EQ(verdicts["mail_html.eml"], 1);
}

TEST(HtmlDetection, MailHeadersCountOnlyAtLineStarts) {
  // Received and Subject begin lines here, while From sits inside another header's value. In the
  // next sample From and Subject both sit mid-line, so the result is 0.
  const std::string mail = "Received: x\r\nX-Note: From: y\r\nSubject: z\r\n\r\nbody";
  EXPECT_EQ(HtmlPrep_IsMailMessage(mail.data(), mail.size()), 1);
  const std::string inline_ = "X: a From: b Subject: c\r\n\r\nbody";
  EXPECT_EQ(HtmlPrep_IsMailMessage(inline_.data(), inline_.size()), 0);
  // Two headers at line starts and a blank line are not enough when the text opens with an HTML
  // tag.
  const std::string html = "<HTML>\r\nFrom: a\r\nTo: b\r\n\r\n";
  EXPECT_EQ(HtmlPrep_IsMailMessage(html.data(), html.size()), 0);
  // The same kind of headers without the blank line that ends them are not a message.
  const std::string noBlank = "From: a\r\nTo: b\r\n";
  EXPECT_EQ(HtmlPrep_IsMailMessage(noBlank.data(), noBlank.size()), 0);
}

TEST(HtmlDetection, NulToSpace) {
  char plain[] = {'A', 0, 'B'};
  HtmlPrep_NulToSpace(plain, 3);
  EXPECT_EQ(std::string(plain, 3), "A B");
  // Behind a UTF-16 mark the zero is half of a character, so it has to stay.
  char marked[] = {'\xFF', '\xFE', 'A', 0};
  HtmlPrep_NulToSpace(marked, 4);
  EXPECT_EQ(std::string(marked, 4), std::string("\xFF\xFE" "A\0", 4));
}

TEST(HtmlDetection, Utf16BecomesUtf8BehindMark) {
  // "<p>é€</p>": é U+00E9, € U+20AC.
  const std::string le = std::string("<\0p\0>\0\xE9\0\xAC\x20<\0/\0p\0>\0", 18);
  // Swapping the two bytes of each unit gives the big-endian form of the same text.
  std::string be;
  for (size_t i = 0; i < le.size(); i += 2) be += std::string{le[i + 1], le[i]};
  const std::string want = "\xEF\xBB\xBF<p>\xC3\xA9\xE2\x82\xAC</p>";
  // Two forms carry a mark and two do not, so the byte order of the last two has to be found from
  // the content. All four must give the same UTF-8 text behind its own mark.
  const std::string forms[] = {"\xFF\xFE" + le, "\xFE\xFF" + be, le, be};
  for (const std::string& form : forms) {
    GrowBuffer buffer;
    Fill(buffer, form);
    int changed = 0;
    ASSERT_EQ(GrowBuffer_Utf16ToUtf8(&buffer, &changed), 1);
    EXPECT_EQ(Text(buffer), want);
    EXPECT_EQ(changed, 1);
  }
  GrowBuffer plain;
  Fill(plain, "<p>x</p>");
  int changed = 0;
  EXPECT_EQ(GrowBuffer_Utf16ToUtf8(&plain, &changed), 1);
  EXPECT_EQ(Text(plain), "<p>x</p>");
  EXPECT_EQ(changed, 0);
  // A lone surrogate is converted or refused, never read past.
  GrowBuffer lone;
  // The text ends right after the high surrogate D800, so there is no second half to fetch.
  Fill(lone, std::string("\xFF\xFE<\0\x00\xD8", 6));
  int status = GrowBuffer_Utf16ToUtf8(&lone, &changed);
  EXPECT_TRUE(status == 1 || status == VK_ERR_CONVERSION_EMPTY) << status;
}

TEST(HtmlDetection, TextClaimedLongerThan4GBIsRefused) {
  GrowBuffer buffer;
  Fill(buffer, std::string("\xFF\xFE<\0", 4));
  const uint64_t real = buffer.length;
  // Only the length is falsified and the buffer still holds four bytes. The real length has to be
  // back before Text reads the buffer, or the copy would run far past the allocation.
  buffer.length = (5ull << 30);
  int changed = 0;
  EXPECT_EQ(GrowBuffer_Utf16ToUtf8(&buffer, &changed), VK_ERR_TEXT_TOO_LONG);
  buffer.length = real;
  EXPECT_EQ(Text(buffer), std::string("\xFF\xFE<\0", 4));
}

TEST(HtmlDetection, ReadFileAsTextDecodesUtf16Files) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  const std::string utf8 = htmlfixtures::ReadFile(dir + "/sniff/page.html");
  for (const char* name : {"utf16le_bom.html", "utf16be_bom.html", "page.html"}) {
    SCOPED_TRACE(name);
    OpenFile file(dir + "/sniff/" + name);
    GrowBuffer buffer;
    // Starting at -1 proves that the flag is written in both cases, also when nothing was
    // converted.
    int flag = -1;
    ASSERT_EQ(HtmlPrep_ReadFileAsText(file.handle, &buffer, &flag), 1);
    if (std::string(name) == "page.html") {
      EXPECT_EQ(Text(buffer), utf8);
      EXPECT_EQ(flag, 0);
    } else {
      EXPECT_EQ(Text(buffer), "\xEF\xBB\xBF" + utf8);
      EXPECT_EQ(flag, 1);
    }
  }
}

// The tag goes behind the line break that follows "<head>", or to the front when there is no such
// place. A text that already names a charset is left alone, and one that ends right after "<head>"
// and its line break is refused unchanged.
TEST(HtmlDetection, CharsetMetaGoesAfterHead) {
  struct Case {
    const char* in;
    const char* out;
    int status;
  } cases[] = {
      {"<html><head>\n<title>t</title></head></html>",
       "<html><head>\n<meta charset=\"UTF-8\"><title>t</title></head></html>", 1},
      {"<p>no head here</p>", "<meta charset=\"UTF-8\"><p>no head here</p>", 1},
      {"<meta charset=latin1><p>x</p>", "<meta charset=latin1><p>x</p>", 1},
      {"<head>", "<meta charset=\"UTF-8\"><head>", 1},
      {"<head>\n", "<head>\n", VK_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    uint64_t length = std::strlen(c.in);
    // The function receives the address of the pointer and may replace the block, so the text has
    // to come from the V_Local allocator. "<head>" grows from 6 to 28 bytes with the 22-byte tag.
    char* text = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
    std::memcpy(text, c.in, length + 1);
    EXPECT_EQ(HtmlPrep_EnsureCharsetMeta(&text, &length), c.status);
    EXPECT_EQ(std::string(text, length), c.out);
    EXPECT_EQ(text[length], '\0');
    V_LocalFree(text, VK_SRC);
  }
}

}  // namespace
